// The effect base driven as a host drives it (through the record's
// dispatcher and entry points) and as the editor does (the editor-side
// operations), with the test effect of KEffectTestSupport.h.

#include "KEffectTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace KovraTest;

namespace
{

// Each test gets its own host and effect, so no state passes from one test to the next. Tests act
// mostly through dispatch() or the record's entry points, then read back either through the
// helpers below, which see what a host sees, or through the test effect's counters, such as
// mApplied and mChanged.
class KEffectTest : public ::testing::Test
{
protected:
    // The host is attached before the test body runs, so every automation message the body causes
    // lands in mHost.mAutomation.
    void SetUp() override { mHost.attach(mEffect); }

    std::string display(int index)
    {
        // The fill makes a missing terminator visible: characters written without one would be
        // followed by X's and fail the comparison.
        char text[64];
        std::memset(text, 'X', sizeof(text));
        dispatch(mEffect, effGetParamDisplay, index, 0, text);
        return text;
    }

    std::string programName(int program)
    {
        // Zeroed rather than filled, so a request that writes nothing reads as an empty name.
        char text[64] = {};
        dispatch(mEffect, effGetProgramNameIndexed, program, 0, text);
        return text;
    }

    // Everything a host or the editor can see of one program: its name, and
    // every parameter's stored value and both display texts.
    std::vector<std::string> visible(int program)
    {
        // Reads the bank directly, so it can describe any program without making it current. A
        // switch of program would itself apply the parameters and disturb mApplied.
        const ProgramBank& bank = mEffect.getBank();
        std::vector<std::string> seen{programName(program)};
        for (int i = 0; i < TestEffect::kNumParameters; ++i)
        {
            // One buffer serves both texts, so each is copied into the list before the next
            // overwrites it.
            char text[ProgramBank::kUnitTextSize];
            // std::to_string prints six decimals, so two values that differ by less than that look
            // equal here.
            seen.push_back(std::to_string(bank.getNormalised(program, i)));
            bank.getText(program, i, text, sizeof(text));
            seen.push_back(text);
            bank.getUnitText(program, i, text, sizeof(text));
            seen.push_back(text);
        }
        return seen;
    }

    // Entry p holds what visible(p) returned, with the program's name first. A test can therefore
    // compare a single program with before[p], or just its name with before[p][0].
    std::vector<std::vector<std::string>> visibleBank()
    {
        std::vector<std::vector<std::string>> seen;
        for (int p = 0; p < TestEffect::kNumPrograms; ++p)
            seen.push_back(visible(p));
        return seen;
    }

    // Index 1 asks for the current program alone and index 0 for the whole bank. The bytes are
    // copied out of the effect's memory, so the result stays valid and unchanged whatever the
    // effect does with that memory later.
    std::vector<uint8_t> chunk(bool isPreset)
    {
        void* data = nullptr;
        const auto size = dispatch(mEffect, effGetChunk, isPreset ? 1 : 0, 0, &data);
        const auto* bytes = static_cast<const uint8_t*>(data);
        return std::vector<uint8_t>(bytes, bytes + size);
    }

