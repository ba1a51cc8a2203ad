/*
 * Holds the models that an open search builder edits and gives them their starting buttons and row
 * limit. It also answers the Record List page's two lists, which know a column by its numeric key
 * and ask here for its data, its sort direction and its place in the order. A key is looked up
 * among the display columns or the Order By entries, so one interface serves both lists. The pages
 * change the same models through the class's getters, so a lookup reflects their latest edits.
 */
#include "studio/builders/search_builder_document.h"

#include "platform/core/resources.h"
#include "studio/builders/core/builder_strings.h"
#include "studio/builders/core/new_record_editing.h"
#include "studio/workspace/core/table_column_info.h"

namespace nb = corvane::builders;

IMPLEMENT_DYNCREATE(TSearchBuilder, CActionWindowDoc)

namespace {

constexpr UINT IDS_FIND_PROMPT = 63730;
constexpr UINT IDS_FIND_TITLE = 63731;
constexpr UINT IDS_DELETE_PROMPT = 63736;
constexpr UINT IDS_DELETE_TITLE = 63737;

// The strings are registered by the static initializer on the first call, so a label can be asked
// for before any page exists.
CString ButtonText(UINT id) {
    static const bool registered = [] {
        static const corvane::res::StringEntry strings[] = {
            {IDS_FIND_PROMPT, "&Find:"},
            {IDS_FIND_TITLE, "Find"},
            {IDS_DELETE_PROMPT, "&Delete:"},
            {IDS_DELETE_TITLE, "Delete"},
        };
        corvane::res::RegisterStrings(strings);
        return true;
    }();
    (void)registered;
    return nb::LoadEditingString(id);
}

// The size is set first so that there is a place for each key. With keys 7 and 3, key 7 lands at
// position 0 and key 3 at position 1.
void RebuildOrder(TKeyOrder& order, const std::vector<DWORD_PTR>& keys) {
    order.SetSize(static_cast<DWORD>(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i)
        order.SetAt(static_cast<DWORD>(i), static_cast<LONG>(keys[i]));
}

}  // namespace

TSearchBuilder::TSearchBuilder() {
    // The Record List page reads a number above zero as a limit and zero as no maximum.
    m_records.m_nMaxRows = 100;
    // The detail page's buttons, known by their place: Save, Reset Values, Delete.
    m_details.m_buttons.AddTail(new THtmlButton(nb::LoadEditingString(nb::IDS_SAVE_PROMPT),
                                                nb::LoadBuilderString(nb::IDS_SAVE_TITLE),
                                                THtmlButton::kUpdate));
    m_details.m_buttons.AddTail(
        new THtmlButton(nb::LoadEditingString(nb::IDS_RESET_VALUES_PROMPT),
                        nb::LoadBuilderString(nb::IDS_RESET_VALUES_TITLE), THtmlButton::kReset));
    m_details.m_buttons.AddTail(new THtmlButton(ButtonText(IDS_DELETE_PROMPT),
                                                ButtonText(IDS_DELETE_TITLE),
                                                THtmlButton::kDelete));
}

TSearchBuilder::~TSearchBuilder() = default;

// The search form's buttons are added after the base class has accepted the new document, so a
// refusal leaves their list unchanged.
BOOL TSearchBuilder::OnNewDocument() {
    if (!CActionWindowDoc::OnNewDocument())
        return FALSE;
    m_search.m_buttons.AddTail(new THtmlButton(ButtonText(IDS_FIND_PROMPT),
                                               ButtonText(IDS_FIND_TITLE), THtmlButton::kFind));
    m_search.m_buttons.AddTail(
        new THtmlButton(nb::LoadEditingString(nb::IDS_RESET_VALUES_PROMPT),
                        nb::LoadBuilderString(nb::IDS_RESET_VALUES_TITLE), THtmlButton::kReset));
    return TRUE;
}

BOOL TSearchBuilder::GetColumn(DWORD_PTR key, CColumnInfo& column) {
    const TColumnInfo* shown = m_records.GetColumn(static_cast<LONG>(key));
    // An Order By entry has its own column data, so its key is tried when no display column has
    // it. If neither is found, the caller's column stays as it was.
    if (shown == nullptr) {
        const TSortColumn* sort = m_records.GetSortColumn(static_cast<LONG>(key));
        shown = sort != nullptr ? sort->m_pColumn : nullptr;
    }
    if (shown == nullptr)
        return FALSE;
    column.m_strColumnName = shown->m_strColumnName;
    column.m_strTableName = shown->m_strTableName;
    column.m_strOwner = shown->m_strTableOwner;
    column.m_dwType = shown->m_dwDataType;
    column.m_nLength = shown->m_nColumnSize;
    column.m_bKey = shown->m_bKey;
    column.m_strNote = shown->m_strLabel;
    return TRUE;
}

// The direction pointer may be null; the result then just tells whether the key belongs to an
// Order By entry.
BOOL TSearchBuilder::GetSortDirection(DWORD_PTR key, int* direction) {
    const TSortColumn* sort = m_records.GetSortColumn(static_cast<LONG>(key));
    if (sort == nullptr)
        return FALSE;
    if (direction != nullptr)
        *direction = sort->m_bAscending ? corvane::controls::kSortAscending
                                        : corvane::controls::kSortDescending;
    return TRUE;
}

// Any value other than kSortDescending sorts ascending, and a key without an entry is ignored.
void TSearchBuilder::SetSortDirection(DWORD_PTR key, int direction) {
    if (TSortColumn* sort = m_records.GetSortColumn(static_cast<LONG>(key)))
        sort->m_bAscending = direction != corvane::controls::kSortDescending;
}

// Replaces the whole order, so a key missing from the list loses its position although its column
// stays in the model.
void TSearchBuilder::SetOrder(Order which, const std::vector<DWORD_PTR>& keys) {
    RebuildOrder(which == Order::kSort ? m_records.m_sortOrder : m_records.m_order, keys);
}

const CDSPref* TSearchBuilder::GetDataSource() {
    return m_source.IsUndefined() ? nullptr : &m_source;
}
