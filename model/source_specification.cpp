/*
 * Describes the data source an action works on and turns that description into a live connection.
 * While the kind is kSourceDefault, the main getters ask the owner file; otherwise they read
 * descriptor_, choosing development or deployment values by server mode and the
 * useDevelopmentDataSource flag. CreateDataSource, the two Matches methods, PrepareDataSource and
 * the dependency methods all read through those getters, so a change there reaches every one of
 * them. The chunk methods instead save and load the raw descriptor, and the array helpers store
 * counted, fixed-size records.
 */
#include "model/source_specification.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/byte_order.h"
#include "model/action_file.h"
#include "model/action_status.h"

namespace {

// WriteChunks and ReadChunk share these tags, so changing one makes files already written
// unreadable for that value. The deployment texts have no tag here; ReadChunk derives them from
// the other chunks.
constexpr uint32_t kTagKind = MakeKind("htyp");
constexpr uint32_t kTagDataSourceName = MakeKind("dsrc");
constexpr uint32_t kTagHost = MakeKind("host");
constexpr uint32_t kTagDatabase = MakeKind("data");
constexpr uint32_t kTagUserName = MakeKind("user");
constexpr uint32_t kTagPassword = MakeKind("pass");
constexpr uint32_t kTagDBMS = MakeKind("dbms");
constexpr uint32_t kTagDevelopmentUserName = MakeKind("dusr");
constexpr uint32_t kTagDevelopmentPassword = MakeKind("dpas");

// Copies a text up to its first NUL, as the setters store it.
void AssignUpToNul(CText& target, const CText& source) {
    target.AssignString(source.IsEmpty() ? nullptr : source.GetString());
}

// The deployment type name that an older record's 'htyp' implies.
const char* DeploymentNameOfChunkKind(uint32_t kind) {
    switch (kind) {
        case kSourceDefault:
            return "Default";
        case kSourceDAM:
            return "DAM";
        case kSourceFileMaker:
            return "FileMaker";
        case kSourceJDBC:
            return "JDBC";
        case kSourceOracle:
            return "Oracle";
        case kSourceODBC:
        case kSourceBrantwoodSQL:
            return "ODBC";
        default:
            return nullptr;
    }
}

bool EqualsNoCase(const CText& a, const CText& b) {
    return a.Equals(b);
}

bool EqualsExactly(const CText& a, const CText& b) {
    return a.EqualsCase(b, true);
}

// Without a request the text stays unexpanded, so the Matches methods can run with a null request
// and then compare the stored texts literally.
void Expand(IActionRequest* request, CText& text) {
    if (request != nullptr)
        request->ExpandMetaTags(text, {});
}

// A null request counts as switched off, as does any value other than "on", compared without
// regard to case.
bool IsPassThrough(IActionRequest* request) {
    if (request == nullptr)
        return false;
    CText value;
    request->GetFeatureSwitch("passThroughSwitch", value);
    return value.Equals(CText("on"));
}

// The kind test shared by MatchesServer and MatchesDataSource: a 'bsql' action accepts an open
// 'odbc' data source; a FileMaker data source must serve the action's database.
bool KindAndDatabaseMatch(uint32_t kind, IDataSource* dataSource, const CText& database) {
    const uint32_t sourceKind = dataSource->GetKindCode();
    // The exception works one way: a 'bsql' action matches an 'odbc' source, but an 'odbc' action
    // does not match a 'bsql' source. It is needed because CreateDataSource asks for kSourceODBC
    // when the action's kind is 'bsql'.
    if (sourceKind != kind && !(kind == kSourceBrantwoodSQL && sourceKind == kSourceODBC)) {
        return false;
    }
    // For FileMaker the source's host is compared with the action's database text, not with the
    // action's host. The callers compare that host separately with the source's data source name.
    if (kind == kSourceFileMaker) {
        CText sourceHost;
        dataSource->GetHost(sourceHost);
        if (!EqualsNoCase(sourceHost, database))
            return false;
    }
    return true;
}

}  // namespace

// Not an exact inverse of KindFromTypeName, which maps "Brantwood.SQL" to kSourceODBC and has no
// entry for "Default". An unknown kind gives null, so the result must be checked before use as a
// string.
const char* DataSourceTypeName(uint32_t kind) {
    switch (kind) {
        case kSourceODBC:
            return "ODBC";
        case kSourceBrantwoodSQL:
            return "Brantwood.SQL";
        case kSourceOracle:
            return "Oracle";
        case kSourceJDBC:
            return "JDBC";
        case kSourceFileMaker:
            return "FileMaker";
        case kSourceDAM:
            return "DAM";
        case kSourceDefault:
            return "Default";
        default:
            return nullptr;
    }
}

