// A soak of four Zindra effects driven the way a busy host drives them, for
// as long as ZINDRA_SOAK_SECONDS says (20 s of wall time by default; the
// ThreadSanitizer build runs it, scripts/soak.sh runs it longer under
// AddressSanitizer and ThreadSanitizer).
//
// Threads, as in a host:
// - one audio thread per effect: blocks of changing length in 32 or 64 bits,
//   each after its MIDI (now and then a flood of several hundred events);
// - the host's main thread: program changes, bank and program chunks loaded
//   back, text entry, bypass, and sample-rate and block-size changes, for
//   which it stops that effect's audio thread, suspends, changes, resumes
//   and lets it go again (effects may not be changed while they process);
// - an automation thread writing parameters of every effect;
// - the GUI thread: each effect's editor opened and closed again and again
//   (in a top-level X window through effEditOpen, where the editor shows its
//   X11 view, when DISPLAY names a server, else headless), idled, clicked
//   and dragged, and its texts read.
//
// What must hold throughout: every output sample is finite, the latency is
// always trunc(0.01 x fs + 1) for the rate the effect runs at, and the
// sanitizers report nothing, neither a race nor, at exit, a leak.

#include "editor/KEditorWindow.h"
#include "plugin/Zindra.h"
#include "skin/KEditor.h"
#include "vst/VstRecords.h"

#include <gtest/gtest.h>

// After GoogleTest: Xlib's macros (None, Bool, ...) would break its headers.
#include "platform/X11TestHost.h"
#include "support/Random.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

extern "C" AEffect* VSTPluginMain(audioMasterCallback audioMaster);

namespace
{

using namespace Kovra;
using Clock = std::chrono::steady_clock;

constexpr int kEffects = 4;
constexpr int kNumParams = ZindraParam::kNumParams;
constexpr int kMaxBlock = 2048;

double soakSeconds()
{
    const char* text = std::getenv("ZINDRA_SOAK_SECONDS");
    const double seconds = text != nullptr ? std::atof(text) : 0.0;
    return seconds > 0 ? seconds : 20.0;
}

VstInt32 latencyAt(double fs)
{
    return VstInt32(std::trunc(0.01 * fs + 1));
}

using ZindraTest::Random;

// The host side of one effect: what its callback answers and counts. The
// callback runs on whichever thread the effect calls from.
struct SoakHost
{
    std::atomic<VstIntPtr> mSampleRate{44100};
    std::atomic<int> mAutomations{0};
    std::atomic<int> mBadIndices{0};

    static SoakHost*& creating()
    {
        thread_local SoakHost* host = nullptr;
        return host;
    }

    static VstIntPtr callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                              void* ptr, float opt)
    {
        SoakHost* host = effect != nullptr && effect->user != nullptr
                             ? static_cast<SoakHost*>(effect->user)
                             : creating();
        switch (opcode)
        {
        case audioMasterVersion:
            return kVstVersion;
        case audioMasterGetSampleRate:
            return host != nullptr ? host->mSampleRate.load() : 44100;
        case audioMasterGetBlockSize:
            return 512;
        case audioMasterWantMidi:
            return 1;
        case audioMasterAutomate:
        case audioMasterBeginEdit:
        case audioMasterEndEdit:
            if (host != nullptr)
            {
                if (index < 0 || index >= kNumParams) ++host->mBadIndices;
                if (opcode == audioMasterAutomate) ++host->mAutomations;
            }
            return 1;
        default:
            return 0;
        }
    }
};

