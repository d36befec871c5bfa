#pragma once
// Conditions: a check, possibly negated (KCondition), and an AND of such
// terms with an overall inversion (KConditionSet). Every control and page
// background carries a copy of the set that was current when the skin added
// it. The skin owns the terms; sets only refer to them, so equal terms are
// shared by every set that uses them.

#include "framework/PtrList.h"

namespace Kovra
{

class KEditorCheck;

class KCondition
{
public:
    KCondition(const KEditorCheck* check, bool negate) : mCheck(check), mNegate(negate) {}
    virtual ~KCondition() = default;

    // The check's answer, negated when asked; a condition without a check is
    // true.
    bool value() const;

    const KEditorCheck* mCheck;
    bool mNegate;
};

class KConditionSet : public PtrList<KCondition>
{
public:
    KConditionSet() = default;
    ~KConditionSet() override = default;

    using PtrList<KCondition>::assign;

    // Empties the list and clears the inversion.
    void clear() override;
    // Copies the term pointers and the inversion flag.
    virtual void assign(const KConditionSet& other);

    // True when "every term holds" differs from mInvert. Every term is
    // evaluated (no early exit), so the cost does not depend on the answer.
    bool passes() const;

    bool mInvert = false;
};

} // namespace Kovra
