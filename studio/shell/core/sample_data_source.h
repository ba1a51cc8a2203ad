#pragma once
// The sample data source the examples run against: a SQLite database "samples.db" in the user's
// data folder, reached through the user data source "Corvane Samples" on the SQLite3 ODBC
// driver. Both are made on the first start of the studio and left alone from then on: a data
// source of that name that already exists is kept (the user may have pointed it elsewhere), and
// an existing database file is never recreated, so rows the user added survive.
//
// One exception: a user entry on the SQLite3 driver whose database file is gone (a studio once
// started with another settings folder, since removed, left it there) is the studio's own and
// is mended: the sample database is made again in this data folder, where it is missing, and
// the entry's Database is pointed at it. A system entry is never written; its missing database
// is reported.
//
// Called from the main thread at start-up, before any data source is opened.

#include <string>

inline constexpr const char* kSampleDataSourceName = "Corvane Samples";
inline constexpr const char* kSampleDatabaseFileName = "samples.db";
// The driver name Debian's SQLite ODBC package registers in odbcinst.ini.
inline constexpr const char* kSampleDriverName = "SQLite3";

// Where the sample database lives (native path).
std::string SampleDatabasePath();

// Makes the sample database and data source where they are missing, and mends the user entry
// that names a database file that is gone. True when the data source exists afterwards and
// names no missing database; otherwise false, and *problem (may be null) gets a sentence for
// the user that says what is wrong and in which file.
bool EnsureSampleDataSource(std::string* problem = nullptr);
