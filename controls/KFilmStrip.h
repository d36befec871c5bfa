#pragma once
// The image controls' common shape: the control shows one frame of a
// film-strip image (frames side by side, skin/KImageResource), the frame
// its getFrame() picks from its state, and repaints when that frame differs
// from the one it painted last (or when the base asks, for its own reasons).
//
//   class KImgSwitch : public KFilmStrip<KSwitch>
//   {
//       ...
//       int getFrame() override; // from the switch's state
//   };
//
// Base is the control family's base (KSwitch, KPot, KMeter, ...); its own
// constructor arguments follow the image.

#include "skin/KImageResource.h"

#include <cstdint>
#include <utility>

namespace Kovra
{

class KCanvas;

template <class Base> class KFilmStrip : public Base
{
public:
    template <class... BaseArgs>
    explicit KFilmStrip(const KImageResource* image, BaseArgs&&... baseArgs)
        : Base(std::forward<BaseArgs>(baseArgs)...), mImage(image)
    {
    }

    // The 0-based frame the control's state shows.
    virtual int getFrame() = 0;

    bool needsDraw() override { return Base::needsDraw() || getFrame() != mLastFrame; }

    // Draws the frame at the control's origin; without an image only
    // remembers it.
    void paint(KCanvas& canvas) override
    {
        const int frame = getFrame();
        if (mImage != nullptr) mImage->drawFrame(canvas, 0, 0, frame);
        mLastFrame = frame;
    }

protected:
    const KImageResource* mImage;
    int32_t mLastFrame = -1;
};

} // namespace Kovra
