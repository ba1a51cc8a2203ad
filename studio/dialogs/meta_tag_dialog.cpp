/*
 * Lets the user compose a meta tag by picking a category and filling in that category's controls,
 * then leaves the finished text in m_strMetaTag. The categories' controls overlap in one template,
 * and the category's list index decides which group is visible, when Insert is enabled and what
 * the tag builder receives. OnInitDialog fills the lists, partly from the action items in
 * m_pActionItems, and sets the defaults before the first layout. After that OnCommand keeps
 * layout, format samples and Insert button in step with the user's input. OnOK gathers the
 * controls into one MetaTagChoice and passes it to BuildMetaTag.
 */
#include "studio/dialogs/meta_tag_dialog.h"

#include <ctime>
#include <initializer_list>
#include <vector>

#include "model/assign_action.h"
#include "platform/afx/ddx.h"
#include "platform/core/resources.h"
#include "platform/win32/edit_control.h"
#include "platform/win32/list_box_control.h"
#include "studio/editors/action_item.h"
#include "studio/editors/core/action_tree_model.h"
#include "studio/services/zelta_document.h"

namespace dlg = corvane::dialogs;
namespace res = corvane::res;
using V = CVariablesWindow;
namespace ed = corvane::editors;

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kRadio = kTab | BS_AUTORADIOBUTTON;
constexpr DWORD kGroupBox = kChild | BS_GROUPBOX;
constexpr DWORD kEdit = kTab | WS_BORDER | ES_AUTOHSCROLL;
// Neither combo box style has CBS_SORT, so entries keep the order in which they are added. The
// category and format boxes rely on this, because their selected index is used as a value.
constexpr DWORD kDropList = kTab | WS_VSCROLL | CBS_DROPDOWNLIST;
constexpr DWORD kDropDown = kTab | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;

