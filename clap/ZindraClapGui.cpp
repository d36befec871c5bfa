/*
 * Ties the host's GUI and timer calls to the one editor object the plug-in owns. Table entries
 * that act on the editor resolve the host's record to a plug-in and then to its editor, so before
 * a create or after a destroy they answer false or do nothing. createGui builds the editor,
 * setParent opens its window and registers the timer, and from then on each tick copies the
 * plug-in's values into the editor and lets it work.
 */
#include "clap/ZindraClapGui.h"

#include "clap/ZindraClapPlugin.h"

#include <cstring>

namespace Kovra::Clap
{

namespace
{

ZindraClapPlugin* self(const Plugin* plugin)
{
    return ZindraClapPlugin::from(plugin);
}

// Null both for a record that is not ours and for a plug-in without an editor, so callers need one
// test for the two cases.
ZindraClapGui* guiOf(const Plugin* plugin)
{
    auto* s = self(plugin);
    return s != nullptr ? s->gui() : nullptr;
}

bool isX11(const char* api)
{
    return api != nullptr && std::strcmp(api, kWindowApiX11) == 0;
}

// The entries are matched to PluginGui's members by position alone. Several share a signature, so
// two swapped lambdas would still compile.
const PluginGui kGui = {
    [](const Plugin* p, const char* api, bool floating)
    { return self(p) != nullptr && isX11(api) && !floating; },
    [](const Plugin* p, const char** api, bool* floating)
    {
        if (self(p) == nullptr) return false;
        if (api != nullptr) *api = kWindowApiX11;
        if (floating != nullptr) *floating = false;
        return true;
    },
    [](const Plugin* p, const char* api, bool floating)
    { return self(p) != nullptr && self(p)->createGui(api, floating); },
    [](const Plugin* p)
    {
        if (auto* s = self(p)) s->destroyGui();
    },
    // X11 hosts do not scale embedded windows; the editor keeps its pixels.
    [](const Plugin*, double) { return false; },
    [](const Plugin* p, uint32_t* width, uint32_t* height)
    {
        const ZindraClapGui* gui = guiOf(p);
        if (gui == nullptr || width == nullptr || height == nullptr) return false;
        *width = gui->width();
        *height = gui->height();
        return true;
    },
    [](const Plugin*) { return false; },
    // Fixed in both directions (hosts ask even when can_resize says no).
    [](const Plugin* p, GuiResizeHints* hints)
    {
        const ZindraClapGui* gui = guiOf(p);
        if (gui == nullptr || hints == nullptr) return false;
        *hints = GuiResizeHints{false, false, true, gui->width(), gui->height()};
        return true;
    },
    [](const Plugin* p, uint32_t* width, uint32_t* height)
    { return kGui.get_size(p, width, height); },
    [](const Plugin* p, uint32_t width, uint32_t height)
    {
        // Only the size the editor already has is accepted.
        const ZindraClapGui* gui = guiOf(p);
        return gui != nullptr && width == gui->width() && height == gui->height();
    },
    [](const Plugin* p, const Window* window)
    { return guiOf(p) != nullptr && guiOf(p)->setParent(window); },
    [](const Plugin*, const Window*) { return false; },
    [](const Plugin*, const char*) {},
    [](const Plugin* p) { return guiOf(p) != nullptr && guiOf(p)->isOpen(); },
    [](const Plugin* p) { return guiOf(p) != nullptr && guiOf(p)->isOpen(); },
};

const PluginTimerSupport kTimer = {[](const Plugin* p, Id)
                                   {
                                       if (auto* gui = guiOf(p)) gui->onTimer();
                                   }};

} // namespace

const void* guiExtension()
{
    return &kGui;
}

const void* timerExtension()
{
    return &kTimer;
}

bool ZindraClapPlugin::createGui(const char* api, bool floating)
{
    // One editor at a time: a second create is refused until destroyGui has run.
    if (mGui != nullptr || !isX11(api) || floating || !onMainThreadIfKnown()) return false;
    // The editor draws on the host's timer; without one it would never draw.
    if (mHostTimers == nullptr || mHostTimers->register_timer == nullptr ||
        mHostTimers->unregister_timer == nullptr)
        return false;
    mGui = ZindraClapGui::create(*this);
    return mGui != nullptr;
}

void ZindraClapPlugin::destroyGui()
{
    mGui.reset();
}

std::unique_ptr<ZindraClapGui> ZindraClapGui::create(ZindraClapPlugin& plugin)
{
    // The constructor is private, which rules out std::make_unique. The object must exist before
    // the editor host, which takes it as its sink.
    std::unique_ptr<ZindraClapGui> gui(new ZindraClapGui(plugin));
    gui->mEditor =
        ZindraEditorHost::create(ZindraFormat::kClap, *gui, &plugin.engine(), plugin.channels());
    return gui->mEditor != nullptr ? std::move(gui) : nullptr;
}

ZindraClapGui::~ZindraClapGui()
{
    // The editor reports to this object, so it goes first, while the object is still whole. The
    // timer is given back only if the host granted one.
    mEditor.reset();
    if (mTimerRegistered) mPlugin.hostTimers()->unregister_timer(mPlugin.host(), mTimer);
}

bool ZindraClapGui::setParent(const Window* window)
{
    if (window == nullptr || !isX11(window->api) || !mEditor->open(window->x11)) return false;
    // Not tested for null: createGui refuses to build an editor unless both timer functions are
    // there.
    const HostTimerSupport* timers = mPlugin.hostTimers();
    // A second set_parent keeps the timer already registered, so the destructor has just one to
    // give back.
    if (!mTimerRegistered)
        mTimerRegistered = timers->register_timer(mPlugin.host(), kTimerPeriodMs, &mTimer);
    return true;
}

void ZindraClapGui::onTimer()
{
    if (!mEditor->isOpen()) return;
    // The values the plug-in holds (the host's automation, a state load);
    // the editor host moves only what changed.
    for (int c = 0; c < ZindraControl::kNumControls; ++c)
        if (mEditor->carries(c)) mEditor->hostValue(c, mPlugin.value(Id(c)));
    mEditor->idle();
}

} // namespace Kovra::Clap
