#pragma once
// The signal path of the effect, one mono sample at a time:
//
//   1. the tracker follows the period of the input, which becomes a pitch
//      class (semitones above the calibration A, in [0, 12)) smoothed over
//      50 ms;
//   2. the input, its period and its pitch class go into three 100 ms
//      histories;
//   3. they are read back at the shifter's read delay, so every decision
//      applies to the sample actually being played;
//   4. the note map gives that pitch class a target note, and a correction
//      offset (semitones) glides towards it with the attack time, or back to
//      zero with the release time;
//   5. MIDI pitch bend and mod-wheel vibrato are added on top;
//   6. the total offset becomes the drift rate of the delay-line shifter.
//
// That is the Classic detection. The Precise one (CorrectionEnginePrecise.cpp)
// replaces steps 1 to 3 by the tracker's raw estimates placed at their
// centres (PreciseTrack) and read at the sample being played, the note
// map's own choice of note by one made from the voice's centre
// (NoteChooser), and the shifter by one that splices at the best-matching
// lag under a crossfade (PreciseShifter); the rest of steps 4 to 6 is
// shared.
//
// Threads. The audio thread owns all of the engine's state: process(),
// midiEvent() and the setters below "Audio thread" run there (or while
// nothing is processing). Other threads reach the engine only through
// postSettings(), setBypass() and setGraphEnabled(), which are wait-free
// hand-overs the audio thread adopts before the next sample it processes,
// and through the published values (pitch graph, held-note counts, MIDI
// mode), which are atomics. setSampleRate() and reset() run while the host
// is not processing, as the plug-in contract guarantees; adoptRateOf() lets
// the audio thread itself take a rate prepared elsewhere.

#include "engine/NoteChooser.h"
#include "engine/NoteMap.h"
#include "engine/PitchHistory.h"
#include "engine/PitchShifter.h"
#include "engine/PitchTracker.h"
#include "engine/PreciseShifter.h"
#include "engine/PreciseTrack.h"
#include "engine/PreciseVoice.h"
#include "engine/SampleHistory.h"
#include "engine/SettingsMailbox.h"
#include "engine/SineLfo.h"

#include "engine/DspMath.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

namespace Kovra
{

// How the pitch at the read point is found and the shift is spliced.
// Classic: the tracker's published period at the time each sample arrived,
// smoothed over 50 ms, and value-matched splices. Precise: the raw estimates
// placed at their centres and read at the sample being played, and splices
// at the best-matching lag under a crossfade (PreciseTrack, PreciseShifter).
// Live: Precise's estimates and splices on a delay line that rests 2 ms
// behind the input instead of 10 ms, for a singer who monitors while
// singing; with no look-ahead, the pitch at the read point is the newest
// checked estimate, which lies about a period in the past.
enum class DetectionMode : int
{
    Classic = 0,
    Precise = 1,
    Live = 2
};

// Every user setting of the engine, in display units: the effect copies its
// parameter values into one of these and posts it. The defaults are those of
// the effect's parameters.
struct EngineSettings
{
    double minFrequency = 40;   // Hz
    double maxFrequency = 2000; // Hz
    double gate = -50;          // dB
    double speed = 4;           // periods to settle; rounded to a whole number
    double threshold = 100;     // cents
    double amount = 100;        // percent
    double attack = 150;        // ms
    double release = 150;       // ms
    bool midiMode = false;      // allowed notes are the MIDI notes held
    double bendRange = 0;       // cents for a full pitch bend
    double vibratoDepth = 0;    // cents at full modulation wheel
    double vibratoRate = 1;     // Hz
    double calibration = 440;   // Hz of A
    // Note switches by pitch-class index: 0 = A, 1 = A#, ... 11 = G#.
    std::array<bool, 12> noteEnabled = {true, true, true, true, true, true,
                                        true, true, true, true, true, true};
    DetectionMode detection = DetectionMode::Classic;
    // The voice controls, Precise only (PreciseVoice); at these values the
    // output is that of the correction alone.
    double transpose = 0;     // semitones, added to the corrected pitch
    bool keepFormants = true; // the envelope stays while the pitch moves
    double formantShift = 0;  // semitones the envelope moves by
    double mix = 100;         // percent of the corrected voice against the dry input
    // Precise only: the share of the singer's vibrato kept, 0 ... 100 %. At
    // 0 the correction flattens it; at 100 only the voice's centre is
    // corrected.
    double vibKeep = 0;
};

class CorrectionEngine
{
public:
    static constexpr int kPitchClasses = 12;
    static constexpr double kNoPitch = -1.0;

