#pragma once
// The pitch graph's ring of columns: six seconds of detected and corrected
// pitch classes, one column per trunc(sampleRate * 6 / 180) samples.
//
// Threads: the audio thread records (record, clear, setSampleRate); the
// editor thread reads (capacity, detected, corrected, columnCount) at any
// time. Every value the editor reads is an atomic, and the ring never
// reallocates (its 180 columns are inline), so a read may see a column that
// is being written but never a torn value or freed storage. The editor only
// draws what it reads.

#include <atomic>
#include <cstdint>

namespace Kovra
{

class PitchHistory
{
public:
    static constexpr int32_t kCapacity = 180;
    static constexpr double kSeconds = 6.0;
    static constexpr double kNoPitch = -1.0;

    PitchHistory();
    PitchHistory(const PitchHistory&) = delete;
    PitchHistory& operator=(const PitchHistory&) = delete;

    // Audio thread, or while nothing is processing.
    void setSampleRate(double sampleRate);
    void clear();
    // One sample's detected and corrected pitch classes (or kNoPitch).
    [[gnu::always_inline]] void record(double detected, double corrected)
    {
        if (mSampleInColumn == 0)
        {
            mFirstDetected = detected;
            mFirstCorrected = corrected;
        }
        if (++mSampleInColumn == mColumnLength) closeColumn(detected, corrected);
    }
    // Only the first and the last sample of a column enter its value. After
    // a record(), skippable() samples follow that are neither; skip(n)
    // counts n of them as recorded without their values.
    int32_t skippable() const
    {
        return mSampleInColumn == 0 ? 0 : mColumnLength - 1 - mSampleInColumn;
    }
    void skip(int32_t n) { mSampleInColumn += n; }

    // Any thread.
    int32_t capacity() const { return kCapacity; }
    int32_t samplesPerColumn() const { return mSamplesPerColumn.load(std::memory_order_relaxed); }
    // i = 0 is the newest completed column, capacity() - 1 the oldest.
    double detected(int32_t i) const { return column(mDetected, i); }
    double corrected(int32_t i) const { return column(mCorrected, i); }
    // Columns completed since the last clear; only its changes matter.
    int32_t columnCount() const { return mColumnCount.load(std::memory_order_acquire); }
    // Fills the readable ring with kNoPitch without touching the recording
    // state; lets the editor show an empty graph at once (see
    // CorrectionEngine::setGraphEnabled).
    void blank();

    // The mean of two pitch classes on the circle of 12 semitones.
    static double circularMean(double a, double b);

private:
    double column(const std::atomic<double>* columns, int32_t i) const;
    void closeColumn(double lastDetected, double lastCorrected);

    std::atomic<int32_t> mSamplesPerColumn{0};
    std::atomic<double> mDetected[kCapacity];
    std::atomic<double> mCorrected[kCapacity];
    std::atomic<int32_t> mWriteIndex{0};
    std::atomic<int32_t> mColumnCount{0};
    // The open column; audio thread only.
    int32_t mColumnLength = 1; // samplesPerColumn
    int32_t mSampleInColumn = 0;
    double mFirstDetected = kNoPitch;
    double mFirstCorrected = kNoPitch;
};

} // namespace Kovra
