#pragma once
// A small X11 host for the view tests: its own connection to the server
// (DISPLAY; the tests skip without one), a top-level window to give the
// editor as its parent, pixel reads of any window, and pointer and key
// input through the XTEST extension, so events reach the editor's own
// connection the way a user's would.
//
// Like a real host it installs a process-wide error handler. The editor
// must never let an error through to it: every error it sees is counted.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

namespace X11Test
{

// Errors that reached the process-wide handler, from any connection.
inline int& hostErrors()
{
    static int count = 0;
    return count;
}

inline int countHostError(Display*, XErrorEvent*)
{
    ++hostErrors();
    return 0;
}

struct Pixel
{
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b; }
};

// The pixels of a window, read from the server.
class WindowPixels
{
public:
    WindowPixels(Display* display, Window window, int width, int height)
        : mImage(XGetImage(display, window, 0, 0, unsigned(width), unsigned(height), AllPlanes,
                           ZPixmap))
    {
    }
    ~WindowPixels()
    {
        if (mImage != nullptr) XDestroyImage(mImage);
    }
    WindowPixels(const WindowPixels&) = delete;
    WindowPixels& operator=(const WindowPixels&) = delete;

    bool valid() const { return mImage != nullptr; }
    // 8-bit components from a true-colour pixel of any mask layout.
    Pixel at(int x, int y) const
    {
        const unsigned long p = XGetPixel(mImage, x, y);
        return Pixel{component(p, mImage->red_mask), component(p, mImage->green_mask),
                     component(p, mImage->blue_mask)};
    }

    // A colour as a window of this depth can show it: each component keeps
    // the top bits its mask has room for.
    Pixel asShown(uint8_t r, uint8_t g, uint8_t b) const
    {
        return Pixel{reduce(r, mImage->red_mask), reduce(g, mImage->green_mask),
                     reduce(b, mImage->blue_mask)};
    }

private:
    static int bitsOf(unsigned long mask)
    {
        int bits = 0;
        for (; mask != 0; mask >>= 1)
            bits += int(mask & 1);
        return bits;
    }
    static uint8_t reduce(uint8_t value, unsigned long mask)
    {
        const int bits = bitsOf(mask);
        if (bits >= 8 || bits == 0) return bits == 0 ? 0 : value;
        const unsigned long top = value >> (8 - bits);
        return uint8_t(top * 255 / ((1ul << bits) - 1));
    }
    static uint8_t component(unsigned long pixel, unsigned long mask)
    {
        if (mask == 0) return 0;
        int shift = 0;
        while (((mask >> shift) & 1) == 0)
            ++shift;
        const unsigned long max = mask >> shift;
        return uint8_t(((pixel & mask) >> shift) * 255 / max);
    }

    XImage* mImage;
};

// An X server regenerates itself when its last client leaves and drops the
// connections that arrive meanwhile; a test program that starts just as
// another one ends may meet that moment, so opening is retried for a while.
inline Display* openDisplayPatiently()
{
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == 0) return nullptr;
    for (int attempt = 0; attempt < 40; ++attempt)
    {
        if (Display* display = XOpenDisplay(nullptr)) return display;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return nullptr;
}

class Host
{
public:
    // One connection for the whole test program, so that the server never
    // sees its last client go between two tests.
    static Host& shared()
    {
        static Host host;
        return host;
    }

    Host() : mDisplay(openDisplayPatiently())
    {
        if (mDisplay == nullptr) return;
        XSetErrorHandler(&countHostError);
        int event = 0, error = 0, major = 0, minor = 0;
        mHasXTest = XTestQueryExtension(mDisplay, &event, &error, &major, &minor) != 0;
    }
    ~Host()
    {
        if (mDisplay == nullptr) return;
        destroyWindows();
        XCloseDisplay(mDisplay);
    }

    // Destroys every window made here.
    void destroyWindows()
    {
        for (Window w : mWindows)
            XDestroyWindow(mDisplay, w);
        mWindows.clear();
        XSync(mDisplay, False);
    }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    bool valid() const { return mDisplay != nullptr && mHasXTest; }
    Display* display() const { return mDisplay; }

    // A mapped top-level window at the screen's top-left corner.
    Window makeWindow(int width, int height)
    {
        XSetWindowAttributes attributes{};
        attributes.background_pixel = WhitePixel(mDisplay, DefaultScreen(mDisplay));
        attributes.override_redirect = True;
        Window w = XCreateWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, unsigned(width),
                                 unsigned(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWBackPixel | CWOverrideRedirect, &attributes);
        XMapWindow(mDisplay, w);
        XSync(mDisplay, False);
        mWindows.push_back(w);
        return w;
    }

    // Destroys one of our windows, with everything inside it.
    void destroyWindow(Window w)
    {
        XDestroyWindow(mDisplay, w);
        XSync(mDisplay, False);
        std::erase(mWindows, w);
    }

    std::vector<Window> children(Window parent)
    {
        Window root = 0, up = 0;
        Window* list = nullptr;
        unsigned int count = 0;
        std::vector<Window> out;
        if (XQueryTree(mDisplay, parent, &root, &up, &list, &count) != 0)
            out.assign(list, list + count);
        if (list != nullptr) XFree(list);
        return out;
    }

    XWindowAttributes attributes(Window w)
    {
        XWindowAttributes a{};
        XGetWindowAttributes(mDisplay, w, &a);
        return a;
    }

    // Moves the pointer to (x, y) inside `w`.
    void moveTo(Window w, int x, int y)
    {
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates(mDisplay, w, DefaultRootWindow(mDisplay), x, y, &rootX, &rootY,
                              &child);
        XTestFakeMotionEvent(mDisplay, -1, rootX, rootY, CurrentTime);
        XSync(mDisplay, False);
    }
    // Moves the pointer out of every test window; nothing without a display
    // (tests that skipped still tidy up in their tear-down).
    void moveOut()
    {
        if (valid()) moveTo(DefaultRootWindow(mDisplay), 1200, 1000);
    }

    void button(bool down, unsigned int which = 1)
    {
        XTestFakeButtonEvent(mDisplay, which, down ? True : False, CurrentTime);
        XSync(mDisplay, False);
    }
    void key(KeySym symbol, bool down)
    {
        XTestFakeKeyEvent(mDisplay, XKeysymToKeycode(mDisplay, symbol), down ? True : False,
                          CurrentTime);
        XSync(mDisplay, False);
    }
    void click(Window w, int x, int y)
    {
        moveTo(w, x, y);
        button(true);
        button(false);
    }

private:
    Display* mDisplay;
    bool mHasXTest = false;
    std::vector<Window> mWindows;
};

// Calls `idle` every `period` until `done` answers true or `timeout` has
// gone by; answers whether it did.
inline bool pumpUntil(const std::function<void()>& idle, const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::milliseconds(3000),
                      std::chrono::milliseconds period = std::chrono::milliseconds(2))
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        idle();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(period);
    }
}

} // namespace X11Test
