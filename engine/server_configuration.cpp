// The server's configuration: the z4server.ini section of this server read into system variables
// and the settings of the context, the data-source, domain and object configuration files, and
// the small configuration queries.

#include <cstdarg>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/query_thread.h"
#include "engine/server_context.h"
#include "engine/server_string_table.h"
#include "engine/variable.h"
#include "engine/variable_store.h"
#include "foundation/ascii_compare.h"
#include "foundation/config_file.h"
#include "foundation/log.h"

namespace {

// ReloadConfiguration opens this name again; other callers of OpenServerConfiguration pass a file
// name of their own.
constexpr const char* kConfigurationFile = "z4server.ini";
constexpr const char* kDirectorySection = "Zelta Definitions";
constexpr const char* kWriteFailed = "Could not write configuration file.";
constexpr const char* kSystemScope = "system";
// Floors for AtLeast: a cacheSize of 1000 gives 250000, and an itemBufferSize of 4096 stays 4096.
constexpr uint32_t kMinimumCacheLimit = 250000;
constexpr uint32_t kMinimumItemBufferSize = 2048;

// The rows 0 to 4 of a "dsConfig" column.
constexpr const char* kDataSourceKeys[] = {"TYPE", "MAXCONNECTIONS", "SINGLETHREADED",
                                           "SQL92OUTERJOINS", "SQLUSECOLUMNALIASES"};

// The opened z4server.ini and its selected section, one for the program. The lock also covers
// reading the section, since a reload replaces the file object under the readers.
struct OpenedConfiguration {
    std::mutex lock;
    std::unique_ptr<ConfigFile> file;
    // Points into file, so the two are replaced together under the lock. Null until an open has
    // succeeded, which readers take as a section without keys.
    const Stanza* section = nullptr;
    // The name last asked for, recorded even when that open failed. A reload passes it back in.
    std::string serverName;
};

// A function-local static is built on first use, and the language makes that first use safe
// between threads, so no start-up order has to be kept.
OpenedConfiguration& Opened() {
    static OpenedConfiguration opened;
    return opened;
}

bool EqualsNoCase(const char* text, const char* literal) {
    return AsciiCompareNoCase(text, literal) == 0;
}

// An empty text compares as "", so a missing setting simply matches none of the literals.
bool EqualsNoCase(const CText& text, const char* literal) {
    return EqualsNoCase(text.IsEmpty() ? "" : text.GetString(), literal);
}

// A variable's text through the context's scopes; empty when there is none.
void ReadText(TServerContext& context, TQueryThread* request, const char* name, const char* scope,
              CText* out) {
    out->Clear();
    // Any non-zero result counts as not found. Clearing again drops whatever the lookup left
    // behind, so callers can take empty to mean no value.
    if (context.LookupVariableText(request, name, scope, out, 0) != 0) {
        out->Clear();
    }
}

// The unsigned value of the text, raised to the floor (values past 32 bits count as the most).
uint32_t AtLeast(const CText& text, uint32_t floor) {
    // The range check comes before the narrowing. Where unsigned long has 64 bits, 4294967297
    // would otherwise pass the floor test and then be cut down to 1.
    const unsigned long value = text.ToULong();
    if (value > std::numeric_limits<uint32_t>::max()) {
        return std::numeric_limits<uint32_t>::max();
    }
    return value < floor ? floor : static_cast<uint32_t>(value);
}

// 0 to 4 for the level names; -1 for any other text.
int32_t LoggingLevelOf(const CText& text) {
    static const char* const kNames[] = {"NoLogging", "LogLevel1", "LogLevel2", "LogLevel3",
                                         "LogLevel4"};
    // The index in the table is the level, so "loglevel2" gives 2. LoadSettings takes -1 as a
    // reason to keep the level it has.
    for (int32_t level = 0; level < 5; ++level) {
        if (EqualsNoCase(text, kNames[level])) {
            return level;
        }
    }
    return -1;
}

// The value of the key in the selected section, whole; empty when either is missing.
std::string SectionValue(const char* key) {
    OpenedConfiguration& opened = Opened();
    std::lock_guard<std::mutex> lock(opened.lock);
    // The pointer belongs to the section, which a reload may destroy. The returned string is built
    // while the lock is still held, so no caller ever holds a pointer into the file.
    const char* value = opened.section != nullptr ? opened.section->GetValuePointer(key) : nullptr;
    return value != nullptr ? value : "";
}

// The key names of the selected section in file order.
std::vector<std::string> SectionKeys() {
    // The names are copied and the lock is released on return. LoadSettings needs that: for each
    // name it calls SectionValue, which takes the same non-recursive mutex and would deadlock if
    // the walk still held it.
    OpenedConfiguration& opened = Opened();
    std::lock_guard<std::mutex> lock(opened.lock);
    std::vector<std::string> keys;
    if (opened.section == nullptr) {
        return keys;
    }
    const AttributeList& list = opened.section->GetAttributes();
    for (int32_t i = 0; i < list.Count(); ++i) {
        const char* name = list.GetAt(i)->GetName();
        keys.emplace_back(name != nullptr ? name : "");
    }
    return keys;
}

// The {host, domain} pairs of a domain configuration file; as many as were read before a fault.
std::vector<std::pair<CText, CText>> ReadDomains(const CText& path) {
    std::vector<std::pair<CText, CText>> table;
    ConfigFile file(path.GetString(), "Domains");
    if (!file.Read()) {
        return table;
    }
    const Stanza* directory = file.FindStanza("Domains");
    if (directory == nullptr) {
        LogLine("WARNING", "Could not read Hosts from file %s", path.GetString());
        return table;
    }
    // Each entry stanza is a domain and its attribute values are the hosts; the attribute names
    // play no part. A stanza "shop" with the values "a" and "b" gives {a, shop} and {b, shop}.
    for (int32_t entry = 0; entry < file.GetEntryCount(); ++entry) {
        const Stanza* domain = file.GetEntryStanza(entry);
        if (domain == nullptr) {
            LogLine("WARNING",
                    "Incorrect format for %s. Domain Configuration variable could not be loaded.",
                    path.GetString());
            // The first entry without a stanza ends the walk, but the pairs of the earlier entries
            // are kept. With the second of three missing, only the hosts of the first are
            // returned.
            break;
        }
        const AttributeList& hosts = domain->GetAttributes();
        for (int32_t i = 0; i < hosts.Count(); ++i) {
            const char* host = hosts.GetValueAt(i);
            table.emplace_back(CText(host != nullptr ? host : ""), CText(domain->GetName()));
        }
    }
    return table;
}

// The rules of an objects configuration file; null when there are none.
MetaObj::CObjectSecurityList ReadObjectSecurity(const CText& path) {
    // Starts out null, and the early returns hand that null back. GetObjectSecurityRules turns it
    // into an empty list.
    MetaObj::CObjectSecurityList rules;
    ConfigFile file(path.GetString(), "Objects");
    if (!file.Read()) {
        return rules;
    }
    if (file.FindStanza("Objects") == nullptr) {
        LogLine("WARNING", "Could not read Objects from file %s", path.GetString());
        return rules;
    }
    MetaObj::LoadObjectSecurity(rules, file);
    return rules;
}

}  // namespace

