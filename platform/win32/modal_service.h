#pragma once
// The one front door of every modal window: message boxes, dialogs run with DoModal, the
// common dialogs (file, colour, font, print, folder), popup menus and drag and drop.
//
// In production each modal window is shown for real. A test switches scripting on
// (EnableScripting, normally once in its test environment) and queues the answers it expects,
// in order; each modal window then takes the first queued entry instead of showing itself.
// A modal window that appears while the queue is empty or whose first entry does not match,
// and an entry still queued when the test verifies, are reported to the failure handler with
// the window's caption and text; the unexpected window is answered with its cancel result.
// Every modal window is recorded (kind, id, caption, text, flags, result).
//
// Thread-safety: every function may be called from any thread; one lock guards the queue and
// the records. Callbacks run on the thread that opened the modal window (the GUI thread).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/win_defs.h"

namespace corvane::modal {

enum class Kind {
    kMessageBox,
    kDialog,  // CDialog::DoModal, CPropertySheet::DoModal, DialogBox
    kFileDialog,
    kColorDialog,
    kFontDialog,
    kPrintDialog,
    kFolderDialog,
    kPopupMenu,  // TrackPopupMenu: the answer is the chosen command (0: none)
    kDragDrop,   // DoDragDrop: the answer is the drop effect
};

const char* KindName(Kind kind);

// What a modal window says about itself when it opens. Texts are Windows-1252.
struct Request {
    Kind kind = Kind::kMessageBox;
    UINT id = 0;  // dialog template or menu id; 0 when it has none
    std::string caption;
    std::string text;
    UINT flags = 0;          // MB_*, OFN_*, TPM_*, ... as the window got them
    int cancelResult = 0;    // the answer of an unexpected window (IDCANCEL, IDNO, 0, ...)
    void* object = nullptr;  // the live object (CDialog*, CFileDialog*, ...) for callbacks
};

// A scripted answer.
struct Answer {
    int result = 0;  // IDOK, IDYES, a command id, a drop effect, ...
    // Chosen files or folder (native paths), colour and font face of the common dialogs.
    std::vector<std::string> paths;
    COLORREF color = 0;
    std::string fontFace;
    int fontPointSize = 0;
    // When set, called with the live request instead of using result; its return value is the
    // answer. A dialog's callback may set controls and end the dialog itself.
    std::function<int(const Request&)> callback;
    // False for the answer given to an unexpected window (already reported).
    bool matched = true;
};

// One queued entry. id 0 and an empty pattern match any window of the kind; the pattern is
// looked for in the caption and in the text.
struct Expectation {
    Kind kind = Kind::kMessageBox;
    UINT id = 0;
    std::string pattern;
    Answer answer;
};

struct Record {
    Kind kind;
    UINT id;
    std::string caption;
    std::string text;
    UINT flags;
    int result;
    bool scripted;  // false for a real window and for an unexpected one
};

// Turns scripting on; onFailure receives one text per unexpected window or left-over entry.
void EnableScripting(std::function<void(const std::string&)> onFailure);
void DisableScripting();
bool IsScripting();

void Expect(Expectation expectation);
// Shorthands.
void ExpectMessageBox(std::string pattern, int result);
void ExpectDialog(UINT id, int result);
void ExpectDialog(UINT id, std::function<int(const Request&)> callback);
void ExpectFileDialog(std::vector<std::string> paths, int result = 1 /* IDOK */);
void ExpectPopupMenu(UINT command);

size_t PendingExpectations();
// Reports every entry still queued as a failure and empties the queue; false when any was.
bool VerifyAndClear();

std::vector<Record> Records();
void ClearRecords();

// The front door. When scripting: the answer of the matching first entry (consumed), or the
// request's cancel result after reporting the failure (an unexpected window). When not
// scripting: nullopt, and the caller shows the real window. Either way the window is recorded;
// SetLastResult completes the record of a real window.
std::optional<Answer> Consult(const Request& request);
void SetLastResult(int result);

// Reports a failure of a scripted run (a dialog that would not close, ...) to the handler.
void ReportFailure(const std::string& text);
// A program error the layer cannot carry out (a dialog control of an unknown class, data
// exchange with a control that is not there): a debug message always, and a failure of the
// scripted run (a failing test) when scripting.
void ReportFault(const std::string& text);

// Runs fn on the GUI thread and waits for it (directly when already there).
void RunOnGuiThread(const std::function<void()>& fn);

}  // namespace corvane::modal