// The events of one block in the host's layout: notes across two octaves,
// pitch bend, the modulation wheel, all notes off; offsets in order.
class BlockEvents
{
public:
    VstEvents* make(Random& random, int frames)
    {
        const int count = random.below(64) == 0 ? 300 + random.below(400) : random.below(6);
        mEvents.assign(size_t(count), VstMidiEvent{});
        for (VstMidiEvent& e : mEvents)
        {
            e.type = kVstMidiType;
            e.byteSize = sizeof(VstMidiEvent);
            e.deltaFrames = frames > 0 ? random.below(frames) : 0;
            static const unsigned char kStatus[] = {0x90, 0x80, 0xE0, 0xB0, 0x91, 0x8F};
            const unsigned char status = kStatus[random.below(6)];
            e.midiData[0] = char(status);
            e.midiData[1] =
                char(status == 0xB0 ? (random.below(16) == 0 ? 123 : 1) : 45 + random.below(24));
            e.midiData[2] = char(random.below(128));
        }
        std::sort(mEvents.begin(), mEvents.end(),
                  [](const VstMidiEvent& a, const VstMidiEvent& b)
                  { return a.deltaFrames < b.deltaFrames; });
        mList.assign(sizeof(VstEvents) + mEvents.size() * sizeof(VstEvent*), 0);
        auto* list = reinterpret_cast<VstEvents*>(mList.data());
        list->numEvents = count;
        VstEvent** slots = list->events;
        for (size_t i = 0; i < mEvents.size(); ++i)
            slots[i] = reinterpret_cast<VstEvent*>(&mEvents[i]);
        return list;
    }

private:
    std::vector<VstMidiEvent> mEvents;
    std::vector<unsigned char> mList;
};

// One effect, its host and its audio thread.
class SoakEffect
{
public:
    explicit SoakEffect(int number) : mNumber(number) {}