// Returns 0 for an empty name and for an unknown one, and in the second case also clears the
// caller's text. For example, "oracle" gives kSourceOracle and keeps the name, while "Other" gives
// 0 and leaves it empty.
uint32_t KindFromTypeName(CText& name) {
    if (name.IsEmpty())
        return 0;
    static const struct {
        const char* name;
        uint32_t kind;
    } kNames[] = {
        {"FileMaker", kSourceFileMaker}, {"DAM", kSourceDAM},   {"Brantwood.SQL", kSourceODBC},
        {"ODBC", kSourceODBC},           {"JDBC", kSourceJDBC}, {"Oracle", kSourceOracle},
    };
    for (const auto& entry : kNames) {
        if (name.Equals(CText(entry.name)))
            return entry.kind;
    }
    name.Clear();
    return 0;
}

CText MakeDataSourceId(const CText& host) {
    CText id(host);
    id.FilterChars("<>@/", true);
    return id;
}

// --- TSourceDescriptor ---

void TSourceDescriptor::CopyFrom(const TSourceDescriptor& other) {
    // The memberwise assignment below would overwrite spareFlag, so the target's own value is
    // saved and put back. IsEqual does not compare this flag either, so a copy still equals its
    // source.
    const uint8_t ownSpareFlag = spareFlag;
    *this = other;
    spareFlag = ownSpareFlag;
}

bool TSourceDescriptor::IsEqual(const TSourceDescriptor& other) const {
    // 0 and 'dflt' both mean "the file's default".
    const uint32_t ownKind = kind == 0 ? kSourceDefault : kind;
    const uint32_t otherKind = other.kind == 0 ? kSourceDefault : other.kind;
    if (ownKind != otherKind)
        return false;
    if (!EqualsExactly(dataSourceName, other.dataSourceName) || !EqualsExactly(dbms, other.dbms) ||
        !EqualsExactly(host, other.host) || !EqualsExactly(database, other.database) ||
        !EqualsExactly(developmentUserName, other.developmentUserName) ||
        !EqualsExactly(developmentPassword, other.developmentPassword) ||
        useDevelopmentDataSource != other.useDevelopmentDataSource) {
        return false;
    }
    // The flags were found equal above, so testing one side is enough. While the development
    // source is in use, the deployment texts, userName and password do not count: two descriptors
    // that differ just in deploymentHost are equal.
    if (useDevelopmentDataSource == 0 &&
        (!EqualsExactly(deploymentKindName, other.deploymentKindName) ||
         !EqualsExactly(deploymentHost, other.deploymentHost) ||
         !EqualsExactly(deploymentDBMS, other.deploymentDBMS) ||
         !EqualsExactly(userName, other.userName) || !EqualsExactly(password, other.password))) {
        return false;
    }
    return EqualsExactly(spareText, other.spareText);
}

// --- TSourceSpecification ---

TSourceSpecification::TSourceSpecification() = default;

TSourceSpecification::~TSourceSpecification() = default;

// A null target starts a new TSourceSpecification, while a derived class can pass an object of its
// own type. The cast skips the descriptor for a target that is not a TSourceSpecification; the
// base class handles the rest and supplies the result.
TQuerySpecification* TSourceSpecification::Clone(TQuerySpecification* target) {
    if (target == nullptr)
        target = new TSourceSpecification;
    if (auto* source = dynamic_cast<TSourceSpecification*>(target)) {
        source->descriptor_.CopyFrom(descriptor_);
    }
    return TQuerySpecification::Clone(target);
}

bool TSourceSpecification::IsEqual(TQuerySpecification* other) {
    if (!TQuerySpecification::IsEqual(other))
        return false;
    if (other == this)
        return true;
    auto* source = dynamic_cast<TSourceSpecification*>(other);
    // A specification of another class makes the cast null and so compares unequal, even when the
    // base class found no difference.
    return source != nullptr && descriptor_.IsEqual(source->descriptor_);
}

void TSourceSpecification::GetTraceLabel(CText& prefix, CText& suffix) {
    prefix.AssignString("[Data Source] ");
    suffix.Clear();
}