    CorrectionEngine();
    CorrectionEngine(const CorrectionEngine&) = delete;
    CorrectionEngine& operator=(const CorrectionEngine&) = delete;

    // ---- Set-up, while nothing is processing.

    // Sizes and resets everything and applies the defaults of
    // EngineSettings (which the effect then overwrites with its
    // parameters). Must come
    // before the first process(). Rates are held inside 8 ... 768 kHz.
    void setSampleRate(double fs);
    // The same change for an engine that may be processing on another
    // thread: `prepared`, an engine nobody processes with, was given the new
    // rate with setSampleRate() beforehand (that allocates), and this call,
    // made on the audio thread, takes over its buffers and tracker and hands
    // this engine's old ones back to it, to be freed off the audio thread. It
    // allocates and frees nothing. With keepSettings the settings record
    // taken last is applied again at once, instead of the engine's own
    // defaults until the next post.
    void adoptRateOf(CorrectionEngine& prepared, bool keepSettings);
    // Back to no pitch, delay at rest, no correction, no notes held, an
    // empty pitch graph; the settings stay. Does not rebuild the note map.
    void reset();

    // ---- Any thread.

    // Hands a complete settings record to the audio thread, which adopts the
    // newest one before its next sample. Non-finite values fall back to the
    // defaults of EngineSettings. Never waits: false, with nothing posted,
    // when another thread's post is under way at that moment.
    bool postSettings(const EngineSettings& settings);
    // Host bypass: correction and modulation fade out; the signal keeps
    // passing through the delay line.
    void setBypass(bool on);
    // The editor is open: record the pitch graph. A change clears the graph.
    void setGraphEnabled(bool on);

    // Published for the editor.
    const PitchHistory& pitchHistory() const { return mGraph; }
    // MIDI notes held per pitch class.
    int32_t heldNotes(int k) const;
    // The MIDI mode and note switches the audio thread last adopted.
    bool midiMode() const { return mPublishedMidiMode.load(std::memory_order_relaxed); }
    bool isPitchClassActive(int k) const;
    // The same decisions for settings the audio thread may not have seen yet
    // (the effect's current program), with the published held notes: the
    // editor's note buttons and zone bands are right even while the host is
    // not processing.
    bool isPitchClassActive(int k, const EngineSettings& settings) const;
    void buildNoteMap(const EngineSettings& settings, NoteMap& map) const;
    // Whether a pitch class is allowed: a held MIDI note of it in MIDI mode,
    // its note switch otherwise. The one rule behind the engine's note map
    // and the editor's note buttons.
    static bool isAllowed(bool midiMode, bool noteEnabled, int32_t held)
    {
        return midiMode ? held > 0 : noteEnabled;
    }
    // The allowed set of a note map, by isAllowed().
    static std::array<bool, 12> allowedNotes(bool midiMode, const std::array<bool, 12>& noteEnabled,
                                             const int32_t* held);

    // The pitch class of a period (samples) at rate fs and calibration A
    // (Hz), in [0, 12): semitones above A.
    static double pitchClassOfPeriod(double period, double fs, double calibration);

    // Fixed between rate changes.
    double sampleRate() const { return mSampleRate; }
    // The rest delay of Classic and Precise.
    double nominalDelay() const { return mShifter.nominalDelay(); }
    // What the output lags the input by while nothing is shifted, in whole
    // samples, for a detection at rate fs (held inside the engine's range):
    // what a host is told to compensate.
    static int32_t latencyOf(DetectionMode mode, double fs);

    // ---- Audio thread.

