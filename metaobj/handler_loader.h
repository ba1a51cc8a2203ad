#pragma once
// Where handlers come from: the built-in registration table (handlers compiled into the program,
// such as the class-file handler) and the plug-ins listed in handlers.ini, shared libraries that
// are loaded on the first request for their key and stay loaded until the process ends. Also the
// process-wide environment block that every handler receives, and the export protocol of a
// plug-in.
//
// Thread-safety: the registration table and the environment block are guarded by one process-wide
// mutex. Loading runs on the caller's thread (the studio's user-interface thread); the loader's
// module table has a lock of its own so that module ids can be looked up from any thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "metaobj/handler.h"
#include "metaobj/security.h"
#include "metaobj/wide_string.h"

class ConfigFile;

namespace MetaObj {

// The interface version every plug-in must report.
constexpr uint32_t kHandlerInterfaceVersion = 0x10000;
// The per-user key whose string values are the object search paths.
inline constexpr const char kObjectPathKey[] =
    "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\Configuration\\ObjectPath";
// The registry key under which plug-ins keep their settings.
inline constexpr const char kObjectHandlersSettingsKey[] =
    "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\ObjectHandlers";
// The server path of a handler built into the program.
inline constexpr const char kInternalServerPath[] = "[Internal]";
// The handler list file in the configuration directory, and its directory stanza.
inline constexpr const char kHandlersFileName[] = "handlers.ini";
inline constexpr const char kHandlersStanza[] = "Handlers";
// At most this many built-in registrations.
constexpr int32_t kMaxStaticHandlers = 5;

// Copies a text into a fixed character field, cut to fit with its terminator. Null gives "".
void CopyField(char* field, size_t fieldSize, const char* text);
template <size_t N>
void CopyField(char (&field)[N], const char* text) {
    CopyField(field, N, text);
}

// One further key of a handler stanza.
class CMetaObjectHandlerAttribute {
public:
    CMetaObjectHandlerAttribute(const char* handlerKey, const char* key, const char* value);
    CMetaObjectHandlerAttribute(const CMetaObjectHandlerAttribute&) = default;
    CMetaObjectHandlerAttribute& operator=(const CMetaObjectHandlerAttribute&) = default;
    virtual ~CMetaObjectHandlerAttribute();

    std::string m_key;
    std::string m_value;
    std::string m_handlerKey;
};

using CHandlerAttributeList = std::vector<CMetaObjectHandlerAttribute*>;

// One enumerated handler. The texts are NUL-terminated fixed fields; longer texts are cut.
class CMetaObjectHandlerEnumInfo {
public:
    CMetaObjectHandlerEnumInfo();
    // Deep copy (the attributes included).
    CMetaObjectHandlerEnumInfo(const CMetaObjectHandlerEnumInfo& other);
    CMetaObjectHandlerEnumInfo& operator=(const CMetaObjectHandlerEnumInfo& other);
    virtual ~CMetaObjectHandlerEnumInfo();

    // Empty texts, no scanning, no attributes.
    void Clear();
    // Takes ownership.
    void AddAttribute(CMetaObjectHandlerAttribute* attribute);

    char m_displayName[50];
    char m_key[10];
    char m_description[100];
    char m_serverPath[1024];
    uint8_t m_supportsScanning;
    CHandlerAttributeList m_attributes;  // owned

private:
    void DeleteAttributes();
};

class CMetaObjectEnvironment;

// The functions of a built-in handler.
using CreateHandlerFunction = CMetaObjectHandler* (*)(const char* shortName);
using CreateHandlerInfoFunction = CMetaObjectHandlerInfo* (*)(const char* shortName);
using HandlerVersionFunction = uint32_t (*)();
using SetHandlerEnvironmentFunction = void (*)(CMetaObjectEnvironment* environment);

// The registration record of a built-in handler; copied into the table.
class CStaticRegistrationInfo {
public:
    CStaticRegistrationInfo();
    CStaticRegistrationInfo(const CStaticRegistrationInfo&) = default;
    CStaticRegistrationInfo& operator=(const CStaticRegistrationInfo&) = default;
    virtual ~CStaticRegistrationInfo();

