/*
 * Runs the modal source-control dialogs and hands their results back to the callers. A file-list
 * entry point checks its arguments, fills a dialog object and goes through RunFileList, which
 * copies the files into items, runs the dialog and writes the checks back on OK. The list rows
 * point at those items, so handlers record changes in them and the results can be read after the
 * window has gone. Advanced options, comparisons and their error messages come from the provider
 * through the callback interface. The provider dialog stands apart and yields a pointer to one of
 * the caller's records.
 */
#include "srcctl/scc_dialogs.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/afx/ddx.h"
#include "platform/afx/edit_ctrl.h"
#include "platform/afx/win_app.h"
#include "platform/win32/message_box.h"
#include "platform/win32/resources.h"
#include "platform/win32/text_layout.h"
#include "srcctl/scc_dialog_classes.h"
#include "srcctl/srcctl_module.h"

namespace srcctl {
namespace {

constexpr COLORREF kGreyText = RGB(0x80, 0x80, 0x80);
constexpr int kErrorTextMax = 1024;

// The templates are the module's: while one of its dialogs runs, the class library looks in
// the module before the program.
class ModuleResourceScope {
public:
    // The handle found here is put back by the destructor on every way out of the scope, so nested
    // scopes unwind in reverse order.
    ModuleResourceScope() : previous_(AfxGetResourceHandle()) {
        AfxSetResourceHandle(ModuleInstance());
    }
    ~ModuleResourceScope() { AfxSetResourceHandle(previous_); }
    // A copy would restore the old handle a second time, possibly while the dialog still needs the
    // module's.
    ModuleResourceScope(const ModuleResourceScope&) = delete;
    ModuleResourceScope& operator=(const ModuleResourceScope&) = delete;

private:
    HINSTANCE previous_;
};

// None of the entry points registers templates itself; this static object carries the call for all
// of them.
const corvane::res::Registrar kRegisterTemplates([] { RegisterDialogTemplates(ModuleInstance()); });

// The module's message box: its caption is string 100 (the application's name without it),
// owned by the main window when there is one.
void ShowStopMessage(LPCSTR text) {
    const char* caption = corvane::res::FindString(kIdsMessageCaption, ModuleInstance());
    CWnd* mainWindow = AfxGetMainWnd();
    MessageBox(mainWindow != nullptr ? mainWindow->GetSafeHwnd() : nullptr, text,
               caption != nullptr ? caption : AfxGetAppName(), MB_OK | MB_ICONSTOP);
}

// Provider codes and the strings of their texts.
struct ErrorText {
    LONG code;
    UINT stringId;
};
// Neither column runs in step with the other, so the pairs are listed. Codes -15, -16 and -20 have
// no entry and get the general text.
constexpr ErrorText kErrorTexts[] = {
    {-1, 12020},  {-2, 12005},  {-3, 12006},  {-4, 12009},  {-5, 12013},
    {-6, 12014},  {-7, 12015},  {-8, 12021},  {-9, 12010},  {-10, 12019},
    {-11, 12008}, {-12, 12016}, {-13, 12017}, {-14, 12001}, {-17, 12000},
    {-18, 12011}, {-19, 12012}, {-21, 12007}, {-22, 12022}, {-23, 12024},
    {-24, 12023}, {-25, 12018}, {-26, 12003}, {-27, 12025}, {-28, 12002},
};

// A linear search of the table: -2 gives 12005, while -15, 0 or a positive code falls through to
// kIdsGeneralError.
UINT ErrorStringId(LONG code) {
    for (const ErrorText& entry : kErrorTexts) {
        if (entry.code == code) {
            return entry.stringId;
        }
    }
    return kIdsGeneralError;
}

// At most bufferMax characters with the NUL; nothing at all when bufferMax is 0, so a caller
// that offered no room keeps its buffer whole.
// The edit takes at most `limit` characters, so the caller's buffer holds `limit` and the NUL;
// with no limit nothing is written, since the buffer's size is then unknown.
void CopyComment(const CString& comment, LONG limit, char* buffer) {
    if (limit <= 0) {
        return;
    }
    // The cut is needed even though the edit has a limit, because an edit's limit does not shorten
    // text that was set by the program. With a limit of 50 and 60 characters, 50 bytes are copied
    // and the NUL goes to buffer[50], so the buffer needs 51 bytes.
    const size_t length =
        std::min(static_cast<size_t>(comment.GetLength()), static_cast<size_t>(limit));
    std::memcpy(buffer, comment.GetString(), length);
    buffer[length] = '\0';
}

// Fills the dialog, runs it and, on OK, hands each file's check back.
HRESULT RunFileList(CSccFileListDialog& dialog, LONG count, const char** files, LONG* states) {
    // Items are added in the caller's order, so item i belongs to files[i] and states[i]
    // throughout. A null name becomes an empty row rather than being skipped, which would shift
    // the ones after it.
    for (LONG i = 0; i < count; ++i) {
        dialog.AddItem(files[i] != nullptr ? files[i] : "", states[i]);
    }
    const INT_PTR result = dialog.DoModal();
    // -1 means that the dialog could not be run and is tested first, as it also differs from IDOK.
    // Neither failure nor Cancel touches the caller's states.
    if (result == -1) {
        return E_FAIL;
    }
    if (result != IDOK) {
        return E_ABORT;
    }
    for (LONG i = 0; i < count; ++i) {
        // Read from the items, since the list window no longer exists here. Only the check counts,
        // not the selection, and any nonzero value comes back as 1.
        states[i] = dialog.Item(static_cast<size_t>(i)).checked != 0 ? 1 : 0;
    }
    return S_OK;
}

// A null file array is accepted when there are no files, but the states array is required even
// then.
bool BadFileList(LONG count, const char** files, const LONG* states) {
    return states == nullptr || (count > 0 && files == nullptr);
}

// Shared by Check In and Add, which differ only in the dialog object they pass. The comment and
// the keep-checked-out flag go both ways: they supply the starting values, so the comment must be
// NUL-terminated on entry, and they are written back only after OK.
HRESULT RunCheckIn(CSccCheckInDialog& dialog, LONG count, const char** files, LONG* states,
                   LONG commentMax, char* comment, LONG* keepCheckedOut) {
    if (BadFileList(count, files, states) || comment == nullptr || keepCheckedOut == nullptr) {
        return E_INVALIDARG;
    }
    dialog.m_commentLimit = commentMax;
    dialog.m_comment = comment;
    // The caller may pass any nonzero flag, but DDX_Check exchanges a button state, so the value
    // is normalised first.
    dialog.m_keepCheckedOut = *keepCheckedOut != 0 ? BST_CHECKED : BST_UNCHECKED;
    const HRESULT result = RunFileList(dialog, count, files, states);
    if (result == S_OK) {
        CopyComment(dialog.m_comment, commentMax, comment);
        *keepCheckedOut = dialog.m_keepCheckedOut != 0 ? 1 : 0;
    }
    return result;
}

}  // namespace

// PathEllipsis tries candidate texts through the callback, which measures them in the DC, so the
// font must already be selected. The part's length is passed explicitly because a string_view need
// not end in a NUL.
CString FitPathText(CDC& dc, const CString& text, int width) {
    const std::string shown = corvane::gdi::PathEllipsis(
        std::string_view(text.GetString(), static_cast<size_t>(text.GetLength())), width,
        [&dc](std::string_view part) {
            return dc.GetTextExtent(part.data(), static_cast<int>(part.size())).cx;
        });
    return CString(shown.c_str());
}

// ---------------------------------------------------------------------------------------------
// CSccFileListBox

void CSccFileListBox::DrawItem(LPDRAWITEMSTRUCT dis) {
    // For an empty list Windows sends item -1 to have the focus drawn; as an int it fails the
    // range test and nothing is drawn.
    const int index = static_cast<int>(dis->itemID);
    if (index < 0 || index >= GetCount()) {
        return;
    }
    CDC* dc = CDC::FromHandle(dis->hDC);
    const CRect rect(dis->rcItem);
    // A change of focus alone skips this block and leaves the row's text as it is.
    if (dis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
        // A row is grey if the whole list, the row itself or the draw request says disabled, and a
        // grey row does not take the highlight colours even when selected.
        const bool enabled =
            IsWindowEnabled() && IsEnabled(index) && !(dis->itemState & ODS_DISABLED);
        COLORREF textColour = enabled ? ::GetSysColor(COLOR_WINDOWTEXT) : kGreyText;
        COLORREF backColour = ::GetSysColor(COLOR_WINDOW);
        if (enabled && (dis->itemState & ODS_SELECTED)) {
            textColour = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
            backColour = ::GetSysColor(COLOR_HIGHLIGHT);
        }
        const COLORREF oldText = dc->SetTextColor(textColour);
        const COLORREF oldBack = dc->SetBkColor(backColour);
        CString text;
        // The list holds the whole path, so the shortening is worked out afresh at each draw and
        // never reaches the stored text.
        GetText(index, text);
        const CString shown = FitPathText(*dc, text, rect.Width());
        // Centres the text: a row 16 high with text 13 high gives (16 - 13) / 2 = 1. Text taller
        // than the row would give a negative offset, so it starts at the top instead.
        const int top = std::max(0, (rect.Height() - dc->GetTextExtent(shown).cy) / 2);
        // ETO_OPAQUE fills the whole rectangle with the background colour, which wipes the
        // previous text and highlight in the same call.
        dc->ExtTextOut(rect.left, rect.top + top, ETO_OPAQUE, &rect, shown, nullptr);
        dc->SetTextColor(oldText);
        dc->SetBkColor(oldBack);
    }
    if (dis->itemState & ODS_FOCUS) {
        dc->DrawFocusRect(&rect);
    }
}

// ---------------------------------------------------------------------------------------------
// CSccFileListDialog

BEGIN_MESSAGE_MAP(CSccFileListDialog, CDialog)
ON_BN_CLICKED(kSelectAllButton, &CSccFileListDialog::OnSelectAll)
ON_BN_CLICKED(kAdvancedButton, &CSccFileListDialog::OnAdvanced)
ON_LBN_SELCHANGE(kFileList, &CSccFileListDialog::OnListChange)
ON_CONTROL(CLBN_CHKCHANGE, kFileList, &CSccFileListDialog::OnListChange)
END_MESSAGE_MAP()

CSccFileListDialog::CSccFileListDialog(UINT templateId, LONG command, CWnd* parent,
                                       ISccDialogs* callback, void* commandOptions)
    : CDialog(templateId, parent),
      m_pCallback(callback),
      m_pCommandOptions(commandOptions),
      m_command(command) {}

// Call this before DoModal, because the list is filled once, in OnInitDialog. Items are allocated
// singly so that their addresses, which the rows hold as item data, do not change when the vector
// grows.
void CSccFileListDialog::AddItem(LPCSTR text, LONG state) {
    auto item = std::make_unique<SccFileListItem>();
    item->text = text;
    item->checked = state;
    item->selected = state;
    items_.push_back(std::move(item));
}

// The scope must open before the base call, which looks the template up, and it lasts until the
// dialog has closed.
INT_PTR CSccFileListDialog::DoModal() {
    ModuleResourceScope resources;
    return CDialog::DoModal();
}

BOOL CSccFileListDialog::OnInitDialog() {
    // The control must be attached before m_fileList is used at all. With BS_AUTOCHECKBOX a click
    // switches the box between checked and unchecked by itself.
    m_fileList.SubclassDlgItem(kFileList, this);
    m_fileList.SetCheckStyle(BS_AUTOCHECKBOX);
    // The base call runs DoDataExchange, which moves the members' starting values into the
    // controls.
    CDialog::OnInitDialog();
    for (const auto& item : items_) {
        const int index = m_fileList.AddString(item->text);
        // A file that could not be added has no row, but its item remains, so RunFileList returns
        // its starting state.
        if (index < 0) {
            continue;
        }
        m_fileList.SetCheck(index, item->checked != 0 ? BST_CHECKED : BST_UNCHECKED);
        m_fileList.SetSel(index, item->selected != 0);
        // The handlers reach an item through this pointer, so they do not depend on the row index
        // matching the item's index.
        m_fileList.SetItemDataPtr(index, item.get());
    }
    ShowAdvancedButton();
    // SetSel from code sends no LBN_SELCHANGE, so the derived class is told about the starting
    // selection here.
    OnSelectionChanged();
    return TRUE;
}

ISccManager* CSccFileListDialog::QueryManager() const {
    ISccManager* manager = nullptr;
    // A dialog without a callback is allowed; it then simply has no provider functions to offer.
    if (m_pCallback == nullptr ||
        FAILED(m_pCallback->QueryInterface(IID_ISccManager, reinterpret_cast<void**>(&manager)))) {
        return nullptr;
    }
    return manager;
}

// Only a provider that has options for this command gets the button: asked without an options
// block, it answers an odd code.
void CSccFileListDialog::ShowAdvancedButton() {
    bool offered = false;
    if (ISccManager* manager = QueryManager()) {
        const HRESULT result = manager->GetCommandOptions(m_hWnd, m_command, nullptr);
        // Both tests are needed: S_FALSE (1) is odd and shows the button, S_OK (0) hides it, and a
        // failure such as E_FAIL (0x80004005) is odd too but must not show it.
        offered = SUCCEEDED(result) && (result & 1) != 0;
        manager->Release();
    }
    if (CWnd* button = GetDlgItem(kAdvancedButton)) {
        button->ShowWindow(offered ? SW_SHOW : SW_HIDE);
    }
}

void CSccFileListDialog::OnSelectAll() {
    const int count = m_fileList.GetCount();
    for (int i = 0; i < count; ++i) {
        m_fileList.SetCheck(i, BST_CHECKED);
        // The item is updated along with the row, because RunFileList reads the item and not the
        // list.
        if (auto* item = static_cast<SccFileListItem*>(m_fileList.GetItemDataPtr(i))) {
            item->checked = 1;
            item->selected = 1;
        }
    }
    // Index -1 addresses all rows of a multiple-selection list at once. No notification follows,
    // hence the direct call below.
    m_fileList.SetSel(-1, TRUE);
    OnSelectionChanged();
}

void CSccFileListDialog::OnListChange() {
    const int caret = m_fileList.GetCaretIndex();
    // The caret is checked against both ends, since the list may be empty.
    if (caret >= 0 && caret < m_fileList.GetCount()) {
        if (auto* item = static_cast<SccFileListItem*>(m_fileList.GetItemDataPtr(caret))) {
            item->checked = m_fileList.GetCheck(caret) != 0 ? 1 : 0;
            // GetSel returns a negative value on error, so only a positive one counts as selected.
            item->selected = m_fileList.GetSel(caret) > 0 ? 1 : 0;
        }
    }
    OnSelectionChanged();
}

// The provider shows its options and keeps them in the block the caller passes to the command.
void CSccFileListDialog::OnAdvanced() {
    // The same call as in ShowAdvancedButton, but with the options block, which is what makes the
    // provider show its options. The result is not examined; the dialog carries on either way.
    if (ISccManager* manager = QueryManager()) {
        manager->GetCommandOptions(m_hWnd, m_command, static_cast<void**>(m_pCommandOptions));
        manager->Release();
    }
}

// ---------------------------------------------------------------------------------------------
// The five dialogs

CSccCheckOutDialog::CSccCheckOutDialog(CWnd* parent, ISccDialogs* callback, void* commandOptions)
    : CSccFileListDialog(kCheckOutTemplate, SCC_COMMAND_CHECKOUT, parent, callback,
                         commandOptions) {}

// Runs in both directions: m_comment goes into the edit when the dialog opens and is read back on
// OK, so the entry point sets it before DoModal and reads it afterwards.
void CSccCheckOutDialog::DoDataExchange(CDataExchange* pDX) {
    CSccFileListDialog::DoDataExchange(pDX);
    DDX_Text(pDX, kCommentEdit, m_comment);
}

// A provider that takes no check-out comment gets none.
BOOL CSccCheckOutDialog::OnInitDialog() {
    CSccFileListDialog::OnInitDialog();
    if (auto* edit = static_cast<CEdit*>(GetDlgItem(kCommentEdit))) {
        // A limit of 0 gives the edit its own maximum rather than forbidding text, so disabling
        // the control is what keeps the user from typing.
        edit->LimitText(static_cast<int>(m_commentLimit));
        edit->EnableWindow(m_commentLimit != 0);
    }
    return TRUE;
}

BEGIN_MESSAGE_MAP(CSccCheckInDialog, CSccFileListDialog)
ON_BN_CLICKED(kDifferencesButton, &CSccCheckInDialog::OnDifferences)
END_MESSAGE_MAP()

CSccCheckInDialog::CSccCheckInDialog(CWnd* parent, ISccDialogs* callback, void* commandOptions)
    : CSccCheckInDialog(kCheckInTemplate, SCC_COMMAND_CHECKIN, parent, callback, commandOptions) {}

// Lets a derived dialog bring its own template and command while keeping the comment and check box
// handling. The command decides which options the provider is asked for.
CSccCheckInDialog::CSccCheckInDialog(UINT templateId, LONG command, CWnd* parent,
                                     ISccDialogs* callback, void* commandOptions)
    : CSccFileListDialog(templateId, command, parent, callback, commandOptions) {}

void CSccCheckInDialog::DoDataExchange(CDataExchange* pDX) {
    CSccFileListDialog::DoDataExchange(pDX);
    DDX_Text(pDX, kCommentEdit, m_comment);
    DDX_Check(pDX, kKeepCheckedOutBox, m_keepCheckedOut);
}

// A limit of 0 leaves the edit its own maximum.
BOOL CSccCheckInDialog::OnInitDialog() {
    CSccFileListDialog::OnInitDialog();
    if (auto* edit = static_cast<CEdit*>(GetDlgItem(kCommentEdit))) {
        edit->LimitText(static_cast<int>(m_commentLimit));
    }
    return TRUE;
}

// A comparison is of one file.
void CSccCheckInDialog::OnSelectionChanged() {
    // The Add template has no such button, so for that dialog the lookup gives null and nothing
    // happens. The base class calls this from OnInitDialog once the rows are filled, and again
    // after selection changes.
    if (CWnd* button = GetDlgItem(kDifferencesButton)) {
        button->EnableWindow(m_fileList.GetSafeHwnd() != nullptr && m_fileList.GetSelCount() == 1);
    }
}

void CSccCheckInDialog::OnDifferences() {
    if (m_pCallback == nullptr || m_fileList.GetSafeHwnd() == nullptr) {
        MessageBeep(MB_OK);
        return;
    }
    ISccManager* manager = QueryManager();
    if (manager == nullptr) {
        return;
    }
    CString file;
    int first = -1;
    // Room for one index is enough because the button is enabled only for a single selection. The
    // text fetched is the whole path, not the shortened one on screen.
    if (m_fileList.GetSelItems(1, &first) == 1) {
        m_fileList.GetText(first, file);
    }
    const LONG code = SccCode(manager->Diff(m_hWnd, file, 0, m_pCommandOptions));
    // The reference from QueryManager is given back before a message box can hold up this method.
    manager->Release();
    if (code < 0) {
        ReportDiffFailure(code);
    }
}

// Relies on a non-null callback, which OnDifferences has checked. The buffer starts zeroed, so a
// callback that writes nothing leaves it empty and the module's general text is used.
void CSccCheckInDialog::ReportDiffFailure(LONG code) {
    char text[kErrorTextMax] = {};
    m_pCallback->GetErrorMessage(code, text, kErrorTextMax);
    if (text[0] == '\0') {
        LoadString(ModuleInstance(), kIdsGeneralError, text, kErrorTextMax);
    }
    ShowStopMessage(text);
}

CSccAddDialog::CSccAddDialog(CWnd* parent, ISccDialogs* callback, void* commandOptions)
    : CSccCheckInDialog(kAddTemplate, SCC_COMMAND_ADD, parent, callback, commandOptions) {}

CSccUndoCheckOutDialog::CSccUndoCheckOutDialog(CWnd* parent, ISccDialogs* callback,
                                               void* commandOptions)
    : CSccFileListDialog(kUndoCheckOutTemplate, SCC_COMMAND_UNCHECKOUT, parent, callback,
                         commandOptions) {}

CSccGetLatestDialog::CSccGetLatestDialog(CWnd* parent, ISccDialogs* callback, void* commandOptions)
    : CSccFileListDialog(kGetLatestTemplate, SCC_COMMAND_GET, parent, callback, commandOptions) {}

// ---------------------------------------------------------------------------------------------
// CSccProviderDialog

BEGIN_MESSAGE_MAP(CSccProviderDialog, CDialog)
ON_LBN_DBLCLK(kProviderList, &CSccProviderDialog::OnDoubleClick)
END_MESSAGE_MAP()

CSccProviderDialog::CSccProviderDialog(const std::vector<SccProviderRecord*>& records)
    : CDialog(kProviderTemplate, nullptr), records_(records) {}

// Needs the module's resources for the same reason as the file-list dialogs.
INT_PTR CSccProviderDialog::DoModal() {
    ModuleResourceScope resources;
    return CDialog::DoModal();
}

BOOL CSccProviderDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    auto* list = static_cast<CListBox*>(GetDlgItem(kProviderList));
    if (list == nullptr) {
        return TRUE;
    }
    for (SccProviderRecord* record : records_) {
        // AddString returns the sorted position, which later insertions may shift, but the item
        // data moves with its row. Adding "Zeta" and then "Alpha" puts both at 0 in turn and
        // leaves Zeta at 1.
        const int index = list->AddString(record->displayName);
        if (index >= 0) {
            list->SetItemDataPtr(index, record);
        }
    }
    // The default is looked for only after all rows are in, when the indexes are final. The first
    // default in display order wins; with none, no row is selected.
    for (int i = 0; i < list->GetCount(); ++i) {
        if (static_cast<SccProviderRecord*>(list->GetItemDataPtr(i))->isDefault != 0) {
            list->SetCurSel(i);
            break;
        }
    }
    return TRUE;
}

