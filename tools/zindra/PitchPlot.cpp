#include "tools/zindra/PitchPlot.h"

#include "tools/zindra/AudioFile.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace ZindraTool
{

namespace
{

const char* const kNoteNames[12] = {"A",  "A#", "B", "C",  "C#", "D",
                                    "D#", "E",  "F", "F#", "G",  "G#"};

// Plot area inside the picture.
constexpr double kLeft = 70, kRight = 20, kTop = 40, kBottom = 50;

struct Curve
{
    std::vector<double> times;
    std::vector<double> notes; // NaN = no pitch
};

void strokeCurve(cairo_t* cr, const Curve& curve, double (*toX)(double, const void*),
                 double (*toY)(double, const void*), const void* frame)
{
    bool drawing = false;
    for (size_t i = 0; i < curve.times.size(); ++i)
    {
        if (std::isnan(curve.notes[i]))
        {
            drawing = false;
            continue;
        }
        const double x = toX(curve.times[i], frame);
        const double y = toY(curve.notes[i], frame);
        if (drawing)
            cairo_line_to(cr, x, y);
        else
            cairo_move_to(cr, x, y);
        drawing = true;
    }
    cairo_stroke(cr);
}

struct Frame
{
    double t0, t1, n0, n1, width, height;
};

double frameX(double t, const void* f)
{
    const Frame& fr = *static_cast<const Frame*>(f);
    return kLeft + (t - fr.t0) / (fr.t1 - fr.t0) * (fr.width - kLeft - kRight);
}

double frameY(double n, const void* f)
{
    const Frame& fr = *static_cast<const Frame*>(f);
    return kTop + (fr.n1 - n) / (fr.n1 - fr.n0) * (fr.height - kTop - kBottom);
}

} // namespace

PitchPlot::PitchPlot(double sampleRate, int64_t outputDelay)
    : mInput(sampleRate), mOutput(sampleRate), mOutputDelaySeconds(double(outputDelay) / sampleRate)
{
}

void PitchPlot::setScale(const bool notes[12], double referenceA)
{
    std::copy(notes, notes + 12, mNotes);
    mReferenceA = referenceA;
}

double PitchPlot::noteOf(double hz) const
{
    return 69.0 + 12.0 * std::log2(hz / mReferenceA);
}

void PitchPlot::releaseFontCaches()
{
    cairo_debug_reset_static_data();
    FcFini();
}

bool PitchPlot::write(const std::string& path, std::string& error) const
{
    // Both curves in notes over seconds of input time.
    const auto curveOf = [&](const PitchEstimator& estimator, double shift)
    {
        Curve curve;
        for (size_t i = 0; i < estimator.estimates().size(); ++i)
        {
            const double hz = estimator.estimates()[i];
            curve.times.push_back(estimator.timeOf(i) - shift);
            curve.notes.push_back(hz > 0.0 ? noteOf(hz) : std::nan(""));
        }
        return curve;
    };
    const Curve detected = curveOf(mInput, 0.0);
    const Curve corrected = curveOf(mOutput, mOutputDelaySeconds);

    Frame frame{0.0, 1.0, 0.0, 0.0, double(kWidth), double(kHeight)};
    double lowest = 1e9, highest = -1e9;
    for (const Curve* curve : {&detected, &corrected})
        for (size_t i = 0; i < curve->notes.size(); ++i)
            if (!std::isnan(curve->notes[i]))
            {
                lowest = std::min(lowest, curve->notes[i]);
                highest = std::max(highest, curve->notes[i]);
            }
    if (lowest > highest) // no pitch anywhere: an octave around middle C
    {
        lowest = 60.0;
        highest = 72.0;
    }
    frame.n0 = std::floor(lowest) - 2.0;
    frame.n1 = std::ceil(highest) + 2.0;
    if (!detected.times.empty())
        frame.t1 = std::max(1e-3, detected.times.back() + mInput.hopSeconds());

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 11);

    // Notes of the scale: a line and a name at every note inside the range.
    cairo_set_line_width(cr, 1);
    for (int note = static_cast<int>(std::ceil(frame.n0)); note <= frame.n1; ++note)
    {
        const int pitchClass = ((note - 69) % 12 + 12) % 12; // counted from A
        if (!mNotes[pitchClass]) continue;
        const double y = std::round(frameY(note, &frame)) + 0.5;
        cairo_set_source_rgb(cr, 0.85, 0.85, 0.88);
        cairo_move_to(cr, kLeft, y);
        cairo_line_to(cr, kWidth - kRight, y);
        cairo_stroke(cr);
        char label[16];
        std::snprintf(label, sizeof(label), "%s%d", kNoteNames[pitchClass], (note - 12) / 12);
        cairo_set_source_rgb(cr, 0.3, 0.3, 0.35);
        cairo_move_to(cr, 8, y + 4);
        cairo_show_text(cr, label);
    }

    // Time axis: a tick per second, or per tenth of a second for short files.
    const double span = frame.t1 - frame.t0;
    const double tick = span > 20 ? 5.0 : span > 4 ? 1.0 : span > 1 ? 0.25 : 0.1;
    cairo_set_source_rgb(cr, 0.3, 0.3, 0.35);
    for (double t = 0.0; t <= frame.t1 + 1e-9; t += tick)
    {
        const double x = std::round(frameX(t, &frame)) + 0.5;
        cairo_move_to(cr, x, kHeight - kBottom);
        cairo_line_to(cr, x, kHeight - kBottom + 5);
        cairo_stroke(cr);
        char label[16];
        std::snprintf(label, sizeof(label), tick < 1 ? "%.2f" : "%.0f", t);
        cairo_move_to(cr, x - 10, kHeight - kBottom + 18);
        cairo_show_text(cr, label);
    }
    cairo_move_to(cr, kWidth / 2.0 - 30, kHeight - 12);
    cairo_show_text(cr, "time (s)");
    cairo_rectangle(cr, kLeft + 0.5, kTop + 0.5, kWidth - kLeft - kRight - 1,
                    kHeight - kTop - kBottom - 1);
    cairo_stroke(cr);

    // The curves: detected in blue, corrected in orange on top.
    cairo_save(cr);
    cairo_rectangle(cr, kLeft, kTop, kWidth - kLeft - kRight, kHeight - kTop - kBottom);
    cairo_clip(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 1.5);
    cairo_set_source_rgb(cr, 0.2, 0.4, 0.85);
    strokeCurve(cr, detected, frameX, frameY, &frame);
    cairo_set_line_width(cr, 2.0);
    cairo_set_source_rgb(cr, 0.95, 0.5, 0.1);
    strokeCurve(cr, corrected, frameX, frameY, &frame);
    cairo_restore(cr);

    // Legend.
    cairo_set_font_size(cr, 13);
    cairo_set_source_rgb(cr, 0.2, 0.4, 0.85);
    cairo_move_to(cr, kLeft, 24);
    cairo_show_text(cr, "detected pitch (input)");
    cairo_set_source_rgb(cr, 0.95, 0.5, 0.1);
    cairo_move_to(cr, kLeft + 200, 24);
    cairo_show_text(cr, "corrected pitch (output)");
    cairo_destroy(cr);

    // Into a temporary file beside the target, renamed when complete.
    int fd = -1;
    const std::string temp = createTempBeside(path, fd);
    if (temp.empty())
    {
        error = "cannot create a file beside " + path + ": " + std::strerror(errno);
        cairo_surface_destroy(surface);
        return false;
    }
    close(fd);
    const cairo_status_t status = cairo_surface_write_to_png(surface, temp.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
    {
        unlink(temp.c_str());
        error = "cannot write " + path + ": " + cairo_status_to_string(status);
        return false;
    }
    return commitTempFile(temp, path, error);
}

} // namespace ZindraTool
