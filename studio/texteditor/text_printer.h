#pragma once
// How the editor views print their text: the shell, which owns the report printer, installs
// the routine at start-up; without one, printing does nothing.
//
// GUI thread only.

#include <functional>

#include "platform/core/afx_string.h"

class CWnd;

namespace corvane::texteditor {

using TextPrinter = std::function<void(CWnd* owner, const CString& title, const CString& text)>;

void SetTextPrinter(TextPrinter printer);
// Prints the text under the title with the installed routine.
void PrintText(CWnd* owner, const CString& title, const CString& text);

}  // namespace corvane::texteditor