    // One MIDI event (status, data 1, data 2); the channel is ignored.
    void midiEvent(uint8_t status, uint8_t data1, uint8_t data2);
    // frames mono input samples; writes the corrected samples to out, which
    // may be in itself. Requests from other threads are adopted before the
    // first of them. The plug-in's entry: its loop has every per-sample step
    // inlined.
    void process(const double* in, double* out, int frames);
    // One mono input sample; returns the corrected sample (also output()).
    double process(double x)
    {
        double y;
        process(&x, &y, 1);
        return y;
    }
    double output() const { return mOutput; }

    // Adopts a settings record at once, in the order the effect applies its
    // parameters, with one note-map rebuild at the end.
    void applySettings(const EngineSettings& settings);
    // Single settings (tests and applySettings). The tracker is only read
    // from outside: its clock is the engine's.
    const PitchTracker& tracker() const { return mTracker; }
    void setThreshold(double cents);
    void setAttack(double ms);
    void setRelease(double ms);
    void setMidiMode(bool on);
    void setNoteEnabled(int k, bool on);
    void setAmount(double fraction) { mAmount = fraction; }
    void setBendRange(double semitones)
    {
        mBendRange = semitones;
        updateModulationTarget();
    }
    void setVibratoDepth(double semitones)
    {
        mVibratoDepth = semitones;
        updateModulationTarget();
    }
    void setVibratoRate(double hz);
    void setCalibration(double hz) { mCalibration = hz; }

    // The audio thread's own state (tests, diagnostics).
    const NoteMap& noteMap() const { return mNoteMap; }
    const PitchShifter& shifter() const { return mShifter; }
    double readDelay() const
    {
        return mDetection == DetectionMode::Classic ? mShifter.readDelay()
                                                    : mPreciseShifter.readDelay();
    }
    DetectionMode detection() const { return mDetection; }
    const PreciseShifter& preciseShifter() const { return mPreciseShifter; }
    const PreciseTrack& preciseTrack() const { return mPreciseTrack; }
    const PreciseVoice& preciseVoice() const { return mPreciseVoice; }
    const NoteChooser& noteChooser() const { return mNoteChooser; }
    double correction() const { return mCorrection; }
    double modulation() const { return mModulation; }
    double pitchClass() const { return mPitchClass; }
    int32_t zoneIndex() const { return mZoneIndex; }
    double pitchBend() const { return mPitchBend; }
    double modWheel() const { return mModWheel; }
    double threshold() const { return mThreshold; }
    double amount() const { return mAmount; }
    double attackCoefficient() const { return mAttackCoef; }
    double releaseCoefficient() const { return mReleaseCoef; }
    double calibration() const { return mCalibration; }
    bool bypass() const { return mBypass; }
    bool graphEnabled() const { return mGraphEnabled; }

private:
    // Input below this level counts as silence (-60 dB).
    static constexpr double kSilenceLevel = 0.001;
    // How much longer than the read delay, or the delay at rest, the
    // silence lasts before Classic snaps back to rest: the cubic read at
    // delay d reaches trunc(d) + 2 samples back, and the sample before the
    // snap read one sample earlier. The last sound lies beyond both reads.
    static constexpr double kSnapReach = 4;
    // Keeps the one-pole followers out of denormal numbers.
    static constexpr double kAntiDenormal = 1e-18;
    // The bits of +infinity: smaller magnitude bits are finite numbers.
    static constexpr uint64_t kInfinityBits = 0x7ff0000000000000ull;

