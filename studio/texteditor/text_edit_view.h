#pragma once
// The view of the text-file document template: a colouring editor over a text, HTML or markup
// file, or over a snippet's text while the user edits it. The first keystroke asks the document
// for a check-out (a file under source control is checked out or the edit refused) and marks it
// modified; the document's title carries " *" while it is modified.
//
// GUI thread only.

#include "studio/services/text_views.h"
#include "studio/shell/core/command_ids.h"
#include "studio/texteditor/syntax_color_edit_view.h"

class CSnippetNew;

class CTextEditView : public CSyntaxColorEditView, public corvane::shell::CTextInsertTarget {
    DECLARE_DYNCREATE(CTextEditView)
public:
    // The hint with which the document asks its views to read the text options again.
    static constexpr LPARAM kHintTextOptions = 2;
    // The left inset of the newer rich edit control, whatever the options ask.
    static constexpr int kNewControlMargin = 9;

    CTextEditView();

    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    BOOL RequestEdit() override;
    SnippetRecord* GetEditedSnippet() override;
    void SetLeftMargin(int pixels) override;
    void UpdateModifiedMark() override;
    void NotifyTextModified() override;

    // --- CTextInsertTarget: the HTML tools insert their text at the selection ---
    void InsertText(LPCSTR lpszText) override;
    using CSyntaxColorEditView::InsertText;

    // Stores the snippet in the document (nothing without one).
    void SetEditedSnippet(CSnippetNew* pSnippet);
    void UpdateTitleMark(BOOL bModified);

protected:
    void OnInsertMetaTag();
    void OnInsertPlaceholder();
    // The Format Selection commands of the "HTMLEdit" popup.
    BOOL OnFormatSelection(UINT nID);
    DECLARE_MESSAGE_MAP()
};