// Controls of different categories occupy the same place: the argument name and the variable box
// both start at 45, 31. WS_GROUP on the first radio button of each set keeps the sets independent,
// so choosing "Array of values" does not clear "Either". An item's position here also sets its tab
// order.
const res::DialogItemTemplate kItems[] = {
    {"STATIC", static_cast<UINT>(IDC_STATIC), "&Category:", 7, 9, 36, 8, kChild, 0},
    {"COMBOBOX", V::IDC_CATEGORY, "", 45, 7, 100, 80, kDropList, 0},
    {"STATIC", V::IDC_RULE, "", 7, 25, 191, 1, kChild | SS_ETCHEDHORZ, 0},
    {"STATIC", V::IDC_NAME_LABEL, "&Name:", 7, 33, 36, 8, kChild, 0},
    {"EDIT", V::IDC_ARG_NAME, "", 45, 31, 153, 12, kEdit, 0},
    {"BUTTON", V::IDC_VALUE_TYPE, "Value type", 7, 50, 90, 45, kGroupBox, 0},
    {"BUTTON", V::IDC_SINGLE, "&Single value", 13, 62, 80, 10, kRadio | WS_GROUP, 0},
    {"BUTTON", V::IDC_ARRAY, "&Array of values", 13, 76, 80, 10, kRadio, 0},
    {"BUTTON", V::IDC_ARG_TYPE, "Argument Type", 105, 50, 93, 58, kGroupBox, 0},
    {"BUTTON", V::IDC_EITHER, "&Either", 111, 62, 80, 10, kRadio | WS_GROUP, 0},
    {"BUTTON", V::IDC_FORM_FIELD, "&Form field", 111, 76, 80, 10, kRadio, 0},
    {"BUTTON", V::IDC_URL_ARG, "&URL argument", 111, 90, 80, 10, kRadio, 0},
    {"COMBOBOX", V::IDC_VARIABLE, "", 45, 31, 153, 80, kDropDown, 0},
    {"STATIC", V::IDC_SCOPE_LABEL, "&Scope:", 7, 51, 36, 8, kChild, 0},
    {"COMBOBOX", V::IDC_SCOPE, "", 45, 49, 100, 80, kDropDown, 0},
    {"BUTTON", V::IDC_ARRAY_ELEMENT, "&Array Element", 45, 68, 80, 10, kTab | BS_AUTOCHECKBOX, 0},
    {"STATIC", V::IDC_ROW_LABEL, "&Row:", 45, 85, 30, 8, kChild, 0},
    {"EDIT", V::IDC_ROW, "", 77, 83, 30, 12, kEdit | WS_DISABLED, 0},
    {"STATIC", V::IDC_COLUMN_LABEL, "&Column:", 115, 85, 30, 8, kChild, 0},
    {"EDIT", V::IDC_COLUMN, "", 147, 83, 30, 12, kEdit | WS_DISABLED, 0},
    {"BUTTON", V::IDC_TIME_GROUP, "", 7, 29, 191, 50, kGroupBox, 0},
    {"BUTTON", V::IDC_DATE, "Current &date", 13, 39, 120, 10, kRadio | WS_GROUP, 0},
    {"BUTTON", V::IDC_TIME, "Current &time", 13, 51, 120, 10, kRadio, 0},
    {"BUTTON", V::IDC_TIMESTAMP, "Current timestam&p", 13, 63, 120, 10, kRadio, 0},
    {"STATIC", V::IDC_FORMAT_LABEL, "&Format:", 7, 87, 36, 8, kChild, 0},
    {"COMBOBOX", V::IDC_FORMAT, "", 45, 85, 153, 100, kDropDown, 0},
    {"STATIC", V::IDC_PARAMETER_LABEL, "&Parameter:", 7, 31, 40, 8, kChild, 0},
    {"LISTBOX", V::IDC_PARAMETERS, "", 49, 31, 149, 110,
     kTab | WS_BORDER | WS_VSCROLL | LBS_SORT | LBS_NOTIFY, 0},
    {"STATIC", V::IDC_ACTION_LABEL, "&Action:", 7, 33, 46, 8, kChild, 0},
    {"COMBOBOX", V::IDC_ACTION, "", 55, 31, 143, 80, kDropList, 0},
    {"STATIC", V::IDC_ITEM_LABEL, "&Item Number:", 7, 51, 46, 8, kChild, 0},
    {"EDIT", V::IDC_ITEM, "", 55, 49, 30, 12, kEdit, 0},
    {"STATIC", V::IDC_NOTE,
     "Only items from the first row of action results are available with this meta tag. Use "
     "the resultSet variable to access items from other rows.",
     7, 70, 191, 36, kChild, 0},
    {"BUTTON", IDOK, "&Insert", 94, 152, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", IDCANCEL, "&Cancel", 148, 152, 50, 14, kTab, 0},
};
const res::DialogTemplate kTemplate = {
    0, 0, 205, 173, kDialogStyle, 0, "Insert Meta Tag", "MS Sans Serif", 8, kItems};

// The order must match the dlg::kMeta... category values and kGroups, since the selected index is
// compared with the former and indexes the latter.
constexpr const char* kCategories[] = {"Form Field or URL Argument", "Variable",
                                       "Current Date or Time", "Request Parameter",
                                       "Action Result Item"};
// "Default" has to stay first: OnInitDialog selects entry 0 and inserts further scopes right
// behind it. The box is editable, so another scope can also be typed.
constexpr const char* kScopes[] = {"Default",     "Request", "User",  "Cookie",
                                   "Application", "Domain",  "System"};

// The controls of each category, in the order of the categories.
const std::vector<UINT> kGroups[] = {
    {V::IDC_NAME_LABEL, V::IDC_ARG_NAME, V::IDC_VALUE_TYPE, V::IDC_SINGLE, V::IDC_ARRAY,
     V::IDC_ARG_TYPE, V::IDC_EITHER, V::IDC_FORM_FIELD, V::IDC_URL_ARG},
    {V::IDC_NAME_LABEL, V::IDC_VARIABLE, V::IDC_SCOPE_LABEL, V::IDC_SCOPE, V::IDC_ARRAY_ELEMENT,
     V::IDC_ROW_LABEL, V::IDC_ROW, V::IDC_COLUMN_LABEL, V::IDC_COLUMN},
    {V::IDC_TIME_GROUP, V::IDC_DATE, V::IDC_TIME, V::IDC_TIMESTAMP, V::IDC_FORMAT_LABEL,
     V::IDC_FORMAT},
    {V::IDC_PARAMETER_LABEL, V::IDC_PARAMETERS},
    {V::IDC_ACTION_LABEL, V::IDC_ACTION, V::IDC_ITEM_LABEL, V::IDC_ITEM, V::IDC_NOTE},
};

// The action types whose results an ACTIONRESULT tag can read.
bool HasResults(int type) {
    return type == ed::kActionSearch || type == ed::kActionDirectDBMS || type == ed::kActionMail ||
           type == ed::kActionScript || type == ed::kActionExternal;
}

// Returns what the box shows, so text typed into an editable box is returned as well as a picked
// entry.
CString ComboText(const CComboBox& combo) {
    CString text;
    combo.GetWindowText(text);
    return text;
}

}  // namespace

