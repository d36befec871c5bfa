// The control placements of the shipped skin, read from the skin text itself
// so that every label, dial face and field of the artwork sits exactly where
// the skin puts its control.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ZindraArt
{

struct Box
{
    int x = 0, y = 0, w = 0, h = 0;
    int right() const { return x + w; }
    int bottom() const { return y + h; }
};

struct Placement
{
    int page = 0;
    Box box;
    std::string type;              // control type keyword as written
    std::vector<std::string> args; // the tokens after the type keyword
};

class SkinLayout
{
public:
    // Reads the "Init", "AddControl", "AddNameCtl" and background lines of a skin text with the
    // skin's own token rules (a '#' ends the line, quotes group words).
    bool load(const char* path);

    // Every placement of one control type (compared ignoring case) on a page
    // (page 0 matches only controls placed on every page).
    std::vector<Placement> find(const char* type, int page) const;

    // The file of the image the "BackgroundMap" line names ("Zindra.png"),
    // empty when there is none.
    const std::string& backgroundFile() const { return mBackgroundFile; }
    int width() const { return mWidth; }
    int height() const { return mHeight; }

private:
    std::vector<Placement> mControls;
    std::vector<std::pair<std::string, std::string>> mImages; // resource name, file
    std::string mBackgroundFile;
    int mWidth = 0;
    int mHeight = 0;
};

} // namespace ZindraArt
