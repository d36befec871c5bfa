// The extended effect base of the VST 2.4 host interface: MIDI events, text entry of
// parameter values, program names by index, speaker arrangements, bypass, names and
// capabilities, processing precision, and the host callbacks that go with them (edit
// gestures, sample rate and block size queries, display and size updates, host names).
#pragma once

#include "vst/AudioEffect.h"

class AudioEffectX : public AudioEffect
{
public:
    AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    ~AudioEffectX() override;

    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                         float opt) override;

    // Asks the host for MIDI (audioMasterWantMidi) when the effect is a synth or answers 1
    // to canDo("receiveVstMidiEvent").
    void resume() override;

    // --- Operations the host reaches through the dispatcher -----------------------------

    // The block's events; valid until the next call. The result is unused by hosts.
    virtual VstInt32 processEvents(VstEvents* events) { return 0; }
    virtual bool canParameterBeAutomated(VstInt32 index) { return true; }
    // A null text asks whether text entry works at all.
    virtual bool string2parameter(VstInt32 index, const char* text) { return false; }
    virtual bool getParameterProperties(VstInt32 index, VstParameterProperties* properties)
    {
        return false;
    }
    virtual bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text)
    {
        return false;
    }
    virtual bool beginSetProgram() { return false; }
    virtual bool endSetProgram() { return false; }

    virtual bool getInputProperties(VstInt32 index, VstPinProperties* properties) { return false; }
    virtual bool getOutputProperties(VstInt32 index, VstPinProperties* properties) { return false; }
    virtual bool setSpeakerArrangement(VstSpeakerArrangement* pluginInput,
                                       VstSpeakerArrangement* pluginOutput)
    {
        return false;
    }
    virtual bool getSpeakerArrangement(VstSpeakerArrangement** pluginInput,
                                       VstSpeakerArrangement** pluginOutput);
    virtual bool setBypass(bool onOff) { return false; }
    virtual bool setProcessPrecision(VstInt32 precision) { return false; }
    virtual VstInt32 getNumMidiInputChannels() { return 0; }
    virtual VstInt32 getNumMidiOutputChannels() { return 0; }

    // Names: buffers of kVstMaxEffectNameLen, kVstMaxVendorStrLen, kVstMaxProductStrLen.
    virtual bool getEffectName(char* name) { return false; }
    virtual bool getVendorString(char* text) { return false; }
    virtual bool getProductString(char* text) { return false; }
    virtual VstInt32 getVendorVersion() { return 0; }
    virtual VstIntPtr vendorSpecific(VstInt32 lArg, VstIntPtr lArg2, void* ptrArg, float floatArg)
    {
        return 0;
    }
    // 1 yes, -1 no, 0 don't know.
    virtual VstInt32 canDo(const char* text) { return 0; }
    virtual VstInt32 getVstVersion() { return kVstVersion; }
    // kPlugCategSynth for synths, else kPlugCategUnknown.
    virtual VstInt32 getPlugCategory();
    virtual VstInt32 getGetTailSize() { return 0; }
    virtual VstInt32 getNextShellPlugin(char* name) { return 0; }
    virtual VstInt32 startProcess() { return 0; }
    virtual VstInt32 stopProcess() { return 0; }
    virtual bool setPanLaw(VstInt32 type, float value) { return false; }
    // -1 refuses the file, 0 don't know, 1 accepts it.
    virtual VstInt32 beginLoadBank(VstPatchChunkInfo* info) { return 0; }
    virtual VstInt32 beginLoadProgram(VstPatchChunkInfo* info) { return 0; }

    // --- Calls to the host ---------------------------------------------------------------

    // Edit gestures around a user's drag of parameter `index`.
    virtual bool beginEdit(VstInt32 index);
    virtual bool endEdit(VstInt32 index);
    // Channel counts or latency changed.
    virtual bool ioChanged();
    // Asks the host's sample rate; a positive answer replaces `sampleRate`. Returns it.
    virtual double updateSampleRate();
    // Asks the host's block size; a positive answer replaces `blockSize`. Returns it.
    virtual VstInt32 updateBlockSize();
    virtual VstInt32 getInputLatency();
    virtual VstInt32 getOutputLatency();
    // The host's transport, or null. `filter` names the VstTimeInfoFlags wanted.
    virtual VstTimeInfo* getTimeInfo(VstInt32 filter);
    virtual VstInt32 getCurrentProcessLevel();
    virtual VstInt32 getAutomationState();
    virtual bool sendVstEventsToHost(VstEvents* events);
    virtual bool canHostDo(const char* text);
    // The host's names in `text` (kVstMaxVendorStrLen / kVstMaxProductStrLen bytes); the
    // text is empty when the host has none.
    virtual bool getHostVendorString(char* text);
    virtual bool getHostProductString(char* text);
    virtual VstInt32 getHostVendorVersion();
    virtual VstIntPtr hostVendorSpecific(VstInt32 lArg1, VstIntPtr lArg2, void* ptrArg,
                                         float floatArg);
    virtual VstInt32 getHostLanguage();
    virtual bool updateDisplay();
    virtual bool sizeWindow(VstInt32 width, VstInt32 height);
    // Asks for MIDI events (audioMasterWantMidi with value `filter`).
    virtual void wantEvents(VstInt32 filter = 1);

    virtual void isSynth(bool state = true);
    virtual void noTail(bool state = true);

    // --- Speaker arrangements --------------------------------------------------------------

    // A new arrangement of `channels` channels (mono, stereo or user-defined; every speaker
    // zeroed with an undefined type) in *arrangement, freeing any previous one there.
    virtual bool allocateArrangement(VstSpeakerArrangement** arrangement, VstInt32 channels);
    // Frees *arrangement and sets it to null.
    virtual bool deallocateArrangement(VstSpeakerArrangement** arrangement);
    virtual bool copySpeaker(VstSpeakerProperties* to, const VstSpeakerProperties* from);
    // Reallocates *to for from's channel count and copies type and speakers. The record
    // guarantees eight speaker entries, so at most eight are read from `from`; any further
    // speakers of *to stay zeroed.
    virtual bool matchArrangement(VstSpeakerArrangement** to, const VstSpeakerArrangement* from);
};
