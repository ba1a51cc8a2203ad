#pragma once
// Registers the text editor's views under the class names the document templates ask for, and
// fills the seams through which the libraries below reach them. Called once at start-up, before
// the shell's windows register (the shell keeps a stand-in only for a name nobody registered).

namespace corvane::texteditor {

void RegisterTextEditor();

}  // namespace corvane::texteditor
