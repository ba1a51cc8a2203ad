#pragma once
// CCreateObjectView: the editor of a Create Object Instance action. It shows the object the
// action creates (chosen by dragging it from the workspace's Objects view onto the editor) and
// edits the instance variable that keeps it (scope and name), whether a new object is created or
// an existing one attached to, the initialization string and the expiry URL. The object's handler
// says which of these choices it supports; an object whose description says outside applications
// cannot create it is warned about when the editor takes the action, never when it only shows it
// again after the action's other editor wrote it back.
//
// The action's object key and user credentials have no control here: they are neither shown nor
// changed, and a find never reaches them.
//
// RegisterActionEditors makes it the Create Object kind's editor in the kinds' registry.
//
// GUI thread only.

#include <cstdint>

#include "platform/afx/button_ctrl.h"
#include "studio/controls/edits/smart_combo.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/editors/core/property_tables.h"
#include "studio/editors/object_action_view.h"

class CActionMatch;
class TCreateObjectSpecification;
namespace MetaObj {
class CObjectInfo;
}

class CCreateObjectView : public CObjectActionView {
    DECLARE_DYNCREATE(CCreateObjectView)
public:
    static constexpr UINT kFormTemplate = 10031;
    static constexpr UINT IDC_OBJECT_LABEL = 1806;
    static constexpr UINT IDC_VARIABLE_GROUP = 1820;
    static constexpr UINT IDC_SCOPE = corvane::editors::controls::CreateObject::kScope;
    static constexpr UINT IDC_NAME = corvane::editors::controls::CreateObject::kName;
    static constexpr UINT IDC_INSTANCE_GROUP = 1821;
    static constexpr UINT IDC_CREATE_NEW = 1705;
    static constexpr UINT IDC_GET_EXISTING = 1809;
    static constexpr UINT IDC_SEPARATOR = 1778;
    static constexpr UINT IDC_INIT_STRING = corvane::editors::controls::CreateObject::kInitString;
    static constexpr UINT IDC_EXPIRY = corvane::editors::controls::CreateObject::kExpiry;

    CCreateObjectView();
    ~CCreateObjectView() override;

    void OnInitialUpdate() override;
    void SetAction(CActionItem* pItem, void* pItemList) override;
    void SaveAction() override;
    void EnableControls() override;
    void DetachAction() override;
    BOOL CanRebind() const override { return TRUE; }

    // Find and replace over the scope (700), the name (701), the initialization string (702) and
    // the expiry URL (705); a match shown takes the focus as the user's own move does.
    BOOL GetFindStart(CActionMatch& match, BOOL bFromTop);
    void ShowMatch(const CActionMatch& match) override;

    // The handler's capability flags as last asked (kCapabilitiesUnknown when never answered).
    uint32_t GetCapabilities() const { return m_capabilities; }
    // The object's description: the Objects tab's cached one, else the handler's. FALSE when
    // neither can be had.
    BOOL GetObjectInfo(MetaObj::CObjectInfo& info, LPCSTR lpszIdentity);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnSize(UINT nType, int cx, int cy);
    void OnChanged();
    void OnScopeFocus();
    void OnNameFocus();
    void OnInitStringFocus();
    void OnExpiryFocus();
    LRESULT OnFillVariableNames(WPARAM wParam, LPARAM lParam);
    // Objects dropped from the Objects view (lParam the list of CItemViewNode).
    LRESULT OnDropObjects(WPARAM wParam, LPARAM lParam);
    // TRUE when the drag carries objects.
    LRESULT OnQueryDropTarget(WPARAM wParam, LPARAM lParam);
    LRESULT OnBroadcast(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    void UpdateCapabilities();
    // Fills the controls from the bound specification; bBinding: the editor takes the action.
    void LoadAction(BOOL bBinding);
    void FillScopes();
    void LayoutControls();
    // Remembers the focused control and takes the selection from the other three.
    void TakeFocus(CWnd* pFocused);
    CWnd* ControlOf(int propertyId);

    CWnd* m_pFocused = nullptr;
    CSmartComboBox m_scope;
    CSmartComboBox m_name;
    CSmartEdit m_initString;
    CSmartEdit m_expiry;
    CSize m_clientSize{0, 0};
    TCreateObjectSpecification* m_pSpecification = nullptr;
    uint32_t m_capabilities = 0xFFFFFFFFu;
    // The edits' texts as loaded from, or last written into, the action.
    CString m_strShownInitString;
    CString m_strShownExpiry;
    // Set while the editor takes the action it was pointed at by a drop.
    BOOL m_bTakingDrop = FALSE;
    // Set while the editor fills its own controls: their notices are no user's change.
    BOOL m_bFilling = FALSE;
};
