/*
 * Runs the builder's pages: one for the search form, one for the record list, one for the record
 * detail and one for the table joins. The first three share a base class that links a column list
 * box to a page model in the document by numeric keys: list rows carry the key, the model owns the
 * column, and the row order is copied back into the model. Control handlers write straight into
 * the selected column, while fills are flagged so that their notices are not taken for edits. An
 * action is loaded into the models first, and saving writes them back.
 */
#include "studio/builders/search_builder_pages.h"

#include <algorithm>
#include <memory>

#include "model/property_search.h"
#include "model/search_builder_action.h"
#include "platform/afx/afx_message_box.h"
#include "platform/afx/frame_wnd.h"
#include "platform/core/resources.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/messages.h"
#include "platform/win32/window_api.h"
#include "studio/builders/builder_dialogs.h"
#include "studio/builders/core/builder_strings.h"
#include "studio/builders/core/new_record_build.h"
#include "studio/builders/core/new_record_editing.h"
#include "studio/builders/search_builder_document.h"
#include "studio/builders/search_builder_view.h"
#include "studio/controls/control_messages.h"
#include "studio/editors/action_item.h"
#include "studio/services/application_services.h"
#include "studio/services/dialog_layout.h"
#include "studio/services/html_pages.h"
#include "studio/services/shell_dialogs.h"
#include "studio/services/workspace_accessors.h"
#include "studio/shell/core/command_ids.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/core/ds_pref.h"
#include "studio/workspace/core/query_records.h"
#include "studio/workspace/core/table_column_info.h"

namespace nb = corvane::builders;
namespace res = corvane::res;

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
// DS_CONTROL makes a page behave as a control of its parent, so that the Tab key moves through the
// page's own controls too.
constexpr DWORD kPage = WS_CHILD | DS_CONTROL;
// Extended selection lets several rows be selected at once, so the pages must tell one selected
// column from several. LBS_NOTIFY brings the LBN_SELCHANGE that the message maps handle, and
// LBS_NOINTEGRALHEIGHT keeps the exact height that the layout gives the list.
constexpr DWORD kList =
    kTab | WS_BORDER | WS_VSCROLL | LBS_EXTENDEDSEL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
constexpr DWORD kEdit = kTab | WS_BORDER | ES_AUTOHSCROLL;
// CBS_SORT is left out because the handlers use a row's number as its index in the table or list
// behind it. Sorted rows would pick the wrong entry.
constexpr DWORD kDropList = kTab | WS_VSCROLL | CBS_DROPDOWNLIST;

constexpr UINT IDS_DELETE_COLUMNS = 63610;
constexpr UINT IDS_ORDER_NOT_DISPLAYED = 61324;
constexpr UINT IDS_ORDER_NOT_UNIQUE = 61306;

// Page kinds of the action's HTML texts.
constexpr int kSearchHeader = 5000;
constexpr int kSearchFooter = 5001;
constexpr int kNoResults = 5002;
constexpr int kListHeader = 5010;
constexpr int kListFooter = 5011;
constexpr int kDetailHeader = 5020;
constexpr int kDetailFooter = 5021;
constexpr int kDeleteResponse = 5022;
constexpr int kUpdateResponse = 5023;

// The positions here are just the starting ones, as LayoutControls places the controls again on
// WM_SIZE. The two radio buttons are not automatic, so code must set and clear both marks. Labels
// without a named constant, such as 1013 and 1021, are addressed by the same numbers in the layout
// and enabling code, so a number changed here must change there too.
const res::DialogItemTemplate kSearchItems[] = {
    {"STATIC", TSizablePropPage::IDC_LABEL, "&Search Columns:", 6, 6, 70, 8, kChild, 0},
    {"LISTBOX", TSizablePropPage::IDC_COLUMNS, "", 6, 16, 70, 130, kList, 0},
    {"BUTTON", TSearchPropPage::IDC_GROUP, " Column Options ", 82, 6, 150, 140,
     kChild | BS_GROUPBOX, 0},
    {"STATIC", 1013, "Field &Title:", 88, 20, 45, 8, kChild, 0},
    {"EDIT", TSearchPropPage::IDC_TITLE, "", 135, 18, 92, 12, kEdit, 0},
    {"STATIC", 1021, "O&perator:", 88, 36, 45, 8, kChild, 0},
    {"COMBOBOX", TSearchPropPage::IDC_OPERATOR, "", 135, 34, 92, 120, kDropList, 0},
    {"BUTTON", TSearchPropPage::IDC_USER_ENTERS, "&User enters value", 88, 52, 72, 10,
     kTab | WS_GROUP | BS_RADIOBUTTON, 0},
    {"BUTTON", TSearchPropPage::IDC_FIXED, "Fi&xed value", 162, 52, 60, 10,
     kTab | BS_RADIOBUTTON, 0},
    {"STATIC", TSearchPropPage::IDC_KIND_LABEL, "Field T&ype:", 88, 68, 45, 8, kChild, 0},
    {"COMBOBOX", TSearchPropPage::IDC_KIND, "", 135, 66, 92, 120, kDropList, 0},
    {"EDIT", TSearchPropPage::IDC_VALUE, "", 88, 84, 139, 38,
     kTab | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL, 0},
    {"BUTTON", TSearchPropPage::IDC_INCLUDE, "In&clude in criteria if value is empty", 88, 128,
     139, 10, kTab | BS_AUTOCHECKBOX, 0},
};
const res::DialogTemplate kSearchTemplate = {0, 0, 240, 152, kPage, 0, "", "MS Sans Serif", 8,
                                             kSearchItems};

// The Order By list is owner-drawn with variable row heights but keeps its strings. Limit to and
// No Maximum are plain radio buttons, so their click handlers set both marks. The label numbers
// 1013, 1628, 1630, 1632 and 1634 are used again in this page's layout and enabling code.
const res::DialogItemTemplate kRecordsItems[] = {
    {"STATIC", TRecordsPropPage::IDC_LIST_LABEL, "&Display Columns:", 6, 6, 70, 8, kChild, 0},
    {"LISTBOX", TRecordsPropPage::IDC_LIST, "", 6, 16, 70, 70, kList, 0},
    {"STATIC", TRecordsPropPage::IDC_ORDER_LABEL, "Order &By:", 6, 90, 70, 8, kChild, 0},
    {"LISTBOX", TRecordsPropPage::IDC_ORDER, "", 6, 100, 70, 50,
     kList | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS, 0},
    {"BUTTON", TRecordsPropPage::IDC_GROUP, " Column Options ", 82, 6, 152, 98,
     kChild | BS_GROUPBOX, 0},
    {"STATIC", 1013, "Field &Title:", 88, 20, 45, 8, kChild, 0},
    {"EDIT", TRecordsPropPage::IDC_TITLE, "", 135, 18, 92, 12, kEdit, 0},
    {"STATIC", 1628, "Dis&play As:", 88, 36, 45, 8, kChild, 0},
    {"COMBOBOX", TRecordsPropPage::IDC_DISPLAY, "", 135, 34, 92, 120, kDropList, 0},
    {"STATIC", 1630, "&Image Path:", 88, 52, 45, 8, kChild, 0},
    {"EDIT", TRecordsPropPage::IDC_IMAGE, "", 135, 50, 92, 12, kEdit, 0},
    {"STATIC", 1632, "&Format As:", 88, 68, 45, 8, kChild, 0},
    {"COMBOBOX", TRecordsPropPage::IDC_FORMAT, "", 135, 66, 92, 120, kDropList, 0},
    {"STATIC", 1634, "Deci&mals:", 88, 84, 45, 8, kChild, 0},
    {"EDIT", TRecordsPropPage::IDC_DECIMALS, "", 135, 82, 30, 12, kEdit, 0},
    {"BUTTON", TRecordsPropPage::IDC_LINE_BREAKS, "Add HTML line brea&ks", 88, 100, 100, 10,
     kTab | BS_AUTOCHECKBOX, 0},
    {"BUTTON", TRecordsPropPage::IDC_LIMIT_GROUP, "Maximum Matches", 82, 108, 152, 42,
     kChild | BS_GROUPBOX, 0},
    {"BUTTON", TRecordsPropPage::IDC_LIMIT_TO, "&Limit to:", 88, 120, 40, 10,
     kTab | WS_GROUP | BS_RADIOBUTTON, 0},
    {"EDIT", TRecordsPropPage::IDC_LIMIT, "", 130, 119, 30, 12, kEdit | ES_NUMBER, 0},
    {"BUTTON", TRecordsPropPage::IDC_NO_MAXIMUM, "&No Maximum", 166, 120, 52, 10,
     kTab | BS_RADIOBUTTON, 0},
    {"BUTTON", TRecordsPropPage::IDC_PAGES, "&Show Multiple Pages If Limit Exceeded", 88, 134,
     140, 10, kTab | BS_AUTOCHECKBOX, 0},
};
const res::DialogTemplate kRecordsTemplate = {0, 0, 241, 160, kPage, 0, "", "MS Sans Serif", 8,
                                              kRecordsItems};

// Required starts disabled and is opened by UpdateControls once a single updatable column is
// selected. Some label numbers equal those of the Record List page; that causes no clash, because
// a control is looked up within its own page window.
const res::DialogItemTemplate kDetailsItems[] = {
    {"STATIC", TDetailsPropPage::IDC_LIST_LABEL, "&Display Columns:", 6, 6, 70, 8, kChild, 0},
    {"LISTBOX", TDetailsPropPage::IDC_LIST, "", 6, 16, 70, 134, kList, 0},
    {"BUTTON", TDetailsPropPage::IDC_GROUP, " Column Options ", 82, 6, 152, 104,
     kChild | BS_GROUPBOX, 0},
    {"STATIC", 1013, "Field &Title:", 88, 18, 45, 8, kChild, 0},
    {"EDIT", TDetailsPropPage::IDC_TITLE, "", 135, 16, 92, 12, kEdit, 0},
    {"BUTTON", TDetailsPropPage::IDC_UPDATE, "Allow &Update :", 88, 30, 70, 10,
     kTab | BS_AUTOCHECKBOX, 0},
    {"BUTTON", TDetailsPropPage::IDC_REQUIRED, "Re&quired", 162, 30, 60, 10,
     kTab | BS_AUTOCHECKBOX | WS_DISABLED, 0},
    {"STATIC", 1051, "Field T&ype:", 88, 44, 45, 8, kChild, 0},
    {"COMBOBOX", TDetailsPropPage::IDC_TYPE, "", 135, 42, 92, 120, kDropList, 0},
    {"STATIC", 1628, "Dis&play As:", 88, 57, 45, 8, kChild, 0},
    {"COMBOBOX", TDetailsPropPage::IDC_DISPLAY, "", 135, 55, 92, 120, kDropList, 0},
    {"STATIC", 1630, "&Image Path:", 88, 70, 45, 8, kChild, 0},
    {"EDIT", TDetailsPropPage::IDC_IMAGE, "", 135, 68, 92, 12, kEdit, 0},
    {"STATIC", 1632, "&Format As:", 88, 83, 45, 8, kChild, 0},
    {"COMBOBOX", TDetailsPropPage::IDC_FORMAT, "", 135, 81, 92, 120, kDropList, 0},
    {"STATIC", 1634, "Deci&mals:", 88, 96, 45, 8, kChild, 0},
    {"EDIT", TDetailsPropPage::IDC_DECIMALS, "", 135, 94, 30, 12, kEdit, 0},
    {"BUTTON", TDetailsPropPage::IDC_LINE_BREAKS, "Add HTML line brea&ks", 88, 109, 100, 10,
     kTab | BS_AUTOCHECKBOX, 0},
    {"BUTTON", TDetailsPropPage::IDC_RECORD_GROUP, "Record Options ", 82, 114, 152, 36,
     kChild | BS_GROUPBOX, 0},
    {"BUTTON", TDetailsPropPage::IDC_DELETE, "Allow Delete of &Record From:", 88, 124, 120, 10,
     kTab | BS_AUTOCHECKBOX, 0},
    {"COMBOBOX", TDetailsPropPage::IDC_DELETE_TABLE, "", 88, 136, 139, 120, kDropList, 0},
};
const res::DialogTemplate kDetailsTemplate = {0, 0, 241, 160, kPage, 0, "", "MS Sans Serif", 8,
                                              kDetailsItems};

const res::DialogItemTemplate kJoinsItems[] = {
    {"STATIC", TJoinsPropPage::IDC_LABEL, "Join Criteria:", 6, 6, 80, 8, kChild, 0},
    {"SysListView32", TJoinsPropPage::IDC_GRID, "", 6, 16, 228, 134,
     kTab | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED, 0},
};
// WS_EX_CONTROLPARENT lets dialog navigation go into the page's child controls.
const res::DialogTemplate kJoinsTemplate = {0, 0, 241, 160, kPage, WS_EX_CONTROLPARENT,
                                            "",  "MS Sans Serif", 8, kJoinsItems};

// Registers the texts once, on the first call, through the static initializer. The page
// constructor and Text both call it, so the strings are there before a page or a message needs
// them.
void RegisterPageStrings() {
    static const bool registered = [] {
        static const res::StringEntry strings[] = {
            {IDS_DELETE_COLUMNS, "Do you want to delete all of the selected columns?"},
            {IDS_ORDER_NOT_DISPLAYED,
             "Columns dragged into the \"Order By\" list must\nalready be in the \"Display "
             "Columns\" list."},
            {IDS_ORDER_NOT_UNIQUE,
             "Columns dragged into the \"Order By\" list must be\nunique in the \"Order By\" "
             "list."},
            {63521, "="},           {63522, "!="},          {63523, "<"},
            {63524, ">"},           {63525, "<="},          {63526, ">="},
            {63527, "Contains"},    {63528, "Begins with"}, {63529, "Ends with"},
            {63530, "User Enters"}, {63531, "Is Null"},     {63532, "Is Not Null"},
        };
        res::RegisterStrings(strings);
        return true;
    }();
    (void)registered;
}

CString Text(UINT id) {
    RegisterPageStrings();
    return nb::LoadEditingString(id);
}

void Inform(UINT id) {
    AfxMessageBox(Text(id), MB_OK | MB_ICONINFORMATION);
}

