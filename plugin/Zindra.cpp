#include "plugin/Zindra.h"

#include "framework/KEffectCommand.h"
#include "framework/KEffectParameter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Kovra
{

namespace
{

using namespace ZindraParam;

// The embedded preset text with the factory programs 0 to 4.
constexpr const char* kPresetResource = "ZindraPreset.txt";

KEffectParameter* createParameter(const ZindraParamInfo& info)
{
    KEffectParameter* parameter = nullptr;
    switch (info.mKind)
    {
    case ZindraParamKind::kLinear:
    {
        auto* linear = new KRangeParam(info.mId);
        linear->mMin = info.mMin;
        linear->mMax = info.mMax;
        linear->mSteps = info.mSteps;
        parameter = linear;
        break;
    }
    case ZindraParamKind::kLogarithmic:
    {
        auto* logarithmic = new KLogRangeParam(info.mId);
        logarithmic->mMin = info.mMin;
        logarithmic->mMax = info.mMax;
        parameter = logarithmic;
        break;
    }
    case ZindraParamKind::kSwitch:
        parameter = new KSwitchParam(info.mId);
        break;
    }
    parameter->setLongName(info.mDisplayName);
    parameter->setUnit(info.mUnit);
    parameter->setDecimals(info.mDecimals);
    parameter->setDefaultValue(info.mDefault);
    return parameter;
}

} // namespace

Zindra::Zindra(audioMasterCallback host)
    : KEffect(host, kNumPrograms, kNumParams, kNumInputs, kNumOutputs)
{
    setUniqueID(kUniqueId);
    canProcessReplacing(true);
    canDoubleReplacing(true);

    createParameters();
    mBank.initialise(kNumPrograms, &mParameters);
    loadPresets(kPresetResource);
    mCommands.add(new KEffectCommand("SelectScale", kSelectScaleCommand));

    // A host without an answer leaves the default rate of 44.1 kHz.
    updateSampleRate();
    setSampleRate(sampleRate);
}

Zindra::~Zindra() = default;

void Zindra::createParameters()
{
    for (const ZindraParamInfo& info : kZindraParams)
        mParameters.add(createParameter(info));
}

// ---- Host operations ----------------------------------------------------------

VstIntPtr Zindra::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    if (opcode == effCanBeAutomated)
    {
        // Hosts name the parameter in `index`; Audacity names it in `value`
        // and leaves `index` at 0. A value other than 0 with index 0 can only
        // be that.
        const VstIntPtr parameter = (index == 0 && value != 0) ? value : VstIntPtr(index);
        return parameter >= 0 && parameter < numParams &&
                       canParameterBeAutomated(static_cast<VstInt32>(parameter))
                   ? 1
                   : 0;
    }
    return KEffect::dispatcher(opcode, index, value, ptr, opt);
}

void Zindra::setSampleRate(float newSampleRate)
{
    const double fs = double(newSampleRate);
    if (fs >= kMinSampleRate && fs <= kMaxSampleRate) // false for NaN
        mGoodSampleRate = fs;
    else if (mEngine.sampleRate() > 0)
    {
        // Refused: the engine keeps running at the last good rate, and that
        // is the rate the effect reports.
        sampleRate = float(mGoodSampleRate);
        return;
    }
    // (A refused first rate starts the engine at the default rate.)
    KEffect::setSampleRate(float(mGoodSampleRate));
    mPublishedRate.store(float(mGoodSampleRate), std::memory_order_relaxed);
    mEngine.setSampleRate(mGoodSampleRate);
    mMidiQueue.setup(this, MidiEventQueue::kDefaultCapacity);
    setInitialDelay(static_cast<VstInt32>(std::trunc(mEngine.nominalDelay())));
    resetProcessing();
}

VstInt32 Zindra::processEvents(VstEvents* events)
{
    mMidiQueue.take(events);
    return 1;
}

bool Zindra::canParameterBeAutomated(VstInt32 index)
{
    return index >= 0 && index < kNumParams;
}

