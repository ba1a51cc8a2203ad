#pragma once
// CHitsComboList: the in-place combo box of a grid cell, its list a table of string resources
// (items with a non-zero data word are grey and cannot be chosen). It reports every change of its
// text with WM_ACTIONMODIFIED, a choice with WM_GRIDLIST_COMBOPICK and the loss of focus with
// WM_INPLACE_KILLFOCUS, all sent up the ancestors. The Enter that closes its list is eaten, so
// that it does not also commit the grid's edit.
//
// The text limit stops typing only: a longer text given with SetEditorText opens whole.
//
// GUI thread only.

#include <memory>

#include "platform/afx/gdi_objects.h"
#include "platform/core/afx_string.h"
#include "studio/controls/trees/grey_items_combo.h"

namespace corvane::controls {

constexpr UINT kHitsComboListId = 1236;
// The height of the combo's text field.
constexpr int kHitsComboEditHeight = 23;
// Cells narrower than this get no combo.
constexpr int kHitsComboMinWidth = 30;

// Where the combo's text field goes over a cell: 23 pixels high from the cell's top, one pixel
// up and left unless the dialog font is large, the right edge 2 pixels further right.
RECT HitsComboFieldRect(const RECT& cell, bool largeDialogFont);
// The height the open list adds below the text field.
int HitsComboListHeight(int itemCount, int fontHeight, bool multibyteCodePage);
// The text a cell shows in the combo: an operator code becomes its display text in an operator
// column only; every other text is kept.
CString HitsComboCellText(const CString& text, bool operatorColumn);

}  // namespace corvane::controls

class CHitsComboList : public CGreyItemsComboBox {
    DECLARE_DYNAMIC(CHitsComboList)
public:
    CHitsComboList() = default;
    ~CHitsComboList() override;

    // Shows the combo over rect (creating its window with comboStyle when needed) or destroys
    // it. FALSE when there are no items or, when showing, no rectangle; a cell narrower than
    // 30 pixels gets no window (TRUE all the same).
    BOOL Show(BOOL show, DWORD comboStyle, const RECT* rect, CWnd* parent);
    // Creates the window, id 1236; nothing when rect is narrower than 30 pixels.
    BOOL Create(DWORD comboStyle, const RECT& rect, CWnd* parent);
    using CGreyItemsComboBox::Create;
    // The list's string resources; the table is not owned and must outlive the combo's use.
    void SetItemTable(const UINT* ids, int count);
    // Refills the list from the item table (all items normal).
    void FillItems();
    // Adds the text of a string resource; data 1 makes the item grey.
    void AddItem(UINT stringId, DWORD_PTR data);
    // The cell's text, shown in the combo. An operator code (four letters) is shown as its
    // display text only when m_bOperatorColumn is set.
    void SetEditorText(const CString& text);
    // The combo's editor text, read when the edit is committed: what the text field shows,
    // also after changes that raise no edit notice (a paste or meta tag put in by the smart
    // edit), and never a grey item's text on its way out.
    const CString& GetText() const;

    BOOL PreTranslateMessage(MSG* pMsg) override;

    // The Enter that closed the list is eaten, so that it does not commit the grid's edit. Set
    // by a choice from the open list; a list closed otherwise (a click) clears it again, so the
    // user's next Enter commits.
    BOOL m_bSwallowReturn = FALSE;
    CFont* m_pFont = nullptr;
    int m_nItemCount = 0;
    const UINT* m_pItemIds = nullptr;
    mutable CString m_strText;
    int m_nTextLimit = 0;
    // Set by the grid before SetEditorText when the cell holds an operator code (its text is
    // then shown as the operator's display text); FALSE for every other column, whose four-letter
    // texts are names and stay as they are.
    BOOL m_bOperatorColumn = FALSE;

protected:
    void OnEditChange();
    void OnSelChangeHits();
    void OnKillFocus();
    void OnCloseUp();
    LRESULT OnComboPick(WPARAM wParam, LPARAM lParam);
    LRESULT OnPlace(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void SyncText() const;

    // A grey item's text is in the field until the posted WM_GRIDLIST_COMBOPICK takes it back.
    BOOL m_bGreyPickPending = FALSE;
    // The placement posted with WM_HITSCOMBO_PLACE; kept here so that a message lost with a
    // destroyed window loses no memory.
    std::unique_ptr<RECT> m_pPendingPlace;
};
