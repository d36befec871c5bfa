// A picture of pitch over time: the pitch of the input and, when there is one, of the
// corrected output, drawn as curves over rows at the notes of the scale, with a title, a
// legend, the notes found in the input marked with their offsets, and a caption that names
// the pitch detector. Both curves come from PitchTrack (aubio), never from the plug-in.
// Written as PNG with cairo, through a temporary file beside the target.
#pragma once

#include "tools/zindra/PitchTrack.h"

#include <string>
#include <vector>

namespace ZindraTool
{

class PitchPlot
{
public:
    // How far both signals stay from the scale: medians of the distance, in cents, from
    // each moment's pitch to the nearest note of the scale (NaN when a signal had no pitch).
    struct Summary
    {
        double inputCents;
        double outputCents;
        double voicedSeconds; // input time with a pitch
    };

    // A note found in the input: a bar along its row from `start` to `end` (seconds of input
    // time), coloured by how far off it is, with `label` above its start.
    struct NoteMark
    {
        double start;
        double end;
        int note; // MIDI note number of the row
        double offsetCents;
        std::string label;
    };

    // `output` may be null; `outputDelaySeconds`: how much later the output's curve lies in
    // its own time than the input's (0 when compensated). Both tracks must outlive the plot.
    PitchPlot(const PitchTrack& input, const PitchTrack* output, double outputDelaySeconds);

    // The scale: pitch classes counted from A (0 = A, 1 = A#, ... 11 = G#), and the
    // frequency of A4 they are tuned to.
    void setScale(const bool notes[12], double referenceA);
    // The line above the plot, for example the plug-in and its program.
    void setTitle(const std::string& title) { mTitle = title; }
    // The legend's words for the two curves.
    void setLabels(const std::string& input, const std::string& output)
    {
        mInputLabel = input;
        mOutputLabel = output;
    }
    void setMarks(std::vector<NoteMark> marks) { mMarks = std::move(marks); }
    // The line under the title, what the picture says in numbers; the caller words it from
    // the same figures it prints, so that the two never disagree. "" leaves it out.
    void setSubtitle(const std::string& subtitle) { mSubtitle = subtitle; }

    // How far both signals stay from the scale; the caller computes it once and uses it
    // for the printed line and the subtitle alike.
    Summary summary() const;

    // The time axis for a length in seconds: the step between ticks (at most about a dozen
    // ticks, and ticks on round values), a tick's label (seconds for takes under a
    // minute, then m:ss, from an hour on h:mm:ss), and the axis caption naming the form.
    static double tickStep(double seconds);
    static std::string tickLabel(double t, double step, double seconds);
    static std::string timeCaption(double seconds);
    bool write(const std::string& path, std::string& error) const;

    // Frees the font caches cairo's text drawing builds up; called once before the program
    // ends, so that leak checkers see only real leaks.
    static void releaseFontCaches();

    int width() const { return kWidth; }
    int height() const { return kHeight; }

private:
    static constexpr int kWidth = 1200;
    static constexpr int kHeight = 600;

    double noteOf(double hz) const; // MIDI note number, fractional
    // Cents from `note` to the nearest note of the scale; NaN when the scale is empty.
    double centsOffScale(double note) const;
    // Notes over time of one track, NaN where there is no pitch.
    std::vector<double> notesOf(const PitchTrack& track) const;

    const PitchTrack& mInput;
    const PitchTrack* mOutput;
    double mOutputDelaySeconds;
    std::string mInputLabel = "detected pitch (input)";
    std::string mOutputLabel = "corrected pitch (output)";
    std::vector<NoteMark> mMarks;
    bool mNotes[12] = {true, true, true, true, true, true, true, true, true, true, true, true};
    double mReferenceA = 440.0;
    std::string mTitle;
    std::string mSubtitle;
};

} // namespace ZindraTool
