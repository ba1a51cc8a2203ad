#include "studio/editors/method_editor.h"

#include <string>
#include <vector>

#include "model/property_search.h"
#include "platform/afx/ddx.h"
#include "platform/core/resources.h"
#include "platform/win32/messages.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"
#include "storage/class_definitions.h"
#include "studio/controls/control_messages.h"
#include "studio/editors/action_item.h"
#include "studio/editors/core/method_rules.h"
#include "studio/services/dialog_layout.h"
#include "studio/services/zelta_document.h"
#include "studio/shell/core/text_conversion.h"

namespace ed = corvane::editors;
namespace sh = corvane::shell;

namespace {

using Editor = CZCFMethodBrowseView;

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

const corvane::res::DialogItemTemplate kItems[] = {
    {"BUTTON", Editor::IDC_RETURN_GROUP, "&Return Value", 7, 7, 296, 42,
     WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0},
    {"BUTTON", Editor::IDC_RESULTS_HTML, "Results &HTML", 14, 18, 80, 10,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0},
    {"BUTTON", Editor::IDC_METHOD_VARIABLE, "&Method Variable", 14, 32, 68, 10,
     WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0},
    {"EDIT", Editor::IDC_VARIABLE_NAME, "", 84, 31, 124, 12,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_NOHIDESEL, 0},
    {"STATIC", Editor::IDC_TYPE_LABEL, "&Type:", 213, 33, 20, 8, WS_CHILD | WS_VISIBLE | SS_LEFT,
     0},
    {"COMBOBOX", Editor::IDC_RETURN_TYPE, "", 236, 31, 60, 80,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0},
    {"BUTTON", Editor::IDC_PARAMETERS_GROUP, "&Parameters", 7, 54, 296, 87,
     WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0},
    {"SysListView32", Editor::IDC_PARAMETERS, "", 14, 65, 282, 70,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_OWNERDRAWFIXED, 0},
};
const corvane::res::DialogTemplate kForm = {0, 0,     310, 148, WS_CHILD, 0, "", "MS Sans Serif",
                                            8, kItems};

UINT RegisteredForm() {
    corvane::res::RegisterDialogOnce(Editor::kFormTemplate, &kForm);
    for (const corvane::res::StringEntry& entry : kStrings) {
        if (corvane::res::FindString(entry.id) == nullptr)
            corvane::res::RegisterStrings(std::span(&entry, 1));
    }
    return Editor::kFormTemplate;
}

CString LoadText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

}  // namespace

IMPLEMENT_DYNCREATE(CZCFMethodBrowseView, CActionWindow)

BEGIN_MESSAGE_MAP(CZCFMethodBrowseView, CActionWindow)
ON_WM_SIZE()
ON_WM_DESTROY()
ON_WM_MEASUREITEM()
ON_MESSAGE(WM_ACTIONMODIFIED, &CZCFMethodBrowseView::OnActionModified)
ON_BN_CLICKED(CZCFMethodBrowseView::IDC_RESULTS_HTML, &CZCFMethodBrowseView::OnReturnKindClicked)
ON_BN_CLICKED(CZCFMethodBrowseView::IDC_METHOD_VARIABLE, &CZCFMethodBrowseView::OnReturnKindClicked)
ON_EN_CHANGE(CZCFMethodBrowseView::IDC_VARIABLE_NAME, &CZCFMethodBrowseView::OnControlChanged)
ON_CBN_CLOSEUP(CZCFMethodBrowseView::IDC_RETURN_TYPE, &CZCFMethodBrowseView::OnControlChanged)
// A type chosen with the keyboard in the closed list never closes it up.
ON_CBN_SELCHANGE(CZCFMethodBrowseView::IDC_RETURN_TYPE, &CZCFMethodBrowseView::OnControlChanged)
ON_COMMAND(CZCFMethodBrowseView::kInsertCommand, &CZCFMethodBrowseView::OnInsertParameter)
END_MESSAGE_MAP()

CZCFMethodBrowseView::CZCFMethodBrowseView() : CActionWindow(RegisteredForm()) {
    m_grid.m_pRowRecords = &m_parameterItems;
}

CZCFMethodBrowseView::~CZCFMethodBrowseView() {
    ed::DeleteParameterItems(m_parameterItems);
}

void CZCFMethodBrowseView::DoDataExchange(CDataExchange* pDX) {
    CActionWindow::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_METHOD_VARIABLE, m_methodVariable);
    DDX_Control(pDX, IDC_RETURN_TYPE, m_returnType);
    DDX_Control(pDX, IDC_VARIABLE_NAME, m_variableName);
    DDX_Control(pDX, IDC_RESULTS_HTML, m_resultsHtml);
    DDX_Control(pDX, IDC_PARAMETERS, m_grid);
    DDX_Text(pDX, IDC_VARIABLE_NAME, m_strVariableName);
}

