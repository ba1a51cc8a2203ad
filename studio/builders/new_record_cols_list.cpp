/*
 * Takes the columns dropped from the data-source tree into the form's list and shows them as rows.
 * A drop arrives in OnDropData and goes to AddDroppedColumns, which asks the ancestors for
 * permission, checks data source and table, and only then changes m_pItemList. The rows are
 * refilled from that list, the new ones selected and the change announced to the ancestors.
 * Functions of the builders' core decide what is refused; the code here turns their answers into
 * messages.
 */
#include "studio/builders/new_record_cols_list.h"

#include "platform/afx/afx_message_box.h"
#include "platform/afx/frame_wnd.h"
#include "studio/builders/core/new_record_editing.h"
#include "studio/builders/record_builder_window.h"
#include "studio/controls/control_messages.h"
#include "studio/editors/action_item.h"
#include "studio/services/dialog_layout.h"
#include "studio/workspace/core/ds_clipboard.h"

namespace nb = corvane::builders;

IMPLEMENT_DYNCREATE(CNewRecordColsListBox, CDragandDropListBox)

BEGIN_MESSAGE_MAP(CNewRecordColsListBox, CDragandDropListBox)
ON_MESSAGE(WM_DRAGDROP_DATA, &CNewRecordColsListBox::OnDropData)
END_MESSAGE_MAP()

namespace {

void ShowMessage(CWnd& owner, const CString& text, UINT icon) {
    owner.MessageBox(text, nb::LoadEditingString(100), MB_OK | icon);
}

}  // namespace

CNewRecordColsListBox::CNewRecordColsListBox() = default;

CNewRecordColsListBox::~CNewRecordColsListBox() = default;

// A null record or one of another type gives an empty row text instead of failing.
CString CNewRecordColsListBox::GetItemText(CObject* record) {
    const auto* column = dynamic_cast<const CNRFormColumnInfo*>(record);
    return column != nullptr ? nb::FormColumnRowText(*column) : CString();
}

// Other drags are turned away before the base class sees them. For a data-source drag the base's
// answer is ignored and TRUE returned.
LRESULT CNewRecordColsListBox::OnDragEnter(WPARAM wParam, LPARAM lParam) {
    if (wParam != kDragDataDataSource)
        return FALSE;
    CDragandDropListBox::OnDragEnter(wParam, lParam);
    return TRUE;
}

LRESULT CNewRecordColsListBox::OnDropData(WPARAM, LPARAM lParam) {
    return AddDroppedColumns(reinterpret_cast<TDSInfoClipboard*>(lParam));
}

// Without a form list no column counts as present, so callers need no check of their own.
BOOL CNewRecordColsListBox::IsColumnInList(const CColumnInfo& column) const {
    return m_pItemList != nullptr && nb::IsColumnInForm(*m_pItemList, column);
}

CString CNewRecordColsListBox::GetListTable() const {
    return m_pItemList != nullptr ? nb::FormListTable(*m_pItemList) : CString();
}

BOOL CNewRecordColsListBox::CheckDropTable(const TDSInfoClipboard* clipboard) {
    if (clipboard == nullptr || m_pItemList == nullptr)
        return FALSE;
    const nb::ColumnDropResult check = nb::CheckColumnDrop(*m_pItemList, *clipboard);
    switch (check.refusal) {
        case nb::DropRefusal::kNone:
            return TRUE;
        case nb::DropRefusal::kNotOneTable:
            // Several tables cannot make one form either; say so rather than ignore the drop.
            if (clipboard->GetCount() > 1)
                ShowMessage(*this, nb::LoadEditingString(nb::IDS_ONE_TABLE_ONLY), MB_ICONSTOP);
            return FALSE;
        case nb::DropRefusal::kOtherTable:
            ShowMessage(*this, nb::LoadEditingString(nb::IDS_ONE_TABLE_ONLY), MB_ICONSTOP);
            return FALSE;
        case nb::DropRefusal::kNameTooLong: {
            CString text;
            text.Format(nb::LoadEditingString(nb::IDS_NAME_TOO_LONG),
                        static_cast<LPCSTR>(check.tooLongName));
            ShowMessage(*this, text, MB_ICONSTOP);
            return FALSE;
        }
    }
    return FALSE;
}

// The row count doubles as the place to append: with three rows, a point below them gives 3, and
// the dropped columns go in after the last row.
int CNewRecordColsListBox::RowAtPoint(CPoint screen) const {
    CPoint client = screen;
    ScreenToClient(&client);
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        CRect rect;
        if (GetItemRect(i, &rect) != LB_ERR && rect.PtInRect(client))
            return i;
    }
    return count;
}

LRESULT CNewRecordColsListBox::AddDroppedColumns(TDSInfoClipboard* clipboard) {
    auto* editor = dynamic_cast<CRecordBuilderWindow*>(GetParent());
    CActionItem* item = editor != nullptr ? editor->GetActionItem() : nullptr;
    if (SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONEDIT_QUERY, 1, 0) == 0)
        return 0;
    if (clipboard == nullptr || m_pItemList == nullptr)
        return 0;
    CDSPref* definition = clipboard->m_pDataSource;
    // A data source dropped without any columns sets only the action's data source; the form's
    // columns and the list's own data source are left alone.
    if (definition != nullptr && !definition->IsUndefined() && clipboard->GetCount() == 0) {
        if (item != nullptr)
            item->SetDataSource(definition);
        return 0;
    }
    // Every check before anything changes: a refused drop leaves the list's and the action's
    // data source as they were.
    if (definition != nullptr && !m_strDataSource.IsEmpty() &&
        !definition->GetName().IsEmpty() &&
        m_strDataSource.CompareNoCase(definition->GetName()) != 0) {
        SetDataSource(definition);  // names both data sources
        return 0;
    }
    if (!CheckDropTable(clipboard))
        return 0;
    // Comes after the table check, because it can change the list's data source and a refused
    // table must not do that.
    if (!SetDataSource(definition))
        return 0;
    // The action takes over the data source while it has none or the form has no columns yet. This
    // has to run before the columns are added, since the list would no longer be empty afterwards.
    // A non-null item also means that editor is not null.
    if (item != nullptr && definition != nullptr &&
        (item->IsDataSourceUnset() || m_pItemList->IsEmpty())) {
        item->ApplyDataSource(definition);
        editor->AdoptDataSource(*definition);
    }

    // Clears the old selection, so that after the drop only the added rows are selected.
    SetSel(-1, FALSE);
    const nb::ColumnDropResult added = nb::AddDroppedColumns(
        *m_pItemList, *clipboard, RowAtPoint(CPoint(clipboard->m_nDropX, clipboard->m_nDropY)));
    // Refilling from the present top row keeps the list from jumping, and it must come before the
    // selection below, which needs the new rows to exist.
    Refill(GetTopIndex());
    if (added.duplicateMet)
        ShowMessage(*this, nb::LoadEditingString(nb::IDS_COLUMNS_UNIQUE), MB_ICONINFORMATION);
    // Announced whenever something was added, duplicates or not, so the columns are saved.
    if (added.added > 0)
        SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONMODIFIED, 0, 0);
    // The added rows lie together: with firstRow 2 and three columns added, rows 2, 3 and 4 are
    // selected.
    for (int i = 0; i < added.added; ++i)
        SetSel(added.firstRow + i, TRUE);
    if (editor != nullptr) {
        if (CFrameWnd* frame = editor->GetParentFrame())
            frame->SetActiveView(editor, FALSE);
    }
    SetFocus();
    return 0;
}