// Resolving has a lasting effect: if the owner file supplies a concrete kind, this object stops
// following the file's default. The pointer leads to the live member, so changes made through it
// change this specification, and it must not outlive the object.
TSourceDescriptor* TSourceSpecification::GetSourceDescriptor() {
    ResolveDefault();
    return &descriptor_;
}

void TSourceSpecification::ResolveDefault() {
    if (descriptor_.kind != kSourceDefault)
        return;
    CText value;
    GetUserName(value);
    if (!value.IsEmpty())
        SetUserName(value);
    // A getter can leave its argument untouched, as those here do without an owner file. Clearing
    // between steps keeps one value, such as the user name, from being stored as the next.
    value.Clear();
    GetPassword(value);
    if (!value.IsEmpty())
        SetPassword(value);
    value.Clear();
    GetDatabase(value);
    if (!value.IsEmpty())
        SetDatabase(value);
    value.Clear();
    GetHost(value);
    if (!value.IsEmpty())
        SetHost(value);
    value.Clear();
    GetDBMS(value);
    if (!value.IsEmpty())
        SetDBMS(value);
    // The kind must change last. The getters above ask the owner file just while it is
    // kSourceDefault; set earlier, they would read back the descriptor's own texts. Without an
    // owner file this yields kSourceDefault again, so the object stays unresolved.
    descriptor_.kind = GetDataSourceKind(true);
}

// --- Accessors ---

uint32_t TSourceSpecification::GetDataSourceKind(bool resolve) const {
    if (!resolve || descriptor_.kind != kSourceDefault)
        return descriptor_.kind;
    return ownerFile_ != nullptr ? ownerFile_->GetDataSourceKind() : kSourceDefault;
}

// Without an owner file a default specification leaves out as it was. The host, database, DBMS and
// login getters do the same, so callers should pass in an empty text.
void TSourceSpecification::GetDataSourceName(CText& out) const {
    if (descriptor_.kind == kSourceDefault) {
        if (ownerFile_ != nullptr)
            ownerFile_->GetDataSourceName(out);
        return;
    }
    out.AssignText(descriptor_.dataSourceName);
}

void TSourceSpecification::GetHost(CText& out) const {
    if (descriptor_.kind == kSourceDefault) {
        if (ownerFile_ != nullptr)
            ownerFile_->GetHost(out);
        return;
    }
    // The deployment host applies in server mode with the flag at 0. Outside server mode the flag
    // is ignored and host is used.
    const bool deployment = IsServerMode() && descriptor_.useDevelopmentDataSource == 0;
    out.AssignText(deployment ? descriptor_.deploymentHost : descriptor_.host);
}

void TSourceSpecification::GetDatabase(CText& out) const {
    if (descriptor_.kind == kSourceDefault) {
        if (ownerFile_ != nullptr)
            ownerFile_->GetDatabase(out);
        return;
    }
    out.AssignText(descriptor_.database);
}

void TSourceSpecification::GetDBMS(CText& out) const {
    if (descriptor_.kind == kSourceDefault) {
        if (ownerFile_ != nullptr)
            ownerFile_->GetDBMS(out);
        return;
    }
    out.AssignText(descriptor_.dbms);
}

void TSourceSpecification::GetUserName(CText& out) const {
    if (descriptor_.kind == kSourceDefault) {
        if (ownerFile_ != nullptr)
            ownerFile_->GetUserName(out);
        return;
    }
    // The login is chosen the other way round from the host. In server mode, flag 1 gives host
    // with developmentUserName, and flag 0 gives deploymentHost with userName; outside server mode
    // it is host with userName, whatever the flag.
    const bool development = IsServerMode() && descriptor_.useDevelopmentDataSource != 0;
    out.AssignText(development ? descriptor_.developmentUserName : descriptor_.userName);
}

void TSourceSpecification::GetPassword(CText& out) const {
    if (descriptor_.kind == kSourceDefault) {
        if (ownerFile_ != nullptr)
            ownerFile_->GetPassword(out);
        return;
    }
    // Must stay the same test as in GetUserName, or a user name would be paired with the password
    // of the other login.
    const bool development = IsServerMode() && descriptor_.useDevelopmentDataSource != 0;
    out.AssignText(development ? descriptor_.developmentPassword : descriptor_.password);
}

void TSourceSpecification::SetDataSourceName(const CText& text) {
    AssignUpToNul(descriptor_.dataSourceName, text);
}

