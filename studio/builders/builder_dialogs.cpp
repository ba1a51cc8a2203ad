/*
 * Runs four modal dialogs for editing button captions, editing page format settings, listing
 * unjoined tables and asking whether to define a join. Their layouts are static tables that each
 * constructor registers before handing the result to CDialog. OnInitDialog then moves member data
 * into the controls, and in the two editing dialogs OnOK moves the typed text back through helpers
 * in corvane::builders. Callers therefore set the button list, format pointer or table names
 * before DoModal. The two join dialogs are reached through handlers that InstallJoinDialogs places
 * in the shared shell dialog table.
 */
#include "studio/builders/builder_dialogs.h"

#include "platform/afx/afx_message_box.h"
#include "platform/afx/combo_box.h"
#include "platform/afx/win_app.h"
#include "platform/core/resources.h"
#include "platform/win32/edit_control.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"
#include "studio/builders/core/new_record_editing.h"
#include "studio/builders/core/page_models.h"
#include "studio/services/shell_dialogs.h"

namespace nb = corvane::builders;
namespace res = corvane::res;

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
constexpr DWORD kEdit = kTab | WS_BORDER | ES_AUTOHSCROLL;
// CBS_DROPDOWN keeps the text part editable, so a user can enter a value that is not in the list.
constexpr DWORD kCombo = kTab | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL;

// Each label comes directly before its edit field because a static control's mnemonic moves focus
// to the next control that can take it. The third row lacks WS_VISIBLE and stays hidden unless
// OnInitDialog finds a third button.
const res::DialogItemTemplate kTitlesItems[] = {
    {"STATIC", 1301, "&Save:", 7, 9, 60, 8, kChild | SS_RIGHT, 0},
    {"EDIT", 1284, "", 70, 7, 110, 12, kEdit, 0},
    {"STATIC", 1302, "&Reset Values:", 7, 27, 60, 8, kChild | SS_RIGHT, 0},
    {"EDIT", 1286, "", 70, 25, 110, 12, kEdit, 0},
    {"STATIC", 1303, "&Delete:", 7, 45, 60, 8, WS_CHILD | SS_RIGHT, 0},
    {"EDIT", 1288, "", 70, 43, 110, 12, WS_CHILD | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0},
    {"BUTTON", IDOK, "&OK", 190, 7, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", IDCANCEL, "&Cancel", 190, 25, 50, 14, kTab, 0},
};
const res::DialogTemplate kTitlesTemplate = {0, 0,       247,     64, kDialogStyle,
                                             0, "Button Titles", nullptr, 0, kTitlesItems};

// The height of 100 on each combo box includes its dropped list, which is why rows only 16 units
// apart do not collide when closed.
const res::DialogItemTemplate kFormatItems[] = {
    {"BUTTON", static_cast<UINT>(IDC_STATIC), "Table Settings", 7, 4, 172, 96,
     kChild | BS_GROUPBOX, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "Border &width:", 13, 19, 70, 8, kChild | SS_RIGHT, 0},
    {"COMBOBOX", 1591, "", 88, 17, 84, 100, kCombo, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "&Border color:", 13, 35, 70, 8, kChild | SS_RIGHT, 0},
    {"COMBOBOX", 1592, "", 88, 33, 84, 100, kCombo, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "Back&ground color:", 13, 51, 70, 8,
     kChild | SS_RIGHT, 0},
    {"COMBOBOX", 1593, "", 88, 49, 84, 100, kCombo, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "Cell &spacing:", 13, 67, 70, 8, kChild | SS_RIGHT, 0},
    {"COMBOBOX", 1594, "", 88, 65, 84, 100, kCombo, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "Cell &padding:", 13, 83, 70, 8, kChild | SS_RIGHT, 0},
    {"COMBOBOX", 1595, "", 88, 81, 84, 100, kCombo, 0},
    {"BUTTON", IDOK, "&OK", 186, 7, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", IDCANCEL, "&Cancel", 186, 25, 50, 14, kTab, 0},
};
const res::DialogTemplate kFormatTemplate = {0, 0,     243,     107, kDialogStyle,
                                             0, "Page Format", nullptr, 0, kFormatItems};

const char* const kWidths[] = {"none", "1", "2", "3", "4", "5", "6", "7", "8"};
const char* const kSizes[] = {"default", "1", "2", "3", "4", "5", "6", "7", "8"};
const char* const kColors[] = {"default", "white", "gray",   "black",  "blue",   "fuchsia",
                               "green",   "lime",  "maroon", "navy",   "olive",  "purple",
                               "red",     "silver", "teal",  "yellow"};

// N is deduced from the array, so a list can grow without a separate count. The cast is unchecked,
// so the control must be a combo box. Without CBS_SORT the entries keep their array order, with
// "none" or "default" first.
template <size_t N>
void Fill(CWnd* control, const char* const (&entries)[N]) {
    auto* combo = static_cast<CComboBox*>(control);
    for (const char* entry : entries)
        combo->AddString(entry);
}

}  // namespace

CButtonTitlesDlg::CButtonTitlesDlg(BOOL editable, CWnd* parent)
    : CDialog(res::RegisterDialogOnce(IDD, &kTitlesTemplate), parent), m_bEditable(editable) {}

CButtonTitlesDlg::~CButtonTitlesDlg() {
    // The caller owns the buttons.
    m_buttons.RemoveAll();
}

BOOL CButtonTitlesDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    int row = 0;
    // Stops at the end of the list or after three rows, whichever comes first. With two buttons
    // the third row is never shown; a fourth button would be ignored.
    for (POSITION pos = m_buttons.GetHeadPosition(); pos != nullptr && row < 3; ++row) {
        const auto* button = static_cast<THtmlButton*>(m_buttons.GetNext(pos));
        CWnd* prompt = GetDlgItem(IDC_PROMPTS[row]);
        CWnd* caption = GetDlgItem(IDC_CAPTIONS[row]);
        // Skipping is harmless to the pairing: GetNext has already advanced and the loop header
        // still increments row, so later buttons keep their own rows.
        if (prompt == nullptr || caption == nullptr)
            continue;
        prompt->SetWindowText(button->m_strTitle);
        caption->SetWindowText(button->m_strLabel);
        prompt->ShowWindow(SW_SHOW);
        caption->ShowWindow(SW_SHOW);
    }
    // Only OK is disabled for read-only use. The fields still accept typing, but Cancel discards
    // it.
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(m_bEditable);
    return TRUE;
}

