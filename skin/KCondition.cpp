/*
 * Works out condition answers from their checks at each call, keeping no result between calls.
 */
#include "skin/KCondition.h"

#include "skin/KEditorCheck.h"

namespace Kovra
{

bool KCondition::value() const
{
    if (mCheck == nullptr) return true;
    return mCheck->evaluate() != mNegate;
}

void KConditionSet::clear()
{
    PtrList<KCondition>::clear();
    mInvert = false;
}

void KConditionSet::assign(const KConditionSet& other)
{
    PtrList<KCondition>::assign(other);
    mInvert = other.mInvert;
}

bool KConditionSet::passes() const
{
    bool all = true;
    const int n = count();
    for (int i = 0; i < n; ++i)
    {
        const KCondition* term = get(i);
        const bool holds = term == nullptr || term->value();
        all = all && holds;
    }
    // An empty set leaves all true, so it passes, or fails when mInvert is set.
    return all != mInvert;
}

} // namespace Kovra
