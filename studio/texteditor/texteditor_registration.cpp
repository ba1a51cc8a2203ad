/*
 * Runs the text editor's three view registrations in one call, the snippet views first and the
 * text views last.
 */
#include "studio/texteditor/texteditor_registration.h"

#include "studio/texteditor/snippet_attr_view.h"
#include "studio/texteditor/snippet_view.h"
#include "studio/texteditor/text_views_registration.h"

namespace corvane::texteditor {

void RegisterTextEditor() {
    RegisterSnippetViews();
    RegisterSnippetAttrView();
    RegisterTextViews();
}

}  // namespace corvane::texteditor