void TSourceSpecification::SetHost(const CText& text) {
    // Uses the test of GetHost but does not look at the kind. On a default specification the text
    // is therefore stored yet stays hidden behind the owner file's host until the kind changes,
    // which ResolveDefault relies on.
    const bool deployment = IsServerMode() && descriptor_.useDevelopmentDataSource == 0;
    AssignUpToNul(deployment ? descriptor_.deploymentHost : descriptor_.host, text);
}

void TSourceSpecification::SetDatabase(const CText& text) {
    AssignUpToNul(descriptor_.database, text);
}

void TSourceSpecification::SetDBMS(const CText& text) {
    AssignUpToNul(descriptor_.dbms, text);
}

void TSourceSpecification::SetUserName(const CText& text) {
    // The target depends on server mode and the flag at the time of the call. A value set in one
    // mode may not be the one GetUserName returns after either has changed.
    const bool development = IsServerMode() && descriptor_.useDevelopmentDataSource != 0;
    AssignUpToNul(development ? descriptor_.developmentUserName : descriptor_.userName, text);
}

void TSourceSpecification::SetPassword(const CText& text) {
    const bool development = IsServerMode() && descriptor_.useDevelopmentDataSource != 0;
    AssignUpToNul(development ? descriptor_.developmentPassword : descriptor_.password, text);
}

// Writes the development login in every mode, unlike SetUserName, which reaches it just in server
// mode with the flag set.
void TSourceSpecification::SetDevelopmentUserName(const CText& text) {
    AssignUpToNul(descriptor_.developmentUserName, text);
}

void TSourceSpecification::SetDevelopmentPassword(const CText& text) {
    AssignUpToNul(descriptor_.developmentPassword, text);
}

// A default specification has no deployment texts of its own to show, so the three deployment
// getters clear out here instead of asking the owner file.
void TSourceSpecification::GetDeploymentKindName(CText& out) const {
    if (descriptor_.kind == kSourceDefault) {
        out.Clear();
        return;
    }
    out.AssignText(descriptor_.deploymentKindName);
}

void TSourceSpecification::GetDeploymentHost(CText& out) const {
    if (descriptor_.kind == kSourceDefault) {
        out.Clear();
        return;
    }
    out.AssignText(descriptor_.deploymentHost);
}

void TSourceSpecification::GetDeploymentDBMS(CText& out) const {
    if (descriptor_.kind == kSourceDefault) {
        out.Clear();
        return;
    }
    out.AssignText(descriptor_.deploymentDBMS);
}

// The deployment setters store their text whatever the kind is; while the kind is kSourceDefault,
// the matching getters still return an empty text.
void TSourceSpecification::SetDeploymentKindName(const CText& text) {
    AssignUpToNul(descriptor_.deploymentKindName, text);
}

void TSourceSpecification::SetDeploymentHost(const CText& text) {
    AssignUpToNul(descriptor_.deploymentHost, text);
}

void TSourceSpecification::SetDeploymentDBMS(const CText& text) {
    AssignUpToNul(descriptor_.deploymentDBMS, text);
}

// A default specification reports 1, which sends CreateDataSource and MatchesDataSource to the
// file's kind. With 0 they would look up the deployment type name, which is empty for such a
// specification, and end up with kind 0.
uint32_t TSourceSpecification::GetUseDevelopmentDataSource() const {
    return descriptor_.kind == kSourceDefault ? 1 : descriptor_.useDevelopmentDataSource;
}

// --- Property walk ---

int32_t TSourceSpecification::NextPropertyId(int32_t& id, int32_t& index) {
    const int32_t result = TQuerySpecification::NextPropertyId(id, index);
    if (result == kPropertyEnd)
        return result;
    if (result == kPropertyFound) {
        // The data-source texts come between the comments and the output blocks.
        if (id == kPropertyResults)
            id = kPropertyDeploymentKind;
        return kPropertyFound;
    }
    switch (id) {
        case kPropertyDeploymentKind:
        case kPropertyDeploymentHost:
        case kPropertyDeploymentDBMS:
            // Stepping by one needs these ids to be consecutive, with the next data-source text
            // directly after kPropertyDeploymentDBMS.
            ++id;
            index = 0;
            return kPropertyFound;
        case kPropertyUserName:
        case kPropertyPassword:
            id = kPropertyResults;
            index = 0;
            return kPropertyFound;
        default:
            return kPropertyNotMine;
    }
}

