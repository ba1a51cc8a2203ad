/*
 * Translates between Java's notation and the studio's: type names become type descriptors,
 * property and method names become "Get:name:position" style identifiers and back, and strings
 * cross the JNI border as UTF-16. It also keeps the module-wide set of object references handed
 * out as decimal text. A reference has to be entered there before its text is accepted again, and
 * is refused once its last entry is removed. The set is reached under its own lock; the other
 * conversions share only constant tables.
 */
#include "handlers/beanlink/bean_types.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string_view>

#include "handlers/beanlink/jni_layer.h"

namespace beanlink {

namespace {

struct JavaTypeRow {
    std::u16string_view text;
    uint32_t kind;
    std::u16string_view name;  // the primitive's name for a signature letter, else the text
};

// Matched exactly and with case, in dotted form, so "java/lang/String" finds no row and becomes an
// object type. Several Java types share one kind (short, long and byte are all Int); the name
// column keeps them apart.
constexpr JavaTypeRow kJavaTypes[] = {
    {u"void", MetaObj::kTypeVoid, u"void"},
    {u"boolean", MetaObj::kTypeBool, u"boolean"},
    {u"Z", MetaObj::kTypeBool, u"boolean"},
    {u"java.lang.Boolean", MetaObj::kTypeBool, u"java.lang.Boolean"},
    {u"int", MetaObj::kTypeInt, u"int"},
    {u"I", MetaObj::kTypeInt, u"int"},
    {u"java.lang.Integer", MetaObj::kTypeInt, u"java.lang.Integer"},
    {u"short", MetaObj::kTypeInt, u"short"},
    {u"S", MetaObj::kTypeInt, u"short"},
    {u"java.lang.Short", MetaObj::kTypeInt, u"java.lang.Short"},
    {u"long", MetaObj::kTypeInt, u"long"},
    {u"J", MetaObj::kTypeInt, u"long"},
    {u"java.lang.Long", MetaObj::kTypeInt, u"java.lang.Long"},
    {u"byte", MetaObj::kTypeInt, u"byte"},
    {u"B", MetaObj::kTypeInt, u"byte"},
    {u"java.lang.Byte", MetaObj::kTypeInt, u"java.lang.Byte"},
    {u"float", MetaObj::kTypeReal, u"float"},
    {u"F", MetaObj::kTypeReal, u"float"},
    {u"java.lang.Float", MetaObj::kTypeReal, u"java.lang.Float"},
    {u"double", MetaObj::kTypeReal, u"double"},
    {u"D", MetaObj::kTypeReal, u"double"},
    {u"java.lang.Double", MetaObj::kTypeReal, u"java.lang.Double"},
    {u"char", MetaObj::kTypeChar, u"char"},
    {u"C", MetaObj::kTypeChar, u"char"},
    {u"java.lang.Character", MetaObj::kTypeChar, u"java.lang.Character"},
    {u"java.lang.String", MetaObj::kTypeString, u"java.lang.String"},
};

bool IsWordCharacter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_';
}

std::mutex& IssuedLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

// A multiset, because the same reference value may be entered more than once; it stays valid until
// each entry has been removed.
std::multiset<jobject>& Issued() {
    static auto* issued = new std::multiset<jobject>;
    return *issued;
}

}  // namespace

std::u16string U16(const CWideString& text) {
    return std::u16string(text.GetStringOrEmpty());
}

// "[[I" gives kind Int with two bounds, the type name "array of array of int" and the second name
// "int". "[Ljava.lang.String;" gives kind String and the second name "java.lang.String". The kind
// is that of the element, and the array flag and bounds carry the rest.
MetaObj::CTypeDesc TypeFromJava(const CWideString& javaType) {
    std::u16string element = U16(javaType);
    std::u16string display;
    int32_t dimensions = 0;
    while (!element.empty() && element.front() == u'[') {
        element.erase(0, 1);
        display += u"array of ";
        ++dimensions;
    }
    // Both ends are tested so that a plain class name starting with L, such as "Ledger", is not
    // cut.
    if (element.size() >= 2 && element.front() == u'L' && element.back() == u';') {
        element.erase(0, 1);
        if (!IsWordCharacter(element.back())) {
            element.pop_back();
        }
    }
    uint32_t kind = MetaObj::kTypeObject;
    std::u16string name = element;
    for (const JavaTypeRow& row : kJavaTypes) {
        if (row.text == element) {
            kind = row.kind;
            name = row.name;
            break;
        }
    }
    display += name;
    MetaObj::CTypeDesc type(kind, 0, dimensions > 0);
    for (int32_t n = 0; n < dimensions; ++n) {
        type.GetArrayBounds()->AddBound(0, -1);
    }
    type.SetTypeName(CWideString(display.c_str()));
    type.SetSecondName(CWideString(name.c_str()));
    return type;
}

// Kind 2, name "title" and position 5 give "Set:title:5"; a kind other than 1 or 2 is written as
// "Invoke:". SplitMethodIdentifier relies on these prefixes.
CWideString MethodIdentifier(uint32_t kind, const CWideString& name, uint32_t position) {
    std::u16string text = kind == 1 ? u"Get:" : kind == 2 ? u"Set:" : u"Invoke:";
    text += U16(name);
    text += u':';
    for (char c : std::to_string(position)) {
        text += static_cast<char16_t>(c);
    }
    return CWideString(text.c_str());
}

