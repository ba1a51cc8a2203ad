/*
 * Answers what the editable grids ask of the shell through two stateless objects that implement
 * the grids' host interfaces. The requests reach the studio by converting a definition, by asking
 * the dialogs table for a maker, or by a dynamic_cast from a window to the page or main frame
 * behind it. InstallGridListHost hands both objects over by address.
 */
#include "studio/shell/grid_list_host.h"

#include "model/source_specification.h"
#include "studio/controls/grids/assign_grid.h"
#include "studio/controls/grids/grid_list_host.h"
#include "studio/controls/lists/search_list_boxes.h"
#include "studio/services/shell_dialogs.h"
#include "studio/services/workspace_accessors.h"
#include "studio/shell/main_frame.h"
#include "studio/workspace/core/ds_pref.h"

namespace corvane::shell {
namespace {

class ShellGridListHost : public corvane::controls::GridListHost {
public:
    void SetCurrentDataSource(const CDSPref& definition) override {
        // The converted definition is a local, so the pointer passed on is good just for the
        // length of that call.
        TSourceSpecification specification;
        CDSPref::ToSourceSpecification(&definition, &specification);
        SetCurrentDataSourceBySpecification(&specification);
    }
    // The custom-column dialog comes with the dialogs library.
    std::unique_ptr<corvane::controls::ICustomColumnTextDialog> CreateCustomColumnDialog()
        override {
        // Without a registered maker the result is null, so the caller has to manage without a
        // dialog.
        const auto& make = Dialogs().createCustomColumnDialog;
        return make ? make() : nullptr;
    }
    void RenameCustomColumn(CWnd* parent, const CString& oldText, const CString& newText) override {
        // A null parent, or one that is not a selection page, leaves the rename undone without a
        // message.
        if (auto* page = dynamic_cast<corvane::controls::ISelectionPage*>(parent))
            page->RenameColumn(oldText, newText);
    }
};

// The assignment grid hides the main frame's property window while several rows are selected.
class ShellAssignGridHost : public corvane::controls::AssignGridHost {
public:
    BOOL IsPropertyWindowVisible() override {
        CMainFrame* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
        return frame != nullptr ? frame->IsPropertyWindowVisible() : FALSE;
    }
    void ShowPropertyWindow(BOOL show) override {
        if (CMainFrame* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
            frame->ShowPropertyWindow(show);
    }
};

}  // namespace

void InstallGridListHost() {
    // Function statics, because their addresses stay registered after this function returns; a
    // second call registers the same objects again.
    static ShellGridListHost host;
    corvane::controls::SetGridListHost(&host);
    static ShellAssignGridHost assignHost;
    corvane::controls::SetAssignGridHost(&assignHost);
}

}  // namespace corvane::shell
