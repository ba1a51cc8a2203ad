#pragma once
// The editors of the two transaction actions. The Begin Transaction editor chooses the isolation
// level of the transaction its action opens and gives the action its data source: dropped from
// the workspace's data-source view, or asked for when the editor takes an action that has none.
// The End Transaction editor chooses Commit or Rollback and shows the choice in the action tree
// through the entry's picture.
//
// RegisterActionEditors makes them the editors of Begin and End Transaction in the kinds'
// registry.
//
// GUI thread only.

#include "platform/afx/button_ctrl.h"
#include "studio/editors/action_window.h"

class TTransCloseSpecification;
class TTransOpenSpecification;

class CBeginTransActionWindow : public CActionWindow {
    DECLARE_DYNCREATE(CBeginTransActionWindow)
public:
    static constexpr UINT kFormTemplate = 420;
    static constexpr UINT IDC_GROUP = 1501;
    static constexpr UINT IDC_UNCOMMITTED = 1495;
    static constexpr UINT IDC_EXCLUSIVE = 1496;

    CBeginTransActionWindow();

    void OnInitialUpdate() override;
    // Asks for a data source when the action has none, but only when the editor takes the
    // action: a reload after the action's other editor wrote it back asks nothing.
    void SetAction(CActionItem* pItem, void* pItemList) override;
    void SaveAction() override;
    void EnableControls() override;
    void DetachAction() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    // A data source dropped from the workspace (lParam the data-source clipboard). Always 0.
    LRESULT OnDataSourceDrop(WPARAM wParam, LPARAM lParam);
    void OnIsolationClicked();
    DECLARE_MESSAGE_MAP()

    TTransOpenSpecification* m_pSpecification = nullptr;
    CButton m_groupBox;
    CButton m_uncommitted;
};

class CEndTransActionWindow : public CActionWindow {
    DECLARE_DYNCREATE(CEndTransActionWindow)
public:
    static constexpr UINT kFormTemplate = 421;
    static constexpr UINT IDC_GROUP = 1501;
    static constexpr UINT IDC_COMMIT = 1498;
    static constexpr UINT IDC_ROLLBACK = 1499;
    // The tree pictures of an End Transaction action.
    static constexpr int kCommitImage = 16;
    static constexpr int kRollbackImage = 18;

    CEndTransActionWindow();

    void OnInitialUpdate() override;
    void SetAction(CActionItem* pItem, void* pItemList) override;
    // Also shows the end type in the picture of the action's entry in the editor's tree.
    void SaveAction() override;
    void EnableControls() override;
    void DetachAction() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnEndTypeClicked();
    DECLARE_MESSAGE_MAP()

    TTransCloseSpecification* m_pSpecification = nullptr;
    CButton m_groupBox;
    CButton m_commit;
};
