#pragma once
// The data-source part shared by every database action (Search, Insert, Update, Delete, Direct
// DBMS, Begin and End Transaction, and the two builder groups): TSourceDescriptor names the
// development connection that the studio uses and the deployment connection the server uses,
// and TSourceSpecification stores it as shared `DataSource` elements in XML, as chunks in the
// older format, and serves the engine's data-source operations.
//
// Kind 'dflt' stands for the owning file's default data source: every getter then answers from
// the file (see TSourceSpecification). Server mode (engine_seams.h) switches the host and the
// credentials between the two connections.
//
// Not thread-safe: an action is used by one thread at a time.

#include <cstdint>

#include "model/query_specification.h"

// Data-source kinds.
constexpr uint32_t kSourceODBC = MakeKind("odbc");
// Served by the ODBC data source; read back from XML as 'odbc'.
constexpr uint32_t kSourceBrantwoodSQL = MakeKind("bsql");
constexpr uint32_t kSourceOracle = MakeKind("oci ");
constexpr uint32_t kSourceJDBC = MakeKind("jdbc");
constexpr uint32_t kSourceFileMaker = MakeKind("FMPm");
constexpr uint32_t kSourceDAM = MakeKind("dam ");
// The owning file's default data source; the initial kind.
constexpr uint32_t kSourceDefault = MakeKind("dflt");

// The type name of a kind as the XML form writes it ("ODBC", "Brantwood.SQL", "Oracle", "JDBC",
// "FileMaker", "DAM", "Default"); null for any other kind.
const char* DataSourceTypeName(uint32_t kind);
// The kind of a type name, ignoring ASCII case: "FileMaker", "DAM", "Brantwood.SQL" (as 'odbc'),
// "ODBC", "JDBC", "Oracle". Any other non-empty name empties the text and gives 0; an empty name
// gives 0.
uint32_t KindFromTypeName(CText& name);
// The deployment element's identifier: the host without "<", ">", "@" and "/".
CText MakeDataSourceId(const CText& host);

// The two connections of a database action. All texts start empty.
class TSourceDescriptor {
public:
    uint32_t kind = kSourceDefault;
    CText dataSourceName;       // development data-source name
    CText host;                 // development host
    CText database;             // both connections
    CText userName;             // deployment login
    CText password;             // deployment login
    CText dbms;                 // development DBMS name
    CText deploymentDBMS;       // deployment DBMS / database text
    CText deploymentKindName;   // deployment type name ("ODBC", "Oracle", ...)
    CText deploymentHost;       // deployment data-source name on the server
    CText developmentUserName;  // development login
    CText developmentPassword;  // development login
    // The server uses the development connection.
    uint32_t useDevelopmentDataSource = 1;
    // Copied and compared, never stored.
    CText spareText;
    uint8_t spareFlag = 0;

    // The credential setters take C strings (null empties).
    void SetUserName(const char* text) { userName.AssignString(text); }
    void SetPassword(const char* text) { password.AssignString(text); }
    void SetDevelopmentUserName(const char* text) { developmentUserName.AssignString(text); }
    void SetDevelopmentPassword(const char* text) { developmentPassword.AssignString(text); }

    // Every member but spareFlag.
    void CopyFrom(const TSourceDescriptor& other);
    // The kinds (0 and 'dflt' alike), the development texts and the flag; with the flag clear
    // also the deployment texts; always spareText. Texts compare byte for byte.
    bool IsEqual(const TSourceDescriptor& other) const;
};

class TSourceSpecification : public TQuerySpecification {
public:
    // Property ids of the data-source part.
    static constexpr int32_t kPropertyDeploymentKind = 20;
    static constexpr int32_t kPropertyDeploymentHost = 21;
    static constexpr int32_t kPropertyDeploymentDBMS = 22;
    static constexpr int32_t kPropertyUserName = 23;
    // Served by GetPropertyText/SetPropertyText for the properties window; never walked and never
    // searched.
    static constexpr int32_t kPropertyPassword = 24;

    // Kind 'null' until a database kind's constructor sets its own (SetKind).
    TSourceSpecification();
    ~TSourceSpecification() override;

