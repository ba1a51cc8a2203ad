#include "studio/builders/builders_registration.h"

#include "studio/builders/builder_dialogs.h"
#include "studio/builders/new_record_cols_list.h"
#include "studio/builders/record_builder_document.h"
#include "studio/builders/record_builder_window.h"
#include "studio/builders/search_builder_document.h"
#include "studio/builders/search_builder_view.h"
#include "studio/editors/core/action_kind_registry.h"

namespace corvane::builders {

void RegisterBuilders() {
    // Named here so that the linker keeps the classes the shell creates by name.
    (void)RUNTIME_CLASS(CRecordBuilderDocument);
    (void)RUNTIME_CLASS(CRecordBuilderWindow);
    (void)RUNTIME_CLASS(CNewRecordColsListBox);
    (void)RUNTIME_CLASS(TSearchBuilder);
    (void)RUNTIME_CLASS(CSearchBuilderView);
    // The editors of the kinds this library owns.
    namespace ed = corvane::editors;
    ed::RegisterActionEditorClass(ed::kActionSearchBuilder, RUNTIME_CLASS(CSearchBuilderView));
    ed::RegisterActionEditorClass(ed::kActionNewRecordBuilder, RUNTIME_CLASS(CRecordBuilderWindow));
    InstallJoinDialogs();
}

}  // namespace corvane::builders
