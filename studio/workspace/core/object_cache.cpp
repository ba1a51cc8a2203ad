/*
 * Keeps descriptions of project objects and folders in memory, with their methods and parameters,
 * and stores each one as a tagged file whose path the index supplies. A lookup tries the map, then
 * the file, then a held entry whose identity differs only in its development path. An update puts
 * the entry in the map first, then registers it with the index and writes its file. Entry, method
 * and parameter records nest in the file, and each level reads its own tags in a loop, so the
 * writers and readers must stay in step. The map owns its entries, which own their methods, which
 * own their parameters.
 */
#include "studio/workspace/core/object_cache.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "metaobj/identity.h"
#include "platform/core/afx_exception.h"
#include "platform/core/afx_file.h"
#include "studio/workspace/core/object_cache_index.h"
#include "studio/workspace/core/project_item.h"
#include "studio/workspace/core/tag_file.h"

namespace {

// These names are the file format: renaming one sends the values in existing files to the default
// branch of the readers, which steps over them. The constants ending in 8 are read but never
// written, so that files holding 8-bit text still load, as with "sonm" beside "uonm".
constexpr DWORD kEntryId = TagFromName("uoid");
constexpr DWORD kEntryName = TagFromName("uonm");
constexpr DWORD kEntryCaption = TagFromName("uonc");
constexpr DWORD kEntryDescription = TagFromName("uods");
constexpr DWORD kEntryMethodCount = TagFromName("iomc");
constexpr DWORD kEntryMethod = TagFromName("*mls");
constexpr DWORD kEntryGroup = TagFromName("uogr");
constexpr DWORD kEntryObjectInfo = TagFromName("voii");
constexpr DWORD kEntryId8 = TagFromName("soid");
constexpr DWORD kEntryName8 = TagFromName("sonm");
constexpr DWORD kEntryCaption8 = TagFromName("sonc");
constexpr DWORD kEntryDescription8 = TagFromName("sods");
constexpr DWORD kEntryGroup8 = TagFromName("sogr");

constexpr DWORD kMethodReturnType = TagFromName("vmrt");
constexpr DWORD kMethodKind = TagFromName("imty");
constexpr DWORD kMethodId = TagFromName("imid");
constexpr DWORD kMethodName = TagFromName("umnm");
constexpr DWORD kMethodCaption = TagFromName("umnc");
constexpr DWORD kMethodHelp = TagFromName("umhe");
constexpr DWORD kMethodParamCount = TagFromName("impa");
constexpr DWORD kMethodParam = TagFromName("*pls");
constexpr DWORD kMethodName8 = TagFromName("smnm");
constexpr DWORD kMethodCaption8 = TagFromName("smnc");
constexpr DWORD kMethodHelp8 = TagFromName("smhe");

constexpr DWORD kParamDirection = TagFromName("ipdr");
constexpr DWORD kParamType = TagFromName("vpdt");
constexpr DWORD kParamIndex = TagFromName("ipin");
constexpr DWORD kParamName = TagFromName("upnm");
constexpr DWORD kParamCaption = TagFromName("upnc");
constexpr DWORD kParamOptional = TagFromName("ipop");
constexpr DWORD kParamVariant = TagFromName("ipva");
constexpr DWORD kParamName8 = TagFromName("spnm");
constexpr DWORD kParamCaption8 = TagFromName("spnc");

// For these two kinds a type description carries an extra member-list field. WriteTypeDesc and
// ReadTypeDesc must test the same kinds, or the reader takes the following fields from the wrong
// place.
constexpr DWORD kKindEnumeration = 0xFFFE;
constexpr DWORD kKindStructure = 16;
// A 16-bit length can name no larger block.
constexpr ULONGLONG kMaxBlock = 0xFFFF;

// The tag is written for empty and null text too, with an empty string as its value, so a tag
// never stands without one.
void WriteText(CTagFile& file, DWORD tag, const char* text) {
    const CWideString wide(text != nullptr ? text : "");
    file.WriteTag(tag);
    file.WriteWideString(wide.GetStringOrEmpty());
}

// The tag's type letter tells the wide form from the 8-bit one.
BOOL ReadText(CTagFile& file, DWORD tag, CString* out) {
    return file.ReadString(out, CTagFile::TypeOf(tag) == 'u');
}

// Flags are bytes in memory but 32-bit numbers in the file. Any non-zero number becomes 1, and a
// failed read leaves the flag as it was.
BOOL ReadFlag(CTagFile& file, BYTE* flag) {
    LONG value = 0;
    if (!file.ReadLong(&value))
        return FALSE;
    *flag = value != 0 ? 1 : 0;
    return TRUE;
}

// ReadTag gives FALSE both at the end marker and at the end of the file; only the marker
// consumes four whole bytes.
BOOL StoppedAtEndMarker(const CTagFile& file, ULONGLONG before) {
    // For example, a marker at position 100 moves the file to 104 and the record is whole; two
    // stray bytes at the end of the file move it only to 102, so the record counts as cut short.
    return file.GetPosition() - before == 4;
}

// The parts carry no tags and are told apart by position alone, so ReadTypeDesc must take them in
// exactly this order. A plain type without bounds or names is five numbers: kind, by-reference, 0
// for the bounds and 0 for each of the two names.
void WriteTypeDesc(CTagFile& file, const MetaObj::CTypeDesc& type) {
    file.WriteLong(LONG(type.GetKind()));
    file.WriteLong(LONG(type.GetByReference()));
    const MetaObj::CArrayBoundList* bounds = type.GetArrayBounds();
    file.WriteLong(bounds != nullptr ? 1 : 0);
    CWideString text;
    if (bounds != nullptr) {
        // Bounds have two flags: the one above says that the type has a bounds list, this one that
        // its text follows. ReadTypeDesc takes the second through ReadOptionalText, so dropping it
        // would shift all that comes after.
        file.WriteLong(1);
        bounds->ToText(text);
        file.WriteWideString(text.GetStringOrEmpty());
    }
    if (type.GetKind() == kKindEnumeration) {
        const MetaObj::CEnumMemberList* members = type.GetEnumMembers();
        file.WriteLong(members != nullptr ? 1 : 0);
        if (members != nullptr) {
            members->ToText(text);
            file.WriteWideString(text.GetStringOrEmpty());
        }
    }
    if (type.GetKind() == kKindStructure) {
        const MetaObj::CStructMemberList* members = type.GetStructMembers();
        file.WriteLong(members != nullptr ? 1 : 0);
        if (members != nullptr) {
            members->ToText(text);
            file.WriteWideString(text.GetStringOrEmpty());
        }
    }
    // Unlike the lists above, the two names are stored as 8-bit text, which is why the reader
    // passes FALSE for wide when it fetches them.
    for (const CWideString* name : {&type.GetTypeName(), &type.GetSecondName()}) {
        const BOOL present = !name->IsEmpty() && name->GetLength() > 0;
        file.WriteLong(present ? 1 : 0);
        if (present)
            file.WriteString(name->GetNarrow());
    }
}

// A present flag and, when set, a wide text.
BOOL ReadOptionalText(CTagFile& file, BOOL wide, BOOL* present, CString* text) {
    LONG flag = 0;
    if (!file.ReadLong(&flag))
        return FALSE;
    *present = flag != 0;
    // With the flag at 0 nothing more is read and text keeps its earlier content. Callers reuse
    // one string for several fields, so they must look at present before using it.
    return !*present || file.ReadString(text, wide);
}

// Builds the type in a local object and assigns it at the very end, so a failed read leaves the
// caller's type unchanged.
BOOL ReadTypeDesc(CTagFile& file, MetaObj::CTypeDesc* out) {
    LONG kind = 0;
    LONG byReference = 0;
    LONG hasBounds = 0;
    if (!file.ReadLong(&kind) || !file.ReadLong(&byReference) || !file.ReadLong(&hasBounds))
        return FALSE;
    MetaObj::CTypeDesc type;
    type.SetKind(DWORD(kind));
    type.SetByReference(DWORD(byReference));
    BOOL present = FALSE;
    CString text;
    if (hasBounds != 0) {
        if (!ReadOptionalText(file, TRUE, &present, &text))
            return FALSE;
        // The list is reset even when no text follows, so that a type stored with a bounds list
        // but without its text still goes through the array setup.
        MetaObj::CArrayBoundList& bounds = type.ResetArrayBounds();
        if (present)
            bounds.FromText(CWideString(text.GetString()));
    }
    if (DWORD(kind) == kKindEnumeration) {
        if (!ReadOptionalText(file, TRUE, &present, &text))
            return FALSE;
        if (present)
            type.SetEnumerationFromText(CWideString(text.GetString()));
    }
    if (DWORD(kind) == kKindStructure) {
        if (!ReadOptionalText(file, TRUE, &present, &text))
            return FALSE;
        if (present)
            type.SetStructureFromText(CWideString(text.GetString()));
    }
    if (!ReadOptionalText(file, FALSE, &present, &text))
        return FALSE;
    if (present)
        type.SetTypeName(CWideString(text.GetString()));
    if (!ReadOptionalText(file, FALSE, &present, &text))
        return FALSE;
    if (present)
        type.SetSecondName(CWideString(text.GetString()));
    // Setting the lists may have adjusted the kind; the stored one stands.
    type.SetKind(DWORD(kind));
    *out = type;
    return TRUE;
}

// The value behind "voii": a 32-bit length n, then a 16-bit length and the flat bytes. The
// buffer never exceeds n, a 16-bit length or what the file still holds, whatever n claims.
BOOL ReadObjectInfo(CTagFile& file, MetaObj::CObjectInfo* info) {
    LONG declared = 0;
    if (!file.ReadLong(&declared))
        return FALSE;
    if (declared == 0)
        return TRUE;
    // Counted after the 32-bit length, so it still includes the two bytes of the 16-bit length;
    // these are taken off again before the block is compared with it.
    const ULONGLONG left = file.GetBytesLeft();
    if (left < 2)
        return FALSE;
    // A block that runs past the end is a file cut short, not merely a block too large for n.
    const ULONGLONG position = file.GetPosition();
    // Peeks at the 16-bit length, low byte first, and then seeks back, because ReadBytes reads
    // that length itself. Bytes 0x2C 0x01 give 0x2C + 0x100 = 300.
    BYTE lengthBytes[2] = {};
    if (file.Read(lengthBytes, 2) != 2)
        return FALSE;
    file.Seek(LONGLONG(position), CFile::begin);
    const UINT blockLength = UINT(lengthBytes[0]) | UINT(lengthBytes[1]) << 8;
    if (blockLength > left - 2)
        return FALSE;
    // With a declared size of 300 and 302 bytes left, the capacity is 300. A negative declared
    // size turns into a huge unsigned one and is held down by the other two limits. It is at least
    // 1 here, since zero and fewer than two remaining bytes have returned already.
    const UINT capacity = UINT(std::min({ULONGLONG(DWORD(declared)), kMaxBlock, left}));
    std::vector<BYTE> buffer(capacity);
    UINT length = 0;
    if (!file.ReadBytes(buffer.data(), capacity, &length)) {
        // Larger than the declared size: stepped over, the information stays empty.
        info->Reset();
        return TRUE;
    }
    // Bytes that arrive whole but do not rebuild an object only empty the information. The read
    // still succeeds, so the entry's texts and methods are kept.
    if (!info->ReadFlat(buffer.data(), length))
        info->Reset();
    return TRUE;
}

// The identity without its development path. The other attributes stay: they tell objects of
// one handler object apart (the classes of one class file differ only in "Class").
CString EquivalenceKey(const CString& key) {
    // A key that does not parse as an identity is compared as it stands, so it matches only an
    // identical key.
    CObjectIdentity identity(static_cast<const char*>(key));
    if (!identity.IsValid())
        return key;
    identity.RemoveAttribute("DevPath");
    return CString(identity.GetFullText().c_str());
}

}  // namespace

