#pragma once
// Ini-style configuration files: stanzas ("[name]" lines) of key=value lines, one of them the
// directory stanza whose keys name the other stanzas. Used for handlers.ini and the engine's
// server configuration.
//
// Syntax: a stanza's key list ends at an empty line, a comment line (first non-blank character
// ';') or the end of the file; blanks belong to keys (except leading ones) and values; a
// backslash escapes r, n and backslash. Names compare ignoring ASCII case. On disk lines end
// with CR LF; CR LF and a bare LF are both read as a line end.
//
// Thread-safety: a ConfigFile's lock guards Clear, GetFirstEntry and GetNextEntry; every other
// operation is used by one thread at a time. Stanza, AttributeList and Attribute are not
// thread-safe.

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/lists.h"
#include "foundation/threads.h"

// One key=value pair. Name and value are each either a text or missing (null).
class Attribute {
public:
    Attribute() = default;
    // Null arguments leave the name or value missing.
    Attribute(const char* name, const char* value);
    Attribute(const Attribute& other) = default;
    Attribute& operator=(const Attribute& other) = default;
    virtual ~Attribute() = default;

    // True when the name equals `name` ignoring ASCII case (false for a missing name).
    bool NameIs(const char* name) const;
    // Null when missing.
    const char* GetName() const { return m_hasName ? m_name.c_str() : nullptr; }
    const char* GetValuePointer() const { return m_hasValue ? m_value.c_str() : nullptr; }
    // Copies at most `size` characters of the value and a NUL.
    // Requires: `buffer` holds size + 1 bytes.
    void GetValue(char* buffer, size_t size) const;
    // A null value stores an empty one.
    void SetValue(const char* value);

    // Byte order of the names (case counts); a missing name sorts first.
    bool operator<(const Attribute& other) const;

private:
    std::string m_name;
    std::string m_value;
    bool m_hasName = false;
    bool m_hasValue = false;
};

// The key=value pairs of a stanza in file order; a name may repeat. Names compare ignoring case.
class AttributeList {
public:
    AttributeList() = default;
    AttributeList(const AttributeList& other) = default;
    AttributeList& operator=(const AttributeList& other) = default;
    virtual ~AttributeList() = default;

    // Appends a pair.
    void Add(const char* name, const char* value);
    // Sets the value of the first pair of that name, or appends one.
    void Set(const char* name, const char* value);
    // Appends a copy only when no pair has that name; true when it did.
    bool AddIfAbsent(const Attribute& attribute);
    // The first value of that name, or null.
    const char* GetValuePointer(const char* name) const;
    // The value of the n-th pair of that name, counted from 1, or null.
    const char* GetNthValue(const char* name, int32_t n) const;
    int32_t CountName(const char* name) const;
    // The index-th pair (from 0), or null past the end.
    Attribute* GetAt(int32_t index);
    const Attribute* GetAt(int32_t index) const;
    const char* GetValueAt(int32_t index) const;
    // The first pair of that name, or null.
    Attribute* Find(const char* name);
    const Attribute* Find(const char* name) const;
    bool Contains(const char* name) const { return Find(name) != nullptr; }
    // Each pair of `other` sets the value of a present name or is appended.
    void Merge(const AttributeList& other);

    int32_t Count() const { return static_cast<int32_t>(m_list.Count()); }
    const Lists<Attribute>& GetList() const { return m_list; }

private:
    Lists<Attribute> m_list;
};

// A named list of attributes.
class Stanza {
public:
    Stanza(const char* name, const AttributeList& list);
    Stanza(const Stanza&) = delete;
    Stanza& operator=(const Stanza&) = delete;
    virtual ~Stanza() = default;

    virtual bool HasKey(const char* name) const;
    // Copies at most `size` characters of the key's first value and a NUL; an empty string when
    // the key is absent. Requires: `buffer` holds size + 1 bytes.
    virtual void GetValue(const char* name, char* buffer, size_t size) const;
    // The value of the n-th key of that name, counted from 1, or null.
    virtual const char* GetNthValue(const char* name, int32_t n) const;
    // The first value of that key, or null.
    virtual const char* GetValuePointer(const char* name) const;
    virtual int32_t CountKey(const char* name) const;
    // Replaces name and attributes.
    virtual void Create(const char* name, const AttributeList& list);

    const char* GetName() const { return m_name.c_str(); }
    AttributeList& GetAttributes() { return m_attributes; }
    const AttributeList& GetAttributes() const { return m_attributes; }

private:
    AttributeList m_attributes;
    std::string m_name;
};

