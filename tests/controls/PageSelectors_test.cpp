#include "ControlTestSupport.h"
#include "controls/KPageSel.h"

#include <gtest/gtest.h>

using namespace ControlTest;

namespace
{

// Two tabs on every page, an image on page 1, two image selectors for page 2.
const char kPages[] = "AddControl 0 0 80 64 16 KPageSelHlt 1 glow\n"
                      "AddControl 0 70 80 64 16 KPageSelHlt 2 glow\n"
                      "AddControl 1 0 0 10 10 KImg strip\n"
                      "AddControl 0 140 80 10 10 KImgPageSel strip3 2\n"
                      "AddControl 0 160 80 10 10 KImgPageSel strip 2\n";

} // namespace

TEST(PageSelector, SwitchesAtThePressAndFlashesUntilTheRelease)
{
    ControlEffect effect;
    ControlEditor editor(effect, kPages);
    ASSERT_TRUE(editor.valid());
    ASSERT_EQ(editor.controlCount(), 5);
    EXPECT_EQ(editor.pixel(1, 1), stripColour(0)); // the page-1 image
    EXPECT_EQ(editor.pixel(71, 81), kBack);

    editor.press(80, 85);
    EXPECT_EQ(editor.skin().getPage(), 2);
    EXPECT_EQ(editor.skin().getCapture(), 1);
    editor.frame();
    EXPECT_TRUE(isHighlit(editor.pixel(71, 81))); // the pressed tab flashes
    EXPECT_EQ(editor.pixel(1, 81), kBack);
    EXPECT_EQ(editor.pixel(1, 1), kBack); // the page-1 image is gone

    editor.release(80, 85);
    editor.frame();
    EXPECT_EQ(editor.skin().getPage(), 2);
    EXPECT_EQ(editor.pixel(71, 81), kBack); // a flash, not a mark of the page

    // Back to page 1: its image returns.
    editor.press(10, 85);
    editor.release(10, 85);
    editor.frame();
    EXPECT_EQ(editor.skin().getPage(), 1);
    EXPECT_EQ(editor.pixel(1, 1), stripColour(0));
    EXPECT_EQ(editor.control<KPageSel>(0).getCursor(0, 0), kCursorHand);
}

TEST(PageSelector, ImageFramesShowTheCurrentPageAndThePress)
{
    ControlEffect effect;
    ControlEditor editor(effect, kPages);
    ASSERT_TRUE(editor.valid());
    auto& three = editor.control<KImgPageSel>(3);
    auto& four = editor.control<KImgPageSel>(4);
    EXPECT_EQ(three.getFrame(), 0);
    EXPECT_EQ(four.getFrame(), 0);
    EXPECT_EQ(editor.pixel(161, 81), stripColour(0));

    editor.press(145, 85);
    EXPECT_EQ(three.getFrame(), 2); // a three-frame image has a pressed frame
    EXPECT_EQ(four.getFrame(), 1);  // the others show their page is up
    editor.release(145, 85);
    EXPECT_EQ(three.getFrame(), 1);
    editor.frame();
    EXPECT_EQ(editor.pixel(141, 81), stripColour(1));
    EXPECT_EQ(editor.pixel(161, 81), stripColour(1));
}
