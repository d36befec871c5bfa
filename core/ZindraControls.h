#pragma once
// The controls of Zindra as every format sees them: the parameter objects of
// the 25 parameters (made from the table in ZindraParameters.h), the rule
// that turns whatever a host wrote into the value the engine gets, and the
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

namespace Kovra
{

// One value per control (the 25 parameters, then ZindraControl's), in
// display units: switches 0 or 1, Detection 0 (Classic) or 1 (Precise).
using ZindraValues = std::array<double, ZindraControl::kNumControls>;

// A new parameter object for one table row (the caller owns it).
KEffectParameter* createZindraParameter(const ZindraParamInfo& info);

// The 25 parameter objects, for formats that have no program bank of their
// own to hold them.
class ZindraParameterSet
{
public:
    ZindraParameterSet();
    ZindraParameterSet(const ZindraParameterSet&) = delete;
    ZindraParameterSet& operator=(const ZindraParameterSet&) = delete;

    const PtrList<const KEffectParameter>& list() const { return mParameters; }
    // Parameter `index` (0 ... 24), or null outside the table.
    const KEffectParameter* get(int index) const;

    // The value the engine gets for a display value a host wrote: a value
    // without a number is the default, one beyond the range the nearer end,
    // and the rest lands on the parameter's steps (whole hertz for the
    // frequency limits, 0 or 1 for switches). Detection rounds to 0 or 1.
    double valueOfDisplay(int index, double value) const;
    // The defaults of a new instance (Detection on Precise).
    ZindraValues defaults() const;

private:
    PtrMgr<const KEffectParameter> mParameters;
};

// The value the engine gets for parameter `index` (0 ... 24) stored as
// normalised value n: a value without a number is the default, and the
// display value is kept inside the range.
double valueOfNormalised(int index, const KEffectParameter& parameter, double normalised);

// The engine's settings for a set of values (already through one of the rules
// above).
EngineSettings settingsFromValues(const ZindraValues& values);

// The tracker needs MinFreq <= MaxFreq. A format whose host owns both values
// (and so cannot have one moved when the other is set) orders them for the
// engine with the rule the VST module applies to its parameters: the limit
// that was just written wins and the other follows it. When both or neither
// were written (a preset, the first block) MaxFreq follows MinFreq.
void orderFrequencyLimits(ZindraValues& values, bool minWritten, bool maxWritten);

} // namespace Kovra
