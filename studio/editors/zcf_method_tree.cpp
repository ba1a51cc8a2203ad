/*
 * Keeps the method list of a class-file editor as flat rows, each tied to its definition by name
 * and not by pointer. Changes go straight into the borrowed TMethodList, then to the parent view
 * through its modified flag and its rename and delete hooks, and to the properties page by
 * broadcast. Renaming uses one in-place editor: BeginRename opens it, CommitRename or CancelRename
 * settles its text, and EndRename closes it and renames the definition. Copy, cut, paste and drag
 * pass methods through two shared holders, one for the clipboard and one for drags.
 */
#include "studio/editors/zcf_method_tree.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <string>

#include "platform/core/resources.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/encoded_image.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/message_box.h"
#include "platform/win32/system_metrics.h"
#include "platform/win32/tree_view_control.h"
#include "platform/win32/window_api.h"
#include "storage/class_definitions.h"
#include "studio/controls/control_messages.h"
#include "studio/editors/core/method_clipboard.h"
#include "studio/editors/zcf_methods_view.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/shell/core/broadcast_codes.h"
#include "studio/shell/core/command_ids.h"
#include "studio/workspace/core/project_item.h"

namespace ed = corvane::editors;

IMPLEMENT_DYNAMIC(CZCFMethodTreeCtrl, CDragTreeCtrl)

BEGIN_MESSAGE_MAP(CZCFMethodTreeCtrl, CDragTreeCtrl)
ON_NOTIFY_REFLECT(TVN_SELCHANGED, &CZCFMethodTreeCtrl::OnSelChanged)
ON_NOTIFY_REFLECT(NM_DBLCLK, &CZCFMethodTreeCtrl::OnDblClk)
ON_WM_TIMER()
ON_WM_MOUSEMOVE()
ON_MESSAGE(WM_INPLACE_KILLFOCUS, &CZCFMethodTreeCtrl::OnInplaceKillFocus)
ON_MESSAGE(WM_DRAGDROP_ENTER, &CZCFMethodTreeCtrl::OnDragEnter)
ON_MESSAGE(WM_DRAGDROP_LEAVE, &CZCFMethodTreeCtrl::OnDragLeave)
ON_MESSAGE(WM_DRAGDROP_OVER, &CZCFMethodTreeCtrl::OnDragOver)
ON_MESSAGE(WM_DRAGDROP_DROP, &CZCFMethodTreeCtrl::OnDropMethods)
END_MESSAGE_MAP()

