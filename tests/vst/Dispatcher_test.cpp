// The dispatcher and entry points of the host interface, seen from the host's side: every
// opcode reaches its operation with the right arguments, and unhandled ones answer 0.
#include "vst/ProbeEffect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using probe::PlainEffect;
using probe::ProbeEditor;
using probe::ProbeEffect;
using probe::RecordingHost;

namespace
{

// What a host passes in `ptr` for a case.
enum class Ptr
{
    // Stands both for operations that take no pointer and for a host that forgot its buffer, as in
    // GetChunkWithoutPointer.
    None,         // null
    Text,         // a text buffer the operation may fill
    Input,        // a fixed input text ("0.5")
    Events,       // a VstEvents list of two
    PinProps,     // a VstPinProperties record
    ParamProps,   // a VstParameterProperties record
    // Which of the two is meant depends on the opcode: effGetChunk gets the address of a pointer
    // to fill, the other rows get the data.
    Chunk,        // void** that receives the chunk / the chunk data itself
    Arrangements, // speaker arrangements (value and ptr)
    PatchInfo,    // a VstPatchChunkInfo
};

// One row of the table: the arguments of a single dispatcher call, followed by what must come of
// it. The test body turns the Ptr kind into a real address, because the buffers exist only while a
// test runs.
struct DispatchCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    VstInt32 opcode;
    VstInt32 index;
    // Not used as it stands for Ptr::Arrangements: there the test puts an address in its place.
    VstIntPtr value;
    Ptr ptr;
    float opt;
    // Compared with the whole log, so an extra call fails the case just as a missing one does.
    const char* logged; // the single log entry expected, "" for none
    VstIntPtr result;
    // May be set only for the kinds Text, PinProps and ParamProps, which have a text to look at;
    // with the others the test stops at an assertion.
    const char* textOut; // what the operation wrote into the text buffer, or null
};

// Gives each test a fresh effect with an editor and calls it only through its record, as a host
// would. The class takes parameters for the table test, but plain TEST_F tests share it; those
// must not call GetParam, which has no value there.
class DispatcherTest : public ::testing::TestWithParam<DispatchCase>
{
protected:
    void SetUp() override
    {
        // Held by a raw pointer because effClose deletes the effect, not the fixture. The flag's
        // address goes along so that the test can learn of the deletion without touching the freed
        // object.
        mEffect = new ProbeEffect(RecordingHost::callback, &mDestroyed);
        // The editor writes into the effect's own log, so entries such as "idle" and "onKeyDown 97
        // 3 1" are found in the same list, in the order of the calls. The effect owns the editor
        // from here on.
        mEffect->setEditor(new ProbeEditor(mEffect, &mEffect->mLog));
        mRecord = mEffect->getAeffect();
    }
    void TearDown() override
    {
        // Closing is what frees the effect. Without the check, a test that has already sent
        // effClose would call through a record that is gone.
        if (!mDestroyed) mRecord->dispatcher(mRecord, effClose, 0, 0, nullptr, 0.0f);
    }

    // Goes through the function pointer in the record, not through a method of the effect, so the
    // static entry and its way back to the object are tested too.
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
    {
        return mRecord->dispatcher(mRecord, opcode, index, value, ptr, opt);
    }

    // The table test requires its mCalls to be empty at the end, so no opcode listed there may
    // call back into the host.
    RecordingHost mHost;
    bool mDestroyed = false;
    // Neither this pointer nor mRecord may be used once mDestroyed is true.
    ProbeEffect* mEffect = nullptr;
    AEffect* mRecord = nullptr;
};

