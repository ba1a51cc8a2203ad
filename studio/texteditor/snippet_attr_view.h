#pragma once
// The snippet attribute view: the lower pane of the Snippets tab, below the snippet tree. For a
// snippet that describes a meta tag it shows the tag's name as a title, its description, and one
// row per attribute (name | value) whose value the user edits in place; the tag built from the
// rows is then inserted into the active editor by Insert, by a double click on the description,
// or by dragging the description into an editor.
//
// The tree fills the view through CSnippetAttributeRows (ClearRows, SetTitle, SetDescription,
// AddAttributeRow, AddEmptyRow, RecalcLayout) and reads the rows back when it builds the tag
// (GetRow). The view asks the tree through CSnippetAttrOwner: the one SetSnippetView gave, else
// the snippet tree in the first pane of the tab's splitter. The tab creates the view from its
// run-time class.
//
// GUI thread only.

#include <memory>

#include "platform/afx/combo_box.h"
#include "platform/afx/edit_ctrl.h"
#include "platform/afx/form_view.h"
#include "platform/afx/gdi_objects.h"
#include "platform/afx/list_box.h"
#include "platform/core/afx_collections.h"
#include "studio/shell/core/command_ids.h"
#include "studio/shell/core/window_messages.h"
#include "studio/texteditor/snippet_view.h"
#include "studio/workspace/new_static.h"

class CMenu;
class CWorkspaceWnd;

// What the attribute view asks of the snippet tree above it.
class CSnippetAttrOwner {
public:
    virtual ~CSnippetAttrOwner() = default;
    // The first selected item is a snippet and the active view takes text.
    virtual BOOL CanInsert() = 0;
    // Inserts the first selected snippet, a tag built from the rows, into the active view.
    virtual void InsertFirstSelected() = 0;
    // Shows the attributes of the tree's selected item anew (ShowAttributes): every row back at
    // its default value.
    virtual void ShowSelectedAttributes() = 0;
    // The text the first selected snippet inserts (BuildInsertText over the rows); FALSE when
    // nothing is selected.
    virtual BOOL BuildFirstSelectedInsertText(CString& text) = 0;
};

// One row of an attribute list.
class CPropertyItem : public CObject {
public:
    // kind: one of the kAttrRow* kinds (studio/texteditor/core/snippet_attr_rules.h); values:
    // the row's choices, each followed by "|".
    CPropertyItem(const CString& name, const CString& value, int kind, const CString& values);

    CString m_propName;
    CString m_curValue;
    int m_nItemType;
    CString m_cmbItems;
};

// An owner-drawn list of attribute rows in two columns with a divider the user drags, and an
// in-place editor over the current row's value: a drop-down list, an editable drop-down or an
// edit box by the row's kind. The rows' items belong to the caller.
class CAttribBoxList : public CListBox {
    DECLARE_DYNAMIC(CAttribBoxList)
public:
    static constexpr UINT IDC_COMBO = 712;
    static constexpr UINT IDC_EDIT = 713;
    static constexpr int kRowHeight = 20;

    CAttribBoxList();
    ~CAttribBoxList() override;

    int AddRow(CPropertyItem* pItem);
    CPropertyItem* GetRowItem(int index) const;
    void SetDivider(int x);
    int GetDivider() const { return m_nDivider; }
    // Makes the row current and selects it.
    void SetCurrentRow(int index);
    int GetCurrentRow() const { return m_nCurrentRow; }
    void ResetCurrentRow() { m_nCurrentRow = -1; }
    // The in-place editors; without a window until a row of their kind was edited.
    CComboBox& GetComboBox() { return m_combo; }
    CEdit& GetEditBox() { return m_edit; }

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
    // Tab and Shift+Tab move to the next and previous row and open its editor.
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void PreSubclassWindow() override;
    // Opens the editor of the current row over its value cell.
    void OpenEditor();
    void FillComboBox(const CPropertyItem& item);
    // The value cell of a row: from the divider to the item's right edge.
    CRect ValueCell(int index);
    void InvertDividerLine(int x);

    void OnSelChange();
    void OnSize(UINT nType, int cx, int cy);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnComboSelChange();
    void OnComboEditChange();
    void OnComboKillFocus();
    void OnEditChange();
    void OnEditKillFocus();
    DECLARE_MESSAGE_MAP()

