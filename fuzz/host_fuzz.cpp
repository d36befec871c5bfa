// A random host: the input is decoded into what a host may do to a Zindra
// effect, created in-process through VSTPluginMain with a fake host callback.
// Every call goes through the record (dispatcher, setParameter,
// getParameter, the processing entries); only the headless editor is reached
// past it, because opening in a real window needs a display.
//
// Input layout:
//   host      4 bytes: the callback's answers to the version, sample-rate and
//             block-size questions and its vendor/product texts
//   actions   then one byte per action (below) followed by its arguments;
//             bytes past the end read as 0
// Actions 0 ... 79 are dispatcher opcodes with indices in and out of range
// and valid pointers of the sizes each opcode implies; 80 and up are the
// record's setParameter and getParameter, 32- and 64-bit processing, a chunk
// round trip with mutations, a headless editor session and the record's
// accumulating entry. effClose ends the effect; a new one is created from
// the next host bytes (at most kMaxEffects per input).
//
// The fuzzer keeps to the host contract where the plug-in may rely on it:
// sample rate, block size and speaker arrangement change only while
// suspended (it suspends first), processing runs only after a resume, every
// pointer points to memory of the size the opcode implies, and each event
// list stays valid until the next block. Everything else is fair: any
// values, indices, texts, chunk bytes and sizes, MIDI bytes and offsets,
// block lengths up to 4096 frames and any samples.
//
// Checked after each step besides memory safety: texts are terminated inside
// the host's buffer at the format's limits (program names 24 bytes, display
// texts 8), results have their documented values, the current program and
// speaker arrangement are the ones the host set, what the engine gets lies
// inside every parameter's range, getParameter is finite and inside 0 ... 1,
// reading every value and writing it back (in parameter order or the
// reverse) changes nothing, edit gestures are balanced whenever the editor
// closes, effSetBlockSize never grows the address space by more than a
// fixed amount, and after every block the outputs are finite and the
// latency is trunc(0.01 x fs + 1) for the last accepted rate.

#include "core/ZindraParameters.h"
#include "editor/KEditorWindow.h"
#include "plugin/Zindra.h"
#include "skin/KEditor.h"
#include "vst/VstRecords.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

extern "C" AEffect* VSTPluginMain(audioMasterCallback audioMaster);