// Builds one argument of each kind, picks the one the row names, makes a single call and then
// compares the answer, the log and whatever the operation wrote.
TEST_P(DispatcherTest, ReachesItsOperation)
{
    const DispatchCase& c = GetParam();
    char text[256];
    // Filled with 'x' so that a text written without its terminator shows up as trailing letters.
    // The zero in the last byte keeps the comparison inside the array even then.
    std::memset(text, 'x', sizeof(text));
    text[sizeof(text) - 1] = 0;
    // The same text serves as program name, as parameter value and as canDo question, hence log
    // entries such as "setProgramName 0.5" and "canDo 0.5".
    char input[] = "0.5";
    VstMidiEvent midi[2] = {};
    // Passed as an untyped pointer and read as a VstEvents, so the order and types of the fields
    // have to match that record. The count of 2 is what "processEvents 2" in the log refers to.
    struct
    {
        VstInt32 numEvents;
        VstIntPtr reserved;
        VstEvent* events[2];
    } events{2, 0, {reinterpret_cast<VstEvent*>(&midi[0]), reinterpret_cast<VstEvent*>(&midi[1])}};
    VstPinProperties pin{};
    VstParameterProperties param{};
    void* chunk = nullptr;
    VstSpeakerArrangement in{};
    VstSpeakerArrangement out{};
    // The two channel counts differ so that swapped arguments are noticed: the log must read
    // "setSpeakerArrangement 1 2", and a mix-up would give 2 1.
    in.numChannels = 1;
    out.numChannels = 2;
    VstSpeakerArrangement* inOut = nullptr;
    VstPatchChunkInfo patch{};
    // Comes back in the log as "beginLoadBank 6" and "beginLoadProgram 6", which proves that the
    // record itself arrived.
    patch.numElements = 6;

    void* ptr = nullptr;
    // A copy, because the arrangement opcodes carry an address in this argument, known only now.
    VstIntPtr value = c.value;
    // Where the operation is expected to leave its text; stays null for the kinds that have none.
    char* written = nullptr;
    switch (c.ptr)
    {
    case Ptr::None:
        break;
    case Ptr::Text:
        ptr = text;
        written = text;
        break;
    case Ptr::Input:
        ptr = input;
        break;
    case Ptr::Events:
        ptr = &events;
        break;
    // Of the whole record only the label is compared, as the sign that the operation was given
    // this very record to fill.
    case Ptr::PinProps:
        ptr = &pin;
        written = pin.label;
        break;
    case Ptr::ParamProps:
        ptr = &param;
        written = param.label;
        break;
    case Ptr::Chunk:
        // For effSetChunk the effect is handed its own chunk, so it can tell by the address that
        // the pointer came through unchanged; the log then ends in "own".
        ptr = c.opcode == effGetChunk ? static_cast<void*>(&chunk)
                                      : static_cast<void*>(mEffect->mChunk);
        break;
    case Ptr::Arrangements:
        if (c.opcode == effSetSpeakerArrangement)
        {
            // When setting, value carries the address of the input arrangement and ptr that of the
            // output arrangement.
            value = reinterpret_cast<VstIntPtr>(&in);
            ptr = &out;
        }
        else
        {
            // When asking, both arguments are addresses of pointers to fill. One variable serves
            // for both, and it must end up pointing at the effect's arrangement.
            value = reinterpret_cast<VstIntPtr>(&inOut);
            ptr = &inOut;
        }
        break;
    case Ptr::PatchInfo:
        ptr = &patch;
        break;
    }

    EXPECT_EQ(dispatch(c.opcode, c.index, value, ptr, c.opt), c.result);
    // The message reads front(), which is allowed only on a filled log. GoogleTest evaluates it
    // just when the expectation fails, and then there is at least one entry.
    if (c.logged[0] == 0)
        EXPECT_TRUE(mEffect->mLog.empty()) << mEffect->mLog.front();
    else
        EXPECT_EQ(mEffect->mLog, std::vector<std::string>{c.logged});
    if (c.textOut != nullptr)
    {
        // Stops here if the row asks for a text from a kind that has none, which would be a
        // mistake in the table.
        ASSERT_NE(written, nullptr);
        EXPECT_STREQ(written, c.textOut);
    }
    // The result is part of the condition because GetChunkWithoutPointer also uses this opcode but
    // hands over no pointer, so chunk is still null there.
    if (c.opcode == effGetChunk && c.result != 0)
    {
        EXPECT_EQ(chunk, mEffect->mChunk);
    }
    if (c.opcode == effGetSpeakerArrangement)
    {
        // Compares addresses: the host must get the effect's own arrangement, not a copy.
        EXPECT_EQ(inOut, &mEffect->mArrangement);
    }
    EXPECT_TRUE(mHost.mCalls.empty());
}

