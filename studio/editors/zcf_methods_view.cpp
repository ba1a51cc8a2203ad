/*
 * Hosts the method list of a class file and keeps the document, the Actions view and the instance
 * variables view in step with it. The rows carry names, not pointers, so a row is turned into its
 * definition by looking its text up in the document's class at the moment of use. A selection
 * change comes in as a message from the list and ends in ShowSelectedMethods, which passes the
 * chosen names to the other two views and then tells the properties. Commands and drag messages
 * are mostly handed on to the list, with open action editors committed first where definitions are
 * about to be copied. Edits made here mark the document modified through SetModified.
 */
#include "studio/editors/zcf_methods_view.h"

#include <vector>

#include "model/property_search.h"
#include "platform/afx/ddx.h"
#include "platform/afx/menu.h"
#include "platform/core/resources.h"
#include "platform/sec/sec_tab_wnd.h"
#include "storage/class_definitions.h"
#include "studio/controls/control_messages.h"
#include "studio/controls/grids/assign_grid.h"
#include "studio/editors/core/property_tables.h"
#include "studio/editors/core/zcf_rules.h"
#include "studio/editors/zcf_action_view.h"
#include "studio/editors/zcf_document.h"
#include "studio/editors/zcf_frames.h"
#include "studio/editors/zcf_instance_variables_view.h"
#include "studio/editors/zcf_method_params_view.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/services/editor_sheets.h"
#include "studio/services/main_frame_services.h"
#include "studio/services/shell_menus.h"
#include "studio/shell/core/broadcast_codes.h"
#include "studio/shell/core/command_ids.h"
#include "studio/shell/core/text_conversion.h"
#include "studio/shell/core/window_messages.h"
#include "studio/workspace/core/project_item.h"

namespace ed = corvane::editors;

namespace {

// Commands that must not find a rename open: the method would be saved, closed or added under
// a name the list no longer shows.
constexpr UINT kCancelRenameCommands[] = {
    ID_FILE_OPEN, ID_FILE_CLOSE, ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_FILE_SAVE_AS_RUN_ONLY,
    ID_METHOD_NEW};

// The size is a placeholder until OnSize stretches the list over the client area.
// TVS_SHOWSELALWAYS keeps the selected method visible while the focus is in another pane.
const corvane::res::DialogItemTemplate kItems[] = {
    {"SECTreeCtrl", CZCFMethodsView::IDC_METHOD_TREE, "Tree1", 0, 0, 150, 120,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_SHOWSELALWAYS, 0},
};
const corvane::res::DialogTemplate kForm = {0, 0, 150, 120, WS_CHILD, 0, "", nullptr, 0, kItems};

// Guards against the activation that notifying the properties may cause.
bool g_activating = false;

}  // namespace

// Lets the framework create the view from its runtime class, which is why the constructor takes no
// arguments.
IMPLEMENT_DYNCREATE(CZCFMethodsView, CFormView)

BEGIN_MESSAGE_MAP(CZCFMethodsView, CFormView)
ON_WM_SIZE()
ON_WM_CONTEXTMENU()
ON_COMMAND(ID_METHOD_NEW, &CZCFMethodsView::OnNewMethod)
ON_COMMAND(ID_METHOD_OPEN, &CZCFMethodsView::OnOpenMethod)
ON_COMMAND(ID_RENAME_SELECTED, &CZCFMethodsView::OnRenameMethod)
ON_COMMAND(ID_METHOD_SHOW_SELECTED, &CZCFMethodsView::ShowSelectedMethods)
ON_COMMAND(ID_VIEW_PROPERTIES, &CZCFMethodsView::OnProperties)
ON_COMMAND_RANGE(ID_EDIT_CLEAR, ID_EDIT_UNDO, &CZCFMethodsView::OnEditCommand)
ON_COMMAND_RANGE(ID_ACTION_RESULTS_HTML, ID_ACTION_PUSH, &CZCFMethodsView::OnNoAction)
ON_UPDATE_COMMAND_UI(ID_METHOD_NEW, &CZCFMethodsView::OnUpdateCommand)
ON_UPDATE_COMMAND_UI(ID_METHOD_OPEN, &CZCFMethodsView::OnUpdateCommand)
ON_UPDATE_COMMAND_UI(ID_RENAME_SELECTED, &CZCFMethodsView::OnUpdateCommand)
ON_UPDATE_COMMAND_UI(ID_METHOD_SHOW_SELECTED, &CZCFMethodsView::OnUpdateCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_EDIT_CLEAR, ID_EDIT_UNDO, &CZCFMethodsView::OnUpdateCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_ACTION_RESULTS_HTML, ID_ACTION_PUSH,
                           &CZCFMethodsView::OnUpdateCommand)