// Builds the text of a list row, for example "Orders.Id" for column Id of table Orders. The owner
// is not part of it, so code must identify a row by its key and not by its text.
CString RowText(const TColumnInfo& column) {
    CString text;
    text.Format("%s.%s", static_cast<LPCSTR>(column.m_strTableName),
                static_cast<LPCSTR>(column.m_strColumnName));
    return text;
}

// GetKeyState returns a signed value whose high bit is set while the key is down, so a held key
// reads as negative.
BOOL ControlHeld() {
    return ::GetKeyState(VK_CONTROL) < 0;
}

// Empties the list before filling it, so it can be called again when the choices change, as the
// Search page does when it switches between input kinds and fixed values. Row i always gets
// label(i), which keeps row numbers usable as indexes.
void FillCombo(CWnd* control, int count, const std::function<CString(int)>& label) {
    auto* combo = static_cast<CComboBox*>(control);
    if (combo == nullptr)
        return;
    combo->ResetContent();
    for (int i = 0; i < count; ++i)
        combo->AddString(label(i));
}

// Gives -1 both for a missing control and for a list without a selection; CB_GETCURSEL itself
// answers CB_ERR, which is -1, in the second case.
int ComboSelection(CWnd* control) {
    return control != nullptr ? static_cast<int>(control->SendMessage(CB_GETCURSEL)) : -1;
}

// An index of -1 clears the selection. CB_SETCURSEL sends no CBN_SELCHANGE, so showing a column's
// values this way does not run the change handlers.
void SelectCombo(CWnd* control, int index) {
    if (control != nullptr)
        control->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index));
}

int Check(CWnd* control) {
    return control != nullptr ? static_cast<int>(control->SendMessage(BM_GETCHECK)) : 0;
}

// BM_SETCHECK sends no BN_CLICKED, so marks can be set from code without running the click
// handlers.
void SetCheck(CWnd* control, BOOL checked) {
    if (control != nullptr)
        control->SendMessage(BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED);
}

// Ids that the page does not have are skipped.
void Enable(CWnd* page, std::initializer_list<UINT> ids, BOOL enable) {
    for (UINT id : ids) {
        if (CWnd* control = page->GetDlgItem(id))
            control->EnableWindow(enable);
    }
}

// Moves a control in the page's client coordinates; a zero size keeps the control's own.
void Place(CWnd* page, UINT id, int x, int y, int width, int height) {
    CWnd* control = page->GetDlgItem(id);
    if (control == nullptr)
        return;
    CRect rect;
    control->GetWindowRect(&rect);
    control->MoveWindow(x, y, width > 0 ? width : rect.Width(), height > 0 ? height : rect.Height());
}

// The pages' spacings: margin, gap and the height of a row of label and field.
struct PageSpacing {
    int m;
    int g;
    int h;
};

// The row height is passed on as the height of labels and fields, and the margin and gap enter the
// hand-made sums of the layouts. They must grow together with the dialog font: 9, 5 and 21 for the
// normal one, 11, 6 and 26 for the large one.
PageSpacing Spacing() {
    const bool large = IsLargeDialogFont() != FALSE;
    return large ? PageSpacing{11, 6, 26} : PageSpacing{9, 5, 21};
}

// The control's rectangle in the page's client coordinates; empty when it is missing.
CRect PlaceOf(CWnd* page, UINT id) {
    CRect rect;
    if (CWnd* control = page->GetDlgItem(id)) {
        // GetWindowRect answers in screen coordinates, while MoveWindow on a child takes the
        // parent's client coordinates, so the rectangle is converted before it is used in sums.
        control->GetWindowRect(&rect);
        page->ScreenToClient(&rect);
    }
    return rect;
}

// A drop-down list's row height and the height of its open list, as its placement asks.
int RowAndListHeight(CWnd* page, UINT id, int row) {
    RECT dropped{};
    // The height set for a drop-down list includes its open part. A row of 21 with a dropped
    // rectangle 120 high asks for 141. With no combo the rectangle stays zero and just the row
    // height comes back.
    if (CWnd* combo = page->GetDlgItem(id))
        combo->SendMessage(CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    return row + std::max(0, static_cast<int>(dropped.bottom - dropped.top));
}

using PlaceRule = RECT (*)(const PlacementGeometry&, BYTE, int, int, const DialogSpacings&);

// Places a control by one of the studio's placement rules, as if the page's client area were
// the given one.
void PlaceWithin(CWnd* page, const CRect& area, PlaceRule rule, UINT anchor, UINT id, BYTE flags,
                 int height, int width) {
    CWnd* control = page->GetDlgItem(id);
    if (control == nullptr || page->GetDlgItem(anchor) == nullptr)
        return;
    // The rule works on plain rectangles and not on windows. That lets the Record List page pass
    // an area larger than its real client area, while the anchor and control are still measured
    // where they stand now. Anchors must therefore be placed before the controls that hang on
    // them.
    PlacementGeometry geometry{};
    geometry.anchor = PlaceOf(page, anchor);
    geometry.control = PlaceOf(page, id);
    geometry.client = area;
    const RECT place = rule(geometry, flags, height, width, DialogSpacingsFor(IsLargeDialogFont()));
    control->MoveWindow(place.left, place.top, place.right - place.left, place.bottom - place.top);
}

// A label with its field to the right, by default stretched to twice the margin from the
// page's right.
void PlaceRow(CWnd* page, UINT label, UINT field, int fieldHeight,
              BYTE fieldFlags = kPlaceStretchRight | kPlaceDoubleMargin) {
    PlaceControlRightOfById(page, label, field, 0, fieldFlags, fieldHeight, 0);
}

}  // namespace

// ---- The base --------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(TSizablePropPage, CDialog)
ON_WM_SIZE()
ON_MESSAGE(WM_DRAGDROP_DATA, &TSizablePropPage::OnDropData)
ON_MESSAGE(WM_GRIDLIST_DELETE, &TSizablePropPage::OnDeleteKey)
END_MESSAGE_MAP()

TSizablePropPage::TSizablePropPage(UINT templateId, CSearchBuilderView* view)
    : CDialog(templateId, nullptr), m_pView(view) {
    // The strings must be registered before the dialog's controls are filled.
    RegisterPageStrings();
}

// Detaches the list object from its window before the member is destroyed.
TSizablePropPage::~TSizablePropPage() {
    if (m_columns.GetSafeHwnd() != nullptr)
        m_columns.UnsubclassWindow();
}

BOOL TSizablePropPage::CreatePage(CWnd* parent) {
    return CreateChild(parent);
}

// m_nListId comes from the derived page's constructor, which has run by now. The list must be
// subclassed before FillColumnList, which does nothing while m_columns has no window.
BOOL TSizablePropPage::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_pView != nullptr && GetDlgItem(m_nListId) != nullptr && m_columns.GetSafeHwnd() == nullptr)
        m_columns.SubclassDlgItem(m_nListId, this);
    FillColumnList();
    return TRUE;
}

// Gives null without a view. The page models are reached through this call, so callers test the
// result of GetPageInfo before using it.
TSearchBuilder* TSizablePropPage::Document() const {
    return m_pView != nullptr ? m_pView->GetBuilderDocument() : nullptr;
}

// A page without a view counts as not editable.
BOOL TSizablePropPage::IsEditable() const {
    return m_pView != nullptr && m_pView->IsEditable();
}

void TSizablePropPage::SetModified() {
    if (m_pView != nullptr)
        m_pView->SetModified();
}

void TSizablePropPage::FocusColumnList() {
    if (m_columns.GetSafeHwnd() != nullptr)
        m_columns.SetFocus();
}

int TSizablePropPage::GetColumnCount() {
    return m_columns.GetSafeHwnd() != nullptr ? m_columns.GetCount() : 0;
}

void TSizablePropPage::SetDataSourceName(const CString& name) {
    m_columns.m_strDataSource = name;
}

// The command protocol of the pages: with a pCmdUI the call asks whether the command is available,
// and without one it runs the command. The base offers no command of its own, so it disables what
// it is asked about.
void TSizablePropPage::OnPageCommand(UINT, CCmdUI* pCmdUI) {
    if (pCmdUI != nullptr)
        pCmdUI->Enable(FALSE);
    else
        ShowColumnOptions();
}

int TSizablePropPage::FindStartProperty() const {
    const std::span<const MatchField> fields = MatchFields();
    return fields.empty() ? 0 : fields.front().property;
}

// Sets where a search begins. From the start it is the page's first searchable property at item 0.
// Otherwise it is the first match field at the selected row, beginning at the start of the
// selection in that field's edit. With no row or several rows selected it falls back to item 0.
// Returns FALSE for a page without match fields.
BOOL TSizablePropPage::GetFindStart(CActionMatch& match, BOOL fromStart) {
    const std::span<const MatchField> fields = MatchFields();
    if (fields.empty())
        return FALSE;
    if (fromStart) {
        match.SetLocation(FindStartProperty(), 0);
        match.SetRange(0, 0);
        return TRUE;
    }
    const std::vector<int> selected = m_columns.SelectedIndexes();
    int start = 0;
    if (CWnd* title = GetDlgItem(fields.front().control)) {
        DWORD from = 0;
        title->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&from), 0);
        start = static_cast<int>(from);
    }
    match.SetLocation(fields.front().property, selected.size() == 1 ? selected.front() : 0);
    match.SetRange(start, 0);
    return TRUE;
}

// Selects the match's row first and then the text, because the edit shows the title or other value
// of the selected column. A field of the page itself, such as the maximum, has no row to select.
void TSizablePropPage::ShowMatch(const CActionMatch& match) {
    for (const MatchField& field : MatchFields()) {
        if (field.property != match.GetPropertyId())
            continue;
        if (field.column) {
            // The row may be gone since the match was found; then neither selection nor focus
            // changes.
            if (match.GetItem() < 0 || match.GetItem() >= m_columns.GetCount())
                return;
            m_columns.SelectOnly(match.GetItem());
            // Selecting a row from code sends no LBN_SELCHANGE, so the edits have to be filled
            // here before text is marked in them.
            ShowColumnOptions();
        }
        if (CWnd* edit = GetDlgItem(field.control)) {
            edit->SetFocus();
            // The end position is start plus length: a match at 3 with length 4 marks positions 3
            // to 7.
            edit->SendMessage(EM_SETSEL, static_cast<WPARAM>(match.GetStart()),
                              match.GetStart() + match.GetLength());
            edit->SendMessage(EM_SCROLLCARET);
        }
        return;
    }
}

// Replaces the text now selected in the edit, so ShowMatch must have marked the match before. It
// gives up without a change when the field is disabled.
void TSizablePropPage::ReplaceMatch(const CActionMatch& match, LPCSTR text) {
    for (const MatchField& field : MatchFields()) {
        if (field.property != match.GetPropertyId())
            continue;
        // A column's text only while its row is the one selected; the page's own at any time.
        const std::vector<int> selected = m_columns.SelectedIndexes();
        if (field.column && (selected.size() != 1 || selected.front() != match.GetItem()))
            return;
        CWnd* edit = GetDlgItem(field.control);
        if (edit == nullptr || !edit->IsWindowEnabled())
            return;
        // EM_REPLACESEL sends EN_CHANGE before it returns. The flag makes IsUserEdit accept that
        // notice even when the focus is elsewhere, so the ordinary change handler stores the new
        // text in the model.
        m_bReplacing = TRUE;
        edit->SendMessage(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text != nullptr ? text : ""));
        m_bReplacing = FALSE;
        return;
    }
}

// Rebuilds the list from the model in the order of m_order. A key without a column adds no row.
// The model is the source here; ReadOrderFromList is the way back.
void TSizablePropPage::FillColumnList() {
    TInfoBase* model = GetPageInfo();
    if (model == nullptr || m_columns.GetSafeHwnd() == nullptr)
        return;
    m_bFilling = TRUE;
    m_columns.ResetContent();
    const auto count = static_cast<DWORD>(model->m_columns.GetCount());
    for (DWORD i = 0; i < count; ++i) {
        const LONG key = model->m_order.KeyAt(i);
        if (const TColumnInfo* column = model->GetColumn(key))
            InsertColumnRow(key, *column, static_cast<int>(i));
    }
    m_bFilling = FALSE;
}

// An index below zero or past the end appends the row. Returns -1 when there is no list window or
// no document, which AddColumnEntry takes as a refusal.
int TSizablePropPage::InsertColumnRow(LONG key, const TColumnInfo& column, int index) {
    if (m_columns.GetSafeHwnd() == nullptr || Document() == nullptr)
        return -1;
    if (index < 0 || index > m_columns.GetCount())
        index = m_columns.GetCount();
    return m_columns.InsertItem(index, RowText(column), static_cast<DWORD_PTR>(key));
}

// The new column belongs to the unique_ptr until its row is in the list, so a refused row frees
// it. On success ownership passes to the caller, which must hand it to the model.
TColumnInfo* TSizablePropPage::AddColumnEntry(LONG key, const CColumnInfo& column, int index) {
    auto made = std::make_unique<TColumnInfo>(column);
    if (InsertColumnRow(key, *made, index) < 0)
        return nullptr;
    return made.release();
}

// Gives the column whose options the page shows: exactly one selected row and a model that knows
// its key. With none or several selected the result is null, and the handlers that edit one column
// then do nothing. The const_cast is needed because GetPageInfo is not a const method.
TColumnInfo* TSizablePropPage::Current() const {
    const LONG key = GetSelectedKey();
    TInfoBase* model = const_cast<TSizablePropPage*>(this)->GetPageInfo();
    return key >= 0 && model != nullptr ? model->GetColumn(key) : nullptr;
}

// Adds the row first and then the model entry under the same new key, so a refused row leaves the
// model unchanged. The order is then read back from the list, because inserting in the middle
// moves the rows after it.
TColumnInfo* TSizablePropPage::AddPageColumn(const CColumnInfo* column, int index) {
    TInfoBase* model = GetPageInfo();
    if (model == nullptr || column == nullptr || GetSafeHwnd() == nullptr)
        return nullptr;
    const LONG key = nb::NextColumnKey();
    TColumnInfo* made = AddColumnEntry(key, *column, index);
    if (made != nullptr) {
        model->AddColumn(made, key);
        ReadOrderFromList();
    }
    return made;
}

