/*
 * Holds the one installed print routine in a function-local static, built on first use, so
 * installing it does not depend on initialisation order.
 */
#include "studio/texteditor/text_printer.h"

#include <utility>

namespace corvane::texteditor {
namespace {

TextPrinter& Printer() {
    static TextPrinter printer;
    return printer;
}

}  // namespace

void SetTextPrinter(TextPrinter printer) {
    Printer() = std::move(printer);
}

void PrintText(CWnd* owner, const CString& title, const CString& text) {
    if (Printer())
        Printer()(owner, title, text);
}

}  // namespace corvane::texteditor
