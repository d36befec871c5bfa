#pragma once
// The controls of Zindra as every format sees them: the parameter objects
// made from the table in ZindraParameters.h, the rule that turns whatever a
// host wrote into the value the engine gets, the partner rule, and the
// mapping of a full set of values onto the engine's settings record.
//
// A format that stores normalised values (the VST 2.4 module's program bank)
// goes through valueOfNormalised(); a format whose host writes display units
// (LV2 control ports, CLAP parameter values) goes through valueOfDisplay(),
// which lands on the same steps, so the same setting gives the same engine
// values, bit for bit, in every format.
//
// Threads: everything here is const after construction and may be called
// from any thread; nothing allocates after the set is built.

#include "core/ZindraParameters.h"
#include "engine/CorrectionEngine.h"
#include "framework/KEffectParameter.h"
#include "framework/PtrList.h"

#include <array>
#include <bitset>

namespace Kovra
{

// One value per control, by table index, in display units: switches 0 or 1,
// a choice its number (Detection 0 Classic, 1 Precise). Room for kCapacity
// controls; the ones beyond the table stay 0.
using ZindraValues = std::array<double, ZindraControl::kCapacity>;
// Which controls a host just wrote, by table index.
using ZindraWritten = std::bitset<ZindraControl::kCapacity>;

// A new parameter object for one table row (the caller owns it). A choice is
// a range of whole numbers.
KEffectParameter* createZindraParameter(const ZindraParamInfo& info);

// One parameter object per row of a table, for formats that have no program
// bank of their own to hold them.
class ZindraParameterSet
{
public:
    explicit ZindraParameterSet(ZindraControlTable table = kZindraParams);
    ZindraParameterSet(const ZindraParameterSet&) = delete;
    ZindraParameterSet& operator=(const ZindraParameterSet&) = delete;

    ZindraControlTable table() const { return mTable; }
    int count() const { return int(mTable.size()); }
    // The parameters the VST module carries, in index order: what its
    // program bank and the factory programs hold.
    const PtrList<const KEffectParameter>& list() const { return mVstParameters; }
    // The object of control `index`, or null outside the table.
    const KEffectParameter* get(int index) const;

    // The value the engine gets for a display value a host wrote: a value
    // without a number is the default, one beyond the range the nearer end,
    // and the rest lands on the control's steps (whole hertz for the
    // frequency limits, 0 or 1 for switches, a choice's whole numbers). 0
    // outside the table.
    double valueOfDisplay(int index, double value) const;
    // The defaults of a new instance (Detection on Precise).
    ZindraValues defaults() const;

private:
    ZindraControlTable mTable;
    PtrMgr<const KEffectParameter> mParameters;
    PtrList<const KEffectParameter> mVstParameters;
};

// The value the engine gets for the control of `row` stored as normalised
// value n: a value without a number is the default, and the display value is
// kept inside the range.
double valueOfNormalised(const ZindraParamInfo& row, const KEffectParameter& parameter,
                         double normalised);
// The same for parameter `index` of the table.
double valueOfNormalised(int index, const KEffectParameter& parameter, double normalised);

// The engine's settings for a set of values (already through one of the rules
// above).
EngineSettings settingsFromValues(const ZindraValues& values);
// The detection a set of values selects (what settingsFromValues() gives).
DetectionMode detectionOf(const ZindraValues& values);

// ---- The partner rule -------------------------------------------------------------
//
// The tracker needs MinFreq <= MaxFreq: a control with a partner stays on its
// side of it (the lower at or below the upper). When a write breaks that,
// the control just written wins and its partner follows it to the same
// value; when both or neither were written (a preset, the first block) the
// upper follows the lower.

// The index of the partner of control `index`, or -1.
int partnerOf(ZindraControlTable table, int index);
// The value the partner of `row` takes when `row`'s control was written with
// `written` and the partner holds `partner`: `partner` while the pair is in
// order, else `written`.
double partnerAfterWrite(const ZindraParamInfo& row, double written, double partner);
// Puts every pair of `values` in order by the rule above, for a format whose
// host owns both values (and so cannot have one moved when the other is
// set); `written` says which controls the host just wrote.
void orderPartners(ZindraControlTable table, ZindraValues& values, const ZindraWritten& written);
// The frequency limits of the table in order, written as said.
void orderFrequencyLimits(ZindraValues& values, bool minWritten, bool maxWritten);

} // namespace Kovra
