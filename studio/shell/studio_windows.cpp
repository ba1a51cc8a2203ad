#include "studio/shell/studio_windows.h"

#include <memory>

#include "studio/services/html_tools_cache.h"
#include "studio/services/object_store_base.h"
#include "studio/services/shell_dialogs.h"
#include "studio/services/shell_parts.h"
#include "studio/shell/help_links.h"
#include "studio/shell/html_tools_palette.h"
#include "studio/shell/object_store.h"
#include "studio/shell/rich_print.h"
#include "studio/shell/stand_in_views.h"
#include "studio/texteditor/text_printer.h"
#include "studio/workspace/data_source_view.h"
#include "studio/workspace/object_view.h"
#include "studio/workspace/odbc_data_source_dialog.h"
#include "studio/workspace/project_view.h"
#include "studio/workspace/site_command_dialogs.h"
#include "studio/workspace/source_control.h"
#include "studio/workspace/zelta_workspace_wnd.h"

namespace corvane::shell {
void RegisterStudioWindows() {
    // The main frame's source-control client talks to the srcctl server beside the program.
    Parts().createSourceControl = [] { return std::make_unique<CSourceControl>(); };
    // The HTML tools bar's texts, from the file beside the program.
    Parts().createHtmlToolsCache = CreateHtmlToolsCache;
    // The Objects tab's model and its cache index, owned by the application.
    Parts().createObjectStore = [] { return std::make_unique<CWorkspaceObjectStore>(); };
    // The text editors print through the report printer, under the document's title.
    texteditor::SetTextPrinter([](CWnd* owner, const CString& title, const CString& text) {
        CRichPrint printer(owner);
        printer.m_strTitle = title;
        CString lines(text);
        lines.Replace("\r", "\r\n");
        printer.Print(lines);
    });
    // The docking workspace window and the tabs it makes.
    RegisterWorkspaceWindow();
    RegisterProjectView();
    RegisterProjectSiteDialogs();
    RegisterDataSourceView();
    RegisterObjectView();
    // unixODBC has no dialogs: New and Edit of an ODBC data source come to the studio's own.
    RegisterODBCDataSourceDialog();
    RegisterPlainTextView();
    // The windows below the shell open its help through this.
    Dialogs().showHelpTopic = &ShowLocalHelpPage;
}

}  // namespace corvane::shell
