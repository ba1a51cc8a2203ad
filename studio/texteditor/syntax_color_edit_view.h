#pragma once
// CSyntaxColorEditView: the studio's text editor, a rich-edit view that colours markup while the
// user types and keeps its own undo history. Every change of the text goes through the view: a
// typed character, a key, a paste, a drop or a command first writes an undo record, which also
// tells the colourer where to start; the control's own editing and undo are never used.
//
// The view is the colourer's text source and format sink and the history's target, all over its
// own control. Characters without a Windows-1252 byte live in the control (the 1252 interfaces
// show them as a stand-in byte); the history keeps their real form so that undo and redo give
// them back.
//
// The text file view and the action text view derive from it and override the edit permission,
// the modified mark and the change notification.
//
// GUI thread only.

#include <memory>
#include <string>

#include "platform/afx/gdi_objects.h"
#include "platform/afx/ole_data.h"
#include "platform/afx/rich_edit_view.h"
#include "studio/shell/core/window_messages.h"
#include "studio/texteditor/core/syntax_colorizer.h"
#include "studio/texteditor/core/undo_history.h"

class CCmdUI;
class CMenu;
class CSyntaxColorEditView;
class CTextMatch;
class SnippetRecord;

// Registers the view's pictures once; the view's constructor does it.
void RegisterEditViewResources();

// Colour and weight of one colour class.
struct SyntaxClassColor {
    COLORREF color = 0;
    BOOL bold = FALSE;
};

// Drops of text (and snippets) on the editor, and the caret that follows the drag.
class CSyntaxColorEditViewDropTarget : public COleDropTarget {
public:
    explicit CSyntaxColorEditViewDropTarget(CSyntaxColorEditView* pView) : m_pView(pView) {}

    DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD keyState,
                           CPoint point) override;
    DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD keyState,
                          CPoint point) override;
    BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect,
                CPoint point) override;
    void OnDragLeave(CWnd* pWnd) override;

    CSyntaxColorEditView* m_pView;
};

class CSyntaxColorEditView : public CRichEditView {
    DECLARE_DYNCREATE(CSyntaxColorEditView)
public:
    static constexpr int kColorClassCount = 8;
    // The placeholder byte of templates and snippets.
    static constexpr char kPlaceholder = '\xB4';
    // The one-bit checkerboard of the left strip.
    static constexpr UINT IDB_MARGIN_PATTERN = 773;

    CSyntaxColorEditView();
    ~CSyntaxColorEditView() override;

    // ---- What the derived views override ----
    // Whether the text may change now (a check-out may be asked); TRUE here.
    virtual BOOL RequestEdit();
    // The snippet the view edits; null here.
    virtual SnippetRecord* GetEditedSnippet();
    virtual void SetLeftMargin(int width);
    // Shows or removes the title's modified mark; nothing here.
    virtual void UpdateModifiedMark();
    // The text was changed by a command; nothing here.
    virtual void NotifyTextModified();

    void OnInitialUpdate() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnDraw(CDC* pDC) override { (void)pDC; }

    // ---- Text options ----
    // Reads TextOptions: font, tab size, auto indent, colours and background; re-colours the
    // whole text when asked.
    void LoadTextOptions(BOOL recolor);
    void SetTabStops(int tabSize);
    const SyntaxClassColor& GetClassColor(int colorClass) const { return m_colors[colorClass]; }
    COLORREF GetBackgroundColor() const { return m_crBackground; }
    int GetTabSize() const { return m_nTabSize; }
    BOOL IsAutoIndent() const { return m_bAutoIndent; }
    BOOL IsColorEnabled() const { return m_bEnableColor; }

    // ---- Text ----
    // The whole text as the 1252 interfaces show it (one CR per line break).
    CString GetViewText() const;
    // Replaces the whole text (Windows-1252; or UTF-8 keeping every character), as a load:
    // the undo history starts afresh and the whole text is coloured.
    void SetViewText(const CString& text);
    void SetViewTextUtf8(const std::string& utf8);
    std::string GetViewTextUtf8() const;
    // Colours the whole text afresh.
    void RecolorAll();
    // Re-colours after the pending edit; position: where the text changed (-1: unknown).
    void RecolorAfterEdit(int32_t position);
    // The class bytes of the text as last coloured.
    uint8_t GetCharClass(int position) const;
    int GetCaretClass() const;
    CSyntaxColorizer& GetColorizer() { return *m_colorizer; }
    // How long the last re-colouring after an edit took, formats included (for the benchmark).
    int64_t GetLastRecolorNanos() const { return m_nLastRecolorNanos; }

    // ---- Recorded edits ----
    // Replaces the selection by the text (CR LF become CR); with recordUndo one undoable edit.
    // Checks no edit permission: the callers do.
    void ReplaceSelectionText(const char* text, BOOL recordUndo);
    void InsertText(const CString& text, BOOL record);
    // Replaces the selection by a UTF-8 text as one undoable edit, the way a typed character
    // without a Windows-1252 byte goes in: such characters stay themselves, never stand-ins.
    // Checks no edit permission.
    void InsertTextUtf8(const std::string& utf8);
    // Inserts a template at the selection, its placeholder taking the selected text.
    void InsertTemplate(CString& text);
    BOOL Undo();
    BOOL Redo();
    BOOL CanUndo() const;
    BOOL CanRedo() const;
    BOOL DeleteForward(BOOL record);
    BOOL DeleteBackward(BOOL record);
    BOOL CutSelection(BOOL record);
    BOOL DeleteSelection(BOOL record);
    // Empties the undo history, as when a load replaces the text.
    void ResetUndo();
    CUndoHistory& GetUndoHistory() { return *m_history; }

