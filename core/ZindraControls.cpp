/*
 * Builds the parameter objects from the table and turns host values into engine settings. A
 * display value is normalised by its parameter and then goes through valueOfNormalised(), so both
 * kinds of host value meet the same conversion and limits. Detection has no table row and is
 * handled apart. settingsFromValues() checks no ranges, so values must be converted, and the
 * frequency limits ordered, before it runs.
 */
#include "core/ZindraControls.h"

#include <algorithm>
#include <cmath>

namespace Kovra
{

using namespace ZindraParam;

KEffectParameter* createZindraParameter(const ZindraParamInfo& info)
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

ZindraParameterSet::ZindraParameterSet()
{
    // Added in table order, so a position in the list is also the parameter's index; defaults()
    // relies on this when it dereferences get(i).
    for (const ZindraParamInfo& info : kZindraParams)
        mParameters.add(createZindraParameter(info));
}

const KEffectParameter* ZindraParameterSet::get(int index) const
{
    return index >= 0 && index < mParameters.count() ? mParameters.get(index) : nullptr;
}

double ZindraParameterSet::valueOfDisplay(int index, double value) const
{
    if (index == ZindraControl::kDetection)
    {
        if (std::isnan(value)) return kZindraDetection.mDefault;
        // Halves round up: 0.49 gives 0 and 0.5 gives 1, while 7 is held at 1.
        return std::clamp(std::floor(value + 0.5), 0.0, double(kZindraDetection.mCount - 1));
    }
    const KEffectParameter* parameter = get(index);
    if (parameter == nullptr) return 0.0;
    if (std::isnan(value)) return kZindraParams[index].mDefault;
    return valueOfNormalised(index, *parameter, parameter->toNormalised(value));
}

ZindraValues ZindraParameterSet::defaults() const
{
    ZindraValues values{};
    for (int i = 0; i < kNumParams; ++i)
        values[size_t(i)] = valueOfNormalised(i, *get(i), get(i)->getDefaultNormalised());
    // The loop stops at the last table row, before this entry.
    values[ZindraControl::kDetection] = kZindraDetection.mDefault;
    return values;
}

double valueOfNormalised(int index, const KEffectParameter& parameter, double normalised)
{
    // The index is not checked here: it must be 0 to 24, so Detection may not come this way.
    const ZindraParamInfo& info = kZindraParams[index];
    // A value without a number stands for the parameter's default, exactly
    // as the parameter shows its default.
    if (!std::isfinite(normalised)) normalised = parameter.getDefaultNormalised();
    const double value = parameter.toValue(normalised);
    // Caught before the clamp, which would let NaN through to the engine.
    if (std::isnan(value)) return info.mDefault;
    // Beyond the ends (a normalised value outside 0 ... 1): the nearer end.
    return std::clamp(value, info.mMin, info.mMax);
}

EngineSettings settingsFromValues(const ZindraValues& v)
{
    EngineSettings s;
    s.minFrequency = v[kMinFreq];
    s.maxFrequency = v[kMaxFreq];
    s.gate = v[kGate];
    s.speed = v[kSpeed];
    s.threshold = v[kCorThrsh];
    s.amount = v[kCorAmt];
    s.attack = v[kCorAtk];
    s.release = v[kCorRel];
    s.midiMode = v[kMidiMode] >= 0.5;
    s.bendRange = v[kBendAmt];
    s.vibratoDepth = v[kVibAmt];
    s.vibratoRate = v[kVibSpeed];
    s.calibration = v[kCalib];
    // Switch k sits at kNote00 + k, so k = 3 (C) reads entry 11.
    for (int k = 0; k < CorrectionEngine::kPitchClasses; ++k)
        s.noteEnabled[size_t(k)] = v[size_t(kNote00 + k)] >= 0.5;
    s.detection =
        v[ZindraControl::kDetection] >= 0.5 ? DetectionMode::Precise : DetectionMode::Classic;
    return s;
}

void orderFrequencyLimits(ZindraValues& values, bool minWritten, bool maxWritten)
{
    double& low = values[kMinFreq];
    double& high = values[kMaxFreq];
    if (!(low > high)) return;
    // With 500 and 300 Hz, both become 300 if only the maximum was written, and 500 in the other
    // cases.
    if (maxWritten && !minWritten)
        low = high;
    else
        high = low;
}

} // namespace Kovra