// --- The owning class file -----------------------------------------------------------------------

sh::CClassFileMethods* CZCFMethodBrowseView::ClassFile() const {
    CZeltaActionDocument* pOwner = GetOwnerActionDocument();
    if (pOwner == nullptr || !pOwner->IsZcfDocument())
        return nullptr;
    return dynamic_cast<sh::CClassFileMethods*>(pOwner);
}

TMethodDef* CZCFMethodBrowseView::FindMethod() const {
    sh::CClassFileMethods* pClassFile = ClassFile();
    TClassDef* pClass = pClassFile != nullptr ? pClassFile->GetClassDef() : nullptr;
    if (pClass == nullptr || m_strMethodName.IsEmpty())
        return nullptr;
    return pClass->FindMethod(CText(m_strMethodName.GetString()));
}

// --- Loading and writing through -----------------------------------------------------------------

void CZCFMethodBrowseView::OnInitialUpdate() {
    CActionWindow::OnInitialUpdate();
    SizeParentFrame(CPoint(378, 281), CPoint(-1, -1), CPoint(378, 281));
    CStringArray headings;
    for (UINT id :
         {IDS_HEADING_DIRECTION, IDS_HEADING_NAME, IDS_HEADING_TYPE, IDS_HEADING_COMMENTS})
        headings.Add(LoadText(id));
    CRect client;
    m_grid.GetClientRect(&client);
    CUIntArray widths;
    for (int percent : {15, 35, 20, 30})
        widths.Add(static_cast<UINT>(client.Width() * percent / 100));
    CDWordArray formats;
    for (DWORD format : {DWORD(1), DWORD(-1), DWORD(-1), DWORD(-1)})
        formats.Add(format);
    m_grid.SetColumns(headings, widths, formats);
    m_grid.FillRows();
    m_grid.SetupImages();
    UpdateEnabling(TRUE);
    m_returnType.ResetContent();
    for (UINT id : {IDS_TYPE_ANY, IDS_TYPE_ARRAY, IDS_TYPE_TEXT, IDS_TYPE_OBJECT, IDS_TYPE_DOM})
        m_returnType.AddString(LoadText(id));
    m_returnType.SetCurSel(0);
    LoadMethod();
    m_variableName.LimitText(kVariableNameLimit);
}

void CZCFMethodBrowseView::OnEditorCreated() {
    sh::CClassFileMethods* pClassFile = ClassFile();
    if (pClassFile == nullptr || m_pActionItem == nullptr)
        return;
    m_strMethodName = m_pActionItem->GetName();
    m_pMethodsView = pClassFile->GetMethodsView();
    // Bound anew: the rows of a method shown before go.
    ClearParameterItems();
    UpdateEnabling(TRUE);
    LoadMethod();
    pClassFile->SetMethodBrowseView(this);
}

void CZCFMethodBrowseView::SetOwnerDocument(CDocument* pDocument) {
    CActionWindow::SetOwnerDocument(pDocument);
    if (m_pActionItem != nullptr)
        OnEditorCreated();
}

void CZCFMethodBrowseView::LoadMethod() {
    TMethodDef* pMethod = FindMethod();
    if (pMethod == nullptr || GetSafeHwnd() == nullptr) {
        if (m_grid.GetSafeHwnd() != nullptr)
            m_grid.FillRows();
        return;
    }
    const BOOL filling = m_bFilling;
    m_bFilling = TRUE;
    m_resultsHtml.SetCheck(pMethod->useReturnValue ? BST_CHECKED : BST_UNCHECKED);
    m_methodVariable.SetCheck(pMethod->useReturnValue ? BST_UNCHECKED : BST_CHECKED);
    EnableControls();
    m_strVariableName = ToCString(pMethod->returnValueName);
    m_variableName.SetWindowText(m_strVariableName);
    std::vector<std::string> entries;
    for (int i = 0; i < m_returnType.GetCount(); ++i) {
        CString entry;
        m_returnType.GetLBText(i, entry);
        entries.emplace_back(entry.GetString());
    }
    m_returnType.SetCurSel(ed::ReturnTypeEntryOf(pMethod->returnValueType, entries));
    ed::AppendParameterItems(*pMethod, m_parameterItems);
    if (m_grid.GetSafeHwnd() != nullptr) {
        m_grid.DeleteAllItems();
        if (pMethod->parameters.empty()) {
            // The constructor and destructor take no parameters: no row to start one.
            if (!ed::IsConstructorOrDestructor(m_strMethodName))
                m_grid.InsertNewRow();
        } else {
            m_grid.FillRows();
            if (m_grid.IsEditing())
                m_grid.EndEdit(TRUE);
        }
    }
    m_bFilling = filling;
}

