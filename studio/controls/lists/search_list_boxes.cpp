/*
 * Fills and edits the lists of selected, GROUP BY and ORDER BY columns of a search action through
 * drops, insert commands and double clicks. The common steps are free functions, because the ORDER
 * BY list has a different base class from the other two. A drop passes BeginColumnDrop, which
 * settles permission, data source and position, and then a loop that turns clipboard columns into
 * records for InsertRecord. Insert commands start in BeginListCommand instead. A record and its
 * entry share one index, so an insertion or deletion has to reach both. The page and the sheet are
 * found by dynamic_cast and may be absent.
 */
#include "studio/controls/lists/search_list_boxes.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "platform/win32/keyboard.h"
#include "platform/win32/message_box.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/controls/grids/grid_list_ctrl.h"
#include "studio/controls/grids/grid_list_host.h"
#include "studio/services/dialog_layout.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/core/ds_pref.h"
#include "studio/workspace/core/query_records.h"
#include "studio/workspace/core/table_column_info.h"

namespace cc = corvane::controls;

namespace {

void RegisterSearchListResources() {
    static const corvane::res::StringEntry strings[] = {
        {cc::IDS_GROUP_BY_UNIQUE,
         "Columns dragged into the \"Group By\" list must be\nunique in the \"Group By\" list."},
        {cc::IDS_ORDER_BY_UNIQUE,
         "Columns dragged into the \"Order By\" list must be\nunique in the \"Order By\" list."},
        {cc::IDS_DELETE_COLUMNS_QUESTION, "Do you want to delete all of the selected columns?"},
        {cc::IDS_AGGREGATE_COUNT, "COUNT"},
        {cc::IDS_AGGREGATE_COUNT_DISTINCT, "COUNT DISTINCT"},
    };
    corvane::res::RegisterStrings(strings);
}
// Passes the function on while the program's static objects are constructed, so no list has to
// register the strings before LoadText asks for them.
const corvane::res::Registrar registrar(&RegisterSearchListResources);

CString LoadText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

void ShowInformation(CWnd& list, UINT id) {
    list.MessageBox(LoadText(id), LoadText(cc::IDS_APPLICATION_TITLE), MB_OK | MB_ICONINFORMATION);
}

// Callers ask before they open a dialog or touch a record, so a refusal leaves nothing to undo. A
// window chain in which nobody answers counts as a refusal.
bool AskChangeOf(CWnd& list) {
    return SendMessageToAncestors(list.GetSafeHwnd(), WM_ACTIONEDIT_QUERY, 0, 0) != 0;
}

void NotifyModifiedOf(CWnd& list) {
    SendMessageToAncestors(list.GetSafeHwnd(), WM_ACTIONMODIFIED, 0, 0);
}

// Null when the parent is missing or is no selection page. Callers test for it and then work on
// the list alone.
cc::ISelectionPage* PageOf(CWnd& list) {
    return dynamic_cast<cc::ISelectionPage*>(list.GetParent());
}

// Null for a null record as well as for one of another type, so one test in the caller covers
// both.
CColumnBaseInfo* AsColumn(CObject* record) {
    return dynamic_cast<CColumnBaseInfo*>(record);
}

// A missing sheet, or one without the search interface, refuses the data, and BeginColumnDrop then
// ends the drop before anything is inserted.
BOOL SheetAccepts(CWnd* sheet, TDSInfoClipboard* clipboard) {
    auto* search = dynamic_cast<cc::ISearchSheetGrids*>(sheet);
    return search != nullptr && search->AcceptDroppedData(clipboard);
}

void RefreshJoins(CWnd* sheet) {
    if (auto* search = dynamic_cast<cc::ISearchSheetGrids*>(sheet))
        search->RefreshJoinsPage();
}

using KindOf = std::function<DWORD(CColumnBaseInfo*)>;

// Only the process-wide clipboard holding catalogue columns is read: other drag sources post
// data of their own, and grids put their rows on the clipboard.
bool IsCatalogueDrop(const TDSInfoClipboard* clipboard) {
    // The order of the tests matters: the pointer comes straight from a message's lParam, so
    // m_content may be read only after the address has proved to be that of the process-wide
    // clipboard.
    return clipboard != nullptr && clipboard == &GetDSInfoClipboard() &&
           clipboard->m_content == TDSInfoClipboard::Content::kCatalogColumns;
}

bool IsCustom(DWORD kind) {
    return kind == kColumnKindCustom || kind == kColumnKindVariable;
}

// Inserts the record before position `index` of the record list and its entry at that index,
// or appends both when the index is no entry; the entry's index, -1 without a record list (the
// record is then deleted).
int InsertRecord(CDragandDropListBox& list, CColumnBaseInfo* record, int index) {
    // The function owns the record from the call on: it goes into the record list or is deleted
    // here. A caller that gets -1 must not touch its pointer again.
    if (list.m_pItemList == nullptr) {
        delete record;
        return -1;
    }
    // The position stays null when the index is no entry, and also when the record list is shorter
    // than the index. Both cases append to both lists, which keeps record and entry at the same
    // end. With 5 entries, index 2 inserts before the third and index 5 appends.
    POSITION before = nullptr;
    if (index >= 0 && index < list.GetCount())
        before = list.m_pItemList->FindIndex(index);
    if (before != nullptr) {
        list.m_pItemList->InsertBefore(before, record);
        return list.InsertItem(index, list.GetItemText(record), list.GetRecordItemData(record));
    }
    list.m_pItemList->AddTail(record);
    return list.AddItem(list.GetItemText(record), list.GetRecordItemData(record));
}

// Selects exactly the entries first .. first + count - 1.
void SelectRange(CDragandDropListBox& list, int first, int count) {
    // LB_ERR from GetSelCount marks a single-selection list. Such a list can show just the first
    // entry of the range, and with a count of 0 it keeps the selection it had.
    if (list.GetSelCount() == LB_ERR) {
        if (count > 0)
            list.SetCurSel(first);
        return;
    }
    // Index -1 addresses all entries, so the old selection is cleared even when the count is 0.
    // The range that follows includes its last index: first 2 and count 3 select entries 2, 3 and
    // 4.
    list.SetSel(-1, FALSE);
    if (count > 0)
        list.SelItemRange(TRUE, first, first + count - 1);
}

// The steps every column drop starts with. False ends the drop; otherwise *anchor is where the
// columns go.
bool BeginColumnDrop(CDragandDropListBox& list, cc::ISearchActionItem* item,
                     TDSInfoClipboard* clipboard,
                     const std::function<BOOL(TDSInfoClipboard*)>& acceptInSheet, int* anchor) {
    // Permission and the clipboard's identity are settled first, because the lines below read the
    // clipboard and change the action, the page and the sheet.
    if (!AskChangeOf(list) || !IsCatalogueDrop(clipboard))
        return false;
    // The source may be null. The steps that read it test for that, while the list's own
    // SetDataSource receives it as it is.
    CDSPref* source = clipboard->m_pDataSource;
    if (source != nullptr && !source->IsUndefined() && clipboard->GetCount() == 0) {
        // A data source alone: it becomes the action's.
        if (item != nullptr)
            item->SetDataSource(*source);
        // False although the data was used: with no tables on the clipboard there are no columns
        // for the caller to insert.
        return false;
    }
    // Comes before the action, page and sheet are changed, so a drop from a second data source is
    // refused without leaving traces in them.
    if (!list.SetDataSource(source))
        return false;
    // A list that already has entries keeps the action's source, unless the action has none yet.
    // The page's name follows the action, so both are set in the same branch.
    if (item != nullptr && source != nullptr &&
        (list.GetCount() == 0 || item->IsDataSourceUnset())) {
        item->ApplyDataSource(*source);
        if (cc::ISelectionPage* page = PageOf(list))
            page->SetDataSourceName(source->GetName());
    }
    if (!acceptInSheet(clipboard))
        return false;
    // Clears the old selection in a multiple-selection list, so that the dropped columns end up as
    // the only selected entries. In a single-selection list SetSel would fail, hence the test.
    if (list.GetSelCount() != LB_ERR)
        list.SetSel(-1, FALSE);
    list.SetFocus();
    *anchor = list.GetDropIndex(CPoint(clipboard->m_nDropX, clipboard->m_nDropY));
    // A drop point that matches no entry means the end of the list. With 4 entries the anchor
    // becomes 4, which InsertRecord treats as an append.
    if (*anchor < 0)
        *anchor = list.GetCount();
    return true;
}

// Every clipboard column, table by table, in order.
template <typename Visit>
void ForEachClipboardColumn(TDSInfoClipboard* clipboard, Visit visit) {
    // Null tables and objects that are not CColumnInfo are passed over, so visit gets a valid
    // pointer. GetNext moves the position on before visit runs.
    for (int t = 0; t < clipboard->GetCount(); ++t) {
        CTableInfo* table = clipboard->GetAt(t);
        if (table == nullptr)
            continue;
        POSITION pos = table->m_lstColumns.GetHeadPosition();
        while (pos != nullptr) {
            auto* column = dynamic_cast<CColumnInfo*>(table->m_lstColumns.GetNext(pos));
            if (column != nullptr)
                visit(column);
        }
    }
}

// Separators and nameless columns are left out of drops. A separator enters through its insert
// command instead.
bool IsDroppable(const CColumnInfo& column) {
    return column.m_dwType != kColumnKindSeparator && !column.m_strColumnName.IsEmpty();
}

// The dialogs of the insert commands fill the column; false ends the command.
bool FillInsertedColumn(CDragandDropListBox& list, UINT id, int position, CColumnInfo& column) {
    if (id == ID_INSERT_META_TAG) {
        cc::SmartEditHost& host = cc::GetSmartEditHost();
        std::unique_ptr<cc::IMetaTagDialog> dialog = host.CreateMetaTagDialog();
        if (!dialog)
            return false;
        // The action's items are an optional extra for the dialog. Without an action window or an
        // item list it still opens, just without them.
        if (CWnd* actionWindow = ::FindParentActionWindow(&list)) {
            if (CPtrList* items = host.GetActionItemList(actionWindow))
                dialog->SetActionItemList(items);
        }
        if (dialog->DoModal() != IDOK)
            return false;
        column.m_strColumnName = dialog->GetMetaTag();
        column.m_dwType = kColumnKindVariable;
        return true;
    }
    if (id == ID_INSERT_CUSTOM_COLUMN) {
        std::unique_ptr<cc::ICustomColumnTextDialog> dialog =
            cc::GetGridListHost().CreateCustomColumnDialog();
        if (!dialog)
            return false;
        dialog->SetText(CString());
        if (dialog->DoModal() != IDOK)
            return false;
        column.m_strColumnName = dialog->GetText();
        column.m_dwType = kColumnKindCustom;
        return true;
    }
    if (id == ID_INSERT_SEPARATOR) {
        // A separator may not become the first entry. This also rules out an empty list, where
        // nothing is selected and the position is therefore the count, 0.
        if (position == 0)
            return false;
        column.m_strColumnName.Empty();
        column.m_dwType = kColumnKindSeparator;
    }
    return true;
}

// The start of every insert command: the change allowed, the position (the first selected
// entry, else the end) and the column the command's dialog filled; false ends the command.
bool BeginListCommand(CDragandDropListBox& list, UINT id, int* position, CColumnInfo& column) {
    // Asked before the dialog opens, so the user does not fill in a column that would then be
    // refused.
    if (!AskChangeOf(list))
        return false;
    *position = list.GetFirstSelected();
    if (*position < 0)
        *position = list.GetCount();
    return FillInsertedColumn(list, id, *position, column);
}

// Inserts the record at the command's position (appended when it is no entry) and selects
// exactly it; the position it got.
int InsertCommandRecord(CDragandDropListBox& list, CColumnBaseInfo* record, int position) {
    // Positions outside the entries are brought to the count, for which InsertRecord finds no
    // entry and appends.
    if (position < 0 || position >= list.GetCount())
        position = list.GetCount();
    const int at = InsertRecord(list, record, position);
    // The record is already deleted in this case, and nothing has changed that would have to be
    // announced.
    if (at < 0)
        return -1;
    list.m_nAnchor = at;
    SelectRange(list, at, 1);
    NotifyModifiedOf(list);
    return at;
}

// Double click: a custom column or meta tag opens in the custom-column dialog; a new text
// renames it in all the page's lists and grids.
void EditCustomEntry(CDragandDropListBox& list, const KindOf& kindOf) {
    if (!AskChangeOf(list))
        return;
    // The dialog edits one text, so no selection or a selection of several entries does nothing.
    const std::vector<int> selected = list.SelectedIndexes();
    if (selected.size() != 1)
        return;
    CColumnBaseInfo* record = AsColumn(list.GetItemRecord(selected.front()));
    if (record == nullptr)
        return;
    DWORD kind = record->GetKind();
    // A plain kind needs a closer look: with a table name the record is a real column and cannot
    // be edited, without one kindOf decides from the record. Kinds other than plain are taken as
    // stored.
    if (kind == kColumnKindPlain) {
        if (!record->GetTableName().IsEmpty())
            return;
        kind = kindOf(record);
    }
    if (!IsCustom(kind))
        return;
    std::unique_ptr<cc::ICustomColumnTextDialog> dialog =
        cc::GetGridListHost().CreateCustomColumnDialog();
    if (!dialog)
        return;
    const CString oldText = record->GetColumnName();
    dialog->SetText(oldText);
    if (dialog->DoModal() != IDOK)
        return;
    const CString newText = dialog->GetText();
    // The record is not changed here. The host does the renaming from the parent window down, so
    // that other places with the same text change too. An empty or unchanged text renames nothing.
    if (!newText.IsEmpty() && newText != oldText)
        cc::GetGridListHost().RenameCustomColumn(list.GetParent(), oldText, newText);
    NotifyModifiedOf(list);
}

void RenameEntries(CDragandDropListBox& list, const CString& oldText, const CString& newText,
                   const KindOf& kindOf) {
    if (list.m_pItemList == nullptr || list.m_pItemList->IsEmpty())
        return;
    std::vector<int> changed;
    int index = 0;
    POSITION pos = list.m_pItemList->GetHeadPosition();
    while (pos != nullptr) {
        CColumnBaseInfo* record = AsColumn(list.m_pItemList->GetNext(pos));
        // Counted before the type test, so a record of another type still uses up its index and
        // the later ones stay in step with their entries.
        const int at = index++;
        if (record == nullptr)
            continue;
        DWORD kind = record->GetKind();
        if (kind == kColumnKindPlain && record->GetTableName().IsEmpty())
            kind = kindOf(record);
        // The old text is compared without regard to case, so renaming "Total" also changes an
        // entry "total". Real table columns of that name are not custom and keep theirs.
        if (!IsCustom(kind) || record->GetColumnName().CompareNoCase(oldText) != 0)
            continue;
        record->SetColumnName(newText);
        changed.push_back(at);
    }
    // A hidden list is rebuilt by the page when it is shown again.
    if (changed.empty() || !list.IsWindowVisible())
        return;
    // Saved before the entries are replaced, because deleting an entry also loses its selection.
    // The indexes stay valid, as each deleted entry is put back at its own place.
    const std::vector<int> selected = list.SelectedIndexes();
    for (int at : changed) {
        if (at >= list.GetCount())
            continue;
        CObject* record = list.GetItemRecord(at);
        list.DeleteString(static_cast<UINT>(at));
        // Text and item data are both derived from the renamed record again, so an ORDER BY entry
        // keeps its sort picture.
        list.InsertItem(at, list.GetItemText(record), list.GetRecordItemData(record));
    }
    if (list.GetSelCount() == LB_ERR) {
        if (!selected.empty())
            list.SetCurSel(selected.front());
        return;
    }
    for (int at : selected)
        list.SetSel(at, TRUE);
}

}  // namespace

