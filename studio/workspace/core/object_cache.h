#pragma once
// The object cache: what a handler said about an object (its information page, its methods and
// their parameters), kept in memory under the object's identity text and saved in one tagged
// record file per object in the cache folder, whose name and slot the cache index keeps.
//
// Entry file, top level (no end marker: the record ends with the file):
//   "uoid" identity, "uonm" name, "uonc" caption, "uods" description (wide strings),
//   "iomc" method count, a "*mls" record per method, "uogr" group key,
//   "voii" a 32-bit length, then a 16-bit length and the object information's flat bytes.
// "voii" is always written last; its value only when the information could be flattened.
// Method record: "vmrt" return type, "imty" kind, "imid" identifier (a wide string under an
// "i" tag), "umnm" name, "umnc" caption, "umhe" further text, "impa" count, a "*pls" record per
// parameter. Parameter record: "ipdr" direction, "vpdt" type, "ipin" index, "upnm" name,
// "upnc" caption, "ipop" optional, "ipva" variant. The 8-bit text forms ("sonm", ...) are read
// too. The "v" tags carry no length of their own, so readers must know them.
//
// A file cut short anywhere gives no entry rather than a partial one: every value must be whole,
// every nested record must reach its end marker and the top level must reach "voii".
//
// GUI thread only; the index takes its own lock.

#include "metaobj/handler.h"
#include "metaobj/type_desc.h"
#include "metaobj/wide_string.h"
#include "platform/core/afx_collections.h"
#include "platform/core/afx_object.h"
#include "platform/core/afx_string.h"
#include "platform/win32/win_defs.h"

class CCacheManager;
class CProjectItem;
class CTagFile;

class CObjectCacheParam : public CObject {
public:
    CObjectCacheParam() = default;
    CObjectCacheParam(LONG index, const CString& name, const MetaObj::CTypeDesc& type,
                      LONG direction);
    ~CObjectCacheParam() override = default;

    void Write(CTagFile& file) const;
    // FALSE when the record is cut short (fields read so far stay).
    BOOL Read(CTagFile& file);

    CString m_strName;
    CString m_strCaption;
    LONG m_nIndex = -1;
    MetaObj::CTypeDesc m_type;
    LONG m_nDirection = 0;  // 0 in, 1 out, 2 in-out
    BYTE m_bOptional = 0;
    BYTE m_bVariant = 0;
};

class CObjectCacheMethod : public CObject {
public:
    CObjectCacheMethod();
    CObjectCacheMethod(const CWideString& identifier, const CString& name, DWORD kind,
                       const MetaObj::CTypeDesc& returnType);
    ~CObjectCacheMethod() override;
    CObjectCacheMethod(const CObjectCacheMethod&) = delete;
    CObjectCacheMethod& operator=(const CObjectCacheMethod&) = delete;

    void DeleteParams();
    void Write(CTagFile& file) const;
    BOOL Read(CTagFile& file);

    CString m_strName;
    CString m_strCaption;
    CList<CObjectCacheParam*, CObjectCacheParam*> m_params;
    MetaObj::CTypeDesc m_returnType;
    DWORD m_dwKind = 0;
    CWideString m_methodId;
    CString m_strHelp;
};

class CObjectCacheEntry : public CObject {
public:
    CObjectCacheEntry();
    CObjectCacheEntry(const CString& key, const CString& name);
    ~CObjectCacheEntry() override;
    CObjectCacheEntry(const CObjectCacheEntry&) = delete;
    CObjectCacheEntry& operator=(const CObjectCacheEntry&) = delete;

    // Deletes the methods, empties the texts and the object information, forgets the icons.
    void Clear();
    void Write(CTagFile& file) const;
    // FALSE for a record cut short; the caller throws such an entry away.
    BOOL Read(CTagFile& file);

    CString m_strKey;
    CString m_strName;
    CString m_strCaption;
    CString m_strDescription;
    CList<CObjectCacheMethod*, CObjectCacheMethod*> m_methods;
    HICON m_hLargeIcon = nullptr;  // borrowed from the project item
    HICON m_hSmallIcon = nullptr;
    CString m_strGroupKey;
    MetaObj::CObjectInfo m_objectInfo;
};

class CObjectCache : public CObject {
public:
    CObjectCache();
    ~CObjectCache() override;
    CObjectCache(const CObjectCache&) = delete;
    CObjectCache& operator=(const CObjectCache&) = delete;

    // The index that names the entry files; null keeps everything in memory only.
    void SetIndex(CCacheManager* index) { m_pIndex = index; }
    CCacheManager* GetIndex() const { return m_pIndex; }

    // The entry held under key; else, with loadFromDisk, the one read from the file the index
    // names; else an entry of the same base identity.
    CObjectCacheEntry* GetEntry(const CString& key, BOOL loadFromDisk);
    // The first held entry whose key is key but for the "DevPath" attribute (case counts).
    CObjectCacheEntry* FindEquivalentEntry(const CString& key) const;
    // By the identity of an object item or the group key of a folder; null for other items.
    CObjectCacheEntry* GetEntryForItem(const CProjectItem* item, BOOL loadFromDisk);
    // Stores entry as the item's description in memory, in the index and in its file; an entry
    // held before under the same key is deleted. A null entry forgets the description
    // everywhere (index slot and file included). FALSE when the index refused the slot (the
    // entry then lives in memory only) or, for a null entry, when there was no key.
    BOOL UpdateEntry(const CProjectItem* item, CObjectCacheEntry* entry);
    // Writes the caption into the index slot and the entry into its file. FALSE without an
    // index or when the file cannot be written; TRUE (nothing written) for a key without slot.
    BOOL SaveEntry(const CProjectItem* item, const CObjectCacheEntry* entry);
    void DeleteAll();

    // Whether entry is held under key itself (not merely an equivalent one).
    BOOL HoldsEntry(const CString& key, const CObjectCacheEntry* entry) const;
    // The key of an item: identity of an object, key of a folder, empty otherwise.
    static CString KeyOf(const CProjectItem* item);

private:
    CMapStringToPtr m_entries;
    CCacheManager* m_pIndex = nullptr;
};
