/*
 * Turns a key and a scale into twelve note switches, and turns switches or typed text back into a
 * key and a scale. One constant table of semitone steps feeds both directions: switchesOf adds the
 * steps to the key, and findScale builds candidate sets the same way until one equals the given
 * set. Typed text is first brought to one plain spelling, then split into a key word and a scale
 * word that are looked up separately. Nothing is kept between calls, so they need no particular
 * order.
 */
#include "core/ZindraScales.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace Kovra
{

namespace ZindraScales
{

namespace
{

// A row's position is its Scale value, because kScales is indexed by that enum; the two orders
// must change together. Rows with fewer than twelve notes are padded with zeros, so loops over
// steps have to stop at count.
struct ScaleRow
{
    const char* name;
    int count;
    int steps[kNumKeys]; // semitones above the key, rising
};

// The table's order is the naming rule's order: of scales with the same
// notes, the one listed first names them.
constexpr ScaleRow kScales[kNumScales] = {
    {"major", 7, {0, 2, 4, 5, 7, 9, 11}},
    {"natural minor", 7, {0, 2, 3, 5, 7, 8, 10}},
    {"harmonic minor", 7, {0, 2, 3, 5, 7, 8, 11}},
    {"melodic minor", 7, {0, 2, 3, 5, 7, 9, 11}}, // the rising form
    {"dorian", 7, {0, 2, 3, 5, 7, 9, 10}},
    {"phrygian", 7, {0, 1, 3, 5, 7, 8, 10}},
    {"lydian", 7, {0, 2, 4, 6, 7, 9, 11}},
    {"mixolydian", 7, {0, 2, 4, 5, 7, 9, 10}},
    {"locrian", 7, {0, 1, 3, 5, 6, 8, 10}},
    {"major pentatonic", 5, {0, 2, 4, 7, 9}},
    {"minor pentatonic", 5, {0, 3, 5, 7, 10}},
    {"blues", 6, {0, 3, 5, 6, 7, 10}},
    {"whole tone", 6, {0, 2, 4, 6, 8, 10}},
    {"chromatic", 12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
};

constexpr const char* kKeyNames[kNumKeys] = {"A",  "A#", "B", "C",  "C#", "D",
                                             "D#", "E",  "F", "F#", "G",  "G#"};
constexpr const char* kKeySigns[kNumKeys] = {
    "A", "A\u266F", "B", "C", "C\u266F", "D", "D\u266F", "E", "F", "F\u266F", "G", "G\u266F"};
// The key of C counted from A.
constexpr int kKeyOfC = 3;

// Other words for scales of the table, after the table's own names.
struct Alias
{
    const char* word;
    int scale;
};
// Matched against the whole remaining text, so "pentatonic" alone lands here while "minor
// pentatonic" is already found in the table.
constexpr Alias kAliases[] = {
    {"minor", kNaturalMinor},         {"ionian", kMajor},        {"aeolian", kNaturalMinor},
    {"pentatonic", kMajorPentatonic}, {"wholetone", kWholeTone},
};

// Lower case, runs of blanks, '-' and '_' made one space, ends trimmed, and
// one colon made a space; false for a second colon or an over-long text.
bool normalise(const char* text, char* out, std::size_t size)
{
    std::size_t n = 0;
    int colons = 0;
    bool pendingSpace = false;
    for (const char* p = text; *p != '\0'; ++p)
    {
        // Unsigned, because isspace and tolower are undefined for negative values and the sign
        // bytes below lie above 0x7F. The tests on p[1] and p[2] stop at a terminator, so a
        // cut-off sign is not read past the end.
        unsigned char c = static_cast<unsigned char>(*p);
        // The sharp and flat signs, U+266F and U+266D in UTF-8.
        if (c == 0xE2 && static_cast<unsigned char>(p[1]) == 0x99 &&
            (static_cast<unsigned char>(p[2]) == 0xAF || static_cast<unsigned char>(p[2]) == 0xAD))
        {
            c = static_cast<unsigned char>(p[2]) == 0xAF ? '#' : 'b';
            // Two bytes here and one from the loop's own step pass the three-byte sign.
            p += 2;
        }
        if (c == ':') ++colons;
        if (std::isspace(c) != 0 || c == '-' || c == '_' || c == ':')
        {
            // Blanks are only remembered, and written once another character follows; this drops
            // trailing ones, and n > 0 drops leading ones.
            pendingSpace = n > 0;
            continue;
        }
        // Leaves room for a space, a character and the terminator: with 96 bytes the last accepted
        // n is 93, which fills 93 and 94 and leaves 95 for the terminator.
        if (n + 2 >= size) return false;
        if (pendingSpace) out[n++] = ' ';
        pendingSpace = false;
        out[n++] = static_cast<char>(std::tolower(c));
    }
    out[n] = '\0';
    return colons <= 1;
}

// "c", "c#", "db", "bb", ... as a key; -1 for anything else.
int parseKey(const char* word)
{
    // Indexed by letter. Sharps and flats then wrap round the twelve keys: "ab" is (0 + 11) % 12 =
    // 11, G#, and "cb" is (3 + 11) % 12 = 2, B.
    static const int kNatural[7] = {0, 2, 3, 5, 7, 8, 10}; // a b c d e f g
    if (word[0] < 'a' || word[0] > 'g') return -1;
    int key = kNatural[word[0] - 'a'];
    if (word[1] == '\0') return key;
    if (word[2] != '\0') return -1;
    if (word[1] == '#') return (key + 1) % kNumKeys;
    if (word[1] == 'b') return (key + kNumKeys - 1) % kNumKeys;
    return -1;
}

// Expects text already normalised, since the comparison is exact, case and spaces included.
int parseScale(const char* words)
{
    for (int s = 0; s < kNumScales; ++s)
        if (std::strcmp(words, kScales[s].name) == 0) return s;
    for (const Alias& alias : kAliases)
        if (std::strcmp(words, alias.word) == 0) return alias.scale;
    return -1;
}

} // namespace

const char* keyName(int key, Sharp sharp)
{
    if (key < 0 || key >= kNumKeys) return "";
    return sharp == Sharp::kSign ? kKeySigns[key] : kKeyNames[key];
}

const char* scaleName(int scale)
{
    return scale >= 0 && scale < kNumScales ? kScales[scale].name : "";
}

int keyAtMenuRow(int row)
{
    return row >= 0 && row < kNumKeys ? (row + kKeyOfC) % kNumKeys : -1;
}

int menuRowOfKey(int key)
{
    // Adding kNumKeys first keeps the dividend from going negative: A is (0 + 12 - 3) % 12 = 9,
    // and keyAtMenuRow(9) gives 0 again.
    return key >= 0 && key < kNumKeys ? (key + kNumKeys - kKeyOfC) % kNumKeys : -1;
}

Switches switchesOf(int key, int scale)
{
    // Starts all off, which is also the answer for a key or scale out of range. No table row is
    // empty, so findScale never matches such a set.
    Switches switches{};
    if (key < 0 || key >= kNumKeys || scale < 0 || scale >= kNumScales) return switches;
    const ScaleRow& row = kScales[scale];
    for (int i = 0; i < row.count; ++i)
        switches[std::size_t((key + row.steps[i]) % kNumKeys)] = true;
    return switches;
}

Switches switchesOf(const Choice& choice)
{
    return switchesOf(choice.key, choice.scale);
}

bool findScale(const Switches& switches, Choice& out)
{
    // Scales must be the outer loop, so that table order outranks key order. The notes of E dorian
    // match at major on row 2 and come back as D major, long before dorian is tried.
    for (int scale = 0; scale < kNumScales; ++scale)
    {
        for (int row = 0; row < kNumKeys; ++row)
        {
            const int key = keyAtMenuRow(row);
            if (switchesOf(key, scale) == switches)
            {
                out.key = key;
                out.scale = scale;
                return true;
            }
        }
    }
    return false;
}

void nameOf(const Choice& choice, char* out, std::size_t size, Sharp sharp)
{
    if (out == nullptr || size == 0) return;
    if (choice.scale == kChromatic)
        std::snprintf(out, size, "Chromatic");
    else
        std::snprintf(out, size, "%s %s", keyName(choice.key, sharp), scaleName(choice.scale));
}

void nameOf(const Switches& switches, char* out, std::size_t size, Sharp sharp)
{
    if (out == nullptr || size == 0) return;
    Choice choice;
    if (findScale(switches, choice))
        nameOf(choice, out, size, sharp);
    else
        std::snprintf(out, size, "Custom");
}

std::string acceptedKeys()
{
    std::string text;
    for (int row = 0; row < kNumKeys; ++row)
    {
        if (row > 0) text += ", ";
        text += keyName(keyAtMenuRow(row));
    }
    text += " (or flats: Db, Eb, Gb, Ab, Bb)";
    return text;
}

std::string acceptedScales()
{
    std::string text;
    for (int s = 0; s < kNumScales; ++s)
    {
        if (s > 0) text += ", ";
        text += kScales[s].name;
        if (s == kNaturalMinor) text += " (or minor)";
    }
    return text;
}

bool parse(const char* text, Choice& out, std::string* error)
{
    // Returns false so that each check can return it directly; the lists of accepted words are
    // built only when the caller wants the text. `out` keeps its old value on every failure.
    auto fail = [&](const std::string& what)
    {
        if (error != nullptr)
            *error = what +
                     "; write a key and a scale, such as \"D minor\" or \"F#:dorian\". Keys: " +
                     acceptedKeys() + ". Scales: " + acceptedScales() + ".";
        return false;
    };
    if (text == nullptr) return fail("no scale given");
    char words[96];
    if (!normalise(text, words, sizeof(words)))
        return fail("\"" + std::string(text) + "\" is not a scale");
    if (words[0] == '\0') return fail("no scale given");

    // Chromatic needs no key.
    if (parseScale(words) == kChromatic)
    {
        // The same choice findScale gives for twelve switches on, as C is the first menu row.
        out = Choice{kKeyOfC, kChromatic};
        return true;
    }
    // The first space ends the key, and later ones belong to the scale: "F#:dorian" becomes "f#
    // dorian", then key 8 + 1 = 9 and kDorian, while "harmonic minor" stays whole.
    char* space = std::strchr(words, ' ');
    if (space == nullptr) return fail("\"" + std::string(text) + "\" names no key and scale");
    *space = '\0';
    const int key = parseKey(words);
    if (key < 0) return fail("\"" + std::string(text) + "\" does not start with a key");
    const int scale = parseScale(space + 1);
    if (scale < 0) return fail("\"" + std::string(text) + "\" names no scale after its key");
    out = Choice{key, scale};
    return true;
}

} // namespace ZindraScales

} // namespace Kovra