// ---- Rules --------------------------------------------------------------------------------

namespace corvane::controls {

DWORD SearchColumnKind(const CColumnBaseInfo& record) {
    return ClassifyCellKind(record.GetColumnName(), record.GetKind(), record.GetTableName());
}

// Table and column are joined by a dot, as in "orders.id". A custom text has no table and stands
// alone.
CString SearchEntryText(const CColumnBaseInfo& record) {
    if (record.GetTableName().IsEmpty())
        return record.GetColumnName();
    return record.GetTableName() + "." + record.GetColumnName();
}

CString OrderByEntryText(const CColumnBaseInfo& record) {
    const CString name = SearchEntryText(record);
    const CString aggregate = record.GetAggregate();
    if (aggregate.IsEmpty())
        return name;
    CString text;
    // COUNT DISTINCT is a single aggregate in the record but is split in the text, because
    // DISTINCT belongs inside the parentheses: "COUNT(DISTINCT orders.id)". Another aggregate
    // simply wraps the name, as in "SUM(orders.price)".
    if (aggregate == LoadText(IDS_AGGREGATE_COUNT_DISTINCT)) {
        text.Format("%s(DISTINCT %s)", static_cast<LPCSTR>(LoadText(IDS_AGGREGATE_COUNT)),
                    static_cast<LPCSTR>(name));
    } else {
        text.Format("%s(%s)", static_cast<LPCSTR>(aggregate), static_cast<LPCSTR>(name));
    }
    return text;
}

// The table has to match exactly, while the column text may differ in case.
bool SameGroupByColumn(const CColumnBaseInfo& record, const CString& qualifiedTable,
                       const CString& text) {
    return record.GetQualifiedTable() == qualifiedTable &&
           record.GetColumnName().CompareNoCase(text) == 0;
}

// The aggregate is part of the identity, so "price" and "SUM(price)" can stand in the same ORDER
// BY list.
bool SameOrderByColumn(const CColumnBaseInfo& record, const CString& qualifiedTable,
                       const CString& text, const CString& aggregate) {
    return SameGroupByColumn(record, qualifiedTable, text) && record.GetAggregate() == aggregate;
}

}  // namespace corvane::controls

