// The key and scale table: the notes of every key of one scale and of every
// scale on one key, the names switches give back (the relative-scale rule
// and "Custom"), and the texts a user may write.

#include "core/ZindraScales.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace Kovra;
using namespace Kovra::ZindraScales;

namespace
{

// Switches from note names written out by hand ("D E F# G A B C#").
Switches notes(const char* names)
{
    static const char* const kNames[kNumKeys] = {"A",  "A#", "B", "C",  "C#", "D",
                                                 "D#", "E",  "F", "F#", "G",  "G#"};
    Switches switches{};
    std::istringstream words(names);
    std::string word;
    while (words >> word)
    {
        bool known = false;
        for (int k = 0; k < kNumKeys; ++k)
        {
            if (word == kNames[k])
            {
                switches[std::size_t(k)] = true;
                known = true;
            }
        }
        EXPECT_TRUE(known) << "test data: " << word;
    }
    return switches;
}

std::string name(const Switches& switches)
{
    char text[kNameSize];
    nameOf(switches, text, sizeof(text));
    return text;
}

constexpr int A = 0, Bb = 1, B = 2, C = 3, Db = 4, D = 5, Eb = 6, E = 7, F = 8, Gb = 9, G = 10,
              Ab = 11;

} // namespace

TEST(ZindraScales, MajorOnEveryKey)
{
    const struct
    {
        int key;
        const char* notes;
    } kCases[] = {
        {C, "C D E F G A B"},       {Db, "C# D# F F# G# A# C"}, {D, "D E F# G A B C#"},
        {Eb, "D# F G G# A# C D"},   {E, "E F# G# A B C# D#"},   {F, "F G A A# C D E"},
        {Gb, "F# G# A# B C# D# F"}, {G, "G A B C D E F#"},      {Ab, "G# A# C C# D# F G"},
        {A, "A B C# D E F# G#"},    {Bb, "A# C D D# F G A"},    {B, "B C# D# E F# G# A#"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(switchesOf(c.key, kMajor), notes(c.notes)) << keyName(c.key) << " major";
}

TEST(ZindraScales, EveryScaleOnD)
{
    const char* const kNotes[kNumScales] = {
        "D E F# G A B C#",              // major
        "D E F G A A# C",               // natural minor
        "D E F G A A# C#",              // harmonic minor
        "D E F G A B C#",               // melodic minor (rising)
        "D E F G A B C",                // dorian
        "D D# F G A A# C",              // phrygian
        "D E F# G# A B C#",             // lydian
        "D E F# G A B C",               // mixolydian
        "D D# F G G# A# C",             // locrian
        "D E F# A B",                   // major pentatonic
        "D F G A C",                    // minor pentatonic
        "D F G G# A C",                 // blues
        "D E F# G# A# C",               // whole tone
        "A A# B C C# D D# E F F# G G#", // chromatic
    };
    for (int scale = 0; scale < kNumScales; ++scale)
        EXPECT_EQ(switchesOf(D, scale), notes(kNotes[scale])) << "D " << scaleName(scale);
    EXPECT_EQ(switchesOf(-1, kMajor), Switches{});
    EXPECT_EQ(switchesOf(D, kNumScales), Switches{});
}

// Switches back to names: every (key, scale) finds a choice whose switches
// are the same; relative scales take the first scale of the table on the
// first key from C; anything else is "Custom".
TEST(ZindraScales, SwitchesBackToNames)
{
    for (int key = 0; key < kNumKeys; ++key)
    {
        for (int scale = 0; scale < kNumScales; ++scale)
        {
            Choice found;
            ASSERT_TRUE(findScale(switchesOf(key, scale), found));
            EXPECT_EQ(switchesOf(found), switchesOf(key, scale));
            EXPECT_LE(found.scale, scale) << "a later scale never names an earlier one's notes";
        }
    }
    const struct
    {
        Switches switches;
        const char* expected;
    } kCases[] = {
        {notes("D E F# G A B C#"), "D major"},
        {switchesOf(D, kNaturalMinor), "F major"}, // relative major first
        {switchesOf(A, kNaturalMinor), "C major"},
        {switchesOf(E, kPhrygian), "C major"},
        {switchesOf(B, kLocrian), "C major"},
        {switchesOf(D, kHarmonicMinor), "D harmonic minor"},
        {switchesOf(Gb, kMelodicMinor), "F# melodic minor"},
        {switchesOf(E, kMinorPentatonic), "G major pentatonic"},
        {switchesOf(Bb, kBlues), "A# blues"},
        {switchesOf(E, kWholeTone), "C whole tone"},
        {switchesOf(Eb, kWholeTone), "C# whole tone"},
        {switchesOf(G, kChromatic), "Chromatic"},
        {notes("C D E F G A"), "Custom"},
        {notes(""), "Custom"},
        {notes("C"), "Custom"},
        {notes("C D E F G A B A#"), "Custom"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(name(c.switches), c.expected);

    Choice choice;
    EXPECT_FALSE(findScale(notes("C E G"), choice));
    // The editor writes sharps with the sign; the rule is the same.
    char sign[kNameSize];
    nameOf(switchesOf(Db, kHarmonicMinor), sign, sizeof(sign), Sharp::kSign);
    EXPECT_STREQ(sign, "C\u266F harmonic minor");
    EXPECT_STREQ(keyName(Gb, Sharp::kSign), "F\u266F");
    EXPECT_STREQ(keyName(12), "");

    char small[6];
    nameOf(switchesOf(D, kHarmonicMinor), small, sizeof(small));
    EXPECT_STREQ(small, "D har");
}

TEST(ZindraScales, ParsesUsersTexts)
{
    const struct
    {
        const char* text;
        int key;
        int scale;
    } kGood[] = {
        {"D minor", D, kNaturalMinor},
        {"D:minor", D, kNaturalMinor},
        {"d:MINOR", D, kNaturalMinor},
        {"  D   Natural  Minor ", D, kNaturalMinor},
        {"d:natural_minor", D, kNaturalMinor},
        {"F# harmonic minor", Gb, kHarmonicMinor},
        {"Gb harmonic minor", Gb, kHarmonicMinor},
        {"bb major", Bb, kMajor},
        {"B major", B, kMajor},
        {"Cb major", B, kMajor},
        {"E#:lydian", F, kLydian},
        {"a minor pentatonic", A, kMinorPentatonic},
        {"C whole-tone", C, kWholeTone},
        {"G blues", G, kBlues},
        {"chromatic", C, kChromatic},
        {"Eb mixolydian", Eb, kMixolydian},
        {"C\u266F major", Db, kMajor},
        {"E\u266D:dorian", Eb, kDorian},
    };
    for (const auto& c : kGood)
    {
        Choice choice;
        ASSERT_TRUE(parse(c.text, choice)) << c.text;
        EXPECT_EQ(choice, (Choice{c.key, c.scale})) << c.text;
    }
    // Every name the table shows reads back as itself.
    for (int key = 0; key < kNumKeys; ++key)
    {
        for (int scale = 0; scale < kNumScales; ++scale)
        {
            char text[kNameSize];
            nameOf(Choice{key, scale}, text, sizeof(text));
            Choice choice;
            ASSERT_TRUE(parse(text, choice)) << text;
            EXPECT_EQ(switchesOf(choice), switchesOf(key, scale)) << text;
        }
    }

    const char* const kBad[] = {"",       "   ",      "D",          "minor",     "H minor",
                                "D minr", "D::minor", "D# # minor", "Dbb major", nullptr};
    for (const char* text : kBad)
    {
        Choice choice{B, kBlues};
        std::string error;
        EXPECT_FALSE(parse(text, choice, &error)) << (text != nullptr ? text : "(null)");
        EXPECT_EQ(choice, (Choice{B, kBlues})) << "a refused text changes nothing";
        EXPECT_NE(error.find("natural minor"), std::string::npos) << error;
        EXPECT_NE(error.find("C#"), std::string::npos) << error;
    }
    const std::string longText(500, 'a');
    Choice choice;
    EXPECT_FALSE(parse(longText.c_str(), choice));
}
