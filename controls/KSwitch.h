#pragma once
// Switches: an on/off parameter (on at a normalised 0.5 and above) toggled
// by a press.
//
// KSwitch holds the behaviour. The press flips the parameter, or writes its
// default when control is held, inside a host edit gesture that stays open
// until the release. The drawn forms only paint:
//   KHlSwitch   the "Hl" marker (dot when on, cross when off) and a
//               translucent highlight while pressed;
//   KImgSwitch  a film-strip frame: 2 frames (off, on), 3 (off, on,
//               pressed) or 4 (off, on, off pressed, on pressed).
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

class KSwitch : public KEditorControl
{
public:
    KSwitch(const KControlPlacement& placement, int paramIndex);

    int getCursor(int x, int y) override;
    bool onMouseDown(bool shift, bool control, int x, int y) override;
    bool onMouseUp(bool shift, bool control, int x, int y) override;
    // A press that will not see its release ends as a release would.
    void cancelDrag() override;

    // The switch shows on: the snapped value is at least 0.5.
    bool isOn() const;
    bool isPressed() const { return mPressed; }
    int getParamIndex() const { return mParamIndex; }

protected:
    int32_t mParamIndex;
    bool mPressed = false;
};

// "KHlSwitch param x y w h off on highlight": the marker in the box
// (x, y, w, h) of the control.
class KHlSwitch : public KHlMarked<KSwitch>
{
public:
    KHlSwitch(const KControlPlacement& placement, int paramIndex, int markerX, int markerY,
              int markerW, int markerH, const uint8_t* off, const uint8_t* on,
              const uint8_t* highlight);
    static KEditorControl* create(const KControlPlacement& placement, const KControlArgs& args);

    // The state, not the value: bound to a continuous parameter the switch
    // would otherwise repaint on every frame between 0 and 1.
    bool markerOn() const override { return isOn(); }
};

// "KImgSwitch param image".
class KImgSwitch : public KFilmStrip<KSwitch>
{
public:
    KImgSwitch(const KControlPlacement& placement, int paramIndex, KImageResource* image);
    static KEditorControl* create(const KControlPlacement& placement, const KControlArgs& args);

    int getFrame() override;
};

// The film-strip frame of a two-state control: `state` (0 off, 1 on) when
// not pressed; pressed, frame 2 of a 3-frame strip, frame state + 2 of a
// 4-frame strip, otherwise `state`. Held to the frames the strip has.
int twoStateFrame(int state, bool pressed, int frameCount);

} // namespace Kovra
