/*
 * Edits the signature of one class file method: what it returns, its return variable and its
 * parameter rows. Once both the action and the owning document are known, the view takes the
 * method's name from the action and looks the definition up by that name for every load and save.
 * LoadMethod fills the controls from the definition, and change notices lead through HandleChange
 * to SaveMethod, which writes them straight back. The m_bFilling flag separates the two
 * directions: while it is set, notices caused by the code's own filling are ignored.
 */
#include "studio/editors/method_editor.h"

#include "model/property_search.h"
#include "platform/afx/ddx.h"
#include "platform/win32/messages.h"
#include "platform/win32/window_api.h"
#include "storage/class_definitions.h"
#include "studio/controls/control_messages.h"
#include "studio/editors/action_item.h"
#include "studio/editors/core/method_rules.h"
#include "studio/services/action_windows.h"
#include "studio/services/zelta_document.h"
#include "studio/shell/core/text_conversion.h"

namespace ed = corvane::editors;
namespace sh = corvane::shell;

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
ON_COMMAND(ID_EDIT_INSERT, &CZCFMethodBrowseView::OnInsertParameter)
END_MESSAGE_MAP()

CZCFMethodBrowseView::CZCFMethodBrowseView() : CActionWindow(ed::SignatureForm()) {
    // The grid works directly on this view's list of rows, while the view stays responsible for
    // freeing the items.
    m_grid.m_pRowRecords = &m_parameterItems;
}

CZCFMethodBrowseView::~CZCFMethodBrowseView() {
    // Frees the rows still in the list, for instance when the view never had a window and
    // OnDestroy did not run.
    ed::DeleteParameterItems(m_parameterItems);
}

void CZCFMethodBrowseView::DoDataExchange(CDataExchange* pDX) {
    CActionWindow::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_METHOD_VARIABLE, m_methodVariable);
    DDX_Control(pDX, IDC_RETURN_TYPE, m_returnType);
    DDX_Control(pDX, IDC_VARIABLE_NAME, m_variableName);
    DDX_Control(pDX, IDC_RESULTS_HTML, m_resultsHtml);
    // The grid has no window handle until this exchange first attaches it, which is why other
    // methods test GetSafeHwnd before using it.
    DDX_Control(pDX, IDC_PARAMETERS, m_grid);
    DDX_Text(pDX, IDC_VARIABLE_NAME, m_strVariableName);
}

// --- The owning class file -----------------------------------------------------------------------

sh::CClassFileMethods* CZCFMethodBrowseView::ClassFile() const {
    CZeltaActionDocument* pOwner = GetOwnerActionDocument();
    if (pOwner == nullptr || !pOwner->IsZcfDocument())
        return nullptr;
    // The result is also null when the document does not implement the interface, so callers must
    // test it.
    return dynamic_cast<sh::CClassFileMethods*>(pOwner);
}

// The definition is looked up on each call and no pointer to it is kept. If the method is gone or
// no name is set yet, the result is null, and loading and saving leave the definition alone.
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
    // The controls are set up before the first load. If no action is bound yet the name is empty,
    // and OnEditorCreated loads the method later.
    m_controls.SetUp();
    UpdateEnabling(TRUE);
    LoadMethod();
}

void CZCFMethodBrowseView::OnEditorCreated() {
    sh::CClassFileMethods* pClassFile = ClassFile();
    // Owner and action may arrive in either order. With one of them missing nothing happens, and
    // SetOwnerDocument calls again once the action is there.
    if (pClassFile == nullptr || m_pActionItem == nullptr)
        return;
    m_strMethodName = m_pActionItem->GetName();
    m_pMethodsView = pClassFile->GetMethodsView();
    // Bound anew: the rows of a method shown before go.
    ClearParameterItems();
    UpdateEnabling(TRUE);
    LoadMethod();
    // The class file now knows this view as its method editor; OnDestroy takes that back.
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
        // With no method to show, the grid is still refilled from the list it shares with the
        // view.
        if (m_grid.GetSafeHwnd() != nullptr)
            m_grid.FillRows();
        return;
    }
    const BOOL filling = m_bFilling;
    // Filling the controls can send the same notices as typing does. Without the flag,
    // HandleChange would write a half-filled form back into the method.
    m_bFilling = TRUE;
    m_controls.Show(*pMethod, m_strMethodName);
    // The member is brought into line with the edit, or a later UpdateData(FALSE) would put the
    // older text back.
    m_variableName.GetWindowText(m_strVariableName);
    m_bFilling = filling;
}

void CZCFMethodBrowseView::ReloadMethod() {
    ClearParameterItems();
    LoadMethod();
}

void CZCFMethodBrowseView::ClearParameterItems() {
    m_controls.ClearRows(FALSE);
}

void CZCFMethodBrowseView::SaveMethod() {
    TMethodDef* pMethod = FindMethod();
    if (pMethod == nullptr || GetSafeHwnd() == nullptr)
        return;
    // The former value is restored rather than FALSE. Called from HandleChange, the flag is TRUE
    // on entry and must still be TRUE on return, because HandleChange has more to do before it
    // accepts notices again.
    const BOOL filling = m_bFilling;
    m_bFilling = TRUE;
    m_controls.Write(*pMethod);
    m_variableName.GetWindowText(m_strVariableName);
    m_bFilling = filling;
}

