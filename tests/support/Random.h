#pragma once
// A small fixed-seed generator for tests that drive threads with varied but
// repeatable input; one per thread (it is not shared).

#include <cstdint>

namespace ZindraTest
{

struct Random
{
    uint32_t mState;
    uint32_t next()
    {
        mState = mState * 1664525u + 1013904223u;
        return mState >> 8;
    }
    int below(int n) { return int(next() % uint32_t(n)); }
    float unit() { return float(next()) / float(1u << 24); }
};

} // namespace ZindraTest
