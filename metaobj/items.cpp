/*
 * Implements the typed value items, which hold a value in native form and exchange it as text.
 * CreateItemForType chooses a class from a type description; SetValueText then parses text into
 * that class's own storage and GetValueText turns it back into text. The base class keeps what
 * does not depend on the kind: names, direction, flags, the type description and a value
 * expression, which can refer to a variable and is stored apart from the value itself. Clone goes
 * through the copy constructors, so a structure duplicates its members and an object item takes
 * its own reference on the handler.
 */
#include "metaobj/items.h"

#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

#include <locale.h>
#include <stdlib.h>

#include "metaobj/array_item.h"
#include "metaobj/meta_object.h"

namespace MetaObj {

namespace {

// A prefix of "<@VARPARAM", which SetVariableReference writes. The length leaves out the
// terminating zero, so text after the mark does not affect the comparison.
constexpr char16_t kVariableMark[] = u"<@VARPA";
constexpr size_t kVariableMarkLength = 7;

// T must be the item's exact class, because the copy constructor of T decides what is copied. Each
// concrete class therefore overrides Clone and passes its own *this; only an allocation failure
// becomes null.
template <class T>
CMetaObjectItem* CloneOf(const T& item) {
    try {
        return new T(item);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

char16_t LowerAscii(char16_t ch) {
    return (ch >= u'A' && ch <= u'Z') ? static_cast<char16_t>(ch + (u'a' - u'A')) : ch;
}

// The value of key (given in lower case, with its "=") in a variable reference: quoted by the
// character after "=" when that is a quote, else running to the first blank or ">". False when
// the key is absent or its value has no end.
bool ReadReferenceValue(std::u16string_view text, std::u16string_view key, CWideString& value) {
    // Only this copy is lowered, for finding the key. Lowering keeps the length, so offsets found
    // here also fit text, from which the value is taken in its original letter case.
    std::u16string lowered(text);
    for (char16_t& ch : lowered) {
        ch = LowerAscii(ch);
    }
    const size_t at = lowered.find(key);
    if (at == std::u16string::npos) {
        return false;
    }
    size_t start = at + key.size();
    size_t end = std::u16string_view::npos;
    // With key "name=" and text <@VARPARAM NAME="city">, the key is at 11 and start is 16, a
    // quote. Start moves to 17, the closing quote is at 21, and the 4 characters between give
    // city. Empty quotes give an empty value and still count as found.
    if (start < text.size() && (text[start] == u'"' || text[start] == u'\'')) {
        const char16_t quote = text[start];
        ++start;
        end = text.find(quote, start);
    } else {
        end = text.find_first_of(u" >", start);
    }
    if (end == std::u16string_view::npos) {
        return false;
    }
    // Assign takes a zero-terminated string, which a slice of a view is not, hence the copy. The
    // value is written only here, so a failed read leaves the caller's string as it was.
    const std::u16string piece(text.substr(start, end - start));
    value.Assign(piece.c_str());
    return true;
}

// "%f" without the C library's locale: the decimal separator is always a full stop.
CWideString FormatFixed(double value) {
    char buffer[400];  // The longest "%f" of a double is 317 characters.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (result.ec != std::errc()) {
        return CWideString();
    }
    // to_chars writes no terminating zero, so the length comes from the end pointer. For 2.5 the
    // buffer holds "2.500000" and the length is 8.
    return WideFromNarrow(buffer, static_cast<size_t>(result.ptr - buffer));
}

// atof of the text in the "C" locale, whatever locale the process has set (a GUI process
// takes the user's, whose decimal separator may be a comma). Characters beyond ASCII end the
// number, as they would for atof.
double ParseReal(const char16_t* text) {
    // Created once, on the first call, and kept for the life of the process, so later calls share
    // it.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t());
    std::string narrow;
    // The text must not be null, as it is read at once. Stopping before 0x80 keeps the cast to
    // char lossless; "12" followed by a euro sign gives 12.
    for (const char16_t* p = text; *p != 0 && *p < 0x80; ++p) {
        narrow += static_cast<char>(*p);
    }
    // If the locale could not be created, atof is used, and the decimal separator then follows the
    // process locale.
    if (cLocale == locale_t()) {
        return std::atof(narrow.c_str());
    }
    return strtod_l(narrow.c_str(), nullptr, cLocale);
}

}  // namespace

// ---- CMetaObjectItem

CMetaObjectItem::~CMetaObjectItem() = default;

// Most kinds hold no native reference, so the default does nothing; CMetaObjectObject overrides
// it.
void CMetaObjectItem::DropReference() {}

const CTypeDesc& CMetaObjectItem::GetTypeDesc() const {
    return m_type;
}

// The constructors set their kind through this, and CreateItemForType replaces the whole
// description. Changing the kind here does not change the item's class or how its value is parsed.
CTypeDesc& CMetaObjectItem::GetMutableTypeDesc() {
    return m_type;
}

bool CMetaObjectItem::IsKind(uint32_t kind) const {
    return GetTypeDesc().GetKind() == kind;
}

void CMetaObjectItem::FormatValue(CWideString& out) const {
    GetValueText(out);
}

void CMetaObjectItem::ParseValue(const CWideString& text) {
    SetValueText(text);
}

void CMetaObjectItem::SetName(const CWideString& name) {
    m_name = name;
}

const CWideString& CMetaObjectItem::GetName() const {
    return m_name;
}

void CMetaObjectItem::SetValueExpression(const CWideString& expression) {
    m_valueExpression = expression;
}

const CWideString& CMetaObjectItem::GetValueExpression() const {
    return m_valueExpression;
}

void CMetaObjectItem::SetDirection(int32_t direction) {
    m_direction = direction;
}

int32_t CMetaObjectItem::GetDirection() const {
    return m_direction;
}

bool CMetaObjectItem::HasValueExpression() const {
    return !m_valueExpression.IsEmpty();
}

bool CMetaObjectItem::IsVariableReference() const {
    return m_valueExpression.CompareNoCase(kVariableMark, kVariableMarkLength) == 0;
}

bool CMetaObjectItem::IsOptional() const {
    return m_optional != 0;
}

// Like the other flag setters, stores the byte as given and returns it. The matching test treats a
// nonzero byte as true, so 2 is kept as 2 and still reads as set.
uint8_t CMetaObjectItem::SetOptional(uint8_t optional) {
    return m_optional = optional;
}

uint8_t CMetaObjectItem::SetOmitted(uint8_t omitted) {
    return m_omitted = omitted;
}

bool CMetaObjectItem::IsOmitted() const {
    return m_omitted != 0;
}

// Sets a flag beside the value without clearing it; the value text methods below do not look at
// it.
uint8_t CMetaObjectItem::SetNoValue(uint8_t noValue) {
    return m_noValue = noValue;
}

bool CMetaObjectItem::HasNoValue() const {
    return m_noValue != 0;
}

uint8_t CMetaObjectItem::GetAuxFlag() const {
    return m_auxFlag;
}

uint8_t CMetaObjectItem::SetAuxFlag(uint8_t auxFlag) {
    return m_auxFlag = auxFlag;
}

bool CMetaObjectItem::IsVariant() const {
    return m_variant != 0;
}

uint8_t CMetaObjectItem::SetVariant(uint8_t variant) {
    return m_variant = variant;
}

// The name is required and read first, so on a 0 result neither output has been changed. An
// expression with SCOPE="" does have a scope, and it replaces the caller's with an empty text.
int32_t CMetaObjectItem::GetVariableReference(CWideString& name, CWideString& scope) const {
    if (!IsVariableReference()) {
        return 0;
    }
    const std::u16string_view text(m_valueExpression.GetStringOrEmpty());
    if (!ReadReferenceValue(text, u"name=", name)) {
        return 0;
    }
    CWideString foundScope;
    if (ReadReferenceValue(text, u"scope=", foundScope)) {
        scope = foundScope;
    }
    return 1;
}

// Name "city" and scope "local" give <@VARPARAM NAME="city" SCOPE="local">, which
// GetVariableReference reads back. The text is completed in a local before the member is assigned,
// so an argument that refers to the current expression is still intact while it is read.
int32_t CMetaObjectItem::SetVariableReference(const CWideString& name, const CWideString& scope) {
    // Built in wide form, so no length limit and no character lost to the narrow code page.
    CWideString expression(u"<@VARPARAM NAME=\"");
    expression.Append(name.GetStringOrEmpty());
    expression.Append(u"\" SCOPE=\"");
    expression.Append(scope.GetStringOrEmpty());
    expression.Append(u"\">");
    m_valueExpression = expression;
    return 1;
}

void CMetaObjectItem::SetAuxText(const CWideString& text) {
    m_auxText = text;
}

const CWideString& CMetaObjectItem::GetAuxText() const {
    return m_auxText;
}

// ---- Void

CMetaObjectVoid::CMetaObjectVoid() {
    GetMutableTypeDesc() = CTypeDesc(kTypeVoid, 0, false);
}

CMetaObjectItem* CMetaObjectVoid::Clone() const {
    return CloneOf(*this);
}

void CMetaObjectVoid::GetValueText(CWideString& out) const {
    out.Assign(nullptr);
}

void CMetaObjectVoid::SetValueText(const CWideString&) {}

// ---- Int

CMetaObjectInt::CMetaObjectInt(int32_t value) : m_value(value) {
    GetMutableTypeDesc() = CTypeDesc(kTypeInt, 0, false);
    // Kept for callers of GetFormatText; GetValueText converts the number itself and does not use
    // this string.
    SetFormatText(u"%d");
}

CMetaObjectItem* CMetaObjectInt::Clone() const {
    return CloneOf(*this);
}

void CMetaObjectInt::GetValueText(CWideString& out) const {
    out = WideFromInt32(m_value);
}

void CMetaObjectInt::SetValueText(const CWideString& text) {
    m_value = WideToInt32(text.GetString());
}

// ---- Real

CMetaObjectReal::CMetaObjectReal(double value) : m_value(value) {
    GetMutableTypeDesc() = CTypeDesc(kTypeReal, 0, false);
    SetFormatText(u"%f");
}

CMetaObjectItem* CMetaObjectReal::Clone() const {
    return CloneOf(*this);
}

// Six decimals limit what survives a trip through text: 0.1234567 becomes "0.123457", and reading
// that back gives the rounded number.
void CMetaObjectReal::GetValueText(CWideString& out) const {
    out = FormatFixed(m_value);
}

void CMetaObjectReal::SetValueText(const CWideString& text) {
    // The empty case is handled first because ParseReal reads from its pointer without a null
    // test.
    m_value = text.IsEmpty() ? 0.0 : ParseReal(text.GetString());
}

// ---- String, Date, Currency

CMetaObjectString::CMetaObjectString() : CMetaObjectString(kTypeString) {}

// Lets Date and Currency share the text storage and both text methods while carrying their own
// kind.
CMetaObjectString::CMetaObjectString(uint32_t kind) {
    GetMutableTypeDesc() = CTypeDesc(kind, 0, false);
}

CMetaObjectItem* CMetaObjectString::Clone() const {
    return CloneOf(*this);
}

void CMetaObjectString::GetValueText(CWideString& out) const {
    out = m_value;
}

void CMetaObjectString::SetValueText(const CWideString& text) {
    m_value = text;
}

CMetaObjectDate::CMetaObjectDate() : CMetaObjectString(kTypeDate) {}

// Needed although the value lives in the base: the inherited Clone would build a plain
// CMetaObjectString whose description still said Date.
CMetaObjectItem* CMetaObjectDate::Clone() const {
    return CloneOf(*this);
}

CMetaObjectCurrency::CMetaObjectCurrency() : CMetaObjectString(kTypeCurrency) {}

CMetaObjectItem* CMetaObjectCurrency::Clone() const {
    return CloneOf(*this);
}

// ---- Char

CMetaObjectChar::CMetaObjectChar(char16_t value) : m_value(value) {
    GetMutableTypeDesc() = CTypeDesc(kTypeChar, 0, false);
}

CMetaObjectItem* CMetaObjectChar::Clone() const {
    return CloneOf(*this);
}

void CMetaObjectChar::GetValueText(CWideString& out) const {
    // The second element ends the string. A value of 0 therefore yields an empty text, which
    // SetValueText turns back into 0.
    const char16_t text[2] = {m_value, 0};
    out.Assign(text);
}

void CMetaObjectChar::SetValueText(const CWideString& text) {
    // Takes one UTF-16 unit, so a character stored as a surrogate pair leaves just its first half.
    m_value = text.IsEmpty() ? 0 : text.GetString()[0];
}

// ---- Bool

CMetaObjectBool::CMetaObjectBool(uint8_t value) : m_value(value) {
    GetMutableTypeDesc() = CTypeDesc(kTypeBool, 0, false);
}

CMetaObjectItem* CMetaObjectBool::Clone() const {
    return CloneOf(*this);
}

void CMetaObjectBool::GetValueText(CWideString& out) const {
    // A byte set to 2 through SetValue shows as "false", and parsing that text back stores 0.
    out.Assign(m_value == 1 ? u"true" : u"false");
}

void CMetaObjectBool::SetValueText(const CWideString& text) {
    m_value = text.Compare(u"true") == 0 ? 1 : 0;
}

// ---- Struct

CMetaObjectStruct::CMetaObjectStruct(const CItemList* members) {
    GetMutableTypeDesc() = CTypeDesc(kTypeStruct, 0, false);
    // The list and its items stay the caller's, since clones are stored. Null entries are skipped,
    // and a null list gives a structure without members.
    if (members != nullptr) {
        for (const CMetaObjectItem* member : *members) {
            if (member != nullptr) {
                AddMember(member->Clone());
            }
        }
    }
}

// The base must be named here, or the name, flags and type description would start at their
// defaults. Members are cloned rather than shared because both destructors delete what their lists
// hold.
CMetaObjectStruct::CMetaObjectStruct(const CMetaObjectStruct& other) : CMetaObjectItem(other) {
    for (const CMetaObjectItem* member : other.m_members) {
        if (member != nullptr) {
            AddMember(member->Clone());
        }
    }
}

CMetaObjectStruct::~CMetaObjectStruct() {
    for (CMetaObjectItem* member : m_members) {
        delete member;
    }
}

CMetaObjectItem* CMetaObjectStruct::Clone() const {
    return CloneOf(*this);
}

void CMetaObjectStruct::GetValueText(CWideString& out) const {
    out.Assign(u"structure");
}

void CMetaObjectStruct::SetValueText(const CWideString&) {}

// The item belongs to the structure from the call on, even on failure: if the list cannot grow, it
// is deleted here and the caller must not use it again. Add a pointer once only, as the destructor
// deletes each entry. Null is ignored, which also covers a Clone that failed.
void CMetaObjectStruct::AddMember(CMetaObjectItem* member) {
    if (member == nullptr) {
        return;
    }
    try {
        m_members.push_back(member);
    } catch (const std::bad_alloc&) {
        delete member;
    }
}

// ---- Enum

CMetaObjectEnum::CMetaObjectEnum(int32_t value) : m_value(value) {
    GetMutableTypeDesc() = CTypeDesc(kTypeEnum, 0, false);
}

CMetaObjectItem* CMetaObjectEnum::Clone() const {
    return CloneOf(*this);
}

void CMetaObjectEnum::GetValueText(CWideString& out) const {
    out = WideFromInt32(m_value);
}

void CMetaObjectEnum::SetValueText(const CWideString& text) {
    m_value = WideToInt32(text.GetString());
}

// ---- Object

CMetaObjectObject::CMetaObjectObject() : m_proxy(std::make_unique<CMetaProxy>()) {
    GetMutableTypeDesc() = CTypeDesc(kTypeObject, 0, false);
}

// The copy gets a proxy of its own, so that resetting one item's proxy does not take away the
// other's.
CMetaObjectObject::CMetaObjectObject(const CMetaObjectObject& other)
    : CMetaObjectItem(other), m_proxy(std::make_unique<CMetaProxy>()) {
    m_proxy->CopyFrom(*other.m_proxy);
}

CMetaObjectObject::~CMetaObjectObject() {
    m_proxy->Reset();
}

// Resets the proxy but keeps the proxy object, because GetProxy and GetValueText dereference it
// without a test.
void CMetaObjectObject::DropReference() {
    m_proxy->Reset();
}

CMetaObjectItem* CMetaObjectObject::Clone() const {
    return CloneOf(*this);
}

void CMetaObjectObject::GetValueText(CWideString& out) const {
    // Clearing first means both early returns leave an empty text instead of the caller's old one.
    out.Assign(nullptr);
    CMetaObjectHandler* handler = m_proxy->GetHandler();
    if (handler == nullptr) {
        return;
    }
    const auto native = reinterpret_cast<uintptr_t>(handler->GetNativeObject());
    if (native == 0) {
        return;
    }
    // The address is written in decimal, so an object at 0x1000 gives "4096".
    const std::string digits = std::to_string(native);
    out = WideFromNarrow(digits.data(), digits.size());
}

void CMetaObjectObject::SetValueText(const CWideString&) {}

// ---- Factory

CMetaObjectItem* CreateItemForType(const CTypeDesc& type) {
    // Declared outside the try block so that the handler can delete an item already built when a
    // later step runs out of memory.
    CMetaObjectItem* item = nullptr;
    try {
        // The array tests come before the kind and override it: a description of kind Int whose
        // second name contains "VT_ARRAY" gives an array item. Find yields a position, and 0 is a
        // match at the very start, hence >= 0.
        const bool nativeArray = type.GetSecondName().Find(u"VT_ARRAY") >= 0;
        const bool namedArray = type.GetTypeName().Find(u"array") >= 0;
        if (nativeArray || namedArray) {
            auto* array = new CMetaObjectArray();
            array->SetValueText(type.GetSecondName());
            item = array;
        } else {
            switch (type.GetKind()) {
                case kTypeVoid:
                    item = new CMetaObjectVoid();
                    break;
                case kTypeInt:
                    item = new CMetaObjectInt(0);
                    break;
                case kTypeReal:
                    item = new CMetaObjectReal(0.0);
                    break;
                case kTypeString:
                    item = new CMetaObjectString();
                    break;
                case kTypeChar:
                    item = new CMetaObjectChar(0);
                    break;
                case kTypeBool:
                    item = new CMetaObjectBool(0);
                    break;
                case kTypeDate:
                    item = new CMetaObjectDate();
                    break;
                case kTypeCurrency:
                    item = new CMetaObjectCurrency();
                    break;
                case kTypeStruct:
                    item = new CMetaObjectStruct();
                    break;
                case kTypeEnum:
                    item = new CMetaObjectEnum(0);
                    break;
                case kTypeObject:
                    item = new CMetaObjectObject();
                    break;
                default:
                    // Nothing has been allocated on this path, so there is nothing to free.
                    return nullptr;
            }
        }
        // Must follow construction, since the constructors write a bare description holding just
        // their kind. Name, direction and flags are not part of the description and keep their
        // defaults.
        item->GetMutableTypeDesc() = type;
    } catch (const std::bad_alloc&) {
        // The pointer is still null when the allocation itself failed, and deleting null does
        // nothing.
        delete item;
        return nullptr;
    }
    return item;
}

}  // namespace MetaObj
