#pragma once
// Views that stand in for windows of libraries not yet in the program, registered under the
// run-time class names the document templates ask for. A name some linked library already
// registers is left to it. The program calls these before its templates are made.

// Text files (and, with them, class files) in the platform's plain rich-edit view.
void RegisterPlainTextView();
// An empty view under the name, for a tab of a window whose own view is not linked in.
void RegisterPlaceholderView(const char* name);