namespace
{

using namespace Kovra;

constexpr int kNumParams = ZindraParam::kNumParams;
constexpr int kNumPrograms = 10;
constexpr int kPresetChunkSize = 25 + 8 * kNumParams;
constexpr int kBankChunkSize = kPresetChunkSize * kNumPrograms;
constexpr int kMaxBlock = 4096;
// Processing budget per input, so that one input stays well inside the
// fuzzer's time limit under the sanitizers.
constexpr int64_t kMaxFramesPerInput = 1 << 16;
constexpr int kMaxEffects = 3;
constexpr int kMaxEvents = 1024;
// Bytes every text buffer handed to the plug-in has (the usual host size).
constexpr size_t kTextBuffer = 256;
// Fills text buffers, so that any byte the plug-in wrote is seen.
constexpr char kUntouched = char(0xA5);
// The format's text limits, terminator included.
constexpr size_t kProgramNameBytes = 24;
constexpr size_t kDisplayBytes = 8;
constexpr size_t kNameBytes = 9; // 8 characters: the parameter identifiers have 8
// How much effSetBlockSize may grow the address space, whatever the size.
constexpr int64_t kBlockSizeGrowth = 64 << 20;

// The process's address space in bytes (the first figure of statm, pages).
int64_t addressSpace()
{
    std::ifstream statm("/proc/self/statm");
    int64_t pages = 0;
    statm >> pages;
    return pages * 4096;
}

[[noreturn]] void fail(const char* what, int line)
{
    std::fprintf(stderr, "host fuzz: %s (line %d)\n", what, line);
    __builtin_trap();
}
#define HOST_CHECK(condition)                                                                      \
    do                                                                                             \
    {                                                                                              \
        if (!(condition)) fail(#condition, __LINE__);                                              \
    } while (0)

// ---- Reading the input ------------------------------------------------------

class Input
{
public:
    Input(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

    bool empty() const { return mPos >= mSize; }
    uint8_t byte() { return mPos < mSize ? mData[mPos++] : 0; }
    uint16_t u16() { return uint16_t(byte() | byte() << 8); }
    uint32_t u32() { return uint32_t(u16()) | uint32_t(u16()) << 16; }
    uint64_t u64() { return uint64_t(u32()) | uint64_t(u32()) << 32; }

    template <typename T, size_t N> T pick(const T (&table)[N]) { return table[byte() % N]; }

    // An index for a list of `count`: mostly inside, sometimes just outside
    // or far away.
    int32_t index(int32_t count)
    {
        const uint8_t b = byte();
        if (b < 200) return int32_t(b % uint32_t(count));
        static const int32_t kOutside[] = {-1, INT32_MIN, INT32_MAX, -2, 1000};
        if (b < 210) return count;
        if (b < 250) return kOutside[b % 5];
        return int32_t(u32());
    }

    // A float of any kind: the special values first, then raw bit patterns.
    float anyFloat()
    {
        static const float kValues[] = {0.0f,
                                        1.0f,
                                        0.5f,
                                        -0.0f,
                                        -1.0f,
                                        2.0f,
                                        1e9f,
                                        -1e9f,
                                        std::numeric_limits<float>::infinity(),
                                        -std::numeric_limits<float>::infinity(),
                                        std::numeric_limits<float>::quiet_NaN(),
                                        FLT_MAX,
                                        FLT_MIN,
                                        std::numeric_limits<float>::denorm_min(),
                                        0.49999997f,
                                        0.50000006f};
        const uint8_t b = byte();
        if (b < 16 * 12) return kValues[b % 16];
        if (b < 240) return float(byte()) / 255.0f;
        uint32_t bits = u32();
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }

    double anyDouble()
    {
        static const double kValues[] = {0.0,
                                         1.0,
                                         -1.0,
                                         0.5,
                                         1e300,
                                         -1e300,
                                         DBL_MAX,
                                         -DBL_MAX,
                                         std::numeric_limits<double>::infinity(),
                                         -std::numeric_limits<double>::infinity(),
                                         std::numeric_limits<double>::quiet_NaN(),
                                         DBL_MIN,
                                         std::numeric_limits<double>::denorm_min(),
                                         1e9,
                                         2.0,
                                         -0.0};
        const uint8_t b = byte();
        if (b < 16 * 12) return kValues[b % 16];
        if (b < 240) return double(byte()) / 255.0;
        uint64_t bits = u64();
        double value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }

    // A terminated text in a buffer of kTextBuffer bytes: a known word, or
    // up to 255 bytes of the input.
    void text(char* out)
    {
        static const char* const kWords[] = {"",
                                             "bypass",
                                             "receiveVstMidiEvent",
                                             "receiveVstEvents",
                                             "2in2out",
                                             "1in1out",
                                             "2in4out",
                                             "hasCockosViewAsConfig",
                                             "offline",
                                             "midiProgramNames",
                                             "plugAsSend",
                                             "sendVstTimeInfo",
                                             "On",
                                             "off",
                                             "-Inf",
                                             "Inf",
                                             "nan",
                                             "1e308",
                                             "-1e308",
                                             "440",
                                             "0.5",
                                             "  12 ",
                                             "2000 Hz",
                                             "-80",
                                             "Subtle",
                                             "123456789012345678901234567890",
                                             "x"};
        const uint8_t b = byte();
        std::memset(out, 0, kTextBuffer);
        if (b < 128)
        {
            std::strcpy(out, kWords[b % (sizeof(kWords) / sizeof(kWords[0]))]);
            return;
        }
        const size_t length = byte();
        for (size_t i = 0; i < length && i < kTextBuffer - 1; ++i)
            out[i] = char(byte());
    }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
};

// A small generator for bulk content (long event lists, noise).
struct Random
{
    uint32_t mState;
    uint32_t next()
    {
        mState = mState * 1664525u + 1013904223u;
        return mState >> 8;
    }
};

// ---- The fake host -----------------------------------------------------------

struct FakeHost
{
    VstIntPtr mVersion = kVstVersion;
    VstIntPtr mSampleRate = 44100;
    VstIntPtr mBlockSize = 512;
    int mTexts = 0; // 0 none, 1 short, 2 as long as the buffer allows
    int mAutomations = 0;
    int mOpenEdits = 0;

    void configure(Input& in)
    {
        static const VstIntPtr kVersions[] = {kVstVersion, 2300, 1, 0};
        static const VstIntPtr kRates[] = {44100,      48000,  0,      96000,     22050, 8000,
                                           768000,     7999,   768001, -44100,    1,     1000000000,
                                           INTPTR_MAX, 192000, 11025,  INTPTR_MIN};
        static const VstIntPtr kBlocks[] = {
            512, 0,    64,        4096, 1,    -1,  65536, 1 << 20, INT32_MAX, VstIntPtr(1) << 40,
            128, 1024, INT32_MIN, 32,   2048, 8192};
        mVersion = in.pick(kVersions);
        mSampleRate = in.pick(kRates);
        mBlockSize = in.pick(kBlocks);
        mTexts = in.byte() % 3;
        mAutomations = 0;
        mOpenEdits = 0;
    }

    VstIntPtr answer(VstInt32 opcode, VstInt32 index, void* ptr, float opt)
    {
        switch (opcode)
        {
        case audioMasterVersion:
            return mVersion;
        case audioMasterGetSampleRate:
            return mSampleRate;
        case audioMasterGetBlockSize:
            return mBlockSize;
        case audioMasterWantMidi:
            return 1;
        case audioMasterAutomate:
            HOST_CHECK(index >= 0 && index < kNumParams);
            HOST_CHECK(std::isfinite(opt) && opt >= 0.0f && opt <= 1.0f);
            ++mAutomations;
            return 1;
        case audioMasterBeginEdit:
            HOST_CHECK(index >= 0 && index < kNumParams);
            ++mOpenEdits;
            return 1;
        case audioMasterEndEdit:
            HOST_CHECK(index >= 0 && index < kNumParams);
            --mOpenEdits;
            return 1;
        case audioMasterGetVendorString:
        case audioMasterGetProductString:
            // The plug-in's buffer holds kVstMaxVendorStrLen bytes.
            HOST_CHECK(ptr != nullptr);
            if (mTexts == 0) return 0;
            if (mTexts == 1)
                std::strcpy(static_cast<char*>(ptr), "Fuzz");
            else
            {
                std::memset(ptr, 'h', kVstMaxVendorStrLen - 1);
                static_cast<char*>(ptr)[kVstMaxVendorStrLen - 1] = 0;
            }
            return 1;
        case audioMasterGetCurrentProcessLevel:
            return kVstProcessLevelRealtime;
        default:
            return 0;
        }
    }
};

FakeHost* gHost = nullptr;

VstIntPtr hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                       float opt)
{
    if (gHost == nullptr) return opcode == audioMasterVersion ? kVstVersion : 0;
    return gHost->answer(opcode, index, ptr, opt);
}

// ---- Records the host hands over ------------------------------------------

// A speaker arrangement of any channel count, with room for every speaker it
// announces (at least the eight of the plain record).
struct Arrangement
{
    std::unique_ptr<uint8_t[]> mBytes;
    VstSpeakerArrangement* get() { return reinterpret_cast<VstSpeakerArrangement*>(mBytes.get()); }

    void make(Input& in)
    {
        static const VstInt32 kChannels[] = {2, 1, 0, 3, 4, 8, -1, 9, 2, 1, 16, INT32_MIN};
        const VstInt32 channels = in.pick(kChannels);
        const size_t slots = size_t(std::max(channels, kVstSpeakerRecordChannels));
        const size_t bytes =
            offsetof(VstSpeakerArrangement, speakers) + slots * sizeof(VstSpeakerProperties);
        mBytes.reset(new uint8_t[bytes]);
        // Speaker names need not be terminated; the rest is input too.
        for (size_t i = 0; i < bytes; ++i)
            mBytes[i] = in.byte();
        get()->numChannels = channels;
        get()->type = VstInt32(int8_t(in.byte()));
    }
};

// The events of one block, in the host's layout.
class EventBlock
{
public:
    void make(Input& in)
    {
        static const int32_t kCounts[] = {0, 1, 2, 3, 5, 8, 16, 64, 511, 512, 513, 600, 1024, -1};
        const int32_t count = in.pick(kCounts);
        const int32_t stored = std::clamp(count, 0, kMaxEvents);
        // Room for every pointer the list announces (the record declares two).
        mList.reset(
            new uint8_t[sizeof(VstEvents) + sizeof(VstEvent*) * size_t(std::max(stored, 2))]);
        std::memset(mList.get(), 0, sizeof(VstEvents));
        list()->numEvents = count;
        list()->reserved = VstIntPtr(in.u16());
        mEvents.assign(size_t(std::max(stored, 2)), Slot{});
        mDumps.assign(size_t(std::max(stored, 2)), {});
        Random random{in.u32()};
        // A few events from the input, the rest of a flood from the generator.
        const int32_t explicitEvents = std::min<int32_t>(stored, 8);
        // The pointers run on past the two the record declares.
        VstEvent** slots = list()->events;
        for (int32_t i = 0; i < std::max(stored, 2); ++i)
        {
            uint8_t bytes[12];
            for (uint8_t& b : bytes)
                b = i < explicitEvents ? in.byte() : uint8_t(random.next());
            fill(size_t(i), bytes, random);
            slots[i] = reinterpret_cast<VstEvent*>(&mEvents[size_t(i)]);
        }
    }

    VstEvents* list() { return reinterpret_cast<VstEvents*>(mList.get()); }

private:
    // Big enough for a MIDI event and a system-exclusive one.
    struct alignas(8) Slot
    {
        uint8_t mBytes[64];
    };

    void fill(size_t i, const uint8_t* b, Random& random)
    {
        uint8_t* slot = mEvents[i].mBytes;
        std::memset(slot, 0, sizeof(Slot));
        static const int32_t kDeltas[] = {0,    1,    10, 63,        511,       512,
                                          4095, 4096, -1, INT32_MIN, INT32_MAX, 100000};
        int32_t delta = b[1] < 128 ? int32_t(b[2] | (b[3] & 0x0F) << 8) : kDeltas[b[2] % 12];
        if (b[0] % 16 == 15)
        {
            // A system-exclusive event with a dump of its own.
            auto* sysex = reinterpret_cast<VstMidiSysexEvent*>(slot);
            sysex->type = kVstSysExType;
            sysex->byteSize = sizeof(VstMidiSysexEvent) - 8;
            sysex->deltaFrames = delta;
            mDumps[i].assign(size_t(b[4] % 64) + 1, 0xF7);
            sysex->dumpBytes = VstInt32(mDumps[i].size());
            sysex->sysexDump = reinterpret_cast<char*>(mDumps[i].data());
            return;
        }
        auto* midi = reinterpret_cast<VstMidiEvent*>(slot);
        midi->type = b[0] % 16 < 13 ? kVstMidiType : VstInt32(b[0] % 16) - 12;
        midi->byteSize = b[5] < 200 ? VstInt32(sizeof(VstMidiEvent) - 8) : VstInt32(b[5]) - 200;
        midi->deltaFrames = delta;
        midi->flags = b[6] & 1;
        // Status bytes of every kind, with data bytes that may break the rules
        // (bit 7 set, a velocity 0 note on).
        static const uint8_t kStatus[] = {0x90, 0x80, 0xE0, 0xB0, 0x9F, 0x8F, 0xEF, 0xBF};
        midi->midiData[0] = char(b[7] < 192 ? kStatus[b[7] % 8] : b[7]);
        midi->midiData[1] = char(b[8] < 64 ? 123 : b[8] < 96 ? 1 : b[8]);
        midi->midiData[2] = char(b[9]);
        midi->midiData[3] = char(b[10]);
        midi->detune = char(b[11]);
        midi->noteLength = VstInt32(random.next());
    }

    std::unique_ptr<uint8_t[]> mList;
    std::vector<Slot> mEvents;
    std::vector<std::vector<uint8_t>> mDumps;
};

// ---- One effect and what the host knows of it --------------------------------

class Session
{
public:
    Session(Input& in, FakeHost& host) : mIn(in), mHost(host) {}
    ~Session() { close(); }

    // Creates an effect from the next host bytes; false when none came.
    bool create()
    {
        mHost.configure(mIn);
        mEffect = VSTPluginMain(&hostCallback);
        if (mHost.mVersion == 0)
        {
            // A host that cannot say its version gets no effect.
            HOST_CHECK(mEffect == nullptr);
            return false;
        }
        HOST_CHECK(mEffect != nullptr);
        HOST_CHECK(mEffect->magic == kEffectMagic);
        HOST_CHECK(mEffect->numParams == kNumParams && mEffect->numPrograms == kNumPrograms);
        HOST_CHECK(mEffect->numInputs == 2 && mEffect->numOutputs == 2);
        HOST_CHECK((mEffect->flags & effFlagsCanReplacing) != 0);
        HOST_CHECK((mEffect->flags & effFlagsCanDoubleReplacing) != 0);
        mZindra = dynamic_cast<Zindra*>(AudioEffect::fromAeffect(mEffect));
        HOST_CHECK(mZindra != nullptr);
        // The rate the effect asked for at creation, or the default.
        const float asked = mHost.mSampleRate > 0 ? float(mHost.mSampleRate) : 44100.0f;
        mGoodRate = isGoodRate(asked) ? double(asked) : 44100.0;
        checkLatency();
        mResumed = false;
        mProgram = 0;
        mInputs = 2;
        mOutputs = 2;
        mEditorOpen = false;
        return true;
    }

    bool alive() const { return mEffect != nullptr; }

    // Ends the effect the way a host does (editor closed first, or not).
    void close()
    {
        if (mEffect == nullptr) return;
        if (mEditorOpen && (mIn.byte() & 1) != 0) dispatch(effEditClose);
        if (mResumed && (mIn.byte() & 1) != 0) dispatch(effMainsChanged, 0, 0);
        dispatch(effClose);
        HOST_CHECK(mHost.mOpenEdits == 0);
        mEffect = nullptr;
        mZindra = nullptr;
        mEditorOpen = false;
    }

    void act()
    {
        const uint8_t action = mIn.byte();
        if (action < 80)
            opcode(action);
        else
            switch (action % 8)
            {
            case 0:
                setParameter();
                break;
            case 1:
                mEffect->getParameter(mEffect, mIn.index(kNumParams));
                break;
            case 2:
            case 3:
                process(false);
                break;
            case 4:
                process(true);
                break;
            case 5:
                chunkRoundTrip();
                break;
            case 6:
                editorSession();
                break;
            case 7:
                if ((mIn.byte() & 1) != 0)
                    accumulate();
                else
                    writeBack();
                break;
            }
        checkSettings();
    }

private:
    static bool isGoodRate(float rate)
    {
        return double(rate) >= Zindra::kMinSampleRate && double(rate) <= Zindra::kMaxSampleRate;
    }

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f)
    {
        return mEffect->dispatcher(mEffect, opcode, index, value, ptr, opt);
    }

    void suspend()
    {
        if (!mResumed) return;
        dispatch(effMainsChanged, 0, 0);
        mResumed = false;
    }
    void resume()
    {
        if (mResumed) return;
        dispatch(effMainsChanged, 0, 1);
        mResumed = true;
    }

    void checkLatency()
    {
        const auto expected = VstInt32(std::trunc(0.01 * mGoodRate + 1));
        HOST_CHECK(mEffect->initialDelay == expected);
    }

    // Everything the engine gets lies inside its parameter's range.
    void checkSettings()
    {
        if (mZindra == nullptr) return;
        HOST_CHECK(dispatch(effGetProgram) == mProgram);
        for (int i = 0; i < kNumParams; ++i)
        {
            const double v = mZindra->effectiveValue(i);
            HOST_CHECK(v >= kZindraParams[i].mMin && v <= kZindraParams[i].mMax);
            const float n = mEffect->getParameter(mEffect, i);
            HOST_CHECK(std::isfinite(n) && n >= 0.0f && n <= 1.0f);
        }
        if (!mEditorOpen) HOST_CHECK(mHost.mOpenEdits == 0);
    }

    // A host that reads every value and writes it back, in parameter order
    // or the reverse, changes nothing it can read.
    void writeBack()
    {
        float values[kNumParams];
        for (int i = 0; i < kNumParams; ++i)
            values[i] = mEffect->getParameter(mEffect, i);
        const bool reverse = (mIn.byte() & 1) != 0;
        for (int k = 0; k < kNumParams; ++k)
        {
            const int i = reverse ? kNumParams - 1 - k : k;
            mEffect->setParameter(mEffect, i, values[i]);
        }
        for (int i = 0; i < kNumParams; ++i)
            HOST_CHECK(mEffect->getParameter(mEffect, i) == values[i]);
    }

    // A single write to one of the tracker's limits leaves them ordered (a
    // chunk or a program may hold them in any order).
    void checkLimitsAfterWrite(VstInt32 index)
    {
        if (index != ZindraParam::kMinFreq && index != ZindraParam::kMaxFreq) return;
        const EngineSettings s = mZindra->currentSettings();
        HOST_CHECK(s.minFrequency <= s.maxFrequency);
    }

    // A text query into a buffer the plug-in may fill up to `limit` bytes,
    // terminator included.
    void textQuery(VstInt32 opcode, VstInt32 index, size_t limit, VstIntPtr value = 0)
    {
        char text[kTextBuffer];
        std::memset(text, kUntouched, sizeof(text));
        dispatch(opcode, index, value, text);
        if (text[0] == kUntouched) return; // nothing written (an index outside)
        HOST_CHECK(std::memchr(text, 0, limit) != nullptr);
        for (size_t i = limit; i < sizeof(text); ++i)
            HOST_CHECK(text[i] == kUntouched);
    }

    void opcode(VstInt32 op)
    {
        char text[kTextBuffer];
        // Room for the records without a type of their own here (MIDI
        // program names, offline tasks, variable I/O, ...).
        alignas(16) uint8_t record[4096] = {};
        switch (op)
        {
        case effClose:
            close();
            return;
        case effSetProgram:
        {
            static const VstIntPtr kPrograms[] = {0,  1,  4,         9,
                                                  10, -1, INT32_MIN, VstIntPtr(1) << 32};
            const VstIntPtr value =
                mIn.byte() < 128 ? VstIntPtr(mIn.byte() % 12) : mIn.pick(kPrograms);
            dispatch(effSetProgram, 0, value);
            // A number outside 0 ... 9, in 64 bits, is refused.
            if (value >= 0 && value < kNumPrograms) mProgram = VstInt32(value);
            return;
        }
        case effSetProgramName:
            mIn.text(text);
            dispatch(op, 0, 0, text);
            return;
        case effGetProgramName:
            textQuery(op, 0, kProgramNameBytes);
            return;
        case effGetParamLabel:
        case effGetParamName:
            textQuery(op, mIn.index(kNumParams), kNameBytes);
            return;
        case effGetParamDisplay:
            textQuery(op, mIn.index(kNumParams), kDisplayBytes);
            return;
        case effSetSampleRate:
            setSampleRate();
            return;
        case effSetBlockSize:
        {
            static const VstIntPtr kSizes[] = {
                512, 0, 1, 64, 4096, 65536, -1, INT32_MAX, VstIntPtr(1) << 40, 100000, 4097, 2048};
            suspend();
            const int64_t before = addressSpace();
            dispatch(op, 0, mIn.pick(kSizes));
            HOST_CHECK(addressSpace() - before < kBlockSizeGrowth);
            return;
        }
        case effMainsChanged:
            if ((mIn.byte() & 1) != 0)
                resume();
            else
                suspend();
            return;
        case effEditGetRect:
        {
            ERect* rect = nullptr;
            if (dispatch(op, 0, 0, &rect) != 0)
                HOST_CHECK(rect != nullptr && rect->right > rect->left && rect->bottom > rect->top);
            return;
        }
        case effEditOpen:
            // Needs a host window; the headless session stands in for it.
            editorSession();
            return;
        case effEditClose:
            dispatch(op);
            mEditorOpen = false;
            HOST_CHECK(mHost.mOpenEdits == 0);
            return;
        case effGetChunk:
        {
            void* data = nullptr;
            const VstInt32 kind = mIn.index(3);
            const VstIntPtr size = dispatch(op, kind, 0, &data);
            HOST_CHECK(data != nullptr);
            HOST_CHECK(size == (kind != 0 ? kPresetChunkSize : kBankChunkSize));
            return;
        }
        case effSetChunk:
        {
            const VstInt32 kind = mIn.index(3);
            const size_t size = mIn.u16() % (kBankChunkSize + 64);
            std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);
            for (size_t i = 0; i < size; ++i)
                bytes[i] = mIn.byte();
            checkTaken(dispatch(op, kind, VstIntPtr(size), bytes.get()), size, kind != 0);
            return;
        }
        case effProcessEvents:
            mEvents.make(mIn);
            HOST_CHECK(dispatch(op, 0, 0, mEvents.list()) == 1);
            return;
        case effCanBeAutomated:
            dispatch(op, mIn.index(kNumParams), VstIntPtr(mIn.index(kNumParams)));
            return;
        case effString2Parameter:
        {
            const VstInt32 index = mIn.index(kNumParams);
            if ((mIn.byte() & 7) == 0)
            {
                // No text: the host asks whether text entry works.
                const VstIntPtr ok = dispatch(op, index, 0, nullptr);
                HOST_CHECK(ok == (index >= 0 && index < kNumParams ? 1 : 0));
                return;
            }
            mIn.text(text);
            dispatch(op, index, 0, text);
            checkLimitsAfterWrite(index);
            return;
        }
        case effGetProgramNameIndexed:
            textQuery(op, mIn.index(kNumPrograms), kProgramNameBytes, VstIntPtr(mIn.index(4)));
            return;
        case effGetInputProperties:
        case effGetOutputProperties:
        {
            auto pin = std::make_unique<VstPinProperties>();
            dispatch(op, mIn.index(4), 0, pin.get());
            return;
        }
        case effGetPlugCategory:
            HOST_CHECK(dispatch(op) == kPlugCategEffect);
            return;
        case effSetSpeakerArrangement:
            setSpeakerArrangement();
            return;
        case effGetSpeakerArrangement:
        {
            VstSpeakerArrangement* input = nullptr;
            VstSpeakerArrangement* output = nullptr;
            if (dispatch(op, 0, reinterpret_cast<VstIntPtr>(&input), &output) != 0)
            {
                HOST_CHECK(input != nullptr && output != nullptr);
                HOST_CHECK(input->numChannels == mInputs && output->numChannels == mOutputs);
            }
            return;
        }
        case effSetBypass:
        {
            static const VstIntPtr kValues[] = {1, 0, -1, 2, INTPTR_MIN};
            HOST_CHECK(dispatch(op, 0, mIn.pick(kValues)) == 1);
            return;
        }
        case effGetEffectName:
            textQuery(op, 0, kVstMaxEffectNameLen);
            return;
        case effGetVendorString:
        case effGetProductString:
            textQuery(op, 0, kVstMaxVendorStrLen);
            return;
        case effGetVendorVersion:
            HOST_CHECK(dispatch(op) == Zindra::kVendorVersion);
            return;
        case effCanDo:
        {
            mIn.text(text);
            const VstIntPtr answer = dispatch(op, 0, 0, text);
            // The editor answer is a 32-bit pattern; hosts compare the low bits.
            HOST_CHECK(answer == 1 || answer == 0 || answer == -1 ||
                       uint32_t(answer) == KEffect::kCockosViewAnswer);
            return;
        }
        case effGetParameterProperties:
        {
            auto properties = std::make_unique<VstParameterProperties>();
            dispatch(op, mIn.index(kNumParams), 0, properties.get());
            return;
        }
        case effGetVstVersion:
            HOST_CHECK(dispatch(op) == kVstVersion);
            return;
        case effEditKeyDown:
        case effEditKeyUp:
            dispatch(op, VstInt32(mIn.byte()), VstIntPtr(mIn.byte()), nullptr, float(mIn.byte()));
            return;
        case effShellGetNextPlugin:
            std::memset(text, 0, sizeof(text));
            dispatch(op, 0, 0, text);
            HOST_CHECK(std::memchr(text, 0, kVstMaxNameLen) != nullptr);
            return;
        case effSetPanLaw:
            dispatch(op, 0, VstIntPtr(mIn.byte()), nullptr, mIn.anyFloat());
            return;
        case effBeginLoadBank:
        case effBeginLoadProgram:
        {
            auto info = std::make_unique<VstPatchChunkInfo>();
            info->pluginUniqueID = (mIn.byte() & 1) != 0 ? Zindra::kUniqueId : VstInt32(mIn.u32());
            info->numElements = mIn.index(kNumPrograms + 1);
            dispatch(op, 0, 0, info.get());
            return;
        }
        default:
            // Deprecated and informational opcodes, with a zeroed record or
            // text buffer behind the pointer and small values.
            dispatch(op, mIn.index(kNumParams), VstIntPtr(mIn.byte() % 4), record, mIn.anyFloat());
            return;
        }
    }

