// The editor of the LV2 plug-ins as an ui:X11UI, in its own shared object
// (ZindraLv2Ui.so, exporting lv2ui_descriptor only).
//
// The editor is the VST module's editor, built from the same embedded skin
// by the same skin builder over a Zindra effect of its own: that effect is
// the editor's parameter model, and no host ever sees it. Its host callback
// is the LV2 host: an edit gesture's automation message becomes the write
// function with the port's new value in display units, its begin and end
// become ui:touch (when the host offers it). A port event stores the host's
// value in the model, which moves the dial. When the editor moves MaxFreq
// with MinFreq (or the other way round), both ports are written, and a value
// the editor changes without an automation message (a note button's quiet
// reset) is written at the next idle, since only the ports reach the audio.
//
// The pitch graph and the held MIDI notes come from the audio instance
// through instance access (Ardour, jalv, Carla offer it): the model's
// editor shows that instance's engine, whose published data are atomics
// meant for the GUI thread. A host without instance access (or a handle that
// is not one of this build's instances) gets an empty graph and no held
// notes; everything else works as before.
//
// Threads: every entry runs on the host's GUI thread.

#include "editor/KEditorWindow.h"
#include "editor/platform/KX11View.h"
#include "lv2/ZindraLv2Plugin.h"
#include "lv2/ZindraLv2Ports.h"
#include "plugin/PluginEntry.h"
#include "plugin/Zindra.h"
#include "skin/KEditor.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <cstring>
#include <memory>

namespace
{

using namespace Kovra;
using namespace Kovra::Lv2;

class ZindraLv2Ui
{
public:
    static ZindraLv2Ui* create(LV2UI_Write_Function write, LV2UI_Controller controller,
                               LV2UI_Widget* widget, const LV2_Feature* const* features);
    ~ZindraLv2Ui();
    ZindraLv2Ui(const ZindraLv2Ui&) = delete;
    ZindraLv2Ui& operator=(const ZindraLv2Ui&) = delete;

    void portEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer);
    int idle();

private:
    ZindraLv2Ui(LV2UI_Write_Function write, LV2UI_Controller controller)
        : mWrite(write), mController(controller)
    {
    }
    static VstIntPtr hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                  void* ptr, float opt);
    VstIntPtr fromEditor(VstInt32 opcode, VstInt32 index);
    void writePort(uint32_t port);
    void snapshotModel()
    {
        for (int i = 0; i < ZindraParam::kNumParams; ++i)
            mModelValues[i] = mModel->effectiveValue(i);
    }
    void touch(uint32_t port, bool grabbed)
    {
        if (mTouch != nullptr && mTouch->touch != nullptr)
            mTouch->touch(mTouch->handle, port, grabbed);
    }

    LV2UI_Write_Function mWrite;
    LV2UI_Controller mController;
    const LV2UI_Touch* mTouch = nullptr;
    std::unique_ptr<Zindra> mModel;
    KEditor* mEditor = nullptr; // owned by the model
    ZindraLv2Plugin* mInstance = nullptr;
    int32_t mColumns = -1;
    // The values the host holds, as far as this UI knows (display units).
    float mHostValues[ZindraParam::kNumParams] = {};
    // The model's values after the last port event or write: a model value
    // that differs at idle was changed by the editor without telling.
    double mModelValues[ZindraParam::kNumParams] = {};
    // Port events being stored into the model are not written back.
    bool mStoring = false;
};

// The model being created (its record has no user pointer yet); creation
// runs on one GUI thread at a time.
thread_local ZindraLv2Ui* tCreating = nullptr;

ZindraLv2Ui* ZindraLv2Ui::create(LV2UI_Write_Function write, LV2UI_Controller controller,
                                 LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    void* parent = nullptr;
    const LV2UI_Resize* resize = nullptr;
    const LV2UI_Touch* touchFeature = nullptr;
    void* instance = nullptr;
    for (int i = 0; features != nullptr && features[i] != nullptr; ++i)
    {
        const char* uri = features[i]->URI;
        if (uri == nullptr) continue;
        if (std::strcmp(uri, LV2_UI__parent) == 0)
            parent = features[i]->data;
        else if (std::strcmp(uri, LV2_UI__resize) == 0)
            resize = static_cast<const LV2UI_Resize*>(features[i]->data);
        else if (std::strcmp(uri, LV2_UI__touch) == 0)
            touchFeature = static_cast<const LV2UI_Touch*>(features[i]->data);
        else if (std::strcmp(uri, LV2_INSTANCE_ACCESS_URI) == 0)
            instance = features[i]->data;
    }
    // An X11 editor embeds in the host's window; without one there is
    // nothing to show it in.
    if (parent == nullptr || write == nullptr || widget == nullptr) return nullptr;

    std::unique_ptr<ZindraLv2Ui> ui(new ZindraLv2Ui(write, controller));
    ui->mTouch = touchFeature;
    tCreating = ui.get();
    AudioEffect* effect = nullptr;
    try
    {
        effect = createEffectInstance(&ZindraLv2Ui::hostCallback);
    }
    catch (...)
    {
        effect = nullptr;
    }
    tCreating = nullptr;
    if (effect == nullptr) return nullptr;
    ui->mModel.reset(static_cast<Zindra*>(effect));
    ui->mModel->getAeffect()->user = ui.get();
    // The parameters' defaults until the host's port events arrive.
    ui->mModel->setProgram(ZindraPrograms::kNumPrograms - 1);
    for (int i = 0; i < ZindraParam::kNumParams; ++i)
        ui->mHostValues[i] = float(ui->mModel->effectiveValue(i));
    ui->snapshotModel();

    auto* plugin = static_cast<ZindraLv2Plugin*>(instance);
    if (plugin != nullptr && plugin->isMagicValid())
    {
        ui->mInstance = plugin;
        ui->mModel->showEngine(&plugin->engine());
    }

    ui->mEditor = static_cast<KEditor*>(ui->mModel->getEditor());
    if (ui->mEditor == nullptr || !ui->mEditor->open(parent)) return nullptr;
    auto* view = dynamic_cast<KX11View*>(ui->mEditor->getWindow()->getView());
    if (view == nullptr) return nullptr;
    *widget = reinterpret_cast<LV2UI_Widget>(static_cast<uintptr_t>(view->getWindowId()));
    ERect* rect = nullptr;
    if (resize != nullptr && resize->ui_resize != nullptr && ui->mEditor->getRect(&rect) &&
        rect != nullptr)
        resize->ui_resize(resize->handle, rect->right - rect->left, rect->bottom - rect->top);
    return ui.release();
}

