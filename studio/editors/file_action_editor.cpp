/*
 * Edits an action that reads, writes or deletes a file: SetAction takes the item's specification
 * and fills the form from it, and SaveAction puts the form's contents back. Between the two, the
 * controls' messages end in Changed, which marks the action as changed; without that mark
 * SaveAction leaves the specification alone. m_bFilling silences those messages while the code
 * itself sets texts. The controls of the three operations overlap on one form, and
 * ShowControlsForOperation shows the chosen set. OnInitialUpdate has to run before SetAction can
 * fill anything; with no window yet, SetAction just keeps the specification. Find and replace map
 * a place in a stored property to the edit that shows it.
 */
#include "studio/editors/file_action_editor.h"

#include <initializer_list>
#include <string>

#include "model/file_action.h"
#include "model/property_search.h"
#include "platform/afx/ddx.h"
#include "platform/core/resources.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/messages.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"
#include "studio/controls/grids/filename_grid.h"
#include "studio/controls/trees/destination_tree_ctrl.h"
#include "studio/editors/action_item.h"
#include "studio/editors/action_tree_ctrl.h"
#include "studio/editors/core/action_tree_model.h"
#include "studio/editors/object_action_view.h"
#include "studio/editors/property_match.h"
#include "studio/services/dialog_layout.h"
#include "studio/shell/core/text_conversion.h"

namespace ed = corvane::editors;

namespace {

using Editor = CFileActionWindow;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kEdit = kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
// No tab stop or group flag here: the first button of a group adds both, so Tab reaches the group
// once and the arrow keys move inside it.
constexpr DWORD kRadio = kChild | BS_AUTORADIOBUTTON;
// The combo box's entry for a temporary file.
constexpr const char* kTemporaryFileEntry = "Temporary File";

// Each radio group ends at the next control with WS_GROUP.
const corvane::res::DialogItemTemplate kItems[] = {
    {"STATIC", Editor::IDC_OPERATION_LABEL, "File &Operation:", 7, 9, 52, 8, kChild | SS_LEFT, 0},
    {"COMBOBOX", Editor::IDC_OPERATION, "", 62, 7, 80, 60,
     kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0},
    {"STATIC", Editor::IDC_SEPARATOR, "", 7, 24, 234, 1, kChild | SS_ETCHEDHORZ, 0},
    {"STATIC", Editor::IDC_FILE_LABEL, "Fil&e:", 7, 32, 20, 8, kChild | SS_LEFT, 0},
    {"EDIT", Editor::IDC_FILE_NAME, "", 30, 30, 211, 12, kEdit, 0},
    {"COMBOBOX", Editor::IDC_FILE_BOX, "", 30, 30, 211, 60,
     kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0},
    {"BUTTON", Editor::IDC_READ_GROUP, "Read", 7, 48, 234, 88, kChild | BS_GROUPBOX, 0},
    {"BUTTON", Editor::IDC_ENTIRE_FILE, "E&ntire file", 14, 60, 60, 10,
     kRadio | WS_GROUP | WS_TABSTOP, 0},
    {"BUTTON", Editor::IDC_FIRST_BYTES, "Fir&st", 14, 74, 32, 10, kRadio, 0},
    {"BUTTON", Editor::IDC_LAST_BYTES, "&Last", 14, 88, 32, 10, kRadio, 0},
    {"BUTTON", Editor::IDC_BYTE_RANGE, "&Bytes", 14, 102, 32, 10, kRadio, 0},
    {"EDIT", Editor::IDC_FIRST_COUNT, "", 50, 73, 60, 12, kEdit | WS_GROUP | WS_DISABLED, 0},
    {"STATIC", Editor::IDC_FIRST_LABEL, "bytes of the file", 114, 75, 60, 8, kChild | SS_LEFT, 0},
    {"EDIT", Editor::IDC_LAST_COUNT, "", 50, 87, 60, 12, kEdit | WS_DISABLED, 0},
    {"STATIC", Editor::IDC_LAST_LABEL, "bytes of the file", 114, 89, 60, 8, kChild | SS_LEFT, 0},
    {"EDIT", Editor::IDC_RANGE_FROM, "", 50, 101, 60, 12, kEdit | WS_DISABLED, 0},
    {"STATIC", Editor::IDC_THROUGH_LABEL, "thro&ugh", 50, 116, 30, 8, kChild | SS_LEFT, 0},
    {"COMBOBOX", Editor::IDC_RANGE_THROUGH, "", 82, 114, 60, 40,
     kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_DISABLED, 0},
    {"STATIC", Editor::IDC_OF_FILE_LABEL, "of file", 146, 116, 30, 8, kChild | SS_LEFT, 0},
    {"STATIC", Editor::IDC_VARIABLE_LABEL, "Store data in request &variable:", 7, 142, 110, 8,
     kChild | SS_LEFT, 0},
    {"EDIT", Editor::IDC_VARIABLE, "", 120, 140, 121, 12, kEdit, 0},
    {"STATIC", Editor::IDC_DATA_LABEL, "Data to wr&ite:", 7, 48, 60, 8, kChild | SS_LEFT, 0},
    {"EDIT", Editor::IDC_DATA, "", 7, 58, 234, 120,
     kChild | WS_TABSTOP | WS_BORDER | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
         ES_AUTOHSCROLL | ES_WANTRETURN,
     0},
    {"BUTTON", Editor::IDC_EXISTS_GROUP, "If file exists", 7, 182, 100, 50, kChild | BS_GROUPBOX,
     0},
    {"BUTTON", Editor::IDC_APPEND, "A&ppend to it", 14, 194, 80, 10, kRadio | WS_GROUP | WS_TABSTOP,
     0},
    {"BUTTON", Editor::IDC_OVERWRITE, "Ove&rwrite it", 14, 206, 80, 10, kRadio, 0},
    {"BUTTON", Editor::IDC_ERROR, "&Generate an error", 14, 218, 80, 10, kRadio, 0},
    {"BUTTON", Editor::IDC_ATTRIBUTES_GROUP, "File Attributes", 112, 182, 129, 50,
     kChild | BS_GROUPBOX | WS_GROUP, 0},
    {"STATIC", Editor::IDC_MAC_NOTE, "Used by Mac OS servers only.", 118, 193, 110, 8,
     kChild | SS_LEFT, 0},
    {"STATIC", Editor::IDC_TYPE_LABEL, "&Type:", 118, 206, 28, 8, kChild | SS_LEFT, 0},
    {"EDIT", Editor::IDC_MAC_TYPE, "", 150, 204, 40, 12, kEdit, 0},
    {"STATIC", Editor::IDC_CREATOR_LABEL, "&Creator:", 118, 219, 28, 8, kChild | SS_LEFT, 0},
    {"EDIT", Editor::IDC_MAC_CREATOR, "", 150, 217, 40, 12, kEdit, 0},
    {"STATIC", Editor::IDC_NAME_VARIABLE_LABEL, "Store file name in request &variable:", 7, 240,
     130, 8, kChild | SS_LEFT, 0},
    {"EDIT", Editor::IDC_NAME_VARIABLE, "", 140, 238, 101, 12, kEdit, 0},
};
// Items of different operations share places: the file name edit and the file box both start at
// 30,30, and the data label lies where the Read group begins. The form is usable just because
// ShowControlsForOperation hides the sets that do not apply. The template has no WS_VISIBLE, as a
// form view's template should not.
const corvane::res::DialogTemplate kForm = {0, 0, 248, 292, WS_CHILD, 0, "", nullptr, 0, kItems};

// The controls of each operation, shown only while it is chosen.
constexpr UINT kReadOnly[] = {
    Editor::IDC_READ_GROUP,    Editor::IDC_ENTIRE_FILE,    Editor::IDC_FIRST_BYTES,
    Editor::IDC_LAST_BYTES,    Editor::IDC_BYTE_RANGE,     Editor::IDC_FIRST_COUNT,
    Editor::IDC_FIRST_LABEL,   Editor::IDC_LAST_COUNT,     Editor::IDC_LAST_LABEL,
    Editor::IDC_RANGE_FROM,    Editor::IDC_THROUGH_LABEL,  Editor::IDC_RANGE_THROUGH,
    Editor::IDC_OF_FILE_LABEL, Editor::IDC_VARIABLE_LABEL, Editor::IDC_VARIABLE};
// The file box stands in for the file name edit while writing. That edit is in neither list, since
// reading and deleting share it; ShowControlsForOperation handles it by itself.
constexpr UINT kWriteOnly[] = {Editor::IDC_FILE_BOX,     Editor::IDC_DATA_LABEL,
                               Editor::IDC_DATA,         Editor::IDC_EXISTS_GROUP,
                               Editor::IDC_APPEND,       Editor::IDC_OVERWRITE,
                               Editor::IDC_ERROR,        Editor::IDC_ATTRIBUTES_GROUP,
                               Editor::IDC_MAC_NOTE,     Editor::IDC_TYPE_LABEL,
                               Editor::IDC_MAC_TYPE,     Editor::IDC_CREATOR_LABEL,
                               Editor::IDC_MAC_CREATOR,  Editor::IDC_NAME_VARIABLE_LABEL,
                               Editor::IDC_NAME_VARIABLE};
// Enabled by the read range, not by the editable flag alone.
constexpr UINT kRangeControls[] = {Editor::IDC_FIRST_COUNT, Editor::IDC_LAST_COUNT,
                                   Editor::IDC_RANGE_FROM, Editor::IDC_RANGE_THROUGH};

CString WindowText(const CWnd& wnd) {
    CString text;
    wnd.GetWindowText(text);
    return text;
}

// The length is passed along, so a zero byte inside the text does not cut it short.
std::string Str(const CString& text) {
    return std::string(text.GetString(), text.GetLength());
}

// Windows gives the edit inside a drop-down combo box the child id 1001. The result is null when
// there is no such child or it is not wrapped as a CEdit; ShowMatch and ReplaceMatch test for
// that.
CEdit* EditPart(CComboBox& box) {
    return dynamic_cast<CEdit*>(box.GetDlgItem(1001));
}

}  // namespace

