#pragma once
// KEffect: the framework's effect base. It turns the host's numbered
// operations into a few product hooks and is the hub every editor part talks
// to: parameters, edit gestures, commands, published values, information
// texts, editor-open notifications and redraw requests.
//
// Threads. The host calls the processing entries on its audio thread, the
// parameter, program, chunk and query operations on any of its threads, and
// the editor calls the editor-side operations on the GUI thread. Values live
// as atomics in the program bank, display texts are read whole, and the
// current program, the channel counts, the bypass and editor-open flags are
// atomics, so these meetings are free of data races. Nothing on the
// processing path takes a lock or, once the scratch is sized, allocates.
// Sample-rate, block-size and speaker changes come while the host is not
// processing (the VST contract).

#include "framework/KEffectCommand.h"
#include "framework/KEffectFeature.h"
#include "framework/KEffectParameter.h"
#include "framework/ProcessBuffers.h"
#include "framework/ProgramBank.h"
#include "framework/PtrList.h"
#include "vst/AudioEffectX.h"

#include <atomic>
#include <cstdint>

namespace Kovra
{

class KEffect : public AudioEffectX
{
public:
    // Bytes of the host's effect-name buffer and of its vendor and product
    // buffers (the interface's fixed sizes).
    static constexpr int kEffectNameSize = 32;
    static constexpr int kVendorTextSize = 64;
    // Bytes of the host's parameter display buffer, terminator included,
    // unless the product sets a smaller limit (setHostDisplaySize).
    static constexpr int kHostDisplaySize = 32;
    // Bytes of the host's program-name buffer, terminator included (the
    // format's limit; a stored name may hold one character more).
    static constexpr int kHostProgramNameSize = 24;
    // The longest piece of a block the 32-bit path converts at once: its
    // scratch never grows beyond this, whatever block size is announced.
    static constexpr int kSliceFrames = 4096;
    // Characters of a parameter name or unit that reach the host.
    static constexpr int kHostNameLength = 8;
    // Bytes an information variable's value may fill.
    static constexpr int kInfoValueSize = 128;
    // The answer to "hasCockosViewAsConfig" that tells the host the editor
    // sizes itself.
    static constexpr uint32_t kCockosViewAnswer = 0xbeef0000u;

    KEffect(audioMasterCallback host, int programCount, int parameterCount, int inputCount,
            int outputCount);
    ~KEffect() override;

    KEffect(const KEffect&) = delete;
    KEffect& operator=(const KEffect&) = delete;

    // ---- Host operations (reached through the dispatcher) ----------------
    void suspend() override;
    void resume() override;
    void processReplacing(float** inputs, float** outputs, VstInt32 frames) override;
    void processDoubleReplacing(double** inputs, double** outputs, VstInt32 frames) override;
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void setProgram(VstInt32 program) override;
    VstInt32 getProgram() override; // the current program, read atomically
    void setProgramName(const char* name) override;
    void getProgramName(char* text) override;
    void getParameterLabel(VstInt32 index, char* text) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;
    VstInt32 getChunk(void** data, bool isPreset) override;
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override;
    // Also sizes the 32-bit scratch for blocks up to `size`; a product that
    // overrides it calls this one.
    void setBlockSize(VstInt32 size) override;
    AEffect* getAeffect() override;
    bool string2parameter(VstInt32 index, const char* text) override;
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;
    bool setSpeakerArrangement(VstSpeakerArrangement* input,
                               VstSpeakerArrangement* output) override;
    bool getSpeakerArrangement(VstSpeakerArrangement** input,
                               VstSpeakerArrangement** output) override;
    bool setBypass(bool onOff) override;
    bool getEffectName(char* text) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 canDo(const char* text) override;