    TQuerySpecification* Clone(TQuerySpecification* target) override;
    bool IsEqual(TQuerySpecification* other) override;
    // 'htyp', 'dsrc', 'host', 'data', 'user', 'pass', 'dbms', 'dusr', 'dpas'; others to the base.
    uint16_t ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    // The data-source chunks, then the base's.
    uint16_t WriteChunks(IChunkFile* file, uint32_t& offset, TSectionMap* map) override;
    IDataSource* CreateDataSource(IActionRequest* request) override;
    bool MatchesServer(IDataSource* dataSource, IActionRequest* request) override;
    bool MatchesDataSource(IDataSource* dataSource, IActionRequest* request) override;
    void PrepareDataSource(IDataSource* dataSource, IActionRequest* request) override;
    // "[Data Source] ", empty suffix.
    void GetTraceLabel(CText& prefix, CText& suffix) override;
    // For kind 'dflt' first takes the file's default into the action (ResolveDefault).
    TSourceDescriptor* GetSourceDescriptor() override;
    // Walk: 1, 2, then 20 to 23, then 3, 4, 5.
    int32_t NextPropertyId(int32_t& id, int32_t& index) override;
    bool IsValidPropertyId(int32_t id, int32_t index) override;
    int32_t GetPropertyText(CText& out, int32_t id, int32_t index) override;
    int32_t SetPropertyText(const CText& text, int32_t id, int32_t index) override;
    int32_t CollectDependencies(TDependencySet& set) override;
    int32_t AddDependencies(TDependencyList& list) override;
    // Requires an element (null otherwise); writes the `DataSource` elements under
    // dataSourceParent (sharing an equal one) and the action's DSID attributes.
    dom::Element* WriteXML(dom::Document* document, dom::Element* element, dom::Node* actionParent,
                           dom::Node* outputParent, dom::Node* dataSourceParent,
                           const TNameMangler& mangler) override;
    uint16_t ReadXML(dom::Document* context, dom::Element* element, dom::Node* outputScope,
                     dom::Node* dataSourceScope, const TNameMangler& mangler) override;
    // The password (24).
    bool IsSecretProperty(int32_t id, int32_t index) override;

    // Writes one array item of itemSize bytes into `stored` (as many bytes) field by field, and
    // reads one back. The base copies the bytes as they stand, which suits items of texts only.
    virtual void EncodeChunkItem(uint32_t tag, const void* item, uint32_t itemSize,
                                 uint8_t* stored);
    virtual void DecodeChunkItem(uint32_t tag, const uint8_t* stored, uint32_t itemSize,
                                 void* item);

    // Array chunks: a 32-bit item count, then the items of one size, each in its stored form
    // (EncodeChunkItem, DecodeChunkItem). The writer writes the first itemSize bytes of each
    // item's stored form, which may leave out the end of the record; the reader reads items of
    // itemSize, the array's element size, and passes items stored in another size through
    // UpgradeChunkItem. Reading never goes beyond the chunk; a damaged count gives
    // kActionFileFailed and appends nothing.
    uint16_t ReadArrayChunk(IChunkFile* file, uint32_t offset, uint32_t length, uint32_t tag,
                            uint32_t itemSize, CDynamicArray& destination);
    uint16_t WriteArrayChunk(IChunkFile* file, uint32_t offset, uint32_t* length, uint32_t tag,
                             uint32_t itemSize, const CDynamicArray& source);

    // --- Accessors (getters copy into the caller's text) ---

    // With resolve set, 'dflt' becomes the owning file's kind ('dflt' without a file).
    uint32_t GetDataSourceKind(bool resolve) const;
    void SetDataSourceKind(uint32_t kind) { descriptor_.kind = kind; }
    // With kind 'dflt' these six answer from the owning file, and leave out as it is without one.
    void GetDataSourceName(CText& out) const;
    void GetHost(CText& out) const;
    void GetDatabase(CText& out) const;
    void GetDBMS(CText& out) const;
    // In server mode with useDevelopmentDataSource set: the development login; else the
    // deployment login.
    void GetUserName(CText& out) const;
    void GetPassword(CText& out) const;
    // Setters store the text up to its first NUL into the field the getter reads (for kind
    // 'dflt' the action's own field).
    void SetDataSourceName(const CText& text);
    void SetHost(const CText& text);
    void SetDatabase(const CText& text);
    void SetDBMS(const CText& text);
    void SetUserName(const CText& text);
    void SetPassword(const CText& text);
    void GetDevelopmentUserName(CText& out) const {
        out.AssignText(descriptor_.developmentUserName);
    }
    void GetDevelopmentPassword(CText& out) const {
        out.AssignText(descriptor_.developmentPassword);
    }
    void SetDevelopmentUserName(const CText& text);
    void SetDevelopmentPassword(const CText& text);
    // Empty for kind 'dflt'.
    void GetDeploymentKindName(CText& out) const;
    void GetDeploymentHost(CText& out) const;
    void GetDeploymentDBMS(CText& out) const;
    void SetDeploymentKindName(const CText& text);
    void SetDeploymentHost(const CText& text);
    void SetDeploymentDBMS(const CText& text);
    // 1 for kind 'dflt'.
    uint32_t GetUseDevelopmentDataSource() const;
    void SetUseDevelopmentDataSource(uint32_t use) { descriptor_.useDevelopmentDataSource = use; }
    void SetSourceDescriptor(const TSourceDescriptor& descriptor) { descriptor_ = descriptor; }
    // The descriptor as stored, without resolving the default.
    const TSourceDescriptor& Descriptor() const { return descriptor_; }

    // Takes the file's default login, database, host and DBMS (each when not empty) into the
    // action, then the file's kind. Nothing changes unless the kind is 'dflt'.
    void ResolveDefault();

protected:
    TSourceDescriptor descriptor_;
};
