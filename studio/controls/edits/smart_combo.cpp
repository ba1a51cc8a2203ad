/*
 * Puts a CSmartEdit over the combo box's edit child, from OnCreate or from Initialize, whichever
 * succeeds first; m_bInitialized keeps the other from attaching again. The edit object outlives
 * the window, so a re-created window uses the same one, and the destructor deletes it only when it
 * was made here.
 */
#include "studio/controls/edits/smart_combo.h"

#include "studio/controls/edits/smart_edit.h"

IMPLEMENT_DYNAMIC(CSmartComboBox, CComboBox)

BEGIN_MESSAGE_MAP(CSmartComboBox, CComboBox)
ON_WM_CREATE()
END_MESSAGE_MAP()

CSmartComboBox::CSmartComboBox() = default;

CSmartComboBox::~CSmartComboBox() {
    if (m_bOwnsEdit && m_pEdit != nullptr)
        delete m_pEdit;
    m_pEdit = nullptr;
}

BOOL CSmartComboBox::Initialize() {
    if (m_bInitialized)
        return FALSE;
    m_bInitialized = AttachEdit();
    return TRUE;
}

BOOL CSmartComboBox::AttachEdit() {
    // The object is kept even when a step below fails, so a later attempt does not create a second
    // one.
    if (m_pEdit == nullptr) {
        m_pEdit = new CSmartEdit;
        m_bOwnsEdit = TRUE;
    }
    // A drop-down list has no edit child: it stays a plain combo box.
    if (GetDlgItem(kComboEditId) == nullptr)
        return FALSE;
    if (!m_pEdit->SubclassDlgItem(kComboEditId, this))
        return FALSE;
    return m_pEdit->Initialize();
}

BOOL CSmartComboBox::DestroyWindow() {
    const BOOL destroyed = CComboBox::DestroyWindow();
    if (destroyed)
        m_bInitialized = FALSE;
    return destroyed;
}

void CSmartComboBox::PostNcDestroy() {
    m_bInitialized = FALSE;
    CComboBox::PostNcDestroy();
}

int CSmartComboBox::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    const int result = CComboBox::OnCreate(lpCreateStruct);
    if (!m_bInitialized)
        m_bInitialized = AttachEdit();
    return result;
}