namespace {

// Whether the list holds a record of that table and text (GROUP BY rule).
bool ContainsGroupBy(CDragandDropListBox& list, const CString& qualifiedTable,
                     const CString& text) {
    // Without records nothing can be a duplicate. InsertRecord then rejects the new record anyway.
    if (list.m_pItemList == nullptr)
        return false;
    POSITION pos = list.m_pItemList->GetHeadPosition();
    while (pos != nullptr) {
        const CColumnBaseInfo* record = AsColumn(list.m_pItemList->GetNext(pos));
        if (record != nullptr && cc::SameGroupByColumn(*record, qualifiedTable, text))
            return true;
    }
    return false;
}

}  // namespace

// ---- CSearchActionListBox -----------------------------------------------------------------

IMPLEMENT_DYNCREATE(CSearchActionListBox, CDragandDropListBox)

BEGIN_MESSAGE_MAP(CSearchActionListBox, CDragandDropListBox)
ON_MESSAGE(WM_DRAGDROP_ENTER, &CSearchActionListBox::OnSearchDragEnter)
ON_CONTROL_REFLECT_EX(LBN_DBLCLK, &CSearchActionListBox::OnDoubleClick)
END_MESSAGE_MAP()

CSearchActionListBox::CSearchActionListBox() {
    m_bOfferCustomColumn = TRUE;
    m_bOfferMetaTag = TRUE;
    m_bDrawDragInSelf = FALSE;
    // Until a record list is attached, InsertRecord deletes what it is given and renaming does
    // nothing.
    m_pItemList = nullptr;
    m_nAnchor = -1;
}