// In the map below, the operation box and the four range buttons share OnOperationChanged because
// they alter which controls are shown or enabled. Typing in the file box is mirrored to the file
// name edit, while a pick from its list is just reported as a change. The focus entries keep
// m_pFocused up to date for GetFindStart.
IMPLEMENT_DYNCREATE(CFileActionWindow, CActionWindow)

BEGIN_MESSAGE_MAP(CFileActionWindow, CActionWindow)
ON_WM_SIZE()
ON_CBN_SELCHANGE(CFileActionWindow::IDC_OPERATION, &CFileActionWindow::OnOperationChanged)
ON_BN_CLICKED(CFileActionWindow::IDC_ENTIRE_FILE, &CFileActionWindow::OnOperationChanged)
ON_BN_CLICKED(CFileActionWindow::IDC_FIRST_BYTES, &CFileActionWindow::OnOperationChanged)
ON_BN_CLICKED(CFileActionWindow::IDC_LAST_BYTES, &CFileActionWindow::OnOperationChanged)
ON_BN_CLICKED(CFileActionWindow::IDC_BYTE_RANGE, &CFileActionWindow::OnOperationChanged)
ON_EN_CHANGE(CFileActionWindow::IDC_FILE_NAME, &CFileActionWindow::OnFileNameChanged)
ON_CBN_EDITCHANGE(CFileActionWindow::IDC_FILE_BOX, &CFileActionWindow::OnFileComboChanged)
ON_CBN_SELCHANGE(CFileActionWindow::IDC_FILE_BOX, &CFileActionWindow::OnControlChanged)
ON_EN_CHANGE(CFileActionWindow::IDC_FIRST_COUNT, &CFileActionWindow::OnControlChanged)
ON_EN_CHANGE(CFileActionWindow::IDC_LAST_COUNT, &CFileActionWindow::OnControlChanged)
ON_EN_CHANGE(CFileActionWindow::IDC_RANGE_FROM, &CFileActionWindow::OnControlChanged)
ON_EN_CHANGE(CFileActionWindow::IDC_VARIABLE, &CFileActionWindow::OnControlChanged)
ON_EN_CHANGE(CFileActionWindow::IDC_DATA, &CFileActionWindow::OnControlChanged)
ON_EN_CHANGE(CFileActionWindow::IDC_MAC_TYPE, &CFileActionWindow::OnControlChanged)
ON_EN_CHANGE(CFileActionWindow::IDC_MAC_CREATOR, &CFileActionWindow::OnControlChanged)
ON_EN_CHANGE(CFileActionWindow::IDC_NAME_VARIABLE, &CFileActionWindow::OnControlChanged)
ON_CBN_SELCHANGE(CFileActionWindow::IDC_RANGE_THROUGH, &CFileActionWindow::OnControlChanged)
ON_CBN_EDITCHANGE(CFileActionWindow::IDC_RANGE_THROUGH, &CFileActionWindow::OnControlChanged)
ON_BN_CLICKED(CFileActionWindow::IDC_APPEND, &CFileActionWindow::OnControlChanged)
ON_BN_CLICKED(CFileActionWindow::IDC_OVERWRITE, &CFileActionWindow::OnControlChanged)
ON_BN_CLICKED(CFileActionWindow::IDC_ERROR, &CFileActionWindow::OnControlChanged)
ON_EN_SETFOCUS(CFileActionWindow::IDC_FILE_NAME, &CFileActionWindow::OnFieldFocus)
ON_EN_SETFOCUS(CFileActionWindow::IDC_FIRST_COUNT, &CFileActionWindow::OnFieldFocus)
ON_EN_SETFOCUS(CFileActionWindow::IDC_LAST_COUNT, &CFileActionWindow::OnFieldFocus)
ON_EN_SETFOCUS(CFileActionWindow::IDC_RANGE_FROM, &CFileActionWindow::OnFieldFocus)
ON_EN_SETFOCUS(CFileActionWindow::IDC_VARIABLE, &CFileActionWindow::OnFieldFocus)
ON_EN_SETFOCUS(CFileActionWindow::IDC_DATA, &CFileActionWindow::OnFieldFocus)
ON_EN_SETFOCUS(CFileActionWindow::IDC_MAC_TYPE, &CFileActionWindow::OnFieldFocus)
ON_EN_SETFOCUS(CFileActionWindow::IDC_MAC_CREATOR, &CFileActionWindow::OnFieldFocus)
ON_EN_SETFOCUS(CFileActionWindow::IDC_NAME_VARIABLE, &CFileActionWindow::OnFieldFocus)
ON_CBN_SETFOCUS(CFileActionWindow::IDC_FILE_BOX, &CFileActionWindow::OnFieldFocus)
ON_CBN_SETFOCUS(CFileActionWindow::IDC_RANGE_THROUGH, &CFileActionWindow::OnFieldFocus)
END_MESSAGE_MAP()

