/*
 * Drives switches, radio buttons, momentary buttons and commands from skin lines and checks what
 * reaches the effect, the host log and the screen. Each test builds an effect and an editor on it,
 * then presses and releases through the editor or directly on a control. The effect's parameters
 * are the shared state: controls bound to the same one all follow it, so loops over several
 * controls set the value again for each. In the host log a write appears as two "auto" entries,
 * the old value and then the new one, and a gesture puts "begin" and "end" around them.
 */
#include "ControlTestSupport.h"
#include "controls/KButton.h"
#include "controls/KCommand.h"
#include "controls/KRadio.h"
#include "controls/KSwitch.h"

#include <gtest/gtest.h>

using namespace ControlTest;

namespace
{

using Log = std::vector<std::string>;

// Reads the normalised value straight from the parameter's storage, so a test can see the exact
// number a radio button wrote, such as 0.75 in an on/off parameter.
double stored(ControlEffect& effect, int index)
{
    return effect.getParameterObject(index)->getNormalised(effect.getParameterStorage(index));
}

} // namespace

// ---- Switches -------------------------------------------------------------------

TEST(Switch, APressTogglesInsideAGestureThatTheReleaseEnds)
{
    ControlEffect effect;
    ControlEditor editor(effect,
                         "AddControl 1 0 0 20 20 KHlSwitch Enable 5 5 10 10 red green glow\n");
    ASSERT_TRUE(editor.valid());
    effect.hostLog().clear();

    // Enable starts at 1, so this press writes 0 and the second one writes 1 again. The value has
    // already changed while the button is still down.
    editor.press(10, 10);
    EXPECT_EQ(effect.value(ControlEffect::kEnable), 0.0);
    EXPECT_EQ(editor.skin().getCapture(), 0);
    editor.release(10, 10);
    editor.press(10, 10);
    editor.release(10, 10);
    EXPECT_EQ(effect.value(ControlEffect::kEnable), 1.0);
    // The press logs the begin and both values; the release adds nothing but the end. A toggle
    // done at the release would give the same log, which is why the value is also checked between
    // press and release.
    EXPECT_EQ(effect.hostLog(), (Log{"begin 3", "auto 3 1", "auto 3 0", "end 3", "begin 3",
                                     "auto 3 0", "auto 3 1", "end 3"}));

    // Control-click writes the default (on), also when that is no change.
    for (double start : {0.0, 1.0})
    {
        effect.set(ControlEffect::kEnable, start);
        // Cleared after the value is set, so that the four entries counted below belong to the
        // click alone.
        effect.hostLog().clear();
        editor.press(10, 10, false, true);
        editor.release(10, 10);
        EXPECT_EQ(effect.value(ControlEffect::kEnable), 1.0);
        // Begin, old value, new value, end. With a start of 1.0 both values are 1, yet the write
        // is still reported.
        EXPECT_EQ(effect.hostLog().size(), 4u);
        EXPECT_EQ(effect.hostLog().back(), "end 3");
    }
}

// A second press without a release must first end the gesture that is still open, otherwise the
// host would see two begins for one end. Calling the control directly, instead of through the
// editor, makes this order of events possible.
TEST(Switch, APressWithoutReleaseKeepsTheGesturesBalanced)
{
    ControlEffect effect;
    ControlEditor editor(effect, "AddControl 1 0 0 20 20 KImgSwitch Enable strip\n");
    ASSERT_TRUE(editor.valid());
    auto& toggle = editor.control<KSwitch>(0);
    effect.hostLog().clear();
    EXPECT_TRUE(toggle.onMouseDown(false, false, 1, 1));
    EXPECT_TRUE(toggle.onMouseDown(false, false, 1, 1)); // the release was lost
    // The first release closes the gesture of the second press and returns true. The next one
    // finds nothing open, returns false and must not log another end.
    EXPECT_TRUE(toggle.onMouseUp(false, false, 1, 1));
    EXPECT_FALSE(toggle.onMouseUp(false, false, 1, 1));
    EXPECT_EQ(effect.hostLog(), (Log{"begin 3", "auto 3 1", "auto 3 0", "end 3", "begin 3",
                                     "auto 3 0", "auto 3 1", "end 3"}));
}

