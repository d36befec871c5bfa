#include "engine/CorrectionEngine.h"

#include "engine/DspMath.h"
#include "engine/SupportedRates.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Kovra
{

namespace
{
// The graph's due time while the editor is closed.
constexpr int64_t kGraphNever = INT64_MAX;

// A settings record with every non-finite value (and a calibration that is
// not a frequency) replaced by its default, so that no user value can make
// the signal path non-finite.
EngineSettings sanitized(const EngineSettings& in)
{
    const EngineSettings defaults;
    EngineSettings s = in;
    auto fix = [](double& v, double fallback)
    {
        if (!std::isfinite(v)) v = fallback;
    };
    fix(s.minFrequency, defaults.minFrequency);
    fix(s.maxFrequency, defaults.maxFrequency);
    fix(s.gate, defaults.gate);
    fix(s.speed, defaults.speed);
    fix(s.threshold, defaults.threshold);
    fix(s.amount, defaults.amount);
    fix(s.attack, defaults.attack);
    fix(s.release, defaults.release);
    fix(s.bendRange, defaults.bendRange);
    fix(s.vibratoDepth, defaults.vibratoDepth);
    fix(s.vibratoRate, defaults.vibratoRate);
    fix(s.calibration, defaults.calibration);
    fix(s.transpose, defaults.transpose);
    fix(s.formantShift, defaults.formantShift);
    fix(s.mix, defaults.mix);
    fix(s.vibKeep, defaults.vibKeep);
    s.vibKeep = std::clamp(s.vibKeep, 0.0, 100.0);
    if (!(s.calibration > 0)) s.calibration = defaults.calibration;
    if (s.detection != DetectionMode::Precise && s.detection != DetectionMode::Live)
        s.detection = DetectionMode::Classic;
    return s;
}

// Whole periods for the tracker's Speed: the nearest whole number, halves
// away from zero, held inside a range no setting reaches.
int roundedSpeed(double speed)
{
    return static_cast<int>(std::clamp(std::round(speed), -1000.0, 1000.0));
}
} // namespace

CorrectionEngine::CorrectionEngine() = default;

int32_t CorrectionEngine::latencyOf(DetectionMode mode, double fs)
{
    if (!(fs >= 8000.0)) fs = 8000.0;
    if (fs > 768000.0) fs = 768000.0;
    return static_cast<int32_t>(
        std::trunc(PreciseShifter::nominalDelayFor(fs, mode == DetectionMode::Live)));
}

// ---------------------------------------------------------------------------
// Set-up

void CorrectionEngine::setSampleRate(double fs)
{
    // Rates outside any host's range would size the histories absurdly (or
    // not at all); hold them inside what the delay limits are laid out for.
    if (!(fs >= SupportedRates::kMin)) fs = SupportedRates::kMin;
    if (fs > SupportedRates::kMax) fs = SupportedRates::kMax;

    const auto slots = static_cast<int64_t>(0.1 * fs + 1) + 1;
    mAudioHistory.resize(slots);
    if (slots > mTrackSize)
    {
        mTrack.reset();
        mTrack = std::make_unique<TrackPoint[]>(static_cast<std::size_t>(slots));
        mTrackSize = slots;
    }
    mTracker.setSampleRate(fs);
    mPreciseTrack.setSampleRate(fs);
    configureRate(fs);
}

void CorrectionEngine::adoptRateOf(CorrectionEngine& prepared, bool keepSettings)
{
    // The prepared engine's buffers, tracker and Precise track (sized, their
    // tables worked out) change places with this engine's; the rest of the
    // set-up allocates nothing.
    std::swap(mAudioHistory, prepared.mAudioHistory);
    std::swap(mTrack, prepared.mTrack);
    std::swap(mTrackSize, prepared.mTrackSize);
    std::swap(mTrackNewest, prepared.mTrackNewest);
    std::swap(mTrackEnd, prepared.mTrackEnd);
    std::swap(mTracker, prepared.mTracker);
    std::swap(mPreciseTrack, prepared.mPreciseTrack);
    configureRate(prepared.mSampleRate);
    if (keepSettings && mSettingsTaken) applySettings(mSettings.current());
}

void CorrectionEngine::configureRate(double fs)
{
    mSampleRate = fs;
    mGraph.setSampleRate(fs);
    mVibratoLfo.init(fs);
    mShifter.setSampleRate(fs);
    mPreciseShifter.setSampleRate(fs);
    mPreciseVoice.setSampleRate(fs);
    mNoteChooser.setSampleRate(fs);
    mPitchSmoothCoef = timeCoefficient(0.05 * fs);
    mModulationCoef = timeCoefficient(0.002 * fs);

    mReadAt = 0;
    mReadAtLow = mReadAtHigh = 0; // worked out at the first sample

    // Bypass and the graph follow what the host and the editor last asked
    // for: a rate change while bypassed or with the editor open keeps both.
    mBypass = mBypassRequest.load(std::memory_order_relaxed);
    mNoPitchUpTo = mBypass ? std::numeric_limits<double>::infinity() : 0.0;
    mPreciseVoice.setBypass(mBypass);
    mGraphRequestSeen = mGraphRequest.load(std::memory_order_relaxed);
    mGraphEnabled = (mGraphRequestSeen & 1) != 0;

    // The defaults of EngineSettings (those of the effect's parameters),
    // which the effect overwrites with its program right away.
    applySettings(EngineSettings{});
    reset();
    // Whatever was posted meanwhile is looked at before the first sample.
    mRequestsSeen = mRequestCount.load(std::memory_order_relaxed) - 1;
}

void CorrectionEngine::reset()
{
    mAudioHistory.clear();
    std::fill_n(mTrack.get(), mTrackSize, TrackPoint{0, 0});
    mTrackNewest = mTrack.get();
    mTrackEnd = mTrack.get() + mTrackSize;
    mGraph.clear();
    mTracker.reset();
    mVibratoLfo.reset();
    std::fill(std::begin(mHeldNotes), std::end(mHeldNotes), 0);
    publishHeldNotes();
    mShifter.reset();
    mPreciseTrack.reset();
    mNoteChooser.reset();
    mPreciseShifter.reset();
    mPreciseVoice.reset();
    mCorrection = 0;
    mPitchClass = kNoPitch;
    mLastSound = 0;
    mZoneIndex = -1;
    updateKeptZone();
    mPitchBend = 0;
    mModWheel = 0;
    updateModulationTarget();
    mGraphDueAt = mGraphEnabled ? mTracker.now() + 1 : kGraphNever;
    mModulation = 0;
    mLastPeriod = 0;
    mLastPitchClass = 0;
}

// ---------------------------------------------------------------------------
// Hand-overs from other threads

bool CorrectionEngine::postSettings(const EngineSettings& settings)
{
    if (!mSettings.tryPost(sanitized(settings))) return false;
    announceRequest();
    return true;
}

void CorrectionEngine::setBypass(bool on)
{
    mBypassRequest.store(on, std::memory_order_relaxed);
    announceRequest();
}

void CorrectionEngine::announceRequest()
{
    mRequestCount.fetch_add(1, std::memory_order_release);
}

void CorrectionEngine::setGraphEnabled(bool on)
{
    uint32_t request = mGraphRequest.load(std::memory_order_relaxed);
    uint32_t next;
    do
    {
        if (((request & 1) != 0) == on) return;
        next = (((request >> 1) + 1) << 1) | (on ? 1u : 0u);
    } while (!mGraphRequest.compare_exchange_weak(request, next, std::memory_order_relaxed));
    announceRequest();
    // The audio thread clears the whole ring at its next sample; blanking
    // the readable columns now shows an empty graph at once, even while the
    // host is not processing.
    mGraph.blank();
}

void CorrectionEngine::adoptRequests()
{
    // Everything posted before the count was raised is visible from here on.
    mRequestsSeen = mRequestCount.load(std::memory_order_acquire);
    if (mSettings.take())
    {
        mSettingsTaken = true;
        applySettings(mSettings.current());
    }
    mBypass = mBypassRequest.load(std::memory_order_relaxed);
    mNoPitchUpTo = mBypass ? std::numeric_limits<double>::infinity() : 0.0;
    mPreciseVoice.setBypass(mBypass);
    const uint32_t graph = mGraphRequest.load(std::memory_order_relaxed);
    if (graph != mGraphRequestSeen)
    {
        mGraphRequestSeen = graph;
        mGraphEnabled = (graph & 1) != 0;
        mGraph.clear();
        mGraphDueAt = mGraphEnabled ? mTracker.now() + 1 : kGraphNever;
    }
}

// ---------------------------------------------------------------------------
// Settings

void CorrectionEngine::applySettings(const EngineSettings& settings)
{
    const EngineSettings s = sanitized(settings);
    mTracker.setMinFrequency(s.minFrequency);
    mTracker.setMaxFrequency(s.maxFrequency);
    mTracker.setGate(s.gate);
    mTracker.setSpeed(roundedSpeed(s.speed));
    mThreshold = s.threshold * 0.01;
    mAmount = s.amount * 0.01;
    setAttack(s.attack);
    setRelease(s.release);
    mMidiMode = s.midiMode;
    mBendRange = s.bendRange * 0.01;
    updateModulationTarget();
    setVibratoRate(s.vibratoRate);
    mVibratoDepth = s.vibratoDepth * 0.01;
    updateModulationTarget();
    mCalibration = s.calibration;
    mVibKeep = s.vibKeep * 0.01;
    mNoteEnabled = s.noteEnabled;
    mPreciseVoice.setControls(s.transpose, s.keepFormants, s.formantShift, s.mix * 0.01);
    if (s.detection != mDetection) switchDetection(s.detection);
    // The map depends only on the final allowed set and threshold, so one
    // rebuild gives what a rebuild after every single change would.
    rebuildNoteMap();
}

void CorrectionEngine::setThreshold(double cents)
{
    mThreshold = cents * 0.01;
    rebuildNoteMap();
}

void CorrectionEngine::setAttack(double ms)
{
    mAttackCoef = timeCoefficient(ms * 0.001 * mSampleRate);
}

void CorrectionEngine::setRelease(double ms)
{
    mReleaseCoef = timeCoefficient(ms * 0.001 * mSampleRate);
}

void CorrectionEngine::setMidiMode(bool on)
{
    if (on == mMidiMode) return;
    mMidiMode = on;
    rebuildNoteMap();
}

void CorrectionEngine::setNoteEnabled(int k, bool on)
{
    if (k < 0 || k >= kPitchClasses || mNoteEnabled[k] == on) return;
    mNoteEnabled[k] = on;
    rebuildNoteMap();
}

void CorrectionEngine::setVibratoRate(double hz)
{
    mVibratoLfo.setIncrement(hz * SineLfo::kTwoPi / mVibratoLfo.sampleRate());
}

// ---------------------------------------------------------------------------
// Note map and published state

std::array<bool, 12> CorrectionEngine::allowedNotes(bool midiMode,
                                                    const std::array<bool, 12>& noteEnabled,
                                                    const int32_t* held)
{
    std::array<bool, 12> allowed;
    for (int k = 0; k < kPitchClasses; ++k)
        allowed[k] = isAllowed(midiMode, noteEnabled[k], held[k]);
    return allowed;
}

void CorrectionEngine::rebuildNoteMap()
{
    mNoteMap.build(allowedNotes(mMidiMode, mNoteEnabled, mHeldNotes), mThreshold);
    // The zone index outlives a rebuild; its zone now lies in the new map.
    updateKeptZone();
    uint32_t notes = 0;
    for (int k = 0; k < kPitchClasses; ++k)
        notes |= mNoteEnabled[k] ? 1u << k : 0u;
    mPublishedNotes.store(notes, std::memory_order_relaxed);
    mPublishedMidiMode.store(mMidiMode, std::memory_order_relaxed);
}

void CorrectionEngine::updateModulationTarget()
{
    mBendOnly = 0.0 + mPitchBend * mBendRange;
    mVibratoOn = mModWheel != 0 && mVibratoDepth != 0;
}

void CorrectionEngine::recordGraph(double p, double correction, double modulation, int64_t now)
{
    if (!mGraphEnabled)
    {
        mGraphDueAt = kGraphNever;
        return;
    }
    if (p == kNoPitch)
        mGraph.record(kNoPitch, kNoPitch);
    else
    {
        double q = p + correction + modulation;
        if (q < 0)
            q += 12;
        else if (q >= 12)
            q -= 12;
        mGraph.record(p, q);
    }
    const int32_t skip = mGraph.skippable();
    mGraph.skip(skip);
    mGraphDueAt = now + 1 + skip;
}

void CorrectionEngine::publishHeldNotes()
{
    for (int k = 0; k < kPitchClasses; ++k)
        mPublishedHeld[k].store(mHeldNotes[k], std::memory_order_relaxed);
}

int32_t CorrectionEngine::heldNotes(int k) const
{
    if (k < 0 || k >= kPitchClasses) return 0;
    return mPublishedHeld[k].load(std::memory_order_relaxed);
}

bool CorrectionEngine::isPitchClassActive(int k) const
{
    if (k < 0 || k >= kPitchClasses) return false;
    return isAllowed(midiMode(), (mPublishedNotes.load(std::memory_order_relaxed) >> k & 1) != 0,
                     heldNotes(k));
}

bool CorrectionEngine::isPitchClassActive(int k, const EngineSettings& settings) const
{
    if (k < 0 || k >= kPitchClasses) return false;
    return isAllowed(settings.midiMode, settings.noteEnabled[k], heldNotes(k));
}

void CorrectionEngine::buildNoteMap(const EngineSettings& settings, NoteMap& map) const
{
    int32_t held[kPitchClasses];
    for (int k = 0; k < kPitchClasses; ++k)
        held[k] = heldNotes(k);
    const EngineSettings s = sanitized(settings);
    map.build(allowedNotes(s.midiMode, s.noteEnabled, held), s.threshold * 0.01);
}

// ---------------------------------------------------------------------------
// MIDI

void CorrectionEngine::midiEvent(uint8_t status, uint8_t data1, uint8_t data2)
{
    if ((status & 0xE0) == 0x80)
    {
        // Note on or off, any channel; MIDI note 69 is A (index 0).
        const int k = ((data1 & 0x7F) + 3) % 12;
        if ((status & 0xF0) == 0x90 && (data2 & 0x7F) != 0)
        {
            if (mHeldNotes[k] < std::numeric_limits<int32_t>::max()) ++mHeldNotes[k];
        }
        else
            mHeldNotes[k] = std::max(mHeldNotes[k] - 1, 0);
        mPublishedHeld[k].store(mHeldNotes[k], std::memory_order_relaxed);
        rebuildNoteMap();
    }
    else if ((status & 0xF0) == 0xB0)
    {
        if (data1 == 123 || data1 == 121)
        {
            // All notes off, or reset all controllers.
            std::fill(std::begin(mHeldNotes), std::end(mHeldNotes), 0);
            publishHeldNotes();
            rebuildNoteMap();
        }
        else if (data1 == 1)
        {
            mModWheel = (data2 & 0x7F) / 127.0;
            updateModulationTarget();
        }
    }
    else if ((status & 0xF0) == 0xE0)
    {
        // 14 bits, centre 8192.
        mPitchBend = (((data2 & 0x7F) * 128 + (data1 & 0x7F)) - 8192) / 8192.0;
        updateModulationTarget();
    }
}

inline int64_t CorrectionEngine::dueAt(const ClassicRun& r) const
{
    if (mShifter.fading()) return r.tracker.now + 1;
    const int64_t pushes =
        std::min({mTracker.pushesBeforeTurn(r.tracker), mAudioHistory.pushesBeforeTurn(r.audio),
                  static_cast<int64_t>(mTrackEnd - r.track - 1),
                  static_cast<int64_t>(mTrackEnd - r.readPoint - 1)});
    return std::min(nextDue(), r.tracker.now + 1 + pushes);
}

// The block's loop. The requests are looked at once, before it: a post
// made meanwhile waits for the next block, as it would wait for the next
// sample. Everything else runs sample by sample, interleaved, on purpose:
// the chain from one output sample to the next (correction, drift, read
// delay) is a long run of dependent arithmetic, and the tracker's and the
// histories' work, which depends on the input alone, fills its gaps. Run as
// a separate pass over the block first, that work cost 28 % more time
// (22.5 against 17.6 ns per sample, the voice at 44.1 kHz) although it
// did the same.
void CorrectionEngine::process(const double* in, double* out, int frames)
{
    if (mRequestCount.load(std::memory_order_relaxed) != mRequestsSeen) adoptRequests();
    // The detection changes only with a settings record, so it holds for
    // the whole block.
    if (mDetection != DetectionMode::Classic)
    {
        processPrecise(in, out, frames);
        return;
    }
    if (frames <= 0) return;
    ClassicRun r = classicRun();
    // Sample times: in[i] is analysed at first + i.
    const int64_t first = r.tracker.now + 1;
    const int64_t end = first + frames;
    double y = 0;
    for (;;)
    {
        // The samples before the next due time skip every time-driven
        // check; an estimate found among them may bring it closer.
        r.stopAt = std::min(end, dueAt(r));
        for (int64_t t = r.tracker.now + 1; t < r.stopAt; t = r.tracker.now + 1)
        {
            y = processSample<false>(r, in[t - first]);
            out[t - first] = y;
        }
        const int64_t t = r.tracker.now + 1;
        if (t >= end) break;
        y = processSample<true>(r, in[t - first]);
        out[t - first] = y;
    }
    endClassicRun(r);
    mOutput = y;
}

CorrectionEngine::ClassicRun CorrectionEngine::classicRun()
{
    return {.tracker = mTracker.running(),
            .audio = mAudioHistory.newestSlot(),
            .track = mTrackNewest,
            .readAt = mReadAt,
            .readPoint = trackBack(mTrackNewest, mReadAt),
            .pitchClass = mPitchClass == kNoPitch ? kRunNoPitch : mPitchClass,
            .correction = mCorrection,
            .modulation = mModulation,
            .vibratoPhase = mVibratoLfo.phase(),
            .readDelay = mShifter.readDelay(),
            .stopAt = 0};
}

void CorrectionEngine::endClassicRun(const ClassicRun& r)
{
    mTracker.resume(r.tracker);
    mTracker.setInputs(r.audio[0], r.audio[-1]);
    mAudioHistory.setNewest(r.audio);
    mTrackNewest = r.track;
    mReadAt = r.readAt;
    mPitchClass = std::isnan(r.pitchClass) ? kNoPitch : r.pitchClass;
    mCorrection = r.correction;
    mModulation = r.modulation;
    mVibratoLfo.setPhase(r.vibratoPhase);
    mShifter.setReadDelay(r.readDelay);
}

// ---------------------------------------------------------------------------
// Per sample

double CorrectionEngine::pitchClassOfPeriod(double period, double fs, double calibration)
{
    double pc = std::fmod(12 * std::log2(fs / period / calibration), 12);
    if (pc < 0) pc += 12;
    return pc;
}

} // namespace Kovra
