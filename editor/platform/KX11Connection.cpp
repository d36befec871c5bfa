#include "editor/platform/KX11Connection.h"

#include <X11/Xlib.h>
#include <X11/Xlibint.h>

#include <cstdlib>

namespace Kovra
{

// Xlib hands a connection's errors, one error code at a time, to a
// wire-to-error hook of that connection before the process-wide handler; a
// hook that answers False ends the error there. The hook finds its
// connection object through a record on the display's extension-data list,
// marked by its release function.
struct KX11ErrorHook
{
    static constexpr int kFirstErrorCode = 1;  // BadRequest
    static constexpr int kLastErrorCode = 255; // the last extension error

    // The record holds a pointer to the connection object, nothing to free.
    static int release(XExtData*) { return 0; }

    static KX11Connection* owner(Display* display)
    {
        XEDataObject object;
        object.display = display;
        for (XExtData* record = *XEHeadOfExtensionList(object); record != nullptr;
             record = record->next)
            if (record->free_private == &release)
                return reinterpret_cast<KX11Connection*>(record->private_data);
        return nullptr;
    }

    static Bool swallow(Display* display, XErrorEvent* event, xError*)
    {
        if (KX11Connection* connection = owner(display))
        {
            ++connection->mErrorCount;
            connection->mLastError = event->error_code;
        }
        return False;
    }

    static bool install(Display* display, KX11Connection* connection)
    {
        XExtCodes* codes = XAddExtension(display);
        // Xlib frees the record with free() when the display closes.
        auto* record = static_cast<XExtData*>(std::calloc(1, sizeof(XExtData)));
        if (codes == nullptr || record == nullptr)
        {
            std::free(record);
            return false;
        }
        record->number = codes->extension;
        record->free_private = &release;
        record->private_data = reinterpret_cast<XPointer>(connection);
        XEDataObject object;
        object.display = display;
        XAddToExtensionList(XEHeadOfExtensionList(object), record);
        for (int code = kFirstErrorCode; code <= kLastErrorCode; ++code)
            XESetWireToError(display, code, &swallow);
        return true;
    }
};

KX11Connection::KX11Connection() : mDisplay(XOpenDisplay(nullptr))
{
    if (mDisplay != nullptr && !KX11ErrorHook::install(mDisplay, this))
    {
        XCloseDisplay(mDisplay);
        mDisplay = nullptr;
    }
}

KX11Connection::~KX11Connection()
{
    // Closing waits for the last requests; their errors still reach the
    // hook, and this object is alive until it returns.
    if (mDisplay != nullptr) XCloseDisplay(mDisplay);
}

void KX11Connection::sync()
{
    if (mDisplay != nullptr) XSync(mDisplay, False);
}

} // namespace Kovra
