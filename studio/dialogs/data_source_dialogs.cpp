/*
 * Lets the user choose a development data source with its deployment settings, log in to a data
 * source, and enter the text of a custom column, each in a modal dialog. The selection dialog
 * works on its own copy, m_working: a list choice fills it through the data source view, OK adds
 * the deployment entries, and ChooseDataSource hands it to the caller only after that. Which
 * controls are enabled is worked out afresh from the check boxes and the type text rather than
 * tracked. The login dialog closes with OK only once a connection has succeeded.
 * RegisterDataSourceDialogs installs all three and must run before they are asked for.
 */
#include "studio/dialogs/data_source_dialogs.h"

#include <iterator>
#include <memory>
#include <vector>

#include "model/source_specification.h"
#include "platform/afx/afx_message_box.h"
#include "platform/afx/ddx.h"
#include "platform/core/resources.h"
#include "platform/win32/edit_control.h"
#include "platform/win32/gdi.h"
#include "platform/win32/image_lists.h"
#include "platform/win32/list_box_control.h"
#include "platform/win32/resources.h"
#include "studio/controls/control_messages.h"
#include "studio/controls/grids/grid_list_host.h"
#include "studio/dialogs/core/data_source_rules.h"
#include "studio/dialogs/core/property_rules.h"
#include "studio/dialogs/page_templates.h"
#include "studio/services/data_source_dialogs.h"
#include "studio/services/main_frame_services.h"
#include "studio/services/shell_dialogs.h"
#include "studio/services/workspace_accessors.h"
#include "studio/services/workspace_window.h"
#include "studio/workspace/core/data_source_catalog.h"
#include "studio/workspace/core/data_source_services.h"
#include "studio/workspace/data_source_view.h"
#include "studio/workspace/resource_text.h"

namespace dlg = corvane::dialogs;
namespace res = corvane::res;
namespace sh = corvane::shell;

