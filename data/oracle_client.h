#pragma once
// The process's binding to the Oracle client library: loaded at run time by name (never linked),
// its eighteen entry points resolved into one table, and the two small operations every call goes
// through — the wait step of a call that is still executing and the test of an answer.
//
// The library names are settings: "ClientLibrary" (default "libOCI.so") and, when that does not
// load, "FallbackClientLibrary" (default "libOCIW32.so") under the configuration section "Oracle"
// (foundation/settings.h), each a file name looked up on the library path or a full path.
//
// Loading is guarded: two threads constructing data sources at once load the library once. Once
// loaded it stays for the life of the process; the table is only read after that.

#include "data/oracle_calls.h"

class TQueryThread;

// The settings section and values of the library names, with their defaults.
inline constexpr const char kOracleSettingsSection[] = "Oracle";
inline constexpr const char kOracleLibrarySetting[] = "ClientLibrary";
inline constexpr const char kOracleFallbackLibrarySetting[] = "FallbackClientLibrary";
inline constexpr const char kOracleDefaultLibrary[] = "libOCI.so";
inline constexpr const char kOracleDefaultFallbackLibrary[] = "libOCIW32.so";

// True at once when the client is loaded; otherwise loads the first library that loads of the two
// names and resolves its entry points. A library lacking one of them is unloaded again: false.
bool LoadOracleClient();
// Resolves the table from the loaded library in table order; false at the first missing name
// (the entries resolved so far stay set).
bool ResolveOracleEntryPoints();
// Frees a loaded library and clears the table. Only tests call it: data sources may still hold
// logons on the library.
void UnloadOracleClient();
bool IsOracleClientLoaded();
// The table; valid while IsOracleClientLoaded answers true.
const OracleEntryPoints& GetOracleEntryPoints();

// One wait step of a call that answered -3123. With a request its wait operation runs (it may
// throw to stop the request; then the call on the logon is broken with "obreak" before the
// exception goes on). Without one the thread pauses a millisecond, so the loop does not spin.
void WaitOracleCall(TQueryThread* request, OracleLogonArea* logon);

// True for every answer but 0, 1403 and -3123.
bool IsOracleError(int code);

// The call loop: makes the call, and while it answers -3123 waits a step and makes it again.
template <typename Call>
int CallOracle(TQueryThread* request, OracleLogonArea* logon, Call call) {
    int answer = call();
    while (answer == kOracleStillExecuting) {
        WaitOracleCall(request, logon);
        answer = call();
    }
    return answer;
}
