/*
 * Turns a handler key into a handler object or a handler-information object, taken from a plug-in
 * shared library or from a creator registered in the program. ResolveHandler asks CHandlerLoader
 * first, which finds the key's server path through CMetaObjectHandlerEnumerator (built-in table,
 * then configuration file), loads the library and calls its exports. If that yields nothing, the
 * built-in record of the key supplies the creator. RegisterStaticHandler and SetHandlerEnvironment
 * therefore have to run before the requests that depend on them. The built-in table and the
 * environment block belong to one mutex, the table of loaded modules to another.
 */
#include "metaobj/handler_loader.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "base/paths.h"
#include "foundation/config_file.h"
#include "foundation/text.h"
#include "foundation/threads.h"
#include "platform/registry/registry.h"

namespace MetaObj {

// Cuts the text to the field and always terminates it: "abcdef" into a field of 4 gives "abc". A
// null text gives an empty field. Bytes behind the terminator keep their old content.
void CopyField(char* field, size_t fieldSize, const char* text) {
    if (field == nullptr || fieldSize == 0) {
        return;
    }
    // strnlen looks at no more than fieldSize - 1 bytes, so the last byte stays free for the
    // terminator and a longer text is not read to its end.
    size_t length = text != nullptr ? strnlen(text, fieldSize - 1) : 0;
    if (length > 0) {
        memcpy(field, text, length);
    }
    field[length] = '\0';
}

// ---- Records ----

CMetaObjectHandlerAttribute::CMetaObjectHandlerAttribute(const char* handlerKey, const char* key,
                                                         const char* value)
    : m_key(key ? key : ""),
      m_value(value ? value : ""),
      m_handlerKey(handlerKey ? handlerKey : "") {}

CMetaObjectHandlerAttribute::~CMetaObjectHandlerAttribute() = default;

CMetaObjectHandlerEnumInfo::CMetaObjectHandlerEnumInfo() {
    Clear();
}

CMetaObjectHandlerEnumInfo::CMetaObjectHandlerEnumInfo(const CMetaObjectHandlerEnumInfo& other) {
    Clear();
    *this = other;
}

CMetaObjectHandlerEnumInfo& CMetaObjectHandlerEnumInfo::operator=(
    const CMetaObjectHandlerEnumInfo& other) {
    // Without this test DeleteAttributes would free the source's own attributes before they are
    // copied.
    if (this == &other) {
        return *this;
    }
    DeleteAttributes();
    memcpy(m_displayName, other.m_displayName, sizeof m_displayName);
    memcpy(m_key, other.m_key, sizeof m_key);
    memcpy(m_description, other.m_description, sizeof m_description);
    memcpy(m_serverPath, other.m_serverPath, sizeof m_serverPath);
    m_supportsScanning = other.m_supportsScanning;
    // The attributes are owned through plain pointers, so the copy needs objects of its own;
    // sharing them would delete them twice.
    for (const CMetaObjectHandlerAttribute* attribute : other.m_attributes) {
        AddAttribute(new CMetaObjectHandlerAttribute(*attribute));
    }
    return *this;
}

CMetaObjectHandlerEnumInfo::~CMetaObjectHandlerEnumInfo() {
    DeleteAttributes();
}

void CMetaObjectHandlerEnumInfo::Clear() {
    memset(m_displayName, 0, sizeof m_displayName);
    memset(m_key, 0, sizeof m_key);
    memset(m_description, 0, sizeof m_description);
    memset(m_serverPath, 0, sizeof m_serverPath);
    m_supportsScanning = 0;
    DeleteAttributes();
}

// Takes ownership, also when the list cannot grow: the unique_ptr frees the attribute if push_back
// throws, and gives it up only once the list holds it. Null is ignored.
void CMetaObjectHandlerEnumInfo::AddAttribute(CMetaObjectHandlerAttribute* attribute) {
    if (attribute == nullptr) {
        return;
    }
    std::unique_ptr<CMetaObjectHandlerAttribute> owned(attribute);
    m_attributes.push_back(owned.get());
    owned.release();
}

void CMetaObjectHandlerEnumInfo::DeleteAttributes() {
    for (CMetaObjectHandlerAttribute* attribute : m_attributes) {
        delete attribute;
    }
    // Emptying the list makes a second call harmless, which matters because Clear, assignment and
    // the destructor all come through here.
    m_attributes.clear();
}

CStaticRegistrationInfo::CStaticRegistrationInfo() {
    memset(m_key, 0, sizeof m_key);
    memset(m_displayName, 0, sizeof m_displayName);
    memset(m_description, 0, sizeof m_description);
}

CStaticRegistrationInfo::~CStaticRegistrationInfo() = default;

CMetaObjectEnvironment::CMetaObjectEnvironment(const CMetaObjectEnvironment& other) {
    *this = other;
}

CMetaObjectEnvironment& CMetaObjectEnvironment::operator=(const CMetaObjectEnvironment& other) {
    if (this == &other) {
        return *this;
    }
    // Old lists go first, so assignment replaces paths and attributes instead of appending to
    // them. The attributes are then copied one by one, each copy held by a unique_ptr until the
    // list has it.
    ClearLists();
    m_objectPaths = other.m_objectPaths;
    for (const CMetaObjectHandlerAttribute* attribute : other.m_attributes) {
        auto copy = std::make_unique<CMetaObjectHandlerAttribute>(*attribute);
        m_attributes.push_back(copy.get());
        copy.release();
    }
    m_instance = other.m_instance;
    m_settingsKey = other.m_settingsKey;
    m_secondText = other.m_secondText;
    m_securityCallback = other.m_securityCallback;
    return *this;
}

CMetaObjectEnvironment::~CMetaObjectEnvironment() {
    DeleteAttributes();
}

// Appends without looking for duplicates, so the order of the calls is the order of the paths.
// Null is ignored, an empty text is not.
void CMetaObjectEnvironment::AddObjectPath(const char* path) {
    if (path != nullptr) {
        m_objectPaths.emplace_back(path);
    }
}

// Each text value under the key supplies one path through its data; the value's name serves only
// to query it. Returns the number of paths added, 0 also when the key cannot be opened. Existing
// paths stay, so a second call adds the same ones again.
int32_t CMetaObjectEnvironment::AddRegistryObjectPaths() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kObjectPathKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return 0;
    }
    int32_t added = 0;
    for (DWORD index = 0;; ++index) {
        char name[256];
        // The call overwrites the length with that of the name found, so it has to be set to the
        // full buffer size again for each value.
        DWORD nameLength = sizeof name;
        LONG result =
            RegEnumValueA(key, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS) {
            break;
        }
        if (result != ERROR_SUCCESS) {
            continue;
        }
        DWORD type = 0;
        DWORD size = 0;
        // First query, without a buffer: it yields only type and size. Values that are not text,
        // or hold no bytes, are passed over. REG_EXPAND_SZ is accepted, but its variables are
        // stored unexpanded.
        if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
            (type != REG_SZ && type != REG_EXPAND_SZ) || size == 0) {
            continue;
        }
        std::string data(size, '\0');
        if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                             &size) != ERROR_SUCCESS) {
            continue;
        }
        // The text ends at its first NUL or at the end of the stored bytes.
        data.resize(strnlen(data.c_str(), std::min<size_t>(size, data.size())));
        if (!data.empty()) {
            AddObjectPath(data.c_str());
            ++added;
        }
    }
    RegCloseKey(key);
    return added;
}