// EN_CHANGE also comes from code that fills the edit, so IsUserEdit has to agree before the text
// goes into the column. Without that test, showing a column would mark the action as modified.
void TSizablePropPage::OnTitleChange() {
    if (TColumnInfo* column = Current(); column != nullptr && IsUserEdit(IDC_TITLE)) {
        column->m_strLabel = ControlText(IDC_TITLE);
        SetModified();
    }
}

void TSizablePropPage::OnFormatChange() {
    if (TColumnInfo* column = Current()) {
        const DWORD after = nb::FormatAt(ComboSelection(GetDlgItem(IDC_FORMAT)));
        // The helper needs the old and the new format to decide what happens to the decimals, so
        // it has to run before m_dwFormat is overwritten.
        column->m_strDecimalPlaces =
            nb::DecimalsAfterFormatChange(column->m_dwFormat, after, column->m_strDecimalPlaces);
        column->m_dwFormat = after;
        // The new format can change which fields apply, so the options are shown again.
        ShowColumnOptions();
        SetModified();
    }
}

void TSizablePropPage::OnImageChange() {
    if (TColumnInfo* column = Current(); column != nullptr && IsUserEdit(IDC_IMAGE)) {
        column->m_strImagePath = ControlText(IDC_IMAGE);
        SetModified();
    }
}

void TSizablePropPage::OnLineBreaks() {
    if (TColumnInfo* column = Current()) {
        column->m_bMultiLine = Check(GetDlgItem(IDC_LINE_BREAKS)) == BST_CHECKED;
        SetModified();
    }
}

void TSizablePropPage::OnDecimalsChange() {
    if (TColumnInfo* column = Current(); column != nullptr && IsUserEdit(IDC_DECIMALS)) {
        column->m_strDecimalPlaces = ControlText(IDC_DECIMALS);
        SetModified();
    }
}

void TSizablePropPage::RunPageFormat(UINT sectionId) {
    TInfoBase* model = GetPageInfo();
    if (model == nullptr)
        return;
    CPageFormatDlg dialog(IsEditable(), nb::LoadBuilderString(sectionId), nullptr);
    // The dialog gets a pointer to the model's own format and works on that, so an accepted dialog
    // just has to be marked as a modification.
    dialog.m_pFormat = &model->m_format;
    if (dialog.DoModal() == IDOK)
        SetModified();
}

void TSizablePropPage::RunButtonTitles(int count) {
    TInfoBase* model = GetPageInfo();
    if (model == nullptr || model->m_buttons.IsEmpty())
        return;
    CButtonTitlesDlg dialog(IsEditable(), nullptr);
    // The dialog gets the model's own button objects, in list order and at most count of them. The
    // Search page asks for two and the Record Detail page for three.
    for (POSITION pos = model->m_buttons.GetHeadPosition();
         pos != nullptr && dialog.m_buttons.GetCount() < count;)
        dialog.m_buttons.AddTail(model->m_buttons.GetNext(pos));
    if (dialog.DoModal() == IDOK)
        SetModified();
}

// Copies the row order into the model. It must run after rows are added, removed or moved; the
// pages call it before saving so that the saved order is the visible one. With rows of keys 5, 9
// and 7 the order becomes 5, 9, 7.
void TSizablePropPage::ReadOrderFromList() {
    TInfoBase* model = GetPageInfo();
    if (model == nullptr || m_columns.GetSafeHwnd() == nullptr)
        return;
    const int count = m_columns.GetCount();
    model->m_order.SetSize(static_cast<DWORD>(count));
    for (int i = 0; i < count; ++i)
        model->m_order.SetAt(static_cast<DWORD>(i), static_cast<LONG>(m_columns.GetItemData(i)));
}

// Returns -1 unless exactly one row is selected, so several selected rows count as no current
// column.
LONG TSizablePropPage::GetSelectedKey() const {
    if (m_columns.GetSafeHwnd() == nullptr || Document() == nullptr)
        return -1;
    const std::vector<int> selected = m_columns.SelectedIndexes();
    if (selected.size() != 1)
        return -1;
    return static_cast<LONG>(m_columns.GetItemData(selected.front()));
}

// Removes the row and the model entry and frees the column, so pointers taken from Current are no
// longer valid afterwards. The model's order is not changed here: the caller reads it back from
// the list once its removals are done.
BOOL TSizablePropPage::RemoveColumn(LONG key) {
    TInfoBase* model = GetPageInfo();
    if (model == nullptr)
        return FALSE;
    m_columns.RemoveItemByData(static_cast<DWORD_PTR>(key));
    TColumnInfo* column = model->GetColumn(key);
    if (column == nullptr)
        return FALSE;
    model->m_columns.RemoveKey(key);
    delete column;
    SetModified();
    return TRUE;
}

BOOL TSizablePropPage::RemoveSelectedColumns() {
    if (m_columns.GetSafeHwnd() == nullptr || Document() == nullptr)
        return FALSE;
    const std::vector<int> selected = m_columns.SelectedIndexes();
    if (selected.empty())
        return FALSE;
    // Holding Ctrl while deleting skips the question.
    if (!ControlHeld() &&
        AfxMessageBox(Text(IDS_DELETE_COLUMNS), MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return FALSE;
    // Keys are collected before the first removal, since row numbers shift as rows go while keys
    // stay the same.
    std::vector<LONG> keys;
    for (int row : selected)
        keys.push_back(static_cast<LONG>(m_columns.GetItemData(row)));
    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
        RemoveColumn(*key);
    return TRUE;
}

// The focus decides what the delete key means: with the column list it removes the selected
// columns, with an edit it deletes text. The result is TRUE just when columns were removed, which
// the Record List page uses to decide on its further updates.
BOOL TSizablePropPage::OnDeleteRequest() {
    BOOL removed = FALSE;
    if (CWnd::GetFocus() == &m_columns) {
        removed = RemoveSelectedColumns();
        if (removed) {
            // RemoveColumn leaves the order alone, so it is read back once after the last removal.
            // The view is told afterwards, as the tables in use may have changed with the columns.
            ReadOrderFromList();
            m_pView->UpdateTablesInUse();
        }
    } else if (CWnd* focus = CWnd::GetFocus();
               focus != nullptr && (focus->SendMessage(WM_GETDLGCODE) & DLGC_HASSETSEL) != 0) {
        // An edit's own Delete: its selection, else the character after the caret.
        DWORD start = 0;
        DWORD end = 0;
        focus->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                           reinterpret_cast<LPARAM>(&end));
        // With the caret at 4 and nothing selected, positions 4 to 5 are selected, so WM_CLEAR
        // removes one character.
        if (start == end)
            focus->SendMessage(EM_SETSEL, start, start + 1);
        focus->SendMessage(WM_CLEAR);
    }
    if (m_columns.GetCount() == 0)
        m_pView->ReleaseDataSourceIfEmpty();
    FocusColumnList();
    ShowColumnOptions();
    return removed;
}

LRESULT TSizablePropPage::OnDeleteKey(WPARAM, LPARAM) {
    return OnDeleteRequest();
}

// Handles a drop in stages: an ancestor may refuse it, a bare data source goes to the action, the
// source is matched or adopted, and the view checks the tables before columns are added. Joins
// come last, when dropped tables are waiting for one.
LRESULT TSizablePropPage::OnDropData(WPARAM, LPARAM lParam) {
    auto* clipboard = reinterpret_cast<TDSInfoClipboard*>(lParam);
    if (SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONEDIT_QUERY, 0, 0) == 0 ||
        clipboard == nullptr || m_pView == nullptr)
        return 0;
    const CDSPref* ds = clipboard->m_pDataSource;
    // A clipboard with a defined data source and no tables means that the source itself was
    // dropped. It is given to the action item, and no columns are added.
    if (ds != nullptr && !ds->IsUndefined() && clipboard->GetCount() == 0) {
        if (CActionItem* item = m_pView->GetActionItem())
            item->SetDataSource(ds);
        return 0;
    }
    // While the list has no data source, the dropped one becomes the builder's. Later drops must
    // be accepted by the list's SetDataSource, and a refusal ends the drop before a column is
    // added.
    if (m_columns.m_strDataSource.IsEmpty() && ds != nullptr) {
        m_pView->SetDataSourceName(ds->GetName());
        m_pView->AdoptDataSource(ds);
    } else if (!m_columns.SetDataSource(ds)) {
        return 0;
    } else if (ds != nullptr) {
        m_pView->AdoptDataSource(ds);
    }
    if (m_pView->CheckDroppedTables(clipboard)) {
        // The old selection is cleared so that the dropped rows are the ones selected afterwards.
        m_columns.SetSel(-1, FALSE);
        AddDroppedColumns(clipboard);
        FocusColumnList();
        if (!m_pView->GetWaitingTables().IsEmpty()) {
            m_pView->ShowJoinsPage();
            if (m_pJoinsPage != nullptr)
                m_pJoinsPage->AddJoinsForNewTables();
        }
        SetModified();
    }
    FocusColumnList();
    UpdateControls();
    return 0;
}

// The drop point gives the first row, or the end of the list when GetDropIndex answers below zero.
// Further columns go below one another, so three new columns dropped at row 2 take rows 2, 3 and
// 4. Columns are added through the virtual AddColumn, so a page can apply its own rules.
void TSizablePropPage::AddDroppedColumns(TDSInfoClipboard* clipboard) {
    const int spot = m_columns.GetDropIndex(CPoint(clipboard->m_nDropX, clipboard->m_nDropY));
    const int first = spot < 0 ? m_columns.GetCount() : spot;
    int added = 0;
    for (int t = 0; t < clipboard->GetCount(); ++t) {
        const CTableInfo* table = clipboard->GetAt(t);
        if (table == nullptr)
            continue;
        for (POSITION pos = table->m_lstColumns.GetHeadPosition(); pos != nullptr;) {
            const auto* column = static_cast<const CColumnInfo*>(table->m_lstColumns.GetNext(pos));
            if (column == nullptr)
                continue;
            AddColumn(column, spot < 0 ? -1 : first + added);
            ++added;
        }
    }
    if (added > 0)
        m_columns.SelItemRange(TRUE, first, first + added - 1);
    ShowColumnOptions();
}

// One HTML window serves the action. If it is open, it is bound to the wanted text and shows it;
// otherwise the application services open a new one. Without an action item nothing happens.
void TSizablePropPage::OpenHtmlWindow(int kind) {
    CActionItem* item = m_pView != nullptr ? m_pView->GetActionItem() : nullptr;
    if (item == nullptr)
        return;
    if (corvane::shell::CHtmlPageFrame* frame = HtmlFrame()) {
        SwitchHtmlFrame(kind);
        frame->ShowPage(kind);
        return;
    }
    if (corvane::shell::CApplicationServices* app = corvane::shell::ApplicationServices())
        app->OpenActionHtmlWindow(kind, m_pView->GetOwnerActionDocument(), item, 0);
}

// The cast gives null when the item has no HTML window or its frame is of another type, so callers
// treat both cases alike.
corvane::shell::CHtmlPageFrame* TSizablePropPage::HtmlFrame() const {
    CActionItem* item = m_pView != nullptr ? m_pView->GetActionItem() : nullptr;
    return item != nullptr ? dynamic_cast<corvane::shell::CHtmlPageFrame*>(item->GetHtmlFrame())
                           : nullptr;
}

void TSizablePropPage::SwitchHtmlFrame(int kind) {
    corvane::shell::CHtmlPageFrame* frame = HtmlFrame();
    if (frame == nullptr)
        return;
    // The binding reloads the pages from the action: what they hold goes there first.
    frame->StoreAllPages();
    frame->AttachPage(kind, m_pView->GetOwnerActionDocument(), m_pView->GetActionItem(), 0);
}

// Gives an empty string when the control does not exist.
CString TSizablePropPage::ControlText(UINT id) const {
    CString text;
    if (CWnd* control = GetDlgItem(id))
        control->GetWindowText(text);
    return text;
}

// Decides whether an EN_CHANGE stands for a real edit. A fill in progress rules it out, a
// replacement from the search counts as an edit, and otherwise the control must have the focus.
// The order matters: a fill wins even while a replacement runs, because replaced text can lead to
// controls being shown again.
BOOL TSizablePropPage::IsUserEdit(UINT id) const {
    if (m_bFilling)
        return FALSE;
    if (m_bReplacing)
        return TRUE;
    // A user types where the focus is; a program fill of another control is no edit.
    const CWnd* focus = CWnd::GetFocus();
    const CWnd* control = GetDlgItem(id);
    return focus != nullptr && control != nullptr && focus->GetSafeHwnd() == control->GetSafeHwnd();
}

void TSizablePropPage::FillText(UINT id, const CString& text) {
    CWnd* control = GetDlgItem(id);
    if (control == nullptr)
        return;
    // The former state is restored and not simply cleared, because this is also called inside
    // larger fills. Clearing the flag here would end the outer fill's protection after its first
    // text.
    const BOOL filling = m_bFilling;
    m_bFilling = TRUE;
    control->SetWindowText(text);
    m_bFilling = filling;
}

// Places the label that heads the list and to which the rest of the layout is anchored. FALSE
// tells the caller to stop: the label is not there yet or the page has no width, and then the
// remaining controls have nothing to hang on.
BOOL TSizablePropPage::PlaceListLabel(UINT label, int width) {
    CWnd* control = GetDlgItem(label);
    if (control == nullptr || GetSafeHwnd() == nullptr || width <= 0)
        return FALSE;
    const int m = Spacing().m;
    CRect rect;
    control->GetWindowRect(&rect);
    control->MoveWindow(m, m, width, rect.Height());
    return TRUE;
}

// The size message can arrive while the page is still being built, so the layouts have to cope
// with missing controls.
void TSizablePropPage::OnSize(UINT nType, int cx, int cy) {
    CDialog::OnSize(nType, cx, cy);
    LayoutControls();
}

