/*
 * Runs the New Record Builder's menu commands: the HTML texts, the page format, the button titles
 * and the field properties. Each handler finds its window through GetEditor and works on the form
 * or the action item, and the dialog commands mark the editor as modified once a change is
 * accepted. The update handlers describe the present state to IsRecordBuilderCommandEnabled, which
 * decides whether a command is enabled.
 */
#include "studio/builders/record_builder_document.h"

#include "platform/afx/frame_wnd.h"
#include "studio/builders/builder_dialogs.h"
#include "studio/builders/core/builder_strings.h"
#include "studio/builders/core/new_record_editing.h"
#include "studio/builders/core/page_models.h"
#include "studio/builders/record_builder_window.h"
#include "studio/editors/action_item.h"
#include "studio/services/application_services.h"
#include "studio/services/html_pages.h"

namespace nb = corvane::builders;

IMPLEMENT_DYNCREATE(CRecordBuilderDocument, CActionWindowDoc)

BEGIN_MESSAGE_MAP(CRecordBuilderDocument, CActionWindowDoc)
ON_COMMAND(ID_HEADER_HTML, &CRecordBuilderDocument::OnHeaderHtml)
ON_COMMAND(ID_FOOTER_HTML, &CRecordBuilderDocument::OnFooterHtml)
ON_COMMAND(ID_NEW_RECORD_RESPONSE_HTML, &CRecordBuilderDocument::OnResponseHtml)
ON_COMMAND(ID_PAGE_FORMAT, &CRecordBuilderDocument::OnPageFormat)
ON_COMMAND(ID_BUTTON_TITLES, &CRecordBuilderDocument::OnButtonTitles)
ON_COMMAND(ID_FIELD_PROPERTIES, &CRecordBuilderDocument::OnFieldProperties)
ON_UPDATE_COMMAND_UI_RANGE(ID_BUTTON_TITLES, ID_NEW_RECORD_RESPONSE_HTML,
                           &CRecordBuilderDocument::OnUpdateAttributes)
ON_UPDATE_COMMAND_UI(ID_FIELD_PROPERTIES, &CRecordBuilderDocument::OnUpdateFieldProperties)
END_MESSAGE_MAP()

namespace {

// The page kinds of the builder's HTML texts.
constexpr int kHeaderPage = 5101;
constexpr int kFooterPage = 5102;
constexpr int kResponsePage = 5103;

}  // namespace

CRecordBuilderDocument::CRecordBuilderDocument() : m_builder(this) {}

CRecordBuilderDocument::~CRecordBuilderDocument() = default;

// The active editor wins; otherwise the document's first one is used. The result is null when
// there is none or it is of another class, so callers must test it.
CRecordBuilderWindow* CRecordBuilderDocument::GetEditor() const {
    if (m_pActiveEditor != nullptr)
        return m_pActiveEditor;
    return dynamic_cast<CRecordBuilderWindow*>(GetFirstEditor());
}

// Serves a whole range of commands, so the id comes from pCmdUI. Without an editor both flags are
// FALSE.
void CRecordBuilderDocument::OnUpdateAttributes(CCmdUI* pCmdUI) {
    const CRecordBuilderWindow* editor = GetEditor();
    nb::RecordBuilderCommandState state;
    state.hasEditor = editor != nullptr;
    state.editable = editor != nullptr && editor->IsEditable();
    pCmdUI->Enable(nb::IsRecordBuilderCommandEnabled(pCmdUI->m_nID, state));
}

// Depends on m_bFieldProperties alone; the editor flags keep their defaults here.
void CRecordBuilderDocument::OnUpdateFieldProperties(CCmdUI* pCmdUI) {
    nb::RecordBuilderCommandState state;
    state.fieldPropertiesFlag = m_bFieldProperties;
    pCmdUI->Enable(nb::IsRecordBuilderCommandEnabled(ID_FIELD_PROPERTIES, state));
}

// Does nothing without an editor or an action item. Past that check editor cannot be null, because
// the item came from it.
void CRecordBuilderDocument::ShowPage(int pageKind) {
    CRecordBuilderWindow* editor = GetEditor();
    CActionItem* item = editor != nullptr ? editor->GetActionItem() : nullptr;
    if (item == nullptr)
        return;
    // The same frame comes forward the second time.
    if (auto* frame = dynamic_cast<corvane::shell::CHtmlPageFrame*>(item->GetHtmlFrame())) {
        frame->ShowPage(pageKind);
        return;
    }
    if (corvane::shell::CApplicationServices* app = corvane::shell::ApplicationServices())
        app->OpenActionHtmlWindow(pageKind, editor->GetOwnerActionDocument(), item, 0);
}

void CRecordBuilderDocument::OnHeaderHtml() {
    ShowPage(kHeaderPage);
}

void CRecordBuilderDocument::OnFooterHtml() {
    ShowPage(kFooterPage);
}

void CRecordBuilderDocument::OnResponseHtml() {
    ShowPage(kResponsePage);
}

void CRecordBuilderDocument::OnPageFormat() {
    CRecordBuilderWindow* editor = GetEditor();
    CPageFormatDlg dialog(editor != nullptr && editor->IsEditable(),
                          nb::LoadBuilderString(nb::IDS_RECORD_BUILDER_FORMAT), nullptr);
    // The dialog gets the form's own format and not a copy, so nothing has to be carried back
    // after OK.
    dialog.m_pFormat = &GetForm().GetPageFormat();
    if (dialog.DoModal() == IDOK && editor != nullptr)
        editor->SetModified();
}

void CRecordBuilderDocument::OnButtonTitles() {
    CRecordBuilderWindow* editor = GetEditor();
    CButtonTitlesDlg dialog(editor != nullptr && editor->IsEditable(), nullptr);
    CFormButtonTitles& titles = GetForm().GetButtonTitles();
    THtmlButton save(nb::LoadEditingString(nb::IDS_SAVE_PROMPT), titles.GetSaveTitle(),
                     THtmlButton::kFind);
    THtmlButton reset(nb::LoadEditingString(nb::IDS_RESET_VALUES_PROMPT), titles.GetResetTitle(),
                      THtmlButton::kFind);
    // The dialog's list holds pointers to these two local buttons, so they must outlive DoModal.
    // The form's titles are untouched until OK, and Cancel therefore needs no undoing.
    dialog.m_buttons.AddTail(&save);
    dialog.m_buttons.AddTail(&reset);
    if (dialog.DoModal() != IDOK)
        return;
    titles.SetSaveTitle(save.m_strLabel);
    titles.SetResetTitle(reset.m_strLabel);
    if (editor != nullptr)
        editor->SetModified();
}

// The editor runs the dialog itself; the action counts as modified only when EditFieldProperties
// returns TRUE.
void CRecordBuilderDocument::OnFieldProperties() {
    CRecordBuilderWindow* editor = GetEditor();
    if (editor != nullptr && editor->EditFieldProperties())
        editor->SetModified();
}