    // Creation, as a host does it, on the calling thread.
    bool create()
    {
        mHost.mSampleRate = mNumber % 2 == 0 ? 44100 : 48000;
        SoakHost::creating() = &mHost;
        mEffect = VSTPluginMain(&SoakHost::callback);
        SoakHost::creating() = nullptr;
        if (mEffect == nullptr) return false;
        mEffect->user = &mHost;
        mZindra = dynamic_cast<Zindra*>(AudioEffect::fromAeffect(mEffect));
        mRate = double(mHost.mSampleRate.load());
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, 0, nullptr, float(mRate));
        dispatch(effSetBlockSize, 0, 512);
        dispatch(effMainsChanged, 0, 1);
        return mZindra != nullptr;
    }

    void destroy()
    {
        if (mEffect == nullptr) return;
        dispatch(effMainsChanged, 0, 0);
        dispatch(effClose);
        mEffect = nullptr;
        mZindra = nullptr;
    }

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f) const
    {
        return mEffect->dispatcher(mEffect, opcode, index, value, ptr, opt);
    }

    // ---- Audio thread --------------------------------------------------------

    void runAudio(Clock::time_point end)
    {
        Random random{uint32_t(100 + mNumber)};
        BlockEvents events;
        std::vector<float> in32(kMaxBlock), out32a(kMaxBlock), out32b(kMaxBlock);
        std::vector<double> in64(kMaxBlock), out64a(kMaxBlock), out64b(kMaxBlock);
        // Effect 3 switches precision now and then, the others keep theirs.
        bool wide = mNumber == 1;
        double phase = 0;
        while (Clock::now() < end)
        {
            waitWhilePaused();
            const int frames = random.below(8) == 0 ? random.below(kMaxBlock + 1) : 512;
            if (mNumber == 3 && random.below(256) == 0) wide = !wide;
            // A voice-like sine gliding over an octave, with a little noise.
            const double hz = 110.0 * std::exp2(double(mBlocks % 400) / 400.0);
            for (int i = 0; i < frames; ++i)
            {
                phase += 2 * std::numbers::pi * hz / mRate;
                const double x = 0.4 * std::sin(phase) + 0.01 * (random.unit() - 0.5);
                in32[size_t(i)] = float(x);
                in64[size_t(i)] = x;
            }
            phase = std::fmod(phase, 2 * std::numbers::pi);
            dispatch(effProcessEvents, 0, 0, events.make(random, frames));
            if (wide)
            {
                double* in[2] = {in64.data(), in64.data()};
                double* out[2] = {out64a.data(), out64b.data()};
                mEffect->processDoubleReplacing(mEffect, in, out, frames);
                count(out64a.data(), out64b.data(), frames);
            }
            else
            {
                float* in[2] = {in32.data(), in32.data()};
                float* out[2] = {out32a.data(), out32b.data()};
                mEffect->processReplacing(mEffect, in, out, frames);
                count(out32a.data(), out32b.data(), frames);
            }
            if (mEffect->initialDelay != latencyAt(mRate)) ++mWrongLatency;
            ++mBlocks;
            mAudioSeconds += double(frames) / mRate;
        }
    }

    template <typename Sample> void count(const Sample* a, const Sample* b, int frames)
    {
        for (int i = 0; i < frames; ++i)
            mNonFinite += int(!std::isfinite(a[i])) + int(!std::isfinite(b[i]));
    }

    // ---- Main thread: changes that need the audio stopped --------------------

    // Stops the audio thread between two blocks, suspends, changes the rate
    // (some rates are refused; the effect then keeps its last good one) and
    // the block size, resumes, and lets the audio go on.
    void changeRate(Random& random)
    {
        static const float kRates[] = {44100, 48000, 96000, 22050, 88200,  192000, 8000,
                                       32000, 0,     -1,    1e9f,  176400, 11025};
        const float rate = kRates[random.below(13)];
        std::unique_lock<std::mutex> lock(mPauseMutex);
        mPauseRequested = true;
        mPauseChanged.wait(lock, [this] { return mAudioPaused; });
        dispatch(effMainsChanged, 0, 0);
        dispatch(effSetSampleRate, 0, 0, nullptr, rate);
        if (rate >= 8000 && rate <= 768000) mRate = rate;
        dispatch(effSetBlockSize, 0, 64 << random.below(6));
        dispatch(effMainsChanged, 0, 1);
        if (mEffect->initialDelay != latencyAt(mRate)) ++mWrongLatency;
        ++mRateChanges;
        mPauseRequested = false;
        mPauseChanged.notify_all();
    }

    void waitWhilePaused()
    {
        std::unique_lock<std::mutex> lock(mPauseMutex);
        if (!mPauseRequested) return;
        mAudioPaused = true;
        mPauseChanged.notify_all();
        mPauseChanged.wait(lock, [this] { return !mPauseRequested; });
        mAudioPaused = false;
    }

    // Lets a main thread that waits for a pause go once the audio has ended.
    void endAudio()
    {
        std::lock_guard<std::mutex> lock(mPauseMutex);
        mAudioPaused = true;
        mAudioEnded = true;
        mPauseChanged.notify_all();
    }
    bool audioEnded()
    {
        std::lock_guard<std::mutex> lock(mPauseMutex);
        return mAudioEnded;
    }

    AEffect* mEffect = nullptr;
    Zindra* mZindra = nullptr;
    SoakHost mHost;
    const int mNumber;
    // Written by the main thread while the audio waits, read by the audio
    // thread after it: the pause hands it over.
    double mRate = 44100;
    long mBlocks = 0;
    double mAudioSeconds = 0;
    long mNonFinite = 0;
    long mWrongLatency = 0;
    int mRateChanges = 0;

private:
    std::mutex mPauseMutex;
    std::condition_variable mPauseChanged;
    bool mPauseRequested = false;
    bool mAudioPaused = false;
    bool mAudioEnded = false;
};

// ---- The host's main thread --------------------------------------------------

