#pragma once
// CSmartEdit: the edit control of the action windows and property pages that edit text of an
// application file, and the base of the studio's other text editors inside controls. On top of
// the plain edit it inserts meta tags through the Insert Meta Tag dialog, expands selection
// placeholders in pasted, dropped and inserted text (a paste never rewrites the clipboard), shares
// the main frame's overwrite mode, indents on Enter, selects words on double click, keeps its
// selection while unfocused and hands finds to the main frame.
//
// The main frame and the Insert Meta Tag dialog live in libraries above the controls; they
// reach the control through SmartEditHost, which the shell installs once at start-up. Without
// one, a built-in host keeps the shared modes for the process and opens no dialog.
//
// GUI thread only.

#include <memory>
#include <utility>
#include <vector>

#include "platform/afx/edit_ctrl.h"
#include "platform/afx/ole_data.h"
#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"
#include "studio/controls/control_messages.h"
#include "studio/shell/core/command_ids.h"

class CBroadcastNotify;
class CSmartEdit;

namespace corvane::controls {

// The text of the context menu's optional item.
constexpr UINT IDS_INSERT_EXPRESSION_AS_ABOVE = 64055;

// The byte that stands for the selected text in a text to be inserted.
constexpr char kSelectionPlaceholder = '\xB4';

// Each placeholder of text becomes selected, in one pass: placeholders inside the selected
// text are copied, never expanded again. True when any was replaced.
bool ExpandPlaceholders(CString& text, const CString& selected);

// Word characters: letters, digits, '_' and every byte from 0x80 up.
bool IsWordChar(char c);

// The range a double click at index selects in text: [first, second); {-1, -1} for none (an
// empty text, an index past the end, a line break).
std::pair<int, int> WordRangeAt(const CString& text, int index);

// Tabs that start the line.
int LeadingTabs(const CString& line);

// What Enter inserts with auto-indent on a line: CR LF and the line's leading tabs.
CString AutoIndentBreak(const CString& line);

// The Enter rule. Caret on line `line` of `lineCount`, the line starting at lineStart with
// lineLength characters; selection [selStart, selEnd). nextLine is the text of the next line
// (when there is one) and nextLineStart its index.
struct EnterDecision {
    enum Kind { kDefault, kSwallow, kMoveCaret, kInsertText } kind = kDefault;
    int caret = 0;  // kMoveCaret: where the caret goes
    CString text;   // kInsertText: replaces the selection
};
EnterDecision DecideEnter(bool insertMode, bool autoIndent, int line, int lineCount, int lineStart,
                          int lineLength, int selStart, int selEnd, const CString& caretLine,
                          const CString& nextLine, int nextLineStart);

// Whether typing over at caret (selection empty) first selects the next character.
bool OverwriteSelectsNext(int caret, int lineStart, int lineLength);

// The Insert Meta Tag dialog as the control runs it.
class IMetaTagDialog {
public:
    virtual ~IMetaTagDialog() = default;
    // The file's action items (a list of CActionItem), for the dialog's Action list.
    virtual void SetActionItemList(CPtrList* items) = 0;
    // IDOK or another result.
    virtual INT_PTR DoModal() = 0;
    // After IDOK: the meta tag the dialog built.
    virtual CString GetMetaTag() = 0;
};

// What the control needs of the main frame and the dialogs.
class SmartEditHost {
public:
    virtual ~SmartEditHost() = default;
    // The main frame's insert mode: non-zero = insert, 0 = overwrite; shared by every edit.
    virtual BOOL GetInsertMode() = 0;
    virtual void SetInsertMode(BOOL insert) = 0;
    // The main frame's word-wrap setting (1 = wrap).
    virtual BOOL GetWordWrap() = 0;
    // Keeps the text's first line as the find string.
    virtual void SetFindString(const CString& text) = 0;
    virtual void ShowFindDialog(CWnd* actionWindow, CSmartEdit* edit, void* context) = 0;
    // The list of action items of an action window; null when it has none.
    virtual CPtrList* GetActionItemList(CWnd* actionWindow) = 0;
    // The application's broadcast service; null when there is none.
    virtual CBroadcastNotify* GetBroadcastNotify() = 0;
    // A new Insert Meta Tag dialog without a parent; null when there is none to show.
    virtual std::unique_ptr<IMetaTagDialog> CreateMetaTagDialog() = 0;
};

// The lines of a printed page (command ID_PRINT_SQL_TEXT).
constexpr int kPrintLinesPerPage = 63;

// One printed page: the lines [firstLine, firstLine + lineCount).
struct PrintPage {
    int firstLine = 0;
    int lineCount = 0;
};
// The pages for a text of lineCount lines: lineCount / 63 + 1 of them, so a text of exactly
// 63 lines (or none) ends with an empty page.
std::vector<PrintPage> PrintPages(int lineCount);

// Lines are printed from y = 50 down, textHeight + 20 apart. When 63 such lines would run off
// a page pageHeight units tall, the lines are packed closer and printed in a smaller font of
// fontHeight (character height); otherwise fontHeight is 0: the printer's own font is kept.
struct PrintLayout {
    int lineHeight = 0;
    int fontHeight = 0;
};
PrintLayout PrintLineLayout(int textHeight, int pageHeight);

// Installs the host (null: the built-in one). The caller keeps it alive while installed.
void SetSmartEditHost(SmartEditHost* host);
SmartEditHost& GetSmartEditHost();

}  // namespace corvane::controls