// ---- Parameters -------------------------------------------------------------------------------

CObjectCacheParam::CObjectCacheParam(LONG index, const CString& name,
                                     const MetaObj::CTypeDesc& type, LONG direction)
    : m_strName(name), m_strCaption(name), m_nIndex(index), m_type(type), m_nDirection(direction) {}

void CObjectCacheParam::Write(CTagFile& file) const {
    // This value opens the parameter inside its method's record. CObjectCacheMethod::Read takes it
    // with ReadTag and then calls the parameter's Read, which therefore starts at the first field.
    file.WriteLong(LONG(kMethodParam));
    file.WriteTag(kParamDirection);
    file.WriteLong(m_nDirection);
    file.WriteTag(kParamType);
    WriteTypeDesc(file, m_type);
    file.WriteTag(kParamIndex);
    file.WriteLong(m_nIndex);
    WriteText(file, kParamName, m_strName);
    WriteText(file, kParamCaption, m_strCaption);
    file.WriteTag(kParamOptional);
    file.WriteLong(m_bOptional != 0 ? 1 : 0);
    file.WriteTag(kParamVariant);
    file.WriteLong(m_bVariant != 0 ? 1 : 0);
    // The marker ends the parameter's own loop, so that the next tag is read by the method again.
    // Without it the parameter would go on into the tags of the method.
    file.WriteEnd();
}

