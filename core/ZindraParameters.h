#pragma once
// The 25 parameters of Zindra: one index enum with its count, and one table
// row per index with everything that describes the parameter. Every format
// creates its parameter objects (or its port and parameter descriptions) from
// this table and clamps what it hands the engine to its ranges; the skin
// builder and the tests name parameters by these indices. The VST 2.4 module
// has exactly these 25; the other formats add the controls of ZindraControl
// after them.
//
// Note switch k (Note00 ... Note11) enables pitch class k counted from A:
// 0 A, 1 A#, 2 B, 3 C, 4 C#, 5 D, 6 D#, 7 E, 8 F, 9 F#, 10 G, 11 G#.

#include <cstdint>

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

// How a parameter maps its normalised value (0 ... 1) to display units.
enum class ZindraParamKind
{
    kLinear,      // KRangeParam
    kLogarithmic, // KLogRangeParam
    kSwitch,      // KSwitchParam: off below 0.5, on from 0.5
};

struct ZindraParamInfo
{
    const char* mId;          // identifier: host name, preset and skin key
    const char* mDisplayName; // the editor's longer name
    const char* mUnit;
    ZindraParamKind mKind;
    double mMin; // display units; a switch runs from 0 (off) to 1 (on)
    double mMax;
    int32_t mSteps; // equal steps of the normalised range; 0 = continuous
    double mDefault;
    int32_t mDecimals;
};

inline constexpr ZindraParamInfo kZindraParams[ZindraParam::kNumParams] = {
    {"MinFreq", "Min Freq", "Hz", ZindraParamKind::kLogarithmic, 40, 2000, 0, 40, 0},
    {"MaxFreq", "Max Freq", "Hz", ZindraParamKind::kLogarithmic, 40, 2000, 0, 2000, 0},
    {"Gate", "Gate", "dB", ZindraParamKind::kLinear, -80, -10, 70, -50, 0},
    {"Speed", "Speed", "", ZindraParamKind::kLinear, 1, 20, 19, 4, 0},
    {"CorThrsh", "Threshold", "cents", ZindraParamKind::kLinear, 5, 600, 119, 100, 0},
    {"CorAmt", "Amount", "%", ZindraParamKind::kLinear, 0, 100, 100, 100, 0},
    {"CorAtk", "Attack", "ms", ZindraParamKind::kLinear, 1, 300, 299, 150, 0},
    {"CorRel", "Release", "ms", ZindraParamKind::kLinear, 1, 300, 299, 150, 0},
    {"Note00", "", "", ZindraParamKind::kSwitch, 0, 1, 0, 1, 0},
    {"Note01", "", "", ZindraParamKind::kSwitch, 0, 1, 0, 1, 0},
    {"Note02", "", "", ZindraParamKind::kSwitch, 0, 1, 0, 1, 0},
    {"Note03", "", "", ZindraParamKind::kSwitch, 0, 1, 0, 1, 0},
    {"Note04", "", "", ZindraParamKind::kSwitch, 0, 1, 0, 1, 0},
    {"Note05", "", "", ZindraParamKind::kSwitch, 0, 1, 0, 1, 0},
    {"Note06", "", "", ZindraParamKind::kSwitch, 0, 1, 0, 1, 0},
    {"Note07", "", "", ZindraParamKind::kSwitch, 0, 1, 0, 1, 0},
    {"Note08", "", "", ZindraParamKind::kSwitch, 0, 1, 0, 1, 0},
    {"Note09", "", "", ZindraParamKind::kSwitch, 0, 1, 0, 1, 0},
    {"Note10", "", "", ZindraParamKind::kSwitch, 0, 1, 0, 1, 0},
    {"Note11", "", "", ZindraParamKind::kSwitch, 0, 1, 0, 1, 0},
    {"MidiMode", "Midi Mode", "", ZindraParamKind::kSwitch, 0, 1, 0, 0, 0},
    {"BendAmt", "Pitch Bend", "cents", ZindraParamKind::kLinear, 0, 200, 100, 0, 0},
    {"VibAmt", "Vibrato", "cents", ZindraParamKind::kLinear, 0, 200, 100, 0, 0},
    {"VibSpeed", "Vib Speed", "Hz", ZindraParamKind::kLinear, 0.1, 10, 99, 1, 1},
    {"Calib", "Calibrate", "Hz", ZindraParamKind::kLinear, 430, 450, 20, 440, 0},
};

// Controls the LV2 and CLAP plug-ins carry after the 25 parameters. Their
// identifiers are as stable as the parameters' once released.
namespace ZindraControl
{
enum Index : int
{
    // The tracker's detection mode: 0 Classic (the VST module's sound), 1
    // Precise. New instances start on Precise; a saved Classic stays Classic.
    kDetection = ZindraParam::kNumParams,
    kNumControls
};
} // namespace ZindraControl

// A control with named whole-number choices 0 ... count - 1.
struct ZindraChoiceInfo
{
    const char* mId;
    const char* mDisplayName;
    const char* const* mChoices;
    int32_t mCount;
    int32_t mDefault; // for a new instance
};

inline constexpr const char* kDetectionChoices[] = {"Classic", "Precise"};
inline constexpr ZindraChoiceInfo kZindraDetection = {"Detection", "Detection", kDetectionChoices,
                                                      2, 1};

} // namespace Kovra
