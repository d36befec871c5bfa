#pragma once
// The editor of the CLAP plug-ins: the editor host of the LV2 and CLAP
// formats (editorhost/) with what is CLAP's own. Its edits become the
// plug-in's values and gesture events for the host; the host's values are
// taken in on the host's timer (timer-support), which also draws. The window
// is an X11 child of the host's window (set_parent), fixed at the editor's
// size. The editor shows the plug-in's own engine (pitch graph, held notes).
//
// Threads: every entry runs on the main thread.

#include "clap/ClapAbi.h"
#include "clap/ZindraClapPlugin.h"
#include "editorhost/ZindraEditorHost.h"

#include <memory>

namespace Kovra::Clap
{

// The extension records (the GUI lives in the same module).
const void* guiExtension();
const void* timerExtension();

class ZindraClapGui final : public ZindraEditorHost::Sink
{
public:
    static constexpr uint32_t kTimerPeriodMs = 30;

    // Null when the editor cannot be built.
    static std::unique_ptr<ZindraClapGui> create(ZindraClapPlugin& plugin);
    ~ZindraClapGui();
    ZindraClapGui(const ZindraClapGui&) = delete;
    ZindraClapGui& operator=(const ZindraClapGui&) = delete;

    uint32_t width() const { return uint32_t(mEditor->width()); }
    uint32_t height() const { return uint32_t(mEditor->height()); }
    bool setParent(const Window* window);
    bool isOpen() const { return mEditor->isOpen(); }
    void onTimer();

private:
    explicit ZindraClapGui(ZindraClapPlugin& plugin) : mPlugin(plugin) {}
    void beginGesture(int c) override { mPlugin.editFromGui(kEventParamGestureBegin, Id(c), 0); }
    void sendValue(int c, double v) override { mPlugin.editFromGui(kEventParamValue, Id(c), v); }
    void endGesture(int c) override { mPlugin.editFromGui(kEventParamGestureEnd, Id(c), 0); }

    ZindraClapPlugin& mPlugin;
    std::unique_ptr<ZindraEditorHost> mEditor;
    Id mTimer = kInvalidId;
    bool mTimerRegistered = false;
};

} // namespace Kovra::Clap