CFileActionWindow::CFileActionWindow()
    : CActionWindow(corvane::res::RegisterDialogOnce(Editor::kFormTemplate, &kForm)) {
    // Makes Tab a character of the data; PreTranslateMessage has to let the key through for this
    // to work.
    m_data.m_bTabKeyInserts = TRUE;
    m_data.m_bNoAutoIndent = TRUE;
}

CFileActionWindow::~CFileActionWindow() = default;

void CFileActionWindow::DoDataExchange(CDataExchange* pDX) {
    CActionWindow::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_OPERATION, m_operation);
    DDX_Control(pDX, IDC_FILE_NAME, m_fileName);
    DDX_Control(pDX, IDC_FILE_BOX, m_fileBox);
    DDX_Control(pDX, IDC_FIRST_COUNT, m_firstCount);
    DDX_Control(pDX, IDC_LAST_COUNT, m_lastCount);
    DDX_Control(pDX, IDC_RANGE_FROM, m_rangeFrom);
    DDX_Control(pDX, IDC_RANGE_THROUGH, m_rangeThrough);
    DDX_Control(pDX, IDC_VARIABLE, m_variable);
    DDX_Control(pDX, IDC_DATA, m_data);
    DDX_Control(pDX, IDC_MAC_TYPE, m_macType);
    DDX_Control(pDX, IDC_MAC_CREATOR, m_macCreator);
    DDX_Control(pDX, IDC_NAME_VARIABLE, m_nameVariable);
    // DDX_Radio numbers a group's buttons from 0 in the order of kItems: append 0, overwrite 1,
    // error 2. FileModeOf and FileOperationOf use the same numbers, so reordering the buttons
    // would change what is stored.
    DDX_Radio(pDX, IDC_APPEND, m_nRule);
    // Here the entire file is 0, the first bytes 1, the last bytes 2 and a byte range 3. The code
    // compares m_nRange with the ed::kRead constants, so these must follow the order of the
    // buttons.
    DDX_Radio(pDX, IDC_ENTIRE_FILE, m_nRange);
}

// --- Loading and writing back ------------------------------------------------------------------

void CFileActionWindow::OnInitialUpdate() {
    // Setting a text makes an edit send a change message; without this flag the set-up below would
    // count as a change by the user.
    m_bFilling = TRUE;
    // The base goes first: the lines after it use the member controls, which DoDataExchange binds
    // to their windows.
    CActionWindow::OnInitialUpdate();
    SizeParentFrame(CPoint(386, 317), CPoint(-1, -1), CPoint(386, 317));
    // An empty scroll area keeps the form view from showing scroll bars; LayoutControls fits the
    // controls to the window instead.
    SetScrollSizes(MM_TEXT, CSize(0, 0));
    // An entry's index is the operation's number, as GetCurSel is compared directly with
    // kFileRead, kFileWrite and kFileDelete. The box has no CBS_SORT style, so the entries keep
    // this order.
    for (const char* entry : {"Read", "Write", "Delete"})
        m_operation.AddString(entry);
    m_operation.SetCurSel(ed::kFileRead);
    // The box's one entry, thus index 0, which SetAction selects and SaveAction looks for.
    m_fileBox.AddString(kTemporaryFileEntry);
    m_rangeThrough.AddString(ed::kEndOfFile);
    m_fileBox.Initialize();
    m_rangeThrough.Initialize();
    for (CSmartEdit* pEdit : {&m_macType, &m_variable, &m_nameVariable, &m_lastCount, &m_firstCount,
                              &m_fileName, &m_data, &m_macCreator, &m_rangeFrom})
        pEdit->Initialize();
    // Typing limits only: a longer stored text is still shown and written back whole.
    m_fileName.LimitText(corvane::controls::kFilenameTextLimit);
    m_fileBox.LimitText(corvane::controls::kFilenameTextLimit);
    m_variable.LimitText(kVariableLimit);
    m_nameVariable.LimitText(kVariableLimit);
    LayoutControls();
    ShowControlsForOperation();
    m_bFilling = FALSE;
}