bool TSourceSpecification::IsValidPropertyId(int32_t id, int32_t index) {
    // The range test depends on the enum order: kPropertyDeploymentKind must be the lowest and
    // kPropertyPassword the highest of the data-source ids, with no foreign id between them. The
    // index plays no part for them.
    return (id >= kPropertyDeploymentKind && id <= kPropertyPassword) ||
           TQuerySpecification::IsValidPropertyId(id, index);
}

// Reads through the getters, so a default specification shows the owner file's user name and
// password but empty deployment texts.
int32_t TSourceSpecification::GetPropertyText(CText& out, int32_t id, int32_t index) {
    switch (id) {
        case kPropertyDeploymentKind:
            GetDeploymentKindName(out);
            return kPropertyFound;
        case kPropertyDeploymentHost:
            GetDeploymentHost(out);
            return kPropertyFound;
        case kPropertyDeploymentDBMS:
            GetDeploymentDBMS(out);
            return kPropertyFound;
        case kPropertyUserName:
            GetUserName(out);
            return kPropertyFound;
        case kPropertyPassword:
            GetPassword(out);
            return kPropertyFound;
        default:
            return TQuerySpecification::GetPropertyText(out, id, index);
    }
}

int32_t TSourceSpecification::SetPropertyText(const CText& text, int32_t id, int32_t index) {
    switch (id) {
        case kPropertyDeploymentKind:
            SetDeploymentKindName(text);
            return kPropertyNotMine;
        case kPropertyDeploymentHost:
            SetDeploymentHost(text);
            return kPropertyNotMine;
        case kPropertyDeploymentDBMS:
            SetDeploymentDBMS(text);
            return kPropertyNotMine;
        case kPropertyUserName:
            SetUserName(text);
            return kPropertyNotMine;
        case kPropertyPassword:
            SetPassword(text);
            return kPropertyNotMine;
        default:
            return TQuerySpecification::SetPropertyText(text, id, index);
    }
}

bool TSourceSpecification::IsSecretProperty(int32_t id, int32_t index) {
    return id == kPropertyPassword || TQuerySpecification::IsSecretProperty(id, index);
}

// --- Dependencies ---

int32_t TSourceSpecification::AddDependencies(TDependencyList& list) {
    const uint32_t kind = GetDataSourceKind(true);
    CText name;
    GetDataSourceName(name);
    // An unresolved default or a nameless source gives nothing to depend on, so 0 is returned and
    // the list stays unchanged.
    if (kind == kSourceDefault || name.IsEmpty())
        return 0;
    auto* dependency = new (std::nothrow) TDataSourceDependency(kind, name);
    if (dependency == nullptr)
        return 0;
    const int32_t added = list.Add(dependency);
    // A result of 0 means the list did not take the object, so it is still owned here and must be
    // freed. After any other result it must not be touched.
    if (added == 0)
        delete dependency;
    return added;
}

int32_t TSourceSpecification::CollectDependencies(TDependencySet& set) {
    const uint32_t kind = GetDataSourceKind(true);
    CText name;
    GetDataSourceName(name);
    if (kind == kSourceDefault || name.IsEmpty())
        return 0;
    auto* dependency = new (std::nothrow) TDataSourceDependency(kind, name);
    if (dependency == nullptr)
        return 0;
    // The temporary DependencyRef holds its own reference, which is gone by the end of this
    // statement unless the set stored it. The method returns 1 even when the set already contained
    // an equal dependency.
    set.insert(DependencyRef(dependency));
    // The creation's own reference: the dependency lives on only when the set kept it.
    dependency->Release();
    return 1;
}

// --- Engine side ---

