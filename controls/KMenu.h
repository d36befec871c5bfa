#pragma once
// "KMenu command font panel mark first second": a menu of two
// columns of entries, drawn with the canvas over the page (there are no
// native menus inside a plug-in's window). It is an overlay: nothing of it
// shows until the effect executes `command` and calls
// KEffect::openEditorMenu with it; then it opens at its rectangle, above
// every other control, until
//  - the user picks an entry of the second column: the effect's menuChosen
//    gets the marked entry of the first column and the picked one, and the
//    menu closes;
//  - the user presses outside it, switches page, or the editor closes
//    (KEditorSkin's overlay rules): nothing is chosen.
// A pick in the first column only moves that column's mark. The marks start
// at the entries the effect's getMenuChoice names (compared ignoring case)
// and the second column's follows it while the menu is open; with none
// named, the first column's first entry counts as marked.
//
// `first` and `second` list the entries, separated by "|" ("C|C#|D",
// "major|natural minor"); blanks around an entry are dropped, and so are
// empty entries. The first column takes a third of the width, the second
// the rest; every row has the same height: the inner height divided by the
// longer list. The line is refused when a list has no entry or more than
// kMaxEntries, when the rows would be lower than kMinRowHeight, or when the
// rectangle does not lie inside the editor declared by "Init".
//
// Threads: editor thread only.

#include "skin/KEditorControl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kovra
{

class KControlArgs;
class KFont;

class KMenu : public KEditorControl
{
public:
    static constexpr int kMaxEntries = 32;
    static constexpr int kMinRowHeight = 10;
    // Blank border inside the rectangle, pixels.
    static constexpr int kInset = 4;
    // Characters kept of an entry.
    static constexpr int kMaxEntryLength = 35;

    KMenu(const KControlPlacement& placement, int commandId, const KFont* font,
          const uint8_t* panel, const uint8_t* mark, std::vector<std::string> first,
          std::vector<std::string> second);
    static KEditorControl* create(const KControlPlacement& placement, const KControlArgs& args);
    // The entries of a "|" list; empty when it has none.
    static std::vector<std::string> splitEntries(const char* text);

    bool isOverlay() const override { return true; }
    int getOverlayCommand() const override { return mCommandId; }
    void onOverlayOpen() override;

    bool needsDraw() override;
    void paint(KCanvas& canvas) override;
    int getCursor(int x, int y) override;
    bool onMouseDown(bool shift, bool control, int x, int y) override;
    bool onMouseUp(bool shift, bool control, int x, int y) override;
    void onMouseMove(bool shift, bool flag2, int x, int y) override;

    // Column 0 or 1 and row of a local point; false outside every entry.
    bool entryAt(int x, int y, int& column, int& row) const;
    // Local rectangle (x, y, w, h) of an entry.
    void entryRect(int column, int row, int rect[4]) const;
    int entryCount(int column) const { return int(mEntries[column != 0 ? 1 : 0].size()); }
    const char* entry(int column, int row) const;
    // The rows marked in each column; -1 for none.
    int markedRow(int column) const { return column == 0 ? mMarkFirst : mMarkSecond; }

private:
    // The rows of the effect's current choice, or -1.
    void currentRows(int& first, int& second) const;
    int rowHeight() const;
    int splitX() const;

    int32_t mCommandId;
    const KFont* mFont;
    const uint8_t* mPanel;
    const uint8_t* mMark;
    // The frame and column line: the text's colour, faint; the entry under
    // the pointer: the mark's colour, fainter.
    uint8_t mEdge[4];
    uint8_t mHover[4];
    std::vector<std::string> mEntries[2];
    int mMarkFirst = -1;
    int mMarkSecond = -1;
    int mHoverColumn = -1;
    int mHoverRow = -1;
    bool mPressed = false;
};

} // namespace Kovra
