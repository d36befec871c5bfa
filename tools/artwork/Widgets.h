// Composite pieces of the Zindra look that several images share: page tabs,
// labelled push buttons and the product mark.
#pragma once

#include "tools/artwork/ArtPainter.h"
#include "tools/artwork/SkinLayout.h"

namespace ZindraArt
{

enum class TabState
{
    Other,   // a tab of another page
    Current, // the tab of the page shown
    Pressed
};

void drawTab(ArtPainter& p, const Box& box, const char* label, TabState state);

// A raised button with a centred caption.
void drawLabelButton(ArtPainter& p, const Box& box, const char* label, bool pressed);

// The product mark: a round emblem with a stepped pitch trace, the product
// name and the maker's line, right-aligned inside the box. Where it would
// reach left of `leftLimit` it is drawn smaller, about its right end, so
// that it starts there.
void drawProductMark(ArtPainter& p, const Box& box, int rightEdge, int leftLimit = -1);

} // namespace ZindraArt