CSearchActionListBox::~CSearchActionListBox() = default;

BOOL CSearchActionListBox::AcceptDropInSheet(TDSInfoClipboard* clipboard) {
    return SheetAccepts(m_pSheet, clipboard);
}

DWORD CSearchActionListBox::GetColumnKind(CColumnBaseInfo* record) {
    return record != nullptr ? cc::SearchColumnKind(*record) : kColumnKindPlain;
}

CString CSearchActionListBox::GetItemText(CObject* record) {
    const CColumnBaseInfo* column = AsColumn(record);
    return column != nullptr ? cc::SearchEntryText(*column) : CString();
}

void CSearchActionListBox::RenameCustomColumn(const CString& oldText, const CString& newText) {
    RenameEntries(*this, oldText, newText, [this](CColumnBaseInfo* r) { return GetColumnKind(r); });
}

LRESULT CSearchActionListBox::OnSearchDragEnter(WPARAM wParam, LPARAM) {
    // Only data-source items are taken; the mark appears with the first move over the list.
    return wParam == kDragDataDataSource ? 1 : 0;
}

BOOL CSearchActionListBox::OnDoubleClick() {
    EditCustomEntry(*this, [this](CColumnBaseInfo* r) { return GetColumnKind(r); });
    // FALSE from a reflected handler lets the parent window receive the double click as well.
    return FALSE;
}

