/*
 * Checks the text controls: value fields, labels with variables and the peak display. Most of it
 * is about two questions, which text a control shows and when it asks to be painted again. Effect
 * values are changed behind the control's back, needsDraw() tells whether the control noticed, and
 * a frame then brings it up to date. Label timing runs on a fake clock, so the tests set the time
 * themselves and do not wait.
 */
#include "ControlTestSupport.h"
#include "controls/KLabel.h"
#include "controls/KTextPeak.h"
#include "controls/KValue.h"
#include "skin/KControlPlacement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ControlTest;

namespace
{

// Returns the field's text as a string, so that it can be compared with the host's text by value.
std::string fieldText(KValue& field)
{
    char text[KValue::kTextSize];
    field.getText(text, sizeof(text));
    return text;
}

// What a host shows for a parameter: its display text and its label.
std::string hostText(ControlEffect& effect, int index)
{
    char display[KEffect::kHostDisplaySize] = {};
    char label[KEffect::kHostDisplaySize] = {};
    effect.getParameterDisplay(index, display);
    effect.getParameterLabel(index, label);
    // The space is added only when there is a unit: "440" and "Hz" give "440 Hz", while "On" stays
    // without a trailing space.
    return std::string(display) + (label[0] != '\0' ? " " : "") + label;
}

// The labels' clock, set by the tests.
uint32_t gNow = 0;
// A plain function without arguments, as the label is given its address; the time therefore has to
// come from a global.
uint32_t fakeClock()
{
    return gNow;
}

} // namespace

TEST(ValueField, ShowsTheHostsTextWithUnitAndFollowsAProgramChange)
{
    ControlEffect effect;
    const KEffectParameter* freq = effect.getParameterObject(ControlEffect::kFreq);
    // Program 1 gets 1000 Hz and program 0 keeps 440 Hz before the editor exists. The later switch
    // to program 1 then changes Freq and leaves Amount alone.
    effect.setProgram(1);
    effect.set(ControlEffect::kFreq, freq->toNormalised(1000.0));
    effect.setProgram(0);
    ControlEditor editor(effect, "AddControl 1 0 0 60 15 KValue Freq font\n"
                                 "AddControl 1 0 20 60 15 KBgValue Amount strip font\n"
                                 "AddControl 1 0 40 60 15 KValue Enable font\n");
    ASSERT_TRUE(editor.valid());
    KValue& field = editor.control<KValue>(0);
    KValue& overImage = editor.control<KValue>(1);
    KValue& onOff = editor.control<KValue>(2);
    EXPECT_EQ(fieldText(field), "440 Hz");
    EXPECT_EQ(fieldText(field), hostText(effect, ControlEffect::kFreq));
    EXPECT_EQ(fieldText(overImage), "50 %");
    EXPECT_EQ(fieldText(onOff), "On"); // no unit, no trailing space
    EXPECT_FALSE(field.needsDraw());

    // Remembered before the switch, to show that the change of program leads to exactly one more
    // frame.
    const uint32_t frames = editor.frames();
    effect.setProgram(1); // asks the editor for a frame
    EXPECT_TRUE(field.needsDraw());
    EXPECT_FALSE(overImage.needsDraw()); // Amount is the same in both programs
    editor.frame();
    EXPECT_EQ(editor.frames(), frames + 1);
    EXPECT_FALSE(field.needsDraw());
    EXPECT_EQ(fieldText(field), "1000 Hz");
    EXPECT_EQ(fieldText(field), hostText(effect, ControlEffect::kFreq));
}

TEST(ValueField, RepaintsOnlyForChangesOfAtLeastTheTolerance)
{
    ControlEffect effect;
    ControlEditor editor(effect, "AddControl 1 0 0 60 15 KValue Amount font\n");
    ASSERT_TRUE(editor.valid());
    KValue& field = editor.control<KValue>(0);
    // The change from 0.5 is 0.000005 here and 0.00002 in the next step; the tolerance lies
    // between the two.
    effect.set(ControlEffect::kAmount, 0.500005); // 0.5 % of a step of the display
    EXPECT_FALSE(field.needsDraw());
    effect.set(ControlEffect::kAmount, 0.50002);
    EXPECT_TRUE(field.needsDraw());
    editor.frame();
    EXPECT_FALSE(field.needsDraw());
}

