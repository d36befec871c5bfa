#pragma once
// Replaces the global allocation functions with counting ones, for tests
// that prove a path allocates nothing. Include it in exactly one source of
// a test executable (it defines the replacement operators); a shared module
// the test loads binds to them like to any other definition the process
// supplies.

#include <atomic>
#include <cstdlib>
#include <new>

namespace ZindraTest
{
inline std::atomic<bool> gCountAllocations{false};
inline std::atomic<long> gAllocationCount{0};

inline void countAllocation()
{
    if (gCountAllocations.load(std::memory_order_relaxed))
        gAllocationCount.fetch_add(1, std::memory_order_relaxed);
}

inline void* allocateCounted(std::size_t size)
{
    countAllocation();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

// The allocations made while `work` runs.
template <typename Work> long allocationsDuring(Work work)
{
    gAllocationCount.store(0);
    gCountAllocations.store(true);
    work();
    gCountAllocations.store(false);
    return gAllocationCount.load();
}
} // namespace ZindraTest

void* operator new(std::size_t size)
{
    return ZindraTest::allocateCounted(size);
}
void* operator new[](std::size_t size)
{
    return ZindraTest::allocateCounted(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    ZindraTest::countAllocation();
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