// clang-format off
const DispatchCase kCases[] = {
    {"Open", effOpen, 0, 0, Ptr::None, 0, "open", 0, nullptr},
    {"SetProgram", effSetProgram, 0, 3, Ptr::None, 0, "setProgram 3", 0, nullptr},
    {"GetProgram", effGetProgram, 0, 0, Ptr::None, 0, "getProgram", 2, nullptr},
    {"SetProgramName", effSetProgramName, 0, 0, Ptr::Input, 0, "setProgramName 0.5", 0, nullptr},
    {"GetProgramName", effGetProgramName, 0, 0, Ptr::Text, 0, "getProgramName", 0, "getProgramName-out"},
    {"GetParamLabel", effGetParamLabel, 2, 0, Ptr::Text, 0, "getParameterLabel 2", 0, "getParameterLabel-out"},
    {"GetParamDisplay", effGetParamDisplay, 1, 0, Ptr::Text, 0, "getParameterDisplay 1", 0, "getParameterDisplay-out"},
    {"GetParamName", effGetParamName, 0, 0, Ptr::Text, 0, "getParameterName 0", 0, "getParameterName-out"},
    {"SetSampleRate", effSetSampleRate, 0, 0, Ptr::None, 48000.0f, "setSampleRate 48000", 0, nullptr},
    {"SetBlockSize", effSetBlockSize, 0, 256, Ptr::None, 0, "setBlockSize 256", 0, nullptr},
    {"MainsOff", effMainsChanged, 0, 0, Ptr::None, 0, "suspend", 0, nullptr},
    {"EditClose", effEditClose, 0, 0, Ptr::None, 0, "close", 0, nullptr},
    {"EditIdle", effEditIdle, 0, 0, Ptr::None, 0, "idle", 0, nullptr},
    {"GetChunkPreset", effGetChunk, 1, 0, Ptr::Chunk, 0, "getChunk preset", 12, nullptr},
    {"GetChunkBank", effGetChunk, 0, 0, Ptr::Chunk, 0, "getChunk bank", 12, nullptr},
    {"SetChunkBank", effSetChunk, 0, 12, Ptr::Chunk, 0, "setChunk 12 bank own", 12, nullptr},
    {"SetChunkPreset", effSetChunk, 1, 5, Ptr::Chunk, 0, "setChunk 5 preset own", 5, nullptr},
    {"ProcessEvents", effProcessEvents, 0, 0, Ptr::Events, 0, "processEvents 2", 1, nullptr},
    {"CanBeAutomated", effCanBeAutomated, 1, 0, Ptr::None, 0, "canParameterBeAutomated 1", 1, nullptr},
    {"String2Parameter", effString2Parameter, 2, 0, Ptr::Input, 0, "string2parameter 2 0.5", 1, nullptr},
    {"String2ParameterQuery", effString2Parameter, 2, 0, Ptr::None, 0, "string2parameter 2 null", 1, nullptr},
    {"GetProgramNameIndexed", effGetProgramNameIndexed, 3, 7, Ptr::Text, 0, "getProgramNameIndexed 7 3", 1, "getProgramNameIndexed-out"},
    {"GetInputProperties", effGetInputProperties, 1, 0, Ptr::PinProps, 0, "getInputProperties 1", 1, "getInputProperties-out"},
    {"GetOutputProperties", effGetOutputProperties, 0, 0, Ptr::PinProps, 0, "getOutputProperties 0", 1, "getOutputProperties-out"},
    {"GetPlugCategory", effGetPlugCategory, 0, 0, Ptr::None, 0, "getPlugCategory", kPlugCategEffect, nullptr},
    {"SetSpeakerArrangement", effSetSpeakerArrangement, 0, 0, Ptr::Arrangements, 0, "setSpeakerArrangement 1 2", 1, nullptr},
    {"GetSpeakerArrangement", effGetSpeakerArrangement, 0, 0, Ptr::Arrangements, 0, "getSpeakerArrangement", 1, nullptr},
    {"SetBypassOn", effSetBypass, 0, 1, Ptr::None, 0, "setBypass on", 1, nullptr},
    {"SetBypassOff", effSetBypass, 0, 0, Ptr::None, 0, "setBypass off", 1, nullptr},
    {"GetEffectName", effGetEffectName, 0, 0, Ptr::Text, 0, "getEffectName", 1, "getEffectName-out"},
    {"GetVendorString", effGetVendorString, 0, 0, Ptr::Text, 0, "getVendorString", 1, "getVendorString-out"},
    {"GetProductString", effGetProductString, 0, 0, Ptr::Text, 0, "getProductString", 1, "getProductString-out"},
    {"GetVendorVersion", effGetVendorVersion, 0, 0, Ptr::None, 0, "getVendorVersion", 2800, nullptr},
    {"VendorSpecific", effVendorSpecific, 4, 5, Ptr::None, 0.5f, "vendorSpecific 4 5 0.5", 77, nullptr},
    {"CanDo", effCanDo, 0, 0, Ptr::Input, 0, "canDo 0.5", -1, nullptr},
    {"GetTailSize", effGetTailSize, 0, 0, Ptr::None, 0, "getGetTailSize", 99, nullptr},
    {"GetParameterProperties", effGetParameterProperties, 2, 0, Ptr::ParamProps, 0, "getParameterProperties 2", 1, "getParameterProperties-out"},
    {"GetVstVersion", effGetVstVersion, 0, 0, Ptr::None, 0, "", 2400, nullptr},
    {"EditKeyDown", effEditKeyDown, 'a', 3, Ptr::None, 1.0f, "onKeyDown 97 3 1", 1, nullptr},
    {"EditKeyUp", effEditKeyUp, 'b', 4, Ptr::None, 2.0f, "onKeyUp 98 4 2", 1, nullptr},
    {"SetEditKnobMode", effSetEditKnobMode, 0, 2, Ptr::None, 0, "setKnobMode 2", 1, nullptr},
    {"BeginSetProgram", effBeginSetProgram, 0, 0, Ptr::None, 0, "beginSetProgram", 1, nullptr},
    {"EndSetProgram", effEndSetProgram, 0, 0, Ptr::None, 0, "endSetProgram", 1, nullptr},
    {"ShellGetNextPlugin", effShellGetNextPlugin, 0, 0, Ptr::Text, 0, "getNextShellPlugin", 0x1234, "getNextShellPlugin-out"},
    {"StartProcess", effStartProcess, 0, 0, Ptr::None, 0, "startProcess", 1, nullptr},
    {"StopProcess", effStopProcess, 0, 0, Ptr::None, 0, "stopProcess", 1, nullptr},
    {"SetTotalSampleToProcess", effSetTotalSampleToProcess, 0, 4410, Ptr::None, 0, "", 4410, nullptr},
    {"SetPanLaw", effSetPanLaw, 0, 1, Ptr::None, 0.75f, "setPanLaw 1 0.75", 1, nullptr},
    {"BeginLoadBank", effBeginLoadBank, 0, 0, Ptr::PatchInfo, 0, "beginLoadBank 6", 1, nullptr},
    {"BeginLoadProgram", effBeginLoadProgram, 0, 0, Ptr::PatchInfo, 0, "beginLoadProgram 6", -1, nullptr},
    {"SetProcessPrecision", effSetProcessPrecision, 0, kVstProcessPrecision64, Ptr::None, 0, "setProcessPrecision 1", 1, nullptr},
    {"GetNumMidiInputChannels", effGetNumMidiInputChannels, 0, 0, Ptr::None, 0, "getNumMidiInputChannels", 16, nullptr},
    {"GetNumMidiOutputChannels", effGetNumMidiOutputChannels, 0, 0, Ptr::None, 0, "getNumMidiOutputChannels", 15, nullptr},

    // Host mistakes answer 0 and reach nothing: missing buffers, indices out of range.
    {"ParamNameWithoutBuffer", effGetParamName, 0, 0, Ptr::None, 0, "", 0, nullptr},
    {"ParamDisplayIndexTooLarge", effGetParamDisplay, ProbeEffect::kParams, 0, Ptr::Text, 0, "", 0, nullptr},
    {"ParamLabelNegativeIndex", effGetParamLabel, -1, 0, Ptr::Text, 0, "", 0, nullptr},
    {"String2ParameterIndexTooLarge", effString2Parameter, 3, 0, Ptr::Input, 0, "", 0, nullptr},
    {"CanBeAutomatedNegative", effCanBeAutomated, -1, 0, Ptr::None, 0, "", 0, nullptr},
    {"ProgramNameIndexedOutOfRange", effGetProgramNameIndexed, ProbeEffect::kPrograms, 0, Ptr::Text, 0, "", 0, nullptr},
    {"GetChunkWithoutPointer", effGetChunk, 0, 0, Ptr::None, 0, "", 0, nullptr},
    {"SetChunkNegativeSize", effSetChunk, 0, -1, Ptr::Chunk, 0, "", 0, nullptr},
    {"ProcessEventsWithoutList", effProcessEvents, 0, 0, Ptr::None, 0, "", 0, nullptr},
    {"CanDoWithoutText", effCanDo, 0, 0, Ptr::None, 0, "", 0, nullptr},
    {"ProgramNameWithoutText", effSetProgramName, 0, 0, Ptr::None, 0, "", 0, nullptr},

    // Deprecated and unknown opcodes nobody handles.
    {"GetVu", effGetVu, 0, 0, Ptr::None, 0, "", 0, nullptr},
    {"EditDraw", effEditDraw, 0, 0, Ptr::None, 0, "", 0, nullptr},
    {"EditMouse", effEditMouse, 0, 0, Ptr::None, 0, "", 0, nullptr},
    {"EditTop", effEditTop, 0, 0, Ptr::None, 0, "", 0, nullptr},
    {"GetNumProgramCategories", effGetNumProgramCategories, 0, 0, Ptr::None, 0, "", 0, nullptr},
    {"CopyProgram", effCopyProgram, 1, 0, Ptr::None, 0, "", 0, nullptr},
    {"OfflineRun", effOfflineRun, 0, 0, Ptr::None, 0, "", 0, nullptr},
    {"ProcessVarIo", effProcessVarIo, 0, 0, Ptr::None, 0, "", 0, nullptr},
    {"GetMidiProgramName", effGetMidiProgramName, 0, 0, Ptr::None, 0, "", 0, nullptr},
    {"GetMidiKeyName", effGetMidiKeyName, 0, 0, Ptr::None, 0, "", 0, nullptr},
    {"KeysRequired", effKeysRequired, 0, 0, Ptr::None, 0, "", 0, nullptr},
    {"PastTheLast", effGetNumMidiOutputChannels + 1, 0, 0, Ptr::None, 0, "", 0, nullptr},
    {"Negative", -1, 0, 0, Ptr::None, 0, "", 0, nullptr},
    {"Large", 100000, 0, 0, Ptr::None, 0, "", 0, nullptr},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Opcodes, DispatcherTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DispatchCase>& entry)
                         { return std::string(entry.param.name); });