TEST(ValueField, APressOnAFieldIsNotTaken)
{
    ControlEffect effect;
    ControlEditor editor(effect, "AddControl 1 0 0 60 15 KValue Amount font\n"
                                 "AddControl 1 0 20 60 15 KBgValue Amount strip font\n");
    ASSERT_TRUE(editor.valid());
    // Row 5 hits the plain field and row 25 the one over an image.
    for (int y : {5, 25})
    {
        editor.press(5, y);
        EXPECT_EQ(editor.skin().getCapture(), -1) << y;
        EXPECT_EQ(editor.window().getCursor(), kCursorDefault) << y;
        editor.release(5, y);
    }
    EXPECT_TRUE(effect.hostLog().empty());
}

TEST(Label, TextsWithoutVariablesAreDrawnAsWritten)
{
    ControlEffect effect;
    ControlEditor editor(effect,
                         "AddControl 2 0 0 100 15 KLabel Left \"Hold shift for fine steps\" font "
                         "5000\n"
                         "AddControl 2 0 20 100 15 KLabel Centre \"\" font 0\n");
    ASSERT_TRUE(editor.valid());
    KLabel& label = editor.control<KLabel>(0);
    EXPECT_STREQ(label.getText(), "Hold shift for fine steps");
    EXPECT_TRUE(label.isStatic());
    // The skin line asks for 5000, but a text without variables cannot change, so the interval is
    // dropped and the label counts as static.
    EXPECT_EQ(label.getRefresh(), 0);
    EXPECT_STREQ(editor.control<KLabel>(1).getText(), "");
}

TEST(Label, VariablesWithoutIntervalAreExpandedOnceWhenTheSkinIsBuilt)
{
    ControlEffect effect;
    effect.setSampleRate(48000.0f);
    ControlEditor editor(effect,
                         "AddControl 1 0 0 200 15 KLabel Left \"${SRate} Hz, version ${PlugVer}\" "
                         "font 0\n");
    ASSERT_TRUE(editor.valid());
    KLabel& label = editor.control<KLabel>(0);
    EXPECT_STREQ(label.getText(), "48000 Hz, version 2.8");
    EXPECT_TRUE(label.isStatic());

    // The new rate and a full repaint together must not change the text: the label is painted
    // again from the text expanded at the start.
    effect.setSampleRate(96000.0f);
    editor.skin().invalidateAll();
    editor.frame();
    EXPECT_TRUE(label.isDrawn());
    EXPECT_STREQ(label.getText(), "48000 Hz, version 2.8");
}

TEST(Label, VariablesWithAnIntervalAreExpandedAgainAfterIt)
{
    ControlEffect effect;
    effect.setSampleRate(44100.0f);
    ControlEditor editor(effect, "AddControl 1 0 0 200 15 KLabel Left \"${SRate} Hz\" font 1000\n");
    ASSERT_TRUE(editor.valid());
    KLabel& label = editor.control<KLabel>(0);
    ASSERT_FALSE(label.isStatic());
    // Must be set before the first paint in the loop, because the time of that paint is what the
    // interval is measured from.
    label.setClock(&fakeClock);

    // The label is due once more than 1000 has passed, with the difference taken in 32 bits. From
    // 0xffffff00 to 0x00000100 that is 0x200 = 512, although the second number is smaller. The
    // last row crosses the sign bit with the same distance, which must not look like a step back.
    const struct
    {
        uint32_t lastPaint;
        uint32_t now;
        bool due;
    } cases[] = {
        {5000, 5000, false},
        {5000, 6000, false}, // exactly the interval
        {5000, 6001, true},
        {5000, 4999, true},                // the clock difference is negative
        {0xffffff00u, 0x00000100u, false}, // low 32 bits wrapped, 512 ns apart
        {0xffffff00u, 0x00000500u, true},  // 1536 ns apart
        {0x7fffff00u, 0x80000100u, false},
    };
    float rate = 1000.0f;
    for (const auto& c : cases)
    {
        gNow = c.lastPaint;
        effect.setSampleRate(rate);
        // Forces a paint at the start time whatever the previous row left behind, so that each row
        // begins with a known time and text.
        label.setDirty();
        ASSERT_TRUE(editor.window().drawFrame());
        EXPECT_EQ(label.getText(), std::to_string(int(rate)) + " Hz");

        gNow = c.now;
        // A different rate makes an old text and a new one distinguishable. In the first row 1000
        // is painted and 1001 is waiting.
        rate += 1.0f;
        effect.setSampleRate(rate);
        EXPECT_EQ(label.needsDraw(), c.due) << c.lastPaint << " " << c.now;
        editor.window().drawFrame();
        // If the label was not due, it must still show the rate of the forced paint, which is one
        // less than the current one.
        const std::string shown = std::to_string(int(c.due ? rate : rate - 1.0f)) + " Hz";
        EXPECT_EQ(label.getText(), shown) << c.lastPaint << " " << c.now;
    }
}

