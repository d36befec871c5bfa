#pragma once
// Where a control goes and what it belongs to: the plain record the skin
// builder fills for every control line and hands to the control factory.

#include <cstdint>

namespace Kovra
{

class KConditionSet;
class KEffect;
class KEditorSkin;

struct KControlPlacement
{
    // The rectangle in editor pixels (origin at the editor's top-left corner,
    // y growing downward) and the page (0 = every page).
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
    int32_t page = 0;
    // The builder's current condition set; the control copies it.
    const KConditionSet* conditions = nullptr;
    KEffect* effect = nullptr;
    KEditorSkin* skin = nullptr;
};

} // namespace Kovra