    // Everything of a rate change that does not allocate.
    void configureRate(double fs);
    void rebuildNoteMap();
    void publishHeldNotes();
    // Takes the kept range of the zone in mZoneIndex from the note map.
    void updateKeptZone() { mKept = mNoteMap.keptZone(mZoneIndex); }
    // The pitch graph's values for this sample: pitch class p at the read
    // point (or kNoPitch) and the corrected one.
    void recordGraph(double p, double correction, double modulation, int64_t now);
    void updateModulationTarget();
    [[gnu::always_inline]] inline double lookupTarget(double p);
    // One step of the correction towards target for pitch class p.
    [[gnu::always_inline]] void pullTowards(double& correction, double target, double p) const
    {
        correction += ((target - p) * mAmount - correction) * mAttackCoef + kAntiDenormal;
    }
    // One step of a follower back to zero with coefficient coef.
    [[gnu::always_inline]] static void release(double& value, double coef)
    {
        value -= value * coef + kAntiDenormal;
    }
    // One step of vibrato plus bend towards their sum. Without the mod wheel
    // or a depth the vibrato term is zero, and the sine need not be worked
    // out: the sum is then the bend alone, worked out when the bend changes.
    [[gnu::always_inline]] void stepModulation(double& modulation, double vibratoPhase) const
    {
        const double target = mVibratoOn
                                  ? SineLfo::sineAt(vibratoPhase) * mModWheel * mVibratoDepth +
                                        mPitchBend * mBendRange
                                  : mBendOnly;
        modulation += (target - modulation) * mModulationCoef + kAntiDenormal;
    }
    // The drift of the read delay per sample, 1 - 2^(offset / 12), with the
    // polynomial power of two (no integer split: offsets stay well inside an
    // octave). Held inside one sample either way, which only an offset of an
    // octave or more would reach, so that no setting can carry the read
    // point out of the history.
    [[gnu::always_inline]] static double driftStep(double correction, double modulation)
    {
        const double s = (correction + modulation) / 12;
        double step = 1 - exp2Polynomial(s);
        if (!(step >= -1.0)) [[unlikely]]
            step = -1.0;
        // (The upper bound as one minimum into step: 216.1 against 214.1
        // instructions per sample, the voice at 44.1 kHz.)
        return step < 1.0 ? step : 1.0;
    }
    void announceRequest();
    // Takes the newest settings record, bypass and graph requests.
    void adoptRequests();
    // The Classic loop's state that changes every sample, held in locals
    // over a block: the output and the histories are stores through double
    // pointers, which could alias any member, and the rare calls out of the
    // loop could change any, so state kept in members would be loaded and
    // stored again every sample. classicRun() hands it out, endClassicRun()
    // takes it back.
    struct TrackPoint;
    struct ClassicRun
    {
        PitchTracker::Running tracker;
        double* audio;         // mAudioHistory's newest slot
        TrackPoint* track;     // the newest track point
        int64_t readAt;        // mReadAt
        TrackPoint* readPoint; // the track point readAt back from the newest
        double pitchClass;     // mPitchClass, but kRunNoPitch for kNoPitch
        double correction;     // mCorrection
        double modulation;     // mModulation
        double vibratoPhase;   // mVibratoLfo's phase
        double readDelay;      // mShifter's
        int64_t stopAt;        // the loop of samples before nextDue() ends at this time
    };
    ClassicRun classicRun();
    void endClassicRun(const ClassicRun& r);
    // The loop's no pitch: a NaN fails the smoothing's test of the distance
    // (see updatePitchClass()), which then needs no test of its own for it.
    // No pitch is never read back from the track: it comes with a period of 0.
    static constexpr double kRunNoPitch = std::numeric_limits<double>::quiet_NaN();
    [[gnu::always_inline]] inline void updatePitchClass(double& pitchClass, double period);
    // Like SampleHistory::pushAfter(): writes point after the slot newest
    // and returns its slot. Without kMayTurn, for a push before the ring
    // turns (see dueAt()).
    template <bool kMayTurn>
    [[gnu::always_inline]] inline TrackPoint* pushTrack(TrackPoint* newest,
                                                        const TrackPoint& point);
    // The slot after p, round the ring; without kMayTurn, p is not the last.
    template <bool kMayTurn> [[gnu::always_inline]] TrackPoint* nextTrackSlot(TrackPoint* p) const
    {
        ++p;
        if (kMayTurn && p == mTrackEnd) [[unlikely]]
            p = mTrack.get();
        return p;
    }
    // The slot k points back from the slot newest, 0 <= k <= mTrackSize.
    TrackPoint* trackBack(TrackPoint* newest, int64_t k) const
    {
        TrackPoint* p = newest - k;
        if (p < mTrack.get()) p += mTrackSize;
        return p;
    }
    // One sample of the chain, requests already adopted: Classic detection.
    // With kDue false, for a sample before dueAt(r): nothing time-driven
    // happens at it (the tracker's countdowns and publication, the pitch
    // graph) and no ring turns, so it looks at none of them.
    template <bool kDue>
    [[gnu::always_inline]] inline double processSample(ClassicRun& r, double x);
    // The earliest sample time at which something time-driven happens.
    int64_t nextDue() const { return std::min(mTracker.nextEvent(), mGraphDueAt); }
    // The same, or earlier when one of the rings turns at that sample.
    // Inline, so that r stays in registers.
    [[gnu::always_inline]] inline int64_t dueAt(const ClassicRun& r) const;
    // The Precise detection's whole sample (CorrectionEnginePrecise.cpp).
    // The block's loop holds the tracker's state and the input history's
    // newest slot in locals, as the Classic one does.
    void processPrecise(const double* in, double* out, int frames);
    // Live's note for pitch class p played at time `at`: the pitch played,
    // with a wider hold once the voice has settled.
    [[gnu::always_inline]] inline double liveTarget(double p, int64_t at);
    [[gnu::always_inline]] inline double processPrecise(PitchTracker::Running& tracker,
                                                        double*& audio, double x);
    // Hands the read point over to the other detection's shifter.
    void switchDetection(DetectionMode mode);

