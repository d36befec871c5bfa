#pragma once
// Reading a value the effect publishes (KEffectFeature) from the editor
// thread while the audio thread changes it.
//
// Display controls read published doubles and int32s through these
// functions: a relaxed atomic load through std::atomic_ref, which never
// races a writer that stores through std::atomic_ref as well:
//     std::atomic_ref<double>(mPeak).store(peak, std::memory_order_relaxed);
// A value is only a level to show; nothing else is ordered by it, and a
// frame that reads it mid-change just shows the old or the new value.

#include <atomic>
#include <cstdint>

namespace Kovra
{

// The published double, or 0 for none.
inline double readPublished(const double* value)
{
    if (value == nullptr) return 0.0;
    return std::atomic_ref<double>(*const_cast<double*>(value)).load(std::memory_order_relaxed);
}

// The published int32, or 0 for none.
inline int32_t readPublished(const int32_t* value)
{
    if (value == nullptr) return 0;
    return std::atomic_ref<int32_t>(*const_cast<int32_t*>(value)).load(std::memory_order_relaxed);
}

} // namespace Kovra