ON_MESSAGE(WM_METHODSELCHANGED, &CZCFMethodsView::OnMethodSelChanged)
ON_MESSAGE(WM_METHODRENAME_QUERY, &CZCFMethodsView::OnRenameQuery)
ON_MESSAGE(WM_ACTIONSCHANGED, &CZCFMethodsView::OnActionsChanged)
ON_MESSAGE(WM_ACTIONMODIFIED, &CZCFMethodsView::OnMethodModified)
ON_MESSAGE(BroadcastMessage, &CZCFMethodsView::OnBroadcast)
ON_MESSAGE(WM_DRAGDROP_ENTER, &CZCFMethodsView::OnDragEnter)
ON_MESSAGE(WM_DRAGDROP_LEAVE, &CZCFMethodsView::OnDragLeave)
ON_MESSAGE(WM_DRAGDROP_OVER, &CZCFMethodsView::OnDragOver)
ON_MESSAGE(WM_DRAGDROP_BEGIN, &CZCFMethodsView::OnBeginDrag)
ON_MESSAGE(WM_DRAGDROP_DROP, &CZCFMethodsView::OnDragDrop)
ON_MESSAGE(WM_DRAGDROP_MOVE, &CZCFMethodsView::OnMoveMethods)
END_MESSAGE_MAP()

CZCFMethodsView::CZCFMethodsView()
    : CFormView(corvane::res::RegisterDialogOnce(kFormTemplate, &kForm)) {}

CZCFMethodsView::~CZCFMethodsView() = default;

BOOL CZCFMethodsView::IsSpecialMethodName(LPCSTR lpszName) {
    return ed::IsSpecialMethodName(lpszName) ? TRUE : FALSE;
}

// The list is attached to its control in the first data exchange, which the base class runs from
// OnInitialUpdate. Before that m_tree has no window, so methods that can be called early test
// GetSafeHwnd first.
void CZCFMethodsView::DoDataExchange(CDataExchange* pDX) {
    CFormView::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_METHOD_TREE, m_tree);
}

// Null without a document or with one of another type; callers have to test the result.
CZCFDocument* CZCFMethodsView::GetClassFileDocument() const {
    return dynamic_cast<CZCFDocument*>(m_pDocument);
}

CZCFActionView* CZCFMethodsView::GetActionView() const {
    CZCFDocument* pDocument = GetClassFileDocument();
    return pDocument != nullptr ? pDocument->GetActionView() : nullptr;
}

// The base call must come first, since it attaches the list that is filled next. A document
// without a class definition gives an empty binding (null) rather than a call for its method list.
// The properties are told last, when there are rows to report.
void CZCFMethodsView::OnInitialUpdate() {
    CFormView::OnInitialUpdate();
    if (CZCFDocument* pDocument = GetClassFileDocument())
        m_tree.InitMethodList(pDocument->GetClassDef() != nullptr ? pDocument->GetMethodList()
                                                                  : nullptr);
    // Posted, so it is handled after the present initialisation. Its zero width and height make
    // OnSize measure the client area itself.
    PostMessage(WM_SIZE, 0, 0);
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
        pBroadcast->Register(this, kBroadcastClassFile9002);
    NotifySelectionToProperties();
}

// A zero width or height is replaced by the client area's. For example, the 0, 0 posted by
// OnInitialUpdate in a client area of 300 by 200 gives a list of 300 by 200 and a column 300 wide.
void CZCFMethodsView::OnSize(UINT nType, int cx, int cy) {
    CFormView::OnSize(nType, cx, cy);
    if (cx == 0 || cy == 0) {
        CRect client;
        GetClientRect(&client);
        cx = cx == 0 ? client.Width() : cx;
        cy = cy == 0 ? client.Height() : cy;
    }
    if (m_tree.GetSafeHwnd() != nullptr) {
        m_tree.SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER);
        // A size message can arrive before InitMethodList has set up the column, and then there is
        // no column 0 to widen.
        if (m_tree.GetColumnCount() > 0)
            m_tree.SetColumnWidth(0, cx);
    }
}