// An ini-style configuration file held in memory. The file name may be stored in Windows form
// (backslash separators); it is converted where the file is touched, and a drive-letter path
// counts as a missing file.
class ConfigFile {
public:
    ConfigFile(const char* fileName, const char* directoryStanzaName);
    ConfigFile(const ConfigFile&) = delete;
    ConfigFile& operator=(const ConfigFile&) = delete;
    virtual ~ConfigFile();

    // A new stanza with a copy of the list; subclasses may make their own kind.
    virtual Stanza* CreateStanza(const char* name, const AttributeList& list);

    // Adds the file's stanzas to those held (callers read a fresh object). False, with a
    // "CONFIG" log line, when the file is missing, empty, unreadable or malformed; stanzas read
    // before an error stay.
    bool Read();
    // Writes every stanza, keys sorted by name. With `merge`, the file is read into a second
    // object first, this object is merged into it and that one is written. The file is
    // replaced through a temporary file in the same folder: on failure the old file is intact
    // and the result is false.
    bool Write(bool merge);
    // Re-reads the file, replaces or adds this object's stanza of that name there and writes
    // it; false when the file cannot be read or written.
    bool WriteStanza(const char* name);
    // Merges the other's directory stanza into this one's, then each stanza the other's
    // directory lists. Always true.
    bool Merge(ConfigFile& other);

    // The first stanza of that name (ignoring case), or null.
    Stanza* FindStanza(const char* name) const;
    // Takes ownership. With `registerIt`, a directory key of the stanza's name is added when
    // absent.
    void AddStanza(Stanza* stanza, bool registerIt);
    void EnsureDirectoryStanza();

    // Keys of the directory stanza (0 when it does not exist).
    int32_t GetEntryCount() const;
    // The index-th directory key's name; false past the end.
    bool GetEntryName(int32_t index, const char*& name) const;
    // The stanza named by the index-th directory key, or null.
    Stanza* GetEntryStanza(int32_t index) const;
    // Walk the directory keys under the lock; at the end the cursor returns to 0 and the
    // result is false.
    bool GetFirstEntry(const char*& name);
    bool GetNextEntry(const char*& name);

    // The file's modification time (32-bit seconds), 0 when it cannot be read.
    int32_t GetModifiedTime() const;
    // The time recorded by the last successful Read (0 before).
    int32_t GetReadTime() const { return m_modifiedTime; }
    // True when the last Read found no file or an empty one; false when it found a file it
    // could not read or parse (or has not read): only then does writing anew lose nothing.
    bool WasMissingOrEmpty() const {
        return m_lastRead == ReadOutcome::kMissing || m_lastRead == ReadOutcome::kEmpty;
    }
    // Deletes every stanza.
    void Clear();

    const char* GetFileName() const { return m_fileName.c_str(); }
    const char* GetDirectoryStanzaName() const { return m_directoryName.c_str(); }
    const Lists<Stanza*>& GetStanzas() const { return m_stanzas; }

private:
    // How the last Read ended; Write(merge) uses it to keep a file it could not read whole.
    enum class ReadOutcome { kNotRead, kMissing, kEmpty, kUnreadable, kMalformed, kRead };

    Stanza* DirectoryStanza() const;
    bool WriteFile() const;

    Lists<Stanza*> m_stanzas;
    TMutex m_lock;
    int32_t m_entryCursor = 0;
    std::string m_fileName;
    int32_t m_modifiedTime = 0;
    std::string m_directoryName;
    ReadOutcome m_lastRead = ReadOutcome::kNotRead;
};

// The version part of the configuration key: the studio and beanlink use "5.5", the COM
// handler plug-in "5.0".
constexpr const char* kConfigVersionStudio = "5.5";
constexpr const char* kConfigVersionComHandler = "5.0";

// Reads the value "Path" of the key SOFTWARE\Ostrander\CorvaneEditor\<version>\Configuration
// under HKEY_LOCAL_MACHINE into `buffer` (at most size - 2 bytes), appends a backslash and turns
// every '/' into a backslash: the directory in stored (Windows) form. On failure the buffer
// receives the error text (with the registry's error code), the text is logged under "ERROR" and
// the result is false.
bool GetConfigDirectory(char* buffer, uint32_t size, const char* version = kConfigVersionStudio);

// The configuration directory followed by `fileName`, in stored form (ConfigFile converts it
// where it meets the file system); false when the directory cannot be read.
bool GetConfigFilePath(const char* fileName, std::string& path,
                       const char* version = kConfigVersionStudio);