    void checkTaken(VstIntPtr taken, size_t size, bool isPreset)
    {
        const VstIntPtr kindSize = isPreset ? kPresetChunkSize : kBankChunkSize;
        HOST_CHECK(taken == 0 || taken == kindSize);
        HOST_CHECK(taken <= VstIntPtr(size));
    }

    void setSampleRate()
    {
        static const float kRates[] = {44100.0f,
                                       48000.0f,
                                       96000.0f,
                                       22050.0f,
                                       8000.0f,
                                       768000.0f,
                                       7999.99f,
                                       768000.1f,
                                       0.0f,
                                       -44100.0f,
                                       1.0f,
                                       1e9f,
                                       FLT_MAX,
                                       1e-30f,
                                       192000.0f,
                                       std::numeric_limits<float>::infinity(),
                                       -std::numeric_limits<float>::infinity(),
                                       std::numeric_limits<float>::quiet_NaN(),
                                       std::numeric_limits<float>::denorm_min(),
                                       11025.0f,
                                       384000.0f,
                                       88200.0f,
                                       44100.5f,
                                       12345.678f};
        float rate;
        if (mIn.byte() < 200)
            rate = mIn.pick(kRates);
        else
            rate = mIn.anyFloat();
        suspend();
        dispatch(effSetSampleRate, 0, 0, nullptr, rate);
        if (isGoodRate(rate)) mGoodRate = double(rate);
        checkLatency();
    }

