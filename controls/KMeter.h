#pragma once
// Meters: controls that show a value the effect publishes (KEffectFeature)
// and follow it on every frame the editor draws. They have no mouse state.
//
//   KBarFracMeter  "KBarFracMeter value orient colour": a bar filled from
//                  one edge by the value held to 0 ... 1;
//   KImgFracMeter  "KImgFracMeter value image": the frame of a film strip
//                  that spreads 0 ... 1 over its frames, rounded down;
//   KImgMeter      "KImgMeter intvalue scale offset image": the frame
//                  nearest to value x scale + offset;
//   KImgPeak       "KImgPeak value command image": a two-frame clip light,
//                  lit from full scale (1.0) on; a press runs the command
//                  (for example a reset of the peak hold) and is not taken.
//
// Every frame number is worked out in doubles and held to the strip before
// it becomes an integer, so no published value (NaN and the infinities
// included) reaches an integer conversion out of range.
//
// Threads: editor thread only; the published values are read with
// readPublished (KPublishedValue.h).

#include "controls/KFilmStrip.h"
#include "skin/KEditorControl.h"

#include <cstdint>

namespace Kovra
{

class KControlArgs;
class KImageResource;

// The common base of the meters; adds nothing.
class KMeter : public KEditorControl
{
public:
    using KEditorControl::KEditorControl;
};

class KBarFracMeter : public KMeter
{
public:
    // The bar repaints only when its fraction moved by at least this much.
    static constexpr double kFractionTolerance = 0.0001;

    KBarFracMeter(const KControlPlacement& placement, const double* value, int orientation,
                  const uint8_t* barColour);
    static KEditorControl* create(const KControlPlacement& placement, const KControlArgs& args);

    // The bar has a type tag of its own.
    static const char kTypeName[];
    const char* getTypeName() const override { return kTypeName; }

    bool needsDraw() override;
    void paint(KCanvas& canvas) override;

    // The value held to [0, 1]; 0 without a value and for NaN.
    virtual double getFraction();

    int getOrientation() const { return mOrientation; }

private:
    const double* mValue;
    int32_t mOrientation;
    const uint8_t* mBarColour;
    double mLastFraction = 0.0;
};

class KImgFracMeter : public KFilmStrip<KMeter>
{
public:
    KImgFracMeter(const KControlPlacement& placement, const double* value,
                  const KImageResource* image);
    static KEditorControl* create(const KControlPlacement& placement, const KControlArgs& args);

    // The integer part of (frames - 1) x value, held to the strip: a value
    // just below 1 shows the last frame but one.
    int getFrame() override;

private:
    const double* mValue;
};

class KImgMeter : public KFilmStrip<KMeter>
{
public:
    KImgMeter(const KControlPlacement& placement, const int32_t* value, double scale, double offset,
              const KImageResource* image);
    // Refuses a scale that is not above 0.
    static KEditorControl* create(const KControlPlacement& placement, const KControlArgs& args);

    // The integer part of value x scale + offset + 0.5, held to the strip.
    int getFrame() override;

private:
    const int32_t* mValue;
    double mScale;
    double mOffset;
};

class KImgPeak : public KFilmStrip<KEditorControl>
{
public:
    // Levels below this amplitude (-120 dB) read as silence.
    static constexpr double kSilence = 1e-6;
    // Full scale: the level at which the light comes on.
    static constexpr double kFullScale = 1.0;

    KImgPeak(const KControlPlacement& placement, const double* value, int commandId,
             const KImageResource* image);
    static KEditorControl* create(const KControlPlacement& placement, const KControlArgs& args);

    int getCursor(int x, int y) override;
    bool onMouseDown(bool shift, bool control, int x, int y) override;

    // 1 while the level is at full scale or above, else 0.
    int getFrame() override;

private:
    const double* mValue;
    int32_t mCommandId;
};

} // namespace Kovra
