// A plug-in module that shows modal windows through the GUI layer, as the object handlers do.
// Loaded by the host's tests with dlopen: with one copy of the layer per process it sees the
// host's windows and its modal windows are answered from the host's script.

#include <cstring>
#include <string>

#include "platform/afx/ddx.h"
#include "platform/afx/dialog.h"
#include "platform/win32/message_box.h"
#include "platform/win32/modal_service.h"
#include "platform/win32/window_api.h"

#include "platform/plugin/dialog_plugin.h"

namespace {

constexpr DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
const corvane::res::DialogItemTemplate kItems[] = {
    {"EDIT", kPluginNameEdit, "", 7, 7, 120, 12, kTab | ES_AUTOHSCROLL, 0},
    {"BUTTON", IDOK, "OK", 20, 26, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", IDCANCEL, "Cancel", 77, 26, 50, 14, kTab, 0},
};
const corvane::res::DialogTemplate kTemplate = {
    0, 0, 134, 46, WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, "Object Name", nullptr, 0, kItems};

class CObjectNameDialog : public CDialog {
public:
    explicit CObjectNameDialog(CWnd* parent) : CDialog(kPluginDialogId, parent) {}
    CString m_name = "Object1";

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, kPluginNameEdit, m_name); }
};

// A private copy of the layer would not be scripting: it would show a real window and wait
// for a user that never comes, so the module refuses instead.
bool SharesTheHostsLayer(HWND owner) {
    return corvane::modal::IsScripting() && IsWindow(owner);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int PluginAskToSave(HWND owner) {
    if (!SharesTheHostsLayer(owner))
        return kPluginNotShared;
    char title[128] = {};
    GetWindowText(owner, title, sizeof title);
    const std::string text = std::string("Save changes to ") + title + "?";
    return MessageBox(owner, text.c_str(), "Object Handler", MB_YESNO | MB_ICONQUESTION);
}

extern "C" __attribute__((visibility("default"))) int PluginAskForName(HWND owner, char* name,
                                                                       int size) {
    if (!SharesTheHostsLayer(owner) || size <= 0)
        return kPluginNotShared;
    corvane::res::RegisterDialog(kPluginDialogId, &kTemplate);
    CObjectNameDialog dialog(CWnd::FromHandle(owner));
    const int result = static_cast<int>(dialog.DoModal());
    std::strncpy(name, dialog.m_name, static_cast<size_t>(size) - 1);
    name[size - 1] = '\0';
    return result;
}

extern "C" __attribute__((visibility("default"))) CWnd* PluginWindowOf(HWND window) {
    return CWnd::FromHandle(window);
}