void CButtonTitlesDlg::OnOK() {
    int row = 0;
    // Walks the list exactly as OnInitDialog did, so row n is written to the button it was read
    // from. The list must not change while the dialog is open.
    for (POSITION pos = m_buttons.GetHeadPosition(); pos != nullptr && row < 3; ++row) {
        auto* button = static_cast<THtmlButton*>(m_buttons.GetNext(pos));
        CString typed;
        if (CWnd* caption = GetDlgItem(IDC_CAPTIONS[row]))
            caption->GetWindowText(typed);
        nb::StoreButtonCaption(*button, typed);
    }
    CDialog::OnOK();
}

CPageFormatDlg::CPageFormatDlg(BOOL editable, const CString& section, CWnd* parent)
    : CDialog(res::RegisterDialogOnce(IDD, &kFormatTemplate), parent),
      m_bEditable(editable),
      m_strSection(section) {}

CPageFormatDlg::~CPageFormatDlg() = default;

BOOL CPageFormatDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    Fill(GetDlgItem(IDC_VALUES[0]), kWidths);
    Fill(GetDlgItem(IDC_VALUES[1]), kColors);
    Fill(GetDlgItem(IDC_VALUES[2]), kColors);
    Fill(GetDlgItem(IDC_VALUES[3]), kSizes);
    Fill(GetDlgItem(IDC_VALUES[4]), kSizes);
    // Without a format the combo boxes still offer their lists, but their text starts empty and
    // OnOK stores nothing.
    if (m_pFormat != nullptr) {
        const nb::PageFormatTexts shown = nb::PageFormatForDialog(*m_pFormat);
        for (int i = 0; i < 5; ++i) {
            // Setting the text rather than selecting an entry lets a stored value appear even when
            // the list does not contain it.
            if (CWnd* combo = GetDlgItem(IDC_VALUES[i]))
                combo->SetWindowText(shown.values[i]);
        }
    }
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(m_bEditable);
    return TRUE;
}

