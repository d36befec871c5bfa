// KMenu, the framework's two-column menu: which skin lines make one, that it
// shows only while open and never outside its rectangle, the marks it takes
// from the effect, and how a pick, a press outside, a page switch, failing
// conditions and a closed editor end it. The effect here opens the menu
// when its command runs and records what was chosen.

#include "ControlTestSupport.h"
#include "controls/KMenu.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace ControlTest;

namespace
{

class MenuEffect : public ControlEffect
{
public:
    void executeCommand(int commandId, bool shift, bool control) override
    {
        ControlEffect::executeCommand(commandId, shift, control);
        openEditorMenu(commandId);
    }
    bool getMenuChoice(int commandId, char* first, int firstSize, char* second,
                       int secondSize) override
    {
        if (commandId != kResetCommand || mFirst.empty()) return false;
        std::snprintf(first, size_t(firstSize), "%s", mFirst.c_str());
        std::snprintf(second, size_t(secondSize), "%s", mSecond.c_str());
        return true;
    }
    void menuChosen(int commandId, const char* first, const char* second) override
    {
        mChosen.push_back(std::to_string(commandId) + " " + first + " / " + second);
    }

    std::string mFirst = "b"; // matched ignoring case
    std::string mSecond = "Two";
    std::vector<std::string> mChosen;
};

// A menu at (20, 10, 150, 80) of three keys and three words, opened by the
// "Reset" command, on page 1 unless the test says otherwise.
const char* const kMenuLine =
    "AddControl 1 20 10 150 80 KMenu Reset font blue glow \"A|B|C\" \"one | two|three\"\n";

struct MenuEditor
{
    explicit MenuEditor(const std::string& lines) : editor(effect, lines) {}

    KMenu* menu()
    {
        const auto& overlays = editor.skin().getOverlays();
        return overlays.count() == 1 ? dynamic_cast<KMenu*>(overlays.get(0)) : nullptr;
    }
    bool isOpen() { return editor.skin().getOpenOverlay() != nullptr; }
    void open()
    {
        effect.executeCommand(ControlEffect::kResetCommand, false, false);
        editor.frame();
    }
    // A click on an entry, in editor pixels.
    void click(int column, int row)
    {
        int rect[4];
        menu()->entryRect(column, row, rect);
        const int x = menu()->mX + rect[0] + rect[2] / 2;
        const int y = menu()->mY + rect[1] + rect[3] / 2;
        editor.press(x, y);
        editor.release(x, y);
        editor.frame();
    }

    MenuEffect effect;
    ControlEditor editor;
};

} // namespace

