/*
 * Runs two small forms with a pair of radio buttons each: one sets the isolation level of the
 * action that opens a transaction, the other whether the closing action commits or rolls back. In
 * both, SetAction casts the item's specification to the expected type and checks the matching
 * button, a click just marks the form modified, and SaveAction turns the checked button back into
 * a value. The first form can also give its action a data source, by a prompt on binding or by a
 * drop. The second also updates the action's icon in the tree when it saves.
 */
#include "studio/editors/transaction_editors.h"

#include "model/transaction_actions.h"
#include "platform/afx/ddx.h"
#include "platform/core/resources.h"
#include "platform/win32/messages.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"
#include "studio/controls/control_messages.h"
#include "studio/editors/action_item.h"
#include "studio/editors/action_tree_ctrl.h"
#include "studio/services/dialog_layout.h"
#include "studio/services/workspace_accessors.h"
#include "studio/workspace/core/ds_clipboard.h"

namespace {

using Begin = CBeginTransActionWindow;
using End = CEndTransActionWindow;

// WS_GROUP on the first radio button opens the group; within it a click on one automatic radio
// button clears the other. A button added to the choice belongs after it, without WS_GROUP of its
// own.
const corvane::res::DialogItemTemplate kBeginItems[] = {
    {"BUTTON", Begin::IDC_GROUP, "Isolation Level", 7, 3, 110, 38,
     WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0},
    {"BUTTON", Begin::IDC_EXCLUSIVE, "Read/Write &exclusive", 12, 14, 85, 10,
     WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0},
    {"BUTTON", Begin::IDC_UNCOMMITTED, "Read &uncommitted ", 12, 26, 77, 10,
     WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0},
};
const corvane::res::DialogTemplate kBeginForm = {0, 0,  124,     48, WS_CHILD,
                                                 0, "", nullptr, 0,  kBeginItems};

const corvane::res::DialogItemTemplate kEndItems[] = {
    {"BUTTON", End::IDC_COMMIT, "&Commit", 13, 17, 39, 10,
     WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0},
    {"BUTTON", End::IDC_ROLLBACK, "&Rollback", 13, 30, 44, 10,
     WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0},
    {"BUTTON", End::IDC_GROUP, "End transaction using", 7, 6, 114, 39,
     WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0},
};
const corvane::res::DialogTemplate kEndForm = {0, 0,  128,     52, WS_CHILD,
                                               0, "", nullptr, 0,  kEndItems};

// CheckDlgButton changes one button and leaves its neighbours alone, so the other one has to be
// cleared explicitly. It sends no BN_CLICKED, so loading an action this way does not run the click
// handlers that mark the form modified.
void Check(CWnd& form, UINT on, UINT off) {
    form.CheckDlgButton(static_cast<int>(off), BST_UNCHECKED);
    form.CheckDlgButton(static_cast<int>(on), BST_CHECKED);
}

// An id without a control in the form is skipped.
void Enable(CWnd& form, std::initializer_list<UINT> ids, BOOL enable) {
    for (UINT id : ids) {
        if (CWnd* pControl = form.GetDlgItem(static_cast<int>(id)))
            pControl->EnableWindow(enable);
    }
}

}  // namespace

// --- Begin Transaction -------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CBeginTransActionWindow, CActionWindow)

BEGIN_MESSAGE_MAP(CBeginTransActionWindow, CActionWindow)
ON_MESSAGE(WM_DRAGDROP_DATA, &CBeginTransActionWindow::OnDataSourceDrop)
ON_BN_CLICKED(CBeginTransActionWindow::IDC_EXCLUSIVE, &CBeginTransActionWindow::OnIsolationClicked)
ON_BN_CLICKED(CBeginTransActionWindow::IDC_UNCOMMITTED,
              &CBeginTransActionWindow::OnIsolationClicked)
END_MESSAGE_MAP()

CBeginTransActionWindow::CBeginTransActionWindow()
    : CActionWindow(corvane::res::RegisterDialogOnce(kFormTemplate, &kBeginForm)) {}

