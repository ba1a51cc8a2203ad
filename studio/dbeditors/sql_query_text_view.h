#pragma once
// CSQLQueryTextView: the upper pane of the SQL query window, a plain multi-line edit in which
// the user types SQL. It supplies the statement to run (the selection, else the whole text),
// takes the SQL of dropped actions on a line of its own, selected, and inserts names dragged
// from the data-source view at the caret. It follows the studio's word wrap (text, selection
// and focus kept) and its insert/overwrite mode; Find and Replace open the main frame's dialogs
// for it.
//
// GUI thread only.

#include "platform/afx/edit_view.h"
#include "platform/afx/gdi_objects.h"

class CDocument;
class TDSInfoClipboard;

class CSQLQueryTextView : public CEditView {
    DECLARE_DYNCREATE(CSQLQueryTextView)
public:
    CSQLQueryTextView();
    ~CSQLQueryTextView() override;

    // The selected text, or the whole text when nothing is selected.
    void GetQueryText(CString& out) const;
    void GetText(CString& out) const;
    BOOL IsEmpty() const;
    // Appends the statement on a line of its own and selects it; nothing for an empty one.
    void AppendStatement(const CString& statement);
    // The names selected in the data-source view, joined with ",", replace the selection when
    // the drop point lies inside the view; the view takes the focus either way.
    void InsertDroppedNames(TDSInfoClipboard* clipboard);
    BOOL SetWordWrap(BOOL wrap);
    BOOL IsWordWrap() const { return m_bWordWrap; }
    // Where the find dialog searches: this view, no editor and no document.
    void GetFindTarget(CWnd*& editor, CWnd*& textView, CDocument*& document);

    // The text of the SQL query window closed last in this run; the next view starts with it.
    static CString& LastSqlText();

    void OnInitialUpdate() override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void OnDestroy();
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnFind();
    void OnReplace();
    void OnDelete();
    void OnUpdateDelete(CCmdUI* pCmdUI);
    void OnUpdateAlways(CCmdUI* pCmdUI);
    LRESULT OnBroadcast(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    BOOL HandleEnterKey();

    CFont m_font;
    BOOL m_bFontMade = FALSE;
    BOOL m_bWordWrap = FALSE;
};
