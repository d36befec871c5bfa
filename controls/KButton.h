#pragma once
// Buttons: a momentary contact. The parameter is 1 while the button is held
// and 0 after the release. A button opens no host edit gesture: each
// transition sends the host the old value, then the new one.
//
// KImgButton draws a film-strip frame from the stored value and the pressed
// state: with 2 frames (up, down) frame 1 shows while pressed or while the
// value is on; with 3 or more frames 2 shows while pressed, 1 while the value
// is on, 0 otherwise.
//
// Threads: editor thread only.

#include "controls/KFilmStrip.h"
#include "skin/KEditorControl.h"

#include <cstdint>

namespace Kovra
{

class KControlArgs;
class KImageResource;

class KButton : public KEditorControl
{
public:
    KButton(const KControlPlacement& placement, int paramIndex);

    int getCursor(int x, int y) override;
    bool onMouseDown(bool shift, bool control, int x, int y) override;
    bool onMouseUp(bool shift, bool control, int x, int y) override;
    void cancelDrag() override;

    bool isPressed() const { return mPressed; }

protected:
    // Reports the old value, writes the new one (which reports it too).
    void moveTo(double normalised);

    int32_t mParamIndex;
    bool mPressed = false;
};

// "KImgButton param image".
class KImgButton : public KFilmStrip<KButton>
{
public:
    KImgButton(const KControlPlacement& placement, int paramIndex, KImageResource* image);
    static KEditorControl* create(const KControlPlacement& placement, const KControlArgs& args);

    int getFrame() override;
};

} // namespace Kovra