// The entries here bind control objects and carry no values. The checked button is set through
// Check and read through IsDlgButtonChecked, so UpdateData alone neither loads nor saves the
// choice.
void CBeginTransActionWindow::DoDataExchange(CDataExchange* pDX) {
    CActionWindow::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_GROUP, m_groupBox);
    DDX_Control(pDX, IDC_UNCOMMITTED, m_uncommitted);
}

void CBeginTransActionWindow::OnInitialUpdate() {
    CActionWindow::OnInitialUpdate();
    SizeParentFrame(CPoint(202, 110), CPoint(-1, -1), CPoint(202, 110));
}

void CBeginTransActionWindow::SetAction(CActionItem* pItem, void* pItemList) {
    // Compared before the base call, while m_pActionItem still stands for the item bound so far.
    // Loading the same item again gives false and so brings no second data source prompt.
    const bool binding = pItem != m_pActionItem;
    CActionWindow::SetAction(pItem, pItemList);
    m_pSpecification = pItem != nullptr
                           ? dynamic_cast<TTransOpenSpecification*>(pItem->GetSpecification())
                           : nullptr;
    if (m_pSpecification != nullptr) {
        if (GetSafeHwnd() != nullptr) {
            // Each known level sets both buttons, which clears what an earlier action left
            // checked.
            switch (m_pSpecification->GetIsolationLevel()) {
                case TTransOpenSpecification::kIsolationUncommitted:
                    Check(*this, IDC_UNCOMMITTED, IDC_EXCLUSIVE);
                    break;
                case TTransOpenSpecification::kIsolationExclusive:
                    Check(*this, IDC_EXCLUSIVE, IDC_UNCOMMITTED);
                    break;
                default:
                    break;
            }
            UpdateData(FALSE);
        }
        CText name;
        m_pSpecification->GetDataSourceName(name);
        // The tests run from left to right, so PromptForDataSource is asked just for a newly bound
        // item whose specification names no data source; the selection follows if it agrees.
        if (name.IsEmpty() && binding && pItem->PromptForDataSource(TRUE))
            corvane::shell::SelectDataSourceBySpecification(m_pSpecification);
    }
    // Set even when the item is null or of another kind, where nothing was filled in.
    m_bLoaded = TRUE;
}

void CBeginTransActionWindow::SaveAction() {
    if (m_pSpecification != nullptr && GetSafeHwnd() != nullptr) {
        UpdateData(TRUE);
        // Neither button checked (a level the editor does not know) writes the default.
        m_pSpecification->SetIsolationLevel(IsDlgButtonChecked(IDC_UNCOMMITTED) == BST_CHECKED
                                                ? TTransOpenSpecification::kIsolationUncommitted
                                                : TTransOpenSpecification::kIsolationExclusive);
    }
    // The base runs last, after the specification has the new level, and it runs even when there
    // was nothing to write.
    CActionWindow::SaveAction();
}

void CBeginTransActionWindow::EnableControls() {
    Enable(*this, {IDC_GROUP, IDC_EXCLUSIVE, IDC_UNCOMMITTED}, m_bEditable);
}

// With the pointer cleared first, a save that comes after the detach leaves the old specification
// untouched.
void CBeginTransActionWindow::DetachAction() {
    m_pSpecification = nullptr;
    CActionWindow::DetachAction();
}

void CBeginTransActionWindow::OnIsolationClicked() {
    SetModified();
}

// A zero answer from the ancestors to WM_ACTIONEDIT_QUERY refuses the drop before lParam is looked
// at. The result is 0 whether or not the data source was taken, so the sender cannot tell the two
// apart.
LRESULT CBeginTransActionWindow::OnDataSourceDrop(WPARAM, LPARAM lParam) {
    if (::SendMessageToAncestors(m_hWnd, WM_ACTIONEDIT_QUERY, 0, 0) == 0)
        return 0;
    const auto* pClipboard = reinterpret_cast<const TDSInfoClipboard*>(lParam);
    // The source goes to the action item, not straight into m_pSpecification. A drop without a
    // source, with an undefined one or with no item bound changes nothing.
    if (pClipboard != nullptr && pClipboard->m_pDataSource != nullptr &&
        !pClipboard->m_pDataSource->IsUndefined() && m_pActionItem != nullptr)
        m_pActionItem->SetDataSource(pClipboard->m_pDataSource);
    return 0;
}

