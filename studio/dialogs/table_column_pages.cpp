/*
 * Shows the facts of the first selected table or column and carries a user's edits of a column
 * back to their stores. A selection enters through SetItems, which casts the head item, gathers
 * the texts and then writes them into the controls, or blanks the controls when the item does not
 * fit. The column page also keeps the column pointer, because its edit handlers run later from
 * control notifications that carry no item. Those handlers return early during a load, so filling
 * the page is not taken for an edit.
 */
#include "studio/dialogs/table_column_pages.h"

#include "platform/core/resources.h"
#include "platform/win32/edit_control.h"
#include "studio/dialogs/core/property_rules.h"
#include "studio/dialogs/page_templates.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/shell/core/broadcast_codes.h"
#include "studio/shell/core/builder_field_settings.h"
#include "studio/workspace/core/column_type_names.h"
#include "studio/workspace/core/table_column_info.h"
#include "studio/workspace/data_source_view.h"
#include "studio/workspace/resource_text.h"

namespace dlg = corvane::dialogs;
namespace res = corvane::res;

namespace {

// The two wordings of the Nulls Allowed row, looked up by ResourceText when a column is loaded.
constexpr UINT kTrueTextId = 63756;
constexpr UINT kFalseTextId = 63757;

using Table = CPropertyTableGeneralPage;
using Column = CPropertyColumnGeneralPage;

// The value fields carry SS_NOPREFIX because they show catalogue names: without it a static
// control takes "&" as a mnemonic mark, and a table called R&D would appear as RD with the D
// underlined.
const res::DialogItemTemplate kTableItems[] = {
    {"STATIC", static_cast<UINT>(IDC_STATIC), "Name:", 7, 9, 45, 8, dlg::kLabelStyle, 0},
    {"STATIC", Table::IDC_NAME, "", 55, 9, 165, 8, dlg::kLabelStyle | SS_NOPREFIX, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "Owner:", 7, 23, 45, 8, dlg::kLabelStyle, 0},
    {"STATIC", Table::IDC_OWNER, "", 55, 23, 165, 8, dlg::kLabelStyle | SS_NOPREFIX, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "Type:", 7, 37, 45, 8, dlg::kLabelStyle, 0},
    {"STATIC", Table::IDC_TYPE, "", 55, 37, 165, 8, dlg::kLabelStyle | SS_NOPREFIX, 0},
};
const res::DialogTemplate kTable = {
    0, 0, 227, 106, dlg::kPageStyle, 0, "General", nullptr, 0, kTableItems};

// A label's mnemonic moves the focus to the next control that can take it, so "&Title:" has to
// stay directly before its edit field. The edit is 12 units high at 23 and the label 8 high at 25,
// which centres the label on it: 23 + (12 - 8) / 2 = 25.
const res::DialogItemTemplate kColumnItems[] = {
    {"STATIC", static_cast<UINT>(IDC_STATIC), "Name:", 7, 9, 55, 8, dlg::kLabelStyle, 0},
    {"STATIC", Column::IDC_NAME, "", 65, 9, 155, 8, dlg::kLabelStyle | SS_NOPREFIX, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "&Title:", 7, 25, 55, 8, dlg::kLabelStyle, 0},
    {"EDIT", Column::IDC_TITLE, "", 65, 23, 155, 12, dlg::kLineStyle, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "Type:", 7, 41, 55, 8, dlg::kLabelStyle, 0},
    {"STATIC", Column::IDC_TYPE, "", 65, 41, 155, 8, dlg::kLabelStyle | SS_NOPREFIX, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "Length:", 7, 55, 55, 8, dlg::kLabelStyle, 0},
    {"STATIC", Column::IDC_LENGTH, "", 65, 55, 155, 8, dlg::kLabelStyle, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "Nulls Allowed:", 7, 69, 55, 8, dlg::kLabelStyle,
     0},
    {"STATIC", Column::IDC_NULLS, "", 65, 69, 155, 8, dlg::kLabelStyle, 0},
    {"BUTTON", Column::IDC_PRIMARY_KEY, "&Primary Key", 7, 85, 100, 10, dlg::kCheckBoxStyle, 0},
};
const res::DialogTemplate kColumn = {
    0, 0, 227, 106, dlg::kPageStyle, 0, "General", nullptr, 0, kColumnItems};

}  // namespace

// --- Table -------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPropertyTableGeneralPage, CPropertyDataSourcePageBase)

CPropertyTableGeneralPage::CPropertyTableGeneralPage() : CPropertyDataSourcePageBase(kTemplate, 0) {
    // The base class receives only the template's number, so the layout behind that number has to
    // be registered before the page's window is created.
    res::RegisterDialogOnce(kTemplate, &kTable);
}

