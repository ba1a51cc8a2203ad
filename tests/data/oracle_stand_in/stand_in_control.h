#pragma once
// The test-side controls of the stand-in Oracle client (a shared library over SQLite that exports
// the eighteen calls of data/oracle_calls.h). Tests reach these through dlsym on the same library
// the binding loaded, so the state they set is the state the data source meets.
//
// Databases: the name after "@" in the connect text maps to <folder>/<name>.db. When
// <folder>/<name>.sys.db exists it is attached as the schema "sys". Logins are the rows of the
// table standin_logins(username, password) of the database; the dictionary views (all_catalog,
// all_synonyms, all_tab_columns, sys.user_constraints, sys.user_cons_columns) and "v$version" are
// tables or views the test puts there.

extern "C" {

// The folder of the databases (no trailing slash needed).
using OciStandInSetFolderCall = void (*)(const char* folder);
// The next n calls made through a non-blocking logon answer -3123 before doing their work
// (every call but olog, ologof, obreak, onbset, onbclr, oerhms and opinit).
using OciStandInSetBusyCountCall = void (*)(int count);
// The next oexec, ofetch or oexfet answers the code (and leaves it in the cursor) instead of
// doing its work; the message is "ORA-<code>: stand-in failure".
using OciStandInFailNextCall = void (*)(int code);
// The next olog answers the code instead of logging on (0 clears it).
using OciStandInSetLogonAnswerCall = void (*)(int code);
// Every statement oparse received, as its exact bytes, plus "#ocom" and "#orol" for the commit
// and roll-back calls, each entry followed by '\x1e'. Copies at most size - 1 bytes and a NUL;
// answers the full length.
using OciStandInJournalCall = int (*)(char* buffer, int size);
// Counters since the library was loaded or last reset: obreak calls and logons still open.
using OciStandInCountCall = int (*)();
// Forgets the journal, the counters and the knobs (the folder stays).
using OciStandInResetCall = void (*)();

}  // extern "C"
