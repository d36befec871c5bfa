/*
 * Plays the host to a KEffect so that an editor can work on it without a real one. The constructor
 * makes a parameter for each carried control and fills two maps, through which indexOf() and
 * controlAt() translate between control numbers and parameter indices. Edits arrive in
 * hostCallback() and leave as Listener calls, while setHostValue() stores values coming the other
 * way. ModelData joins the model's settings to the engine's held notes and graph for the skin's
 * controls.
 */
#include "editorhost/ZindraEditorModel.h"

#include "engine/CorrectionEngine.h"
#include "framework/KEffectCommand.h"
#include "plugin/ZindraScaleMenu.h"

#include <algorithm>
#include <cstring>

namespace Kovra
{

namespace
{

using namespace ZindraParam;

// What the product's controls read: the shown engine's pitch graph and held
// notes, with the model's values as the settings.
class ModelData final : public ZindraEditorData
{
public:
    explicit ModelData(const ZindraEditorModel& model) : mModel(model) {}

    const PitchHistory& pitchHistory() const override
    {
        return mModel.shownEngine().pitchHistory();
    }
    void buildNoteMap(NoteMap& map) const override
    {
        // Only the held notes come from the engine; mode, note switches and threshold are the
        // model's, so an edit shows before the audio thread has adopted it.
        mModel.shownEngine().buildNoteMap(settingsFromValues(mModel.values()), map);
    }
    bool isPitchClassActive(int k) const override
    {
        return mModel.shownEngine().isPitchClassActive(k, settingsFromValues(mModel.values()));
    }
    bool midiMode() const override { return mModel.value(kMidiMode) >= 0.5; }

private:
    // A reference, so the model must outlive every ModelData made from it.
    const ZindraEditorModel& mModel;
};

} // namespace

ZindraEditorModel::ZindraEditorModel(uint8_t format, Listener& listener, CorrectionEngine* engine,
                                     int channels, ZindraControlTable table)
    : KEffect(&ZindraEditorModel::hostCallback, 1, countCarried(table, format), channels, channels),
      mListener(listener),
      mTable(table.first(std::min<size_t>(table.size(), ZindraControl::kCapacity))), mShown(engine)
{
    // hostCallback() is static and finds the model through this pointer.
    getAeffect()->user = this;
    if (mShown == nullptr)
    {
        // Keeps mShown non-null, so shownEngine() and the graph switching need no null check.
        mIdleEngine = std::make_unique<CorrectionEngine>();
        mShown = mIdleEngine.get();
    }
    mIndexOf.fill(-1);
    mControlAt.fill(-1);
    for (int c = 0; c < controlCount(); ++c)
    {
        if (!mTable[size_t(c)].carriedBy(format)) continue;
        // count() is read before add(), so it is the index the new parameter will take. With
        // controls 0 and 2 carried and 1 not, mIndexOf begins 0, -1, 1 and mControlAt begins 0, 2.
        mIndexOf[size_t(c)] = mParameters.count();
        mControlAt[size_t(mParameters.count())] = c;
        KEffectParameter* parameter = createZindraParameter(mTable[size_t(c)]);
        // The editor's value fields hold "+12.00 st", not the word.
        if (std::strcmp(mTable[size_t(c)].mUnit, "semitones") == 0) parameter->setUnit("st");
        mParameters.add(parameter);
    }
    mBank.initialise(1, &mParameters);
    mCommands.add(new KEffectCommand("SelectScale", kSelectScaleCommand));
}

// Closing cannot be left to the base destructor: by then the maps, the idle engine and this
// class's overrides are gone.
ZindraEditorModel::~ZindraEditorModel()
{
    // An open editor's gestures end while the model can still answer them.
    if (editor != nullptr) editor->close();
}

VstIntPtr ZindraEditorModel::hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                          VstIntPtr, void*, float)
{
    if (opcode == audioMasterVersion) return kVstVersion;
    auto* model = effect != nullptr ? static_cast<ZindraEditorModel*>(effect->user) : nullptr;
    const int control = model != nullptr ? model->controlAt(index) : -1;
    if (control < 0) return 0;
    switch (opcode)
    {
    case audioMasterBeginEdit:
        model->mListener.gestureBegan(control);
        return 1;
    case audioMasterAutomate:
        // The value is read back from the model in display units; the float passed with the call
        // is ignored.
        model->mListener.valueEdited(control, model->value(control));
        return 1;
    case audioMasterEndEdit:
        model->mListener.gestureEnded(control);
        return 1;
    default:
        return 0;
    }
}