// Loads the item's file specification into the form. A null item, or one with another kind of
// specification, leaves m_pSpecification null; the controls then keep their contents and
// SaveAction has nothing to write to.
void CFileActionWindow::SetAction(CActionItem* pItem, void* pItemList) {
    CActionWindow::SetAction(pItem, pItemList);
    m_pSpecification = pItem != nullptr
                           ? dynamic_cast<TFileQuerySpecification*>(pItem->GetSpecification())
                           : nullptr;
    m_bChanged = FALSE;
    // Without windows there is nothing to fill, so the specification and the flags are all that is
    // set.
    if (GetSafeHwnd() == nullptr || m_fileName.GetSafeHwnd() == nullptr) {
        m_bLoaded = TRUE;
        return;
    }
    m_bFilling = TRUE;
    int operation = ed::kFileRead;
    if (m_pSpecification != nullptr) {
        const TFileQuerySpecification& file = *m_pSpecification;
        // The stored mode holds both the operation and what to do when the file exists. A negative
        // rule means the mode has none, and the rule buttons then keep their choice. FileModeOf
        // makes the way back in SaveAction.
        const ed::FileOperation shown = ed::FileOperationOf(file.GetMode());
        operation = shown.operation;
        if (shown.rule >= 0)
            m_nRule = shown.rule;
        // SetCurSel sends no selection message, so the matching controls are shown by the explicit
        // call further down.
        m_operation.SetCurSel(operation);

        const CString name = ToCString(file.GetPath());
        // A name that stands for a temporary file is shown as the box's entry, not as text. Any
        // other name goes into both the edit and the box, so it is still there when the user
        // switches between reading and writing.
        if (ed::IsTemporaryFileName(Str(name))) {
            m_fileBox.SetCurSel(0);
        } else {
            m_fileName.SetWindowText(name);
            m_fileName.SetModify(FALSE);
            // Clearing the selection also empties the box's edit part, so the name has to be set
            // after it. With no entry selected, SaveAction takes the text as an ordinary name.
            m_fileBox.SetCurSel(-1);
            m_fileBox.SetWindowText(name);
        }
        m_bLoadedAsRead = operation == ed::kFileRead;
        if (operation == ed::kFileRead) {
            // The variable is the first argument; when there is none the edit is emptied, so no
            // text of an earlier action remains.
            const CText* first = file.GetArgument(0);
            m_variable.SetWindowText(first != nullptr ? ToCString(*first) : CString());
            m_variable.SetModify(FALSE);
            ed::ReadRangeFields range = ShownRange();
            range.range = m_nRange;
            // A text that does not parse as a range leaves the button and the edits as they were.
            // SaveAction still gives that text back unless the user changes the range.
            if (ed::ParseReadRange(Str(ToCString(file.GetData())), range)) {
                // Reaches the radio buttons with the UpdateData(FALSE) below.
                m_nRange = range.range;
                m_firstCount.SetWindowText(range.first.c_str());
                m_lastCount.SetWindowText(range.last.c_str());
                m_rangeFrom.SetWindowText(range.from.c_str());
                m_rangeThrough.SetWindowText(range.through.c_str());
            }
        } else if (operation == ed::kFileWrite) {
            m_nameVariable.SetWindowText(ToCString(file.GetFilenameVariable()));
            m_data.SetWindowText(ToCString(file.GetData()));
            m_nameVariable.SetModify(FALSE);
            m_data.SetModify(FALSE);
        }
        const CString type = ToCString(file.GetMacFileType());
        const CString creator = ToCString(file.GetMacFileCreator());
        // An empty type or creator is shown as its default. The default is stored only if the user
        // changes something and the action is saved as a write.
        m_macType.SetWindowText(type.IsEmpty() ? CString(ed::kDefaultMacFileType) : type);
        m_macCreator.SetWindowText(creator.IsEmpty() ? CString(ed::kDefaultMacFileCreator)
                                                     : creator);
        m_macType.SetModify(FALSE);
        m_macCreator.SetModify(FALSE);
        // Moves m_nRule and m_nRange to the buttons. It has to precede ShowControlsForOperation,
        // which asks the buttons themselves which range edit to enable.
        UpdateData(FALSE);
        ShowControlsForOperation();
        EnableControls();
        // The range and the data are read back from the controls, not taken from the
        // specification, because a control may show a text differently from how it is stored.
        // SaveAction compares them with the controls' later contents, so equal means untouched.
        m_loadedRange = ShownRange();
        m_data.GetWindowText(m_strLoadedData);
        m_bLoadedAsWrite = operation == ed::kFileWrite;
        // The data exactly as stored, for a read's range as well as for a write's text; SaveAction
        // gives it back when the shown value is unchanged.
        m_strStoredData = ToCString(file.GetData());
    }
    // The focus goes to whichever of the two name controls this operation shows.
    if (operation == ed::kFileWrite)
        m_fileBox.SetFocus();
    else
        m_fileName.SetFocus();
    m_bFilling = FALSE;
    m_bLoaded = TRUE;
}

// The button comes from m_nRange, not from the form, so after a click UpdateData(TRUE) has to run
// first. The texts come straight from the edits, including those of ranges not chosen.
ed::ReadRangeFields CFileActionWindow::ShownRange() {
    ed::ReadRangeFields fields;
    fields.range = m_nRange;
    fields.first = Str(WindowText(m_firstCount));
    fields.last = Str(WindowText(m_lastCount));
    fields.from = Str(WindowText(m_rangeFrom));
    fields.through = Str(WindowText(m_rangeThrough));
    return fields;
}

