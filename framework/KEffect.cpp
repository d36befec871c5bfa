/*
 * Turns the host's plug-in calls into calls on a double-precision processing routine and a bank of
 * programs. Float blocks are widened into a scratch, processed in slices and narrowed back, while
 * double blocks are handed on as they come. Channel counts are kept in atomics, stored when an
 * arrangement is accepted and loaded once per block. A parameter write goes to the current
 * program's slot, then its text is refreshed, then parameterChanged() and applyParameters() run;
 * host, editor and text entry all keep that order. Loading a chunk also ends in applyParameters().
 */
#include "framework/KEffect.h"

#include "framework/KEffectEditor.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Kovra
{

namespace
{
// Copies at most maxLength characters of text into out and terminates it.
void copyBounded(char* out, const char* text, int maxLength)
{
    // A null text leaves n at 0, so out becomes an empty string. The terminator comes on top of
    // maxLength: with 3, "Gain" is stored as "Gai" in four bytes.
    int n = 0;
    if (text != nullptr)
        while (n < maxLength && text[n] != '\0')
        {
            out[n] = text[n];
            ++n;
        }
    out[n] = '\0';
}

// A null arrangement counts as no channels.
int channelsOf(const VstSpeakerArrangement* arrangement)
{
    return arrangement != nullptr ? arrangement->numChannels : 0;
}

// The channels a block can use: what the arrangement says, but never more
// than the host's channel arrays hold (the record's count).
int usableChannels(int arranged, int announced)
{
    // An arrangement of 6 with 2 announced gives 2. Raising a negative announced count to 0 keeps
    // the clamp's upper bound from falling below its lower one, which std::clamp requires.
    return std::clamp(arranged, 0, std::max(announced, 0));
}

// Whether a block of this shape fits the scratch's 32-bit count at all.
bool describable(int numInputs, int numOutputs, int frames)
{
    // The sum and product are formed in 64 bits, so the test itself cannot wrap. With 2 inputs and
    // 2 outputs the longest block that passes is 536870911 frames.
    return (int64_t(numInputs) + numOutputs) * frames <= std::numeric_limits<int32_t>::max();
}

void writeSilence(float** outputs, int numOutputs, int frames)
{
    if (outputs == nullptr) return;
    for (int c = 0; c < numOutputs; ++c)
        if (outputs[c] != nullptr) std::fill(outputs[c], outputs[c] + frames, 0.0f);
}
} // namespace

KEffect::KEffect(audioMasterCallback host, int programCount, int parameterCount, int inputCount,
                 int outputCount)
    : AudioEffectX(host, programCount, parameterCount)
{
    setNumInputs(inputCount);
    setNumOutputs(outputCount);
    // Both records belong to the effect until the destructor gives them back.
    allocateArrangement(&mInputArrangement, inputCount);
    allocateArrangement(&mOutputArrangement, outputCount);
    // Processing reads these counts instead of the arrangement records, which
    // setSpeakerArrangement() may be rewriting meanwhile.
    mInputChannels.store(channelsOf(mInputArrangement));
    mOutputChannels.store(channelsOf(mOutputArrangement));
    // The channel pointer arrays, so that the first block does not allocate.
    mBuffers.reserve(std::max(inputCount, 0), std::max(outputCount, 0), 0);
}

KEffect::~KEffect()
{
    // The editor goes first, while the effect it refers to is still whole.
    delete editor;
    // The base class destructor deletes an editor that is not null, so a pointer left here would
    // be freed twice.
    editor = nullptr;
    deallocateArrangement(&mInputArrangement);
    deallocateArrangement(&mOutputArrangement);
}

// ---- Processing --------------------------------------------------------------

void KEffect::suspend()
{
    resetProcessing();
}

void KEffect::resume()
{
    // Resetting again before the base class resumes means that a resume without a suspend before
    // it also starts from the reset state.
    resetProcessing();
    AudioEffectX::resume();
}

void KEffect::setBlockSize(VstInt32 size)
{
    AudioEffectX::setBlockSize(size);
    // Blocks of any size then never allocate on the audio thread: they are
    // converted in slices no longer than the scratch.
    const int frames = std::min(size, kSliceFrames);
    // A size of 0 or less, or one whose samples cannot be counted, reserves nothing;
    // processFloat() still prepares the scratch for the block it gets.
    if (frames > 0 && describable(cEffect.numInputs, cEffect.numOutputs, frames))
        mBuffers.reserve(std::max(cEffect.numInputs, 0), std::max(cEffect.numOutputs, 0), frames);
}

void KEffect::processReplacing(float** inputs, float** outputs, VstInt32 frames)
{
    // Both counts are fixed here for the whole block, so a new arrangement takes effect with a
    // later block and not between two slices.
    processFloat(inputs, usableChannels(mInputChannels.load(), cEffect.numInputs), outputs,
                 usableChannels(mOutputChannels.load(), cEffect.numOutputs), frames);
}

void KEffect::processDoubleReplacing(double** inputs, double** outputs, VstInt32 frames)
{
    const int numInputs = usableChannels(mInputChannels.load(), cEffect.numInputs);
    const int numOutputs = usableChannels(mOutputChannels.load(), cEffect.numOutputs);
    if (frames < 0) return;
    // An empty block may come with null arrays and still reaches processDouble(). With frames to
    // process, a null array is accepted only on a side that has no channels.
    if (frames > 0 &&
        ((numInputs > 0 && inputs == nullptr) || (numOutputs > 0 && outputs == nullptr)))
        return;
    // The host's own buffers are passed on whole, so this path needs neither the scratch nor
    // slices.
    processDouble(inputs, numInputs, outputs, numOutputs, frames);
}

void KEffect::processFloat(float** inputs, int numInputs, float** outputs, int numOutputs,
                           int frames)
{
    // Blocks refused here or by the two checks below leave the outputs as they were; only a
    // scratch that cannot be prepared writes silence.
    if (frames < 0 || numInputs < 0 || numOutputs < 0) return;
    if (frames > 0 &&
        ((numInputs > 0 && inputs == nullptr) || (numOutputs > 0 && outputs == nullptr)))
        return;
    // A block whose samples a 32-bit count cannot hold is no block a host
    // can have.
    if (!describable(numInputs, numOutputs, frames)) return;
    const int slice = std::min(frames, kSliceFrames);
    // Preparing before the loop means a failure is noticed before any output is written, so a
    // block is not left half processed.
    if (!mBuffers.prepare(numInputs, numOutputs, slice))
    {
        // No memory for the scratch: the block passes as silence.
        writeSilence(outputs, numOutputs, frames);
        return;
    }
    // The block in slices of the scratch's length (an empty block is one
    // empty slice); processing carries its state from one slice to the
    // next, so the output is that of one piece.
    int done = 0;
    do
    {
        // If the slice were 256 and the block 600 frames, the passes would take 256, 256 and 88,
        // and only the last would set the scratch to a new length.
        const int n = std::min(slice, frames - done);
        if (n != mBuffers.mFrames)
            mBuffers.prepare(numInputs, numOutputs, n); // the shorter last one
        // All inputs of the slice are copied before any output is written, and outputs are written
        // only inside the same slice. A host may therefore pass the same buffers for both without
        // later input being overwritten.
        for (int c = 0; c < numInputs; ++c)
        {
            const float* in = inputs[c] + done;
            double* scratch = mBuffers.mInputs[c];
            for (int i = 0; i < n; ++i)
                scratch[i] = double(in[i]);
        }
        // The scratch pointers already start at the slice, so only the host's pointers are moved
        // on by done.
        processDouble(mBuffers.mInputs, numInputs, mBuffers.mOutputs, numOutputs, n);
        for (int c = 0; c < numOutputs; ++c)
        {
            const double* scratch = mBuffers.mOutputs[c];
            float* out = outputs[c] + done;
            for (int i = 0; i < n; ++i)
                out[i] = float(scratch[i]);
        }
        done += n;
    } while (done < frames);
}

// Stereo into mono is averaged, so 0.5 and 0.3 give 0.4. A mono source on a stereo output puts
// left on both sides. With a mono output outRight is not touched and may be null.
void KEffect::writeOutputs(bool stereoSource, bool stereoOutput, double* outLeft, double* outRight,
                           double left, double right)
{
    *outLeft = (stereoSource && !stereoOutput) ? (left + right) * 0.5 : left;
    if (stereoOutput) *outRight = stereoSource ? right : left;
}

// ---- Parameters ----------------------------------------------------------------

const KEffectParameter* KEffect::getParameterObject(int index) const
{
    // Callers rely on the null returned here as their range check for the index.
    if (index < 0 || index >= mParameters.count()) return nullptr;
    return mParameters.get(index);
}

int KEffect::findParameter(const char* id) const
{
    return mBank.findParameter(id);
}

// std::atomic_ref needs an object that is not const, hence the cast; the value is only loaded. It
// pairs with the atomic store in setProgram().
int KEffect::getCurrentProgram() const
{
    // The host may switch programs from another thread while the editor reads.
    return std::atomic_ref<VstInt32>(const_cast<VstInt32&>(curProgram)).load();
}

KParamSlot* KEffect::getParameterStorage(int index)
{
    // The slot may be null, and the callers test it before use.
    return mBank.getSlot(getCurrentProgram(), index);
}

const KParamSlot* KEffect::getParameterStorage(int index) const
{
    return mBank.getSlot(getCurrentProgram(), index);
}

bool KEffect::storeParameter(int index, double normalised)
{
    const KEffectParameter* parameter = getParameterObject(index);
    // The program is read once, so the slot written and the text refreshed belong to the same
    // program even if the host switches in between.
    const int program = getCurrentProgram();
    KParamSlot* slot = mBank.getSlot(program, index);
    // Nothing has been changed yet at this point, so false means that no value, text or
    // notification went out.
    if (parameter == nullptr || slot == nullptr) return false;
    parameter->setNormalised(slot, normalised);
    mBank.refreshText(program, index);
    parameterChanged(index);
    applyParameters();
    return true;
}

void KEffect::setParameter(VstInt32 index, float value)
{
    // The host is not notified of a change it made itself; only setParameterFromEditor() reports
    // back.
    storeParameter(index, double(value));
}

float KEffect::getParameter(VstInt32 index)
{
    // Hosts draw automation, undo and save from this number: always finite
    // and inside 0 ... 1, whatever the slot holds.
    const KParamSlot* slot = getParameterStorage(index);
    const KEffectParameter* parameter = getParameterObject(index);
    if (parameter == nullptr || slot == nullptr) return 0.0f;
    return float(parameter->getHostNormalised(slot));
}

void KEffect::writeParameter(int index, double normalised)
{
    storeParameter(index, normalised);
}

void KEffect::setParameterFromEditor(int index, double normalised)
{
    // The host hears of the edit only after it has been stored, and not at all when the index was
    // refused.
    if (storeParameter(index, normalised)) notifyHostOfParameter(index);
}

void KEffect::notifyHostOfParameter(int index)
{
    if (audioMaster == nullptr || getParameterObject(index) == nullptr) return;
    // The value is read back from the slot through getParameter(), so the host gets what was
    // stored, within its 0 ... 1 range, and not what the editor asked for.
    audioMaster(&cEffect, audioMasterAutomate, index, 0, nullptr, getParameter(index));
}

bool KEffect::string2parameter(VstInt32 index, const char* text)
{
    const KEffectParameter* parameter = getParameterObject(index);
    // As in storeParameter(), one reading of the program serves both the slot and the text
    // refresh.
    const int program = getCurrentProgram();
    KParamSlot* slot = mBank.getSlot(program, index);
    if (parameter == nullptr || slot == nullptr) return false;
    const bool ok = parameter->canSetFromText();
    // A null text asks whether text entry works at all.
    if (text == nullptr || !ok) return ok;
    parameter->setFromText(slot, text);
    mBank.refreshText(program, index);
    parameterChanged(index);
    applyParameters();
    return ok;
}

void KEffect::getParameterName(VstInt32 index, char* text)
{
    if (text == nullptr) return;
    const KEffectParameter* parameter = getParameterObject(index);
    // An unknown index gives an empty name. The host's buffer must hold kHostNameLength characters
    // and the terminator.
    copyBounded(text, parameter != nullptr ? parameter->getName() : nullptr, kHostNameLength);
}

void KEffect::getParameterLabel(VstInt32 index, char* text)
{
    if (text == nullptr) return;
    const KEffectParameter* parameter = getParameterObject(index);
    copyBounded(text, parameter != nullptr ? parameter->mUnit : nullptr, kHostNameLength);
}

void KEffect::getParameterDisplay(VstInt32 index, char* text)
{
    if (text == nullptr) return;
    // The text is built in a local buffer first, because the host's may be shorter than the bank's
    // texts.
    char display[ProgramBank::kTextSize];
    mBank.getText(getCurrentProgram(), index, display, sizeof(display));
    const int length = int(std::strlen(display));
    // The comparison is strict because the terminator needs a byte as well: a size of 8 takes at
    // most 7 characters unshortened.
    if (length < mHostDisplaySize)
    {
        std::memcpy(text, display, size_t(length) + 1);
        return;
    }
    // Too long for the host's buffer: as much as fits with "..." after it.
    const int kept = mHostDisplaySize - 4;
    // With a size of 8, "-12.3456" keeps its first 4 characters and becomes "-12....", which fills
    // the 8 bytes with its terminator.
    std::memcpy(text, display, size_t(kept));
    std::memcpy(text + kept, "...", 4);
}

void KEffect::setHostDisplaySize(int bytes)
{
    // The lower bound of 4 is what "..." and its terminator take up. Anything smaller would make
    // the kept length in getParameterDisplay() negative.
    mHostDisplaySize = std::clamp(bytes, 4, int(kHostDisplaySize));
}

void KEffect::getParameterText(int index, char* out, int outSize, bool withUnit) const
{
    if (out == nullptr || outSize < 1) return;
    if (withUnit)
        mBank.getUnitText(getCurrentProgram(), index, out, outSize);
    else
        mBank.getText(getCurrentProgram(), index, out, outSize);
}

// ---- Programs and state -------------------------------------------------------

void KEffect::setProgram(VstInt32 program)
{
    // The number has to be valid for both the host's program count and the bank; otherwise the
    // current program stays selected.
    if (program >= 0 && program < numPrograms && mBank.isProgram(program))
        std::atomic_ref<VstInt32>(curProgram).store(program);
    // This also runs after a refused number and then applies the unchanged program again.
    applyParameters();
}

VstInt32 KEffect::getProgram()
{
    return getCurrentProgram();
}

void KEffect::setProgramName(const char* name)
{
    mBank.setProgramName(getCurrentProgram(), name);
}

void KEffect::getProgramName(char* text)
{
    if (text != nullptr) mBank.getProgramName(getCurrentProgram(), text, kHostProgramNameSize);
}

bool KEffect::getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text)
{
    if (text == nullptr) return false;
    // The category plays no part, and the name is read without switching to that program.
    return mBank.getProgramName(index, text, kHostProgramNameSize);
}