// --- End Transaction ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CEndTransActionWindow, CActionWindow)

BEGIN_MESSAGE_MAP(CEndTransActionWindow, CActionWindow)
ON_BN_CLICKED(CEndTransActionWindow::IDC_ROLLBACK, &CEndTransActionWindow::OnEndTypeClicked)
ON_BN_CLICKED(CEndTransActionWindow::IDC_COMMIT, &CEndTransActionWindow::OnEndTypeClicked)
END_MESSAGE_MAP()

CEndTransActionWindow::CEndTransActionWindow()
    : CActionWindow(corvane::res::RegisterDialogOnce(kFormTemplate, &kEndForm)) {}

void CEndTransActionWindow::DoDataExchange(CDataExchange* pDX) {
    CActionWindow::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_GROUP, m_groupBox);
    DDX_Control(pDX, IDC_COMMIT, m_commit);
}

void CEndTransActionWindow::OnInitialUpdate() {
    CActionWindow::OnInitialUpdate();
    SizeParentFrame(CPoint(208, 116), CPoint(-1, -1), CPoint(208, 116));
}

void CEndTransActionWindow::SetAction(CActionItem* pItem, void* pItemList) {
    CActionWindow::SetAction(pItem, pItemList);
    m_pSpecification = pItem != nullptr
                           ? dynamic_cast<TTransCloseSpecification*>(pItem->GetSpecification())
                           : nullptr;
    if (GetSafeHwnd() != nullptr) {
        if (m_pSpecification != nullptr) {
            // There are just two outcomes here: whatever IsCommit denies is shown as a rollback.
            if (m_pSpecification->IsCommit())
                Check(*this, IDC_COMMIT, IDC_ROLLBACK);
            else
                Check(*this, IDC_ROLLBACK, IDC_COMMIT);
            UpdateData(FALSE);
        }
        if (CWnd* pCommit = GetDlgItem(IDC_COMMIT))
            pCommit->SetFocus();
    }
    m_bLoaded = TRUE;
}

void CEndTransActionWindow::SaveAction() {
    if (m_pSpecification != nullptr && GetSafeHwnd() != nullptr) {
        UpdateData(TRUE);
        // Rollback is what gets stored when Commit is not checked, including when neither button
        // is.
        const bool commit = IsDlgButtonChecked(IDC_COMMIT) == BST_CHECKED;
        m_pSpecification->SetEndType(commit ? TTransCloseSpecification::kEndCommit
                                            : TTransCloseSpecification::kEndRollback);
        if (m_pActionItem != nullptr) {
            // An item can have an entry in tree 1 and in tree 2. Tree 1 goes with the item's frame
            // editor and tree 2 with any other editor, and the same number picks both the control
            // and the entry handle. A tree control already known to this form takes precedence
            // over the item's.
            const int tree = m_pActionItem->GetFrameEditor() == this ? 1 : 2;
            CActionTreeCtrl* pTree =
                m_pTreeCtrl != nullptr ? m_pTreeCtrl : m_pActionItem->GetTree(tree);
            HTREEITEM hEntry = m_pActionItem->GetTreeEntry(tree);
            // The icon is skipped when the entry or the tree's window does not exist; the end type
            // is already stored by then.
            if (hEntry != nullptr && pTree != nullptr && pTree->GetSafeHwnd() != nullptr) {
                const int image = commit ? kCommitImage : kRollbackImage;
                // The same image serves the normal and the selected state, so selecting the entry
                // does not change its icon.
                pTree->SetItemImage(hEntry, image, image);
                pTree->RedrawItem(hEntry);
            }
        }
    }
    CActionWindow::SaveAction();
}

void CEndTransActionWindow::EnableControls() {
    Enable(*this, {IDC_GROUP, IDC_COMMIT, IDC_ROLLBACK}, m_bEditable);
}

// As in the other form, the pointer goes first, so that SaveAction afterwards touches neither the
// specification nor the tree icon.
void CEndTransActionWindow::DetachAction() {
    m_pSpecification = nullptr;
    CActionWindow::DetachAction();
}

void CEndTransActionWindow::OnEndTypeClicked() {
    SetModified();
}
