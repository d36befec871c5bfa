// A plug-in module for the zindra command's tests, built on the vst/ layer: a gain with a
// fixed latency that also marks where MIDI notes arrive. What it does is simple enough that
// the tests can predict every output sample:
//   out[c][n] = gain x in[c][n - kLatency]   (0 before the latency has passed)
//   plus, on output 1 only, velocity / 127 at the sample where each note-on arrives.
// Parameters: "Gain" (dB, -40 to +20, text entry) and "Mute" (a switch).
// Programs: "Unity" (0 dB), "Half" (-6.0206 dB), "Tenth" (-20 dB).
#include "vst/AudioEffectX.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace
{

// Serves both as the length of the delay lines and as the delay reported to the host. The two must
// stay equal, or a host that compensates for latency would shift the output by the wrong amount.
constexpr VstInt32 kLatency = 100;
constexpr VstInt32 kParams = 2;
constexpr VstInt32 kPrograms = 3;
constexpr double kMinDb = -40.0;
constexpr double kMaxDb = 20.0;

struct Program
{
    const char* name;
    double gainDb;
};
// Gains are kept in dB and turned into parameter values by the constructor, so each has to lie
// between kMinDb and kMaxDb.
const Program kFactory[kPrograms] = {{"Unity", 0.0}, {"Half", -6.0206}, {"Tenth", -20.0}};

// Maps the dB range linearly onto 0..1: 0 dB gives 40 / 60 = 0.667 and -20 dB gives 20 / 60 =
// 0.333. Nothing is clamped here.
float normalisedOf(double db)
{
    return static_cast<float>((db - kMinDb) / (kMaxDb - kMinDb));
}

class MarkerEffect : public AudioEffectX
{
public:
    explicit MarkerEffect(audioMasterCallback host) : AudioEffectX(host, kPrograms, kParams)
    {
        setUniqueID(vstFourCC('Z', 't', 'M', 'k'));
        setNumInputs(2);
        setNumOutputs(2);
        canProcessReplacing();
        setInitialDelay(kLatency);
        for (VstInt32 p = 0; p < kPrograms; ++p)
        {
            mValues[p][0] = normalisedOf(kFactory[p].gainDb);
            mValues[p][1] = 0.0f;
            std::strcpy(mNames[p], kFactory[p].name);
        }
        updateSampleRate();
        // Gives the delay lines their length; processReplacing indexes them without a check, so
        // this has to happen before the first block.
        resetDelay();
    }

    // The delay is a fixed number of samples, so a new rate changes none of the sizes; only the
    // old audio and waiting notes are dropped.
    void setSampleRate(float rate) override
    {
        AudioEffectX::setSampleRate(rate);
        resetDelay();
    }
    void resume() override
    {
        resetDelay();
        AudioEffectX::resume();
    }

    // Gain and mute are read once per block, so a change takes effect at the next block. The gain
    // acts on the delayed sample as it leaves the line, not on the input as it enters.
    void processReplacing(float** inputs, float** outputs, VstInt32 frames) override
    {
        const double db = kMinDb + (kMaxDb - kMinDb) * mValues[curProgram][0];
        const float gain =
            mValues[curProgram][1] >= 0.5f ? 0.0f : static_cast<float>(std::pow(10.0, db / 20));
        for (VstInt32 i = 0; i < frames; ++i)
        {
            for (int c = 0; c < 2; ++c)
            {
                // The ring is exactly kLatency long, so the slot about to be overwritten holds the
                // input of 100 frames ago. Reading the input before writing the output lets a
                // channel be processed in place.
                float& slot = mDelay[c][mWrite];
                const float delayed = slot;
                slot = inputs[c][i];
                outputs[c][i] = gain * delayed;
            }
            // Both channels share the position, so it moves only after both have used the slot.
            mWrite = (mWrite + 1) % kLatency;
        }
        // Marks are added after the audio loop, which overwrites the outputs. They bypass gain,
        // mute and delay; an offset outside this block leaves no mark, and the list is emptied
        // either way.
        for (const VstMidiEvent& note : mNotes)
            if (note.deltaFrames >= 0 && note.deltaFrames < frames)
                outputs[1][note.deltaFrames] += static_cast<float>(note.midiData[2]) / 127.0f;
        mNotes.clear();
    }

    VstInt32 processEvents(VstEvents* events) override
    {
        for (VstInt32 i = 0; i < events->numEvents; ++i)
        {
            const VstEvent* event = events->events[i];
            if (event->type != kVstMidiType) continue;
            const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
            // A note-on with velocity 0 is a note-off by MIDI convention. The mask removes the
            // channel and, where char is signed, the sign extension that would spoil the
            // comparison.
            if ((midi->midiData[0] & 0xF0) == 0x90 && midi->midiData[2] != 0)
                mNotes.push_back(*midi);
        }
        return 1;
    }

    // Values belong to the current program, so an edit stays with it when another is chosen. The
    // index is not checked and must be 0 or 1.
    void setParameter(VstInt32 index, float value) override { mValues[curProgram][index] = value; }
    float getParameter(VstInt32 index) override { return mValues[curProgram][index]; }
    void getParameterName(VstInt32 index, char* text) override
    {
        std::strcpy(text, index == 0 ? "Gain" : "Mute");
    }
    void getParameterLabel(VstInt32 index, char* text) override
    {
        std::strcpy(text, index == 0 ? "dB" : "");
    }
    void getParameterDisplay(VstInt32 index, char* text) override
    {
        const float value = mValues[curProgram][index];
        if (index == 0)
            std::snprintf(text, kVstMaxParamStrLen * 4, "%.2f", kMinDb + (kMaxDb - kMinDb) * value);
        else
            std::strcpy(text, value >= 0.5f ? "On" : "Off");
    }
    // A null text only asks whether text entry is supported and changes nothing. Gain is clamped:
    // "30" gives 70 / 60 and is stored as 1. Text that is no number reads as 0 dB.
    bool string2parameter(VstInt32 index, const char* text) override
    {
        if (text == nullptr) return true;
        if (index == 0)
        {
            const double db = std::atof(text);
            const double n = (db - kMinDb) / (kMaxDb - kMinDb);
            mValues[curProgram][0] = static_cast<float>(n < 0 ? 0 : n > 1 ? 1 : n);
        }
        else
            mValues[curProgram][1] = strcasecmp(text, "on") == 0 ? 1.0f : 0.0f;
        return true;
    }

    void setProgram(VstInt32 program) override
    {
        if (program >= 0 && program < kPrograms) curProgram = program;
    }
    void getProgramName(char* text) override { std::strcpy(text, mNames[curProgram]); }
    bool getProgramNameIndexed(VstInt32, VstInt32 index, char* text) override
    {
        if (index < 0 || index >= kPrograms) return false;
        std::strcpy(text, mNames[index]);
        return true;
    }

    bool getEffectName(char* text) override
    {
        std::strcpy(text, "Marker");
        return true;
    }
    bool getVendorString(char* text) override
    {
        std::strcpy(text, "Kovra Tests");
        return true;
    }
    bool getProductString(char* text) override { return getEffectName(text); }
    VstInt32 getVendorVersion() override { return 1; }
    VstInt32 getPlugCategory() override { return kPlugCategEffect; }
    VstInt32 canDo(const char* text) override
    {
        if (std::strcmp(text, "receiveVstMidiEvent") == 0 ||
            std::strcmp(text, "receiveVstEvents") == 0)
            return 1;
        return std::strcmp(text, "2in2out") == 0 ? 1 : -1;
    }

private:
    // Fills the lines with zeros, so the next kLatency output samples carry no earlier audio.
    void resetDelay()
    {
        for (auto& line : mDelay)
            line.assign(kLatency, 0.0f);
        mWrite = 0;
        mNotes.clear();
    }

    // Normalised 0..1 values by program, then parameter: 0 is the gain, 1 the mute, which is on
    // from 0.5.
    float mValues[kPrograms][kParams] = {};
    char mNames[kPrograms][kVstMaxProgNameLen] = {};
    std::vector<float> mDelay[2];
    VstInt32 mWrite = 0;
    // Copies of the note-ons received since the last block, held until processReplacing marks
    // them.
    std::vector<VstMidiEvent> mNotes;
};

} // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host)
{
    // There is no effect yet, so the host is asked with a null one; a version of 0 means it cannot
    // be served.
    if (host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    return (new MarkerEffect(host))->getAeffect();
}