bool KEffect::copyProgram(int destination)
{
    return mBank.copyProgram(getCurrentProgram(), destination);
}

void KEffect::loadPresets(const char* resourceName)
{
    mBank.loadPresets(resourceName);
    // Every program was open to change, so programLoaded() runs for each one and not just for the
    // current one.
    for (int p = 0; p < mBank.getNumPrograms(); ++p)
        programLoaded(p);
}

VstInt32 KEffect::getChunk(void** data, bool isPreset)
{
    if (data == nullptr) return 0;
    return mBank.getChunk(data, isPreset, getCurrentProgram());
}

VstInt32 KEffect::setChunk(void* data, VstInt32 byteSize, bool isPreset)
{
    // Reading the program once makes sure that the one the bank fills is also the one
    // programLoaded() is told about.
    const int program = getCurrentProgram();
    const int taken = mBank.setChunk(data, byteSize, isPreset, program);
    // When the bank takes nothing, no program is announced and no parameters are applied.
    if (taken == 0) return 0;
    if (isPreset)
        programLoaded(program);
    else
        for (int p = 0; p < mBank.getNumPrograms(); ++p)
            programLoaded(p);
    // The texts follow the programLoaded() calls, so a value changed by such a call is shown as it
    // ended up. The parameters are then applied once for the whole load.
    mBank.refreshTexts();
    applyParameters();
    return taken;
}