TEST(Switch, TheMarkerShowsTheStateAndTheHighlightThePress)
{
    ControlEffect effect;
    ControlEditor editor(effect,
                         "AddControl 1 0 0 20 20 KHlSwitch Enable 5 5 10 10 red green glow\n");
    ASSERT_TRUE(editor.valid());
    // The marker box starts at 5, 5 and is 10 wide and high, so 10, 10 is its centre, where both
    // the dot and the cross have ink.
    EXPECT_EQ(editor.pixel(10, 10), kGreen); // on: a dot in the marker box
    EXPECT_EQ(editor.pixel(1, 1), kBack);

    effect.set(ControlEffect::kEnable, 0.0);
    editor.frame();
    EXPECT_NE(editor.pixel(10, 10), kGreen); // off: a red cross
    // The cross is judged by its channels, not by an exact colour: no green at all and a clear
    // amount of red, which leaves room for blending with the background.
    EXPECT_EQ(editor.pixel(10, 10).g, 0);
    EXPECT_GT(editor.pixel(10, 10).r, 100);

    // The press turns the switch on again, so the marker is green once the highlight has gone.
    editor.press(10, 10);
    editor.frame();
    EXPECT_TRUE(isHighlit(editor.pixel(1, 1))); // the highlight covers the control
    // The control is 20 wide, so column 21 lies just outside it and must stay untouched.
    EXPECT_EQ(editor.pixel(21, 1), kBack);
    editor.release(10, 10);
    editor.frame();
    EXPECT_EQ(editor.pixel(1, 1), kBack);
    EXPECT_EQ(editor.pixel(10, 10), kGreen);
}

// The number of frames in the image decides what can be shown. With two frames only the state is
// visible, with three the last one stands for any press, and the image "strip" has separate
// pressed frames for off (2) and on (3). A single frame stays at 0.
TEST(Switch, ImageFramesFollowStateAndPress)
{
    ControlEffect effect;
    ControlEditor editor(effect, "AddControl 1 0 0 10 10 KImgSwitch Enable strip2\n"
                                 "AddControl 1 20 0 10 10 KImgSwitch Enable strip3\n"
                                 "AddControl 1 40 0 10 10 KImgSwitch Enable strip\n"
                                 "AddControl 1 60 0 10 10 KImgSwitch Enable strip1\n");
    ASSERT_TRUE(editor.valid());
    // The press toggles first: an off switch shows "on, pressed".
    const struct
    {
        // Example for a start of 0.0: the press turns the switch on, so the four images go from
        // frame 0 to 1, 2, 3 and 0. From 1.0 the press turns it off, giving 0, 2, 2 and 0.
        double start;
        int idle[4];
        int pressed[4];
    } cases[] = {
        {0.0, {0, 0, 0, 0}, {1, 2, 3, 0}},
        {1.0, {1, 1, 1, 0}, {0, 2, 2, 0}},
    };
    for (const auto& c : cases)
        for (int i = 0; i < 4; ++i)
        {
            auto& toggle = editor.control<KImgSwitch>(i);
            // The four switches share Enable and each press toggles it, so the start value has to
            // be restored before the next control is looked at.
            effect.set(ControlEffect::kEnable, c.start);
            EXPECT_EQ(toggle.getFrame(), c.idle[i]) << c.start << " " << i;
            toggle.onMouseDown(false, false, 0, 0);
            EXPECT_EQ(toggle.getFrame(), c.pressed[i]) << c.start << " " << i;
            toggle.onMouseUp(false, false, 0, 0);
        }
    effect.set(ControlEffect::kEnable, 1.0);
    editor.frame();
    EXPECT_EQ(editor.pixel(41, 1), stripColour(1));
}

// ---- Radio buttons --------------------------------------------------------------