// Kept out of the table because resuming leaves two log entries and the entry for opening holds an
// address known only at run time. Suspending, in contrast, is the row MainsOff with its single
// entry.
TEST_F(DispatcherTest, MainsOnResumesAndEditorOpenGetsTheParentWindow)
{
    EXPECT_EQ(dispatch(effMainsChanged, 0, 1, nullptr, 0.0f), 0);
    // Stands in for a window handle. Only its address matters; the log must show that same number.
    int parent = 0;
    EXPECT_EQ(dispatch(effEditOpen, 0, 0, &parent, 0.0f), 1);
    const std::string opened = "open " + std::to_string(reinterpret_cast<uintptr_t>(&parent));
    // The order counts: resume first, then the question about MIDI events that resuming brings
    // with it, and the editor last.
    EXPECT_EQ(mEffect->mLog,
              (std::vector<std::string>{"resume", "canDo receiveVstMidiEvent", opened}));
    EXPECT_TRUE(mEffect->getEditor()->isOpen());
}

TEST_F(DispatcherTest, EditorRectIsTheEditorsOwn)
{
    // The opcode expects the address of a pointer and stores the editor's rectangle there, so the
    // host provides no rectangle itself.
    ERect* rect = nullptr;
    // An assertion, since the lines below follow the pointer.
    ASSERT_EQ(dispatch(effEditGetRect, 0, 0, &rect, 0.0f), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->bottom, 425);
    EXPECT_EQ(rect->right, 550);
}

