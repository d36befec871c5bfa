#pragma once
// The object the host talks to for the plug-in's window: size query, open,
// close and idle. It owns the skin and the window, and throttles the redraw
// requests the effect sends while audio runs.
//
// Threads: refresh() may be called from any thread (the audio thread after a
// block, the parameter thread after a change): it reads the clock, compares,
// and either passes the request to the skin (which only sets an atomic flag)
// or marks it pending, all wait-free. Everything else runs on the host's GUI
// thread.

#include "framework/KEffectEditor.h"

#include <atomic>
#include <cstdint>

namespace Kovra
{

class KEditorSkin;
class KEditorWindow;
class KEffect;

class KEditor : public KEffectEditor
{
public:
    // Low 32 bits of a monotonic clock in nanoseconds.
    using ClockFunction = uint32_t (*)();
    static uint32_t monotonicNow();

    // Takes ownership of the skin and makes the window for it.
    KEditor(KEffect* owner, KEditorSkin* skin);
    // Tears the window down, then deletes the skin.
    ~KEditor() override;

    // The editor's size: top 0, left 0, bottom = height, right = width.
    bool getRect(ERect** rect) override;
    // Opens the window in the host's parent window and tells the effect.
    bool open(void* parent) override;
    void close() override;
    bool isOpen() override { return systemWindow != nullptr; }
    // Repeats a refresh the throttle held back, then lets the window handle
    // its events and draw the frame that was asked for.
    void idle() override;

    KEffect* getKEffect();
    // The throttled redraw request: passed on when at least the skin's
    // throttle value (compared in nanoseconds) has gone by since the last one
    // passed on, otherwise kept pending for the next idle().
    void refresh() override;
    // The skin's overlay bound to the command, opened while the window is.
    bool openMenu(int commandId) override;

    // Opens without a host window or view (tests, snapshots).
    bool openHeadless();

    KEditorSkin* getSkin() const { return mSkin; }
    KEditorWindow* getWindow() const { return mWindow; }
    bool isRefreshPending() const { return mRefreshPending.load(); }
    // Replaces the throttle's clock (tests).
    void setClock(ClockFunction clock) { mClock = clock != nullptr ? clock : &monotonicNow; }

private:
    KEditorSkin* mSkin;
    KEditorWindow* mWindow;
    ERect mRect{};
    std::atomic<bool> mRefreshPending{false};
    std::atomic<uint32_t> mLastRefreshTime{0};
    ClockFunction mClock = &monotonicNow;
};

} // namespace Kovra
