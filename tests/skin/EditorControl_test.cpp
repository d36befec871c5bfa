/*
 * Tests the base behaviour of controls: drawing and erasing, asking for frames, and editing a
 * parameter with the mouse. The first test calls a BoxControl directly and so sets the canvas
 * region itself; the others build a HeadlessEditor from skin text, open it and then run frame(),
 * which does the painting. Since equal pixels cannot show a needless repaint, the tests also count
 * paints through mPaints.
 */
#include "skin/EditorFixtures.h"

#include <gtest/gtest.h>

using namespace EditorTest;

namespace
{

// Placed at x 10, y 5 and 10 wide, so each of the ten gain steps is one pixel column. The text
// needs fixtureHeader() before it, which defines red.
const char kBarSkin[] = "AddControl 1 10 5 10 5 TBar gain red\n";

} // namespace

TEST(KEditorControl, DirtyAndDrawnFollowTheDrawingProtocol)
{
    TestEffect effect;
    KEditorSkin skin(&effect);
    skin.mWidth = 20;
    skin.mHeight = 10;
    // BoxControl keeps a pointer to its colour, so these bytes have to outlive the box.
    const uint8_t red[4] = {255, 0, 0, 255};

    KControlPlacement placement;
    placement.x = 2;
    placement.y = 3;
    placement.w = 4;
    placement.h = 5;
    placement.page = 1;
    placement.skin = &skin;
    placement.effect = &effect;
    KControlArgs args;
    KControlArgs::Arg colour;
    colour.kind = KArgKind::Colour;
    colour.colour = red;
    args.add(colour);
    BoxControl box(placement, args);
    EXPECT_STREQ(box.getTypeName(), KEditorControl::kTypeName);
    EXPECT_TRUE(box.isDirty());
    EXPECT_FALSE(box.isDrawn());
    // The right and bottom edges are exclusive: x runs from 2 to 5 (2 + 4 = 6 is outside) and y
    // from 3 to 7.
    EXPECT_TRUE(box.contains(2, 3));
    EXPECT_TRUE(box.contains(5, 7));
    EXPECT_FALSE(box.contains(6, 3));
    EXPECT_FALSE(box.contains(2, 8));

    DrawingTest::HeadlessCanvas target(20, 10);
    target.clear(Rgba{0, 0, 255, 255});
    KCanvas& canvas = target.canvas();
    canvas.setRegion(box.mX, box.mY, box.mW, box.mH);

    // Erasing a control that is not on screen touches nothing.
    box.restoreBackground(canvas);
    EXPECT_EQ(target.pixel(2, 3), (Rgba{0, 0, 255, 255}));

    EXPECT_TRUE(box.draw(canvas));
    EXPECT_EQ(box.mPaints, 1);
    EXPECT_FALSE(box.isDirty());
    EXPECT_TRUE(box.isDrawn());
    EXPECT_EQ(target.pixel(2, 3), kRed);
    EXPECT_EQ(target.pixel(6, 3), (Rgba{0, 0, 255, 255}));
    EXPECT_FALSE(box.draw(canvas)); // nothing changed
    EXPECT_EQ(box.mPaints, 1);

    box.setDirty();
    EXPECT_TRUE(box.draw(canvas));
    EXPECT_EQ(box.mPaints, 2);

    // Erasing fills the region with the skin's background (none: black).
    box.restoreBackground(canvas);
    // Erasing also marks the control dirty, so the next draw() paints it again instead of taking
    // it as up to date.
    EXPECT_TRUE(box.isDirty());
    EXPECT_FALSE(box.isDrawn());
    EXPECT_EQ(target.pixel(2, 3), kBlack);
    EXPECT_EQ(target.pixel(5, 7), kBlack);
    EXPECT_EQ(target.pixel(6, 7), (Rgba{0, 0, 255, 255}));
}

