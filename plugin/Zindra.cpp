#include "plugin/Zindra.h"

#include "framework/KEffectCommand.h"
#include "framework/KEffectParameter.h"
#include "plugin/ZindraScaleMenu.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace Kovra
{

namespace
{

using namespace ZindraParam;

} // namespace

Zindra::Zindra(audioMasterCallback host)
    : KEffect(host, kNumPrograms, kNumParams, kNumInputs, kNumOutputs)
{
    setUniqueID(kUniqueId);
    canProcessReplacing(true);
    canDoubleReplacing(true);
    setHostDisplaySize(kDisplayBytes);

    createParameters();
    mBank.initialise(kNumPrograms, &mParameters);
    loadPresets(kZindraPresetResource);
    mCommands.add(new KEffectCommand("SelectScale", kSelectScaleCommand));

    // A host without an answer leaves the default rate of 44.1 kHz.
    updateSampleRate();
    setSampleRate(sampleRate);
}

Zindra::~Zindra()
{
    // An open editor's gestures end while the effect can still answer them.
    if (editor != nullptr) editor->close();
}

void Zindra::close()
{
    if (editor != nullptr) editor->close();
}

void Zindra::createParameters()
{
    // The rows the VST module carries are the table's first 25, so a
    // parameter's index is its row's.
    for (const ZindraParamInfo& info : kZindraParams)
        if (info.carriedBy(ZindraFormat::kVst)) mParameters.add(createZindraParameter(info));
}

// ---- Host operations ----------------------------------------------------------

VstIntPtr Zindra::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    if (opcode == effCanBeAutomated)
    {
        // Hosts name the parameter in `index`; Audacity names it in `value`
        // and leaves `index` at 0. A value other than 0 with index 0 can only
        // be that.
        const VstIntPtr parameter = (index == 0 && value != 0) ? value : VstIntPtr(index);
        return parameter >= 0 && parameter < numParams &&
                       canParameterBeAutomated(static_cast<VstInt32>(parameter))
                   ? 1
                   : 0;
    }
    return KEffect::dispatcher(opcode, index, value, ptr, opt);
}

void Zindra::setSampleRate(float newSampleRate)
{
    std::lock_guard<std::mutex> lock(mRateChange);
    const double fs = double(newSampleRate);
    if (ZindraProcessor::isSupportedRate(fs)) // false for NaN
        mGoodSampleRate = fs;
    else if (mRateSet)
    {
        // Refused: the engine keeps running at the last good rate, and that
        // is the rate the effect reports.
        sampleRate = float(mGoodSampleRate);
        return;
    }
    // (A refused first rate starts the engine at the default rate.)
    KEffect::setSampleRate(float(mGoodSampleRate));
    mPublishedRate.store(float(mGoodSampleRate), std::memory_order_relaxed);
    mCore.setSampleRate(mGoodSampleRate);
    mRateSet = true;
    setInitialDelay(mCore.latency());
    resetProcessing();
}

VstInt32 Zindra::processEvents(VstEvents* events)
{
    // The queue is the audio thread's; a host thread adopting a rate change
    // or reset at this moment drops the events (the reset would anyway). A
    // null list and a negative count leave the queue empty.
    if (!mCore.beginEvents()) return 1;
    MidiQueue& queue = mCore.midi();
    queue.clear();
    if (events != nullptr) takeEvents(events, queue);
    mCore.endEvents();
    return 1;
}

void Zindra::takeEvents(const VstEvents* events, MidiQueue& queue)
{
    // The list runs on past the two entries the record declares.
    VstEvent* const* list = events->events;
    for (VstInt32 i = 0; i < events->numEvents; ++i)
    {
        const VstEvent* event = list[i];
        if (event == nullptr || event->type != kVstMidiType) continue;
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
        if (!queue.push(midi->deltaFrames, static_cast<uint8_t>(midi->midiData[0]),
                        static_cast<uint8_t>(midi->midiData[1]),
                        static_cast<uint8_t>(midi->midiData[2])))
            break;
    }
}

bool Zindra::canParameterBeAutomated(VstInt32 index)
{
    return index >= 0 && index < kNumParams;
}