// Fields may come in any order, and one that is absent keeps its present value. A failure can
// leave some fields already changed; the method's reader then discards the whole parameter.
BOOL CObjectCacheParam::Read(CTagFile& file) {
    for (;;) {
        const ULONGLONG before = file.GetPosition();
        DWORD tag = 0;
        if (!file.ReadTag(&tag))
            return StoppedAtEndMarker(file, before);
        BOOL ok = TRUE;
        switch (tag) {
            case kParamDirection:
                ok = file.ReadLong(&m_nDirection);
                break;
            case kParamType:
                ok = ReadTypeDesc(file, &m_type);
                break;
            case kParamIndex:
                ok = file.ReadLong(&m_nIndex);
                break;
            case kParamName:
            case kParamName8:
                ok = ReadText(file, tag, &m_strName);
                break;
            case kParamCaption:
            case kParamCaption8:
                ok = ReadText(file, tag, &m_strCaption);
                break;
            case kParamOptional:
                ok = ReadFlag(file, &m_bOptional);
                break;
            case kParamVariant:
                ok = ReadFlag(file, &m_bVariant);
                break;
            default:
                // An unknown tag is stepped over rather than refused, so files with additional
                // fields stay readable as long as SkipValue can pass their values.
                ok = file.SkipValue(tag);
                break;
        }
        if (!ok)
            return FALSE;
    }
}

