/*
 * Builds one control at a time from a single skin line and checks which concrete class comes out,
 * or that nothing does. A helper puts the line into a fresh editor and hands back effect, editor
 * and control together; the first test runs it over a table of lines, then again on each accepted
 * line with its last argument cut off. The second test reads texts back from controls after the
 * skin text they were made from is gone.
 */
#include "ControlTestSupport.h"
#include "controls/KButton.h"
#include "controls/KCommand.h"
#include "controls/KImg.h"
#include "controls/KLabel.h"
#include "controls/KPageSel.h"
#include "controls/KPot.h"
#include "controls/KRadio.h"
#include "controls/KSwitch.h"
#include "controls/KTextPeak.h"
#include "controls/KUrl.h"
#include "controls/KValue.h"

#include <gtest/gtest.h>

#include <typeinfo>

using namespace ControlTest;

namespace
{

// Keeps everything a made control depends on alive for as long as the test looks at it. It lives
// on the heap, so the effect's address stays the same when the result is returned.
struct Made
{
    // Declared before the editor, which is built from it, so that it is destroyed after the
    // editor.
    ControlEffect effect;
    std::unique_ptr<ControlEditor> editor;
    // Borrowed from the editor and valid only while this object lives; stays null when the line
    // was refused.
    KEditorControl* control = nullptr;
};

// The control of one line on page 1, or null.
std::unique_ptr<Made> make(const std::string& typeAndArguments)
{
    auto made = std::make_unique<Made>();
    made->editor = std::make_unique<ControlEditor>(made->effect, "AddControl 1 0 0 20 20 " +
                                                                     typeAndArguments + "\n");
    // A skin that fails to build also leaves the pointer null, so a caller expecting a refusal has
    // to check valid() to tell the two apart.
    if (made->editor->valid() && made->editor->controlCount() == 1)
        made->control = &made->editor->control(0);
    return made;
}

} // namespace

TEST(FamilyFactory, EachKeywordMakesItsControlWhenItsArgumentsHold)
{
    // Many refused rows spoil one argument of an accepted one. Limits belong to the keyword: 0 is
    // refused for KPotDot but taken by KPotLine, and "Mode 2 1" suits KHlRadio but not KImgRadio.
    const struct
    {
        const char* line;
        const std::type_info* type; // null: no control
    } cases[] = {
        {"KPotDot Amount glow 11 white", &typeid(KPotDot)},
        {"kpotdot AMOUNT glow 11 white", &typeid(KPotDot)}, // keyword and parameter ignore case
        {"KPotDot Amount Glow 11 white", nullptr},          // resource names do not
        {"KPotDot Amount font 11 white", nullptr},          // a font is no colour
        {"KPotDot Amount glow 0 white", nullptr},
        {"KPotDot Amount glow -1 white", nullptr},
        {"KPotDot Amount glow nan white", nullptr},
        {"KPotDot Volume glow 11 white", nullptr},
        {"KBgPotDot Amount strip 3 white", &typeid(KBgPotDot)},
        {"KBgPotDot Amount glow 3 white", nullptr},
        {"KBgPotDot Amount strip 0 white", nullptr},
        {"KPotLine Amount glow 0 white", &typeid(KPotLine)}, // a length of 0 is fine
        {"KImgPot Amount strip", &typeid(KImgPot)},
        {"KImgPot Amount Null", nullptr},
        {"KValue Freq font", &typeid(KValue)},
        {"KValue Freq white", nullptr},
        {"KBgValue Freq strip font", &typeid(KBgValue)},
        {"KLabel Left \"two words\" font 0", &typeid(KLabel)},
        {"KLabel Left text Null 0", nullptr},
        {"KTextPeak Peak Reset font loud", &typeid(KTextPeak)},
        {"KTextPeak Level Reset font loud", nullptr},
        {"KTextPeak Peak reset font loud", nullptr}, // command names are exact
        {"KTextPeak Peak Reset font null", nullptr},
        {"KHlSwitch Enable 1 1 5 5 red green glow", &typeid(KHlSwitch)},
        {"KHlSwitch Enable 1 1 5 5 red green Null", nullptr},
        {"KImgSwitch Enable strip", &typeid(KImgSwitch)},
        {"KHlRadio Mode 2 1 0 0 5 5 red green glow", &typeid(KHlRadio)},
        {"KImgRadio Mode 1 1 strip", &typeid(KImgRadio)},
        {"KImgRadio Mode 2 1 strip", nullptr},
        {"KImgRadio Mode -1 1 strip", nullptr},
        {"KImgButton Trigger strip", &typeid(KImgButton)},
        {"KImgCommand Reset strip", &typeid(KImgCommand)},
        {"KImgCommand Nothing strip", nullptr},
        {"KUrl \"https://zindra.example.org/\"", &typeid(KUrl)},
        {"KImgUrl strip https://zindra.example.org/", &typeid(KImgUrl)},
        {"KImgUrl Null https://zindra.example.org/", nullptr},
        {"KPageSelHlt 1 glow", &typeid(KPageSelHlt)},
        {"KPageSelHlt 0 glow", nullptr},
        {"KImgPageSel strip 2", &typeid(KImgPageSel)},
        {"KImgPageSel strip 0", nullptr},
        {"KImg strip", &typeid(KImg)},
        {"KImg Null", nullptr},
        {"KSwitch Enable", nullptr}, // the bases have no keyword
        {"KPot Amount", nullptr},
    };
    for (const auto& c : cases)
    {
        const auto made = make(c.line);
        // Shows that a refused line costs only its control: the rest of the skin still opens.
        ASSERT_TRUE(made->editor->valid());
        if (c.type == nullptr)
        {
            EXPECT_EQ(made->control, nullptr) << c.line;
            continue;
        }
        ASSERT_NE(made->control, nullptr) << c.line;
        // typeid compares the exact dynamic class, so a subclass would not pass as its base, as it
        // would with dynamic_cast.
        EXPECT_EQ(typeid(*made->control), *c.type) << c.line;
        EXPECT_STREQ(made->control->getTypeName(), KEditorControl::kTypeName) << c.line;

        // Without its last argument the line makes nothing.
        const std::string line = c.line;
        // Cuts at the last space: "KImg strip" becomes "KImg". This works for quoted last
        // arguments only while they contain no space.
        const auto shorter = make(line.substr(0, line.rfind(' ')));
        EXPECT_EQ(shorter->control, nullptr) << line.substr(0, line.rfind(' '));
    }
}

TEST(FamilyFactory, ControlsKeepTheirOwnCopiesOfTexts)
{
    const auto link = make("KUrl \"https://zindra.example.org/\"");
    ASSERT_NE(link->control, nullptr);
    EXPECT_STREQ(static_cast<KUrl*>(link->control)->getUrl(), "https://zindra.example.org/");
    const auto label = make("KLabel Right \"two words\" font 0");
    ASSERT_NE(label->control, nullptr);
    // The quotes group the two words into one argument and are not part of the stored text.
    EXPECT_STREQ(static_cast<KLabel*>(label->control)->getTemplate(), "two words");
    EXPECT_STREQ(static_cast<KLabel*>(label->control)->getText(), "two words");
}
