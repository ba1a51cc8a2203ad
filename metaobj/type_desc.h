#pragma once
// Type descriptions of the meta-object interface and their one-line text form, which projects,
// actions and the object cache store.

#include <cstdint>
#include <memory>
#include <vector>

#include "metaobj/wide_string.h"

namespace MetaObj {

// Kind codes of a type description (and of the value items made for them).
constexpr uint32_t kTypeVoid = 0;
constexpr uint32_t kTypeInt = 1;
constexpr uint32_t kTypeReal = 2;
constexpr uint32_t kTypeString = 3;
constexpr uint32_t kTypeChar = 4;
constexpr uint32_t kTypeBool = 5;
constexpr uint32_t kTypeDate = 6;
constexpr uint32_t kTypeCurrency = 7;
constexpr uint32_t kTypeStruct = 16;
constexpr uint32_t kTypeUnknown = 0xFFFD;
constexpr uint32_t kTypeEnum = 0xFFFE;
constexpr uint32_t kTypeObject = 0xFFFF;

// The word of a kind in the plain text form ("Int", "Object", ...); "Unknown" for codes without
// one (Struct and Enum have their own forms).
const char16_t* KindWord(uint32_t kind);

struct CEnumMember {
    CWideString name;
    int32_t value = 0;
};

// The members of an enumeration, in order.
class CEnumMemberList {
public:
    void Add(const CWideString& name, int32_t value);
    void Clear() { m_members.clear(); }
    int32_t GetCount() const { return static_cast<int32_t>(m_members.size()); }
    // Null past the end.
    const CEnumMember* GetMember(int32_t n) const;

    // "name=value" joined by ",".
    void ToText(CWideString& out) const;
    // Appends members read from the text; reading stops at a piece without "=". Returns true.
    bool FromText(const CWideString& text);

private:
    std::vector<CEnumMember> m_members;
};

struct CArrayBound {
    int32_t lower = 0;
    int32_t count = 0;
};

// The bounds of an array, one pair per dimension; the first pair's index varies fastest.
class CArrayBoundList {
public:
    // False only when out of memory.
    bool AddBound(int32_t lower, int32_t count);
    // False past the end.
    bool GetBound(int32_t n, int32_t* lower, int32_t* count) const;
    int32_t GetCount() const { return static_cast<int32_t>(m_bounds.size()); }
    void Clear() { m_bounds.clear(); }

    // "%d,%d" per pair joined by ":".
    void ToText(CWideString& out) const;
    // Appends the pairs of a bounds text (a pair without "," gives the same number twice).
    bool FromText(const CWideString& text);

private:
    std::vector<CArrayBound> m_bounds;
};

class CTypeDesc;

// The members of a structure, in order, and the structure's name.
class CStructMemberList {
public:
    CStructMemberList() = default;
    CStructMemberList(const CStructMemberList& other);
    CStructMemberList& operator=(const CStructMemberList& other);
    ~CStructMemberList();

    // Deletes the members and empties the name.
    void Clear();
    // Appends a copy of the member.
    void Add(const CTypeDesc& member);
    int32_t GetCount() const { return static_cast<int32_t>(m_members.size()); }
    // Null past the end.
    const CTypeDesc* GetMember(int32_t n) const;
    CTypeDesc* GetMutableMember(int32_t n);

    const CWideString& GetName() const { return m_name; }
    void SetName(const CWideString& name) { m_name = name; }

    // "[" name "]" then the members' texts joined by "!", a structure member wrapped in
    // "Struct(" ... ")".
    void ToText(CWideString& out) const;
    // Appends the members of a structure text and sets the name. False when a "[" has no "]" or
    // a "Struct(" member is not closed; what was read up to there stays.
    bool FromText(const CWideString& text);

private:
    std::vector<std::unique_ptr<CTypeDesc>> m_members;
    CWideString m_name;
};

// The type of a value, a parameter or a method result: kind, by-reference flag, up to three names
// given by the handler, and by kind the enumeration members, array bounds or structure members.
// Kind 0xFFFE always has an enumeration list and kind 16 a structure list when made by the
// constructors; a type with a bound list describes an array of elements of its kind.
class CTypeDesc {
public:
    CTypeDesc() = default;
    CTypeDesc(uint32_t kind, uint32_t byReference, bool isArray);
    CTypeDesc(uint32_t kind, const CWideString& typeName, const CWideString& secondName);
    // Kind from a keyword compared ignoring case ("INT", "FLOAT", "TEXT", "CHAR", "BOOL", "DATE",
    // "CURRENCY", "STRUCTURE", "ENUMERATION", "OBJECT"); any other word gives 0xFFFD.
    CTypeDesc(const CWideString& keyword, uint32_t byReference, bool isArray);
    CTypeDesc(const CTypeDesc& other);
    CTypeDesc& operator=(const CTypeDesc& other);
    virtual ~CTypeDesc();

    // Deletes the lists, empties the names, kind 0, not by reference.
    void Clear();

    uint32_t GetKind() const { return m_kind; }
    void SetKind(uint32_t kind) { m_kind = kind; }
    uint32_t GetByReference() const { return m_byReference; }
    void SetByReference(uint32_t byReference) { m_byReference = byReference; }
    const CWideString& GetTypeName() const { return m_typeName; }
    void SetTypeName(const CWideString& name) { m_typeName = name; }
    const CWideString& GetSecondName() const { return m_secondName; }
    void SetSecondName(const CWideString& name) { m_secondName = name; }
    const CWideString& GetThirdName() const { return m_thirdName; }
    void SetThirdName(const CWideString& name) { m_thirdName = name; }

    // The lists; null when the type has none.
    CEnumMemberList* GetEnumMembers() const { return m_enumMembers.get(); }
    CArrayBoundList* GetArrayBounds() const { return m_arrayBounds.get(); }
    CStructMemberList* GetStructMembers() const { return m_structMembers.get(); }
    bool IsArray() const { return m_arrayBounds != nullptr; }

    // Makes sure an enumeration list exists; the kind becomes 0xFFFE.
    CEnumMemberList& EnsureEnumeration();
    // Makes sure a structure list exists; the kind becomes 16.
    CStructMemberList& EnsureStructure();
    // Replaces the bound list by an empty one.
    CArrayBoundList& ResetArrayBounds();
    // Drops the bound list.
    void RemoveArrayBounds() { m_arrayBounds.reset(); }

    // Replaces the bound list by one read from a bounds text ("0,3:1,4"); false, leaving no list,
    // when none can be made.
    bool SetArrayBounds(const CWideString& boundsText);
    // Makes sure of an enumeration list, clears it and fills it from "name=value,...".
    bool SetEnumerationFromText(const CWideString& text);
    // Makes sure of a structure list and fills it from a structure text ("[name]m1!m2").
    bool SetStructureFromText(const CWideString& text);

    // The one-line text form: head "type name,second name%%" (then "third name%%" when there is
    // one), body "Array{...}", "Enum{...}", "Struct{...}" or the kind word with "^Byref".
    int32_t ToText(CWideString& out) const;
    // Reads the text form; names missing from the text stay unchanged. Returns 1.
    int32_t FromText(const CWideString& text);

private:
    std::unique_ptr<CEnumMemberList> m_enumMembers;
    std::unique_ptr<CArrayBoundList> m_arrayBounds;
    std::unique_ptr<CStructMemberList> m_structMembers;
    uint32_t m_kind = kTypeVoid;
    uint32_t m_byReference = 0;
    CWideString m_typeName;
    CWideString m_secondName;
    CWideString m_thirdName;
};

}  // namespace MetaObj
