#pragma once
// CTreeCtrlDlx: the check tree shown with several columns, where chosen cells are edited in
// place. A cell holds one or two parts; each part is a text editor, a choice box or an editor
// that the owner's factory makes. A click on a cell, or Tab, opens an editor over each part;
// every change is written back at once and reported to the parent with
// WM_TREEDLX_CELLCHANGED (column, item); WM_TREEDLX_BEGINEDIT (column, item) tells it that
// editors were opened. Enter, Escape, Tab, a click elsewhere, scrolling or the focus leaving
// the editors end the edit. The owner calls EndEditing before it reads the cells.
//
// The part texts live in the cell; the column text of the item only shows them (the first
// text, or both joined by five blanks), so a part text may hold any bytes, five blanks too.
// A column text the owner sets through the kit is taken as the cell's texts until the cell
// writes its own.
//
// Rows and cells belong to the tree; deleting a kit item does not delete its row (DeleteRow).
//
// GUI thread only. The editors talk to the tree through posted messages, so the tree reacts
// after the key or focus event has been handled.

#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/afx_collections.h"
#include "studio/controls/edits/smart_combo.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/controls/trees/check_tree_ctrl.h"

class CTreeCtrlDlx;
class CComboData;

namespace corvane::controls {

// Kinds of a cell part.
constexpr DWORD kCellNone = 0;         // cannot be edited
constexpr DWORD kCellText = 1;         // text, smart-edit features off
constexpr DWORD kCellList = 2;         // choose only
constexpr DWORD kCellCombo = 3;        // type or choose; a typed text becomes a choice
constexpr DWORD kCellTrueFalse = 4;    // choose "true" or "false"
constexpr DWORD kCellSmartText = 16;   // text, smart-edit features on
constexpr DWORD kCellSmartCombo = 17;  // as kCellCombo, smart-edit features on
constexpr DWORD kCellSmartTrueFalse = 18;
constexpr DWORD kCellCustom = 0xFFFF;  // made by the part's CellEditorFactory

// Control ids of the editors.
constexpr UINT kCellEditId = 29;
constexpr UINT kCellComboId = 24;
// "true" and "false".
constexpr UINT IDS_CELL_TRUE = 63455;
constexpr UINT IDS_CELL_FALSE = 63454;

// The separator of two part texts in a column text.
constexpr const char* kCellPartSeparator = "     ";

bool IsChoiceKind(DWORD kind);
bool IsTextKind(DWORD kind);

// The column text that shows the parts: the first, and the second after five blanks when it
// is not empty.
CString JoinCellTexts(const CString& first, const CString& second);
// Whether the column text is the one JoinCellTexts makes of the parts.
bool ShowsCellTexts(const CString& shown, const CString& first, const CString& second);
// The part texts of a column text. Two parts: split at the first five blanks (none: all is
// the first text). One part: the whole text is the first text.
void SplitCellText(const CString& text, bool twoParts, CString& first, CString& second);

// Where the first part of a cell ends: left + width x firstWidth / 100.
int CellPartSplitX(int left, int right, int firstWidth);

// A cell's rectangle: the columns before it give its left edge, its width (-1: to the client
// edge) the right; the row gives top and bottom; moved left by the horizontal scroll position
// and clipped to the client width.
CRect CellRectangle(const std::vector<int>& columnWidths, int column, int rowTop, int rowBottom,
                    int scrollX, int clientWidth);
// The column whose right edge lies right of x (in content coordinates), or -1 past the last.
// clientWidth resolves a width of -1.
int ColumnAtX(const std::vector<int>& columnWidths, int x, int clientWidth);

// A cell in the order Tab walks them: top-level row index, then column.
struct CellPlace {
    int row = 0;
    int column = 0;
    friend bool operator==(const CellPlace&, const CellPlace&) = default;
};
// The cell after (or before) current in order; nullopt at either end. *found tells whether
// current is in order at all.
std::optional<CellPlace> AdjacentCell(const std::vector<CellPlace>& order, CellPlace current,
                                      bool backwards, bool* found);
// Tab out of a window: among its siblings in order (self at index self), the next (previous)
// one that can take the focus, wrapping round; -1 when none but self can.
int NextTabStop(const std::vector<bool>& canTakeFocus, int self, bool backwards);

}  // namespace corvane::controls

