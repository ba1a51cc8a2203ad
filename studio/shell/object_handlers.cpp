// Object-handler start-up and the Object > Add popup.

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>

#include "base/paths.h"
#include "engine/class_file_handler.h"
#include "foundation/config_file.h"
#include "metaobj/handler_loader.h"
#include "platform/afx/afx_message_box.h"
#include "platform/afx/menu.h"
#include "platform/afx/wnd.h"
#include "platform/registry/locations.h"
#include "platform/win32/resources.h"
#include "studio/shell/admin_app.h"
#include "studio/shell/program_files.h"
#include "studio/shell/shell_resources.h"

namespace {

constexpr int kMaxAddObjectHandlers = 10;

// The popup of a menu whose item text is exactly the text (ampersand and case included).
CMenu* FindSubMenu(CMenu* pMenu, const CString& text) {
    if (pMenu == nullptr)
        return nullptr;
    const int count = static_cast<int>(pMenu->GetMenuItemCount());
    for (int i = 0; i < count; ++i) {
        CString itemText;
        pMenu->GetMenuString(static_cast<UINT>(i), itemText, MF_BYPOSITION);
        if (itemText == text)
            return pMenu->GetSubMenu(i);
    }
    return nullptr;
}

// A user without a handler list of their own starts with the one shipped beside the program, so
// the plug-ins that come with the studio are there; a list of the user's is never replaced.
void InstallDefaultHandlerList() {
    std::string stored;
    if (!GetConfigFilePath(MetaObj::kHandlersFileName, stored))
        return;
    const std::string target = ToNativePath(stored);
    struct stat info {};
    if (target.empty() || ::lstat(target.c_str(), &info) == 0)
        return;
    const std::string shipped =
        ToNativePath(static_cast<LPCSTR>(ProgramFilePath(MetaObj::kHandlersFileName)));
    std::ifstream in(shipped, std::ios::binary);
    if (shipped.empty() || !in)
        return;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    corvane::WriteFileAtomically(target, bytes, 0644);
}

}  // namespace

BOOL CAdminApplication::InitObjectHandlers() {
    MetaObj::CMetaObjectEnvironment environment;
    // The table keeps one registration per key; a second start in the same process (tests)
    // must not add another.
    MetaObj::CStaticRegistrationInfo existing;
    if (!MetaObj::FindStaticHandler("ZCF", &existing))
        RegisterClassFileHandler();
    if (!MetaObj::SetHandlerEnvironment(&environment))
        return FALSE;
    environment.AddRegistryObjectPaths();
    environment.m_instance = reinterpret_cast<uintptr_t>(AfxGetInstanceHandle());
    environment.m_settingsKey = CWideString(CString(MAKEINTRESOURCE(IDS_OBJECT_HANDLERS_KEY)));
    return MetaObj::SetHandlerEnvironment(&environment) ? TRUE : FALSE;
}

void CAdminApplication::LoadHandlerList() {
    InstallDefaultHandlerList();
    MetaObj::CMetaObjectHandlerEnumerator enumerator;
    for (MetaObj::CMetaObjectHandlerEnumInfo* info = enumerator.First(false); info != nullptr;
         info = enumerator.Next()) {
        m_handlerList.AddHandler(info);
    }
    if (!enumerator.ConfigFileExists())
        AfxMessageBox(IDS_NO_OBJECT_PLUGINS, MB_ICONINFORMATION);
}

void CAdminApplication::BuildAddObjectMenu() {
    if (m_handlerList.IsEmpty() || m_pMainWnd == nullptr)
        return;
    CMenu* pObjectMenu =
        FindSubMenu(m_pMainWnd->GetMenu(), CString(MAKEINTRESOURCE(IDS_OBJECT_MENU)));
    CMenu* pAddMenu = FindSubMenu(pObjectMenu, CString(MAKEINTRESOURCE(IDS_ADD_MENU)));
    if (pAddMenu == nullptr)
        return;
    while (pAddMenu->GetMenuItemCount() > 0)
        pAddMenu->DeleteMenu(0, MF_BYPOSITION);
    int position = 0;
    for (POSITION pos = m_handlerList.GetHeadPosition();
         pos != nullptr && position < kMaxAddObjectHandlers; ++position) {
        const auto* info =
            static_cast<const MetaObj::CMetaObjectHandlerEnumInfo*>(m_handlerList.GetNext(pos));
        if (info == nullptr)
            continue;
        CString text = "&";
        text += info->m_displayName;
        text += "...";
        pAddMenu->AppendMenu(MF_STRING, ID_ADD_OBJECT_FIRST + position, text);
    }
    m_pMainWnd->DrawMenuBar();
}
