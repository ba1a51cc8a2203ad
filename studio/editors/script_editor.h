#pragma once
// CScriptActionWindow: the editor of a Script action: the JavaScript text and the scope its
// objects and variables live in. Tab types a tab into the script (Shift+Tab still leaves it);
// line breaks are stored as single carriage returns. Each change goes into the action at once.
//
// A stored scope is shown as its entry of the box (appended when the box does not know it) and
// stays as stored until the user picks or types another; the script is written back once it was
// changed, so an editor opened and closed leaves the action as it was.
//
// RegisterActionEditors makes it the Script kind's editor in the kinds' registry.
//
// GUI thread only.

#include "platform/afx/combo_box.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/editors/action_window.h"
#include "studio/editors/core/property_tables.h"

class CActionMatch;
class TScriptSpecification;

class CScriptActionWindow : public CActionWindow {
    DECLARE_DYNCREATE(CScriptActionWindow)
public:
    static constexpr UINT kFormTemplate = 419;
    static constexpr UINT IDC_SCOPE_LABEL = 1653;
    static constexpr UINT IDC_SCRIPT_LABEL = 1654;
    static constexpr UINT IDC_SCOPE = 1464;
    static constexpr UINT IDC_SCRIPT = corvane::editors::controls::Script::kScript;
    // The longest scope the box takes.
    static constexpr int kScopeLimit = 255;

    CScriptActionWindow();

    void OnInitialUpdate() override;
    void SetAction(CActionItem* pItem, void* pItemList) override;
    void SaveAction() override;
    void EnableControls() override;
    void DetachAction() override;
    // SetAction loads every control anew.
    BOOL CanRebind() const override { return TRUE; }
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Where a find starts in the script; the base shows and replaces the matches.
    BOOL GetFindStart(CActionMatch& match, BOOL bFromTop);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    void OnSize(UINT nType, int cx, int cy);
    void OnControlChanged();
    DECLARE_MESSAGE_MAP()

    TScriptSpecification* m_pSpecification = nullptr;
    CSmartEdit m_script;
    CComboBox m_scope;
    CString m_strScope;
    // The script as the edit showed it when loaded.
    CString m_strLoadedScript;
    // Set while the editor fills its own controls: their notices are no user's change.
    BOOL m_bFilling = FALSE;
};