void CZCFMethodBrowseView::ReloadMethod() {
    ClearParameterItems();
    LoadMethod();
}

void CZCFMethodBrowseView::ClearParameterItems() {
    if (m_grid.GetSafeHwnd() != nullptr) {
        if (m_grid.IsEditing())
            m_grid.EndEdit(FALSE);
        m_grid.DeleteAllItems();
    }
    ed::DeleteParameterItems(m_parameterItems);
}

void CZCFMethodBrowseView::SaveMethod() {
    TMethodDef* pMethod = FindMethod();
    if (pMethod == nullptr || GetSafeHwnd() == nullptr)
        return;
    m_grid.CommitCellEdit();
    ed::ReturnValueChoice choice;
    choice.resultsHtml = m_resultsHtml.GetCheck() == BST_CHECKED;
    m_variableName.GetWindowText(m_strVariableName);
    choice.variableName = m_strVariableName;
    const int entry = m_returnType.GetCurSel();
    if (entry >= 0)
        m_returnType.GetLBText(entry, choice.typeText);
    ed::WriteMethodSignature(*pMethod, choice, m_parameterItems);
}

BOOL CZCFMethodBrowseView::HandleChange() {
    if (m_bFilling)
        return TRUE;
    m_bFilling = TRUE;
    if (m_pMethodsView != nullptr && ::IsWindow(m_pMethodsView->GetSafeHwnd()))
        m_pMethodsView->SendMessage(WM_ACTIONMODIFIED, 0, 0);
    SaveMethod();
    if (sh::CClassFileMethods* pClassFile = ClassFile()) {
        if (TMethodDef* pMethod = FindMethod())
            pClassFile->MethodChanged(pMethod, TRUE);
    }
    UpdateFrameTitle();
    m_bFilling = FALSE;
    return TRUE;
}

// --- Enabling ------------------------------------------------------------------------------------

void CZCFMethodBrowseView::UpdateEnabling(BOOL bByKind) {
    if (!bByKind || GetSafeHwnd() == nullptr || FindMethod() == nullptr)
        return;
    const BOOL enable = ed::IsFixedSignatureMethod(m_strMethodName) ? FALSE : TRUE;
    for (CWnd* pControl : std::initializer_list<CWnd*>{&m_grid, &m_resultsHtml, &m_methodVariable,
                                                       &m_returnType, &m_variableName}) {
        if (pControl->GetSafeHwnd() != nullptr)
            pControl->EnableWindow(enable);
    }
}

void CZCFMethodBrowseView::EnableControls() {
    if (m_resultsHtml.GetSafeHwnd() == nullptr)
        return;
    // The variable is only asked for while the method returns one, and never for a fixed
    // signature (whose buttons are disabled).
    const BOOL on = m_resultsHtml.GetCheck() != BST_CHECKED && m_resultsHtml.IsWindowEnabled();
    m_variableName.EnableWindow(on);
    m_returnType.EnableWindow(on);
}

// --- Changes -------------------------------------------------------------------------------------

LRESULT CZCFMethodBrowseView::OnActionModified(WPARAM, LPARAM) {
    return HandleChange();
}

void CZCFMethodBrowseView::OnReturnKindClicked() {
    EnableControls();
    HandleChange();
}

void CZCFMethodBrowseView::OnControlChanged() {
    HandleChange();
}

void CZCFMethodBrowseView::OnInsertParameter() {
    m_grid.SendMessage(WM_COMMAND, corvane::controls::ID_GRID_INSERT_ROW, 0);
    HandleChange();
}

// --- Find and replace ----------------------------------------------------------------------------

BOOL CZCFMethodBrowseView::GetFindStart(CActionMatch& match, BOOL bFromTop) {
    if (bFromTop) {
        match.SetLocation(kPropertyVariable, 0);
    } else {
        const int row =
            m_grid.GetSafeHwnd() != nullptr ? m_grid.GetNextItem(-1, LVNI_SELECTED) : -1;
        match.SetLocation(kPropertyParamName, row >= 0 ? row : 0);
    }
    return TRUE;
}

void CZCFMethodBrowseView::ShowMatch(const CActionMatch& match) {
    if (ed::IsConstructorOrDestructor(m_strMethodName))
        return;
    switch (match.GetPropertyId()) {
        case kPropertyVariable:
            m_variableName.SetSel(match.GetStart(), match.GetStart() + match.GetLength());
            m_variableName.SendMessage(EM_SCROLLCARET);
            break;
        case kPropertyParamName:
        case kPropertyParamComments:
            m_grid.SelectRow(match.GetItem(), match.GetPropertyId() == kPropertyParamName ? 1 : 3);
            break;
        default:
            break;
    }
}

