#pragma once
// A page background: one frame of an image, shown on one page (0 = every
// page) while its condition set passes. The skin paints the first visible
// entry of its list behind all controls.

#include "skin/KCondition.h"

#include <cstdint>

namespace Kovra
{

class KImageResource;

struct KEditorBg
{
    int32_t page = 0;
    KImageResource* image = nullptr; // not owned; null paints plain black
    int32_t frame = 0;               // 0-based frame of the image
    KConditionSet conditions;        // copy of the builder's set when added
};

} // namespace Kovra
