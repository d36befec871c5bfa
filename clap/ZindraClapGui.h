#pragma once
// The editor of the CLAP plug-ins: the VST module's editor, built from the
// same embedded skin by the same skin builder over a Zindra effect of its
// own. That effect is the editor's parameter model and no host ever sees it;
// its host callback is the plug-in: an edit gesture's begin, automation and
// end become the plug-in's value and its gesture events for the host. The
// editor shows the plug-in's own engine (pitch graph, held notes).
//
// The window is an X11 child of the host's window (set_parent), fixed at the
// editor's size (550 x 425). It draws on the host's timer (timer-support),
// where it also takes the values the host changed into the model.
//
// Threads: every entry runs on the main thread.

#include "clap/ClapAbi.h"

#include <memory>

namespace Kovra
{
class Zindra;
class KEditor;
} // namespace Kovra

namespace Kovra::Clap
{

class ZindraClapPlugin;

// The extension records (the GUI lives in the same module).
const void* guiExtension();
const void* timerExtension();

class ZindraClapGui
{
public:
    static constexpr uint32_t kWidth = 550;
    static constexpr uint32_t kHeight = 425;
    static constexpr uint32_t kTimerPeriodMs = 30;

    explicit ZindraClapGui(ZindraClapPlugin& plugin);
    ~ZindraClapGui();
    ZindraClapGui(const ZindraClapGui&) = delete;
    ZindraClapGui& operator=(const ZindraClapGui&) = delete;

    // Builds the model and its editor; false when that fails.
    bool create();
    bool setParent(const Window* window);
    bool show();
    bool hide();
    void onTimer();
    // The host's values changed from outside the editor (state).
    void valuesChanged() { mValuesChanged = true; }
    // The X window of the editor, 0 before set_parent.
    unsigned long windowId() const;
    // Called by the model's host callback.
    long fromEditor(int opcode, int index);

private:
    void takeHostValues();
    void sendValue(int index);

    ZindraClapPlugin& mPlugin;
    std::unique_ptr<Zindra> mModel;
    KEditor* mEditor = nullptr; // owned by the model
    Id mTimer = kInvalidId;
    bool mTimerRegistered = false;
    int32_t mColumns = -1;
    bool mValuesChanged = true;
    // Host values being stored into the model are not sent back.
    bool mStoring = false;
    // The host's values as the model last took them, and the model's values
    // after the last store or send: a model value that differs at a timer
    // tick was changed by the editor without telling.
    double mHostValues[25] = {};
    double mModelValues[25] = {};
};

} // namespace Kovra::Clap
