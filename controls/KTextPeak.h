#pragma once
// "KTextPeak value command font overFont": a published peak level, a linear
// amplitude, shown as "Peak: -3.5 dB" centred in the control, in the second
// font when the level is above full scale. A press runs the command (for
// example a reset of the peak hold) and is not taken.
//
// Threads: editor thread only; the published value is read atomically
// (readPublished) while the audio thread may change it.

#include "skin/KEditorControl.h"

#include <cstdint>

namespace Kovra
{

class KControlArgs;
class KFont;

class KTextPeak : public KEditorControl
{
public:
    // Levels below this amplitude (-120 dB) read as silence.
    static constexpr double kSilence = 1e-6;
    // Bytes of the whole text and of its number.
    static constexpr int kTextSize = 32;
    static constexpr int kNumberSize = 16;

    KTextPeak(const KControlPlacement& placement, const double* value, int commandId,
              const KFont* font, const KFont* overFont);
    static KEditorControl* create(const KControlPlacement& placement, const KControlArgs& args);

    bool needsDraw() override;
    void paint(KCanvas& canvas) override;
    int getCursor(int x, int y) override;
    bool onMouseDown(bool shift, bool control, int x, int y) override;

    // The level to show: 0 without a value, and for anything below kSilence
    // (NaN included).
    virtual double getLevel();

    // The text for an amplitude, and the font it is drawn in.
    static void formatText(char* out, int outSize, double level);
    const KFont* fontFor(double level) const;

private:
    const double* mValue;
    int32_t mCommandId;
    const KFont* mFont;
    const KFont* mOverFont;
    double mLastValue = 0.0;
};

} // namespace Kovra
