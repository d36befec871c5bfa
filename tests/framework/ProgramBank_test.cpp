/*
 * Checks a five-program bank through its public calls: what goes in as a normalised value, a text,
 * a chunk, a program copy or a preset script must come back as matching names, values and texts.
 * Tests on the fixture start from a newly built bank, so they do not depend on one another. A
 * snapshot turns the visible state into strings, and comparing two of them shows that refused
 * input changed nothing or that a load touched a single program. Other tests look at the saved
 * bytes themselves, at fixed offsets inside a record. The last test builds its own bank because it
 * needs initialise to fail.
 */
#include "framework/ProgramBank.h"

#include "xp/ResourceReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace Kovra;

namespace
{

// These values are indices into the parameter list, so their order must match the order of the add
// calls in the fixture's constructor.
enum
{
    kGain,
    kMinFreq,
    kNote00,
    kNumParams
};

// A bank of five programs over three parameters, one of each kind.
class BankTest : public ::testing::Test
{
protected:
    static constexpr int kPrograms = 5;

    BankTest()
    {
        auto* gain = new KRangeParam("Gain");
        gain->mMin = -80;
        gain->mMax = -10;
        gain->mSteps = 70;
        gain->setUnit("dB");
        // -45 is the middle of -80 to -10: (-45 + 80) / 70 = 0.5. The NaN test relies on that
        // normalised value.
        gain->setDefaultValue(-45);
        auto* freq = new KLogRangeParam("MinFreq");
        freq->mMin = 40;
        freq->mMax = 2000;
        freq->setUnit("Hz");
        freq->setDefaultValue(80);
        auto* note = new KSwitchParam("Note00");
        note->setDefaultNormalised(1.0);
        // mParams takes ownership here; a PtrMgr deletes its elements when it is destroyed.
        mParams.add(gain);
        mParams.add(freq);
        mParams.add(note);
        // EXPECT and not ASSERT, because a fatal assertion returns from the function and gtest
        // does not allow that in a constructor.
        EXPECT_TRUE(mBank.initialise(kPrograms, &mParams));
    }

    std::string name(int program) const
    {
        char text[64];
        mBank.getProgramName(program, text, sizeof(text));
        return text;
    }
    std::string text(int program, int parameter) const
    {
        char out[ProgramBank::kTextSize];
        mBank.getText(program, parameter, out, sizeof(out));
        return out;
    }
    std::string unitText(int program, int parameter) const
    {
        char out[ProgramBank::kUnitTextSize];
        mBank.getUnitText(program, parameter, out, sizeof(out));
        return out;
    }
    // Returns a copy of the bytes, so a test can go on changing the bank and still compare with or
    // reload what was saved. A refused request gives an empty vector without reading through the
    // pointer.
    std::vector<uint8_t> chunk(bool isPreset, int program = 0)
    {
        void* data = nullptr;
        const int size = mBank.getChunk(&data, isPreset, program);
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        return size > 0 ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>{};
    }
    // Everything visible about the bank: names, values and both texts.
    std::vector<std::string> snapshot() const
    {
        std::vector<std::string> all;
        for (int p = 0; p < kPrograms; ++p)
        {
            all.push_back(name(p));
            // Each program adds four strings, its name and one per parameter, so program p starts
            // at entry 4 * p. to_string prints six decimals; smaller differences in a value do not
            // show here.
            for (int i = 0; i < kNumParams; ++i)
                all.push_back(std::to_string(mBank.getNormalised(p, i)) + "|" + text(p, i) + "|" +
                              unitText(p, i));
        }
        return all;
    }
    void loadText(const std::string& presets)
    {
        XP::MemoryReader source(presets.data(), presets.size());
        mBank.loadPresets(source);
    }

    // Declared before mBank and so destroyed after it: the parameters handed to initialise outlive
    // the bank.
    PtrMgr<const KEffectParameter> mParams;
    ProgramBank mBank;
};

// Puts the value together from the last byte down to the first, which gives the same result on a
// machine of either byte order. For 0.125 the loop takes 0x3F from byte 7 and 0xC0 from byte 6,
// then six zeros.
double readDouble(const uint8_t* bytes)
{
    uint64_t bits = 0;
    for (int k = 7; k >= 0; --k)
        bits = (bits << 8) | bytes[k];
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
}

// The inverse of readDouble: byte k receives bits 8k to 8k + 7, so the sign and exponent end up in
// byte 7.
void writeDouble(uint8_t* bytes, double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    for (int k = 0; k < 8; ++k)
        bytes[k] = uint8_t(bits >> (8 * k));
}

} // namespace

