#include "skin/KImageResource.h"

#include "editor/KCanvas.h"
#include "editor/KDrawContext.h"
#include "xp/EmbeddedResource.h"

#include <climits>
#include <cstring>

namespace Kovra
{

const char KImageResource::kTypeName[] = "KImageResource";

KImageResource::KImageResource(const char* name, const char* fileName, int frameWidth,
                               int frameHeight, int frameCount)
    : KEditorResource(name), mFrameWidth(frameWidth), mFrameHeight(frameHeight),
      mFrameCount(frameCount)
{
    if (fileName != nullptr) std::strncpy(mFileName, fileName, kMaxNameLength);
}

void KImageResource::attach(KCanvas& canvas)
{
    if (mImage >= 1) return;
    KDrawContext* context = canvas.getContext();
    int64_t size = 0;
    const uint8_t* data = XP::findEmbeddedResource(mFileName, &size);
    if (context == nullptr || data == nullptr || size <= 0 || size > INT_MAX) return;
    mImage = context->createImageMem(0, data, static_cast<int>(size));
    if (mImage < 1)
    {
        mImage = 0;
        return;
    }
    context->imageSize(mImage, &mImageWidth, &mImageHeight);
    mColumns = mFrameWidth > 0 ? mImageWidth / mFrameWidth : 0;
    mRows = mFrameHeight > 0 ? mImageHeight / mFrameHeight : 0;
}

void KImageResource::detach(KCanvas& canvas)
{
    KDrawContext* context = canvas.getContext();
    if (context != nullptr && mImage > 0)
    {
        context->deleteImage(mImage);
        mImage = 0;
    }
}

bool KImageResource::isValid() const
{
    // Columns and rows are at most the image's side, so their product cannot
    // overflow. A grid without a single cell (possible only for a declared
    // count below 1) is not valid either: it has no frame to draw.
    return mImage > 0 && mImageWidth > 0 && mImageHeight > 0 && mFrameWidth > 0 &&
           mFrameHeight > 0 && mColumns > 0 && mRows > 0 &&
           static_cast<int64_t>(mColumns) * mRows >= mFrameCount;
}

bool KImageResource::frameSource(int frame, int64_t x, int64_t y, int64_t w, int64_t h,
                                 int src[4]) const
{
    if (!isValid()) return false;
    // Truncating division: a negative frame number names a cell left of or
    // above the image, which the drawing fills from the image's edge.
    const int64_t column = frame % mColumns;
    const int64_t row = frame / mColumns;
    const int64_t values[4] = {column * mFrameWidth + x, row * mFrameHeight + y, w, h};
    for (int i = 0; i < 4; ++i)
    {
        // A cell so far outside the image that its position is no int shows
        // nothing of it.
        if (values[i] < INT_MIN || values[i] > INT_MAX) return false;
        src[i] = static_cast<int>(values[i]);
    }
    return true;
}

void KImageResource::drawFrame(KCanvas& canvas, int x, int y, int frame) const
{
    int src[4];
    if (!frameSource(frame, 0, 0, mFrameWidth, mFrameHeight, src)) return;
    const int dst[2] = {x, y};
    canvas.drawImage(mImage, src, dst);
}

void KImageResource::drawFramePart(KCanvas& canvas, int frame, const int part[4],
                                   const int dst[2]) const
{
    int src[4];
    if (part == nullptr || dst == nullptr ||
        !frameSource(frame, part[0], part[1], part[2], part[3], src))
        return;
    canvas.drawImage(mImage, src, dst);
}

} // namespace Kovra
