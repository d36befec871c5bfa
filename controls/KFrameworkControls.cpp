/*
 * Maps control type names to the functions that build them. Each row holds a name, the kinds of
 * its arguments in order, and a create function that reads them by position: "command image font
 * text" for KImgCommandLabel matches command(0), image(1), font(2) and text(3) in its create().
 * The string and the create function therefore have to change together, since reordering the kinds
 * in one alone would leave the indices pointing at the wrong arguments. Base classes such as
 * KButton and KCommand have no row, only drawn controls built on them.
 */
#include "controls/KFrameworkControls.h"

#include "controls/KButton.h"
#include "controls/KCommand.h"
#include "controls/KImg.h"
#include "controls/KLabel.h"
#include "controls/KMenu.h"
#include "controls/KMeter.h"
#include "controls/KPageSel.h"
#include "controls/KPot.h"
#include "controls/KRadio.h"
#include "controls/KSlide.h"
#include "controls/KSwitch.h"
#include "controls/KTextPeak.h"
#include "controls/KUrl.h"
#include "controls/KValue.h"
#include "controls/KWave.h"
#include "skin/KControlFactory.h"

namespace Kovra
{

namespace
{

// Each control family adds its rows here.
const KControlType kFrameworkTypes[] = {
    // Dials.
    {"KPotDot", "param colour number colour", &KPotDot::create},
    {"KBgPotDot", "param image number colour", &KBgPotDot::create},
    {"KPotLine", "param colour number colour", &KPotLine::create},
    {"KImgPot", "param image", &KImgPot::create},
    // Value and label fields.
    {"KValue", "param font", &KValue::create},
    {"KBgValue", "param image font", &KBgValue::create},
    {"KLabel", "align text font int", &KLabel::create},
    {"KTextPeak", "value command font font", &KTextPeak::create},
    // Switches, radio buttons, buttons, commands and links.
    {"KHlSwitch", "param int int int int colour colour colour", &KHlSwitch::create},
    {"KImgSwitch", "param image", &KImgSwitch::create},
    {"KHlRadio", "param int int int int int int colour colour colour", &KHlRadio::create},
    {"KImgRadio", "param int int image", &KImgRadio::create},
    {"KImgButton", "param image", &KImgButton::create},
    {"KImgCommand", "command image", &KImgCommand::create},
    {"KImgCommandLabel", "command image font text", &KImgCommandLabel::create},
    {"KUrl", "text", &KUrl::create},
    {"KImgUrl", "image text", &KImgUrl::create},
    // Menus (overlays opened by a command).
    {"KMenu", "command font colour colour text text", &KMenu::create},
    // Page selectors and images.
    {"KPageSelHlt", "int colour", &KPageSelHlt::create},
    {"KImgPageSel", "image int", &KImgPageSel::create},
    {"KImg", "image", &KImg::create},
    // Meters and the slider.
    {"KBarFracMeter", "value orient colour", &KBarFracMeter::create},
    {"KImgFracMeter", "value image", &KImgFracMeter::create},
    {"KImgMeter", "intvalue number number image", &KImgMeter::create},
    {"KImgPeak", "value command image", &KImgPeak::create},
    {"KSlide", "param image colour int int int int", &KSlide::create},
    // Waveform views.
    {"KWave", "history value? value? colour colour colour", &KWave::create},
    {"KZoomWave", "history value? value? colour colour colour colour colour colour font",
     &KZoomWave::create},
    {nullptr, nullptr, nullptr},
};

} // namespace

// Hands out the table as a bare pointer without a count, so the closing row of nulls is what marks
// its end, and a new row has to go above it. The array is static; the caller must not free it.
const KControlType* frameworkControlTypes()
{
    return kFrameworkTypes;
}

} // namespace Kovra