// Opens the file, makes sure it has a section for this server, creating either when missing, and
// then puts both in place of the old ones. False means that the path was not found, the file could
// not be read, or a write failed. Only in the case of a failed section write is the new file in
// use all the same.
bool OpenServerConfiguration(const char* fileName, const char* serverName) {
    std::string path;
    if (!GetConfigFilePath(fileName, path)) {
        LogLine("ERROR", "%s", kWriteFailed);
        return false;
    }
    OpenedConfiguration& opened = Opened();
    std::lock_guard<std::mutex> lock(opened.lock);
    // Set before the read, so GetServerName and the next reload see the requested name even when
    // this open fails.
    opened.serverName = serverName != nullptr ? serverName : "";
    // Points into opened.serverName. It stays valid because the lock is held to the end and the
    // string is not assigned again.
    const char* name = opened.serverName.c_str();

    // Until the new file is in hand the old one stays selected, so that a failed open leaves the
    // settings as they were.
    auto file = std::make_unique<ConfigFile>(path.c_str(), kDirectorySection);
    if (!file->Read()) {
        // The file serves other servers too: one that exists but cannot be read whole is never
        // replaced by a file holding only this server's section.
        if (!file->WasMissingOrEmpty()) {
            LogLine("ERROR", "Could not read configuration file %s", path.c_str());
            return false;
        }
        LogLine("INFO", "Creating configuration file %s", path.c_str());
        // The directory stanza has to exist before the first write, since readers look entries up
        // through it.
        file->EnsureDirectoryStanza();
        if (!file->Write(false)) {
            LogLine("ERROR", "%s", kWriteFailed);
            return false;
        }
    }
    const Stanza* section = file->FindStanza(name);
    bool written = true;
    if (section == nullptr) {
        LogLine("INFO", "Adding stanza %s in configuration file %s", name, path.c_str());
        Stanza* added = file->CreateStanza(name, AttributeList());
        file->AddStanza(added, true);
        section = added;
        // Only the added stanza is written. A failure is reported through the result, yet the
        // section is still selected below, so the server can run with it in memory.
        written = file->WriteStanza(name);
    }
    // Moving the unique_ptr leaves the ConfigFile at its address, so section stays valid. The
    // assignment destroys the old file, and opened.section points at freed memory until the next
    // line; the lock keeps readers away from that moment.
    opened.file = std::move(file);
    opened.section = section;
    return written;
}