    int m_nDivider = 0;
    int m_nWidth = 0;
    int m_nCurrentRow = -1;
    BOOL m_bTracking = FALSE;
    int m_nTrackTop = 0;
    int m_nTrackBottom = 0;
    int m_nLastX = 0;
    CComboBox m_combo;
    CEdit m_edit;
    CFont m_font;
    HCURSOR m_hSizeCursor = nullptr;
    HCURSOR m_hArrowCursor = nullptr;
};

// The view's labels: the studio's label drawn on white, as the rows below it.
class CAttrLabel : public CNewStatic {
public:
    CAttrLabel();
    ~CAttrLabel() override;

protected:
    HBRUSH WhiteCtlColor(CDC* pDC);
    DECLARE_MESSAGE_MAP()

private:
    CBrush m_white;
};

class CSnippetAttrListView : public CFormView, public corvane::texteditor::CSnippetAttributeRows {
    DECLARE_DYNCREATE(CSnippetAttrListView)
public:
    static constexpr UINT IDD = 871;
    static constexpr UINT IDC_DESCRIPTION = 1848;
    static constexpr UINT IDC_TITLE = 1849;
    static constexpr UINT IDC_ROWS = 1850;
    static constexpr UINT IDC_HEADER = 1851;

    CSnippetAttrListView();
    ~CSnippetAttrListView() override;

    // Creates the form and starts it: a tab's splitter makes its panes without an initial
    // update.
    BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                CWnd* pParentWnd, UINT nID, CCreateContext* pContext = nullptr) override;
    // The header row, three empty rows, the labels' fonts; once.
    void OnInitialUpdate() override;

    // The tree the view asks instead of the one beside it in the tab.
    void SetSnippetView(CSnippetAttrOwner* pView) { m_pSnippetView = pView; }
    // The tree the view asks; null when it has none.
    CSnippetAttrOwner* GetSnippetView();

    // Removes and deletes every attribute row.
    void ClearRows() override;
    // The tag's name; an empty one means no tag is shown.
    void SetTitle(const CString& name) override;
    void SetDescription(const CString& text) override;
    // A row whose kind follows from values (free text, a fixed or an editable list).
    void AddAttributeRow(const CString& name, const CString& value, const CString& values) override;
    // A filler row without an editor.
    void AddEmptyRow() override;
    // Places title, description, header and rows for the view's size.
    void RecalcLayout() override;
    // The name and value of a row; FALSE, and both empty, for an index without a row.
    BOOL GetRow(int index, CString& name, CString& value) const override;
    int GetRowCount() const override;
    // Whether a tag is shown (Insert, Clear and Default work only then).
    BOOL HasTag() const { return !m_bNoTag; }

    CAttribBoxList& GetRows() { return m_rows; }
    CAttribBoxList& GetHeader() { return m_header; }
    CAttrLabel& GetTitle() { return m_title; }
    CAttrLabel& GetDescription() { return m_description; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL CanInsert();
    // Insert needs a tag and the tree's CanInsert; Clear and Default a tag.
    BOOL IsCommandEnabled(UINT command);
    // Whether the point (client coordinates) lies on the description label.
    BOOL OnDescription(CPoint point);
    // The workspace window whose tab holds the view; null when none.
    CWorkspaceWnd* OwningWorkspace();
    // Builds the popup: Clear, Default, Insert, and the workspace window's docking entries when
    // its bar asks for them.
    void BuildContextMenu(CMenu& menu);

    void OnSize(UINT nType, int cx, int cy);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnContextMenu(CWnd* pWnd, CPoint point);
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    LRESULT OnDividerMoved(WPARAM wParam, LPARAM lParam);
    void OnInsert();
    void OnClear();
    void OnDefault();
    void OnUpdateCommand(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

    CAttribBoxList m_header;
    CAttribBoxList m_rows;
    CAttrLabel m_title;
    CAttrLabel m_description;
    CObList m_items{10};
    CPropertyItem* m_pHeaderItem = nullptr;
    BOOL m_bNoTag = TRUE;
    // Set from a press on the description until the drag starts or the button goes up.
    BOOL m_bDragging = FALSE;
    CPoint m_dragStart;
    CSnippetAttrOwner* m_pSnippetView = nullptr;
    // The tab's tree as the view asks it, made when first needed.
    std::unique_ptr<CSnippetAttrOwner> m_pTreeOwner;
    int m_nBlankWidth = 0;
    CBrush m_whiteBrush;
};

namespace corvane::texteditor {
// Lets the snippet tree's New Snippet ask for the name in the New Snippet dialog.
void RegisterSnippetAttrView();
}  // namespace corvane::texteditor