TEST(KEditorControl, InvalidateMarksDirtyAndAsksForAFrame)
{
    TestEffect effect;
    HeadlessEditor editor(effect, fixtureHeader() + "AddControl 1 0 0 5 5 TBox red 0 0\n");
    ASSERT_TRUE(editor.valid());
    ASSERT_TRUE(editor.open());
    editor.frame();
    auto& box = editor.control<BoxControl>(0);
    EXPECT_FALSE(box.isDirty());
    const uint32_t before = editor.window().getRedrawRequests();
    box.invalidate();
    EXPECT_TRUE(box.isDirty());
    EXPECT_EQ(editor.window().getRedrawRequests(), before + 1);
    editor.frame();
    EXPECT_EQ(box.mPaints, 2);
}

TEST(KEditorControl, ParameterEditsAreWrappedInHostGestures)
{
    TestEffect effect;
    effect.set(TestEffect::kGain, 0.3);
    HeadlessEditor editor(effect, fixtureHeader() + kBarSkin);
    ASSERT_TRUE(editor.valid());
    ASSERT_TRUE(editor.open());
    editor.frame();
    const int applied = effect.mApplied;

    editor.window().mouseDown(14, 7, false, false); // local x 4 of 10
    // The pointer leaves the bar (x 10 to 19), but the release still has to reach it, otherwise
    // the gesture would stay open. The move itself writes nothing.
    editor.window().mouseMove(30, 7, false, false);
    editor.window().mouseUp(30, 7, false, false);
    EXPECT_DOUBLE_EQ(effect.getParameterObject(TestEffect::kGain)
                         ->getNormalised(effect.getParameterStorage(TestEffect::kGain)),
                     0.4);
    EXPECT_EQ(effect.mApplied, applied + 1);
    // The old value is sent before the new one, both between begin and end; the leading 0 is the
    // index of kGain.
    const std::vector<std::string> expected = {"begin 0", "auto 0 0.3", "auto 0 0.4", "end 0"};
    EXPECT_EQ(effect.mHost.mLog, expected);

    // A control-click writes the default.
    effect.mHost.mLog.clear();
    // Local column 8 would give 0.8, but with control held BarControl writes the default instead.
    editor.window().mouseDown(18, 7, false, true);
    editor.window().mouseUp(18, 7, false, true);
    EXPECT_FLOAT_EQ(effect.get(TestEffect::kGain), 0.0f);
    const std::vector<std::string> reset = {"begin 0", "auto 0 0.4", "auto 0 0", "end 0"};
    EXPECT_EQ(effect.mHost.mLog, reset);
}

TEST(KEditorControl, ValueChangesRepaintOverTheRestoredBackground)
{
    TestEffect effect;
    effect.set(TestEffect::kGain, 0.8);
    HeadlessEditor editor(effect, fixtureHeader() + kBarSkin);
    ASSERT_TRUE(editor.open());
    editor.frame();
    auto& bar = editor.control<BarControl>(0);
    EXPECT_EQ(editor.countNot(kRed, 10, 5, 8, 5), 0);
    EXPECT_EQ(editor.countNotBackground(0, 18, 5, 2, 5), 0);

    // Host automation reaches the screen at the next frame, without any
    // notification to the control.
    effect.set(TestEffect::kGain, 0.3);
    editor.skin().invalidate();
    editor.frame();
    EXPECT_EQ(bar.mPaints, 2);
    EXPECT_EQ(editor.countNot(kRed, 10, 5, 3, 5), 0);
    // The bar shrank from 8 columns to 3, so columns 13 to 17, red until now, have to show the
    // background again.
    EXPECT_EQ(editor.countNotBackground(0, 13, 5, 7, 5), 0);

    // A value that snaps to the same step causes no repaint.
    effect.set(TestEffect::kGain, 0.31);
    // 0.31 is 3.1 steps and snaps to 3, the value the bar already shows, so needsDraw() finds no
    // difference.
    editor.skin().invalidate();
    editor.frame();
    EXPECT_EQ(bar.mPaints, 2);
}
