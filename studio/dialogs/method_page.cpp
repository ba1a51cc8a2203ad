/*
 * Holds a borrowed pointer to one method definition and keeps two controls in step with it. A
 * selection comes in through SetItems, from a broadcast or from RefreshItems asking the active
 * view; MoveToControls then paints it and sets the enabled state. Edits go the other way, through
 * OnCommentChanged into the definition and out as a broadcast. ForgetMethod is the way back to the
 * empty state and has to run before the definition dies. A registry of live pages lets find and
 * replace reach the page that shows a given method.
 */
#include "studio/dialogs/method_page.h"

#include <algorithm>
#include <vector>

#include "model/property_search.h"
#include "platform/afx/mdi_wnd.h"
#include "platform/core/resources.h"
#include "storage/class_definitions.h"
#include "studio/dialogs/page_templates.h"
#include "studio/editors/core/zcf_rules.h"
#include "studio/editors/zcf_document.h"
#include "studio/editors/zcf_methods_view.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/shell/core/file_operations.h"
#include "studio/workspace/core/project_item.h"

namespace res = corvane::res;
namespace dlg = corvane::dialogs;

namespace {

// Every page alive, for PageShowing: the methods view finds the page without knowing the sheet.
std::vector<CZCFMethodProperties*>& LivePages() {
    // Built on first use, so it exists before the first page registers. The pointers are not
    // owned: the constructor adds a page and the destructor takes it out.
    static std::vector<CZCFMethodProperties*> pages;
    return pages;
}

using Page = CZCFMethodProperties;

const res::DialogItemTemplate kItems[] = {
    {"STATIC", 0xFFFF, "Method Name:", 7, 7, 50, 8, dlg::kLabelStyle, 0},
    {"STATIC", Page::IDC_METHOD_NAME, "", 60, 7, 180, 8, dlg::kLabelStyle, 0},
    {"STATIC", 0xFFFF, "Comments:", 7, 21, 50, 8, dlg::kLabelStyle, 0},
    {"EDIT", Page::IDC_COMMENTS, "", 7, 32, 233, 70, dlg::kMultiLineStyle, 0},
};
const res::DialogTemplate kForm = {0, 0, 247, 110, dlg::kPageStyle, 0, "General", nullptr, 0,
                                   kItems};

}  // namespace

IMPLEMENT_DYNCREATE(CZCFMethodProperties, CPropertyFilePageBase)

BEGIN_MESSAGE_MAP(CZCFMethodProperties, CPropertyFilePageBase)
ON_EN_CHANGE(CZCFMethodProperties::IDC_COMMENTS, &CZCFMethodProperties::OnCommentChanged)
END_MESSAGE_MAP()

CZCFMethodProperties::CZCFMethodProperties() : CPropertyFilePageBase(kTemplate, 0) {
    res::RegisterDialogOnce(kTemplate, &kForm);
    LivePages().push_back(this);
}

CZCFMethodProperties::~CZCFMethodProperties() {
    // A page left in the list would be a dangling pointer that PageShowing dereferences.
    std::erase(LivePages(), this);
}

CZCFMethodProperties* CZCFMethodProperties::PageShowing(const TMethodDef* pMethod) {
    for (CZCFMethodProperties* pPage : LivePages()) {
        // An empty page has a null m_pMethod, so without the null test a null argument would match
        // it. A page object without a window is passed over too, because it has no edit to select
        // or replace in.
        if (pMethod != nullptr && pPage->m_pMethod == pMethod && pPage->GetSafeHwnd() != nullptr)
            return pPage;
    }
    return nullptr;
}

BOOL CZCFMethodProperties::OnInitDialog() {
    CPropertyFilePageBase::OnInitDialog();
    if (CWnd* pEdit = GetDlgItem(IDC_COMMENTS))
        pEdit->SendMessage(EM_LIMITTEXT, kCommentLimit, 0);
    MoveToControls();
    return TRUE;
}

void CZCFMethodProperties::RefreshItems(CProjectItemList& scratch) {
    // Emptied before the first return, so the caller gets an empty list back on every path.
    scratch.RemoveAll();
    if (hostedInEditor)
        return;
    // Main frame, active frame, document and view may each be missing or of another type. Null is
    // carried down the chain, and the page then keeps what it shows.
    auto* pMain = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    CFrameWnd* pFrame = pMain != nullptr ? pMain->GetActiveFrame() : nullptr;
    auto* pDocument =
        pFrame != nullptr ? dynamic_cast<CZCFDocument*>(pFrame->GetActiveDocument()) : nullptr;
    auto* pView =
        pDocument != nullptr ? dynamic_cast<CZCFMethodsView*>(pDocument->GetMethodsView()) : nullptr;
    if (pView == nullptr || !::IsWindow(pView->GetSafeHwnd()))
        return;
    pView->GetSelectedProjectItems(scratch);
    SetItems(&scratch);
    // The items are cleared only after SetItems has taken the title, path and method pointer from
    // them. The page keeps no pointer to an item.
    CZCFMethodsView::ClearProjectItemList(scratch);
}

