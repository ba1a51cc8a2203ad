#pragma once
// Program-wide routines that read or write single registry values directly: the last folder of
// the file dialogs, the choice of the built-in text editor, the installation folder and the
// names of the deployment sites defined on the machine. Key paths come from the string table
// (registry_strings.h). All stay silent: a missing key or value gives an empty or default
// result.
//
// Thread-safe as far as the registry layer is; used on the user-interface thread.

#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"
#include "platform/win32/win_types.h"

// Keeps the drive and folder of the path, with its closing separator (the file name dropped),
// as the per-user "LastDirectory"; a bare file name stores an empty text.
void SaveLastDirectory(const char* path);

// The stored "LastDirectory"; empty when missing or when it names no existing folder.
void LoadLastDirectory(CString& out);

// TRUE when the per-user "GeneralOptions" key opens and "REG_useBuiltInEditor" holds 1 or is
// missing; FALSE when the key is missing or the value holds anything else.
BOOL UseBuiltInEditor();

// The per-machine installation folder ("Path"); empty when missing.
CString GetInstallDirectory();

// Appends the name of every site defined on the machine, in the registry's order; nothing
// when there are none.
void ListDefinedSites(CStringList& names);

// The per-user configuration key itself (not a section of it), made when missing; nullptr when
// it cannot be opened. The caller closes it.
HKEY OpenConfigurationKey();
