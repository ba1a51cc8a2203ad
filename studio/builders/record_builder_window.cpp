/*
 * Lets the user choose the columns of a new record form and set how one value is obtained, then
 * turns the form into generated actions. The selected row decides m_pCurrent, the column the
 * option controls stand for; edits go from the controls into that column, and from the document's
 * form into the action on save or build. Filling the controls from code is fenced by m_bFilling,
 * so the change handlers ignore it. SetAction has to give the window an item before saving or
 * building has an effect, and the tool bar follows the activation of the views.
 */
#include "studio/builders/record_builder_window.h"

#include <memory>

#include "model/new_record_builder_action.h"
#include "model/property_search.h"
#include "platform/afx/afx_message_box.h"
#include "platform/afx/dc.h"
#include "platform/afx/ddx.h"
#include "platform/afx/frame_wnd.h"
#include "platform/core/resources.h"
#include "platform/win32/messages.h"
#include "platform/win32/window_api.h"
#include "studio/builders/builder_tool_bar.h"
#include "studio/builders/core/field_options.h"
#include "studio/builders/core/new_record_editing.h"
#include "studio/builders/record_builder_document.h"
#include "studio/controls/control_messages.h"
#include "studio/editors/action_item.h"
#include "studio/editors/action_tree_ctrl.h"
#include "studio/editors/property_match.h"
#include "studio/services/action_windows.h"
#include "studio/services/application_services.h"
#include "studio/services/dialog_layout.h"
#include "studio/services/shell_dialogs.h"
#include "studio/services/user_message_box.h"
#include "studio/services/workspace_accessors.h"
#include "studio/shell/core/resource_ids.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/core/ds_pref.h"

namespace nb = corvane::builders;
namespace res = corvane::res;

namespace {

using Editor = CRecordBuilderWindow;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

// Starting places in dialog units; Layout moves the controls afterwards. The two radio buttons are
// not of the auto kind, so a click alone does not check them: OnUserEnters and OnFixedValue set
// both checks themselves. The combo box has no CBS_SORT, which its use depends on, because the
// index of an entry is stored as its type.
const res::DialogItemTemplate kItems[] = {
    {"STATIC", Editor::IDC_COLUMNS_LABEL, "&Columns:", 7, 20, 60, 8, kChild | SS_LEFT, 0},
    {"LISTBOX", Editor::IDC_COLUMNS, "", 7, 30, 70, 88,
     kTab | WS_BORDER | WS_VSCROLL | LBS_EXTENDEDSEL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 0},
    {"BUTTON", Editor::IDC_OPTIONS_GROUP, "Column Options", 82, 20, 118, 98,
     kChild | BS_GROUPBOX, 0},
    {"STATIC", Editor::IDC_TITLE_LABEL, "Field &Title:", 88, 32, 106, 8, kChild | SS_LEFT, 0},
    {"EDIT", Editor::IDC_TITLE, "", 88, 42, 106, 12, kTab | WS_BORDER | ES_AUTOHSCROLL, 0},
    {"BUTTON", Editor::IDC_USER_ENTERS, "&User Enters Value", 88, 58, 106, 10,
     kTab | WS_GROUP | BS_RADIOBUTTON, 0},
    {"BUTTON", Editor::IDC_FIXED_VALUE, "Fi&xed Value", 88, 69, 106, 10, kTab | BS_RADIOBUTTON, 0},
    {"STATIC", Editor::IDC_TYPE_LABEL, "Field T&ype:", 88, 82, 40, 8, kChild | SS_LEFT, 0},
    {"COMBOBOX", Editor::IDC_TYPE, "", 130, 80, 64, 120,
     kTab | WS_VSCROLL | CBS_DROPDOWNLIST, 0},
    {"EDIT", Editor::IDC_VALUE, "", 88, 95, 106, 10,
     kTab | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL, 0},
    {"BUTTON", Editor::IDC_REQUIRED, "&Required", 88, 106, 106, 10, kTab | BS_AUTOCHECKBOX, 0},
};
const res::DialogTemplate kForm = {0, 0, 207, 125, WS_CHILD, 0, "", "MS Sans Serif", 8, kItems};

// CreateBar reaches the last entry by its index: counting from 0, the final separator is number 8
// and becomes the room for the Build Actions button. A command added before it means changing that
// index as well.
const UINT kToolBarCommands[] = {ID_HEADER_HTML,
                                 ID_FOOTER_HTML,
                                 ID_PAGE_FORMAT,
                                 ID_NEW_RECORD_RESPONSE_HTML,
                                 ID_BUTTON_TITLES,
                                 0,
                                 ID_FIELD_PROPERTIES,
                                 0,
                                 0};
const res::ToolBarTemplate kToolBar = {16, 15, kToolBarCommands};

// The work sits in the initializer of a static local, so it runs on the first call and later calls
// cost nothing. Both the window's constructor and CreateBar call this, and either may come first.
void RegisterResources() {
    static const bool registered = [] {
        // The part before the line break is the prompt and the part after it is the short name
        // shown on the button. An entry without a break serves as both.
        static const res::StringEntry strings[] = {
            {ID_HEADER_HTML, "Edit Header HTML\nHeader HTML"},
            {ID_FOOTER_HTML, "Edit Footer HTML\nFooter HTML"},
            {ID_PAGE_FORMAT, "Change web page representation format\nPage Format"},
            {ID_NEW_RECORD_RESPONSE_HTML, "New Record Response HTML"},
            {ID_BUTTON_TITLES, "Change the button titles\nButton Titles"},
            {ID_FIELD_PROPERTIES, "Edit field properties\nField Properties"},
        };
        res::RegisterStrings(strings);
        res::RegisterDialogOnce(Editor::IDD, &kForm);
        res::RegisterToolBar(IDR_RECORD_BUILDER_TOOLBAR, &kToolBar);
        return true;
    }();
    (void)registered;
}

// Runs inside the constructor's initializer list, so the dialog template is registered before the
// base class receives its id.
UINT RegisteredForm() {
    RegisterResources();
    return Editor::IDD;
}

CString TextOf(const CWnd& control) {
    CString text;
    control.GetWindowText(text);
    return text;
}

}  // namespace