    // The host is declared before the effect, so it is constructed first and destroyed last. The
    // effect never outlives the host it is attached to.
    RecordingHost mHost;
    TestEffect mEffect;
};

// ---- Construction --------------------------------------------------------------

TEST_F(KEffectTest, ConstructionFillsProgramsFromTheEmbeddedPresets)
{
    const AEffect* record = mEffect.getAeffect();
    EXPECT_EQ(record->numPrograms, 3);
    EXPECT_EQ(record->numParams, 5);
    EXPECT_EQ(record->numInputs, 2);
    EXPECT_EQ(record->numOutputs, 2);
    EXPECT_EQ(record->version, 2800);

    EXPECT_EQ(programName(0), "Warm");
    EXPECT_EQ(programName(1), "Bright");
    EXPECT_EQ(programName(2), "Defaults");
    // These texts belong to program 0, which is current after construction. Program 1 would show
    // "-30" and "Off" instead.
    EXPECT_EQ(display(TestEffect::kGain), "-20");
    EXPECT_EQ(display(TestEffect::kFreq), "100");
    EXPECT_EQ(display(TestEffect::kEnable), "On");
    EXPECT_EQ(mEffect.getCurrentProgram(), 0);
    EXPECT_FALSE(mEffect.isEditorOpen());
    EXPECT_FALSE(mEffect.isBypassed());
}

// ---- Parameters ----------------------------------------------------------------

TEST_F(KEffectTest, SetParameterStoresRenewsTextsAndAppliesOnce)
{
    // Goes through the function pointer in the record, as a host's call does. One write must give
    // exactly one change notice and one application.
    mEffect.getAeffect()->setParameter(mEffect.getAeffect(), TestEffect::kGain, 0.5f);
    EXPECT_EQ(display(TestEffect::kGain), "-45");
    EXPECT_FLOAT_EQ(mEffect.getParameter(TestEffect::kGain), 0.5f);
    EXPECT_EQ(mEffect.mChanged, std::vector<int>{TestEffect::kGain});
    EXPECT_EQ(mEffect.mApplied, 1);
    EXPECT_TRUE(mHost.mAutomation.empty()); // the host made the change itself

    // kNumParameters is one past the last valid index. Both refused writes must return before
    // anything is applied, so the count stays at 1, and reading a bad index gives 0.
    mEffect.setParameter(TestEffect::kNumParameters, 0.5f); // outside the list
    mEffect.setParameter(-1, 0.5f);
    EXPECT_EQ(mEffect.mApplied, 1);
    EXPECT_EQ(mEffect.getParameter(-1), 0.0f);
}

TEST_F(KEffectTest, TextEntryFromTheHost)
{
    // A null text only asks whether text entry works.
    const auto before = visibleBank();
    EXPECT_EQ(dispatch(mEffect, effString2Parameter, TestEffect::kGain, 0, nullptr), 1);
    EXPECT_EQ(visibleBank(), before);
    EXPECT_EQ(mEffect.mApplied, 0);

    char text[] = "-33";
    // Typed text takes the same course as a numeric write: one change notice and one application.
    // The host entered the text itself, so no automation goes back to it.
    EXPECT_EQ(dispatch(mEffect, effString2Parameter, TestEffect::kGain, 0, text), 1);
    EXPECT_EQ(display(TestEffect::kGain), "-33");
    EXPECT_EQ(mEffect.mChanged, std::vector<int>{TestEffect::kGain});
    EXPECT_EQ(mEffect.mApplied, 1);
    EXPECT_TRUE(mHost.mAutomation.empty());

    // A refused index reports false and applies nothing.
    EXPECT_FALSE(mEffect.string2parameter(TestEffect::kNumParameters, "1"));
    EXPECT_EQ(mEffect.mApplied, 1);
}

TEST_F(KEffectTest, EditorWritesTellTheHostAndQuietWritesDoNot)
{
    // The host must receive what the effect now reports for the parameter, so the message is
    // compared with getParameter() and not with the 0.25 passed in.
    mEffect.setParameterFromEditor(TestEffect::kFreq, 0.25);
    ASSERT_EQ(mHost.mAutomation.size(), 1u);
    EXPECT_EQ(mHost.mAutomation[0].first, TestEffect::kFreq);
    EXPECT_FLOAT_EQ(mHost.mAutomation[0].second, mEffect.getParameter(TestEffect::kFreq));
    EXPECT_EQ(mEffect.mApplied, 1);

    // The quiet write differs only in leaving out the host: the text is renewed, the change noted
    // and the parameters applied, but the message count stays at 1.
    mEffect.writeParameter(TestEffect::kEnable, 0.0);
    EXPECT_EQ(mHost.mAutomation.size(), 1u);
    EXPECT_EQ(display(TestEffect::kEnable), "Off");
    EXPECT_EQ(mEffect.mChanged, (std::vector<int>{TestEffect::kFreq, TestEffect::kEnable}));
    EXPECT_EQ(mEffect.mApplied, 2);

    // A bad index must stop both halves of an editor write, the message to the host as well as the
    // application.
    mEffect.setParameterFromEditor(TestEffect::kNumParameters, 0.5);
    EXPECT_EQ(mHost.mAutomation.size(), 1u);
    EXPECT_EQ(mEffect.mApplied, 2);

    // The editor's view of the current program.
    const KParamSlot* slot = mEffect.getParameterStorage(TestEffect::kEnable);
    // An ASSERT, because the next check reads through this pointer. The parameter object and the
    // slot must come from the same index, as the object interprets the value which the slot holds.
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(mEffect.getParameterObject(TestEffect::kEnable)->getNormalised(slot), 0.0);
    EXPECT_EQ(mEffect.getParameterStorage(TestEffect::kNumParameters), nullptr);
    EXPECT_EQ(mEffect.getParameterObject(-1), nullptr);
    char text[64];
    // The last argument asks for the unit after the value. The frequency is still the one written
    // at 0.25 above.
    mEffect.getParameterText(TestEffect::kFreq, text, sizeof(text), true);
    EXPECT_STREQ(text, "106 Hz");
    EXPECT_EQ(mEffect.findParameter("FREQ"), TestEffect::kFreq);
    EXPECT_EQ(mEffect.findParameter("Nothing"), -1);
}

// With a null callback the parameter write must still take effect locally. The direct notification
// applies nothing, which is why the count ends at 1 and not 2.
TEST(KEffectHost, WritesWithoutAHostCallbackSendNothing)
{
    TestEffect effect(nullptr);
    effect.setParameterFromEditor(TestEffect::kGain, 0.5);
    effect.notifyHostOfParameter(TestEffect::kGain);
    EXPECT_EQ(effect.mApplied, 1);
}

// The buffer holds 64 bytes, far more than the texts need, so the cut to eight characters must
// come from the effect's own limit and not from the space available.
TEST_F(KEffectTest, NamesAndUnitsReachTheHostBounded)
{
    char text[64];
    dispatch(mEffect, effGetParamName, TestEffect::kLongName, 0, text);
    EXPECT_STREQ(text, "VeryLong");
    dispatch(mEffect, effGetParamLabel, TestEffect::kLongName, 0, text);
    EXPECT_STREQ(text, "millimet");
    dispatch(mEffect, effGetParamLabel, TestEffect::kFreq, 0, text);
    EXPECT_STREQ(text, "Hz");

    // Indices outside the list give empty texts (asked directly, past the
    // dispatcher's own check).
    std::strcpy(text, "old");
    // The buffer holds "old" before each call, so an empty result proves that the effect wrote a
    // terminator and did not merely return early.
    mEffect.getParameterName(TestEffect::kNumParameters, text);
    EXPECT_STREQ(text, "");
    std::strcpy(text, "old");
    mEffect.getParameterLabel(-1, text);
    EXPECT_STREQ(text, "");
    std::strcpy(text, "old");
    mEffect.getParameterDisplay(99, text);
    EXPECT_STREQ(text, "");
}

// A display text of 32 characters or more does not fit the host's 32 bytes:
// it reaches the host as its first 28 characters and "...".
TEST_F(KEffectTest, LongDisplayTextsAreCutForTheHost)
{
    // The cases straddle the limit. 1e18 / 2^27 gives 10 digits, a point and 20 decimals, 31
    // characters, which fit with the terminator. 1e18 / 2^24 gives one digit more, 32 characters,
    // and is cut to 28 plus "...", 31 again. Full scale gives 19 + 1 + 20 = 40 characters.
    const struct
    {
        float normalised; // exact binary fractions of 1e18
        const char* stored;
        const char* host;
    } cases[] = {
        {1.0f / 134217728.0f, "7450580596.92382812500000000000", "7450580596.92382812500000000000"},
        {1.0f / 16777216.0f, "59604644775.39062500000000000000", "59604644775.3906250000000000..."},
        {1.0f, "1000000000000000000.00000000000000000000", "1000000000000000000.00000000..."},
    };
    for (const auto& c : cases)
    {
        mEffect.setParameter(TestEffect::kHuge, c.normalised);
        char stored[ProgramBank::kTextSize];
        // The stored text is read without its unit and must be whole, which shows that the cut
        // happens only on the way to the host.
        mEffect.getParameterText(TestEffect::kHuge, stored, sizeof(stored), false);
        EXPECT_STREQ(stored, c.stored);
        const std::string host = display(TestEffect::kHuge);
        EXPECT_EQ(host, c.host);
        EXPECT_LE(host.size(), 31u);
    }
    EXPECT_EQ(std::strlen("1000000000000000000.00000000000000000000"), 40u);
}

// ---- Programs ------------------------------------------------------------------

TEST_F(KEffectTest, SetProgramOutOfRangeKeepsTheProgramButStillApplies)
{
    dispatch(mEffect, effSetProgram, 0, 1);
    EXPECT_EQ(dispatch(mEffect, effGetProgram), 1);
    EXPECT_EQ(mEffect.mApplied, 1);
    // The values lie just below the range, just above it and far outside. Each is refused as a
    // program number but still applies the parameters, so the count goes from 1 to 1 + 3 = 4.
    for (VstIntPtr refused : {VstIntPtr(-1), VstIntPtr(TestEffect::kNumPrograms), VstIntPtr(99)})
    {
        dispatch(mEffect, effSetProgram, 0, refused);
        EXPECT_EQ(dispatch(mEffect, effGetProgram), 1);
    }
    EXPECT_EQ(mEffect.mApplied, 4);
    char name[32];
    dispatch(mEffect, effGetProgramName, 0, 0, name);
    EXPECT_STREQ(name, "Bright");
    // Values are read from the current program.
    EXPECT_EQ(display(TestEffect::kGain), "-30");
    EXPECT_EQ(display(TestEffect::kEnable), "Off");
}

TEST_F(KEffectTest, ProgramNames)
{
    char name[] = "A name of thirty characters!!!";
    dispatch(mEffect, effSetProgramName, 0, 0, name);
    // The program keeps 24 characters; the host's 24-byte buffer gets 23
    // and the terminator.
    EXPECT_EQ(programName(0), "A name of thirty charac");
    char stored[ProgramBank::kNameSize];
    // Reads the bank's own copy, past the host's shorter limit, to show that the 24th character
    // was kept.
    mEffect.getBank().getProgramName(0, stored, sizeof(stored));
    EXPECT_STREQ(stored, "A name of thirty charact");

    // An empty or null name is ignored, so a program cannot lose its name this way.
    mEffect.setProgramName("");
    mEffect.setProgramName(nullptr);
    EXPECT_EQ(programName(0), "A name of thirty charac");

    char text[32] = "old";
    // A refused index returns false and also empties the caller's buffer, so a host that ignores
    // the result does not show stale text.
    EXPECT_FALSE(mEffect.getProgramNameIndexed(0, TestEffect::kNumPrograms, text));
    EXPECT_STREQ(text, "");
    EXPECT_FALSE(mEffect.getProgramNameIndexed(0, -1, text));
    EXPECT_TRUE(mEffect.getProgramNameIndexed(7, 1, text)); // the category is ignored
    EXPECT_STREQ(text, "Bright");
}

// The argument is the target and the source is always the current program, here program 0. A
// refused target changes nothing. visible() includes the name, so the comparison shows that the
// name is copied along with the values.
TEST_F(KEffectTest, CopyProgramCopiesTheCurrentProgram)
{
    const auto before = visibleBank();
    EXPECT_FALSE(mEffect.copyProgram(TestEffect::kNumPrograms));
    EXPECT_FALSE(mEffect.copyProgram(-1));
    EXPECT_EQ(visibleBank(), before);

    EXPECT_TRUE(mEffect.copyProgram(2));
    EXPECT_EQ(visible(2), before[0]);
    EXPECT_EQ(visible(1), before[1]);
}

// ---- State chunks --------------------------------------------------------------

TEST_F(KEffectTest, ChunkRoundTripChangesNothingVisible)
{
    // Make every program differ from its defaults first.
    for (int p = 0; p < TestEffect::kNumPrograms; ++p)
    {
        // setParameter writes to the current program, so each program must be selected before it
        // is filled. The values run from 0.1 (i = 0, p = 0) to 0.7 (i = 4, p = 2), within the
        // normalised range and different for neighbouring programs.
        mEffect.setProgram(p);
        for (int i = 0; i < TestEffect::kNumParameters; ++i)
            mEffect.setParameter(i, 0.1f * float(i + p + 1));
    }
    const auto before = visibleBank();
    const int applied = mEffect.mApplied;

    std::vector<uint8_t> bank = chunk(false);
    // A record is 25 bytes of name and one 8-byte double for each of the five parameters, 65 bytes
    // in all, so three programs take 195.
    ASSERT_EQ(bank.size(), size_t(TestEffect::kNumPrograms * (25 + 8 * 5)));
    EXPECT_EQ(dispatch(mEffect, effSetChunk, 0, VstIntPtr(bank.size()), bank.data()),
              VstIntPtr(bank.size()));
    EXPECT_EQ(visibleBank(), before);
    // Loading a whole bank applies the parameters once, not once per program or value.
    EXPECT_EQ(mEffect.mApplied, applied + 1);
    // Saving again must give identical bytes, a stricter test than the visible texts, which are
    // rounded.
    EXPECT_EQ(chunk(false), bank);

    // Hosts often hand back the very pointer they were given.
    void* own = nullptr;
    // This skips the copy that chunk() makes, so the source of the load is the effect's own
    // memory. Loading must not spoil the bytes it is still reading.
    const auto size = dispatch(mEffect, effGetChunk, 0, 0, &own);
    EXPECT_EQ(dispatch(mEffect, effSetChunk, 0, size, own), size);
    EXPECT_EQ(visibleBank(), before);
}

TEST_F(KEffectTest, PresetChunkChangesOnlyTheCurrentProgram)
{
    const auto before = visibleBank();
    std::vector<uint8_t> warm = chunk(true); // program 0, the current one
    ASSERT_EQ(warm.size(), size_t(25 + 8 * 5));
    // Building the string stops at the first zero byte, so this also relies on the name being
    // terminated within its field.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(warm.data())), "Warm");

    dispatch(mEffect, effSetProgram, 0, 2);
    // A preset goes into whichever program is current when it is loaded, here 2, and not into the
    // one it was saved from. Its name goes with it.
    EXPECT_EQ(dispatch(mEffect, effSetChunk, 1, VstIntPtr(warm.size()), warm.data()),
              VstIntPtr(warm.size()));
    EXPECT_EQ(visible(2), before[0]);
    EXPECT_EQ(visible(0), before[0]);
    EXPECT_EQ(visible(1), before[1]);
}

// A chunk shorter than its kind is refused without a change; a longer one is
// read up to its kind's size. Each chunk lies in memory of exactly byteSize
// bytes, so a read past it would be caught by the address sanitizer.
TEST_F(KEffectTest, ChunksOfTheWrongSize)
{
    const int record = 25 + 8 * 5;
    const int bank = record * TestEffect::kNumPrograms;
    // With 65-byte records and a 195-byte bank, a bank chunk of 204 bytes has 195 taken and one of
    // 194 none. The last case offers a whole bank as a preset, of which only the first 65 bytes
    // count.
    const struct
    {
        bool isPreset;
        int byteSize;
        int taken;
    } cases[] = {
        {false, 0, 0},          {false, bank - 1, 0},
        {false, bank, bank},    {false, bank + 9, bank},
        {true, 1, 0},           {true, record - 1, 0},
        {true, record, record}, {true, record + 1, record},
        {true, bank, record},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "preset " << c.isPreset << ", " << c.byteSize << " bytes");
        // Programs named "Z" with every value 0.75, then bytes of 0xEE.
        std::vector<uint8_t> bytes(size_t(c.byteSize), 0xEE);
        // Only complete records are filled in. The 194-byte chunk therefore starts with two valid
        // records, 0 to 129, and loading it in part before refusing it would show up as programs
        // named "Z".
        for (int start = 0; start + record <= c.byteSize; start += record)
        {
            std::memset(&bytes[size_t(start)], 0, 25);
            bytes[size_t(start)] = 'Z';
            // 0.75 is exact in both float and double, so the value read back can be compared for
            // equality below.
            const double value = 0.75;
            for (int i = 0; i < TestEffect::kNumParameters; ++i)
                std::memcpy(&bytes[size_t(start + 25 + 8 * i)], &value, 8);
        }
        // Taken afresh for each case, because all cases run on one effect and the accepted ones
        // leave their programs behind.
        const auto before = visibleBank();
        const int applied = mEffect.mApplied;
        EXPECT_EQ(mEffect.setChunk(c.byteSize > 0 ? bytes.data() : nullptr, c.byteSize, c.isPreset),
                  c.taken);
        if (c.taken == 0)
        {
            EXPECT_EQ(visibleBank(), before);
            EXPECT_EQ(mEffect.mApplied, applied);
        }
        else
        {
            EXPECT_EQ(programName(0), "Z");
            EXPECT_EQ(mEffect.getParameter(TestEffect::kGain), 0.75f);
            // A bank renames every program, while a preset touches only the current one, program
            // 0, and leaves the name of program 1 alone.
            EXPECT_EQ(programName(1), c.isPreset ? before[1][0] : "Z");
            EXPECT_EQ(mEffect.mApplied, applied + 1);
        }
    }
    // A null pointer is refused even when the stated size is right, and a null destination makes
    // getChunk report 0 bytes.
    EXPECT_EQ(mEffect.setChunk(nullptr, bank, false), 0);
    void** nowhere = nullptr;
    EXPECT_EQ(mEffect.getChunk(nowhere, false), 0);
}

