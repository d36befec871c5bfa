// Names, values, texts and chunks of the program bank written on one thread
// while another reads them: the reader must only ever see whole names and
// texts of values that were stored. Run under ThreadSanitizer (label stress).

#include "framework/ProgramBank.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace Kovra;

// The reader only counts mismatches while the writer runs, and one assertion after the join judges
// the result. Names, texts, chunk loads and program copies are all written under the reader.
TEST(ProgramBankThreads, ReadersNeverSeeTornNamesOrTexts)
{
    PtrMgr<const KEffectParameter> params;
    auto* gain = new KRangeParam("Gain");
    // On a range of 0 to 100 the normalised values 0.25 and 0.75 read as "25 dB" and "75 dB", the
    // two texts the reader accepts.
    gain->mMin = 0;
    gain->mMax = 100;
    gain->setUnit("dB");
    params.add(gain);
    params.add(new KSwitchParam("Note00"));
    ProgramBank bank;
    ASSERT_TRUE(bank.initialise(2, &params));

    const std::string nameA(24, 'A');
    const std::string nameB = "B";
    // Two records that differ in every byte that matters.
    bank.setProgramName(1, nameA.c_str());
    bank.setNormalised(1, 0, 0.25);
    void* data = nullptr;
    const int size = bank.getChunk(&data, true, 1);
    const std::vector<uint8_t> recordA(static_cast<uint8_t*>(data),
                                       static_cast<uint8_t*>(data) + size);
    bank.setProgramName(1, nameB.c_str());
    bank.setNormalised(1, 0, 0.75);
    bank.getChunk(&data, true, 1);
    const std::vector<uint8_t> recordB(static_cast<uint8_t*>(data),
                                       static_cast<uint8_t*>(data) + size);
    // Program 0 must hold a stored record before the reader starts. Its initial name and gain are
    // on neither list of accepted strings and would count as torn.
    bank.copyProgram(1, 0);

    constexpr int kRounds = 200000;
    std::atomic<bool> done{false};
    std::thread writer(
        [&]
        {
            for (int i = 0; i < kRounds; ++i)
            {
                const bool a = (i & 1) != 0;
                bank.setProgramName(0, a ? nameA.c_str() : nameB.c_str());
                bank.setNormalised(0, 0, a ? 0.25 : 0.75);
                bank.setFromText(0, 1, a ? "on" : "off");
                // Program 1 is rewritten as a whole record and then copied over program 0, so both
                // programs change under the reader.
                bank.setChunk(a ? recordA.data() : recordB.data(), size, true, 1);
                bank.copyProgram(1, 0);
            }
            done = true;
        });

    int reads = 0;
    int bad = 0;
    std::string firstBad;
    auto expectOneOf = [&](const char* text, const std::string& x, const std::string& y)
    {
        // bad++ runs only on a mismatch, so bad counts them all while firstBad keeps the first.
        if (text != x && text != y && bad++ == 0) firstBad = text;
    };
    // At least 1000 reads are made, even if the writer finishes early.
    while (!done.load() || reads < 1000)
    {
        char text[ProgramBank::kUnitTextSize];
        for (int p = 0; p < 2; ++p)
        {
            bank.getProgramName(p, text, sizeof(text));
            // Each string is judged alone: name and gain come from separate calls, so one may be
            // from an older round.
            expectOneOf(text, nameA, nameB);
            bank.getUnitText(p, 0, text, sizeof(text));
            expectOneOf(text, "25 dB", "75 dB");
            bank.getText(p, 1, text, sizeof(text));
            expectOneOf(text, "On", "Off");
        }
        ++reads;
    }
    // The writer uses locals by reference and must end before they are destroyed.
    writer.join();
    EXPECT_EQ(bad, 0) << "after " << reads << " reads, first: " << firstBad;
}
