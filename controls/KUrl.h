#pragma once
// Links: a release over the control opens its web address with the user's
// default handler (KUrlOpener). The press is not taken, so a press on the
// link that is released elsewhere opens nothing, and the press itself shows
// no reaction. KUrl paints nothing (an invisible area over the background
// image); KImgUrl shows frame 0 of its image.
//
// Threads: editor thread; each opening runs on a worker of the opener.

#include "controls/KUrlOpener.h"
#include "skin/KEditorControl.h"

#include <string>

namespace Kovra
{

class KControlArgs;
class KImageResource;

// "KUrl address".
class KUrl : public KEditorControl
{
public:
    KUrl(const KControlPlacement& placement, const char* url);
    static KEditorControl* create(const KControlPlacement& placement, const KControlArgs& args);

    int getCursor(int x, int y) override;
    // Opens the address; never takes the mouse.
    bool onMouseUp(bool shift, bool control, int x, int y) override;

    const char* getUrl() const { return mUrl.c_str(); }
    KUrlOpener& getOpener() { return mOpener; }

protected:
    std::string mUrl;
    KUrlOpener mOpener;
};

// "KImgUrl image address".
class KImgUrl : public KUrl
{
public:
    KImgUrl(const KControlPlacement& placement, KImageResource* image, const char* url);
    static KEditorControl* create(const KControlPlacement& placement, const KControlArgs& args);

    void paint(KCanvas& canvas) override;

protected:
    KImageResource* mImage;
};

} // namespace Kovra
