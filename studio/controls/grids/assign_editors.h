#pragma once
// The in-place editors of the assignment grid: CAssignNameEdit, a one-line edit over a name
// cell, and CAssignValueEdit, a multi-line edit five rows tall over a value cell, in which
// Shift+Return starts a new line (the grid ends the edit on Return). Both are smart edits (meta
// tags, text drops, placeholders) that report every change up the window chain and post
// WM_ASSIGN_EDITDONE when they lose the focus. The grid keeps the objects and makes their windows
// for each edit.
//
// GUI thread only.

#include "platform/core/afx_geometry.h"
#include "platform/core/afx_string.h"
#include "studio/controls/edits/smart_edit.h"

class CFont;

namespace corvane::controls {

constexpr UINT kAssignNameEditId = 1238;
constexpr UINT kAssignValueEditId = 1239;
// The longest name the name editor takes.
constexpr int kAssignNameLimit = 255;

// Where the value editor goes over a cell: five rows tall (four more cell heights, but never
// more than the client's height), moved up so that it ends at the client's bottom, but never
// above the client's top.
CRect ValueEditorRect(const CRect& cell, const CRect& client);

// A pasted "scope$name": the scope before the first "$" and the rest from that "$" on; false
// when the text holds no "$".
bool SplitScopedName(const CString& text, CString& scope, CString& name);

}  // namespace corvane::controls

class CAssignNameEdit : public CSmartEdit {
    DECLARE_DYNAMIC(CAssignNameEdit)
public:
    CAssignNameEdit() = default;
    ~CAssignNameEdit() override;

    // A hidden child of the grid over the rectangle, with the focus; the caller then sets the
    // text and shows it.
    BOOL Create(CWnd* parentGrid, const RECT& rect);
    using CSmartEdit::Create;

    // "scope$name" on the clipboard writes the scope into the edited row and "$name" here.
    void PasteText() override;

    CFont* m_pFont = nullptr;
    CString m_strAcceptedText;
    BOOL m_bFirstChange = FALSE;

protected:
    void OnTextChange();
    void OnKillFocus();
    DECLARE_MESSAGE_MAP()
};

class CAssignValueEdit : public CSmartEdit {
    DECLARE_DYNAMIC(CAssignValueEdit)
public:
    CAssignValueEdit() = default;
    ~CAssignValueEdit() override;

    // A hidden child of the grid, grown from the cell to ValueEditorRect, with the focus and
    // its text selected.
    BOOL Create(CWnd* parentGrid, const RECT& rect);
    using CSmartEdit::Create;

    // The text an edit starts with; showing it is no change of the user's.
    void SetInitialText(const CString& text);
    // Return without Shift goes on to the grid untouched, which ends the edit with it.
    BOOL PreTranslateMessage(MSG* pMsg) override;

    CFont* m_pFont = nullptr;

protected:
    BOOL m_bSettingText = FALSE;

    void OnTextChange();
    void OnKillFocus();
    DECLARE_MESSAGE_MAP()
};