// After the call only the flag in the fixture may be read, as effect and record no longer exist.
// TearDown sees the same flag and does not close again.
TEST_F(DispatcherTest, CloseClosesThenDeletesTheEffect)
{
    EXPECT_EQ(dispatch(effClose, 0, 0, nullptr, 0.0f), 1);
    EXPECT_TRUE(mDestroyed);
}

TEST_F(DispatcherTest, ProcessingEntriesReachTheObjectWithTheHostsBuffers)
{
    float f[2][4] = {};
    // Inputs and outputs use the same two channels in opposite order, in two separate pointer
    // arrays, so an entry that confused the two arguments would fail the address checks.
    float* fIn[2] = {f[0], f[1]};
    float* fOut[2] = {f[1], f[0]};
    mRecord->processReplacing(mRecord, fIn, fOut, 4);
    double d[4] = {};
    double* dIn[1] = {d};
    double* dOut[1] = {d};
    // A block of zero frames is passed on as well and is logged with its count.
    mRecord->processDoubleReplacing(mRecord, dIn, dOut, 0);
    EXPECT_EQ(mEffect->mLog,
              (std::vector<std::string>{"processReplacing 4", "processDoubleReplacing 0"}));
    // These four lines compare the pointer arrays themselves, so the entries must hand on what the
    // host gave and not build arrays of their own.
    EXPECT_EQ(mEffect->mFloatIn, fIn);
    EXPECT_EQ(mEffect->mFloatOut, fOut);
    EXPECT_EQ(mEffect->mDoubleIn, dIn);
    EXPECT_EQ(mEffect->mDoubleOut, dOut);

    // The accumulating entry of older hosts is present and leaves the buffers alone.
    ASSERT_NE(mRecord->process, nullptr);
    // This sample belongs to input 1 and output 0 at once, so adding to the output or clearing it
    // would change the 0.5.
    f[1][2] = 0.5f;
    mRecord->process(mRecord, fIn, fOut, 4);
    EXPECT_EQ(f[1][2], 0.5f);
    // Still the two entries from before: the call did not reach the logging process methods.
    EXPECT_EQ(mEffect->mLog.size(), 2u);
}

