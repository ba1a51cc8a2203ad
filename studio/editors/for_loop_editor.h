#pragma once
// CForLoopActionWindow: the editor of a For Loop action. It shows the loop's counter variable,
// start value, direction, end value and increment; every text is stored as typed, and an empty
// start value or increment shows as "1", which the action takes at its next write-back. The
// increment's label follows the direction.
//
// RegisterActionEditors makes it the For Loop kind's editor in the kinds' registry.
//
// GUI thread only.

#include "platform/afx/button_ctrl.h"
#include "platform/afx/combo_box.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/editors/action_window.h"
#include "studio/editors/core/loop_rules.h"
#include "studio/editors/core/property_tables.h"

class CActionMatch;
class TForSpecification;

class CForLoopActionWindow : public CActionWindow {
    DECLARE_DYNCREATE(CForLoopActionWindow)
public:
    static constexpr UINT kFormTemplate = 10018;
    static constexpr UINT IDC_GROUP = 1568;
    static constexpr UINT IDC_VARIABLE_LABEL = 1569;
    static constexpr UINT IDC_VARIABLE = corvane::editors::controls::ForLoop::kVariable;
    static constexpr UINT IDC_START_LABEL = 1570;
    static constexpr UINT IDC_START = corvane::editors::controls::ForLoop::kStart;
    static constexpr UINT IDC_DIRECTION_LABEL = 1571;
    static constexpr UINT IDC_DIRECTION = 1548;
    static constexpr UINT IDC_STOP_LABEL = 1572;
    static constexpr UINT IDC_STOP = corvane::editors::controls::ForLoop::kStop;
    static constexpr UINT IDC_INCREMENT_LABEL = 1550;
    static constexpr UINT IDC_INCREMENT = corvane::editors::controls::ForLoop::kIncrement;

    CForLoopActionWindow();
    ~CForLoopActionWindow() override;

    void OnInitialUpdate() override;
    // Loads every control, the loop variable also when it is empty.
    void SetAction(CActionItem* pItem, void* pItemList) override;
    void SaveAction() override;
    void EnableControls() override;
    BOOL CanRebind() const override { return TRUE; }

    // Where a find starts in the four texts; the base shows and replaces the matches in the
    // edits the kind's property table names.
    BOOL GetFindStart(CActionMatch& match, BOOL bFromTop);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnSize(UINT nType, int cx, int cy);
    void OnDirectionChange();
    void OnTextChange();
    void OnFieldFocus();
    DECLARE_MESSAGE_MAP()

    TForSpecification* Specification() const;
    CSmartEdit* EditOf(int propertyId);
    void FillDirections();
    void ShowIncrementLabel(int entry);

    // Only serves find: where the user was last.
    corvane::editors::ForLoopField m_lastField = corvane::editors::ForLoopField::kNone;
    CStatic m_incrementLabel;
    CSmartEdit m_variable;
    CSmartEdit m_stop;
    CSmartEdit m_start;
    CSmartEdit m_increment;
    CComboBox m_direction;
    // Set while the editor fills its own controls: their notices are no user's change.
    BOOL m_bFilling = FALSE;
};