// ---- The Search page -------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(TSearchPropPage, TSizablePropPage)
ON_LBN_SELCHANGE(TSizablePropPage::IDC_COLUMNS, &TSearchPropPage::OnSelectionChange)
ON_EN_CHANGE(TSearchPropPage::IDC_TITLE, &TSearchPropPage::OnTitleChange)
ON_CBN_SELCHANGE(TSearchPropPage::IDC_OPERATOR, &TSearchPropPage::OnOperatorChosen)
ON_BN_CLICKED(TSearchPropPage::IDC_USER_ENTERS, &TSearchPropPage::OnUserEnters)
ON_BN_CLICKED(TSearchPropPage::IDC_FIXED, &TSearchPropPage::OnFixed)
ON_BN_CLICKED(TSearchPropPage::IDC_INCLUDE, &TSearchPropPage::OnInclude)
ON_CBN_SELCHANGE(TSearchPropPage::IDC_KIND, &TSearchPropPage::OnKindChange)
ON_EN_CHANGE(TSearchPropPage::IDC_VALUE, &TSearchPropPage::OnValueChange)
END_MESSAGE_MAP()

TSearchPropPage::TSearchPropPage(CSearchBuilderView* view)
    : TSizablePropPage(res::RegisterDialogOnce(IDD, &kSearchTemplate), view) {
}

TInfoBase* TSearchPropPage::GetPageInfo() {
    TSearchBuilder* document = Document();
    return document != nullptr ? &document->GetSearchInfo() : nullptr;
}

// The base class fills the column list; the operator list is subclassed and filled here before
// UpdateControls selects in it.
BOOL TSearchPropPage::OnInitDialog() {
    TSizablePropPage::OnInitDialog();
    m_operator.SubclassDlgItem(IDC_OPERATOR, this);
    FillCombo(&m_operator, nb::kOperatorCount,
              [](int i) { return Text(nb::OperatorLabelId(i)); });
    m_operator.SetCurSel(0);
    for (UINT id : {IDC_TITLE, IDC_VALUE}) {
        // EM_LIMITTEXT limits what is typed but does not shorten text set by code, so a longer
        // loaded value still appears in full.
        if (CWnd* edit = GetDlgItem(id))
            edit->SendMessage(EM_LIMITTEXT, nb::kPageTextLimit);
    }
    UpdateControls();
    return TRUE;
}

// Places the controls from top to bottom, each one relative to controls already placed, so the
// order of the calls matters. The list takes 35 percent of the width without the two margins: for
// a client width of 454 and margins of 9 that is 436 * 35 / 100 = 152.
void TSearchPropPage::LayoutControls() {
    CRect client;
    GetClientRect(&client);
    const PageSpacing s = Spacing();
    if (!PlaceListLabel(IDC_LABEL, (client.Width() - 2 * s.m) * 35 / 100))
        return;
    PlaceControlBelowById(this, IDC_LABEL, IDC_COLUMNS, 0, kPlaceStretchBottom, 0,
                          PlaceOf(this, IDC_LABEL).Width());
    PlaceControlRightOfById(this, IDC_LABEL, IDC_GROUP, 0, kPlaceStretchRight | kPlaceStretchBottom,
                            0, 0);
    // The options, row by row inside the group; the fixed value fills what the rows leave.
    PlaceControlInGroupById(this, IDC_GROUP, 1013, 0, 0, s.h, 0);
    PlaceRow(this, 1013, IDC_TITLE, s.h);
    PlaceControlBelowById(this, 1013, 1021, 0, 0, s.h, 0);
    PlaceRow(this, 1021, IDC_OPERATOR, s.h);
    PlaceControlBelowById(this, 1021, IDC_USER_ENTERS, 0, kPlaceExtraTop, 0, 0);
    PlaceControlRightOfById(this, IDC_USER_ENTERS, IDC_FIXED, 0, 0, 0, 0);
    PlaceControlBelowById(this, IDC_USER_ENTERS, IDC_KIND_LABEL, 0, 0, s.h, 0);
    PlaceRow(this, IDC_KIND_LABEL, IDC_KIND, RowAndListHeight(this, IDC_KIND, s.h));
    // The value edit gets the height left in the group after the rows above it, the margin, two
    // gaps and the check box below it. With the group ending at 300, the kind list at 120, a
    // margin of 9, gaps of 5 and a check box 16 high, that is 300 - 120 - 9 - 10 - 16 = 145. A
    // small page can make it negative, hence the minimum of 1.
    const int valueHeight = PlaceOf(this, IDC_GROUP).bottom - PlaceOf(this, IDC_KIND).bottom - s.m -
                            2 * s.g - PlaceOf(this, IDC_INCLUDE).Height();
    PlaceControlBelowById(this, IDC_KIND_LABEL, IDC_VALUE, 0,
                          kPlaceStretchRight | kPlaceDoubleMargin, std::max(1, valueHeight), 0);
    PlaceControlBelowById(this, IDC_VALUE, IDC_INCLUDE, 0, 0, 0, 0);
    Invalidate();
}

// Sets what is enabled from the editable state and the number of selected columns. Without a
// single column the option controls are emptied, so that no values of an earlier column remain on
// show.
void TSearchPropPage::UpdateControls() {
    if (GetSafeHwnd() == nullptr)
        return;
    const BOOL editable = IsEditable();
    const BOOL single = Current() != nullptr;
    Enable(this, {IDC_LABEL, IDC_COLUMNS, IDC_GROUP}, editable);
    Enable(this,
           {1013, IDC_TITLE, 1021, IDC_OPERATOR, IDC_USER_ENTERS, IDC_FIXED, IDC_KIND_LABEL,
            IDC_KIND, IDC_VALUE, IDC_INCLUDE},
           editable && single);
    if (!single) {
        FillText(IDC_TITLE, "");
        FillText(IDC_VALUE, "");
        SelectCombo(GetDlgItem(IDC_OPERATOR), -1);
        SelectCombo(GetDlgItem(IDC_KIND), -1);
        SetCheck(GetDlgItem(IDC_INCLUDE), FALSE);
        SetCheck(GetDlgItem(IDC_USER_ENTERS), FALSE);
        SetCheck(GetDlgItem(IDC_FIXED), FALSE);
        return;
    }
    if (editable)
        ShowColumnOptions();
}

// Fills the options from the current column. The operator must be settled before ShowValueOptions,
// which takes it from m_nAcceptedOperator and not from the column.
void TSearchPropPage::ShowColumnOptions() {
    TColumnInfo* column = Current();
    if (column == nullptr)
        return;
    FillText(IDC_TITLE, column->m_strLabel);
    // The operator shown is the one ShownOperator picks for the column's data type, so it need not
    // equal the stored one. Its index is kept as the accepted choice, to which the list returns
    // after a refused selection.
    const DWORD shown = nb::ShownOperator(column->m_dwOperator, column->m_dwDataType);
    m_nAcceptedOperator = nb::OperatorIndex(shown);
    m_operator.SetCurSel(m_nAcceptedOperator);
    ShowValueOptions(*column);
}

// Brings the radio buttons, the kind list, the value and the include box in line with the operator
// and the column. The core helper decides the state; this method just carries it out. The kind
// list holds input kinds when the user enters the value and fixed value kinds otherwise, so it is
// refilled before a row is selected in it.
void TSearchPropPage::ShowValueOptions(TColumnInfo& column) {
    const DWORD op = nb::OperatorAt(m_nAcceptedOperator);
    const nb::SearchValueState state = nb::ApplySearchValueState(column, op, IsEditable());
    m_bFilling = TRUE;
    Enable(this, {IDC_USER_ENTERS, IDC_FIXED, IDC_KIND}, state.radiosEnabled);
    SetCheck(GetDlgItem(IDC_USER_ENTERS), state.checkedRadio == 1);
    SetCheck(GetDlgItem(IDC_FIXED), state.checkedRadio == 2);
    // In the state, 1 stands for the User enters radio button, 2 for Fixed value and 0 for
    // neither. With neither, the kind list is emptied, as there is no value to describe.
    if (state.checkedRadio == 0) {
        SendDlgItemMessage(IDC_KIND, CB_RESETCONTENT);
    } else if (state.kindsAreInputKinds) {
        FillText(IDC_KIND_LABEL, Text(nb::IDS_LABEL_FIELD_TYPE));
        FillCombo(GetDlgItem(IDC_KIND), nb::kInputKindCount,
                  [](int i) { return Text(nb::InputKindLabelId(i)); });
    } else {
        FillText(IDC_KIND_LABEL, Text(nb::IDS_LABEL_VALUE));
        FillCombo(GetDlgItem(IDC_KIND), nb::kFixedValueKindCount,
                  [](int i) { return Text(nb::FixedValueKindLabelId(i)); });
    }
    SelectCombo(GetDlgItem(IDC_KIND), state.kindSelection);
    FillText(IDC_VALUE, state.valueShown ? column.m_strValue : CString());
    Enable(this, {IDC_VALUE}, state.valueEnabled);
    Enable(this, {IDC_INCLUDE}, state.includeEnabled);
    SetCheck(GetDlgItem(IDC_INCLUDE), state.includeChecked);
    // The flag stays set up to here, so the notices caused by the fills above are not stored as
    // edits.
    m_bFilling = FALSE;
}

void TSearchPropPage::OnSelectionChange() {
    UpdateControls();
}

void TSearchPropPage::OnOperatorChosen() {
    TColumnInfo* column = Current();
    if (column == nullptr)
        return;
    const int chosen = m_operator.GetCurSel();
    // A greyed operator is refused: the combo goes back to the last accepted one.
    if (chosen < 0 ||
        !nb::IsOperatorSelectable(chosen, column->m_dwDataType, column->m_bUserEntersValue)) {
        m_operator.SetCurSel(m_nAcceptedOperator);
        return;
    }
    // The accepted index must be stored before ShowValueOptions, which reads the operator from it.
    m_nAcceptedOperator = chosen;
    column->m_dwOperator = nb::OperatorAt(chosen);
    ShowValueOptions(*column);
    SetModified();
}

// Switches the column to a value entered in the search form. A click on the radio button already
// chosen changes nothing, so an existing value is not lost. The fixed value is cleared, and the
// include setting that OnFixed put aside comes back.
void TSearchPropPage::OnUserEnters() {
    TColumnInfo* column = Current();
    if (column == nullptr || column->m_bUserEntersValue)
        return;
    column->m_bUserEntersValue = TRUE;
    column->m_nValueSource = 0;
    column->m_strValue.Empty();
    column->m_bIncludeIfEmpty = m_bRememberedInclude;
    ShowValueOptions(*column);
    SetModified();
}

// Switches the column to a fixed value; it does nothing if the column already has one.
void TSearchPropPage::OnFixed() {
    TColumnInfo* column = Current();
    if (column == nullptr || !column->m_bUserEntersValue)
        return;
    column->m_bUserEntersValue = FALSE;
    // The operator code usop does not stay with a fixed value: it becomes iseq, the list goes to
    // row 0 and the accepted index follows, so that all three agree.
    if (column->m_dwOperator == nb::MakeCode("usop")) {
        column->m_dwOperator = nb::MakeCode("iseq");
        m_nAcceptedOperator = 0;
        m_operator.SetCurSel(0);
    }
    // The include setting is put aside before ShowValueOptions, which hands the column itself to
    // the core helper. OnUserEnters reads it back.
    m_bRememberedInclude = column->m_bIncludeIfEmpty;
    column->m_nValueSource = 0;
    ShowValueOptions(*column);
    SetModified();
}

void TSearchPropPage::OnInclude() {
    const BOOL checked = Check(GetDlgItem(IDC_INCLUDE)) == BST_CHECKED;
    if (TColumnInfo* column = Current())
        column->m_bIncludeIfEmpty = checked;
    SetModified();
}

// The chosen row means an input kind or a fixed value kind, depending on the column's value mode.
// ShowValueOptions fills the list to match that mode, so both must change together.
void TSearchPropPage::OnKindChange() {
    TColumnInfo* column = Current();
    const int chosen = ComboSelection(GetDlgItem(IDC_KIND));
    if (column == nullptr || chosen < 0)
        return;
    if (column->m_bUserEntersValue) {
        column->m_nInputKind = chosen;
        SetModified();
        const auto& run = corvane::shell::Dialogs().runFieldProperties;
        // The field properties dialog is a service that need not be set; without it the kind is
        // still stored. The first argument selects the form of the dialog: 0 with the text
        // options, 2 with the check box values and 1 with the list of field values for the
        // remaining kinds.
        if (run) {
            if (chosen == nb::kInputText)
                run(0, column->m_strColumnName, &column->m_textOptions, this);
            else if (chosen == nb::kInputCheckbox)
                run(2, column->m_strColumnName, &column->m_checkboxValues, this);
            else
                run(1, column->m_strColumnName, &column->m_lstFieldValues, this);
        }
    } else {
        column->m_nValueSource = chosen;
        // Choosing a fixed value kind replaces the value text with the tag of that kind, so text
        // typed before is overwritten. The user can edit the tag afterwards through OnValueChange.
        column->m_strValue = CRecordBuilder::GetFixedValueTag(static_cast<short>(chosen));
        SetModified();
    }
    ShowValueOptions(*column);
}

void TSearchPropPage::OnValueChange() {
    TColumnInfo* column = Current();
    if (column == nullptr || !IsUserEdit(IDC_VALUE))
        return;
    column->m_strValue = ControlText(IDC_VALUE);
    SetModified();
}

// Follows the base class's protocol: with a pCmdUI it reports whether the command is known here,
// without one it runs it. A command added to the switch must also be added to the known test, or
// its button stays disabled.
void TSearchPropPage::OnPageCommand(UINT id, CCmdUI* pCmdUI) {
    const BOOL known = id == ID_HEADER_HTML || id == ID_FOOTER_HTML ||
                       id == ID_ACTION_NO_RESULTS_HTML || id == ID_PAGE_FORMAT ||
                       id == ID_BUTTON_TITLES;
    if (pCmdUI != nullptr) {
        pCmdUI->Enable(known);
        return;
    }
    switch (id) {
        case ID_HEADER_HTML:
            OpenHtmlWindow(kSearchHeader);
            break;
        case ID_FOOTER_HTML:
            OpenHtmlWindow(kSearchFooter);
            break;
        case ID_ACTION_NO_RESULTS_HTML:
            OpenHtmlWindow(kNoResults);
            break;
        case ID_PAGE_FORMAT:
            RunPageFormat(nb::IDS_SEARCH_PAGE_FORMAT);
            break;
        case ID_BUTTON_TITLES:
            // Two buttons belong to the search form: Find and Reset Values.
            RunButtonTitles(2);
            break;
        default:
            ShowColumnOptions();
            break;
    }
}