CVariablesWindow::CVariablesWindow(CWnd* parent)
    : CDialog(res::RegisterDialogOnce(IDD, &kTemplate), parent) {}

CVariablesWindow::~CVariablesWindow() = default;

// Only attaches the control members; no values are exchanged here. The row, column, radio and
// check box controls have no member and are reached by id.
void CVariablesWindow::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CATEGORY, m_category);
    DDX_Control(pDX, IDC_ARG_NAME, m_argumentName);
    DDX_Control(pDX, IDC_VARIABLE, m_variable);
    DDX_Control(pDX, IDC_SCOPE, m_scope);
    DDX_Control(pDX, IDC_FORMAT, m_format);
    DDX_Control(pDX, IDC_PARAMETERS, m_parameters);
    DDX_Control(pDX, IDC_ACTION, m_action);
    DDX_Control(pDX, IDC_ITEM, m_item);
}

BOOL CVariablesWindow::Checked(UINT id) const {
    return IsDlgButtonChecked(id) == BST_CHECKED;
}

// Order matters here: the base call attaches the controls, the lists are filled next, then the
// defaults are selected, and the layout and the Insert button come last because they read those
// selections.
BOOL CVariablesWindow::OnInitDialog() {
    CDialog::OnInitDialog();
    for (const char* category : kCategories)
        m_category.AddString(category);
    for (const char* scope : kScopes)
        m_scope.AddString(scope);
    m_format.AddString(dlg::kDefaultEntry);
    // A sample time set beforehand is kept. Otherwise the time is taken once, so the format
    // samples show the same moment even when the user switches between date, time and timestamp.
    if (m_sampleTime == 0)
        m_sampleTime = std::time(nullptr);

    FillNameList();
    for (const dlg::RequestParameter& parameter : dlg::RequestParameters()) {
        // The list box sorts, so an entry's index says nothing about its place in the parameter
        // table. The body pointer therefore travels as item data, and ReadChoice gets it back from
        // there. The text is not copied, so it must outlive the dialog.
        const int entry = m_parameters.AddString(parameter.display);
        m_parameters.SetItemDataPtr(entry, const_cast<char*>(parameter.body));
    }
    // Without action items the action list stays empty, and ShowCategoryControls then keeps the
    // action and item boxes disabled.
    if (m_pActionItems != nullptr) {
        m_action.ResetContent();
        for (POSITION pos = m_pActionItems->GetHeadPosition(); pos != nullptr;) {
            // GetNext returns the current item and moves pos on. The cast is unchecked, so the
            // list must hold CActionItem pointers.
            const auto* item = static_cast<const CActionItem*>(m_pActionItems->GetNext(pos));
            if (item != nullptr && HasResults(item->GetActionType()))
                m_action.AddString(item->GetName());
        }
        // The first item's document stands for the whole list. For a ZCF document the scopes
        // become Default, Method, Instance, Request and so on.
        if (!m_pActionItems->IsEmpty()) {
            const auto* first = static_cast<const CActionItem*>(m_pActionItems->GetHead());
            CZeltaActionDocument* document =
                first != nullptr ? first->GetActionDocument() : nullptr;
            if (document != nullptr && document->IsZcfDocument()) {
                m_scope.InsertString(1, "Method");
                m_scope.InsertString(2, "Instance");
            }
        }
    }
    // Selecting or checking from code sends no change notification to OnCommand, so the dependent
    // updates are called explicitly below.
    m_category.SetCurSel(0);
    CheckRadioButton(IDC_SINGLE, IDC_ARRAY, IDC_SINGLE);
    CheckRadioButton(IDC_EITHER, IDC_URL_ARG, IDC_EITHER);
    m_scope.SetCurSel(0);
    CheckRadioButton(IDC_DATE, IDC_TIMESTAMP, IDC_DATE);
    // Needs the date radio button checked first, because it reads the buttons to decide which
    // patterns to list.
    FillFormatList();
    m_parameters.SetCurSel(0);
    m_action.SetCurSel(0);
    ShowCategoryControls();
    UpdateInsertButton();
    return TRUE;
}