void CSccProviderDialog::OnOK() {
    // Cleared first, so OK without a selection leaves an empty text and a null record. The list
    // has to be read before the base call ends the dialog.
    m_selectedText.Empty();
    m_pSelected = nullptr;
    if (auto* list = static_cast<CListBox*>(GetDlgItem(kProviderList))) {
        const int selected = list->GetCurSel();
        if (selected != LB_ERR) {
            list->GetText(selected, m_selectedText);
            m_pSelected = static_cast<SccProviderRecord*>(list->GetItemDataPtr(selected));
        }
    }
    CDialog::OnOK();
}

void CSccProviderDialog::OnDoubleClick() {
    OnOK();
}

// ---------------------------------------------------------------------------------------------
// The entry points

HRESULT ShowCheckOutDialog(ISccDialogs* callback, HWND parent, LONG count, const char** files,
                           LONG* states, LONG commentMax, char* comment, void* commandOptions) {
    // The comment is needed even when commentMax is 0, because its text is also shown at the
    // start.
    if (BadFileList(count, files, states) || comment == nullptr) {
        return E_INVALIDARG;
    }
    CSccCheckOutDialog dialog(CWnd::FromHandle(parent), callback, commandOptions);
    dialog.m_commentLimit = commentMax;
    dialog.m_comment = comment;
    const HRESULT result = RunFileList(dialog, count, files, states);
    if (result == S_OK) {
        CopyComment(dialog.m_comment, commentMax, comment);
    }
    return result;
}

