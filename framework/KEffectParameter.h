#pragma once
// Effect parameters: what one automatable value is (identifier, display name,
// unit, default, range) and how the host's normalised value (0..1) maps to
// display units. A parameter holds no current value: every program keeps one
// slot per parameter in the program bank, and every value operation takes the
// address of that slot.
//
// Threads: a slot is a std::atomic<double>, so any thread may read or write
// values at any time without a lock. Every value operation reads or writes
// its slot exactly once, so a display text is always the text of one stored
// value. The descriptive fields are set while the effect is constructed and
// only read afterwards (the effect keeps its parameters as const objects).

#include "framework/KIdBase.h"
#include "xp/NumberText.h"

#include <atomic>
#include <cstdint>

namespace Kovra
{

// One program's stored value of one parameter: the normalised value. In a
// state chunk it is 8 bytes, a little-endian IEEE-754 double.
using KParamSlot = std::atomic<double>;
static_assert(KParamSlot::is_always_lock_free, "parameter slots must be lock-free");

using XP::formatNumber;
using XP::parseNumber;

// Base of the three kinds. NaN is never stored: setNormalised with NaN leaves
// the slot as it was, and text or display-unit input that has no normalised
// value stores 0. Operations given a null slot read 0 and write nothing; a
// null text changes nothing.
class KEffectParameter : public KIdBase
{
public:
    static constexpr int kLongNameLength = 64;
    static constexpr int kUnitLength = 8;
    // Buffers the display texts are formatted into: the text, and the text
    // with one space and the unit appended.
    static constexpr int kDisplaySize = 276;
    static constexpr int kDisplayWithUnitSize = kDisplaySize + 1 + kUnitLength;
    // Bytes of one slot in a state chunk.
    static constexpr int kStorageSize = 8;

    KEffectParameter() = default;
    explicit KEffectParameter(const char* name) : KIdBase(name) {}

    const char* getTypeName() const override { return kTypeName; }

    virtual void setDefaultNormalised(double n) { mDefault = n; }
    virtual void setDefaultValue(double v) { mDefault = toNormalised(v); }
    virtual double getDefaultNormalised() const { return mDefault; }
    virtual void setDecimals(int d) { mDecimals = d; }
    virtual bool canSetFromText() const { return true; }
    virtual int getStorageSize() const { return kStorageSize; }
    virtual double getNormalised(const KParamSlot* storage) const;
    // The stored value as a host may be handed it: held to 0 ... 1, and the
    // default for a value without a number (an infinity). Displays, the
    // editor's controls and everything the host reads show this value; the
    // slot keeps what was written.
    double getHostNormalised(const KParamSlot* storage) const;
    virtual double getSnappedNormalised(const KParamSlot* storage) const;
    virtual double getValue(const KParamSlot* storage) const;
    // The text of the host value, at most maxLength bytes including the
    // terminator.
    virtual void getDisplay(char* text, int maxLength, const KParamSlot* storage) const;
    // getDisplay, then a space and mUnit when the unit is not empty; the whole
    // text, unit included, stays within maxLength bytes.
    virtual void getDisplayWithUnit(char* text, int maxLength, const KParamSlot* storage) const;
    // Stores n unchanged (no clamping), except that NaN is not stored.
    virtual void setNormalised(KParamSlot* storage, double n) const;
    virtual void setValue(KParamSlot* storage, double v) const;
    virtual void setFromText(KParamSlot* storage, const char* text) const;
    virtual void writeDefault(KParamSlot* storage) const { setNormalised(storage, mDefault); }
    virtual double toValue(double n) const = 0;
    virtual double toNormalised(double v) const = 0;
    virtual double snapNormalised(double n) const { return toNormalised(toValue(n)); }

    // The display text of a normalised value (what getDisplay shows for a
    // slot holding n).
    virtual void formatDisplay(char* text, int maxLength, double n) const;

    // Bounded copies into the text fields (null clears them).
    void setLongName(const char* text);
    void setUnit(const char* text);

    static const char kTypeName[];

    char mLongName[kLongNameLength + 1] = {};
    char mUnit[kUnitLength + 1] = {};
    int32_t mDecimals = 0;
    double mDefault = 0.0;
};

// Linear from mMin to mMax; with mSteps > 0 the normalised range is divided
// into that many equal steps and values snap to them.
class KRangeParam : public KEffectParameter
{
public:
    KRangeParam() = default;
    explicit KRangeParam(const char* name) : KEffectParameter(name) {}

    const char* getTypeName() const override { return kTypeName; }
    double toValue(double n) const override;
    double toNormalised(double v) const override;

    static const char kTypeName[];

    double mMin = 0.0;
    double mMax = 1.0;
    int32_t mSteps = 0;
};

// Logarithmic from mMin to mMax (both above 0), values rounded to mDecimals
// decimals. A display value at or below 0 has no logarithm and stores 0.
class KLogRangeParam : public KEffectParameter
{
public:
    KLogRangeParam() = default;
    explicit KLogRangeParam(const char* name) : KEffectParameter(name) {}

    const char* getTypeName() const override { return kTypeName; }
    double toValue(double n) const override;
    double toNormalised(double v) const override;

    static const char kTypeName[];

    double mMin = 1.0;
    double mMax = 2.0;
};

// On/off: on at a normalised 0.5 and above. Displays "On" or "Off"; the text
// "on" in any case sets it on, every other text off.
class KSwitchParam : public KEffectParameter
{
public:
    KSwitchParam() = default;
    explicit KSwitchParam(const char* name) : KEffectParameter(name) {}

    const char* getTypeName() const override { return kTypeName; }
    void formatDisplay(char* text, int maxLength, double n) const override;
    void setFromText(KParamSlot* storage, const char* text) const override;
    double toValue(double n) const override;
    double toNormalised(double v) const override;

    static const char kTypeName[];
};

} // namespace Kovra