void CZCFMethodProperties::ForgetMethod() {
    Forget();
    m_strFileName.Empty();
    m_strFilePath.Empty();
    // Cleared before MoveToControls, which reads it: a null method blanks both texts and disables
    // the edit.
    m_pMethod = nullptr;
    MoveToControls();
}

BOOL CZCFMethodProperties::SetItems(CProjectItemList* pItems) {
    // A null list, an empty one and one of two or more items all give null here and end in
    // ForgetMethod.
    CProjectItem* pItem =
        pItems != nullptr && pItems->GetCount() == 1 ? pItems->GetHead() : nullptr;
    auto* pMethodItem = pItem != nullptr && pItem->IsZCFMethod()
                            ? dynamic_cast<CProjectItemZCFMethod*>(pItem)
                            : nullptr;
    TMethodDef* pMethod = pMethodItem != nullptr ? pMethodItem->GetMethod() : nullptr;
    if (pMethod == nullptr || corvane::editors::IsSpecialMethodName(pMethod->name.GetString())) {
        ForgetMethod();
        return FALSE;
    }
    // Set before MoveToControls, whose last step enables the comment edit from this flag.
    editable = IsFileReadOnly(pMethodItem->GetPath()) ? FALSE : TRUE;
    m_strFileName = pMethodItem->GetTitle();
    m_strFilePath = pMethodItem->GetPath();
    m_pMethod = pMethod;
    MoveToControls();
    return TRUE;
}

void CZCFMethodProperties::MoveToControls() {
    ShowText(IDC_METHOD_NAME,
             m_pMethod != nullptr ? CString(m_pMethod->name.GetString()) : CString(), 0);
    ShowText(IDC_COMMENTS, m_pMethod != nullptr ? dlg::TextOf(m_pMethod->comments) : CString(),
             kCommentLimit);
    UpdateControlStates();
}

void CZCFMethodProperties::UpdateControlStates() {
    EnableControl(IDC_COMMENTS, editable && m_pMethod != nullptr);
}

void CZCFMethodProperties::OnCommentChanged() {
    // Text the page loads into the edit itself must not be written back and announced as a user's
    // change.
    if (IsLoading() || m_pMethod == nullptr)
        return;
    // Stored before the broadcast, so a receiver that follows the pointer reads the new comment.
    m_pMethod->comments = CText(ControlText(IDC_COMMENTS).GetString());
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
        pBroadcast->Broadcast(kBroadcastClassFile9002, reinterpret_cast<LPARAM>(m_pMethod), FALSE);
}

LRESULT CZCFMethodProperties::OnBroadcast(UINT code, LPARAM data) {
    // A page hosted in an editor does not follow the workspace, just as RefreshItems leaves it
    // alone.
    if (hostedInEditor)
        return 0;
    switch (code) {
        case kBroadcastProjectItemsDeleted:  // an edit command in the methods view
        case kBroadcastProjectClosing:
        case kBroadcastDocumentClosed:
            ForgetMethod();
            break;
        case kBroadcastMethodSelectionChanged:
            SetItems(reinterpret_cast<CProjectItemList*>(data));
            break;
        case kBroadcastProjectSelectionChanged:
            // A method comes only with the methods view's own selection.
            break;
        default:
            return CPropertyFilePageBase::OnBroadcast(code, data);
    }
    return 0;
}

void CZCFMethodProperties::ShowMatch(const CActionMatch* pMatch) {
    ActivateSelf();
    if (pMatch != nullptr && pMatch->GetPropertyId() == kCommentsPropertyId)
        SelectRange(IDC_COMMENTS, pMatch->GetStart(), pMatch->GetLength());
}

// The match is not looked at: whatever is selected in the edit gets replaced, so ShowMatch must
// have selected the range first. The definition is updated through the edit's change notification.
BOOL CZCFMethodProperties::ReplaceMatch(const CActionMatch*, const CString*,
                                        const CString* pReplacement) {
    if (GetSafeHwnd() == nullptr || GetDlgItem(IDC_COMMENTS) == nullptr || pReplacement == nullptr)
        return FALSE;
    ActivateSelf();
    ReplaceSelection(IDC_COMMENTS, *pReplacement);
    return TRUE;
}