// Makes the editor window of a part of kind kCellCustom, as a child of the tree over the
// rectangle (client coordinates); null when it makes none. The window must come from new:
// the tree destroys and deletes it when the edit ends, and asks it for its text with the
// registered message "WM_TREEDLX_GETTEXT" (0, CString* to fill).
using CellEditorFactory = CWnd* (*)(CTreeCtrlDlx* tree, const CRect& rect, HTREEITEM item,
                                    int column, BOOL second, int textLimit, CComboData* choices);

class CTreeCellData : public CObject {
    DECLARE_DYNAMIC(CTreeCellData)
public:
    ~CTreeCellData() override = default;
};

// The choices of a part: texts with parallel values, and the current one (-1: none matches).
class CComboData : public CTreeCellData {
    DECLARE_DYNAMIC(CComboData)
public:
    // The index of the new choice.
    int AddChoice(const CString& text, DWORD value);
    void RemoveChoice(int index);
    int GetCount() const { return static_cast<int>(m_texts.GetSize()); }
    // The first choice with exactly this text (case-sensitive), or -1.
    int FindText(const CString& text) const;

    CStringArray m_texts;
    CDWordArray m_values;
    int m_nCurrent = 0;
};

class CCellInfo {
public:
    CCellInfo(HTREEITEM item, int column, DWORD kind, DWORD_PTR extra);
    virtual ~CCellInfo();
    CCellInfo(const CCellInfo&) = delete;
    CCellInfo& operator=(const CCellInfo&) = delete;

    // FALSE when the cell has a second part already.
    BOOL SetSecondPart(DWORD kind, DWORD_PTR extra);
    // Drops the second part and its choices.
    void RemoveSecondPart();
    // Refuses an empty text; makes the part's choices on first use.
    BOOL AddChoice(BOOL second, const CString& text, DWORD value);
    BOOL HasSecondPart() const { return m_dwSecondKind != corvane::controls::kCellNone; }
    DWORD Kind(BOOL second) const { return second ? m_dwSecondKind : m_dwFirstKind; }
    DWORD_PTR Extra(BOOL second) const { return second ? m_dwSecondExtra : m_dwFirstExtra; }
    CComboData* Choices(BOOL second) const { return second ? m_pSecondChoices : m_pFirstChoices; }

    DWORD m_dwFirstKind;
    DWORD_PTR m_dwFirstExtra = 0;
    DWORD m_dwSecondKind = 0;
    DWORD_PTR m_dwSecondExtra = 0;
    HTREEITEM m_hItem;
    int m_nColumn;
    // Percent of the cell width.
    int m_nFirstWidth = 100;
    // 0: the editors' default.
    int m_nTextLimit = 0;
    CComboData* m_pFirstChoices = nullptr;
    CComboData* m_pSecondChoices = nullptr;

    // The part texts, kept while the column still shows them (joined).
    CString m_strTexts[2];
    BOOL m_bTextsKept = FALSE;
};

class CRowInfo {
public:
    CRowInfo() = default;
    virtual ~CRowInfo();
    CRowInfo(const CRowInfo&) = delete;
    CRowInfo& operator=(const CRowInfo&) = delete;

    CCellInfo* GetAt(int column) const;

    CArray<CCellInfo*, CCellInfo*> m_cells;
};

// The text editor of a part, and the edit part of a CComboInplace.
class CEditInplace : public CSmartEdit {
    DECLARE_DYNAMIC(CEditInplace)
public:
    CEditInplace();
    BOOL PreTranslateMessage(MSG* pMsg) override;

    BOOL m_bSkipNextFocusLoss = FALSE;

protected:
    // The tree: the parent, or the combo's parent for a combo's edit part.
    CWnd* TreeWindow() const;
    void OnKillFocusInPlace();
    void OnChangeInPlace();
    void OnInsertMetaTagInPlace();
    DECLARE_MESSAGE_MAP()
};

// The choice editor of a part; its edit part, when it has one, is a CEditInplace.
class CComboInplace : public CSmartComboBox {
    DECLARE_DYNAMIC(CComboInplace)
public:
    CComboInplace();
    ~CComboInplace() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    BOOL m_bSkipNextFocusLoss = FALSE;

protected:
    void OnKillFocusInPlace();
    DECLARE_MESSAGE_MAP()
};

class CTreeCtrlDlx : public CCheckTreeCtrl {
    DECLARE_DYNAMIC(CTreeCtrlDlx)
public:
    CTreeCtrlDlx();
    ~CTreeCtrlDlx() override;