TEST(KMenu, RefusesLinesThatNameNoCommandListNothingOrDoNotFit)
{
    const struct
    {
        const char* line;
        bool made;
    } cases[] = {
        {"AddControl 1 20 10 150 80 KMenu Reset font blue glow \"A|B\" \"x|y\"", true},
        {"AddControl 0 50 0 150 100 KMenu Reset font blue glow \"A\" \"x\"", true}, // edge to edge
        {"AddControl 1 20 10 150 80 KMenu Nothing font blue glow \"A|B\" \"x|y\"", false},
        {"AddControl 1 20 10 150 80 KMenu Reset Null blue glow \"A|B\" \"x|y\"", false},
        {"AddControl 1 20 10 150 80 KMenu Reset font blue glow \"\" \"x|y\"", false},
        {"AddControl 1 20 10 150 80 KMenu Reset font blue glow \"A|B\" \"\"", false},
        {"AddControl 1 20 10 150 80 KMenu Reset font blue glow \"A|B\" \" | |\"", false},
        {"AddControl 1 20 10 150 80 KMenu Reset font blue glow \"A|B\"", false},
        {"AddControl 1 51 10 150 80 KMenu Reset font blue glow \"A\" \"x\"", false}, // right
        {"AddControl 1 20 30 150 80 KMenu Reset font blue glow \"A\" \"x\"", false}, // bottom
        {"AddControl 1 -1 10 150 80 KMenu Reset font blue glow \"A\" \"x\"", false},
        {"AddControl 1 20 -5 150 80 KMenu Reset font blue glow \"A\" \"x\"", false},
        {"AddControl 1 20 10 0 80 KMenu Reset font blue glow \"A\" \"x\"", false},
        {"AddControl 1 20 10 150 0 KMenu Reset font blue glow \"A\" \"x\"", false},
        {"AddControl 1 2147483600 10 150 80 KMenu Reset font blue glow \"A\" \"x\"", false},
        // Rows lower than ten pixels: 4 + 3 x 9 + 4.
        {"AddControl 1 20 10 150 35 KMenu Reset font blue glow \"A|B|C\" \"x\"", false},
        {"AddControl 1 20 10 150 38 KMenu Reset font blue glow \"A|B|C\" \"x\"", true},
        // The editor's last size counts: a later "Init" may shrink it under
        // the menu, or grow it.
        {"AddControl 1 20 10 150 80 KMenu Reset font blue glow \"A\" \"x\"\nInit 169 90 2", false},
        {"AddControl 1 20 10 150 80 KMenu Reset font blue glow \"A\" \"x\"\nInit 170 89 2", false},
        {"AddControl 1 20 10 150 80 KMenu Reset font blue glow \"A\" \"x\"\nInit 170 90 1", true},
        {"Init 100 50 1\nAddControl 1 20 10 150 80 KMenu Reset font blue glow \"A\" \"x\"\n"
         "Init 200 100 2",
         false},
    };
    for (const auto& c : cases)
    {
        MenuEditor made(std::string(c.line) + "\n");
        ASSERT_TRUE(made.editor.valid()) << c.line;
        EXPECT_EQ(made.menu() != nullptr, c.made) << c.line;
        // A menu is never one of the page's controls.
        EXPECT_EQ(made.editor.controlCount(), 0) << c.line;
    }

    // Thirty-two entries are the most a column takes.
    std::string many;
    for (int i = 0; i < 33; ++i)
        many += (i > 0 ? "|" : "") + std::to_string(i);
    const std::string tooMany =
        "AddControl 1 0 0 200 100 KMenu Reset font blue glow \"" + many + "\" \"x\"\n";
    // (Rows of 2 pixels would be refused too; the count is judged first.)
    EXPECT_EQ(MenuEditor(tooMany).menu(), nullptr);
    EXPECT_EQ(KMenu::splitEntries(many.c_str()).size(), 33u);
    EXPECT_EQ(KMenu::splitEntries(" a |b||  c  |").size(), 3u);
    EXPECT_EQ(KMenu::splitEntries(" a |b||  c  |")[2], "c");
}

TEST(KMenu, ShowsOnlyWhileOpenAndNeverOutsideItsRectangle)
{
    MenuEditor m(kMenuLine);
    ASSERT_NE(m.menu(), nullptr);
    m.editor.frame();
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ(m.editor.pixel(x, y), kBack) << x << ", " << y;

    m.open();
    ASSERT_TRUE(m.isOpen());
    int inside = 0;
    for (int y = 0; y < 100; ++y)
    {
        for (int x = 0; x < 200; ++x)
        {
            const bool in = x >= 20 && x < 170 && y >= 10 && y < 90;
            if (!in)
                ASSERT_EQ(m.editor.pixel(x, y), kBack) << x << ", " << y;
            else
                inside += m.editor.pixel(x, y) == kBack ? 0 : 1;
        }
    }
    EXPECT_EQ(inside, 150 * 80) << "the panel covers its whole rectangle";
    // The marks come from the effect, compared ignoring case.
    EXPECT_EQ(m.menu()->markedRow(0), 1);
    EXPECT_EQ(m.menu()->markedRow(1), 1);
    EXPECT_STREQ(m.menu()->entry(1, 1), "two");
}

