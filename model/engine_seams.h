#pragma once
// What the actions ask of the subsystems that run them: the engine's request (`TQueryThread`),
// the data subsystem's data sources, generators and stored-credential cipher, and whether the
// application server's context exists. Those subsystems are built on top of the model, so they
// implement these interfaces and install their services here at start-up; the studio installs
// the data access it links and never a server context.
//
// The installers are thread-safe; an installed object must outlive its installation. The
// interfaces themselves are used from the request's thread.

#include <cstdint>

#include "foundation/text.h"

class IDataSource;
class TQuerySpecification;
// The data subsystem's generator base; the model only hands it from the factory to the engine.
class TQueryGenerator;

// The engine's request context as the actions use it.
class IActionRequest {
public:
    virtual ~IActionRequest() = default;

    // Copies the request's value of a configuration switch ("passThroughSwitch", ...).
    virtual void GetFeatureSwitch(const char* key, CText& out) = 0;
    // Replaces every meta tag of the text, in place, by its output for this request; a limit of
    // -1 covers the whole text; the four options pass on to the tag handlers.
    virtual void ExpandMetaTags(CText& text, int32_t limit, int32_t option1, int32_t option2,
                                int32_t option3, int32_t option4) = 0;
    // Adds an error record with the number, the server's message for it and the extra text.
    virtual void ReportError(int32_t number, const CText* extra) = 0;
    // At 3 and above the actions write debug lines.
    virtual int32_t GetLoggingLevel() = 0;
    virtual void WriteDebugLine(const CText& line) = 0;
    // The data source of the transaction the request has open, or null.
    virtual IDataSource* GetTransactionDataSource() = 0;
};

// A data source of the data subsystem (`TDataSource`) as the actions use it. Deleted through
// the virtual destructor by whoever owns it.
class IDataSource {
public:
    virtual ~IDataSource() = default;

    // The four-character kind: 'odbc', 'oci ', 'jdbc', 'EMAL', 'java', 'devt', ...
    virtual uint32_t GetKindCode() = 0;
    virtual void GetHost(CText& out) = 0;
    virtual void GetDataSourceName(CText& out) = 0;
    virtual void SetLogin(const CText& userName, const CText& password) = 0;
    virtual void GetLogin(CText& userName, CText& password) = 0;
    // Selects the database the statements use; 0 on success.
    virtual uint16_t SetDatabase(const CText& database) = 0;
    // True when the connection can take a new statement.
    virtual bool IsConnectionIdle() = 0;
    // Records a transaction's settings (isolation 1 uncommitted, 2 exclusive).
    virtual void BeginTransaction(uint8_t rollbackOnError, uint32_t isolation) = 0;
    // Automatic commit off, isolation by the recorded level.
    virtual void BeginTransactionMode() = 0;
    // Commits or rolls back and leaves transaction mode.
    virtual void EndTransaction(uint8_t commit) = 0;
};

// The query generators the actions choose from.
enum class TGeneratorKind : uint32_t {
    SelectSQL,
    SelectODBC,
    SelectOCI,
    SelectJDBC,
    Insert,
    Update,
    Delete,
    Custom,
    Transaction,
    Email,
    File,
    CallMethod,
    CreateObject,
    LibraryCall,
    Java,
};

// The data subsystem's factories and its stored-credential cipher.
class IDataAccess {
public:
    virtual ~IDataAccess() = default;

    // A new data source of the kind: the database kinds 'odbc', 'oci ' and 'jdbc' take (host,
    // database), and a 'bsql' action asks for 'odbc'; 'EMAL' and 'java' take their two texts;
    // 'devt' the library path and an empty text. Null for any other kind.
    virtual IDataSource* CreateDataSource(uint32_t kind, IActionRequest* request,
                                          const CText& first, const CText& second) = 0;
    // True when the Oracle client library is loaded.
    virtual bool IsOracleClientLoaded() = 0;
    // A new generator of the kind for the action and data source, or null.
    virtual TQueryGenerator* CreateQueryGenerator(TGeneratorKind kind, IActionRequest* request,
                                                  TQuerySpecification* specification,
                                                  IDataSource* dataSource) = 0;
    // Cipher method 0 of the cipher-method table, without an argument, applied in place to the
    // text's characters; 0 when done. The chunk format keeps stored user names and passwords so.
    virtual int32_t EncodeStoredCredential(CText& text) = 0;
    virtual int32_t DecodeStoredCredential(CText& text) = 0;
};

// Each installs its service (null removes it) and returns the one installed before.
IDataAccess* SetDataAccess(IDataAccess* access);
IDataAccess* GetDataAccess();

// True while the application server's context exists; never in the studio.
using ServerModeProbe = bool (*)();
ServerModeProbe SetServerModeProbe(ServerModeProbe probe);
bool IsServerMode();
