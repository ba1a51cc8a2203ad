/*
 * Connects the dialogs and property pages to their callers by storing factories and functions in
 * shared tables. Page classes go into the table of CPropertyDlgSheet under a page kind, from which
 * a page object can be made on demand; whole dialogs go into the slots of Parts(), EditorSheets()
 * and Dialogs(). The lambdas stored here build their objects only when a caller runs them. The
 * slot runHtmlToolDialog is chained instead of simply replaced: its earlier handler stays as the
 * fallback for kinds not answered here.
 */
#include "studio/dialogs/dialogs_registration.h"

#include <memory>

#include "studio/dialogs/action_pages.h"
#include "studio/dialogs/assign_pages.h"
#include "studio/dialogs/build_option_dialogs.h"
#include "studio/dialogs/conversion_dialogs.h"
#include "studio/dialogs/data_source_definition_dialogs.h"
#include "studio/dialogs/data_source_dialogs.h"
#include "studio/dialogs/data_source_pages.h"
#include "studio/dialogs/field_properties_dialogs.h"
#include "studio/dialogs/file_pages.h"
#include "studio/dialogs/find_dialog.h"
#include "studio/dialogs/font_color_dialog.h"
#include "studio/dialogs/frame_set_dialogs.h"
#include "studio/dialogs/goto_dialogs.h"
#include "studio/dialogs/meta_tag_dialog.h"
#include "studio/dialogs/method_page.h"
#include "studio/dialogs/object_pages.h"
#include "studio/dialogs/options_dialog.h"
#include "studio/dialogs/project_pages.h"
#include "studio/dialogs/property_dlg.h"
#include "studio/dialogs/property_sheet.h"
#include "studio/dialogs/replace_dialog.h"
#include "studio/dialogs/signature_dialog.h"
#include "studio/dialogs/site_dialogs.h"
#include "studio/dialogs/site_pages.h"
#include "studio/dialogs/site_properties_dialog.h"
#include "studio/dialogs/snippet_pages.h"
#include "studio/dialogs/splash_dialog.h"
#include "studio/dialogs/table_column_pages.h"
#include "studio/dialogs/table_selection_dialog.h"
#include "studio/services/editor_sheets.h"
#include "studio/services/property_window.h"
#include "studio/services/search_dialog.h"
#include "studio/services/shell_dialogs.h"
#include "studio/services/shell_parts.h"