// ---- Methods ----------------------------------------------------------------------------------

CObjectCacheMethod::CObjectCacheMethod() : m_params(10) {}

CObjectCacheMethod::CObjectCacheMethod(const CWideString& identifier, const CString& name,
                                       DWORD kind, const MetaObj::CTypeDesc& returnType)
    : m_strName(name),
      m_strCaption(name),
      m_params(10),
      m_returnType(returnType),
      m_dwKind(kind),
      m_methodId(identifier) {}

CObjectCacheMethod::~CObjectCacheMethod() {
    DeleteParams();
}

// The list holds plain pointers and would not free the parameters itself. Each is taken off the
// list as it is deleted, so none can be reached afterwards.
void CObjectCacheMethod::DeleteParams() {
    while (!m_params.IsEmpty())
        delete m_params.RemoveHead();
}

// Opens with the method's tag and closes with an end marker, as a parameter does, because several
// methods follow one another inside an entry.
void CObjectCacheMethod::Write(CTagFile& file) const {
    file.WriteLong(LONG(kEntryMethod));
    file.WriteTag(kMethodReturnType);
    WriteTypeDesc(file, m_returnType);
    file.WriteTag(kMethodKind);
    file.WriteLong(LONG(m_dwKind));
    file.WriteTag(kMethodId);
    file.WriteWideString(m_methodId.GetStringOrEmpty());
    WriteText(file, kMethodName, m_strName);
    WriteText(file, kMethodCaption, m_strCaption);
    WriteText(file, kMethodHelp, m_strHelp);
    file.WriteTag(kMethodParamCount);
    file.WriteLong(LONG(m_params.GetCount()));
    for (POSITION pos = m_params.GetHeadPosition(); pos != nullptr;)
        m_params.GetNext(pos)->Write(file);
    file.WriteEnd();
}