TEST_F(BankTest, StartsWithDefaultsEverywhere)
{
    EXPECT_EQ(mBank.getNumPrograms(), 5);
    EXPECT_EQ(mBank.getNumParameters(), 3);
    // A record is 25 bytes of name, 24 characters and a zero, followed by 8 bytes per parameter:
    // 49 here. The values start at offsets 25, 33 and 41, and five records make 245 bytes.
    EXPECT_EQ(mBank.getRecordSize(), 25 + 3 * 8);
    EXPECT_EQ(mBank.getDataSize(), 5 * 49);
    for (int i = 0; i < kNumParams; ++i)
        EXPECT_EQ(mBank.getOffset(i), 25 + 8 * i);
    for (int p = 0; p < kPrograms; ++p)
    {
        EXPECT_EQ(name(p), "Defaults");
        EXPECT_EQ(mBank.getValue(p, kGain), -45.0);
        EXPECT_EQ(text(p, kGain), "-45");
        EXPECT_EQ(unitText(p, kGain), "-45 dB");
        EXPECT_EQ(unitText(p, kMinFreq), "80 Hz");
        EXPECT_EQ(text(p, kNote00), "On");
        EXPECT_EQ(unitText(p, kNote00), "On");
    }
    // The search ignores case but compares whole names: "MinFreq2" does not find "MinFreq".
    EXPECT_EQ(mBank.findParameter("minFREQ"), kMinFreq);
    EXPECT_EQ(mBank.findParameter("MinFreq2"), -1);
    EXPECT_EQ(mBank.findParameter(nullptr), -1);
}

TEST_F(BankTest, TextsFollowEveryWrite)
{
    ASSERT_TRUE(mBank.setNormalised(2, kGain, 0.0));
    EXPECT_EQ(text(2, kGain), "-80");
    ASSERT_TRUE(mBank.setFromText(2, kMinFreq, "1000"));
    EXPECT_EQ(unitText(2, kMinFreq), "1000 Hz");
    KParamSlot* slot = mBank.getSlot(2, kNote00);
    ASSERT_NE(slot, nullptr);
    // Writes through the slot and the parameter, without a setter of the bank. The text must
    // follow this route too.
    mBank.getParameter(kNote00)->setNormalised(slot, 0.2);
    EXPECT_EQ(text(2, kNote00), "Off");
    EXPECT_EQ(text(1, kGain), "-45") << "other programs keep theirs";
}