// Unlike the Record Detail page, this page does not test for a column that is already listed, so a
// column may appear more than once, each time under a key of its own.
void TSearchPropPage::AddColumn(const CColumnInfo* column, int index) {
    AddPageColumn(column, index);
}

// The model is loaded first, then the list is built from it, and last the options are set, which
// depend on the list's selection.
void TSearchPropPage::LoadFromSpecification(TSearchGroupSpecification* action) {
    TSizablePropPage::LoadFromSpecification(action);
    if (action == nullptr || Document() == nullptr)
        return;
    nb::LoadSearchPage(Document()->GetSearchInfo(), *action);
    FillColumnList();
    UpdateControls();
}

// The order is read from the list before the model is written, so the action gets the rows as the
// user sees them. Without an action to write to nothing happens.
void TSearchPropPage::SaveToSpecification() {
    if (m_pAction == nullptr || Document() == nullptr)
        return;
    ReadOrderFromList();
    nb::SaveSearchPage(Document()->GetSearchInfo(), *m_pAction);
}

void TSearchPropPage::InitSpecification(TSearchGroupSpecification* action) {
    TSizablePropPage::InitSpecification(action);
}

void TSearchPropPage::LoadPageTexts() {}

std::span<const TSizablePropPage::MatchField> TSearchPropPage::MatchFields() const {
    // The table is static because the returned span points into it and must stay valid after the
    // call. The last value tells whether the text belongs to a column, and so to a list row, or to
    // the page itself.
    static const MatchField fields[] = {
        {TSearchGroupSpecification::kPropertySearchTitle, IDC_TITLE, TRUE}};
    return fields;
}

// A search from the start begins at the search header's property and not at the first column
// title, which the base class would take.
int TSearchPropPage::FindStartProperty() const {
    return TSearchGroupSpecification::kPropertySearchHeader;
}

void TSearchPropPage::OnActivatePage() {
    // All rows are selected when the page is shown. An empty list is left out, since its last row
    // would be -1. With one column its options appear at once; with several there is no current
    // column and the options are blank.
    if (m_columns.GetSafeHwnd() != nullptr && m_columns.GetCount() > 0)
        m_columns.SelItemRange(TRUE, 0, m_columns.GetCount() - 1);
    UpdateControls();
    // An open HTML window follows to this page's header text; without one the call does nothing.
    SwitchHtmlFrame(kSearchHeader);
}

// ---- The Record List page --------------------------------------------------------------------

BEGIN_MESSAGE_MAP(TRecordsPropPage, TSizablePropPage)
ON_MESSAGE(WM_DRAGDROP_DATA, &TRecordsPropPage::OnPageDrop)
ON_MESSAGE(WM_GRIDLIST_DELETE, &TRecordsPropPage::OnPageDelete)
ON_LBN_SELCHANGE(TRecordsPropPage::IDC_LIST, &TRecordsPropPage::ShowColumnOptions)
ON_EN_CHANGE(TRecordsPropPage::IDC_TITLE, &TRecordsPropPage::OnTitleChange)
ON_CBN_SELCHANGE(TRecordsPropPage::IDC_DISPLAY, &TRecordsPropPage::OnDisplayChange)
ON_EN_CHANGE(TRecordsPropPage::IDC_IMAGE, &TRecordsPropPage::OnImageChange)
ON_CBN_SELCHANGE(TRecordsPropPage::IDC_FORMAT, &TRecordsPropPage::OnFormatChange)
ON_EN_CHANGE(TRecordsPropPage::IDC_DECIMALS, &TRecordsPropPage::OnDecimalsChange)
ON_BN_CLICKED(TRecordsPropPage::IDC_LINE_BREAKS, &TRecordsPropPage::OnLineBreaks)
ON_BN_CLICKED(TRecordsPropPage::IDC_LIMIT_TO, &TRecordsPropPage::OnLimitTo)
ON_BN_CLICKED(TRecordsPropPage::IDC_NO_MAXIMUM, &TRecordsPropPage::OnNoMaximum)
ON_BN_CLICKED(TRecordsPropPage::IDC_PAGES, &TRecordsPropPage::OnPages)
ON_EN_CHANGE(TRecordsPropPage::IDC_LIMIT, &TRecordsPropPage::OnLimitChange)
END_MESSAGE_MAP()

TRecordsPropPage::TRecordsPropPage(CSearchBuilderView* view)
    : TSizablePropPage(res::RegisterDialogOnce(IDD, &kRecordsTemplate), view) {
    // The base class subclasses the list with this id, so it must be set before the dialog is
    // initialized.
    m_nListId = IDC_LIST;
    // Both lists get their model from the document. OnInitDialog assigns it again, so a document
    // that was not yet available here is picked up there.
    m_order.m_pSortModel = Document();
    m_columns.m_pModel = Document();
}

// The Order By list belongs to this page, so it is detached here; the base class detaches the
// column list.
TRecordsPropPage::~TRecordsPropPage() {
    if (m_order.GetSafeHwnd() != nullptr)
        m_order.UnsubclassWindow();
}

corvane::controls::IBuilderColumnModel* TRecordsPropPage::GetColumnModel() {
    return Document();
}

TInfoBase* TRecordsPropPage::GetPageInfo() {
    TSearchBuilder* document = Document();
    return document != nullptr ? &document->GetRecordsInfo() : nullptr;
}

// The base class fills the column list first. The choices of the two drop-down lists must be in
// place before ShowColumnOptions selects one of them.
BOOL TRecordsPropPage::OnInitDialog() {
    TSizablePropPage::OnInitDialog();
    m_order.SubclassDlgItem(IDC_ORDER, this);
    m_order.m_pSortModel = Document();
    m_columns.m_pModel = Document();
    FillCombo(GetDlgItem(IDC_DISPLAY), nb::kListDisplayCount, nb::ListDisplayLabel);
    FillCombo(GetDlgItem(IDC_FORMAT), nb::kFormatCount, nb::FormatLabel);
    for (UINT id : {IDC_TITLE, IDC_IMAGE})
        SendDlgItemMessage(id, EM_LIMITTEXT, nb::kPageTextLimit);
    SendDlgItemMessage(IDC_DECIMALS, EM_LIMITTEXT, nb::kDecimalsTextLimit);
    // Nine digits allow at most 999999999, which still fits a signed 32-bit number.
    SendDlgItemMessage(IDC_LIMIT, EM_LIMITTEXT, 9);
    LoadControls();
    ShowColumnOptions();
    return TRUE;
}

// Lays the page out in an area of at least 454 by 301. For a client area of 400 by 500 with
// margins of 9 the area is 454 by 500, so the list is (454 - 18) * 35 / 100 = 152 wide and the
// upper part (500 - 18) * 65 / 100 = 313 high. The Order By list and the limit group share the
// rest below.
void TRecordsPropPage::LayoutControls() {
    // Below its smallest size the page is laid out at that size and the window cuts it off.
    CRect client;
    GetClientRect(&client);
    const PageSpacing s = Spacing();
    const CRect area(0, 0, std::max(454, client.Width()), std::max(301, client.Height()));
    const int w = (area.Width() - 2 * s.m) * 35 / 100;
    const int v = (area.Height() - 2 * s.m) * 65 / 100;
    if (!PlaceListLabel(IDC_LIST_LABEL, w))
        return;
    // These helpers bind the page and the area, so each line names just the anchor, the control
    // and its size. The anchor has to be placed already, because its present position is measured.
    const auto below = [&](UINT anchor, UINT id, BYTE flags, int height, int width) {
        PlaceWithin(this, area, &ComputePlaceBelow, anchor, id, flags, height, width);
    };
    const auto right = [&](UINT anchor, UINT id, BYTE flags, int height) {
        PlaceWithin(this, area, &ComputePlaceRightOf, anchor, id, flags, height, 0);
    };
    const auto inGroup = [&](UINT group, UINT id, int height) {
        PlaceWithin(this, area, &ComputePlaceInGroup, group, id, 0, height, 0);
    };
    constexpr BYTE kField = kPlaceStretchRight | kPlaceDoubleMargin;
    // The list and its label together are as high as the option group beside them: with a height
    // of 183, a gap of 5 and a label 13 high the list gets 165.
    below(IDC_LIST_LABEL, IDC_LIST, 0,
          std::max(1, v - s.g - PlaceOf(this, IDC_LIST_LABEL).Height()), w);
    below(IDC_LIST, IDC_ORDER_LABEL, 0, 0, 0);
    below(IDC_ORDER_LABEL, IDC_ORDER, kPlaceStretchBottom, 0, w);
    right(IDC_LIST_LABEL, IDC_GROUP, kPlaceStretchRight, v);
    inGroup(IDC_GROUP, 1013, s.h);
    right(1013, IDC_TITLE, kField, s.h);
    below(1013, 1628, 0, s.h, 0);
    right(1628, IDC_DISPLAY, kField, RowAndListHeight(this, IDC_DISPLAY, s.h));
    below(1628, 1630, 0, s.h, 0);
    right(1630, IDC_IMAGE, kField, s.h);
    below(1630, 1632, 0, s.h, 0);
    right(1632, IDC_FORMAT, kField, RowAndListHeight(this, IDC_FORMAT, s.h));
    below(1632, 1634, 0, s.h, 0);
    right(1634, IDC_DECIMALS, 0, s.h);
    below(1634, IDC_LINE_BREAKS, 0, 0, 0);
    below(IDC_GROUP, IDC_LIMIT_GROUP, kPlaceStretchRight | kPlaceStretchBottom, 0, 0);
    inGroup(IDC_LIMIT_GROUP, IDC_LIMIT_TO, 0);
    right(IDC_LIMIT_TO, IDC_LIMIT, 0, 0);
    right(IDC_LIMIT, IDC_NO_MAXIMUM, 0, 0);
    below(IDC_LIMIT_TO, IDC_PAGES, 0, 0, 0);
    UpdateWindow();
}

// Shows the whole model: the display columns, the Order By entries in their saved order and the
// maximum. Unlike ShowColumnOptions, which depends on the selection, it is needed when the model
// itself has been replaced.
void TRecordsPropPage::LoadControls() {
    TRecordsInfo* model = static_cast<TRecordsInfo*>(GetPageInfo());
    if (model == nullptr || GetSafeHwnd() == nullptr)
        return;
    FillColumnList();
    m_order.ResetContent();
    for (DWORD i = 0; i < model->m_sortOrder.GetCount(); ++i) {
        const LONG key = model->m_sortOrder.GetAt(i);
        // A key in the order without a matching entry is passed over, so no row is made for it.
        if (const TSortColumn* entry = model->GetSortColumn(key))
            m_order.InsertItem(static_cast<int>(i), RowText(*entry->m_pColumn),
                               static_cast<DWORD_PTR>(key));
    }
    m_bFilling = TRUE;
    // A maximum of 0 stands for no maximum, which is also what OnNoMaximum stores.
    if (model->m_nMaxRows > 0) {
        CString limit;
        limit.Format("%ld", static_cast<long>(model->m_nMaxRows));
        FillText(IDC_LIMIT, limit);
        SetCheck(GetDlgItem(IDC_LIMIT_TO), TRUE);
        SetCheck(GetDlgItem(IDC_NO_MAXIMUM), FALSE);
        SetCheck(GetDlgItem(IDC_PAGES), model->m_bPaging);
    } else {
        SetCheck(GetDlgItem(IDC_LIMIT_TO), FALSE);
        SetCheck(GetDlgItem(IDC_NO_MAXIMUM), TRUE);
    }
    m_bFilling = FALSE;
    UpdateControls();
}

// Works from the state of the controls and the current column. The limit fields follow the Limit
// to mark and not the model, so callers must set the radio buttons before calling this.
void TRecordsPropPage::UpdateControls() {
    if (GetSafeHwnd() == nullptr)
        return;
    const BOOL editable = IsEditable();
    TColumnInfo* column = Current();
    const BOOL single = editable && column != nullptr;
    // Without a column the default rules are taken; the tests below also need a single column, so
    // the option fields are disabled then anyway.
    const nb::DisplayRules rules =
        column != nullptr ? nb::ListDisplayRules(*column) : nb::DisplayRules();
    const BOOL limited = Check(GetDlgItem(IDC_LIMIT_TO)) == BST_CHECKED;
    Enable(this, {IDC_LIMIT_TO, IDC_NO_MAXIMUM}, editable);
    Enable(this, {IDC_PAGES, IDC_LIMIT}, editable && limited);
    Enable(this, {1013, IDC_TITLE, 1628, IDC_DISPLAY, 1630, 1632, 1634}, single);
    Enable(this, {IDC_IMAGE}, single && rules.imagePath);
    Enable(this, {IDC_FORMAT}, single && rules.formatting);
    Enable(this, {IDC_DECIMALS}, single && rules.decimals);
    Enable(this, {IDC_LINE_BREAKS}, single && rules.lineBreaks);
    Enable(this, {IDC_ORDER_LABEL, IDC_ORDER}, single);
}

// Fills the option fields from the current column, or empties them when there is none.
// UpdateControls runs again at the end because values the display kind does not use are removed
// from the column on the way, which can change what applies.
void TRecordsPropPage::ShowColumnOptions() {
    UpdateControls();
    TColumnInfo* column = Current();
    m_bFilling = TRUE;
    if (column == nullptr) {
        SelectCombo(GetDlgItem(IDC_DISPLAY), -1);
        SelectCombo(GetDlgItem(IDC_FORMAT), -1);
        FillText(IDC_TITLE, "");
        FillText(IDC_IMAGE, "");
        FillText(IDC_DECIMALS, "");
        SetCheck(GetDlgItem(IDC_LINE_BREAKS), FALSE);
        m_bFilling = FALSE;
        return;
    }
    // What the display kind does not use goes from the column, as the page shows it.
    const nb::DisplayRules rules = nb::ListDisplayRules(*column);
    if (!rules.imagePath)
        column->m_strImagePath.Empty();
    if (!rules.formatting)
        column->m_dwFormat = 0;
    if (!rules.decimals)
        column->m_strDecimalPlaces.Empty();
    FillText(IDC_TITLE, column->m_strLabel);
    SelectCombo(GetDlgItem(IDC_DISPLAY), nb::ListDisplayIndex(column->m_dwDisplayKind));
    FillText(IDC_IMAGE, column->m_strImagePath);
    SelectCombo(GetDlgItem(IDC_FORMAT), rules.formatting ? nb::FormatIndex(column->m_dwFormat) : -1);
    FillText(IDC_DECIMALS, column->m_strDecimalPlaces);
    // The rules are asked for again because the column's format may just have been cleared.
    SetCheck(GetDlgItem(IDC_LINE_BREAKS), nb::ListDisplayRules(*column).lineBreaks &&
                                              column->m_bMultiLine);
    m_bFilling = FALSE;
    UpdateControls();
}

