/*
 * Clickable links: the factory functions read the skin's arguments, the constructor copies the
 * address, and a mouse release passes that copy to the control's own opener.
 */
#include "controls/KUrl.h"

#include "editor/KCanvas.h"
#include "skin/KControlFactory.h"
#include "skin/KImageResource.h"

namespace Kovra
{

// A std::string must not be built from a null pointer, hence the fallback.
KUrl::KUrl(const KControlPlacement& placement, const char* url)
    : KEditorControl(placement), mUrl(url != nullptr ? url : "")
{
}

KEditorControl* KUrl::create(const KControlPlacement& placement, const KControlArgs& args)
{
    return new KUrl(placement, args.text(0));
}

int KUrl::getCursor(int, int)
{
    return kCursorHand;
}

bool KUrl::onMouseUp(bool, bool, int, int)
{
    // The result is dropped: a refused address, or a fifth opening while four are running, opens
    // nothing.
    mOpener.open(mUrl.c_str());
    return false;
}

// ---- KImgUrl ----------------------------------------------------------------

KImgUrl::KImgUrl(const KControlPlacement& placement, KImageResource* image, const char* url)
    : KUrl(placement, url), mImage(image)
{
}

KEditorControl* KImgUrl::create(const KControlPlacement& placement, const KControlArgs& args)
{
    return new KImgUrl(placement, args.image(0), args.text(1));
}

void KImgUrl::paint(KCanvas& canvas)
{
    mImage->drawFrame(canvas, 0, 0, 0);
}

} // namespace Kovra
