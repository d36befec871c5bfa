/*
 * Turns skin words into comparison operators and answers the checks that compare live effect data
 * with a stored number. The channel-count and parameter checks share one path: evaluate() reads
 * the current value from the effect and passes it as the left operand to compareValues(), which
 * applies the stored operator. They keep only the effect pointer, so the effect must outlive them.
 */
#include "skin/KEditorCheck.h"

#include "framework/KEffect.h"

#include <cstring>
#include <strings.h>

namespace Kovra
{

const char KOSCheck::kOSName[] = "LINUX";

KCompareOp parseCompareOp(const char* word)
{
    // The position in this table is the returned operator, so the order must match KCompareOp:
    // ">=" sits at index 4, which is kOpGreaterEqual.
    static const char* const kWords[] = {"==", "!=", ">", "<", ">=", "<="};
    if (word == nullptr) return kOpInvalid;
    for (int op = 0; op < kOpInvalid; ++op)
    {
        if (std::strcmp(word, kWords[op]) == 0) return static_cast<KCompareOp>(op);
    }
    return kOpInvalid;
}

namespace
{
// The live value stands on the left, so 2 live against 1 stored passes for ">" and fails for "<".
template <typename T> bool compareAny(int32_t op, T live, T stored)
{
    switch (op)
    {
    case kOpEqual:
        return live == stored;
    case kOpNotEqual:
        return live != stored;
    case kOpGreater:
        return live > stored;
    case kOpLess:
        return live < stored;
    case kOpGreaterEqual:
        return live >= stored;
    case kOpLessEqual:
        return live <= stored;
    default:
        return true;
    }
}
} // namespace

bool compareValues(int32_t op, int32_t live, int32_t stored)
{
    return compareAny(op, live, stored);
}

bool compareValues(int32_t op, double live, double stored)
{
    return compareAny(op, live, stored);
}

KInputCheck::KInputCheck(KEffect* effect, int32_t op, int32_t count)
    : mEffect(effect), mOp(op), mCount(count)
{
}

bool KInputCheck::evaluate() const
{
    return compareValues(mOp, int32_t(mEffect->getInputChannels()), mCount);
}

KOutputCheck::KOutputCheck(KEffect* effect, int32_t op, int32_t count)
    : mEffect(effect), mOp(op), mCount(count)
{
}

bool KOutputCheck::evaluate() const
{
    return compareValues(mOp, int32_t(mEffect->getOutputChannels()), mCount);
}

KInOutCheck::KInOutCheck(KEffect* effect, int32_t inOp, int32_t inCount, int32_t outOp,
                         int32_t outCount)
    : mEffect(effect), mInOp(inOp), mInCount(inCount), mOutOp(outOp), mOutCount(outCount)
{
}

bool KInOutCheck::evaluate() const
{
    const bool inputs = compareValues(mInOp, int32_t(mEffect->getInputChannels()), mInCount);
    const bool outputs = compareValues(mOutOp, int32_t(mEffect->getOutputChannels()), mOutCount);
    return inputs && outputs;
}

KParamCheck::KParamCheck(KEffect* effect, int32_t paramIndex, int32_t op, double value)
    : mEffect(effect), mParamIndex(paramIndex), mOp(op), mValue(value)
{
}

bool KParamCheck::evaluate() const
{
    const KEffectParameter* parameter = mEffect->getParameterObject(mParamIndex);
    // An index without a parameter fails the check whatever the operator, even "!=".
    if (parameter == nullptr) return false;
    return compareValues(mOp, parameter->getValue(mEffect->getParameterStorage(mParamIndex)),
                         mValue);
}

bool KOSCheck::namesThisSystem(const char* systemName)
{
    // The null test comes first because strcasecmp() needs two real strings; "Linux" and "linux"
    // both match.
    return systemName != nullptr && strcasecmp(systemName, kOSName) == 0;
}

} // namespace Kovra
