/*
 * Converts type descriptions to a one-line text and back, and manages the enumeration members,
 * array bounds and structure members that belong to a description. The text is a head with the
 * names, a "%%" mark and a body, which is a plain kind word or a list in braces. Structures hold
 * whole descriptions as members, so writing, reading and copying recurse between a description and
 * its member list. The list readers append to what is already there; the description's setters
 * clear or replace the list before they call them.
 */
#include "metaobj/type_desc.h"

#include <new>
#include <string>
#include <string_view>

namespace MetaObj {

namespace {

using U16 = std::u16string;
using U16View = std::u16string_view;

// Writer and reader share these marks, so changing one makes text written earlier unreadable.
// Names are written without escaping, so they must not contain a mark or separator.
constexpr U16View kHeadMark = u"%%";
constexpr U16View kByrefMark = u"^Byref";
constexpr U16View kArrayOpen = u"Array{";
constexpr U16View kEnumOpen = u"Enum{";
constexpr U16View kStructOpen = u"Struct{";
constexpr U16View kNestedOpen = u"Struct(";
constexpr U16View kNestedClose = u"})";

// A null word belongs to a kind that is written as a body in braces, a null keyword to one that
// cannot be chosen by keyword. Arrays have no row, because an array is a description with bounds
// and not a kind.
struct KindEntry {
    uint32_t kind;
    const char16_t* word;
    const char16_t* keyword;
};

constexpr KindEntry kKinds[] = {
    {kTypeVoid, u"Void", nullptr},        {kTypeInt, u"Int", u"INT"},
    {kTypeReal, u"Real", u"FLOAT"},       {kTypeString, u"String", u"TEXT"},
    {kTypeChar, u"Char", u"CHAR"},        {kTypeBool, u"Bool", u"BOOL"},
    {kTypeDate, u"Date", u"DATE"},        {kTypeCurrency, u"Currency", u"CURRENCY"},
    {kTypeStruct, nullptr, u"STRUCTURE"}, {kTypeUnknown, u"Unknown", nullptr},
    {kTypeEnum, nullptr, u"ENUMERATION"}, {kTypeObject, u"Object", u"OBJECT"},
};

U16View View(const CWideString& text) {
    return U16View(text.GetStringOrEmpty());
}

CWideString Wide(U16View text) {
    return CWideString(U16(text).c_str());
}

// substr stops at the end of a short text, so a text shorter than the prefix simply compares
// unequal.
bool StartsWith(U16View text, U16View prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The text between an opening word and the body's last character (its closing brace).
U16View Inner(U16View body, size_t openLength) {
    // "Enum{A=1}" has 9 characters and an opening of 5, so 9 - 5 - 1 = 3 remain: "A=1". The guard
    // keeps that subtraction from wrapping when nothing follows the opening word.
    if (body.size() <= openLength) {
        return U16View();
    }
    return body.substr(openLength, body.size() - openLength - 1);
}

int32_t ToInt(U16View text) {
    return WideToInt32(U16(text).c_str());
}

void AppendInt(U16& out, int32_t value) {
    out += View(WideFromInt32(value));
}

// Where a nested "Struct(" member that begins at start ends: the index of its closing ")", or
// npos. Nested members open with "Struct(" and every one closes with "})" (its text ends with a
// body's closing brace), so counting both finds the matching end at any depth.
size_t NestedEnd(U16View text, size_t start) {
    // The depth starts at 1 for the opening at start. In "Struct(,%%Struct{[],%%Int})" with start
    // 0 the scan begins at 7, passes "Struct{" because its bracket differs, meets "})" at 25 and
    // returns 26.
    size_t depth = 1;
    size_t i = start + kNestedOpen.size();
    while (i < text.size()) {
        if (StartsWith(text.substr(i), kNestedOpen)) {
            ++depth;
            i += kNestedOpen.size();
        } else if (StartsWith(text.substr(i), kNestedClose)) {
            if (--depth == 0) {
                return i + 1;
            }
            i += kNestedClose.size();
        } else {
            ++i;
        }
    }
    return U16View::npos;
}

}  // namespace

// Enumerations and structures have no word and so give "Unknown" too; ToText deals with them
// before it asks for a word.
const char16_t* KindWord(uint32_t kind) {
    for (const KindEntry& entry : kKinds) {
        if (entry.kind == kind && entry.word != nullptr) {
            return entry.word;
        }
    }
    return u"Unknown";
}

// ---- CEnumMemberList

void CEnumMemberList::Add(const CWideString& name, int32_t value) {
    m_members.push_back(CEnumMember{name, value});
}

// The pointer leads into the list itself, so use it only while the list is unchanged.
const CEnumMember* CEnumMemberList::GetMember(int32_t n) const {
    if (n < 0 || n >= GetCount()) {
        return nullptr;
    }
    return &m_members[static_cast<size_t>(n)];
}

void CEnumMemberList::ToText(CWideString& out) const {
    U16 text;
    for (size_t i = 0; i < m_members.size(); ++i) {
        if (i > 0) {
            text += u',';
        }
        text += View(m_members[i].name);
        text += u'=';
        AppendInt(text, m_members[i].value);
    }
    out = Wide(text);
}

// Reading stops at the first piece without "=", keeps what came before and still returns true:
// "A=1,B,C=3" gives only A.
bool CEnumMemberList::FromText(const CWideString& text) {
    U16View rest = View(text);
    while (!rest.empty()) {
        const size_t comma = rest.find(u',');
        const U16View piece = rest.substr(0, comma);
        const size_t equals = piece.find(u'=');
        if (equals == U16View::npos) {
            break;
        }
        Add(Wide(piece.substr(0, equals)), ToInt(piece.substr(equals + 1)));
        if (comma == U16View::npos) {
            break;
        }
        rest = rest.substr(comma + 1);
    }
    return true;
}

// ---- CArrayBoundList

bool CArrayBoundList::AddBound(int32_t lower, int32_t count) {
    // An allocation failure becomes false, which FromText passes up to SetArrayBounds, where the
    // partly read list is dropped.
    try {
        m_bounds.push_back(CArrayBound{lower, count});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Either output may be null, and a bad index writes neither.
bool CArrayBoundList::GetBound(int32_t n, int32_t* lower, int32_t* count) const {
    if (n < 0 || n >= GetCount()) {
        return false;
    }
    const CArrayBound& bound = m_bounds[static_cast<size_t>(n)];
    if (lower != nullptr) {
        *lower = bound.lower;
    }
    if (count != nullptr) {
        *count = bound.count;
    }
    return true;
}

void CArrayBoundList::ToText(CWideString& out) const {
    U16 text;
    for (size_t i = 0; i < m_bounds.size(); ++i) {
        if (i > 0) {
            text += u':';
        }
        AppendInt(text, m_bounds[i].lower);
        text += u',';
        AppendInt(text, m_bounds[i].count);
    }
    out = Wide(text);
}

// "0,10:1,5" gives lower 0 with count 10, then lower 1 with count 5. Empty pairs are skipped.
bool CArrayBoundList::FromText(const CWideString& text) {
    U16View rest = View(text);
    while (!rest.empty()) {
        const size_t colon = rest.find(u':');
        const U16View pair = rest.substr(0, colon);
        if (!pair.empty()) {
            const size_t comma = pair.find(u',');
            // A pair without "," stands for the same number twice; no writer makes one.
            const int32_t lower = ToInt(pair.substr(0, comma));
            const int32_t count = comma == U16View::npos ? lower : ToInt(pair.substr(comma + 1));
            if (!AddBound(lower, count)) {
                return false;
            }
        }
        if (colon == U16View::npos) {
            break;
        }
        rest = rest.substr(colon + 1);
    }
    return true;
}

// ---- CStructMemberList

CStructMemberList::CStructMemberList(const CStructMemberList& other) : m_name(other.m_name) {
    // Add copies the member, and that copy duplicates its own member list in turn, so nested
    // structures are copied to their full depth and share nothing.
    for (const auto& member : other.m_members) {
        Add(*member);
    }
}

CStructMemberList& CStructMemberList::operator=(const CStructMemberList& other) {
    if (this != &other) {
        // Copying first means that a failed allocation here leaves the target as it was. After the
        // swap the copy holds the old members until the block ends, so other is still valid for
        // the name even if it is a list nested inside them.
        CStructMemberList copy(other);
        m_members.swap(copy.m_members);
        m_name = other.m_name;
    }
    return *this;
}

CStructMemberList::~CStructMemberList() = default;

void CStructMemberList::Clear() {
    m_members.clear();
    m_name.Assign(nullptr);
}

// Each member has its own allocation, so a pointer from GetMember stays good while more members
// are added.
void CStructMemberList::Add(const CTypeDesc& member) {
    m_members.push_back(std::make_unique<CTypeDesc>(member));
}

const CTypeDesc* CStructMemberList::GetMember(int32_t n) const {
    if (n < 0 || n >= GetCount()) {
        return nullptr;
    }
    return m_members[static_cast<size_t>(n)].get();
}

CTypeDesc* CStructMemberList::GetMutableMember(int32_t n) {
    if (n < 0 || n >= GetCount()) {
        return nullptr;
    }
    return m_members[static_cast<size_t>(n)].get();
}

// A structure P with an Int and a String member, both without names, becomes
// "[P],%%Int!,%%String".
void CStructMemberList::ToText(CWideString& out) const {
    U16 text = u"[";
    text += View(m_name);
    text += u']';
    for (size_t i = 0; i < m_members.size(); ++i) {
        if (i > 0) {
            text += u'!';
        }
        CWideString memberText;
        m_members[i]->ToText(memberText);
        // A nested structure can contain "!" separators of its own; the wrapping lets the reader
        // tell them from those of this level.
        if (m_members[i]->GetKind() == kTypeStruct) {
            text += kNestedOpen;
            text += View(memberText);
            text += u')';
        } else {
            text += View(memberText);
        }
    }
    out = Wide(text);
}

// False means a "[" without "]" or a nested member that is not closed; members read before that
// stay in the list. Without a leading "[" the name is left as it was.
bool CStructMemberList::FromText(const CWideString& source) {
    const U16View text = View(source);
    size_t pos = 0;
    if (StartsWith(text, u"[")) {
        const size_t close = text.find(u']');
        if (close == U16View::npos) {
            return false;
        }
        m_name = Wide(text.substr(1, close - 1));
        pos = close + 1;
    }
    while (pos < text.size()) {
        if (StartsWith(text.substr(pos), kNestedOpen)) {
            const size_t end = NestedEnd(text, pos);
            if (end == U16View::npos) {
                return false;
            }
            // For "Struct(,%%Struct{[],%%Int})" at position 0 the inner text runs from 7 up to 26,
            // which gives the 19 characters ",%%Struct{[],%%Int}".
            const size_t innerStart = pos + kNestedOpen.size();
            // Starts as a structure because an "Array{" body sets no kind; a member that is an
            // array of structures would otherwise lose it.
            CTypeDesc member(kTypeStruct, 0, false);
            member.FromText(Wide(text.substr(innerStart, end - innerStart)));
            Add(member);
            pos = end + 1;
            // Whatever stands between the ")" and the next separator belongs to no member.
            const size_t bang = text.find(u'!', pos);
            pos = bang == U16View::npos ? text.size() : bang + 1;
            continue;
        }
        // A "!" at the very end adds no member, but two in a row produce one of kind kTypeUnknown
        // from the empty piece.
        const size_t bang = text.find(u'!', pos);
        const size_t end = bang == U16View::npos ? text.size() : bang;
        CTypeDesc member;
        member.FromText(Wide(text.substr(pos, end - pos)));
        Add(member);
        // After the last member end equals the text size, so pos moves past it and the loop ends.
        pos = end + 1;
    }
    return true;
}

// ---- CTypeDesc

CTypeDesc::CTypeDesc(uint32_t kind, uint32_t byReference, bool isArray)
    : m_kind(kind), m_byReference(byReference) {
    if (kind == kTypeEnum) {
        m_enumMembers = std::make_unique<CEnumMemberList>();
    } else if (kind == kTypeStruct) {
        m_structMembers = std::make_unique<CStructMemberList>();
    }
    if (isArray) {
        m_arrayBounds = std::make_unique<CArrayBoundList>();
    }
}

CTypeDesc::CTypeDesc(uint32_t kind, const CWideString& typeName, const CWideString& secondName)
    : CTypeDesc(kind, 0, false) {
    m_typeName = typeName;
    m_secondName = secondName;
}

namespace {

// Rows without a keyword are passed over; an empty or unlisted keyword gives kTypeUnknown.
uint32_t KindFromKeyword(const CWideString& keyword) {
    for (const KindEntry& entry : kKinds) {
        if (entry.keyword != nullptr && !keyword.IsEmpty() &&
            keyword.CompareNoCase(entry.keyword) == 0) {
            return entry.kind;
        }
    }
    return kTypeUnknown;
}

}  // namespace

CTypeDesc::CTypeDesc(const CWideString& keyword, uint32_t byReference, bool isArray)
    : CTypeDesc(KindFromKeyword(keyword), byReference, isArray) {}

CTypeDesc::CTypeDesc(const CTypeDesc& other) {
    *this = other;
}

CTypeDesc& CTypeDesc::operator=(const CTypeDesc& other) {
    if (this == &other) {
        return *this;
    }
    // Needed because a list that other lacks is not assigned below and would otherwise survive
    // from the old value.
    Clear();
    m_kind = other.m_kind;
    m_byReference = other.m_byReference;
    m_typeName = other.m_typeName;
    m_secondName = other.m_secondName;
    m_thirdName = other.m_thirdName;
    if (other.m_enumMembers) {
        m_enumMembers = std::make_unique<CEnumMemberList>(*other.m_enumMembers);
    }
    if (other.m_arrayBounds) {
        m_arrayBounds = std::make_unique<CArrayBoundList>(*other.m_arrayBounds);
    }
    if (other.m_structMembers) {
        m_structMembers = std::make_unique<CStructMemberList>(*other.m_structMembers);
    }
    return *this;
}

CTypeDesc::~CTypeDesc() {
    Clear();
}

void CTypeDesc::Clear() {
    m_enumMembers.reset();
    m_arrayBounds.reset();
    m_structMembers.reset();
    m_typeName.Assign(nullptr);
    m_secondName.Assign(nullptr);
    m_thirdName.Assign(nullptr);
    m_kind = kTypeVoid;
    m_byReference = 0;
}

// Members already present are kept. Bounds are left alone as well, and while they exist ToText
// still writes an array.
CEnumMemberList& CTypeDesc::EnsureEnumeration() {
    if (!m_enumMembers) {
        m_enumMembers = std::make_unique<CEnumMemberList>();
    }
    m_kind = kTypeEnum;
    return *m_enumMembers;
}

CStructMemberList& CTypeDesc::EnsureStructure() {
    if (!m_structMembers) {
        m_structMembers = std::make_unique<CStructMemberList>();
    }
    m_kind = kTypeStruct;
    return *m_structMembers;
}

// Even an empty list makes this an array, whose body is then written as "Array{}".
CArrayBoundList& CTypeDesc::ResetArrayBounds() {
    m_arrayBounds = std::make_unique<CArrayBoundList>();
    return *m_arrayBounds;
}

bool CTypeDesc::SetArrayBounds(const CWideString& boundsText) {
    // The old bounds go first and the new ones are attached only when fully read, so a failure
    // leaves no bounds rather than some of them.
    m_arrayBounds.reset();
    try {
        auto bounds = std::make_unique<CArrayBoundList>();
        if (!bounds->FromText(boundsText)) {
            return false;
        }
        m_arrayBounds = std::move(bounds);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool CTypeDesc::SetEnumerationFromText(const CWideString& text) {
    CEnumMemberList& members = EnsureEnumeration();
    members.Clear();
    return members.FromText(text);
}

bool CTypeDesc::SetStructureFromText(const CWideString& text) {
    CStructMemberList& members = EnsureStructure();
    // Reading replaces what the list held, so a text read twice does not double its members.
    members.Clear();
    return members.FromText(text);
}

// An Int passed by reference with the names A, B and C becomes "A,B%%C%%Int^Byref"; without names
// it is ",%%Int^Byref". The comma is written even then, while an empty third name leaves out its
// mark as well.
int32_t CTypeDesc::ToText(CWideString& out) const {
    U16 text(View(m_typeName));
    text += u',';
    text += View(m_secondName);
    text += kHeadMark;
    if (!m_thirdName.IsEmpty()) {
        text += View(m_thirdName);
        text += kHeadMark;
    }
    CWideString part;
    // Bounds win over the kind. This form carries neither the kind nor the by-reference flag, and
    // reading it back leaves both as they were.
    if (m_arrayBounds) {
        m_arrayBounds->ToText(part);
        text += kArrayOpen;
        text += View(part);
        text += u'}';
    } else if (m_kind == kTypeEnum) {
        if (m_enumMembers) {
            m_enumMembers->ToText(part);
        }
        text += kEnumOpen;
        text += View(part);
        text += u'}';
    } else if (m_kind == kTypeStruct) {
        if (m_structMembers) {
            m_structMembers->ToText(part);
        } else {
            // Stands for an empty name and no members, the same text that an empty list writes.
            part = CWideString(u"[]");
        }
        text += kStructOpen;
        text += View(part);
        text += u'}';
    } else {
        text += KindWord(m_kind);
        if (m_byReference == 1) {
            text += kByrefMark;
        }
    }
    out = Wide(text);
    return 1;
}

// The result is 1 whatever the text holds, so failures of the list readers are not reported.
// Nothing is cleared first: names the text leaves out keep their values, and the structure reader
// therefore uses a new description for each member.
int32_t CTypeDesc::FromText(const CWideString& source) {
    const U16View text = View(source);
    U16View body = text;
    const size_t mark = text.find(kHeadMark);
    if (mark != U16View::npos) {
        const U16View head = text.substr(0, mark);
        const size_t comma = head.find(u',');
        if (comma == U16View::npos) {
            m_typeName = Wide(head);
        } else {
            m_typeName = Wide(head.substr(0, comma));
            m_secondName = Wide(head.substr(comma + 1));
        }
        body = text.substr(mark + kHeadMark.size());
        // A structure body holds the "%%" of its members; only text before a body is a third
        // name.
        const bool bodyFollows = StartsWith(body, kArrayOpen) || StartsWith(body, kEnumOpen) ||
                                 StartsWith(body, kStructOpen);
        // In "P,%%Struct{[],%%Int}" the second mark lies inside the body, and without the test
        // "Struct{[]," would be taken as the third name. In "A,B%%C%%Int" no body follows, so C is
        // the third name and "Int" remains.
        const size_t second = body.find(kHeadMark);
        if (!bodyFollows && second != U16View::npos) {
            m_thirdName = Wide(body.substr(0, second));
            body = body.substr(second + kHeadMark.size());
        }
    }

    if (StartsWith(body, kArrayOpen)) {
        SetArrayBounds(Wide(Inner(body, kArrayOpen.size())));
        return 1;
    }
    if (StartsWith(body, kEnumOpen)) {
        SetEnumerationFromText(Wide(Inner(body, kEnumOpen.size())));
        return 1;
    }
    if (StartsWith(body, kStructOpen)) {
        SetStructureFromText(Wide(Inner(body, kStructOpen.size())));
        return 1;
    }
    // In "Int^Byref" the mark is found at 3, which leaves "Int" for the lookup below.
    const size_t byref = body.find(kByrefMark);
    if (byref != U16View::npos) {
        m_byReference = 1;
        body = body.substr(0, byref);
    } else {
        m_byReference = 0;
    }
    // Stays in force unless the body equals one of the words exactly, including case.
    m_kind = kTypeUnknown;
    for (const KindEntry& entry : kKinds) {
        if (entry.word != nullptr && body == entry.word) {
            m_kind = entry.kind;
            break;
        }
    }
    return 1;
}

}  // namespace MetaObj
