/*
 * Draws the pitch of a take, and of its corrected version if there is one, into a PNG with cairo.
 * Tracks become fractional MIDI notes, with NaN where there is no pitch; curves break at a NaN,
 * and medians and ranges skip it. write() first settles the ranges of time and pitch, which
 * PlotFrame needs to place anything, then paints from back to front and stores the picture last.
 * summary() reduces the same notes to cents off the scale. Both read the scale and reference when
 * called, so setScale() has to come first.
 */
#include "tools/zindra/PitchPlot.h"

#include "core/ZindraScales.h"
#include "tools/zindra/AudioFile.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace ZindraTool
{

namespace
{

// Margins of the plot area inside the picture: room for the note names on the left, the
// title and legend above, the time axis below.
constexpr double kLeft = 62, kRight = 22, kTop = 66, kBottom = 50;
// Semitones shown above the highest and below the lowest pitch.
constexpr double kHeadroom = 1.5;

// Components run from 0 to 1, as cairo takes them.
struct Colour
{
    double r, g, b;
    void use(cairo_t* cr, double alpha = 1.0) const { cairo_set_source_rgba(cr, r, g, b, alpha); }
};

constexpr Colour kInk{0.13, 0.15, 0.18};
constexpr Colour kMutedInk{0.42, 0.45, 0.50};
constexpr Colour kPanel{0.972, 0.976, 0.984};
constexpr Colour kFrameLine{0.78, 0.80, 0.84};
constexpr Colour kScaleRow{0.80, 0.84, 0.90};
constexpr Colour kOtherRow{0.91, 0.92, 0.94};
constexpr Colour kDetected{0.22, 0.42, 0.84};
constexpr Colour kCorrected{0.94, 0.47, 0.08};
constexpr Colour kGood{0.13, 0.55, 0.25};
constexpr Colour kFair{0.80, 0.56, 0.05};
constexpr Colour kPoor{0.80, 0.16, 0.16};

// Seconds and notes to picture coordinates.
class PlotFrame
{
public:
    // seconds must be above 0 and highNote above lowNote, because x() and y() divide by them.
    // write() ensures both with its minimum length and the headroom.
    PlotFrame(double seconds, double lowNote, double highNote, double width, double height)
        : mSeconds(seconds), mLow(lowNote), mHigh(highNote), mWidth(width), mHeight(height)
    {
    }
    double x(double t) const { return kLeft + t / mSeconds * (right() - kLeft); }
    // cairo counts y downwards, so the note is taken from the top: mHigh lands on kTop and mLow on
    // bottom().
    double y(double note) const
    {
        return kTop + (mHigh - note) / (mHigh - mLow) * (bottom() - kTop);
    }
    double right() const { return mWidth - kRight; }
    double bottom() const { return mHeight - kBottom; }
    double seconds() const { return mSeconds; }
    double low() const { return mLow; }
    double high() const { return mHigh; }

private:
    double mSeconds, mLow, mHigh, mWidth, mHeight;
};

// anchor is the share of the text's width that lies left of x: 0 starts the text at x, 0.5 centres
// it and 1 ends it there. y is the baseline. The text is measured with the font and size current
// on cr, so set them before the call.
void showText(cairo_t* cr, const char* text, double x, double y, double anchor)
{
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text, &extents);
    cairo_move_to(cr, x - anchor * extents.x_advance, y);
    cairo_show_text(cr, text);
}

// times and notes run in parallel and need the same length. Each voiced stretch becomes its own
// piece of one path: after a NaN the next pitch starts with a move, so no line bridges a silence.
void strokeCurve(cairo_t* cr, const PlotFrame& frame, const std::vector<double>& times,
                 const std::vector<double>& notes)
{
    bool drawing = false;
    for (size_t i = 0; i < times.size(); ++i)
    {
        if (std::isnan(notes[i]))
        {
            drawing = false;
            continue;
        }
        if (drawing)
            cairo_line_to(cr, frame.x(times[i]), frame.y(notes[i]));
        else
            cairo_move_to(cr, frame.x(times[i]), frame.y(notes[i]));
        drawing = true;
    }
    // One stroke for the whole path keeps a translucent colour even; stroking each segment would
    // darken the joints.
    cairo_stroke(cr);
}

// Takes a copy because nth_element reorders it. NaNs go first, since they break the ordering
// nth_element relies on. For an even count the result is the upper of the two middle values: 1, 2,
// 3, 4 gives 3.
double median(std::vector<double> values)
{
    values.erase(
        std::remove_if(values.begin(), values.end(), [](double v) { return std::isnan(v); }),
        values.end());
    if (values.empty()) return std::nan("");
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

} // namespace

// output may be null; then only the input is drawn and measured. The delay is how far the output
// lags behind the input.
PitchPlot::PitchPlot(const PitchTrack& input, const PitchTrack* output, double outputDelaySeconds)
    : mInput(input), mOutput(output), mOutputDelaySeconds(outputDelaySeconds)
{
}

// The switches count from A, the order in which centsOffScale() and write() look them up.
void PitchPlot::setScale(const bool notes[12], double referenceA)
{
    std::copy(notes, notes + 12, mNotes);
    mReferenceA = referenceA;
}

// Needs hz above 0; notesOf() checks that first. With the reference at 440, 880 Hz gives 69 + 12 =
// 81.
double PitchPlot::noteOf(double hz) const
{
    return 69.0 + 12.0 * std::log2(hz / mReferenceA);
}

// Six semitones either way include the closest note of every pitch class, so one allowed note is
// enough to find the nearest. With none allowed the result is NaN, which median() drops.
double PitchPlot::centsOffScale(double note) const
{
    double nearest = std::nan("");
    const double below = std::floor(note);
    for (double candidate = below - 6; candidate <= below + 6; candidate += 1.0)
    {
        // The remainder of a negative number is negative in C++, hence the second step: note 60
        // gives -9, then 3, which is C counted from A.
        const int pitchClass = ((static_cast<int>(candidate) - 69) % 12 + 12) % 12;
        if (!mNotes[pitchClass]) continue;
        const double cents = std::fabs(note - candidate) * 100.0;
        if (std::isnan(nearest) || cents < nearest) nearest = cents;
    }
    return nearest;
}

// Frames without pitch keep their place as NaN, because write() pairs entry i with timeOf(i).
std::vector<double> PitchPlot::notesOf(const PitchTrack& track) const
{
    std::vector<double> notes;
    for (double hz : track.smoothed())
        notes.push_back(hz > 0.0 ? noteOf(hz) : std::nan(""));
    return notes;
}

// The offsets come from the smoothed pitch, the voiced time from the raw frames: 250 voiced frames
// with a hop of 0.01 s make 2.5 s. Without an output its list stays empty and its median is NaN.
PitchPlot::Summary PitchPlot::summary() const
{
    const auto offScale = [&](const PitchTrack* track)
    {
        std::vector<double> cents;
        if (track != nullptr)
            for (double note : notesOf(*track))
                cents.push_back(std::isnan(note) ? note : centsOffScale(note));
        return median(cents);
    };
    size_t voiced = 0;
    for (size_t i = 0; i < mInput.size(); ++i)
        voiced += mInput.hz(i) > 0.0 ? 1 : 0;
    return Summary{offScale(&mInput), offScale(mOutput), double(voiced) * mInput.hopSeconds()};
}

double PitchPlot::tickStep(double seconds)
{
    // Round steps from a tenth of a second to ten hours; the first that leaves at most a
    // dozen ticks. Labels up to "10:00:00" stay clear of each other at that spacing.
    constexpr double kSteps[] = {0.1, 0.2, 0.25, 0.5, 1,    2,    5,    10,    15,    30,   60,
                                 120, 300, 600,  900, 1800, 3600, 7200, 10800, 21600, 36000};
    constexpr double kMostTicks = 12.0;
    // The steps must stay in rising order for the first match to be the finest. For 30 seconds, 2
    // would give 15 ticks, so 5 is taken.
    for (double step : kSteps)
        if (seconds / step <= kMostTicks) return step;
    // Longer spans use whole multiples of ten hours: 500000 s needs at least 41667 s per tick,
    // which rounds up to 72000.
    return std::ceil(seconds / kMostTicks / 36000.0) * 36000.0;
}

// The form follows the length of the whole axis, not t, so that all labels of one picture look
// alike.
std::string PitchPlot::tickLabel(double t, double step, double seconds)
{
    char label[32];
    // Steps of 0.1 and 0.2 need one decimal, 0.25 and 0.5 two, and whole steps none.
    if (seconds < 60.0)
        std::snprintf(label, sizeof(label), step < 0.25 ? "%.1f" : step < 1 ? "%.2f" : "%.0f", t);
    else
    {
        // Rounding comes before the split so that 119.9999 reads 2:00 and not 1:59. No fraction is
        // lost, as tickStep() gives at least 5 for spans from 60 seconds up.
        const long long whole = std::llround(t);
        if (seconds < 3600.0)
            std::snprintf(label, sizeof(label), "%lld:%02lld", whole / 60, whole % 60);
        else
            std::snprintf(label, sizeof(label), "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                          whole % 60);
    }
    return label;
}

// The limits must match those in tickLabel(), or the caption would name another form than the
// labels show.
std::string PitchPlot::timeCaption(double seconds)
{
    return seconds < 60.0 ? "time (s)" : seconds < 3600.0 ? "time (m:ss)" : "time (h:mm:ss)";
}

// Call this only when no cairo object is left alive. cairo goes first because its cached fonts
// hold Fontconfig data, which has to be released before FcFini.
void PitchPlot::releaseFontCaches()
{
    cairo_debug_reset_static_data();
    FcFini();
}

bool PitchPlot::write(const std::string& path, std::string& error) const
{
    // Both curves in notes over seconds of input time.
    const std::vector<double> detected = notesOf(mInput);
    const std::vector<double> corrected =
        mOutput != nullptr ? notesOf(*mOutput) : std::vector<double>{};
    std::vector<double> detectedTimes, correctedTimes;
    for (size_t i = 0; i < detected.size(); ++i)
        detectedTimes.push_back(mInput.timeOf(i));
    // Taking off the delay lays the corrected curve over the input: with 0.02 s of delay, a pitch
    // at 1.02 s is drawn at 1.00. Times that fall below 0 are cut off by the clip around the plot.
    for (size_t i = 0; i < corrected.size(); ++i)
        correctedTimes.push_back(mOutput->timeOf(i) - mOutputDelaySeconds);

    // The limits start crossed, so lowest is still above highest when neither curve nor mark has
    // given a note.
    double lowest = 1e9, highest = -1e9;
    for (const std::vector<double>* notes : {&detected, &corrected})
        for (double note : *notes)
            if (!std::isnan(note))
            {
                lowest = std::min(lowest, note);
                highest = std::max(highest, note);
            }
    // A mark's row can lie outside the sung range, so marks widen it too; otherwise their bars
    // could fall outside the plot.
    for (const NoteMark& mark : mMarks)
    {
        lowest = std::min(lowest, double(mark.note));
        highest = std::max(highest, double(mark.note));
    }
    if (lowest > highest) // no pitch anywhere: an octave above middle C
    {
        lowest = 60.0;
        highest = 72.0;
    }
    // The axis covers the input only, one hop past its last frame. The minimum keeps PlotFrame
    // from dividing by 0.
    const double seconds =
        detected.empty() ? 1.0 : std::max(1e-3, detectedTimes.back() + mInput.hopSeconds());
    // Whole bounds let the rows below start exactly on a semitone: pitches from 60 to 72 give 58.5
    // and 73.5, so 58 to 74.
    const PlotFrame frame(seconds, std::floor(lowest - kHeadroom), std::ceil(highest + kHeadroom),
                          kWidth, kHeight);

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_rectangle(cr, kLeft, kTop, frame.right() - kLeft, frame.bottom() - kTop);
    kPanel.use(cr);
    cairo_fill(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);

    // Time: a faint line and a label per tick.
    const double tick = tickStep(seconds);
    cairo_set_line_width(cr, 1);
    cairo_set_font_size(cr, 12);
    // The small allowance keeps a last tick that rounding pushes past the end: 3 * 0.1 comes out
    // slightly above 0.3. Multiplying, rather than adding up steps, keeps such errors from
    // growing.
    for (int k = 0; k * tick <= seconds + 1e-9; ++k)
    {
        // A line one pixel wide centred on a half coordinate fills one column of pixels; on a
        // whole one it would blur over two.
        const double x = std::round(frame.x(k * tick)) + 0.5;
        kOtherRow.use(cr);
        cairo_move_to(cr, x, kTop);
        cairo_line_to(cr, x, frame.bottom());
        cairo_stroke(cr);
        kMutedInk.use(cr);
        showText(cr, tickLabel(k * tick, tick, seconds).c_str(), x, frame.bottom() + 18, 0.5);
    }
    showText(cr, timeCaption(seconds).c_str(), (kLeft + frame.right()) / 2, kHeight - 10, 0.5);

    // Notes: every semitone a faint row; the notes of the scale a clear row with their name,
    // the Cs in bold so that octaves are easy to count.
    for (int note = static_cast<int>(frame.low()); note <= frame.high(); ++note)
    {
        const int pitchClass = ((note - 69) % 12 + 12) % 12; // counted from A
        const bool inScale = mNotes[pitchClass];
        const double y = std::round(frame.y(note)) + 0.5;
        (inScale ? kScaleRow : kOtherRow).use(cr);
        cairo_set_line_width(cr, inScale ? 1.0 : 0.8);
        cairo_move_to(cr, kLeft, y);
        cairo_line_to(cr, frame.right(), y);
        cairo_stroke(cr);
        if (!inScale) continue;
        char label[16];
        // Octaves change at C, where MIDI numbers divide by 12: 60 / 12 - 1 = 4, so note 60 is C4.
        std::snprintf(label, sizeof(label), "%s%d", Kovra::ZindraScales::keyName(pitchClass),
                      note / 12 - 1);
        const bool isC = pitchClass == 3;
        cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                               isC ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        (isC ? kInk : kMutedInk).use(cr);
        showText(cr, label, kLeft - 8, y + 4, 1.0);
    }
    // The last row labelled may have been a C, and the offset labels further down would then come
    // out bold.
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    kFrameLine.use(cr);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, kLeft + 0.5, kTop + 0.5, frame.right() - kLeft - 1,
                    frame.bottom() - kTop - 1);
    cairo_stroke(cr);

    // The curves: detected underneath, corrected on top, both with round joins; under them
    // the notes found, each a bar along its row, green when within 10 cents, amber within
    // 25, red beyond, with its offset above its start.
    cairo_save(cr);
    // Until the restore, nothing can paint over the margins, where the axis labels already stand.
    cairo_rectangle(cr, kLeft, kTop, frame.right() - kLeft, frame.bottom() - kTop);
    cairo_clip(cr);
    cairo_set_font_size(cr, 11);
    for (const NoteMark& mark : mMarks)
    {
        const double off = std::fabs(mark.offsetCents);
        // The limits belong to the better colour: exactly 10 cents is green, exactly 25 amber.
        // They appear again where the labels are painted and as text in the colour key, so change
        // them together.
        const Colour& colour = off <= 10.0 ? kGood : off <= 25.0 ? kFair : kPoor;
        const double y = frame.y(mark.note);
        const double x0 = frame.x(mark.start), x1 = frame.x(mark.end);
        colour.use(cr, 0.35);
        // At least one pixel wide, so that a very short note still shows.
        cairo_rectangle(cr, x0, y - 4.0, std::max(1.0, x1 - x0), 8.0);
        cairo_fill(cr);
        colour.use(cr, 1.0);
        cairo_set_line_width(cr, 1.5);
        cairo_move_to(cr, x0 + 0.75, y - 7.0);
        cairo_line_to(cr, x0 + 0.75, y + 7.0);
        cairo_stroke(cr);
    }
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 1.8);
    kDetected.use(cr, 0.9);
    strokeCurve(cr, frame, detectedTimes, detected);
    cairo_set_line_width(cr, 2.6);
    kCorrected.use(cr, 0.95);
    strokeCurve(cr, frame, correctedTimes, corrected);
    // The offsets on light patches on the side of the row away from the sung pitch.
    for (const NoteMark& mark : mMarks)
    {
        const double off = std::fabs(mark.offsetCents);
        const Colour& colour = off <= 10.0 ? kGood : off <= 25.0 ? kFair : kPoor;
        // A sharp note has its curve above the row, so its patch starts 7 below. Otherwise the
        // patch goes above: 14 high, it covers -21 to -7 and just clears the start line, which
        // reaches 7 either way.
        const double top = frame.y(mark.note) + (mark.offsetCents > 0.0 ? 7.0 : -21.0);
        const double x0 = frame.x(mark.start);
        cairo_text_extents_t extents;
        cairo_text_extents(cr, mark.label.c_str(), &extents);
        cairo_set_source_rgba(cr, 1.0, 1.0, 1.0, 0.85);
        cairo_rectangle(cr, x0 + 1.0, top, extents.x_advance + 5.0, 14.0);
        cairo_fill(cr);
        colour.use(cr, 1.0);
        showText(cr, mark.label.c_str(), x0 + 3.0, top + 11.0, 0.0);
    }
    // Also lifts the clip; the title and both legends lie outside the plot area and would not
    // appear with it in place.
    cairo_restore(cr);

    // Title, what the picture says in numbers, and the legend.
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 17);
    kInk.use(cr);
    showText(cr, mTitle.empty() ? "Pitch over time" : mTitle.c_str(), kLeft, 28, 0.0);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 12.5);
    if (!mSubtitle.empty())
    {
        kMutedInk.use(cr);
        showText(cr, mSubtitle.c_str(), kLeft, 50, 0.0);
    }
    // What the colours of the notes' bars mean, right under the curves' legend.
    if (!mMarks.empty())
    {
        const struct
        {
            const Colour& colour;
            const char* text;
        } key[] = {{kGood, "within 10 c"}, {kFair, "10 to 25 c"}, {kPoor, "over 25 c"}};
        const char* const lead = "notes, offset in cents (c):";
        cairo_set_font_size(cr, 11.5);
        cairo_text_extents_t extents;
        cairo_text_extents(cr, lead, &extents);
        // The key is measured in full before it is drawn, because it has to end at the right edge.
        // The spacings here (10, 24 and 14) must equal those used while drawing.
        double width = extents.x_advance + 10.0;
        for (const auto& entry : key)
        {
            cairo_text_extents(cr, entry.text, &extents);
            width += 24.0 + extents.x_advance + 14.0;
        }
        // width includes the gap of 14 after the last entry. Adding it back makes the last text,
        // not the gap, end at the right edge.
        double at = frame.right() - width + 14.0;
        kMutedInk.use(cr);
        showText(cr, lead, at, 50, 0.0);
        // extents holds the last entry's size after the measuring loop, so the lead is measured
        // again.
        cairo_text_extents(cr, lead, &extents);
        at += extents.x_advance + 10.0;
        for (const auto& entry : key)
        {
            entry.colour.use(cr, 0.35);
            cairo_rectangle(cr, at, 50 - 9, 18, 8);
            cairo_fill(cr);
            entry.colour.use(cr, 1.0);
            cairo_rectangle(cr, at, 50 - 11, 1.5, 12);
            cairo_fill(cr);
            at += 24.0;
            kMutedInk.use(cr);
            showText(cr, entry.text, at, 50, 0.0);
            cairo_text_extents(cr, entry.text, &extents);
            at += extents.x_advance + 14.0;
        }
    }
    // Which detector drew the curves and measured the numbers.
    {
        char caption[160];
        std::snprintf(caption, sizeof(caption), "pitch detected by %s (confidence from %.2f)",
                      PitchTrack::detectorName(), PitchTrack::kVoicing);
        cairo_set_font_size(cr, 11);
        kMutedInk.use(cr);
        showText(cr, caption, frame.right(), kHeight - 10, 1.0);
    }
    const struct
    {
        const Colour& colour;
        double width;
        const std::string& text;
    } legend[] = {{kCorrected, 2.6, mOutputLabel}, {kDetected, 1.8, mInputLabel}};
    // The legend grows leftwards from the right edge, so the first entry stands rightmost. Each
    // takes its text, 34 for the line sample and its gap, and 28 of free space.
    double x = frame.right();
    cairo_set_font_size(cr, 13);
    for (const auto& entry : legend)
    {
        // The entry is recognised by the address of its text, so two equal labels can't be
        // confused. This works only while text is a reference; a copy would never match.
        if (&entry.text == &mOutputLabel && mOutput == nullptr) continue;
        cairo_text_extents_t extents;
        cairo_text_extents(cr, entry.text.c_str(), &extents);
        x -= extents.x_advance;
        kInk.use(cr);
        cairo_move_to(cr, x, 28);
        cairo_show_text(cr, entry.text.c_str());
        entry.colour.use(cr);
        cairo_set_line_width(cr, entry.width);
        cairo_move_to(cr, x - 34, 23.5);
        cairo_line_to(cr, x - 8, 23.5);
        cairo_stroke(cr);
        x -= 34 + 28;
    }
    // The surface has its own reference and outlives the context. Each path below has to destroy
    // it once.
    cairo_destroy(cr);

    // Into a temporary file beside the target, renamed when complete.
    int fd = -1;
    const std::string temp = createTempBeside(path, fd);
    if (temp.empty())
    {
        // The message is built before the surface is destroyed, as that call could change errno.
        error = "cannot create a file beside " + path + ": " + std::strerror(errno);
        cairo_surface_destroy(surface);
        return false;
    }
    // cairo opens the file again by its name, so the descriptor has done its work once the file
    // exists.
    close(fd);
    const cairo_status_t status = cairo_surface_write_to_png(surface, temp.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
    {
        // A failed write can leave part of a picture, which must neither stay behind nor replace
        // the target.
        removeTempFile(temp);
        error = "cannot write " + path + ": " + cairo_status_to_string(status);
        return false;
    }
    return commitTempFile(temp, path, error);
}

} // namespace ZindraTool