ZindraLv2Ui::~ZindraLv2Ui()
{
    if (mEditor != nullptr && mEditor->isOpen()) mEditor->close();
}

VstIntPtr ZindraLv2Ui::hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                    VstIntPtr value, void* ptr, float opt)
{
    ZindraLv2Ui* ui = effect != nullptr && effect->user != nullptr
                          ? static_cast<ZindraLv2Ui*>(effect->user)
                          : tCreating;
    if (opcode == audioMasterVersion) return kVstVersion;
    return ui != nullptr ? ui->fromEditor(opcode, index) : 0;
}

VstIntPtr ZindraLv2Ui::fromEditor(VstInt32 opcode, VstInt32 index)
{
    if (index < 0 || index >= ZindraParam::kNumParams || mModel == nullptr) return 0;
    const uint32_t port = uint32_t(index);
    switch (opcode)
    {
    case audioMasterBeginEdit:
        touch(port, true);
        return 1;
    case audioMasterEndEdit:
        touch(port, false);
        return 1;
    case audioMasterAutomate:
    {
        if (mStoring) return 1;
        writePort(port);
        // The editor keeps the frequency limits in order by moving the
        // other one; the host owns that port too, so it is written as well.
        const int other = partnerOf(kZindraParams, index);
        if (other >= 0 && other < ZindraParam::kNumParams)
        {
            const uint32_t partner = uint32_t(other);
            if (float(mModel->effectiveValue(other)) != mHostValues[partner])
            {
                touch(partner, true);
                writePort(partner);
                touch(partner, false);
            }
        }
        return 1;
    }
    default:
        return 0;
    }
}

void ZindraLv2Ui::writePort(uint32_t port)
{
    const double modelValue = mModel->effectiveValue(int(port));
    const float value = float(modelValue);
    mHostValues[port] = value;
    mModelValues[port] = modelValue;
    mWrite(mController, port, sizeof value, 0, &value);
}

void ZindraLv2Ui::portEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
    if (format != 0 || size != sizeof(float) || buffer == nullptr) return;
    if (port >= uint32_t(ZindraParam::kNumParams)) return;
    float value;
    std::memcpy(&value, buffer, sizeof value);
    mHostValues[port] = value;
    const KEffectParameter* parameter = mModel->getParameterObject(int(port));
    if (parameter == nullptr) return;
    // The host's value as the model's normalised value; the model moves the
    // dial and redraws.
    mStoring = true;
    mModel->setParameter(VstInt32(port), float(parameter->toNormalised(double(value))));
    mStoring = false;
    // Whatever the model made of it (a step, the other frequency limit
    // moved with it) is the host's doing, not the editor's.
    snapshotModel();
}

int ZindraLv2Ui::idle()
{
    if (mEditor == nullptr) return 1;
    for (int i = 0; i < ZindraParam::kNumParams; ++i)
        if (mModel->effectiveValue(i) != mModelValues[i]) writePort(uint32_t(i));
    if (mInstance != nullptr)
    {
        // A new column of the audio instance's pitch graph asks for a redraw.
        const int32_t columns = mInstance->engine().pitchHistory().columnCount();
        if (columns != mColumns)
        {
            mColumns = columns;
            mModel->updateEditor();
        }
    }
    mEditor->idle();
    return 0;
}

// ---- The descriptor -----------------------------------------------------------

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char*,
                         LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    if (pluginUri == nullptr ||
        (std::strcmp(pluginUri, kStereoUri) != 0 && std::strcmp(pluginUri, kMonoUri) != 0))
        return nullptr;
    return ZindraLv2Ui::create(write, controller, widget, features);
}

void cleanup(LV2UI_Handle handle)
{
    delete static_cast<ZindraLv2Ui*>(handle);
}

void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format,
               const void* buffer)
{
    static_cast<ZindraLv2Ui*>(handle)->portEvent(port, size, format, buffer);
}

int idle(LV2UI_Handle handle)
{
    return static_cast<ZindraLv2Ui*>(handle)->idle();
}

const LV2UI_Idle_Interface kIdle = {idle};

const void* extensionData(const char* uri)
{
    if (uri != nullptr && std::strcmp(uri, LV2_UI__idleInterface) == 0) return &kIdle;
    return nullptr;
}

const LV2UI_Descriptor kDescriptor = {kUiUri, instantiate, cleanup, portEvent, extensionData};

} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index)
{
    return index == 0 ? &kDescriptor : nullptr;
}