namespace {

constexpr char kConstructor[] = "On_Create";
constexpr char kDestructor[] = "On_Destroy";
constexpr char kColumnTitle[] = "Methods";
constexpr char kDeleteQuestion[] = "Are you sure you want to delete the selected method(s)?";

bool CtrlDown() {
    // The high bit of the key state means the key is held down; the low bit would tell its toggle
    // state.
    return (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
}

// A steady clock does not jump when the system time is set, so the time between two clicks cannot
// come out negative.
uint64_t SteadyMilliseconds() {
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

// A method's picture: a small violet cube, painted rather than shipped; white is the mask.
void RegisterMethodImage() {
    // Both statics run their lambda once, however many trees call this. The PNG stays in a static,
    // so the bytes handed to RegisterImage remain valid whether or not they are copied there.
    static const QByteArray png = [] {
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(QColor(255, 255, 255));
        QPainter p(&image);
        p.setPen(QColor(64, 0, 96));
        p.setBrush(QColor(150, 90, 200));
        p.drawRect(3, 5, 8, 8);
        p.setBrush(QColor(190, 140, 230));
        // The front face spans x 3 to 11 and y 5 to 13. The top and right faces start at its
        // corners and go 3 right and 3 up: (3,5) leads to (6,2), (11,5) to (14,2) and (11,13) to
        // (14,10).
        p.drawPolygon(QPolygon({QPoint(3, 5), QPoint(6, 2), QPoint(14, 2), QPoint(11, 5)}));
        p.setBrush(QColor(110, 60, 160));
        p.drawPolygon(QPolygon({QPoint(11, 5), QPoint(14, 2), QPoint(14, 10), QPoint(11, 13)}));
        return corvane::res::EncodePng(image);
    }();
    static const bool registered = [] {
        corvane::res::RegisterImage(corvane::res::ImageKind::kBitmap,
                                    CZCFMethodTreeCtrl::kMethodImages, corvane::res::BytesOf(png));
        return true;
    }();
    (void)registered;
}

}  // namespace

CZCFMethodTreeCtrl::CZCFMethodTreeCtrl()
    : m_clicks(::GetDoubleClickTime()), m_clock(SteadyMilliseconds) {
    // The kind OnDragEnter tests for; a drag of another kind is answered with 0.
    m_dwDragData = kDragKind;
}

CZCFMethodTreeCtrl::~CZCFMethodTreeCtrl() = default;

HWND CZCFMethodTreeCtrl::GetClassFileView() {
    // By name, as the actions tree finds it.
    return OwnerAncestorOfClass(4, CRuntimeClass::FromName("CZCFView"));
}

CZCFMethodsView* CZCFMethodTreeCtrl::ParentView() const {
    return dynamic_cast<CZCFMethodsView*>(GetParent());
}

// --- Rows ---------------------------------------------------------------------------------------

void CZCFMethodTreeCtrl::InitMethodList(TMethodList* pMethods) {
    ModifyTreeCtrlStyle(0, TVXS_MULTISEL | TVXS_COLUMNHEADER, FALSE);
    m_dwFlags |= kDragEnabled;
    RegisterMethodImage();
    // The handle test here and the column test below let a repeated call skip what already exists.
    if (m_images.GetSafeHandle() == nullptr &&
        m_images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 2)) {
        CBitmap bitmap;
        if (bitmap.LoadBitmap(kMethodImages))
            m_images.Add(&bitmap, RGB(255, 255, 255));
        m_images.SetBkColor(::GetSysColor(COLOR_WINDOW));
    }
    if (m_images.GetSafeHandle() != nullptr)
        SetImageList(&m_images, TVSIL_NORMAL);
    CRect client;
    GetClientRect(&client);
    if (GetColumnCount() == 0)
        InsertColumn(0, kColumnTitle, LVCFMT_LEFT, client.Width());
    SetColumnWidth(0, client.Width());
    FillMethods(pMethods);
}

// Appends to whatever rows are there, so the tree must be empty beforehand. The list is borrowed
// and must outlive its use here; null unbinds it and adds no rows.
void CZCFMethodTreeCtrl::FillMethods(TMethodList* pMethods) {
    m_pMethods = pMethods;
    if (m_pMethods == nullptr)
        return;
    // The constructor and destructor get their rows first, even when the list holds no definition
    // for them.
    CString name = kConstructor;
    HTREEITEM hFirst = AddMethodItem(name, FALSE, TRUE);
    name = kDestructor;
    AddMethodItem(name, FALSE, TRUE);
    for (const TMethodDef& method : *m_pMethods) {
        name = method.name.GetString();
        // These two have their rows already, so a definition with either name is not listed twice.
        if (!ed::IsSpecialMethodName(name))
            AddMethodItem(name, FALSE, TRUE);
    }
    Invalidate(TRUE);
    // Each AddMethodItem selected its own row, so the selection is brought back from the last row
    // to the constructor.
    m_hCurrent = hFirst;
    DeselectAll();
    SelectItem(hFirst, TVXSEL_SELECT | TVXSEL_CARET | TVXSEL_ANCHOR);
    EnsureVisible(hFirst);
}

// The name goes in and out: an empty one becomes the default base name, and unless bFinal is set
// it is made unique, so the caller can read back what the row shows. Just the row is added; the
// definition is the caller's business.
HTREEITEM CZCFMethodTreeCtrl::AddMethodItem(CString& name, BOOL bNotify, BOOL bFinal) {
    if (name.IsEmpty())
        name = ed::kNewMethodBaseName;
    if (!bFinal)
        MakeUniqueMethodName(name);
    HTREEITEM hRow = InsertItem(name, 0, 0, TVI_ROOT, TVI_LAST);
    DeselectAll();
    Invalidate(TRUE);
    SelectItem(hRow, TVXSEL_SELECT | TVXSEL_CARET | TVXSEL_ANCHOR);
    EnsureVisible(hRow);
    m_hCurrent = hRow;
    if (bNotify)
        NotifyMethodSelected();
    return hRow;
}

void CZCFMethodTreeCtrl::MakeUniqueMethodName(CString& name) {
    name = ed::MakeUniqueMethodName(name.GetString(), [this](const std::string& candidate) {
               return IsMethodNameTaken(candidate.c_str()) != FALSE;
           }).c_str();
}

BOOL CZCFMethodTreeCtrl::IsMethodNameTaken(LPCSTR lpszName) {
    // A view with a class-file document answers for the whole document; otherwise the tree's own
    // list decides, so the test also works without such a view.
    if (CZCFMethodsView* pView = ParentView(); pView != nullptr && pView->GetClassFileDocument())
        return pView->FindMethodDef(lpszName) != nullptr;
    return m_pMethods != nullptr && ed::IsMethodNameTakenIn(*m_pMethods, lpszName);
}

// When a rename is committed, the row already shows the new name while the definition still
// carries the old one and is found by it. The name test is repeated here, so a call with an
// unchanged or taken name alters nothing.
void CZCFMethodTreeCtrl::RenameMethod(const CString& oldName, const CString& newName) {
    if (oldName == newName || IsMethodNameTaken(newName))
        return;
    CZCFMethodsView* pView = ParentView();
    if (pView != nullptr)
        pView->SetModified(TRUE);
    if (m_pMethods != nullptr) {
        for (TMethodDef& method : *m_pMethods) {
            if (oldName == method.name.GetString()) {
                method.name = CText(newName);
                break;
            }
        }
    }
    // Called after the definition has its new name, so a lookup by that name from inside the hook
    // finds it.
    if (pView != nullptr)
        pView->OnMethodRenamed(oldName, newName);
    NotifySelectionToProperties();
}

std::vector<CString> CZCFMethodTreeCtrl::RowNames() const {
    std::vector<CString> names;
    for (HTREEITEM hRow = GetRootItem(); hRow != nullptr; hRow = GetNextSiblingItem(hRow))
        names.push_back(GetItemText(hRow));
    return names;
}

// With four rows, index 2 steps twice and gives the third row; index 4 runs off the end and gives
// null, as does a negative index.
HTREEITEM CZCFMethodTreeCtrl::RowAt(int index) const {
    HTREEITEM hRow = index >= 0 ? GetRootItem() : nullptr;
    for (; hRow != nullptr && index > 0; --index)
        hRow = GetNextSiblingItem(hRow);
    return hRow;
}

std::vector<HTREEITEM> CZCFMethodTreeCtrl::SelectedRows() const {
    std::vector<HTREEITEM> rows;
    for (HTREEITEM hRow = GetFirstSelectedItem(); hRow != nullptr; hRow = GetNextSelectedItem(hRow))
        rows.push_back(hRow);
    return rows;
}

ed::MethodSelection CZCFMethodTreeCtrl::Selection() const {
    ed::MethodSelection selection;
    for (HTREEITEM hRow : SelectedRows()) {
        ++selection.count;
        selection.special = selection.special || ed::IsSpecialMethodName(GetItemText(hRow));
    }
    return selection;
}

// Several rows can be selected at once under TVXS_MULTISEL, so callers that want a single row
// clear the others with this first.
void CZCFMethodTreeCtrl::DeselectAll() {
    for (HTREEITEM hRow = GetRootItem(); hRow != nullptr; hRow = GetNextSiblingItem(hRow))
        SelectItem(hRow, TVXSEL_DESELECT);
}

// The row is cached; DeleteMethod resets it when that row goes, and the next call falls back to
// the focused row.
HTREEITEM CZCFMethodTreeCtrl::GetCurrentItem() {
    if (m_hCurrent == nullptr)
        m_hCurrent = GetFocusedItem();
    return m_hCurrent;
}

void CZCFMethodTreeCtrl::UpdateCurrentItem() {
    m_hCurrent = GetFirstSelectedItem();
    if (m_hCurrent == nullptr)
        m_hCurrent = GetFocusedItem();
    if (m_hCurrent == nullptr)
        m_hCurrent = GetRootItem();
}

void CZCFMethodTreeCtrl::NotifySelectionToProperties() {
    auto* pView = dynamic_cast<CZCFMethodsView*>(GetParent());
    CBroadcastNotify* pBroadcast = AfxGetBroadcast();
    if (pView == nullptr || pBroadcast == nullptr)
        return;
    CProjectItemList items;
    pView->GetSelectedProjectItems(items);
    // Sent: the items live only until the listeners have seen them.
    pBroadcast->Broadcast(kBroadcastMethodSelectionChanged, reinterpret_cast<LPARAM>(&items),
                          FALSE);
    CZCFMethodsView::ClearProjectItemList(items);
}

void CZCFMethodTreeCtrl::NotifyMethodSelected() {
    if (CWnd* pParent = GetParent())
        pParent->SendMessage(WM_METHODSELCHANGED, 0, 0);
}

// --- Rename -------------------------------------------------------------------------------------

BOOL CZCFMethodTreeCtrl::IsRenameEditorShown() const {
    return m_editor.GetSafeHwnd() != nullptr && m_editor.IsWindowVisible();
}

void CZCFMethodTreeCtrl::BeginRename() {
    m_clicks.KeyDown();
    // With no row or several rows selected, the focused row is the one renamed.
    HTREEITEM hRow = GetSelectedCount() == 1 ? GetFirstSelectedItem() : GetFocusedItem();
    if (hRow == nullptr) {
        ::ReleaseCapture();
        return;
    }
    const CString name = GetItemText(hRow);
    CWnd* pParent = GetParent();
    // A parent that answers 0 forbids the rename before any state has changed; without a parent
    // there is no veto.
    if (pParent != nullptr &&
        pParent->SendMessage(WM_METHODRENAME_QUERY, reinterpret_cast<WPARAM>(name.GetString()),
                             0) == 0) {
        ::ReleaseCapture();
        return;
    }
    // Row and old name are set before the editor takes the focus, because CommitRename, which a
    // lost focus triggers, does nothing without the row, and the definition is later found by the
    // old name.
    m_hRenaming = hRow;
    m_strOldName = name;
    CRect rect;
    GetItemRect(hRow, TVXIR_LABEL, &rect);
    // Makes the editor somewhat wider than the label: a label from 20 to 100 gives an editor from
    // 17 to 108.
    rect.left -= 3;
    rect.right += 8;
    m_editor.m_strAcceptedText = name;
    m_editor.SetEditText(name);
    EndRename(TRUE, &rect);
    // The first rename creates the editor window inside the call above, so text and selection can
    // be set in it only now.
    m_editor.SetWindowText(name);
    m_editor.SetSel(0, -1);
}

// Works both ways. With bShow it creates the editor or moves it over pRect, which must not be null
// then. Without bShow it closes the editor and gives the definition whatever text was left in it,
// so callers put the name to keep into the editor first.
void CZCFMethodTreeCtrl::EndRename(BOOL bShow, const CRect* pRect) {
    if (bShow) {
        if (m_editor.GetSafeHwnd() == nullptr) {
            m_editor.m_nTextLimit = ed::kMaxMethodName;
            m_editor.Create(this, *pRect);
        } else {
            m_editor.MoveWindow(pRect);
        }
        m_editor.ShowWindow(SW_SHOW);
        m_editor.BringWindowToTop();
        m_editor.SetFocus();
        return;
    }
    CString text;
    m_editor.GetWindowText(text);
    // Hiding the editor or moving the focus can raise the lost-focus notice. CommitRename returns
    // at once when the editor is hidden or no row is being renamed, so the closing does not start
    // a second time.
    m_editor.ShowWindow(SW_HIDE);
    ::ReleaseCapture();
    HTREEITEM hRow = m_hRenaming;
    m_hRenaming = nullptr;
    if (hRow != nullptr)
        SelectItem(hRow, TVXSEL_SELECT | TVXSEL_CARET);
    Invalidate(TRUE);
    SetFocus();
    if (!text.IsEmpty())
        RenameMethod(m_strOldName, text);
    // Emptied last, because RenameMethod finds the definition by this name.
    m_strOldName.Empty();
}

// An accepted name is written into the row here, while the definition follows later in EndRename.
// A taken name beeps; other refusals are silent.
BOOL CZCFMethodTreeCtrl::ValidateNewName(const CString& text) {
    const ed::MethodNameVerdict verdict = ed::CheckNewMethodName(
        text.GetString(), m_strOldName.GetString(),
        [this](const std::string& name) { return IsMethodNameTaken(name.c_str()) != FALSE; });
    if (verdict == ed::MethodNameVerdict::kTaken)
        ::MessageBeep(0);
    if (verdict != ed::MethodNameVerdict::kAccepted)
        return FALSE;
    SetItemText(m_hRenaming, text);
    RedrawItem(m_hRenaming);
    SelectItem(m_hRenaming, TVXSEL_SELECT | TVXSEL_CARET);
    return TRUE;
}

// bForced decides what a refused name does: a commit key passes FALSE and leaves the editor open
// for correction, while a lost focus, a click elsewhere or scrolling passes TRUE and closes it.
void CZCFMethodTreeCtrl::CommitRename(BOOL bForced) {
    if (!IsRenameEditorShown() || m_hRenaming == nullptr)
        return;
    CString text;
    m_editor.GetWindowText(text);
    BOOL bAccepted = FALSE;
    // Suppose the row shows Load and the typed Save is taken. A forced commit puts Load back into
    // the editor, EndRename asks to rename Load to Load, and RenameMethod returns without a
    // change.
    if (text != GetItemText(m_hRenaming)) {
        bAccepted = ValidateNewName(text);
        if (!bAccepted && !bForced)
            return;
    }
    // A refused or unchanged name: the definition keeps the name the row shows. An accepted one
    // reaches the Actions view's items of the method through the rename.
    if (!bAccepted)
        m_editor.SetWindowText(GetItemText(m_hRenaming));
    EndRename(FALSE, nullptr);
}

void CZCFMethodTreeCtrl::CancelRename() {
    if (!IsRenameEditorShown())
        return;
    // The closing routine of a commit would rename the definition to the typed name while the
    // row keeps its text: Esc and the document's commands discard the name instead.
    m_editor.SetWindowText(m_strOldName);
    EndRename(FALSE, nullptr);
}

// Stops a running timer first, so a new click restarts the wait.
void CZCFMethodTreeCtrl::ArmRenameTimer(uint32_t delay) {
    DisarmRenameTimer();
    m_nRenameTimer = SetTimer(kRenameTimer, delay, nullptr);
}

void CZCFMethodTreeCtrl::DisarmRenameTimer() {
    if (m_nRenameTimer != 0) {
        KillTimer(kRenameTimer);
        m_nRenameTimer = 0;
    }
}

void CZCFMethodTreeCtrl::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kRenameTimer) {
        CDragTreeCtrl::OnTimer(nIDEvent);
        return;
    }
    // A window timer repeats until it is killed, so it is stopped before the outcome is known; the
    // early case below starts it anew.
    DisarmRenameTimer();
    const uint64_t now = m_clock();
    switch (m_clicks.TimerElapsed(now)) {
        case ed::RenameClicks::Timer::kOpen:
            BeginRename();
            break;
        case ed::RenameClicks::Timer::kEarly:
            // Waits for the rest of the delay and 1 ms more, so the next tick falls past the
            // limit: 40 ms left gives a timer of 41 ms.
            m_nRenameTimer = SetTimer(kRenameTimer, m_clicks.Remaining(now) + 1, nullptr);
            break;
        case ed::RenameClicks::Timer::kNothing:
            ::ReleaseCapture();
            break;
    }
}