    // Histories of 100 ms, read at the shifter's delay: the input, and the
    // published period (0 = none) and smoothed pitch class (or -1) of each
    // input sample. The latter two are only ever read at one delay, so they
    // share a plain ring, side by side, read through a pointer that moves
    // with the newest point and is worked out again only when the rounded
    // read delay changes.
    struct TrackPoint
    {
        double mPeriod;
        double mPitchClass;
    };
    SampleHistory mAudioHistory;
    std::unique_ptr<TrackPoint[]> mTrack; // mTrackSize points
    int64_t mTrackSize = 0;               // slots
    TrackPoint* mTrackNewest = nullptr;   // the newest point
    TrackPoint* mTrackEnd = nullptr;      // mTrack + mTrackSize: back to the first slot
    int64_t mReadAt = 0;                  // the read delay rounded, as of the last sample
    double mReadAtLow = 0;                // the delays that round to mReadAt: [low, high)
    double mReadAtHigh = 0;
    PitchHistory mGraph;
    PitchTracker mTracker;
    SineLfo mVibratoLfo;
    PitchShifter mShifter{mAudioHistory};
    // The Precise detection's own state; the tracker, the histories and the
    // correction are shared.
    DetectionMode mDetection = DetectionMode::Classic;
    PreciseTrack mPreciseTrack;
    NoteChooser mNoteChooser;
    PreciseShifter mPreciseShifter{mAudioHistory};
    PreciseVoice mPreciseVoice{mAudioHistory};
    double mVibKeep = 0; // 0 ... 1

    double mSampleRate = 0;
    double mCorrection = 0;      // semitones
    double mAttackCoef = 0;      // one-pole coefficient towards a target
    double mReleaseCoef = 0;     // one-pole coefficient back to zero
    double mPitchClass = 0;      // of the newest input sample, or -1
    double mPitchSmoothCoef = 0; // 50 ms
    double mAmount = 0;          // 0 ... 1
    std::array<bool, 12> mNoteEnabled = {};
    NoteMap mNoteMap;
    // The last sample at or above the silence level, on the tracker's sample
    // clock (samples since the reset): the silence lasts now - mLastSound.
    int64_t mLastSound = 0;
    double mThreshold = 0; // semitones
    bool mBypass = false;
    double mNoPitchUpTo = 0; // periods up to this count as no pitch: 0, or +infinity in bypass
    int32_t mZoneIndex = -1;
    // The note map's kept range of zone mZoneIndex.
    NoteMap::KeptZone mKept = mNoteMap.keptZone(-1);
    // The sample time at which the pitch graph next wants values: only the
    // first and the last sample of a column count.
    int64_t mGraphDueAt = 0;
    // The modulation's target without vibrato, 0 + pitchBend * bendRange,
    // and whether vibrato enters it (mod wheel and depth both non-zero).
    double mBendOnly = 0;
    bool mVibratoOn = false;
    int32_t mHeldNotes[kPitchClasses] = {};
    bool mMidiMode = false;
    double mPitchBend = 0;      // -1 ... 8191/8192
    double mBendRange = 0;      // semitones
    double mModWheel = 0;       // 0 ... 1
    double mVibratoDepth = 0;   // semitones
    double mCalibration = 0;    // Hz of A
    double mModulation = 0;     // smoothed bend + vibrato, semitones
    double mModulationCoef = 0; // 2 ms
    double mLastPeriod = 0;     // the period lastPitchClass belongs to
    double mLastPitchClass = 0; // unsmoothed
    bool mGraphEnabled = false;
    double mOutput = 0;