void CPageFormatDlg::OnOK() {
    nb::PageFormatTexts typed;
    for (int i = 0; i < 5; ++i) {
        if (CWnd* combo = GetDlgItem(IDC_VALUES[i]))
            combo->GetWindowText(typed.values[i]);
    }
    if (m_pFormat != nullptr) {
        // The profile writer is passed in as a callback, so this dialog supplies the access to the
        // application object. It reports failure when there is no CWinApp.
        const BOOL stored = nb::StorePageFormat(
            *m_pFormat, typed, m_strSection,
            [](const char* section, const char* entry, const char* value) {
                CWinApp* app = AfxGetApp();
                return app != nullptr && app->WriteProfileString(section, entry, value);
            });
        // A failed save is only reported. The base OnOK still runs afterwards, so the dialog
        // closes and DoModal returns IDOK.
        if (!stored)
            AfxMessageBox(nb::LoadEditingString(nb::IDS_FORMAT_NOT_SAVED),
                          MB_OK | MB_ICONEXCLAMATION);
    }
    CDialog::OnOK();
}

// ---- The join dialogs ----------------------------------------------------------------------

namespace {

// LBS_SORT shows the names alphabetically, whatever order SetTables received them in.
const res::DialogItemTemplate kNotJoinedItems[] = {
    {"STATIC", static_cast<UINT>(IDC_STATIC),
     "The query you are creating cannot be performed. Additional joins are required for the "
     "following tables:",
     7, 7, 176, 26, kChild | SS_LEFT, 0},
    {"LISTBOX", CNotJoinedTablesDlg::IDC_TABLES, "", 7, 36, 176, 60,
     kTab | WS_BORDER | WS_VSCROLL | LBS_SORT | LBS_NOINTEGRALHEIGHT, 0},
    {"BUTTON", IDOK, "OK", 70, 102, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
};
const res::DialogTemplate kNotJoinedTemplate = {0, 0, 190, 123, kDialogStyle, 0, "", nullptr,
                                                0, kNotJoinedItems};

const res::DialogItemTemplate kPromptItems[] = {
    {"STATIC", CPromptJoinDlg::IDC_ICON, "", 7, 7, 20, 20, kChild | SS_ICON, 0},
    {"STATIC", CPromptJoinDlg::IDC_QUESTION, "", 34, 7, 170, 34, kChild | SS_LEFT, 0},
    {"BUTTON", IDOK, "&Define", 34, 46, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", CPromptJoinDlg::IDC_LATER, "&Later", 90, 46, 50, 14, kTab, 0},
    {"BUTTON", IDCANCEL, "&Cancel", 146, 46, 50, 14, kTab, 0},
};
const res::DialogTemplate kPromptTemplate = {0, 0, 211, 67, kDialogStyle, 0, "", nullptr,
                                             0, kPromptItems};

constexpr UINT IDS_JOIN_PROMPT = 61307;

void RegisterJoinPrompt() {
    static const res::StringEntry strings[] = {
        {IDS_JOIN_PROMPT,
         "There is no join defined for the table \"%s\". You will need to define one before the "
         "query will work properly. "},
    };
    res::RegisterStrings(strings);
}

// Fills the caption that the join templates leave empty; a null name leaves it as it was.
void TitleWithApplication(CWnd& dialog) {
    if (LPCSTR name = AfxGetAppName())
        dialog.SetWindowText(name);
}

}  // namespace

CNotJoinedTablesDlg::CNotJoinedTablesDlg(CWnd* parent)
    : CDialog(res::RegisterDialogOnce(IDD, &kNotJoinedTemplate), parent) {}

CNotJoinedTablesDlg::~CNotJoinedTablesDlg() = default;

// Appends without clearing or removing duplicates. Call it before DoModal, since the list box is
// filled once, in OnInitDialog.
void CNotJoinedTablesDlg::SetTables(const CStringArray& tables) {
    for (INT_PTR i = 0; i < tables.GetSize(); ++i)
        m_tables.AddTail(tables[i]);
}

BOOL CNotJoinedTablesDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    TitleWithApplication(*this);
    if (CWnd* list = GetDlgItem(IDC_TABLES)) {
        // The list box copies each string while SendMessage runs, so the pointer only has to last
        // for that call.
        for (POSITION pos = m_tables.GetHeadPosition(); pos != nullptr;)
            list->SendMessage(LB_ADDSTRING, 0,
                              reinterpret_cast<LPARAM>(static_cast<LPCSTR>(m_tables.GetNext(pos))));
    }
    return TRUE;
}

// CDialog already routes IDOK and IDCANCEL; the Later button has its own ID and needs this entry.
BEGIN_MESSAGE_MAP(CPromptJoinDlg, CDialog)
ON_BN_CLICKED(CPromptJoinDlg::IDC_LATER, &CPromptJoinDlg::OnLater)
END_MESSAGE_MAP()

CPromptJoinDlg::CPromptJoinDlg(CWnd* parent)
    : CDialog(res::RegisterDialogOnce(IDD, &kPromptTemplate), parent) {}

CPromptJoinDlg::~CPromptJoinDlg() = default;

BOOL CPromptJoinDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Must come before FindString below, which looks up the text registered here.
    RegisterJoinPrompt();
    TitleWithApplication(*this);
    // A null instance loads a shared system icon, which must not be destroyed.
    if (CWnd* icon = GetDlgItem(IDC_ICON))
        icon->SendMessage(STM_SETICON,
                          reinterpret_cast<WPARAM>(::LoadIcon(nullptr, IDI_ASTERISK)), 0);
    CString question;
    // The template holds one %s, so a table called Orders gives: There is no join defined for the
    // table "Orders".
    question.Format(res::FindString(IDS_JOIN_PROMPT), static_cast<LPCSTR>(m_strTable));
    if (CWnd* text = GetDlgItem(IDC_QUESTION))
        text->SetWindowText(question);
    return TRUE;
}