// Runs at each reload. The section's keys become system variables first, because most later steps
// read them back through GetSystemText rather than from the file. Moving a step above the loop
// would make it work with the values of the previous load.
void TServerContext::LoadSettings() {
    for (const std::string& key : SectionKeys()) {
        // These two do not come from the section: httpHeader is filled from the server text just
        // below, and dsConfig is the array built by LoadDataSourceConfiguration.
        if (!EqualsNoCase(key.c_str(), "httpHeader") && !EqualsNoCase(key.c_str(), "dsConfig")) {
            LoadSystemVariable(key.c_str());
        }
    }
    CText header;
    LoadServerText(kServerTextHttp, 128, header);
    SetSystemVariable("httpHeader", header);

    // Both flags are assigned on every load, so any text other than "true", or none, turns the
    // caching off again.
    cachingEnabled = EqualsNoCase(GetSystemText("cache"), "true");
    includeCachingEnabled = EqualsNoCase(GetSystemText("cacheIncludeFiles"), "true");
    const CText timeout = GetSystemText("variableTimeout");
    // Without a value or a shared store the default time-out stays as it is. A setting of 30 is
    // passed on as 1800.
    if (!timeout.IsEmpty() && sharedStore != nullptr) {
        std::lock_guard<std::recursive_mutex> lock(sharedLock_);
        sharedStore->SetDefaultTimeout(static_cast<uint32_t>(timeout.ToULong() * 60));
    }
    const int32_t level = LoggingLevelOf(GetSystemText("loggingLevel"));
    if (level >= 0) {
        loggingLevel = level;
    }
    cacheLimit = AtLeast(GetSystemText("cacheSize"), kMinimumCacheLimit);
    itemBufferSize = AtLeast(GetSystemText("itemBufferSize"), kMinimumItemBufferSize);

    LoadSystemVariable("EXTENDEDARRAY");
    // This only switches the flag on. Any other text leaves it as it was, on a reload too.
    if (EqualsNoCase(GetSystemText("EXTENDEDARRAY"), "yes")) {
        extendedArray = true;
    }
    const CText dataSources = GetSystemText("dsConfigFile");
    if (!dataSources.IsEmpty()) {
        // The result is not looked at: trouble with the data sources does not keep the domains,
        // rules, tags and applications from loading.
        LoadDataSourceConfiguration(dataSources.GetString(), "Data Sources");
    }
    LoadDomains();
    LoadObjectSecurity();
    LoadCustomTags();
    LoadApplications();
}

// Copies one key of the section into a system variable. An empty or missing value leaves the
// variable untouched, so a key deleted from the file keeps its earlier value over a reload. The
// result is true in either case.
bool TServerContext::LoadSystemVariable(const char* key) {
    CText value(SectionValue(key).c_str());
    if (value.IsEmpty()) {
        return true;
    }
    // The server may rewrite the value; a value it would refuse is still the administrator's.
    CheckConfigurationValue(nullptr, CText(key), &value);
    SetSystemVariable(key, value);
    return true;
}