    // ---- Selection ----
    void GetSel(long& start, long& end) const;
    void SetSel(long start, long end);
    void SelectMatch(CTextMatch* match);
    void SelectMatch(long start, long length);
    void GoToLineStart(int line);
    // The caret to the start of the line (1-based); past the last line, the last line's start.
    void GoToLine(int line);
    int CharFromPoint(POINT* point);
    void GetLineText(CString& out, int line);
    // The status pane's text for the selection: "Ln %d, Col %d".
    CString GetPositionText() const;
    void FlashTagStart(UINT ch);
    int FindEnclosingTagStart(int kind, int position);
    static int FindNonIdentifierChar(const CString& text);
    // The find dialog's target: mode 0, this view, no document.
    virtual void PrepareFind(int* mode, CView** view, CDocument** document);
    // Where the find dialog searches: this view, no editor, no document.
    void GetFindTarget(CWnd*& editor, CWnd*& textView, CDocument*& document);
    static BOOL SubstituteMarker(CString& text, CString& selection);
    BOOL PrepareTemplate(CString& text, CString& selection, int* caret);

    // Gives [from, to) the colour and weight of the colour class (the colourer's sink).
    void ApplyCharFormat(int32_t from, int32_t to, int32_t colorClass, bool force);

    // ---- Fields the derived views use ----
    CRichEditCtrl* m_pEdit = nullptr;
    CSyntaxColorEditViewDropTarget* m_pDropTarget = nullptr;
    BOOL m_bAutoIndent = TRUE;
    int m_nTabSize = 3;
    CFont m_font;
    int m_nCharWidth = 8;
    int m_nLineHeight = 16;
    int m_nLeftMargin = -1;
    SyntaxClassColor m_colors[kColorClassCount];
    COLORREF m_crBackground = 0xFFFFFF;
    BOOL m_bEnableColor = TRUE;
    int m_nImeStart = -1;
    BOOL m_bIgnoreNextChange = FALSE;
    BYTE m_bEditNotGranted = 1;
    BOOL m_bSuppressChange = TRUE;
    BOOL m_bWasVisible = TRUE;
    BOOL m_bOldRichEdit = FALSE;
    BOOL m_bPassingKey = FALSE;
    BOOL m_bRecolorAllPending = FALSE;
    BOOL m_bDragging = FALSE;
    char m_szCommentOpen[3][16] = {};
    char m_szCommentClose[3][16] = {};

protected:
    void InitSyntaxDefaults();
    BOOL HandleEnterKey(BOOL autoIndent);
    BOOL IndentSelectedLines(BOOL outdent);
    void ShowContextMenu(CPoint screenPoint);
    // Moves the text right of the left strip when the control's own inset is narrower.
    void KeepTextRightOfMargin();

public:
    // Loads the "HTMLEdit" popup into menu with its items enabled for the view's state; the
    // popup, or null when the menu resource is missing.
    CMenu* PrepareContextMenu(CMenu& menu);

protected:
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnDestroy();
    void OnSize(UINT nType, int cx, int cy);
    void OnPaint();
    // EN_CHANGE reflected from the control.
    BOOL OnChange();
    LRESULT OnBroadcast(WPARAM wParam, LPARAM lParam);
    LRESULT OnGotoLine(WPARAM wParam, LPARAM lParam);
    // A character without a Windows-1252 byte, typed or composed.
    LRESULT OnUniChar(WPARAM wParam, LPARAM lParam);
    // EM_REPLACESEL: an undoable replacement from outside is recorded.
    LRESULT OnReplaceSel(WPARAM wParam, LPARAM lParam);
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnRButtonUp(UINT nFlags, CPoint point);
    void OnContextMenu(CWnd* pWnd, CPoint point);
    LRESULT OnImeStartComposition(WPARAM wParam, LPARAM lParam);
    LRESULT OnImeEndComposition(WPARAM wParam, LPARAM lParam);
    void OnUpdateIndicatorPosition(CCmdUI* pCmdUI);
    void OnEditSelectAll();
    void OnUpdateEditSelectAll(CCmdUI* pCmdUI);
    void OnEditCut();
    void OnEditCopy();
    void OnEditClear();
    void OnUpdateEditClear(CCmdUI* pCmdUI);
    void OnEditPaste();
    void OnUpdateEditPaste(CCmdUI* pCmdUI);
    void OnEditUndo();
    void OnEditRedo();
    void OnUpdateEditUndo(CCmdUI* pCmdUI);
    void OnUpdateEditRedo(CCmdUI* pCmdUI);
    void OnEditFind();
    void OnEditReplace();
    void OnUpdateEditFind(CCmdUI* pCmdUI);
    void OnEditGoto();
    void OnUpdateEditGoto(CCmdUI* pCmdUI);
    void OnFilePrint();
    void OnInsertToggle();
    DECLARE_MESSAGE_MAP()

    std::unique_ptr<CSyntaxColorizer> m_colorizer;
    std::unique_ptr<CUndoHistory> m_history;

private:
    // The colourer's text source and format sink and the history's target, over the control.
    class Bridge;
    std::unique_ptr<Bridge> m_bridge;

    // Runs a history operation with the change notifications the history's own writes cause
    // kept away from the change handler.
    template <typename F>
    auto Quietly(F&& f);

    struct LineSpan {
        int32_t line = 0;    // paragraph number
        int32_t start = 0;   // its first position
        int32_t length = 0;  // without its line break
    };
    LineSpan LineOf(int32_t position) const;
    // "Ln %d, Col %d" for a position.
    std::string PositionAt(int32_t position) const;

    CBrush m_marginBrush;
    int64_t m_nLastRecolorNanos = 0;
    BOOL m_bRegistered = FALSE;
};
