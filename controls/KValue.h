#pragma once
// Value fields: a parameter's current display text with its unit, centred in
// the control (KValue), or over frame 0 of an image (KBgValue). The text is
// the effect's stored display text of the current program, renewed whenever
// the value is written by the host, a preset or a control, so the field shows
// exactly what the host shows. A field repaints when the snapped value moved
// by the repaint tolerance; value fields never take the mouse.
//
// Threads: editor thread only. The display text is read whole from the
// effect while another thread may renew it.

#include "framework/KEffectParameter.h"
#include "skin/KEditorControl.h"

#include <cstdint>

namespace Kovra
{

class KControlArgs;
class KFont;
class KImageResource;

// "KValue param font".
class KValue : public KEditorControl
{
public:
    // Bytes of the text a field shows: a display text, a space and a unit.
    static constexpr int kTextSize = KEffectParameter::kDisplayWithUnitSize;

    KValue(const KControlPlacement& placement, int paramIndex, const KFont* font);
    static KEditorControl* create(const KControlPlacement& placement, const KControlArgs& args);

    bool needsDraw() override;
    void paint(KCanvas& canvas) override;

    // The text the field shows now: the parameter's display text with unit.
    void getText(char* out, int outSize) const;
    int getParamIndex() const { return mParamIndex; }

protected:
    // Draws the text and remembers the snapped value it belongs to.
    void paintText(KCanvas& canvas);

    int32_t mParamIndex;
    const KFont* mFont;
    double mLastValue = 0.0;
};

// "KBgValue param image font": the same text over frame 0 of an image.
class KBgValue : public KValue
{
public:
    KBgValue(const KControlPlacement& placement, int paramIndex, KImageResource* image,
             const KFont* font);
    static KEditorControl* create(const KControlPlacement& placement, const KControlArgs& args);

    void paint(KCanvas& canvas) override;
    int getCursor(int x, int y) override;
    // Asks whether the parameter takes text entry; there is no text entry
    // here, so the answer changes nothing and the press is not taken.
    bool onMouseDown(bool shift, bool control, int x, int y) override;

protected:
    KImageResource* mImage;
};

} // namespace Kovra
