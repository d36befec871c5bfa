/*
 * Lays out one block of doubles as consecutive input and output channels, with a table of channel
 * pointers for each side. prepare() works out the size, grows what is too small and points the
 * channels anew when the shape or the storage has changed. reserve() only grows and marks the
 * pointers stale, leaving the layout to the next prepare(). Samples are not carried over when the
 * storage grows.
 */
#include "framework/ProcessBuffers.h"

#include <cstddef>
#include <limits>
#include <new>

namespace Kovra
{

namespace
{
// Doubles a block of this shape needs, or -1 when the shape is impossible or
// larger than a 32-bit count can describe.
int64_t doublesFor(int numInputs, int numOutputs, int frames)
{
    if (numInputs < 0 || numOutputs < 0 || frames < 0) return -1;
    // Widening before the addition keeps the product in range: two maximal channel counts times a
    // maximal frame count stay below 2^63.
    const int64_t needed = (int64_t(numInputs) + numOutputs) * frames;
    if (needed > std::numeric_limits<int32_t>::max()) return -1;
    return needed;
}
} // namespace

ProcessBuffers::~ProcessBuffers()
{
    release();
}

void ProcessBuffers::release()
{
    delete[] mStorage;
    delete[] mInputs;
    delete[] mOutputs;
    mStorage = nullptr;
    mInputs = nullptr;
    mOutputs = nullptr;
    mCapacity = mInputSlots = mOutputSlots = 0;
    mNumInputs = mNumOutputs = mFrames = 0;
}

bool ProcessBuffers::growStorage(int64_t doubles)
{
    // A shape of zero doubles passes here, so mStorage can still be null after a successful
    // prepare().
    if (doubles <= mCapacity) return true;
    // Allocate before freeing, so a refusal keeps the old storage.
    double* storage = new (std::nothrow) double[std::size_t(doubles)];
    if (storage == nullptr) return false;
    delete[] mStorage;
    mStorage = storage;
    mCapacity = int32_t(doubles);
    return true;
}

bool ProcessBuffers::growPointers(int numInputs, int numOutputs)
{
    double** inputs = nullptr;
    double** outputs = nullptr;
    // Both tables are allocated before either is replaced, so a refusal for the outputs leaves the
    // input table as it was too.
    if (numInputs > mInputSlots)
    {
        inputs = new (std::nothrow) double*[std::size_t(numInputs)];
        if (inputs == nullptr) return false;
    }
    if (numOutputs > mOutputSlots)
    {
        outputs = new (std::nothrow) double*[std::size_t(numOutputs)];
        if (outputs == nullptr)
        {
            delete[] inputs;
            return false;
        }
    }
    if (inputs != nullptr)
    {
        delete[] mInputs;
        mInputs = inputs;
        mInputSlots = numInputs;
        mNumInputs = 0; // the old pointers are gone: force re-pointing
    }
    if (outputs != nullptr)
    {
        delete[] mOutputs;
        mOutputs = outputs;
        mOutputSlots = numOutputs;
        mNumOutputs = 0;
    }
    return true;
}

bool ProcessBuffers::reserve(int numInputs, int numOutputs, int frames)
{
    const int64_t needed = doublesFor(numInputs, numOutputs, frames);
    if (needed < 0) return false;
    const double* before = mStorage;
    if (!growStorage(needed) || !growPointers(numInputs, numOutputs)) return false;
    // No accepted shape has -1 frames, so the next prepare() is bound to point the channels anew.
    if (mStorage != before) mFrames = -1; // the channel pointers refer to freed storage
    return true;
}

bool ProcessBuffers::prepare(int numInputs, int numOutputs, int frames)
{
    const int64_t needed = doublesFor(numInputs, numOutputs, frames);
    if (needed < 0) return false;
    const double* before = mStorage;
    if (!growStorage(needed) || !growPointers(numInputs, numOutputs)) return false;
    if (mStorage != before || numInputs != mNumInputs || numOutputs != mNumOutputs ||
        frames != mFrames)
    {
        // With 2 inputs, 2 outputs and 64 frames the inputs start at doubles 0 and 64 and the
        // outputs at 128 and 192.
        for (int c = 0; c < numInputs; ++c)
            mInputs[c] = mStorage + int64_t(c) * frames;
        for (int c = 0; c < numOutputs; ++c)
            mOutputs[c] = mStorage + (int64_t(numInputs) + c) * frames;
    }
    mNumInputs = numInputs;
    mNumOutputs = numOutputs;
    mFrames = frames;
    return true;
}

} // namespace Kovra
