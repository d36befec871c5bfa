#pragma once
// The controls of Zindra: the 25 parameters of the VST 2.4 module, then the
// controls the other formats add (Detection, VibKeep, the voice controls),
// one index enum with fixed numbers and one table row per control with
// everything a format or a tool needs to show it: identifier, name, unit,
// kind, range, steps, default, decimals, choice names, group, the formats
// that carry it and its partner rule.
//
// Every format builds its parameters from the rows (the VST module's
// parameter objects, the LV2 ports and Turtle, CLAP's parameters and state,
// the editor host, `zindra --set`), so a new control is one row here plus
// its engine setting (settingsFromValues in ZindraControls.cpp). A row whose
// formats field is empty exists but nothing shows it yet.
//
// The indices are also the CLAP parameter ids and, for the 25 parameters and
// Detection, the LV2 port numbers: they never change once released.
//
// Note switch k (Note00 ... Note11) enables pitch class k counted from A:
// 0 A, 1 A#, 2 B, 3 C, 4 C#, 5 D, 6 D#, 7 E, 8 F, 9 F#, 10 G, 11 G#.

#include <cstdint>
#include <span>

namespace Kovra
{

namespace ZindraParam
{
enum Index : int
{
    kMinFreq,  // lowest pitch the tracker follows, Hz
    kMaxFreq,  // highest pitch the tracker follows, Hz
    kGate,     // input level below which nothing is tracked, dB
    kSpeed,    // periods a new pitch must hold before it is published
    kCorThrsh, // how far from a note a pitch is still pulled to it, cents
    kCorAmt,   // how much of the distance to the note is corrected, %
    kCorAtk,   // glide time towards a note, ms
    kCorRel,   // glide time back to no correction, ms
    kNote00,   // first of the twelve note switches (A)
    kNote11 = kNote00 + 11,
    kMidiMode, // the allowed notes are the MIDI notes held
    kBendAmt,  // pitch-bend range, cents
    kVibAmt,   // vibrato depth at full modulation wheel, cents
    kVibSpeed, // vibrato rate, Hz
    kCalib,    // frequency of A, Hz
    kNumParams
};
} // namespace ZindraParam

static_assert(ZindraParam::kNote00 == 8 && ZindraParam::kMidiMode == 20 &&
                  ZindraParam::kCalib == 24 && ZindraParam::kNumParams == 25,
              "parameter indices are part of the state chunk and the host's automation");

// The controls after the 25 parameters, which only the LV2 and CLAP plug-ins
// can carry.
namespace ZindraControl
{
enum Index : int
{
    // The tracker's detection mode: 0 Classic (the VST module's sound), 1
    // Precise, 2 Live (2 ms latency). New instances start on Precise; a
    // saved Classic stays Classic.
    kDetection = ZindraParam::kNumParams,
    kVibKeep,  // how much of the singer's vibrato passes, %
    kTransp,   // transposition of the corrected voice, semitones
    kFormant,  // whether the voice keeps its formants when shifted
    kFormShft, // formant shift, semitones
    kMix,      // corrected voice against the input, %
    kNumControls
};
// Room for one value per control in ZindraValues: the table plus rows a
// test's copy of it adds.
inline constexpr int kCapacity = 64;
} // namespace ZindraControl

static_assert(ZindraControl::kDetection == 25 && ZindraControl::kVibKeep == 26 &&
                  ZindraControl::kMix == 30 && ZindraControl::kNumControls == 31 &&
                  ZindraControl::kNumControls <= ZindraControl::kCapacity,
              "control numbers are CLAP parameter ids and LV2 port numbers");

// How a control maps its normalised value (0 ... 1) to display units.
enum class ZindraParamKind
{
    kLinear,      // KRangeParam
    kLogarithmic, // KLogRangeParam
    kSwitch,      // KSwitchParam: off below 0.5, on from 0.5
    kChoice,      // whole numbers mMin ... mMax, each with a name
};

// The panels of the editor, which hosts show as parameter groups (LV2 port
// groups, CLAP modules).
enum class ZindraGroup : uint8_t
{
    kDetection,
    kCorrection,
    kNotes,
    kModulation,
    kVoice,
    kCount
};

struct ZindraGroupInfo
{
    const char* mSymbol; // the LV2 group's URI fragment and symbol
    const char* mName;
};

inline constexpr ZindraGroupInfo kZindraGroups[int(ZindraGroup::kCount)] = {
    {"detection", "Detection"},        {"correction", "Correction"}, {"notes", "Notes"},
    {"modulation", "MIDI and tuning"}, {"voice", "Voice"},
};

constexpr const ZindraGroupInfo& groupInfo(ZindraGroup group)
{
    return kZindraGroups[int(group)];
}

// The formats that carry a control, as bits of ZindraParamInfo::mFormats.
namespace ZindraFormat
{
enum : uint8_t
{
    kNone = 0,
    kVst = 1,
    kLv2 = 2,
    kClap = 4,
    kAll = kVst | kLv2 | kClap,
};
} // namespace ZindraFormat

// A control that must stay on one side of another (MinFreq at or below
// MaxFreq). The rule itself lives in ZindraControls.h.
struct ZindraPartnerRule
{
    int32_t mOther = -1; // the partner's index; -1: no partner
    bool mLower = false; // this control is the lower one of the pair
};

struct ZindraParamInfo
{
    const char* mId;          // identifier: host name, LV2 symbol, preset and skin key
    const char* mDisplayName; // the name hosts list and the editor shows
    const char* mUnit;
    ZindraParamKind mKind;
    double mMin; // display units; a switch runs from 0 (off) to 1 (on)
    double mMax;
    int32_t mSteps; // equal steps of the normalised range; 0 = continuous
    double mDefault;
    int32_t mDecimals;
    ZindraGroup mGroup;
    uint8_t mFormats;                      // ZindraFormat bits
    const char* const* mChoices = nullptr; // a choice's mMax - mMin + 1 names
    ZindraPartnerRule mPartner = {};

