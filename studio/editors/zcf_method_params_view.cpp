/*
 * Shows one method's return value and parameters and writes changes back into the method as they
 * are announced. MethodSignatureControls works on the controls: SetUp prepares them, Show loads a
 * method and Write stores it. The view adds the binding to a method, the window title and the
 * messages. A change reaches OnModified, which saves it and has the owning class file refresh its
 * method windows, while m_bFilling holds this back when the code itself fills the controls.
 * Broadcasts of a rename, a save or a deletion update the title or close the window.
 */
#include "studio/editors/zcf_method_params_view.h"

#include <span>
#include <string>
#include <vector>

#include "model/property_search.h"
#include "platform/afx/ddx.h"
#include "platform/afx/frame_wnd.h"
#include "platform/core/resources.h"
#include "platform/win32/messages.h"
#include "platform/win32/window_api.h"
#include "storage/class_definitions.h"
#include "studio/controls/control_messages.h"
#include "studio/editors/core/method_rules.h"
#include "studio/editors/property_match.h"
#include "studio/editors/zcf_document.h"
#include "studio/editors/zcf_frames.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/services/dialog_layout.h"
#include "studio/shell/core/text_conversion.h"

namespace ed = corvane::editors;

namespace {

constexpr UINT IDS_HEADING_DIRECTION = 64236;
constexpr UINT IDS_HEADING_NAME = 63684;
constexpr UINT IDS_HEADING_TYPE = 64274;
constexpr UINT IDS_HEADING_COMMENTS = 64071;
constexpr UINT IDS_TYPE_ANY = 64237;
constexpr UINT IDS_TYPE_ARRAY = 64238;
constexpr UINT IDS_TYPE_TEXT = 64262;
constexpr UINT IDS_TYPE_OBJECT = 64239;
constexpr UINT IDS_TYPE_DOM = 64240;

const corvane::res::StringEntry kStrings[] = {
    {IDS_HEADING_DIRECTION, "In/Out"},
    {IDS_HEADING_NAME, "Name"},
    {IDS_HEADING_TYPE, "Type"},
    {IDS_HEADING_COMMENTS, " Comments"},
    {IDS_TYPE_ANY, "Any"},
    {IDS_TYPE_ARRAY, "Array"},
    {IDS_TYPE_TEXT, "Text"},
    {IDS_TYPE_OBJECT, "Object"},
    {IDS_TYPE_DOM, "DOM"},
};

// WS_GROUP on the first radio button starts their group, so clicking one clears the other. The
// type label stands directly before the combo box because its Alt key leads to the next control.
// The list is owner-drawn, which is why the view handles WM_MEASUREITEM.
const corvane::res::DialogItemTemplate kItems[] = {
    {"BUTTON", ed::IDC_SIGNATURE_RETURN_GROUP, "&Return Value", 4, 4, 302, 43,
     WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0},
    {"BUTTON", ed::IDC_SIGNATURE_RESULTS_HTML, "Results &HTML", 9, 17, 113, 10,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0},
    {"BUTTON", ed::IDC_SIGNATURE_METHOD_VARIABLE, "&Method Variable", 9, 31, 67, 10,
     WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0},
    {"EDIT", ed::IDC_SIGNATURE_VARIABLE_NAME, "", 83, 28, 119, 12,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_NOHIDESEL, 0},
    {"STATIC", ed::IDC_SIGNATURE_TYPE_LABEL, "&Type:", 213, 31, 24, 8,
     WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
    {"COMBOBOX", ed::IDC_SIGNATURE_RETURN_TYPE, "", 243, 28, 56, 83,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0},
    {"BUTTON", ed::IDC_SIGNATURE_PARAMETERS_GROUP, "&Parameters", 4, 49, 302, 95,
     WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0},
    {"SysListView32", ed::IDC_SIGNATURE_PARAMETERS, "", 8, 61, 294, 80,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_OWNERDRAWFIXED, 0},
};
const corvane::res::DialogTemplate kForm = {0, 0,     310, 148, WS_CHILD, 0, "", "MS Sans Serif",
                                            8, kItems};

CString LoadText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

}  // namespace

namespace corvane::editors {

// Called from the view's base-class initializer, so the template is known before CFormView is
// constructed. Strings already registered under these numbers are kept, and the texts above only
// fill gaps.
UINT SignatureForm() {
    corvane::res::RegisterDialogOnce(kSignatureForm, &kForm);
    for (const corvane::res::StringEntry& entry : kStrings) {
        if (corvane::res::FindString(entry.id) == nullptr)
            corvane::res::RegisterStrings(std::span(&entry, 1));
    }
    return kSignatureForm;
}

// Needs the controls attached, and must run before Show, which looks the method's type up among
// the entries added here.
void MethodSignatureControls::SetUp() {
    CStringArray headings;
    for (UINT id :
         {IDS_HEADING_DIRECTION, IDS_HEADING_NAME, IDS_HEADING_TYPE, IDS_HEADING_COMMENTS})
        headings.Add(LoadText(id));
    CRect client;
    grid.GetClientRect(&client);
    CUIntArray widths;
    // Percentages that add up to 100: a list 400 pixels wide gets columns of 60, 140, 80 and 120.
    // Layout replaces these widths whenever the form is sized.
    for (int percent : {15, 35, 20, 30})
        widths.Add(static_cast<UINT>(client.Width() * percent / 100));
    CDWordArray formats;
    for (DWORD format : {DWORD(1), DWORD(-1), DWORD(-1), DWORD(-1)})
        formats.Add(format);
    grid.SetColumns(headings, widths, formats);
    grid.FillRows();
    grid.SetupImages();
    // Emptied first, so that a repeated set-up does not list the types twice. Any comes first and
    // is selected until a method is shown.
    returnType.ResetContent();
    for (UINT id : {IDS_TYPE_ANY, IDS_TYPE_ARRAY, IDS_TYPE_TEXT, IDS_TYPE_OBJECT, IDS_TYPE_DOM})
        returnType.AddString(LoadText(id));
    returnType.SetCurSel(0);
    variableName.LimitText(kSignatureVariableLimit);
}

// Loads the method into the controls. The parameter records are appended to rows, so the caller
// clears the old ones first with ClearRows, as Refresh does; otherwise two methods' parameters
// would mix.
void MethodSignatureControls::Show(const TMethodDef& method, const CString& methodName) {
    // SetCheck does not clear the other button of a group as a click does, so both are set.
    // EnableVariable comes after them because it reads the state they leave.
    resultsHtml.SetCheck(method.useReturnValue ? BST_CHECKED : BST_UNCHECKED);
    methodVariable.SetCheck(method.useReturnValue ? BST_UNCHECKED : BST_CHECKED);
    EnableVariable();
    variableName.SetWindowText(ToCString(method.returnValueName));
    // The entries are read back from the combo box, so the position ReturnTypeEntryOf finds is
    // valid for SetCurSel even if the texts come from other string resources.
    std::vector<std::string> entries;
    for (int i = 0; i < returnType.GetCount(); ++i) {
        CString entry;
        returnType.GetLBText(i, entry);
        entries.emplace_back(entry.GetString());
    }
    returnType.SetCurSel(ReturnTypeEntryOf(method.returnValueType, entries));
    AppendParameterItems(method, rows);
    if (grid.GetSafeHwnd() == nullptr)
        return;
    grid.DeleteAllItems();
    if (method.parameters.empty()) {
        // The constructor and destructor take no parameters: no row to start one.
        if (!IsConstructorOrDestructor(methodName))
            grid.InsertNewRow();
    } else {
        // The grid's rows are made from the records appended above. If a cell is being edited
        // after that, the edit is ended, so that loading a method leaves no open editor.
        grid.FillRows();
        if (grid.IsEditing())
            grid.EndEdit(TRUE);
    }
}

// Stores the controls in the method. The open cell has to be committed first, or text still being
// typed would be missing from the rows that are written.
void MethodSignatureControls::Write(TMethodDef& method) {
    grid.CommitCellEdit();
    ReturnValueChoice choice;
    choice.resultsHtml = resultsHtml.GetCheck() == BST_CHECKED;
    variableName.GetWindowText(choice.variableName);
    // Without a selection GetCurSel returns -1, and the type text stays empty.
    const int entry = returnType.GetCurSel();
    if (entry >= 0)
        returnType.GetLBText(entry, choice.typeText);
    WriteMethodSignature(method, choice, rows);
}

// The variable's name and type count only when the method variable is chosen. The radio button
// must also be enabled itself, so a method whose controls EnableForMethod turned off keeps these
// two off as well.
void MethodSignatureControls::EnableVariable() {
    if (resultsHtml.GetSafeHwnd() == nullptr)
        return;
    const BOOL on = resultsHtml.GetCheck() != BST_CHECKED && resultsHtml.IsWindowEnabled();
    variableName.EnableWindow(on);
    returnType.EnableWindow(on);
}

// Turns on all controls, the variable's name and type included, whichever radio button is checked.
// EnableVariable therefore has to follow, as it does in UpdateWindow.
void MethodSignatureControls::EnableForMethod(const CString& methodName) {
    const BOOL enable = IsFixedSignatureMethod(methodName) ? FALSE : TRUE;
    for (CWnd* pControl : std::initializer_list<CWnd*>{&grid, &resultsHtml, &methodVariable,
                                                       &returnType, &variableName}) {
        if (pControl->GetSafeHwnd() != nullptr)
            pControl->EnableWindow(enable);
    }
}

// An open cell edit is ended before its row goes; bCommit says whether its text is kept. The
// records are deleted last, after the grid has dropped the rows that stand for them.
void MethodSignatureControls::ClearRows(BOOL bCommit) {
    if (grid.GetSafeHwnd() != nullptr) {
        if (grid.IsEditing())
            grid.EndEdit(bCommit);
        grid.DeleteAllItems();
    }
    DeleteParameterItems(rows);
}

// Fits the form to its window. Sizes can arrive before the grid is attached, and those are
// ignored.
void MethodSignatureControls::Layout(CWnd& form) {
    if (grid.GetSafeHwnd() == nullptr)
        return;
    const BOOL large = IsLargeDialogFont();
    const int inset = large ? 11 : 9;
    const int gap = large ? 6 : 5;
    CRect client;
    form.GetClientRect(&client);
    client.DeflateRect(inset, inset);
    // Gives a control's present place in the form's client coordinates, which MoveWindow expects,
    // or null when the form has no such control. Only the edges changed below differ from the
    // dialog template's placing.
    const auto placeOf = [&form](UINT id, CRect& rect) {
        CWnd* pControl = form.GetDlgItem(static_cast<int>(id));
        if (pControl == nullptr)
            return static_cast<CWnd*>(nullptr);
        pControl->GetWindowRect(&rect);
        form.ScreenToClient(&rect);
        return pControl;
    };
    CRect group, type, label, edit, paramGroup, list;
    CWnd* pGroup = placeOf(IDC_SIGNATURE_RETURN_GROUP, group);
    CWnd* pType = placeOf(IDC_SIGNATURE_RETURN_TYPE, type);
    CWnd* pLabel = placeOf(IDC_SIGNATURE_TYPE_LABEL, label);
    CWnd* pEdit = placeOf(IDC_SIGNATURE_VARIABLE_NAME, edit);
    CWnd* pParamGroup = placeOf(IDC_SIGNATURE_PARAMETERS_GROUP, paramGroup);
    placeOf(IDC_SIGNATURE_PARAMETERS, list);
    if (pGroup == nullptr || pType == nullptr || pLabel == nullptr || pEdit == nullptr ||
        pParamGroup == nullptr)
        return;
    // Works from right to left, each control placed against the one just moved. With a client
    // width of 500, inset 9 and gap 5, the group ends at 491 and the type box at 486. If that box
    // is 84 wide it starts at 402, so the label ends at 397; if the label is 36 wide it starts at
    // 361, and the edit stretches to 356.
    group.right = client.right;
    pGroup->MoveWindow(&group);
    type.OffsetRect(group.right - gap - type.right, 0);
    pType->MoveWindow(&type);
    label.OffsetRect(type.left - gap - label.right, 0);
    pLabel->MoveWindow(&label);
    edit.right = label.left - gap;
    pEdit->MoveWindow(&edit);
    paramGroup.right = client.right;
    paramGroup.bottom = client.bottom;
    pParamGroup->MoveWindow(&paramGroup);
    // The list keeps its top edge and fills the rest of the parameters group, so it has to follow
    // the group's new right and bottom edges.
    list.left = paramGroup.left + gap;
    list.right = paramGroup.right - gap;
    list.bottom = paramGroup.bottom - gap;
    grid.MoveWindow(&list);
    // One gap is held back from the width shared out. The check against the column count covers a
    // size that arrives before SetUp has added the columns.
    const std::vector<int> widths = ParamColumnWidths(list.Width() - gap);
    for (int column = 0; column < 4 && column < grid.GetColumnCount(); ++column)
        grid.SetColumnWidth(column, widths[size_t(column)]);
}

// Brings a found text into view. Nothing happens for a constructor or destructor, or for a
// property that is not shown in this editor.
void MethodSignatureControls::ShowMatch(const CActionMatch& match, const CString& methodName) {
    if (IsConstructorOrDestructor(methodName))
        return;
    const PropertyRow* pRow = FindRow(MethodPropertyRows(), match.GetPropertyId());
    if (pRow == nullptr || pRow->place != PropertyPlace::kEditor)
        return;
    // A parameter's text is found by the match's item as the row and the property's column. Other
    // texts belong to controls, which are looked up on the form that holds the variable's edit.
    if (pRow->access == TextAccess::kGridCell)
        grid.SelectRow(match.GetItem(), pRow->column);
    else if (CWnd* pForm =
                 variableName.GetSafeHwnd() != nullptr ? variableName.GetParent() : nullptr)
        SelectMatchText(*pForm, pRow, match);
}

// TRUE only when a grid cell was changed, which tells the caller to announce the change itself.
BOOL MethodSignatureControls::ReplaceMatch(const CActionMatch& match, const CString& text,
                                           const CString& methodName) {
    if (IsConstructorOrDestructor(methodName))
        return FALSE;
    const PropertyRow* pRow = FindRow(MethodPropertyRows(), match.GetPropertyId());
    if (pRow == nullptr || pRow->place != PropertyPlace::kEditor)
        return FALSE;
    // The row the match showed.
    if (pRow->access == TextAccess::kGridCell)
        return grid.SetCellText(match.GetItem(), pRow->column, text);
    // Still returns FALSE after this: the new text makes the edit send its change notification, so
    // OnModified runs from there and a second call is not needed.
    if (CWnd* pForm = variableName.GetSafeHwnd() != nullptr ? variableName.GetParent() : nullptr)
        ReplaceMatchText(*pForm, pRow, text);
    return FALSE;
}

}  // namespace corvane::editors

// --- The method-definition window's view ---------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCFMethodParamsView, CFormView)

BEGIN_MESSAGE_MAP(CZCFMethodParamsView, CFormView)
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_DESTROY()
ON_WM_MEASUREITEM()
ON_WM_GETMINMAXINFO()
ON_MESSAGE(WM_ACTIONMODIFIED, &CZCFMethodParamsView::OnModified)
ON_MESSAGE(WM_ACTIONEDIT_QUERY, &CZCFMethodParamsView::OnEditQuery)
ON_MESSAGE(BroadcastMessage, &CZCFMethodParamsView::OnBroadcast)
ON_BN_CLICKED(ed::IDC_SIGNATURE_RESULTS_HTML, &CZCFMethodParamsView::OnReturnKindClicked)
ON_BN_CLICKED(ed::IDC_SIGNATURE_METHOD_VARIABLE, &CZCFMethodParamsView::OnReturnKindClicked)
ON_EN_CHANGE(ed::IDC_SIGNATURE_VARIABLE_NAME, &CZCFMethodParamsView::OnControlChanged)
ON_CBN_CLOSEUP(ed::IDC_SIGNATURE_RETURN_TYPE, &CZCFMethodParamsView::OnControlChanged)
// A type chosen with the keyboard in the closed list never closes it up.
ON_CBN_SELCHANGE(ed::IDC_SIGNATURE_RETURN_TYPE, &CZCFMethodParamsView::OnControlChanged)
ON_COMMAND(ID_EDIT_INSERT, &CZCFMethodParamsView::OnInsertParameter)
END_MESSAGE_MAP()

CZCFMethodParamsView::CZCFMethodParamsView() : CFormView(ed::SignatureForm()) {
    // The grid works directly on the view's own parameter records, so the array must outlive the
    // grid's use of it.
    m_grid.m_pRowRecords = &m_parameterItems;
}

CZCFMethodParamsView::~CZCFMethodParamsView() {
    // The view owns the records; the grid only points at them.
    ed::DeleteParameterItems(m_parameterItems);
}

void CZCFMethodParamsView::DoDataExchange(CDataExchange* pDX) {
    // The first exchange attaches the controls to their members. Until then their handles are
    // null, which is why sizing, measuring and loading check for the grid or the window.
    CFormView::DoDataExchange(pDX);
    DDX_Control(pDX, ed::IDC_SIGNATURE_METHOD_VARIABLE, m_methodVariable);
    DDX_Control(pDX, ed::IDC_SIGNATURE_RETURN_TYPE, m_returnType);
    DDX_Control(pDX, ed::IDC_SIGNATURE_VARIABLE_NAME, m_variableName);
    DDX_Control(pDX, ed::IDC_SIGNATURE_RESULTS_HTML, m_resultsHtml);
    DDX_Control(pDX, ed::IDC_SIGNATURE_PARAMETERS, m_grid);
    DDX_Text(pDX, ed::IDC_SIGNATURE_VARIABLE_NAME, m_strVariableName);
}

CString CZCFMethodParamsView::MethodName() const {
    // While no method is bound, the placeholder text takes the name's place in the title and in
    // the checks of method rules.
    return m_pMethod != nullptr ? ToCString(m_pMethod->name) : CString(kNoMethod);
}

void CZCFMethodParamsView::OnInitialUpdate() {
    // Set before the base class runs, because its data exchange may already put text into the
    // variable's edit, and the notification would count as a change by the user.
    m_bFilling = TRUE;
    CFormView::OnInitialUpdate();
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast()) {
        static const UINT codes[] = {kBroadcastMethodRenamed, kBroadcastMethodDeleted,
                                     kBroadcastDocumentSaved, 0};
        pBroadcast->RegisterCodes(this, codes);
    }
    // The order matters: SetUp fills the type list that LoadMethod searches, and UpdateWindow
    // settles which controls the method may use before its values are shown.
    m_controls.SetUp();
    UpdateWindow(TRUE);
    LoadMethod();
    m_bFilling = FALSE;
    // As small as the frame lets it be.
    if (CFrameWnd* pFrame = GetParentFrame())
        pFrame->SetWindowPos(nullptr, 0, 0, kMinTrackWidth, kMinTrackHeight,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// --- Binding and loading -------------------------------------------------------------------------

void CZCFMethodParamsView::SetMethod(TMethodDef* pMethod, CWnd* pMethodsView) {
    // Binding the method that is already bound changes nothing, not even the methods view; Refresh
    // shows it anew.
    if (pMethod == m_pMethod)
        return;
    // Unbinding writes nothing back, so it can be used when the method is about to go. The
    // controls keep their contents, but OnModified ignores changes without a method.
    if (pMethod == nullptr) {
        m_pMethod = nullptr;
        m_pMethodsView = nullptr;
        return;
    }
    m_pMethodsView = pMethodsView;
    // Saves into the method bound so far, so it has to come before the new pointer is stored.
    // Later, the old method's values would be written into the new one.
    SaveParameters();
    m_pMethod = pMethod;
    Refresh();
}

// Shows the bound method again from the model. An open cell edit is dropped, not committed,
// because the model's values are to win.
void CZCFMethodParamsView::Refresh() {
    if (m_pMethod == nullptr)
        return;
    // The earlier value is put back at the end instead of FALSE, so a caller that is itself
    // filling stays protected after a nested call. LoadMethod and SaveParameters do the same.
    const BOOL filling = m_bFilling;
    m_bFilling = TRUE;
    UpdateWindow(TRUE);
    m_controls.ClearRows(FALSE);
    LoadMethod();
    m_bFilling = filling;
}

void CZCFMethodParamsView::LoadMethod() {
    // Without a method the rows are emptied too, so that no parameters of an earlier one stay in
    // view.
    if (m_pMethod == nullptr || GetSafeHwnd() == nullptr) {
        if (m_grid.GetSafeHwnd() != nullptr)
            m_controls.ClearRows(FALSE);
        return;
    }
    const BOOL filling = m_bFilling;
    m_bFilling = TRUE;
    m_controls.Show(*m_pMethod, MethodName());
    // Keeps the exchange member equal to the edit; otherwise a later data exchange could put an
    // older name back into the control.
    m_variableName.GetWindowText(m_strVariableName);
    m_bFilling = filling;
}

void CZCFMethodParamsView::SaveParameters() {
    if (m_pMethod == nullptr || GetSafeHwnd() == nullptr)
        return;
    const BOOL filling = m_bFilling;
    // Committing the open cell can itself announce a change. The flag makes OnModified return at
    // once, so saving does not start another save.
    m_bFilling = TRUE;
    m_controls.Write(*m_pMethod);
    m_variableName.GetWindowText(m_strVariableName);
    m_bFilling = filling;
}

// Sets the title of document and window, and with bEnable also which controls can be used. The
// rename and save broadcasts pass FALSE, as only the title is to follow there.
void CZCFMethodParamsView::UpdateWindow(BOOL bEnable) {
    const CString name = MethodName();
    if (bEnable && GetSafeHwnd() != nullptr) {
        m_controls.EnableForMethod(name);
        m_controls.EnableVariable();
    }
    auto* pDoc = dynamic_cast<CMethodDefinitionDoc*>(GetDocument());
    CZCFDocument* pOwner = pDoc != nullptr ? pDoc->GetOwner() : nullptr;
    const CString title = ed::MethodWindowTitle(pOwner != nullptr ? pOwner->GetTitle() : CString(),
                                                pOwner != nullptr, name);
    if (pDoc != nullptr)
        pDoc->SetTitle(title);
    if (GetSafeHwnd() != nullptr)
        SetWindowText(title);
}

// --- Changes -------------------------------------------------------------------------------------

LRESULT CZCFMethodParamsView::OnModified(WPARAM, LPARAM) {
    // Notifications that come from filling, or while no method is bound, change nothing.
    if (m_bFilling || m_pMethod == nullptr)
        return 1;
    if (m_pMethodsView != nullptr && ::IsWindow(m_pMethodsView->GetSafeHwnd()))
        m_pMethodsView->SendMessage(WM_ACTIONMODIFIED, 0, 0);
    // Has to come before the class file refreshes its windows, or they would show the signature as
    // it was before the change.
    SaveParameters();
    // The class file is marked changed (through the methods view when the window knows it) and
    // its method editor shows the change.
    auto* pDoc = dynamic_cast<CMethodDefinitionDoc*>(GetDocument());
    if (CZCFDocument* pOwner = pDoc != nullptr ? pDoc->GetOwner() : nullptr) {
        if (m_pMethodsView == nullptr)
            pOwner->SetModifiedAndRefresh(TRUE);
        pOwner->RefreshMethodWindows(m_pMethod, FALSE);
    }
    return 1;
}

LRESULT CZCFMethodParamsView::OnEditQuery(WPARAM, LPARAM) {
    // The grid asks before it adds a row: only a bound method whose signature may change.
    return m_pMethod != nullptr && !ed::IsFixedSignatureMethod(MethodName()) ? 1 : 0;
}

void CZCFMethodParamsView::OnReturnKindClicked() {
    // A click has already moved the check mark, so the variable's name and type can follow it
    // before the change is saved.
    m_controls.EnableVariable();
    OnModified();
}

void CZCFMethodParamsView::OnControlChanged() {
    OnModified();
}

void CZCFMethodParamsView::OnInsertParameter() {
    // Passed on to the grid, which adds the row; sending it waits for the result, so the save that
    // follows includes the new row.
    m_grid.SendMessage(WM_COMMAND, ID_EDIT_INSERT, 0);
    OnModified();
}

LRESULT CZCFMethodParamsView::OnBroadcast(WPARAM wParam, LPARAM lParam) {
    switch (static_cast<UINT>(wParam)) {
        case kBroadcastDocumentSaved:
        case kBroadcastMethodRenamed:
            UpdateWindow(FALSE);
            break;
        case kBroadcastMethodDeleted:
            // The broadcast reaches every registered window, so only the one bound to this very
            // method closes.
            if (m_pMethod != nullptr && reinterpret_cast<TMethodDef*>(lParam) == m_pMethod) {
                // The method is going: nothing is written into it.
                m_pMethod = nullptr;
                // Both pointers are cleared before the frame is destroyed, since messages during
                // the destruction may still reach OnModified. Nothing of the view is used after
                // DestroyWindow.
                m_pMethodsView = nullptr;
                if (CFrameWnd* pFrame = GetParentFrame())
                    pFrame->DestroyWindow();
            }
            break;
        default:
            break;
    }
    return 1;
}

// --- Find and replace ----------------------------------------------------------------------------

void CZCFMethodParamsView::ShowMatch(const CActionMatch& match) {
    if (m_pMethod != nullptr)
        m_controls.ShowMatch(match, MethodName());
}

void CZCFMethodParamsView::ReplaceMatch(const CActionMatch& match, LPCSTR lpszText, int) {
    if (m_pMethod == nullptr)
        return;
    // The variable's edit announces its own change.
    if (m_controls.ReplaceMatch(match, lpszText != nullptr ? lpszText : "", MethodName()))
        OnModified();
}

// --- Window --------------------------------------------------------------------------------------

void CZCFMethodParamsView::OnSize(UINT nType, int cx, int cy) {
    CFormView::OnSize(nType, cx, cy);
    // Layout does nothing until the grid is attached, so the sizes sent while the window is being
    // created are harmless to it.
    m_controls.Layout(*this);
}

void CZCFMethodParamsView::OnPaint() {
    CFormView::OnPaint();
    // The grid's frame is drawn after the form has painted, or the form's painting could cover it,
    // and only while the grid itself has the focus.
    if (m_grid.GetSafeHwnd() != nullptr && CWnd::GetFocus() == &m_grid)
        m_grid.PaintFrame();
}

void CZCFMethodParamsView::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
    // Windows asks for the row height while the list is being created, before the grid member is
    // attached; the base class answers then.
    if (nIDCtl == static_cast<int>(ed::IDC_SIGNATURE_PARAMETERS) && m_grid.GetSafeHwnd() != nullptr)
        m_grid.MeasureItem(lpMeasureItemStruct);
    else
        CFormView::OnMeasureItem(nIDCtl, lpMeasureItemStruct);
}

void CZCFMethodParamsView::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
    lpMMI->ptMinTrackSize.x = kMinTrackWidth;
    lpMMI->ptMinTrackSize.y = kMinTrackHeight;
}

void CZCFMethodParamsView::OnDestroy() {
    // Stays set from here on: closing the grid's edit may announce a change, and nothing may be
    // saved or refreshed any more.
    m_bFilling = TRUE;
    // Ends the edit and frees the records while the grid's window still exists. The committed text
    // reaches only the records being removed, not the method.
    m_controls.ClearRows(TRUE);
    // Unbound without writing back: the method may be gone with its class file.
    m_pMethod = nullptr;
    m_pMethodsView = nullptr;
    // No broadcast may reach the view once its window is going.
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
        pBroadcast->Unregister(this);
    ShowWindow(SW_HIDE);
    CFormView::OnDestroy();
}