    // ---- Cells ------------------------------------------------------------------------------
    // Makes the cell, or gives an existing one-part cell its second part; kinds 4 and 18 get
    // the choices "true" (1) and "false" (0). FALSE when the cell has two parts already.
    BOOL SetCell(HTREEITEM hItem, int nColumn, DWORD dwKind, DWORD_PTR dwExtra = 0);
    // which 0: deletes the cell; 1: removes its second part.
    BOOL ResetCell(HTREEITEM hItem, int nColumn, int nWhich);
    CCellInfo* GetCell(HTREEITEM hItem, int nColumn) const;
    // Only for parts of kinds 2, 3 and 17.
    BOOL AddCellChoice(HTREEITEM hItem, int nColumn, BOOL bSecond, LPCSTR lpszText, DWORD dwValue);
    void SetCellTextLimit(HTREEITEM hItem, int nColumn, int nLimit);
    void GetCellTexts(HTREEITEM hItem, int nColumn, CString& strFirst, CString& strSecond) const;
    BOOL SetCellTexts(HTREEITEM hItem, int nColumn, LPCSTR lpszFirst, LPCSTR lpszSecond);
    // The first choice of the part with the value (text) becomes current and its text the
    // part's text; none: the current choice becomes -1 and FALSE.
    BOOL SelectCellValue(HTREEITEM hItem, int nColumn, BOOL bSecond, DWORD dwValue);
    BOOL SelectCellText(HTREEITEM hItem, int nColumn, BOOL bSecond, LPCSTR lpszText);
    void DeleteRow(HTREEITEM hItem);
    // FALSE when the item has no row or the column no cell.
    BOOL GetCellRect(HTREEITEM hItem, int nColumn, CRect& rect) const;
    // -1 on an icon or expand button, or past the last column.
    int HitTestColumn(int x, int y) const;
    BOOL FindFirstCell(HTREEITEM& hItem, int& nColumn) const;
    // The last cell of the last top-level item only.
    BOOL FindLastCell(HTREEITEM& hItem, int& nColumn) const;

    // ---- Editing ----------------------------------------------------------------------------
    void BeginEdit(HTREEITEM hItem, int nColumn, BOOL bFocusSecond);
    // bKeep: write the editors back first. FALSE when there was nothing to keep.
    BOOL EndEditing(BOOL bKeep);
    BOOL CommitEdit();
    BOOL CommitPart(CWnd* pEditor, CCellInfo* pCell, BOOL bSecond);
    void DestroyEditors();
    CWnd* CreateCellEditor(HTREEITEM hItem, int nColumn, BOOL bSecond, CCellInfo* pCell,
                           CRect rect);

    CWnd* GetFirstEditor() const { return m_pFirstEditor; }
    CWnd* GetSecondEditor() const { return m_pSecondEditor; }
    CCellInfo* GetCurrentCell() const { return m_pCurrentCell; }

    BOOL PreTranslateMessage(MSG* pMsg) override;

    std::unordered_map<HTREEITEM, CRowInfo*> m_rows;
    CWnd* m_pFirstEditor = nullptr;
    CWnd* m_pSecondEditor = nullptr;
    CCellInfo* m_pCurrentCell = nullptr;
    CPoint m_cellPressPoint;
    BOOL m_bMakingEditors = FALSE;

protected:
    CRowInfo* FindRow(HTREEITEM hItem) const;
    // The column text whole, however long.
    CString ColumnText(HTREEITEM hItem, int nColumn) const;
    std::vector<int> ColumnWidths() const;
    // The cells Tab walks, in order.
    std::vector<std::pair<HTREEITEM, int>> TabOrder() const;
    // hWnd is the editor or a window inside it (a combo's edit part).
    static bool IsInEditor(const CWnd* pEditor, HWND hWnd);
    // Tab out of the tree to the next (previous) sibling that takes the focus.
    void FocusNextTabStop(bool backwards);
    BOOL MoveByTab(BOOL bBackwards, HWND hSender);
    void ForgetCell(const CCellInfo* pCell);
    // Destroys and deletes the editors retired while busy; all: busy or not.
    void SweepRetiredEditors(bool all);
    BOOL WriteChoicePart(CComboBox* pCombo, CCellInfo* pCell, BOOL bSecond, CString& text);

    void OnDestroy();
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    LRESULT OnEndEditMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnKillFocusMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnTabMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnEditReadyMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnTextChangedMessage(WPARAM wParam, LPARAM lParam);
    void OnComboChange();
    DECLARE_MESSAGE_MAP()

private:
    // The typed choice this edit added to each part of kinds 3 and 17 (-1: none yet), so that
    // typing replaces one choice instead of adding one per keystroke.
    int m_nTypedChoice[2] = {-1, -1};
    std::vector<CWnd*> m_retiredEditors;
};