HRESULT ShowCheckInDialog(ISccDialogs* callback, HWND parent, LONG count, const char** files,
                          LONG* states, LONG commentMax, char* comment, LONG* keepCheckedOut,
                          void* commandOptions) {
    // Constructing the dialog only stores the arguments and creates no window, so RunCheckIn can
    // still reject bad ones before anything appears.
    CSccCheckInDialog dialog(CWnd::FromHandle(parent), callback, commandOptions);
    return RunCheckIn(dialog, count, files, states, commentMax, comment, keepCheckedOut);
}

HRESULT ShowAddDialog(ISccDialogs* callback, HWND parent, LONG count, const char** files,
                      LONG* states, LONG commentMax, char* comment, LONG* keepCheckedOut,
                      void* commandOptions) {
    CSccAddDialog dialog(CWnd::FromHandle(parent), callback, commandOptions);
    return RunCheckIn(dialog, count, files, states, commentMax, comment, keepCheckedOut);
}

HRESULT ShowGetLatestDialog(ISccDialogs* callback, HWND parent, LONG count, const char** files,
                            LONG* states, void* commandOptions) {
    if (BadFileList(count, files, states)) {
        return E_INVALIDARG;
    }
    CSccGetLatestDialog dialog(CWnd::FromHandle(parent), callback, commandOptions);
    return RunFileList(dialog, count, files, states);
}