TEST_F(DispatcherTest, ParameterEntriesPassIndexAndValueAndRefuseOutOfRange)
{
    // Valid indices run from 0 to kParams - 1, so the calls further down try the first index past
    // the end and the one before the start.
    mRecord->setParameter(mRecord, 1, 0.75f);
    EXPECT_FLOAT_EQ(mRecord->getParameter(mRecord, 2), 0.375f);
    mRecord->setParameter(mRecord, ProbeEffect::kParams, 0.5f);
    mRecord->setParameter(mRecord, -1, 0.5f);
    // A refused read answers 0 and leaves no entry, which the log check below confirms.
    EXPECT_EQ(mRecord->getParameter(mRecord, ProbeEffect::kParams), 0.0f);
    EXPECT_EQ(mEffect->mLog, (std::vector<std::string>{"setParameter 1 0.75", "getParameter 2"}));
}

TEST(Record, ConstructionDefaults)
{
    // No host callback at all: construction has to work without asking the host for anything.
    PlainEffect effect(nullptr);
    AEffect* e = effect.getAeffect();
    // The first letter sits in the highest byte: 0x56 is V, 0x73 s, 0x74 t and 0x50 P.
    EXPECT_EQ(e->magic, 0x56737450); // 'VstP'
    // The record points back to its object, and fromAeffect has to arrive at the same address; the
    // entries get only the record from the host.
    EXPECT_EQ(e->object, &effect);
    EXPECT_EQ(AudioEffect::fromAeffect(e), &effect);
    EXPECT_EQ(e->numPrograms, 1);
    EXPECT_EQ(e->numParams, 2);
    EXPECT_EQ(e->numInputs, 1);
    EXPECT_EQ(e->numOutputs, 2);
    // Abilities are announced only on request. The processing entries checked below are filled in
    // regardless, so a host must go by the flags and not by the pointers.
    EXPECT_EQ(e->flags, 0);
    EXPECT_EQ(e->ioRatio, 1.0f);
    EXPECT_EQ(e->initialDelay, 0);
    EXPECT_EQ(e->resvd1, 0);
    EXPECT_EQ(e->user, nullptr);
    EXPECT_NE(e->dispatcher, nullptr);
    EXPECT_NE(e->processReplacing, nullptr);
    EXPECT_NE(e->processDoubleReplacing, nullptr);
    EXPECT_NE(e->setParameter, nullptr);
    EXPECT_NE(e->getParameter, nullptr);
    for (char c : e->future)
        EXPECT_EQ(c, 0);
    // These values hold until the host sends its own with effSetSampleRate and effSetBlockSize.
    EXPECT_EQ(effect.sampleRate, 44100.0f);
    EXPECT_EQ(effect.blockSize, 1024);
    EXPECT_EQ(effect.curProgram, 0);
    EXPECT_EQ(effect.getEditor(), nullptr);
}

