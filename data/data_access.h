#pragma once
// The data subsystem's side of the model's IDataAccess: the actions ask it for their data
// sources and generators by kind and for the stored-credential cipher. The program calls
// InstallDataAccess once at start-up, before it loads or runs any action.
//
// TScriptQueryGenerator is the Script action's generator: the action's own rules (TScriptRun)
// run as a TQueryGenerator, so the engine drives a Script action like any other.
//
// The installed object is stateless and lives for the whole process; its operations may be
// called from any request's thread.

#include <cstdint>

#include "data/query_generator.h"
#include "model/engine_seams.h"
#include "model/script_action.h"

class TDataAccess : public IDataAccess {
public:
    // 'odbc' (and 'bsql', which the ODBC kind serves), 'oci ' and 'jdbc' take (host, database):
    // the action's host names the data source. 'java' takes its two texts, 'devt' the library
    // path, 'EMAL' the mail source (its texts are not used). Other kinds answer null.
    IDataSource* CreateDataSource(uint32_t kind, IActionRequest* request, const CText& first,
                                  const CText& second) override;
    // Whether the Oracle client library is loaded (the first Oracle data source loads it).
    bool IsOracleClientLoaded() override;
    // The select, data-changing, transaction, Direct DBMS, Call Method, Create Object Instance,
    // Script, Mail and File generators; null for the other kinds, for an action of the wrong
    // class and for a data source of another subsystem.
    TQueryGenerator* CreateQueryGenerator(TGeneratorKind kind, IActionRequest* request,
                                          TQuerySpecification* specification,
                                          IDataSource* dataSource) override;
    int32_t EncodeStoredCredential(CText& text) override;
    int32_t DecodeStoredCredential(CText& text) override;
};

// Installs the process's one TDataAccess with SetDataAccess, and the object tags' services
// (engine/object_tag_services.h); calling it again changes nothing. Returns the data access.
IDataAccess* InstallDataAccess();

class TScriptQueryGenerator : public TQueryGenerator {
public:
    TScriptQueryGenerator(TQueryThread* request, TScriptSpecification* specification,
                          TDataSource* dataSource);
    ~TScriptQueryGenerator() override;

    // The script with its meta tags expanded.
    void Generate() override;
    // 0 when the script may run; kScriptNotAvailable (as a signed 16-bit code) otherwise.
    int16_t Execute() override;
    void GetText(CText* out) override;
    // Hands the script to the result object's script host; without a host the array comes back
    // untouched. A script error is reported to the request and answers null.
    Array* FetchInto(Array* result) override;

    // The engine's result object sets its host before FetchInto; not owned.
    void SetScriptHost(IResultScriptHost* host) { host_ = host; }

private:
    TScriptRun run_;
    IResultScriptHost* host_ = nullptr;
};