TEST(Radio, TwoButtonsOnASwitchWriteTheMiddlesOfTheirHalves)
{
    ControlEffect effect;
    ControlEditor editor(effect,
                         "AddControl 1 0 0 40 10 KHlRadio Trigger 0 1 2 2 6 6 red green glow\n"
                         "AddControl 1 0 20 40 10 KHlRadio Trigger 1 1 2 2 6 6 red green glow\n");
    ASSERT_TRUE(editor.valid());
    auto& first = editor.control<KRadio>(0);
    auto& second = editor.control<KRadio>(1);
    // A button writes the middle of its slice: with positions 0 to 1 there are two slices, so (0 +
    // 0.5) / 2 = 0.25 and (1 + 0.5) / 2 = 0.75. The middle keeps the value well away from the
    // borders between slices.
    EXPECT_EQ(first.getSetValue(), 0.25);
    EXPECT_EQ(second.getSetValue(), 0.75);
    EXPECT_TRUE(first.isSelected());
    EXPECT_FALSE(second.isSelected());
    EXPECT_EQ(editor.pixel(5, 5), kGreen);
    EXPECT_NE(editor.pixel(5, 25), kGreen);

    effect.hostLog().clear();
    editor.press(20, 25);
    editor.release(20, 25);
    // The old value is 0, because nothing has written Trigger yet, and the new one is the 0.75 of
    // the second button.
    EXPECT_EQ(effect.hostLog(), (Log{"begin 5", "auto 5 0", "auto 5 0.75", "end 5"}));
    EXPECT_EQ(stored(effect, ControlEffect::kTrigger), 0.75); // the switch reads it as on
    EXPECT_FALSE(first.isSelected());
    EXPECT_TRUE(second.isSelected());
    editor.frame();
    EXPECT_NE(editor.pixel(5, 5), kGreen);
    EXPECT_EQ(editor.pixel(5, 25), kGreen);

    // Pressing the selected one writes its value again.
    effect.hostLog().clear();
    editor.press(20, 25);
    editor.release(20, 25);
    EXPECT_EQ(effect.hostLog(), (Log{"begin 5", "auto 5 0.75", "auto 5 0.75", "end 5"}));
}

TEST(Radio, ThreeButtonsOwnEqualThirds)
{
    ControlEffect effect;
    std::string skin;
    // The buttons are stacked 10 apart, so button p covers the rows from 10 * p up to 10 * p + 9.
    for (int p = 0; p < 3; ++p)
        skin += "AddControl 1 0 " + std::to_string(10 * p) + " 40 10 KHlRadio Mode " +
                std::to_string(p) + " 2 2 2 6 6 red green glow\n";
    ControlEditor editor(effect, skin);
    ASSERT_TRUE(editor.valid());
    const double values[] = {1.0 / 6.0, 0.5, 5.0 / 6.0};
    for (int p = 0; p < 3; ++p)
        EXPECT_DOUBLE_EQ(editor.control<KRadio>(p).getSetValue(), values[p]);

    // The lower border belongs to a slice and the upper one does not: 1/3 selects button 1 and 2/3
    // selects button 2. The top value 1.0 is the exception, since 1.0 * 3 = 3 would be past the
    // last button; it stays with button 2.
    const struct
    {
        double value;
        int selected;
    } cases[] = {{0.0, 0},    {0.3333, 0},    {1.0 / 3.0, 1}, {0.5, 1},
                 {0.6666, 1}, {2.0 / 3.0, 2}, {0.99, 2},      {1.0, 2}};
    for (const auto& c : cases)
    {
        // Written the way the host writes it: a 32-bit float.
        effect.set(ControlEffect::kMode, c.value);
        // Checks all three buttons for each value, so that a value selecting two of them, or none,
        // fails as well.
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(editor.control<KRadio>(p).isSelected(), p == c.selected)
                << c.value << " button " << p;
    }

    // Control-click writes the default inside a gesture the release ends.
    effect.set(ControlEffect::kMode, 0.9);
    effect.hostLog().clear();
    // Row 25 is on the third button, whose own value is 5/6. Ending at 0 therefore shows that the
    // default was written and not the button's slice.
    editor.press(5, 25, false, true);
    EXPECT_EQ(effect.value(ControlEffect::kMode), 0.0);
    editor.release(5, 25);
    EXPECT_EQ(effect.hostLog().front(), "begin 4");
    EXPECT_EQ(effect.hostLog().back(), "end 4");
    EXPECT_EQ(effect.hostLog().size(), 4u);
}