TEST_F(BankTest, OutOfRangeIndicesChangeNothing)
{
    const std::vector<std::string> before = snapshot();
    // 5 is the first index past the end. 1 << 30 is there for the arithmetic: multiplied by a
    // record of 49 bytes it no longer fits an int, so the index has to be checked before an offset
    // is made from it.
    for (int p : {-1, kPrograms, 1 << 30})
    {
        for (int i : {-1, 0, int(kNumParams), 1 << 30})
        {
            if (p >= 0 && p < kPrograms && i >= 0 && i < kNumParams) continue;
            EXPECT_EQ(mBank.getSlot(p, i), nullptr);
            EXPECT_FALSE(mBank.setNormalised(p, i, 0.3));
            EXPECT_FALSE(mBank.setFromText(p, i, "1"));
            EXPECT_EQ(mBank.getNormalised(p, i), 0.0);
            // Filled beforehand so that the empty string found afterwards must come from the
            // refused call.
            char out[16] = "junk";
            EXPECT_FALSE(mBank.getText(p, i, out, sizeof(out)));
            EXPECT_STREQ(out, "");
        }
        EXPECT_FALSE(mBank.setProgramName(p, "Name"));
        char out[16] = "junk";
        EXPECT_FALSE(mBank.getProgramName(p, out, sizeof(out)));
        EXPECT_STREQ(out, "");
        EXPECT_FALSE(mBank.copyProgram(0, p));
        EXPECT_FALSE(mBank.copyProgram(p, 0));
        // Starts as a valid pointer, so the null below shows that getChunk resets it on refusal.
        void* data = &out;
        EXPECT_EQ(mBank.getChunk(&data, true, p), 0);
        EXPECT_EQ(data, nullptr);
        // 200 bytes are more than one record needs, which leaves the program index as the only
        // reason to refuse.
        const std::vector<uint8_t> record(200, 0);
        EXPECT_EQ(mBank.setChunk(record.data(), int(record.size()), true, p), 0);
    }
    EXPECT_EQ(mBank.getParameter(3), nullptr);
    EXPECT_EQ(mBank.getOffset(-1), -1);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(BankTest, ProgramNamesKeep24Characters)
{
    EXPECT_TRUE(mBank.setProgramName(1, "A name of exactly thirty chars"));
    EXPECT_EQ(name(1), "A name of exactly thirty");
    // An empty or null name is refused and the old one stays.
    EXPECT_FALSE(mBank.setProgramName(1, ""));
    EXPECT_FALSE(mBank.setProgramName(1, nullptr));
    EXPECT_EQ(name(1), "A name of exactly thirty");

    // Five bytes hold four characters and the closing zero. With size 0 there is no room even for
    // the zero, so the call fails.
    char small[5];
    EXPECT_TRUE(mBank.getProgramName(1, small, sizeof(small)));
    EXPECT_STREQ(small, "A na");
    EXPECT_FALSE(mBank.getProgramName(1, small, 0));
}

TEST_F(BankTest, CopyProgramCopiesNameAndValues)
{
    mBank.setProgramName(0, "Source");
    mBank.setFromText(0, kGain, "-12");
    EXPECT_TRUE(mBank.copyProgram(0, 3));
    EXPECT_EQ(name(3), "Source");
    EXPECT_EQ(text(3, kGain), "-12");
    // Copying a program onto itself counts as success.
    EXPECT_TRUE(mBank.copyProgram(3, 3));
    EXPECT_EQ(name(4), "Defaults");
}

TEST_F(BankTest, ChunkBytesAreNamesAndLittleEndianDoubles)
{
    mBank.setProgramName(1, "Subtle");
    mBank.setNormalised(1, kGain, 0.125);
    mBank.setNormalised(1, kMinFreq, 1.5); // stored unclamped, so it travels unclamped
    const std::vector<uint8_t> bank = chunk(false);
    ASSERT_EQ(bank.size(), size_t(5 * 49));
    // Record 1 starts one record length, 49 bytes, into the bank.
    const uint8_t* record = bank.data() + 49;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record)), "Subtle");
    // "Subtle" takes bytes 0 to 5. The name before it, "Defaults", was two characters longer, so a
    // setter that left the rest of the field alone would show "ts" at bytes 6 and 7.
    for (int k = 6; k < 25; ++k)
        EXPECT_EQ(record[k], 0) << "name padding at " << k;
    EXPECT_EQ(readDouble(record + 25), 0.125);
    EXPECT_EQ(readDouble(record + 33), 1.5);
    EXPECT_EQ(readDouble(record + 41), 1.0);
    // 0.125 is 0x3FC0000000000000: the high bytes come last.
    EXPECT_EQ(record[25], 0x00);
    EXPECT_EQ(record[31], 0xC0);
    EXPECT_EQ(record[32], 0x3F);

    const std::vector<uint8_t> preset = chunk(true, 1);
    // A preset chunk is the same 49 bytes that the bank chunk holds for that program, with no
    // header of its own.
    EXPECT_EQ(preset, std::vector<uint8_t>(bank.begin() + 49, bank.begin() + 98));
}

TEST_F(BankTest, BankChunkRoundTripRestoresEverything)
{
    mBank.setProgramName(0, "First");
    mBank.setFromText(2, kMinFreq, "440");
    mBank.setFromText(4, kNote00, "off");
    const std::vector<std::string> before = snapshot();
    const std::vector<uint8_t> saved = chunk(false);

    // Unchanged bytes change nothing visible.
    EXPECT_EQ(mBank.setChunk(saved.data(), int(saved.size()), false, 0), int(saved.size()));
    EXPECT_EQ(snapshot(), before);

    // Changes names and gains first, so that the second load has something to restore; the load
    // above could pass without writing at all.
    for (int p = 0; p < kPrograms; ++p)
    {
        mBank.setProgramName(p, "Changed");
        mBank.setNormalised(p, kGain, 0.9);
    }
    EXPECT_EQ(mBank.setChunk(saved.data(), int(saved.size()), false, 0), int(saved.size()));
    EXPECT_EQ(snapshot(), before);
}

