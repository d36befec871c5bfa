#pragma once
// One instance of the CLAP plug-ins "Zindra" (stereo in, the corrected voice
// on both outputs) and "Zindra Mono" (1 in, 1 out): the CLAP host's calls
// turned into the core's (core/ZindraCore.h).
//
// Parameters. The controls whose table rows CLAP carries (the 25 parameters
// and Detection, then whatever a row turns on), with the table index as the
// parameter id (fixed forever, like the indices). The plug-in owns the values
// the host sees, in display units after the parameters' rules (steps, ends;
// a value without a number is ignored). The engine gets them with the
// frequency limits ordered the way the LV2 plug-ins order them (the limit
// just written wins) and with the host's modulation added.
//
// Processing. The block is cut at every event's frame: the part before it is
// processed, then the event is taken (a parameter value or modulation, a
// note, a MIDI message), so parameter changes land on their sample exactly.
// Events out of order are taken at the frame of the one before them, events
// beyond the block at its last frame. Note events become the MIDI messages
// the VST module's MIDI input gets (note on, note off; a note off for any key
// is "all notes off").
//
// State. "ZNDC", a version number (2), the number of values and every
// CLAP-carried control as its id (little-endian, 4 bytes) and its value (a
// little-endian double). A control the stream does not hold starts at its
// default, an id this build does not carry is skipped, so a stream of an
// older or newer build loads. Version 1 (the number of values, 26, then the
// 26 values in id order) still loads. A stream that is short, damaged,
// names an id twice or holds a value outside its control's range is refused
// and changes nothing.
//
// Threads (CLAP's rules). Main thread: init, destroy, activate, deactivate,
// the queries, state, the GUI, flush while inactive. Audio thread: start and
// stop processing, process, reset, flush while active. The values the host
// sees are atomics written by either side; a change from the main thread
// (state, the editor) bumps a generation the audio thread watches, and the
// editor's edits reach the host as output events through a wait-free queue.
// Only the thread that processes (or activate, while nothing processes)
// hands the engine settings.