void CFileActionWindow::SaveAction() {
    // Nothing the user changed is written: an editor opened and closed leaves the action as it
    // was, defaults shown for empty fields included.
    if (m_pSpecification == nullptr || GetSafeHwnd() == nullptr || !m_bChanged) {
        // The base still gets its turn to save, even when the file's own fields are left alone.
        CActionWindow::SaveAction();
        return;
    }
    // Clicks on the append, overwrite and error buttons just mark a change, so m_nRule is brought
    // up to date here.
    UpdateData(TRUE);
    TFileQuerySpecification& file = *m_pSpecification;
    const int operation = m_operation.GetCurSel();
    switch (operation) {
        case ed::kFileRead: {
            file.SetMode(TFileQuerySpecification::kModeRead);
            file.SetPath(ToCText(WindowText(m_fileName)));
            // SetAction reads this back as argument 0.
            file.SetPropertyText(ToCText(WindowText(m_variable)),
                                 TFileQuerySpecification::kPropertyVariable, 0);
            // Buttons and edits left alone give back the stored text, also after a detour
            // through another operation.
            const ed::ReadRangeFields range = ShownRange();
            // The comparison covers the texts of the ranges not chosen too: typing a count and
            // then restoring it counts as unchanged. An action loaded as a write has no stored
            // range to return to, so its range is composed anew.
            if (m_bLoadedAsRead && range == m_loadedRange)
                file.SetData(ToCText(m_strStoredData));
            else
                file.SetData(CText(ed::ComposeReadRange(range).c_str()));
            break;
        }
        case ed::kFileWrite: {
            const CString shown = WindowText(m_fileBox);
            // Both tests are needed. Picking the entry and then editing its text makes an ordinary
            // name, and so does typing the same words without picking the entry.
            const bool temporary = m_fileBox.GetCurSel() == 0 && shown == kTemporaryFileEntry;
            file.SetPath(CText(ed::FileNameToStore(temporary, Str(shown)).c_str()));
            // Zero means that the operation and the rule give no mode; the specification then
            // keeps the one it has.
            if (const char mode = ed::FileModeOf(operation, m_nRule); mode != 0)
                file.SetMode(mode);
            // Data left alone keeps its stored line ends.
            const CString data = WindowText(m_data);
            // Compared with the text the edit showed after loading, not with the stored text,
            // whose line ends may differ.
            if (m_bLoadedAsWrite && data == m_strLoadedData) {
                file.SetData(ToCText(m_strStoredData));
            } else {
                // A multiline edit separates lines with CR LF, while new data is stored with CR
                // alone: "a", CR, LF, "b" is stored as three characters instead of four.
                CText text = ToCText(data);
                ConvertCrLfToCr(text);
                file.SetData(text);
            }
            file.SetFilenameVariable(ToCText(WindowText(m_nameVariable)));
            file.SetMacFileType(ToCText(WindowText(m_macType)));
            file.SetMacFileCreator(ToCText(WindowText(m_macCreator)));
            break;
        }
        // A delete sets the path and the mode; the data, the variables and the Mac attributes in
        // the specification stay as they were.
        case ed::kFileDelete:
            file.SetPath(ToCText(WindowText(m_fileName)));
            file.SetMode(TFileQuerySpecification::kModeDelete);
            break;
        default:
            break;
    }
    if (m_pActionItem != nullptr) {
        // The item can be shown in two trees: number 1 goes with its frame editor, number 2 with
        // another editor. A tree set in m_pTreeCtrl is preferred as the control, but the entry is
        // still looked up by this number.
        const int tree = m_pActionItem->GetFrameEditor() == this ? 1 : 2;
        CActionTreeCtrl* pTree =
            m_pTreeCtrl != nullptr ? m_pTreeCtrl : m_pActionItem->GetTree(tree);
        HTREEITEM hEntry = m_pActionItem->GetTreeEntry(tree);
        // The order of the tests matters: RequestEdit is asked last, once there is an entry and a
        // tree with a window to repaint.
        if (hEntry != nullptr && pTree != nullptr && pTree->GetSafeHwnd() != nullptr &&
            pTree->RequestEdit(FALSE)) {
            // The entry's picture follows the operation: 28 for a write, 30 for a delete, 26
            // otherwise. The same number serves for the normal and the selected state.
            const int image = operation == ed::kFileWrite    ? 28
                              : operation == ed::kFileDelete ? 30
                                                             : 26;
            pTree->SetItemImage(hEntry, image, image);
            pTree->RedrawItem(hEntry);
        }
    }
    // Runs last, so the base finds the specification already updated.
    CActionWindow::SaveAction();
}

// Forgets the specification before the base lets go of the item. A later SaveAction then skips the
// file's fields, and ReadRangeEdit works with an empty stored text.
void CFileActionWindow::DetachAction() {
    m_pSpecification = nullptr;
    CActionWindow::DetachAction();
}

// --- Controls ----------------------------------------------------------------------------------

void CFileActionWindow::ShowControlsForOperation() {
    const int operation = m_operation.GetCurSel();
    // With nothing selected the index is -1, and the controls stay as they are.
    if (operation < ed::kFileRead || operation > ed::kFileDelete)
        return;
    auto show = [this](UINT id, bool visible) {
        if (CWnd* pControl = GetDlgItem(static_cast<int>(id)))
            pControl->ShowWindow(visible ? SW_SHOW : SW_HIDE);
    };
    for (UINT id : kReadOnly)
        show(id, operation == ed::kFileRead);
    for (UINT id : kWriteOnly)
        show(id, operation == ed::kFileWrite);
    // Reading and deleting name the file in the plain edit, writing in the box.
    show(IDC_FILE_NAME, operation != ed::kFileWrite);
    if (operation != ed::kFileRead)
        return;
    // Asks the buttons themselves, so the result is right even when m_nRange has not been
    // refreshed. With First chosen in an editable form, its count is enabled and the other three
    // range controls are disabled.
    auto checked = [this](UINT id) { return IsDlgButtonChecked(static_cast<int>(id)) != 0; };
    const BOOL editable = m_bEditable;
    m_firstCount.EnableWindow(editable && checked(IDC_FIRST_BYTES));
    m_lastCount.EnableWindow(editable && checked(IDC_LAST_BYTES));
    m_rangeFrom.EnableWindow(editable && checked(IDC_BYTE_RANGE));
    m_rangeThrough.EnableWindow(editable && checked(IDC_BYTE_RANGE));
}