TEST_F(BankTest, PresetChunkChangesOnlyItsProgram)
{
    mBank.setProgramName(3, "Donor");
    mBank.setNormalised(3, kGain, 1.0);
    const std::vector<uint8_t> record = chunk(true, 3);
    // Renamed after its record was saved. From here "Donor" exists only in the saved bytes, so
    // finding it in program 1 shows that the load wrote it there.
    mBank.setProgramName(3, "Other");
    const std::vector<std::string> before = snapshot();

    EXPECT_EQ(mBank.setChunk(record.data(), int(record.size()), true, 1), 49);
    EXPECT_EQ(name(1), "Donor");
    EXPECT_EQ(text(1, kGain), "-10");
    std::vector<std::string> after = snapshot();
    // The expected state is the old snapshot with program 1's entries taken from the new one.
    // Comparing the whole list then catches a change in any other program.
    std::vector<std::string> expected = before;
    // Program 1 occupies entries 4 .. 7 of the snapshot; the rest is as before.
    std::copy(after.begin() + 4, after.begin() + 8, expected.begin() + 4);
    EXPECT_EQ(after, expected);
}

TEST_F(BankTest, ShortChunksAreRefusedLongOnesReadToTheirKindsSize)
{
    std::vector<uint8_t> bank = chunk(false);
    for (uint8_t& b : bank)
        b = 0x41; // every name all 'A', every value 0x4141... (about 2.3e6)
    const std::vector<std::string> before = snapshot();

    // One byte short of the 245 for a bank, then one short of the 49 for a preset, then a negative
    // size and a null pointer with a generous size. None may write part of its data before it is
    // refused.
    EXPECT_EQ(mBank.setChunk(bank.data(), int(bank.size()) - 1, false, 0), 0);
    EXPECT_EQ(mBank.setChunk(bank.data(), 48, true, 0), 0);
    EXPECT_EQ(mBank.setChunk(bank.data(), -5, true, 0), 0);
    EXPECT_EQ(mBank.setChunk(nullptr, 1000, false, 0), 0);
    EXPECT_EQ(snapshot(), before);

    // A longer preset chunk is read only up to one record; the name, which
    // has no zero byte at all, keeps its first 24 characters.
    EXPECT_EQ(mBank.setChunk(bank.data(), int(bank.size()), true, 2), 49);
    EXPECT_EQ(name(2), std::string(24, 'A'));
    EXPECT_EQ(name(3), "Defaults");
    // The value lies far above 1 and is still stored as it came: loading does not clamp, and
    // neither does setNormalised.
    EXPECT_EQ(mBank.getNormalised(2, kGain), readDouble(bank.data() + 25));
    EXPECT_EQ(chunk(true, 2)[24], 0) << "byte 24 is always zero";
}

TEST_F(BankTest, NaNInAChunkLeavesTheSlot)
{
    std::vector<uint8_t> record = chunk(true, 0);
    // Offset 25 is the gain and 33 is MinFreq, so the two special values land in different slots
    // of one record.
    writeDouble(record.data() + 25, std::numeric_limits<double>::quiet_NaN());
    writeDouble(record.data() + 33, std::numeric_limits<double>::infinity());
    EXPECT_EQ(mBank.setChunk(record.data(), int(record.size()), true, 0), 49);
    // The NaN is skipped and the gain keeps its default of 0.5. The load still reports the full 49
    // bytes, so the return value does not tell that a value was left out.
    EXPECT_EQ(mBank.getNormalised(0, kGain), 0.5);
    EXPECT_EQ(text(0, kGain), "-45");
    // The slot keeps the infinity; its text shows the default it stands for.
    EXPECT_EQ(mBank.getNormalised(0, kMinFreq), std::numeric_limits<double>::infinity());
    EXPECT_EQ(text(0, kMinFreq), "80");
}

