#pragma once
// Keys and scales as sets of the twelve note switches.
//
// A key is a pitch class counted like the note switches, from A: 0 A,
// 1 A#, 2 B, 3 C, ... 11 G#. A scale is a row of the table below: the
// semitones of its notes above the key. (key, scale) gives twelve switches;
// switches give back the scale they form, or none ("Custom").
//
// Relative scales share their notes: C major, A natural minor, D dorian and
// the other modes of C major are one set of switches, and so are C major
// pentatonic and A minor pentatonic, the six whole-tone scales on C, D, E,
// F#, G# and A#, and chromatic on every key. One rule names such a set,
// wherever a name is shown (the editor's button and menu, `zindra info`):
// the first scale of the table that forms it, on the first key in menu
// order (C, C#, D, ... B) that gives it. So the notes of D natural minor are
// named "F major", those of E minor pentatonic "G major pentatonic", and
// every whole-tone set is named on C or C#. Chromatic is named without a
// key.
//
// Plain data and functions, no editor or host types: the effect, the editor
// and the command line share them. Nothing here allocates except parse's
// error text.

#include <array>
#include <cstddef>
#include <string>

namespace Kovra
{

namespace ZindraScales
{

constexpr int kNumKeys = 12;

enum Scale : int
{
    kMajor,
    kNaturalMinor,
    kHarmonicMinor,
    kMelodicMinor,
    kDorian,
    kPhrygian,
    kLydian,
    kMixolydian,
    kLocrian,
    kMajorPentatonic,
    kMinorPentatonic,
    kBlues,
    kWholeTone,
    kChromatic,
    kNumScales
};

// Switch k of the twelve note switches (0 A ... 11 G#).
using Switches = std::array<bool, kNumKeys>;

struct Choice
{
    int key = 3; // C
    int scale = kMajor;

    bool operator==(const Choice& other) const { return key == other.key && scale == other.scale; }
};

// How a sharp is written: '#' (plain text, the command line) or the
// musical sign U+266F in UTF-8 (the editor, whose skin text cannot hold a
// '#': it starts a comment there).
enum class Sharp
{
    kHash,
    kSign
};

// "A", "A#", ... "G#" for key 0 ... 11 (or "A♯" ...); "" outside.
const char* keyName(int key, Sharp sharp = Sharp::kHash);
// "major", "natural minor", ... "chromatic"; "" outside.
const char* scaleName(int scale);
// The key shown on menu row `row` (0 C, 1 C#, ... 11 B); -1 outside.
int keyAtMenuRow(int row);
// The menu row of `key`; -1 outside.
int menuRowOfKey(int key);

// The switches of (key, scale); all off outside the table.
Switches switchesOf(int key, int scale);
Switches switchesOf(const Choice& choice);

// The choice that names these switches under the rule above; false when
// they form no scale of the table (the name "Custom").
bool findScale(const Switches& switches, Choice& out);

// Bytes that hold any name of nameOf(), terminator included.
constexpr std::size_t kNameSize = 40;
// "F major", "C# whole tone", "Chromatic" or "Custom" into out (cut at
// size - 1 bytes, always terminated).
void nameOf(const Switches& switches, char* out, std::size_t size, Sharp sharp = Sharp::kHash);
// The name of one choice in the same form ("D natural minor").
void nameOf(const Choice& choice, char* out, std::size_t size, Sharp sharp = Sharp::kHash);

// A user's text: a key and a scale separated by spaces or one colon, in any
// case: "D minor", "d:minor", "F# harmonic minor", "Bb major", "chromatic"
// (a key before it is allowed and does not matter). "minor" stands for
// natural minor, "pentatonic" for major pentatonic; flats name the same
// keys as sharps, and the signs U+266F and U+266D stand for '#' and 'b'. False for anything else,
// with `error` (if given) saying what was wrong and listing the accepted keys and scales.
bool parse(const char* text, Choice& out, std::string* error = nullptr);

// "C, C#, D, ..., B (or flats: Db, Eb, ...)" and "major, natural minor (or
// minor), ...": the accepted words, for help and error texts.
std::string acceptedKeys();
std::string acceptedScales();

} // namespace ZindraScales

} // namespace Kovra
