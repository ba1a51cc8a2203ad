#include "studio/shell/grid_list_host.h"

#include "model/source_specification.h"
#include "studio/controls/grids/grid_list_host.h"
#include "studio/shell/workspace_accessors.h"
#include "studio/workspace/core/ds_pref.h"

namespace corvane::shell {
namespace {

class ShellGridListHost : public corvane::controls::GridListHost {
public:
    void SetCurrentDataSource(const CDSPref& definition) override {
        TSourceSpecification specification;
        CDSPref::ToSourceSpecification(&definition, &specification);
        SetCurrentDataSourceBySpecification(&specification);
    }
    // The custom-column dialog comes with the dialogs library; until then there is none.
    std::unique_ptr<corvane::controls::ICustomColumnTextDialog> CreateCustomColumnDialog()
        override {
        return nullptr;
    }
    // The Search editor's selection page is not built yet: no window is one.
    void RenameCustomColumn(CWnd*, const CString&, const CString&) override {}
};

}  // namespace

void InstallGridListHost() {
    static ShellGridListHost host;
    corvane::controls::SetGridListHost(&host);
}

}  // namespace corvane::shell