// The result is limited to 0 to 1, not the position: 2 of 1 gives 2.5 / 2 = 1.25 and is written as
// 1, and -3 of 1 gives -2.5 / 2 and is written as 0. A negative last position counts as a single
// slice with its middle at 0.5.
TEST(Radio, PositionsOutsideTheirRangeStillWriteNormalisedValues)
{
    ControlEffect effect;
    ControlEditor editor(
        effect, "AddControl 1 0 0 9 9 KHlRadio Mode 2 1 2 2 6 6 red green glow\n"
                "AddControl 1 0 0 9 9 KHlRadio Mode 0 -1 2 2 6 6 red green glow\n"
                "AddControl 1 0 0 9 9 KHlRadio Mode 0 -2147483648 2 2 6 6 red green glow\n"
                "AddControl 1 0 0 9 9 KHlRadio Mode -3 1 2 2 6 6 red green glow\n"
                "AddControl 1 0 0 9 9 KHlRadio Mode 2147483647 2147483647 2 2 -6 0 red green "
                "glow\n");
    ASSERT_TRUE(editor.valid());
    ASSERT_EQ(editor.controlCount(), 5);
    // For the largest int the exact middle is about 2.3e-10 below 1, hence the tolerance of 1e-9.
    // Adding 1 to that last position in int arithmetic would overflow.
    const double written[] = {1.0, 0.5, 0.5, 0.0, 1.0};
    for (int i = 0; i < 5; ++i)
    {
        auto& radio = editor.control<KRadio>(i);
        EXPECT_NEAR(radio.getSetValue(), written[i], 1e-9) << i;
        radio.onMouseDown(false, false, 0, 0);
        EXPECT_NEAR(stored(effect, ControlEffect::kMode), written[i], 1e-9) << i;
        // Drawing must also succeed for the control whose marker box has a width of -6 and a
        // height of 0.
        EXPECT_TRUE(editor.window().drawFrame());
        radio.onMouseUp(false, false, 0, 0);
    }
    // A single slice owns the whole range, the top value included.
    effect.set(ControlEffect::kMode, 1.0);
    EXPECT_TRUE(editor.control<KRadio>(1).isSelected());
}

TEST(Radio, ImageFramesFollowSelectionAndPress)
{
    ControlEffect effect;
    ControlEditor editor(effect, "AddControl 1 0 0 10 10 KImgRadio Mode 1 1 strip2\n"
                                 "AddControl 1 20 0 10 10 KImgRadio Mode 1 1 strip3\n"
                                 "AddControl 1 40 0 10 10 KImgRadio Mode 1 1 strip\n");
    ASSERT_TRUE(editor.valid());
    const int idle[] = {0, 0, 0};
    const int pressed[] = {1, 2, 3}; // the press selects it first
    for (int i = 0; i < 3; ++i)
    {
        auto& radio = editor.control<KImgRadio>(i);
        // Mode goes back to 0 each time, because the press of the previous button has left it at
        // 0.75 and this one would start out selected.
        effect.set(ControlEffect::kMode, 0.0);
        EXPECT_EQ(radio.getFrame(), idle[i]) << i;
        radio.onMouseDown(false, false, 0, 0);
        EXPECT_EQ(radio.getFrame(), pressed[i]) << i;
        radio.onMouseUp(false, false, 0, 0);
        // After the release the button stays selected, which is frame 1 in all three images.
        EXPECT_EQ(radio.getFrame(), 1) << i;
    }
}

// ---- Buttons --------------------------------------------------------------------

