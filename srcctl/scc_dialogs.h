#pragma once
// The server's own modal dialogs: the five file-list dialogs that ISccDialogs opens before the
// matching provider command, the provider selection dialog that Initialize opens when several
// providers are installed and none was named, and the error texts of provider codes. Each
// file-list dialog answers what the ISccDialogs member answers (E_INVALIDARG for a missing
// array or buffer, E_ABORT on Cancel, S_OK on OK with the caller's arrays and buffers filled).
// `callback` is the interface the member was called on; the dialogs reach ISccManager through
// it (advanced options, differences). The comment edit takes at most `commentMax` characters and
// the comment is written back with them and its NUL, so the caller's buffer holds commentMax + 1
// bytes; with commentMax 0 nothing is written (the buffer's size is then unknown).
//
// Used on the caller's (user-interface) thread.

#include <vector>

#include "srcctl/scc_interfaces.h"

namespace srcctl {

HRESULT ShowCheckOutDialog(ISccDialogs* callback, HWND parent, LONG count, const char** files,
                           LONG* states, LONG commentMax, char* comment, void* commandOptions);
HRESULT ShowCheckInDialog(ISccDialogs* callback, HWND parent, LONG count, const char** files,
                          LONG* states, LONG commentMax, char* comment, LONG* keepCheckedOut,
                          void* commandOptions);
HRESULT ShowAddDialog(ISccDialogs* callback, HWND parent, LONG count, const char** files,
                      LONG* states, LONG commentMax, char* comment, LONG* keepCheckedOut,
                      void* commandOptions);
HRESULT ShowGetLatestDialog(ISccDialogs* callback, HWND parent, LONG count, const char** files,
                            LONG* states, void* commandOptions);
HRESULT ShowUndoCheckOutDialog(ISccDialogs* callback, HWND parent, LONG count, const char** files,
                               LONG* states, void* commandOptions);

// The text of a provider code into the buffer (at most maxLength characters with the NUL);
// E_FAIL, the buffer untouched, when the text cannot be loaded.
HRESULT LoadErrorMessage(LONG code, char* buffer, int maxLength);

// The provider selection dialog over the records (the default one pre-selected). True on OK
// with *chosen the selected record (null when none is selected); false on Cancel.
bool ShowProviderDialog(const std::vector<SccProviderRecord*>& records, SccProviderRecord** chosen);

}  // namespace srcctl