// The guard is one flag for the whole program, not one per view: while one methods view is
// notifying the properties, activating a second one does not notify them again. The base class is
// called in either case, so activation itself is not held back.
void CZCFMethodsView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) {
    if (bActivate && !g_activating && m_tree.GetSafeHwnd() != nullptr) {
        g_activating = true;
        NotifySelectionToProperties();
        g_activating = false;
    }
    CFormView::OnActivateView(bActivate, pActivateView, pDeactiveView);
}

BOOL CZCFMethodsView::OnCmdMsg(UINT nID, int nCode, void* pExtra,
                               AFX_CMDHANDLERINFO* pHandlerInfo) {
    // When the framework merely asks whether a command has a handler, to enable a menu item or
    // button, it also uses CN_COMMAND but passes the CCmdUI as pExtra. Without the null test such
    // an update would close the rename editor while the user types.
    if (nCode == CN_COMMAND && pExtra == nullptr && m_tree.GetSafeHwnd() != nullptr) {
        for (UINT id : kCancelRenameCommands) {
            if (id == nID)
                m_tree.CancelRename();
        }
    }
    // Routing goes on after the cancel, because several of these commands, such as saving, have no
    // handler in this view and are meant for the document or beyond.
    return CFormView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// --- Showing methods ----------------------------------------------------------------------------

void CZCFMethodsView::ShowSelectedMethods() {
    // Works from the selection and falls back to the current row, so a list with nothing selected
    // still has a method to show. With several rows the names are passed on one after another, and
    // the last one is what the variables view was given last.
    std::vector<HTREEITEM> rows = m_tree.SelectedRows();
    if (rows.empty()) {
        if (HTREEITEM hCurrent = m_tree.GetCurrentItem())
            rows.push_back(hCurrent);
    }
    if (rows.empty())
        return;
    // The methods are shown with the first tab active; the index returned here is the tab the user
    // was on, and the second SwitchTab call brings it back.
    const int tab = SwitchTab(0);
    // Every method of a class file is a class method: its Assign grids offer Method and Instance.
    corvane::controls::UseClassMethodScopeTable(TRUE);
    CZCFActionView* pActions = GetActionView();
    for (HTREEITEM hRow : rows) {
        const CString name = m_tree.GetItemText(hRow);
        if (pActions != nullptr)
            pActions->ShowMethod(name);
        SetVariablesMethod(name);
    }
    SwitchTab(tab);
    NotifySelectionToProperties();
}

// Returns the tab that was active before the call, so a caller can restore it. With tab 2 active,
// SwitchTab(0) activates tab 0 and returns 2, and SwitchTab(2) then undoes it. Without a tab
// window around the Actions view the result is 0 and nothing is switched, which makes the
// restoring call harmless as well.
int CZCFMethodsView::SwitchTab(int index) {
    CZCFActionView* pActions = GetActionView();
    auto* pTabs = pActions != nullptr ? dynamic_cast<SECTabWnd*>(pActions->GetParent()) : nullptr;
    if (pTabs == nullptr)
        return 0;
    int active = 0;
    pTabs->GetActiveTab(active);
    if (active != index)
        pTabs->ActivateTab(index);
    return active;
}

// Adds the definition but no row, and does not check whether the name is free: the caller makes it
// unique beforehand, as OnNewMethod does.
void CZCFMethodsView::AddMethodToDocument(const CString& name) {
    CZCFDocument* pDocument = GetClassFileDocument();
    TClassDef* pClass = pDocument != nullptr ? pDocument->GetClassDef() : nullptr;
    if (pClass == nullptr)
        return;
    pClass->AddMethod(CText(name));
    SetVariablesMethod(name);
    SetModified(TRUE);
}

void CZCFMethodsView::AddInstanceVariablesOf(TMethodDef* pMethod) {
    CZCFDocument* pDocument = GetClassFileDocument();
    if (auto* pVariables = pDocument != nullptr ? dynamic_cast<CZCFInstanceVariablesView*>(
                                                      pDocument->GetInstanceVariablesView())
                                                : nullptr)
        pVariables->AddMethodTreeNames(pMethod);
}

void CZCFMethodsView::SetVariablesMethod(const CString& name) {
    CZCFDocument* pDocument = GetClassFileDocument();
    if (auto* pVariables = pDocument != nullptr ? dynamic_cast<CZCFInstanceVariablesView*>(
                                                      pDocument->GetInstanceVariablesView())
                                                : nullptr)
        pVariables->SetMethodName(name);
}

// Letter case is ignored, in line with the list's own test for taken names. The rows are siblings
// at the root, so walking the siblings covers the whole list; null means no row has the name.
HTREEITEM CZCFMethodsView::FindItemByName(LPCSTR lpszName) {
    for (HTREEITEM hRow = m_tree.GetRootItem(); hRow != nullptr;
         hRow = m_tree.GetNextSiblingItem(hRow)) {
        if (m_tree.GetItemText(hRow).CompareNoCase(lpszName) == 0)
            return hRow;
    }
    return nullptr;
}

// An unknown, empty or null name leaves the selection as it was.
void CZCFMethodsView::SelectMethodByName(LPCSTR lpszName) {
    if (lpszName == nullptr || *lpszName == '\0')
        return;
    if (HTREEITEM hRow = FindItemByName(lpszName)) {
        // The old selection is cleared first so that the found row is selected alone. The current
        // row must be updated before the properties are notified and the method shown, since both
        // work from what the list has selected or current.
        m_tree.DeselectAll();
        m_tree.SelectItem(hRow, TVXSEL_SELECT | TVXSEL_CARET | TVXSEL_ANCHOR);
        m_tree.EnsureVisible(hRow);
        m_tree.UpdateCurrentItem();
        NotifySelectionToProperties();
        ShowSelectedMethods();
    }
}

// The index counts rows, special ones included: 0 is "On_Create", 1 is "On_Destroy" and 2 the
// first ordinary method. An index without a row does nothing.
void CZCFMethodsView::SelectMethodByIndex(int index) {
    if (HTREEITEM hRow = m_tree.RowAt(index))
        SelectMethodByName(m_tree.GetItemText(hRow));
}

// Steps through the names: the result is the index to ask for next. Index 2 yields the third row's
// name and 3; an index past the end yields an empty name and -1. A negative index means the
// current row: if that is the third one, the count starts at 1, passes two rows and also returns
// 3. Without a current row the negative index comes back unchanged.
int CZCFMethodsView::GetMethodName(int index, CString& name) {
    name.Empty();
    if (index < 0) {
        HTREEITEM hCurrent = m_tree.GetCurrentItem();
        if (hCurrent == nullptr)
            return index;
        name = m_tree.GetItemText(hCurrent);
        int position = 1;
        for (HTREEITEM hRow = m_tree.GetRootItem(); hRow != nullptr && hRow != hCurrent;
             hRow = m_tree.GetNextSiblingItem(hRow))
            ++position;
        return position;
    }
    HTREEITEM hRow = m_tree.RowAt(index);
    if (hRow == nullptr)
        return -1;
    name = m_tree.GetItemText(hRow);
    return index + 1;
}

void CZCFMethodsView::ReloadMethods() {
    CZCFDocument* pDocument = GetClassFileDocument();
    if (pDocument == nullptr || m_tree.GetSafeHwnd() == nullptr)
        return;
    m_tree.DeleteAllItems();
    // The current row was one of the deleted items, so it is worked out anew on the empty list
    // before new rows are added.
    m_tree.UpdateCurrentItem();
    m_tree.FillMethods(pDocument->GetClassDef() != nullptr ? pDocument->GetMethodList() : nullptr);
    ShowSelectedMethods();
}

// Brings the row texts up to date in place, which keeps the rows and thereby their selection. Rows
// and definitions are paired by position, so this suits renamed methods; when the counts differ
// the pairing is meaningless and the list is rebuilt. A class with ordinary methods A and B, for
// instance, needs exactly two rows after the two special ones.
void CZCFMethodsView::RefreshMethodNames() {
    CZCFDocument* pDocument = GetClassFileDocument();
    TMethodList* pMethods = pDocument != nullptr && pDocument->GetClassDef() != nullptr
                                ? pDocument->GetMethodList()
                                : nullptr;
    if (pMethods == nullptr || m_tree.GetSafeHwnd() == nullptr)
        return;
    std::vector<CString> names;
    for (const TMethodDef& method : *pMethods) {
        const CString name = method.name.GetString();
        if (!IsSpecialMethodName(name))
            names.push_back(name);
    }
    // The two special rows come first.
    std::vector<HTREEITEM> rows;
    for (HTREEITEM hRow = m_tree.RowAt(2); hRow != nullptr; hRow = m_tree.GetNextSiblingItem(hRow))
        rows.push_back(hRow);
    if (rows.size() != names.size()) {
        ReloadMethods();
        return;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        // Compared with letter case, so a name that changed only in case is still redrawn.
        if (m_tree.GetItemText(rows[i]) != names[i])
            m_tree.SetItemText(rows[i], names[i]);
    }
    m_tree.Invalidate(TRUE);
}

TMethodDef* CZCFMethodsView::GetMethodDef(HTREEITEM hRow) {
    return hRow != nullptr ? FindMethodDef(m_tree.GetItemText(hRow)) : nullptr;
}

// Null when there is no class, no name or no such method, so callers need just one test. The
// definition stays the class's own; callers must not delete it.
TMethodDef* CZCFMethodsView::FindMethodDef(LPCSTR lpszName) {
    CZCFDocument* pDocument = GetClassFileDocument();
    TClassDef* pClass = pDocument != nullptr ? pDocument->GetClassDef() : nullptr;
    return pClass != nullptr && lpszName != nullptr ? pClass->FindMethod(CText(lpszName)) : nullptr;
}

void CZCFMethodsView::SetModified(BOOL bModified) {
    if (CZCFDocument* pDocument = GetClassFileDocument())
        pDocument->SetModifiedAndRefresh(bModified);
}

void CZCFMethodsView::OnMethodRenamed(const CString& oldName, const CString& newName) {
    if (CZCFActionView* pActions = GetActionView()) {
        // Asked before the rename, because afterwards the Actions view may already report the new
        // name and the comparison with the old one would fail, leaving the old name in the title.
        const bool shown = pActions->GetShownMethod() == oldName;
        pActions->RenameMethod(oldName, newName);
        if (shown)
            pActions->SetTitleText(newName);
    }
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
        pBroadcast->Broadcast(kBroadcastMethodRenamed, 0, FALSE);
}

void CZCFMethodsView::OnMethodDeleted(const CString& name) {
    if (CZCFActionView* pActions = GetActionView())
        pActions->RemoveMethod(name);
}

void CZCFMethodsView::CancelRename() {
    if (m_tree.GetSafeHwnd() != nullptr)
        m_tree.CancelRename();
}

void CZCFMethodsView::NotifySelectionToProperties() {
    m_tree.NotifySelectionToProperties();
}

// Adds at most one item, for the first selected row or else the current one, even when several
// rows are selected. A special row adds nothing. The item is allocated here and belongs to the
// caller, who frees it with ClearProjectItemList. The result counts the whole list, including
// items it held before the call.
INT_PTR CZCFMethodsView::GetSelectedProjectItems(CProjectItemList& items) {
    HTREEITEM hRow = m_tree.GetSafeHwnd() != nullptr ? m_tree.GetFirstSelectedItem() : nullptr;
    if (hRow == nullptr && m_tree.GetSafeHwnd() != nullptr)
        hRow = m_tree.GetCurrentItem();
    CZCFDocument* pDocument = GetClassFileDocument();
    if (hRow != nullptr && pDocument != nullptr && !IsSpecialMethodName(m_tree.GetItemText(hRow))) {
        if (TMethodDef* pMethod = GetMethodDef(hRow))
            items.AddTail(new CProjectItemZCFMethod(pMethod, pDocument->GetPathName(),
                                                    pDocument->GetTitle()));
    }
    return items.GetCount();
}

void CZCFMethodsView::ClearProjectItemList(CProjectItemList& items) {
    // Each item is taken out of the list before it is deleted, so the list ends up empty and holds
    // no dangling pointers.
    while (!items.IsEmpty())
        delete items.RemoveHead();
}

// --- Commands -----------------------------------------------------------------------------------

void CZCFMethodsView::OnNewMethod() {
    // The definition goes in before the row announces its selection, so the Actions view finds
    // the method it is asked to show.
    CString name = ed::kNewMethodBaseName;
    m_tree.MakeUniqueMethodName(name);
    AddMethodToDocument(name);
    // The name is passed as final. The definition is already in the class, so another uniqueness
    // check would find the name taken and give the row a different name from its definition.
    m_tree.AddMethodItem(name, TRUE, TRUE);
    // Opens the editor on the new row, which has just become current. Discarding the typed name
    // does not undo the addition: the method stays under its generated name.
    m_tree.BeginRename();
    NotifySelectionToProperties();
}

void CZCFMethodsView::OnOpenMethod() {
    CZCFDocument* pDocument = GetClassFileDocument();
    if (pDocument == nullptr)
        return;
    std::vector<HTREEITEM> rows = m_tree.SelectedRows();
    if (rows.empty()) {
        if (HTREEITEM hCurrent = m_tree.GetCurrentItem())
            rows.push_back(hCurrent);
    }
    for (HTREEITEM hRow : rows) {
        const CString name = m_tree.GetItemText(hRow);
        // The special rows have no method definition to open, so they are passed over and the
        // other selected rows still open.
        if (!IsSpecialMethodName(name))
            pDocument->OpenMethodDefinition(name);
    }
}

void CZCFMethodsView::OnRenameMethod() {
    m_tree.BeginRename();
    CZCFActionView* pActions = GetActionView();
    HTREEITEM hCurrent = m_tree.GetCurrentItem();
    if (pActions != nullptr && hCurrent != nullptr)
        pActions->SetTitleText(m_tree.GetItemText(hCurrent));
}

void CZCFMethodsView::OnEditCommand(UINT nID) {
    CZCFActionView* pActions = GetActionView();
    // The open action editors are written back before the methods are read.
    const auto commit = [pActions] {
        // Copy, cut, find and replace use this because they read the definitions; without it they
        // would work on the state before the latest typing. Pasting takes its methods from the
        // holder and does not need it.
        if (pActions != nullptr)
            pActions->CommitActions();
    };
    corvane::shell::CMainFrameServices* pMain = corvane::shell::MainFrameServices();
    switch (nID) {
        case ID_EDIT_CLEAR:
            m_tree.ClearOrDeleteSelection(FALSE);
            break;
        case ID_EDIT_COPY:
            commit();
            m_tree.CopySelection(FALSE);
            break;
        case ID_EDIT_CUT:
            commit();
            m_tree.CutSelection();
            SetModified(TRUE);
            break;
        case ID_EDIT_PASTE:
            m_tree.PasteSelection(FALSE);
            SetModified(TRUE);
            break;
        case ID_EDIT_FIND:
            commit();
            // Asked for by a document: the dialog opens even when the project has no files.
            if (pMain != nullptr)
                pMain->ShowFindDialog(GetClassFileDocument() != nullptr, nullptr, 0);
            break;
        case ID_EDIT_REPLACE:
            commit();
            if (pMain != nullptr)
                pMain->ShowReplaceDialog(GetClassFileDocument() != nullptr, nullptr, 0);
            break;
        default:
            break;
    }
    // Reached for the whole command range, including ids without a case above, such as undo, so
    // the broadcast and the notification below also follow a command that changed nothing.
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
        pBroadcast->Broadcast(kBroadcastProjectItemsDeleted, 0, FALSE);
    NotifySelectionToProperties();
}

// Being handled, even by an empty body, ends the routing of these commands at this view.
void CZCFMethodsView::OnNoAction(UINT) {}

void CZCFMethodsView::OnProperties() {
    if (corvane::shell::CMainFrameServices* pMain = corvane::shell::MainFrameServices())
        pMain->TogglePropertyWindow();
}

// The state comes from the command, the selection and whether a paste is possible. For kNotOurs
// nothing is set, which leaves the item to the framework's own treatment.
void CZCFMethodsView::OnUpdateCommand(CCmdUI* pCmdUI) {
    const bool canPaste = m_tree.GetSafeHwnd() != nullptr && m_tree.CanPaste();
    switch (ed::MethodCommandState(pCmdUI->m_nID, m_tree.Selection(), canPaste)) {
        case ed::CommandState::kEnabled:
            pCmdUI->Enable(TRUE);
            break;
        case ed::CommandState::kDisabled:
            pCmdUI->Enable(FALSE);
            break;
        case ed::CommandState::kNotOurs:
            break;
    }
}

// The match's property decides where the text goes: a property of the properties window is
// replaced in the comment, another known property in the method's definition window, and an
// unknown one means the name. The current row must be an ordinary method with a definition,
// otherwise nothing happens.
void CZCFMethodsView::ReplaceMatch(const CActionMatch& match, LPCSTR lpszText, int nFurther) {
    HTREEITEM hRow = m_tree.GetCurrentItem();
    if (hRow == nullptr || lpszText == nullptr)
        return;
    const CString old = m_tree.GetItemText(hRow);
    TMethodDef* pMethod = IsSpecialMethodName(old) ? nullptr : FindMethodDef(old);
    if (pMethod == nullptr)
        return;
    // The method's texts other than its name have rows; a match of none is in the name.
    const ed::PropertyRow* pRow = ed::FindRow(ed::MethodPropertyRows(), match.GetPropertyId());
    if (pRow != nullptr && pRow->place == ed::PropertyPlace::kPropertiesWindow) {
        // The page showing the method replaces in its edit, which stores the comment; with no
        // such page the comment changes in the class.
        const auto& replaceInPage = corvane::shell::EditorSheets().replaceInMethodPage;
        if (replaceInPage && replaceInPage(pMethod, match, lpszText))
            return;
        CString comment = ToCString(pMethod->comments);
        const int start = match.GetStart();
        const int length = match.GetLength();
        // The comment may no longer be the text the match was found in, so its range is checked
        // first. In "old text", 8 characters long, start 0 and length 3 replaced by "new" gives
        // "new text"; start 6 and length 3 would end at 9 and is refused.
        if (start < 0 || length < 0 || start + length > comment.GetLength())
            return;
        pMethod->comments = CText(comment.Left(start) + lpszText + comment.Mid(start + length));
        SetModified(TRUE);
        return;
    }
    if (pRow != nullptr) {
        CZCFDocument* pDocument = GetClassFileDocument();
        CMethodDefinitionDoc* pWindow =
            pDocument != nullptr ? pDocument->OpenMethodDefinition(old) : nullptr;
        // The cast gives null when no window opened or it has no parameters view, and the
        // replacement is then dropped.
        if (auto* pParams =
                dynamic_cast<CZCFMethodParamsView*>(CZCFDocument::GetMethodParamsView(pWindow)))
            pParams->ReplaceMatch(match, lpszText, nFurther);
        return;
    }
    // Changes the definition but not the row, hence the row text set below. That text is read
    // through pMethod, found before the rename, because looking up the old name would no longer
    // find the method.
    m_tree.RenameMethod(old, lpszText);
    // The row shows whatever name the method has now: unchanged when the name was taken.
    m_tree.SetItemText(hRow, pMethod->name.GetString());
    m_tree.Invalidate(TRUE);
}

// The six method commands need a selection without special rows: one special row among several
// ordinary ones greys them all. Pasting depends on what is held, not on the selection, so it stays
// possible with nothing selected.
void CZCFMethodsView::SetContextMenuStates(CMenu* pMenu) {
    const ed::MethodSelection selection = m_tree.Selection();
    const UINT methods = selection.count > 0 && !selection.special ? MF_ENABLED : MF_GRAYED;
    for (UINT id : {ID_VIEW_PROPERTIES, ID_RENAME_SELECTED, ID_METHOD_OPEN, ID_EDIT_CUT,
                    ID_EDIT_COPY, ID_EDIT_CLEAR})
        pMenu->EnableMenuItem(id, MF_BYCOMMAND | methods);
    pMenu->EnableMenuItem(ID_EDIT_PASTE,
                          MF_BYCOMMAND | (m_tree.CanPaste() ? MF_ENABLED : MF_GRAYED));
}

void CZCFMethodsView::OnContextMenu(CWnd*, CPoint point) {
    CMenu menu;
    CMenu* pPopup = LoadContextMenu(kContextMenuClassFileMethod, &menu);
    if (pPopup == nullptr)
        return;
    SetContextMenuStates(pPopup);
    // The menu's owner receives the chosen command, so it enters at the parent window and reaches
    // this view through command routing. The view is the owner just when it has no parent.
    CWnd* pOwner = GetParent();
    pPopup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y,
                           pOwner != nullptr ? pOwner : this);
}