// ---- The tool bar ------------------------------------------------------------------------

CRecordBuilderToolBar::CRecordBuilderToolBar() = default;

CRecordBuilderToolBar::~CRecordBuilderToolBar() = default;

// Builds the bar in steps and gives FALSE at the first that fails. The push button comes last
// because its place is read from a separator that must exist and have its width by then.
BOOL CRecordBuilderToolBar::CreateBar(CWnd* parent) {
    RegisterResources();
    if (!CreateEx(parent, TBSTYLE_FLAT,
                  WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM | CBRS_TOOLTIPS |
                      CBRS_FLYBY,
                  CRect(0, 0, 0, 0), IDR_RECORD_BUILDER_TOOLBAR))
        return FALSE;
    // Cuts the button text out of the prompt: "Edit Header HTML\nHeader HTML" gives "Header HTML".
    // With no line break Find gives -1, so Mid starts at 0 and the whole string is used.
    if (!nb::LoadBuilderButtons(*this, IDR_RECORD_BUILDER_TOOLBAR, [](UINT command) {
            const CString prompt = res::FindString(command);
            return prompt.Mid(prompt.Find('\n') + 1);
        }))
        return FALSE;
    const int width = IsLargeDialogFont() ? 100 : 80;
    // For a separator the last argument is a width in pixels, not an image index. The item's
    // rectangle, read next, then gives the left and right edges of the push button, while its top
    // and bottom are set by hand to 0 and 22.
    SetButtonInfo(8, ID_BUILD_ACTIONS, TBBS_SEPARATOR, width);
    CRect rect;
    GetItemRect(8, &rect);
    rect.top = 0;
    rect.bottom = 22;
    // The font is a member because a control does not own the font it is given: it has to live as
    // long as the button that draws with it.
    if (!m_font.CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                           "MS Sans Serif"))
        return FALSE;
    // The button carries the command id that the window's message map ties to OnBuildActions.
    if (!m_buildButton.Create(nb::LoadEditingString(nb::IDS_BUILD_ACTIONS),
                              WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, rect, this, ID_BUILD_ACTIONS))
        return FALSE;
    m_buildButton.SetFont(&m_font);
    return TRUE;
}

// ---- The window --------------------------------------------------------------------------

BOOL CRecordBuilderWindow::s_bShowOnActivation = TRUE;

IMPLEMENT_DYNCREATE(CRecordBuilderWindow, CActionWindow)

BEGIN_MESSAGE_MAP(CRecordBuilderWindow, CActionWindow)
ON_WM_SIZE()
ON_WM_PAINT()
ON_MESSAGE(WM_DRAGDROP_DATA, &CRecordBuilderWindow::OnDropData)
ON_MESSAGE(WM_GRIDLIST_DELETE, &CRecordBuilderWindow::OnRowsDeleted)
ON_COMMAND(ID_BUILD_ACTIONS, &CRecordBuilderWindow::OnBuildActions)
ON_UPDATE_COMMAND_UI(ID_EDIT_CLEAR, &CRecordBuilderWindow::OnUpdateEditDelete)
ON_LBN_SELCHANGE(CRecordBuilderWindow::IDC_COLUMNS, &CRecordBuilderWindow::OnSelectionChange)
ON_CBN_SELENDOK(CRecordBuilderWindow::IDC_TYPE, &CRecordBuilderWindow::OnFieldTypeChosen)
ON_EN_CHANGE(CRecordBuilderWindow::IDC_TITLE, &CRecordBuilderWindow::OnTitleChange)
ON_EN_CHANGE(CRecordBuilderWindow::IDC_VALUE, &CRecordBuilderWindow::OnValueChange)
ON_BN_CLICKED(CRecordBuilderWindow::IDC_USER_ENTERS, &CRecordBuilderWindow::OnUserEnters)
ON_BN_CLICKED(CRecordBuilderWindow::IDC_FIXED_VALUE, &CRecordBuilderWindow::OnFixedValue)
ON_BN_CLICKED(CRecordBuilderWindow::IDC_REQUIRED, &CRecordBuilderWindow::OnRequired)
END_MESSAGE_MAP()

CRecordBuilderWindow::CRecordBuilderWindow() : CActionWindow(RegisteredForm()) {}

CRecordBuilderWindow::~CRecordBuilderWindow() = default;

// Binding gives the members their window handles. Messages such as WM_SIZE can come earlier, which
// is why Layout, StoreOptions, ClearOptions and EnableControls test a handle before they touch the
// controls.
void CRecordBuilderWindow::DoDataExchange(CDataExchange* pDX) {
    CActionWindow::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_COLUMNS, m_columns);
    DDX_Control(pDX, IDC_TYPE, m_fieldType);
    DDX_Control(pDX, IDC_REQUIRED, m_required);
    DDX_Control(pDX, IDC_USER_ENTERS, m_userEnters);
    DDX_Control(pDX, IDC_FIXED_VALUE, m_fixedValue);
    DDX_Control(pDX, IDC_TYPE_LABEL, m_typeLabel);
    DDX_Control(pDX, IDC_VALUE, m_value);
    DDX_Control(pDX, IDC_TITLE, m_title);
}