void CZCFMethodBrowseView::ReplaceMatch(const CActionMatch& match, int, LPCSTR lpszText) {
    if (ed::IsConstructorOrDestructor(m_strMethodName))
        return;
    const CString text = lpszText != nullptr ? lpszText : "";
    switch (match.GetPropertyId()) {
        case kPropertyVariable:
            // The edit's change notice writes the method through.
            m_variableName.ReplaceSel(text, TRUE);
            break;
        case kPropertyParamName:
        case kPropertyParamComments:
            if (m_grid.SetCellText(match.GetItem(),
                                   match.GetPropertyId() == kPropertyParamName ? 1 : 3, text))
                HandleChange();
            break;
        default:
            break;
    }
}

// --- Window --------------------------------------------------------------------------------------

void CZCFMethodBrowseView::OnActivateView(BOOL bActivate, CView* pActivateView,
                                          CView* pDeactiveView) {
    CFormView::OnActivateView(bActivate, pActivateView, pDeactiveView);
    if (!bActivate || pActivateView == pDeactiveView)
        return;
    CZeltaActionDocument* pOwner = GetOwnerActionDocument();
    if (pOwner == nullptr)
        return;
    if (m_pActionItem != nullptr)
        m_pActionItem->SetPaneEditor(this);
    else if (CActionItem* pCurrent = pOwner->GetSelectedAction())
        SetAction(pCurrent, pOwner->GetActionItemList());
    if (m_pActionItem != nullptr)
        SetTreeCtrl(m_pActionItem->GetTree(2));
    UpdateFrameTitle();
}

void CZCFMethodBrowseView::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
    // The grids share one row height, measured at the first request.
    if (nIDCtl == static_cast<int>(IDC_PARAMETERS) && m_grid.GetSafeHwnd() != nullptr)
        m_grid.MeasureItem(lpMeasureItemStruct);
    else
        CActionWindow::OnMeasureItem(nIDCtl, lpMeasureItemStruct);
}

void CZCFMethodBrowseView::OnDestroy() {
    if (m_grid.GetSafeHwnd() != nullptr) {
        if (m_grid.IsEditing())
            m_grid.EndEdit(TRUE);
    }
    m_bFilling = TRUE;
    ClearParameterItems();
    if (sh::CClassFileMethods* pClassFile = ClassFile())
        pClassFile->SetMethodBrowseView(nullptr);
    CActionWindow::OnDestroy();
}

void CZCFMethodBrowseView::OnSize(UINT nType, int cx, int cy) {
    CFormView::OnSize(nType, cx, cy);
    if (m_grid.GetSafeHwnd() == nullptr)
        return;
    const BOOL large = IsLargeDialogFont();
    const int m = large ? 11 : 9;
    const int g = large ? 6 : 5;
    CRect client;
    GetClientRect(&client);
    client.DeflateRect(m, m);
    const auto placeOf = [this](UINT id, CRect& rect) {
        CWnd* pControl = GetDlgItem(static_cast<int>(id));
        if (pControl == nullptr)
            return static_cast<CWnd*>(nullptr);
        pControl->GetWindowRect(&rect);
        ScreenToClient(&rect);
        return pControl;
    };
    CRect group, type, label, edit, paramGroup, grid;
    CWnd* pGroup = placeOf(IDC_RETURN_GROUP, group);
    CWnd* pType = placeOf(IDC_RETURN_TYPE, type);
    CWnd* pLabel = placeOf(IDC_TYPE_LABEL, label);
    CWnd* pEdit = placeOf(IDC_VARIABLE_NAME, edit);
    CWnd* pParamGroup = placeOf(IDC_PARAMETERS_GROUP, paramGroup);
    placeOf(IDC_PARAMETERS, grid);
    if (pGroup == nullptr || pType == nullptr || pLabel == nullptr || pEdit == nullptr ||
        pParamGroup == nullptr)
        return;
    group.right = client.right;
    pGroup->MoveWindow(&group);
    type.OffsetRect(group.right - g - type.right, 0);
    pType->MoveWindow(&type);
    label.OffsetRect(type.left - g - label.right, 0);
    pLabel->MoveWindow(&label);
    edit.right = label.left - g;
    pEdit->MoveWindow(&edit);
    paramGroup.right = client.right;
    paramGroup.bottom = client.bottom;
    pParamGroup->MoveWindow(&paramGroup);
    grid.left = paramGroup.left + g;
    grid.right = paramGroup.right - g;
    grid.bottom = paramGroup.bottom - g;
    m_grid.MoveWindow(&grid);
    const std::vector<int> widths = ed::ParamColumnWidths(grid.Width() - g);
    for (int column = 0; column < 4 && column < m_grid.GetColumnCount(); ++column)
        m_grid.SetColumnWidth(column, widths[size_t(column)]);
}