// Applies the editable flag to the form's child controls, then sets the four range controls by the
// chosen range. It does not change what is visible; that is up to ShowControlsForOperation.
void CFileActionWindow::EnableControls() {
    for (CWnd* pChild = GetWindow(GW_CHILD); pChild != nullptr;
         pChild = pChild->GetWindow(GW_HWNDNEXT)) {
        const UINT id = static_cast<UINT>(pChild->GetDlgCtrlID());
        // The flag marks controls the loop must skip: the separator, which has no state to show,
        // and the range controls, which are set below.
        bool ranged = id == IDC_SEPARATOR;
        for (UINT range : kRangeControls)
            ranged = ranged || id == range;
        if (!ranged)
            pChild->EnableWindow(m_bEditable);
    }
    // The child windows can exist before the members are bound to them.
    if (m_firstCount.GetSafeHwnd() == nullptr)
        return;
    // -1 matches no range, so a form that is not editable gets all four range controls disabled.
    const int range = m_bEditable ? m_nRange : -1;
    // The range controls are left alone here; ShowControlsForOperation disabled them when this
    // button was chosen.
    if (range == ed::kReadEntireFile)
        return;
    m_firstCount.EnableWindow(range == ed::kReadFirstBytes);
    m_lastCount.EnableWindow(range == ed::kReadLastBytes);
    m_rangeFrom.EnableWindow(range == ed::kReadByteRange);
    m_rangeThrough.EnableWindow(range == ed::kReadByteRange);
}

// The one place where m_bChanged is set. It does so before giving notice, so that code run by the
// notice already finds the action marked.
void CFileActionWindow::Changed() {
    if (m_bFilling)
        return;
    m_bChanged = TRUE;
    CObjectActionView::NotifyControlChanged(*this);
}

void CFileActionWindow::OnOperationChanged() {
    if (m_bFilling)
        return;
    // Carries a clicked range button into m_nRange, which EnableControls and ShownRange rely on.
    UpdateData(TRUE);
    ShowControlsForOperation();
    Changed();
}

void CFileActionWindow::OnFileNameChanged() {
    if (m_bFilling)
        return;
    // The edit is copied to the box while it is the one the user sees, so a switch to writing
    // starts with the same name.
    if (m_fileName.IsWindowVisible()) {
        // Keeps a message caused by the copy from being handled as typing in the box. The flag is
        // known to be clear here, so it can simply be cleared again afterwards.
        m_bFilling = TRUE;
        // Drops a selected temporary file entry, which no longer fits the typed name; it comes
        // before the text because it empties the box's edit part.
        m_fileBox.SetCurSel(-1);
        m_fileBox.SetWindowText(WindowText(m_fileName));
        m_bFilling = FALSE;
    }
    Changed();
}

void CFileActionWindow::OnFileComboChanged() {
    if (m_bFilling)
        return;
    if (m_fileBox.IsWindowVisible()) {
        // Setting the edit's text sends its change message at once; without the flag
        // OnFileNameChanged would report the same change a second time.
        m_bFilling = TRUE;
        m_fileName.SetWindowText(WindowText(m_fileBox));
        m_bFilling = FALSE;
    }
    Changed();
}

void CFileActionWindow::OnControlChanged() {
    Changed();
}

// Remembers the last field with the focus, so that GetFindStart can still use it after the focus
// has moved elsewhere. The real focus is asked for because in a combo box it lies in the inner
// edit, hence the IsChild test. If no field matches, the earlier one is kept.
void CFileActionWindow::OnFieldFocus() {
    const HWND focus = ::GetFocus();
    if (focus == nullptr)
        return;
    for (CWnd* pControl : std::initializer_list<CWnd*>{
             &m_fileName, &m_firstCount, &m_lastCount, &m_rangeFrom, &m_variable, &m_data,
             &m_macType, &m_macCreator, &m_nameVariable, &m_fileBox, &m_rangeThrough}) {
        if (focus == pControl->GetSafeHwnd() || ::IsChild(pControl->GetSafeHwnd(), focus)) {
            m_pFocused = pControl;
            return;
        }
    }
}

// Returning TRUE swallows the key. Tab in the data goes to CFormView directly, past
// CActionWindow's handling, but with Shift held down GetKeyState is negative and the key takes the
// usual way, so Shift+Tab can still leave the edit.
BOOL CFileActionWindow::PreTranslateMessage(MSG* pMsg) {
    // Stepping through the box's entries would replace the file name being typed.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_UP || pMsg->wParam == VK_DOWN) &&
        m_fileBox.GetSafeHwnd() != nullptr && ::GetFocus() != nullptr &&
        ::IsChild(m_fileBox.GetSafeHwnd(), ::GetFocus()))
        return TRUE;
    // A Tab the data types is no move to the next control.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_TAB && ::GetKeyState(VK_SHIFT) >= 0 &&
        pMsg->hwnd == m_data.GetSafeHwnd())
        return CFormView::PreTranslateMessage(pMsg);
    return CActionWindow::PreTranslateMessage(pMsg);
}

// --- Find and replace --------------------------------------------------------------------------

