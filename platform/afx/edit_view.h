#pragma once
// CEditView: a view that is a multi-line "Edit" control. GetEditCtrl gives the control's
// interface (every call a message to the view's own window, so the view's message map sees
// it first). The text goes to and from an archive as the control's bytes: CR LF between
// lines, nothing converted. Serialize writes a 32-bit length before the text, SerializeRaw the
// text alone (what a document of plain text files calls).
//
// Find and replace work on the selection: FindText selects the next (or previous) match,
// going round the end of the text once; OnFindNext, OnReplaceSel and OnReplaceAll are the
// overridable steps a find dialog calls, OnTextNotFound the answer when nothing matched.
// The Edit commands (cut, copy, paste, clear, undo, select all) are handled with their
// command-UI updates; a text change marks the document modified.
//
// The matching rule lives in corvane::afx::FindTextFrom, shared with CRichEditView.
//
// GUI thread only.

#include <string_view>

#include "platform/afx/ctrl_view.h"
#include "platform/afx/edit_ctrl.h"

class CArchive;
class CCmdUI;

namespace corvane::afx {

// Whether a and b are the same Windows-1252 text; without matchCase the letters of the code
// page compare ignoring case.
bool SameText(std::string_view a, std::string_view b, bool matchCase);

// Where a search for find lands, starting from the selection [selStart, selEnd) of text: the
// start of the match, or -1 when find is empty or occurs nowhere.
// Forward (next): the first match starting at selStart or after; a selection that already
// holds a match is stepped over (the search starts one character further). Backward: the
// last match starting before selStart. Either way, when there is none the search goes round
// once (from the start of the text, or back from its end), so a single match is found again.
// wholeWord takes only matches with no word character (letter, digit, underscore) just before
// or after them.
int FindTextFrom(std::string_view text, std::string_view find, int selStart, int selEnd, bool next,
                 bool matchCase, bool wholeWord = false);

}  // namespace corvane::afx

class CEditView : public CCtrlView {
    DECLARE_DYNCREATE(CEditView)
public:
    static const DWORD dwStyleDefault;

    CEditView();
    ~CEditView() override;

    // The control interface of this view's window (a proxy: not the view object itself, but
    // every call reaches the view's window and so the view's message map).
    CEdit& GetEditCtrl() const;

    // The length of the text in bytes (CR LF counts two).
    UINT GetBufferLength() const;
    // A copy of the whole text, valid until UnlockBuffer or the next LockBuffer.
    LPCSTR LockBuffer() const;
    void UnlockBuffer() const;
    void GetSelectedText(CString& strResult) const;

    void Serialize(CArchive& ar) override;
    void SerializeRaw(CArchive& ar);
    // Empties the text and the undo buffer.
    void DeleteContents();

    BOOL FindText(LPCSTR lpszFind, BOOL bNext = TRUE, BOOL bCase = TRUE);
    virtual void OnFindNext(LPCSTR lpszFind, BOOL bNext, BOOL bCase);
    // Replaces the selection when it matches, then finds the next match; a selection that does
    // not match is only moved to the next match.
    virtual void OnReplaceSel(LPCSTR lpszFind, BOOL bNext, BOOL bCase, LPCSTR lpszReplace);
    // Replaces every match from the start of the text to its end (text put in is not searched
    // again).
    virtual void OnReplaceAll(LPCSTR lpszFind, LPCSTR lpszReplace, BOOL bCase);
    // Beeps.
    virtual void OnTextNotFound(LPCSTR lpszFind);

protected:
    int OnCreate(LPCREATESTRUCT lpcs);
    BOOL OnEditChange();
    void OnEditCut();
    void OnEditCopy();
    void OnEditPaste();
    void OnEditClear();
    void OnEditUndo();
    void OnEditSelectAll();
    void OnUpdateNeedSel(CCmdUI* pCmdUI);
    void OnUpdateNeedClip(CCmdUI* pCmdUI);
    void OnUpdateNeedText(CCmdUI* pCmdUI);
    void OnUpdateEditUndo(CCmdUI* pCmdUI);
    // Whether the selection is lpszFind.
    BOOL SameAsSelected(LPCSTR lpszFind, BOOL bCase) const;
    void ReadFromArchive(CArchive& ar, UINT nLength, bool toEnd);
    void WriteToArchive(CArchive& ar);
    DECLARE_MESSAGE_MAP()

private:
    mutable CEdit m_edit;
    mutable CString m_strBuffer;
};