TEST(Label, LongExpansionsAreCutAtTheBuffer)
{
    // Skin lines are shorter than this; a product may build labels itself.
    ControlEffect effect;
    // Built by hand without a skin or a font, since expanding the text needs only the effect.
    KControlPlacement placement;
    placement.w = 200;
    placement.h = 15;
    placement.effect = &effect;
    const std::string text = "${PlugVer}" + std::string(500, 'a');
    KLabel label(placement, text.c_str(), nullptr, kTextLeft, 0);
    // One place of the buffer is kept for the terminator. The full expansion would have 503
    // characters, 3 for "2.8" and 500 letters, while the template keeps all 510.
    EXPECT_EQ(std::strlen(label.getText()), size_t(KLabel::kExpandedSize - 1));
    EXPECT_EQ(std::string(label.getText(), 5), "2.8aa");
    EXPECT_EQ(std::strlen(label.getTemplate()), text.size());
}

TEST(TextPeak, ShowsTheLevelInDecibelsAndRunsItsCommandOnThePress)
{
    ControlEffect effect;
    ControlEditor editor(effect, "AddControl 1 0 0 100 15 KTextPeak Peak Reset font loud\n");
    ASSERT_TRUE(editor.valid());
    auto& peak = editor.control<KTextPeak>(0);
    // The font for a level below 1 serves as the reference; a different one is expected only above
    // 1, not at exactly 1.
    const KFont* normal = editor.control<KTextPeak>(0).fontFor(0.5);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The text is 20 * log10(level), so 0.5 gives -6.0 and 2.0 gives 6.0. Zero, negative values
    // and NaN have no usable logarithm and read -Inf, as does 1e-7, which would be -140 dB. The
    // row with 1e300 checks the longest number.
    const struct
    {
        double value;
        const char* text;
        bool over;
    } cases[] = {
        {0.0, "Peak: -Inf dB", false},  {1e-7, "Peak: -Inf dB", false},
        {-1.0, "Peak: -Inf dB", false}, {nan, "Peak: -Inf dB", false},
        {0.5, "Peak: -6.0 dB", false},  {1.0, "Peak: 0.0 dB", false},
        {2.0, "Peak: 6.0 dB", true},    {1e300, "Peak: 6000.0 dB", true},
    };
    for (const auto& c : cases)
    {
        effect.mPeak = c.value;
        const double level = peak.getLevel();
        char text[KTextPeak::kTextSize];
        KTextPeak::formatText(text, sizeof(text), level);
        EXPECT_STREQ(text, c.text) << c.value;
        EXPECT_EQ(peak.fontFor(level) != normal, c.over) << c.value;
        editor.window().drawFrame();
        // NaN is unequal even to itself, so a plain comparison with the last painted level would
        // ask for a new paint forever.
        EXPECT_FALSE(peak.needsDraw()) << c.value;
    }

    // The command runs at the press and the mouse is not captured. The single entry checked below
    // shows that the release does not run it a second time.
    editor.press(50, 5, true, false);
    EXPECT_EQ(editor.skin().getCapture(), -1);
    editor.release(50, 5);
    EXPECT_EQ(effect.mCommandsRun, (std::vector<std::string>{"5 s"}));
    EXPECT_EQ(peak.getCursor(0, 0), kCursorHand);
}
