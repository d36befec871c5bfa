#pragma once
// Zindra: the pitch-correction effect as a VST 2.4 plug-in. The product
// itself is the format-independent core (core/ZindraCore.h): this class
// creates the 25 parameters from its table and the factory presets in its
// program bank, and turns the VST host's calls into the core's: the current
// program's values become the engine's settings, effProcessEvents fills the
// core's MIDI queue, and the processing entries run the core's per-sample
// loop.
//
// Threads.
// - Audio thread: processReplacing / processDoubleReplacing, processEvents
//   and the MIDI dispatch. It alone drives the engine.
// - Any host or editor thread: parameter, program and chunk changes. They
//   end in applyParameters(), which turns the current program into an
//   EngineSettings record and posts it through the engine's wait-free
//   mailbox; the audio thread adopts it before its next sample.
// - Host thread: sample rate, block size, suspend and resume. The contract
//   has them come while nothing is processing; a host that sends them while
//   its audio thread still processes is served too: the core hands each
//   change to the audio thread, which adopts it at its next block start.
// - Editor thread: the read-only queries at the end of the class. They read
//   atomics only (program values, the engine's published pitch graph and
//   held-note counts), so the editor is right even while the host is not
//   processing.
//
// Hardening. A host may store any float as a parameter value and a chunk any
// double; the stored value stays as written (a chunk round trip is exact),
// but the engine only ever sees values inside each parameter's range:
// out-of-range values are clamped in display units, and a value without a
// number becomes the parameter's default. What the host reads back
// (getParameter, display texts of at most 8 bytes, automation) is that
// value. A chunk or program that holds Min Freq above Max Freq is put in
// order as a single write would. Sample rates outside 8 ... 768 kHz or not
// finite are refused and the last good rate stays.

