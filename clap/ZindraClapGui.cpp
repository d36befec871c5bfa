#include "clap/ZindraClapGui.h"

#include "clap/ZindraClapPlugin.h"
#include "editor/KEditorWindow.h"
#include "editor/platform/KX11View.h"
#include "plugin/PluginEntry.h"
#include "plugin/Zindra.h"
#include "skin/KEditor.h"

#include <cstring>

namespace Kovra::Clap
{

namespace
{

// The GUI whose model is being created (the model's record has no user
// pointer yet); creation runs on the one main thread.
ZindraClapGui* gCreating = nullptr;

VstIntPtr modelCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float)
{
    if (opcode == audioMasterVersion) return kVstVersion;
    auto* gui = effect != nullptr && effect->user != nullptr
                    ? static_cast<ZindraClapGui*>(effect->user)
                    : gCreating;
    return gui != nullptr ? gui->fromEditor(opcode, index) : 0;
}

ZindraClapPlugin* self(const Plugin* plugin)
{
    return ZindraClapPlugin::from(plugin);
}

ZindraClapGui* guiOf(const Plugin* plugin)
{
    auto* s = self(plugin);
    return s != nullptr ? s->gui() : nullptr;
}

bool isX11(const char* api)
{
    return api != nullptr && std::strcmp(api, kWindowApiX11) == 0;
}

bool guiIsApiSupported(const Plugin* p, const char* api, bool floating)
{
    return self(p) != nullptr && isX11(api) && !floating;
}
bool guiPreferredApi(const Plugin* p, const char** api, bool* floating)
{
    if (self(p) == nullptr) return false;
    if (api != nullptr) *api = kWindowApiX11;
    if (floating != nullptr) *floating = false;
    return true;
}
bool guiCreate(const Plugin* p, const char* api, bool floating)
{
    auto* s = self(p);
    return s != nullptr && s->createGui(api, floating);
}
void guiDestroy(const Plugin* p)
{
    if (auto* s = self(p)) s->destroyGui();
}
bool guiSetScale(const Plugin*, double)
{
    // X11 hosts do not scale embedded windows; the editor keeps its pixels.
    return false;
}
bool guiGetSize(const Plugin* p, uint32_t* width, uint32_t* height)
{
    if (guiOf(p) == nullptr || width == nullptr || height == nullptr) return false;
    *width = ZindraClapGui::kWidth;
    *height = ZindraClapGui::kHeight;
    return true;
}
bool guiCanResize(const Plugin*)
{
    return false;
}
bool guiResizeHints(const Plugin* p, GuiResizeHints* hints)
{
    // Fixed in both directions (hosts ask even when can_resize says no).
    if (guiOf(p) == nullptr || hints == nullptr) return false;
    *hints = GuiResizeHints{false, false, true, ZindraClapGui::kWidth, ZindraClapGui::kHeight};
    return true;
}
bool guiAdjustSize(const Plugin* p, uint32_t* width, uint32_t* height)
{
    return guiGetSize(p, width, height);
}
bool guiSetSize(const Plugin* p, uint32_t width, uint32_t height)
{
    return guiOf(p) != nullptr && width == ZindraClapGui::kWidth &&
           height == ZindraClapGui::kHeight;
}
bool guiSetParent(const Plugin* p, const Window* window)
{
    auto* gui = guiOf(p);
    return gui != nullptr && gui->setParent(window);
}
bool guiSetTransient(const Plugin*, const Window*)
{
    return false;
}
void guiSuggestTitle(const Plugin*, const char*) {}
bool guiShow(const Plugin* p)
{
    auto* gui = guiOf(p);
    return gui != nullptr && gui->show();
}
bool guiHide(const Plugin* p)
{
    auto* gui = guiOf(p);
    return gui != nullptr && gui->hide();
}

const PluginGui kGui = {guiIsApiSupported, guiPreferredApi, guiCreate,    guiDestroy,
                        guiSetScale,       guiGetSize,      guiCanResize, guiResizeHints,
                        guiAdjustSize,     guiSetSize,      guiSetParent, guiSetTransient,
                        guiSuggestTitle,   guiShow,         guiHide};

void timerTick(const Plugin* p, Id)
{
    if (auto* gui = guiOf(p)) gui->onTimer();
}

const PluginTimerSupport kTimer = {timerTick};

} // namespace

const void* guiExtension()
{
    return &kGui;
}

const void* timerExtension()
{
    return &kTimer;
}

// ---- The plug-in's side ----------------------------------------------------------------

bool ZindraClapPlugin::createGui(const char* api, bool floating)
{
    if (mGui != nullptr || !isX11(api) || floating || !onMainThreadIfKnown()) return false;
    // The editor draws on the host's timer; without one it would never draw.
    if (mHostTimers == nullptr || mHostTimers->register_timer == nullptr ||
        mHostTimers->unregister_timer == nullptr)
        return false;
    auto gui = std::make_unique<ZindraClapGui>(*this);
    if (!gui->create()) return false;
    mGui = std::move(gui);
    return true;
}

void ZindraClapPlugin::destroyGui()
{
    mGui.reset();
}

// ---- The editor ----------------------------------------------------------------------------

ZindraClapGui::ZindraClapGui(ZindraClapPlugin& plugin) : mPlugin(plugin) {}

