// zindra_artwork: draws the PNG images the plug-in embeds.
//
//   zindra_artwork SKIN.txt FONT.ttf OUTDIR [SKIN.txt ...]
//
// Each skin text gives the positions of the controls its main background
// must frame, and the name of that background ("BackgroundMap"); the font is the one the editor
// embeds, so the artwork's text matches the editor's own. The images are written into OUTDIR under
// their resource names. They are committed with the sources; the build does not run this program
// (the "zindra_artwork_regenerate" target does, on demand).
#include "tools/artwork/Artwork.h"

#include <cairo.h>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

using ZindraArt::ArtPainter;

// Paints one image with the given painter function and writes it as PNG.
template <typename PaintFunction>
bool writeImage(const std::string& directory, const char* name, int width, int height,
                const ZindraArt::Fonts& fonts, PaintFunction paint)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    {
        ArtPainter painter(cr, fonts);
        paint(painter);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const std::string path = directory + "/" + name;
    const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
    {
        std::fprintf(stderr, "zindra_artwork: cannot write %s: %s\n", path.c_str(),
                     cairo_status_to_string(status));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
    {
        std::fprintf(stderr, "usage: zindra_artwork SKIN.txt FONT.ttf OUTDIR [SKIN.txt ...]\n");
        return 2;
    }
    std::vector<ZindraArt::SkinLayout> skins;
    for (int i = 1; i < argc; i = (i == 1 ? 4 : i + 1))
    {
        skins.emplace_back();
        if (!skins.back().load(argv[i]) || skins.back().backgroundFile().empty())
        {
            std::fprintf(stderr,
                         "zindra_artwork: cannot read a skin with an Init line and a background "
                         "from %s\n",
                         argv[i]);
            return 1;
        }
    }
    ZindraArt::Fonts fonts;
    if (!fonts.load(argv[2]))
    {
        std::fprintf(stderr, "zindra_artwork: cannot load the font %s\n", argv[2]);
        return 1;
    }
    const std::string out = argv[3];

    bool ok = true;
    for (const ZindraArt::SkinLayout& skin : skins)
        ok &= writeImage(out, skin.backgroundFile().c_str(), skin.width() * 2, skin.height(), fonts,
                         [&](ArtPainter& p) { ZindraArt::drawBackground(p, skin); });
    ok &= writeImage(out, "ZindraOffDial.png", 64, 78, fonts,
                     [](ArtPainter& p) { ZindraArt::drawVeil(p, 64, 78); });
    ok &= writeImage(out, "ZindraOffSwitch.png", 150, 21, fonts,
                     [](ArtPainter& p) { ZindraArt::drawVeil(p, 150, 21); });
    ok &= writeImage(out, "ZindraSelScale.png", 140, 70, fonts, ZindraArt::drawSelectScale);
    ok &= writeImage(out, "Dial050.png", 100, 50, fonts, ZindraArt::drawDial050);
    ok &= writeImage(out, "Donate80x30.png", 80, 30, fonts, ZindraArt::drawDonate);
    ok &= writeImage(out, "TabBotEQ55x20.png", 165, 20, fonts,
                     [](ArtPainter& p) { ZindraArt::drawTabStrip(p, "EQ"); });
    ok &= writeImage(out, "TabBotInfo55x20.png", 165, 20, fonts,
                     [](ArtPainter& p) { ZindraArt::drawTabStrip(p, "Info"); });
    ok &= writeImage(out, "TabBotMain55x20.png", 165, 20, fonts,
                     [](ArtPainter& p) { ZindraArt::drawTabStrip(p, "Main"); });
    ok &= writeImage(out, "ValBg60x15.png", 60, 15, fonts, ZindraArt::drawValueField);
    return ok ? 0 : 1;
}