// A selected column counts as well: the page then shows the table the column belongs to. A null or
// empty list, or a head item of another type, leaves pTable null and blanks the three fields.
BOOL CPropertyTableGeneralPage::SetItems(CProjectItemList* pItems) {
    const CTableInfo* pTable = nullptr;
    if (pItems != nullptr && !pItems->IsEmpty()) {
        if (const auto* pItem = dynamic_cast<const CDataSourceTableProjectItem*>(pItems->GetHead()))
            pTable = pItem->m_pTable;
        else if (const auto* pColumn =
                     dynamic_cast<const CDataSourceColumnProjectItem*>(pItems->GetHead()))
            pTable = pColumn->m_pTable;
    }
    // SetItems may be called before the page has a window; the texts are then skipped.
    if (GetSafeHwnd() != nullptr) {
        SetDlgItemText(IDC_NAME, pTable != nullptr ? pTable->m_strName : CString());
        SetDlgItemText(IDC_OWNER, pTable != nullptr ? pTable->m_strOwner : CString());
        SetDlgItemText(IDC_TYPE, pTable != nullptr ? pTable->m_strType : CString());
    }
    UpdateControlStates();
    return TRUE;
}

// --- Column ------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPropertyColumnGeneralPage, CPropertyDataSourcePageBase)

BEGIN_MESSAGE_MAP(CPropertyColumnGeneralPage, CPropertyDataSourcePageBase)
ON_EN_CHANGE(CPropertyColumnGeneralPage::IDC_TITLE, &CPropertyColumnGeneralPage::OnTitleChanged)
ON_BN_CLICKED(CPropertyColumnGeneralPage::IDC_PRIMARY_KEY,
              &CPropertyColumnGeneralPage::OnPrimaryKeyClicked)
END_MESSAGE_MAP()

CPropertyColumnGeneralPage::CPropertyColumnGeneralPage()
    : CPropertyDataSourcePageBase(kTemplate, 0) {
    res::RegisterDialogOnce(kTemplate, &kColumn);
}

// Collects the column's values in locals first and writes the controls in one block, so a
// selection that is not a column blanks the page through the same path with empty texts and a
// cleared check box.
BOOL CPropertyColumnGeneralPage::SetItems(CProjectItemList* pItems) {
    // Has to live until the function returns: setting the title text makes the edit control send
    // EN_CHANGE, and without this guard OnTitleChanged would write the title just read back to the
    // preferences.
    const Loading loading(this);
    if (pItems != nullptr && !pItems->IsEmpty()) {
        if (const auto* pItem = dynamic_cast<const CDataSourceColumnProjectItem*>(pItems->GetHead()))
            m_pColumn = pItem->m_pColumn;
    }
    CString name, title, length, type, nulls;
    BOOL key = FALSE;
    // Only a column item is shown; anything else empties the page.
    const bool isColumn = pItems != nullptr && !pItems->IsEmpty() &&
                          dynamic_cast<const CDataSourceColumnProjectItem*>(pItems->GetHead());
    if (const CColumnInfo* pColumn = isColumn ? m_pColumn : nullptr) {
        name = pColumn->m_strColumnName;
        GetColumnTypeName(pColumn->m_dwType, type);
        nulls = pColumn->m_bNullable ? ResourceText(kTrueTextId, "True")
                                     : ResourceText(kFalseTextId, "False");
        key = pColumn->m_bKey;
        length.Format("%d", static_cast<int>(pColumn->m_nLength));
        // The title is not part of the column record. It is looked up by qualified table and
        // column name, the same pair OnTitleChanged writes under, so both calls have to change
        // together.
        ReadPreferenceFieldRecord(pColumn->GetQualifiedTable(), name, title);
    }
    if (GetSafeHwnd() != nullptr) {
        SetDlgItemText(IDC_NAME, name);
        SetDlgItemText(IDC_TITLE, title);
        SetDlgItemText(IDC_LENGTH, length);
        SetDlgItemText(IDC_TYPE, type);
        SetDlgItemText(IDC_NULLS, nulls);
        CheckDlgButton(IDC_PRIMARY_KEY, key ? BST_CHECKED : BST_UNCHECKED);
    }
    UpdateControlStates();
    return TRUE;
}

void CPropertyColumnGeneralPage::UpdateControlStates() {
    EnableControl(IDC_TITLE, editable);
    EnableControl(IDC_PRIMARY_KEY, editable);
}

// EN_CHANGE arrives for every change of the text, so the title is stored while the user types and
// needs no apply step.
void CPropertyColumnGeneralPage::OnTitleChanged() {
    if (IsLoading() || m_pColumn == nullptr)
        return;
    WritePreferenceFieldRecord(m_pColumn->GetQualifiedTable(), m_pColumn->m_strColumnName,
                               ControlText(IDC_TITLE));
}

void CPropertyColumnGeneralPage::OnPrimaryKeyClicked() {
    if (IsLoading() || m_pColumn == nullptr)
        return;
    // The mark goes into the column object before the broadcast, because receivers get only the
    // pointer and have to find the new value there.
    m_pColumn->m_bKey = IsDlgButtonChecked(IDC_PRIMARY_KEY) == BST_CHECKED;
    // Without a broadcaster the mark is still set on the column; only the announcement is left
    // out.
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
        pBroadcast->Broadcast(kBroadcastDataSourceProperties, reinterpret_cast<LPARAM>(m_pColumn),
                              FALSE);
}
