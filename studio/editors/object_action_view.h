#pragma once
// CObjectActionView: what the Call Method and Create Object editors share. Both name an object
// instance variable in a scope and a name box; the name boxes offer the variables the file already
// assigns, gathered afresh at every fill so names added by other actions since appear. Every
// control change of those editors, and of other editors that bind the same handler, marks the
// action modified.
//
// GUI thread only.

#include <vector>

#include "studio/editors/action_window.h"
#include "studio/shell/core/window_messages.h"

class CComboBox;
class CStringList;

class CObjectActionView : public CActionWindow {
    DECLARE_DYNCREATE(CObjectActionView)
public:
    CObjectActionView();
    explicit CObjectActionView(UINT nIDTemplate);

    void OnInitialUpdate() override;

    // Fills the list with the variable names the edited action's file assigns; their number.
    // Empty without an owning file.
    int CollectObjectVariables(CStringList& names);
    // Appends the name unless the list holds it in any letter case; TRUE when appended.
    static BOOL AddUniqueName(CStringList& names, const CString& name);
    // Replaces the box's drop-down list by the collected names; the number of entries it holds.
    // The caller keeps what the user typed.
    int FillObjectVariableCombo(CComboBox& combo);

    // Bound by the editors to their controls' change notifications.
    void OnControlChanged();
    // What OnControlChanged does, for an editor of another base: the view and its ancestors
    // hear that the action was modified.
    static void NotifyControlChanged(CWnd& view);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    DECLARE_MESSAGE_MAP()
};