// Builds the system array "dsConfig" with one column per entry of the directory stanza and the
// rows named by kDataSourceKeys. The file is read before requestLock_ is taken, so requests do not
// wait for the disk.
bool TServerContext::LoadDataSourceConfiguration(const char* path, const char* directoryName) {
    ConfigFile file(path, "Data Sources");
    if (!file.Read()) {
        LogLine("WARNING", "Could not read dsConfig from file %s", path);
        return false;
    }
    const Stanza* directory = file.FindStanza(directoryName);
    if (directory == nullptr) {
        LogLine("WARNING", "Could not read Data Sources from file %s", path);
        return false;
    }
    if (requestStore == nullptr) {
        return false;
    }
    const AttributeList& entries = directory->GetAttributes();
    // Held from the creation to the last element, so that a thread using this lock does not meet a
    // half-filled array.
    std::lock_guard<std::recursive_mutex> lock(requestLock_);
    Variable* created = nullptr;
    // The 4 is the last row filled below, not the number of rows, which is five.
    if (!requestStore->CreateArray(&created, "dsConfig", kSystemScope, 4,
                                   static_cast<uint32_t>(entries.Count()))) {
        return false;
    }
    // Owns the handle that CreateArray gave out, so it is deleted on each way out. The store fills
    // the elements through it.
    std::unique_ptr<Variable> array(created);
    // Columns count from 1 and directory entries from 0, so entry 0 fills column 1.
    for (int32_t column = 1; column <= entries.Count(); ++column) {
        const Stanza* source = file.FindStanza(entries.GetAt(column - 1)->GetName());
        if (source == nullptr) {
            LogLine(
                "WARNING",
                "Incorrect format for %s.  Configuration variable dsConfig could not be loaded.",
                path);
            return false;
        }
        for (uint32_t row = 0; row < 5; ++row) {
            const char* found = source->GetValuePointer(kDataSourceKeys[row]);
            std::string value = found != nullptr ? found : "";
            if (row == 0) {
                // Row 0 joins the type and the stanza name: "ODBC" in stanza "sales" gives
                // "ODBC.sales", and without a type the row is ".sales".
                value.append(".").append(source->GetName());
            } else if (value.empty()) {
                // Missing settings get a default: "0" for rows 1 to 3, and "1" for the column
                // aliases in row 4.
                value = row == 4 ? "1" : "0";
            }
            requestStore->SetArrayElement(array.get(), row, static_cast<uint32_t>(column),
                                          value.data(), static_cast<uint32_t>(value.size()));
        }
    }
    return true;
}

// The file is read without the lock and only the finished table is moved in under it. No path, or
// a file that cannot be read, gives an empty table, which replaces the old one.
void TServerContext::LoadDomains() {
    const CText path = GetSystemText("DOMAINCONFIGFILE");
    std::vector<std::pair<CText, CText>> table;
    if (!path.IsEmpty()) {
        table = ReadDomains(path);
    }
    std::lock_guard<std::mutex> lock(configLock_);
    hostDomains_ = std::move(table);
}

// Works as LoadDomains does: without a path or a readable file the list becomes null, and the
// earlier rules are gone.
void TServerContext::LoadObjectSecurity() {
    const CText path = GetSystemText("OBJECTCONFIGFILE");
    MetaObj::CObjectSecurityList rules;
    if (!path.IsEmpty()) {
        rules = ReadObjectSecurity(path);
    }
    std::lock_guard<std::mutex> lock(configLock_);
    objectSecurity_ = std::move(rules);
}

void TServerContext::LoadApplications() {
    // Off until proven on: the flag is set again only when the switch is "on", a file is named and
    // the load succeeds. While a reload runs, applications count as disabled.
    applicationsEnabled = false;
    // These keys are read from the section itself, not from the system variables, so a variable
    // changed at run time has no effect here.
    if (!EqualsNoCase(SectionValue("APPLICATIONSWITCH").c_str(), "on")) {
        return;
    }
    const std::string path = SectionValue("APPCONFIGFILE");
    if (!path.empty()) {
        applicationsEnabled =
            LoadApplications(CText(path.c_str()), CText(SectionValue("CONFIGPASSWD").c_str()));
    }
}