// Offers the names set by the assign actions. ResetContent also drops the result set entry, which
// ShowCategoryControls adds back, so that method has to run after this one.
void CVariablesWindow::FillNameList() {
    m_variable.ResetContent();
    std::vector<TAssignSpecification*> assigns;
    if (m_pActionItems != nullptr) {
        for (POSITION pos = m_pActionItems->GetHeadPosition(); pos != nullptr;) {
            const auto* item = static_cast<const CActionItem*>(m_pActionItems->GetNext(pos));
            // The cast gives null for a specification of another class, so the vector can contain
            // null entries.
            if (item != nullptr && item->GetActionType() == ed::kActionAssign)
                assigns.push_back(dynamic_cast<TAssignSpecification*>(item->GetSpecification()));
        }
    }
    const std::vector<CString> names = dlg::CollectAssignedNames(assigns);
    // The limit covers the collected names only; the result set entry comes on top of it.
    for (size_t i = 0; i < names.size() && i < dlg::kMaxAssignedNames; ++i)
        m_variable.AddString(names[i]);
}

// Hides and disables the other categories' controls first and only then shows the chosen ones. The
// name label belongs to both the argument and the variable group, so with the reverse order,
// choosing "Variable" would show it and then hide it again with the argument group.
void CVariablesWindow::ShowCategoryControls() {
    int category = m_category.GetCurSel();
    // With nothing selected GetCurSel gives -1, which must not index kGroups; the argument
    // category is used instead.
    if (category < 0 || category > dlg::kMetaResult)
        category = dlg::kMetaArgument;
    for (int other = 0; other <= dlg::kMetaResult; ++other) {
        if (other == category)
            continue;
        for (UINT id : kGroups[other]) {
            GetDlgItem(id)->ShowWindow(SW_HIDE);
            // Hiding is not enough, since the keyboard shortcut of a hidden but enabled control
            // still works. Alt+A, for one, is shared by "Array of values", "Array Element" and
            // "Action".
            GetDlgItem(id)->EnableWindow(FALSE);
        }
    }
    for (UINT id : kGroups[category]) {
        GetDlgItem(id)->ShowWindow(SW_SHOW);
        GetDlgItem(id)->EnableWindow(TRUE);
    }
    // The variable list always ends up offering, and showing, the result set.
    int found = -1;
    for (int i = 0; i < m_variable.GetCount() && found < 0; ++i) {
        CString entry;
        m_variable.GetLBText(i, entry);
        if (entry.CompareNoCase(dlg::kResultSetName) == 0)
            found = i;
    }
    if (found < 0)
        m_variable.AddString(dlg::kResultSetName);
    // This runs on each category change, so a variable picked or typed earlier is replaced by the
    // result set. Only an entry's first nine characters are compared here, unlike the whole-name
    // search above, and the first match is selected.
    for (int i = 0; i < m_variable.GetCount(); ++i) {
        CString entry;
        m_variable.GetLBText(i, entry);
        if (entry.Left(9).CompareNoCase(dlg::kResultSetName) == 0) {
            m_variable.SetCurSel(i);
            break;
        }
    }
    // The loop above enabled the whole group, so the finer conditions come after it: row and
    // column need the array element box ticked, and action and item need at least one listed
    // action.
    const BOOL element = Checked(IDC_ARRAY_ELEMENT);
    const BOOL variables = category == dlg::kMetaVariable;
    for (UINT id : {IDC_ROW, IDC_COLUMN})
        GetDlgItem(id)->EnableWindow(variables && element);
    const BOOL actions = category == dlg::kMetaResult && m_action.GetCount() > 0;
    m_action.EnableWindow(actions);
    m_item.EnableWindow(actions);
}

// Enables Insert once the current category has its required input. Date and request always have a
// usable default; with no category selected the button is off.
void CVariablesWindow::UpdateInsertButton() {
    BOOL enable = FALSE;
    switch (m_category.GetCurSel()) {
        case dlg::kMetaArgument:
            enable = m_argumentName.GetWindowTextLength() > 0;
            break;
        case dlg::kMetaVariable:
            // Both tests are needed. While a selection change is being reported the edit part may
            // still hold the old text, and a typed name need not be a list entry.
            enable = m_variable.GetCurSel() >= 0 || m_variable.GetWindowTextLength() > 0;
            break;
        case dlg::kMetaDateTime:
        case dlg::kMetaRequest:
            enable = TRUE;
            break;
        case dlg::kMetaResult:
            // The item box is disabled when no action is listed, so it stays empty and Insert
            // stays off for this category.
            enable = m_item.GetWindowTextLength() > 0;
            break;
        default:
            break;
    }
    GetDlgItem(IDOK)->EnableWindow(enable);
}