// --- Messages -----------------------------------------------------------------------------------

LRESULT CZCFMethodsView::OnMethodSelChanged(WPARAM, LPARAM) {
    ShowSelectedMethods();
    return 0;
}

// The first parameter points to the method's name; 0 refuses the rename and 1 allows it.
LRESULT CZCFMethodsView::OnRenameQuery(WPARAM wParam, LPARAM) {
    return IsSpecialMethodName(reinterpret_cast<LPCSTR>(wParam)) ? 0 : 1;
}

LRESULT CZCFMethodsView::OnActionsChanged(WPARAM wParam, LPARAM) {
    // The sender's value is passed on as it is, so zero clears the modified mark.
    SetModified(static_cast<BOOL>(wParam));
    return 1;
}

// A method window changed its method. The rename editor's typing says the same on its way up,
// but a name changes the class only when the rename commits.
LRESULT CZCFMethodsView::OnMethodModified(WPARAM, LPARAM) {
    if (!m_tree.IsRenameEditorShown())
        SetModified(TRUE);
    return 1;
}

// The last parameter is read as a method only under this one broadcast code. Comparing the found
// definition's address, not just its name, keeps a class file with a method of the same name from
// being marked modified for a change made in another.
LRESULT CZCFMethodsView::OnBroadcast(WPARAM wParam, LPARAM lParam) {
    auto* pMethod = reinterpret_cast<TMethodDef*>(lParam);
    if (wParam == kBroadcastClassFile9002 && pMethod != nullptr &&
        FindMethodDef(pMethod->name.GetString()) == pMethod)
        SetModified(TRUE);
    return 1;
}

