#include "studio/shell/studio_windows.h"

#include <memory>

#include "platform/afx/rich_edit_view.h"
#include "platform/afx/view.h"
#include "studio/services/shell_services.h"
#include "studio/shell/html_tools_palette.h"
#include "studio/shell/object_store.h"
#include "studio/workspace/data_source_view.h"
#include "studio/workspace/object_view.h"
#include "studio/workspace/odbc_data_source_dialog.h"
#include "studio/workspace/project_view.h"
#include "studio/workspace/site_command_dialogs.h"
#include "studio/workspace/source_control.h"
#include "studio/workspace/zelta_workspace_wnd.h"

namespace corvane::shell {
namespace {

// Until the text editor links its own view in, text files open in the platform's plain
// rich-edit view, registered under the name the text-file template asks for.
CObject* CreatePlainTextView() {
    return new CRichEditView;
}

void RegisterPlainTextView() {
    if (CRuntimeClass::FromName("CTextEditView") != nullptr)
        return;
    static CRuntimeClass plainTextView = {"CTextEditView",
                                          static_cast<int>(sizeof(CRichEditView)),
                                          0xFFFF,
                                          &CreatePlainTextView,
                                          &CRichEditView::GetThisClass,
                                          nullptr};
    static const AFX_CLASSINIT registration(&plainTextView);
}

// Until the action-tree editors link their own views in, an application file's "Actions" and
// "Browser" tabs hold empty views under the names its frame asks for.
class CPlaceholderView : public CView {
public:
    static CObject* CreateObject() { return new CPlaceholderView; }
    void OnDraw(CDC*) override {}
};

void RegisterPlaceholderView(const char* name) {
    if (CRuntimeClass::FromName(name) != nullptr)
        return;
    // One class record per name, kept for the life of the program as the class table wants.
    auto* pClass = new CRuntimeClass{name,
                                     static_cast<int>(sizeof(CPlaceholderView)),
                                     0xFFFF,
                                     &CPlaceholderView::CreateObject,
                                     &CView::GetThisClass,
                                     nullptr};
    const AFX_CLASSINIT registration(pClass);
}

}  // namespace

void RegisterStudioWindows() {
    // The main frame's source-control client talks to the srcctl server beside the program.
    Services().createSourceControl = [] { return std::make_unique<CSourceControl>(); };
    // The HTML tools bar's texts, from the file beside the program.
    Services().createHtmlToolsCache = CreateHtmlToolsCache;
    // The Objects tab's model and its cache index, owned by the application.
    Services().createObjectStore = [] { return std::make_unique<CWorkspaceObjectStore>(); };
    // The docking workspace window and the tabs it makes.
    RegisterWorkspaceWindow();
    RegisterProjectView();
    RegisterProjectSiteDialogs();
    RegisterDataSourceView();
    RegisterObjectView();
    // unixODBC has no dialogs: New and Edit of an ODBC data source come to the studio's own.
    RegisterODBCDataSourceDialog();
    RegisterPlainTextView();
    RegisterPlaceholderView("CZAFActionsWindow");
    RegisterPlaceholderView("CMetatagView");
}

}  // namespace corvane::shell