// Rebuilds the samples for the checked kind of time and selects the first. A format typed before
// is lost, as it belonged to the previous kind.
void CVariablesWindow::FillFormatList() {
    const dlg::MetaTagTimeKind kind = Checked(IDC_DATE)   ? dlg::kMetaDate
                                      : Checked(IDC_TIME) ? dlg::kMetaTime
                                                          : dlg::kMetaTimestamp;
    m_format.ResetContent();
    const auto report = [this](LPCSTR message) { MessageBox(message, nullptr, MB_OK); };
    for (const CString& entry :
         dlg::MetaTagFormatEntries(dlg::MetaTagPatterns(kind), m_sampleTime, report))
        m_format.AddString(entry);
    m_format.SetCurSel(0);
}

// Reads the controls of all categories, hidden ones included, and leaves it to BuildMetaTag to use
// those that choice.category calls for. A URL argument has no flag of its own: it is the case
// where either and formField are both false.
dlg::MetaTagChoice CVariablesWindow::ReadChoice() const {
    dlg::MetaTagChoice choice;
    choice.category = m_category.GetCurSel();
    choice.either = Checked(IDC_EITHER);
    choice.formField = Checked(IDC_FORM_FIELD);
    choice.arrayOfValues = Checked(IDC_ARRAY);
    m_argumentName.GetWindowText(choice.argumentName);
    choice.variable = ComboText(m_variable);
    choice.arrayElement = Checked(IDC_ARRAY_ELEMENT);
    GetDlgItemText(IDC_ROW, choice.row);
    GetDlgItemText(IDC_COLUMN, choice.column);
    choice.scope = ComboText(m_scope);
    choice.timeKind = Checked(IDC_DATE)   ? dlg::kMetaDate
                      : Checked(IDC_TIME) ? dlg::kMetaTime
                                          : dlg::kMetaTimestamp;
    // The index and the text go together: the index identifies a listed sample, while the text
    // carries a format the user typed.
    choice.formatEntry = m_format.GetCurSel();
    choice.typedFormat = ComboText(m_format);
    const int parameter = m_parameters.GetCurSel();
    // Without a selection parameterBody keeps its initial value, as there is no item data to read.
    if (parameter >= 0)
        choice.parameterBody = static_cast<const char*>(m_parameters.GetItemDataPtr(parameter));
    choice.action = ComboText(m_action);
    m_item.GetWindowText(choice.itemNumber);
    return choice;
}

// Handles the notifications that change the dialog's state and passes the rest to the base class,
// which turns the Insert and Cancel buttons into OnOK and OnCancel.
BOOL CVariablesWindow::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == IDC_CATEGORY && code == CBN_SELCHANGE) {
        ShowCategoryControls();
        UpdateInsertButton();
        return TRUE;
    }
    if (((id == IDC_ARG_NAME || id == IDC_ITEM) && code == EN_CHANGE) ||
        (id == IDC_VARIABLE && (code == CBN_SELCHANGE || code == CBN_EDITCHANGE))) {
        UpdateInsertButton();
        return TRUE;
    }
    // No category test is needed, because the check box can be clicked only while the variable
    // group is shown.
    if (id == IDC_ARRAY_ELEMENT && code == BN_CLICKED) {
        const BOOL element = Checked(IDC_ARRAY_ELEMENT);
        GetDlgItem(IDC_ROW)->EnableWindow(element);
        GetDlgItem(IDC_COLUMN)->EnableWindow(element);
        return TRUE;
    }
    if ((id == IDC_DATE || id == IDC_TIME || id == IDC_TIMESTAMP) && code == BN_CLICKED) {
        FillFormatList();
        return TRUE;
    }
    // A double click inserts the parameter at once. This can skip the Insert button's state
    // because that button is always enabled in the request category. The list box needs LBS_NOTIFY
    // to send this code.
    if (id == IDC_PARAMETERS && code == LBN_DBLCLK) {
        OnOK();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CVariablesWindow::OnOK() {
    // The tag must be built while the controls still exist; once DoModal has returned, only the
    // string is left. Cancel does not come through here and leaves m_strMetaTag unchanged.
    m_strMetaTag = dlg::BuildMetaTag(ReadChoice());
    CDialog::OnOK();
}

namespace corvane::dialogs {

// Creates the dialog without a parent window and hands ownership to the caller. No window exists
// until the dialog is run.
std::unique_ptr<corvane::controls::IMetaTagDialog> CreateMetaTagDialog() {
    return std::make_unique<CVariablesWindow>(nullptr);
}

}  // namespace corvane::dialogs