namespace {

constexpr DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
constexpr DWORD kGroupStyle = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;
constexpr DWORD kRadioStyle = kTab | BS_AUTORADIOBUTTON;
// Applies to the four edits and the type box. It bounds what the user can type; a longer stored
// value set by the program is not cut by it.
constexpr int kFieldLimit = 255;
constexpr UINT kConnectingTextId = 63955;
constexpr UINT kConnectFailedTextId = 61311;
// Used when the resource has no text. The single %s takes the login dialog's caption, so a changed
// text must keep exactly one string argument.
constexpr const char kConnectFailedText[] =
    "Couldn't connect to the data source \"%s\". Check the user name and password or the data "
    "source configuration.";

using Dlg = CDataSourceDlg;

// WS_GROUP on "Use data source default" starts the radio group and WS_GROUP on "Same as
// development" ends it, so the two radio buttons switch each other and nothing else. Moving an
// item between them, or dropping either flag, changes that group.
const res::DialogItemTemplate kSelectionItems[] = {
    {"BUTTON", Dlg::IDC_SET_DEVELOPMENT, "Set &development data source", 7, 7, 150, 10,
     dlg::kCheckBoxStyle, 0},
    {"BUTTON", Dlg::IDC_DEVELOPMENT_GROUP, "", 7, 20, 150, 162, kGroupStyle, 0},
    {"STATIC", Dlg::IDC_LIST_LABEL, "De&velopment data source:", 14, 31, 136, 8, dlg::kLabelStyle,
     0},
    {"LISTBOX", Dlg::IDC_LIST, "", 14, 42, 136, 134,
     kTab | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_SORT | LBS_OWNERDRAWVARIABLE |
         LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT,
     0},
    {"BUTTON", Dlg::IDC_SET_DEPLOYMENT, "Set deplo&yment data source", 164, 7, 150, 10,
     dlg::kCheckBoxStyle, 0},
    {"BUTTON", static_cast<UINT>(IDC_STATIC), "", 164, 20, 160, 162, kGroupStyle, 0},
    {"BUTTON", Dlg::IDC_USE_DEFAULT, "&Use data source default", 171, 31, 145, 10,
     kRadioStyle | WS_GROUP, 0},
    {"BUTTON", Dlg::IDC_SPECIFY, "&Specify", 171, 45, 145, 10, kRadioStyle, 0},
    {"BUTTON", Dlg::IDC_SAME, "Same &as development", 183, 59, 133, 10,
     dlg::kCheckBoxStyle | WS_GROUP, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "&Type:", 183, 77, 40, 8, dlg::kLabelStyle, 0},
    {"COMBOBOX", Dlg::IDC_TYPE, "", 226, 75, 91, 60,
     kTab | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_SORT, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "Na&me:", 183, 95, 40, 8, dlg::kLabelStyle, 0},
    {"EDIT", Dlg::IDC_NAME, "", 226, 93, 91, 12, dlg::kLineStyle, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "Data&base:", 183, 113, 40, 8, dlg::kLabelStyle, 0},
    {"EDIT", Dlg::IDC_DATABASE, "", 226, 111, 91, 12, dlg::kLineStyle, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "User&name:", 183, 131, 40, 8, dlg::kLabelStyle, 0},
    {"EDIT", Dlg::IDC_USER, "", 226, 129, 91, 12, dlg::kLineStyle, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "&Password:", 183, 149, 40, 8, dlg::kLabelStyle, 0},
    {"EDIT", Dlg::IDC_PASSWORD, "", 226, 147, 91, 12, dlg::kLineStyle | ES_PASSWORD, 0},
    {"BUTTON", IDOK, "&OK", 220, 188, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", IDCANCEL, "&Cancel", 274, 188, 50, 14, kTab, 0},
};
const res::DialogTemplate kSelectionTemplate = {
    0, 0, 331, 209, kDialogStyle, 0, "Data Source Selection", nullptr, 0, kSelectionItems};

using Login = CDataSourceLoginDlg;
const res::DialogItemTemplate kLoginItems[] = {
    {"STATIC", static_cast<UINT>(IDC_STATIC), "Connect as:", 7, 7, 150, 8, dlg::kLabelStyle, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "&Username:", 7, 23, 50, 8, dlg::kLabelStyle, 0},
    {"EDIT", Login::IDC_USER, "", 60, 21, 110, 12, dlg::kLineStyle, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "&Password:", 7, 41, 50, 8, dlg::kLabelStyle, 0},
    {"EDIT", Login::IDC_PASSWORD, "", 60, 39, 110, 12, dlg::kLineStyle | ES_PASSWORD, 0},
    {"BUTTON", Login::IDC_REMEMBER, "&Remember username and password", 7, 57, 163, 10,
     dlg::kCheckBoxStyle, 0},
    {"BUTTON", IDOK, "OK", 177, 7, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", IDCANCEL, "Cancel", 177, 25, 50, 14, kTab, 0},
};
// The title "Dialog" shows only when no caption is given; otherwise OnInitDialog replaces it.
const res::DialogTemplate kLoginTemplate = {0, 0,        234,     75, kDialogStyle,
                                            0, "Dialog", nullptr, 0,  kLoginItems};

const res::DialogItemTemplate kCustomColumnItems[] = {
    {"STATIC", static_cast<UINT>(IDC_STATIC), "Custom Column &Text:", 7, 7, 200, 8,
     dlg::kLabelStyle, 0},
    {"EDIT", CCustomColumnTextDlg::IDC_TEXT, "", 7, 18, 200, 50, dlg::kMultiLineStyle, 0},
    {"BUTTON", IDOK, "&OK", 214, 7, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", IDCANCEL, "&Cancel", 214, 25, 50, 14, kTab, 0},
};
const res::DialogTemplate kCustomColumnTemplate = {
    0, 0, 271, 75, kDialogStyle, 0, "Custom Column Entry", nullptr, 0, kCustomColumnItems};

// Gives null when there is no such view or it is of another class, so callers have to test the
// result before using it.
CDataSourceView* DataSourceView() {
    return dynamic_cast<CDataSourceView*>(sh::GetWorkspaceView(sh::kWorkspaceDataSourceView));
}

// Does nothing without a main frame, so the login also works when there is no status bar to write
// to.
void SetStatus(LPCSTR text) {
    if (sh::CMainFrameServices* frame = sh::MainFrameServices())
        frame->SetStatusText(text, 0);
}

}  // namespace

// --- Data Source Selection ---------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDataSourceDlg, CDialog)
ON_LBN_SELCHANGE(CDataSourceDlg::IDC_LIST, &CDataSourceDlg::OnListSelected)
ON_LBN_DBLCLK(CDataSourceDlg::IDC_LIST, &CDataSourceDlg::OnListDoubleClicked)
ON_BN_CLICKED(CDataSourceDlg::IDC_SET_DEVELOPMENT, &CDataSourceDlg::OnDevelopmentClicked)
ON_BN_CLICKED(CDataSourceDlg::IDC_SET_DEPLOYMENT, &CDataSourceDlg::OnDeploymentClicked)
ON_BN_CLICKED(CDataSourceDlg::IDC_USE_DEFAULT, &CDataSourceDlg::OnUseDefaultClicked)
ON_BN_CLICKED(CDataSourceDlg::IDC_SPECIFY, &CDataSourceDlg::OnStateClicked)
ON_BN_CLICKED(CDataSourceDlg::IDC_SAME, &CDataSourceDlg::OnStateClicked)
ON_CBN_EDITCHANGE(CDataSourceDlg::IDC_TYPE, &CDataSourceDlg::OnTypeEdited)
ON_CBN_SELCHANGE(CDataSourceDlg::IDC_TYPE, &CDataSourceDlg::OnTypeSelected)
ON_MESSAGE(WM_ACTIONEDIT_QUERY, &CDataSourceDlg::OnEditQuery)
END_MESSAGE_MAP()

CDataSourceDlg::CDataSourceDlg(int mode, CWnd* parent)
    : CDialog(IDD_DATA_SOURCE_SELECTION, parent), m_nMode(mode) {
    res::RegisterDialogOnce(IDD_DATA_SOURCE_SELECTION, &kSelectionTemplate);
    // The static makes the registration run once in the program, with the first dialog
    // constructed, however many follow.
    static const bool registered = [] {
        RegisterDataSourceKindImages(IDB_DATA_SOURCE_KINDS);
        return true;
    }();
    (void)registered;
    // Seven images of 16 by 16 to begin with, growing by four. The strip is cut into images by
    // that width, and its white pixels become the transparent part. The window colour as
    // background lets the images blend into the list. If the bitmap does not load, the list of
    // images stays empty.
    m_images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 7, 4);
    m_images.SetBkColor(::GetSysColor(COLOR_WINDOW));
    CBitmap strip;
    if (strip.LoadBitmap(IDB_DATA_SOURCE_KINDS))
        m_images.Add(&strip, RGB(255, 255, 255));
}

// No field is exchanged, so UpdateData moves no values in this dialog. Its methods read and write
// the controls directly.
void CDataSourceDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
}

LRESULT CDataSourceDlg::OnEditQuery(WPARAM, LPARAM) {
    return TRUE;
}

// Attaches the controls, fills them and then derives the states. The order matters: the list must
// be filled before the preselected name is searched, and the types must be present before
// LoadDeploymentFields looks for the stored one.
BOOL CDataSourceDlg::OnInitDialog() {
    m_list.SubclassDlgItem(IDC_LIST, this);
    // The list keeps a pointer to the dialog's own image list, so m_images must stay alive as long
    // as the list draws.
    m_list.m_pImageList = &m_images;
    // Leaves one pixel above and below the 16-pixel images.
    m_list.SetMinItemHeight(18);
    m_type.SubclassDlgItem(IDC_TYPE, this);
    const UINT ids[] = {IDC_NAME, IDC_DATABASE, IDC_USER, IDC_PASSWORD};
    for (size_t i = 0; i < std::size(ids); ++i) {
        if (m_edits[i].SubclassDlgItem(ids[i], this)) {
            m_edits[i].Initialize();
            m_edits[i].LimitText(kFieldLimit);
        }
    }
    CDialog::OnInitDialog();

    CDataSourceView* view = DataSourceView();
    FillList(view);
    m_type.Initialize();
    m_type.ResetContent();
    for (const char* type : dlg::DeploymentTypes())
        m_type.AddString(type);
    m_type.LimitText(kFieldLimit);
    // Both parts start checked; in mode 0 UpdateControlStates clears the deployment check again.
    CheckDlgButton(IDC_SET_DEVELOPMENT, BST_CHECKED);
    CheckDlgButton(IDC_SET_DEPLOYMENT, BST_CHECKED);

    CString preselect;
    // With nothing chosen so far, the view's current data source is offered with its own
    // deployment defaults. The development check is locked while it is on, so a first choice
    // always includes a development source.
    if (m_working.IsUndefined()) {
        if (const CDSInfo* current = view != nullptr ? view->GetCurrentDataSource() : nullptr)
            preselect = current->m_strName;
        CheckRadioButton(IDC_USE_DEFAULT, IDC_SPECIFY, IDC_USE_DEFAULT);
        GetDlgItem(IDC_SET_DEVELOPMENT)->EnableWindow(FALSE);
    } else {
        // A specification without a name is looked up in the list by its host.
        preselect = m_working.m_strName.IsEmpty() ? m_working.m_strHost : m_working.m_strName;
        LoadDeploymentFields();
        // Keeps the values the dialog opened with. Later list choices overwrite m_working, and
        // OnOK passes both to ApplySelectionChoice.
        m_starting = m_working;
        CheckRadioButton(IDC_USE_DEFAULT, IDC_SPECIFY, IDC_SPECIFY);
    }
    // Searches the whole list for the complete name: "Sales" does not select "Sales2".
    const int found = preselect.IsEmpty() ? LB_ERR : m_list.FindStringExact(-1, preselect);
    if (found != LB_ERR)
        m_list.SetCurSel(found);
    // Without a selected row there is nothing to confirm, so OK is disabled and Enter goes to
    // Cancel. OnListSelected turns both round.
    GetDlgItem(IDOK)->EnableWindow(found != LB_ERR);
    MakeDefault(found != LB_ERR ? IDOK : IDCANCEL);
    UpdateControlStates();
    // Mode 0 asks for the development source alone. The cut comes last because it measures the
    // controls where the template put them.
    if (m_nMode == 0)
        CutToDevelopmentColumn();
    return TRUE;
}

// Without a view the list stays empty. Entries without a name are skipped, as they could be
// neither shown nor looked up by name.
void CDataSourceDlg::FillList(CDataSourceView* view) {
    if (view == nullptr)
        return;
    const CList<CDSInfo*, CDSInfo*>& listed = view->GetDataSources();
    for (POSITION at = listed.GetHeadPosition(); at != nullptr;) {
        const CDSInfo* info = listed.GetNext(at);
        if (info->m_strName.IsEmpty())
            continue;
        // The list is sorted, so the index returned is where the name landed, not the count so
        // far, and the image number must be stored there. A negative index means that the name was
        // not added.
        const int index = m_list.AddString(info->m_strName);
        if (index >= 0)
            m_list.SetItemData(index,
                               static_cast<DWORD_PTR>(dlg::DataSourceKindImage(info->m_dwKind)));
    }
}

// SetDefID decides which button Enter presses, while the heavy border is a matter of each button's
// style. The other button is set back first, so that two are not shown as default together. Meant
// for IDOK and IDCANCEL only: any other id would treat OK as the other button.
void CDataSourceDlg::MakeDefault(UINT id) {
    SetDefID(id);
    const UINT other = id == IDOK ? IDCANCEL : IDOK;
    if (CWnd* button = GetDlgItem(static_cast<int>(other)))
        button->SendMessage(BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    if (CWnd* button = GetDlgItem(static_cast<int>(id)))
        button->SendMessage(BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

// Copies the deployment part of m_working into the controls and overwrites whatever was typed
// there. Callers therefore use it only at the start or while the data source default is in force.
void CDataSourceDlg::LoadDeploymentFields() {
    CheckDlgButton(IDC_SAME, m_working.m_bSameAsDevelopment ? BST_CHECKED : BST_UNCHECKED);
    const CString& stored = m_working.m_strDeployType;
    std::vector<CString> entries;
    for (int i = 0; i < m_type.GetCount(); ++i) {
        CString entry;
        m_type.GetLBText(i, entry);
        entries.push_back(entry);
    }
    // A stored type is an entry only when it is the whole entry: a mere beginning ("Ora") stays
    // the text it is, so that it is stored back unchanged.
    const int found = stored.IsEmpty() ? -1 : dlg::FindDeploymentType(entries, stored);
    if (found >= 0) {
        m_type.SetCurSel(found);
    } else {
        // Clearing the selection also empties the edit part of the box, so the stored text has to
        // be set afterwards.
        m_type.SetCurSel(-1);
        m_type.SetWindowText(stored);
    }
    SetDlgItemText(IDC_NAME, m_working.m_strDeployName);
    SetDlgItemText(IDC_DATABASE, m_working.m_strDeployDatabase);
    SetDlgItemText(IDC_USER, m_working.m_strSrvUID);
    SetDlgItemText(IDC_PASSWORD, m_working.m_strSrvPWD);
}

// Text "Ora" with the entry "Oracle" selected gives "Ora"; an empty text with the same entry
// selected gives "Oracle".
CString CDataSourceDlg::CurrentType() const {
    // What the user typed counts over an entry chosen before.
    CString type;
    m_type.GetWindowText(type);
    if (const int selected = m_type.GetCurSel(); type.IsEmpty() && selected >= 0)
        m_type.GetLBText(selected, type);
    return type;
}

// The type is handed in rather than read here, because during a change notice the box may not show
// the new text yet. Any mode other than 0 counts as the full dialog.
dlg::SelectionChecks CDataSourceDlg::Checks(const CString& type) const {
    dlg::SelectionChecks checks;
    checks.development = IsDlgButtonChecked(IDC_SET_DEVELOPMENT) == BST_CHECKED;
    checks.deployment = IsDlgButtonChecked(IDC_SET_DEPLOYMENT) == BST_CHECKED;
    checks.specify = IsDlgButtonChecked(IDC_SPECIFY) == BST_CHECKED;
    checks.same = IsDlgButtonChecked(IDC_SAME) == BST_CHECKED;
    checks.full = m_nMode != 0;
    checks.type = type;
    return checks;
}

// In mode 0 the deployment check is cleared before the states are worked out, so both the states
// and a later OK see it off. Setting a check from code sends no click notice, so this does not
// call itself again. The type, name, user and password share one state; the database has its own.
void CDataSourceDlg::UpdateControlStates(const CString& type) {
    if (m_nMode == 0)
        CheckDlgButton(IDC_SET_DEPLOYMENT, BST_UNCHECKED);
    const dlg::SelectionStates states = dlg::SelectionControlStates(Checks(type));
    const struct {
        UINT id;
        bool enabled;
    } controls[] = {
        {IDC_LIST, states.list},
        {IDC_SET_DEPLOYMENT, states.deployment},
        {IDC_USE_DEFAULT, states.useDefault},
        {IDC_SPECIFY, states.specify},
        {IDC_SAME, states.same},
        {IDC_TYPE, states.fields},
        {IDC_NAME, states.fields},
        {IDC_USER, states.fields},
        {IDC_PASSWORD, states.fields},
        {IDC_DATABASE, states.database},
    };
    for (const auto& control : controls)
        if (CWnd* pWnd = GetDlgItem(static_cast<int>(control.id)))
            pWnd->EnableWindow(control.enabled ? TRUE : FALSE);
}

// Looks up the selected row in the view and fills m_working from it. A mere selection passes FALSE
// for allowLogin and OK passes TRUE. FALSE comes back when no row is selected, there is no view or
// the lookup fails.
BOOL CDataSourceDlg::TakeListChoice(BOOL allowLogin) {
    UpdateData(TRUE);
    const int selected = m_list.GetCurSel();
    if (selected < 0)
        return FALSE;
    CString name;
    m_list.GetText(selected, name);
    // FillList stored an image number, not the kind, so the number is turned back into a kind
    // here. The two mappings have to stay each other's reverse for the kinds listed.
    const DWORD kind = dlg::DataSourceKindOfImage(static_cast<int>(m_list.GetItemData(selected)));
    CDataSourceView* view = DataSourceView();
    if (view == nullptr)
        return FALSE;
    // The lookup writes straight into m_working, so a copy is kept to undo whatever a failed one
    // has changed.
    const CDSPref kept(m_working);
    if (!view->LookupDataSource(name, kind, &m_working, allowLogin)) {
        m_working = kept;
        return FALSE;
    }
    return TRUE;
}

// The result of the lookup is not needed: a failure leaves m_working as it was, and OK looks the
// source up again with login allowed. The deployment fields follow the new choice only under the
// data source default; specified entries stay as typed.
void CDataSourceDlg::OnListSelected() {
    TakeListChoice(FALSE);
    if (IsDlgButtonChecked(IDC_USE_DEFAULT) == BST_CHECKED) {
        LoadDeploymentFields();
        UpdateControlStates();
    }
    GetDlgItem(IDOK)->EnableWindow(TRUE);
    MakeDefault(IDOK);
}

// The test keeps a double-click from acting as OK while no row is selected.
void CDataSourceDlg::OnListDoubleClicked() {
    if (m_list.GetCurSel() >= 0)
        OnOK();
}

// The deployment default comes from the chosen development source. When that source is not to be
// set, the choice moves to Specify.
void CDataSourceDlg::OnDevelopmentClicked() {
    if (IsDlgButtonChecked(IDC_SET_DEVELOPMENT) != BST_CHECKED)
        CheckRadioButton(IDC_USE_DEFAULT, IDC_SPECIFY, IDC_SPECIFY);
    UpdateControlStates();
}

// Switching the part off empties its fields and selects Specify. Switching it on again therefore
// finds Specify and leaves the fields empty, until the user types or clicks the data source
// default.
void CDataSourceDlg::OnDeploymentClicked() {
    if (IsDlgButtonChecked(IDC_SET_DEPLOYMENT) == BST_CHECKED) {
        if (IsDlgButtonChecked(IDC_USE_DEFAULT) == BST_CHECKED)
            LoadDeploymentFields();
    } else {
        for (UINT id : {IDC_NAME, IDC_DATABASE, IDC_USER, IDC_PASSWORD})
            SetDlgItemText(id, "");
        m_type.SetCurSel(-1);
        m_type.SetWindowText("");
        CheckDlgButton(IDC_SAME, BST_UNCHECKED);
        CheckRadioButton(IDC_USE_DEFAULT, IDC_SPECIFY, IDC_SPECIFY);
    }
    UpdateControlStates();
}

// Replaces typed entries by those in m_working, which the last successful list choice has filled.
void CDataSourceDlg::OnUseDefaultClicked() {
    LoadDeploymentFields();
    UpdateControlStates();
}

// Shared by Specify and Same: only the enabled states change, and the typed entries stay in their
// fields.
void CDataSourceDlg::OnStateClicked() {
    UpdateControlStates();
}

// Passes the edit text itself. CurrentType would fall back to the selected entry when the text has
// just been deleted, and the states would follow a type the user has removed.
void CDataSourceDlg::OnTypeEdited() {
    CString typed;
    m_type.GetWindowText(typed);
    UpdateControlStates(typed);
}

void CDataSourceDlg::OnTypeSelected() {
    // The edit part may still show the text before the choice.
    CString entry;
    if (const int selected = m_type.GetCurSel(); selected >= 0)
        m_type.GetLBText(selected, entry);
    UpdateControlStates(entry);
}

// The lookup must come first: it rewrites m_working, and the deployment entries applied after it
// would otherwise be lost. If it fails, the dialog stays open with all entries in place.
void CDataSourceDlg::OnOK() {
    if (!TakeListChoice(TRUE))
        return;
    dlg::DeploymentEntry typed;
    m_type.GetWindowText(typed.type);
    GetDlgItemText(IDC_NAME, typed.name);
    GetDlgItemText(IDC_DATABASE, typed.database);
    GetDlgItemText(IDC_USER, typed.user);
    GetDlgItemText(IDC_PASSWORD, typed.password);
    typed.same = IsDlgButtonChecked(IDC_SAME) == BST_CHECKED;
    dlg::ApplySelectionChoice(&m_working, m_starting, Checks(typed.type), typed);
    EndDialog(IDOK);
}

// Shrinks the full dialog to its left column. The places are taken in screen coordinates,
// DevelopmentColumnLayout works out the new ones, and each is converted to client coordinates
// before its control is moved.
void CDataSourceDlg::CutToDevelopmentColumn() {
    const auto rectOf = [this](UINT id) {
        CRect rect;
        if (CWnd* pWnd = GetDlgItem(static_cast<int>(id)))
            pWnd->GetWindowRect(&rect);
        return rect;
    };
    dlg::SelectionLayout full;
    GetWindowRect(&full.dialog);
    full.developmentCheck = rectOf(IDC_SET_DEVELOPMENT);
    full.group = rectOf(IDC_DEVELOPMENT_GROUP);
    full.label = rectOf(IDC_LIST_LABEL);
    full.list = rectOf(IDC_LIST);
    full.ok = rectOf(IDOK);
    full.cancel = rectOf(IDCANCEL);
    const dlg::SelectionLayout cut = dlg::DevelopmentColumnLayout(full);

    // Hidden but still checked, so Checks goes on reporting that the development source is to be
    // set.
    GetDlgItem(IDC_SET_DEVELOPMENT)->ShowWindow(SW_HIDE);
    SetDlgItemText(IDC_LIST_LABEL, "&Select a data source:");
    const struct {
        UINT id;
        CRect rect;
    } moves[] = {{IDC_DEVELOPMENT_GROUP, cut.group},
                 {IDC_LIST_LABEL, cut.label},
                 {IDC_LIST, cut.list},
                 {IDOK, cut.ok},
                 {IDCANCEL, cut.cancel}};
    for (const auto& move : moves) {
        CRect rect = move.rect;
        ScreenToClient(&rect);
        GetDlgItem(static_cast<int>(move.id))->MoveWindow(&rect);
    }
    // The dialog has a fixed size: its limits become the cut size before it is resized.
    CRect client;
    GetClientRect(&client);
    m_cutSize = CSize(cut.dialog.Width() - (full.dialog.Width() - client.Width()),
                      cut.dialog.Height() - (full.dialog.Height() - client.Height()));
    // SWP_NOMOVE makes the two zeros count for nothing: the top left corner stays where it is.
    SetWindowPos(nullptr, 0, 0, cut.dialog.Width(), cut.dialog.Height(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The base class answers first, so that the limits written here are the ones that last. m_cutSize
// is set only by the cut, so the full dialog keeps the limits of the base class. Equal lower and
// upper limits rule out resizing.
LRESULT CDataSourceDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CDialog::WindowProc(message, wParam, lParam);
    if (message == WM_GETMINMAXINFO && m_cutSize.cx > 0) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize = POINT{m_cutSize.cx, m_cutSize.cy};
        info->ptMaxTrackSize = POINT{m_cutSize.cx, m_cutSize.cy};
    }
    return result;
}

// Starts from current when it is defined, else from a defined fallback, else from an undefined
// specification, for which the dialog offers the view's current source. current is written only
// after OK, and a null current gives FALSE without opening a dialog.
BOOL ChooseDataSource(const CDSPref* fallback, CDSPref* current, int mode) {
    if (current == nullptr)
        return FALSE;
    CDataSourceDlg dialog(mode, nullptr);
    if (!current->IsUndefined())
        dialog.m_working = *current;
    else if (fallback != nullptr && !fallback->IsUndefined())
        dialog.m_working = *fallback;
    if (dialog.DoModal() != IDOK)
        return FALSE;
    *current = dialog.m_working;
    return TRUE;
}

// --- Login -------------------------------------------------------------------------------------

CDataSourceLoginDlg::CDataSourceLoginDlg(CWnd* parent) : CDialog(IDD_DATA_SOURCE_LOGIN, parent) {
    res::RegisterDialogOnce(IDD_DATA_SOURCE_LOGIN, &kLoginTemplate);
}

void CDataSourceLoginDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_USER, m_strUser);
    DDX_Text(pDX, IDC_PASSWORD, m_strPassword);
    DDX_Check(pDX, IDC_REMEMBER, m_bRemember);
}

BOOL CDataSourceLoginDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (!m_strCaption.IsEmpty())
        SetWindowText(m_strCaption);
    return TRUE;
}

// Tries the login while the dialog is still open: Connect must return 0, and anything else shows a
// message and leaves the fields for another try. Without an info object the result stays -1, so
// that counts as a failure too.
void CDataSourceLoginDlg::OnOK() {
    if (!UpdateData(TRUE))
        return;
    int16_t result = -1;
    {
        // The inner block ends the wait cursor before the message box can appear.
        CWaitCursor wait;
        SetStatus(ResourceText(kConnectingTextId, "Connecting..."));
        if (m_pInfo != nullptr) {
            m_pInfo->SetLogin(m_strUser, m_strPassword);
            // An exception counts as a failed connection. Caught here, it neither skips the
            // resetting of the status text nor leaves the handler.
            try {
                result = m_pInfo->Connect();
            } catch (...) {
                result = -1;
            }
        }
        SetStatus(nullptr);
    }
    if (result == 0) {
        EndDialog(IDOK);
        return;
    }
    CString text;
    text.Format(ResourceText(kConnectFailedTextId, kConnectFailedText), m_strCaption.GetString());
    AfxMessageBox(text, MB_ICONSTOP | MB_OK);
}

// A null pointer means that the caller does not want that value. The check state is reduced to
// TRUE or FALSE.
void CDataSourceLoginDlg::GetLogin(CString* user, CString* password, BOOL* remember) const {
    if (user != nullptr)
        *user = m_strUser;
    if (password != nullptr)
        *password = m_strPassword;
    if (remember != nullptr)
        *remember = m_bRemember != 0 ? TRUE : FALSE;
}

// --- Custom Column Entry -----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CCustomColumnTextDlg, CDialog)
ON_EN_CHANGE(CCustomColumnTextDlg::IDC_TEXT, &CCustomColumnTextDlg::OnTextChanged)
END_MESSAGE_MAP()

CCustomColumnTextDlg::CCustomColumnTextDlg(CWnd* parent) : CDialog(IDD_CUSTOM_COLUMN_TEXT, parent) {
    res::RegisterDialogOnce(IDD_CUSTOM_COLUMN_TEXT, &kCustomColumnTemplate);
}

void CCustomColumnTextDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_TEXT, m_strText);
}

