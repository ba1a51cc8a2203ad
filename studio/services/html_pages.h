#pragma once
// The HTML page windows of an action as the libraries below the shell reach them: the views of
// its Results, No Results and Error texts and the frame that holds them.
//
// GUI thread only.

#include "platform/core/afx_string.h"

class CActionItem;
class CZeltaActionDocument;

// Page kinds of the HTML page windows of an action.
enum HtmlPageKind : int {
    kHtmlPageResults = 3,
    kHtmlPageNoResults = 4,
    kHtmlPageError = 5,
};

namespace corvane::shell {

// The view of one HTML text of an action (Results, No Results, Error, the builders' header,
// footer and response pages): a page of the result-HTML frame.
class CHtmlPageView {
public:
    virtual ~CHtmlPageView() = default;
    // The page kind the view is bound to; 0 before it is bound.
    virtual int GetPageKind() const = 0;
    // Binds the view to the action's text of the page kind and loads it.
    virtual void AttachActionHtml(int pageKind, CActionItem* pItem,
                                  CZeltaActionDocument* pDocument) = 0;
    // Reloads the text from the action, or stores it into the action.
    virtual void LoadActionHtml() = 0;
    virtual void StoreActionHtml() = 0;
    // Re-reads the text-editor options and re-colours the text.
    virtual void ApplyTextOptions(int flags) = 0;
    // Replaces the selection as one undoable step when the view is editable.
    virtual void ReplaceSelection(LPCSTR lpszText) = 0;
    // Selects the range of a found match.
    virtual void SelectMatch(long nStart, long nLength) = 0;
    // Puts the caret at the start of a line, counting from 1; 0 or less does nothing.
    virtual void GoToLine(int nLine) { (void)nLine; }
    // Forgets the bound action without touching it: the action's item is going away.
    virtual void DetachAction() {}
    // Shows the text another view of the same action's text of the kind holds after an edit
    // there, with its selection, without reporting it back as an edit.
    virtual void MirrorText(int pageKind, LPCSTR lpszText, long nStart, long nEnd) {
        (void)pageKind;
        (void)lpszText;
        (void)nStart;
        (void)nEnd;
    }
};

// The frame of an action's HTML pages, as the windows below the shell reach it.
class CHtmlPageFrame {
public:
    virtual ~CHtmlPageFrame() = default;
    // Gives the frame the pages of the item's action with the page of the kind in front.
    virtual void AttachPage(int pageKind, CZeltaActionDocument* pDocument, CActionItem* pItem,
                            LPARAM extra) = 0;
    // Brings the frame forward (restored when hidden or iconic) with the page of the kind in
    // front.
    virtual void ShowPage(int pageKind) { (void)pageKind; }
    // Every page writes its text into the action, or reads it again from the action.
    virtual void StoreAllPages() {}
    virtual void LoadAllPages() {}
    virtual void UpdateTitle() {}
    // Forgets the action without touching it, and so do the pages: its item is going away.
    virtual void ForgetAction() {}
    // The response pages of a Search Builder's Record Detail set, each there or not; the page
    // of selectKind (0: none) comes in front. Nothing while the frame shows another set.
    virtual void SetResponsePages(BOOL deleteResponse, BOOL updateResponse, int selectKind) {
        (void)deleteResponse;
        (void)updateResponse;
        (void)selectKind;
    }
};

}  // namespace corvane::shell