void CMetaObjectEnvironment::AddAttribute(const char* handlerKey, const char* key,
                                          const char* value) {
    auto attribute = std::make_unique<CMetaObjectHandlerAttribute>(handlerKey, key, value);
    m_attributes.push_back(attribute.get());
    attribute.release();
}

// Both names are compared without regard to case and the first match wins, so attributes added
// earlier hide later ones of the same name. The text returned belongs to the block and is valid
// until the attribute is deleted or changed; null means not found.
const char* CMetaObjectEnvironment::FindAttribute(const char* handlerKey, const char* key) const {
    for (const CMetaObjectHandlerAttribute* attribute : m_attributes) {
        if (AsciiCompareNoCase(attribute->m_key.c_str(), key) == 0 &&
            AsciiCompareNoCase(attribute->m_handlerKey.c_str(), handlerKey) == 0) {
            return attribute->m_value.c_str();
        }
    }
    return nullptr;
}

// Only the two lists are emptied; instance, settings key, second text and security callback stay
// as they are.
void CMetaObjectEnvironment::ClearLists() {
    m_objectPaths.clear();
    DeleteAttributes();
}

void CMetaObjectEnvironment::DeleteAttributes() {
    for (CMetaObjectHandlerAttribute* attribute : m_attributes) {
        delete attribute;
    }
    m_attributes.clear();
}

