// The effect base of the VST 2.4 host interface. An AudioEffect embeds the AEffect record the
// host holds; the record's entry points are static routines that find the object through
// `object` and call its virtual operations. `dispatcher` turns the core opcodes (programs,
// parameter texts, sample rate, block size, suspend and resume, editor, chunks) into those
// operations; AudioEffectX adds the extended opcodes.
//
// Threads: the host calls the processing entries on its audio thread, everything else on its
// own threads; the base keeps no state of its own beyond the fields below.
#pragma once

#include "vst/AEffEditor.h"
#include "vst/AEffect.h"
#include "vst/VstRecords.h"

#include <atomic>

class AudioEffect
{
public:
    AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    // Deletes the installed editor.
    virtual ~AudioEffect();

    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    // Routes one host opcode; opcodes nobody handles answer 0.
    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                 float opt);

    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}

    virtual void setSampleRate(float newSampleRate) { sampleRate = newSampleRate; }
    virtual void setBlockSize(VstInt32 newBlockSize) { blockSize = newBlockSize; }
    virtual float getSampleRate() { return sampleRate; }
    virtual VstInt32 getBlockSize() { return blockSize; }

    virtual void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) = 0;
    virtual void processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames) {}

    // Parameters, normalised to 0...1.
    virtual void setParameter(VstInt32 index, float value) {}
    virtual float getParameter(VstInt32 index) { return 0.0f; }
    // setParameter, then tells the host (audioMasterAutomate).
    virtual void setParameterAutomated(VstInt32 index, float value);

    // Programs.
    virtual VstInt32 getProgram() { return curProgram; }
    // Keeps the current program when `program` is out of range.
    virtual void setProgram(VstInt32 program);
    virtual void setProgramName(const char* name) {}
    virtual void getProgramName(char* name) { *name = 0; }

    // Parameter texts: unit (kVstMaxParamStrLen), value text and short name.
    virtual void getParameterLabel(VstInt32 index, char* label) { *label = 0; }
    virtual void getParameterDisplay(VstInt32 index, char* text) { *text = 0; }
    virtual void getParameterName(VstInt32 index, char* text) { *text = 0; }

    // State: the bank (isPreset false) or the current program (true). The chunk stays owned
    // by the effect.
    virtual VstInt32 getChunk(void** data, bool isPreset = false) { return 0; }
    virtual VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset = false) { return 0; }

    // What the record announces.
    virtual void setUniqueID(VstInt32 id) { cEffect.uniqueID = id; }
    virtual void setNumInputs(VstInt32 inputs) { cEffect.numInputs = inputs; }
    virtual void setNumOutputs(VstInt32 outputs) { cEffect.numOutputs = outputs; }
    virtual void canProcessReplacing(bool state = true);
    virtual void canDoubleReplacing(bool state = true);
    virtual void programsAreChunks(bool state = true);
    // Hosts read the record's latency from any of their threads.
    virtual void setInitialDelay(VstInt32 delay)
    {
        std::atomic_ref<VstInt32>(cEffect.initialDelay).store(delay, std::memory_order_relaxed);
    }

    // Stores the editor (owned from now on; a different one installed before is deleted)
    // and sets or clears effFlagsHasEditor.
    virtual void setEditor(AEffEditor* newEditor);
    virtual AEffEditor* getEditor() { return editor; }

    virtual AEffect* getAeffect() { return &cEffect; }

    // Host queries.
    virtual VstInt32 getMasterVersion();
    virtual VstInt32 getCurrentUniqueId();
    virtual void masterIdle();

    // The effect object behind a record, or null for a record that is not ours.
    static AudioEffect* fromAeffect(AEffect* effect);

protected:
    // Calls the host; 0 when there is no host callback.
    VstIntPtr callHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f);
    void setFlag(VstInt32 flag, bool state);

    audioMasterCallback audioMaster = nullptr;
    AEffEditor* editor = nullptr; // owned
    float sampleRate = 44100.0f;
    VstInt32 blockSize = 1024;
    VstInt32 numPrograms = 0;
    VstInt32 numParams = 0;
    VstInt32 curProgram = 0;
    AEffect cEffect; // the record the host holds
};
