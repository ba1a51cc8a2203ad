#pragma once
// Installs the folder provider where a source-control server looks for providers: the machine
// hive's list of installed providers, the default provider, and the provider's own key with the
// path of its library.

#include <string>

namespace corvane::scc {

// The provider's key under HKEY_LOCAL_MACHINE. Besides "SCCServerPath" it may hold two values
// that the provider reads, so that servers and clients can exercise their error paths:
// "Capabilities" (REG_DWORD, ORed into what SccInitialize reports) and "NextResult" (REG_DWORD:
// the next call of an entry point but SccGetVersion answers it without doing anything, and the
// value is deleted). "ServerFolder" (REG_SZ) is the folder in which a project is chosen when the
// caller names none.
constexpr const char* kFolderProviderKey = "SOFTWARE\\Ostrander\\CorvaneFolderProvider";
constexpr const char* kFolderProviderName = "Corvane Folder Provider";

// Writes the three keys; the default provider is set only when none is. False when the path is
// not absolute, too long for a server to read (259 characters at most), or a write failed.
bool RegisterFolderProvider(const std::string& modulePath);

// Sets the provider's server folder unless one is set; false when the write failed.
bool SetDefaultServerFolder(const std::string& folder);

// Removes the provider's entry, its key, and the default when it names this provider.
void UnregisterFolderProvider();

// True when the list of installed providers names at least one provider.
bool IsAnyProviderInstalled();

}  // namespace corvane::scc
