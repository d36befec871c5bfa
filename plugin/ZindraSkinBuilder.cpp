#include "plugin/ZindraSkinBuilder.h"

#include "controls/KFrameworkControls.h"
#include "core/ZindraParameters.h"
#include "plugin/Zindra.h"
#include "plugin/controls/KNoteBtn.h"
#include "plugin/controls/ZindraEditorData.h"
#include "plugin/controls/ZindraGraph.h"
#include "skin/KControlFactory.h"
#include "skin/KControlPlacement.h"
#include "xp/TokenReader.h"

#include <memory>

namespace Kovra
{

namespace
{

// What the product's controls read, taken from a Zindra effect: the engine's
// pitch graph, and the note map and note states the effect derives from its
// current program and the held MIDI notes (so they are right while no audio
// runs).
class ZindraEffectData final : public ZindraEditorData
{
public:
    explicit ZindraEffectData(const Zindra& effect) : mEffect(effect) {}

    const PitchHistory& pitchHistory() const override
    {
        return mEffect.shownEngine().pitchHistory();
    }
    void buildNoteMap(NoteMap& map) const override { mEffect.buildNoteMap(map); }
    bool isPitchClassActive(int k) const override { return mEffect.isPitchClassActive(k); }
    bool midiMode() const override { return mEffect.effectiveValue(ZindraParam::kMidiMode) >= 0.5; }

private:
    const Zindra& mEffect;
};

// The builder makes every placement with its own effect: a Zindra, or an
// effect that hands out the data itself. Null for any other.
std::unique_ptr<const ZindraEditorData> dataOf(const KControlPlacement& placement)
{
    if (const auto* source = dynamic_cast<const ZindraEditorDataSource*>(placement.effect))
        return source->makeEditorData();
    if (const auto* zindra = dynamic_cast<const Zindra*>(placement.effect))
        return std::make_unique<ZindraEffectData>(*zindra);
    return nullptr;
}

// A pitch class the engine knows. Notes above 11 would bind the button to a
// parameter after the note switches ("MidiMode" for 12).
bool isNote(int note)
{
    return note >= 0 && note < KNoteBtn::kNoteCount;
}

KEditorControl* createHlNoteBtn(const KControlPlacement& placement, const KControlArgs& args)
{
    const int note = args.integer(0);
    if (!isNote(note)) return nullptr;
    return new KHlNoteBtn(placement, ZindraParam::kNote00 + note, note, args.integer(1),
                          args.integer(2), args.integer(3), args.integer(4), args.colour(5),
                          args.colour(6), args.colour(7), dataOf(placement));
}

KEditorControl* createDefNoteBtn(const KControlPlacement& placement, const KControlArgs& args)
{
    const int note = args.integer(0);
    if (!isNote(note)) return nullptr;
    return new KDefNoteBtn(placement, ZindraParam::kNote00 + note, note, args.colour(1),
                           args.colour(2), args.colour(3), args.colour(4), dataOf(placement));
}

KEditorControl* createGraph(const KControlPlacement& placement, const KControlArgs& args)
{
    return new ZindraGraph(placement, args.colour(0), args.colour(1), args.colour(2),
                           args.colour(3), args.colour(4), dataOf(placement));
}

// Colours are required arguments: the factory refuses a line whose colour
// is not found before these functions run.
const KControlType kZindraTypes[] = {
    {"KHlNoteBtn", "int int int int int colour colour colour", &createHlNoteBtn},
    {"ZindraGraph", "colour colour colour colour colour", &createGraph},
    {"KDefNoteBtn", "int colour colour colour colour", &createDefNoteBtn},
    {nullptr, nullptr, nullptr},
};

} // namespace

ZindraSkinBuilder::ZindraSkinBuilder(KEffect* effect)
    : KEditorSkinBuilder(effect, frameworkControlTypes())
{
}

KEditorControl* ZindraSkinBuilder::createControl(const KControlPlacement& placement,
                                                 XP::TokenReader& tokens)
{
    const int keyword = tokens.mCursor;
    if (KEditorControl* control = createControlFromTypes(kZindraTypes, placement, tokens))
        return control;
    tokens.mCursor = keyword;
    return KEditorSkinBuilder::createControl(placement, tokens);
}

} // namespace Kovra
