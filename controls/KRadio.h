#pragma once
// Radio buttons: each owns one equal slice of a parameter's range, and
// several bound to one parameter form a group. With last position L there
// are L + 1 slices; button p owns [p / (L + 1), (p + 1) / (L + 1)) (the last
// one also the top value 1) and writes the middle of its slice.
//
// KRadio holds the behaviour: the press writes the button's value, or the
// parameter's default when control is held, inside a host edit gesture that
// stays open until the release. The drawn forms only paint:
//   KHlRadio   the "Hl" marker and a translucent highlight while pressed;
//   KImgRadio  a film-strip frame, as the image switch.
//
// Threads: editor thread only.

#include "controls/KFilmStrip.h"
#include "controls/KHlMarker.h"
#include "skin/KEditorControl.h"

#include <cstdint>

namespace Kovra
{

class KControlArgs;
class KImageResource;

class KRadio : public KEditorControl
{
public:
    // A last position below 0 gives one slice, the whole range; the value a
    // button writes is held to the range, so a position beyond the last one
    // writes 1.
    KRadio(const KControlPlacement& placement, int paramIndex, int position, int lastPosition);

    int getCursor(int x, int y) override;
    bool onMouseDown(bool shift, bool control, int x, int y) override;
    bool onMouseUp(bool shift, bool control, int x, int y) override;
    // A press that will not see its release ends as a release would.
    void cancelDrag() override;

    // The snapped value lies in this button's slice.
    bool isSelected() const;
    bool isPressed() const { return mPressed; }
    int getParamIndex() const { return mParamIndex; }
    double getSetValue() const { return mSetValue; }
    double getLow() const { return mLow; }
    double getHigh() const { return mHigh; }

protected:
    int32_t mParamIndex;
    int32_t mPosition;
    int32_t mLastPosition;
    double mSetValue;
    double mLow;
    double mHigh;
    bool mPressed = false;
};

// "KHlRadio param position last x y w h off on highlight".
class KHlRadio : public KHlMarked<KRadio>
{
public:
    KHlRadio(const KControlPlacement& placement, int paramIndex, int position, int lastPosition,
             int markerX, int markerY, int markerW, int markerH, const uint8_t* off,
             const uint8_t* on, const uint8_t* highlight);
    static KEditorControl* create(const KControlPlacement& placement, const KControlArgs& args);

    bool markerOn() const override { return isSelected(); }
};

// "KImgRadio param position last image": refused unless
// 0 <= position <= last.
class KImgRadio : public KFilmStrip<KRadio>
{
public:
    KImgRadio(const KControlPlacement& placement, int paramIndex, int position, int lastPosition,
              KImageResource* image);
    static KEditorControl* create(const KControlPlacement& placement, const KControlArgs& args);

    int getFrame() override;
};

} // namespace Kovra
