#include "studio/builders/builders_registration.h"

#include "studio/builders/builder_dialogs.h"
#include "studio/builders/new_record_cols_list.h"
#include "studio/builders/record_builder_document.h"
#include "studio/builders/record_builder_window.h"
#include "studio/builders/search_builder_document.h"
#include "studio/builders/search_builder_view.h"

namespace corvane::builders {

void RegisterBuilders() {
    // Named here so that the linker keeps the classes the shell creates by name.
    (void)RUNTIME_CLASS(CRecordBuilderDocument);
    (void)RUNTIME_CLASS(CRecordBuilderWindow);
    (void)RUNTIME_CLASS(CNewRecordColsListBox);
    (void)RUNTIME_CLASS(TSearchBuilder);
    (void)RUNTIME_CLASS(CSearchBuilderView);
    InstallJoinDialogs();
}

}  // namespace corvane::builders