// ---- CSelColumnsListBox -------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CSelColumnsListBox, CSearchActionListBox)

BEGIN_MESSAGE_MAP(CSelColumnsListBox, CSearchActionListBox)
ON_MESSAGE(WM_DRAGDROP_DATA, &CSelColumnsListBox::OnDropData)
END_MESSAGE_MAP()

LRESULT CSelColumnsListBox::OnDropData(WPARAM, LPARAM lParam) {
    auto* clipboard = reinterpret_cast<TDSInfoClipboard*>(lParam);
    int anchor = 0;
    if (!BeginColumnDrop(
            *this, m_pActionItem, clipboard,
            [this](TDSInfoClipboard* c) { return AcceptDropInSheet(c); }, &anchor))
        return 0;
    // Counts successful insertions, so a skipped column leaves no gap. With anchor 2 and three
    // columns of which the second is a separator, the others go to 2 and 3. Duplicates are not
    // checked: this list may hold a column twice.
    int inserted = 0;
    ForEachClipboardColumn(clipboard, [&](CColumnInfo* column) {
        if (!IsDroppable(*column))
            return;
        // The list gets a copy of its own, since it deletes its records while the clipboard keeps
        // its column objects.
        auto* record = new CSearchColumnInfo;
        record->CopyFrom(column);
        if (InsertRecord(*this, record, anchor + inserted) >= 0)
            ++inserted;
    });
    RefreshJoins(m_pSheet);
    NotifyModifiedOf(*this);
    SelectRange(*this, std::min(anchor, GetCount()), inserted);
    return 0;
}

DWORD_PTR CSelColumnsListBox::PrepareDragData(CPoint screenPoint, BOOL) {
    // One definition serves every list's drags, as the clipboard keeps only a pointer.
    static CDSPref* shared = new CDSPref;
    const CDSPref empty;
    // The shared definition still holds the values of the previous drag. Emptying it first keeps
    // them from showing through when the parent is no selection page.
    shared->CopyFrom(&empty);
    if (cc::ISelectionPage* page = PageOf(*this))
        shared->CopyFrom(page->GetDataSource());
    // Set after the copies, so that the list's own data source name wins over the name copied from
    // the page.
    shared->m_strName = m_strDataSource;

    const std::vector<int> selected = SelectedIndexes();
    if (selected.empty())
        return 0;
    TDSInfoClipboard& clipboard = GetDSInfoClipboard();
    // The clipboard is shared by the whole process, so the content of an earlier drag has to go
    // before the new columns are added.
    clipboard.Clear();
    clipboard.m_nDropX = screenPoint.x;
    clipboard.m_nDropY = screenPoint.y;
    clipboard.m_pDataSource = shared;

    // The single table entry is named after the first selected record, and all selected columns
    // are filed under it. Each column carries its own owner and table name, so with orders.id and
    // customers.name selected the second still says customers.
    const CColumnBaseInfo* first = AsColumn(GetItemRecord(selected.front()));
    CTableInfo table;
    if (first != nullptr) {
        table.SetName(first->GetTableName());
        table.SetOwner(first->GetOwner());
    }
    CTableInfo* entry = clipboard.AddTableEntry(&table);
    for (int index : selected) {
        const CColumnBaseInfo* record = AsColumn(GetItemRecord(index));
        if (record == nullptr)
            continue;
        CColumnInfo column;
        column.SetOwner(record->GetOwner());
        column.SetTableName(record->GetTableName());
        column.SetColumnName(record->GetColumnName());
        column.SetType(record->GetKind());
        clipboard.AddColumn(&table, &column, entry);
    }
    return reinterpret_cast<DWORD_PTR>(&clipboard);
}