bool Zindra::setBypass(bool onOff)
{
    const bool accepted = KEffect::setBypass(onOff);
    mEngine.setBypass(isBypassed());
    return accepted;
}

VstInt32 Zindra::canDo(const char* text)
{
    if (text == nullptr) return 0;
    static const struct
    {
        const char* text;
        VstInt32 answer;
    } kAnswers[] = {
        {"bypass", 1},
        {"receiveVstEvents", 1},
        {"receiveVstMidiEvent", 1},
        {"plugAsChannelInsert", 1},
        {"plugAsSend", 1},
        {"mixDryWet", 1},
        {"sendVstEvents", -1},
        {"sendVstMidiEvent", -1},
        {"sendVstTimeInfo", -1},
        {"receiveVstTimeInfo", -1},
        {"offline", -1},
        {"midiProgramNames", -1},
    };
    for (const auto& entry : kAnswers)
        if (std::strcmp(text, entry.text) == 0) return entry.answer;
    return KEffect::canDo(text);
}

// ---- Product hooks ------------------------------------------------------------

void Zindra::onMidiEvent(const VstMidiEvent* event)
{
    if (event == nullptr) return;
    mEngine.midiEvent(static_cast<uint8_t>(event->midiData[0]),
                      static_cast<uint8_t>(event->midiData[1]),
                      static_cast<uint8_t>(event->midiData[2]));
}

void Zindra::editorOpened()
{
    KEffect::editorOpened();
    mEngine.setGraphEnabled(true);
}

void Zindra::editorClosed()
{
    KEffect::editorClosed();
    mEngine.setGraphEnabled(false);
}

void Zindra::resetProcessing()
{
    mEngine.reset();
    mMidiQueue.clear();
    applyParameters();
}

bool Zindra::supportsChannels(int numInputs, int numOutputs)
{
    return numInputs >= 1 && numInputs <= 2 && numOutputs >= 1 && numOutputs <= 2;
}

void Zindra::applyParameters()
{
    // Two threads may apply at once (the host automating, perhaps from its
    // audio thread, while the editor drags), and the record built from the
    // older values could be posted last. Every caller therefore counts itself
    // in before it reads the program. A caller whose post finds another one
    // under way leaves at once, never waiting; the poster under way sees the
    // new count when it finishes and posts again from the newest values. So
    // the last record the engine adopts is always built from them.
    uint64_t ticket = mApplyCount.fetch_add(1, std::memory_order_seq_cst) + 1;
    for (;;)
    {
        if (!mEngine.postSettings(currentSettings())) break;
        const uint64_t latest = mApplyCount.load(std::memory_order_seq_cst);
        if (latest == ticket) break;
        ticket = latest;
    }
    updateEditor();
}

void Zindra::parameterChanged(int index)
{
    // The tracker's range stays ordered: raising the lower limit above the
    // upper one raises the upper one with it, and the other way round.
    if (index != kMinFreq && index != kMaxFreq) return;
    const int program = getCurrentProgram();
    const double low = effectiveValue(program, kMinFreq);
    const double high = effectiveValue(program, kMaxFreq);
    if (!(low > high)) return;
    const int partner = index == kMinFreq ? kMaxFreq : kMinFreq;
    const KEffectParameter* parameter = getParameterObject(partner);
    parameter->setValue(mBank.getSlot(program, partner), index == kMinFreq ? low : high);
    mBank.refreshText(program, partner);
    // Both limits now hold the same whole number of hertz, so the partner
    // finds nothing to move.
    parameterChanged(partner);
    applyParameters();
}

// ---- Processing ---------------------------------------------------------------

