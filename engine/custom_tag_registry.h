#pragma once
// The custom-tag packages of one folder: the package definition files it holds, each validated
// and normalised into package, object, tag and attribute definitions. A custom tag calls a method
// of an object (COM, JavaBean or class file) with the tag's attributes as arguments; its
// evaluation lives in custom_tags.cpp.
//
// Refused definitions are logged (while the foundation's log is on) and skipped; nothing but an
// unlistable folder stops a load. The file and package named by the warnings belong to the
// registry being loaded, so registries loaded on two threads at once never mix their messages.
//
// Not thread-safe: a registry is loaded by one thread and read afterwards; a reload (Clear and
// LoadDefinitions) must not overlap readers of the same registry. Tags and objects point into
// the registry's own arrays.

#include <cstdint>
#include <memory>

#include "engine/application_registry.h"
#include "foundation/dynamic_array.h"
#include "foundation/text.h"

class TDataFile;
namespace dom {
class Document;
class Element;
}  // namespace dom

// The corrupt-structure code of the readers.
constexpr int16_t kCustomTagCorrupt = -510;

// The file and package the warnings of a load name.
struct TCustomTagMessageContext {
    CText file;
    CText package;
};

class TPackageDef {
public:
    virtual ~TPackageDef() = default;

    CText id;
    CText author;
    CText version;
    CText copyright;
    CText description;
};

class TObjectDef {
public:
    virtual ~TObjectDef() = default;
    // Normalises type, system object, scope and the COM-only fields; warns and returns false
    // for a definition that cannot be used.
    bool Validate(const TCustomTagMessageContext& context);

    CText id;
    CText type;
    CText systemObject;
    CText name;
    CText initString;
    CText scope;
    CText user;
    CText password;
    CText varName;
    TPackageDef* package = nullptr;
    bool valid = true;
};

class TAttrDef {
public:
    virtual ~TAttrDef() = default;
    bool Validate(const CText& tagName, const TCustomTagMessageContext& context);

    CText name;
    CText required;
    CText type;
    CText defaultValue;
    CText description;
    bool valid = true;
};

class TAttrDescArray : public CObjectArray {
public:
    ~TAttrDescArray() override { DeleteAll(); }
    TAttrDef* GetAt(uint32_t index) const { return static_cast<TAttrDef*>(GetObjectAt(index)); }
    void DeleteObject(void* object) override { delete static_cast<TAttrDef*>(object); }
};

class TTagDef {
public:
    virtual ~TTagDef() = default;
    bool Validate(const TCustomTagMessageContext& context);
    // Takes ownership (deleting it when it cannot be kept); false for null or not kept.
    bool AddAttrDef(TAttrDef* attribute);

    CText name;
    CText objectId;
    CText methodType;
    CText method;
    CText encoding;
    CText description;
    TAttrDescArray attributes;
    TObjectDef* object = nullptr;
    TPackageDef* package = nullptr;
    bool valid = true;
};

class TTagDescArray : public CObjectArray {
public:
    ~TTagDescArray() override { DeleteAll(); }
    TTagDef* GetAt(uint32_t index) const { return static_cast<TTagDef*>(GetObjectAt(index)); }
    void DeleteObject(void* object) override { delete static_cast<TTagDef*>(object); }
};

class TObjectDescArray : public CObjectArray {
public:
    ~TObjectDescArray() override { DeleteAll(); }
    TObjectDef* GetAt(uint32_t index) const { return static_cast<TObjectDef*>(GetObjectAt(index)); }
    void DeleteObject(void* object) override { delete static_cast<TObjectDef*>(object); }
};

class TPackageDescArray : public CObjectArray {
public:
    ~TPackageDescArray() override { DeleteAll(); }
    TPackageDef* GetAt(uint32_t index) const {
        return static_cast<TPackageDef*>(GetObjectAt(index));
    }
    void DeleteObject(void* object) override { delete static_cast<TPackageDef*>(object); }
};

class TCustomTagRegistry : public ICustomTagPackages {
public:
    TCustomTagRegistry();
    ~TCustomTagRegistry() override;
    TCustomTagRegistry(const TCustomTagRegistry&) = delete;
    TCustomTagRegistry& operator=(const TCustomTagRegistry&) = delete;

    // Deletes every definition; the folder stays for the next load.
    void Clear();
    // Adds the definitions of every file of the folder (a stored path; null or empty: the
    // folder last loaded). 0 when a file was opened or there is nothing to load, 1 when the
    // folder cannot be listed, -6 when no file could be opened.
    int16_t LoadDefinitions(const char* folder);

    // The first tag of the name (ASCII case ignored) whose object was found; else null.
    TTagDef* FindTag(const char* name) const;
    TObjectDef* FindObjectDef(const CText& id) const;
    bool HasObjectInPackage(const CText& objectId, const CText& packageId) const;
    // The registry takes ownership (deleting what it cannot keep); false for null or not kept.
    bool AddObjectDef(TObjectDef* object);
    bool AddTagDef(TTagDef* tag);
    bool AddPackageDef(TPackageDef* package);

    // 0 after the document was parsed and read; -510 for a bad header or a document that does
    // not parse; the file's status when a read fails.
    int16_t ReadDefinitionFile(TDataFile* file);
    int16_t ReadTagPackages(dom::Document* document);
    int16_t ReadPackageDefs(dom::Element* element);
    int16_t ReadPackageDef(dom::Element* element);
    int16_t ReadObjectDef(dom::Element* element, TPackageDef* package);
    int16_t ReadTagDef(dom::Element* element, TPackageDef* package);
    int16_t ReadAttrDef(dom::Element* element, TTagDef* tag);

    bool DefinesTag(const CText& tagName) const override;

    const TObjectDescArray& GetObjects() const { return objects_; }
    const TTagDescArray& GetTags() const { return tags_; }
    const TPackageDescArray& GetPackages() const { return packages_; }
    const CText& GetFolder() const { return folder_; }
    // The file and package the warnings name; the file is set by LoadDefinitions, or by a
    // caller that reads a file itself.
    TCustomTagMessageContext& GetMessageContext() { return messages_; }

private:
    TObjectDescArray objects_;
    TTagDescArray tags_;
    TPackageDescArray packages_;
    CText folder_;
    TCustomTagMessageContext messages_;
};

// The registry of a "CUSTOMTAGSPATH" folder, loaded; the application registry's loader.
std::shared_ptr<ICustomTagPackages> LoadCustomTagPackages(const CText& folder);