// ---- Host capabilities and queries ---------------------------------------------

TEST_F(KEffectTest, CanDoTable)
{
    // The answers follow the VST convention: 1 is yes, -1 is no and 0 is don't know. Unknown,
    // empty and differently cased questions must give 0, not a refusal.
    const struct
    {
        const char* text;
        VstIntPtr answer;
    } cases[] = {
        {"1in1out", 1},
        {"1in2out", 1},
        {"2in1out", 1},
        {"2in2out", 1},
        {"2in4out", -1},
        {"4in2out", -1},
        {"4in4out", -1},
        {"4in8out", -1},
        {"8in4out", -1},
        {"8in8out", -1},
        {"midiProgramNames", 0},
        {"conformsToWindowRules", 0},
        {"bypass", 0},
        {"hasCockosViewAsConfig", -1}, // no editor installed
        {"2In2Out", 0},                // compared case-sensitively
        {"receiveVstMidiEvent", 0},
        {"", 0},
    };
    for (const auto& c : cases)
    {
        std::string text = c.text;
        EXPECT_EQ(dispatch(mEffect, effCanDo, 0, 0, text.data()), c.answer) << c.text;
    }
    EXPECT_EQ(mEffect.canDo(nullptr), 0);

    mEffect.setEditor(new CountingEditor(&mEffect));
    char cockos[] = "hasCockosViewAsConfig";
    const VstIntPtr answer = dispatch(mEffect, effCanDo, 0, 0, cockos);
    // VstIntPtr is 64 bits wide on 64-bit platforms, where this value may arrive sign-extended.
    // The cast here and the mask below look only at the low 32 bits, so both forms pass.
    EXPECT_EQ(uint32_t(answer), 0xbeef0000u);
    EXPECT_EQ(answer & 0xffff0000, 0xbeef0000);
}