TEST(Button, HoldsTheValueAtOneWhilePressedAndOpensNoGesture)
{
    // A button writes 1 at the press and 0 at the release. Both writes are reported as old and new
    // value, but no begin or end surrounds them.
    ControlEffect effect;
    ControlEditor editor(effect, "AddControl 1 0 0 10 10 KImgButton Trigger strip\n"
                                 "AddControl 1 20 0 10 10 KImgButton Trigger strip2\n"
                                 "AddControl 1 40 0 10 10 KImgButton Trigger strip1\n");
    ASSERT_TRUE(editor.valid());
    auto& button = editor.control<KImgButton>(0);
    effect.hostLog().clear();
    editor.press(5, 5);
    EXPECT_EQ(effect.value(ControlEffect::kTrigger), 1.0);
    EXPECT_EQ(editor.skin().getCapture(), 0);
    editor.frame();
    EXPECT_EQ(editor.pixel(1, 1), stripColour(2));
    editor.release(50, 50); // the release counts wherever it happens
    EXPECT_EQ(effect.value(ControlEffect::kTrigger), 0.0);
    EXPECT_EQ(effect.hostLog(), (Log{"auto 5 0", "auto 5 1", "auto 5 1", "auto 5 0"}));
    // The press is already over, so another release is refused and writes nothing.
    EXPECT_FALSE(button.onMouseUp(false, false, 0, 0));

    // Cancelling returns the value to 0, reporting the same two values.
    effect.hostLog().clear();
    button.onMouseDown(false, false, 0, 0);
    button.cancelDrag();
    EXPECT_FALSE(button.isPressed());
    EXPECT_EQ(effect.hostLog(), (Log{"auto 5 0", "auto 5 1", "auto 5 1", "auto 5 0"}));

    // Frames come from the stored value and the press.
    const struct
    {
        double value;
        bool press;
        int frames[3];
    } cases[] = {
        {0.0, false, {0, 0, 0}},
        {0.6, false, {1, 1, 0}},
        {0.0, true, {2, 1, 0}},
    };
    for (const auto& c : cases)
        for (int i = 0; i < 3; ++i)
        {
            auto& b = editor.control<KImgButton>(i);
            effect.set(ControlEffect::kTrigger, c.value);
            if (c.press) b.onMouseDown(false, false, 0, 0);
            EXPECT_EQ(b.getFrame(), c.frames[i]) << c.value << " " << c.press << " " << i;
            if (c.press) b.onMouseUp(false, false, 0, 0);
        }
}

// ---- Commands -------------------------------------------------------------------

TEST(Command, RunsAtTheReleaseWithTheModifiersOfPressOrRelease)
{
    ControlEffect effect;
    ControlEditor editor(effect, "AddControl 1 0 0 20 20 KImgCommand Reset strip\n");
    ASSERT_TRUE(editor.valid());
    // A modifier counts if it is held at the press or at the release. Shift at the press and
    // control at the release give "5 s c": the number of the command, then one letter for each
    // modifier.
    const struct
    {
        bool pressShift, pressControl, releaseShift, releaseControl;
        const char* run;
    } cases[] = {
        {false, false, false, false, "5"},
        {true, false, false, false, "5 s"},
        {false, false, false, true, "5 c"},
        {true, false, false, true, "5 s c"},
    };
    for (const auto& c : cases)
    {
        effect.mCommandsRun.clear();
        editor.press(5, 5, c.pressShift, c.pressControl);
        EXPECT_TRUE(effect.mCommandsRun.empty());
        // Moving off the control does not call the command off; the capture taken at the press
        // still brings the release to it.
        editor.move(100, 80);
        editor.release(100, 80, c.releaseShift, c.releaseControl); // outside the control
        EXPECT_EQ(effect.mCommandsRun, (std::vector<std::string>{c.run}));
        EXPECT_EQ(editor.skin().getCapture(), -1);
    }

    // The image shows frame 1 while pressed; a cancelled press runs nothing.
    effect.mCommandsRun.clear();
    auto& command = editor.control<KCommand>(0);
    editor.press(5, 5, true);
    editor.frame();
    EXPECT_EQ(editor.pixel(1, 1), stripColour(1));
    // Cancelling forgets the press, so the release that follows returns false and the command does
    // not run.
    command.cancelDrag();
    EXPECT_FALSE(command.onMouseUp(false, false, 0, 0));
    editor.frame();
    EXPECT_EQ(editor.pixel(1, 1), stripColour(0));
    EXPECT_TRUE(effect.mCommandsRun.empty());
    EXPECT_EQ(command.getCursor(0, 0), kCursorHand);
}
