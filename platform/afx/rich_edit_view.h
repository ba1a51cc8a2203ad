#pragma once
// CRichEditView: a view that is a rich edit control ("RichEdit20A"), and CRichEditDoc, the
// document of such views. Only plain text is kept: the document's m_bRTF stays FALSE and
// there are no embedded objects (CreateClientItem makes none).
//
// Text in the control has one CR per line break (positions count one per break); in a file
// each break is CR LF. Reading takes CR, LF and CR LF as one break each, so files with any of
// those line ends open, and are written back with CR LF.
//
// Word wrap: m_nWordWrap says how lines wrap (not at all, at the window's edge, or at the
// width of the printed page, m_sizePaper less m_rectMargin); WrapChanged applies it. The
// find and replace steps, the Edit commands and the document's modified mark work as in
// CEditView (edit_view.h), with whole-word matching added.
//
// GUI thread only.

#include "platform/afx/ctrl_view.h"
#include "platform/afx/document.h"
#include "platform/afx/rich_edit_ctrl.h"

class CArchive;
class CCmdUI;
class CRichEditCntrItem;
class CRichEditDoc;
struct REOBJECT;

class CRichEditView : public CCtrlView {
    DECLARE_DYNCREATE(CRichEditView)
public:
    enum WordWrapType { WrapNone = 0, WrapToWindow = 1, WrapToTargetDevice = 2 };
    static const DWORD dwStyleDefault;

    CRichEditView();
    ~CRichEditView() override;

    // The control interface of this view's window (a proxy: not the view object itself, but
    // every call reaches the view's window and so the view's message map).
    CRichEditCtrl& GetRichEditCtrl() const;
    // The view's document when it is a CRichEditDoc, else null.
    CRichEditDoc* GetDocument() const;

    // Document positions: one per character and per line break.
    long GetTextLength() const;

    virtual void WrapChanged();
    int m_nWordWrap = WrapToWindow;
    // Page size and margins, in twips, for WrapToTargetDevice.
    CSize m_sizePaper{12240, 15840};
    CRect m_rectMargin{1800, 1440, 1800, 1440};
    CSize GetPaperSize() const { return m_sizePaper; }
    void SetPaperSize(CSize sizePaper);
    CRect GetMargins() const { return m_rectMargin; }
    void SetMargins(const CRect& rectMargin);
    // The width of the printed line, in twips.
    int GetPrintWidth() const;

    // The whole text through the archive as bytes (see the top of this file).
    void Serialize(CArchive& ar) override;
    // Empties the text and the undo buffer.
    virtual void DeleteContents();

    // Selects the next (or previous) match from the selection, going round the text once.
    BOOL FindText(LPCSTR lpszFind, BOOL bCase = TRUE, BOOL bWord = TRUE, BOOL bNext = TRUE);
    virtual void OnFindNext(LPCSTR lpszFind, BOOL bNext, BOOL bCase, BOOL bWord);
    virtual void OnReplaceSel(LPCSTR lpszFind, BOOL bNext, BOOL bCase, BOOL bWord,
                              LPCSTR lpszReplace);
    virtual void OnReplaceAll(LPCSTR lpszFind, LPCSTR lpszReplace, BOOL bCase, BOOL bWord);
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
    BOOL SameAsSelected(LPCSTR lpszFind, BOOL bCase, BOOL bWord) const;
    DECLARE_MESSAGE_MAP()

private:
    mutable CRichEditCtrl m_edit;
};

class CRichEditDoc : public CDocument {
    DECLARE_DYNAMIC(CRichEditDoc)
public:
    CRichEditDoc() = default;
    ~CRichEditDoc() override = default;

    // The first view that is a CRichEditView, or null.
    virtual CRichEditView* GetView() const;
    // Embedded objects are not supported: always null.
    virtual CRichEditCntrItem* CreateClientItem(REOBJECT* preo = nullptr) const;

    // Reads or writes the view's text (nothing without a view).
    void Serialize(CArchive& ar) override;
    // Empties the view.
    void DeleteContents() override;

    // Formatted text is not supported; the text is plain whatever this says.
    BOOL m_bRTF = FALSE;
};
