#pragma once
// The editor of the LV2 and CLAP plug-ins, shared by the LV2 UI and the CLAP
// GUI: the product's skin for these formats ("ZindraSkinFull.txt": the VST
// module's editor with a panel for the controls only these formats carry),
// built over a ZindraEditorModel that holds every control the format
// carries. The format file around it does only what is its format's own
// (LV2's write function, port events and touch; CLAP's gui extension, timer
// and parameter events), through two doors:
//
//   out  Sink: the editor's edits, by control number (core's table) in
//        display units: gesture begin, values, gesture end. When an edit of
//        one frequency limit moves the other, the other is sent too, inside
//        a gesture of its own. A value the editor changes without an edit
//        message (a note button's quiet reset) goes out at the next idle().
//   in   hostValue(): a value the host holds changed. It moves the control
//        and is not sent back.
//
// The pitch graph and held notes are those of the audio instance's engine
// (null for none: an empty graph); idle() asks for a redraw whenever that
// graph gains a column, and runs the editor's own idle (events, drawing).
//
// Without a window (openHeadless) the editor draws into its offscreen image
// as it does on screen: tests, benchmarks and `zindra snapshot` use that.
// To draw the CLAP plug-in's editor without any window:
//     ZindraEditorHost::NoEdits sink;
//     auto editor = ZindraEditorHost::create(ZindraFormat::kClap, sink, &plugin.engine(),
//                                            plugin.channels());
//     for (int c = 0; c < ZindraControl::kNumControls; ++c)
//         editor->hostValue(c, plugin.value(Clap::Id(c)));
//     editor->openHeadless();   // before the audio, so that the graph records
//     ... process ...
//     editor->editor().getSkin()->setPage(page);
//     editor->writePng(path);
//
// Threads: GUI thread only (the host's main or UI thread).

#include "core/ZindraParameters.h"
#include "editorhost/ZindraEditorModel.h"

#include <memory>

namespace Kovra
{

class CorrectionEngine;
class KEditor;

class ZindraEditorHost final : private ZindraEditorModel::Listener
{
public:
    // The embedded skin of these formats' editor.
    static constexpr const char* kSkinName = "ZindraSkinFull.txt";

    class Sink
    {
    public:
        virtual void beginGesture(int control) = 0;
        virtual void sendValue(int control, double value) = 0;
        virtual void endGesture(int control) = 0;

    protected:
        ~Sink() = default;
    };

    // A sink that drops every edit, for an editor that is only drawn
    // (`zindra snapshot`, benchmarks).
    class NoEdits final : public Sink
    {
    public:
        void beginGesture(int) override {}
        void sendValue(int, double) override {}
        void endGesture(int) override {}
    };

    // The editor of the controls `format` (ZindraFormat::kLv2 or kClap)
    // carries, for a plug-in of `channels` inputs and outputs, its values at
    // their defaults until the host's arrive; null when the skin cannot be
    // built. Neither `sink` nor `engine` is owned; both outlive the editor
    // host. Tests hand in a copy of the table.
    static std::unique_ptr<ZindraEditorHost> create(uint8_t format, Sink& sink,
                                                    CorrectionEngine* engine, int channels = 2,
                                                    ZindraControlTable table = kZindraParams);
    ~ZindraEditorHost();
    ZindraEditorHost(const ZindraEditorHost&) = delete;
    ZindraEditorHost& operator=(const ZindraEditorHost&) = delete;

    int width() const;
    int height() const;
    // Opens the editor as an X11 child of `parent` (a window id).
    bool open(unsigned long parent);
    // Opens it without any window: frames go to the offscreen image.
    bool openHeadless();
    bool isOpen() const;
    void close();
    // The editor's X window, 0 when it is closed or headless.
    unsigned long windowId() const;

    // Whether the format carries control `control`.
    bool carries(int control) const { return mModel->indexOf(control) >= 0; }
    // The host now holds `value` (display units) for `control`; nothing for a
    // value it already held or a control the format does not carry.
    void hostValue(int control, double value);
    // The control's value in the editor (display units).
    double value(int control) const { return mModel->value(control); }
    void idle();
    // Draws one frame (open or headless) and writes the editor's image as
    // a PNG; false when it is closed or the file cannot be written.
    bool writePng(const char* path);

    ZindraEditorModel& model() { return *mModel; }
    KEditor& editor() { return *mEditor; }

private:
    ZindraEditorHost(Sink& sink) : mSink(sink) {}
    void gestureBegan(int control) override { mSink.beginGesture(control); }
    void valueEdited(int control, double value) override;
    void gestureEnded(int control) override { mSink.endGesture(control); }
    void send(int control);
    void snapshotModel();

    Sink& mSink;
    std::unique_ptr<ZindraEditorModel> mModel;
    KEditor* mEditor = nullptr; // owned by the model
    int32_t mColumns = -1;
    // The values the host holds as far as the editor knows, and the model's
    // after the last host value or send: a model value that differs at idle
    // was changed by the editor without an edit message.
    ZindraValues mHostValues{};
    ZindraValues mModelValues{};
    // Host values being stored into the model are not sent back.
    bool mStoring = false;
};

} // namespace Kovra