IDataSource* TSourceSpecification::CreateDataSource(IActionRequest* request) {
    CText userName;
    CText password;
    GetUserName(userName);
    GetPassword(password);
    if (request == nullptr)
        return nullptr;
    const bool passThrough = IsPassThrough(request);
    CText host;
    GetHost(host);
    // With the switch off, the texts go to the data source exactly as stored, meta tags included.
    // MatchesDataSource takes account of this when it compares logins.
    if (passThrough) {
        Expand(request, userName);
        Expand(request, password);
        Expand(request, host);
    }
    CText database;
    GetDatabase(database);
    // The flag is read through its getter, as MatchesDataSource does, so that an action on the
    // file's default data source always takes the file's kind.
    uint32_t kind;
    if (GetUseDevelopmentDataSource() != 0) {
        kind = GetDataSourceKind(true);
    } else {
        CText typeName;
        GetDeploymentKindName(typeName);
        if (passThrough)
            Expand(request, typeName);
        kind = KindFromTypeName(typeName);
    }
    IDataAccess* access = GetDataAccess();
    IDataSource* dataSource = nullptr;
    switch (kind) {
        case kSourceJDBC:
        case kSourceOracle:
        case kSourceODBC:
        case kSourceBrantwoodSQL:
            if (access == nullptr)
                return nullptr;
            dataSource = access->CreateDataSource(kind == kSourceBrantwoodSQL ? kSourceODBC : kind,
                                                  request, host, database);
            // The caller receives null and could not free the source, so it is deleted here before
            // the error is reported.
            if (dataSource != nullptr && kind == kSourceOracle && !access->IsOracleClientLoaded()) {
                delete dataSource;
                request->ReportError(-100, nullptr);
                return nullptr;
            }
            break;
        // Reached when the deployment type name is empty or unknown to KindFromTypeName, or when
        // the stored kind itself is 0.
        case 0:
            request->ReportError(-117, nullptr);
            return nullptr;
        default:
            return nullptr;
    }
    // The login is attached before the source is handed out, because MatchesDataSource later
    // compares it, through GetLogin, with the login of other actions.
    if (dataSource != nullptr)
        dataSource->SetLogin(userName, password);
    return dataSource;
}

// A weaker test than MatchesDataSource: it compares kind and host, and for FileMaker the database,
// but not the login. The kind comes from GetDataSourceKind even when the deployment source is in
// use.
bool TSourceSpecification::MatchesServer(IDataSource* dataSource, IActionRequest* request) {
    if (dataSource == nullptr)
        return false;
    CText database;
    GetDatabase(database);
    if (!KindAndDatabaseMatch(GetDataSourceKind(true), dataSource, database))
        return false;
    CText host;
    GetHost(host);
    Expand(request, host);
    CText sourceName;
    dataSource->GetDataSourceName(sourceName);
    return EqualsNoCase(sourceName, host);
}

bool TSourceSpecification::MatchesDataSource(IDataSource* dataSource, IActionRequest* request) {
    if (dataSource == nullptr)
        return false;
    uint32_t kind;
    if (GetUseDevelopmentDataSource() != 0) {
        kind = GetDataSourceKind(true);
    } else {
        CText typeName;
        GetDeploymentKindName(typeName);
        Expand(request, typeName);
        // An unknown deployment type gives 0, which matches no source of a real kind. The type
        // name is expanded here whether or not pass-through is on.
        kind = KindFromTypeName(typeName);
    }
    CText database;
    GetDatabase(database);
    if (!KindAndDatabaseMatch(kind, dataSource, database))
        return false;

    CText host;
    GetHost(host);
    Expand(request, host);
    CText sourceName;
    dataSource->GetDataSourceName(sourceName);
    if (!EqualsNoCase(sourceName, host))
        return false;

    CText userName;
    CText password;
    GetUserName(userName);
    GetPassword(password);
    // Copies from before the expansion, needed below to tell whether meta tags changed the login.
    const CText storedUserName(userName);
    const CText storedPassword(password);
    Expand(request, userName);
    Expand(request, password);
    CText sourceUserName;
    CText sourcePassword;
    dataSource->GetLogin(sourceUserName, sourcePassword);
    // A connection is shared only with an action that knows its password exactly.
    if (!EqualsNoCase(sourceUserName, userName) || !EqualsExactly(sourcePassword, password)) {
        return false;
    }
    // A login without meta tags expands to itself and may share the source. If a stored tag
    // expanded to the matching password "abc", sharing also needs pass-through on, because
    // CreateDataSource would otherwise log in with the tag text itself.
    const bool expanded =
        !EqualsExactly(userName, storedUserName) || !EqualsExactly(password, storedPassword);
    return !expanded || IsPassThrough(request);
}

void TSourceSpecification::PrepareDataSource(IDataSource* dataSource, IActionRequest* request) {
    if (dataSource == nullptr)
        return;
    CText database;
    GetDatabase(database);
    const uint16_t status = dataSource->SetDatabase(database);
    // The cast turns the unsigned status into the signed number that ReportError takes: 0xFFFF
    // becomes -1. Without a request a failure goes unreported, as the method returns nothing.
    if (status != 0 && request != nullptr)
        request->ReportError(int16_t(status), &database);
}

