#pragma once
// What an editor window shows: the window owns the drawing objects and the
// platform view, and hands the content every drawing pass and every mouse
// event. The skin (skin/KEditorSkin) is the content of every editor the
// framework builds; the window knows it only through this interface, so the
// drawing layer depends on nothing above it.
//
// Threads: every operation runs on the GUI thread.

#include <cstdint>

namespace Kovra
{

class KCanvas;
class KEditorWindow;

class KEditorContent
{
public:
    virtual ~KEditorContent() = default;

    // The size the window's drawing objects are made with, in editor pixels.
    virtual int32_t getWidth() const = 0;
    virtual int32_t getHeight() const = 0;

    // The window this content asks for frames; set by the window that shows
    // it, cleared when that window goes.
    virtual void setWindow(KEditorWindow* window) = 0;
    virtual KEditorWindow* getWindow() const = 0;

    // Window side. onOpen() runs before the canvas exists, attach() after it
    // is made, detach() before it is destroyed.
    virtual void onOpen() = 0;
    virtual void attach(KCanvas& canvas) = 0;
    virtual void detach(KCanvas& canvas) = 0;
    // One drawing pass into the canvas.
    virtual void draw(KCanvas& canvas) = 0;

    // Mouse input in editor pixels (y down).
    virtual bool onMouseDown(bool shift, bool control, int x, int y) = 0;
    virtual bool onMouseUp(bool shift, bool control, int x, int y) = 0;
    virtual void onMouseMove(bool shift, bool control, int x, int y) = 0;
    // Cursor code (editor/KCursor.h) for the point.
    virtual int getCursor(int x, int y) = 0;
    // A press under way will not see its release (the window closes or
    // reopens, the pointer is taken away): end it now, with whatever the
    // press had begun (a host edit gesture).
    virtual void cancelCapture() = 0;
};

} // namespace Kovra
