/*
 * Composes editor frame titles from parts joined by " : " and inserts the unsaved mark before the
 * first " :", so the mark's place depends on the joining text.
 */
#include "studio/editors/core/editor_titles.h"

#include <cstring>

namespace {

constexpr const char* kTitleSeparator = " :";

}  // namespace

BOOL MarkEditorTitleModified(CString& title) {
    const int separator = title.Find(kTitleSeparator);
    if (separator < 0)
        return FALSE;
    const CString head = title.Left(separator);
    const int markLength = static_cast<int>(std::strlen(kEditorModifiedMark));
    // "File : Find" becomes "File * : Find"; a second call finds the head already ending in the
    // mark and changes nothing.
    if (head.GetLength() >= markLength && head.Right(markLength) == kEditorModifiedMark)
        return FALSE;
    title.Insert(separator, kEditorModifiedMark);
    return TRUE;
}

CString ComposeEditorTitle(const CString& documentTitle, const CString& methodName,
                           const CString& actionName) {
    if (documentTitle.IsEmpty())
        return actionName;
    if (methodName.IsEmpty())
        return documentTitle + " : " + actionName;
    return documentTitle + " : " + methodName + " : " + actionName;
}

CString RootEntryEditorName(BOOL classFile) {
    return classFile ? CString(" : Method Definition") : CString("Application File Properties");
}
