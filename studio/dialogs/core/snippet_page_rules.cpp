#include "studio/dialogs/core/snippet_page_rules.h"

#include "platform/core/resources.h"

namespace corvane::dialogs {

CString SnippetSizeText(size_t length) {
    CString text;
    text.Format(length == 1 ? "%zu byte" : "%zu bytes", length);
    return text;
}

CString SnippetLocationText(const CString& libraryFile) {
    if (libraryFile.IsEmpty()) {
        const char* text = corvane::res::FindString(kBuiltInTextId);
        return CString(text != nullptr && text[0] != '\0' ? text : "Built In");
    }
    // Library paths are kept in the stored form; the page shows the folders as the system does.
    CString shown(libraryFile);
    shown.Replace('\\', '/');
    return shown;
}

}  // namespace corvane::dialogs
