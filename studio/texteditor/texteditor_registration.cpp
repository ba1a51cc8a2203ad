#include "studio/texteditor/texteditor_registration.h"

#include "studio/texteditor/text_views_registration.h"

namespace corvane::texteditor {

void RegisterTextEditor() {
    RegisterTextViews();
}

}  // namespace corvane::texteditor
