// Threads meeting at the effect, for ThreadSanitizer: the audio thread
// processes blocks with MIDI through the record, a host thread automates
// parameters, switches programs, enters texts and loads chunks, and the
// editor thread reads display texts and the engine's published data, picks
// scales in the scale menu's way, and opens and closes the editor. Any data race fails the run; the
// output must stay finite throughout.

#include "plugin/PluginEntry.h"
#include "plugin/Zindra.h"
#include "support/QuietHost.h"
#include "support/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace Kovra;

namespace
{

// One effect instance is driven from several threads at once, each with its own random generator
// and buffers, so that what they share is the effect itself and a few atomics. In the first test
// the audio thread sets the length: it runs a fixed number of blocks and then sets done, which
// ends the host and editor loops. In the second the host thread does so after its last rate
// change. Setup comes before the threads start and closing after they are joined, because effClose
// deletes the object they use.
constexpr int kBlock = 512;
// 1500 blocks of 512 frames are 768000 samples, about 17 seconds of sound at 44.1 kHz.
constexpr int kBlocks = 1500;

using ZindraTest::Random;

// The block's MIDI: notes on and off across the octave, pitch bend, the
// modulation wheel, and now and then all notes off.
struct BlockEvents
{
    std::vector<VstMidiEvent> mEvents;
    std::vector<VstEvent*> mPointers;
    std::vector<unsigned char> mList;

    // Fills the list for one block, which may be empty. The result points into mEvents and mList,
    // so it holds until the next call and must not outlive this object.
    VstEvents* make(Random& random)
    {
        mEvents.clear();
        const int count = random.below(6);
        for (int i = 0; i < count; ++i)
        {
            VstMidiEvent e{};
            e.type = kVstMidiType;
            e.byteSize = sizeof(e);
            e.deltaFrames = random.below(kBlock);
            static const unsigned char kStatus[] = {0x90, 0x80, 0xE0, 0xB0};
            e.midiData[0] = char(kStatus[random.below(4)]);
            // Control changes get controller 123, all notes off, about once in eight and otherwise
            // 1, the modulation wheel. Other messages get 48 to 71, two octaves of notes. Both
            // sides of the comparison are char because 0xB0 is negative where char is signed and
            // would not equal the plain int.
            e.midiData[1] = char(e.midiData[0] == char(0xB0) ? (random.below(8) == 0 ? 123 : 1)
                                                             : 48 + random.below(24));
            e.midiData[2] = char(random.below(128));
            mEvents.push_back(e);
        }
        // Offsets in order, as hosts send them.
        std::sort(mEvents.begin(), mEvents.end(),
                  [](const VstMidiEvent& a, const VstMidiEvent& b)
                  { return a.deltaFrames < b.deltaFrames; });
        // VstEvents ends in an array of pointers whose real length is numEvents, so the list is
        // built in raw bytes with room for every pointer. Zero filling also clears its remaining
        // fields.
        mList.assign(sizeof(VstEvents) + mEvents.size() * sizeof(VstEvent*), 0);
        auto* list = reinterpret_cast<VstEvents*>(mList.data());
        list->numEvents = VstInt32(mEvents.size());
        // The addresses are taken after the last push_back and the sort, since growth would move
        // the events and sorting would change what each address holds.
        for (size_t i = 0; i < mEvents.size(); ++i)
            list->events[i] = reinterpret_cast<VstEvent*>(&mEvents[i]);
        return list;
    }
};

} // namespace

