#pragma once
// Small numeric rules the control families share: the tolerance below which
// a parameter value counts as unchanged, holding a value to the normalised
// range, and holding a film-strip frame number to the frames an image has.
//
// Every rule turns NaN into something harmless before it reaches an integer
// conversion or a drawing call.

#include <cmath>

namespace Kovra
{

// A shown parameter value repaints only when it moved by at least this much
// of the normalised range: repeated reads of an unchanged value, or noise
// from a text round trip, cause no frame.
constexpr double kValueTolerance = 1e-5;

// The value held to [0, 1]; NaN gives 0.
inline double clampUnit(double v)
{
    if (!(v > 0.0)) return 0.0;
    return v < 1.0 ? v : 1.0;
}

// The frame held to 0 ... frameCount - 1; an image without frames shows 0.
inline int holdFrame(int frame, int frameCount)
{
    if (frame >= frameCount) frame = frameCount - 1;
    return frame > 0 ? frame : 0;
}

// The integer part of (frameCount - 1) * v + 0.5 for a value held to [0, 1]:
// the nearest frame of a film strip that spreads the range over its frames.
inline int nearestFrame(double v, int frameCount)
{
    if (frameCount < 2) return 0;
    const double f = std::floor((frameCount - 1) * clampUnit(v) + 0.5);
    return holdFrame(static_cast<int>(f), frameCount);
}

} // namespace Kovra