// The base call puts the text into the edit, so m_strText already matches the control when OK gets
// its first state. The limit set afterwards bounds further typing.
BOOL CCustomColumnTextDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    GetDlgItem(IDOK)->EnableWindow(m_strText.IsEmpty() ? FALSE : TRUE);
    GetDlgItem(IDC_TEXT)->SendMessage(EM_LIMITTEXT, kTextLimit, 0);
    return TRUE;
}

// Brings m_strText up to date at each change, so an emptied text disables OK at once. After Cancel
// it still holds what was typed, and only the result of DoModal tells whether the text counts.
void CCustomColumnTextDlg::OnTextChanged() {
    UpdateData(TRUE);
    GetDlgItem(IDOK)->EnableWindow(m_strText.IsEmpty() ? FALSE : TRUE);
}

// --- Wiring ------------------------------------------------------------------------------------

namespace {

// The dialog as the grids and lists run it.
class CustomColumnDialog : public corvane::controls::ICustomColumnTextDialog {
public:
    void SetText(const CString& text) override { m_dialog.SetText(text); }
    INT_PTR DoModal() override { return m_dialog.DoModal(); }
    CString GetText() override { return m_dialog.m_strText; }

private:
    // Held by value, so the text outlives the closed window and GetText can be called after
    // DoModal.
    CCustomColumnTextDlg m_dialog;
};

}  // namespace