// --- Dragging methods ---------------------------------------------------------------------------

LRESULT CZCFMethodsView::OnDragEnter(WPARAM wParam, LPARAM lParam) {
    return m_tree.OnDragEnter(wParam, lParam);
}

LRESULT CZCFMethodsView::OnDragLeave(WPARAM wParam, LPARAM lParam) {
    return m_tree.OnDragLeave(wParam, lParam);
}

LRESULT CZCFMethodsView::OnDragOver(WPARAM wParam, LPARAM lParam) {
    return m_tree.OnDragOver(wParam, lParam);
}

LRESULT CZCFMethodsView::OnBeginDrag(WPARAM wParam, LPARAM lParam) {
    // The drag buffer gets the methods with what their open editors hold.
    if (CZCFActionView* pActions = GetActionView())
        pActions->CommitActions();
    return m_tree.OnBeginDrag(wParam, lParam);
}

// A nonzero last parameter is the window to drop on, and the message is sent on to it. It goes
// there with zeros, so a methods view receiving it takes the other branch and pastes into its own
// list instead of passing it further.
LRESULT CZCFMethodsView::OnDragDrop(WPARAM, LPARAM lParam) {
    if (lParam != 0)
        return ::SendMessage(reinterpret_cast<HWND>(lParam), WM_DRAGDROP_DROP, 0, 0);
    return m_tree.OnDropMethods(0, 0);
}

