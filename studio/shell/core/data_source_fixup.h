#pragma once
// Data sources of files made by the third product version: a database action whose data source
// the studio lists with a Brantwood ODBC driver is turned into an ODBC action, as the newer
// server reaches those databases through ODBC. The model is changed in memory only.
//
// Not thread-safe: the model is changed by one thread.

#include <functional>
#include <string>

class TZeltaFile;

namespace corvane::shell {

// The driver description shown for the data source of that name; empty when it is not listed.
using DriverDescriptionLookup = std::function<std::string(const std::string& dataSourceName)>;

// Walks the file's action tree in pre-order; every action with a data-source part whose data
// source's driver description contains "Brantwood" and "ODBC" (case counts) gets the kind 'odbc'
// and the deployment kind name "ODBC". The number of actions changed.
int FixUpBrantwoodDataSources(TZeltaFile* pFile, const DriverDescriptionLookup& driverDescription);

}  // namespace corvane::shell
