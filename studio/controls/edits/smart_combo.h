#pragma once
// CSmartComboBox: a combo box whose text field is a CSmartEdit, so that an editable combo box
// of an action window or property page offers meta-tag insertion, the smart context menu,
// placeholder paste and text drops. A drop-down-list combo box has no text field and stays a
// plain combo box.
//
// The edit part is attached on WM_CREATE (a combo box the owner creates) or by Initialize (a
// subclassed dialog item). An owner may place its own CSmartEdit (or a derived editor) in
// m_pEdit before the attachment; that object is then used and never deleted by the combo box.
//
// GUI thread only.

#include "platform/afx/combo_box.h"

class CSmartEdit;

class CSmartComboBox : public CComboBox {
    DECLARE_DYNAMIC(CSmartComboBox)
public:
    CSmartComboBox();
    ~CSmartComboBox() override;

    // One-time set-up of a subclassed dialog item. FALSE when already attached; TRUE otherwise,
    // also when the attachment failed (m_bInitialized then stays FALSE).
    BOOL Initialize();
    // Subclasses the edit child (id 1001) with m_pEdit, creating one when there is none. The
    // result of CSmartEdit::Initialize, or FALSE when there is no edit child.
    BOOL AttachEdit();
    // A successful destruction clears m_bInitialized, so a re-created window attaches again.
    BOOL DestroyWindow() override;
    // A window destroyed with its parent is detached as well.
    void PostNcDestroy() override;

    BOOL m_bInitialized = FALSE;
    CSmartEdit* m_pEdit = nullptr;
    BOOL m_bOwnsEdit = FALSE;

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    DECLARE_MESSAGE_MAP()
};