    char m_key[10];
    char m_displayName[50];
    char m_description[100];
    CreateHandlerFunction m_createHandler = nullptr;
    CreateHandlerInfoFunction m_createInfo = nullptr;
    HandlerVersionFunction m_version = nullptr;                // never called by the loader
    SetHandlerEnvironmentFunction m_setEnvironment = nullptr;  // may be null
    uint8_t m_supportsScanning = 0;
};

// The environment block handed to every handler by pointer: the object search paths, the
// attributes of all handlers from handlers.ini, the studio's instance handle, the registry key
// under which plug-ins keep their settings, and the security callback (null allows every object).
// Not thread-safe by itself; the process-wide block is changed under the table mutex.
class CMetaObjectEnvironment {
public:
    CMetaObjectEnvironment() = default;
    // Copies the lists, texts and values.
    CMetaObjectEnvironment(const CMetaObjectEnvironment& other);
    CMetaObjectEnvironment& operator=(const CMetaObjectEnvironment& other);
    virtual ~CMetaObjectEnvironment();

    // Appends an object path; nothing for null.
    void AddObjectPath(const char* path);
    // Appends every non-empty string value of the key "ObjectPath" below the per-user
    // configuration key (HKEY_CURRENT_USER), in the registry's order; the number appended.
    int32_t AddRegistryObjectPaths();
    // Appends a new (handler key, key, value) attribute.
    void AddAttribute(const char* handlerKey, const char* key, const char* value);
    // The value of the first attribute of that name and handler key (both ignoring ASCII case),
    // or null.
    const char* FindAttribute(const char* handlerKey, const char* key) const;
    // Empties both lists.
    void ClearLists();

    std::vector<std::string> m_objectPaths;
    CHandlerAttributeList m_attributes;  // owned
    uintptr_t m_instance = 0;
    CWideString m_settingsKey;
    CWideString m_secondText;
    ObjectSecurityCallback m_securityCallback = nullptr;

private:
    void DeleteAttributes();
};

// The built-in registration table (at most kMaxStaticHandlers records).
// Copies the record in; false for null or when the table is full.
bool RegisterStaticHandler(const CStaticRegistrationInfo* info);
// Copies out the first record whose key equals the key byte for byte; false when none matches or
// out is null.
bool FindStaticHandler(const char* key, CStaticRegistrationInfo* out);
// The number of records and the n-th record (false past the end).
int32_t GetStaticHandlerCount();
bool GetStaticHandler(int32_t n, CStaticRegistrationInfo* out);
// Empties the table. The program never does; tests start from an empty table with it.
void ResetStaticHandlerTable();

// Replaces the process-wide block by a copy of the given one and appends the attributes of every
// enumerated handler (built-ins included) to it. False for null.
bool SetHandlerEnvironment(const CMetaObjectEnvironment* environment);
// The process-wide block; its address never changes, so plug-ins may keep the pointer.
CMetaObjectEnvironment* GetHandlerEnvironment();

// The server path of the first enumerated handler whose key equals the key ignoring ASCII case,
// cut to size bytes with its terminator. False when none matches (or for a null or empty buffer).
bool FindHandlerServerPath(const char* key, char* buffer, size_t size);

// Walks the built-in registrations, then the handler stanzas of handlers.ini. An entry stays
// owned by the enumerator and is deleted by the next call or the destructor; a caller that keeps
// one copies it. Not thread-safe.
class CMetaObjectHandlerEnumerator {
public:
    CMetaObjectHandlerEnumerator();
    CMetaObjectHandlerEnumerator(const CMetaObjectHandlerEnumerator&) = delete;
    CMetaObjectHandlerEnumerator& operator=(const CMetaObjectHandlerEnumerator&) = delete;
    virtual ~CMetaObjectHandlerEnumerator();