// Lets text from other programs and controls be dropped into a smart edit: a drop inside the
// non-empty selection replaces it, elsewhere inserts at the drop point; placeholders take the
// selection as it is after the drop point was chosen.
class CSmartEditDropTarget : public COleDropTarget {
public:
    explicit CSmartEditDropTarget(CSmartEdit* edit) : m_pEdit(edit) {}
    DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* dataObject, DWORD keyState,
                          CPoint point) override;
    BOOL OnDrop(CWnd* wnd, COleDataObject* dataObject, DROPEFFECT dropEffect,
                CPoint point) override;

private:
    CSmartEdit* m_pEdit;
};

class CSmartEdit : public CEdit {
    DECLARE_DYNAMIC(CSmartEdit)
public:
    CSmartEdit();
    ~CSmartEdit() override;

    BOOL Initialize();
    virtual void ReplaceSelection(CString& text);
    virtual void PasteText();
    BOOL ExpandSelectionPlaceholders(CString& text);
    void InsertMetaTag();
    BOOL HandleEnterKey(BOOL autoIndent);
    void GetFindTarget(CWnd*& actionWindow, CSmartEdit*& edit, void*& context);

    // Re-creates the window with or without horizontal scrolling, keeping text, font, place,
    // z-order, visibility and focus; selection and undo history are lost.
    BOOL SetWordWrap(BOOL wrap);
    void SetEditorFont(CString& face, int size);
    void ApplyEditorFont();

    BOOL DestroyWindow() override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    BOOL m_bHideMetaTagItem = FALSE;
    BOOL m_bShowExpressionItem = FALSE;
    BOOL m_bSmartEnabled = TRUE;
    CString m_strExpression;
    BOOL m_bSetTabStops = FALSE;
    BOOL m_bNoAutoIndent = FALSE;
    BOOL m_bAutoIndent = FALSE;
    BOOL m_bTabKeyInserts = FALSE;
    void* m_pFindContext = nullptr;

    BOOL IsInitialized() const { return m_bInitialized; }
    BOOL IsModalDialogOpen() const { return m_bModalDialogOpen; }
    const CString& GetFontFace() const { return m_strFontFace; }
    int GetFontSize() const { return m_nFontSize; }
    CFont* GetOwnFont() const { return m_pFont; }
    int GetTabStopChars() const { return m_nTabStopChars; }

protected:
    BOOL m_bInitialized = FALSE;
    BOOL m_bModalDialogOpen = FALSE;
    int m_nSavedSelEnd = 0;
    CSmartEditDropTarget* m_pTextDropTarget = nullptr;
    CString m_strFontFace;
    int m_nFontSize = 0;
    CFont* m_pFont = nullptr;
    int m_nTabStopChars = 0;

    void AttachDropTarget();
    void DropDropTarget();

    CString SelectedText() const;
    CString LineText(int line) const;

    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnDestroy();
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnContextMenu(CWnd* pWnd, CPoint point);
    void OnSetFocus(CWnd* pOldWnd);
    void OnKillFocusReflect();
    void OnEditUndo();
    void OnEditCut();
    void OnEditCopy();
    void OnEditClear();
    void OnEditPaste();
    void OnEditSelectAll();
    void OnInsertMetaTag();
    void OnInsertExpression();
    void OnEditFind();
    void OnPrintText();
    LRESULT OnBroadcast(WPARAM code, LPARAM data);
    DECLARE_MESSAGE_MAP()
};