BOOL CFileActionWindow::GetFindStart(CActionMatch& match, BOOL bFromTop) {
    // A search from the top begins with the file's path, at its first character.
    if (bFromTop) {
        match.SetLocation(TFileQuerySpecification::kPropertyPath, -1);
        match.SetRange(0, 0);
        return TRUE;
    }
    if (m_pFocused == nullptr)
        m_pFocused = &m_fileName;
    // The path is the default and covers both name controls. The four range controls share the
    // data property with the data edit, because a read stores its range there.
    int32_t property = TFileQuerySpecification::kPropertyPath;
    if (m_pFocused == &m_firstCount || m_pFocused == &m_lastCount || m_pFocused == &m_rangeFrom ||
        m_pFocused == &m_rangeThrough || m_pFocused == &m_data)
        property = TFileQuerySpecification::kPropertyData;
    else if (m_pFocused == &m_nameVariable)
        property = TFileQuerySpecification::kPropertyFilenameVariable;
    else if (m_pFocused == &m_macType)
        property = TFileQuerySpecification::kPropertyMacFileType;
    else if (m_pFocused == &m_macCreator)
        property = TFileQuerySpecification::kPropertyMacFileCreator;
    else if (m_pFocused == &m_variable)
        property = TFileQuerySpecification::kPropertyVariable;
    int start = 0;
    // A combo box is no CEdit, so a search from one starts at 0; an edit gives the start of its
    // selection.
    if (auto* pEdit = dynamic_cast<CEdit*>(m_pFocused)) {
        int end = 0;
        pEdit->GetSel(start, end);
    }
    match.SetLocation(property, -1);
    match.SetRange(start, 0);
    return TRUE;
}

// Finds the edit that shows a match and, in pOffset, how many characters of the stored property
// come before that edit's text. The offset is 0 except for a read's range. Null means that the
// current form does not show the property.
CEdit* CFileActionWindow::MatchEdit(const CActionMatch& match, int* pOffset) {
    *pOffset = 0;
    const ed::PropertyRow* pRow = MatchRow(match);
    if (pRow == nullptr)
        return nullptr;
    // The property's row names the plain edit, which is hidden while writing; the box's inner edit
    // shows the path then.
    if (pRow->property == TFileQuerySpecification::kPropertyPath && !m_fileName.IsWindowVisible())
        return EditPart(m_fileBox);
    if (pRow->property == TFileQuerySpecification::kPropertyData) {
        // Written data has its own edit; a read stores its byte range there, whose parts the
        // range's edits show.
        switch (m_operation.GetCurSel()) {
            case ed::kFileWrite:
                break;
            case ed::kFileRead:
                return ReadRangeEdit(match, pOffset);
            default:
                return nullptr;
        }
    }
    return dynamic_cast<CEdit*>(ed::MatchTextControl(*this, pRow));
}

// Maps a place in the stored range to the edit holding that part. For the first bytes three
// characters precede the count, so a match at 5 is at 2 in the edit; for the last bytes four do.
CEdit* CFileActionWindow::ReadRangeEdit(const CActionMatch& match, int* pOffset) {
    UpdateData(TRUE);
    if (m_nRange == ed::kReadFirstBytes) {
        *pOffset = 3;
        return &m_firstCount;
    }
    if (m_nRange == ed::kReadLastBytes) {
        *pOffset = 4;
        return &m_lastCount;
    }
    if (m_nRange == ed::kReadByteRange) {
        CText stored;
        if (m_pSpecification != nullptr)
            stored.AssignText(m_pSpecification->GetData());
        const std::string text = Str(ToCString(stored));
        // The dot separates the two ends of a byte range. With 10 as the start, one character
        // comes before it and the dot is at 3; a match at 4 lies past the dot and gets the offset
        // 2 + 2 = 4, which is position 0 of the end's edit. A match at 1 belongs to the start and
        // also becomes 0.
        const size_t dot = text.find('.');
        if (dot != std::string::npos && static_cast<size_t>(match.GetStart()) > dot) {
            *pOffset = WindowText(m_rangeFrom).GetLength() + 2;
            return EditPart(m_rangeThrough);
        }
        *pOffset = 1;
        return &m_rangeFrom;
    }
    // For the entire file no edit shows the stored text.
    return nullptr;
}

void CFileActionWindow::ShowMatch(const CActionMatch& match) {
    int offset = 0;
    CEdit* pEdit = MatchEdit(match, &offset);
    if (pEdit == nullptr || pEdit->GetSafeHwnd() == nullptr)
        return;
    // A combo box selects its whole text when it gets the focus, so this has to come before the
    // match is selected.
    if (match.GetPropertyId() == TFileQuerySpecification::kPropertyPath &&
        !m_fileName.IsWindowVisible())
        m_fileBox.SetFocus();
    // From the stored text's positions to the edit's: a match of length 2 at 3 in a first-bytes
    // range selects 0 to 2.
    const int start = match.GetStart() - offset;
    pEdit->SetSel(start, start + match.GetLength());
    // Setting the selection does not scroll a long text to it.
    pEdit->SendMessage(EM_SCROLLCARET);
}

// Replaces the edit's current selection, not the range in the match, so ShowMatch has to select it
// first. The edit can undo the step, a null text deletes the selection, and the edit's own change
// message marks the action as changed.
void CFileActionWindow::ReplaceMatch(const CActionMatch& match, int, LPCSTR lpszText) {
    int offset = 0;
    CEdit* pEdit = MatchEdit(match, &offset);
    if (pEdit == nullptr || pEdit->GetSafeHwnd() == nullptr)
        return;
    pEdit->SendMessage(EM_REPLACESEL, TRUE,
                       reinterpret_cast<LPARAM>(lpszText != nullptr ? lpszText : ""));
}

// --- Layout ------------------------------------------------------------------------------------

void CFileActionWindow::OnSize(UINT nType, int cx, int cy) {
    CFormView::OnSize(nType, cx, cy);
    // Sizes arrive before the controls are bound. This edit is the last one that DoDataExchange
    // binds, so once it has a window the others have theirs.
    if (m_nameVariable.GetSafeHwnd() != nullptr)
        LayoutControls();
}