TEST(Record, SettersWriteTheRecordAndFlags)
{
    PlainEffect effect(nullptr);
    AEffect* e = effect.getAeffect();
    effect.setUniqueID(0x5A6E6472);
    effect.setNumInputs(2);
    effect.setNumOutputs(4);
    effect.setInitialDelay(442);
    effect.canProcessReplacing();
    effect.canDoubleReplacing();
    EXPECT_EQ(e->uniqueID, 0x5A6E6472);
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 4);
    EXPECT_EQ(e->initialDelay, 442);
    // Bit 4 for replacing and bit 12 for double replacing give 16 + 4096 = 4112.
    EXPECT_EQ(e->flags, (1 << 4) | (1 << 12));

    effect.programsAreChunks();
    effect.isSynth();
    effect.noTail();
    // The new calls add bits 5, 8 and 9 and keep the earlier ones: 4112 + 32 + 256 + 512 = 4912.
    EXPECT_EQ(e->flags, (1 << 4) | (1 << 5) | (1 << 8) | (1 << 9) | (1 << 12));
    effect.canProcessReplacing(false);
    effect.programsAreChunks(false);
    effect.isSynth(false);
    effect.noTail(false);
    // Passing false clears just the bit of that setter, so bit 12, which nobody took back, is left
    // over.
    EXPECT_EQ(e->flags, 1 << 12);
}