void SplitMethodIdentifier(const CWideString& identifier, CWideString& name, uint32_t& kind) {
    const std::u16string text = U16(identifier);
    const size_t first = text.find(u':');
    kind = 0;
    if (first == std::u16string::npos) {
        name = identifier;
        return;
    }
    // Searching from the end keeps colons inside the name. "Get:title:3" has them at 3 and 9, so
    // five characters from index 4 give "title"; with a single colon, as in "Get:title", the rest
    // of the text is the name.
    const size_t last = text.rfind(u':');
    const std::u16string middle =
        last > first ? text.substr(first + 1, last - first - 1) : text.substr(first + 1);
    name = CWideString(middle.c_str());
    const CWideString prefix(text.substr(0, first).c_str());
    // The prefix is compared without case; "Invoke" and unknown prefixes leave `kind` at 0.
    if (prefix.CompareNoCase(u"Get") == 0) {
        kind = 1;
    } else if (prefix.CompareNoCase(u"Set") == 0) {
        kind = 2;
    }
}

bool MethodIdentifierPosition(const CWideString& identifier, uint32_t& position) {
    const std::u16string text = U16(identifier);
    const size_t first = text.find(u':');
    if (first == 0 || first == std::u16string::npos) {
        return false;
    }
    const size_t second = text.find(u':', first + 1);
    // Refuses an empty name and an empty position. `position` is written only on success.
    if (second == std::u16string::npos || second == first + 1 || second + 1 >= text.size()) {
        return false;
    }
    uint64_t value = 0;
    size_t n = second + 1;
    for (; n < text.size() && text[n] >= u'0' && text[n] <= u'9'; ++n) {
        value = value * 10 + (text[n] - u'0');
        // Tested after each digit: the value before the step fits 32 bits, so times ten plus a
        // digit cannot overflow the 64-bit variable.
        if (value > UINT32_MAX) {
            return false;
        }
    }
    // At least one digit is required; text after the digits is ignored, so "Set:title:12x" gives
    // 12.
    if (n == second + 1) {
        return false;
    }
    position = static_cast<uint32_t>(value);
    return true;
}

bool NativeTypeOfKeyword(const CWideString& keyword, CWideString& nativeName) {
    static const char16_t* const kKeywords[] = {u"INT",         u"FLOAT",     u"TEXT",     u"BOOL",
                                                u"CHAR",        u"STRUCTURE", u"CURRENCY", u"DATE",
                                                u"ENUMERATION", u"OBJECT"};
    for (const char16_t* word : kKeywords) {
        if (!keyword.IsEmpty() && keyword.CompareNoCase(word) == 0) {
            // TEXT alone is translated; other keywords come back in the caller's own spelling, so
            // "int" stays "int".
            nativeName =
                std::u16string_view(word) == u"TEXT" ? CWideString(u"java.lang.String") : keyword;
            return true;
        }
    }
    return false;
}

void EnterIssuedReference(jobject reference) {
    if (reference == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> hold(IssuedLock());
    Issued().insert(reference);
}

void RemoveIssuedReference(jobject reference) {
    std::lock_guard<std::mutex> hold(IssuedLock());
    auto found = Issued().find(reference);
    if (found != Issued().end()) {
        // Erasing by iterator removes one entry; erasing by value would drop all equal ones and
        // invalidate a reference still entered elsewhere.
        Issued().erase(found);
    }
}

jobject IssuedReferenceOfText(const std::string& text) {
    // Twenty digits are enough for the largest 64-bit number, 18446744073709551615; a larger
    // number of the same length is caught through errno.
    if (text.empty() || text.size() > 20) {
        return nullptr;
    }
    // strtoull alone would also accept leading blanks, a sign and trailing text.
    for (char c : text) {
        if (c < '0' || c > '9') {
            return nullptr;
        }
    }
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    if (errno != 0 || value == 0) {
        return nullptr;
    }
    auto reference = reinterpret_cast<jobject>(static_cast<uintptr_t>(value));
    std::lock_guard<std::mutex> hold(IssuedLock());
    // The number is only compared with the set's entries and never followed as a pointer, so text
    // naming no entered reference yields null.
    return Issued().count(reference) != 0 ? reference : nullptr;
}

jstring NewJavaString(const CWideString& text) {
    const std::u16string value = U16(text);
    // jchar and char16_t are both 16-bit UTF-16 units, so no conversion is needed. The result is a
    // new local reference, or null when Java cannot create the string.
    return jniNewString(reinterpret_cast<const jchar*>(value.data()),
                        static_cast<jsize>(value.size()));
}

CWideString WideOfJavaString(jstring text) {
    if (text == nullptr) {
        return CWideString();
    }
    const jsize length = jniGetStringLength(text);
    std::u16string value(static_cast<size_t>(length > 0 ? length : 0), u'\0');
    if (length > 0) {
        // Copies into our own buffer, so no string characters have to be released afterwards. An
        // exception is cleared and answered with an empty text, as a null string is.
        jniGetStringRegion(text, 0, length, reinterpret_cast<jchar*>(value.data()));
        if (jniExceptionCheck()) {
            jniExceptionClear();
            return CWideString();
        }
    }
    return CWideString(value.c_str());
}

}  // namespace beanlink