HRESULT ShowUndoCheckOutDialog(ISccDialogs* callback, HWND parent, LONG count, const char** files,
                               LONG* states, void* commandOptions) {
    if (BadFileList(count, files, states)) {
        return E_INVALIDARG;
    }
    CSccUndoCheckOutDialog dialog(CWnd::FromHandle(parent), callback, commandOptions);
    return RunFileList(dialog, count, files, states);
}

// Unlisted codes yield the general text, and E_FAIL leaves the buffer untouched.
HRESULT LoadErrorMessage(LONG code, char* buffer, int maxLength) {
    const char* text = corvane::res::FindString(ErrorStringId(code), ModuleInstance());
    if (text == nullptr || buffer == nullptr || maxLength <= 0) {
        return E_FAIL;
    }
    // One byte is kept for the NUL: with maxLength 5, "General" becomes "Gene". The check above
    // ensures that the subtraction cannot wrap.
    const size_t length = std::min(std::strlen(text), static_cast<size_t>(maxLength) - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return S_OK;
}

// True means only that OK was pressed: with no row selected, *chosen is set to null. After Cancel
// or a failure it is left as it was. The record still belongs to the caller.
bool ShowProviderDialog(const std::vector<SccProviderRecord*>& records,
                        SccProviderRecord** chosen) {
    CSccProviderDialog dialog(records);
    if (dialog.DoModal() != IDOK) {
        return false;
    }
    if (chosen != nullptr) {
        *chosen = dialog.m_pSelected;
    }
    return true;
}

}  // namespace srcctl