TEST(Record, EditorSetsTheFlagAndIsOwned)
{
    // Declared before the effect so that it is destroyed after it; the editors hold its address
    // and the last one lives as long as the effect.
    std::vector<std::string> log;
    PlainEffect effect(nullptr);
    effect.setEditor(new ProbeEditor(&effect, &log));
    EXPECT_EQ(effect.getAeffect()->flags & effFlagsHasEditor, effFlagsHasEditor);
    // Replacing it deletes the first (the leak checker of the sanitizer build watches).
    effect.setEditor(new ProbeEditor(&effect, &log));
    EXPECT_EQ(effect.getEditor()->getEffect(), &effect);
    effect.setEditor(nullptr);
    // Setting null must take the flag back too, or a host would go on asking for an editor that is
    // not there.
    EXPECT_EQ(effect.getAeffect()->flags & effFlagsHasEditor, 0);
    effect.setEditor(new ProbeEditor(&effect, &log)); // deleted with the effect
}

TEST(Record, DefaultsOfAnEffectThatHandlesNothing)
{
    PlainEffect effect(nullptr);
    AEffect* e = effect.getAeffect();
    // Serves as input text, output buffer and dummy pointer in turn. Its content shows whether an
    // operation that answers 0 has kept its hands off.
    char text[64] = "unchanged";
    // Leaves out the float argument, which is why the sample rate below is sent through the record
    // directly.
    auto dispatch = [&](VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr)
    { return e->dispatcher(e, opcode, index, value, ptr, 0.0f); };
    EXPECT_EQ(dispatch(effGetVstVersion, 0, 0, nullptr), 2400);
    EXPECT_EQ(dispatch(effCanBeAutomated, 1, 0, nullptr), 1);
    EXPECT_EQ(dispatch(effGetPlugCategory, 0, 0, nullptr), kPlugCategUnknown);
    effect.isSynth();
    // The default category follows the synth flag, so calling isSynth is enough to change the
    // answer.
    EXPECT_EQ(dispatch(effGetPlugCategory, 0, 0, nullptr), kPlugCategSynth);
    EXPECT_EQ(dispatch(effString2Parameter, 0, 0, text), 0);
    EXPECT_EQ(dispatch(effGetEffectName, 0, 0, text), 0);
    EXPECT_EQ(dispatch(effCanDo, 0, 0, text), 0);
    EXPECT_EQ(dispatch(effSetBypass, 0, 1, nullptr), 0);
    EXPECT_EQ(dispatch(effGetVendorVersion, 0, 0, nullptr), 0);
    EXPECT_EQ(dispatch(effEditGetRect, 0, 0, text), 0); // no editor
    EXPECT_EQ(dispatch(effEditOpen, 0, 0, text), 0);
    EXPECT_EQ(dispatch(effEditKeyDown, 'a', 0, nullptr), 0);
    EXPECT_STREQ(text, "unchanged");
    // Unlike the calls above, this one does write into the buffer by default, so it has to come
    // after the check for the unchanged text.
    dispatch(effGetParamName, 0, 0, text);
    EXPECT_STREQ(text, "");

    dispatch(effSetBlockSize, 0, 333, nullptr);
    EXPECT_EQ(effect.blockSize, 333);
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 96000.0f);
    EXPECT_EQ(effect.sampleRate, 96000.0f);
    dispatch(effSetProgram, 0, 5, nullptr); // out of range: kept
    EXPECT_EQ(dispatch(effGetProgram, 0, 0, nullptr), 0);

    // Both pointers start out at a real object, so finding null afterwards proves that the effect
    // cleared them and did not merely leave them alone.
    VstSpeakerArrangement stale{};
    VstSpeakerArrangement* in = &stale;
    VstSpeakerArrangement* out = &stale;
    EXPECT_EQ(dispatch(effGetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out), 0);
    EXPECT_EQ(in, nullptr);
    EXPECT_EQ(out, nullptr);
}

TEST(Record, ForeignRecordsAreNotOurs)
{
    // Zeroed throughout, so it has neither the magic number nor a back pointer to an object. The
    // answer must be null, not an address that a caller would then use.
    AEffect foreign{};
    EXPECT_EQ(AudioEffect::fromAeffect(&foreign), nullptr);
    EXPECT_EQ(AudioEffect::fromAeffect(nullptr), nullptr);
}

} // namespace