// --- Chunks ---

uint16_t TSourceSpecification::WriteChunks(IChunkFile* file, uint32_t& offset, TSectionMap* map) {
    if (file == nullptr || map == nullptr)
        return kActionFileFailed;
    TChunkWriter out(file, offset, *map);
    // The stored logins are kept enciphered with the data subsystem's cipher method 0; without
    // it they are not written at all rather than written in clear.
    auto credential = [&out](uint32_t tag, const CText& text) {
        // An empty login text gets no chunk at all, and after a failure no further login is
        // enciphered.
        if (text.IsEmpty() || out.Status() != 0)
            return;
        IDataAccess* access = GetDataAccess();
        // Enciphering works in place, so it is done on a copy; the descriptor must keep the
        // readable text for the getters.
        CText stored(text);
        if (access == nullptr || access->EncodeStoredCredential(stored) != 0) {
            out.Chunk(tag, [](uint32_t, uint32_t&) { return kActionFileFailed; });
            return;
        }
        out.Text(tag, stored);
    };
    // The members are written directly, not through the getters. A default specification is thus
    // saved as default and keeps following its file, instead of freezing the values the file has
    // now.
    out.Int32(kTagKind, descriptor_.kind);
    out.Text(kTagDataSourceName, descriptor_.dataSourceName);
    out.Text(kTagHost, descriptor_.host);
    out.Text(kTagDatabase, descriptor_.database);
    credential(kTagUserName, descriptor_.userName);
    credential(kTagPassword, descriptor_.password);
    out.Text(kTagDBMS, descriptor_.dbms);
    credential(kTagDevelopmentUserName, descriptor_.developmentUserName);
    credential(kTagDevelopmentPassword, descriptor_.developmentPassword);
    if (out.Status() != 0)
        return out.Status();
    return TQuerySpecification::WriteChunks(file, offset, map);
}

uint16_t TSourceSpecification::ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset,
                                         uint32_t length) {
    if (file == nullptr)
        return kActionNoFile;
    TSourceDescriptor& d = descriptor_;
    CText* credential = nullptr;
    switch (tag) {
        case kTagKind: {
            const uint16_t status = ReadInt32Chunk(file, tag, offset, length, d.kind);
            if (status == 0) {
                // This record form has no deployment type of its own, so it is derived from the
                // kind: 'jdbc' data yields "JDBC" as the name that CreateDataSource looks up
                // later.
                if (const char* name = DeploymentNameOfChunkKind(d.kind)) {
                    d.deploymentKindName.AssignString(name);
                }
            }
            return status;
        }
        case kTagDataSourceName: {
            const uint16_t status = ReadTextChunk(file, tag, offset, length, d.dataSourceName);
            // The data source name also serves as the deployment host, just as the 'dbms' chunk
            // below also fills deploymentDBMS. Both overwrite what was there before.
            if (status == 0)
                d.deploymentHost.AssignText(d.dataSourceName);
            return status;
        }
        case kTagHost:
            return ReadTextChunk(file, tag, offset, length, d.host);
        case kTagDatabase:
            return ReadTextChunk(file, tag, offset, length, d.database);
        case kTagDBMS: {
            const uint16_t status = ReadTextChunk(file, tag, offset, length, d.dbms);
            if (status == 0)
                d.deploymentDBMS.AssignText(d.dbms);
            return status;
        }
        case kTagUserName:
            credential = &d.userName;
            break;
        case kTagPassword:
            credential = &d.password;
            break;
        case kTagDevelopmentUserName:
            credential = &d.developmentUserName;
            break;
        case kTagDevelopmentPassword:
            credential = &d.developmentPassword;
            break;
        default:
            return TQuerySpecification::ReadChunk(file, tag, offset, length);
    }
    CText stored;
    const uint16_t status = ReadTextChunk(file, tag, offset, length, stored);
    if (status != 0)
        return status;
    IDataAccess* access = GetDataAccess();
    // Deciphering runs on the local text, so a failure leaves the login in the descriptor as it
    // was.
    if (access == nullptr || access->DecodeStoredCredential(stored) != 0)
        return kActionFileFailed;
    AssignUpToNul(*credential, stored);
    // The flag is not stored but recomputed after each login chunk, so the last one settles it in
    // any order. With "sa" and "x" in both logins, 'user', 'pass' and 'dusr' each leave it 0,
    // because some part is still empty, and 'dpas' makes it 1.
    d.useDevelopmentDataSource = EqualsNoCase(d.developmentUserName, d.userName) &&
                                         EqualsNoCase(d.developmentPassword, d.password)
                                     ? 1
                                     : 0;
    return kActionOk;
}

