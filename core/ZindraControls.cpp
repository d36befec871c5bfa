/*
 * Builds the parameter objects from the control table and carries a host's values on to the
 * engine's settings record. Display values take a round trip through the normalised form, so they
 * end in the same conversion and clamp as stored ones; choices skip it and are rounded directly.
 * The resulting set is put in order by the partner rule and only then copied into the settings,
 * which are neither clamped nor ordered again.
 */
#include "core/ZindraControls.h"

#include <algorithm>
#include <cmath>

namespace Kovra
{

using namespace ZindraParam;

KEffectParameter* createZindraParameter(const ZindraParamInfo& info)
{
    // Every kind needs a case in the switch, since the setters after it use the pointer without a
    // check.
    KEffectParameter* parameter = nullptr;
    switch (info.mKind)
    {
    // A choice needs as many steps as it has gaps between numbers: Detection runs 0 to 2 in 2
    // steps.
    case ZindraParamKind::kLinear:
    case ZindraParamKind::kChoice:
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

ZindraParameterSet::ZindraParameterSet(ZindraControlTable table) : mTable(table)
{
    for (const ZindraParamInfo& info : mTable)
    {
        const KEffectParameter* parameter = createZindraParameter(info);
        mParameters.add(parameter);
        // The same object, not a copy. The rows the VST module carries are the first 25 of
        // kZindraParams, so a position in this list is also the table index.
        if (info.carriedBy(ZindraFormat::kVst)) mVstParameters.add(parameter);
    }
}

const KEffectParameter* ZindraParameterSet::get(int index) const
{
    return index >= 0 && index < mParameters.count() ? mParameters.get(index) : nullptr;
}

double ZindraParameterSet::valueOfDisplay(int index, double value) const
{
    const KEffectParameter* parameter = get(index);
    if (parameter == nullptr) return 0.0;
    const ZindraParamInfo& row = mTable[size_t(index)];
    // Must come before the clamps: NaN compares false with both ends, so std::clamp would hand it
    // back. For a choice, halves go up: Detection 1.4 gives 1, 1.5 gives 2, and 7 is held at 2.
    if (std::isnan(value)) return row.mDefault;
    // A choice: the nearest whole number inside the range.
    if (row.mKind == ZindraParamKind::kChoice)
        return std::clamp(std::floor(value + 0.5), row.mMin, row.mMax);
    return valueOfNormalised(row, *parameter, parameter->toNormalised(value));
}

ZindraValues ZindraParameterSet::defaults() const
{
    ZindraValues values{};
    for (int i = 0; i < count(); ++i)
    {
        const ZindraParamInfo& row = mTable[size_t(i)];
        // Non-choices take the normalised route here too, so an untouched control has the same
        // rounding as one restored from its stored default.
        values[size_t(i)] = row.mKind == ZindraParamKind::kChoice
                                ? row.mDefault
                                : valueOfNormalised(row, *get(i), get(i)->getDefaultNormalised());
    }
    return values;
}

double valueOfNormalised(const ZindraParamInfo& info, const KEffectParameter& parameter,
                         double normalised)
{
    // A value without a number stands for the parameter's default, exactly
    // as the parameter shows its default.
    if (!std::isfinite(normalised)) normalised = parameter.getDefaultNormalised();
    // A finite input outside 0 ... 1 is converted as it is; only the display value is clamped.
    const double value = parameter.toValue(normalised);
    if (std::isnan(value)) return info.mDefault;
    // Beyond the ends (a normalised value outside 0 ... 1): the nearer end.
    return std::clamp(value, info.mMin, info.mMax);
}

double valueOfNormalised(int index, const KEffectParameter& parameter, double normalised)
{
    // The index is not checked, and the parameter must be the one built from that same row.
    return valueOfNormalised(kZindraParams[index], parameter, normalised);
}

DetectionMode detectionOf(const ZindraValues& values)
{
    const double detection = values[ZindraControl::kDetection];
    // The limits lie halfway between the choice numbers; NaN fails both comparisons and gives
    // Classic.
    return detection >= 1.5   ? DetectionMode::Live
           : detection >= 0.5 ? DetectionMode::Precise
                              : DetectionMode::Classic;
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
    // Switch k sits at index 8 + k: k = 3 reads index 11, the C switch.
    for (int k = 0; k < CorrectionEngine::kPitchClasses; ++k)
        s.noteEnabled[size_t(k)] = v[size_t(kNote00 + k)] >= 0.5;
    s.detection = detectionOf(v);
    s.vibKeep = v[ZindraControl::kVibKeep];
    s.transpose = v[ZindraControl::kTransp];
    s.keepFormants = v[ZindraControl::kFormant] >= 0.5;
    s.formantShift = v[ZindraControl::kFormShft];
    s.mix = v[ZindraControl::kMix];
    return s;
}

// ---- The partner rule -------------------------------------------------------------

int partnerOf(ZindraControlTable table, int index)
{
    if (index < 0 || size_t(index) >= table.size()) return -1;
    const int other = table[size_t(index)].mPartner.mOther;
    // A partner index outside a shorter table counts as no partner.
    return other >= 0 && size_t(other) < table.size() ? other : -1;
}

double partnerAfterWrite(const ZindraParamInfo& row, double written, double partner)
{
    // Equal values are in order. MinFreq written as 500 against a MaxFreq of 300 returns 500;
    // MaxFreq written as 100 against a MinFreq of 300 returns 100.
    const bool outOfOrder = row.mPartner.mLower ? written > partner : written < partner;
    return outOfOrder ? written : partner;
}

void orderPartners(ZindraControlTable table, ZindraValues& values, const ZindraWritten& written)
{
    for (size_t lower = 0; lower < table.size() && lower < values.size(); ++lower)
    {
        const int upper = partnerOf(table, int(lower));
        // Each pair is handled once, from its lower row.
        if (upper < 0 || !table[lower].mPartner.mLower) continue;
        // With MinFreq 500 and MaxFreq 300, both become 300 if only MaxFreq was written, otherwise
        // both become 500.
        if (written[size_t(upper)] && !written[lower])
            values[lower] =
                partnerAfterWrite(table[size_t(upper)], values[size_t(upper)], values[lower]);
        else
            values[size_t(upper)] =
                partnerAfterWrite(table[lower], values[lower], values[size_t(upper)]);
    }
}

void orderFrequencyLimits(ZindraValues& values, bool minWritten, bool maxWritten)
{
    // Starts with no bit set, so every other control counts as not written.
    ZindraWritten written;
    written[kMinFreq] = minWritten;
    written[kMaxFreq] = maxWritten;
    orderPartners(kZindraParams, values, written);
}

} // namespace Kovra
