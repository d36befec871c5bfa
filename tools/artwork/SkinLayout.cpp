/*
 * Turns a skin text into a size, a background file name and a list of control placements. load()
 * splits each line into tokens and acts on the keywords it knows, ignoring case; other lines are
 * skipped. find() filters the stored placements, so load() has to run first. Placements and images
 * are appended and never cleared, so a second load() on the same object adds to the first.
 */
#include "tools/artwork/SkinLayout.h"

#include <cstdlib>
#include <fstream>
#include <strings.h>

namespace ZindraArt
{

namespace
{
// Splits one skin line into tokens: blanks separate, a double quote starts a
// token that runs to the next quote, and '#' ends the line wherever it is.
std::vector<std::string> tokenise(std::string line)
{
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < line.size())
    {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
        {
            ++i;
            continue;
        }
        if (c == '"')
        {
            const size_t end = line.find('"', i + 1);
            // Without a closing quote the token runs to the end of the line; i then lands past
            // size() and the loop ends.
            const size_t stop = end == std::string::npos ? line.size() : end;
            tokens.push_back(line.substr(i + 1, stop - i - 1));
            i = stop + 1;
            continue;
        }
        size_t end = i;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r')
            ++end;
        tokens.push_back(line.substr(i, end - i));
        i = end;
    }
    return tokens;
}

bool same(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}
} // namespace

bool SkinLayout::load(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line))
    {
        std::vector<std::string> t = tokenise(line);
        if (t.empty()) continue;
        if (same(t[0], "Init") && t.size() >= 4)
        {
            mWidth = std::atoi(t[1].c_str());
            mHeight = std::atoi(t[2].c_str());
            continue;
        }
        if (same(t[0], "AddResource") && t.size() >= 4 && same(t[2], "PngResource"))
        {
            mImages.emplace_back(t[1], t[3]);
            continue;
        }
        if (same(t[0], "BackgroundMap") && t.size() >= 2)
        {
            // Only images from earlier lines are known here, so AddResource must come before
            // BackgroundMap. If a resource name is repeated, the last file wins.
            for (const auto& image : mImages)
                if (image.first == t[1]) mBackgroundFile = image.second;
            continue;
        }
        // Index of the page token; AddNameCtl carries one extra token before it.
        size_t first = 0;
        if (same(t[0], "AddControl"))
            first = 1;
        else if (same(t[0], "AddNameCtl"))
            first = 2;
        else
            continue;
        // Page, four box numbers and type take six tokens: "AddControl 0 10 20 30 40 Dial" has 7
        // and just passes, leaving args empty.
        if (t.size() < first + 6) continue;
        Placement p;
        p.page = std::atoi(t[first].c_str());
        p.box = Box{std::atoi(t[first + 1].c_str()), std::atoi(t[first + 2].c_str()),
                    std::atoi(t[first + 3].c_str()), std::atoi(t[first + 4].c_str())};
        p.type = t[first + 5];
        p.args.assign(t.begin() + static_cast<long>(first) + 6, t.end());
        mControls.push_back(p);
    }
    return mWidth > 0 && mHeight > 0;
}

std::vector<Placement> SkinLayout::find(const char* type, int page) const
{
    std::vector<Placement> result;
    for (const Placement& p : mControls)
        if (p.page == page && same(p.type, type)) result.push_back(p);
    return result;
}

} // namespace ZindraArt