// Flattened: the engine's per-sample step, the MIDI queue and their rare
// paths are all inlined into this one loop, which keeps the frame's cost
// over the bare engine near 8 % instead of 15 %.
template <typename Sample>
__attribute__((flatten)) void Zindra::processSamples(Sample* const* inputs, int numInputs,
                                                     Sample* const* outputs, int numOutputs,
                                                     int frames)
{
    if (frames <= 0) return;
    if ((numInputs > 0 && inputs == nullptr) || (numOutputs > 0 && outputs == nullptr)) return;
    const int32_t columns = mEngine.pitchHistory().columnCount();

    // Two or more inputs are averaged; a single one counts twice, halved.
    const Sample* left = numInputs > 0 ? inputs[0] : nullptr;
    const Sample* right = numInputs >= 2 ? inputs[1] : left;
    // The corrected signal is mono: every output carries it.
    Sample* outLeft = numOutputs > 0 ? outputs[0] : nullptr;
    Sample* outRight = numOutputs >= 2 ? outputs[1] : nullptr;
    // Samples near the largest float or double would overflow the shifter's
    // cubic read (to infinity, or NaN from inf - inf) and the 32-bit output
    // conversion; the mix is held within +-1e30, some 600 dB over full
    // scale. NaN passes the clamp and the engine takes it as 0.
    constexpr double kInputLimit = 1e30;
    for (int i = 0; i < frames; ++i)
    {
        const double x = left != nullptr ? std::clamp((double(left[i]) + double(right[i])) * 0.5,
                                                      -kInputLimit, kInputLimit)
                                         : 0.0;
        mMidiQueue.dispatch();
        const double y = mEngine.process(x);
        if (outLeft != nullptr) outLeft[i] = Sample(y);
        if (outRight != nullptr) outRight[i] = Sample(y);
    }

    // A block that completed a column of the pitch graph asks for one redraw.
    if (mEngine.pitchHistory().columnCount() != columns) updateEditor();
}

void Zindra::processFloat(float** inputs, int numInputs, float** outputs, int numOutputs,
                          int frames)
{
    processSamples(inputs, numInputs, outputs, numOutputs, frames);
}

void Zindra::processDouble(double** inputs, int numInputs, double** outputs, int numOutputs,
                           int frames)
{
    processSamples(inputs, numInputs, outputs, numOutputs, frames);
}

// ---- Read by the editor -------------------------------------------------------

double Zindra::effectiveValue(int program, int index) const
{
    const KEffectParameter* parameter = getParameterObject(index);
    const KParamSlot* slot = mBank.getSlot(program, index);
    if (parameter == nullptr || slot == nullptr) return 0.0;
    const ZindraParamInfo& info = kZindraParams[index];
    // A value without a number stands for the parameter's default, exactly
    // as the parameter shows its default.
    double normalised = parameter->getNormalised(slot);
    if (!std::isfinite(normalised)) normalised = parameter->getDefaultNormalised();
    const double value = parameter->toValue(normalised);
    if (std::isnan(value)) return info.mDefault;
    // Beyond the ends (a normalised value outside 0 ... 1): the nearer end.
    return std::clamp(value, info.mMin, info.mMax);
}

double Zindra::effectiveValue(int index) const
{
    return effectiveValue(getCurrentProgram(), index);
}

EngineSettings Zindra::settingsOf(int program) const
{
    auto value = [this, program](int index) { return effectiveValue(program, index); };
    EngineSettings s;
    s.minFrequency = value(kMinFreq);
    s.maxFrequency = value(kMaxFreq);
    s.gate = value(kGate);
    s.speed = value(kSpeed);
    s.threshold = value(kCorThrsh);
    s.amount = value(kCorAmt);
    s.attack = value(kCorAtk);
    s.release = value(kCorRel);
    s.midiMode = value(kMidiMode) >= 0.5;
    s.bendRange = value(kBendAmt);
    s.vibratoDepth = value(kVibAmt);
    s.vibratoRate = value(kVibSpeed);
    s.calibration = value(kCalib);
    for (int k = 0; k < CorrectionEngine::kPitchClasses; ++k)
        s.noteEnabled[size_t(k)] = value(kNote00 + k) >= 0.5;
    return s;
}

EngineSettings Zindra::currentSettings() const
{
    return settingsOf(getCurrentProgram());
}

bool Zindra::isPitchClassActive(int k) const
{
    return mEngine.isPitchClassActive(k, currentSettings());
}

void Zindra::buildNoteMap(NoteMap& map) const
{
    mEngine.buildNoteMap(currentSettings(), map);
}

} // namespace Kovra
