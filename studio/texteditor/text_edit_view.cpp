/*
 * Connects the colouring editor to its document. The insert commands first call RequestEdit, which
 * asks the document for a check-out and marks both document and control modified, and only then
 * hand their text to ReplaceSelectionText as one undoable edit. The title's mark follows the
 * document's modified flag through UpdateModifiedMark, or is set at once by NotifyTextModified;
 * both end in UpdateTitleMark.
 */
#include "studio/texteditor/text_edit_view.h"

#include "platform/win32/message_box.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/services/text_views.h"
#include "studio/services/zelta_document.h"
#include "studio/texteditor/core/action_text.h"
#include "studio/texteditor/core/format_selection.h"
#include "studio/texteditor/core/snippet_cache.h"
#include "studio/texteditor/format_selection_command.h"

IMPLEMENT_DYNCREATE(CTextEditView, CSyntaxColorEditView)

BEGIN_MESSAGE_MAP(CTextEditView, CSyntaxColorEditView)
ON_COMMAND(ID_INSERT_META_TAG, &CTextEditView::OnInsertMetaTag)
ON_COMMAND(ID_INSERT_PLACEHOLDER, &CTextEditView::OnInsertPlaceholder)
// Only the eleven ids: a range over the ids between them would claim other commands (Debug File)
// and have them offered over a text where nothing carries them out.
ON_COMMAND_EX(ID_FORMAT_REMOVE_TAGS, &CTextEditView::OnFormatSelection)
ON_COMMAND_EX(ID_FORMAT_LINE_BREAKS, &CTextEditView::OnFormatSelection)
ON_COMMAND_EX(ID_FORMAT_COMMENT_OUT, &CTextEditView::OnFormatSelection)
ON_COMMAND_EX_RANGE(ID_FORMAT_ORDERED_LIST, ID_FORMAT_REMOVE_OUTMOST_TAG,
                    &CTextEditView::OnFormatSelection)
ON_COMMAND_EX_RANGE(ID_FORMAT_UPPER_CASE, ID_FORMAT_CAPITALIZE, &CTextEditView::OnFormatSelection)
ON_COMMAND_EX(ID_FORMAT_TOGGLE_QUOTES, &CTextEditView::OnFormatSelection)
END_MESSAGE_MAP()

CTextEditView::CTextEditView() = default;

void CTextEditView::OnInitialUpdate() {
    CSyntaxColorEditView::OnInitialUpdate();
    GetRichEditCtrl().SetModify(FALSE);
    // The flag starts out TRUE and is cleared only after the base set-up and the reset of the
    // control's modified flag, so that the filling of the view does not run with it off.
    m_bSuppressChange = FALSE;
    UpdateModifiedMark();
    // A text that arrived before the keywords and options were read is coloured now. (Setting
    // it again through the 1252 interfaces would turn its other characters into stand-ins.)
    if (GetTextLength() > 0)
        RecolorAll();
}

void CTextEditView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) {
    CSyntaxColorEditView::OnUpdate(pSender, lHint, pHint);
    UpdateModifiedMark();
    if (lHint == kHintTextOptions)
        LoadTextOptions(TRUE);
}

// A view whose document is missing or of another class refuses the edit silently, a refused
// check-out beeps. Callers must stop on FALSE, before they touch the text.
BOOL CTextEditView::RequestEdit() {
    auto* pDoc = dynamic_cast<CZeltaDocument*>(GetDocument());
    if (pDoc == nullptr)
        return FALSE;
    if (!pDoc->CheckOutForEdit(FALSE, TRUE, TRUE, nullptr)) {
        ::MessageBeep(0xFFFFFFFF);
        return FALSE;
    }
    pDoc->SetModifiedFlag(TRUE);
    GetRichEditCtrl().SetModify(TRUE);
    m_bEditNotGranted = FALSE;
    return TRUE;
}

// Null for a document that holds no snippet, such as a plain text file, since the cast then fails.
SnippetRecord* CTextEditView::GetEditedSnippet() {
    auto* pDoc = dynamic_cast<corvane::shell::CSnippetTextDocument*>(GetDocument());
    return pDoc != nullptr ? pDoc->GetEditedSnippet() : nullptr;
}

void CTextEditView::SetEditedSnippet(CSnippetNew* pSnippet) {
    if (auto* pDoc = dynamic_cast<corvane::shell::CSnippetTextDocument*>(GetDocument()))
        pDoc->SetEditedSnippet(pSnippet);
}

void CTextEditView::SetLeftMargin(int pixels) {
    // With m_bOldRichEdit set, a request for 20 pixels gives 20; otherwise it gives 9.
    m_nLeftMargin = m_bOldRichEdit ? pixels : kNewControlMargin;
}

void CTextEditView::UpdateModifiedMark() {
    CDocument* pDoc = GetDocument();
    UpdateTitleMark(pDoc != nullptr && pDoc->IsModified());
}

// Does not ask the document, so the mark appears even while its modified flag is still clear.
void CTextEditView::NotifyTextModified() {
    UpdateTitleMark(TRUE);
}

void CTextEditView::UpdateTitleMark(BOOL bModified) {
    CDocument* pDoc = GetDocument();
    if (pDoc == nullptr)
        return;
    CString title;
    if (!TitleWithModifiedMark(pDoc->GetTitle(), bModified != FALSE, &title))
        return;
    // OnUpdate comes here on every update of the view, so a title that already carries the right
    // mark is not set again.
    if (title != pDoc->GetTitle())
        pDoc->SetTitle(title);
}

void CTextEditView::OnInsertMetaTag() {
    if (!RequestEdit())
        return;
    auto dialog = corvane::controls::GetSmartEditHost().CreateMetaTagDialog();
    if (dialog == nullptr || dialog->DoModal() != IDOK)
        return;
    ReplaceSelectionText(dialog->GetMetaTag().GetString(), TRUE);
}

void CTextEditView::OnInsertPlaceholder() {
    if (!RequestEdit())
        return;
    // ReplaceSelectionText reads up to a terminating zero, so the single byte needs an array of
    // two.
    const char placeholder[] = {kPlaceholder, '\0'};
    ReplaceSelectionText(placeholder, TRUE);
}

void CTextEditView::InsertText(LPCSTR lpszText) {
    if (!RequestEdit())
        return;
    // Null counts as an empty text, which replaces the selection by nothing.
    ReplaceSelectionText(lpszText != nullptr ? lpszText : "", TRUE);
}

// The result goes back to the command routing: FALSE lets the command travel on to other handlers.
BOOL CTextEditView::OnFormatSelection(UINT nID) {
    return RunFormatSelection(*this, nID);
}