void CSelColumnsListBox::OnListCommand(UINT id) {
    CColumnInfo column;
    int position = 0;
    if (!BeginListCommand(*this, id, &position, column))
        return;
    // Created after the dialog was confirmed, so a cancelled command has nothing to free.
    // InsertCommandRecord takes over the ownership.
    auto* record = new CSearchColumnInfo;
    record->CopyFrom(&column);
    InsertCommandRecord(*this, record, position);
}

// ---- CSelGroupbyListBox -------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CSelGroupbyListBox, CSearchActionListBox)

BEGIN_MESSAGE_MAP(CSelGroupbyListBox, CSearchActionListBox)
ON_MESSAGE(WM_DRAGDROP_DATA, &CSelGroupbyListBox::OnDropData)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

void CSelGroupbyListBox::OnLButtonDown(UINT nFlags, CPoint point) {
    // GROUP BY entries are selected but never dragged.
    CListBox::OnLButtonDown(nFlags, point);
}

LRESULT CSelGroupbyListBox::OnDropData(WPARAM, LPARAM lParam) {
    auto* clipboard = reinterpret_cast<TDSInfoClipboard*>(lParam);
    int anchor = 0;
    if (!BeginColumnDrop(
            *this, m_pActionItem, clipboard,
            [this](TDSInfoClipboard* c) { return AcceptDropInSheet(c); }, &anchor))
        return 0;
    int inserted = 0;
    bool duplicate = false;
    cc::ISelectionPage* page = PageOf(*this);
    // The page may add to the clipboard's source lists while it is walked, so the columns are
    // gathered first.
    std::vector<CColumnInfo*> columns;
    ForEachClipboardColumn(clipboard, [&](CColumnInfo* column) { columns.push_back(column); });
    for (CColumnInfo* column : columns) {
        if (!IsDroppable(*column))
            continue;
        // Checked against the records as they stand now, including those inserted earlier in this
        // loop, so two clipboard columns that differ just in case give one entry. The flag delays
        // the message until the loop is done, and it appears once for any number of duplicates.
        if (ContainsGroupBy(*this, column->GetQualifiedTable(), column->GetColumnName())) {
            duplicate = true;
            continue;
        }
        auto* record = new CColumnBaseInfo;
        record->CopyFrom(column);
        if (InsertRecord(*this, record, anchor + inserted) < 0)
            continue;
        ++inserted;
        if (page != nullptr)
            page->AddMissingSelectedColumns(clipboard);
    }
    RefreshJoins(m_pSheet);
    if (duplicate)
        ShowInformation(*this, cc::IDS_GROUP_BY_UNIQUE);
    if (inserted > 0) {
        // Columns that were appended occupy the last places, so the start is capped at the count
        // less the inserted ones. With 3 old entries, anchor 3 and 2 inserted, the count is 5 and
        // entries 3 and 4 are selected.
        SelectRange(*this, std::min(anchor, GetCount() - inserted), inserted);
        NotifyModifiedOf(*this);
    }
    return 0;
}

void CSelGroupbyListBox::OnListCommand(UINT id) {
    CColumnInfo column;
    int position = 0;
    if (!BeginListCommand(*this, id, &position, column))
        return;
    if (ContainsGroupBy(*this, column.GetQualifiedTable(), column.GetColumnName())) {
        ShowInformation(*this, cc::IDS_GROUP_BY_UNIQUE);
        return;
    }
    auto* record = new CColumnBaseInfo;
    record->CopyFrom(&column);
    const int at = InsertRecord(*this, record, position < GetCount() ? position : -1);
    // InsertRecord has deleted the record when it answers -1, so the page must not be given it
    // below.
    if (at < 0)
        return;
    // The page has to learn of the new column between insertion and announcement, which is why
    // InsertCommandRecord is not used here. Selection and anchor are set after the page's refresh.
    if (cc::ISelectionPage* page = PageOf(*this);
        page != nullptr && page->AddGroupByToSelected(*record))
        page->Refresh();
    m_nAnchor = at;
    SelectRange(*this, at, 1);
    NotifyModifiedOf(*this);
}