// Null when there is no document or it is of another type, so callers test the result.
CRecordBuilderDocument* CRecordBuilderWindow::GetBuilderDocument() const {
    return dynamic_cast<CRecordBuilderDocument*>(GetEditorDocument());
}

// Points into the document's builder; the caller does not own it. A non-null form also proves that
// GetBuilderDocument is non-null, which SetAction relies on.
CFormInfo* CRecordBuilderWindow::Form() const {
    CRecordBuilderDocument* document = GetBuilderDocument();
    return document != nullptr ? &document->GetForm() : nullptr;
}

// Null before an item is set, and also when the item's specification is not an insert group.
TInsertGroupSpecification* CRecordBuilderWindow::Action() const {
    return m_pActionItem != nullptr
               ? dynamic_cast<TInsertGroupSpecification*>(m_pActionItem->GetSpecification())
               : nullptr;
}

void CRecordBuilderWindow::OnInitialUpdate() {
    CActionWindow::OnInitialUpdate();
    SizeParentFrame(CPoint(350, 250), CPoint(-1, -1), CPoint(400, 280));
    if (CFormInfo* form = Form()) {
        // The list works on the form's own column list through a pointer, not on a copy. Whoever
        // replaces the columns has to refill the list afterwards, as SetAction does.
        m_columns.m_pItemList = &form->GetColumns();
        m_columns.Refill(0);
    }
    m_title.Initialize();
    m_value.Initialize();
    // A stored field holds 127 characters: more beeps and the text stays whole.
    m_title.SetLimitText(nb::kFormTextLimit);
    m_value.SetLimitText(nb::kFormTextLimit);
    // The handle test keeps a second initial update from creating another bar. Layout and the
    // clearing of the options follow only when the bar was created just now.
    if (m_toolBar.GetSafeHwnd() == nullptr && m_toolBar.CreateBar(this)) {
        m_toolBar.SetWindowText(nb::LoadEditingString(nb::IDS_RECORD_BUILDER_TITLE));
        Layout();
        ClearOptions();
        m_columns.PaintFrame();
    }
}

