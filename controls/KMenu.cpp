/*
 * Shows two columns of entries as an overlay and reports the chosen pair to the effect. create
 * splits and checks the lists and the rectangle, and the layout methods rely on those checks.
 * Opening reads the effect's current choice into the marks; painting, hovering and picking then
 * share one geometry through rowHeight and splitX. A release in the first column moves its mark,
 * while one in the second closes the overlay and passes both texts to menuChosen.
 */
#include "controls/KMenu.h"

#include "editor/KCanvas.h"
#include "framework/KEffect.h"
#include "skin/KControlFactory.h"
#include "skin/KControlPlacement.h"
#include "skin/KEditorSkin.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

namespace Kovra
{

namespace
{

// An empty text gives -1 like an unknown one, so a column the effect leaves blank has no marked
// row.
int rowOf(const std::vector<std::string>& entries, const char* text)
{
    if (text == nullptr || text[0] == '\0') return -1;
    for (size_t i = 0; i < entries.size(); ++i)
        if (strcasecmp(entries[i].c_str(), text) == 0) return int(i);
    return -1;
}

} // namespace

KMenu::KMenu(const KControlPlacement& placement, int commandId, const KFont* font,
             const uint8_t* panel, const uint8_t* mark, std::vector<std::string> first,
             std::vector<std::string> second)
    : KEditorControl(placement), mCommandId(commandId), mFont(font), mPanel(panel), mMark(mark)
{
    mEntries[0] = std::move(first);
    mEntries[1] = std::move(second);
    const uint8_t* text = font->getColour();
    for (int i = 0; i < 3; ++i)
    {
        mEdge[i] = text[i];
        mHover[i] = mark[i];
    }
    // Only the fourth byte is scaled, which keeps the hue: 255 becomes 95 for the edge and 127 for
    // the hover.
    mEdge[3] = uint8_t(text[3] * 3 / 8);
    mHover[3] = uint8_t(mark[3] / 2);
}

// Walks from bar to bar, trimming spaces and tabs by moving two pointers inward, so " C | |D"
// gives "C" and "D". At most kMaxEntries + 1 entries come back; the extra one lets create tell a
// list that is too long from a full one.
std::vector<std::string> KMenu::splitEntries(const char* text)
{
    std::vector<std::string> entries;
    if (text == nullptr) return entries;
    const char* p = text;
    for (;;)
    {
        const char* end = p;
        while (*end != '\0' && *end != '|')
            ++end;
        const char* first = p;
        const char* last = end;
        while (first < last && (*first == ' ' || *first == '\t'))
            ++first;
        while (last > first && (last[-1] == ' ' || last[-1] == '\t'))
            --last;
        if (last > first)
        {
            // currentRows sizes its buffers by the same limit, so change both through the
            // constant.
            const size_t length = std::min<size_t>(size_t(last - first), kMaxEntryLength);
            // More than the most a menu takes is refused anyway.
            if (entries.size() > size_t(kMaxEntries)) break;
            entries.emplace_back(first, length);
        }
        if (*end == '\0') break;
        p = end + 1;
    }
    return entries;
}

KEditorControl* KMenu::create(const KControlPlacement& placement, const KControlArgs& args)
{
    std::vector<std::string> first = splitEntries(args.text(4));
    std::vector<std::string> second = splitEntries(args.text(5));
    if (first.empty() || second.empty()) return nullptr;
    if (first.size() > size_t(kMaxEntries) || second.size() > size_t(kMaxEntries)) return nullptr;
    // Inside the editor: an overlay may cover any control, never more.
    const KEditorSkin* skin = placement.skin;
    if (skin == nullptr || skin->mWidth <= 0 || skin->mHeight <= 0) return nullptr;
    // The sums are taken in 64 bits so that a large position plus size cannot wrap and pass the
    // test.
    if (placement.x < 0 || placement.y < 0 || placement.w <= 0 || placement.h <= 0 ||
        int64_t(placement.x) + placement.w > skin->mWidth ||
        int64_t(placement.y) + placement.h > skin->mHeight)
        return nullptr;
    const int rows = int(std::max(first.size(), second.size()));
    // Also keeps rowHeight above zero, which entryAt divides by. With 12 rows a height of 128
    // gives 120 / 12 = 10 and passes; 127 gives 9 and is refused.
    if ((placement.h - 2 * kInset) / rows < kMinRowHeight) return nullptr;
    // Below 24 pixels entryRect would give the first column a negative width: at 23 the split is
    // 7, and 7 - 8 is -1.
    if (placement.w < 6 * kInset) return nullptr;
    return new KMenu(placement, args.command(0), args.font(1), args.colour(2), args.colour(3),
                     std::move(first), std::move(second));
}

const char* KMenu::entry(int column, int row) const
{
    const std::vector<std::string>& entries = mEntries[column != 0 ? 1 : 0];
    return row >= 0 && row < int(entries.size()) ? entries[size_t(row)].c_str() : nullptr;
}

// Both columns share the longer list's row height, so their rows line up. Pixels left over by the
// division stay blank at the bottom.
int KMenu::rowHeight() const
{
    const int rows = int(std::max(mEntries[0].size(), mEntries[1].size()));
    return (mH - 2 * kInset) / rows;
}

int KMenu::splitX() const
{
    return mW / 3;
}

// For a width of 300 the split is at 100: column 0 starts at 4 and is 92 wide, column 1 starts at
// 104 and is 192 wide.
void KMenu::entryRect(int column, int row, int rect[4]) const
{
    const int split = splitX();
    rect[0] = column == 0 ? kInset : split + kInset;
    rect[1] = kInset + row * rowHeight();
    rect[2] = column == 0 ? split - 2 * kInset : mW - split - 2 * kInset;
    rect[3] = rowHeight();
}

// Columns meet at the split, so the blank strips beside it still hit an entry. The outputs may be
// written even when the result is false; callers must not use them then.
bool KMenu::entryAt(int x, int y, int& column, int& row) const
{
    if (x < 0 || y < 0 || x >= mW || y >= mH) return false;
    column = x < splitX() ? 0 : 1;
    // Tested before the division, which rounds towards zero and would turn a point in the top
    // border into row 0.
    if (y < kInset) return false;
    row = (y - kInset) / rowHeight();
    // Checked against this column's own count, since the shorter list ends before the longer one.
    return row < entryCount(column);
}

void KMenu::currentRows(int& first, int& second) const
{
    first = -1;
    second = -1;
    if (mEffect == nullptr) return;
    char firstText[kMaxEntryLength + 1] = "";
    char secondText[kMaxEntryLength + 1] = "";
    if (!mEffect->getMenuChoice(mCommandId, firstText, int(sizeof(firstText)), secondText,
                                int(sizeof(secondText))))
        return;
    firstText[kMaxEntryLength] = '\0';
    secondText[kMaxEntryLength] = '\0';
    first = rowOf(mEntries[0], firstText);
    second = rowOf(mEntries[1], secondText);
}

void KMenu::onOverlayOpen()
{
    currentRows(mMarkFirst, mMarkSecond);
    // The second column may stay unmarked, but a pick needs a first entry to send along.
    if (mMarkFirst < 0) mMarkFirst = 0;
    mHoverColumn = -1;
    mHoverRow = -1;
    mPressed = false;
}

bool KMenu::needsDraw()
{
    // The second column's mark follows the effect while the menu is open
    // (the host may change what it stands for).
    int first = -1, second = -1;
    currentRows(first, second);
    // Only the second mark is followed. Following the first would undo a pick the user has just
    // made in that column.
    if (second != mMarkSecond)
    {
        // Stored before returning, otherwise each later call would report the same change again.
        mMarkSecond = second;
        return true;
    }
    return KEditorControl::needsDraw();
}

void KMenu::paint(KCanvas& canvas)
{
    canvas.fillRect(0, 0, mW, mH, mPanel);
    canvas.drawHLine(0, 0, mW - 1, mEdge);
    canvas.drawHLine(0, mH - 1, mW - 1, mEdge);
    canvas.drawVLine(0, 0, mH - 1, mEdge);
    canvas.drawVLine(mW - 1, 0, mH - 1, mEdge);
    canvas.drawVLine(splitX(), kInset, mH - 1 - kInset, mEdge);
    for (int column = 0; column < 2; ++column)
    {
        for (int row = 0; row < entryCount(column); ++row)
        {
            int rect[4];
            entryRect(column, row, rect);
            // The mark takes precedence over the hover, so pointing at a marked row does not fade
            // it.
            if (row == markedRow(column))
                canvas.fillRect(rect[0], rect[1], rect[2], rect[3], mMark);
            else if (column == mHoverColumn && row == mHoverRow)
                canvas.fillRect(rect[0], rect[1], rect[2], rect[3], mHover);
            canvas.drawText(entry(column, row), rect[0] + kInset, rect[1], rect[2] - 2 * kInset,
                            rect[3], mFont, 0);
        }
    }
}

int KMenu::getCursor(int x, int y)
{
    int column = 0, row = 0;
    return entryAt(x, y, column, row) ? kCursorHand : kCursorArrow;
}

bool KMenu::onMouseDown(bool, bool, int, int)
{
    mPressed = true;
    return true;
}

bool KMenu::onMouseUp(bool, bool, int x, int y)
{
    // onOverlayOpen clears mPressed, so a release whose press came before the menu opened picks
    // nothing.
    if (!mPressed) return false;
    mPressed = false;
    int column = 0, row = 0;
    // Released off the entries: the press is used up, but the menu stays open and nothing is
    // chosen.
    if (!entryAt(x, y, column, row)) return true;
    if (column == 0)
    {
        mMarkFirst = row;
        invalidate();
        return true;
    }
    const char* first = entry(0, mMarkFirst >= 0 ? mMarkFirst : 0);
    // Closed first: the choice's redraw then shows the page without it.
    if (mSkin != nullptr) mSkin->closeOverlay();
    if (mEffect != nullptr) mEffect->menuChosen(mCommandId, first, entry(1, row));
    return true;
}

void KMenu::onMouseMove(bool, bool, int x, int y)
{
    int column = -1, row = -1;
    if (!entryAt(x, y, column, row))
    {
        column = -1;
        row = -1;
    }
    // Moves within one entry stop here, so the menu is redrawn only when the hovered entry
    // changes.
    if (column == mHoverColumn && row == mHoverRow) return;
    mHoverColumn = column;
    mHoverRow = row;
    invalidate();
}

} // namespace Kovra
