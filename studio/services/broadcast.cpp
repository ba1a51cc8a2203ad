/*
 * Keeps a list of window handles for each code, in registration order, and delivers a broadcast by
 * sending or posting one message to each. Listeners are compared by handle, not by object. Dead
 * handles stay in the lists until they are unregistered and are passed over at delivery.
 */
#include "studio/services/broadcast.h"

#include <algorithm>

#include "platform/afx/wnd.h"
#include "platform/win32/messages.h"
#include "platform/win32/window_api.h"

namespace {

HWND HandleOf(const CWnd* window) {
    return window == nullptr ? nullptr : window->GetSafeHwnd();
}

bool Contains(const std::vector<HWND>& handles, HWND handle) {
    return std::find(handles.begin(), handles.end(), handle) != handles.end();
}

void Deliver(HWND handle, UINT code, LPARAM data, BOOL post) {
    if (post)
        PostMessage(handle, BroadcastMessage, code, data);
    else
        SendMessage(handle, BroadcastMessage, code, data);
}

}  // namespace

void CBroadcastNotify::Register(CWnd* window, UINT code) {
    if (window == nullptr)
        return;
    // The handle is read now, so a window must be created before it registers: a null handle would
    // be stored and then skipped by Broadcast.
    std::vector<HWND>& handles = m_listeners[code];
    const HWND handle = HandleOf(window);
    if (!Contains(handles, handle))
        handles.push_back(handle);
}

void CBroadcastNotify::RegisterCodes(CWnd* window, const UINT* codes) {
    if (window == nullptr || codes == nullptr)
        return;
    for (; *codes != 0; ++codes)
        Register(window, *codes);
}

void CBroadcastNotify::Unregister(CWnd* window) {
    const HWND handle = HandleOf(window);
    // Emptied lists stay in the map, so erasing handles here does not disturb the loop over the
    // codes.
    for (auto& [code, handles] : m_listeners)
        handles.erase(std::remove(handles.begin(), handles.end(), handle), handles.end());
}

void CBroadcastNotify::Broadcast(UINT code, LPARAM data, BOOL post, CWnd* exclude) {
    auto found = m_listeners.find(code);
    if (found == m_listeners.end())
        return;
    // A sent message runs the listener at once, and it may register or unregister: work on a
    // copy and check each handle against the live list before delivering.
    std::vector<HWND> copy;
    const HWND excluded = exclude == nullptr ? nullptr : HandleOf(exclude);
    for (HWND handle : found->second) {
        if (exclude == nullptr || handle != excluded)
            copy.push_back(handle);
    }
    for (HWND handle : copy) {
        // The code is looked up anew for each handle, because a listener that registers for a new
        // code can rehash the map and invalidate `found`. With A, B and C listening, if A
        // unregisters B, C is served next. A window that registers during the broadcast is not in
        // the copy and first hears the next one.
        auto live = m_listeners.find(code);
        if (live == m_listeners.end() || !Contains(live->second, handle))
            continue;
        if (handle == nullptr || !IsWindow(handle) || CWnd::FromHandle(handle) == nullptr)
            continue;
        Deliver(handle, code, data, post);
    }
}

void CBroadcastNotify::SendToWindow(CWnd* window, UINT code, LPARAM data, BOOL post) {
    const HWND handle = HandleOf(window);
    if (handle == nullptr || !IsWindow(handle))
        return;
    Deliver(handle, code, data, post);
}

bool CBroadcastNotify::IsRegistered(CWnd* window, UINT code) const {
    auto found = m_listeners.find(code);
    return found != m_listeners.end() && Contains(found->second, HandleOf(window));
}

size_t CBroadcastNotify::ListenerCount(UINT code) const {
    auto found = m_listeners.find(code);
    return found != m_listeners.end() ? found->second.size() : 0;
}