#include "clap/ClapAbi.h"
#include "core/ZindraCore.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace Kovra::Clap
{

class ZindraClapGui;

inline constexpr const char* kStereoId = "org.example.zindra";
inline constexpr const char* kMonoId = "org.example.zindra-mono";

// The state stream.
inline constexpr char kStateMagic[4] = {'Z', 'N', 'D', 'C'};
inline constexpr uint32_t kStateVersion = 2;
inline constexpr uint32_t kStateHeaderSize = 12;
inline constexpr uint32_t kStateEntrySize = 12; // id, value
// Version 1: the 25 parameters and Detection, values only.
inline constexpr uint32_t kStateVersion1Count = 26;
// More entries than this are no stream of ours.
inline constexpr uint32_t kStateMaxCount = 4096;

// An edit of the editor on its way to the host.
struct GuiEdit
{
    uint16_t type; // kEventParamValue, kEventParamGestureBegin or ...End
    Id param;
    double value;
};

// A single-producer single-consumer queue of edits: the main thread pushes,
// whoever runs process or flush pops. Fixed size; a full queue drops.
class GuiEditQueue
{
public:
    static constexpr uint32_t kSize = 256;
    bool push(const GuiEdit& edit);
    bool pop(GuiEdit& edit);

private:
    std::array<GuiEdit, kSize> mSlots{};
    std::atomic<uint32_t> mHead{0}; // next to pop
    std::atomic<uint32_t> mTail{0}; // next to push
};

class ZindraClapPlugin
{
public:
    // Null for an unknown id or a host record that is missing or too old.
    // The parameters are those `table` gives CLAP (a test may hand a copy of
    // the table; it must outlive the instance).
    static ZindraClapPlugin* create(const Host* host, const char* pluginId,
                                    ZindraControlTable table = kZindraParams);
    ~ZindraClapPlugin();
    ZindraClapPlugin(const ZindraClapPlugin&) = delete;
    ZindraClapPlugin& operator=(const ZindraClapPlugin&) = delete;

    // The record handed to the host.
    const Plugin* plugin() const { return &mPlugin; }
    static ZindraClapPlugin* from(const Plugin* plugin);

    int channels() const { return mChannels; }
    CorrectionEngine& engine() { return mCore.engine(); }

    // ---- Lifecycle ------------------------------------------------------------
    bool init();
    bool activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    bool startProcessing();
    void stopProcessing();
    void reset();
    ProcessStatus process(const Process* process);
    const void* extension(const char* id) const;
    void onMainThread();

    // ---- Parameters -------------------------------------------------------------
    bool paramInfo(uint32_t index, ParamInfo* info) const;
    bool paramValue(Id id, double* value) const;
    bool valueToText(Id id, double value, char* text, uint32_t capacity) const;
    bool textToValue(Id id, const char* text, double* value) const;
    void flush(const InputEvents* in, const OutputEvents* out);

    // ---- State -------------------------------------------------------------------
    bool save(const OutputStream* stream) const;
    bool load(const InputStream* stream);

    // ---- Latency -------------------------------------------------------------------
    uint32_t latency() const { return uint32_t(mLatency.load(std::memory_order_relaxed)); }

    // ---- Editor (main thread) -------------------------------------------------------
    ZindraClapGui* gui() const { return mGui.get(); }
    bool createGui(const char* api, bool floating);
    void destroyGui();
    // A value the editor set: stored, handed to the audio side and reported to
    // the host. begin/end gestures the same way.
    void editFromGui(uint16_t type, Id id, double value);
    // The value the host sees for id (any thread); 0 for an id CLAP does not
    // carry.
    double value(Id id) const
    {
        return id < mValues.size() ? mValues[id].load(std::memory_order_relaxed) : 0.0;
    }
    // Whether id is one of the parameters.
    bool isParam(Id id) const
    {
        return id < mParameters.table().size() &&
               mParameters.table()[id].carriedBy(ZindraFormat::kClap);
    }
    uint32_t paramCount() const { return mParamCount; }
    // Whether processing runs (between start and stop processing).
    bool isProcessing() const { return mProcessing.load(std::memory_order_acquire); }
    const Host* host() const { return mHost; }
    const HostTimerSupport* hostTimers() const { return mHostTimers; }

private:
    ZindraClapPlugin(const Host* host, int channels, const PluginDescriptor* descriptor,
                     ZindraControlTable table);

    // Audio side (or main while inactive): one event, and the engine's values.
    void takeEvent(const EventHeader* event);
    void setValue(uint32_t index, double value);
    void adoptMainChanges();
    void postSettingsIfDue();
    void sendGuiEdits(const OutputEvents* out);
    void runSpan(const Process* process, uint32_t from, uint32_t to);
    void requestFlush() const;
    // False when the host's thread-check says this is not the main thread.
    bool onMainThreadIfKnown() const;
    // The engine's value of one parameter from the host's value and the
    // modulation.
    double engineValue(uint32_t index) const;

    // First, so that from() can tell a record of this build.
    uint64_t mMagicWord = 0;
    Plugin mPlugin;
    const Host* mHost;
    const HostParams* mHostParams = nullptr;
    const HostLatency* mHostLatency = nullptr;
    const HostState* mHostState = nullptr;
    const HostTimerSupport* mHostTimers = nullptr;
    const HostThreadCheck* mHostThreads = nullptr;
    int mChannels;
    bool mInitialised = false;

    ZindraProcessor mCore;
    ZindraParameterSet mParameters;
    // The parameter ids in the order the host lists them.
    std::array<Id, ZindraControl::kCapacity> mParamIds{};
    uint32_t mParamCount = 0;

    // By id; a control CLAP does not carry keeps its default.
    std::array<std::atomic<double>, ZindraControl::kCapacity> mValues;
    // Bumped by the main thread after it changed values.
    std::atomic<uint64_t> mMainGeneration{0};
    GuiEditQueue mGuiEdits;

    // The side that processes (the audio thread, or the main thread while
    // inactive).
    uint64_t mSeenGeneration = 0;
    // The host's values as that side last took them (to see which changed).
    std::array<double, ZindraControl::kCapacity> mSeenValues{};
    std::array<double, ZindraControl::kCapacity> mModulation{};
    ZindraValues mEngineValues{};
    bool mSettingsDue = true;
    // The detection the engine was last given, and whether a restart was
    // asked for to change it (see postSettingsIfDue()).
    DetectionMode mRunningDetection = DetectionMode::Precise;
    bool mRestartRequested = false;

    std::atomic<bool> mActive{false};
    std::atomic<bool> mProcessing{false};
    std::atomic<int32_t> mLatency{0};
    // What get() said before this activation.
    int32_t mAnnouncedLatency = 0;
    std::unique_ptr<ZindraClapGui> mGui;
};

} // namespace Kovra::Clap
