#pragma once
// The sample data source the examples run against: a SQLite database "samples.db" in the user's
// data folder, reached through the user data source "Corvane Samples" on the SQLite3 ODBC
// driver. Both are made on the first start of the studio and left alone from then on: a data
// source of that name that already exists is never rewritten (the user may have pointed it
// elsewhere), and an existing database file is never recreated, so rows the user added survive.
//
// Called from the main thread at start-up, before any data source is opened.

#include <string>

inline constexpr const char* kSampleDataSourceName = "Corvane Samples";
inline constexpr const char* kSampleDatabaseFileName = "samples.db";
// The driver name Debian's SQLite ODBC package registers in odbcinst.ini.
inline constexpr const char* kSampleDriverName = "SQLite3";

// Where the sample database lives (native path).
std::string SampleDatabasePath();

// Makes the sample database and data source where they are missing; true when a data source of
// the sample name exists afterwards.
bool EnsureSampleDataSource();
