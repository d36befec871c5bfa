// The editor of the LV2 plug-ins as an ui:X11UI, in its own shared object
// (ZindraLv2Ui.so, exporting lv2ui_descriptor only): the editor host of the
// LV2 and CLAP formats (editorhost/), with what is LV2's own. An edit's
// values go out through the write function as the port's new value in
// display units, its gesture as ui:touch (when the host offers it); a port
// event is the host's value. The pitch graph and the held MIDI notes come
// from the audio instance through instance access (Ardour, jalv, Carla offer
// it); a host without it (or a handle that is not one of this build's
// instances) gets an empty graph and no held notes.
//
// Threads: every entry runs on the host's GUI thread.

#include "editorhost/ZindraEditorHost.h"
#include "lv2/ZindraLv2Plugin.h"
#include "lv2/ZindraLv2Ports.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <cstring>
#include <memory>

namespace
{

using namespace Kovra;
using namespace Kovra::Lv2;

// One open editor and the host's calls it answers with.
struct ZindraLv2Ui final : ZindraEditorHost::Sink
{
    LV2UI_Write_Function write = nullptr;
    LV2UI_Controller controller = nullptr;
    const LV2UI_Touch* touch = nullptr;
    int channels = 2; // of the plug-in: its ports after the audio depend on it
    std::unique_ptr<ZindraEditorHost> editor;

    uint32_t portOf(int control) const { return portOfControl(control, channels); }

    void grab(int control, bool grabbed)
    {
        if (touch != nullptr && touch->touch != nullptr)
            touch->touch(touch->handle, portOf(control), grabbed);
    }
    void beginGesture(int control) override { grab(control, true); }
    void endGesture(int control) override { grab(control, false); }
    void sendValue(int control, double value) override
    {
        const float v = float(value);
        write(controller, portOf(control), sizeof v, 0, &v);
    }
};

LV2UI_Handle openEditor(int channels, LV2UI_Write_Function write, LV2UI_Controller controller,
                        LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    auto ui = std::make_unique<ZindraLv2Ui>();
    ui->write = write;
    ui->controller = controller;
    ui->channels = channels;
    void* parent = nullptr;
    const LV2UI_Resize* resize = nullptr;
    ZindraLv2Plugin* plugin = nullptr;
    for (int i = 0; features != nullptr && features[i] != nullptr; ++i)
    {
        const char* uri = features[i]->URI;
        if (uri == nullptr) continue;
        if (std::strcmp(uri, LV2_UI__parent) == 0)
            parent = features[i]->data;
        else if (std::strcmp(uri, LV2_UI__resize) == 0)
            resize = static_cast<const LV2UI_Resize*>(features[i]->data);
        else if (std::strcmp(uri, LV2_UI__touch) == 0)
            ui->touch = static_cast<const LV2UI_Touch*>(features[i]->data);
        else if (std::strcmp(uri, LV2_INSTANCE_ACCESS_URI) == 0)
            plugin = static_cast<ZindraLv2Plugin*>(features[i]->data);
    }
    // An X11 editor embeds in the host's window; without one there is
    // nothing to show it in.
    if (parent == nullptr || write == nullptr || widget == nullptr) return nullptr;
    CorrectionEngine* engine =
        plugin != nullptr && plugin->isMagicValid() ? &plugin->engine() : nullptr;
    ui->editor = ZindraEditorHost::create(ZindraFormat::kLv2, *ui, engine, ui->channels);
    if (ui->editor == nullptr || !ui->editor->open(reinterpret_cast<uintptr_t>(parent)))
        return nullptr;
    *widget = reinterpret_cast<LV2UI_Widget>(uintptr_t(ui->editor->windowId()));
    if (resize != nullptr && resize->ui_resize != nullptr)
        resize->ui_resize(resize->handle, ui->editor->width(), ui->editor->height());
    return ui.release();
}

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char*,
                         LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    const bool stereo = pluginUri != nullptr && std::strcmp(pluginUri, kStereoUri) == 0;
    if (!stereo && (pluginUri == nullptr || std::strcmp(pluginUri, kMonoUri) != 0)) return nullptr;
    try
    {
        return openEditor(stereo ? 2 : 1, write, controller, widget, features);
    }
    catch (...) // memory: no editor, and nothing thrown into the host
    {
        return nullptr;
    }
}

void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format,
               const void* buffer)
{
    float value;
    if (format != 0 || size != sizeof value || buffer == nullptr) return;
    std::memcpy(&value, buffer, sizeof value);
    auto* ui = static_cast<ZindraLv2Ui*>(handle);
    ui->editor->hostValue(controlOfPort(port, ui->channels), double(value));
}

const LV2UI_Idle_Interface kIdle = {[](LV2UI_Handle handle)
                                    {
                                        static_cast<ZindraLv2Ui*>(handle)->editor->idle();
                                        return 0;
                                    }};

const void* extensionData(const char* uri)
{
    if (uri != nullptr && std::strcmp(uri, LV2_UI__idleInterface) == 0) return &kIdle;
    return nullptr;
}

const LV2UI_Descriptor kDescriptor = {
    kUiUri, instantiate, [](LV2UI_Handle handle) { delete static_cast<ZindraLv2Ui*>(handle); },
    portEvent, extensionData};

} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index)
{
    return index == 0 ? &kDescriptor : nullptr;
}
