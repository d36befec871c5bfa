#include "tools/zindra/Intonation.h"

#include "core/ZindraScales.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace ZindraTool
{

namespace
{

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Segmentation, in seconds and semitones.
constexpr double kBridge = 0.030;    // unvoiced slips this short inside a note are bridged ...
constexpr double kBridgeStep = 1.0;  // ... when the pitch on both sides agrees this well
constexpr double kSlip = 6.0;        // a frame this far from its neighbours is an octave slip
constexpr double kStep = 0.35;       // a level this far from the note's (a third of a semitone) ...
constexpr double kHold = 0.035;      // ... held this long starts a new note
constexpr double kCoarse = 0.060;    // half width of the running mean that decides it, which
                                     // flattens vibrato and short wobbles
constexpr double kReference = 0.300; // the note's level: the median of its last 300 ms
constexpr double kMinNote = 0.060;   // shorter stretches are glides or noise, not notes
constexpr double kEdgeLevel = 0.3;   // a note sounds while its level is above 30 % (-10 dB)
                                     // of its median level

// Drift and vibrato leave out the ends of a note, where scoops and glides are.
constexpr double kTrim = 0.050;
// Vibrato: rates looked at, the share of the wobble a sine must explain, the depth and the
// number of cycles it needs.
constexpr double kVibratoLow = 3.0, kVibratoHigh = 9.0, kVibratoStep = 0.02;
constexpr double kVibratoShare = 0.5;
constexpr double kVibratoMinCents = 3.0;
constexpr double kVibratoMinCycles = 1.5;

// Tendencies: a fit of offset against pitch needs this many notes over this many semitones;
// a tendency is named when it amounts to this many cents.
constexpr size_t kFitNotes = 4;
constexpr double kFitRange = 5.0;
constexpr double kTendency = 8.0;
constexpr double kHeldNote = 0.3; // notes held this long show drift

double median(std::vector<double> values)
{
    if (values.empty()) return kNaN;
    const size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + middle, values.end());
    double m = values[middle];
    if (values.size() % 2 == 0)
        m = 0.5 * (m + *std::max_element(values.begin(), values.begin() + middle));
    return m;
}

// Solves the n x n system a x = b in place (Gauss with partial pivoting); false when it is
// singular.
template <int N> bool solve(double a[N][N], double b[N])
{
    for (int col = 0; col < N; ++col)
    {
        int pivot = col;
        for (int row = col + 1; row < N; ++row)
            if (std::fabs(a[row][col]) > std::fabs(a[pivot][col])) pivot = row;
        if (std::fabs(a[pivot][col]) < 1e-12) return false;
        std::swap(a[col], a[pivot]);
        std::swap(b[col], b[pivot]);
        for (int row = col + 1; row < N; ++row)
        {
            const double f = a[row][col] / a[col][col];
            for (int k = col; k < N; ++k)
                a[row][k] -= f * a[col][k];
            b[row] -= f * b[col];
        }
    }
    for (int row = N - 1; row >= 0; --row)
    {
        for (int k = row + 1; k < N; ++k)
            b[row] -= a[row][k] * b[k];
        b[row] /= a[row][row];
    }
    return true;
}

// Least squares of y against a line and, when hz > 0, a sine and cosine at hz; returns the
// residual sum of squares and the coefficients (offset, slope, sine, cosine).
double fitLineAndSine(const std::vector<double>& t, const std::vector<double>& y, double hz,
                      double coefficients[4])
{
    const int n = hz > 0.0 ? 4 : 2;
    double a[4][4] = {}, b[4] = {};
    double basis[4];
    for (size_t i = 0; i < t.size(); ++i)
    {
        basis[0] = 1.0;
        basis[1] = t[i];
        basis[2] = hz > 0.0 ? std::sin(2.0 * M_PI * hz * t[i]) : 0.0;
        basis[3] = hz > 0.0 ? std::cos(2.0 * M_PI * hz * t[i]) : 0.0;
        for (int r = 0; r < n; ++r)
        {
            for (int c = 0; c < n; ++c)
                a[r][c] += basis[r] * basis[c];
            b[r] += basis[r] * y[i];
        }
    }
    bool solved = false;
    if (n == 4)
        solved = solve<4>(a, b);
    else
    {
        double a2[2][2] = {{a[0][0], a[0][1]}, {a[1][0], a[1][1]}};
        solved = solve<2>(a2, b);
        b[2] = b[3] = 0.0;
    }
    if (!solved)
    {
        coefficients[0] = y.empty() ? 0.0 : y[0];
        coefficients[1] = coefficients[2] = coefficients[3] = 0.0;
        return std::numeric_limits<double>::infinity();
    }
    double rss = 0.0;
    for (size_t i = 0; i < t.size(); ++i)
    {
        double fit = b[0] + b[1] * t[i];
        if (n == 4)
            fit +=
                b[2] * std::sin(2.0 * M_PI * hz * t[i]) + b[3] * std::cos(2.0 * M_PI * hz * t[i]);
        rss += (y[i] - fit) * (y[i] - fit);
    }
    std::copy(b, b + 4, coefficients);
    return rss;
}

// Drift and vibrato of a note from its cents over time (times from the note's middle);
// with vibrato, the sine's coefficients in `sine` (sine, cosine; zero without).
void measureMovement(const std::vector<double>& t, const std::vector<double>& cents, double length,
                     SungNote& note, double sine[2])
{
    note.drift = note.vibratoHz = note.vibratoCents = 0.0;
    sine[0] = sine[1] = 0.0;
    if (t.size() < 4) return;
    double line[4];
    const double lineRss = fitLineAndSine(t, cents, 0.0, line);
    note.drift = line[1] * length;
    const double span = t.back() - t.front();
    if (!(lineRss > 0.0) || span <= 0.0) return;

    // The rate whose sine, with the line, leaves the least; then a parabola through the
    // best step and its neighbours puts it between the steps.
    const int steps = static_cast<int>(std::lround((kVibratoHigh - kVibratoLow) / kVibratoStep));
    std::vector<double> rss(static_cast<size_t>(steps + 1));
    double c[4];
    size_t best = 0;
    for (int k = 0; k <= steps; ++k)
    {
        rss[k] = fitLineAndSine(t, cents, kVibratoLow + k * kVibratoStep, c);
        if (rss[k] < rss[best]) best = static_cast<size_t>(k);
    }
    double hz = kVibratoLow + double(best) * kVibratoStep;
    if (best > 0 && best + 1 < rss.size())
    {
        const double l = rss[best - 1], m = rss[best], r = rss[best + 1];
        const double curvature = l - 2.0 * m + r;
        if (curvature > 0.0) hz += 0.5 * (l - r) / curvature * kVibratoStep;
    }
    const double sineRss = fitLineAndSine(t, cents, hz, c);
    const double depth = std::hypot(c[2], c[3]);
    if ((lineRss - sineRss) / lineRss < kVibratoShare || depth < kVibratoMinCents ||
        span * hz < kVibratoMinCycles)
        return;
    note.vibratoHz = hz;
    note.vibratoCents = depth;
    note.drift = c[1] * length;
    sine[0] = c[2];
    sine[1] = c[3];
}

// The figures of one note from the pitched frames [from, to) of `notes` (fractional MIDI
// numbers, NaN where there is no pitch), whose times are frames.time(i) - shift.
bool measureNote(const PitchFrames& frames, const std::vector<double>& notes, size_t from,
                 size_t to, double shift, const NoteSet& scale, SungNote& note)
{
    std::vector<double> pitched;
    for (size_t i = from; i < to; ++i)
        if (!std::isnan(notes[i])) pitched.push_back(notes[i]);
    note.frames = pitched.size();
    if (pitched.empty()) return false;
    const double centre = median(pitched);
    note.note = scale.nearest(centre);
    note.hz = scale.referenceA * std::pow(2.0, (centre - 69.0) / 12.0);
    std::vector<double> cents;
    size_t within = 0;
    for (double p : pitched)
    {
        cents.push_back((p - note.note) * 100.0);
        within += std::fabs(cents.back()) <= 10.0 ? 1 : 0;
    }
    note.offset = median(cents);
    note.within10 = double(within) / double(pitched.size());

    const double trim = std::min(kTrim, 0.15 * note.length);
    const double middle = note.start + 0.5 * note.length;
    std::vector<double> t, inner;
    for (size_t i = from; i < to; ++i)
    {
        const double time = frames.time(i) - shift;
        if (std::isnan(notes[i]) || time < note.start + trim || time > note.end() - trim) continue;
        t.push_back(time - middle);
        inner.push_back((notes[i] - note.note) * 100.0);
    }
    double sine[2];
    measureMovement(t, inner, note.length, note, sine);
    if (note.vibratoHz > 0.0)
    {
        // A median over a note whose vibrato does not end on a whole cycle leans towards the
        // half cycle left over: the median is taken of the pitch with the vibrato removed.
        cents.clear();
        for (size_t i = from; i < to; ++i)
        {
            if (std::isnan(notes[i])) continue;
            const double phase = 2.0 * M_PI * note.vibratoHz * (frames.time(i) - shift - middle);
            cents.push_back((notes[i] - note.note) * 100.0 - sine[0] * std::sin(phase) -
                            sine[1] * std::cos(phase));
        }
        // That centre may lie nearer another allowed note than the plain median did.
        const double centred = median(cents);
        const int nearest = scale.nearest(note.note + centred / 100.0);
        note.offset = centred - 100.0 * (nearest - note.note);
        if (nearest != note.note)
        {
            note.note = nearest;
            within = 0;
            for (double p : pitched)
                within += std::fabs((p - nearest) * 100.0) <= 10.0 ? 1 : 0;
            note.within10 = double(within) / double(pitched.size());
        }
    }
    return true;
}

// Where a note that starts after silence begins: walking back from its first pitched frame
// over hops loud enough, no further than `earliest`.
double onsetOf(const PitchFrames& frames, size_t first, size_t earliest, double threshold)
{
    size_t j = first;
    if (frames.level[j] < threshold)
    {
        // The window reached the voice before this hop did: look ahead for the first loud one.
        while (j + 1 < frames.level.size() && frames.level[j] < threshold && j < first + 8)
            ++j;
    }
    else
        while (j > earliest && frames.level[j - 1] >= threshold)
            --j;
    return frames.hopTime(j) - 0.5 * frames.hop;
}

// Where a note that falls silent ends: the last loud hop from its start to its last pitched
// frame's hop.
double releaseOf(const PitchFrames& frames, size_t onsetHop, size_t last, double threshold)
{
    size_t j = std::min(last, frames.level.size() - 1);
    while (j > onsetHop && frames.level[j] < threshold)
        --j;
    return frames.hopTime(j) + 0.5 * frames.hop;
}

} // namespace

