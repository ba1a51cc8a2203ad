#include "studio/texteditor/texteditor_registration.h"

namespace corvane::texteditor {

void RegisterTextEditor() {}

}  // namespace corvane::texteditor
