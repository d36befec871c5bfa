/*
 * Converts parameter values between normalised form, display units and text, and moves them in and
 * out of slots. Display reads run from getNormalised() through the host clamp to toValue() and
 * then to text; number input runs the other way, through parseNumber() and toNormalised() into
 * setNormalised(). The base class owns this flow and the subclasses supply the two conversions,
 * while the switch replaces the text steps as well.
 */
#include "framework/KEffectParameter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace Kovra
{
namespace
{

// The field must be capacity + 1 bytes long: clearing them all first supplies the terminator that
// strncpy leaves out when the text fills capacity.
void copyBounded(char* field, size_t capacity, const char* text)
{
    std::memset(field, 0, capacity + 1);
    if (text != nullptr) std::strncpy(field, text, capacity);
}

// Normalised values the host can be handed: NaN has none and becomes 0.
double clampNormalised(double n)
{
    if (std::isnan(n)) return 0.0;
    n = std::max(0.0, n);
    return std::min(1.0, n);
}

} // namespace

const char KEffectParameter::kTypeName[] = "KEffectParameter";
const char KRangeParam::kTypeName[] = "KRangeParam";
const char KLogRangeParam::kTypeName[] = "KLogRangeParam";
const char KSwitchParam::kTypeName[] = "KSwitchParam";

double KEffectParameter::getNormalised(const KParamSlot* storage) const
{
    return storage != nullptr ? storage->load(std::memory_order_acquire) : 0.0;
}

double KEffectParameter::getHostNormalised(const KParamSlot* storage) const
{
    const double n = getNormalised(storage);
    // A stored infinity gives the default rather than an end of the range, while a finite 1.7 is
    // merely clamped to 1.
    if (!std::isfinite(n)) return clampNormalised(mDefault);
    return clampNormalised(n);
}

double KEffectParameter::getSnappedNormalised(const KParamSlot* storage) const
{
    return snapNormalised(getHostNormalised(storage));
}

double KEffectParameter::getValue(const KParamSlot* storage) const
{
    // Converts the stored value unclamped: on a linear range 0 to 10 without steps a stored 1.5
    // gives 15 here, but getDisplay() shows 10.
    return toValue(getNormalised(storage));
}

void KEffectParameter::getDisplay(char* text, int maxLength, const KParamSlot* storage) const
{
    formatDisplay(text, maxLength, getHostNormalised(storage));
}

void KEffectParameter::getDisplayWithUnit(char* text, int maxLength,
                                          const KParamSlot* storage) const
{
    getDisplay(text, maxLength, storage);
    if (text == nullptr || maxLength < 1 || mUnit[0] == '\0') return;
    const size_t length = std::strlen(text);
    // With maxLength 8, a 7-character text gets no unit at all and a 6-character one gains only
    // the space.
    if (length + 1 < size_t(maxLength))
        std::snprintf(text + length, size_t(maxLength) - length, " %s", mUnit);
}

void KEffectParameter::setNormalised(KParamSlot* storage, double n) const
{
    if (storage == nullptr || std::isnan(n)) return;
    storage->store(n, std::memory_order_release);
}

void KEffectParameter::setValue(KParamSlot* storage, double v) const
{
    const double n = toNormalised(v);
    setNormalised(storage, std::isnan(n) ? 0.0 : n);
}

void KEffectParameter::setFromText(KParamSlot* storage, const char* text) const
{
    if (text != nullptr) setValue(storage, parseNumber(text));
}

void KEffectParameter::formatDisplay(char* text, int maxLength, double n) const
{
    formatNumber(text, maxLength, mDecimals, toValue(n));
}

void KEffectParameter::setLongName(const char* text)
{
    copyBounded(mLongName, kLongNameLength, text);
}

void KEffectParameter::setUnit(const char* text)
{
    copyBounded(mUnit, kUnitLength, text);
}

double KRangeParam::toValue(double n) const
{
    // mSteps counts intervals, so 4 steps have 5 positions: n = 0.4 gives floor(2.1) = 2 and snaps
    // to 0.5.
    if (mSteps > 0) n = std::floor(n * mSteps + 0.5) / mSteps;
    return mMin + (mMax - mMin) * n;
}

double KRangeParam::toNormalised(double v) const
{
    // If mMin equals mMax the division gives NaN or an infinity, which the clamp turns into 0 or
    // 1.
    return clampNormalised((v - mMin) / (mMax - mMin));
}

double KLogRangeParam::toValue(double n) const
{
    // Equal moves of n multiply by equal factors: from 20 to 20000, n = 0.5 gives about 632.46,
    // which 0 decimals round to 632.
    double v = mMin * std::pow(mMax / mMin, n);
    if (!std::isfinite(v)) return v;
    // Round to mDecimals decimals, halves away from zero, through a 32-bit
    // integer; values too large for that stay unrounded.
    const double scale = mDecimals > 0 ? std::pow(10.0, mDecimals) : 1.0;
    const double scaled = v * scale;
    const double shifted = scaled + (scaled < 0 ? -0.5 : 0.5);
    // The limits lie just outside the integer range because the cast drops the fraction, so
    // 2147483647.9 still fits.
    if (shifted > -2147483649.0 && shifted < 2147483648.0)
        v = static_cast<int32_t>(shifted) / scale;
    return v;
}

double KLogRangeParam::toNormalised(double v) const
{
    // The negated test also catches NaN.
    if (!(v > 0.0)) return 0.0;
    return clampNormalised(std::log10(v / mMin) / std::log10(mMax / mMin));
}

void KSwitchParam::formatDisplay(char* text, int maxLength, double n) const
{
    if (text != nullptr && maxLength > 0)
        std::snprintf(text, size_t(maxLength), "%s", n < 0.5 ? "Off" : "On");
}

void KSwitchParam::setFromText(KParamSlot* storage, const char* text) const
{
    // Numbers are not parsed here, so the text "1" switches off.
    if (text != nullptr) setNormalised(storage, strcasecmp(text, "on") == 0 ? 1.0 : 0.0);
}

double KSwitchParam::toValue(double n) const
{
    return n < 0.5 ? 0.0 : 1.0;
}

double KSwitchParam::toNormalised(double v) const
{
    return v >= 0.5 ? 1.0 : 0.0;
}

} // namespace Kovra