TEST_F(KEffectTest, BypassOnlyWhenTheProductAnswersYes)
{
    // The product's answer decides. While it says no, the request returns 0 and the bypass flag
    // stays clear.
    EXPECT_EQ(dispatch(mEffect, effSetBypass, 0, 1), 0);
    EXPECT_FALSE(mEffect.isBypassed());

    mEffect.mAnswersBypass = true;
    EXPECT_EQ(dispatch(mEffect, effSetBypass, 0, 1), 1);
    EXPECT_TRUE(mEffect.isBypassed());
    // The result tells whether the request was handled, not the new state, so switching bypass off
    // also returns 1.
    EXPECT_EQ(dispatch(mEffect, effSetBypass, 0, 0), 1);
    EXPECT_FALSE(mEffect.isBypassed());
}

TEST_F(KEffectTest, EffectVendorAndProductNames)
{
    char text[128];
    EXPECT_EQ(dispatch(mEffect, effGetEffectName, 0, 0, text), 1);
    EXPECT_STREQ(text, "Test Effect");
    EXPECT_EQ(dispatch(mEffect, effGetVendorString, 0, 0, text), 1);
    EXPECT_STREQ(text, "Kovra");
    EXPECT_EQ(dispatch(mEffect, effGetProductString, 0, 0, text), 1);
    EXPECT_STREQ(text, "Test Product");

    // Texts longer than the host's buffers are cut to fit them.
    const std::string longText(100, 'n');
    // The three members point into longText's characters, so it must stay alive and unchanged
    // until they are set to null below. Its 100 characters would fit the 128-byte buffer, so only
    // the host's limits can cause the cut.
    mEffect.mName = mEffect.mVendor = mEffect.mProduct = longText.c_str();
    std::memset(text, 'X', sizeof(text));
    mEffect.getEffectName(text);
    EXPECT_EQ(std::string(text), longText.substr(0, kVstMaxEffectNameLen - 1));
    mEffect.getVendorString(text);
    EXPECT_EQ(std::string(text), longText.substr(0, kVstMaxVendorStrLen - 1));
    mEffect.getProductString(text);
    EXPECT_EQ(std::string(text), longText.substr(0, kVstMaxProductStrLen - 1));

    // A missing text is reported by returning 0.
    mEffect.mName = mEffect.mVendor = mEffect.mProduct = nullptr;
    EXPECT_EQ(dispatch(mEffect, effGetEffectName, 0, 0, text), 0);
    EXPECT_EQ(dispatch(mEffect, effGetVendorString, 0, 0, text), 0);
    EXPECT_EQ(dispatch(mEffect, effGetProductString, 0, 0, text), 0);
}

