#pragma once
// Registers the text-file view and the action-text view under the class names the document
// templates and the HTML page frame create them by.

namespace corvane::texteditor {

void RegisterTextViews();

}  // namespace corvane::texteditor
