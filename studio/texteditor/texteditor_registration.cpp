#include "studio/texteditor/texteditor_registration.h"

#include "studio/texteditor/snippet_attr_view.h"
#include "studio/texteditor/snippet_view.h"

namespace corvane::texteditor {

void RegisterTextEditor() {
    RegisterSnippetViews();
    RegisterSnippetAttrView();
}

}  // namespace corvane::texteditor