#include "core/ZindraCore.h"
#include "core/ZindraProduct.h"
#include "core/ZindraScales.h"
#include "engine/CorrectionEngine.h"
#include "engine/NoteMap.h"
#include "framework/KEffect.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace Kovra
{

class Zindra final : public KEffect
{
public:
    static constexpr int kNumPrograms = 10;
    static constexpr int kNumInputs = 2;
    static constexpr int kNumOutputs = 2;
    // "Zndr".
    static constexpr VstInt32 kUniqueId = vstFourCC('Z', 'n', 'd', 'r');
    static constexpr VstInt32 kVendorVersion = 2800;
    // The only command: opens the editor's key and scale menu (the skin's
    // KMenu bound to "SelectScale").
    static constexpr int kSelectScaleCommand = 0;
    // Sample rates the engine is laid out for.
    static constexpr double kMinSampleRate = ZindraProcessor::kMinSampleRate;
    static constexpr double kMaxSampleRate = ZindraProcessor::kMaxSampleRate;
    // Bytes of the host's parameter display buffer (the format's limit,
    // terminator included); every value text fits it.
    static constexpr int kDisplayBytes = 8;

    explicit Zindra(audioMasterCallback host);
    ~Zindra() override;

    // ---- Host operations ---------------------------------------------------
    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                         float opt) override;
    // Sizes and resets the engine, sets the latency, applies the program.
    void setSampleRate(float newSampleRate) override;
    // Readable from any thread (the editor shows it).
    float getSampleRate() override { return mPublishedRate.load(std::memory_order_relaxed); }
    VstInt32 processEvents(VstEvents* events) override;
    // Ends any edit gesture of an open editor while the effect is whole.
    void close() override;
    bool canParameterBeAutomated(VstInt32 index) override;
    bool setBypass(bool onOff) override;
    VstInt32 canDo(const char* text) override;
    VstInt32 getVendorVersion() override { return kVendorVersion; }
    VstInt32 getPlugCategory() override { return kPlugCategEffect; }

    // ---- Product hooks -------------------------------------------------------
    const char* getPlugName() override { return ZindraProduct::kName; }
    const char* getPlugVendor() override { return ZindraProduct::kVendor; }
    const char* getPlugProduct() override { return ZindraProduct::kName; }
    const char* getPlugVersion() override { return ZindraProduct::kVersion; }
    const char* getPlugBuild() override { return ZindraProduct::kVersion; }
    const char* getPlugBuildDate() override { return ZindraProduct::kBuildDate; }
    const char* getPlugPlatform() override { return ZindraProduct::kPlatform; }
    void onMidiEvent(const VstMidiEvent* event) override;
    void editorOpened() override;
    void editorClosed() override;
    void executeCommand(int commandId, bool shift, bool control) override;
    // The key and scale menu: its entries are key names ("D", "C♯") and
    // scale names ("natural minor"), as ZindraScales names them; the current
    // choice is the scale the note switches form (none for Custom).
    bool getMenuChoice(int commandId, char* first, int firstSize, char* second,
                       int secondSize) override;
    void menuChosen(int commandId, const char* first, const char* second) override;
    // Adds "Scale": the name of the scale the note switches form ("C♯ major",
    // "Custom").
    void getInfoVariable(char* out, int outSize, const char* name) override;
    void resetProcessing() override;
    bool supportsChannels(int numInputs, int numOutputs) override;
    void applyParameters() override;
    void parameterChanged(int index) override;
    void programLoaded(int program) override;
    // Both precisions run the same per-sample loop. The 32-bit entry
    // converts each sample as the loop reads and writes it instead of going
    // through the framework's double scratch: that detour cost as much as the
    // rest of the frame together, and without it no block of any length
    // needs memory.
    void processDouble(double** inputs, int numInputs, double** outputs, int numOutputs,
                       int frames) override;
    void processFloat(float** inputs, int numInputs, float** outputs, int numOutputs,
                      int frames) override;

    // ---- Read by the editor (any thread) ----------------------------------
    // The engine's published data: pitchHistory(), heldNotes(k).
    const CorrectionEngine& engine() const { return mCore.engine(); }
    // The engine whose published data (pitch graph, held notes) the editor
    // shows and whose graph it switches on while open: this effect's own,
    // or, when the editor runs apart from the audio (an LV2 UI that reaches
    // its plug-in instance), that instance's. Null means the effect's own.
    // Set while the editor is closed, on the GUI thread.
    void showEngine(CorrectionEngine* engine) { mShownEngine = engine; }
    const CorrectionEngine& shownEngine() const
    {
        return mShownEngine != nullptr ? *mShownEngine : mCore.engine();
    }
    // What applyParameters() hands the engine for the current program: every
    // value in display units, inside its parameter's range.
    EngineSettings currentSettings() const;
    // The value of parameter `index` in the current program as the engine
    // gets it (display units, clamped); 0 outside the list.
    double effectiveValue(int index) const;
    // Note switch k in note-switch mode, a held MIDI note of pitch class k in
    // MIDI mode (k = 0 A ... 11 G#).
    bool isPitchClassActive(int k) const;
    // The correction zones of the current program and the held notes.
    void buildNoteMap(NoteMap& map) const;
    // The note switches of the current program (on from 0.5).
    ZindraScales::Switches noteSwitches() const;

    // ---- Editor thread --------------------------------------------------
    // Sets the note switches of the current program to the scale's notes:
    // each switch that changes is one host gesture (begin edit, the new
    // value, end edit); switches already right are not written, and MIDI
    // mode stays as it is.
    void selectScale(const ZindraScales::Choice& choice);

private:
    void createParameters();
    // The block's MIDI events into the queue, in list order; null entries
    // and other event types are skipped.
    void takeEvents(const VstEvents* events, MidiQueue& queue);
    double effectiveValue(int program, int index) const;
    EngineSettings settingsOf(int program) const;
    template <typename Sample>
    void processSamples(Sample* const* inputs, int numInputs, Sample* const* outputs,
                        int numOutputs, int frames);

    ZindraProcessor mCore;
    CorrectionEngine* mShownEngine = nullptr;
    // The rate the engine runs at; refused rates leave it. Host threads set
    // it one at a time.
    std::mutex mRateChange;
    double mGoodSampleRate = 44100.0;
    bool mRateSet = false;
    std::atomic<float> mPublishedRate{44100.0f};
    // Counts applyParameters() calls, so that a caller whose record may have
    // been overtaken by an older one posts again (see applyParameters).
    std::atomic<uint64_t> mApplyCount{0};
};

} // namespace Kovra
