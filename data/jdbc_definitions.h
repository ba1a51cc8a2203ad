#pragma once
// The per-user list of JDBC data-source definitions, "jdbc.ini": for each data-source name the
// Java driver class, the connection URL and the driver properties. The studio reads and edits it
// through JDBCCache; the Java side of the JDBC data source opens connections by the same file.
//
// File format (XML, ISO-8859-1, tab indentation, CR LF line ends):
//   <?xml version="1.0" encoding="ISO-8859-1" ?>
//   <!DOCTYPE JDBCINI SYSTEM "jdbcini.dtd" >
//   <JDBCINI Version="0x00010000">
//     <DataSources>
//       <DataSource ID="name"> <DSN/> <DriverClass/> <URL/>
//         <Properties> <Property ID="name"> <Name/> <Value/> </Property>... </Properties>
//       </DataSource>...
//
// Objects are used by one thread at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/text.h"

namespace dom {
class Document;
class Element;
}  // namespace dom

// Exceptions of JDBCCache::Load (thrown as int16_t).
constexpr int16_t kJDBCFileReadError = -1;  // the file cannot be opened or read
constexpr int16_t kJDBCFileBadFormat = -5;  // no root element, or a Version other than 0x10000
constexpr int16_t kJDBCFileNotXml = -510;   // the text does not parse
// The only version of the format.
constexpr uint32_t kJDBCFileVersion = 0x10000;

// The path of jdbc.ini: the per-user configuration folder (CORVANE_HOME when set).
std::string JDBCDefinitionsPath();

// One JDBC data-source definition. The three texts are public: the studio's dialogs read and
// set them directly.
class JDBCObject {
public:
    JDBCObject() = default;
    JDBCObject(const JDBCObject&) = default;
    JDBCObject& operator=(const JDBCObject&) = default;
    virtual ~JDBCObject();

    void AddProperty(const CText& name, const CText& value);
    void ClearProperties();
    uint32_t GetPropertyCount() const { return static_cast<uint32_t>(properties_.size()); }
    // False (outputs untouched) when index is not below the count.
    bool GetProperty(uint32_t index, CText* name, CText* value) const;
    // Appends "name:value" per property, ";" between them; out is not cleared first.
    void FormatProperties(CText* out) const;
    // Replaces every property by those of the text form: items separated by ";", each split at
    // its first ":". An item before the last ";" without ":" becomes a pair whose name and value
    // are the whole item; a last item without ":" is dropped.
    void SetPropertiesFromText(const CText& text);

    CText name;         // also the name the JDBC data source is opened with
    CText driverClass;  // fully qualified Java class of the driver
    CText url;

private:
    std::vector<std::pair<CText, CText>> properties_;
};

// The definitions of one jdbc.ini, in list order.
class JDBCCache {
public:
    JDBCCache();
    JDBCCache(const JDBCCache&) = delete;
    JDBCCache& operator=(const JDBCCache&) = delete;
    virtual ~JDBCCache();

    // The first definition whose name equals the text exactly (case matters), or null.
    JDBCObject* FindByName(const CText& name) const;
    // Appends; the cache owns the definition from then on. Null is ignored.
    void AddDefinition(JDBCObject* definition);
    // Deletes the first definition with exactly that name; false when none has it.
    bool RemoveByName(const CText& name);
    void ClearDefinitions();
    // By name ignoring ASCII case; equal names keep their order.
    void SortByName();
    uint32_t GetCount() const { return static_cast<uint32_t>(definitions_.size()); }
    // Null when index is not below the count.
    JDBCObject* GetAt(uint32_t index) const;

    void SetFilePath(const CText& path) { filePath.AssignText(path); }

    // Writes every definition to filePath; false on any failure (the list is unchanged). The
    // file is replaced whole or not at all.
    bool Save();
    // Appends the file's definitions to the list (it is not cleared first) and answers true.
    // Throws int16_t: kJDBCFileReadError, kJDBCFileNotXml or kJDBCFileBadFormat; definitions
    // read before the failure stay in the list.
    bool Load();

    // The full path of the file; set by the owner before Save or Load.
    CText filePath;

private:
    void WriteDefinition(dom::Element* parent, const JDBCObject& definition);

    std::vector<std::unique_ptr<JDBCObject>> definitions_;
    // The document of the last save.
    std::unique_ptr<dom::Document> document_;
    dom::Element* rootElement_ = nullptr;
};
