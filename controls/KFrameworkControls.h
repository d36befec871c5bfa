#pragma once
// The framework's control types: one row of the factory table
// (skin/KControlFactory.h) per control type of the families in this folder.
// A skin builder reads control lines with this table; a product puts the
// rows of its own types in front of it.
//
// The keywords (argument kinds in KFrameworkControls.cpp; each control's
// header says what it does):
//   dials       KPotDot KBgPotDot KPotLine KImgPot
//   fields      KValue KBgValue KLabel KTextPeak
//   switches    KHlSwitch KImgSwitch KHlRadio KImgRadio KImgButton
//   commands    KImgCommand command image
//               KImgCommandLabel command image font text (a ${Name}
//               template drawn over the image, following the effect)
//   links       KUrl KImgUrl
//   pages       KPageSelHlt KImgPageSel KImg
//   meters      KBarFracMeter KImgFracMeter KImgMeter KImgPeak KSlide
//   waves       KWave KZoomWave
//   menus       KMenu command font panel mark "first|..." "second|..."
//               (an overlay: hidden until the command opens it, inside the
//               editor, two columns of entries; see KMenu.h)

namespace Kovra
{

struct KControlType;

// The framework's control types, ended by a row with a null keyword.
const KControlType* frameworkControlTypes();

} // namespace Kovra
