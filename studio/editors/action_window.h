#pragma once
// CActionWindow: the base of every action editor, a form view bound to one action item and the
// file's list of items. It loads the item's specification into its controls and writes every
// change back at once.
//
// GUI thread only.

#include "platform/afx/form_view.h"
#include "studio/services/shell_services.h"

class CActionItem;
class CActionTreeCtrl;
class CDocument;

class CActionWindow : public CFormView, public corvane::shell::CActionEditorView {
    DECLARE_DYNCREATE(CActionWindow)
public:
    // The empty form.
    static constexpr UINT kEmptyFormTemplate = 854;

    CActionWindow();
    explicit CActionWindow(UINT nIDTemplate);
    ~CActionWindow() override;

    // Binds the editor to the item and loads it.
    void SetAction(CActionItem* pItem, void* pItemList) override;
    // Writes the controls back into the bound item's specification.
    void SaveAction() override;
    void UpdateCommandFlags(int actionType) override;
    // Loads the controls again from the bound item's specification.
    virtual void ReloadFromAction();
    virtual void SetDataSource(LPCSTR lpszName);
    virtual void UpdateFrameTitle();
    // Sends WM_CLOSE to the frame the editor sits in.
    void CloseParentFrame();
    // Forgets the bound item without writing to it: the item is going away.
    virtual void DetachAction();

    CActionItem* GetActionItem() const { return m_pActionItem; }
    void SetTreeCtrl(CActionTreeCtrl* pTree) { m_pTreeCtrl = pTree; }
    CActionTreeCtrl* GetTreeCtrl() const { return m_pTreeCtrl; }
    virtual void SetOwnerDocument(CDocument* pDocument) { m_pOwnerDocument = pDocument; }
    CDocument* GetOwnerDocument() const { return m_pOwnerDocument; }
    // Asks the owners whether the action may be changed (bPrompt: the user may be asked).
    virtual void RefreshEditable(BOOL bPrompt) { (void)bPrompt; }
    // Makes the action's data source the current one again.
    virtual void RefreshDataSource() {}

protected:
    int m_nActionType = 0;
    CActionItem* m_pActionItem = nullptr;
    void* m_pItemList = nullptr;
    CActionTreeCtrl* m_pTreeCtrl = nullptr;
    CDocument* m_pOwnerDocument = nullptr;
};
