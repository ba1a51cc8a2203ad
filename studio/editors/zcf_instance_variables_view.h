#pragma once
// CZCFInstanceVariablesView: the pane of the class-file editor that lists the class's instance
// variables. Nobody types them in: they are the variables that the Assign, Create Object and
// Call Method actions of the class's methods use with the scope "Instance" (core
// instance_variables.h), each listed once with a use count, so that a name goes only with its
// last use. On save the names join the class's declared instance variables. A name dragged out
// of the list arrives in a text as an assign tag of that variable.
//
// The view follows the actions through the broadcasts of changed actions and of methods about
// to be deleted; the action editors tell it, through the document, which item they saved, after
// the action view let it note the item's names before the editor opened.
//
// GUI thread only.

#include <string>
#include <vector>

#include "platform/afx/form_view.h"
#include "platform/afx/ole_data.h"
#include "studio/controls/trees/drag_tree_ctrl.h"
#include "studio/editors/core/instance_variables.h"

class CActionItem;
class CZCFDocument;
class TMethodDef;

class CZCFInstVarTreeCtrl : public CDragTreeCtrl {
    DECLARE_DYNAMIC(CZCFInstVarTreeCtrl)
public:
    // The drag-data word of a name's drag.
    static constexpr DWORD kDragKind = 8;

    CZCFInstVarTreeCtrl();
    void CreateImageList();
    // The class-file view four levels above the list's owner.
    HWND GetClassFileView() override;

    CImageList m_images;
};

// Takes nothing: the pointer says copy over the view, and a drop changes nothing.
class CZCFInstVarDropTarget : public COleDropTarget {
public:
    DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* dataObject, DWORD keyState,
                           CPoint point) override;
    DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* dataObject, DWORD keyState,
                          CPoint point) override;
    void OnDragLeave(CWnd* wnd) override;
    BOOL OnDrop(CWnd* wnd, COleDataObject* dataObject, DROPEFFECT dropEffect,
                CPoint point) override;
};

class CZCFInstanceVariablesView : public CFormView {
    DECLARE_DYNCREATE(CZCFInstanceVariablesView)
public:
    static constexpr UINT kFormTemplate = 756;
    static constexpr UINT IDC_TREE = 1765;

    CZCFInstanceVariablesView();
    ~CZCFInstanceVariablesView() override;

    // The text a dragged name arrives as.
    static CString DragText(LPCSTR lpszName);

    // Rebuilds the list from the actions of every method of the document's class.
    void Reload();
    // Rebuilds the list without the method (about to be deleted).
    void RemoveMethodNames(TMethodDef* pMethod);
    // Adds the listed names to the class's instance variables (declared ones stay).
    void CommitToClass();
    void Clear();
    // Notes the item's names before its editor opens.
    void CollectItemNames(CActionItem* pItem);
    // The noted names' uses become the item's current names' uses, and the item's names are
    // noted anew for its next save. Without an item, or for an item whose names were not noted,
    // the list is rebuilt.
    void RefreshItem(CActionItem* pItem);
    void SetMethodName(LPCSTR lpszName) { m_strMethodName = lpszName; }
    const CString& GetMethodName() const { return m_strMethodName; }
    // The names of every action of the method's action tree in the model.
    void AddMethodTreeNames(TMethodDef* pMethod);
    void AddName(LPCSTR lpszName);
    void RemoveName(LPCSTR lpszName);

    const corvane::editors::InstanceVariableCounts& GetCounts() const { return m_counts; }
    CZCFInstVarTreeCtrl& GetTreeCtrl() { return m_tree; }

    void OnInitialUpdate() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    CZCFDocument* GetClassFileDocument() const;
    void AddItemNames(CActionItem* pItem);
    void AddNames(int actionType, TQuerySpecification* pSpecification);
    void AddMethodNames(CZCFDocument* pDocument, TMethodDef* pMethod);
    void Rebuild(const TMethodDef* pLeftOut);
    HTREEITEM RootItemAt(size_t index) const;

    void OnSize(UINT nType, int cx, int cy);
    void OnDestroy();
    LRESULT OnTreeBeginDrag(WPARAM wParam, LPARAM lParam);
    LRESULT OnBroadcast(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    std::vector<std::string> m_collected;
    // Whose names m_collected holds; compared, never followed.
    const CActionItem* m_pCollectedItem = nullptr;
    BOOL m_bDragging = FALSE;
    CString m_strMethodName;
    CZCFInstVarDropTarget m_dropTarget;
    CZCFInstVarTreeCtrl m_tree;
    corvane::editors::InstanceVariableCounts m_counts;
};