// Parameters are appended to those already in the list, so this expects a newly made method, which
// is what CObjectCacheEntry::Read gives it.
BOOL CObjectCacheMethod::Read(CTagFile& file) {
    for (;;) {
        const ULONGLONG before = file.GetPosition();
        DWORD tag = 0;
        if (!file.ReadTag(&tag))
            return StoppedAtEndMarker(file, before);
        BOOL ok = TRUE;
        LONG value = 0;
        CString text;
        switch (tag) {
            case kMethodReturnType:
                ok = ReadTypeDesc(file, &m_returnType);
                break;
            case kMethodKind:
                ok = file.ReadLong(&value);
                if (ok)
                    m_dwKind = DWORD(value);
                break;
            case kMethodId:
                ok = file.ReadString(&text, TRUE);
                if (ok)
                    m_methodId = CWideString(text.GetString());
                break;
            case kMethodName:
            case kMethodName8:
                ok = ReadText(file, tag, &m_strName);
                break;
            case kMethodCaption:
            case kMethodCaption8:
                ok = ReadText(file, tag, &m_strCaption);
                break;
            case kMethodHelp:
            case kMethodHelp8:
                ok = ReadText(file, tag, &m_strHelp);
                break;
            case kMethodParamCount:
                // Read only to get past it: the list grows by the parameter records really found,
                // so a wrong count does no more than be ignored.
                ok = file.ReadLong(&value);
                break;
            case kMethodParam: {
                // Held by the smart pointer until it has been read whole. When the read fails, the
                // parameter is freed here and does not enter the list.
                auto param = std::make_unique<CObjectCacheParam>();
                ok = param->Read(file);
                if (ok)
                    m_params.AddTail(param.release());
                break;
            }
            default:
                ok = file.SkipValue(tag);
                break;
        }
        if (!ok)
            return FALSE;
    }
}

// ---- Entries ----------------------------------------------------------------------------------

CObjectCacheEntry::CObjectCacheEntry() : m_methods(10) {}

CObjectCacheEntry::CObjectCacheEntry(const CString& key, const CString& name)
    : m_strKey(key), m_strName(name), m_strCaption(name), m_methods(10) {}

CObjectCacheEntry::~CObjectCacheEntry() {
    Clear();
}

// Deletes the methods and empties the fields, but the two icon handles are only forgotten, not
// destroyed.
void CObjectCacheEntry::Clear() {
    while (!m_methods.IsEmpty())
        delete m_methods.RemoveHead();
    m_strKey.Empty();
    m_strName.Empty();
    m_strCaption.Empty();
    m_strDescription.Empty();
    m_strGroupKey.Empty();
    m_hLargeIcon = nullptr;
    m_hSmallIcon = nullptr;
    m_objectInfo.Reset();
}

// Unlike methods and parameters, an entry has neither an opening tag nor an end marker: it fills
// the file, and its last tag shows that it is whole. A new field must go before the object
// information, because Read accepts that tag with nothing behind it only at the end of the file.
void CObjectCacheEntry::Write(CTagFile& file) const {
    WriteText(file, kEntryId, m_strKey);
    WriteText(file, kEntryName, m_strName);
    WriteText(file, kEntryCaption, m_strCaption);
    WriteText(file, kEntryDescription, m_strDescription);
    file.WriteTag(kEntryMethodCount);
    file.WriteLong(LONG(m_methods.GetCount()));
    for (POSITION pos = m_methods.GetHeadPosition(); pos != nullptr;)
        m_methods.GetNext(pos)->Write(file);
    WriteText(file, kEntryGroup, m_strGroupKey);
    file.WriteTag(kEntryObjectInfo);
    // The tag is already written when the size is checked. If the block is empty or above 65535
    // bytes, the file ends with the bare tag, which Read accepts as an entry without object
    // information.
    const std::vector<uint8_t> flat = m_objectInfo.WriteFlat();
    // A block that a 16-bit length cannot carry whole is left out: cut, it would not rebuild.
    if (!flat.empty() && flat.size() <= kMaxBlock) {
        file.WriteLong(LONG(flat.size()));
        file.WriteBytes(flat.data(), UINT(flat.size()));
    }
}