    // Hand-overs from other threads.
    SettingsMailbox<EngineSettings> mSettings;
    std::atomic<bool> mBypassRequest{false};
    // The editor's open state in bit 0; the upper bits count changes, so
    // that a close and reopen between two samples still clears the graph.
    std::atomic<uint32_t> mGraphRequest{0};
    uint32_t mGraphRequestSeen = 0; // audio thread
    // Raised after every hand-over, so that the audio thread looks at one
    // counter per sample and at the requests only when it moved.
    std::atomic<uint32_t> mRequestCount{0};
    uint32_t mRequestsSeen = ~0u; // audio thread
    bool mSettingsTaken = false;  // audio thread: a record was ever taken

    // Published for the editor.
    std::atomic<int32_t> mPublishedHeld[kPitchClasses] = {};
    std::atomic<uint32_t> mPublishedNotes{0}; // bit k: note switch k
    std::atomic<bool> mPublishedMidiMode{false};
};

// ---------------------------------------------------------------------------
// The per-sample path.

inline void CorrectionEngine::updatePitchClass(double& pitchClass, double period)
{
    if (period <= 0)
    {
        pitchClass = kRunNoPitch;
        return;
    }
    double raw;
    if (period == mLastPeriod)
        // The published period changes rarely: skip log and fmod, some 105
        // instructions a call (5,922 calls instead of 284,445 on the voice).
        raw = mLastPitchClass;
    else
    {
        raw = pitchClassOfPeriod(period, mSampleRate, mCalibration);
        mLastPeriod = period;
        mLastPitchClass = raw;
    }
    // Smooth along the shorter way round the circle of pitch classes. Both
    // lie in [0, 12]; less than 5.9 apart (rounded), they are less than 6
    // apart, so the shorter way is the direct one, and the step lands
    // between them, never below 0: two tests of the difference the step
    // needs anyway instead of three on pitchClass +- 6 and the step. No
    // pitch (NaN, see ClassicRun) fails them too.
    // (With the NaN: 214.1 against 221.1 instructions, 12.51 against 12.74
    // ns per sample, medians of ten alternating runs, the voice at 44.1 kHz.)
    const double apart = raw - pitchClass;
    if (apart < 5.9 && apart > -5.9) [[likely]]
    {
        pitchClass += apart * mPitchSmoothCoef;
        if (pitchClass >= 12) [[unlikely]]
            pitchClass -= 12;
        return;
    }
    if (std::isnan(pitchClass))
    {
        pitchClass = raw;
        return;
    }
    if (raw < pitchClass - 6) [[unlikely]]
        raw += 12;
    else if (raw > pitchClass + 6) [[unlikely]]
        raw -= 12;
    pitchClass += (raw - pitchClass) * mPitchSmoothCoef;
    if (pitchClass < 0) [[unlikely]]
        pitchClass += 12;
    else if (pitchClass >= 12) [[unlikely]]
        pitchClass -= 12;
}

inline double CorrectionEngine::lookupTarget(double p)
{
    const double target = mNoteMap.lookup(p, mZoneIndex);
    updateKeptZone();
    return target;
}

template <bool kMayTurn>
inline CorrectionEngine::TrackPoint* CorrectionEngine::pushTrack(TrackPoint* newest,
                                                                 const TrackPoint& point)
{
    TrackPoint* n = nextTrackSlot<kMayTurn>(newest);
    *n = point;
    return n;
}

template <bool kDue> inline double CorrectionEngine::processSample(ClassicRun& r, double x)
{
    // A non-finite sample would poison the tracker's filter and the
    // histories for good; it costs one sample of silence instead. The
    // magnitude's bits serve the silence check below as well.
    uint64_t magnitude = magnitudeBits(x);
    if (!(magnitude < kInfinityBits)) [[unlikely]]
    {
        x = 0;
        magnitude = 0;
    }

    // The tracker's inputs are the input history's samples.
    if (mTracker.process<kDue>(r.tracker, x, r.audio[0], r.audio[-1]) && !kDue)
        r.stopAt = std::min(r.stopAt, nextDue());
    const double period = mTracker.period();
    updatePitchClass(r.pitchClass, period);

    r.audio = mAudioHistory.pushAfter<kDue>(r.audio, x);
    r.track = pushTrack<kDue>(r.track, {period, r.pitchClass});
    r.readPoint = nextTrackSlot<kDue>(r.readPoint);

    const int64_t now = r.tracker.now; // this sample's time
    if (!(magnitude < belowBits(kSilenceLevel))) mLastSound = now;
    r.vibratoPhase = mVibratoLfo.advanced(r.vibratoPhase);

    // Decisions follow the sample at the read point, the one being played:
    // the read delay rounded, halves away from zero. The delay comes out of
    // the previous sample's long chain of arithmetic, but the whole sample it
    // rounds to changes only every few dozen samples, so the rounding is
    // redone only when the delay leaves the range of the last one: the
    // slot's load then need not wait for the chain. (Rounding every sample
    // instead measured 30.0 against 19.3 ns per sample, best of six
    // alternating runs, the voice at 44.1 kHz.)
    const double delay = r.readDelay;
    if (!(delay >= mReadAtLow && delay < mReadAtHigh)) [[unlikely]]
    {
        auto rounded = static_cast<int64_t>(delay);
        if (delay - static_cast<double>(rounded) >= 0.5) ++rounded;
        r.readAt = rounded;
        r.readPoint = trackBack(r.track, rounded);
        // The new read point turns round the ring at its own time.
        if (!kDue) r.stopAt = std::min(r.stopAt, now + (mTrackEnd - r.readPoint));
        mReadAtLow = static_cast<double>(rounded) - 0.5;
        mReadAtHigh = static_cast<double>(rounded) + 0.5;
    }
    const TrackPoint point = *r.readPoint;
    const double readPeriod = point.mPeriod;

    // No pitch at the read point, or bypass (the published period is always
    // finite, so a bound of +infinity catches every period).
    if (readPeriod <= mNoPitchUpTo)
    {
        const double nominal = mShifter.nominalDelay();
        if (delay != nominal &&
            static_cast<double>(now - mLastSound) >= std::max(nominal, delay) + kSnapReach)
        {
            // The whole delay line holds silence, as far as the read point
            // and the rest point reach: return to rest unheard.
            r.readDelay = nominal;
            r.correction = 0;
            r.modulation = 0;
            mLastSound = now;
        }
        else
        {
            release(r.correction, mReleaseCoef);
            release(r.modulation, mModulationCoef);
        }
        if (mZoneIndex != -1)
        {
            mZoneIndex = -1;
            updateKeptZone();
        }
        if (kDue && now >= mGraphDueAt) recordGraph(kNoPitch, r.correction, r.modulation, now);
    }
    else
    {
        const double p = point.mPitchClass;
        if (mKept.contains(p))
        {
            // Still in the zone used last (the note map's hysteresis), which
            // has a target: no look at the map.
            pullTowards(r.correction, mKept.targetFor(p), p);
        }
        else
        {
            const double target = lookupTarget(p);
            if (target == kNoTarget)
                release(r.correction, mReleaseCoef);
            else
                pullTowards(r.correction, target, p);
        }
        stepModulation(r.modulation, r.vibratoPhase);
        if (kDue && now >= mGraphDueAt) recordGraph(p, r.correction, r.modulation, now);
    }

    const double step = driftStep(r.correction, r.modulation);
    // While a fade runs, every sample is due (see dueAt()), so that the
    // others need no look at it (216.1 against 214.1 instructions per sample,
    // the voice at 44.1 kHz).
    const double y = mShifter.render<kDue>(r.readDelay, r.audio, step);
    if (mShifter.adjustDelay(r.readDelay, r.audio, readPeriod, step, y) && !kDue)
        r.stopAt = now + 1;
    return y;
}

} // namespace Kovra
