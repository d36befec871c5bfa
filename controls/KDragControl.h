#pragma once
// The press-drag-release gesture of a control that edits one parameter by
// dragging (the dials, the slider). A press opens one host edit gesture and
// captures the mouse; a control-press writes the parameter's default at once
// and ignores the moves that follow; the release, or a cancelled drag,
// closes the gesture. A press while a drag is still open (its release was
// lost) joins that drag instead of opening a second gesture. What a move
// does is the drawn control's business.
//
// Threads: editor thread only.

#include "skin/KEditorControl.h"

#include <cstdint>

namespace Kovra
{

class KDragControl : public KEditorControl
{
public:
    KDragControl(const KControlPlacement& placement, int paramIndex);

    bool onMouseUp(bool shift, bool control, int x, int y) override;
    void cancelDrag() override;

    int getParamIndex() const { return mParamIndex; }
    bool isDragging() const { return mDragging; }
    bool isTracking() const { return mTracking; }

protected:
    // Opens the drag at local (x, y); always captures.
    bool startDrag(bool control, int x, int y);

    int32_t mParamIndex;
    // Where the tracked drag started.
    int32_t mAnchorX = 0;
    int32_t mAnchorY = 0;
    bool mDragging = false;
    // Moves change the value (false after a control-press).
    bool mTracking = false;
};

} // namespace Kovra