BOOL CObjectCacheEntry::Read(CTagFile& file) {
    // The writer always puts "voii" last: a record that ends before it was cut short.
    BOOL complete = FALSE;
    for (;;) {
        DWORD tag = 0;
        // No marker is expected here: the end of the file is the normal way out, and the result
        // depends on whether the object information was reached before it.
        if (!file.ReadTag(&tag))
            return complete;
        BOOL ok = TRUE;
        LONG value = 0;
        switch (tag) {
            case kEntryId:
            case kEntryId8:
                ok = ReadText(file, tag, &m_strKey);
                break;
            case kEntryName:
            case kEntryName8:
                ok = ReadText(file, tag, &m_strName);
                break;
            case kEntryCaption:
            case kEntryCaption8:
                ok = ReadText(file, tag, &m_strCaption);
                break;
            case kEntryDescription:
            case kEntryDescription8:
                ok = ReadText(file, tag, &m_strDescription);
                break;
            case kEntryGroup:
            case kEntryGroup8:
                ok = ReadText(file, tag, &m_strGroupKey);
                break;
            case kEntryMethodCount:
                // As with parameters, the stored count is read and dropped; the method records
                // themselves decide how many there are.
                ok = file.ReadLong(&value);
                break;
            case kEntryMethod: {
                auto method = std::make_unique<CObjectCacheMethod>();
                ok = method->Read(file);
                if (ok)
                    m_methods.AddTail(method.release());
                break;
            }
            case kEntryObjectInfo:
                // A bare tag at the end: the information could not be flattened when written.
                if (file.GetBytesLeft() == 0)
                    return TRUE;
                ok = ReadObjectInfo(file, &m_objectInfo);
                complete = ok;
                break;
            default:
                ok = file.SkipValue(tag);
                break;
        }
        if (!ok)
            return FALSE;
    }
}

// ---- The cache --------------------------------------------------------------------------------

CObjectCache::CObjectCache() : m_entries(10) {}

CObjectCache::~CObjectCache() {
    DeleteAll();
}

// The key is the identity for an object and the folder's own key for a folder. A null item or one
// of another kind gives an empty string, which UpdateEntry refuses.
CString CObjectCache::KeyOf(const CProjectItem* item) {
    if (item == nullptr)
        return CString();
    if (item->IsObject())
        return static_cast<const CProjectItemObject*>(item)->m_strIdentity;
    if (item->IsFolder())
        return static_cast<const CProjectItemFolder*>(item)->m_strKey;
    return CString();
}

// The cache keeps ownership of the entry it returns; the pointer ends when the entry is replaced,
// removed or cleared by DeleteAll. With loadFromDisk FALSE the index is not asked, but the search
// for an equivalent entry still takes place.
CObjectCacheEntry* CObjectCache::GetEntry(const CString& key, BOOL loadFromDisk) {
    void* held = nullptr;
    if (m_entries.Lookup(key, held))
        return static_cast<CObjectCacheEntry*>(held);
    CString path;
    // Once the index knows the key, its file decides: an empty path, a failed open or a damaged
    // record gives null, and no equivalent entry is looked for.
    if (loadFromDisk && m_pIndex != nullptr && m_pIndex->GetFilePath(key, &path)) {
        auto entry = std::make_unique<CObjectCacheEntry>();
        CTagFile file;
        BOOL read = FALSE;
        if (!path.IsEmpty() && file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) {
            try {
                read = entry->Read(file);
            } catch (CException* e) {
                e->Delete();
                read = FALSE;
            }
        }
        if (!read)
            return nullptr;
        // The map takes the pointer before the smart pointer lets go of it, so an exception while
        // the map grows still frees the entry. It is stored under the key asked for, whatever key
        // the file holds.
        m_entries.SetAt(key, entry.get());
        return entry.release();
    }
    return FindEquivalentEntry(key);
}

// Goes through the whole map and parses each held key anew, so the cost grows with the number of
// entries. If several match, the first in the map's own order is returned.
CObjectCacheEntry* CObjectCache::FindEquivalentEntry(const CString& key) const {
    const CString wanted = EquivalenceKey(key);
    for (POSITION pos = m_entries.GetStartPosition(); pos != nullptr;) {
        CString heldKey;
        void* held = nullptr;
        m_entries.GetNextAssoc(pos, heldKey, held);
        if (EquivalenceKey(heldKey) == wanted)
            return static_cast<CObjectCacheEntry*>(held);
    }
    return nullptr;
}

CObjectCacheEntry* CObjectCache::GetEntryForItem(const CProjectItem* item, BOOL loadFromDisk) {
    // Items of other kinds have no key, so they are turned away before the map or the index is
    // asked.
    if (item == nullptr || (!item->IsObject() && !item->IsFolder()))
        return nullptr;
    return GetEntry(KeyOf(item), loadFromDisk);
}

// Compares pointers and does not look into entry, so a caller can ask whether a pointer kept from
// earlier is still the one held under the key.
BOOL CObjectCache::HoldsEntry(const CString& key, const CObjectCacheEntry* entry) const {
    void* held = nullptr;
    return entry != nullptr && m_entries.Lookup(key, held) && held == entry;
}