// Switching on and switching off each reset the processing, hence two resets for one pair of
// calls.
TEST_F(KEffectTest, SuspendAndResumeResetProcessing)
{
    dispatch(mEffect, effMainsChanged, 0, 1);
    dispatch(mEffect, effMainsChanged, 0, 0);
    EXPECT_EQ(mEffect.mResets, 2);
}

// ---- Processing ------------------------------------------------------------------

struct Block
{
    explicit Block(int frames) : mFrames(frames)
    {
        for (int c = 0; c < 2; ++c)
        {
            mIn[c].assign(size_t(frames), 0.0f);
            mOut[c].assign(size_t(frames), 99.0f); // untouched outputs keep this
            // The right channel carries twice the left, for example 0.005 and 0.010 at sample 5,
            // so exchanged channels would be noticed.
            for (int i = 0; i < frames; ++i)
                mIn[c][size_t(i)] = float(c + 1) * 0.001f * float(i);
            // The pointers are taken after the vectors have their final size, since resizing could
            // move the samples. A copied Block would still point at the samples of the original.
            mInputs[c] = mIn[c].data();
            mOutputs[c] = mOut[c].data();
        }
    }
    void process(AudioEffect& effect)
    {
        AEffect* record = effect.getAeffect();
        record->processReplacing(record, mInputs, mOutputs, mFrames);
    }
    int mFrames;
    std::vector<float> mIn[2];
    std::vector<float> mOut[2];
    float* mInputs[2];
    float* mOutputs[2];
};