LRESULT CZCFMethodTreeCtrl::OnInplaceKillFocus(WPARAM, LPARAM) {
    // Forced, since an editor that has lost the focus cannot stay open for a correction.
    CommitRename(TRUE);
    return 0;
}

// --- Deleting -----------------------------------------------------------------------------------

void CZCFMethodTreeCtrl::DeleteSelectedMethods(BOOL bWithoutQuestion) {
    if (GetSelectedCount() == 0)
        return;
    if (!bWithoutQuestion) {
        CWnd* pMain = AfxGetMainWnd();
        if (::MessageBox(pMain != nullptr ? pMain->GetSafeHwnd() : nullptr, kDeleteQuestion,
                         "Corvane Studio", MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    HTREEITEM hFirst = GetFirstSelectedItem();
    if (hFirst == nullptr)
        hFirst = GetFocusedItem();
    if (hFirst == nullptr)
        return;
    // Picks the row to select afterwards. With On_Create, On_Destroy, A, B and C listed and B and
    // C selected, it is A. If nothing precedes the first selected row, the top row stands in,
    // which the loop below leaves alone.
    HTREEITEM hBefore = GetPrevSiblingItem(hFirst);
    if (hBefore == nullptr)
        hBefore = GetRootItem();
    CZCFMethodsView* pView = ParentView();
    HTREEITEM hTop = GetRootItem();
    SetFocusedItem(hTop);
    // The result is handed back to SwitchTab at the end, once the rows are gone and the selection
    // has settled.
    const int tab = pView != nullptr ? pView->SwitchTab(0) : 0;
    for (HTREEITEM hRow = GetFirstSelectedItem(); hRow != nullptr;) {
        // Fetched before the deletion, because hRow is no longer a valid handle after it.
        HTREEITEM hNext = GetNextSelectedItem(hRow);
        // The special rows are never deleted, whatever reached this routine.
        if (hRow != hTop && !ed::IsSpecialMethodName(GetItemText(hRow))) {
            DeleteMethod(hRow);
        }
        hRow = hNext;
    }
    DeselectAll();
    SelectItem(hBefore, TVXSEL_SELECT | TVXSEL_CARET | TVXSEL_ANCHOR);
    m_hCurrent = hBefore;
    NotifyMethodSelected();
    if (pView != nullptr) {
        pView->SetModified(TRUE);
        pView->SwitchTab(tab);
    }
}

void CZCFMethodTreeCtrl::DeleteMethod(HTREEITEM hRow) {
    if (hRow == nullptr)
        return;
    // Copied first: the name is the link from the row to its definition and cannot be read once
    // the row is deleted.
    const CString name = GetItemText(hRow);
    if (hRow == m_hCurrent)
        m_hCurrent = nullptr;
    DeleteItemKeepSelection(hRow);
    if (m_pMethods != nullptr) {
        for (auto it = m_pMethods->begin(); it != m_pMethods->end(); ++it) {
            if (name == it->name.GetString()) {
                // Sent while the definition still exists, because listeners receive its address.
                // They have to let go of it during the broadcast, as the erase below destroys it.
                if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
                    pBroadcast->Broadcast(kBroadcastMethodDeleted, reinterpret_cast<LPARAM>(&*it),
                                          FALSE);
                m_pMethods->erase(it);
                break;
            }
        }
    }
    if (CZCFMethodsView* pView = ParentView())
        pView->OnMethodDeleted(name);
    Invalidate(TRUE);
}

// While the rename editor is open, the edit commands act on its text and not on the methods.
// CopySelection, CutSelection and PasteSelection make the same choice.
void CZCFMethodTreeCtrl::ClearOrDeleteSelection(BOOL bWithoutQuestion) {
    if (IsRenameEditorShown())
        m_editor.SendMessage(WM_CLEAR, 0, 0);
    else
        DeleteSelectedMethods(bWithoutQuestion);
}

// --- Copying and moving methods -----------------------------------------------------------------

void CZCFMethodTreeCtrl::CopySelectedMethods(BOOL bToDragBuffer) {
    ed::TMethodClipboard& holder = bToDragBuffer ? ed::MethodDragBuffer() : ed::MethodClipboard();
    // Emptied before the rows are looked at, so copying without a selection or focused row leaves
    // an empty holder.
    holder.Clear();
    std::vector<HTREEITEM> rows = SelectedRows();
    if (rows.empty() && GetFocusedItem() != nullptr)
        rows.push_back(GetFocusedItem());
    if (m_pMethods == nullptr)
        return;
    for (HTREEITEM hRow : rows) {
        const CString name = GetItemText(hRow);
        // Definitions are found by the row's name. A row without one, such as a constructor the
        // list does not hold, adds nothing.
        for (const TMethodDef& method : *m_pMethods) {
            if (name == method.name.GetString()) {
                holder.Append(method);
                break;
            }
        }
    }
}

void CZCFMethodTreeCtrl::PasteMethods(BOOL bFromDragBuffer) {
    const ed::TMethodClipboard& holder =
        bFromDragBuffer ? ed::MethodDragBuffer() : ed::MethodClipboard();
    if (holder.IsEmpty() || m_pMethods == nullptr)
        return;
    const std::vector<TMethodDef*> pasted = holder.PasteInto(
        *m_pMethods,
        [this](const std::string& name) { return IsMethodNameTaken(name.c_str()) != FALSE; });
    CZCFMethodsView* pView = ParentView();
    for (TMethodDef* pMethod : pasted) {
        CString name = pMethod->name.GetString();
        // PasteInto has already settled the names, so the row takes its name as it is. Making it
        // unique here could find the method just pasted as taken and give the row a name its
        // definition does not have.
        AddMethodItem(name, FALSE, TRUE);
        if (pView != nullptr)
            pView->AddInstanceVariablesOf(pMethod);
    }
    // One notice after the loop, when the last pasted row is the current one, instead of one for
    // each row.
    NotifyMethodSelected();
    if (pView != nullptr)
        pView->SetModified(TRUE);
}

void CZCFMethodTreeCtrl::CopySelection(BOOL bToDragBuffer) {
    if (IsRenameEditorShown())
        m_editor.SendMessage(WM_COPY, 0, 0);
    else
        CopySelectedMethods(bToDragBuffer);
}

void CZCFMethodTreeCtrl::CutSelection() {
    if (IsRenameEditorShown()) {
        m_editor.SendMessage(WM_CUT, 0, 0);
        return;
    }
    CopySelectedMethods(FALSE);
    // Deletes without asking, as the methods have just been copied. A selected constructor or
    // destructor is copied if it has a definition but stays in the list, because the deletion
    // skips it.
    DeleteSelectedMethods(TRUE);
}

void CZCFMethodTreeCtrl::PasteSelection(BOOL bFromDragBuffer) {
    if (IsRenameEditorShown())
        m_editor.SendMessage(WM_PASTE, 0, 0);
    else
        PasteMethods(bFromDragBuffer);
}

BOOL CZCFMethodTreeCtrl::CanPaste() {
    return !ed::MethodClipboard().IsEmpty() ||
           (IsRenameEditorShown() && ::IsClipboardFormatAvailable(CF_TEXT));
}

// Reorders the definitions alone; the rows are not touched here.
void CZCFMethodTreeCtrl::MoveMethod(const CString& sourceName, const CString& targetName) {
    if (m_pMethods != nullptr)
        ed::MoveMethod(*m_pMethods, sourceName.GetString(), targetName.GetString());
}

LRESULT CZCFMethodTreeCtrl::OnBeginDrag(WPARAM, LPARAM) {
    std::vector<HTREEITEM> rows = SelectedRows();
    if (rows.empty() && GetFocusedItem() != nullptr)
        rows.push_back(GetFocusedItem());
    // A single constructor or destructor among the rows refuses the whole drag, and the drag
    // buffer keeps its former content.
    for (HTREEITEM hRow : rows) {
        if (ed::IsSpecialMethodName(GetItemText(hRow)))
            return 0;
    }
    // The buffer is filled when the drag starts, so the drop pastes the methods as they were at
    // that moment.
    CopySelectedMethods(TRUE);
    return 1;
}

LRESULT CZCFMethodTreeCtrl::OnDragEnter(WPARAM wParam, LPARAM) {
    // Switches on the scrolling in OnMouseMove until the drag leaves or the selection changes.
    m_bDragOver = TRUE;
    return wParam == kDragKind ? 1 : 0;
}

LRESULT CZCFMethodTreeCtrl::OnDragLeave(WPARAM, LPARAM) {
    m_bDragOver = FALSE;
    return 1;
}

LRESULT CZCFMethodTreeCtrl::OnDragOver(WPARAM, LPARAM lParam) {
    // The point comes in screen coordinates, which can be negative. The cast to short keeps the
    // sign: a low word of 0xFFF6 means -10, not 65526.
    CPoint point(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    ScreenToClient(&point);
    HTREEITEM hRow = HitTest(point, nullptr, nullptr);
    // Ctrl is tested before the row, so -1 is the answer wherever the pointer is. Otherwise the
    // answer is 0 for a refused place or the handle of the row under the pointer.
    if (CtrlDown())
        return -1;
    // Nothing goes before the constructor.
    if (hRow == nullptr || GetItemText(hRow) == kConstructor)
        return 0;
    return reinterpret_cast<LRESULT>(hRow);
}

// A nonzero lParam is answered with 0 and leaves the buffer filled. Otherwise the methods are
// pasted and the buffer is emptied, so a later drop cannot paste them again.
LRESULT CZCFMethodTreeCtrl::OnDropMethods(WPARAM, LPARAM lParam) {
    if (lParam != 0)
        return 0;
    PasteMethods(TRUE);
    ed::MethodDragBuffer().Clear();
    return 1;
}

void CZCFMethodTreeCtrl::OnMouseMove(UINT nFlags, CPoint point) {
    if (m_bDragOver && HitTest(point, nullptr, nullptr) != nullptr) {
        CRect client;
        GetClientRect(&client);
        if (point.x > client.left && point.x < client.right) {
            // Each mouse move inside one of two bands scrolls one line. In a client area 200 high,
            // y from 21 to 29 scrolls up and y from 186 to 199 scrolls down.
            if (point.y - client.top > 20 && point.y - client.top < 30)
                SendMessage(WM_VSCROLL, SB_LINEUP, 0);
            else if (point.y > client.bottom - 15 && point.y < client.bottom)
                SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
        }
    }
    CDragTreeCtrl::OnMouseMove(nFlags, point);
}

// --- Notifications ------------------------------------------------------------------------------

void CZCFMethodTreeCtrl::OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult) {
    const auto* pTree = reinterpret_cast<const NMTREEVIEW*>(pNMHDR);
    HTREEITEM hNew = pTree->itemNew.hItem;
    // A null new row counts as a change too. A notice that names the same row twice skips the
    // parent but still refreshes the properties page below.
    if (hNew == nullptr || hNew != pTree->itemOld.hItem) {
        m_clicks.SelectionChanged();
        m_hCurrent = hNew;
        NotifyMethodSelected();
        m_bDragOver = FALSE;
    }
    NotifySelectionToProperties();
    SetFocus();
    *pResult = 0;
}

void CZCFMethodTreeCtrl::OnDblClk(NMHDR*, LRESULT* pResult) {
    m_clicks.DoubleClick();
    *pResult = 0;
    if (GetSelectedCount() != 1)
        return;
    HTREEITEM hRow = GetFirstSelectedItem();
    CRect icon, row, label;
    GetItemRect(hRow, TVXIR_ICON, &icon);
    GetItemRect(hRow, TVXIR_LABEL, &label);
    // The double click has to hit the picture or the label. The area starts at the icon's left
    // edge, or at the label's when the icon rectangle is empty, and ends with the label.
    const CRect area(icon.IsRectEmpty() ? label.left : icon.left, label.top, label.right,
                     label.bottom);
    if (!area.PtInRect(m_pointerPoint))
        return;
    // The first of the two clicks may have armed the rename timer, which would otherwise open the
    // rename editor after the method was opened.
    DisarmRenameTimer();
    ::ReleaseCapture();
    if (CWnd* pParent = GetParent())
        pParent->SendMessage(WM_COMMAND, ID_METHOD_OPEN, 0);
}

// --- Input --------------------------------------------------------------------------------------

void CZCFMethodTreeCtrl::OnRightPress(CPoint point) {
    HTREEITEM hRow = HitTest(point, nullptr, nullptr);
    // A right click inside the selection keeps it, so several selected rows stay selected; a click
    // on another row selects that row alone.
    if (hRow == nullptr || IsSelected(hRow))
        return;
    DeselectAll();
    SelectItem(hRow, TVXSEL_SELECT | TVXSEL_CARET | TVXSEL_ANCHOR);
    m_hCurrent = hRow;
    NotifyMethodSelected();
}

BOOL CZCFMethodTreeCtrl::PreTranslateKey(MSG* pMsg) {
    if (IsRenameEditorShown()) {
        m_editor.SetFocus();
        // Esc and the commit keys are consumed here; other keys go on to the editor, which was
        // given the focus above.
        switch (ed::RenameEditorKey(UINT(pMsg->wParam))) {
            case ed::RenameKeyAction::kDiscard:
                CancelRename();
                return TRUE;
            case ed::RenameKeyAction::kCommit:
                CommitRename(FALSE);
                return TRUE;
            case ed::RenameKeyAction::kPass:
                return CDragTreeCtrl::PreTranslateMessage(pMsg);
        }
    }
    if (pMsg->hwnd != m_hWnd)
        return CDragTreeCtrl::PreTranslateMessage(pMsg);
    // A key ends a pending click-to-rename, so the editor does not open by timer while the user
    // works with the keyboard.
    DisarmRenameTimer();
    m_clicks.KeyDown();
    ::ReleaseCapture();
    switch (pMsg->wParam) {
        case VK_DELETE:
            if (CtrlDown()) {
                // This path asks no question, so a selection that includes the constructor or
                // destructor is refused as a whole instead of being deleted around them.
                if (!Selection().special) {
                    DeleteSelectedMethods(TRUE);
                    if (m_hCurrent != nullptr)
                        SelectItem(m_hCurrent, TVXSEL_SELECT | TVXSEL_CARET);
                }
                return TRUE;
            }
            // Plain Delete is the Edit menu's: it asks first.
            if (CWnd* pParent = GetParent())
                pParent->SendMessage(WM_COMMAND, ID_EDIT_CLEAR, 0);
            return TRUE;
        case VK_F2:
            BeginRename();
            return TRUE;
        case VK_RETURN:
            // Ctrl+Enter renames like F2; plain Enter just reports the current row to the parent
            // again.
            if (CtrlDown())
                BeginRename();
            else if (GetSelectedCount() == 1 || GetFocusedItem() != nullptr)
                NotifyMethodSelected();
            return TRUE;
        default:
            return CDragTreeCtrl::PreTranslateMessage(pMsg);
    }
}

BOOL CZCFMethodTreeCtrl::PreTranslateMessage(MSG* pMsg) {
    // Taken before the switch: a commit below may hide the editor, and these values still tell how
    // things stood when the message came.
    const bool editorShown = IsRenameEditorShown() != FALSE;
    const bool editorMessage = editorShown && pMsg->hwnd == m_editor.GetSafeHwnd();
    // For mouse buttons these are client coordinates of the window the message is addressed to, so
    // the cases that use them first check that it is the tree.
    const CPoint point(static_cast<short>(LOWORD(pMsg->lParam)),
                       static_cast<short>(HIWORD(pMsg->lParam)));
    switch (pMsg->message) {
        case WM_KEYDOWN:
            return PreTranslateKey(pMsg);
        case WM_LBUTTONDOWN:
            if (editorShown && !editorMessage)
                CommitRename(TRUE);
            break;
        case WM_RBUTTONDOWN:
            if (editorShown && !editorMessage)
                CommitRename(TRUE);
            // Asks again instead of using editorShown, because the commit just above has normally
            // closed the editor and the press should then select its row.
            if (pMsg->hwnd == m_hWnd && !IsRenameEditorShown())
                OnRightPress(point);
            break;
        case WM_VSCROLL:
        case WM_HSCROLL:
        case WM_MOUSEWHEEL:
            // Scrolling would move the row away from under the editor, so the rename is settled
            // before the tree scrolls.
            if (editorShown && !editorMessage)
                CommitRename(TRUE);
            break;
        case WM_LBUTTONUP: {
            // A release that ends a drag or comes while the rename editor is open does not count
            // as a click on the row.
            if (pMsg->hwnd != m_hWnd || editorShown || m_bDragging)
                break;
            HTREEITEM hRow = HitTest(point, nullptr, nullptr);
            if (hRow != nullptr && hRow == GetFocusedItem()) {
                // The editor is not opened here but after a delay, which leaves time for a second
                // click; OnDblClk then stops the timer.
                if (m_clicks.ReleaseOnCaretRow(m_clock()))
                    ArmRenameTimer(m_clicks.Delay());
                else
                    m_hCurrent = hRow;
            }
            break;
        }
        default:
            break;
    }
    // Mouse and scroll messages still reach the base class after a rename has been settled, so one
    // click both ends the rename and acts on the tree.
    return CDragTreeCtrl::PreTranslateMessage(pMsg);
}