// ---- The registration table and the environment block ----

namespace {

// The built-in table and the process-wide block, behind one mutex. Made on first use so that a
// registration from another static initialiser finds it ready.
struct HandlerTable {
    // SetHandlerEnvironment holds this mutex while its enumerator calls GetStaticHandler, which
    // locks it again, so the same thread must be able to enter it twice.
    TMutex mutex;
    CStaticRegistrationInfo records[kMaxStaticHandlers];
    int32_t count = 0;
    CMetaObjectEnvironment environment;
};

HandlerTable& Table() {
    static HandlerTable* table = new HandlerTable;  // lives until the process ends
    return *table;
}

// Holds the table's mutex for a scope, so the early returns of the functions below release it too.
class TableLock {
public:
    TableLock() { Table().mutex.Lock(); }
    ~TableLock() { Table().mutex.Unlock(); }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;
};

}  // namespace

// Copies the record, so the caller's one may go away afterwards. Answers false for null and for a
// full table. Keys are not checked for duplicates: a second record of the same key is stored, but
// FindStaticHandler keeps finding the first.
bool RegisterStaticHandler(const CStaticRegistrationInfo* info) {
    if (info == nullptr) {
        return false;
    }
    TableLock lock;
    HandlerTable& table = Table();
    if (table.count >= kMaxStaticHandlers) {
        return false;
    }
    table.records[table.count] = *info;
    // The fixed fields must stay terminated whatever the caller left in them.
    CStaticRegistrationInfo& copy = table.records[table.count];
    copy.m_key[sizeof copy.m_key - 1] = '\0';
    copy.m_displayName[sizeof copy.m_displayName - 1] = '\0';
    copy.m_description[sizeof copy.m_description - 1] = '\0';
    // Raised last, when the record is complete; the lookups read only records below the count.
    ++table.count;
    return true;
}

// The key must match exactly, including case, unlike in FindHandlerServerPath: a record "COM" is
// not found by "com". The record is copied out, so the caller can call its functions after the
// lock is gone.
bool FindStaticHandler(const char* key, CStaticRegistrationInfo* out) {
    if (key == nullptr || out == nullptr) {
        return false;
    }
    TableLock lock;
    HandlerTable& table = Table();
    for (int32_t i = 0; i < table.count; ++i) {
        if (strcmp(table.records[i].m_key, key) == 0) {
            *out = table.records[i];
            return true;
        }
    }
    return false;
}

int32_t GetStaticHandlerCount() {
    TableLock lock;
    return Table().count;
}

bool GetStaticHandler(int32_t n, CStaticRegistrationInfo* out) {
    if (out == nullptr) {
        return false;
    }
    TableLock lock;
    HandlerTable& table = Table();
    // Valid positions run from 0 to count - 1. The enumerator relies on the false answer at n ==
    // count to notice the end of the built-in handlers.
    if (n < 0 || n >= table.count) {
        return false;
    }
    *out = table.records[n];
    return true;
}

// Overwrites the whole array, not just the used records, so nothing of an earlier registration is
// left behind the count. The environment block is not touched.
void ResetStaticHandlerTable() {
    TableLock lock;
    HandlerTable& table = Table();
    for (CStaticRegistrationInfo& record : table.records) {
        record = CStaticRegistrationInfo();
    }
    table.count = 0;
}

// Hands out the block itself, not a copy. Passing this pointer to SetHandlerEnvironment is what
// selects its refresh branch.
CMetaObjectEnvironment* GetHandlerEnvironment() {
    return &Table().environment;
}