TEST_F(BankTest, PresetTextRules)
{
    ASSERT_TRUE(mBank.loadPresets("BankPresets.txt"));
    // Program 0: lower-case keywords and identifiers; the SETSTR line before
    // the first PRESET did nothing.
    EXPECT_EQ(name(0), "Quiet");
    EXPECT_EQ(text(0, kGain), "-70");
    EXPECT_EQ(text(0, kMinFreq), "100");
    EXPECT_EQ(text(0, kNote00), "On");
    // Program 1: an empty name keeps "Defaults"; the value "-1#5" was cut at
    // the # to -1, above the range; bad lines were skipped.
    EXPECT_EQ(name(1), "Defaults");
    // -1 lies above the top of the gain's range and is held at -10.
    EXPECT_EQ(text(1, kGain), "-10");
    EXPECT_EQ(text(1, kNote00), "Off");
    EXPECT_EQ(text(1, kMinFreq), "80");
    // Program 2: a 30-character name keeps 24.
    EXPECT_EQ(name(2), "A name of exactly thirty");
    EXPECT_EQ(text(2, kNote00), "Off");
    EXPECT_EQ(name(3), "Four");
    EXPECT_EQ(text(3, kGain), "-45");
    // Program 4: "Yes" is not on; the sixth preset and its lines were ignored.
    EXPECT_EQ(name(4), "Five");
    EXPECT_EQ(text(4, kNote00), "Off");
    EXPECT_EQ(text(4, kMinFreq), "2000");
    EXPECT_EQ(text(4, kGain), "-45");
}

TEST_F(BankTest, KeywordCaseDoesNotMatter)
{
    // The script mixes a quoted name with a bare one and ends its lines with CR LF, so the parser
    // has to cope with both spellings and drop the CR.
    const std::string upper = "PRESET \"One\"\r\nSETSTR \"GAIN\" \"-20.0\"\r\nPRESET Two\r\n"
                              "SETSTR Note00 \"Off\"\r\n";
    std::string lower = upper;
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    loadText(upper);
    const std::vector<std::string> fromUpper = snapshot();
    EXPECT_EQ(text(0, kGain), "-20");

    // Initialised again so that values left by the first text cannot stand in for lines the second
    // load missed.
    ASSERT_TRUE(mBank.initialise(kPrograms, &mParams));
    loadText(lower);
    std::vector<std::string> fromLower = snapshot();
    // Only the names differ in case.
    EXPECT_EQ(name(0), "one");
    EXPECT_EQ(name(1), "two");
    // Puts back the capitals in the two names, the one expected difference, so that the full
    // snapshots can be compared.
    mBank.setProgramName(0, "One");
    mBank.setProgramName(1, "Two");
    EXPECT_EQ(snapshot(), fromUpper);
}

TEST_F(BankTest, MissingPresetResourceChangesNothing)
{
    const std::vector<std::string> before = snapshot();
    EXPECT_FALSE(mBank.loadPresets("NoSuchPresets.txt"));
    // An empty text has no PRESET line and must leave the bank as it was.
    loadText("");
    EXPECT_EQ(snapshot(), before);
}

TEST(ProgramBank, RefusesBadSizesAndStaysEmpty)
{
    // A parameter that asks for 4 bytes of storage where the record layout gives each value 8.
    // initialise must refuse it.
    struct OddSlot : KRangeParam
    {
        int getStorageSize() const override { return 4; }
    };
    PtrMgr<const KEffectParameter> params;
    params.add(new OddSlot);
    ProgramBank bank;
    EXPECT_FALSE(bank.initialise(3, &params));
    EXPECT_FALSE(bank.initialise(-1, &params));
    EXPECT_FALSE(bank.initialise(3, nullptr));
    EXPECT_EQ(bank.getNumPrograms(), 0);
    void* data = &bank;
    EXPECT_EQ(bank.getChunk(&data, false, 0), 0);
    EXPECT_EQ(data, nullptr);
    uint8_t bytes[64] = {};
    EXPECT_EQ(bank.setChunk(bytes, sizeof(bytes), false, 0), 0);
    // Nothing is checked after this call; on a bank without programs it just has to return.
    bank.loadPresets("BankPresets.txt");

    PtrMgr<const KEffectParameter> none;
    // No parameters is a valid setup, unlike a null list: the record is then the 25 bytes of the
    // name.
    EXPECT_TRUE(bank.initialise(2, &none));
    EXPECT_EQ(bank.getRecordSize(), 25);
    EXPECT_EQ(bank.getChunk(&data, true, 1), 25);
}