// With a null entry, removes the item's entry from the map and its slot from the index. Otherwise
// the map takes the entry over, unless the key is empty or the entry is already held under another
// key. FALSE can also come after the takeover, when there is no index or when registering or
// saving fails, so it does not by itself mean that the caller still owns the entry; HoldsEntry
// tells.
BOOL CObjectCache::UpdateEntry(const CProjectItem* item, CObjectCacheEntry* entry) {
    const CString key = KeyOf(item);
    if (key.IsEmpty())
        return FALSE;
    void* held = nullptr;
    if (entry == nullptr) {
        if (m_entries.Lookup(key, held)) {
            delete static_cast<CObjectCacheEntry*>(held);
            m_entries.RemoveKey(key);
        }
        if (m_pIndex != nullptr)
            m_pIndex->RemoveSlot(key);
        return TRUE;
    }
    if (m_entries.Lookup(key, held)) {
        // An entry changed in place comes back as the same pointer and must survive. A different
        // one replaces the old entry, and pointers to the old one are no longer valid.
        if (held != entry)
            delete static_cast<CObjectCacheEntry*>(held);
    } else {
        // The map owns each entry once: one held under another key (an equivalent identity)
        // is not taken a second time.
        for (POSITION pos = m_entries.GetStartPosition(); pos != nullptr;) {
            // This case arises when GetEntry answered with an equivalent entry and the caller
            // hands that one back under the item's own key. Held twice, it would be deleted twice
            // by DeleteAll.
            CString heldKey;
            m_entries.GetNextAssoc(pos, heldKey, held);
            if (held == entry)
                return FALSE;
        }
    }
    m_entries.SetAt(key, entry);
    if (m_pIndex == nullptr)
        return FALSE;

    MetaObj::CAddObjectInfo info;
    info.SetIdentity(key);
    info.SetObjectName(entry->m_strName);
    info.m_largeIcon = item->GetLargeIcon();
    info.m_smallIcon = item->GetIcon();
    // Taken from the identity, so SetIdentity has to come first.
    info.SetDevPath(info.m_identity.GetAttribute("DevPath").c_str());
    // The key was not empty, so the item is an object or a folder, and the cast in the other
    // branch holds. An object names the group it belongs to, while a folder is registered as its
    // own group.
    if (item->IsObject()) {
        const auto* object = static_cast<const CProjectItemObject*>(item);
        info.SetGroupName(object->m_strText4);
        info.SetGroupIdentity(object->m_strText3);
    } else {
        const auto* folder = static_cast<const CProjectItemFolder*>(item);
        info.SetGroupName(folder->m_strName);
        info.SetGroupIdentity(folder->m_strKey);
    }
    // Registration comes before saving, because SaveEntry asks the index for the slot's file path.
    if (!m_pIndex->AddObjectInfo(&info))
        return FALSE;
    return SaveEntry(item, entry);
}

BOOL CObjectCache::SaveEntry(const CProjectItem* item, const CObjectCacheEntry* entry) {
    if (m_pIndex == nullptr || entry == nullptr)
        return FALSE;
    const CString key = KeyOf(item);
    // The caption goes to the index even when no file can be written afterwards.
    m_pIndex->SetSlotCaption(key, entry->m_strCaption);
    CString path;
    m_pIndex->GetFilePath(key, &path);
    // Without a path there is nothing to write, and this counts as success; the entry then lives
    // in memory only.
    if (path.IsEmpty())
        return TRUE;
    CTagFile file;
    // Opening empties an existing file at once, so a write that fails later does not bring the
    // earlier content back. A file that stops before the object-information tag is refused by
    // CObjectCacheEntry::Read.
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive))
        return FALSE;
    try {
        entry->Write(file);
        // Closed inside the try block so that an error reported on closing also gives FALSE.
        file.Close();
    } catch (CException* e) {
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

// The map still holds the freed pointers until RemoveAll, so nothing may look entries up during
// the loop. Afterwards the cache is empty and can be filled again.
void CObjectCache::DeleteAll() {
    for (POSITION pos = m_entries.GetStartPosition(); pos != nullptr;) {
        CString key;
        void* held = nullptr;
        m_entries.GetNextAssoc(pos, key, held);
        delete static_cast<CObjectCacheEntry*>(held);
    }
    m_entries.RemoveAll();
}