TEST(KMenu, APickInTheSecondColumnChoosesWithTheFirstColumnsMark)
{
    MenuEditor m(kMenuLine);
    m.open();
    m.click(0, 2); // moves the first column's mark only
    EXPECT_TRUE(m.isOpen());
    EXPECT_EQ(m.menu()->markedRow(0), 2);
    EXPECT_TRUE(m.effect.mChosen.empty());
    m.click(1, 0);
    EXPECT_FALSE(m.isOpen());
    EXPECT_EQ(m.effect.mChosen, (std::vector<std::string>{"5 C / one"}));
    m.editor.frame();
    EXPECT_EQ(m.editor.pixel(100, 50), kBack) << "the page shows again";

    // With no current choice the first column's first entry counts.
    m.effect.mFirst.clear();
    m.open();
    EXPECT_EQ(m.menu()->markedRow(0), 0);
    EXPECT_EQ(m.menu()->markedRow(1), -1);
    m.click(1, 2);
    EXPECT_EQ(m.effect.mChosen.back(), "5 A / three");
    EXPECT_TRUE(m.effect.hostLog().empty()) << "a menu writes no parameter itself";
}

TEST(KMenu, APressOutsideClosesItAndReachesNothingElse)
{
    // A button under the press outside the menu: it must not fire.
    MenuEditor m(std::string(kMenuLine) + "AddControl 1 175 10 20 20 KImgButton Trigger strip\n");
    m.open();
    m.editor.press(185, 20);
    EXPECT_FALSE(m.isOpen());
    m.editor.release(185, 20);
    m.editor.frame();
    EXPECT_TRUE(m.effect.mChosen.empty());
    EXPECT_TRUE(m.effect.hostLog().empty()) << m.effect.hostLog().front();
    // A press and release on the frame between entries chooses nothing.
    m.open();
    m.editor.press(21, 11);
    m.editor.release(21, 11);
    EXPECT_TRUE(m.isOpen());
    EXPECT_TRUE(m.effect.mChosen.empty());
    // The next press goes to the page's controls as before.
    m.editor.press(100, 95);
    EXPECT_FALSE(m.isOpen());
    m.editor.release(100, 95);
    m.editor.press(185, 20);
    m.editor.release(185, 20);
    EXPECT_FALSE(m.effect.hostLog().empty());
}

TEST(KMenu, APageSwitchFailingConditionsOrAClosedEditorCloseIt)
{
    MenuEditor m("AddCheck Mode Param \"Mode\" < 0.5\nCondition Mode\n" + std::string(kMenuLine) +
                 "EndCondition\n");
    ASSERT_NE(m.menu(), nullptr);
    m.open();
    ASSERT_TRUE(m.isOpen());
    m.editor.skin().setPage(2);
    EXPECT_FALSE(m.isOpen());
    // Not on page 2: the command opens nothing there.
    m.open();
    EXPECT_FALSE(m.isOpen());
    m.editor.skin().setPage(1);
    m.open();
    ASSERT_TRUE(m.isOpen());
    m.effect.set(ControlEffect::kMode, 1.0); // the condition fails at the next pass
    m.editor.frame();
    EXPECT_FALSE(m.isOpen());
    for (int x = 0; x < 200; x += 7)
        EXPECT_EQ(m.editor.pixel(x, 50), kBack) << x;
    m.effect.set(ControlEffect::kMode, 0.0);
    m.open();
    ASSERT_TRUE(m.isOpen());
    m.effect.getEditor()->close();
    EXPECT_FALSE(m.isOpen());
    // Closed, the command opens nothing; reopened, the page shows without it.
    m.effect.executeCommand(ControlEffect::kResetCommand, false, false);
    EXPECT_FALSE(m.isOpen());
    ASSERT_TRUE(m.editor.window().openHeadless());
    EXPECT_FALSE(m.isOpen());
}