    virtual CMetaObjectHandlerEnumInfo* First(bool skipBuiltIns);
    virtual CMetaObjectHandlerEnumInfo* Next();
    // handlers.ini is present in the configuration directory.
    virtual bool ConfigFileExists();
    virtual const char* GetConfigFileName();

private:
    CMetaObjectHandlerEnumInfo* StartConfigFile();
    CMetaObjectHandlerEnumInfo* ReadEntry(int32_t index);
    void DeleteCurrent();

    std::unique_ptr<ConfigFile> m_config;
    CMetaObjectHandlerEnumInfo* m_current = nullptr;
    int32_t m_builtInIndex = -1;
    int32_t m_entryIndex = 0;
};

// What the host's Java virtual machine offers the loader. The Java host installs one at start-up;
// without it there is never a machine, and plug-ins get no SetJavaVM call.
class CJavaVMHost {
public:
    virtual ~CJavaVMHost();
    // Starts the machine unless it runs; on failure there stays none.
    virtual void StartJavaVM() = 0;
    // The machine (a JavaVM*), or null.
    virtual void* GetJavaVM() = 0;
    // The host's table of the threads' Java environments (a JavaThreadEnvSet*).
    virtual void* GetJavaThreadEnvSet() = 0;
};
// Not owned; null removes it.
void SetJavaVMHost(CJavaVMHost* host);
CJavaVMHost* GetJavaVMHost();

// Called with 1 when a handler request begins (the studio shows the arrow cursor) and with 0 on
// every way out (the previous cursor comes back). Null by default.
using LoaderCursorHook = void (*)(int32_t entering);
void SetLoaderCursorHook(LoaderCursorHook hook);

// Loads plug-ins by handler key and talks to their exports. Module ids are never reused and a
// recorded module is never unloaded: handler objects of it may be alive anywhere in the program.
class CHandlerLoader {
public:
    // The module of the key's plug-in: the one already loaded from that path, or a newly loaded
    // one whose "GetHandlerVersion" (when exported) answers kHandlerInterfaceVersion. 0 when the
    // key has no server path or the module cannot be loaded or has the wrong version.
    static HandlerModule LoadHandlerModule(const char* key);
    // A new handler object from the key's plug-in, its module set; null on any failure.
    static CMetaObjectHandler* CreateHandlerObject(const char* key);
    // The information object of the key's plug-in, its module set; null on any failure.
    static CMetaObjectHandlerInfo* CreateHandlerInfo(const char* key);

    // The shared-library handle of a module id, or null.
    static void* GetModuleLibrary(HandlerModule module);
    // The path a module was loaded from; empty for an unknown id.
    static std::string GetModulePath(HandlerModule module);
    // An export of a module, or null.
    static void* FindExport(HandlerModule module, const char* name);
    // The number of modules recorded so far.
    static int32_t GetModuleCount();
};

// A key resolved to a handler: the plug-in first, then the built-in registration of the key
// (create function, then its set-environment function with the process-wide block). Null when
// neither serves the key.
CMetaObjectHandler* ResolveHandlerObject(const char* key);
CMetaObjectHandlerInfo* ResolveHandlerInfo(const char* key);

}  // namespace MetaObj

// The exports of a handler plug-in, each looked up by name and called only when present.
extern "C" {
using GetHandlerVersionExport = uint32_t (*)();
// The result is ignored.
using SetEnvironmentExport = int32_t (*)(MetaObj::CMetaObjectEnvironment* environment);
// Each returns what it stored; the result is ignored.
using SetJavaVMExport = void* (*)(void* javaVM);
using SetJavaThreadEnvSetExport = void* (*)(void* threadEnvSet);
// Nonzero on success; the argument is always 0.
using InitHandlerExport = int32_t (*)(uint32_t reserved);
using GetHandlerObjectExport = MetaObj::CMetaObjectHandler* (*)(const char* key);
using GetHandlerInfoExport = MetaObj::CMetaObjectHandlerInfo* (*)(const char* key);
}