namespace corvane::dialogs {

namespace {

// Page needs a default constructor and must convert to the page type the sheet's table holds. The
// maker captures nothing, because Page is fixed at compile time, and each call of it gives a new
// page.
template <class Page>
void RegisterPage(UINT type) {
    CPropertyDlgSheet::RegisterPageType(type, [] { return std::make_unique<Page>(); });
}

}  // namespace

void RegisterDialogs() {
    RegisterStartupDialogs();
    // The window is handed out as a plain pointer and nothing here keeps it, so its lifetime rests
    // with the caller.
    corvane::shell::Parts().createPropertyWindow = [] { return new CPropertyDlg; };
    // Here ownership passes to the caller inside the unique_ptr.
    corvane::shell::EditorSheets().createPropertySheet = [](LPCSTR caption) {
        return std::make_unique<CPropertyWindowSheet>(caption, nullptr, 0);
    };
    corvane::shell::EditorSheets().replaceInMethodPage =
        [](const TMethodDef* pMethod, const CActionMatch& match, LPCSTR replacement) {
            // Without a page for this method the answer is false and no replacement is tried. The
            // text is copied into a local CString because ReplaceMatch takes a pointer to one;
            // that pointer is valid only until the lambda returns.
            CZCFMethodProperties* pPage = CZCFMethodProperties::PageShowing(pMethod);
            const CString text(replacement);
            return pPage != nullptr && pPage->ReplaceMatch(&match, nullptr, &text);
        };
    RegisterDataSourceDialogs();
    RegisterTableSelectionDialog();
    RegisterSiteListDialogs();
    RegisterDataSourceDefinitionDialogs();
    RegisterSitePropertiesDialog();
    RegisterSignatureDialog();
    RegisterPage<CPropertyFileGeneralPage>(kPageFileGeneral);
    RegisterPage<CPropertyFileCommentsPage>(kPageFileComments);
    RegisterPage<CPropertyFileDependenciesPage>(kPageFileDependencies);
    // One page class serves two kinds, so a change to it shows in both the file's and the
    // project's dependencies.
    RegisterPage<CPropertyFileDependenciesPage>(kPageProjectDependencies);
    RegisterPage<CPropertyFileAdvancedPage>(kPageFileAdvanced);
    RegisterPage<CPropertyActionGeneralPage>(kPageActionGeneral);
    RegisterPage<CPropertyActionDevelopmentPage>(kPageActionDevelopment);
    RegisterPage<CPropertyActionDeploymentPage>(kPageActionDeployment);
    RegisterPage<CAssignGeneralPropertyPage>(kPageAssignGeneral);
    RegisterPage<CAssignCookiePropertyPage>(kPageAssignCookie);
    RegisterPage<CZCFMethodProperties>(kPageClassFileMethod);
    RegisterBuildOptionStrings();
    corvane::shell::Dialogs().runBuildOptions = &RunBuildOptions;
    // The other HTML tools' dialogs stay with whoever answers them.
    auto otherHtmlTools = corvane::shell::Dialogs().runHtmlToolDialog;
    // The earlier handler was copied before this assignment and is captured by value. Calling the
    // slot from inside the lambda instead would recurse without end for a kind it does not handle.
    corvane::shell::Dialogs().runHtmlToolDialog =
        [otherHtmlTools](corvane::shell::HtmlToolDialog kind, int layout, CString* html) {
            if (kind == corvane::shell::HtmlToolDialog::kFontColor)
                return RunFontColor(html);
            // Only layout 1 becomes TRUE; 0 or 2, for example, gives FALSE. The other kinds
            // answered here ignore the layout.
            if (kind == corvane::shell::HtmlToolDialog::kFrameSet)
                return RunFrameSet(layout == 1, html);
            if (kind == corvane::shell::HtmlToolDialog::kMixFrameSet)
                return RunMixFrameSet(html);
            if (kind == corvane::shell::HtmlToolDialog::kHeading)
                return RunHeading(html);
            // With no earlier handler, an unanswered kind gives FALSE and html stays untouched.
            return otherHtmlTools ? otherHtmlTools(kind, layout, html) : FALSE;
        };
    RegisterConversionDialogs();
    RegisterPage<CPropertyDataSourceGeneralPage>(kPageDataSourceGeneral);
    RegisterPage<CPropertyDataSourceDevelopmentPage>(kPageDataSourceDevelopment);
    RegisterPage<CPropertyDataSourceDeploymentPage>(kPageDataSourceDeployment);
    RegisterPage<CPropertyTableGeneralPage>(kPageTable);
    RegisterPage<CPropertyColumnGeneralPage>(kPageColumn);
    RegisterPage<CPropertySiteGeneralPage>(kPageSite);
    RegisterPage<CPropertySnippetPage>(kPageSnippet);
    RegisterPage<CPropertySnippetFolderPage>(kPageSnippetFolder);
    RegisterPage<CPropertyObjectGeneralPage>(kPageObjectGeneral);
    RegisterPage<CPropertyObjectDetailsPage>(kPageObjectDetails);
    RegisterPage<CPropertyNonZafFilePage>(kPageOtherFile);
    RegisterPage<CPropertyFolderItemPage>(kPageFolderGeneral);
    RegisterPage<CPropertyRootItemPage>(kPageRootGeneral);
    RegisterPage<CPropertyProjectAdvPage>(kPageProjectAdvanced);
    corvane::shell::Dialogs().runFieldProperties = &RunFieldProperties;
    corvane::shell::Dialogs().runGotoLine = &RunGotoLine;
    corvane::shell::Dialogs().runHelpInfo = &RunHelpInfo;
    corvane::shell::Dialogs().createMetaTagDialog = &CreateMetaTagDialog;
    RegisterOptionsStrings();
    corvane::shell::Dialogs().runOptions = &RunOptions;
    corvane::shell::Dialogs().createFindDialog =
        [](CFrameWnd* parent) -> corvane::shell::CSearchDialog* {
        auto* pDialog = new CFindDialog(parent);
        // The handle is tested right after construction, so the constructor itself has to create
        // the window. If that failed, the object is deleted here and the caller gets null instead
        // of a dialog without a window.
        if (pDialog->GetSafeHwnd() != nullptr)
            return pDialog;
        delete pDialog;
        return nullptr;
    };
    corvane::shell::Dialogs().createReplaceDialog =
        [](CFrameWnd* parent) -> corvane::shell::CSearchDialog* {
        auto* pDialog = new CReplaceDialog(parent);
        // Same contract as the find slot: a dialog with a window, or null once the object is
        // deleted.
        if (pDialog->GetSafeHwnd() != nullptr)
            return pDialog;
        delete pDialog;
        return nullptr;
    };
}

}  // namespace corvane::dialogs
