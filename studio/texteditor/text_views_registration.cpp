#include "studio/texteditor/text_views_registration.h"

#include "studio/texteditor/html_view.h"
#include "studio/texteditor/result_pane_html_view.h"
#include "studio/texteditor/text_edit_view.h"

namespace corvane::texteditor {

void RegisterTextViews() {
    // The classes register themselves when linked; naming them here links them into the
    // program, and the shell's plain stand-in then finds the name taken.
    (void)RUNTIME_CLASS(CTextEditView);
    (void)RUNTIME_CLASS(CHTMLView);
    (void)RUNTIME_CLASS(CResultPaneHTMLView);
}

}  // namespace corvane::texteditor
