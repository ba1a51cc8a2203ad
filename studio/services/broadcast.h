#pragma once
// The studio's in-process notifications between windows. A window registers for the codes it
// cares about; a broadcast of a code then delivers BroadcastMessage (wParam the code, lParam
// the datum) to every window registered for it. The service knows nothing of what the codes
// mean: senders and listeners share the vocabulary of studio/shell/core/broadcast_codes.h.
//
// Registrations hold window handles, not window objects, so a window destroyed without
// unregistering is simply skipped. User-interface thread only (no lock).

#include <unordered_map>
#include <vector>

#include "platform/core/afx_object.h"
#include "platform/win32/win_defs.h"
#include "studio/shell/core/broadcast_codes.h"

class CWnd;

class CBroadcastNotify : public CObject, public CBroadcastSink {
public:
    CBroadcastNotify() = default;
    CBroadcastNotify(const CBroadcastNotify&) = delete;
    CBroadcastNotify& operator=(const CBroadcastNotify&) = delete;
    ~CBroadcastNotify() override = default;

    // A handle already registered for the code is not added again; null does nothing.
    void Register(CWnd* window, UINT code);
    // Every code of a zero-terminated array; nothing for a null window or array.
    void RegisterCodes(CWnd* window, const UINT* codes);
    // Removes the window's handle from every code (the null handle for a null window).
    void Unregister(CWnd* window);
    // Delivers the code to its listeners in registration order, leaving out `exclude`. A
    // listener served earlier may unregister a later one, which then gets nothing. With `post`
    // the datum must outlive this call.
    void Broadcast(UINT code, LPARAM data, BOOL post, CWnd* exclude = nullptr) override;

    // Delivers BroadcastMessage to one window whatever its registrations; nothing when the
    // window is null or no longer exists.
    static void SendToWindow(CWnd* window, UINT code, LPARAM data, BOOL post);
    void SendToOneWindow(CWnd* window, UINT code, LPARAM data, BOOL post) override {
        SendToWindow(window, code, data, post);
    }

    // Whether the window's handle is registered for the code.
    bool IsRegistered(CWnd* window, UINT code) const;
    // How many listeners the code has: a datum posted for its receiver to release is made only
    // when there is one.
    size_t ListenerCount(UINT code) const;

private:
    std::unordered_map<UINT, std::vector<HWND>> m_listeners;
};
