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
namespace MetaObj {
class CMetaObject;
class CMetaObjectItem;
}  // namespace MetaObj
// The data subsystem's generator base; the model only hands it from the factory to the engine.
class TQueryGenerator;

// The limit of ExpandMetaTags that covers the whole text.
constexpr uint32_t kNoExpandLimit = 0xFFFFFFFFu;

// How ExpandMetaTags expands a text; the defaults expand every tag at once and leave its output
// as its tag's ENCODING attribute has it. Callers name what they change:
// `request->ExpandMetaTags(text, {.displayText = 1})`.
struct TExpandOptions {
    // Only the tags that start before this character position are expanded; the position moves
    // with the text as the tags before it are replaced.
    uint32_t limit = kNoExpandLimit;
    // The text is expanded once ahead of the passes that use it (loop bodies): most tags then
    // stay for a later pass.
    bool early = false;
    // Outputs are HTML-encoded unless their tag or its ENCODING says otherwise.
    bool encodeHtml = false;
    // Outputs have their single quotes doubled unless their tag or its ENCODING says otherwise.
    bool encodeSql = false;
    // Nonzero when the expanded text is shown as text; the tag handlers read it and may change
    // it for the tags after theirs.
    int32_t displayText = 0;
};

// The engine's request context as the actions use it.
class IActionRequest {
public:
    virtual ~IActionRequest() = default;

    // Copies the request's value of a configuration switch ("passThroughSwitch", ...).
    virtual void GetFeatureSwitch(const char* key, CText& out) = 0;
    // Replaces the meta tags of the text, in place, by their outputs for this request.
    virtual void ExpandMetaTags(CText& text, const TExpandOptions& options) = 0;
    // Adds an error record with the number, the server's message for it and the extra text.
    virtual void ReportError(int32_t number, const CText* extra) = 0;
    // At 3 and above the actions write debug lines.
    virtual int32_t GetLoggingLevel() = 0;
    virtual void WriteDebugLine(const CText& line) = 0;
    // The data source of the transaction the request has open, or null.
    virtual IDataSource* GetTransactionDataSource() = 0;

    // Calculator and variables of the control-flow actions.
    // The request's decimal character, currency character and thousands separator.
    virtual void GetDecimalChar(CText& out) = 0;
    virtual void GetCurrencyChar(CText& out) = 0;
    virtual void GetThousandsChar(CText& out) = 0;
    // Marks the literal stretches of an If or While expression before its tags are expanded.
    virtual void PrepareCalcExpression(CText& expression) = 0;
    // The request's calculator made with the three texts: evaluates in place; 0 on success,
    // else its error code, the text "0" and the error reported to the request.
    virtual int32_t EvaluateCalc(const CText& decimal, const CText& currency,
                                 const CText& thousands, CText& expression) = 0;
    // The same calculator's ordering of two values: negative, 0 or positive.
    virtual int32_t CompareCalc(const CText& decimal, const CText& currency, const CText& thousands,
                                const CText& left, const CText& right) = 0;
    // A variable's value as text; 0, -10 for an empty name, -2 for a missing variable.
    virtual int32_t GetVariableText(const CText& name, const CText& scope, CText& out) = 0;
    virtual void AssignVariable(const CText& name, const CText& scope, const CText& value) = 0;
    // The object a variable holds (the variable keeps it), or null.
    virtual MetaObj::CMetaObject* GetObjectFromVariable(const CText& name, const CText& scope) = 0;
    // Stores a collection element as the variable's value; the caller keeps the item.
    virtual void StoreItemInVariable(MetaObj::CMetaObjectItem* item, const CText& name,
                                     const CText& scope) = 0;
    // The engine's error number for an object handler's status.
    virtual int32_t MapObjectStatusToError(uint32_t status) = 0;
    // Set while a looping action runs.
    virtual void SetInLoop(bool inLoop) = 0;

    // Library calls.
    // Makes the path absolute: a relative path is taken from the running application file's
    // directory.
    virtual void ResolveAppFilePath(CText& path) = 0;
    // The value the service object of the request's server part reports; false when the request
    // has no server part.
    virtual bool GetServerServiceValue(uint32_t& value) = 0;
    // Called with 0 by long readers (the chunk-file reader, after each record) so the request
    // can do its own waiting work.
    virtual void Poll(int32_t value) = 0;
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
    // A library-call data source ('devt') keeps the value of the request's server service; its
    // GetDataSourceName gives its library path.
    virtual void SetServiceValue(uint32_t value) = 0;
    // Rewrite a date, time or timestamp written in the input format (strftime letters) as the
    // data source's literal, in place. A source without literals of its own leaves the text.
    virtual void FormatDateLiteral(CText* value, CText* inputFormat) {
        (void)value;
        (void)inputFormat;
    }
    virtual void FormatTimeLiteral(CText* value, CText* inputFormat) {
        (void)value;
        (void)inputFormat;
    }
    virtual void FormatTimestampLiteral(CText* value, CText* inputFormat) {
        (void)value;
        (void)inputFormat;
    }
    // The column number (from 1) of a column of the last result by its lower-case name, the
    // qualifier and table narrowing it when given; 0 when there is none or it is ambiguous.
    virtual uint32_t FindResultColumn(const char* qualifier, const char* table,
                                      const char* column) {
        (void)qualifier;
        (void)table;
        (void)column;
        return 0;
    }
    // The name shown for the source (ODBC: two texts joined by "/") and its kind ("ODBC", ...).
    virtual void GetDisplayName(CText* out) { out->Clear(); }
    virtual void GetKindName(CText* out) { out->Clear(); }
    // Rows of the last query in all, -1 when the source cannot tell.
    virtual int32_t GetTotalRowCount() { return -1; }
    // Binds the value as a parameter of the statement being built (type: a four-character code
    // such as 'long'; direction 0 in, 1 out, 2 in and out) and rewrites the value into the
    // source's parameter marker. A source without parameters binds nothing: false.
    virtual bool AddBoundParameter(CText* value, uint32_t typeCode, uint32_t direction,
                                   uint32_t columnSize, uint32_t decimalDigits, CText* name) {
        (void)value;
        (void)typeCode;
        (void)direction;
        (void)columnSize;
        (void)decimalDigits;
        (void)name;
        return false;
    }
    // Notes the variable that receives the output value of the parameter bound last, for the
    // running Direct DBMS statement; a source without parameters keeps nothing.
    virtual void AddBoundVariable(const CText& name, const CText& scope, const CText& value) {
        (void)name;
        (void)scope;
        (void)value;
    }
    // Rewrites a number's "." decimal separator as the source's statements want it, in place.
    virtual void ConvertDecimalChar(CText* value, CText* decimalChar) {
        (void)value;
        (void)decimalChar;
    }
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
    Script,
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

// Turns a text into a quoted tag-attribute value (the engine's QuoteTagValue). The engine
// installs its own at start-up; without one the plain rule applies: empty gives '', surrounding
// quotes are removed, in a text without "<@" ' becomes <@SQ> and " becomes <@DQ>, and the result
// is wrapped in single quotes.
using TagValueQuoter = void (*)(CText* text);
TagValueQuoter SetTagValueQuoter(TagValueQuoter quoter);
void QuoteTagAttributeValue(CText& text);

// True when the engine's tag scanner finds a meta tag in the text. The engine installs its
// scanner at start-up; without one a text holds a tag when it has "<@", "</@" or "@@" followed by
// a letter.
using MetaTagFinder = bool (*)(const CText& text);
MetaTagFinder SetMetaTagFinder(MetaTagFinder finder);
bool ContainsMetaTag(const CText& text);