// Places the controls in pixels: the column list takes 35 percent of the width inside the margins
// and the options group takes the rest. With a client width of 400 and the small font, the margin
// is 9 and the list (400 - 18) * 35 / 100 = 133 wide; the group then starts at 9 + 133 + 5 = 147
// and is 400 - 9 - 147 = 244 wide.
void CRecordBuilderWindow::Layout() {
    if (m_columns.GetSafeHwnd() == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    const bool large = IsLargeDialogFont() != FALSE;
    const int margin = large ? 11 : 9;
    const int gap = large ? 6 : 5;
    const int barHeight = 32;
    if (m_toolBar.GetSafeHwnd() != nullptr)
        m_toolBar.MoveWindow(0, 0, client.Width(), barHeight);
    const int top = barHeight + margin;
    const int bottom = client.bottom - margin;
    const int listWidth = (client.Width() - 2 * margin) * 35 / 100;
    CRect rect;
    // PlaceControl hands back the control's new bounds in rect, and the next position is computed
    // from them. The order of the calls therefore matters.
    PlaceControl(IDC_COLUMNS_LABEL, rect, CPoint(margin, top), listWidth, 0);
    const int listTop = rect.bottom + 2;
    PlaceControl(IDC_COLUMNS, rect, CPoint(margin, listTop), listWidth, bottom - listTop);
    const int groupLeft = margin + listWidth + gap;
    const int groupWidth = client.right - margin - groupLeft;
    PlaceControl(IDC_OPTIONS_GROUP, rect, CPoint(groupLeft, top), groupWidth, bottom - top);
    const int inner = groupLeft + margin;
    const int innerWidth = groupWidth - 2 * margin;
    int y = top + (large ? 21 : 17);
    const int rows[] = {IDC_TITLE_LABEL, IDC_TITLE, IDC_USER_ENTERS, IDC_FIXED_VALUE};
    // A row that could not be placed leaves y alone, so the next one moves up into its room.
    for (int id : rows) {
        if (PlaceControl(id, rect, CPoint(inner, y), innerWidth, 0))
            y = rect.bottom + gap;
    }
    CRect label;
    // The label is placed first since the combo box starts where it ends and runs to the inner
    // right edge. With inner 156, innerWidth 226, a gap of 5 and a label ending at 200, the combo
    // box starts at 205 and is 156 + 226 - 200 - 5 = 177 wide.
    PlaceControl(IDC_TYPE_LABEL, label, CPoint(inner, y + 3), 0, 0);
    PlaceControl(IDC_TYPE, rect, CPoint(label.right + gap, y),
                 inner + innerWidth - label.right - gap, 0);
    y = rect.bottom + gap;
    CRect required;
    // The Required box is set from the bottom of the group upwards, ahead of the value edit, which
    // then gets the height left between the type row and the box. The first rectangle is in screen
    // coordinates, but just its height is used.
    if (CWnd* box = GetDlgItem(IDC_REQUIRED)) {
        box->GetWindowRect(&required);
        const int height = required.Height();
        PlaceControl(IDC_REQUIRED, required, CPoint(inner, bottom - margin - height), innerWidth,
                     0);
    }
    PlaceControl(IDC_VALUE, rect, CPoint(inner, y), innerWidth, required.top - gap - y);
    // Passing the current top row keeps the list scrolled where it was; a fresh load passes 0.
    m_columns.Refill(m_columns.GetTopIndex());
    m_columns.PaintFrame();
}

void CRecordBuilderWindow::OnSize(UINT nType, int cx, int cy) {
    CActionWindow::OnSize(nType, cx, cy);
    Layout();
}

// The CPaintDC is needed though nothing is drawn with it: it validates the update region, and
// without that Windows would go on sending WM_PAINT. The frame is redrawn for a drag and drop list
// that has the focus.
void CRecordBuilderWindow::OnPaint() {
    CPaintDC dc(this);
    if (auto* list = dynamic_cast<CDragandDropListBox*>(CWnd::GetFocus()))
        list->PaintFrame();
}

// Ties the window to an action. A new item receives the form's present contents; an existing one
// replaces them. The base class comes first because Action() looks at the item.
void CRecordBuilderWindow::SetAction(CActionItem* pItem, void* pItemList) {
    CActionWindow::SetAction(pItem, pItemList);
    TInsertGroupSpecification* action = Action();
    CFormInfo* form = Form();
    if (action == nullptr || form == nullptr)
        return;
    // A data source chosen before the editor first opened holds for a new action too.
    CRecordBuilderDocument* document = GetBuilderDocument();
    // The definition is a new object, freed on return, and the document keeps a copy. When the
    // action names no source the result is null and the document's own source stays.
    std::unique_ptr<CDSPref> definition(CDSPref::FromSourceSpecification(action));
    if (definition != nullptr)
        document->GetDataSource().CopyFrom(definition.get());
    if (pItem->IsNewItem()) {
        // A new action starts from the form's defaults.
        form->WriteToAction(*action, TRUE, nullptr);
        // Clearing the mark makes the next SetAction with this item read the action, instead of
        // writing the form over it.
        pItem->SetNewItem(FALSE);
        m_bLoaded = TRUE;
        return;
    }
    // m_pCurrent points at one of the columns about to be deleted, so it is dropped first. The
    // refill has to precede ClearOptions, which asks the list for its selected records and must
    // not meet the old ones.
    m_pCurrent = nullptr;
    form->DeleteColumns();
    form->ReadFromAction(*action);
    m_columns.Refill(0);
    ClearOptions();
    m_columns.PaintFrame();
    m_bLoaded = TRUE;
}

// Writes the form into the action and lets the base class save only when the texts fit. On failure
// m_strTooLong keeps what WriteToAction reported.
void CRecordBuilderWindow::SaveAction() {
    TInsertGroupSpecification* action = Action();
    CFormInfo* form = Form();
    if (action == nullptr || form == nullptr)
        return;
    m_strTooLong.Empty();
    if (!form->WriteToAction(*action, FALSE, &m_strTooLong))
        return;  // ValidateInput holds the editor open until the text is shortened
    CActionWindow::SaveAction();
}

// Checks by doing: the form is really written into the action, so a TRUE result also leaves the
// action up to date, which OnBuildActions uses. Without an action or a form there is nothing to
// hold the editor open for, and the answer is TRUE.
BOOL CRecordBuilderWindow::ValidateInput() {
    TInsertGroupSpecification* action = Action();
    CFormInfo* form = Form();
    if (action == nullptr || form == nullptr)
        return TRUE;
    CString tooLong;
    if (form->WriteToAction(*action, FALSE, &tooLong))
        return TRUE;
    CString text;
    text.Format(nb::LoadEditingString(nb::IDS_TEXT_TOO_LONG), static_cast<LPCSTR>(tooLong));
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

// A null name is kept as an empty string.
void CRecordBuilderWindow::SetDataSource(LPCSTR lpszName) {
    CActionWindow::SetDataSource(lpszName);
    m_columns.m_strDataSource = lpszName != nullptr ? lpszName : "";
}

// The first source wins: once the document has a defined one, later calls change nothing.
// OnRowsDeleted makes it undefined again when the last column goes, and a new source can then be
// adopted.
void CRecordBuilderWindow::AdoptDataSource(const CDSPref& definition) {
    CRecordBuilderDocument* document = GetBuilderDocument();
    if (document == nullptr || !document->GetDataSource().IsUndefined())
        return;
    document->GetDataSource().CopyFrom(&definition);
    if (m_pActionItem != nullptr)
        m_pActionItem->ApplyDataSource(&definition);
}

CNRFormColumnInfo* CRecordBuilderWindow::FindColumnByName(const CString& name) const {
    CFormInfo* form = Form();
    return form != nullptr ? form->FindColumn(name) : nullptr;
}

// Gives pointers to the form's own columns, valid until those are deleted. Rows whose record is of
// another type are left out, so the result can be shorter than the list of selected rows.
std::vector<CNRFormColumnInfo*> CRecordBuilderWindow::SelectedColumns() const {
    std::vector<CNRFormColumnInfo*> columns;
    for (int row : m_columns.SelectedIndexes()) {
        if (auto* column = dynamic_cast<CNRFormColumnInfo*>(m_columns.GetItemRecord(row)))
            columns.push_back(column);
    }
    return columns;
}

// ---- Column options ----------------------------------------------------------------------

void CRecordBuilderWindow::OnSelectionChange() {
    // The option controls can stand for just one column. With no row or several selected,
    // ClearOptions drops the current column and leaves the Required box to describe the selection.
    const std::vector<CNRFormColumnInfo*> selected = SelectedColumns();
    if (selected.size() != 1) {
        ClearOptions();
        return;
    }
    // The controls still show the column being left, so they are stored before m_pCurrent moves
    // on; the other way round, its values would land in the newly selected column.
    StoreOptions();
    m_pCurrent = selected.front();
    // A column without a title gets its own name as a start, and this is stored in the column, not
    // merely shown.
    if (m_pCurrent->GetFieldTitle().IsEmpty())
        m_pCurrent->SetFieldTitle(m_pCurrent->GetColumnName());
    // Loading comes before enabling because EnableControls reads the radio buttons and the combo
    // box, which must already show the new column.
    LoadOptions();
    EnableControls();
}

// Copies what the controls show into the current column; with no current column it does nothing.
// Moving to another row and building both call it first.
void CRecordBuilderWindow::StoreOptions() {
    if (m_pCurrent == nullptr || m_title.GetSafeHwnd() == nullptr)
        return;
    nb::ColumnOptionValues values;
    values.fieldTitle = TextOf(m_title);
    // Grey counts as required here, as it does in EnableOptionControls.
    values.required = m_required.GetCheck() != BST_UNCHECKED;
    values.userEntersValue = m_userEnters.GetCheck() == BST_CHECKED;
    values.selected = m_fieldType.GetCurSel();
    values.fixedValueText = TextOf(m_value);
    nb::StoreColumnOptions(*m_pCurrent, values);
}

void CRecordBuilderWindow::LoadOptions() {
    if (m_pCurrent == nullptr)
        return;
    // Setting the text of an edit sends EN_CHANGE just as typing does. The flag keeps
    // OnTitleChange from taking the loaded text for an edit and marking the document modified.
    m_bFilling = TRUE;
    EnableOptionControls(TRUE);
    m_title.SetWindowText(m_pCurrent->GetFieldTitle());
    const BOOL user = m_pCurrent->GetUserEntersValue();
    m_userEnters.SetCheck(user ? BST_CHECKED : BST_UNCHECKED);
    m_fixedValue.SetCheck(user ? BST_UNCHECKED : BST_CHECKED);
    // The flag is a plain switch, not a counter, and ShowColumnOptions ends by clearing it.
    // Filling code placed after that call would have to set it again.
    m_bFilling = FALSE;
    ShowColumnOptions();
}

// Refreshes the controls that depend on how the column gets its value: the label, the combo box
// entries, the fixed value and the Required box. It runs again after each switch between the two
// radio buttons, since the entries then change their meaning.
void CRecordBuilderWindow::ShowColumnOptions() {
    if (m_pCurrent == nullptr)
        return;
    m_bFilling = TRUE;
    const nb::ColumnOptionControls controls = nb::OptionControlsFor(*m_pCurrent, m_bEditable);
    m_typeLabel.SetWindowText(nb::LoadEditingString(controls.labelId));
    m_fieldType.ResetContent();
    // The entries are added in the order of their numeric types, because OnFieldTypeChosen stores
    // the chosen index as the input type or the fixed value kind. Sorting or regrouping them would
    // change what is stored.
    for (UINT id : controls.entries)
        m_fieldType.AddString(nb::LoadEditingString(id));
    m_fieldType.SetCurSel(controls.selected);
    m_value.SetWindowText(controls.fixedValueText);
    m_value.EnableWindow(controls.fixedValueEnabled);
    SetRequiredState(static_cast<int>(controls.required.state), FALSE);
    m_required.EnableWindow(controls.required.enabled);
    if (CRecordBuilderDocument* document = GetBuilderDocument())
        document->SetFieldPropertiesEnabled(controls.fieldPropertiesEnabled);
    m_bFilling = FALSE;
}

// Leaves no current column. m_pCurrent is cleared before the handle test, so that this holds even
// while the controls do not exist yet. The Required box is emptied first and then set for the
// selection by EnableOptionControls.
void CRecordBuilderWindow::ClearOptions() {
    m_pCurrent = nullptr;
    if (m_title.GetSafeHwnd() == nullptr)
        return;
    m_bFilling = TRUE;
    m_title.SetWindowText("");
    m_userEnters.SetCheck(BST_UNCHECKED);
    m_fixedValue.SetCheck(BST_UNCHECKED);
    m_value.SetWindowText("");
    SetRequiredState(BST_UNCHECKED, FALSE);
    m_bFilling = FALSE;
    EnableOptionControls(FALSE);
}

// The style is set before the state because a two-state box cannot hold the grey one.
void CRecordBuilderWindow::SetRequiredState(int state, BOOL threeState) {
    m_required.SetButtonStyle(threeState ? BS_AUTO3STATE : BS_AUTOCHECKBOX, FALSE);
    m_required.SetCheck(state);
}

// Switches the option controls together. Required is missing from the list because it has rules of
// its own: with enable TRUE it is left to the caller, and with FALSE it is made to speak for the
// selected rows.
void CRecordBuilderWindow::EnableOptionControls(BOOL enable) {
    for (UINT id : {IDC_TITLE, IDC_TITLE_LABEL, IDC_USER_ENTERS, IDC_FIXED_VALUE, IDC_TYPE_LABEL,
                    IDC_TYPE, IDC_VALUE}) {
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(enable && m_bEditable);
    }
    if (!enable)
        m_fieldType.SetCurSel(-1);
    if (CRecordBuilderDocument* document = GetBuilderDocument())
        document->SetFieldPropertiesEnabled(enable);
    if (enable)
        return;
    const std::vector<CNRFormColumnInfo*> selected = SelectedColumns();
    if (selected.size() > 1) {
        const nb::RequiredBox box = nb::RequiredBoxForSelection(
            std::vector<const CNRFormColumnInfo*>(selected.begin(), selected.end()));
        // Three states are offered just while the selected columns disagree. A box that starts
        // plain toggles between checked and unchecked and cannot be clicked into grey.
        SetRequiredState(static_cast<int>(box.state), box.state == nb::CheckState::kGrey);
        m_required.EnableWindow(box.enabled && m_bEditable);
        return;
    }
    // At most one row: a two-state box that keeps its state, grey counting as checked.
    SetRequiredState(m_required.GetCheck() != BST_UNCHECKED ? BST_CHECKED : BST_UNCHECKED, FALSE);
    // With no row selected there is nothing to require, so the box is disabled.
    m_required.EnableWindow(!selected.empty() && m_bEditable);
}

// Works from the list selection and from what the controls show, not from the stored column, so
// the controls have to be loaded first.
void CRecordBuilderWindow::EnableControls() {
    if (m_columns.GetSafeHwnd() == nullptr)
        return;
    const std::vector<CNRFormColumnInfo*> selected = SelectedColumns();
    const BOOL single = m_bEditable && selected.size() == 1;
    m_columns.EnableWindow(m_bEditable);
    for (UINT id : {IDC_TITLE_LABEL, IDC_TITLE, IDC_USER_ENTERS, IDC_FIXED_VALUE, IDC_TYPE_LABEL,
                    IDC_TYPE}) {
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(single);
    }
    const BOOL user = m_userEnters.GetCheck() == BST_CHECKED;
    if (selected.size() != 1) {
        // Several rows (or none) have no current column: the Required box speaks for them all.
        m_pCurrent = nullptr;
        m_value.EnableWindow(FALSE);
        EnableOptionControls(FALSE);
        return;
    }
    m_pCurrent = selected.front();
    const int kind = m_fieldType.GetCurSel();
    // The fixed text and the Required box exclude each other: the text is open for a fixed value
    // of a kind up to kFixedSqlStatement, the box for a value the user enters. A column that is
    // not null keeps the box disabled, since the choice is not the user's there.
    m_value.EnableWindow(single && !user && kind <= kFixedSqlStatement);
    m_required.EnableWindow(single && user && kind != 3 && !m_pCurrent->GetNotNull());
}

// ---- Edits -------------------------------------------------------------------------------

void CRecordBuilderWindow::OnTitleChange() {
    // An edit counts when the window is not filling the controls, a column is current and the
    // title has the focus. A text set from code elsewhere can fail the focus test, which is why
    // ReplaceMatch stores the title itself.
    if (m_bFilling || m_pCurrent == nullptr || CWnd::GetFocus() != &m_title)
        return;
    m_pCurrent->SetFieldTitle(TextOf(m_title));
    SetModified();
}

void CRecordBuilderWindow::OnValueChange() {
    if (m_bFilling || m_pCurrent == nullptr || CWnd::GetFocus() != &m_value)
        return;
    m_pCurrent->SetFixedValue(TextOf(m_value));
    SetModified();
}

void CRecordBuilderWindow::OnUserEnters() {
    // A click on the button that is already on is ignored; going on would reset the chosen input
    // type to text.
    if (m_pCurrent == nullptr || m_pCurrent->GetUserEntersValue())
        return;
    m_pCurrent->SetUserEntersValue(TRUE);
    // The column starts again at the text type, because the index of the combo box meant a fixed
    // value kind until now.
    m_pCurrent->SetInputType(nb::kInputText);
    m_userEnters.SetCheck(BST_CHECKED);
    m_fixedValue.SetCheck(BST_UNCHECKED);
    ShowColumnOptions();
    SetModified();
}

void CRecordBuilderWindow::OnFixedValue() {
    if (m_pCurrent == nullptr || !m_pCurrent->GetUserEntersValue())
        return;
    m_pCurrent->SetUserEntersValue(FALSE);
    m_pCurrent->SetFixedValueKind(kFixedValueEntered);
    // Nobody fills in a fixed value, so it cannot be required. OnRequired keeps to the same rule
    // by passing over such columns.
    m_pCurrent->SetRequired(FALSE);
    m_userEnters.SetCheck(BST_UNCHECKED);
    m_fixedValue.SetCheck(BST_CHECKED);
    ShowColumnOptions();
    SetModified();
}

void CRecordBuilderWindow::OnFieldTypeChosen() {
    if (m_pCurrent == nullptr)
        return;
    // Brings the fixed value edit and the Required box in line with the new choice. The branch for
    // values the user enters does not call ShowColumnOptions, so this call is what updates them
    // there.
    EnableControls();
    const int chosen = m_fieldType.GetCurSel();
    if (chosen < 0)
        return;
    // The same index means an input type in one mode and a fixed value kind in the other, so the
    // radio button decides which property receives it.
    if (m_userEnters.GetCheck() == BST_CHECKED) {
        m_pCurrent->SetInputType(static_cast<short>(chosen));
        EditFieldProperties();
        // The type changed whichever way the dialog ended.
        SetModified();
        return;
    }
    m_pCurrent->SetFixedValueKind(static_cast<short>(chosen));
    SetModified();
    ShowColumnOptions();
}

void CRecordBuilderWindow::OnRequired() {
    // A grey box goes to unchecked on the click; then a plain two-state box again.
    const int state = m_required.GetCheck() == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED;
    if (m_pCurrent != nullptr) {
        m_pCurrent->SetRequired(state == BST_CHECKED);
    } else {
        // With several rows selected the click applies to those whose value the user enters. With
        // three selected and one of them fixed, two change.
        for (CNRFormColumnInfo* column : SelectedColumns()) {
            if (column->GetUserEntersValue())
                column->SetRequired(state == BST_CHECKED);
        }
    }
    SetRequiredState(state, FALSE);
    SetModified();
}

// Opens the dialog for the current column's input type and returns its result; the dialog gets
// pointers to the column's own options. It gives FALSE without a current column, without a
// registered dialog or for a type that has no page. The combo box index is read as an input type,
// so this is meant for the mode where the user enters the value.
BOOL CRecordBuilderWindow::EditFieldProperties() {
    if (m_pCurrent == nullptr)
        return FALSE;
    const auto& run = corvane::shell::Dialogs().runFieldProperties;
    if (!run)
        return FALSE;
    switch (m_fieldType.GetCurSel()) {
        case nb::kInputText:
            return run(0, m_pCurrent->GetColumnName(), &m_pCurrent->GetTextOptions(), this);
        // These three types share one value list, so changing between them keeps the entries.
        case nb::kInputPopupMenu:
        case nb::kInputListBox:
        case nb::kInputRadioButtons:
            return run(1, m_pCurrent->GetColumnName(), &m_pCurrent->GetValueList(), this);
        case nb::kInputCheckbox:
            return run(2, m_pCurrent->GetColumnName(), &m_pCurrent->GetCheckboxValues(), this);
        default:
            return FALSE;
    }
}

// ---- Drops and deletion ------------------------------------------------------------------

LRESULT CRecordBuilderWindow::OnDropData(WPARAM, LPARAM lParam) {
    auto* clipboard = reinterpret_cast<TDSInfoClipboard*>(lParam);
    // An ancestor is asked first whether the action may be edited; an answer of 0 refuses the
    // drop.
    if (clipboard == nullptr ||
        SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONEDIT_QUERY, 1, 0) == 0)
        return 0;
    // A drop on the list reaches the list first, as it goes up the window chain.
    CRect list;
    m_columns.GetWindowRect(&list);
    // The drop point is in screen coordinates, as the window rectangle is. A point inside the list
    // was already handled there, and adding the columns here too would add them twice.
    if (!list.PtInRect(CPoint(clipboard->m_nDropX, clipboard->m_nDropY)))
        m_columns.AddDroppedColumns(clipboard);
    OnSelectionChange();
    return 0;
}

// Runs after the list has removed rows. With no row left selected, the options are cleared, so
// that m_pCurrent does not go on pointing at a column that is gone.
LRESULT CRecordBuilderWindow::OnRowsDeleted(WPARAM, LPARAM) {
    SetModified();
    if (m_columns.SelectedIndexes().empty())
        ClearOptions();
    if (m_columns.GetCount() == 0) {
        // Released: the next drop may come from any data source.
        if (m_pActionItem != nullptr)
            m_pActionItem->ApplyDataSource(nullptr);
        m_columns.m_strDataSource.Empty();
        // An undefined source is what lets AdoptDataSource accept the next one. The item, the list
        // and the document are released together so that they agree.
        if (CRecordBuilderDocument* document = GetBuilderDocument())
            document->GetDataSource() = CDSPref();
    }
    return 0;
}

void CRecordBuilderWindow::OnUpdateEditDelete(CCmdUI* pCmdUI) {
    nb::RecordBuilderCommandState state;
    state.listHasFocus = CWnd::GetFocus() == &m_columns;
    state.selectedRows = static_cast<int>(m_columns.SelectedIndexes().size());
    pCmdUI->Enable(nb::IsRecordBuilderCommandEnabled(ID_EDIT_CLEAR, state));
}

// ---- Activation --------------------------------------------------------------------------

void CRecordBuilderWindow::OnActivateView(BOOL bActivate, CView* pActivateView,
                                          CView* pDeactiveView) {
    // Goes straight to CView, so an override in the classes between is not run.
    CView::OnActivateView(bActivate, pActivateView, pDeactiveView);
    CRecordBuilderDocument* document = GetBuilderDocument();
    if (!bActivate) {
        corvane::shell::ShowDataSourceInStatusBar("");
        ShowToolBar(FALSE);
        // The flag is shared by the windows of this class: the one that is left hides its bar and
        // raises the flag, and the next to be activated shows its own and lowers it.
        s_bShowOnActivation = TRUE;
        return;
    }
    if (document != nullptr) {
        const CDSPref& definition = document->GetDataSource();
        // A source without a name is shown by its host.
        const CString name =
            definition.GetName().IsEmpty() ? definition.GetHost() : definition.GetName();
        corvane::shell::ShowDataSourceInStatusBar(name);
        m_columns.m_strDataSource = name;
        if (!definition.IsUndefined())
            m_columns.SetDataSource(&definition);
        document->SetActiveEditor(this);
    }
    if (s_bShowOnActivation) {
        ShowToolBar(TRUE);
        s_bShowOnActivation = FALSE;
    }
}

void CRecordBuilderWindow::ShowToolBar(BOOL show) {
    if (m_toolBar.GetSafeHwnd() == nullptr)
        return;
    m_toolBar.ShowWindow(show ? SW_SHOW : SW_HIDE);
    // Read back from the window instead of copied from the argument: a bar told to show still
    // counts as hidden while a parent window is.
    m_bToolBarVisible = m_toolBar.IsWindowVisible();
}

// ---- Find and replace --------------------------------------------------------------------

BOOL CRecordBuilderWindow::GetFindStart(CActionMatch& match, BOOL bFromTop) {
    // From the top, the search starts at the title of the first column. Otherwise it starts at the
    // selected column and the beginning of the selection in the title edit: with the third row
    // selected and the caret after four characters, at item 2 and position 4. With no row or
    // several selected it starts at item 0.
    if (bFromTop) {
        match.SetLocation(kTitleProperty, 0);
        match.SetRange(0, 0);
        return TRUE;
    }
    const std::vector<int> selected = m_columns.SelectedIndexes();
    int start = 0;
    int end = 0;
    if (m_title.GetSafeHwnd() != nullptr)
        m_title.GetSel(start, end);
    match.SetLocation(kTitleProperty, selected.size() == 1 ? selected.front() : 0);
    match.SetRange(start, 0);
    return TRUE;
}

void CRecordBuilderWindow::ShowMatch(const CActionMatch& match) {
    namespace ed = corvane::editors;
    const ed::PropertyRow* pRow = MatchRow(match);
    const int row = match.GetItem();
    // Tested before the selection is touched, so a match whose row no longer exists leaves the
    // window as it was.
    if (ed::MatchTextControl(*this, pRow) == nullptr || row < 0 || row >= m_columns.GetCount())
        return;
    // The title edit shows the selected column's title: the match's column is selected first.
    m_columns.SetSel(-1, FALSE);
    // Selecting a row from code sends no LBN_SELCHANGE, so OnSelectionChange is called by hand. It
    // loads the title that SelectMatchText then marks.
    m_columns.SetSel(row, TRUE);
    OnSelectionChange();
    ed::SelectMatchText(*this, pRow, match);
}

void CRecordBuilderWindow::ReplaceMatch(const CActionMatch& match, int, LPCSTR lpszText) {
    const std::vector<int> selected = m_columns.SelectedIndexes();
    // The title edit shows the current column alone. Unless the match's column is the single
    // selected one, the replacement would go into another column's title, so it is dropped.
    if (selected.size() != 1 || selected.front() != match.GetItem() || m_pCurrent == nullptr)
        return;
    if (!corvane::editors::ReplaceMatchText(*this, MatchRow(match), lpszText))
        return;
    m_pCurrent->SetFieldTitle(TextOf(m_title));
    SetModified();
}

// ---- Build Actions -----------------------------------------------------------------------

void CRecordBuilderWindow::OnBuildActions() {
    if (!m_bEditable) {
        AfxMessageBox(nb::LoadEditingString(nb::IDS_READ_ONLY_BUILD), MB_OK | MB_ICONSTOP);
        return;
    }
    CRecordBuilderDocument* document = GetBuilderDocument();
    TInsertGroupSpecification* action = Action();
    if (document == nullptr || action == nullptr || m_pActionItem == nullptr)
        return;
    // The order carries the data forward: the controls go into the column, ValidateInput writes
    // the form into the action, the item's editors save, and the pages are then read back from the
    // action into the form that the build uses.
    StoreOptions();
    if (!ValidateInput())
        return;
    m_pActionItem->SaveEditors();
    document->GetForm().ReadPagesFromAction(*action);
    CUserMessage message;
    if (!document->CanBuildActions(message)) {
        ShowAnyUserMessage(message);
        return;
    }
    // The item can be shown in two trees. Its main editor belongs to the first and another editor
    // to the second, and the group is replaced in the matching one.
    const BOOL mainEditor = m_pActionItem->GetFrameEditor() == this;
    // Generated first, so that a refused build leaves the group as it was; the group's names
    // are free for the new one, which replaces it.
    std::unique_ptr<CBuiltActionList> built(document->BuildReplacingGroup(
        m_pActionItem->GetTree(mainEditor ? 1 : 2), m_pActionItem->GetTreeEntry(mainEditor ? 1 : 2),
        [document, &message] {
            CBuiltActionList* list = document->BuildActions(message);
            if (list == nullptr)
                ShowAnyUserMessage(message);
            return list;
        }));
    // Nothing has been removed from the group yet, so returning here leaves it intact.
    if (built == nullptr)
        return;
    if (IsClassFileAction() && mainEditor) {
        if (auto* classFile = dynamic_cast<corvane::shell::CClassFileMethods*>(GetOwnerDocument()))
            classFile->SelectMethod(m_pActionItem->GetMethodName());
    }
    // The tree that shows the item: the first for its main editor, else the second.
    if (CActionTreeCtrl* tree = m_pActionItem->GetTree(mainEditor ? 1 : 2))
        SetTreeCtrl(tree);
    // A copy of the name, used both for clearing the old group and for filling the new one.
    const CString group = m_pActionItem->GetName();
    if (!document->ClearBuilderGroup(group)) {
        // The smart pointer frees the list object; its elements are deleted by hand here, as they
        // are after the group has been filled.
        while (!built->IsEmpty())
            delete built->RemoveHead();
        return;
    }
    document->FillBuilderGroup(*built, group);
    while (!built->IsEmpty())
        delete built->RemoveHead();
}
