// The images the plug-in embeds. Each function paints one image into a cairo
// context whose surface already has the image's size.
#pragma once

#include "tools/artwork/ArtPainter.h"
#include "tools/artwork/SkinLayout.h"

namespace ZindraArt
{

// The background a skin's "BackgroundMap" names ("Zindra.png" for the VST
// module's skin, "ZindraFull.png" for the other formats'): the two page
// backgrounds side by side, each the skin's size; frame 0 the main page,
// frame 1 the About page.
void drawBackground(ArtPainter& p, const SkinLayout& skin);

// "ZindraOffDial.png", "ZindraOffSwitch.png": the veil over the place of a
// control the format does not carry, as large as the image: the panel's
// colour, mostly opaque, so that the face under it shows only faintly.
void drawVeil(ArtPainter& p, int width, int height);

// "ZindraSelScale.png": the key and scale button, 140 x 35, released above
// pressed: a plain face with a small caption and a menu arrow, for the
// editor writes the scale's name over its middle.
void drawSelectScale(ArtPainter& p);

// "Dial050.png": a 50 x 50 dial face, normal and lit, side by side.
void drawDial050(ArtPainter& p);

// "Donate80x30.png": a donation button.
void drawDonate(ArtPainter& p);

// "TabBot...55x20.png": a 55 x 20 page tab in three frames side by side:
// another page is shown, its page is shown, pressed.
void drawTabStrip(ArtPainter& p, const char* label);

// "ValBg60x15.png": the dark field behind a value text.
void drawValueField(ArtPainter& p);

} // namespace ZindraArt