// Copies the item unchanged, so 32-bit words keep host order. A record with numbers needs its own
// conversion, and DecodeChunkItem must then reverse it exactly.
void TSourceSpecification::EncodeChunkItem(uint32_t, const void* item, uint32_t itemSize,
                                           uint8_t* stored) {
    std::memcpy(stored, item, itemSize);
}

void TSourceSpecification::DecodeChunkItem(uint32_t, const uint8_t* stored, uint32_t itemSize,
                                           void* item) {
    std::memcpy(item, stored, itemSize);
}

uint16_t TSourceSpecification::WriteArrayChunk(IChunkFile* file, uint32_t offset, uint32_t* length,
                                               uint32_t tag, uint32_t itemSize,
                                               const CDynamicArray& source) {
    if (file == nullptr)
        return kActionFileFailed;
    const uint32_t count = source.GetCount();
    uint32_t written = 0;
    uint16_t status = file->WriteInt32(tag, offset, &written, &count);
    uint32_t total = written;
    const uint32_t elementSize = source.GetElementSize();
    // Sized for the larger of both, because EncodeChunkItem is given elementSize while WriteAt
    // takes itemSize bytes. With elements of 384 bytes and items of 400, the last 16 bytes are
    // written as 0.
    std::vector<uint8_t> stored(std::max(elementSize, itemSize), 0);
    for (uint32_t i = 0; i < count && status == 0; ++i) {
        EncodeChunkItem(tag, source.ElementAt(i), elementSize, stored.data());
        status = file->WriteAt(tag, offset + total, itemSize, stored.data());
        total += itemSize;
    }
    // The length covers the count and the items: three items of 384 bytes after a 4-byte count
    // make 1156. It describes the chunk when the returned status is 0.
    if (length != nullptr)
        *length = total;
    return status;
}

uint16_t TSourceSpecification::ReadArrayChunk(IChunkFile* file, uint32_t offset, uint32_t length,
                                              uint32_t tag, uint32_t itemSize,
                                              CDynamicArray& destination) {
    if (file == nullptr)
        return kActionNoFile;
    if (length == 0)
        return kActionOk;
    CData block;
    const uint16_t status = file->ReadBlock(tag, offset, length, &block);
    if (status != 0)
        return status;
    if (block.GetLength() < 4 || itemSize == 0)
        return kActionFileFailed;
    const char* bytes = block.GetBuffer();
    const int32_t count = int32_t(GetBigEndian32(bytes));
    // The count is read as signed, so 0xFFFFFFFF becomes -1 and is treated as an empty array, as
    // is a chunk of length 0.
    if (count <= 0)
        return kActionOk;
    // The item size is not stored but derived, which is how older, shorter records are recognised.
    // A 772-byte block with count 2 gives (772 - 4) / 2 = 384; a 516-byte block gives 256 and goes
    // through UpgradeChunkItem if itemSize is 384.
    const uint32_t storedSize = (block.GetLength() - 4) / uint32_t(count);
    // A count the chunk cannot hold would make items of no bytes at all.
    if (storedSize == 0)
        return kActionFileFailed;
    std::vector<char> item(itemSize);
    for (int32_t i = 0; i < count; ++i) {
        // The 64-bit product keeps the offset from wrapping at 32 bits.
        const char* stored = bytes + 4 + uint64_t(i) * storedSize;
        // The buffer is reused, so it is zeroed for each item; fields that an upgrade does not
        // fill then stay empty instead of showing the previous record's text.
        std::fill(item.begin(), item.end(), 0);
        if (storedSize != itemSize) {
            UpgradeChunkItem(tag, storedSize, stored, itemSize, item.data());
        } else {
            DecodeChunkItem(tag, reinterpret_cast<const uint8_t*>(stored), itemSize, item.data());
        }
        // Items are appended to what destination already holds, and those added before a failure
        // stay in it, so a caller wanting just this chunk's records must start with an empty
        // array.
        if (destination.Add(item.data()) < 0)
            return kActionFileFailed;
    }
    return kActionOk;
}