TEST(PluginThreads, ProcessingAutomationAndEditorReadsMeetWithoutRaces)
{
    // Created by a direct call, so that the editor thread can use Zindra's own methods besides the
    // record's functions.
    AudioEffect* created = createEffectInstance(&ZindraTest::quietHost<44100, kBlock>);
    ASSERT_NE(created, nullptr);
    auto* zindra = static_cast<Zindra*>(created);
    AEffect* e = created->getAeffect();
    auto dispatch = [e](VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                        void* ptr = nullptr, float opt = 0.0f)
    { return e->dispatcher(e, opcode, index, value, ptr, opt); };

    // Rate and block size are set while the effect is still off; effMainsChanged with 1 then
    // starts it.
    dispatch(effOpen);
    dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    dispatch(effSetBlockSize, 0, kBlock);
    dispatch(effMainsChanged, 0, 1);

    // Chunks to load while processing, taken before the threads start.
    void* data = nullptr;
    const VstIntPtr bankSize = dispatch(effGetChunk, 0, 0, &data);
    // A copy, because the host thread requests chunks again during the run and may change the
    // memory behind data.
    const std::vector<uint8_t> bank(static_cast<uint8_t*>(data),
                                    static_cast<uint8_t*>(data) + bankSize);
    // Selected for the preset chunk, and it stays current, so the threads start on the program
    // that has MIDI mode on.
    dispatch(effSetProgram, 0, 4);
    const VstIntPtr presetSize = dispatch(effGetChunk, 1, 0, &data);
    const std::vector<uint8_t> preset(static_cast<uint8_t*>(data),
                                      static_cast<uint8_t*>(data) + presetSize);

    // Atomic because the threads poll it while the audio thread writes; a plain bool would itself
    // be a reported race.
    std::atomic<bool> done{false};
    std::atomic<long> nonFinite{0};

    std::thread audio(
        [&]
        {
            Random random{1};
            BlockEvents events;
            std::vector<float> left(kBlock), right(kBlock), outLeft(kBlock), outRight(kBlock);
            std::vector<double> wideIn(kBlock), wideOut(kBlock), wideOut2(kBlock);
            // Counts on across blocks, so the sines have no jump at block edges. At 44.1 kHz,
            // 0.0386 radians a sample is about 271 Hz and 0.0521 about 366 Hz.
            long sample = 0;
            for (int block = 0; block < kBlocks; ++block)
            {
                for (int i = 0; i < kBlock; ++i, ++sample)
                {
                    left[size_t(i)] = float(0.4 * std::sin(sample * 0.0386));
                    right[size_t(i)] = float(0.3 * std::sin(sample * 0.0521));
                }
                // Sent before the block is processed, as deltaFrames counts from the start of the
                // block that follows.
                dispatch(effProcessEvents, 0, 0, events.make(random));
                // Blocks 7, 15, 23 and so on take the double precision path, 187 of the 1500, so
                // both process functions alternate on the same state.
                if (block % 8 == 7)
                {
                    for (int i = 0; i < kBlock; ++i)
                        wideIn[size_t(i)] = left[size_t(i)];
                    double* in[2] = {wideIn.data(), wideIn.data()};
                    double* out[2] = {wideOut.data(), wideOut2.data()};
                    e->processDoubleReplacing(e, in, out, kBlock);
                    for (double v : wideOut)
                        nonFinite += !std::isfinite(v);
                }
                else
                {
                    float* in[2] = {left.data(), right.data()};
                    float* out[2] = {outLeft.data(), outRight.data()};
                    e->processReplacing(e, in, out, kBlock);
                    for (float v : outLeft)
                        nonFinite += !std::isfinite(v);
                }
            }
            // The other two loops have no other end, so this must be reached for their joins to
            // return.
            done.store(true);
        });

    std::thread host(
        [&]
        {
            Random random{2};
            char text[32];
            while (!done.load())
            {
                switch (random.below(8))
                {
                case 0:
                case 1:
                case 2:
                    e->setParameter(e, random.below(25), random.unit());
                    break;
                case 3:
                    dispatch(effSetProgram, 0, random.below(10));
                    break;
                case 4:
                {
                    // Text and parameter are drawn independently, so a switch may be given "1000"
                    // and a frequency "On".
                    static const char* kTexts[] = {"100", "On", "Off", "-30", "1000", "4.5"};
                    std::strcpy(text, kTexts[random.below(6)]);
                    dispatch(effString2Parameter, random.below(25), 0, text);
                    break;
                }
                case 5:
                    dispatch(effSetChunk, 0, bankSize, const_cast<uint8_t*>(bank.data()));
                    break;
                case 6:
                    dispatch(effSetChunk, 1, presetSize, const_cast<uint8_t*>(preset.data()));
                    break;
                case 7:
                    dispatch(effSetBypass, 0, random.below(2));
                    // From the start of the threads until they are joined, data is used by this
                    // thread alone, so it needs no lock.
                    dispatch(effGetChunk, random.below(2), 0, &data);
                    break;
                }
            }
        });

    std::thread editor(
        [&]
        {
            Random random{3};
            char text[300];
            NoteMap map;
            // Sums up what is read, so that the reads have a use and can't be dropped, and the
            // check at the end covers them.
            double sink = 0;
            while (!done.load())
            {
                const int i = random.below(25);
                dispatch(effGetParamDisplay, i, 0, text);
                zindra->getParameterText(i, text, sizeof(text), true);
                dispatch(effGetProgramName, 0, 0, text);
                sink += zindra->effectiveValue(i);
                // A reference to the engine's live history, so the columns are read while the
                // audio thread may be writing them.
                const PitchHistory& graph = zindra->engine().pitchHistory();
                sink += graph.columnCount();
                for (int c = 0; c < graph.capacity(); c += 7)
                    sink += graph.detected(c) + graph.corrected(c);
                for (int k = 0; k < 12; ++k)
                    sink += zindra->isPitchClassActive(k) + zindra->engine().heldNotes(k);
                zindra->buildNoteMap(map);
                for (int z = 0; z < map.count(); ++z)
                    sink += map.entry(z).mBound;
                // The scale button's name and a choice in the scale menu.
                zindra->getInfoVariable(text, sizeof(text), "Scale");
                sink += double(std::strlen(text));
                if (random.below(8) == 0)
                    zindra->menuChosen(Zindra::kSelectScaleCommand,
                                       ZindraScales::keyName(random.below(12)),
                                       ZindraScales::scaleName(random.below(14)));
                // Toggled by the current state, so opening and closing alternate. The loop can end
                // with the editor open, and effClose then has to cope with that.
                if (random.below(16) == 0)
                {
                    if (zindra->isEditorOpen())
                        zindra->editorClosed();
                    else
                        zindra->editorOpened();
                }
            }
            EXPECT_TRUE(std::isfinite(sink));
        });

    // All joins come before the effect is switched off and closed, and before nonFinite is read
    // for the verdict.
    audio.join();
    host.join();
    editor.join();
    EXPECT_EQ(nonFinite.load(), 0);

    dispatch(effMainsChanged, 0, 0);
    dispatch(effClose); // deletes the effect
}

// While nothing processes, the host may change the rate on one thread while
// the editor's information label shows it on another.
TEST(PluginThreads, RateChangesWhileTheEditorShowsTheRate)
{
    AudioEffect* created = createEffectInstance(&ZindraTest::quietHost<44100, kBlock>);
    ASSERT_NE(created, nullptr);
    auto* zindra = static_cast<Zindra*>(created);
    AEffect* e = created->getAeffect();
    std::atomic<bool> done{false};
    std::thread host(
        [&]
        {
            // Even steps set 48000, so the first call already changes the rate, and the last, i =
            // 199, leaves 44100.
            for (int i = 0; i < 200; ++i)
                e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, i % 2 == 0 ? 48000.0f : 44100.0f);
            done.store(true);
        });
    std::thread editor(
        [&]
        {
            char text[64];
            while (!done.load())
            {
                zindra->expandInfoText(text, sizeof(text), "${SRate} Hz");
                const std::string shown = text;
                // Either rate is right, as the threads are not in step. A mixed or half-written
                // number would match neither text.
                EXPECT_TRUE(shown == "48000 Hz" || shown == "44100 Hz") << shown;
            }
        });
    host.join();
    editor.join();
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
}
