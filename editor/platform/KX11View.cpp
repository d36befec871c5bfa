#include "editor/platform/KX11View.h"

#include "editor/KOffscreenImage.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <cairo.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace Kovra
{

namespace
{

// What the view listens to. Keys are left to the host (not selected, so
// they reach its windows); button 1 alone is used.
constexpr long kEventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            EnterWindowMask | LeaveWindowMask | StructureNotifyMask;

constexpr unsigned int kFontShapes[KX11View::kShapeCount] = {XC_left_ptr, XC_hand2, XC_xterm};

// Pixel layout of cairo's ARGB32 in memory, as an X image byte order.
int nativeByteOrder()
{
    return std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
}

// An 8-bit colour component placed into the bits of a visual's mask.
unsigned long component(unsigned int value, unsigned long mask)
{
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const unsigned long scaled =
        bits >= 8 ? (unsigned long)value << (bits - 8) : value >> (8 - bits);
    return (scaled << shift) & mask;
}

} // namespace

KViewFactory x11ViewFactory()
{
    return &KX11View::create;
}

KEditorView* KX11View::create(KEditorWindow& window, void* parent, int width, int height)
{
    if (parent == nullptr || width < 1 || height < 1) return nullptr;
    auto* view = new KX11View(window, width, height);
    if (!view->build(static_cast<unsigned long>(reinterpret_cast<uintptr_t>(parent))))
    {
        delete view;
        return nullptr;
    }
    return view;
}

KX11View::KX11View(KEditorWindow& window, int width, int height)
    : mWindow(window), mWidth(width), mHeight(height)
{
}

KX11View::Shape KX11View::shapeForCode(int code)
{
    switch (code)
    {
    case 2:
        return kShapeHand;
    case 3:
        return kShapeText;
    default:
        return kShapeArrow;
    }
}

bool KX11View::chooseVisual(int screen)
{
    Display* display = mConnection.get();
    Visual* fallback = DefaultVisual(display, screen);
    XVisualInfo wanted{};
    wanted.visualid = XVisualIDFromVisual(fallback);
    int count = 0;
    XVisualInfo* found = XGetVisualInfo(display, VisualIDMask, &wanted, &count);
    XVisualInfo info{};
    bool usable =
        found != nullptr && count > 0 && found->c_class == TrueColor && found->depth >= 15;
    if (usable) info = *found;
    if (found != nullptr) XFree(found);
    // A server whose default visual is not true colour may still offer one.
    for (int depth : {24, 32, 16, 15})
    {
        if (usable) break;
        usable = XMatchVisualInfo(display, screen, depth, TrueColor, &info) != 0;
    }
    if (!usable) return false;
    mVisual = info.visual;
    mDepth = info.depth;
    mMasks[0] = info.red_mask;
    mMasks[1] = info.green_mask;
    mMasks[2] = info.blue_mask;
    if (info.visual != fallback)
        mColormap = XCreateColormap(display, RootWindow(display, screen), info.visual, AllocNone);
    return true;
}

bool KX11View::build(unsigned long parent)
{
    Display* display = mConnection.get();
    if (display == nullptr) return false;

    // A parent that does not exist answers with an error: the attributes
    // call fails (the error itself stays on this connection).
    XWindowAttributes parentAttributes{};
    if (XGetWindowAttributes(display, parent, &parentAttributes) == 0) return false;
    const int screen = XScreenNumberOfScreen(parentAttributes.screen);
    if (!chooseVisual(screen)) return false;
    Visual* visual = static_cast<Visual*>(mVisual);

    // Our own visual and colormap, given explicitly, so that the child works
    // whatever the depth of the host's window.
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(display, screen);
    attributes.border_pixel = 0;
    attributes.colormap = mColormap != 0 ? mColormap : DefaultColormap(display, screen);
    attributes.event_mask = kEventMask;
    attributes.bit_gravity = NorthWestGravity;
    mXWindow = XCreateWindow(
        display, parent, 0, 0, unsigned(mWidth), unsigned(mHeight), 0, mDepth, InputOutput, visual,
        CWBackPixel | CWBorderPixel | CWColormap | CWEventMask | CWBitGravity, &attributes);
    if (mXWindow == 0) return false;
    mGc = XCreateGC(display, mXWindow, 0, nullptr);

    // Frames copy straight from cairo's pixels when the visual stores them
    // the same way (32 bits a pixel, 8 bits per colour); otherwise each frame
    // is converted pixel by pixel into an image of the visual's own layout.
    mImage = XCreateImage(display, visual, unsigned(mDepth), ZPixmap, 0, nullptr, unsigned(mWidth),
                          unsigned(mHeight), 32, 0);
    if (mImage == nullptr) return false;
    mDirect = mImage->bits_per_pixel == 32 && mMasks[0] == 0xff0000 && mMasks[1] == 0xff00 &&
              mMasks[2] == 0xff;
    if (mDirect)
    {
        mImage->byte_order = nativeByteOrder();
    }
    else
    {
        mImage->data =
            static_cast<char*>(std::calloc(size_t(mImage->bytes_per_line) * size_t(mHeight), 1));
        if (mImage->data == nullptr) return false;
    }

    XMapWindow(display, mXWindow);
    // Everything above is answered before the view is used; a parent that
    // vanished meanwhile or a refused request fails the open.
    mConnection.sync();
    return mConnection.getErrorCount() == 0;
}

KX11View::~KX11View()
{
    Display* display = mConnection.get();
    if (display == nullptr) return;
    if (mXWindow != 0)
    {
        // A host that destroyed its window took ours with it: the server said
        // so with a DestroyNotify, possibly still waiting in the queue.
        mConnection.sync();
        XEvent event;
        while (XCheckTypedWindowEvent(display, mXWindow, DestroyNotify, &event))
            mWindowGone = true;
        if (!mWindowGone) XDestroyWindow(display, mXWindow);
    }
    for (unsigned long cursor : mCursors)
        if (cursor != 0) XFreeCursor(display, cursor);
    if (mGc != nullptr) XFreeGC(display, mGc);
    if (mImage != nullptr)
    {
        // A direct image only borrows the frame's pixels.
        if (mDirect) mImage->data = nullptr;
        XDestroyImage(mImage);
    }
    if (mColormap != 0) XFreeColormap(display, mColormap);
    XSync(display, False);
}

void KX11View::processEvents()
{
    Display* display = mConnection.get();
    while (XPending(display) > 0)
    {
        XEvent event;
        XNextEvent(display, &event);
        handle(event);
    }
}

void KX11View::handle(const XEvent& event)
{
    switch (event.type)
    {
    case ButtonPress:
    case ButtonRelease:
    {
        const XButtonEvent& button = event.xbutton;
        if (button.window != mXWindow || button.button != Button1) return;
        const bool shift = (button.state & ShiftMask) != 0;
        const bool control = (button.state & ControlMask) != 0;
        if (event.type == ButtonPress)
            mWindow.mouseDown(button.x, button.y, shift, control);
        else
            mWindow.mouseUp(button.x, button.y, shift, control);
        return;
    }
    case MotionNotify:
    {
        const XMotionEvent& motion = event.xmotion;
        if (motion.window != mXWindow) return;
        mWindow.mouseMove(motion.x, motion.y, (motion.state & ShiftMask) != 0,
                          (motion.state & ControlMask) != 0);
        return;
    }
    case EnterNotify:
        if (event.xcrossing.window == mXWindow)
            mWindow.mouseEntered(event.xcrossing.x, event.xcrossing.y);
        return;
    case LeaveNotify:
        if (event.xcrossing.window != mXWindow) return;
        // A leave caused by a grab starting or ending (another client took
        // the pointer, or the window became unviewable mid-press) means the
        // release of a press under way will not come here. A release that
        // did come arrives before the leave, so nothing is cut short.
        if (event.xcrossing.mode == NotifyGrab || event.xcrossing.mode == NotifyUngrab)
            mWindow.pointerLost();
        mWindow.mouseExited();
        return;
    case Expose:
        // One frame for the last of a series of exposed rectangles.
        if (event.xexpose.window == mXWindow && event.xexpose.count == 0) mWindow.requestRedraw();
        return;
    case DestroyNotify:
        if (event.xdestroywindow.window != mXWindow) return;
        mWindowGone = true;
        mWindow.pointerLost();
        return;
    default:
        return;
    }
}

void KX11View::convertFrame(const unsigned char* pixels, int stride)
{
    for (int y = 0; y < mHeight; ++y)
    {
        const unsigned char* row = pixels + size_t(y) * size_t(stride);
        for (int x = 0; x < mWidth; ++x)
        {
            uint32_t argb;
            std::memcpy(&argb, row + 4 * x, 4);
            const unsigned long pixel = component((argb >> 16) & 0xff, mMasks[0]) |
                                        component((argb >> 8) & 0xff, mMasks[1]) |
                                        component(argb & 0xff, mMasks[2]);
            XPutPixel(mImage, x, y, pixel);
        }
    }
}

void KX11View::present(const KOffscreenImage& image)
{
    if (mWindowGone || mImage == nullptr) return;
    if (image.getWidth() != mWidth || image.getHeight() != mHeight) return;
    cairo_surface_t* surface = image.getSurface();
    auto* pixels = cairo_image_surface_get_data(surface);
    if (pixels == nullptr) return;
    const int stride = cairo_image_surface_get_stride(surface);
    Display* display = mConnection.get();
    if (mDirect)
    {
        mImage->data = reinterpret_cast<char*>(pixels);
        mImage->bytes_per_line = stride;
        XPutImage(display, mXWindow, mGc, mImage, 0, 0, 0, 0, unsigned(mWidth), unsigned(mHeight));
        mImage->data = nullptr;
    }
    else
    {
        convertFrame(pixels, stride);
        XPutImage(display, mXWindow, mGc, mImage, 0, 0, 0, 0, unsigned(mWidth), unsigned(mHeight));
    }
    XFlush(display);
    ++mPresents;
}

void KX11View::setCursor(int code)
{
    const Shape shape = shapeForCode(code);
    if (shape == mShape || mWindowGone) return;
    Display* display = mConnection.get();
    unsigned long& cursor = mCursors[shape];
    if (cursor == 0) cursor = XCreateFontCursor(display, kFontShapes[shape]);
    XDefineCursor(display, mXWindow, cursor);
    XFlush(display);
    mShape = shape;
    ++mShapeChanges;
}

} // namespace Kovra