bool Zindra::setBypass(bool onOff)
{
    const bool accepted = KEffect::setBypass(onOff);
    mCore.engine().setBypass(isBypassed());
    return accepted;
}

VstInt32 Zindra::canDo(const char* text)
{
    if (text == nullptr) return 0;
    static const struct
    {
        const char* text;
        VstInt32 answer;
    } kAnswers[] = {
        {"bypass", 1},
        {"receiveVstEvents", 1},
        {"receiveVstMidiEvent", 1},
        {"plugAsChannelInsert", 1},
        {"plugAsSend", 1},
        {"mixDryWet", 1},
        {"sendVstEvents", -1},
        {"sendVstMidiEvent", -1},
        {"sendVstTimeInfo", -1},
        {"receiveVstTimeInfo", -1},
        {"offline", -1},
        {"midiProgramNames", -1},
    };
    for (const auto& entry : kAnswers)
        if (std::strcmp(text, entry.text) == 0) return entry.answer;
    return KEffect::canDo(text);
}

// ---- Product hooks ------------------------------------------------------------

void Zindra::onMidiEvent(const VstMidiEvent* event)
{
    if (event == nullptr) return;
    mCore.engine().midiEvent(static_cast<uint8_t>(event->midiData[0]),
                             static_cast<uint8_t>(event->midiData[1]),
                             static_cast<uint8_t>(event->midiData[2]));
}

void Zindra::editorOpened()
{
    KEffect::editorOpened();
    (mShownEngine != nullptr ? *mShownEngine : mCore.engine()).setGraphEnabled(true);
}

void Zindra::editorClosed()
{
    KEffect::editorClosed();
    (mShownEngine != nullptr ? *mShownEngine : mCore.engine()).setGraphEnabled(false);
}

void Zindra::executeCommand(int commandId, bool, bool)
{
    if (commandId == kSelectScaleCommand) openEditorMenu(commandId);
}

bool Zindra::getMenuChoice(int commandId, char* first, int firstSize, char* second, int secondSize)
{
    return commandId == kSelectScaleCommand &&
           ZindraScaleMenu::choiceOf(noteSwitches(), first, firstSize, second, secondSize);
}

void Zindra::menuChosen(int commandId, const char* first, const char* second)
{
    if (commandId == kSelectScaleCommand)
        ZindraScaleMenu::chosen(*this, noteSwitches(), first, second);
}

void Zindra::getInfoVariable(char* out, int outSize, const char* name)
{
    if (out != nullptr && outSize >= 1 && name != nullptr && std::strcmp(name, "Scale") == 0)
    {
        ZindraScales::nameOf(noteSwitches(), out, size_t(outSize), ZindraScales::Sharp::kSign);
        return;
    }
    KEffect::getInfoVariable(out, outSize, name);
}

void Zindra::selectScale(const ZindraScales::Choice& choice)
{
    ZindraScaleMenu::select(*this, noteSwitches(), choice);
}

void Zindra::resetProcessing()
{
    mCore.reset();
    applyParameters();
}

bool Zindra::supportsChannels(int numInputs, int numOutputs)
{
    return numInputs >= 1 && numInputs <= 2 && numOutputs >= 1 && numOutputs <= 2;
}

void Zindra::applyParameters()
{
    // Two threads may apply at once (the host automating, perhaps from its
    // audio thread, while the editor drags), and the record built from the
    // older values could be posted last. Every caller therefore counts itself
    // in before it reads the program. A caller whose post finds another one
    // under way leaves at once, never waiting; the poster under way sees the
    // new count when it finishes and posts again from the newest values. So
    // the last record the engine adopts is always built from them.
    uint64_t ticket = mApplyCount.fetch_add(1, std::memory_order_seq_cst) + 1;
    for (;;)
    {
        if (!mCore.engine().postSettings(currentSettings())) break;
        const uint64_t latest = mApplyCount.load(std::memory_order_seq_cst);
        if (latest == ticket) break;
        ticket = latest;
    }
    updateEditor();
}