int ZindraEditorModel::indexOf(int control) const
{
    return control >= 0 && control < controlCount() ? mIndexOf[size_t(control)] : -1;
}

int ZindraEditorModel::controlAt(int index) const
{
    return index >= 0 && index < getParameterCount() ? mControlAt[size_t(index)] : -1;
}

// Outside the table the answer is 0; a control in the table without a parameter gives its row's
// default.
double ZindraEditorModel::value(int control) const
{
    if (control < 0 || control >= controlCount()) return 0.0;
    const ZindraParamInfo& row = mTable[size_t(control)];
    const int index = indexOf(control);
    const KEffectParameter* parameter = getParameterObject(index);
    const KParamSlot* slot = getParameterStorage(index);
    if (parameter == nullptr || slot == nullptr) return row.mDefault;
    return valueOfNormalised(row, *parameter, parameter->getNormalised(slot));
}

// The value is normalised and narrowed to float on the way in, so value() may read back slightly
// different.
void ZindraEditorModel::setHostValue(int control, double value)
{
    const int index = indexOf(control);
    const KEffectParameter* parameter = getParameterObject(index);
    if (parameter == nullptr) return;
    // Through the VST-style entry, which stores without telling the host.
    setParameter(VstInt32(index), float(parameter->toNormalised(value)));
}

ZindraValues ZindraEditorModel::values() const
{
    ZindraValues v{};
    for (int c = 0; c < controlCount(); ++c)
        v[size_t(c)] = value(c);
    return v;
}

void ZindraEditorModel::editorOpened()
{
    KEffect::editorOpened();
    // This only posts a request and blanks the graph; the audio thread starts recording when it
    // next processes.
    mShown->setGraphEnabled(true);
}

void ZindraEditorModel::editorClosed()
{
    KEffect::editorClosed();
    mShown->setGraphEnabled(false);
}

void ZindraEditorModel::executeCommand(int commandId, bool, bool)
{
    if (commandId == kSelectScaleCommand) openEditorMenu(commandId);
}

bool ZindraEditorModel::getMenuChoice(int commandId, char* first, int firstSize, char* second,
                                      int secondSize)
{
    return commandId == kSelectScaleCommand &&
           ZindraScaleMenu::choiceOf(noteSwitches(), first, firstSize, second, secondSize);
}

void ZindraEditorModel::menuChosen(int commandId, const char* first, const char* second)
{
    if (commandId == kSelectScaleCommand)
        ZindraScaleMenu::chosen(*this, noteSwitches(), first, second);
}

void ZindraEditorModel::getInfoVariable(char* out, int outSize, const char* name)
{
    if (out != nullptr && outSize >= 1 && name != nullptr && std::strcmp(name, "Scale") == 0)
    {
        ZindraScales::nameOf(noteSwitches(), out, size_t(outSize), ZindraScales::Sharp::kSign);
        return;
    }
    KEffect::getInfoVariable(out, outSize, name);
}

void ZindraEditorModel::parameterChanged(int index)
{
    // A control with a partner stays on its side of it: the one just written
    // wins and the partner follows (the tracker's range stays ordered).
    const int control = controlAt(index);
    // Without a partner, other is -1, which indexOf() maps to -1, so the same test below covers a
    // missing partner and one that is not carried.
    const int other = control >= 0 ? partnerOf(mTable, control) : -1;
    const int partner = indexOf(other);
    if (partner < 0) return;
    const double written = value(control);
    const double moved = partnerAfterWrite(mTable[size_t(control)], written, value(other));
    if (moved == value(other)) return;
    // Written straight to the slot, so no Listener call is made here;
    // ZindraEditorHost::valueEdited() compares the partner with the host's value and sends it. The
    // slot's text needs its own refresh.
    getParameterObject(partner)->setValue(mBank.getSlot(0, partner), moved);
    mBank.refreshText(0, partner);
}

ZindraScales::Switches ZindraEditorModel::noteSwitches() const
{
    ZindraScales::Switches switches{};
    // Relies on the note controls being numbered consecutively from kNote00.
    for (int k = 0; k < ZindraScales::kNumKeys; ++k)
        switches[size_t(k)] = value(kNote00 + k) >= 0.5;
    return switches;
}

std::unique_ptr<const ZindraEditorData> ZindraEditorModel::makeEditorData() const
{
    return std::make_unique<ModelData>(*this);
}

} // namespace Kovra
