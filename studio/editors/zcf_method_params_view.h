#pragma once
// CZCFMethodParamsView: the view of a method-definition window (CMethodDefMDIChild with a
// CMethodDefinitionDoc), bound to one method of a class file. It edits what the method returns
// (its Results HTML or a method variable, with the variable's name and type) and its parameters.
// Every change is written into the method at once and the class file is told; "On_Create" and
// "On_Destroy" have a fixed signature and are shown read-only.
//
// The method editor beside a class's action tree (CZCFMethodBrowseView) edits the same signature
// with the same form: MethodSignatureControls is what the two share.
//
// The shell creates the view by its run-time class name "CZCFMethodParamsView".
//
// GUI thread only.

#include "platform/afx/button_ctrl.h"
#include "platform/afx/combo_box.h"
#include "platform/afx/form_view.h"
#include "platform/core/afx_collections.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/controls/grids/method_param_grid.h"
#include "studio/editors/core/property_tables.h"
#include "studio/shell/core/command_ids.h"

class CActionMatch;
class TMethodDef;

namespace corvane::editors {

// The form of a method's signature and its controls' ids.
constexpr UINT kSignatureForm = 760;
constexpr UINT IDC_SIGNATURE_RETURN_GROUP = 1782;
constexpr UINT IDC_SIGNATURE_RESULTS_HTML = 1784;
constexpr UINT IDC_SIGNATURE_METHOD_VARIABLE = 1785;
constexpr UINT IDC_SIGNATURE_VARIABLE_NAME = controls::MethodSignature::kVariable;
constexpr UINT IDC_SIGNATURE_TYPE_LABEL = 1010;
constexpr UINT IDC_SIGNATURE_RETURN_TYPE = 1781;
constexpr UINT IDC_SIGNATURE_PARAMETERS_GROUP = 1783;
constexpr UINT IDC_SIGNATURE_PARAMETERS = controls::MethodSignature::kParameters;
// The longest return variable name the edit takes.
constexpr int kSignatureVariableLimit = 128;
// Find and replace: the return variable, a parameter's name, a parameter's comments.
constexpr int kSignaturePropertyVariable = 301;
constexpr int kSignaturePropertyParamName = 302;
constexpr int kSignaturePropertyParamComments = 303;

// Registers the form once; its id.
UINT SignatureForm();

// The signature's controls of a form, bound by the form's data exchange, and the grid's records.
struct MethodSignatureControls {
    CButton& resultsHtml;
    CButton& methodVariable;
    CSmartEdit& variableName;
    CComboBox& returnType;
    CZCFMethodParamListCtrl& grid;
    CPtrList& rows;

    // Grid columns from its width, its images and rows; the type entries; the variable's limit.
    void SetUp();
    // Shows the method in the controls, the rows appended to the list (empty it first). A method
    // without parameters gets a starter row unless it is the constructor or destructor.
    void Show(const TMethodDef& method, const CString& methodName);
    // Writes the controls into the method; a running cell edit is stored first and stays open.
    void Write(TMethodDef& method);
    // The variable and its type are asked for only while the method returns one and the
    // return-kind buttons are enabled.
    void EnableVariable();
    // Every control, by whether the method's signature can change.
    void EnableForMethod(const CString& methodName);
    // Ends a running cell edit (storing it with bCommit), deletes every record and grid row.
    void ClearRows(BOOL bCommit);
    // Places the controls in the form's client area and sizes the grid's columns.
    void Layout(CWnd& form);
    // A match inside the signature: the variable's text or a parameter row's cell. Show and
    // replace address the same row.
    void ShowMatch(const CActionMatch& match, const CString& methodName);
    // TRUE when a parameter cell changed; the variable's edit announces its own change.
    BOOL ReplaceMatch(const CActionMatch& match, const CString& text, const CString& methodName);
};

}  // namespace corvane::editors

class CZCFMethodParamsView : public CFormView {
    DECLARE_DYNCREATE(CZCFMethodParamsView)
public:
    // The window's title without a method.
    static constexpr char kNoMethod[] = "*****";
    // The smallest size the window is tracked to.
    static constexpr int kMinTrackWidth = 365;
    static constexpr int kMinTrackHeight = 215;

    CZCFMethodParamsView();
    ~CZCFMethodParamsView() override;

    void OnInitialUpdate() override;

    // Binds the view to the method (null unbinds), writing the controls into the method bound
    // before; pMethodsView is the class-file editor's methods view, told of every change.
    void SetMethod(TMethodDef* pMethod, CWnd* pMethodsView);
    TMethodDef* GetMethod() const { return m_pMethod; }
    // Shows the bound method anew.
    void Refresh();
    // Writes the controls into the bound method.
    void SaveParameters();
    void ShowMatch(const CActionMatch& match);
    void ReplaceMatch(const CActionMatch& match, LPCSTR lpszText, int nUnused);

    CZCFMethodParamListCtrl& GetGrid() { return m_grid; }
    CPtrList& GetParameterItems() { return m_parameterItems; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void LoadMethod();
    // The enabling by method (with bEnable) and the titles.
    void UpdateWindow(BOOL bEnable);
    CString MethodName() const;
    LRESULT OnModified(WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT OnEditQuery(WPARAM wParam, LPARAM lParam);

    void OnSize(UINT nType, int cx, int cy);
    void OnPaint();
    void OnDestroy();
    void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    LRESULT OnBroadcast(WPARAM wParam, LPARAM lParam);
    void OnReturnKindClicked();
    void OnControlChanged();
    void OnInsertParameter();
    DECLARE_MESSAGE_MAP()

    CWnd* m_pMethodsView = nullptr;
    CPtrList m_parameterItems{10};
    CButton m_methodVariable;
    CComboBox m_returnType;
    CSmartEdit m_variableName;
    CButton m_resultsHtml;
    CZCFMethodParamListCtrl m_grid;
    CString m_strVariableName;
    TMethodDef* m_pMethod = nullptr;
    corvane::editors::MethodSignatureControls m_controls{
        m_resultsHtml, m_methodVariable, m_variableName, m_returnType, m_grid, m_parameterItems};
    // Set while the view fills its own controls or writes the method: their notices are no
    // change of the user's.
    BOOL m_bFilling = FALSE;
};
