#pragma once
// The 64-bit scratch of the 32-bit processing path: one block of doubles that
// holds every input channel and then every output channel of a block, with a
// pointer per channel. The storage only grows, so a block no larger than the
// largest so far allocates nothing. Owned and used by the audio thread;
// reserve() is for the host's set-up calls, which come while it is not
// processing.

#include <cstdint>

namespace Kovra
{

class ProcessBuffers
{
public:
    ProcessBuffers() = default;
    ProcessBuffers(const ProcessBuffers&) = delete;
    ProcessBuffers& operator=(const ProcessBuffers&) = delete;
    ~ProcessBuffers();

    // Shapes the buffers for a block of `frames` samples per channel and
    // points mInputs and mOutputs at separate channel areas. False, with
    // nothing changed, for negative counts, for a shape whose size does not
    // fit the 32-bit capacity, and when memory for it cannot be had (never
    // throws).
    bool prepare(int numInputs, int numOutputs, int frames);

    // Grows the storage and the pointer arrays so that blocks up to this
    // shape prepare without allocating. Same refusals as prepare().
    bool reserve(int numInputs, int numOutputs, int frames);

    // Frees everything; the next prepare() allocates afresh.
    void release();

    double* mStorage = nullptr;
    int32_t mCapacity = 0; // doubles in mStorage
    int32_t mNumInputs = 0;
    int32_t mNumOutputs = 0;
    int32_t mFrames = 0;
    double** mInputs = nullptr;  // mNumInputs pointers into mStorage
    double** mOutputs = nullptr; // mNumOutputs pointers into mStorage

private:
    // Both false on refusal and leave the old arrays in place.
    bool growStorage(int64_t doubles);
    bool growPointers(int numInputs, int numOutputs);

    int32_t mInputSlots = 0;  // entries allocated in mInputs
    int32_t mOutputSlots = 0; // entries allocated in mOutputs
};

} // namespace Kovra
