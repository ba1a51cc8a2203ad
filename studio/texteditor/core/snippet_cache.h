#pragma once
// The records of the snippet library and the XML file that holds one library.
//
// A library file is a "Cache" document: folders ("SnippetFolder") holding snippets ("Snippet")
// and further folders, each element's fields in fixed child elements. SnippetCache reads a file
// into a flat list of records in file order (every folder before its contents, each record
// pointing at its folder) and writes such a list back. A snippet may carry the description of
// the meta tag it inserts (SnippetTag with its SnippetAttr values), which the attribute view
// shows before insertion.
//
// The loaders report failure by exception: a 16-bit file status (uint16_t) when the file cannot
// be read, or an ErrorCode (kSnippetNotXml, kSnippetBadFile).
//
// Thread-safety: none; the records and caches live on the user-interface thread.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/text.h"

namespace dom {
class Document;
class Element;
class Node;
}  // namespace dom

class CView;

// The codes the loaders throw besides a file status.
using ErrorCode = int32_t;
// The text does not parse as XML.
constexpr ErrorCode kSnippetNotXml = -510;
// No root element, or a Version other than 1.
constexpr ErrorCode kSnippetBadFile = -5;

// Library kinds of the records: the user's own library, the builders' library; any other kind
// is read-only in the tree.
constexpr int32_t kSnippetKindUser = 0;
constexpr int32_t kSnippetKindBuilders = 3;

class SnippetFolder;

// A folder or a snippet.
class SnippetObject {
public:
    SnippetObject() = default;
    SnippetObject(const SnippetObject&) = default;
    SnippetObject& operator=(const SnippetObject&) = default;
    virtual void SetName(std::string name) { name_ = std::move(name); }
    virtual const char* GetName() const { return name_.c_str(); }
    virtual ~SnippetObject() = default;

    bool isFolder = false;
    // The folder holding this record; null at the top of the file. Not owned.
    SnippetFolder* parent = nullptr;
    int32_t type = 5;

protected:
    std::string name_;
};

class SnippetFolder : public SnippetObject {
public:
    SnippetFolder() { isFolder = true; }
};

// One possible-values attribute of a snippet's meta tag.
class SnippetAttr {
public:
    SnippetAttr() = default;
    SnippetAttr(const SnippetAttr&) = default;
    SnippetAttr& operator=(const SnippetAttr&) = default;
    virtual ~SnippetAttr() = default;

    const std::string& GetName() const { return name; }
    const std::string& GetDefault() const { return defaultValue; }
    // The values joined by "|", with a blank first (see SnippetCache::ReadAttribute).
    const std::string& GetValues() const { return values; }

    std::string name;
    bool quote = true;
    std::string defaultValue;
    bool placeholder = false;
    std::string values;
    bool optional = false;
};

// The meta tag a snippet inserts.
class SnippetTag {
public:
    SnippetTag() = default;
    SnippetTag(const SnippetTag&) = delete;
    SnippetTag& operator=(const SnippetTag&) = delete;
    virtual ~SnippetTag();

    std::string GetName() const { return name; }
    std::string GetDescription() const { return description; }
    // Takes ownership.
    void AddAttribute(SnippetAttr* attribute);
    // Copies name and description and appends a copy of each of the other tag's attributes.
    void Assign(const SnippetTag& other);
    bool IsEmpty() const { return name.empty() && description.empty() && attributes.empty(); }

    std::string name;
    std::string description;
    std::vector<SnippetAttr*> attributes;
};

// One snippet.
class SnippetRecord : public SnippetObject {
public:
    SnippetRecord() = default;
    SnippetRecord(const SnippetRecord&) = delete;
    SnippetRecord& operator=(const SnippetRecord&) = delete;

    CText GetText() const { return text; }
    void SetText(const CText& value) { text = value; }

    CText text;
    int32_t id = 0;
    SnippetTag tag;
};

// The record the snippet tree hangs on each of its items, folders included.
class CSnippetNew : public SnippetRecord {
public:
    CSnippetNew() = default;
    // Name, text, flags, parent, kind, id and a copy of the tag; a null source leaves the
    // defaults. The display path and the editor stay empty.
    explicit CSnippetNew(const CSnippetNew* other);
    explicit CSnippetNew(const SnippetRecord* other);
    // Name, folder flag, parent and kind only.
    explicit CSnippetNew(const SnippetObject* other);

    // The text an editor saved back into the snippet.
    void SetText(const char* value) { text = value != nullptr ? value : ""; }
    using SnippetRecord::SetText;

    // The view editing this snippet's text; null when none. Not owned.
    CView* editorView = nullptr;
    // The record's path in the tree, the title of the editor opened for it.
    std::string displayPath;

private:
    void CopyRecord(const SnippetRecord& other);
};

// A library or tools file read whole and parsed, the Version of its "Cache" root checked: throws
// the file's 16-bit status, kSnippetNotXml or kSnippetBadFile.
std::unique_ptr<dom::Document> ReadCacheDocument(const char* path);

// One library file, read into or written from a flat list of records.
class SnippetCache {
public:
    SnippetCache() = default;
    SnippetCache(const SnippetCache&) = delete;
    SnippetCache& operator=(const SnippetCache&) = delete;
    virtual ~SnippetCache();

    // The file's path in the program's stored form.
    void SetPath(const CText& value) { path = value; }
    const CText& GetPath() const { return path; }

    // Appends the file's records to the list (a second load appends again); true. Throws a
    // 16-bit status, kSnippetNotXml or kSnippetBadFile; nothing is appended then.
    bool Load();
    // Writes the list as the whole file, through a temporary file renamed over it, so that a
    // failed save leaves the earlier file as it was. False when the document cannot be built
    // (also when a record's folder does not come before it in the list) or the file cannot be
    // written.
    bool Save();

    // Takes ownership.
    void AddObject(SnippetObject* object) { objects.push_back(object); }
    const std::vector<SnippetObject*>& GetObjects() const { return objects; }
    // Hands the records to the caller, who then owns them.
    std::vector<SnippetObject*> TakeObjects();

    // The library file's bytes as Save writes them; false when the document cannot be built.
    bool BuildText(std::string& out);

private:
    void NewDocument();
    void ReadFolder(const dom::Element* element, SnippetFolder* parent);
    void ReadSnippet(const dom::Element* element, SnippetFolder* parent);
    void ReadTag(const dom::Element* element, SnippetTag& tag);
    void ReadAttributes(const dom::Element* element, SnippetTag& tag);
    SnippetAttr* ReadAttribute(const dom::Element* element);
    void WriteTag(dom::Element* snippet, const SnippetTag& tag);
    void DeleteDocument();

    CText path;
    std::vector<SnippetObject*> objects;
    dom::Document* document_ = nullptr;
    std::map<const SnippetObject*, dom::Element*> elements_;
};
