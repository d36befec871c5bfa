// The factory rows of the meters, the slider and the waveform views: each
// type made from its skin line, and lines refused when a needed argument is
// missing, of the wrong kind or out of range. Published values are looked up
// by exact name and type tag; "Null" stands for an optional level.

#include "controls/DisplayFixtures.h"
#include "controls/KMeter.h"
#include "controls/KSlide.h"
#include "controls/KWave.h"

#include <gtest/gtest.h>

#include <string>

using namespace DisplayTest;

namespace
{

enum class Made
{
    None,
    Bar,
    Frac,
    IntMeter,
    Peak,
    Slide,
    Wave,
    Zoom
};

Made kindOf(KEditorControl* c)
{
    if (dynamic_cast<KBarFracMeter*>(c)) return Made::Bar;
    if (dynamic_cast<KImgFracMeter*>(c)) return Made::Frac;
    if (dynamic_cast<KImgMeter*>(c)) return Made::IntMeter;
    if (dynamic_cast<KImgPeak*>(c)) return Made::Peak;
    if (dynamic_cast<KSlide*>(c)) return Made::Slide;
    if (dynamic_cast<KWave*>(c)) return Made::Wave;
    if (dynamic_cast<KZoomWave*>(c)) return Made::Zoom;
    return Made::None;
}

const char kZoomColours[] = "green blue white grey yellow magenta";

} // namespace

TEST(DisplayFactory, MakesEachTypeOnlyFromAWholeValidLine)
{
    const std::string zoom = std::string("KZoomWave Wave Level Ceiling ") + kZoomColours;
    const struct
    {
        std::string line;
        Made made;
    } cases[] = {
        // Bars: a published double, any orientation word, a colour.
        {"KBarFracMeter Level LeftToRight red", Made::Bar},
        {"kbarfracmeter Level bottomtotop red", Made::Bar},  // keywords ignore case
        {"KBarFracMeter Level Diagonal red", Made::Bar},     // orientation 0 is accepted
        {"KBarFracMeter Count LeftToRight red", Made::None}, // an int32 is no double
        {"KBarFracMeter Wave LeftToRight red", Made::None},  // nor is a history
        {"KBarFracMeter level LeftToRight red", Made::None}, // value names are exact
        {"KBarFracMeter Null LeftToRight red", Made::None},
        {"KBarFracMeter Level LeftToRight Null", Made::None},
        {"KBarFracMeter Level LeftToRight strip", Made::None}, // an image is no colour
        {"KBarFracMeter Level LeftToRight", Made::None},       // too few arguments
        // Film-strip meters.
        {"KImgFracMeter Level strip", Made::Frac},
        {"KImgFracMeter Level red", Made::None},
        {"KImgFracMeter Count strip", Made::None},
        {"KImgFracMeter Level", Made::None},
        {"KImgMeter Count 1 0 strip", Made::IntMeter},
        {"KImgMeter Count 0.5 -3 strip", Made::IntMeter}, // a negative offset is fine
        {"KImgMeter Count Inf 0 strip", Made::IntMeter},
        {"KImgMeter Count 0 0 strip", Made::None}, // the scale must be above 0
        {"KImgMeter Count -1 0 strip", Made::None},
        {"KImgMeter Count nan 0 strip", Made::None},
        {"KImgMeter Count x 0 strip", Made::None}, // reads as 0
        {"KImgMeter Level 1 0 strip", Made::None}, // a double is no int32
        {"KImgMeter Count 1 0 Null", Made::None},
        {"KImgMeter Count 1 0", Made::None},
        // The peak light needs its command.
        {"KImgPeak Level ClearPeak peak", Made::Peak},
        {"KImgPeak Level clearpeak peak", Made::None}, // command names are exact
        {"KImgPeak Level Null peak", Made::None},
        {"KImgPeak Count ClearPeak peak", Made::None},
        {"KImgPeak Level ClearPeak hl", Made::None},
        // The slider.
        {"KSlide Pos knob hl 0 0 20 10", Made::Slide},
        {"KSlide POS knob hl -4 x 0 0", Made::Slide}, // parameters ignore case; numbers are free
        {"KSlide Volume knob hl 0 0 20 10", Made::None},
        {"KSlide Pos Null hl 0 0 20 10", Made::None},
        {"KSlide Pos knob knob 0 0 20 10", Made::None},
        {"KSlide Pos knob hl 0 0 20", Made::None},
        // Waveform views: a history, optional levels, the colours, a font.
        {"KWave Wave Level Ceiling green blue white", Made::Wave},
        {"KWave Wave Null NULL green blue white", Made::Wave},
        {"KWave Wave Count nothing green blue white", Made::Wave}, // no level found: none
        {"KWave Level Null Null green blue white", Made::None},    // a double is no history
        {"KWave wave Null Null green blue white", Made::None},
        {"KWave Null Null Null green blue white", Made::None},
        {"KWave Wave Null Null green blue Null", Made::None},
        {"KWave Wave Null Null green blue", Made::None},
        {zoom + " zf", Made::Zoom},
        {std::string("KZoomWave Wave Null Null ") + kZoomColours + " zf", Made::Zoom},
        {zoom + " Null", Made::None}, // the font is needed
        {zoom + " red", Made::None},  // a colour is no font
        {zoom, Made::None},           // and must be there
        {"KZoomWave Wave Level Ceiling green blue white grey yellow Null zf", Made::None},
        {"KZoomWave Count Level Ceiling green blue white grey yellow magenta zf", Made::None},
    };
    for (const auto& c : cases)
    {
        PublishingEffect effect;
        DisplayEditor editor(effect, header() + "AddControl 1 10 10 60 60 " + c.line + "\n");
        ASSERT_TRUE(editor.valid()) << c.line;
        KEditorControl* control =
            editor.controlCount() > 0 ? &editor.control<KEditorControl>(0) : nullptr;
        EXPECT_EQ(int(kindOf(control)), int(c.made)) << c.line;
        EXPECT_EQ(editor.controlCount(), c.made == Made::None ? 0 : 1) << c.line;
        // Whatever was made draws.
        editor.frame();
    }
}

TEST(DisplayFactory, OptionalLevelsBindByTypeAndName)
{
    // A level that names an int32 is no level: the view draws none, while
    // a double level draws its pair of lines.
    PublishingEffect effect;
    DisplayEditor editor(effect, header() +
                                     "AddControl 1 0 0 50 101 KWave Wave Count Null green blue "
                                     "white\n"
                                     "AddControl 1 60 0 50 101 KWave Wave Null Level green "
                                     "blue white\n");
    ASSERT_TRUE(editor.valid());
    ASSERT_EQ(editor.controlCount(), 2);
    effect.setCount(1);
    effect.setLevel(0.5);
    editor.frame();
    EXPECT_EQ(editor.inkRows(10, 0, 101), std::vector<int>{50});
    EXPECT_EQ(editor.inkRows(70, 0, 101), (std::vector<int>{25, 50, 75}));
}