// ---- Host queries -------------------------------------------------------------

AEffect* KEffect::getAeffect()
{
    // The version is filled in on request because a virtual call from the constructor would not
    // reach a derived class's override.
    cEffect.version = getVendorVersion();
    return &cEffect;
}

bool KEffect::setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output)
{
    if (input == nullptr || output == nullptr) return false;
    // Both sides are checked before either is changed, so a refusal leaves the previous
    // arrangement and counts in force.
    if (!supportsChannels(input->numChannels, output->numChannels)) return false;
    matchArrangement(&mInputArrangement, input);
    matchArrangement(&mOutputArrangement, output);
    // The counts come from the effect's own records after matching, not from the host's.
    mInputChannels.store(channelsOf(mInputArrangement));
    mOutputChannels.store(channelsOf(mOutputArrangement));
    return true;
}

bool KEffect::getSpeakerArrangement(VstSpeakerArrangement** input, VstSpeakerArrangement** output)
{
    // The host receives pointers to the effect's own records, which the effect keeps and frees
    // itself.
    if (input == nullptr || output == nullptr) return false;
    *input = mInputArrangement;
    *output = mOutputArrangement;
    return true;
}

bool KEffect::setBypass(bool onOff)
{
    // The canDo() below answers 0 for this text, so bypass is refused unless a derived class
    // overrides it to return 1.
    const bool accepted = canDo("bypass") == 1;
    if (accepted) mBypassed.store(onOff);
    return accepted;
}