// Opens the configuration again and reapplies it. The result of the open is ignored on purpose of
// keeping service: a failed open leaves the old section selected, and LoadSettings then applies
// that one again.
bool TServerContext::ReloadConfiguration(TQueryThread* request) {
    CText serverName;
    // A copy is needed, because OpenServerConfiguration assigns to the very string this name comes
    // from.
    GetServerName(&serverName);
    OpenServerConfiguration(kConfigurationFile, serverName.IsEmpty() ? "" : serverName.GetString());
    LoadSettings();
    const CText cache = GetSystemText("cache");
    // Only an explicit "false" empties the caches. A missing setting also disables caching in
    // LoadSettings but leaves the cached entries in place.
    if (!cache.IsEmpty() && EqualsNoCase(cache, "false")) {
        FlushIncludeCache(request, CText());
        FlushDocumentCache(request, CText());
    }
    LoadSchedule(true);
    return true;
}

CText TServerContext::GetSystemText(const char* name) {
    CText value;
    ReadText(*this, nullptr, name, kSystemScope, &value);
    return value;
}

void TServerContext::GetServerName(CText* out) {
    OpenedConfiguration& opened = Opened();
    std::lock_guard<std::mutex> lock(opened.lock);
    out->AssignString(opened.serverName.c_str());
}

// Returns a copy, so the caller can walk it without the lock while a reload swaps the table.
std::vector<std::pair<CText, CText>> TServerContext::GetHostDomains() {
    std::lock_guard<std::mutex> lock(configLock_);
    return hostDomains_;
}

std::vector<MetaObj::CObjectSecurityRecord> TServerContext::GetObjectSecurityRules() {
    std::lock_guard<std::mutex> lock(configLock_);
    // The list is copied while the lock is held, and no list gives an empty vector, so callers
    // need no null check.
    return objectSecurity_ != nullptr ? *objectSecurity_
                                      : std::vector<MetaObj::CObjectSecurityRecord>();
}

// --- Queries ---

uint32_t TServerContext::GetDataSourceLife() {
    return GetSystemText("dataSourceLife").ToULong();
}

void TServerContext::GetDateFormat(CText* out) {
    out->AssignText(GetSystemText("dateFormat"));
}

void TServerContext::GetTimeFormat(CText* out) {
    out->AssignText(GetSystemText("timeFormat"));
}

void TServerContext::GetTimestampFormat(CText* out) {
    out->AssignText(GetSystemText("timestampFormat"));
}

// 1 for "ForceOn", -1 for "ForceOff", and 0 for any other text or none, which leaves the choice to
// the caller.
int32_t TServerContext::GetDebugMode(TQueryThread* request) {
    CText value;
    ReadText(*this, request, "debugMode", "", &value);
    if (EqualsNoCase(value, "ForceOn")) {
        return 1;
    }
    if (EqualsNoCase(value, "ForceOff")) {
        return -1;
    }
    return 0;
}

void TServerContext::GetClientIdentity(TQueryThread* request, CText* userAgent, CText* sender) {
    ReadText(*this, request, "userAgent", "", userAgent);
    // An empty userAgent counts as not set. The replacement is a product name followed by the
    // version and, in parentheses, the comment text.
    if (userAgent->IsEmpty()) {
        CText version;
        CText comment;
        GetVersionText(&version);
        GetCommentText(&comment);
        userAgent->AssignString("Zelta Application Server/");
        userAgent->AppendText(version);
        userAgent->AppendString(" (");
        userAgent->AppendText(comment);
        userAgent->AppendString(")");
    }
    // There is no fallback for the sender: it stays empty when mailDefaultFrom is not set.
    ReadText(*this, request, "mailDefaultFrom", "", sender);
}

int32_t TServerContext::GetLoggingLevel() {
    // "ForceOff" turns debugging off, as it does for a request; only "ForceOn" raises the level.
    return GetDebugMode(nullptr) == 1 ? 3 : loggingLevel.load();
}