bool NoteSet::empty() const
{
    return std::none_of(notes, notes + 12, [](bool on) { return on; });
}

double NoteSet::noteOf(double hz) const
{
    return 69.0 + 12.0 * std::log2(hz / referenceA);
}

int NoteSet::nearest(double note) const
{
    const int below = static_cast<int>(std::floor(note));
    int best = static_cast<int>(std::lround(note));
    double distance = std::numeric_limits<double>::infinity();
    for (int candidate = below - 6; candidate <= below + 7; ++candidate)
    {
        const int pitchClass = ((candidate - 69) % 12 + 12) % 12;
        if (!notes[pitchClass]) continue;
        const double d = std::fabs(note - candidate);
        if (d < distance)
        {
            distance = d;
            best = candidate;
        }
    }
    return best;
}

std::string noteName(int midiNote)
{
    const int fromC = ((midiNote % 12) + 12) % 12;
    const int octave = (midiNote - fromC) / 12 - 1;
    // The note names count from A, three semitones below C.
    return std::string(Kovra::ZindraScales::keyName((fromC + 3) % 12)) + std::to_string(octave);
}

PitchFrames PitchFrames::from(const PitchTrack& track)
{
    PitchFrames frames;
    frames.hop = track.hopSeconds();
    frames.firstTime = track.size() > 0 ? track.timeOf(0) : 0.0;
    frames.firstHopTime = track.size() > 0 ? track.hopTimeOf(0) : 0.0;
    frames.windowFrames = track.windowFrames();
    frames.hz.resize(track.size());
    frames.level.resize(track.size());
    for (size_t i = 0; i < track.size(); ++i)
    {
        frames.hz[i] = track.hz(i);
        frames.level[i] = track.level(i);
    }
    return frames;
}