    // ---- Product hooks ----------------------------------------------------
    // Identity texts for the host's name queries and the information
    // variables; null means none.
    virtual const char* getPlugName() { return nullptr; }
    virtual const char* getPlugVendor() { return nullptr; }
    virtual const char* getPlugProduct() { return nullptr; }
    virtual const char* getPlugVersion() { return nullptr; }
    virtual const char* getPlugBuild() { return nullptr; }
    virtual const char* getPlugBuildDate() { return nullptr; }
    virtual const char* getPlugPlatform() { return nullptr; }
    // Called by the product's event queue at the event's sample (audio thread).
    virtual void onMidiEvent(const VstMidiEvent* event) {}
    // Called by the editor when its window opens and closes (GUI thread).
    virtual void editorOpened() { mEditorOpen.store(true); }
    virtual void editorClosed() { mEditorOpen.store(false); }
    // A command control was clicked with these modifier keys.
    virtual void executeCommand(int commandId, bool shift, bool control) {}
    // Menus bound to a command (the skin's KMenu, opened by openEditorMenu).
    // getMenuChoice copies the entries of the two columns that the current
    // state stands for into `first` and `second` (each at most size - 1
    // characters, terminated) and answers true, or answers false when no
    // entry stands for it. menuChosen reports the entries the user picked.
    // Editor thread.
    virtual bool getMenuChoice(int commandId, char* first, int firstSize, char* second,
                               int secondSize)
    {
        return false;
    }
    virtual void menuChosen(int commandId, const char* first, const char* second) {}
    // Clears the processing state (suspend, resume).
    virtual void resetProcessing() = 0;
    // Whether the effect can process this many input and output channels.
    virtual bool supportsChannels(int numInputs, int numOutputs) = 0;
    // Copies `text` into `out`, replacing each ${Name} by the information
    // variable Name. At most outSize - 1 characters, always terminated.
    virtual void expandInfoText(char* out, int outSize, const char* text);
    // Hands the current program's values to the processing (the thread that
    // changed them calls it).
    virtual void applyParameters() = 0;
    // One parameter of the current program has a new value; runs before
    // applyParameters().
    virtual void parameterChanged(int index) {}
    // Program `program` was loaded whole (a chunk, the presets); runs before
    // applyParameters(), so that the product can put its values in order.
    virtual void programLoaded(int program) {}
    // Copies the current program over program `destination`; false (nothing
    // changed) for a destination outside the bank.
    virtual bool copyProgram(int destination);
    // Reads the named embedded preset text into the bank.
    virtual void loadPresets(const char* resourceName);
    // The value text of one information variable; `out` stays empty for an
    // unknown name. `out` must hold outSize bytes (at least 1).
    virtual void getInfoVariable(char* out, int outSize, const char* name);
    // Writes one frame of a mono or stereo result to one or two outputs.
    virtual void writeOutputs(bool stereoSource, bool stereoOutput, double* outLeft,
                              double* outRight, double left, double right);
    // The product's processing, in double precision (audio thread). The
    // 32-bit frame below calls it in slices of at most kSliceFrames frames.
    virtual void processDouble(double** inputs, int numInputs, double** outputs, int numOutputs,
                               int frames)
    {
    }
    // The 32-bit frame: converts to the scratch, runs processDouble and
    // converts back. Never throws; a block whose scratch cannot be had
    // produces silence.
    virtual void processFloat(float** inputs, int numInputs, float** outputs, int numOutputs,
                              int frames);

    // ---- Editor-side operations ------------------------------------------
    int getParameterCount() const { return mParameters.count(); }
    // The parameter at `index`, or null outside the list.
    const KEffectParameter* getParameterObject(int index) const;
    // The index of the first parameter whose identifier equals `id`
    // ignoring case, or -1.
    int findParameter(const char* id) const;
    // The slot of parameter `index` in the current program, or null.
    KParamSlot* getParameterStorage(int index);
    const KParamSlot* getParameterStorage(int index) const;
    // Stores a value into the current program, renews its display texts,
    // then parameterChanged(index) and applyParameters(), then tells the
    // host (notifyHostOfParameter).
    void setParameterFromEditor(int index, double normalised);
    // The same without telling the host (note buttons' reset to default).
    void writeParameter(int index, double normalised);
    // Sends the host the parameter's current value as an automation message.
    void notifyHostOfParameter(int index);
    // Asks an open editor for a redraw; callable from any thread.
    void updateEditor();
    // Asks an open editor to open the menu its skin binds to the command
    // (editor thread); false when it is closed or has no such menu.
    bool openEditorMenu(int commandId);
    // The display text of parameter `index` in the current program, with or
    // without its unit; empty outside the list.
    void getParameterText(int index, char* out, int outSize, bool withUnit) const;
    // The number of the first command named `name`, or -1.
    int findCommand(const char* name) const { return mCommands.findCommandId(name); }
    // The address of the first published value named `name` when it has
    // type `tag`, otherwise null.
    void* findFeature(const char* name, const char* tag) const;
    int getCurrentProgram() const;
    bool isEditorOpen() const { return mEditorOpen.load(); }
    bool isBypassed() const { return mBypassed.load(); }
    // The channel counts blocks are processed with.
    int getInputChannels() const { return mInputChannels.load(); }
    int getOutputChannels() const { return mOutputChannels.load(); }
    const ProgramBank& getBank() const { return mBank; }

protected:
    // The common path of every single-value write: store, renew the texts,
    // parameterChanged, applyParameters. False for an index outside the list.
    bool storeParameter(int index, double normalised);
    // The display buffer a host is taken to have (4 ... kHostDisplaySize
    // bytes); the product makes its texts fit it.
    void setHostDisplaySize(int bytes);

    PtrMgr<const KEffectParameter> mParameters;
    ProgramBank mBank;
    PtrMgr<KEffectFeature> mFeatures;
    KCommandMgr mCommands;
    std::atomic<bool> mEditorOpen{false};
    VstSpeakerArrangement* mInputArrangement = nullptr;
    VstSpeakerArrangement* mOutputArrangement = nullptr;
    std::atomic<bool> mBypassed{false};
    ProcessBuffers mBuffers;

private:
    // Channel counts of the two current arrangements, readable from any
    // thread. Processing limits them to what the record announces, because
    // the host's channel arrays have no more entries.
    std::atomic<int> mInputChannels{0};
    std::atomic<int> mOutputChannels{0};
    int mHostDisplaySize = kHostDisplaySize;
};

} // namespace Kovra
