#pragma once
// CZCFMethodsView: the upper pane of a class file's left column. It hosts the method list
// (CZCFMethodTreeCtrl) and turns what happens there into work on the class file: new methods go
// into the class, the selected method is shown in the Actions view, renames and deletions reach
// the Actions view's records, and every change marks the document. It runs New Method, Open,
// Rename and the Edit commands for methods.
//
// The shell creates it by its run-time class name "CZCFMethodsView".
//
// GUI thread only.

#include "platform/afx/form_view.h"
#include "studio/editors/zcf_method_tree.h"

class CActionMatch;
class CMenu;
class CProjectItemList;
class CZCFActionView;
class CZCFDocument;
class TMethodDef;

class CZCFMethodsView : public CFormView {
    DECLARE_DYNCREATE(CZCFMethodsView)
public:
    static constexpr UINT kFormTemplate = 756;
    static constexpr UINT IDC_METHOD_TREE = 1765;

    CZCFMethodsView();
    ~CZCFMethodsView() override;

    // "On_Create" and "On_Destroy", exact case.
    static BOOL IsSpecialMethodName(LPCSTR lpszName);

    CZCFMethodTreeCtrl& GetTreeCtrl() { return m_tree; }
    CZCFDocument* GetClassFileDocument() const;
    CZCFActionView* GetActionView() const;

    // The selected methods (else the current one) go to the Actions view, the last one shown.
    void ShowSelectedMethods();
    // Activates the page's tab; the tab active before (0 without tabs).
    int SwitchTab(int index);
    void AddMethodToDocument(const CString& name);
    // The first row of that name, letter case ignored; null.
    HTREEITEM FindItemByName(LPCSTR lpszName);
    void SelectMethodByName(LPCSTR lpszName);
    void SelectMethodByIndex(int index);
    // A negative index: the current row. The row's 1-based position, the index itself without a
    // current row, -1 past the last row; the name is emptied first.
    int GetMethodName(int index, CString& name);
    // After the document read its file again.
    void ReloadMethods();
    // The rows take the names the class's methods have now, keeping the selection; rows that no
    // longer match the class's methods are built anew.
    void RefreshMethodNames();
    TMethodDef* GetMethodDef(HTREEITEM hRow);
    TMethodDef* FindMethodDef(LPCSTR lpszName);
    void SetModified(BOOL bModified);
    void OnMethodRenamed(const CString& oldName, const CString& newName);
    void OnMethodDeleted(const CString& name);
    void CancelRename();
    void NotifySelectionToProperties();
    // The first selected row (else the current one) as a method item, unless it is a special
    // method; the list's count.
    INT_PTR GetSelectedProjectItems(CProjectItemList& items);
    static void ClearProjectItemList(CProjectItemList& items);
    // The replace dialog's replacement of a match on the current method. The method's name is
    // replaced unless another method has the new name; its comment (the properties page) and
    // its parameters (the method's window) are replaced there.
    void ReplaceMatch(const CActionMatch& match, LPCSTR lpszText, int nFurther);
    // The instance-variable view adds the variables the method's actions use.
    void AddInstanceVariablesOf(TMethodDef* pMethod);
    // Grays the context menu's method commands for no selection or a special row.
    void SetContextMenuStates(CMenu* pMenu);

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    void OnInitialUpdate() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;

    void OnNewMethod();
    void OnOpenMethod();
    void OnRenameMethod();
    void OnEditCommand(UINT nID);
    void OnNoAction(UINT nID);
    void OnProperties();
    void OnUpdateCommand(CCmdUI* pCmdUI);
    void OnSize(UINT nType, int cx, int cy);
    void OnContextMenu(CWnd* pWnd, CPoint point);
    LRESULT OnMethodSelChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnRenameQuery(WPARAM wParam, LPARAM lParam);
    LRESULT OnActionsChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnMethodModified(WPARAM wParam, LPARAM lParam);
    // The instance-variable view's current method.
    void SetVariablesMethod(const CString& name);
    LRESULT OnBroadcast(WPARAM wParam, LPARAM lParam);
    LRESULT OnDragEnter(WPARAM wParam, LPARAM lParam);
    LRESULT OnDragLeave(WPARAM wParam, LPARAM lParam);
    LRESULT OnDragOver(WPARAM wParam, LPARAM lParam);
    LRESULT OnBeginDrag(WPARAM wParam, LPARAM lParam);
    LRESULT OnDragDrop(WPARAM wParam, LPARAM lParam);
    // A drop inside the list: the dragged rows (lParam, 0-terminated) follow the target row
    // (wParam) in their order.
    LRESULT OnMoveMethods(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    CZCFMethodTreeCtrl m_tree;
};