    constexpr bool carriedBy(uint8_t format) const { return (mFormats & format) != 0; }
};

// A table of controls: kZindraParams, or a test's copy of it.
using ZindraControlTable = std::span<const ZindraParamInfo>;

inline constexpr const char* kDetectionChoices[] = {"Classic", "Precise", "Live"};

namespace ZindraTableRows
{
using enum ZindraParamKind;
using enum ZindraGroup;
using namespace ZindraFormat;
// MinFreq stays at or below MaxFreq.
inline constexpr ZindraPartnerRule kBelowMaxFreq = {ZindraParam::kMaxFreq, true};
inline constexpr ZindraPartnerRule kAboveMinFreq = {ZindraParam::kMinFreq, false};
// One row per line.
// clang-format off
inline constexpr ZindraParamInfo kRows[ZindraControl::kNumControls] = {
    // id        name            unit, kind, min, max, steps, default, decimals, group, formats
    {"MinFreq",  "Min Freq",     "Hz", kLogarithmic, 40, 2000, 0, 40, 0, kDetection, kAll,
     nullptr, kBelowMaxFreq},
    {"MaxFreq",  "Max Freq",     "Hz", kLogarithmic, 40, 2000, 0, 2000, 0, kDetection, kAll,
     nullptr, kAboveMinFreq},
    {"Gate",     "Gate",         "dB", kLinear, -80, -10, 70, -50, 0, kDetection, kAll},
    {"Speed",    "Speed",        "", kLinear, 1, 20, 19, 4, 0, kDetection, kAll},
    {"CorThrsh", "Threshold",    "cents", kLinear, 5, 600, 119, 100, 0, kCorrection, kAll},
    {"CorAmt",   "Amount",       "%", kLinear, 0, 100, 100, 100, 0, kCorrection, kAll},
    {"CorAtk",   "Attack",       "ms", kLinear, 1, 300, 299, 150, 0, kCorrection, kAll},
    {"CorRel",   "Release",      "ms", kLinear, 1, 300, 299, 150, 0, kCorrection, kAll},
    {"Note00",   "Note A",       "", kSwitch, 0, 1, 0, 1, 0, kNotes, kAll},
    {"Note01",   "Note A#",      "", kSwitch, 0, 1, 0, 1, 0, kNotes, kAll},
    {"Note02",   "Note B",       "", kSwitch, 0, 1, 0, 1, 0, kNotes, kAll},
    {"Note03",   "Note C",       "", kSwitch, 0, 1, 0, 1, 0, kNotes, kAll},
    {"Note04",   "Note C#",      "", kSwitch, 0, 1, 0, 1, 0, kNotes, kAll},
    {"Note05",   "Note D",       "", kSwitch, 0, 1, 0, 1, 0, kNotes, kAll},
    {"Note06",   "Note D#",      "", kSwitch, 0, 1, 0, 1, 0, kNotes, kAll},
    {"Note07",   "Note E",       "", kSwitch, 0, 1, 0, 1, 0, kNotes, kAll},
    {"Note08",   "Note F",       "", kSwitch, 0, 1, 0, 1, 0, kNotes, kAll},
    {"Note09",   "Note F#",      "", kSwitch, 0, 1, 0, 1, 0, kNotes, kAll},
    {"Note10",   "Note G",       "", kSwitch, 0, 1, 0, 1, 0, kNotes, kAll},
    {"Note11",   "Note G#",      "", kSwitch, 0, 1, 0, 1, 0, kNotes, kAll},
    {"MidiMode", "Midi Mode",    "", kSwitch, 0, 1, 0, 0, 0, kNotes, kAll},
    {"BendAmt",  "Pitch Bend",   "cents", kLinear, 0, 200, 100, 0, 0, kModulation, kAll},
    {"VibAmt",   "Vibrato",      "cents", kLinear, 0, 200, 100, 0, 0, kModulation, kAll},
    {"VibSpeed", "Vib Speed",    "Hz", kLinear, 0.1, 10, 99, 1, 1, kModulation, kAll},
    {"Calib",    "Calibrate",    "Hz", kLinear, 430, 450, 20, 440, 0, kModulation, kAll},
    {"Detection", "Detection",   "", kChoice, 0, 2, 2, 1, 0, kDetection, kLv2 | kClap,
     kDetectionChoices},
    {"VibKeep",  "Keep vibrato", "%", kLinear, 0, 100, 100, 0, 0, kDetection, kLv2 | kClap},
    {"Transp",   "Transpose",    "semitones", kLinear, -12, 12, 2400, 0, 2, kVoice, kLv2 | kClap},
    {"Formant",  "Keep formants", "", kSwitch, 0, 1, 0, 1, 0, kVoice, kLv2 | kClap},
    {"FormShft", "Formant shift", "semitones", kLinear, -12, 12, 2400, 0, 2, kVoice, kLv2 | kClap},
    {"Mix",      "Mix",          "%", kLinear, 0, 100, 100, 100, 0, kVoice, kLv2 | kClap},
};
// clang-format on
} // namespace ZindraTableRows

// The table, in index order.
inline constexpr const ZindraParamInfo (&kZindraParams)[ZindraControl::kNumControls] =
    ZindraTableRows::kRows;

// The row of `id` (ignoring case) among the rows `format` carries, or null.
constexpr const ZindraParamInfo* findControl(ZindraControlTable table, const char* id,
                                             uint8_t format = ZindraFormat::kAll)
{
    if (id == nullptr) return nullptr;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (const ZindraParamInfo& row : table)
    {
        if (!row.carriedBy(format)) continue;
        int i = 0;
        while (row.mId[i] != '\0' && lower(row.mId[i]) == lower(id[i]))
            ++i;
        if (row.mId[i] == '\0' && id[i] == '\0') return &row;
    }
    return nullptr;
}

// The number of rows of `table` that `format` carries.
constexpr int countCarried(ZindraControlTable table, uint8_t format)
{
    int count = 0;
    for (const ZindraParamInfo& row : table)
        if (row.carriedBy(format)) ++count;
    return count;
}

static_assert(countCarried(kZindraParams, ZindraFormat::kVst) == ZindraParam::kNumParams,
              "the VST 2.4 module carries exactly the 25 parameters");

} // namespace Kovra