// Fills the block from the caller's environment, then appends the attributes of the configured
// handlers. With 2 attributes from the caller and 3 in the stanzas the block ends up with 5, and
// since FindAttribute takes the first match, the caller's values win over configured ones of the
// same name.
bool SetHandlerEnvironment(const CMetaObjectEnvironment* environment) {
    if (environment == nullptr) {
        return false;
    }
    TableLock lock;
    CMetaObjectEnvironment& block = Table().environment;
    if (environment != &block) {
        block = *environment;
    } else {
        // Refreshing the block from itself: its handler attributes are gathered anew below.
        for (CMetaObjectHandlerAttribute* attribute : block.m_attributes) {
            delete attribute;
        }
        // Only the attributes are dropped; object paths and the other settings survive a refresh.
        // The list must be empty before the loop below, or it would keep pointers to deleted
        // attributes.
        block.m_attributes.clear();
    }
    CMetaObjectHandlerEnumerator enumerator;
    // Built-in entries are walked too, but MakeBuiltInEntry gives them no attributes, so what is
    // added here comes from the configuration file.
    for (CMetaObjectHandlerEnumInfo* entry = enumerator.First(false); entry != nullptr;
         entry = enumerator.Next()) {
        for (const CMetaObjectHandlerAttribute* attribute : entry->m_attributes) {
            block.AddAttribute(attribute->m_handlerKey.c_str(), attribute->m_key.c_str(),
                               attribute->m_value.c_str());
        }
    }
    return true;
}

// ---- Enumeration ----

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// One character of "1TtYy", followed by nothing but white space.
bool ParseSupportsScanning(const char* value) {
    // The separate test for '\0' is needed because strchr also finds the terminator of "1TtYy", so
    // an empty value would otherwise pass.
    if (value == nullptr || strchr("1TtYy", value[0]) == nullptr || value[0] == '\0') {
        return false;
    }
    // "1" and "T  " are accepted, while "True" fails at its 'r' and "10" at its '0'.
    for (const char* p = value + 1; *p != '\0'; ++p) {
        if (!IsBlank(*p)) {
            return false;
        }
    }
    return true;
}

CMetaObjectHandlerEnumInfo* MakeBuiltInEntry(const CStaticRegistrationInfo& record) {
    auto entry = std::make_unique<CMetaObjectHandlerEnumInfo>();
    CopyField(entry->m_key, record.m_key);
    CopyField(entry->m_displayName, record.m_displayName);
    CopyField(entry->m_description, record.m_description);
    // This path marks the entry as built in: LoadHandlerModule compares against it and loads no
    // library. The new entry belongs to the caller.
    CopyField(entry->m_serverPath, kInternalServerPath);
    entry->m_supportsScanning = record.m_supportsScanning;
    return entry.release();
}

// A handler stanza as an entry; its keys are handled in file order, compared exactly.
CMetaObjectHandlerEnumInfo* MakeStanzaEntry(const Stanza& stanza) {
    auto entry = std::make_unique<CMetaObjectHandlerEnumInfo>();
    CopyField(entry->m_key, stanza.GetName());
    const AttributeList& keys = stanza.GetAttributes();
    // When a known key occurs twice, the later value overwrites the earlier one. For attributes
    // both are kept in file order.
    for (int32_t i = 0; i < keys.Count(); ++i) {
        const Attribute* attribute = keys.GetAt(i);
        const char* name = attribute->GetName() ? attribute->GetName() : "";
        const char* value = attribute->GetValuePointer() ? attribute->GetValuePointer() : "";
        if (strcmp(name, "ServerPath") == 0) {
            CopyField(entry->m_serverPath, value);
        } else if (strcmp(name, "ShortName") == 0) {
            CopyField(entry->m_displayName, value);
        } else if (strcmp(name, "Description") == 0) {
            CopyField(entry->m_description, value);
        } else if (strcmp(name, "SupportsScanning") == 0) {
            entry->m_supportsScanning = ParseSupportsScanning(value) ? 1 : 0;
        } else {
            // A key not known above is not an error: it becomes an attribute of this handler,
            // filed under the stanza's name. This is how handler-specific settings reach the
            // environment block.
            entry->AddAttribute(new CMetaObjectHandlerAttribute(stanza.GetName(), name, value));
        }
    }
    return entry.release();
}

// The handler list's path in stored form; false when the configuration directory is unknown.
bool HandlersFilePath(std::string& stored) {
    return GetConfigFilePath(kHandlersFileName, stored);
}

