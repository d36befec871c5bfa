// The intonation report on synthetic takes whose truth is known: notes with chosen offsets,
// lengths, gaps, legato steps and vibrato, made into a voice-like tone, through aubio's
// pitch detector and the note finder.
#include "tools/zindra/Intonation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace ZindraTool;

namespace
{

constexpr int kRate = 44100;

struct Note
{
    double start, length; // seconds
    int midi;
    double cents;     // offset from the equal-tempered note
    double vibratoHz; // 0 = none
    double vibratoCents;
    double driftCents = 0.0; // over the note
};

// A tone with three harmonics along the notes, 10 ms fades at each note's ends, silence
// between notes that do not touch.
std::vector<float> sing(const std::vector<Note>& notes, double seconds)
{
    std::vector<float> out(static_cast<size_t>(seconds * kRate), 0.0f);
    double phase = 0.0;
    for (size_t i = 0; i < out.size(); ++i)
    {
        const double t = double(i) / kRate;
        const Note* note = nullptr;
        for (const Note& n : notes)
            if (t >= n.start && t < n.start + n.length) note = &n;
        if (note == nullptr)
        {
            phase = 0.0;
            continue;
        }
        const double u = t - note->start;
        const double cents = note->cents + note->driftCents * (u / note->length - 0.5) +
                             note->vibratoCents * std::sin(2.0 * M_PI * note->vibratoHz * u);
        const double hz = 440.0 * std::pow(2.0, (note->midi - 69 + cents / 100.0) / 12.0);
        phase += hz / kRate;
        const double fade = std::min(1.0, std::min(u, note->length - u) / 0.01);
        out[i] = static_cast<float>(fade * (0.4 * std::sin(2.0 * M_PI * phase) +
                                            0.2 * std::sin(4.0 * M_PI * phase) +
                                            0.1 * std::sin(6.0 * M_PI * phase)));
    }
    return out;
}

IntonationReport analyse(const std::vector<float>& take, const NoteSet& scale = NoteSet{})
{
    PitchTrack track(kRate);
    track.push(take.data(), take.size());
    return analyseIntonation(PitchFrames::from(track), scale);
}

// Gaps of silence and legato steps, up and down, small and large; plain notes and notes
// with vibrato of different rates and depths; low and high voices.
const std::vector<Note> kTake = {
    {0.30, 0.50, 60, +25, 0, 0},     {0.80, 0.60, 62, -15, 5.5, 30}, // legato, vibrato
    {1.40, 0.45, 64, +8, 0, 0},      {1.85, 0.40, 65, -30, 0, 0},    // a 62-cent step
    {2.60, 0.90, 67, +12, 6.2, 40},  {3.50, 0.35, 69, -5, 0, 0},
    {4.20, 1.00, 72, +40, 4.8, 25},  {5.40, 0.30, 57, -22, 0, 0},    // a deep jump after a gap
    {5.90, 0.70, 48, +3, 0, 0, -20}, {6.60, 0.50, 79, -12, 5.0, 20}, // drift; two octaves up
};

TEST(Intonation, FindsEveryNoteWithItsOffsetAndVibrato)
{
    const IntonationReport report = analyse(sing(kTake, 7.4));
    ASSERT_EQ(report.notes.size(), kTake.size());
    for (size_t i = 0; i < kTake.size(); ++i)
    {
        const Note& truth = kTake[i];
        const SungNote& found = report.notes[i];
        SCOPED_TRACE("note " + std::to_string(i + 1) + " at " + std::to_string(truth.start));
        EXPECT_NEAR(found.start, truth.start, 0.020);
        EXPECT_NEAR(found.end(), truth.start + truth.length, 0.030);
        EXPECT_EQ(found.note, truth.midi);
        EXPECT_NEAR(found.offset, truth.cents, 2.0);
        EXPECT_NEAR(found.drift, truth.driftCents, 3.0);
        if (truth.vibratoHz > 0.0)
        {
            EXPECT_NEAR(found.vibratoHz, truth.vibratoHz, 0.3);
            EXPECT_NEAR(found.vibratoCents, truth.vibratoCents, 3.0);
        }
        else
            EXPECT_EQ(found.vibratoHz, 0.0);
        // Without vibrato a held note is within 10 cents of its pitch or not at all.
        if (truth.vibratoHz == 0.0 && truth.driftCents == 0.0)
        {
            EXPECT_NEAR(found.within10, std::fabs(truth.cents) <= 10.0 ? 1.0 : 0.0, 0.1);
        }
    }
    EXPECT_NEAR(report.notes[0].gap, 0.30, 0.020);
    EXPECT_NEAR(report.notes[1].gap, 0.0, 0.005);
    EXPECT_NEAR(report.notes[4].gap, 0.35, 0.030);
}

TEST(Intonation, SumsUpTheTakeAndNamesItsTendencies)
{
    // Offsets that grow with pitch: flat low, sharp high.
    std::vector<Note> rising;
    for (int k = 0; k < 6; ++k)
        rising.push_back({0.2 + 0.5 * k, 0.4, 57 + 3 * k, -20.0 + 8.0 * k, 0, 0});
    const IntonationReport report = analyse(sing(rising, 3.3));
    ASSERT_EQ(report.notes.size(), rising.size());
    EXPECT_TRUE(report.pitchFit);
    EXPECT_NEAR(report.centsPerOctave, 8.0 * 12.0 / 3.0, 2.0);
    ASSERT_FALSE(report.tendencies.empty());
    EXPECT_EQ(report.tendencies[0].rfind("sharp on high notes", 0), 0u) << report.tendencies[0];
    // |offsets| 20, 12, 4, 4, 12, 20: the median is 12; the worst are the outer notes.
    EXPECT_NEAR(report.medianAbsOffset, 12.0, 1.5);
    ASSERT_EQ(report.worst.size(), 3u);
    EXPECT_TRUE((report.worst[0] == 0 && report.worst[1] == 5) ||
                (report.worst[0] == 5 && report.worst[1] == 0));

    // A take sung sharp all through, at one pitch.
    const IntonationReport sharp =
        analyse(sing({{0.2, 0.5, 64, 18, 0, 0}, {0.9, 0.5, 64, 22, 0, 0}}, 1.6));
    ASSERT_EQ(sharp.notes.size(), 2u);
    EXPECT_FALSE(sharp.pitchFit);
    EXPECT_EQ(sharp.tendencies, (std::vector<std::string>{"sharp overall (+20 cents on average)"}));
}

TEST(Intonation, MeasuresAgainstTheAllowedNotes)
{
    // F# sung 10 cents sharp: 10 cents off against every note; in C major, which has no F#,
    // the nearest note is G, 90 cents above.
    const std::vector<float> take = sing({{0.2, 0.6, 66, 10, 0, 0}}, 1.0);
    NoteSet cMajor;
    for (int k = 0; k < 12; ++k)
        cMajor.notes[k] = k == 3 || k == 5 || k == 7 || k == 8 || k == 10 || k == 0 || k == 2;
    IntonationReport report = analyse(take);
    ASSERT_EQ(report.notes.size(), 1u);
    EXPECT_EQ(noteName(report.notes[0].note), "F#4");
    EXPECT_NEAR(report.notes[0].offset, 10.0, 2.0);
    report = analyse(take, cMajor);
    ASSERT_EQ(report.notes.size(), 1u);
    EXPECT_EQ(noteName(report.notes[0].note), "G4");
    EXPECT_NEAR(report.notes[0].offset, -90.0, 2.0);
}

TEST(Intonation, MeasuresTheSameNotesInALaterTake)
{
    const std::vector<Note> take = {{0.2, 0.5, 60, 30, 0, 0}, {0.7, 0.5, 64, -25, 0, 0}};
    std::vector<Note> fixed = take;
    const double delay = 0.010;
    for (Note& n : fixed)
    {
        n.start += delay;
        n.cents = 1.0;
    }
    PitchTrack before(kRate), after(kRate);
    const std::vector<float> a = sing(take, 1.4), b = sing(fixed, 1.4);
    before.push(a.data(), a.size());
    after.push(b.data(), b.size());
    const IntonationReport report = analyseIntonation(PitchFrames::from(before), NoteSet{});
    ASSERT_EQ(report.notes.size(), 2u);
    const std::vector<SungNote> again =
        measureAgain(report.notes, PitchFrames::from(after), delay, NoteSet{});
    ASSERT_EQ(again.size(), 2u);
    for (const SungNote& n : again)
    {
        EXPECT_GT(n.frames, 0u);
        EXPECT_NEAR(n.offset, 1.0, 2.0);
    }
    EXPECT_EQ(again[1].note, 64);
}

TEST(Intonation, NothingToReportInSilenceOrWithoutNotes)
{
    EXPECT_TRUE(analyse(std::vector<float>(kRate, 0.0f)).notes.empty());
    EXPECT_TRUE(analyse({}).notes.empty());
    NoteSet none;
    std::fill(none.notes, none.notes + 12, false);
    EXPECT_TRUE(analyse(sing({{0.1, 0.5, 60, 0, 0, 0}}, 0.8), none).notes.empty());
}

// Whatever a detector hands over (pitch that jumps about, flickers on and off, sits at the
// ends of the range, levels of zero), the notes come out in order, apart, long enough and
// with finite figures.
TEST(Intonation, ArbitraryTracksGiveOrderedNotesWithFiniteFigures)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int round = 0; round < 40; ++round)
    {
        PitchFrames frames;
        frames.hop = 256.0 / kRate;
        frames.firstTime = -0.03;
        frames.firstHopTime = 0.003;
        frames.windowFrames = 8;
        const size_t n = 200 + static_cast<size_t>(unit(random) * 3000);
        double hz = 220.0;
        for (size_t i = 0; i < n; ++i)
        {
            const double r = unit(random);
            if (r < 0.02)
                hz = 50.0 + unit(random) * 1550.0; // a jump anywhere
            else if (r < 0.3)
                hz *= std::pow(2.0, (unit(random) - 0.5) / 12.0);
            const bool voiced = (round % 3 == 0) ? unit(random) < 0.5 : unit(random) < 0.97;
            frames.hz.push_back(voiced ? std::clamp(hz, 50.0, 1600.0) : 0.0);
            frames.level.push_back(round % 5 == 0 ? 0.0 : unit(random));
        }
        const IntonationReport report = analyseIntonation(frames, NoteSet{});
        double previousEnd = -1.0;
        for (const SungNote& note : report.notes)
        {
            ASSERT_TRUE(std::isfinite(note.offset) && std::isfinite(note.drift) &&
                        std::isfinite(note.vibratoHz) && std::isfinite(note.vibratoCents));
            ASSERT_GE(note.length, 0.06);
            ASSERT_GE(note.start, previousEnd - 1e-9);
            ASSERT_LE(std::fabs(note.offset), 50.0 + 1e-9);
            ASSERT_GE(note.within10, 0.0);
            ASSERT_LE(note.within10, 1.0);
            previousEnd = note.end();
        }
        ASSERT_LE(report.worst.size(), std::min<size_t>(3, report.notes.size()));
        ASSERT_TRUE(std::isfinite(report.medianAbsOffset));
    }
}

} // namespace