IntonationReport analyseIntonation(const PitchFrames& frames, const NoteSet& scale,
                                   const ProgressReport& progress)
{
    IntonationReport report;
    const size_t n = frames.hz.size();
    if (n == 0 || frames.hop <= 0.0 || scale.empty()) return report;
    const auto count = [&](double seconds)
    { return std::max<size_t>(1, static_cast<size_t>(std::lround(seconds / frames.hop))); };

    // Pitch as fractional MIDI numbers, without single frames an octave or more off their
    // neighbours.
    std::vector<double> p(n, kNaN);
    for (size_t i = 0; i < n; ++i)
        if (frames.hz[i] > 0.0) p[i] = scale.noteOf(frames.hz[i]);
    {
        std::vector<double> cleaned = p, near;
        for (size_t i = 0; i < n; ++i)
        {
            if (std::isnan(p[i])) continue;
            near.clear();
            for (size_t k = i >= 2 ? i - 2 : 0; k < std::min(n, i + 3); ++k)
                if (!std::isnan(p[k])) near.push_back(p[k]);
            if (near.size() >= 3 && std::fabs(p[i] - median(near)) > kSlip) cleaned[i] = kNaN;
        }
        p.swap(cleaned);
    }

    // Voiced runs, with short slips bridged where the pitch goes on where it was.
    struct Range
    {
        size_t from, to;
    };
    std::vector<Range> runs;
    const size_t bridge = count(kBridge);
    for (size_t i = 0; i < n;)
    {
        if (std::isnan(p[i]))
        {
            ++i;
            continue;
        }
        size_t end = i + 1;
        for (;;)
        {
            while (end < n && !std::isnan(p[end]))
                ++end;
            size_t next = end;
            while (next < n && std::isnan(p[next]) && next - end < bridge + 1)
                ++next;
            if (next < n && next > end && next - end <= bridge && !std::isnan(p[next]) &&
                std::fabs(p[next] - p[end - 1]) < kBridgeStep)
                end = next;
            else
                break;
        }
        runs.push_back({i, end});
        i = end;
    }

    // Each run into notes: a new note where the running mean leaves the note's level by a
    // third of a semitone and stays away; the cut goes where the pitch comes nearer the new
    // level than the old.
    const size_t coarse = count(kCoarse), hold = count(kHold), reference = count(kReference);
    std::vector<Range> segments;
    std::vector<bool> startsRun, endsRun;
    std::vector<double> window;
    for (const Range& run : runs)
    {
        size_t start = run.from;
        size_t candidate = 0;
        bool pending = false;
        int direction = 0;
        for (size_t i = run.from; i < run.to; ++i)
        {
            if (std::isnan(p[i]) || i < start + hold) continue;
            double sum = 0.0;
            int used = 0;
            for (size_t k = std::max(start, i >= coarse ? i - coarse : 0);
                 k < std::min(run.to, i + coarse + 1); ++k)
                if (!std::isnan(p[k]))
                {
                    sum += p[k];
                    ++used;
                }
            const double mean = sum / used;
            const size_t refEnd = pending ? candidate : i;
            window.clear();
            for (size_t k = std::max(start, refEnd >= reference ? refEnd - reference : 0);
                 k < refEnd; ++k)
                if (!std::isnan(p[k])) window.push_back(p[k]);
            if (window.empty()) continue;
            const double level = median(window);
            const double away = mean - level;
            if (std::fabs(away) <= kStep)
            {
                pending = false;
                continue;
            }
            const int sign = away > 0 ? 1 : -1;
            if (!pending || sign != direction)
            {
                pending = true;
                candidate = i;
                direction = sign;
            }
            if (i - candidate + 1 < hold) continue;
            // The new level from the latest frames, which lie in the new note; the running
            // mean looks ahead and can leave the old level before the pitch does.
            window.clear();
            for (size_t k = i + 1 - hold; k <= i; ++k)
                if (!std::isnan(p[k])) window.push_back(p[k]);
            const double next = median(window);
            if (std::fabs(next - level) <= kStep) continue;
            size_t cut = i;
            for (size_t k = std::max(start + 1, candidate >= coarse ? candidate - coarse : 0);
                 k <= i; ++k)
                if (!std::isnan(p[k]) && std::fabs(p[k] - next) < std::fabs(p[k] - level))
                {
                    cut = k;
                    break;
                }
            segments.push_back({start, cut});
            startsRun.push_back(start == run.from);
            endsRun.push_back(false);
            start = cut;
            pending = false;
            i = cut; // the loop's step moves on from the new note's first frame
        }
        segments.push_back({start, run.to});
        startsRun.push_back(start == run.from);
        endsRun.push_back(true);
    }

    // Where each note starts and ends. A note that starts a voiced run starts where its
    // level rises, one that ends a run ends where its level falls; inside a run notes meet
    // at the cut.
    const size_t windowHops = frames.windowFrames;
    std::vector<double> starts(segments.size()), ends(segments.size()), thresholds;
    size_t previousEndHop = 0;
    for (size_t s = 0; s < segments.size(); ++s)
    {
        const Range& segment = segments[s];
        std::vector<double> levels;
        for (size_t i = segment.from; i < segment.to; ++i)
            if (!std::isnan(p[i])) levels.push_back(frames.level[i]);
        thresholds.push_back(kEdgeLevel * median(levels));
        size_t onsetHop = segment.from;
        if (startsRun[s])
        {
            const size_t earliest =
                std::max(previousEndHop, segment.from > windowHops ? segment.from - windowHops : 0);
            starts[s] = onsetOf(frames, segment.from, earliest, thresholds[s]);
            onsetHop = static_cast<size_t>(
                std::max(0.0, std::floor((starts[s] - frames.firstHopTime) / frames.hop + 0.5)));
        }
        else
            starts[s] = frames.time(segment.from);
        if (!endsRun[s] && s + 1 < segments.size())
            ends[s] = frames.time(segments[s + 1].from);
        else
            ends[s] = releaseOf(frames, onsetHop, segment.to - 1, thresholds[s]);
        previousEndHop = segment.to;
    }
    // Runs that meet without the level falling between them are one legato line whose pitch
    // was lost for a moment at a jump: the notes meet halfway across the pitchless frames.
    for (size_t s = 0; s + 1 < segments.size(); ++s)
    {
        if (!endsRun[s] || !startsRun[s + 1]) continue;
        const size_t from = segments[s].to - 1, to = segments[s + 1].from;
        bool loud = true;
        for (size_t j = from; j <= to && loud; ++j)
            loud = frames.level[j] >= std::min(thresholds[s], thresholds[s + 1]);
        if (!loud) continue;
        const double meet = 0.5 * (frames.time(from) + frames.time(to));
        ends[s] = meet;
        starts[s + 1] = meet;
    }

    // Stretches too short for a note are dropped; inside a line, the note before takes
    // their time.
    std::vector<size_t> kept;
    for (size_t s = 0; s < segments.size(); ++s)
    {
        if (ends[s] - starts[s] >= kMinNote)
            kept.push_back(s);
        else if (!kept.empty() && ends[kept.back()] == starts[s])
            ends[kept.back()] = ends[s];
    }
    // The figures of each note.
    double previousEnd = 0.0;
    size_t measured = 0;
    for (size_t s : kept)
    {
        if (progress) progress(measured++, kept.size());
        SungNote note;
        // Onsets found from the level can reach back past where a dropped stretch let the
        // note before end: notes never overlap.
        note.start = std::max(starts[s], previousEnd);
        note.length = ends[s] - note.start;
        if (note.length < kMinNote) continue;
        if (!measureNote(frames, p, segments[s].from, segments[s].to, 0.0, scale, note)) continue;
        note.gap = std::max(0.0, note.start - previousEnd);
        previousEnd = note.end();
        report.notes.push_back(note);
    }

    // The take as a whole.
    const std::vector<SungNote>& notes = report.notes;
    if (notes.empty())
    {
        report.tendencies.push_back("no notes found");
        return report;
    }
    std::vector<double> absolute, drifts;
    double weighted = 0.0, weights = 0.0;
    for (const SungNote& note : notes)
    {
        absolute.push_back(std::fabs(note.offset));
        weighted += note.offset * note.length;
        weights += note.length;
        if (note.length >= kHeldNote) drifts.push_back(note.drift);
    }
    report.medianAbsOffset = median(absolute);
    report.meanOffset = weighted / weights;
    std::vector<size_t> order(notes.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b)
                     { return std::fabs(notes[a].offset) > std::fabs(notes[b].offset); });
    order.resize(std::min<size_t>(3, order.size()));
    report.worst = order;

    char line[160];
    if (report.meanOffset >= kTendency || report.meanOffset <= -kTendency)
    {
        std::snprintf(line, sizeof(line), "%s overall (%+.0f cents on average)",
                      report.meanOffset > 0 ? "sharp" : "flat", report.meanOffset);
        report.tendencies.push_back(line);
    }

    // Offset against pitch, each note weighted by its length.
    double lowest = 1e9, highest = -1e9;
    for (const SungNote& note : notes)
    {
        lowest = std::min(lowest, double(note.note));
        highest = std::max(highest, double(note.note));
    }
    if (notes.size() >= kFitNotes && highest - lowest >= kFitRange)
    {
        double sw = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (const SungNote& note : notes)
        {
            const double w = note.length, x = note.note, y = note.offset;
            sw += w;
            sx += w * x;
            sy += w * y;
            sxx += w * x * x;
            sxy += w * x * y;
        }
        const double denominator = sw * sxx - sx * sx;
        if (denominator > 1e-9)
        {
            const double slope = (sw * sxy - sx * sy) / denominator;
            const double intercept = (sy - slope * sx) / sw;
            report.pitchFit = true;
            report.centsPerOctave = slope * 12.0;
            const double top = intercept + slope * highest;
            const double bottom = intercept + slope * lowest;
            if (std::fabs(slope * (highest - lowest)) >= kTendency)
            {
                const auto say = [&](const char* what)
                {
                    std::snprintf(line, sizeof(line), "%s (%+.0f cents per octave)", what,
                                  report.centsPerOctave);
                    report.tendencies.push_back(line);
                };
                if (slope > 0 && top >= kTendency)
                    say("sharp on high notes");
                else if (slope > 0 && bottom <= -kTendency)
                    say("flat on low notes");
                else if (slope < 0 && top <= -kTendency)
                    say("flat on high notes");
                else if (slope < 0 && bottom >= kTendency)
                    say("sharp on low notes");
                else
                    say(slope > 0 ? "higher notes sharper than lower ones"
                                  : "higher notes flatter than lower ones");
            }
        }
    }
    if (!drifts.empty())
    {
        const double drift = median(drifts);
        if (std::fabs(drift) >= kTendency)
        {
            std::snprintf(line, sizeof(line), "held notes %s (%+.0f cents over a note, median)",
                          drift < 0 ? "sag flat" : "creep sharp", drift);
            report.tendencies.push_back(line);
        }
    }
    if (report.tendencies.empty()) report.tendencies.push_back("no clear tendency");
    return report;
}

std::vector<SungNote> measureAgain(const std::vector<SungNote>& notes, const PitchFrames& other,
                                   double shift, const NoteSet& scale,
                                   const ProgressReport& progress)
{
    std::vector<double> p(other.hz.size(), kNaN);
    for (size_t i = 0; i < p.size(); ++i)
        if (other.hz[i] > 0.0) p[i] = scale.noteOf(other.hz[i]);
    std::vector<SungNote> again;
    for (const SungNote& note : notes)
    {
        if (progress) progress(again.size(), notes.size());
        SungNote copy;
        copy.start = note.start;
        copy.length = note.length;
        copy.gap = note.gap;
        copy.note = note.note;
        // The frames whose time, moved back by the shift, lies inside the note.
        const auto index = [&](double t)
        {
            const double k = std::ceil((t + shift - other.firstTime) / other.hop);
            return static_cast<size_t>(std::clamp(k, 0.0, double(p.size())));
        };
        const size_t from = index(note.start), to = index(note.end());
        if (!measureNote(other, p, from, to, shift, scale, copy)) copy.frames = 0;
        again.push_back(copy);
    }
    return again;
}

} // namespace ZindraTool