int CSelGroupbyListBox::DeleteSelection(UINT, LPARAM) {
    if (!AskChangeOf(*this))
        return 0;
    const std::vector<int> selected = SelectedIndexes();
    if (selected.empty())
        return 0;
    // GetKeyState is negative while the key is down, so holding Ctrl deletes without the question.
    if (::GetKeyState(VK_CONTROL) >= 0 &&
        MessageBox(LoadText(cc::IDS_DELETE_COLUMNS_QUESTION), LoadText(cc::IDS_APPLICATION_TITLE),
                   MB_YESNO | MB_ICONWARNING) != IDYES)
        return 0;
    if (m_pItemList == nullptr)
        return 0;
    cc::ISelectionPage* page = PageOf(*this);
    // Runs from the highest index down, so that the indexes still to come stay valid. With 1 and 3
    // selected, deleting 1 first would move the other entry to 2.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        if (POSITION at = m_pItemList->FindIndex(*it)) {
            CObject* record = m_pItemList->GetAt(at);
            // The page is given the record while it still exists; it is unlinked and deleted right
            // after.
            if (page != nullptr)
                page->GroupByRemoved(AsColumn(record));
            m_pItemList->RemoveAt(at);
            delete record;
        }
        DeleteString(static_cast<UINT>(*it));
    }
    // Sent once, when all the records and entries are gone, so that a receiver finds the list in
    // its final state.
    if (page != nullptr)
        SendMessageToAncestors(GetParent()->GetSafeHwnd(), WM_GRIDLIST_DELETE, 0, 0);
    NotifyModifiedOf(*this);
    return 0;
}

// ---- CSelOrderbyListBox -------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CSelOrderbyListBox, CBitmapListBox)

BEGIN_MESSAGE_MAP(CSelOrderbyListBox, CBitmapListBox)
ON_MESSAGE(WM_DRAGDROP_ENTER, &CSelOrderbyListBox::OnSearchDragEnter)
ON_MESSAGE(WM_DRAGDROP_DATA, &CSelOrderbyListBox::OnDropData)
ON_CONTROL_REFLECT_EX(LBN_DBLCLK, &CSelOrderbyListBox::OnDoubleClick)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CSelOrderbyListBox::CSelOrderbyListBox() {
    m_bOfferCustomColumn = TRUE;
    m_bOfferMetaTag = TRUE;
    m_nMinItemHeight = 16;
}

CSelOrderbyListBox::~CSelOrderbyListBox() = default;

DWORD CSelOrderbyListBox::GetColumnKind(CColumnBaseInfo* record) {
    return record != nullptr ? cc::SearchColumnKind(*record) : kColumnKindPlain;
}

CString CSelOrderbyListBox::GetItemText(CObject* record) {
    const CColumnBaseInfo* column = AsColumn(record);
    return column != nullptr ? cc::OrderByEntryText(*column) : CString();
}

// The item data is the id of the sort picture. It is derived from the record, so an entry that is
// rebuilt gets the right picture without further care. A record that is no COrderInfo gives 0.
DWORD_PTR CSelOrderbyListBox::GetRecordItemData(CObject* record) {
    const auto* order = dynamic_cast<const COrderInfo*>(record);
    if (order == nullptr)
        return 0;
    return order->m_nAscending != 0 ? cc::IDB_SORT_ASCENDING : cc::IDB_SORT_DESCENDING;
}

BOOL CSelOrderbyListBox::AcceptDropInSheet(TDSInfoClipboard* clipboard) {
    return SheetAccepts(m_pSheet, clipboard);
}

bool CSelOrderbyListBox::Contains(const CString& qualifiedTable, const CString& text,
                                  const CString& aggregate) {
    if (m_pItemList == nullptr)
        return false;
    POSITION pos = m_pItemList->GetHeadPosition();
    while (pos != nullptr) {
        const CColumnBaseInfo* record = AsColumn(m_pItemList->GetNext(pos));
        if (record != nullptr && cc::SameOrderByColumn(*record, qualifiedTable, text, aggregate))
            return true;
    }
    return false;
}

void CSelOrderbyListBox::RenameCustomColumn(const CString& oldText, const CString& newText) {
    RenameEntries(*this, oldText, newText, [this](CColumnBaseInfo* r) { return GetColumnKind(r); });
}

// Repeats the duplicate check after the page has seen the record, since the page may have given it
// an aggregate. With SUM(price) in the list, a plain price passes the first check but fails here
// if it has become SUM(price). On false the page's insertion is cancelled and the record deleted,
// so the caller must drop its pointer.
bool CSelOrderbyListBox::StillUniqueAfterPage(COrderInfo* record, CColumnInfo& column,
                                              cc::ISelectionPage* page) {
    column.SetAggregate(record->GetAggregate());
    if (!Contains(column.GetQualifiedTable(), column.GetColumnName(), column.GetAggregate()))
        return true;
    if (page != nullptr)
        page->CancelOrderByInsertion();
    delete record;
    return false;
}