namespace corvane::dialogs {

// Fills two tables: the shell's dialogs get the chooser and the custom column entry, the data
// source services get the login. Calls made before this has run do not find these dialogs.
void RegisterDataSourceDialogs() {
    sh::Dialogs().chooseDataSource = ::ChooseDataSource;
    sh::Dialogs().createCustomColumnDialog =
        []() -> std::unique_ptr<controls::ICustomColumnTextDialog> {
        // Each call makes a new dialog that belongs to the caller, so no text is carried over from
        // an earlier one.
        return std::make_unique<CustomColumnDialog>();
    };
    DataSourceDialogServices().runDataSourceLogin = [](const CString& name, CDataSourceInfo* info,
                                                       CString* user, CString* password,
                                                       BOOL* remember) -> INT_PTR {
        CDataSourceLoginDlg dialog;
        dialog.m_strCaption = name;
        // Only borrowed: the info object has to live until DoModal returns, since OnOK connects
        // through it.
        dialog.m_pInfo = info;
        if (dialog.DoModal() != IDOK)
            return IDCANCEL;
        // Reached only after a successful connection; on any other result user, password and
        // remember are left as the caller set them.
        dialog.GetLogin(user, password, remember);
        return IDOK;
    };
}

}  // namespace corvane::dialogs
