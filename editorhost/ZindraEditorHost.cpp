#include "editorhost/ZindraEditorHost.h"

#include "editor/KEditorWindow.h"
#include "editor/platform/KX11View.h"
#include "engine/CorrectionEngine.h"
#include "plugin/ZindraSkinBuilder.h"
#include "skin/KEditor.h"
#include "skin/KEditorSkin.h"

namespace Kovra
{

std::unique_ptr<ZindraEditorHost> ZindraEditorHost::create(uint8_t format, Sink& sink,
                                                           CorrectionEngine* engine, int channels,
                                                           ZindraControlTable table)
{
    std::unique_ptr<ZindraEditorHost> host(new ZindraEditorHost(sink));
    ZindraEditorModel::Listener& listener = *host;
    host->mModel = std::make_unique<ZindraEditorModel>(format, listener, engine, channels, table);
    KEditor* editor = nullptr;
    {
        ZindraSkinBuilder builder(host->mModel.get());
        editor = builder.buildEditor(kSkinName);
    }
    if (editor == nullptr) return nullptr;
    editor->getWindow()->setViewFactory(x11ViewFactory());
    host->mModel->setEditor(editor);
    host->mEditor = editor;
    host->mHostValues = host->mModel->values();
    host->mModelValues = host->mHostValues;
    return host;
}

ZindraEditorHost::~ZindraEditorHost()
{
    close();
    // The model deletes the editor; its last gestures still reach the sink.
    mModel.reset();
}

int ZindraEditorHost::width() const
{
    return mEditor->getSkin()->mWidth;
}

int ZindraEditorHost::height() const
{
    return mEditor->getSkin()->mHeight;
}

bool ZindraEditorHost::open(unsigned long parent)
{
    return parent != 0 && !mEditor->isOpen() &&
           mEditor->open(reinterpret_cast<void*>(uintptr_t(parent)));
}

bool ZindraEditorHost::openHeadless()
{
    return !mEditor->isOpen() && mEditor->openHeadless();
}

bool ZindraEditorHost::isOpen() const
{
    return mEditor->isOpen();
}

void ZindraEditorHost::close()
{
    if (mEditor != nullptr && mEditor->isOpen()) mEditor->close();
}

unsigned long ZindraEditorHost::windowId() const
{
    if (!mEditor->isOpen()) return 0;
    auto* view = dynamic_cast<KX11View*>(mEditor->getWindow()->getView());
    return view != nullptr ? view->getWindowId() : 0;
}

void ZindraEditorHost::hostValue(int control, double value)
{
    if (!carries(control) || value == mHostValues[size_t(control)]) return;
    mHostValues[size_t(control)] = value;
    // The model moves the control and redraws.
    mStoring = true;
    mModel->setHostValue(control, value);
    mStoring = false;
    // Whatever the model made of it (a step, the other frequency limit moved
    // with it) is the host's doing, not the editor's.
    snapshotModel();
}

void ZindraEditorHost::valueEdited(int control, double)
{
    if (mStoring) return;
    send(control);
    // The model keeps a control on its side of its partner (the frequency
    // limits in order) by moving the partner; the host holds that value too,
    // so it hears of it.
    const int partner = partnerOf(mModel->table(), control);
    if (!carries(partner) || mModel->value(partner) == mHostValues[size_t(partner)]) return;
    mSink.beginGesture(partner);
    send(partner);
    mSink.endGesture(partner);
}

void ZindraEditorHost::send(int control)
{
    const double value = mModel->value(control);
    mModelValues[size_t(control)] = value;
    mHostValues[size_t(control)] = value;
    mSink.sendValue(control, value);
}

void ZindraEditorHost::snapshotModel()
{
    mModelValues = mModel->values();
}

void ZindraEditorHost::idle()
{
    // A value the editor changed without an edit message reaches the host.
    for (int c = 0; c < mModel->controlCount(); ++c)
        if (carries(c) && mModel->value(c) != mModelValues[size_t(c)]) send(c);
    // A new column of the audio instance's pitch graph asks for a redraw.
    const int32_t columns = mModel->shownEngine().pitchHistory().columnCount();
    if (columns != mColumns)
    {
        mColumns = columns;
        mModel->updateEditor();
    }
    mEditor->idle();
}

bool ZindraEditorHost::writePng(const char* path)
{
    KEditorWindow* window = mEditor->getWindow();
    if (!mEditor->isOpen() || window == nullptr) return false;
    window->drawFrame();
    return window->writePng(path);
}

} // namespace Kovra