void Zindra::parameterChanged(int index)
{
    // The tracker's range stays ordered (the partner rule): raising the
    // lower limit above the upper one raises the upper one with it, and the
    // other way round.
    const int partner = partnerOf(kZindraParams, index);
    if (partner < 0) return;
    const int program = getCurrentProgram();
    const double written = effectiveValue(program, index);
    const double other = effectiveValue(program, partner);
    const double moved = partnerAfterWrite(kZindraParams[index], written, other);
    if (moved == other) return;
    const KEffectParameter* parameter = getParameterObject(partner);
    parameter->setValue(mBank.getSlot(program, partner), moved);
    mBank.refreshText(program, partner);
    // Both limits now hold the same whole number of hertz, so the partner
    // finds nothing to move.
    parameterChanged(partner);
    applyParameters();
}

void Zindra::programLoaded(int program)
{
    // A chunk writes its values in parameter order, so each pair ends as if
    // its upper control had been written last: a Max Freq below Min Freq
    // takes Min Freq down with it, as that single write does. A host that
    // reads every value and writes them back, in any order, then changes
    // nothing.
    for (int upper = 0; upper < kNumParams; ++upper)
    {
        const int lower = partnerOf(kZindraParams, upper);
        if (lower < 0 || kZindraParams[upper].mPartner.mLower) continue;
        const double low = effectiveValue(program, lower);
        const double moved =
            partnerAfterWrite(kZindraParams[upper], effectiveValue(program, upper), low);
        if (moved == low) continue;
        getParameterObject(lower)->setValue(mBank.getSlot(program, lower), moved);
        mBank.refreshText(program, lower);
    }
}

// ---- Processing ---------------------------------------------------------------

template <typename Sample>
void Zindra::processSamples(Sample* const* inputs, int numInputs, Sample* const* outputs,
                            int numOutputs, int frames)
{
    const int32_t columns = mCore.engine().pitchHistory().columnCount();
    mCore.process(inputs, numInputs, outputs, numOutputs, frames);
    // A block that completed a column of the pitch graph asks for one redraw.
    if (mCore.engine().pitchHistory().columnCount() != columns) updateEditor();
}

void Zindra::processFloat(float** inputs, int numInputs, float** outputs, int numOutputs,
                          int frames)
{
    processSamples(inputs, numInputs, outputs, numOutputs, frames);
}

void Zindra::processDouble(double** inputs, int numInputs, double** outputs, int numOutputs,
                           int frames)
{
    processSamples(inputs, numInputs, outputs, numOutputs, frames);
}

// ---- Read by the editor -------------------------------------------------------

double Zindra::effectiveValue(int program, int index) const
{
    const KEffectParameter* parameter = getParameterObject(index);
    const KParamSlot* slot = mBank.getSlot(program, index);
    if (parameter == nullptr || slot == nullptr) return 0.0;
    return valueOfNormalised(index, *parameter, parameter->getNormalised(slot));
}

double Zindra::effectiveValue(int index) const
{
    return effectiveValue(getCurrentProgram(), index);
}

EngineSettings Zindra::settingsOf(int program) const
{
    // The controls the VST module does not carry rest at their defaults,
    // except that its sound is the Classic detection.
    ZindraValues values{};
    for (int i = 0; i < int(std::size(kZindraParams)); ++i)
        values[size_t(i)] = kZindraParams[i].carriedBy(ZindraFormat::kVst)
                                ? effectiveValue(program, i)
                                : kZindraParams[i].mDefault;
    values[ZindraControl::kDetection] = double(DetectionMode::Classic);
    return settingsFromValues(values);
}

EngineSettings Zindra::currentSettings() const
{
    return settingsOf(getCurrentProgram());
}

bool Zindra::isPitchClassActive(int k) const
{
    return shownEngine().isPitchClassActive(k, currentSettings());
}

void Zindra::buildNoteMap(NoteMap& map) const
{
    shownEngine().buildNoteMap(currentSettings(), map);
}

ZindraScales::Switches Zindra::noteSwitches() const
{
    ZindraScales::Switches switches{};
    const int program = getCurrentProgram();
    for (int k = 0; k < ZindraScales::kNumKeys; ++k)
        switches[size_t(k)] = effectiveValue(program, kNote00 + k) >= 0.5;
    return switches;
}

} // namespace Kovra