// The new kind is stored before ShowColumnOptions, which then drops the image path, format or
// decimals that the kind does not use. Switching back does not bring them back.
void TRecordsPropPage::OnDisplayChange() {
    if (TColumnInfo* column = Current()) {
        column->m_dwDisplayKind = nb::ListDisplayAt(ComboSelection(GetDlgItem(IDC_DISPLAY)));
        ShowColumnOptions();
        SetModified();
    }
}

// The radio buttons are not automatic, so both marks are set here. The limit edit has to be
// enabled by UpdateControls before it can take the focus. The model's maximum does not change yet:
// OnLimitChange stores it when a number is typed.
void TRecordsPropPage::OnLimitTo() {
    SetCheck(GetDlgItem(IDC_LIMIT_TO), TRUE);
    SetCheck(GetDlgItem(IDC_NO_MAXIMUM), FALSE);
    UpdateControls();
    if (CWnd* limit = GetDlgItem(IDC_LIMIT))
        limit->SetFocus();
    SetModified();
}

// Clears the limit in the controls and the model. Emptying the edit does not reach OnLimitChange's
// store, since FillText marks it as a fill, so the model is set to 0 directly. Paging goes as
// well, because without a maximum there is nothing to exceed.
void TRecordsPropPage::OnNoMaximum() {
    SetCheck(GetDlgItem(IDC_LIMIT_TO), FALSE);
    SetCheck(GetDlgItem(IDC_NO_MAXIMUM), TRUE);
    UpdateControls();
    SetCheck(GetDlgItem(IDC_PAGES), FALSE);
    FillText(IDC_LIMIT, "");
    if (auto* model = static_cast<TRecordsInfo*>(GetPageInfo())) {
        model->m_nMaxRows = 0;
        model->m_bPaging = FALSE;
    }
    SetModified();
}

void TRecordsPropPage::OnPages() {
    if (auto* model = static_cast<TRecordsInfo*>(GetPageInfo()))
        model->m_bPaging = Check(GetDlgItem(IDC_PAGES)) == BST_CHECKED;
    SetModified();
}

void TRecordsPropPage::OnLimitChange() {
    auto* model = static_cast<TRecordsInfo*>(GetPageInfo());
    if (model == nullptr || !IsUserEdit(IDC_LIMIT))
        return;
    // The text is parsed after each keystroke, so typing 250 stores 2, then 25, then 250.
    model->m_nMaxRows = nb::ParseMaxRows(ControlText(IDC_LIMIT));
    SetModified();
}

// Adds an Order By entry for a column that the page already displays. FALSE means that it is not
// displayed. A column already in the order gives TRUE with the duplicate flag set, and nothing is
// added, so callers must look at the flag to tell the two successes apart.
BOOL TRecordsPropPage::AddSortColumn(const CString& table, const CString& column, int index,
                                     BOOL* duplicate) {
    auto* model = static_cast<TRecordsInfo*>(GetPageInfo());
    if (duplicate != nullptr)
        *duplicate = FALSE;
    if (model == nullptr || GetSafeHwnd() == nullptr)
        return FALSE;
    const TColumnInfo* shown = model->FindColumn(table, column);
    if (shown == nullptr)
        return FALSE;
    if (model->FindSortColumn(table, column) != nullptr) {
        if (duplicate != nullptr)
            *duplicate = TRUE;
        return TRUE;
    }
    // The entry orders by its own copy: it stays when the display column goes.
    auto* copy = new TColumnInfo(shown->m_strTableName, shown->m_strColumnName,
                                 shown->m_nColumnSize, shown->m_dwDataType, shown->m_bKey);
    copy->m_strTableOwner = shown->m_strTableOwner;
    // The entry gets its own key from the same source as the display columns. The document looks a
    // key up among both, so the two must not share one.
    const LONG key = nb::NextColumnKey();
    model->m_sortColumns.SetAt(key, new TSortColumn(copy, TRUE));
    const int row = index < 0 || index > m_order.GetCount() ? m_order.GetCount() : index;
    m_order.InsertItem(row, RowText(*copy), static_cast<DWORD_PTR>(key));
    // The insertion may have moved later entries, so the whole sort order is copied from the list
    // again.
    const int count = m_order.GetCount();
    model->m_sortOrder.SetSize(static_cast<DWORD>(count));
    for (int i = 0; i < count; ++i)
        model->m_sortOrder.SetAt(static_cast<DWORD>(i), static_cast<LONG>(m_order.GetItemData(i)));
    return TRUE;
}

BOOL TRecordsPropPage::RemoveSelectedSortColumns() {
    auto* model = static_cast<TRecordsInfo*>(GetPageInfo());
    const std::vector<int> selected = m_order.SelectedIndexes();
    if (model == nullptr || selected.empty())
        return FALSE;
    if (!ControlHeld() &&
        AfxMessageBox(Text(IDS_DELETE_COLUMNS), MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return FALSE;
    // Rows are removed from the bottom up, so the row numbers still to come stay right. The key is
    // read before its row goes, and the entry is freed before its key leaves the map, as it can no
    // longer be found afterwards.
    for (auto row = selected.rbegin(); row != selected.rend(); ++row) {
        const auto key = static_cast<LONG>(m_order.GetItemData(*row));
        m_order.DeleteString(static_cast<UINT>(*row));
        delete model->GetSortColumn(key);
        model->m_sortColumns.RemoveKey(key);
    }
    const int count = m_order.GetCount();
    model->m_sortOrder.SetSize(static_cast<DWORD>(count));
    for (int i = 0; i < count; ++i)
        model->m_sortOrder.SetAt(static_cast<DWORD>(i), static_cast<LONG>(m_order.GetItemData(i)));
    SetModified();
    return TRUE;
}

// A drop inside the Order By list adds sort entries; a drop elsewhere on the page goes to the base
// class and adds display columns. The drop point is in screen coordinates, like the rectangle from
// GetWindowRect, so the two can be compared directly.
LRESULT TRecordsPropPage::OnPageDrop(WPARAM wParam, LPARAM lParam) {
    auto* clipboard = reinterpret_cast<TDSInfoClipboard*>(lParam);
    if (clipboard == nullptr || m_order.GetSafeHwnd() == nullptr)
        return OnDropData(wParam, lParam);
    CRect order;
    m_order.GetWindowRect(&order);
    if (!order.PtInRect(CPoint(clipboard->m_nDropX, clipboard->m_nDropY)))
        return OnDropData(wParam, lParam);
    // The base class asks the ancestors itself, so the question is put here just for drops that
    // this method handles.
    if (SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONEDIT_QUERY, 0, 0) == 0)
        return 0;
    const int spot = m_order.GetDropIndex(CPoint(clipboard->m_nDropX, clipboard->m_nDropY));
    const int first = spot < 0 ? m_order.GetCount() : spot;
    int placed = 0;
    BOOL refusalShown = FALSE;
    for (int t = 0; t < clipboard->GetCount(); ++t) {
        const CTableInfo* table = clipboard->GetAt(t);
        if (table == nullptr)
            continue;
        for (POSITION pos = table->m_lstColumns.GetHeadPosition(); pos != nullptr;) {
            const auto* column = static_cast<const CColumnInfo*>(table->m_lstColumns.GetNext(pos));
            if (column == nullptr)
                continue;
            // The table name is qualified when the column has an owner: owner dbo and table Orders
            // give dbo.Orders.
            const CString qualified = column->m_strOwner.IsEmpty()
                                          ? column->m_strTableName
                                          : column->m_strOwner + "." + column->m_strTableName;
            BOOL duplicate = FALSE;
            if (AddSortColumn(qualified, column->m_strColumnName,
                              spot < 0 ? -1 : first + placed, &duplicate)) {
                if (duplicate)
                    Inform(IDS_ORDER_NOT_UNIQUE);
                ++placed;
            } else if (!refusalShown) {
                Inform(IDS_ORDER_NOT_DISPLAYED);
                refusalShown = TRUE;
            }
        }
    }
    if (placed > 0)
        m_order.SelItemRange(TRUE, first, first + placed - 1);
    m_order.SetFocus();
    UpdateControls();
    SetModified();
    return 0;
}

// Delete in the Order By list removes sort entries and leaves the display columns alone. In other
// cases the base class decides by the focus.
LRESULT TRecordsPropPage::OnPageDelete(WPARAM, LPARAM) {
    if (CWnd::GetFocus() == &m_order) {
        RemoveSelectedSortColumns();
        m_order.SetFocus();
        return 0;
    }
    if (OnDeleteRequest()) {
        ShowColumnOptions();
        // Removing the last columns can release the builder's data source, so the Order By list
        // takes over the column list's name to stay in step with it.
        m_order.m_strDataSource = m_columns.m_strDataSource;
    }
    return 0;
}

// The header, the footer and the page format are the commands of this page. The same three must be
// handled below, as the known test decides whether their buttons are enabled.
void TRecordsPropPage::OnPageCommand(UINT id, CCmdUI* pCmdUI) {
    const BOOL known = id == ID_HEADER_HTML || id == ID_FOOTER_HTML || id == ID_PAGE_FORMAT;
    if (pCmdUI != nullptr) {
        pCmdUI->Enable(known);
        return;
    }
    if (id == ID_HEADER_HTML) {
        OpenHtmlWindow(kListHeader);
    } else if (id == ID_FOOTER_HTML) {
        OpenHtmlWindow(kListFooter);
    } else if (id == ID_PAGE_FORMAT) {
        RunPageFormat(nb::IDS_LIST_PAGE_FORMAT);
    } else {
        ShowColumnOptions();
    }
}

void TRecordsPropPage::AddColumn(const CColumnInfo* column, int index) {
    AddPageColumn(column, index);
}

// Both lists check drops against a data source name, so they must get the same one.
void TRecordsPropPage::SetDataSourceName(const CString& name) {
    TSizablePropPage::SetDataSourceName(name);
    m_order.m_strDataSource = name;
}

void TRecordsPropPage::LoadFromSpecification(TSearchGroupSpecification* action) {
    TSizablePropPage::LoadFromSpecification(action);
    if (action == nullptr || Document() == nullptr)
        return;
    nb::LoadRecordListPage(Document()->GetRecordsInfo(), *action);
    LoadControls();
}

// Just the display order is read from the list. The sort order is already in the model, since
// adding, removing and reordering entries writes it there at once.
void TRecordsPropPage::SaveToSpecification() {
    if (m_pAction == nullptr || Document() == nullptr)
        return;
    ReadOrderFromList();
    nb::SaveRecordListPage(Document()->GetRecordsInfo(), *m_pAction);
}

void TRecordsPropPage::InitSpecification(TSearchGroupSpecification* action) {
    TSizablePropPage::InitSpecification(action);
    // A new list shows at most the model's first maximum, over several pages.
    if (Document() != nullptr)
        Document()->GetRecordsInfo().m_bPaging = TRUE;
    LoadControls();
}

void TRecordsPropPage::LoadPageTexts() {}

void TRecordsPropPage::OnActivatePage() {
    // An empty list is left out because its last row would be -1. With several columns selected
    // the option fields are blank until one is chosen.
    if (m_columns.GetSafeHwnd() != nullptr && m_columns.GetCount() > 0)
        m_columns.SelItemRange(TRUE, 0, m_columns.GetCount() - 1);
    ShowColumnOptions();
    SwitchHtmlFrame(kListHeader);
}

std::span<const TSizablePropPage::MatchField> TRecordsPropPage::MatchFields() const {
    // The maximum is marked as the page's own text, so a match in it is shown and replaced without
    // selecting a row. The others belong to a column and need its row.
    static const MatchField fields[] = {
        {TSearchGroupSpecification::kPropertyListTitle, IDC_TITLE, TRUE},
        {TSearchGroupSpecification::kPropertyListImagePath, IDC_IMAGE, TRUE},
        {TSearchGroupSpecification::kPropertyListDecimals, IDC_DECIMALS, TRUE},
        {TSearchGroupSpecification::kPropertyMaxRows, IDC_LIMIT, FALSE}};
    return fields;
}

// ---- The Record Detail page ------------------------------------------------------------------

BEGIN_MESSAGE_MAP(TDetailsPropPage, TSizablePropPage)
ON_LBN_SELCHANGE(TDetailsPropPage::IDC_LIST, &TDetailsPropPage::ShowColumnOptions)
ON_EN_CHANGE(TDetailsPropPage::IDC_TITLE, &TDetailsPropPage::OnTitleChange)
ON_BN_CLICKED(TDetailsPropPage::IDC_UPDATE, &TDetailsPropPage::OnAllowUpdate)
ON_BN_CLICKED(TDetailsPropPage::IDC_REQUIRED, &TDetailsPropPage::OnRequired)
ON_CBN_SELCHANGE(TDetailsPropPage::IDC_TYPE, &TDetailsPropPage::OnTypeChange)
ON_CBN_SELCHANGE(TDetailsPropPage::IDC_DISPLAY, &TDetailsPropPage::OnDisplayChange)
ON_EN_CHANGE(TDetailsPropPage::IDC_IMAGE, &TDetailsPropPage::OnImageChange)
ON_BN_CLICKED(TDetailsPropPage::IDC_LINE_BREAKS, &TDetailsPropPage::OnLineBreaks)
ON_CBN_SELCHANGE(TDetailsPropPage::IDC_FORMAT, &TDetailsPropPage::OnFormatChange)
ON_EN_CHANGE(TDetailsPropPage::IDC_DECIMALS, &TDetailsPropPage::OnDecimalsChange)
ON_BN_CLICKED(TDetailsPropPage::IDC_DELETE, &TDetailsPropPage::OnAllowDelete)
ON_CBN_SELCHANGE(TDetailsPropPage::IDC_DELETE_TABLE, &TDetailsPropPage::OnDeleteTable)
END_MESSAGE_MAP()

TDetailsPropPage::TDetailsPropPage(CSearchBuilderView* view)
    : TSizablePropPage(res::RegisterDialogOnce(IDD, &kDetailsTemplate), view) {
    m_nListId = IDC_LIST;
}

TInfoBase* TDetailsPropPage::GetPageInfo() {
    TSearchBuilder* document = Document();
    return document != nullptr ? &document->GetDetailsInfo() : nullptr;
}

BOOL TDetailsPropPage::OnInitDialog() {
    TSizablePropPage::OnInitDialog();
    FillCombo(GetDlgItem(IDC_TYPE), nb::kInputKindCount,
              [](int i) { return Text(nb::InputKindLabelId(i)); });
    FillCombo(GetDlgItem(IDC_DISPLAY), nb::kDetailDisplayCount, nb::DetailDisplayLabel);
    FillCombo(GetDlgItem(IDC_FORMAT), nb::kFormatCount, nb::FormatLabel);
    for (UINT id : {IDC_TITLE, IDC_IMAGE})
        SendDlgItemMessage(id, EM_LIMITTEXT, nb::kPageTextLimit);
    SendDlgItemMessage(IDC_DECIMALS, EM_LIMITTEXT, nb::kDecimalsTextLimit);
    // The table list is built from the loaded columns before ShowColumnOptions, since the Allow
    // Delete box is enabled only when it has an entry.
    FillDeleteTables();
    ShowColumnOptions();
    return TRUE;
}

// The option group takes three quarters of the height without the margins, and the record options
// take the rest: for a client height of 301 and margins of 9 that is 283 * 3 / 4 = 212. The rows
// are placed from top to bottom, since each is measured from the one before.
void TDetailsPropPage::LayoutControls() {
    CRect client;
    GetClientRect(&client);
    const PageSpacing s = Spacing();
    if (!PlaceListLabel(IDC_LIST_LABEL, (client.Width() - 2 * s.m) * 35 / 100))
        return;
    PlaceControlBelowById(this, IDC_LIST_LABEL, IDC_LIST, 0, kPlaceStretchBottom, 0,
                          PlaceOf(this, IDC_LIST_LABEL).Width());
    PlaceControlRightOfById(this, IDC_LIST_LABEL, IDC_GROUP, 0, kPlaceStretchRight,
                            (client.Height() - 2 * s.m) * 3 / 4, 0);
    PlaceControlInGroupById(this, IDC_GROUP, 1013, 0, 0, s.h, 0);
    PlaceRow(this, 1013, IDC_TITLE, s.h);
    // The check boxes start at the labels' left: below the title's edit there is no room for
    // both at the frame's smallest width.
    const CRect title = PlaceOf(this, 1013);
    Place(this, IDC_UPDATE, title.left, PlaceOf(this, IDC_TITLE).bottom + s.g, 0, 0);
    PlaceControlRightOfById(this, IDC_UPDATE, IDC_REQUIRED, 0, 0, 0, 0);
    Place(this, 1051, title.left, PlaceOf(this, IDC_UPDATE).bottom + s.g, 0, s.h);
    PlaceRow(this, 1051, IDC_TYPE, RowAndListHeight(this, IDC_TYPE, s.h));
    PlaceControlBelowById(this, 1051, 1628, 0, 0, s.h, 0);
    PlaceRow(this, 1628, IDC_DISPLAY, RowAndListHeight(this, IDC_DISPLAY, s.h));
    PlaceControlBelowById(this, 1628, 1630, 0, 0, s.h, 0);
    PlaceRow(this, 1630, IDC_IMAGE, s.h);
    PlaceControlBelowById(this, 1630, 1632, 0, 0, s.h, 0);
    PlaceRow(this, 1632, IDC_FORMAT, RowAndListHeight(this, IDC_FORMAT, s.h));
    PlaceControlBelowById(this, 1632, 1634, 0, 0, s.h, 0);
    PlaceRow(this, 1634, IDC_DECIMALS, s.h, 0);
    PlaceControlBelowById(this, 1634, IDC_LINE_BREAKS, 0, 0, 0, 0);
    PlaceControlBelowById(this, IDC_GROUP, IDC_RECORD_GROUP, 0,
                          kPlaceStretchRight | kPlaceStretchBottom, 0, 0);
    PlaceControlInGroupById(this, IDC_RECORD_GROUP, IDC_DELETE, 0, 0, 0, 0);
    PlaceControlBelowById(this, IDC_DELETE, IDC_DELETE_TABLE, 0,
                          kPlaceStretchRight | kPlaceDoubleMargin,
                          RowAndListHeight(this, IDC_DELETE_TABLE, s.h), 0);
    UpdateWindow();
}

// Counts anew which tables the page's columns come from. It is needed after a whole model is
// loaded; single columns are added and released one by one in AddColumn and RemoveColumn.
void TDetailsPropPage::FillDeleteTables() {
    m_deleteTables.Clear();
    if (TInfoBase* model = GetPageInfo()) {
        for (const TColumnInfo* column : model->OrderedColumns())
            m_deleteTables.Add(column->GetQualifiedTable());
    }
    ShowDeleteTables();
}

// Rebuilds the drop-down list from m_deleteTables. The rows follow the order of the entries, and
// OnDeleteTable relies on that when it uses the chosen row as an index. The count of columns is
// kept as the row's item data.
void TDetailsPropPage::ShowDeleteTables() {
    auto* model = static_cast<TDetailsInfo*>(GetPageInfo());
    CWnd* list = GetDlgItem(IDC_DELETE_TABLE);
    if (model == nullptr || list == nullptr)
        return;
    list->SendMessage(CB_RESETCONTENT);
    for (const auto& [table, count] : m_deleteTables.Entries()) {
        const auto row = static_cast<int>(
            list->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(table))));
        list->SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(row), count);
    }
    // A table is selected just while deletion is allowed and one is stored; otherwise the emptied
    // list stays without a selection.
    if (model->m_bDelete && !model->m_strDeleteTable.IsEmpty())
        SelectCombo(list, m_deleteTables.Find(model->m_strDeleteTable));
    SetCheck(GetDlgItem(IDC_DELETE), model->m_bDelete);
    UpdateControls();
}