    void setSpeakerArrangement()
    {
        Arrangement input, output;
        input.make(mIn);
        output.make(mIn);
        const uint8_t nulls = mIn.byte();
        VstSpeakerArrangement* in = nulls % 8 == 1 ? nullptr : input.get();
        VstSpeakerArrangement* out = nulls % 8 == 2 ? nullptr : output.get();
        const VstInt32 inChannels = input.get()->numChannels;
        const VstInt32 outChannels = output.get()->numChannels;
        suspend();
        const VstIntPtr accepted =
            dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(in), out);
        const bool acceptable = in != nullptr && out != nullptr && inChannels >= 1 &&
                                inChannels <= 2 && outChannels >= 1 && outChannels <= 2;
        HOST_CHECK(accepted == (acceptable ? 1 : 0));
        if (accepted != 0)
        {
            mInputs = inChannels;
            mOutputs = outChannels;
        }
    }

    void setParameter()
    {
        const VstInt32 index = mIn.index(kNumParams);
        const float value = mIn.anyFloat();
        const float before = mEffect->getParameter(mEffect, index);
        mEffect->setParameter(mEffect, index, value);
        const float after = mEffect->getParameter(mEffect, index);
        checkLimitsAfterWrite(index);
        if (index < 0 || index >= kNumParams)
            HOST_CHECK(after == 0.0f);
        else if (std::isnan(value))
            // A value without a number is not stored.
            HOST_CHECK(std::memcmp(&before, &after, sizeof(float)) == 0);
        else if (index != ZindraParam::kMinFreq && index != ZindraParam::kMaxFreq &&
                 std::isfinite(value))
            // What the host stored is what it reads back, held to 0 ... 1
            // (the frequency pair may move each other).
            HOST_CHECK(after == std::clamp(value, 0.0f, 1.0f));
    }

    // ---- Processing ---------------------------------------------------------

    int blockLength()
    {
        static const int kFrames[] = {512, 0,   1,    2,    31,   64,   100,  128,
                                      256, 441, 1000, 1024, 2048, 4096, 4095, 513};
        const int frames = mIn.byte() < 192 ? mIn.pick(kFrames) : int(mIn.u16() % (kMaxBlock + 1));
        return int(std::min<int64_t>(frames, std::max<int64_t>(kMaxFramesPerInput - mFrames, 0)));
    }

    // One channel of input: silence, a sine, a square, noise, a constant, or
    // a sine with extreme values sprinkled in, at any amplitude.
    void signal(double* out, int frames)
    {
        const uint8_t kind = mIn.byte() % 7;
        static const double kAmplitudes[] = {0.5, 1.0, 1e-3, 1e9, 1e30, 1e300, 3.4e38, 1e-310};
        const double amplitude = mIn.pick(kAmplitudes);
        const double hz = 40.0 * std::exp2(double(mIn.byte()) / 45.0); // 40 Hz ... 2.0 kHz
        const double step = 2.0 * std::numbers::pi * hz / mGoodRate;
        const double special = mIn.anyDouble();
        const int every = 1 + mIn.byte();
        Random random{mIn.u32()};
        for (int i = 0; i < frames; ++i)
        {
            const double phase = step * double(mPhase + i);
            switch (kind)
            {
            case 0:
                out[i] = 0.0;
                break;
            case 1:
                out[i] = amplitude * std::sin(phase);
                break;
            case 2:
                out[i] = std::sin(phase) >= 0 ? amplitude : -amplitude;
                break;
            case 3:
                out[i] = amplitude * (double(random.next()) / double(1u << 23) - 1.0);
                break;
            case 4:
                out[i] = special;
                break;
            default:
                out[i] = i % every == 0 ? special : amplitude * std::sin(phase);
                break;
            }
        }
    }

    template <typename Sample> void runBlock(int frames, bool inPlace);

    void process(bool doublePrecision)
    {
        const int frames = blockLength();
        const bool inPlace = (mIn.byte() & 3) == 0;
        resume();
        if (doublePrecision)
            runBlock<double>(frames, inPlace);
        else
            runBlock<float>(frames, inPlace);
        mFrames += frames;
        mPhase += frames;
        checkLatency();
        checkGraph();
    }

    // The pitch graph holds pitch classes or "no pitch" only.
    void checkGraph()
    {
        const PitchHistory& graph = mZindra->engine().pitchHistory();
        for (int32_t i = 0; i < graph.capacity(); ++i)
        {
            const double d = graph.detected(i);
            const double c = graph.corrected(i);
            HOST_CHECK(d == CorrectionEngine::kNoPitch || (d >= 0 && d < 12));
            HOST_CHECK(c == CorrectionEngine::kNoPitch || (c >= 0 && c < 12));
        }
        for (int k = 0; k < CorrectionEngine::kPitchClasses; ++k)
            HOST_CHECK(mZindra->engine().heldNotes(k) >= 0);
    }

    // The record's accumulating entry does nothing with the host's buffers.
    void accumulate()
    {
        const int frames = std::min(blockLength(), 256);
        std::vector<float> in(size_t(frames) + 1, 0.25f), out(size_t(frames) + 1, 0.5f);
        float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {out.data(), out.data()};
        resume();
        mEffect->process(mEffect, inputs, outputs, frames);
        for (float v : out)
            HOST_CHECK(v == 0.5f);
    }

    // ---- State --------------------------------------------------------------

    // The effect's own chunk, changed here and there, handed back at any size
    // up to its own.
    void chunkRoundTrip()
    {
        const bool isPreset = (mIn.byte() & 1) != 0;
        void* data = nullptr;
        const VstIntPtr size = dispatch(effGetChunk, isPreset ? 1 : 0, 0, &data);
        HOST_CHECK(data != nullptr && size == (isPreset ? kPresetChunkSize : kBankChunkSize));
        std::vector<uint8_t> chunk(static_cast<const uint8_t*>(data),
                                   static_cast<const uint8_t*>(data) + size);
        const int changes = mIn.byte() % 8;
        for (int c = 0; c < changes; ++c)
        {
            const uint8_t how = mIn.byte();
            const size_t record = isPreset ? 0 : size_t(mIn.byte() % kNumPrograms);
            const size_t base = record * kPresetChunkSize;
            if (how < 160)
            {
                // A value of any kind in one parameter's slot.
                const double value = mIn.anyDouble();
                std::memcpy(&chunk[base + 25 + 8 * size_t(mIn.byte() % kNumParams)], &value, 8);
            }
            else if (how < 200)
            {
                // A name without a terminator.
                std::memset(&chunk[base], mIn.byte() | 1, 25);
            }
            else
            {
                chunk[size_t(mIn.u16()) % chunk.size()] = mIn.byte();
            }
        }
        size_t handed = chunk.size();
        const uint8_t cut = mIn.byte();
        if (cut >= 192) handed = size_t(mIn.u16()) % (chunk.size() + 1);
        std::unique_ptr<uint8_t[]> bytes(new uint8_t[handed]);
        std::memcpy(bytes.get(), chunk.data(), handed);
        const VstIntPtr taken =
            dispatch(effSetChunk, isPreset ? 1 : 0, VstIntPtr(handed), bytes.get());
        checkTaken(taken, handed, isPreset);
        // The whole chunk is always taken back.
        if (handed == chunk.size()) HOST_CHECK(taken == VstIntPtr(handed));
    }

    // ---- Editor -------------------------------------------------------------

    // Opens the editor without a window (once opened it stays open until a
    // close), then mouse events and idle calls.
    void editorSession()
    {
        auto* editor = dynamic_cast<KEditor*>(mZindra->getEditor());
        if (editor == nullptr) return;
        if (!mEditorOpen)
        {
            HOST_CHECK(editor->openHeadless());
            mEditorOpen = true;
        }
        KEditorWindow* window = editor->getWindow();
        const int steps = mIn.byte() % 16;
        for (int s = 0; s < steps; ++s)
        {
            const uint8_t what = mIn.byte();
            const int x = int(int16_t(mIn.u16())) % 700;
            const int y = int(int16_t(mIn.u16())) % 600;
            const bool shift = (what & 16) != 0;
            const bool control = (what & 32) != 0;
            switch (what % 7)
            {
            case 0:
                window->mouseDown(x, y, shift, control);
                break;
            case 1:
                window->mouseUp(x, y, shift, control);
                break;
            case 2:
            case 3:
                window->mouseMove(x, y, shift, control);
                break;
            case 4:
                dispatch(effEditIdle);
                break;
            case 5:
                window->mouseEntered(x, y);
                window->mouseExited();
                break;
            default:
                // Another client took the pointer mid-press.
                window->pointerLost();
                HOST_CHECK(mHost.mOpenEdits == 0);
                break;
            }
        }
        dispatch(effEditIdle);
        if ((mIn.byte() & 3) == 0)
        {
            dispatch(effEditClose);
            mEditorOpen = false;
            HOST_CHECK(mHost.mOpenEdits == 0);
        }
    }

    Input& mIn;
    FakeHost& mHost;
    AEffect* mEffect = nullptr;
    Zindra* mZindra = nullptr;
    // The last rate the effect accepted (its latency follows it).
    double mGoodRate = 44100.0;
    bool mResumed = false;
    VstInt32 mProgram = 0;
    VstInt32 mInputs = 2;
    VstInt32 mOutputs = 2;
    bool mEditorOpen = false;
    int64_t mFrames = 0;
    int64_t mPhase = 0;
    // The last block's events, valid until the next list (host contract).
    EventBlock mEvents;
};

