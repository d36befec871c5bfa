// A small effect and editor that write every operation the host interface reaches into a
// shared log, and a host callback that records every message an effect sends.
#pragma once

#include "vst/AudioEffectX.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace probe
{

// One host callback message.
struct HostCall
{
    // Compared with getAeffect() to prove that the message came from the effect under test.
    AEffect* effect;
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    // Only the address is kept. What it points to may be gone once the sender returns, so compare
    // it and don't read through it.
    void* ptr;
    float opt;
};

// The host the tests pretend to be. Only one exists at a time, so the callback (a plain
// function pointer, as the interface wants) reaches it through a static pointer.
class RecordingHost
{
public:
    // The newest host takes over the static pointer and destroying a host clears it, which is why
    // two must not overlap.
    RecordingHost() { sCurrent = this; }
    ~RecordingHost() { sCurrent = nullptr; }

    static VstIntPtr callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                              void* ptr, float opt)
    {
        // A message sent while no host exists is dropped and answered with 0, the same reply a
        // fresh RecordingHost gives.
        if (sCurrent == nullptr) return 0;
        // The braces fill HostCall by position, so the order here has to follow the order of its
        // fields.
        sCurrent->mCalls.push_back({effect, opcode, index, value, ptr, opt});
        return sCurrent->mAnswer;
    }

    std::vector<HostCall> mCalls;
    // Zero until a test changes it, which the base's yes/no requests report as a refusal.
    VstIntPtr mAnswer = 0; // what every message returns

private:
    // Being inline, it is defined in the header itself, so several test sources can include it and
    // share one pointer.
    static inline RecordingHost* sCurrent = nullptr;
};

class ProbeEditor : public AEffEditor
{
public:
    // The log belongs to the caller and must outlive the editor, because each operation writes
    // through the pointer.
    ProbeEditor(AudioEffect* owner, std::vector<std::string>* log) : AEffEditor(owner), mLog(log) {}

    bool getRect(ERect** rect) override
    {
        // The host gets the address of a member, so the rectangle is valid only while the editor
        // lives.
        mLog->push_back("getRect");
        *rect = &mRect;
        return true;
    }
    bool open(void* ptr) override
    {
        // The window pointer is logged as a decimal number, so a test can pass a made-up value and
        // look for its digits.
        mLog->push_back("open " + std::to_string(reinterpret_cast<uintptr_t>(ptr)));
        // The base still gets the pointer for its own state. Its result is dropped, and opening is
        // always reported as successful.
        AEffEditor::open(ptr);
        return true;
    }
    void close() override
    {
        mLog->push_back("close");
        AEffEditor::close();
    }
    void idle() override { mLog->push_back("idle"); }
    bool onKeyDown(VstKeyCode& key) override { return logKey("onKeyDown", key); }
    bool onKeyUp(VstKeyCode& key) override { return logKey("onKeyUp", key); }
    bool setKnobMode(VstInt32 mode) override
    {
        mLog->push_back("setKnobMode " + std::to_string(mode));
        return true;
    }

    // ERect lists top, left, bottom, right, so this is 550 wide and 425 high.
    ERect mRect{0, 0, 425, 550};

private:
    // Writes the three key fields as decimal numbers: character 65, virt 0 and modifier 1 in
    // onKeyDown give "onKeyDown 65 0 1". The true result tells the caller that the key was used.
    bool logKey(const char* what, const VstKeyCode& key)
    {
        mLog->push_back(std::string(what) + " " + std::to_string(key.character) + " " +
                        std::to_string(key.virt) + " " + std::to_string(key.modifier));
        return true;
    }

    std::vector<std::string>* mLog;
};

// Logs each operation as "name arg arg"; text outputs get "<name>-out" so that a test can
// see the host's buffer was reached.
class ProbeEffect : public AudioEffectX
{
public:
    // Handed to the base constructor together with kParams, so valid program indices are 0 to 3
    // and valid parameter indices 0 to 2.
    static constexpr VstInt32 kPrograms = 4;
    static constexpr VstInt32 kParams = 3;

    // The flag is optional and stays the caller's. It has to outlive the effect, because the
    // destructor writes to it.
    ProbeEffect(audioMasterCallback host, bool* destroyed = nullptr)
        : AudioEffectX(host, kPrograms, kParams), mDestroyed(destroyed)
    {
    }
    ~ProbeEffect() override
    {
        // The log dies with the effect, so destruction is reported through memory that the test
        // owns.
        if (mDestroyed != nullptr) *mDestroyed = true;
    }