// An updatable column has a field type and a Required box, while one that is only shown has a
// display kind, so those controls are never open together. Allow Update stays open for several
// selected columns, as it can be set for them in one step.
void TDetailsPropPage::UpdateControls() {
    if (GetSafeHwnd() == nullptr)
        return;
    auto* model = static_cast<TDetailsInfo*>(GetPageInfo());
    const BOOL editable = IsEditable();
    TColumnInfo* column = Current();
    const BOOL open = editable && column != nullptr;
    const BOOL updatable = column != nullptr && column->m_bEditable;
    const nb::DisplayRules rules =
        column != nullptr ? nb::DetailDisplayRules(*column) : nb::DisplayRules();
    Enable(this, {IDC_LIST}, editable);
    Enable(this, {1013, IDC_TITLE}, open);
    Enable(this, {IDC_UPDATE}, editable && !m_columns.SelectedIndexes().empty());
    Enable(this, {IDC_REQUIRED}, open && updatable);
    Enable(this, {1051, IDC_TYPE}, open && updatable);
    Enable(this, {1628, IDC_DISPLAY}, open && !updatable);
    Enable(this, {1630, IDC_IMAGE}, open && rules.imagePath);
    Enable(this, {1632, IDC_FORMAT}, open && rules.formatting);
    Enable(this, {1634, IDC_DECIMALS}, open && rules.decimals);
    Enable(this, {IDC_LINE_BREAKS}, open && rules.lineBreaks);
    Enable(this, {IDC_DELETE}, editable && !m_deleteTables.Entries().empty());
    Enable(this, {IDC_DELETE_TABLE}, editable && model != nullptr && model->m_bDelete);
}

// Fills the options for one column, or shows the common state for none or several. It also removes
// from the column the display settings that its present kind does not use, so showing a column can
// change the model.
void TDetailsPropPage::ShowColumnOptions() {
    UpdateControls();
    TColumnInfo* column = Current();
    m_bFilling = TRUE;
    if (column == nullptr) {
        SelectCombo(GetDlgItem(IDC_TYPE), -1);
        SelectCombo(GetDlgItem(IDC_DISPLAY), -1);
        SelectCombo(GetDlgItem(IDC_FORMAT), -1);
        FillText(IDC_TITLE, "");
        FillText(IDC_IMAGE, "");
        FillText(IDC_DECIMALS, "");
        SetCheck(GetDlgItem(IDC_LINE_BREAKS), FALSE);
        // For several rows the box is checked just when the selection is not empty and each
        // selected column is updatable. With three rows of which two are updatable it is
        // unchecked, so a click checks it and makes all three updatable.
        BOOL all = FALSE;
        if (TInfoBase* model = GetPageInfo()) {
            const std::vector<int> rows = m_columns.SelectedIndexes();
            all = !rows.empty();
            for (int row : rows) {
                const TColumnInfo* selected =
                    model->GetColumn(static_cast<LONG>(m_columns.GetItemData(row)));
                all = all && selected != nullptr && selected->m_bEditable;
            }
        }
        SetCheck(GetDlgItem(IDC_UPDATE), all);
        SetCheck(GetDlgItem(IDC_REQUIRED), FALSE);
        m_bFilling = FALSE;
        return;
    }
    FillText(IDC_TITLE, column->m_strLabel);
    SetCheck(GetDlgItem(IDC_UPDATE), column->m_bEditable);
    SetCheck(GetDlgItem(IDC_REQUIRED), column->m_bRequired);
    FillText(IDC_IMAGE, column->m_strImagePath);
    if (column->m_bEditable) {
        // An entered column is shown as plain text.
        SelectCombo(GetDlgItem(IDC_TYPE), column->m_nInputKind);
        column->m_dwDisplayKind = nb::MakeCode("ntxt");
        column->m_dwFormat = 0;
        column->m_bMultiLine = FALSE;
        column->m_strDecimalPlaces.Empty();
        SelectCombo(GetDlgItem(IDC_DISPLAY), -1);
        SelectCombo(GetDlgItem(IDC_FORMAT), -1);
        FillText(IDC_DECIMALS, "");
        SetCheck(GetDlgItem(IDC_LINE_BREAKS), FALSE);
    } else {
        const nb::DisplayRules rules = nb::DetailDisplayRules(*column);
        if (!rules.formatting)
            column->m_dwFormat = 0;
        // The rules are asked for again because the format may have been cleared just above, and
        // they are worked out from the whole column.
        if (!nb::DetailDisplayRules(*column).decimals)
            column->m_strDecimalPlaces.Empty();
        SelectCombo(GetDlgItem(IDC_TYPE), -1);
        SelectCombo(GetDlgItem(IDC_DISPLAY), nb::DetailDisplayIndex(column->m_dwDisplayKind));
        SelectCombo(GetDlgItem(IDC_FORMAT),
                    rules.formatting ? nb::FormatIndex(column->m_dwFormat) : -1);
        FillText(IDC_DECIMALS, column->m_strDecimalPlaces);
        SetCheck(GetDlgItem(IDC_LINE_BREAKS), rules.lineBreaks && column->m_bMultiLine);
    }
    m_bFilling = FALSE;
    UpdateControls();
}

// Applies the box to the current column or to all selected ones. It is an automatic check box, so
// its state is already the new one when the click arrives.
void TDetailsPropPage::OnAllowUpdate() {
    TInfoBase* model = GetPageInfo();
    if (model == nullptr)
        return;
    const BOOL state = Check(GetDlgItem(IDC_UPDATE)) == BST_CHECKED;
    if (TColumnInfo* column = Current()) {
        column->m_bEditable = state;
        if (!state)
            column->m_bRequired = FALSE;
        ShowColumnOptions();
    } else {
        for (int row : m_columns.SelectedIndexes()) {
            if (TColumnInfo* selected = model->GetColumn(static_cast<LONG>(m_columns.GetItemData(row))))
                selected->m_bEditable = state;
        }
    }
    SetModified();
    // The HTML window offers an update response while a column is updatable, so it has to be told
    // of the change.
    ShowResponsePages(0);
}

void TDetailsPropPage::OnRequired() {
    if (TColumnInfo* column = Current()) {
        column->m_bRequired = Check(GetDlgItem(IDC_REQUIRED)) == BST_CHECKED;
        SetModified();
    }
}

// Stores the type and opens the matching properties dialog. OnPageCommand calls this too, for the
// Field Properties command, so it must also work when the type has not changed.
void TDetailsPropPage::OnTypeChange() {
    TColumnInfo* column = Current();
    const int chosen = ComboSelection(GetDlgItem(IDC_TYPE));
    if (column == nullptr || chosen < 0)
        return;
    column->m_nInputKind = chosen;
    SetModified();
    const auto& run = corvane::shell::Dialogs().runFieldProperties;
    // The dialog service need not be set; the type has been stored by then.
    if (!run)
        return;
    if (chosen == nb::kInputText)
        run(0, column->m_strColumnName, &column->m_textOptions, this);
    else if (chosen == nb::kInputCheckbox)
        run(2, column->m_strColumnName, &column->m_checkboxValues, this);
    else
        run(1, column->m_strColumnName, &column->m_lstFieldValues, this);
}

void TDetailsPropPage::OnDisplayChange() {
    if (TColumnInfo* column = Current()) {
        column->m_dwDisplayKind = nb::DetailDisplayAt(ComboSelection(GetDlgItem(IDC_DISPLAY)));
        ShowColumnOptions();
        SetModified();
    }
}

// Allowing deletion picks the first table at once, so a table is stored even if the user does not
// open the list. Turning it off clears the table. If no table is available, none is selected or
// stored.
void TDetailsPropPage::OnAllowDelete() {
    auto* model = static_cast<TDetailsInfo*>(GetPageInfo());
    if (model == nullptr)
        return;
    model->m_bDelete = Check(GetDlgItem(IDC_DELETE)) == BST_CHECKED;
    CWnd* list = GetDlgItem(IDC_DELETE_TABLE);
    if (model->m_bDelete && !m_deleteTables.Entries().empty()) {
        SelectCombo(list, 0);
        model->m_strDeleteTable = m_deleteTables.Entries().front().first;
    } else {
        SelectCombo(list, -1);
        model->m_strDeleteTable.Empty();
    }
    UpdateControls();
    SetModified();
    ShowResponsePages(0);
}

