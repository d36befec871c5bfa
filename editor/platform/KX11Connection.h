#pragma once
// The editor's own connection to the X server.
//
// A plug-in lives inside a host that has its own connection, its own error
// handler and its own threads. So the editor never uses the host's Display:
// every view opens its own (from DISPLAY), and every X error that comes back
// on it is counted here and kept from the process-wide error handler. The
// usual case is a host that destroys its window before closing the editor:
// our child window goes with it, and the requests that still name it fail
// harmlessly instead of reaching Xlib's default handler, which would end
// the host.
//
// The errors are caught per display (Xlib's wire-to-error hook of this one
// connection); no process-global handler is ever installed.
//
// Threads: one thread at a time (the host's GUI thread); Xlib needs no
// thread support for a connection no other thread touches.

#include <cstdint>

struct _XDisplay;

namespace Kovra
{

class KX11Connection
{
public:
    // Opens the display named by DISPLAY; isOpen() is false when there is
    // no server to talk to.
    KX11Connection();
    // Closes the connection; the server frees whatever it still holds for it.
    ~KX11Connection();
    KX11Connection(const KX11Connection&) = delete;
    KX11Connection& operator=(const KX11Connection&) = delete;

    bool isOpen() const { return mDisplay != nullptr; }
    _XDisplay* get() const { return mDisplay; }

    // Waits until the server has handled every request sent so far, so that
    // their errors (if any) have been counted.
    void sync();

    // Errors the server reported on this connection, and the code of the
    // last one (BadWindow, BadMatch ...; 0 = none yet).
    uint32_t getErrorCount() const { return mErrorCount; }
    int getLastError() const { return mLastError; }

private:
    friend struct KX11ErrorHook;

    _XDisplay* mDisplay = nullptr;
    uint32_t mErrorCount = 0;
    int mLastError = 0;
};

} // namespace Kovra