BOOL CZCFMethodBrowseView::HandleChange() {
    if (m_bFilling)
        return TRUE;
    m_bFilling = TRUE;
    // SendMessage returns only when the methods view has handled the message, so that view hears
    // of the change while the definition still holds the old values.
    if (m_pMethodsView != nullptr && ::IsWindow(m_pMethodsView->GetSafeHwnd()))
        m_pMethodsView->SendMessage(WM_ACTIONMODIFIED, 0, 0);
    SaveMethod();
    if (sh::CClassFileMethods* pClassFile = ClassFile()) {
        // The class file is told after the save, so it finds the new signature in the definition.
        if (TMethodDef* pMethod = FindMethod())
            pClassFile->MethodChanged(pMethod, TRUE);
    }
    UpdateFrameTitle();
    // A plain FALSE is right here, because the test at the top lets the method through only when
    // the flag was FALSE.
    m_bFilling = FALSE;
    return TRUE;
}

// --- Enabling ------------------------------------------------------------------------------------

void CZCFMethodBrowseView::UpdateEnabling(BOOL bByKind) {
    // With FALSE for bByKind, or with no method found, the controls keep their present state.
    if (!bByKind || GetSafeHwnd() == nullptr || FindMethod() == nullptr)
        return;
    m_controls.EnableForMethod(m_strMethodName);
}

void CZCFMethodBrowseView::EnableControls() {
    // The variable is only asked for while the method returns one, and never for a fixed
    // signature (whose buttons are disabled).
    m_controls.EnableVariable();
}

// --- Changes -------------------------------------------------------------------------------------

LRESULT CZCFMethodBrowseView::OnActionModified(WPARAM, LPARAM) {
    return HandleChange();
}

void CZCFMethodBrowseView::OnReturnKindClicked() {
    // The variable's field is enabled or disabled for the new return kind before the method is
    // written.
    EnableControls();
    HandleChange();
}

void CZCFMethodBrowseView::OnControlChanged() {
    HandleChange();
}

void CZCFMethodBrowseView::OnInsertParameter() {
    // The grid handles the command before SendMessage returns, so a row it inserts is already
    // there when HandleChange writes the signature.
    m_grid.SendMessage(WM_COMMAND, ID_EDIT_INSERT, 0);
    HandleChange();
}

// --- Find and replace ----------------------------------------------------------------------------

BOOL CZCFMethodBrowseView::GetFindStart(CActionMatch& match, BOOL bFromTop) {
    if (bFromTop) {
        match.SetLocation(kPropertyVariable, 0);
    } else {
        const int row =
            m_grid.GetSafeHwnd() != nullptr ? m_grid.GetNextItem(-1, LVNI_SELECTED) : -1;
        // With row 2 selected the search starts at the name of parameter 2. With nothing selected
        // GetNextItem gives -1, which becomes row 0.
        match.SetLocation(kPropertyParamName, row >= 0 ? row : 0);
    }
    return TRUE;
}

void CZCFMethodBrowseView::ShowMatch(const CActionMatch& match) {
    m_controls.ShowMatch(match, m_strMethodName);
}

void CZCFMethodBrowseView::ReplaceMatch(const CActionMatch& match, int, LPCSTR lpszText) {
    // The variable's edit writes the method through with its change notice.
    if (m_controls.ReplaceMatch(match, lpszText != nullptr ? lpszText : "", m_strMethodName))
        HandleChange();
}

// --- Window --------------------------------------------------------------------------------------

void CZCFMethodBrowseView::OnActivateView(BOOL bActivate, CView* pActivateView,
                                          CView* pDeactiveView) {
    CFormView::OnActivateView(bActivate, pActivateView, pDeactiveView);
    // Equal pointers mean that only the frame's activation changed, so there is nothing to bind
    // again.
    if (!bActivate || pActivateView == pDeactiveView)
        return;
    CZeltaActionDocument* pOwner = GetOwnerActionDocument();
    if (pOwner == nullptr)
        return;
    // An editor that already has an action registers with it; one without takes over the
    // document's selected action.
    if (m_pActionItem != nullptr)
        m_pActionItem->SetPaneEditor(this);
    else if (CActionItem* pCurrent = pOwner->GetSelectedAction())
        SetAction(pCurrent, pOwner->GetActionItemList());
    // The test is repeated because SetAction above may have bound an action only now.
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
        // An open cell edit is ended before m_bFilling is set, so that a change notice it sends
        // can still be written to the method.
        if (m_grid.IsEditing())
            m_grid.EndEdit(TRUE);
    }
    // The flag is set for good: a notice sent while the rows are cleared would otherwise save an
    // emptied parameter list into the method.
    m_bFilling = TRUE;
    ClearParameterItems();
    // The class file must drop its pointer to this view before the window is gone.
    if (sh::CClassFileMethods* pClassFile = ClassFile())
        pClassFile->SetMethodBrowseView(nullptr);
    CActionWindow::OnDestroy();
}

void CZCFMethodBrowseView::OnSize(UINT nType, int cx, int cy) {
    CFormView::OnSize(nType, cx, cy);
    m_controls.Layout(*this);
}