// stat follows symbolic links, so a link to a regular file counts, while a directory or a missing
// file does not.
bool IsRegularFile(const std::string& native) {
    struct stat info;
    return !native.empty() && stat(native.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

CMetaObjectHandlerEnumerator::CMetaObjectHandlerEnumerator() = default;

CMetaObjectHandlerEnumerator::~CMetaObjectHandlerEnumerator() {
    DeleteCurrent();
}

// The enumerator owns the entry it last returned. First, Next and the destructor all delete it, so
// a caller that needs an entry longer has to copy it.
void CMetaObjectHandlerEnumerator::DeleteCurrent() {
    delete m_current;
    m_current = nullptr;
}

// Starts over, whatever state the last walk left. Built-in handlers come first unless skipped;
// when none is registered the walk goes straight to the configuration file.
CMetaObjectHandlerEnumInfo* CMetaObjectHandlerEnumerator::First(bool skipBuiltIns) {
    DeleteCurrent();
    m_config.reset();
    if (!skipBuiltIns) {
        m_builtInIndex = 0;
        CStaticRegistrationInfo record;
        if (GetStaticHandler(0, &record)) {
            m_current = MakeBuiltInEntry(record);
            return m_current;
        }
    }
    return StartConfigFile();
}

// Moves on through two phases told apart by m_builtInIndex: 0 or more is a position in the
// built-in table, -1 means the configuration file. With two built-in handlers, First gives record
// 0, Next gives record 1, and the next call fails at position 2 and returns the first configured
// entry.
CMetaObjectHandlerEnumInfo* CMetaObjectHandlerEnumerator::Next() {
    DeleteCurrent();
    if (m_builtInIndex >= 0) {
        ++m_builtInIndex;
        CStaticRegistrationInfo record;
        if (GetStaticHandler(m_builtInIndex, &record)) {
            m_current = MakeBuiltInEntry(record);
            return m_current;
        }
        return StartConfigFile();
    }
    // Without an open configuration the walk is over, and further calls keep answering null.
    if (!m_config) {
        return nullptr;
    }
    ++m_entryIndex;
    return ReadEntry(m_entryIndex);
}

CMetaObjectHandlerEnumInfo* CMetaObjectHandlerEnumerator::StartConfigFile() {
    // Set before anything can fail, so that Next does not go back to the built-in table after a
    // missing or unreadable file.
    m_builtInIndex = -1;
    m_entryIndex = 0;
    m_config.reset();
    std::string stored;
    // Only an existing file is read: the configuration reader must never meet a missing one.
    if (!HandlersFilePath(stored) || !IsRegularFile(ToNativePath(stored))) {
        return nullptr;
    }
    auto config = std::make_unique<ConfigFile>(stored.c_str(), kHandlersStanza);
    if (!config->Read() || config->FindStanza(kHandlersStanza) == nullptr) {
        return nullptr;
    }
    // Kept only after the file was read and its handler stanza found. On the failures above
    // m_config stays empty, which is what ends the enumeration in Next.
    m_config = std::move(config);
    return ReadEntry(0);
}

CMetaObjectHandlerEnumInfo* CMetaObjectHandlerEnumerator::ReadEntry(int32_t index) {
    const char* name = nullptr;
    // The name itself is not used; the call only tells whether the directory has an entry at this
    // index. The entry's key comes from the stanza.
    if (!m_config || !m_config->GetEntryName(index, name)) {
        return nullptr;
    }
    // A stanza listed in the directory but missing ends the enumeration there.
    const Stanza* stanza = m_config->GetEntryStanza(index);
    if (stanza == nullptr) {
        m_config.reset();
        return nullptr;
    }
    // First and Next have deleted the previous entry before control gets here, so no entry is lost
    // by the assignment.
    m_current = MakeStanzaEntry(*stanza);
    return m_current;
}

// Tests only that the file is there, not that it can be read or lists a handler.
bool CMetaObjectHandlerEnumerator::ConfigFileExists() {
    std::string stored;
    return HandlersFilePath(stored) && IsRegularFile(ToNativePath(stored));
}

const char* CMetaObjectHandlerEnumerator::GetConfigFileName() {
    return kHandlersFileName;
}

// The key is compared without regard to case and the first entry wins. Built-in handlers are
// enumerated first, so a key that is both registered and configured yields the internal path, not
// the configured one.
bool FindHandlerServerPath(const char* key, char* buffer, size_t size) {
    if (key == nullptr || buffer == nullptr || size == 0) {
        return false;
    }
    CMetaObjectHandlerEnumerator enumerator;
    for (CMetaObjectHandlerEnumInfo* entry = enumerator.First(false); entry != nullptr;
         entry = enumerator.Next()) {
        if (AsciiCompareNoCase(entry->m_key, key) == 0) {
            // Copied because the entry dies with the enumerator on return; a path longer than the
            // buffer is cut.
            CopyField(buffer, size, entry->m_serverPath);
            return true;
        }
    }
    return false;
}

// ---- Java host and cursor hooks ----

namespace {

std::atomic<CJavaVMHost*> g_javaHost{nullptr};
std::atomic<LoaderCursorHook> g_cursorHook{nullptr};

// Shows the arrow cursor for one handler request and restores the previous one on every way out.
class CursorScope {
public:
    // The hook is read once and kept, so the closing call goes to the same hook as the opening one
    // even if SetLoaderCursorHook replaces it in between.
    CursorScope() : m_hook(g_cursorHook.load()) {
        if (m_hook != nullptr) {
            m_hook(1);
        }
    }
    ~CursorScope() {
        if (m_hook != nullptr) {
            m_hook(0);
        }
    }
    CursorScope(const CursorScope&) = delete;
    CursorScope& operator=(const CursorScope&) = delete;

private:
    LoaderCursorHook m_hook;
};

}  // namespace

CJavaVMHost::~CJavaVMHost() = default;

// Only the pointer is stored, so the host stays the caller's and must live as long as it is set.
// Null takes it away, and plug-ins then get no Java virtual machine.
void SetJavaVMHost(CJavaVMHost* host) {
    g_javaHost.store(host);
}

CJavaVMHost* GetJavaVMHost() {
    return g_javaHost.load();
}

void SetLoaderCursorHook(LoaderCursorHook hook) {
    g_cursorHook.store(hook);
}

// ---- The module table ----

namespace {

struct LoadedModule {
    std::string path;  // native path as loaded
    void* library;
};

// Module ids are positions in this table plus one. Entries are never removed: a recorded module
// stays loaded until the process ends, because handler objects of it may live anywhere.
struct ModuleTable {
    // Recursive because dlopen runs a library's initialisers while LoadHandlerModule holds the
    // lock; such code may call back into the loader on the same thread.
    std::recursive_mutex mutex;
    std::vector<LoadedModule> modules;

    // Compares the path texts only. Two spellings of one file count as different here and are
    // brought together by FindLibrary. 0 means not found, which is never a valid id.
    HandlerModule FindPath(const std::string& path) const {
        for (size_t i = 0; i < modules.size(); ++i) {
            if (modules[i].path == path) {
                return static_cast<HandlerModule>(i + 1);
            }
        }
        return 0;
    }
    HandlerModule FindLibrary(void* library) const {
        for (size_t i = 0; i < modules.size(); ++i) {
            if (modules[i].library == library) {
                return static_cast<HandlerModule>(i + 1);
            }
        }
        return 0;
    }
    HandlerModule Add(const std::string& path, void* library) {
        modules.push_back({path, library});
        // The size after the append is the position plus one: the first module gets id 1, the
        // second id 2.
        return static_cast<HandlerModule>(modules.size());
    }
    // The pointer leads into the vector, and a later Add may move its elements, so it may be used
    // only while the mutex is held.
    const LoadedModule* Get(HandlerModule id) const {
        if (id == 0 || id > modules.size()) {
            return nullptr;
        }
        return &modules[id - 1];
    }
};

ModuleTable& Modules() {
    static ModuleTable* table = new ModuleTable;  // lives until the process ends
    return *table;
}

// Gives null when the module lacks the export, so callers can test the result and skip an optional
// call.
template <class Function>
Function Export(HandlerModule module, const char* name) {
    return reinterpret_cast<Function>(CHandlerLoader::FindExport(module, name));
}

// Steps shared by handler-object and handler-information requests: the environment block and
// the Java virtual machine go to the plug-in, each only when it exports the call.
void PrepareModule(HandlerModule module) {
    // Passes the live block, not a copy. This happens on every request, not just after loading.
    if (auto setEnvironment = Export<SetEnvironmentExport>(module, "SetEnvironment")) {
        setEnvironment(GetHandlerEnvironment());
    }
    CJavaVMHost* host = GetJavaVMHost();
    if (host == nullptr) {
        return;
    }
    if (host->GetJavaVM() == nullptr) {
        // Started only when the host has no machine yet. Success is judged by asking for the
        // machine again; if there is still none, both Java calls are left out.
        host->StartJavaVM();
    }
    void* javaVM = host->GetJavaVM();
    if (javaVM == nullptr) {
        return;
    }
    if (auto setJavaVM = Export<SetJavaVMExport>(module, "SetJavaVM")) {
        setJavaVM(javaVM);
    }
    if (auto setThreadEnvSet = Export<SetJavaThreadEnvSetExport>(module, "SetJavaThreadEnvSet")) {
        setThreadEnvSet(host->GetJavaThreadEnvSet());
    }
}

}  // namespace

// Answers the id of the key's module, loading it if needed. 0 covers an unknown key, a built-in
// handler, a library that cannot be loaded and one with another interface version.
HandlerModule CHandlerLoader::LoadHandlerModule(const char* key) {
    // As large as the entry's own field, so the path is not cut a second time on the way here.
    char storedPath[sizeof CMetaObjectHandlerEnumInfo::m_serverPath];
    if (!FindHandlerServerPath(key, storedPath, sizeof storedPath)) {
        return 0;
    }
    // A built-in handler has no module; no file of that name is ever loaded in its place.
    if (storedPath[0] == '\0' || strcmp(storedPath, kInternalServerPath) == 0) {
        return 0;
    }
    std::string path = ToNativePath(storedPath);
    if (path.empty()) {
        return 0;
    }
    ModuleTable& table = Modules();
    // Held from the first search to Add, so two threads asking for the same handler cannot both
    // record its module.
    std::lock_guard<std::recursive_mutex> lock(table.mutex);
    if (HandlerModule known = table.FindPath(path)) {
        return known;
    }
    // A module of that name already in the process is used as it is, without a version check.
    if (void* present = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
        // Reached when the path text is new but the library is not, for instance through a link to
        // a module already recorded. The existing id is returned, so one library does not get two.
        if (HandlerModule known = table.FindLibrary(present)) {
            dlclose(present);  // the table holds its own reference
            return known;
        }
        // The reference gained by the dlopen call above is kept on purpose; it holds the library
        // in the process for as long as the table lists it.
        return table.Add(path, present);
    }
    // RTLD_NOW makes a library with unresolved symbols fail here instead of in the middle of a
    // later call. RTLD_LOCAL keeps its symbols from serving libraries loaded later.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return 0;
    }
    auto version = reinterpret_cast<GetHandlerVersionExport>(dlsym(library, "GetHandlerVersion"));
    // A library without the version export is accepted; only a differing version is refused. The
    // refused one is unloaded and not recorded, so the next request tries it afresh.
    if (version != nullptr && version() != kHandlerInterfaceVersion) {
        dlclose(library);
        return 0;
    }
    return table.Add(path, library);
}

// Answers null for a built-in key too, since that has no module; ResolveHandler then turns to the
// registered creator. The order is fixed: load, hand over environment and Java, InitHandler, then
// the request itself.
CMetaObjectHandler* CHandlerLoader::CreateHandlerObject(const char* key) {
    if (key == nullptr) {
        return nullptr;
    }
    CursorScope cursor;
    HandlerModule module = LoadHandlerModule(key);
    if (module == 0) {
        return nullptr;
    }
    PrepareModule(module);
    if (auto init = Export<InitHandlerExport>(module, "InitHandler")) {
        init(0);  // a handler object is asked for whatever it answers
    }
    // A failed request leaves the module loaded: it is recorded, and objects of it may live.
    auto getObject = Export<GetHandlerObjectExport>(module, "GetHandlerObject");
    if (getObject == nullptr) {
        return nullptr;
    }
    CMetaObjectHandler* handler = getObject(key);
    if (handler != nullptr) {
        // The id ties the object to its library, so GetModuleLibrary and GetModulePath can be
        // asked for it later.
        handler->SetHandlerModule(module);
    }
    return handler;
}

CMetaObjectHandlerInfo* CHandlerLoader::CreateHandlerInfo(const char* key) {
    if (key == nullptr) {
        return nullptr;
    }
    CursorScope cursor;
    HandlerModule module = LoadHandlerModule(key);
    if (module == 0) {
        return nullptr;
    }
    PrepareModule(module);
    if (auto init = Export<InitHandlerExport>(module, "InitHandler")) {
        // Here, unlike in CreateHandlerObject, a 0 from InitHandler ends the request. A module
        // that does not export InitHandler carries on.
        if (init(0) == 0) {
            return nullptr;
        }
    }
    auto getInfo = Export<GetHandlerInfoExport>(module, "GetHandlerInfo");
    if (getInfo == nullptr) {
        return nullptr;
    }
    CMetaObjectHandlerInfo* info = getInfo(key);
    if (info != nullptr) {
        info->SetHandlerModule(module);
    }
    return info;
}

// Null for id 0 and for ids not given out. The table keeps the reference, so the caller must not
// close the handle.
void* CHandlerLoader::GetModuleLibrary(HandlerModule module) {
    ModuleTable& table = Modules();
    std::lock_guard<std::recursive_mutex> lock(table.mutex);
    const LoadedModule* entry = table.Get(module);
    return entry != nullptr ? entry->library : nullptr;
}

std::string CHandlerLoader::GetModulePath(HandlerModule module) {
    ModuleTable& table = Modules();
    std::lock_guard<std::recursive_mutex> lock(table.mutex);
    const LoadedModule* entry = table.Get(module);
    return entry != nullptr ? entry->path : std::string();
}

// The lock is already released when dlsym runs. That works because recorded libraries are not
// unloaded, so the handle stays valid.
void* CHandlerLoader::FindExport(HandlerModule module, const char* name) {
    void* library = GetModuleLibrary(module);
    if (library == nullptr || name == nullptr) {
        return nullptr;
    }
    return dlsym(library, name);
}

int32_t CHandlerLoader::GetModuleCount() {
    ModuleTable& table = Modules();
    std::lock_guard<std::recursive_mutex> lock(table.mutex);
    // Also the highest id in use, since ids count up from 1 without gaps.
    return static_cast<int32_t>(table.modules.size());
}

// ---- Resolving a key ----

namespace {

// Plug-ins first, then the built-in registration of the same key.
template <class Result, class Create>
Result* ResolveHandler(const char* key, Result* (*loadPlugin)(const char*), Create create) {
    // A null from the loader does not tell why it failed, so the built-in table is tried in any
    // case. A null key passes through both searches and ends as null.
    if (Result* result = loadPlugin(key)) {
        return result;
    }
    // A copy of the record, so the creator runs without the table's lock.
    CStaticRegistrationInfo record;
    if (!FindStaticHandler(key, &record)) {
        return nullptr;
    }
    // A record may lack this creator; the result is then null instead of a call through a null
    // pointer.
    Result* result = record.*create ? (record.*create)(key) : nullptr;
    // Built-in handlers get the environment after creation, plug-ins before it, so a built-in
    // creator cannot count on this call having been made for its own request. It is made even when
    // nothing was created.
    if (record.m_setEnvironment != nullptr) {
        record.m_setEnvironment(GetHandlerEnvironment());
    }
    return result;
}

}  // namespace

// Differs from ResolveHandlerInfo only in the loader function and the record's creator, so both
// kinds of request follow the same search order.
CMetaObjectHandler* ResolveHandlerObject(const char* key) {
    return ResolveHandler(key, &CHandlerLoader::CreateHandlerObject,
                          &CStaticRegistrationInfo::m_createHandler);
}

CMetaObjectHandlerInfo* ResolveHandlerInfo(const char* key) {
    return ResolveHandler(key, &CHandlerLoader::CreateHandlerInfo,
                          &CStaticRegistrationInfo::m_createInfo);
}

}  // namespace MetaObj