void TDetailsPropPage::OnDeleteTable() {
    auto* model = static_cast<TDetailsInfo*>(GetPageInfo());
    const int chosen = ComboSelection(GetDlgItem(IDC_DELETE_TABLE));
    // The chosen row is an index into the entries, so it is checked against their number before it
    // is used.
    if (model == nullptr || chosen < 0 ||
        chosen >= static_cast<int>(m_deleteTables.Entries().size()))
        return;
    model->m_strDeleteTable = m_deleteTables.Entries()[static_cast<size_t>(chosen)].first;
    SetModified();
}

// A column may appear once on this page, so one that is already there is refused with a message.
// After adding it, its table is counted for the delete list.
void TDetailsPropPage::AddColumn(const CColumnInfo* column, int index) {
    TInfoBase* model = GetPageInfo();
    if (model == nullptr || column == nullptr || GetSafeHwnd() == nullptr)
        return;
    if (model->HasCatalogueColumn(column)) {
        Inform(nb::IDS_COLUMNS_UNIQUE);
        return;
    }
    if (TColumnInfo* made = AddPageColumn(column, index)) {
        m_deleteTables.Add(made->GetQualifiedTable());
        ShowDeleteTables();
    }
}

// The table's name is copied first, because the base class frees the column. When Release reports
// that the table is gone and it was the one to delete from, the first remaining table takes its
// place. Without columns, deletion is switched off. The model is not null where it is used, as the
// base class cannot report a removal without one.
BOOL TDetailsPropPage::RemoveColumn(LONG key) {
    auto* model = static_cast<TDetailsInfo*>(GetPageInfo());
    const TColumnInfo* column = model != nullptr ? model->GetColumn(key) : nullptr;
    const CString table = column != nullptr ? column->GetQualifiedTable() : CString();
    const BOOL removed = TSizablePropPage::RemoveColumn(key);
    if (removed && m_deleteTables.Release(table) &&
        model->m_strDeleteTable.CompareNoCase(table) == 0)
        model->m_strDeleteTable =
            m_deleteTables.Entries().empty() ? CString() : m_deleteTables.Entries().front().first;
    if (removed && m_columns.GetCount() == 0)
        model->m_bDelete = FALSE;
    ShowDeleteTables();
    ShowResponsePages(0);
    return removed;
}

void TDetailsPropPage::OnPageCommand(UINT id, CCmdUI* pCmdUI) {
    auto* model = static_cast<TDetailsInfo*>(GetPageInfo());
    TColumnInfo* column = Current();
    // The update response makes sense while at least one column is updatable, so this is worked
    // out before the command is enabled.
    BOOL anyUpdatable = FALSE;
    if (model != nullptr) {
        for (const TColumnInfo* each : model->OrderedColumns())
            anyUpdatable = anyUpdatable || each->m_bEditable;
    }
    if (pCmdUI != nullptr) {
        switch (id) {
            case ID_HEADER_HTML:
            case ID_FOOTER_HTML:
            case ID_PAGE_FORMAT:
            case ID_BUTTON_TITLES:
                pCmdUI->Enable(TRUE);
                break;
            case ID_FIELD_PROPERTIES:
                pCmdUI->Enable(column != nullptr && column->m_bEditable);
                break;
            case ID_DELETE_RESPONSE:
                pCmdUI->Enable(model != nullptr && model->m_bDelete);
                break;
            case ID_UPDATE_RESPONSE:
                pCmdUI->Enable(anyUpdatable);
                break;
            default:
                pCmdUI->Enable(FALSE);
                break;
        }
        return;
    }
    switch (id) {
        case ID_HEADER_HTML:
            OpenHtmlWindow(kDetailHeader);
            break;
        case ID_FOOTER_HTML:
            OpenHtmlWindow(kDetailFooter);
            break;
        case ID_DELETE_RESPONSE:
            OpenHtmlWindow(kDeleteResponse);
            break;
        case ID_UPDATE_RESPONSE:
            OpenHtmlWindow(kUpdateResponse);
            break;
        case ID_PAGE_FORMAT:
            RunPageFormat(nb::IDS_DETAIL_PAGE_FORMAT);
            break;
        case ID_BUTTON_TITLES:
            RunButtonTitles(3);
            break;
        case ID_FIELD_PROPERTIES:
            // The test is repeated here because the command can also be run without its enabled
            // state having been asked for. OnTypeChange opens the dialog for the type now shown in
            // the list.
            if (column != nullptr && column->m_bEditable) {
                OnTypeChange();
            }
            break;
        default:
            ShowColumnOptions();
            break;
    }
    // For a response command the HTML window is told to select that page; the other commands pass
    // 0.
    ShowResponsePages(id == ID_DELETE_RESPONSE   ? kDeleteResponse
                      : id == ID_UPDATE_RESPONSE ? kUpdateResponse
                                                 : 0);
}

void TDetailsPropPage::LoadFromSpecification(TSearchGroupSpecification* action) {
    TSizablePropPage::LoadFromSpecification(action);
    if (action == nullptr || Document() == nullptr)
        return;
    nb::LoadDetailPage(Document()->GetDetailsInfo(), *action);
    // The column list comes before the options, which depend on its selection; the table list is
    // counted from the loaded model.
    FillColumnList();
    FillDeleteTables();
    ShowColumnOptions();
}

void TDetailsPropPage::SaveToSpecification() {
    if (m_pAction == nullptr || Document() == nullptr)
        return;
    ReadOrderFromList();
    nb::SaveDetailPage(Document()->GetDetailsInfo(), *m_pAction);
}

void TDetailsPropPage::InitSpecification(TSearchGroupSpecification* action) {
    TSizablePropPage::InitSpecification(action);
}

void TDetailsPropPage::LoadPageTexts() {}

void TDetailsPropPage::OnActivatePage() {
    // An index of -1 addresses all rows, so the page opens with nothing selected and blank
    // options.
    if (m_columns.GetSafeHwnd() != nullptr)
        m_columns.SetSel(-1, FALSE);
    ShowColumnOptions();
    SwitchHtmlFrame(kDetailHeader);
    ShowResponsePages(0);
}

std::span<const TSizablePropPage::MatchField> TDetailsPropPage::MatchFields() const {
    static const MatchField fields[] = {
        {TSearchGroupSpecification::kPropertyDetailTitle, IDC_TITLE, TRUE},
        {TSearchGroupSpecification::kPropertyDetailImagePath, IDC_IMAGE, TRUE},
        {TSearchGroupSpecification::kPropertyDetailDecimals, IDC_DECIMALS, TRUE}};
    return fields;
}

// Tells an open HTML window which response pages apply: one for deletion, one for updates. It does
// nothing without a window, so it can be called after each change that touches either condition.
void TDetailsPropPage::ShowResponsePages(int selectKind) {
    corvane::shell::CHtmlPageFrame* frame = HtmlFrame();
    auto* model = static_cast<TDetailsInfo*>(GetPageInfo());
    if (frame == nullptr || model == nullptr)
        return;
    BOOL anyUpdatable = FALSE;
    for (const TColumnInfo* column : model->OrderedColumns())
        anyUpdatable = anyUpdatable || column->m_bEditable;
    frame->SetResponsePages(model->m_bDelete, anyUpdatable, selectKind);
}

// ---- The Joins page ----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(TJoinsPropPage, TSizablePropPage)
ON_MESSAGE(WM_DRAGDROP_DATA, &TJoinsPropPage::OnJoinsDrop)
END_MESSAGE_MAP()

TJoinsPropPage::TJoinsPropPage(CSearchBuilderView* view)
    : TSizablePropPage(res::RegisterDialogOnce(IDD, &kJoinsTemplate), view) {
    // This page has no column list; the id 0 makes that plain to the base class, and m_columns
    // stays without a window.
    m_nListId = 0;
}

TJoinsPropPage::~TJoinsPropPage() {
    // The grid shows a list of joins that it was given from outside, so the link is cut before the
    // grid is destroyed.
    m_grid.m_pRowRecords = nullptr;
}

BOOL TJoinsPropPage::OnInitDialog() {
    // The dialog base is called directly, since the page base would look for a column list to
    // subclass and fill. The headings have to be there before the rows are filled in.
    CDialog::OnInitDialog();
    m_grid.SubclassDlgItem(IDC_GRID, this);
    m_bColumnsReady = FALSE;
    SetUpJoinColumns();
    m_grid.FillRows();
    UpdateControls();
    return TRUE;
}

// The list can be set before the grid exists; the rows are then filled in when the dialog is
// initialized.
void TJoinsPropPage::SetJoinList(CPtrList* joins) {
    m_grid.m_pRowRecords = joins;
    if (m_grid.GetSafeHwnd() != nullptr)
        m_grid.FillRows();
}

// Makes the headings once the view has a width. It is called again from the layout until it
// succeeds, and m_bColumnsReady then keeps later calls from adding them twice.
void TJoinsPropPage::SetUpJoinColumns() {
    if (m_bColumnsReady || m_grid.GetSafeHwnd() == nullptr || m_pView == nullptr)
        return;
    CRect client;
    m_pView->GetClientRect(&client);
    if (client.Width() <= 0)
        return;
    const bool large = IsLargeDialogFont() != FALSE;
    // The width less 80 is shared by four columns, with a fixed 40 for the middle one: a client
    // width of 480 gives 100 each. With the large font these become 125 and 50. The headings on
    // the left and right of the middle column are the same pair.
    const int w = std::max(1, (client.Width() - 80) / 4);
    const int widths[] = {w, w, 40, w, w};
    const UINT headings[] = {63748, 63742, 63743, 63748, 63742};
    CUIntArray ids;
    CUIntArray sizes;
    for (int i = 0; i < 5; ++i) {
        ids.Add(headings[i]);
        sizes.Add(static_cast<UINT>(large ? widths[i] * 10 / 8 : widths[i]));
    }
    m_bColumnsReady = m_grid.LoadColumnHeadings(ids, sizes);
}

void TJoinsPropPage::FocusColumnList() {
    if (m_grid.GetSafeHwnd() != nullptr)
        m_grid.SetFocus();
}

void TJoinsPropPage::LayoutControls() {
    if (GetDlgItem(IDC_LABEL) == nullptr || m_grid.GetSafeHwnd() == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    const int m = IsLargeDialogFont() ? 11 : 9;
    CRect label;
    GetDlgItem(IDC_LABEL)->GetWindowRect(&label);
    Place(this, IDC_LABEL, m, m, 0, 0);
    // The label is measured before it is placed, which keeps its height. The grid starts two
    // pixels below it and fills the rest, but never gets smaller than 20 by 20, even on a very
    // small page.
    const int top = m + label.Height() + 2;
    m_grid.MoveWindow(m, top, std::max(20, client.Width() - 2 * m),
                      std::max(20, client.Height() - m - top));
    SetUpJoinColumns();
}

// Joins need a data source, so the grid stays disabled until one has been named.
void TJoinsPropPage::UpdateControls() {
    const BOOL enable = IsEditable() && !m_strDataSource.IsEmpty();
    Enable(this, {IDC_LABEL}, enable);
    if (m_grid.GetSafeHwnd() != nullptr)
        m_grid.EnableWindow(enable);
}

void TJoinsPropPage::SetDataSourceName(const CString& name) {
    m_strDataSource = name;
    m_grid.SetDataSourceName(name);
    UpdateControls();
}

void TJoinsPropPage::LoadFromSpecification(TSearchGroupSpecification* action) {
    TSizablePropPage::LoadFromSpecification(action);
    if (action == nullptr)
        return;
    CText name;
    action->GetDataSourceName(name);
    SetDataSourceName(CString(static_cast<LPCSTR>(name.GetString())));
}

// An open cell edit is not in the join yet, so it is completed before the action is saved. The
// joins themselves live in the list that the grid works on.
void TJoinsPropPage::SaveToSpecification() {
    if (m_grid.GetSafeHwnd() != nullptr && m_grid.IsEditing())
        m_grid.CommitCellEdit();
}

// The list of joins can change while another page is shown, so the rows are filled in again.
void TJoinsPropPage::OnActivatePage() {
    if (m_grid.GetSafeHwnd() != nullptr)
        m_grid.FillRows();
    UpdateControls();
}

int TJoinsPropPage::GetColumnCount() {
    return m_grid.GetSafeHwnd() != nullptr ? m_grid.GetItemCount() : 0;
}

// Makes one join for each waiting table, set equal to the first active table: with Orders at the
// head and Items and Customers waiting, it adds Items to Orders and Customers to Orders. The
// columns are not set here. If no table is active, the second name is empty.
void TJoinsPropPage::AddJoinsForNewTables() {
    if (m_pView == nullptr)
        return;
    CStringList& tables = m_pView->GetActiveTableList();
    const CString first = tables.IsEmpty() ? CString() : tables.GetHead();
    CStringList& waiting = m_pView->GetWaitingTables();
    for (POSITION pos = waiting.GetHeadPosition(); pos != nullptr;) {
        auto* join = new CJoinInfo;
        join->SetOperator(kJoinOperatorEqual);
        join->SetFirstTable(waiting.GetNext(pos));
        join->SetSecondTable(first);
        m_grid.AddJoin(join);
    }
}

LRESULT TJoinsPropPage::OnJoinsDrop(WPARAM wParam, LPARAM lParam) {
    auto* clipboard = reinterpret_cast<TDSInfoClipboard*>(lParam);
    if (SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONEDIT_QUERY, 0, 0) == 0 ||
        clipboard == nullptr)
        return 0;
    const CDSPref* ds = clipboard->m_pDataSource;
    // As on the other pages, a data source dropped without tables goes to the action and adds no
    // join.
    if (ds != nullptr && !ds->IsUndefined() && clipboard->GetCount() == 0) {
        if (CActionItem* item = m_pView != nullptr ? m_pView->GetActionItem() : nullptr)
            item->SetDataSource(ds);
        return 0;
    }
    CRect grid;
    m_grid.GetWindowRect(&grid);
    if (!grid.PtInRect(CPoint(clipboard->m_nDropX, clipboard->m_nDropY)))
        m_grid.InsertFromDSClipboard(wParam, clipboard);
    return 0;
}
