/*
 * Takes the user from a compiler warning to the place it refers to. The warning's file is opened
 * through the application, then the document yields an action tree, the tree yields the item with
 * the warning's name, and the item is opened in the window its output kind calls for. Any step
 * that finds nothing ends the navigation quietly, leaving open what was opened so far.
 */
#include "studio/shell/compile_info_source.h"

#include "platform/afx/document.h"
#include "platform/afx/view.h"
#include "platform/afx/win_app.h"
#include "studio/services/action_windows.h"
#include "studio/services/class_lookup.h"
#include "studio/services/editor_services.h"
#include "studio/services/html_pages.h"
#include "studio/shell/core/compile_info.h"
#include "studio/shell/html_frame.h"

using corvane::shell::CActionTreeWindow;
using corvane::shell::CClassFileMethods;
using corvane::shell::CHtmlPageView;
using corvane::shell::Editors;
using corvane::shell::IsKindOfClass;

void CWarningInfo::ShowInDocument(CDocument* pDocument) {
    if (pDocument == nullptr)
        return;
    POSITION pos = pDocument->GetFirstViewPosition();
    if (pos == nullptr)
        return;
    CActionTreeWindow* pTree = nullptr;
    if (IsKindOfClass(pDocument, "CZCFDocument")) {
        // The flag makes the split happen once per warning, so showing the same warning again
        // reuses the parts.
        if (!m_bLocationSplit) {
            SplitLocation();
            m_bLocationSplit = TRUE;
        }
        if (auto* pClassFile = dynamic_cast<CClassFileMethods*>(pDocument)) {
            // The method is selected before the tree is requested, so the search below runs on the
            // tree as it stands after that selection.
            pClassFile->SelectMethod(m_strMethodPart);
            pTree = pClassFile->GetMethodTree();
        }
    } else {
        pTree = dynamic_cast<CActionTreeWindow*>(pDocument->GetNextView(pos));
    }
    if (pTree == nullptr)
        return;
    const auto& items = Editors().actionItems;
    CActionItem* pItem = FindActionItem(pTree->GetActionItemList(), [&items](CActionItem* p) {
        return items ? items->GetName(p) : CString();
    });
    if (pItem == nullptr)
        return;
    CWnd* pWnd = pTree->OpenActionEditor(pItem, m_nOutputKind);
    // For this kind the opened editor is the goal; other kinds go on to an HTML frame.
    if (m_nOutputKind == kCompileOutputAction)
        return;
    auto* pFrame = dynamic_cast<CMDIChildHTMLWnd*>(pWnd);
    CView* pView = pFrame != nullptr ? pFrame->GetActiveView() : nullptr;
    if (pView == nullptr)
        return;
    // A line of 0 or less skips the jump, but the view still receives the focus.
    if (m_nLine > 0) {
        if (auto* pPage = dynamic_cast<CHtmlPageView*>(pView))
            pPage->GoToLine(m_nLine);
    }
    pView->SetFocus();
}

namespace corvane::shell {

void GoToWarningSource(CWarningInfo& info) {
    if (info.m_strFilePath.IsEmpty())
        return;
    CWinApp* pApp = AfxGetApp();
    if (pApp == nullptr)
        return;
    if (CDocument* pDocument = pApp->OpenDocumentFile(info.m_strFilePath))
        info.ShowInDocument(pDocument);
}

void InstallWarningNavigation() {
    SetWarningNavigation(&GoToWarningSource);
}

}  // namespace corvane::shell