template <typename Sample> void Session::runBlock(int frames, bool inPlace)
{
    // Each channel in memory of exactly the block's size, so a sample past
    // the end is seen.
    std::vector<std::unique_ptr<Sample[]>> in, out;
    std::vector<Sample*> inputs, outputs;
    std::vector<double> wave(static_cast<size_t>(frames));
    for (int c = 0; c < mInputs; ++c)
    {
        in.emplace_back(new Sample[size_t(frames)]);
        signal(wave.data(), frames);
        for (int i = 0; i < frames; ++i)
            in.back()[size_t(i)] = Sample(wave[size_t(i)]);
        inputs.push_back(in.back().get());
    }
    for (int c = 0; c < mOutputs; ++c)
    {
        if (inPlace && c < mInputs)
        {
            outputs.push_back(inputs[size_t(c)]);
            continue;
        }
        // A replacing entry overwrites every output sample.
        out.emplace_back(new Sample[size_t(frames)]);
        std::fill_n(out.back().get(), frames, std::numeric_limits<Sample>::quiet_NaN());
        outputs.push_back(out.back().get());
    }
    // The largest input sample, for the report of a failure.
    double peak = 0;
    for (const Sample* channel : inputs)
        for (int i = 0; i < frames; ++i)
            peak = std::max(peak, std::fabs(double(channel[i])));
    if constexpr (sizeof(Sample) == sizeof(float))
        mEffect->processReplacing(mEffect, inputs.data(), outputs.data(), frames);
    else
        mEffect->processDoubleReplacing(mEffect, inputs.data(), outputs.data(), frames);
    for (size_t c = 0; c < outputs.size(); ++c)
        for (int i = 0; i < frames; ++i)
            if (!std::isfinite(outputs[c][i]))
            {
                std::fprintf(stderr,
                             "host fuzz: output %zu sample %d of %d is %g (%d-bit, %s, %d in, "
                             "%d out, input peak %g)\n",
                             c, i, frames, double(outputs[c][i]), int(8 * sizeof(Sample)),
                             inPlace ? "in place" : "apart", mInputs, mOutputs, peak);
                fail("outputs are finite", __LINE__);
            }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    FakeHost host;
    gHost = &host;
    {
        Session session(in, host);
        for (int effects = 0; effects < kMaxEffects && !in.empty(); ++effects)
        {
            if (!session.create()) continue;
            while (session.alive() && !in.empty())
                session.act();
            session.close();
        }
    }
    gHost = nullptr;
    return 0;
}