// Posting lets this handler return before OnOK runs. DoModal then gives IDOK for both Define and
// Later, and m_bLater is what tells them apart.
void CPromptJoinDlg::OnLater() {
    m_bLater = TRUE;
    // Closes as Define does, with the flag set.
    PostMessage(WM_COMMAND, IDOK, 0);
}

namespace corvane::builders {

void InstallJoinDialogs() {
    shell::ShellDialogs& dialogs = shell::Dialogs();
    dialogs.showNotJoinedTables = [](const CStringArray& tables) {
        CNotJoinedTablesDlg dialog(AfxGetMainWnd());
        dialog.SetTables(tables);
        dialog.DoModal();
    };
    dialogs.runJoinPrompt = [](LPCSTR table, CWnd* parent, BOOL* later) {
        CPromptJoinDlg dialog(parent);
        // A null name becomes an empty string, so the question shows a pair of empty quotes.
        dialog.m_strTable = table != nullptr ? table : "";
        const int answer = static_cast<int>(dialog.DoModal());
        // Later gives IDOK with *later TRUE, while Cancel gives IDCANCEL with *later FALSE.
        // Callers that pass null cannot tell Later from Define.
        if (later != nullptr)
            *later = answer == IDOK && dialog.m_bLater;
        // Folds every other result into IDCANCEL, including the -1 DoModal returns when the dialog
        // cannot be created.
        return answer == IDOK ? IDOK : IDCANCEL;
    };
}

}  // namespace corvane::builders
