#pragma once
// KHistory: a scrolling overview of two audio signals (for example a signal
// before and after processing) that an effect publishes to waveform views.
// Every column of the ring holds the minimum and maximum of each signal over
// a fixed number of samples; the views draw one pixel column per column,
// the newest at the right.
//
// Threads. One writer feeds the history: setup(), clear() and push() belong
// to it and never run at the same time as each other (the effect calls
// setup() when it learns the sample rate, which the host never does while it
// processes, and push() once per sample on the audio thread). Any number of
// readers (the editor thread) call getColumns(), getColumnCount() and get()
// at any time, without a lock. Column values, the write position and the
// column count are atomics, so a reader never races the writer; a column
// that is being written while it is read may show a mix of its old and new
// extremes for one frame.
//
// push() allocates nothing, takes no lock and makes no system call. setup()
// allocates a new ring only when the number of columns changes; the ring it
// replaces stays alive until the history is destroyed, because a reader may
// still be drawing from it.

#include <atomic>
#include <cstdint>

namespace Kovra
{

class KHistory
{
public:
    // The extremes of an open column start from the largest single-precision
    // value and its negative, so the first sample replaces both.
    static constexpr double kOpenExtreme = 3.4028234663852886e38;

    KHistory() = default;
    ~KHistory();
    KHistory(const KHistory&) = delete;
    KHistory& operator=(const KHistory&) = delete;

    // ---- Writer ------------------------------------------------------------
    // A ring of `columns` columns (none for 0 or less) covering `seconds` of
    // signal at `sampleRate`: each column takes the integer part of
    // seconds x sampleRate / columns samples, at least 1 (a span that is no
    // positive number, or a rate that is none, gives 1). Then clear().
    void setup(int columns, double seconds, double sampleRate);
    // Every column to 0, writing from the first column again, the open column
    // empty. The column count does not change.
    void clear();
    // One sample of each signal. NaN samples take no part in the extremes:
    // a column of nothing but NaN keeps its open extremes, the minimum above
    // the maximum, which views draw as nothing. Before setup() (no ring) no
    // column is ever stored.
    void push(double a, double b)
    {
        if (a < mCurMinA) mCurMinA = a;
        if (a > mCurMaxA) mCurMaxA = a;
        if (b < mCurMinB) mCurMinB = b;
        if (b > mCurMaxB) mCurMaxB = b;
        if (++mSampleInColumn < mSamplesPerColumn) return;
        closeColumn();
    }

    // ---- Readers -----------------------------------------------------------
    // Columns in the ring; 0 before setup().
    int getColumns() const;
    // Columns completed since construction. It grows by one per column and
    // wraps around after 2^32 of them: only its changes mean anything.
    int32_t getColumnCount() const { return mColumnCount.load(std::memory_order_acquire); }
    // Column i, 0 being the newest completed column. False, and every value
    // 0, for i outside 0 ... getColumns() - 1.
    bool get(int i, double& minA, double& maxA, double& minB, double& maxB) const;

    // ---- Writer-side state, for tests --------------------------------------
    int getSamplesPerColumn() const { return mSamplesPerColumn; }
    int getSampleInColumn() const { return mSampleInColumn; }

private:
    // The four values of a column lie side by side: minimum and maximum of
    // signal A, then of signal B.
    static constexpr int kValuesPerColumn = 4;

    struct Ring
    {
        explicit Ring(int columns);
        ~Ring();
        Ring(const Ring&) = delete;
        Ring& operator=(const Ring&) = delete;

        const int32_t mColumns;
        std::atomic<double>* const mValues;
        // The next column to write.
        std::atomic<int32_t> mWriteIndex{0};
        // The next older ring on the retired list.
        Ring* mOlder = nullptr;
    };

    // Stores the open column, starts the next one and tells the readers.
    void closeColumn();
    void restartColumn();

    // Published to readers; only the writer replaces it.
    std::atomic<Ring*> mRing{nullptr};
    std::atomic<int32_t> mColumnCount{0};

    // Writer-only state. Rings replaced by setup() wait on the retired list
    // until the destructor, since a reader may still hold one.
    Ring* mWriterRing = nullptr;
    Ring* mRetired = nullptr;
    int32_t mWriteIndex = 0;
    double mCurMinA = kOpenExtreme;
    double mCurMaxA = -kOpenExtreme;
    double mCurMinB = kOpenExtreme;
    double mCurMaxB = -kOpenExtreme;
    int32_t mSamplesPerColumn = 1;
    int32_t mSampleInColumn = 0;
};

} // namespace Kovra
