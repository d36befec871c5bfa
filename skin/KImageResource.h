#pragma once
// An image of the skin: an embedded PNG cut into a grid of equal frames,
// numbered row by row (frame f is in column f mod columns, row f div
// columns). The grid comes from the loaded image, not from the declared
// frame count; drawing does not check a frame number against that count.

#include "skin/KEditorResource.h"

#include <cstdint>

namespace Kovra
{

class KImageResource : public KEditorResource
{
public:
    static constexpr int kMaxNameLength = 63;

    // A file name longer than 63 characters is cut.
    KImageResource(const char* name, const char* fileName, int frameWidth, int frameHeight,
                   int frameCount);

    const char* getTypeName() const override { return kTypeName; }

    // Loads the image into the drawing context unless it is loaded already.
    // A missing resource, data that does not decode as PNG, or a canvas
    // without a context leaves the image unloaded (handle 0).
    void attach(KCanvas& canvas) override;
    // Deletes the image from the drawing context; the handle becomes 0.
    void detach(KCanvas& canvas) override;

    // The image is loaded and its grid holds every declared frame (and at
    // least one).
    bool isValid() const;
    // Copies frame `frame` whole to (x, y) of the canvas's region.
    void drawFrame(KCanvas& canvas, int x, int y, int frame) const;
    // Copies the rectangle `part` (x, y, w, h, relative to the frame's
    // top-left corner) of frame `frame` to `dst` (x, y) of the region.
    void drawFramePart(KCanvas& canvas, int frame, const int part[4], const int dst[2]) const;

    const char* getFileName() const { return mFileName; }
    int getImage() const { return mImage; }
    int getFrameWidth() const { return mFrameWidth; }
    int getFrameHeight() const { return mFrameHeight; }
    int getFrameCount() const { return mFrameCount; }
    int getImageWidth() const { return mImageWidth; }
    int getImageHeight() const { return mImageHeight; }
    int getColumns() const { return mColumns; }
    int getRows() const { return mRows; }

    static const char kTypeName[];

private:
    // The source rectangle (x, y, w, h) relative to frame `frame`'s top-left
    // corner, in image pixels; false when the image is not valid.
    bool frameSource(int frame, int64_t x, int64_t y, int64_t w, int64_t h, int src[4]) const;

    char mFileName[kMaxNameLength + 1] = {};
    int mImage = 0;
    int mFrameWidth;
    int mFrameHeight;
    int mFrameCount;
    int mImageWidth = 0;
    int mImageHeight = 0;
    int mColumns = 0;
    int mRows = 0;
};

} // namespace Kovra