ZindraClapGui::~ZindraClapGui()
{
    if (mEditor != nullptr && mEditor->isOpen()) mEditor->close();
    mModel.reset();
    const HostTimerSupport* timers = mPlugin.hostTimers();
    if (mTimerRegistered && timers != nullptr && timers->unregister_timer != nullptr)
        timers->unregister_timer(mPlugin.host(), mTimer);
}

bool ZindraClapGui::create()
{
    gCreating = this;
    AudioEffect* effect = nullptr;
    try
    {
        effect = createEffectInstance(&modelCallback);
    }
    catch (...)
    {
        effect = nullptr;
    }
    gCreating = nullptr;
    if (effect == nullptr) return false;
    mModel.reset(static_cast<Zindra*>(effect));
    mModel->getAeffect()->user = this;
    mModel->showEngine(&mPlugin.engine());
    // The parameters' defaults (a spare program), then the host's values.
    mModel->setProgram(ZindraPrograms::kNumPrograms - 1);
    for (int i = 0; i < ZindraParam::kNumParams; ++i)
        mHostValues[i] = mModel->effectiveValue(i);
    mValuesChanged = true;
    takeHostValues();
    mEditor = static_cast<KEditor*>(mModel->getEditor());
    return mEditor != nullptr;
}

bool ZindraClapGui::setParent(const Window* window)
{
    if (window == nullptr || !isX11(window->api) || window->x11 == 0 || mEditor == nullptr)
        return false;
    if (mEditor->isOpen()) return false;
    if (!mEditor->open(reinterpret_cast<void*>(window->x11))) return false;
    const HostTimerSupport* timers = mPlugin.hostTimers();
    if (!mTimerRegistered)
        mTimerRegistered = timers->register_timer(mPlugin.host(), kTimerPeriodMs, &mTimer);
    return true;
}

bool ZindraClapGui::show()
{
    return mEditor != nullptr && mEditor->isOpen();
}

bool ZindraClapGui::hide()
{
    return mEditor != nullptr && mEditor->isOpen();
}

unsigned long ZindraClapGui::windowId() const
{
    if (mEditor == nullptr || !mEditor->isOpen() || mEditor->getWindow() == nullptr) return 0;
    auto* view = dynamic_cast<KX11View*>(mEditor->getWindow()->getView());
    return view != nullptr ? view->getWindowId() : 0;
}

void ZindraClapGui::takeHostValues()
{
    bool changed = false;
    for (int i = 0; i < ZindraParam::kNumParams; ++i)
    {
        const double value = mPlugin.value(Id(i));
        if (value == mHostValues[i] && !mValuesChanged) continue;
        mHostValues[i] = value;
        const KEffectParameter* parameter = mModel->getParameterObject(i);
        if (parameter == nullptr) continue;
        // The host's value as the model's normalised value; the model moves
        // the dial and redraws.
        mStoring = true;
        mModel->setParameter(VstInt32(i), float(parameter->toNormalised(value)));
        mStoring = false;
        changed = true;
    }
    mValuesChanged = false;
    if (changed)
        for (int i = 0; i < ZindraParam::kNumParams; ++i)
            mModelValues[i] = mModel->effectiveValue(i);
}

void ZindraClapGui::sendValue(int index)
{
    const double value = mModel->effectiveValue(index);
    mModelValues[index] = value;
    mPlugin.editFromGui(kEventParamValue, Id(index), value);
    mHostValues[index] = mPlugin.value(Id(index));
}

long ZindraClapGui::fromEditor(int opcode, int index)
{
    if (index < 0 || index >= ZindraParam::kNumParams || mModel == nullptr) return 0;
    switch (opcode)
    {
    case audioMasterBeginEdit:
        mPlugin.editFromGui(kEventParamGestureBegin, Id(index), 0.0);
        return 1;
    case audioMasterEndEdit:
        mPlugin.editFromGui(kEventParamGestureEnd, Id(index), 0.0);
        return 1;
    case audioMasterAutomate:
    {
        if (mStoring) return 1;
        sendValue(index);
        // The editor keeps the frequency limits in order by moving the
        // other one; the host holds that value too, so it hears of it.
        const int partner = partnerOf(kZindraParams, index);
        if (partner >= 0 && partner < ZindraParam::kNumParams)
        {
            if (mModel->effectiveValue(partner) != mHostValues[partner])
            {
                mPlugin.editFromGui(kEventParamGestureBegin, Id(partner), 0.0);
                sendValue(partner);
                mPlugin.editFromGui(kEventParamGestureEnd, Id(partner), 0.0);
            }
        }
        return 1;
    }
    default:
        return 0;
    }
}

void ZindraClapGui::onTimer()
{
    if (mEditor == nullptr || !mEditor->isOpen()) return;
    takeHostValues();
    // A value the editor changed without an automation message (a note
    // button's quiet reset) reaches the host now.
    for (int i = 0; i < ZindraParam::kNumParams; ++i)
        if (mModel->effectiveValue(i) != mModelValues[i]) sendValue(i);
    // A new column of the pitch graph asks for a redraw.
    const int32_t columns = mPlugin.engine().pitchHistory().columnCount();
    if (columns != mColumns)
    {
        mColumns = columns;
        mModel->updateEditor();
    }
    mEditor->idle();
}

} // namespace Kovra::Clap
