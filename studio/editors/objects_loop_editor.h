#pragma once
// CObjectsLoopAction: the editor of an Objects Loop action, which walks the elements of a
// collection object held in a variable, giving each in turn to an item variable, within optional
// start and stop limits. Six fields: the collection's scope and name, the item's scope and name,
// the start and the stop. Each change goes into the action at once.
//
// A stored scope is shown as its entry of the box (appended when the box does not know it) and
// stays as stored until the user picks or types another, so an editor opened and closed leaves
// the action as it was.
//
// RegisterActionEditors makes it the Objects Loop kind's editor in the kinds' registry.
//
// GUI thread only.

#include "studio/controls/edits/smart_combo.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/editors/action_window.h"
#include "studio/editors/core/property_tables.h"

class CActionMatch;
class TObjectsLoopSpecification;

class CObjectsLoopAction : public CActionWindow {
    DECLARE_DYNCREATE(CObjectsLoopAction)
public:
    static constexpr UINT kFormTemplate = 768;
    static constexpr UINT IDC_OBJECT_GROUP = 1811;
    static constexpr UINT IDC_ITEM_GROUP = 1812;
    static constexpr UINT IDC_OBJECT_SCOPE_LABEL = 1813;
    static constexpr UINT IDC_OBJECT_NAME_LABEL = 1814;
    static constexpr UINT IDC_OBJECT_SCOPE = corvane::editors::controls::ObjectsLoop::kObjectScope;
    static constexpr UINT IDC_ITEM_SCOPE = corvane::editors::controls::ObjectsLoop::kItemScope;
    static constexpr UINT IDC_ITEM_NAME = corvane::editors::controls::ObjectsLoop::kItemName;
    static constexpr UINT IDC_LIMITS_GROUP = 1818;
    static constexpr UINT IDC_OBJECT_NAME = corvane::editors::controls::ObjectsLoop::kObjectName;
    static constexpr UINT IDC_START = corvane::editors::controls::ObjectsLoop::kStart;
    static constexpr UINT IDC_STOP = corvane::editors::controls::ObjectsLoop::kStop;
    // The longest text each field takes.
    static constexpr int kFieldLimit = 128;

    CObjectsLoopAction();

    void OnInitialUpdate() override;
    void SetAction(CActionItem* pItem, void* pItemList) override;
    void SaveAction() override;
    // SetAction loads every control anew.
    BOOL CanRebind() const override { return TRUE; }
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Find over the six fields of the kind's property table: the search starts in the control
    // that had the focus last, the collection's scope box when none had; a match shown takes the
    // selection from every other field. The base replaces it.
    BOOL GetFindStart(CActionMatch& match, BOOL bFromTop);
    void ShowMatch(const CActionMatch& match) override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnSize(UINT nType, int cx, int cy);
    void OnTextChanged(UINT nID);
    void OnScopeSelected(UINT nID);
    void OnScopeEdited(UINT nID);
    void OnFieldFocus(UINT nID);
    DECLARE_MESSAGE_MAP()

    TObjectsLoopSpecification* Specification() const;
    // Shows the stored scope in the box: its entry, appended when the box has none.
    void SelectScope(CComboBox& combo, const CString& scope);
    // Writes one field from its control and marks the action modified.
    void WriteField(UINT nID, const CString& text);
    // The scope to store for the box's text, the stored one kept while the box still shows it.
    CString ScopeToStore(CComboBox& combo, UINT nID, const CString& shown);
    // The edit that holds a control's text: the control itself, or a combo box's edit part.
    CWnd* TextControlOf(CWnd* pControl);

    CWnd* m_pFocused = nullptr;
    CSmartEdit m_stop;
    CSmartEdit m_start;
    CSmartComboBox m_objectScope;
    CSmartEdit m_objectName;
    CSmartEdit m_itemName;
    CSmartComboBox m_itemScope;
    CString m_strItemName;
    CString m_strObjectName;
    CString m_strStop;
    CString m_strStart;
    // Set while the editor fills its own controls: their notices are no user's change.
    BOOL m_bFilling = FALSE;
};