    void log(const std::string& entry) { mLog.push_back(entry); }
    // Formats with %g, so whole numbers have no decimal point and fractions no trailing zeros:
    // 44100 gives "44100" and 0.25 gives "0.25". Beyond six significant digits the text is
    // rounded, 1234567 becoming "1.23457e+06".
    static std::string num(double v)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%g", v);
        return text;
    }
    // Copies the terminator too, so the target needs room for the whole text: 24 bytes for
    // "getParameterDisplay-out".
    static void put(char* text, const char* value) { std::strcpy(text, value); }

    // Like close and suspend, this stops at the log and does not call the base.
    void open() override { log("open"); }
    void close() override { log("close"); }
    void suspend() override { log("suspend"); }
    void resume() override
    {
        log("resume");
        // The base version sends the request for MIDI, and may ask canDo on the way. Without this
        // call the host would hear nothing on resume.
        AudioEffectX::resume();
    }
    void setSampleRate(float rate) override
    {
        log("setSampleRate " + num(rate));
        // Lets the base store the rate, which currentSampleRate() reads back. The block size below
        // works the same way.
        AudioEffectX::setSampleRate(rate);
    }
    void setBlockSize(VstInt32 size) override
    {
        log("setBlockSize " + num(size));
        AudioEffectX::setBlockSize(size);
    }
    // Keeps just the two buffer pointers, so a test can check that the host's own arrays arrived.
    // No sample is read or written.
    void processReplacing(float** inputs, float** outputs, VstInt32 frames) override
    {
        log("processReplacing " + num(frames));
        mFloatIn = inputs;
        mFloatOut = outputs;
    }
    void processDoubleReplacing(double** inputs, double** outputs, VstInt32 frames) override
    {
        log("processDoubleReplacing " + num(frames));
        mDoubleIn = inputs;
        mDoubleOut = outputs;
    }
    void setParameter(VstInt32 index, float value) override
    {
        // The value is logged but not stored, so getParameter does not reflect it.
        log("setParameter " + num(index) + " " + num(value));
    }
    float getParameter(VstInt32 index) override
    {
        log("getParameter " + num(index));
        // Gives each parameter its own non-zero value that a float holds exactly: 0.125, 0.25 and
        // 0.375 for indices 0 to 2.
        return 0.125f * static_cast<float>(index + 1);
    }
    VstInt32 getProgram() override
    {
        log("getProgram");
        // Fixed, whatever setProgram was given, so a 2 seen by the host must have come from this
        // override.
        return 2;
    }
    void setProgram(VstInt32 program) override { log("setProgram " + num(program)); }
    void setProgramName(const char* name) override { log(std::string("setProgramName ") + name); }
    void getProgramName(char* text) override
    {
        log("getProgramName");
        put(text, "getProgramName-out");
    }
    void getParameterLabel(VstInt32 index, char* text) override
    {
        log("getParameterLabel " + num(index));
        put(text, "getParameterLabel-out");
    }
    void getParameterDisplay(VstInt32 index, char* text) override
    {
        log("getParameterDisplay " + num(index));
        put(text, "getParameterDisplay-out");
    }
    void getParameterName(VstInt32 index, char* text) override
    {
        log("getParameterName " + num(index));
        put(text, "getParameterName-out");
    }
    // Lends the address of mChunk and returns its size, 12 bytes. The effect keeps ownership, so
    // the caller must not free it or use it after the effect is gone.
    VstInt32 getChunk(void** data, bool isPreset) override
    {
        log(std::string("getChunk ") + (isPreset ? "preset" : "bank"));
        *data = mChunk;
        return sizeof(mChunk);
    }
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override
    {
        // Compares addresses, not contents: passing back the pointer from getChunk with 12 bytes
        // as a preset logs "setChunk 12 preset own". The data itself is not read.
        log("setChunk " + num(byteSize) + (isPreset ? " preset" : " bank") +
            (data == mChunk ? " own" : " other"));
        return byteSize;
    }
    VstInt32 processEvents(VstEvents* events) override
    {
        // Reads the count from the record, so events must not be null. The single events are not
        // looked at.
        log("processEvents " + num(events->numEvents));
        return 1;
    }
    bool canParameterBeAutomated(VstInt32 index) override
    {
        log("canParameterBeAutomated " + num(index));
        return true;
    }
    bool string2parameter(VstInt32 index, const char* text) override
    {
        // A null text is logged as "null", since appending a null pointer to a string is
        // undefined.
        log("string2parameter " + num(index) + " " + (text != nullptr ? text : "null"));
        return true;
    }
    bool getParameterProperties(VstInt32 index, VstParameterProperties* p) override
    {
        log("getParameterProperties " + num(index));
        // Only the label is filled; the other fields stay as the caller left them. The pin
        // properties below do the same.
        put(p->label, "getParameterProperties-out");
        return true;
    }
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override
    {
        log("getProgramNameIndexed " + num(category) + " " + num(index));
        put(text, "getProgramNameIndexed-out");
        return true;
    }
    bool beginSetProgram() override
    {
        log("beginSetProgram");
        return true;
    }
    bool endSetProgram() override
    {
        log("endSetProgram");
        return true;
    }
    bool getInputProperties(VstInt32 index, VstPinProperties* p) override
    {
        log("getInputProperties " + num(index));
        put(p->label, "getInputProperties-out");
        return true;
    }
    bool getOutputProperties(VstInt32 index, VstPinProperties* p) override
    {
        log("getOutputProperties " + num(index));
        put(p->label, "getOutputProperties-out");
        return true;
    }
    bool setSpeakerArrangement(VstSpeakerArrangement* in, VstSpeakerArrangement* out) override
    {
        // Both records are read for their channel counts, so neither pointer may be null.
        log("setSpeakerArrangement " + num(in->numChannels) + " " + num(out->numChannels));
        return true;
    }
    bool getSpeakerArrangement(VstSpeakerArrangement** in, VstSpeakerArrangement** out) override
    {
        // Input and output both point to the one mArrangement, which stays the effect's property
        // and lives as long as it does.
        log("getSpeakerArrangement");
        *in = &mArrangement;
        *out = &mArrangement;
        return true;
    }
    bool setBypass(bool onOff) override
    {
        log(std::string("setBypass ") + (onOff ? "on" : "off"));
        return true;
    }
    bool setProcessPrecision(VstInt32 precision) override
    {
        log("setProcessPrecision " + num(precision));
        return true;
    }
    VstInt32 getNumMidiInputChannels() override
    {
        log("getNumMidiInputChannels");
        // One more than the output count below, so an answer from the wrong direction would show.
        return 16;
    }
    VstInt32 getNumMidiOutputChannels() override
    {
        log("getNumMidiOutputChannels");
        return 15;
    }
    bool getEffectName(char* text) override
    {
        log("getEffectName");
        put(text, "getEffectName-out");
        return true;
    }
    bool getVendorString(char* text) override
    {
        log("getVendorString");
        put(text, "getVendorString-out");
        return true;
    }
    bool getProductString(char* text) override
    {
        log("getProductString");
        put(text, "getProductString-out");
        return true;
    }
    VstInt32 getVendorVersion() override
    {
        log("getVendorVersion");
        return 2800;
    }
    VstIntPtr vendorSpecific(VstInt32 a, VstIntPtr b, void* ptr, float f) override
    {
        // The pointer is left out of the entry. The others are logged in argument order, and 77 is
        // the answer to look for.
        log("vendorSpecific " + num(a) + " " + num(static_cast<double>(b)) + " " + num(f));
        return 77;
    }
    VstInt32 canDo(const char* text) override
    {
        log(std::string("canDo ") + text);
        // Answers 1 for just one question, and only while the flag is on. All other texts get -1,
        // a definite no.
        return mCanReceiveMidi && std::strcmp(text, "receiveVstMidiEvent") == 0 ? 1 : -1;
    }
    VstInt32 getPlugCategory() override
    {
        log("getPlugCategory");
        return kPlugCategEffect;
    }
    VstInt32 getGetTailSize() override
    {
        log("getGetTailSize");
        return 99;
    }
    // Returns the same non-zero id on each call, so a caller that lists plug-ins until it gets 0
    // would not stop.
    VstInt32 getNextShellPlugin(char* name) override
    {
        log("getNextShellPlugin");
        put(name, "getNextShellPlugin-out");
        return 0x1234;
    }
    VstInt32 startProcess() override
    {
        log("startProcess");
        return 1;
    }
    VstInt32 stopProcess() override
    {
        log("stopProcess");
        return 1;
    }
    bool setPanLaw(VstInt32 type, float value) override
    {
        log("setPanLaw " + num(type) + " " + num(value));
        return true;
    }
    VstInt32 beginLoadBank(VstPatchChunkInfo* info) override
    {
        log("beginLoadBank " + num(info->numElements));
        return 1;
    }
    VstInt32 beginLoadProgram(VstPatchChunkInfo* info) override
    {
        log("beginLoadProgram " + num(info->numElements));
        // Refuses where beginLoadBank accepts, so the two answers can be told apart.
        return -1;
    }

    // Base-class state the tests look at.
    float currentSampleRate() const { return sampleRate; }
    // Reads the protected base member, so a test sees what the base really stored and not what was
    // logged.
    VstInt32 currentBlockSize() const { return blockSize; }

    // Grows in call order and is never cleared here, so a test that compares the whole log also
    // proves that nothing else was called.
    std::vector<std::string> mLog;
    bool mCanReceiveMidi = false;
    bool* mDestroyed;
    char mChunk[12] = {};
    VstSpeakerArrangement mArrangement{};
    // These four stay null until a process call sets its own pair, which shows whether the float
    // or the double path ran.
    float** mFloatIn = nullptr;
    float** mFloatOut = nullptr;
    double** mDoubleIn = nullptr;
    double** mDoubleOut = nullptr;
};

// An effect that only processes: everything else is the base classes' default.
class PlainEffect : public AudioEffectX
{
public:
    explicit PlainEffect(audioMasterCallback host) : AudioEffectX(host, 1, 2) {}
    // Leaves the output buffers untouched.
    void processReplacing(float**, float**, VstInt32) override {}

    using AudioEffect::blockSize;
    using AudioEffect::cEffect;
    using AudioEffect::curProgram;
    using AudioEffect::sampleRate;
};

} // namespace probe