bool KEffect::getEffectName(char* text)
{
    const char* name = getPlugName();
    if (text == nullptr || name == nullptr) return false;
    // One byte of the size is held back for the terminator that copyBounded() adds.
    copyBounded(text, name, kEffectNameSize - 1);
    return true;
}

bool KEffect::getVendorString(char* text)
{
    const char* vendor = getPlugVendor();
    if (text == nullptr || vendor == nullptr) return false;
    copyBounded(text, vendor, kVendorTextSize - 1);
    return true;
}

bool KEffect::getProductString(char* text)
{
    const char* product = getPlugProduct();
    if (text == nullptr || product == nullptr) return false;
    copyBounded(text, product, kVendorTextSize - 1);
    return true;
}

VstInt32 KEffect::canDo(const char* text)
{
    // The answers are 1 for yes, -1 for no and 0 for not known.
    if (text == nullptr) return 0;
    // The channel configurations hosts ask about, answered from supportsChannels.
    static const struct
    {
        const char* text;
        int inputs;
        int outputs;
    } kConfigurations[] = {{"1in1out", 1, 1}, {"1in2out", 1, 2}, {"2in1out", 2, 1},
                           {"2in2out", 2, 2}, {"2in4out", 2, 4}, {"4in2out", 4, 2},
                           {"4in4out", 4, 4}, {"4in8out", 4, 8}, {"8in4out", 8, 4},
                           {"8in8out", 8, 8}};
    // Only the listed texts get a yes or no. One such as "1in4out" falls through to 0, even if
    // supportsChannels() would accept it.
    for (const auto& configuration : kConfigurations)
        if (std::strcmp(text, configuration.text) == 0)
            return supportsChannels(configuration.inputs, configuration.outputs) ? 1 : -1;
    // This query is answered with its own constant in place of 1, and with -1 when the effect has
    // no editor.
    if (std::strcmp(text, "hasCockosViewAsConfig") == 0)
        return editor != nullptr ? VstInt32(kCockosViewAnswer) : -1;
    // "midiProgramNames", "conformsToWindowRules", "bypass" and every other
    // text: no answer.
    return 0;
}

// ---- Editor ---------------------------------------------------------------------

void KEffect::updateEditor()
{
    if (!mEditorOpen.load() || editor == nullptr) return;
    // The editor is held as the base class type, so one of another kind is skipped here.
    if (auto* target = dynamic_cast<KEffectEditor*>(editor)) target->refresh();
}

bool KEffect::openEditorMenu(int commandId)
{
    if (!mEditorOpen.load() || editor == nullptr) return false;
    auto* target = dynamic_cast<KEffectEditor*>(editor);
    // False covers a closed editor, one of another type and a menu that did not open.
    return target != nullptr && target->openMenu(commandId);
}

void* KEffect::findFeature(const char* name, const char* tag) const
{
    for (int i = 0; i < mFeatures.count(); ++i)
    {
        const KEffectFeature* feature = mFeatures.get(i);
        // The first feature with the name decides: if it has no value for the tag, later features
        // of the same name are not tried.
        if (feature != nullptr && feature->isName(name)) return feature->getValue(tag);
    }
    return nullptr;
}

} // namespace Kovra