// Places the controls of all operations, hidden ones too, so a change of operation needs no new
// layout. Each control is placed against one placed earlier, which makes the order of the calls
// part of the layout.
void CFileActionWindow::LayoutControls() {
    const BOOL large = IsLargeDialogFont();
    // The outer margin and the spacing, both wider with the large dialog font.
    const int m = large ? 11 : 9;
    const int s = large ? 6 : 5;
    auto rectOf = [this](UINT id) {
        CRect rect;
        if (CWnd* pControl = GetDlgItem(static_cast<int>(id))) {
            // Gives screen coordinates, hence the conversion to the form's own.
            pControl->GetWindowRect(&rect);
            ScreenToClient(&rect);
        }
        return rect;
    };
    CRect label = rectOf(IDC_OPERATION_LABEL);
    PlaceControl(IDC_OPERATION_LABEL, label, CPoint(m, m), 0, 0);
    PlaceControlRightOfById(this, IDC_OPERATION_LABEL, IDC_OPERATION, 0, 0, 0, 0);
    PlaceControlBelowById(this, IDC_OPERATION_LABEL, IDC_SEPARATOR, 0, 0x30, 0, 0);
    PlaceControlBelowById(this, IDC_SEPARATOR, IDC_FILE_LABEL, 0, 0x40, 0, 0);
    PlaceControlRightOfById(this, IDC_FILE_LABEL, IDC_FILE_NAME, 0, 1, 0, 0);
    PlaceControlRightOfById(this, IDC_FILE_LABEL, IDC_FILE_BOX, 0, 1, 0, 0);

    // The Read group hangs from the file label, as the data label does further down; the two sets
    // cover the same area.
    PlaceControlBelowById(this, IDC_FILE_LABEL, IDC_READ_GROUP, 0, 1, 0, 0);
    PlaceControlInGroupById(this, IDC_READ_GROUP, IDC_ENTIRE_FILE, 0, 0, 0, 0);
    PlaceControlBelowById(this, IDC_ENTIRE_FILE, IDC_FIRST_BYTES, 0, 0, 0, 0);
    PlaceControlBelowById(this, IDC_FIRST_BYTES, IDC_LAST_BYTES, 0, 0, 0, 0);
    PlaceControlBelowById(this, IDC_LAST_BYTES, IDC_BYTE_RANGE, 0, 0, 0, 0);
    // What the group's width leaves for an edit between a radio button and the label after it. A
    // group of 400 with margins 9 and 5, a button of 50 and a label of 80 gives 400 - 28 - 50 - 80
    // = 242. The first row's result serves all four range controls, so they line up.
    const int width = rectOf(IDC_READ_GROUP).Width() - 2 * (m + s) -
                      rectOf(IDC_FIRST_BYTES).Width() - rectOf(IDC_FIRST_LABEL).Width();
    PlaceControlRightOfById(this, IDC_FIRST_BYTES, IDC_FIRST_COUNT, 0, 0, 0, width);
    PlaceControlRightOfById(this, IDC_FIRST_COUNT, IDC_FIRST_LABEL, 0, 0, 0, 0);
    PlaceControlRightOfById(this, IDC_LAST_BYTES, IDC_LAST_COUNT, 0, 0, 0, width);
    PlaceControlRightOfById(this, IDC_LAST_COUNT, IDC_LAST_LABEL, 0, 0, 0, 0);
    PlaceControlRightOfById(this, IDC_BYTE_RANGE, IDC_RANGE_FROM, 0, 0, 0, width);
    PlaceControlBelowById(this, IDC_RANGE_FROM, IDC_THROUGH_LABEL, 0, 0, 0, 0);
    PlaceControlBelowById(this, IDC_THROUGH_LABEL, IDC_RANGE_THROUGH, 0, 0, 0, width);
    PlaceControlRightOfById(this, IDC_RANGE_THROUGH, IDC_OF_FILE_LABEL, 0, 0, 0, 0);
    PlaceControlBelowById(this, IDC_READ_GROUP, IDC_VARIABLE_LABEL, 0, 0, 0, 0);
    PlaceControlRightOfById(this, IDC_VARIABLE_LABEL, IDC_VARIABLE, 0, 1, 0, 0);

    // Has to be placed before the data's height is worked out, which starts from this label's
    // bottom.
    PlaceControlBelowById(this, IDC_FILE_LABEL, IDC_DATA_LABEL, 0, 0, 0, 0);
    CRect client;
    GetClientRect(&client);
    // The data edit takes the height left over by the controls below it. In a form 500 high, with
    // the label ending at 90, margins 9 and 5, a group of 80 and an edit of 20, that is 500 - 90 -
    // 9 - 15 - 80 - 20 = 286.
    const int dataHeight = client.Height() - rectOf(IDC_DATA_LABEL).bottom - m - 3 * s -
                           rectOf(IDC_EXISTS_GROUP).Height() - rectOf(IDC_NAME_VARIABLE).Height();
    // In a low window the difference is negative, and 0 is passed instead.
    PlaceControlBelowById(this, IDC_DATA_LABEL, IDC_DATA, 0, 1, dataHeight > 0 ? dataHeight : 0, 0);
    // From here down the controls follow the data edit's bottom, so they move with the window's
    // height.
    PlaceControlBelowById(this, IDC_DATA, IDC_EXISTS_GROUP, 0, 0, 0, 0);
    PlaceControlInGroupById(this, IDC_EXISTS_GROUP, IDC_APPEND, 0, 0, 0, 0);
    PlaceControlBelowById(this, IDC_APPEND, IDC_OVERWRITE, 0, 0, 0, 0);
    PlaceControlBelowById(this, IDC_OVERWRITE, IDC_ERROR, 0, 0, 0, 0);
    PlaceControlRightOfById(this, IDC_EXISTS_GROUP, IDC_ATTRIBUTES_GROUP, 0, 1, 0, 0);
    PlaceControlInGroupById(this, IDC_ATTRIBUTES_GROUP, IDC_MAC_NOTE, 0, 0, 0, 0);
    PlaceControlBelowById(this, IDC_MAC_NOTE, IDC_TYPE_LABEL, 0, 0, 0, 0);
    PlaceControlRightOfById(this, IDC_TYPE_LABEL, IDC_MAC_TYPE, 0, 5, 0, 0);
    PlaceControlBelowById(this, IDC_TYPE_LABEL, IDC_CREATOR_LABEL, 0, 8, 0, 0);
    PlaceControlRightOfById(this, IDC_CREATOR_LABEL, IDC_MAC_CREATOR, 0, 5, 0, 0);
    PlaceControlBelowById(this, IDC_EXISTS_GROUP, IDC_NAME_VARIABLE_LABEL, 0, 0, 0, 0);
    PlaceControlRightOfById(this, IDC_NAME_VARIABLE_LABEL, IDC_NAME_VARIABLE, 0, 1, 0, 0);
}
