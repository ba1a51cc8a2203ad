#pragma once
// Registers the text-file view and the action-text view under the class names the document
// templates, the HTML page frame and the markup pane's result tabs create them by.

namespace corvane::texteditor {

void RegisterTextViews();

}  // namespace corvane::texteditor
