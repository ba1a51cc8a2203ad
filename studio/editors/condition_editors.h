#pragma once
// The editors of the conditional actions: CIfElseActionWindow for If, Else If and Else (a kind
// box turns one into another), CWhileLoopActionWindow for a While Loop. Both show the condition
// either as rows of the criteria grid (the basic view) or as the expression typed freely (the
// advanced view); a condition opens in the basic view when its stored expression is the text
// its rows compose. Rows whose fields are longer than the action holds are refused, never cut.
//
// RegisterActionEditors makes them the editors of If, Else If and Else, and of While Loop, in
// the kinds' registry.
//
// GUI thread only.

#include "platform/afx/button_ctrl.h"
#include "platform/afx/combo_box.h"
#include "platform/core/afx_collections.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/controls/grids/expression_grid.h"
#include "studio/editors/action_window.h"

class CActionMatch;
class TConditionAction;

// What the two editors share: the rows, the grid, the expression edit and the view switch.
class CConditionActionWindow : public CActionWindow {
    DECLARE_DYNAMIC(CConditionActionWindow)
public:
    // The controls of one form.
    struct ControlIds {
        UINT grid;
        UINT edit;
        UINT viewButton;
        UINT criteriaCaption;
        UINT expressionCaption;
    };

    ~CConditionActionWindow() override;

    void SaveAction() override;
    // FALSE, with a message naming the row, while a row holds a field the action cannot hold.
    BOOL ValidateInput() override;
    BOOL CanRebind() const override { return TRUE; }
    void DetachAction() override;

    BOOL IsAdvancedView() const { return m_nViewMode == 1; }
    CExpressionGridListCtrl& GetGrid() { return m_grid; }
    CSmartEdit& GetExpressionEdit() { return m_expression; }
    const CPtrList& GetRows() const { return m_rows; }

    // Find and replace: the grid's cells (40 to 43) and the expression (44).
    BOOL GetFindStart(CActionMatch& match, BOOL bFromTop);
    void ShowMatch(const CActionMatch& match);
    void ReplaceMatch(const CActionMatch& match, int nUnused, LPCSTR lpszText);

protected:
    CConditionActionWindow(UINT nIDTemplate, const ControlIds& ids);

    void DoDataExchange(CDataExchange* pDX) override;
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;

    // The specification whose condition the editor writes; null when nothing is to be written.
    virtual TConditionAction* WrittenCondition() = 0;
    // Whether answering Yes to the question before the basic view writes the action back.
    virtual bool WritesBackOnLeavingAdvanced() const = 0;
    virtual void RepositionControls() = 0;
    virtual void ApplyViewMode();

    // Rebuilds the rows from the condition and chooses the view; TRUE when a default row is due.
    BOOL LoadCondition(TConditionAction& condition);
    // The expression and the rows into the condition; nothing while a field is too long.
    void WriteCondition(TConditionAction& condition);
    void ClearRows();
    void AddDefaultRow();
    void SetupColumns();
    void SetExpressionText(const CString& text);
    CString ExpressionText() const;
    void CommitGridEdit();
    void EndGridEdit();

    // Whether the controls still wait to be laid out for the client size and view now shown;
    // a load at the size and view of the last layout moves nothing.
    BOOL LayoutDue();

    void OnAdvancedToggle();
    void OnExpressionChanged();
    void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

    ControlIds m_ids;
    CSize m_laidOutSize{-1, -1};
    int m_nLaidOutView = -1;
    int m_nButtonStep = 30;
    int m_nCaptionStep = 18;
    int m_nViewMode = 0;
    CPtrList m_rows{10};
    CButton m_viewButton;
    CExpressionGridListCtrl m_grid;
    CSmartEdit m_expression;
    CStatic m_criteriaCaption;
    CStatic m_expressionCaption;
    // Set while the editor puts text into its own controls: no change of the user's.
    BOOL m_bFilling = FALSE;
};

class CIfElseActionWindow : public CConditionActionWindow {
    DECLARE_DYNCREATE(CIfElseActionWindow)
public:
    static constexpr UINT kFormTemplate = 431;
    static constexpr UINT IDC_KIND_LABEL = 1492;
    static constexpr UINT IDC_KIND = 1576;
    static constexpr UINT IDC_CRITERIA_CAPTION = 1567;
    static constexpr UINT IDC_GRID = corvane::editors::controls::IfElse::kGrid;
    static constexpr UINT IDC_VIEW_BUTTON = 1564;
    static constexpr UINT IDC_EXPRESSION_CAPTION = 1565;
    static constexpr UINT IDC_EXPRESSION = corvane::editors::controls::IfElse::kExpression;

    CIfElseActionWindow();

    void OnInitialUpdate() override;
    void SetAction(CActionItem* pItem, void* pItemList) override;
    // A change of kind replaces the item's specification by one of the new class that keeps
    // what every action has, and gives the item the containers and tree picture of its kind.
    void SaveAction() override;
    BOOL ValidateInput() override;
    void EnableControls() override;

    CComboBox& GetKindBox() { return m_kinds; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    TConditionAction* WrittenCondition() override;
    bool WritesBackOnLeavingAdvanced() const override { return true; }
    void RepositionControls() override;
    void ApplyViewMode() override;

    // Captions, frame icon and the rows shown, by the kind chosen.
    void ApplyActionKind();
    void AdjustContainers(CActionItem* pItem);
    void SetFrameMinSize();
    void OnActionKindChange();
    DECLARE_MESSAGE_MAP()

    int m_nComboStep = 26;
    // The frame icon last given to the parent: a load of the same kind sends none.
    UINT m_nShownIcon = 0;
    // Set while Else is chosen: the rows stay in the list but leave the grid.
    BOOL m_bElse = TRUE;
    CString m_strSavedExpression;
    CComboBox m_kinds;
};

class CWhileLoopActionWindow : public CConditionActionWindow {
    DECLARE_DYNCREATE(CWhileLoopActionWindow)
public:
    static constexpr UINT kFormTemplate = 10017;
    static constexpr UINT IDC_VIEW_BUTTON = 1541;
    static constexpr UINT IDC_EXPRESSION_CAPTION = 1542;
    static constexpr UINT IDC_CRITERIA_CAPTION = 1543;
    static constexpr UINT IDC_EXPRESSION = corvane::editors::controls::WhileLoop::kExpression;
    static constexpr UINT IDC_GRID = corvane::editors::controls::WhileLoop::kGrid;

    CWhileLoopActionWindow();

    void OnInitialUpdate() override;
    void SetAction(CActionItem* pItem, void* pItemList) override;
    void EnableControls() override;

protected:
    TConditionAction* WrittenCondition() override;
    bool WritesBackOnLeavingAdvanced() const override { return false; }
    void RepositionControls() override;
    void SetFrameMinSize();
    DECLARE_MESSAGE_MAP()
};
