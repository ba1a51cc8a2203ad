/*
 * Shows one class-file method's name and comments on a properties page. A selection arrives as a
 * list of project items; FillFromItems accepts a single ordinary method and keeps a pointer to its
 * definition, which the page does not own. Typing runs the other way: the edit's change handler
 * copies the text into the definition and broadcasts the change. Because the pointer is borrowed,
 * the page drops it when items are deleted or a document closes. Constructors and destructors
 * enter each page in a static list, through which PageShowing finds the page bound to a method.
 */
#include "studio/editors/zcf_method_properties.h"

#include <algorithm>
#include <vector>

#include "model/property_search.h"
#include "platform/afx/ddx.h"
#include "platform/core/resources.h"
#include "platform/win32/edit_control.h"
#include "platform/win32/messages.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"
#include "storage/class_definitions.h"
#include "studio/editors/core/zcf_rules.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/shell/core/file_operations.h"
#include "studio/workspace/core/project_item.h"

namespace {

// Every page alive, for PageShowing: the properties window that hosts them is not the editors'.
std::vector<CZCFMethodProperties*>& LivePages() {
    // Built on first use, so a page can enter itself no matter how early its constructor runs.
    static std::vector<CZCFMethodProperties*> pages;
    return pages;
}

using Page = CZCFMethodProperties;

// The two captions share the id 0xFFFF because nothing looks them up; the name and the edit have
// ids of their own for the data exchange. ES_WANTRETURN makes Enter start a new line in the
// comment instead of pressing a default button.
const corvane::res::DialogItemTemplate kItems[] = {
    {"STATIC", 0xFFFF, "Method Name:", 7, 7, 50, 8, WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
    {"STATIC", Page::IDC_METHOD_NAME, "Static", 60, 7, 180, 8, WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
    {"STATIC", 0xFFFF, "Comments:", 7, 21, 50, 8, WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
    {"EDIT", Page::IDC_COMMENTS, "", 7, 32, 233, 70,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
         ES_WANTRETURN,
     0},
};
const corvane::res::DialogTemplate kForm = {
    0, 0, 247, 110, WS_CHILD, 0, "General", "MS Sans Serif", 8, kItems};

}  // namespace

IMPLEMENT_DYNCREATE(CZCFMethodProperties, CPropertyPage)

BEGIN_MESSAGE_MAP(CZCFMethodProperties, CPropertyPage)
ON_EN_CHANGE(CZCFMethodProperties::IDC_COMMENTS, &CZCFMethodProperties::OnCommentChanged)
END_MESSAGE_MAP()

CZCFMethodProperties::CZCFMethodProperties()
    : CPropertyPage(corvane::res::RegisterDialogOnce(kTemplate, &kForm)) {
    LivePages().push_back(this);
}

CZCFMethodProperties::~CZCFMethodProperties() {
    std::erase(LivePages(), this);
}

CZCFMethodProperties* CZCFMethodProperties::PageShowing(const TMethodDef* pMethod) {
    for (CZCFMethodProperties* pPage : LivePages()) {
        // A page that shows nothing holds a null pointer, so without the null test a null argument
        // would match it.
        if (pMethod != nullptr && pPage->m_pMethod == pMethod && pPage->GetSafeHwnd() != nullptr)
            return pPage;
    }
    return nullptr;
}

void CZCFMethodProperties::DoDataExchange(CDataExchange* pDX) {
    CPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_COMMENTS, m_comment);
    DDX_Control(pDX, IDC_METHOD_NAME, m_name);
    // Carries the comment both ways: UpdateData(FALSE) fills the edit from m_strComment,
    // UpdateData(TRUE) reads it back.
    DDX_Text(pDX, IDC_COMMENTS, m_strComment);
}

BOOL CZCFMethodProperties::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    m_pMethod = nullptr;
    RefreshControls();
    UpdateData(FALSE);
    m_comment.SendMessage(EM_LIMITTEXT, kCommentLimit, 0);
    return TRUE;
}

void CZCFMethodProperties::SetFile(LPCSTR lpszPath, LPCSTR lpszTitle) {
    m_bEditable = !IsFileReadOnly(lpszPath);
    m_strFileTitle = lpszTitle;
    m_strFilePath = lpszPath;
}

// After this OnCommentChanged has no definition to write into, so it has to run before the
// definition is freed.
void CZCFMethodProperties::Forget() {
    m_strFileTitle.Empty();
    m_strFilePath.Empty();
    m_pMethod = nullptr;
}

void CZCFMethodProperties::LoadItems(CProjectItemList* pItems) {
    FillFromItems(pItems);
}

BOOL CZCFMethodProperties::FillFromItems(CProjectItemList* pItems) {
    // No list, an empty list and several items all end as null here and take the Forget branch
    // below.
    CProjectItem* pItem =
        pItems != nullptr && pItems->GetCount() == 1 ? pItems->GetHead() : nullptr;
    auto* pMethodItem = pItem != nullptr && pItem->IsZCFMethod()
                            ? dynamic_cast<CProjectItemZCFMethod*>(pItem)
                            : nullptr;
    TMethodDef* pMethod = pMethodItem != nullptr ? pMethodItem->GetMethod() : nullptr;
    if (pMethod == nullptr || corvane::editors::IsSpecialMethodName(pMethod->name.GetString())) {
        Forget();
        return FALSE;
    }
    SetFile(pMethodItem->GetPath(), pMethodItem->GetTitle());
    if (m_name.GetSafeHwnd() != nullptr)
        m_name.SetWindowText(pMethod->name.GetString());
    m_strComment = pMethod->comments.GetString();
    // Switched before the edit is refilled, so a change notice raised by the refill would write
    // the new comment into the new method and not into the one shown before.
    m_pMethod = pMethod;
    if (GetSafeHwnd() != nullptr)
        UpdateData(FALSE);
    return TRUE;
}

// Loads m_strComment but does not push it into the edit; the caller follows with
// UpdateData(FALSE), as OnInitDialog does.
void CZCFMethodProperties::RefreshControls() {
    if (m_pMethod == nullptr || GetSafeHwnd() == nullptr || !IsWindowVisible())
        return;
    if (m_name.GetSafeHwnd() != nullptr)
        m_name.SetWindowText(m_pMethod->name.GetString());
    m_strComment = m_pMethod->comments.GetString();
}

void CZCFMethodProperties::UpdateControlStates() {
    if (m_comment.GetSafeHwnd() != nullptr)
        m_comment.EnableWindow(m_bEditable);
}

void CZCFMethodProperties::OnCommentChanged() {
    UpdateData(TRUE);
    if (m_pMethod != nullptr)
        m_pMethod->comments = CText(m_strComment.GetString());
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
        pBroadcast->Broadcast(kBroadcastClassFile9002, reinterpret_cast<LPARAM>(m_pMethod), FALSE);
}

LRESULT CZCFMethodProperties::OnBroadcast(UINT code, LPARAM data) {
    switch (code) {
        case kBroadcastProjectItemsDeleted:  // an edit command in the methods view
        case kBroadcastDocumentClosed:
            Forget();
            break;
        case kBroadcastMethodSelectionChanged:
            // The list belongs to the sender, which clears it as soon as the broadcast returns.
            // FillFromItems therefore copies path and title and keeps the definition's address,
            // not the item's.
            FillFromItems(reinterpret_cast<CProjectItemList*>(data));
            break;
        default:
            break;
    }
    return 0;
}

void CZCFMethodProperties::ShowMatch(const CActionMatch& match) {
    if (CPropertySheet* pSheet = GetSheet())
        pSheet->SetActivePage(this);
    if (match.GetPropertyId() == kCommentsPropertyId && m_comment.GetSafeHwnd() != nullptr) {
        // SetSel wants start and end while the match holds start and length: start 5 with length 3
        // selects from 5 to 8.
        m_comment.SetSel(match.GetStart(), match.GetStart() + match.GetLength());
        m_comment.SendMessage(EM_SCROLLCARET, 0, 0);
    }
}

// The match is not consulted: the text goes over whatever is selected in the edit, so ShowMatch
// must have selected the same match first.
BOOL CZCFMethodProperties::ReplaceMatch(const CActionMatch&, LPCSTR lpszReplacement, LPARAM) {
    if (GetSafeHwnd() == nullptr || m_comment.GetSafeHwnd() == nullptr)
        return FALSE;
    m_comment.ReplaceSel(lpszReplacement, TRUE);
    return TRUE;
}