void runMainThread(std::vector<std::unique_ptr<SoakEffect>>& effects, Clock::time_point end,
                   std::atomic<int>& chunkLoads)
{
    Random random{7};
    char text[256];
    // Chunks to load back: each effect's factory bank and one program of it.
    std::vector<std::vector<uint8_t>> banks, programs;
    for (auto& effect : effects)
    {
        void* data = nullptr;
        const VstIntPtr bankSize = effect->dispatch(effGetChunk, 0, 0, &data);
        banks.emplace_back(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + bankSize);
        effect->dispatch(effSetProgram, 0, 3);
        const VstIntPtr presetSize = effect->dispatch(effGetChunk, 1, 0, &data);
        programs.emplace_back(static_cast<uint8_t*>(data),
                              static_cast<uint8_t*>(data) + presetSize);
    }
    while (Clock::now() < end)
    {
        const int which = random.below(kEffects);
        SoakEffect& effect = *effects[size_t(which)];
        switch (random.below(10))
        {
        case 0:
        case 1:
            effect.dispatch(effSetProgram, 0, random.below(10));
            break;
        case 2:
        {
            // The bank as the host saved it, or as the effect holds it now.
            std::vector<uint8_t> bank = banks[size_t(which)];
            if (random.below(2) == 0)
            {
                void* data = nullptr;
                const VstIntPtr size = effect.dispatch(effGetChunk, 0, 0, &data);
                bank.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
            }
            effect.dispatch(effSetChunk, 0, VstIntPtr(bank.size()), bank.data());
            ++chunkLoads;
            break;
        }
        case 3:
        {
            std::vector<uint8_t> program = programs[size_t(random.below(kEffects))];
            effect.dispatch(effSetChunk, 1, VstIntPtr(program.size()), program.data());
            ++chunkLoads;
            break;
        }
        case 4:
        {
            static const char* kTexts[] = {"100", "On", "Off", "-30", "1000", "4.5", "Inf", "x"};
            std::strcpy(text, kTexts[random.below(8)]);
            effect.dispatch(effString2Parameter, random.below(kNumParams), 0, text);
            break;
        }
        case 5:
            effect.dispatch(effSetBypass, 0, random.below(8) == 0 ? 1 : 0);
            break;
        case 6:
            if (random.below(8) == 0 && !effect.audioEnded()) effect.changeRate(random);
            break;
        default:
            effect.dispatch(effGetParamDisplay, random.below(kNumParams), 0, text);
            effect.dispatch(effGetProgramNameIndexed, random.below(10), 0, text);
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// ---- Automation --------------------------------------------------------------

void runAutomation(std::vector<std::unique_ptr<SoakEffect>>& effects, Clock::time_point end)
{
    Random random{11};
    while (Clock::now() < end)
    {
        AEffect* e = effects[size_t(random.below(kEffects))]->mEffect;
        const int index = random.below(kNumParams);
        // Mostly ordinary values, now and then what a careless host sends.
        static const float kOdd[] = {-1.0f, 2.0f, NAN, INFINITY, 1e9f};
        const float value = random.below(64) == 0 ? kOdd[random.below(5)] : random.unit();
        e->setParameter(e, index, value);
        static_cast<void>(e->getParameter(e, index));
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

// ---- The GUI thread ------------------------------------------------------------

struct EditorCounts
{
    int mCycles = 0;
    int mFrames = 0;
    int mX11Cycles = 0;
    int mViews = 0; // openings with a platform view in the window
};

// Clicks and drags over the editor for a while, with idle calls between.
void useEditor(SoakEffect& effect, KEditor* editor, Random& random, X11Test::Host* x11,
               Window parent)
{
    KEditorWindow* window = editor->getWindow();
    const bool throughX = x11 != nullptr && window->hasView();
    char text[300];
    const int steps = 20 + random.below(40);
    for (int s = 0; s < steps; ++s)
    {
        const int x = random.below(550);
        const int y = random.below(425);
        switch (random.below(6))
        {
        case 0:
            if (throughX)
            {
                x11->moveTo(parent, x, y);
                x11->button(true);
            }
            else
                window->mouseDown(x, y, random.below(4) == 0, false);
            break;
        case 1:
            if (throughX)
                x11->button(false);
            else
                window->mouseUp(x, y, false, false);
            break;
        case 2:
            if (throughX)
                x11->moveTo(parent, x, y);
            else
                window->mouseMove(x, y, random.below(4) == 0, false);
            break;
        case 3:
            effect.dispatch(effGetParamDisplay, random.below(kNumParams), 0, text);
            effect.mZindra->getParameterText(random.below(kNumParams), text, sizeof(text), true);
            break;
        default:
            effect.dispatch(effEditIdle);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (throughX)
        x11->button(false);
    else
        window->mouseUp(0, 0, false, false);
    effect.dispatch(effEditIdle);
}

void runGui(std::vector<std::unique_ptr<SoakEffect>>& effects, Clock::time_point end,
            EditorCounts& counts)
{
    Random random{13};
    X11Test::Host* x11 = X11Test::Host::shared().valid() ? &X11Test::Host::shared() : nullptr;
    while (Clock::now() < end)
    {
        SoakEffect& effect = *effects[size_t(random.below(kEffects))];
        auto* editor = dynamic_cast<KEditor*>(effect.mZindra->getEditor());
        if (editor == nullptr)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        ERect* rect = nullptr;
        effect.dispatch(effEditGetRect, 0, 0, &rect);
        const uint32_t framesBefore = editor->getWindow()->getFrameCount();
        Window parent = 0;
        bool open = false;
        if (x11 != nullptr && rect != nullptr)
        {
            // A fresh top-level window per opening, as many hosts do.
            parent = x11->makeWindow(rect->right - rect->left, rect->bottom - rect->top);
            open = effect.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent)) != 0;
            counts.mX11Cycles += open ? 1 : 0;
        }
        else
            open = editor->openHeadless();
        if (open)
        {
            counts.mViews += editor->getWindow()->hasView() ? 1 : 0;
            useEditor(effect, editor, random, x11, parent);
            effect.dispatch(effEditClose);
            ++counts.mCycles;
            counts.mFrames += int(editor->getWindow()->getFrameCount() - framesBefore);
        }
        if (parent != 0)
        {
            // Some hosts destroy their window before they close the editor;
            // this one closes first, then destroys.
            x11->destroyWindow(parent);
        }
    }
}

} // namespace

TEST(ZindraSoak, FourEffectsUnderAHostsLoad)
{
    const double seconds = soakSeconds();
    std::vector<std::unique_ptr<SoakEffect>> effects;
    for (int i = 0; i < kEffects; ++i)
        effects.push_back(std::make_unique<SoakEffect>(i));

    // Hosts create effects from several threads at once.
    {
        std::vector<std::thread> creators;
        std::atomic<int> created{0};
        for (auto& effect : effects)
            creators.emplace_back([&effect, &created] { created += effect->create() ? 1 : 0; });
        for (std::thread& t : creators)
            t.join();
        ASSERT_EQ(created.load(), kEffects);
    }
    const bool hasEditor = (effects.front()->mEffect->flags & effFlagsHasEditor) != 0;

    const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double>(seconds));
    std::atomic<int> chunkLoads{0};
    EditorCounts editorCounts;
    std::vector<std::thread> audio;
    for (auto& effect : effects)
        audio.emplace_back(
            [&effect, end]
            {
                effect->runAudio(end);
                effect->endAudio();
            });
    std::thread mainThread([&] { runMainThread(effects, end, chunkLoads); });
    std::thread automation([&] { runAutomation(effects, end); });
    std::thread gui([&] { runGui(effects, end, editorCounts); });
    for (std::thread& t : audio)
        t.join();
    mainThread.join();
    automation.join();
    gui.join();

    for (auto& effect : effects)
    {
        std::printf("effect %d: %ld blocks, %.0f s of audio, %d rate changes, %d automation "
                    "messages\n",
                    effect->mNumber, effect->mBlocks, effect->mAudioSeconds, effect->mRateChanges,
                    effect->mHost.mAutomations.load());
        EXPECT_GT(effect->mBlocks, 0);
        EXPECT_EQ(effect->mNonFinite, 0) << "effect " << effect->mNumber;
        EXPECT_EQ(effect->mWrongLatency, 0) << "effect " << effect->mNumber;
        EXPECT_EQ(effect->mHost.mBadIndices.load(), 0) << "effect " << effect->mNumber;
        effect->destroy();
    }
    std::printf("%d chunk loads, %d editor openings (%d in X windows, %d with a view), %d "
                "frames drawn\n",
                chunkLoads.load(), editorCounts.mCycles, editorCounts.mX11Cycles,
                editorCounts.mViews, editorCounts.mFrames);
    if (hasEditor)
    {
        EXPECT_GT(editorCounts.mCycles, 0);
        EXPECT_GT(editorCounts.mFrames, 0);
    }
    // No X error reached the host's handler.
    EXPECT_EQ(X11Test::hostErrors(), 0);
}