// Takes the target row and a null-terminated array of dragged rows, and moves definition and row
// together so that both keep the same order.
LRESULT CZCFMethodsView::OnMoveMethods(WPARAM wParam, LPARAM lParam) {
    auto hTarget = reinterpret_cast<HTREEITEM>(wParam);
    const auto* pDragged = reinterpret_cast<const HTREEITEM*>(lParam);
    if (hTarget == nullptr || pDragged == nullptr)
        return 1;
    // Nothing goes before the constructor: onto it means after the destructor.
    if (m_tree.GetItemText(hTarget) == "On_Create")
        hTarget = m_tree.GetNextSiblingItem(hTarget);
    if (hTarget == nullptr)
        return 1;
    std::vector<HTREEITEM> moved;
    for (; *pDragged != nullptr; ++pDragged) {
        const CString name = m_tree.GetItemText(*pDragged);
        m_tree.MoveMethod(name, m_tree.GetItemText(hTarget));
        // A row cannot be moved, so a new one is inserted after the target and the old one
        // deleted; the old handle is invalid from then on.
        HTREEITEM hRow = m_tree.InsertItem(name, 0, 0, TVI_ROOT, hTarget);
        m_tree.DeleteItemKeepSelection(*pDragged);
        moved.push_back(hRow);
        // The next method goes after the one just moved, which keeps their order. With A, B, C and
        // a drag of A and B onto C, A lands after C and B after A, giving C, A, B; a fixed target
        // would give C, B, A.
        hTarget = hRow;
    }
    // The moved rows stay selected as the dragged ones were.
    for (HTREEITEM hRow : moved)
        m_tree.SelectItem(hRow, TVXSEL_SELECT);
    // The former current row may have been among the deleted ones, so it is chosen again once the
    // new rows are selected.
    m_tree.UpdateCurrentItem();
    ShowSelectedMethods();
    SetModified(TRUE);
    return 1;
}
