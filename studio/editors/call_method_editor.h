#pragma once
// CCallMethodView: the editor of a Call Method action. It shows the called method (object and
// method, named by the object's handler), the instance variable that holds the object, the
// variable that takes the result (when the method returns one) and a grid of the method's
// parameters, where each row passes a literal value or a variable. The parameters are the typed
// arguments stored in the action when its method was dropped; the editor edits them in place and
// never asks the object again, except for the method's name. A method dropped from the Objects
// view on the editor points the action at that method.
//
// Every change is written back at once: a box change through the editor base, a committed cell
// at once by the cell handler.
//
// GUI thread only.

#include <unordered_map>

#include "platform/afx/image_list.h"
#include "studio/controls/edits/smart_combo.h"
#include "studio/controls/trees/tree_ctrl_dlx.h"
#include "studio/editors/core/call_method_rules.h"
#include "studio/editors/core/property_tables.h"
#include "studio/editors/object_action_view.h"
#include "studio/shell/core/window_messages.h"

class CActionMatch;
class CText;
class TCallMethodSpecification;

// The editor's working copy of one parameter row.
class CCallMethodParamInfo : public corvane::editors::CallParameterRow {
public:
    CCallMethodParamInfo(int32_t nDirection, corvane::editors::CallFormat eFormat,
                         const MetaObj::CTypeDesc& type, const CString& strText,
                         const CString& strScope, BOOL bSpecified);
    explicit CCallMethodParamInfo(const corvane::editors::CallParameterRow& row);
    virtual ~CCallMethodParamInfo();
};

class CCallMethodView : public CObjectActionView {
    DECLARE_DYNCREATE(CCallMethodView)
public:
    static constexpr UINT kFormTemplate = 10030;
    static constexpr UINT IDC_METHOD_LABEL = 1704;
    static constexpr UINT IDC_OBJECT_GROUP = 1713;
    static constexpr UINT IDC_OBJECT_SCOPE = corvane::editors::controls::CallMethod::kObjectScope;
    static constexpr UINT IDC_OBJECT_NAME = corvane::editors::controls::CallMethod::kObjectName;
    static constexpr UINT IDC_RESULT_GROUP = 1714;
    static constexpr UINT IDC_RESULT_SCOPE = corvane::editors::controls::CallMethod::kResultScope;
    static constexpr UINT IDC_RESULT_NAME = corvane::editors::controls::CallMethod::kResultName;
    static constexpr UINT IDC_PARAMETERS = corvane::editors::controls::CallMethod::kParameters;
    // The grid's columns.
    static constexpr int kColumnName = 0;
    static constexpr int kColumnType = 1;
    static constexpr int kColumnFormat = 2;
    static constexpr int kColumnValue = 3;
    static constexpr int kColumnIncluded = 4;

    CCallMethodView();
    ~CCallMethodView() override;

    void OnInitialUpdate() override;
    void SetAction(CActionItem* pItem, void* pItemList) override;
    // Writes every control back, then tells the studio the action changed.
    void SaveAction() override;
    void ReloadFromAction() override { LoadAction(); }
    void EnableControls() override;
    BOOL CanRebind() const override { return TRUE; }

    // The controls into the action; bWithoutParameters: the grid is emptied instead of written.
    void WriteAction(BOOL bWithoutParameters);
    // The instance variable of the nearest Create Object of the same object before the action.
    CString FindDefaultObjectVariable();

    // Find and replace over the four boxes (900 to 903) and the rows' scopes and values (904,
    // 905 with the row's index).
    BOOL GetFindStart(CActionMatch& match, BOOL bFromStart);
    void ShowMatch(const CActionMatch& match) override;
    void ReplaceMatch(const CActionMatch& match, int nUnused, LPCSTR lpszText);

    CTreeCtrlDlx& GetParameterGrid() { return m_grid; }
    // The record of a row; null for none.
    CCallMethodParamInfo* GetRowInfo(HTREEITEM hRow) const;
    BOOL HasNoResult() const { return m_bNoResult; }
    int GetValueColumnMinimum() const { return m_nValueMinimum; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnSize(UINT nType, int cx, int cy);
    void OnDestroy();
    void OnObjectNameDropDown();
    void OnObjectScopeFocus();
    void OnObjectNameFocus();
    void OnResultScopeFocus();
    void OnResultNameFocus();
    void OnGridFocus(NMHDR* pNMHDR, LRESULT* pResult);
    LRESULT OnFillVariableNames(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetDefaultObjectVariable(WPARAM wParam, LPARAM lParam);
    LRESULT OnCheckChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnCellChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnQueryEdit(WPARAM wParam, LPARAM lParam);
    LRESULT OnDropObjects(WPARAM wParam, LPARAM lParam);
    LRESULT OnQueryDropTarget(WPARAM wParam, LPARAM lParam);
    LRESULT OnBroadcast(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    TCallMethodSpecification* Specification() const { return m_pSpecification; }
    void LoadAction();
    void ClearGrid();
    void FillParameterRows();
    void AddParameterRow(HTREEITEM hParent, const MetaObj::CMetaObjectItem& item);
    void UpdateValueCell(HTREEITEM hRow);
    void LayoutControls(int cx, int cy);
    void FillScopeCombo(CComboBox& combo);
    void ShowScope(CComboBox& combo, const CText& scope);
    // Refills a name box's list, keeping its text.
    void RefillNames(CComboBox& combo);
    // The top-level row at that index, or null.
    HTREEITEM RowAt(int index) const;

    CWnd* m_pFocused = nullptr;
    CSmartComboBox m_objectScope;
    CSmartComboBox m_objectName;
    CSmartComboBox m_resultScope;
    CSmartComboBox m_resultName;
    CTreeCtrlDlx m_grid;
    CImageList m_images;
    CSize m_lastClient{0, 0};
    TCallMethodSpecification* m_pSpecification = nullptr;
    int m_nValueMinimum = 0;
    BOOL m_bNoResult = FALSE;
    CString m_strResultCaption;
    bool m_bLoading = false;
    std::unordered_map<HTREEITEM, CCallMethodParamInfo*> m_rows;
};