TEST_F(KEffectTest, FloatBlocksRunThroughTheDoubleProcessing)
{
    Block block(64);
    block.process(mEffect);
    EXPECT_EQ(mEffect.mBlocks, 1);
    EXPECT_EQ(mEffect.mFrames, 64);
    EXPECT_EQ(mEffect.mNumInputs, 2);
    EXPECT_EQ(mEffect.mNumOutputs, 2);
    // The test effect doubles its input. Doubling a float is exact, so the outputs can be compared
    // for equality after the trip through double.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ(block.mOut[c][size_t(i)], float(2.0 * double(block.mIn[c][size_t(i)])));

    // The double entry hands the host's own buffers over.
    double in[2][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    double out[2][4] = {};
    double* inputs[2] = {in[0], in[1]};
    double* outputs[2] = {out[0], out[1]};
    AEffect* record = mEffect.getAeffect();
    record->processDoubleReplacing(record, inputs, outputs, 4);
    // Comparing addresses shows that the samples were not copied on the way in. The output check
    // is 2 * 8 = 16.
    EXPECT_EQ(mEffect.mInputs[1], in[1]);
    EXPECT_EQ(out[1][3], 16.0);
}

TEST_F(KEffectTest, EmptyAndNegativeBlocks)
{
    // An empty block still reaches the processing, with a frame count of 0, whereas a negative
    // count must not.
    Block empty(0);
    empty.process(mEffect);
    EXPECT_EQ(mEffect.mBlocks, 1);
    EXPECT_EQ(mEffect.mFrames, 0);

    Block block(8);
    AEffect* record = mEffect.getAeffect();
    record->processReplacing(record, block.mInputs, block.mOutputs, -8);
    // The channel pointers are null, so a negative count must be turned away before any buffer is
    // touched. The block count of 1 below comes from the empty block alone.
    double* inputs[2] = {};
    record->processDoubleReplacing(record, inputs, inputs, -1);
    EXPECT_EQ(mEffect.mBlocks, 1);
    EXPECT_EQ(block.mOut[0][0], 99.0f);
}

TEST_F(KEffectTest, SpeakerArrangementsChooseTheProcessedChannels)
{
    VstSpeakerArrangement mono = {};
    mono.type = kSpeakerArrMono;
    mono.numChannels = 1;
    VstSpeakerArrangement quad = {};
    quad.type = kSpeakerArr40Music;
    quad.numChannels = 4;

    // The value argument carries the input arrangement and the pointer argument the output. Four
    // channels, on both sides or on one, and a missing input are refused, and each refusal leaves
    // the two-channel setup as it was.
    EXPECT_EQ(dispatch(mEffect, effSetSpeakerArrangement, 0, VstIntPtr(&quad), &quad), 0);
    EXPECT_EQ(dispatch(mEffect, effSetSpeakerArrangement, 0, VstIntPtr(&mono), &quad), 0);
    EXPECT_EQ(dispatch(mEffect, effSetSpeakerArrangement, 0, 0, &mono), 0);
    EXPECT_EQ(mEffect.getInputChannels(), 2);
    EXPECT_EQ(mEffect.getOutputChannels(), 2);

    EXPECT_EQ(dispatch(mEffect, effSetSpeakerArrangement, 0, VstIntPtr(&mono), &mono), 1);
    VstSpeakerArrangement* input = nullptr;
    VstSpeakerArrangement* output = nullptr;
    // The effect fills in two pointers to arrangements instead of copying them out, so the caller
    // passes the addresses of its pointers.
    EXPECT_EQ(dispatch(mEffect, effGetSpeakerArrangement, 0, VstIntPtr(&input), &output), 1);
    ASSERT_NE(input, nullptr);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(input->numChannels, 1);
    EXPECT_EQ(output->numChannels, 1);
    EXPECT_EQ(mEffect.getAeffect()->numInputs, 2); // the record keeps what it announced

    Block block(16);
    // The host still hands over two buffers per side, but only the first is processed. The second
    // output keeps its 99.
    block.process(mEffect);
    EXPECT_EQ(mEffect.mNumInputs, 1);
    EXPECT_EQ(mEffect.mNumOutputs, 1);
    EXPECT_EQ(block.mOut[0][5], float(2.0 * double(block.mIn[0][5])));
    EXPECT_EQ(block.mOut[1][5], 99.0f);
}

TEST(KEffectOutputs, WriteOutputsMixesOrCopies)
{
    TestEffect effect(nullptr);
    const struct
    {
        bool stereoSource;
        bool stereoOutput;
        double left;
        double right; // what reaches the right output; -1 = untouched
    } cases[] = {
        {true, true, 0.2, 0.6},
        {true, false, 0.4, -1.0}, // two sources into one output: their mean
        {false, true, 0.2, 0.2},  // a mono source on both outputs
        {false, false, 0.2, -1.0},
    };
    for (const auto& c : cases)
    {
        // Set anew for each case, or a right output written by an earlier case could pass for one
        // written now. The mean in the second case is (0.2 + 0.6) / 2 = 0.4.
        double left = -1.0;
        double right = -1.0;
        effect.writeOutputs(c.stereoSource, c.stereoOutput, &left, &right, 0.2, 0.6);
        EXPECT_DOUBLE_EQ(left, c.left);
        EXPECT_DOUBLE_EQ(right, c.right);
    }
}

// ---- Editor ------------------------------------------------------------------------

TEST_F(KEffectTest, RedrawRequestsReachOnlyAnOpenEditor)
{
    mEffect.updateEditor(); // no editor: nothing to do
    auto* editor = new CountingEditor(&mEffect);
    mEffect.setEditor(editor);
    EXPECT_NE(mEffect.getAeffect()->flags & effFlagsHasEditor, 0);

    // A request made while the editor is installed but closed is dropped, not saved up: after
    // opening, one further request brings the count to exactly 1.
    mEffect.updateEditor();
    EXPECT_EQ(editor->mRefreshes, 0);
    mEffect.editorOpened();
    EXPECT_TRUE(mEffect.isEditorOpen());
    mEffect.updateEditor();
    EXPECT_EQ(editor->mRefreshes, 1);
    mEffect.editorClosed();
    mEffect.updateEditor();
    EXPECT_EQ(editor->mRefreshes, 1);
}

TEST_F(KEffectTest, CommandsAndPublishedValuesAreFoundByExactName)
{
    EXPECT_EQ(mEffect.findCommand("SelectScale"), 0);
    EXPECT_EQ(mEffect.findCommand("selectscale"), -1);
    EXPECT_EQ(mEffect.findCommand("Other"), -1);
    EXPECT_EQ(mEffect.findCommand(nullptr), -1);

    // The result is the address of the effect's own variable, so whoever holds it reads the
    // current value without searching again. Both name and type must match.
    EXPECT_EQ(mEffect.findFeature("Level", KEffectFeature::kDoubleType), &mEffect.mLevel);
    EXPECT_EQ(mEffect.findFeature("Count", KEffectFeature::kInt32Type), &mEffect.mCount);
    // The wrong type, another letter case or an unknown name give nothing.
    EXPECT_EQ(mEffect.findFeature("Level", KEffectFeature::kInt32Type), nullptr);
    EXPECT_EQ(mEffect.findFeature("Level", KEffectFeature::kHistoryType), nullptr);
    EXPECT_EQ(mEffect.findFeature("level", KEffectFeature::kDoubleType), nullptr);
    EXPECT_EQ(mEffect.findFeature("Wave", KEffectFeature::kHistoryType), nullptr);
}

// ---- Information variables --------------------------------------------------------

class KEffectInfoTest : public KEffectTest
{
protected:
    // The vector is exactly as long as the size passed on, so a write past the limit leaves its
    // memory. The X's make a missing terminator visible.
    std::string expand(const char* text, int size = 384)
    {
        std::vector<char> out(size_t(std::max(size, 1)), 'X');
        mEffect.expandInfoText(out.data(), size, text);
        return out.data();
    }
};

TEST_F(KEffectInfoTest, ExpandsVariables)
{
    // Only "${" starts a variable, so a lone "$" or "$ {" stays as it is. An unknown or empty name
    // is replaced by nothing, braces included.
    const struct
    {
        const char* text;
        const char* expanded;
    } cases[] = {
        {"${SRate} Hz ~ ${Inputs}x${Outputs} ~ ${HostVend} ${HostName}",
         "44100 Hz ~ 2x2 ~ Unknown Unknown"},
        {"Version ${PlugVer} (${PlugBuild}), ${BuildDate}, ${Platform}",
         "Version 2.8 (2.8), 06 May 2021, Linux64"},
        {"[${NoSuchName}]", "[]"},
        {"${plugver}", ""}, // names are case-sensitive
        {"$5 costs $ {PlugVer} $", "$5 costs $ {PlugVer} $"},
        {"end ${PlugVer", "end 2.8"}, // no closing brace: the name runs to the end
        {"${}", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(expand(c.text), c.expanded) << c.text;
    EXPECT_EQ(expand(nullptr), "");
}

TEST_F(KEffectInfoTest, ExpansionStopsAtTheBufferSize)
{
    // Ten bytes hold nine characters and the terminator. "Build ~ " takes eight, which leaves room
    // for only the first character of "2.8", so a variable's value may be cut in the middle.
    EXPECT_EQ(expand("Build ~ ${PlugBuild}", 10), "Build ~ 2");
    EXPECT_EQ(expand("abc", 2), "a");
    EXPECT_EQ(expand("abc", 1), "");
    // A long variable name only counts its first 63 characters.
    const std::string name(200, 'v');
    // The whole name up to the brace must be skipped, even the part beyond the limit, or the
    // remaining v's would appear between the angle brackets.
    EXPECT_EQ(expand(("<${" + name + "}>").c_str()), "<>");
}

TEST_F(KEffectInfoTest, HostNamesArrangementsAndMissingTexts)
{
    // The names are set after the host was attached, so the effect cannot rely on a copy taken at
    // that moment.
    mHost.mVendor = "Acme";
    mHost.mProduct = "Mixer";
    EXPECT_EQ(expand("${HostVend} ${HostName}"), "Acme Mixer");

    // Only the channel counts are filled in, and they are enough for the arrangement to be
    // accepted and to appear in the text.
    VstSpeakerArrangement mono = {};
    mono.numChannels = 1;
    VstSpeakerArrangement stereo = {};
    stereo.numChannels = 2;
    ASSERT_TRUE(mEffect.setSpeakerArrangement(&mono, &stereo));
    EXPECT_EQ(expand("${Inputs}x${Outputs}"), "1x2");

    mEffect.setSampleRate(96000.0f);
    EXPECT_EQ(expand("${SRate}"), "96000");

    mEffect.mVersion = nullptr;
    EXPECT_EQ(expand("v${PlugVer}."), "v.");

    char out[4] = "old";
    mEffect.getInfoVariable(out, sizeof(out), "Unknown");
    EXPECT_STREQ(out, "");
    // Four bytes leave room for three characters, so "96000" becomes "960".
    mEffect.getInfoVariable(out, sizeof(out), "SRate");
    EXPECT_STREQ(out, "960");
}

} // namespace
