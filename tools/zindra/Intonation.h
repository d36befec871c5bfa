// An intonation report for a sung take: the notes in a pitch track, how far each one sits
// from the nearest allowed note, and what the whole take tends to do.
//
// A note is a stretch of stable pitch. The track is cut into voiced runs where the voice
// stops, and a run into notes where its pitch moves to a new level and stays there; short
// slips, scoops into a note and vibrato stay inside the note. Per note the report gives its
// start, length and the gap before it, the nearest allowed note, the median offset from it,
// the drift over the note, the rate and depth of its vibrato and the share of the note that
// lies within 10 cents. Over the take: the median absolute offset, the worst notes, and
// tendencies from simple fits (offset against pitch: "sharp on high notes"; overall bias;
// drift while notes are held).
#pragma once

#include "tools/zindra/PitchTrack.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace ZindraTool
{

// The notes a take is measured against: pitch classes counted from A (0 = A, 1 = A#, ...
// 11 = G#, as the plug-in's note switches), and the frequency of A4 they are tuned to.
struct NoteSet
{
    bool notes[12] = {true, true, true, true, true, true, true, true, true, true, true, true};
    double referenceA = 440.0;

    bool empty() const;
    // The MIDI note nearest to `note` (a fractional MIDI number) among the allowed ones.
    int nearest(double note) const;
    double noteOf(double hz) const; // fractional MIDI number
};

// "C4", "F#5": the name of a MIDI note.
std::string noteName(int midiNote);

// The pitch of a take frame by frame, as the analysis reads it: from PitchTrack, or made up
// by a test.
struct PitchFrames
{
    double hop = 0.0;          // seconds between frames
    double firstTime = 0.0;    // the moment frame 0 describes, seconds
    double firstHopTime = 0.0; // centre of frame 0's hop, seconds
    size_t windowFrames = 1;   // frames whose windows overlap one hop
    std::vector<double> hz;    // 0 = no pitch
    std::vector<double> level; // RMS of each frame's hop
    double time(size_t i) const { return firstTime + double(i) * hop; }
    double hopTime(size_t i) const { return firstHopTime + double(i) * hop; }

    static PitchFrames from(const PitchTrack& track);
};

struct SungNote
{
    double start = 0.0;        // seconds
    double length = 0.0;       // seconds
    double gap = 0.0;          // seconds since the previous note ended (since 0 for the first)
    int note = 0;              // MIDI number of the nearest allowed note
    double hz = 0.0;           // median frequency
    double offset = 0.0;       // median cents from `note`
    double drift = 0.0;        // cents the note moves from its start to its end (a fitted line)
    double vibratoHz = 0.0;    // 0 when the note has no vibrato
    double vibratoCents = 0.0; // depth: cents either side of the note's line
    double within10 = 0.0;     // share of the note's frames within 10 cents, 0 ... 1
    size_t frames = 0;         // pitched frames the figures come from

    double end() const { return start + length; }
};

struct IntonationReport
{
    std::vector<SungNote> notes;
    double medianAbsOffset = 0.0; // over the notes; 0 without notes
    double meanOffset = 0.0;      // weighted by length
    std::vector<size_t> worst;    // up to three notes, the farthest off first
    // Offset against pitch: cents per octave, and whether there were enough notes over a
    // wide enough range to fit it.
    double centsPerOctave = 0.0;
    bool pitchFit = false;
    std::vector<std::string> tendencies;
};

// How far a long computation has got: `done` of `total` steps.
using ProgressReport = std::function<void(size_t done, size_t total)>;

// Finds the notes in `frames` and measures them against `scale`; `progress`, when given,
// hears of each note measured.
IntonationReport analyseIntonation(const PitchFrames& frames, const NoteSet& scale,
                                   const ProgressReport& progress = {});

// The same notes measured again in another take of the same music (the corrected one),
// whose frames lie `shift` seconds later: each note's span, its nearest allowed note and
// offset in `other`. A note with no pitch there has frames == 0.
std::vector<SungNote> measureAgain(const std::vector<SungNote>& notes, const PitchFrames& other,
                                   double shift, const NoteSet& scale,
                                   const ProgressReport& progress = {});

} // namespace ZindraTool