LRESULT CSelOrderbyListBox::OnSearchDragEnter(WPARAM wParam, LPARAM) {
    return wParam == kDragDataDataSource ? 1 : 0;
}

BOOL CSelOrderbyListBox::OnDoubleClick() {
    EditCustomEntry(*this, [this](CColumnBaseInfo* r) { return GetColumnKind(r); });
    return FALSE;
}

void CSelOrderbyListBox::OnLButtonDown(UINT nFlags, CPoint point) {
    // A refusal swallows the press altogether, so it neither selects an entry nor starts a drag.
    if (!AskChangeOf(*this))
        return;
    CDragandDropListBox::OnLButtonDown(nFlags, point);
    // A press on the picture reverses the sort direction.
    if (GetCount() <= 0 || point.x <= 0 || point.x >= 20)
        return;
    // Reached for x from 1 to 19, the strip that holds the picture.
    const int index = ItemFromPoint(point);
    auto* record = dynamic_cast<COrderInfo*>(GetItemRecord(index));
    if (record == nullptr)
        return;
    record->m_nAscending = record->m_nAscending == 1 ? 0 : 1;
    const CString text = GetItemText(record);
    // The entry is replaced at its own index so that it takes the item data for the new direction.
    // That loses its selection, which is set again below.
    DeleteString(static_cast<UINT>(index));
    if (!text.IsEmpty())
        InsertItem(index, text, GetRecordItemData(record));
    if (index < GetCount()) {
        if (GetSelCount() == LB_ERR)
            SetCurSel(index);
        else
            SetSel(index, TRUE);
    }
    NotifyModifiedOf(*this);
}

LRESULT CSelOrderbyListBox::OnDropData(WPARAM wParam, LPARAM lParam) {
    auto* clipboard = reinterpret_cast<TDSInfoClipboard*>(lParam);
    int anchor = 0;
    if (!BeginColumnDrop(
            *this, m_pActionItem, clipboard,
            [this](TDSInfoClipboard* c) { return AcceptDropInSheet(c); }, &anchor))
        return 0;
    RefreshJoins(m_pSheet);
    cc::ISelectionPage* page = PageOf(*this);
    // Gathered before the loop, because the page is handed the same clipboard through lParam while
    // the columns are being worked on.
    std::vector<CColumnInfo*> columns;
    ForEachClipboardColumn(clipboard, [&](CColumnInfo* column) { columns.push_back(column); });
    int inserted = 0;
    // Set once a column gets past the first duplicate check, even if it is turned down after the
    // page has seen it. The drop is then announced as a change although nothing may have been
    // inserted.
    bool passed = false;
    for (CColumnInfo* column : columns) {
        if (!IsDroppable(*column) ||
            Contains(column->GetQualifiedTable(), column->GetColumnName(), column->GetAggregate()))
            continue;
        passed = true;
        auto* record = new COrderInfo;
        record->CopyFrom(column);
        // The page is involved just for columns that are not among the selected ones. It works on
        // the new record before the list holds it.
        if (page != nullptr && !page->IsSelectedColumn(*record))
            page->OfferOrderByDrop(wParam, lParam, record);
        if (!StillUniqueAfterPage(record, *column, page))
            continue;
        if (InsertRecord(*this, record, anchor + inserted) >= 0)
            ++inserted;
    }
    if (passed) {
        // With 3 old entries, anchor 1 and 2 inserted, the start is min(1, 5 - 2) = 1 and entries
        // 1 and 2 are selected. With none inserted the count is 0 and SelectRange just clears a
        // multiple selection.
        SelectRange(*this, std::min(anchor, std::max(GetCount() - inserted, 0)), inserted);
        NotifyModifiedOf(*this);
    }
    return 0;
}

void CSelOrderbyListBox::OnListCommand(UINT id) {
    CColumnInfo column;
    int position = 0;
    if (!BeginListCommand(*this, id, &position, column))
        return;
    // The first check comes before a record exists, so a duplicate needs nothing more than the
    // message.
    if (Contains(column.GetQualifiedTable(), column.GetColumnName(), column.GetAggregate())) {
        ShowInformation(*this, cc::IDS_ORDER_BY_UNIQUE);
        return;
    }
    auto* record = new COrderInfo;
    record->CopyFrom(&column);
    cc::ISelectionPage* page = PageOf(*this);
    if (page != nullptr && !page->IsSelectedColumn(*record))
        page->AddOrderByColumnAt(record, position);
    // No delete is needed on this path, because StillUniqueAfterPage has already freed the record.
    if (!StillUniqueAfterPage(record, column, page))
        return;
    InsertCommandRecord(*this, record, position);
}
