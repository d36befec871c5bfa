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

// The size of the last allocation counted.
inline std::atomic<std::size_t> gLastAllocationSize{0};
// While counting, every allocation fails as if memory were exhausted: the
// throwing forms throw std::bad_alloc, the non-throwing ones give null.
inline std::atomic<bool> gFailAllocations{false};

inline void* allocateCounted(std::size_t size)
{
    if (gCountAllocations.load(std::memory_order_relaxed))
    {
        gAllocationCount.fetch_add(1, std::memory_order_relaxed);
        gLastAllocationSize.store(size, std::memory_order_relaxed);
        if (gFailAllocations.load(std::memory_order_relaxed)) throw std::bad_alloc();
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

inline void* allocateCountedNoThrow(std::size_t size) noexcept
{
    try
    {
        return allocateCounted(size);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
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
    return ZindraTest::allocateCountedNoThrow(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return ZindraTest::allocateCountedNoThrow(size);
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
