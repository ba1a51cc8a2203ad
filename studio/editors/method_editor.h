#pragma once
// CZCFMethodBrowseView: the editor of a class-file method's signature, shown for the root entry
// of an ordinary method: whether the method returns its Results HTML or a method variable (with
// the variable's name and type), and the method's parameters in the parameter grid, with the
// controls of the method-definition window (MethodSignatureControls). There is no
// save step: every change is written at once into the method's definition in the owning class
// file's class, found by the method's name, and the document is told the method changed. The
// constructor and destructor ("On_Create", "On_Destroy") have a fixed signature: the controls
// are disabled and find and replace change nothing here.
//
// The owning document is reached only through CClassFileMethods; without a class or a method of
// the view's name the controls stay as they are and nothing is written.
//
// RegisterActionEditors makes it the editor of a class file's ordinary method
// (RegisterPaneEditorClass).
//
// GUI thread only.

#include "platform/afx/button_ctrl.h"
#include "platform/afx/combo_box.h"
#include "platform/core/afx_collections.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/controls/grids/method_param_grid.h"
#include "studio/editors/action_window.h"
#include "studio/editors/zcf_method_params_view.h"
#include "studio/shell/core/command_ids.h"

class CActionMatch;
class TMethodDef;

class CZCFMethodBrowseView : public CActionWindow {
    DECLARE_DYNCREATE(CZCFMethodBrowseView)
public:
    static constexpr UINT kFormTemplate = corvane::editors::kSignatureForm;
    static constexpr UINT IDC_RETURN_GROUP = corvane::editors::IDC_SIGNATURE_RETURN_GROUP;
    static constexpr UINT IDC_RESULTS_HTML = corvane::editors::IDC_SIGNATURE_RESULTS_HTML;
    static constexpr UINT IDC_METHOD_VARIABLE = corvane::editors::IDC_SIGNATURE_METHOD_VARIABLE;
    static constexpr UINT IDC_VARIABLE_NAME = corvane::editors::IDC_SIGNATURE_VARIABLE_NAME;
    static constexpr UINT IDC_TYPE_LABEL = corvane::editors::IDC_SIGNATURE_TYPE_LABEL;
    static constexpr UINT IDC_RETURN_TYPE = corvane::editors::IDC_SIGNATURE_RETURN_TYPE;
    static constexpr UINT IDC_PARAMETERS_GROUP = corvane::editors::IDC_SIGNATURE_PARAMETERS_GROUP;
    static constexpr UINT IDC_PARAMETERS = corvane::editors::IDC_SIGNATURE_PARAMETERS;
    static constexpr int kVariableNameLimit = corvane::editors::kSignatureVariableLimit;
    static constexpr int kPropertyVariable = corvane::editors::kSignaturePropertyVariable;
    static constexpr int kPropertyParamName = corvane::editors::kSignaturePropertyParamName;
    static constexpr int kPropertyParamComments = corvane::editors::kSignaturePropertyParamComments;

    CZCFMethodBrowseView();
    ~CZCFMethodBrowseView() override;

    void OnInitialUpdate() override;
    void EnableControls() override;
    // Binds the view to the method of the bound item's name once the owner is a class file.
    void OnEditorCreated();
    // Binding to the owner also binds the method when an item is bound already.
    void SetOwnerDocument(CDocument* pDocument) override;

    // Shows the method in the controls; the parameter rows are appended to the current ones.
    void LoadMethod();
    // The owning document's reload: the rows go and the method is shown anew.
    void ReloadMethod();
    // Writes the controls into the method.
    void SaveMethod();
    // With bByKind, enables the controls unless the method's signature is fixed.
    void UpdateEnabling(BOOL bByKind);

    BOOL GetFindStart(CActionMatch& match, BOOL bFromTop);
    void ShowMatch(const CActionMatch& match);
    void ReplaceMatch(const CActionMatch& match, int nUnused, LPCSTR lpszText);

    const CString& GetMethodName() const { return m_strMethodName; }
    CZCFMethodParamListCtrl& GetGrid() { return m_grid; }
    CPtrList& GetParameterItems() { return m_parameterItems; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    // The owner's class file services, or null when the owner is no class file.
    corvane::shell::CClassFileMethods* ClassFile() const;
    TMethodDef* FindMethod() const;
    BOOL HandleChange();
    void ClearParameterItems();

    void OnSize(UINT nType, int cx, int cy);
    void OnDestroy();
    void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    LRESULT OnActionModified(WPARAM wParam, LPARAM lParam);
    void OnReturnKindClicked();
    void OnControlChanged();
    void OnInsertParameter();
    DECLARE_MESSAGE_MAP()

    CString m_strMethodName;
    CString m_strVariableName;
    CWnd* m_pMethodsView = nullptr;
    CPtrList m_parameterItems{10};
    CButton m_resultsHtml;
    CButton m_methodVariable;
    CSmartEdit m_variableName;
    CComboBox m_returnType;
    CZCFMethodParamListCtrl m_grid;
    corvane::editors::MethodSignatureControls m_controls{
        m_resultsHtml, m_methodVariable, m_variableName, m_returnType, m_grid, m_parameterItems};
    // Set while the view fills its own controls or writes the method: their notices are no
    // change of the user's.
    BOOL m_bFilling = FALSE;
};
