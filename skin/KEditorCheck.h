#pragma once
// Checks: named yes/no questions a skin asks about the effect or the platform
// ("AddCheck"). Conditions and condition sets (KCondition.h) combine them to
// decide whether a control or a page background is shown. A check has no
// state of its own; it asks again every time it is evaluated, so what the
// editor shows follows parameter changes at the next frame.
//
// Threads: evaluate() runs on the editor thread; it reads parameter values
// and channel counts through the effect's race-free accessors.

#include "framework/KIdBase.h"

#include <cstdint>

namespace Kovra
{

class KEffect;

// Comparison operators as the skin writes them; the numbering is stored.
enum KCompareOp : int32_t
{
    kOpEqual = 0,        // "=="
    kOpNotEqual = 1,     // "!="
    kOpGreater = 2,      // ">"
    kOpLess = 3,         // "<"
    kOpGreaterEqual = 4, // ">="
    kOpLessEqual = 5,    // "<="
    kOpInvalid = 6,      // any other word; the skin makes no check with it
};

// The operator of a skin word; kOpInvalid for anything else (also null).
KCompareOp parseCompareOp(const char* word);

// live `op` stored. An operator above kOpLessEqual counts as true. With NaN on
// either side every operator but "!=" is false.
bool compareValues(int32_t op, int32_t live, int32_t stored);
bool compareValues(int32_t op, double live, double stored);

class KEditorCheck : public KIdBase
{
public:
    KEditorCheck() = default;
    ~KEditorCheck() override = default;

    virtual bool evaluate() const = 0;
};

// The effect's current input channel count against a number.
class KInputCheck : public KEditorCheck
{
public:
    KInputCheck(KEffect* effect, int32_t op, int32_t count);
    bool evaluate() const override;

private:
    KEffect* mEffect;
    int32_t mOp;
    int32_t mCount;
};

// The effect's current output channel count against a number.
class KOutputCheck : public KEditorCheck
{
public:
    KOutputCheck(KEffect* effect, int32_t op, int32_t count);
    bool evaluate() const override;

private:
    KEffect* mEffect;
    int32_t mOp;
    int32_t mCount;
};

// Both channel counts, each against its own number ("InOut").
class KInOutCheck : public KEditorCheck
{
public:
    KInOutCheck(KEffect* effect, int32_t inOp, int32_t inCount, int32_t outOp, int32_t outCount);
    bool evaluate() const override;

private:
    KEffect* mEffect;
    int32_t mInOp;
    int32_t mInCount;
    int32_t mOutOp;
    int32_t mOutCount;
};

// A parameter's current value in display units against a number ("Param");
// a switch reads 0 or 1.
class KParamCheck : public KEditorCheck
{
public:
    KParamCheck(KEffect* effect, int32_t paramIndex, int32_t op, double value);
    bool evaluate() const override;

private:
    KEffect* mEffect;
    int32_t mParamIndex;
    int32_t mOp;
    double mValue;
};

// Whether the effect has a parameter of an identifier ("HasParam"): a skin
// shared by effects that carry different parameters marks the places of the
// ones an effect lacks. Decided once, when the skin is read.
class KHasParamCheck : public KEditorCheck
{
public:
    explicit KHasParamCheck(bool present) : mPresent(present) {}

    bool evaluate() const override { return mPresent; }

private:
    bool mPresent;
};

// Whether the plug-in runs on the named system ("OS"). Decided once, when the
// skin is read: the name of the system this build is for is kOSName.
class KOSCheck : public KEditorCheck
{
public:
    static const char kOSName[];

    explicit KOSCheck(bool isThisSystem) : mIsThisSystem(isThisSystem) {}
    // True when `systemName` names this build's system, ignoring case.
    static bool namesThisSystem(const char* systemName);

    bool evaluate() const override { return mIsThisSystem; }

private:
    bool mIsThisSystem;
};

} // namespace Kovra
