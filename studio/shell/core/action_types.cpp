/*
 * Turns a meta-object type kind into the short name shown to the user. RegisterObjectTypeNames
 * fills the string table, and FormatObjectTypeName loads its texts from there by the id that
 * ObjectTypeNameId picks, so the registration has to run before the first such name is formatted.
 * A type that brings its own name bypasses the table.
 */
#include "studio/shell/core/action_types.h"

#include <QString>
#include <string>

#include "platform/core/codepage.h"
#include "platform/core/resources.h"

namespace {

const corvane::res::StringEntry kTypeNames[] = {
    {IDS_TYPENAME_NONE, "None"},
    {IDS_TYPENAME_INT, "Int"},
    {IDS_TYPENAME_FLOAT, "Float"},
    {IDS_TYPENAME_TEXT, "Text"},
    {IDS_TYPENAME_BOOL, "Bool"},
    {IDS_TYPENAME_CHAR, "Char"},
    {IDS_TYPENAME_ARRAY_OF, "Array of %s"},
    {IDS_TYPENAME_OBJECT, "Object"},
    {IDS_TYPENAME_STRUCTURE, "Structure"},
    {IDS_TYPENAME_CURRENCY, "Currency"},
    {IDS_TYPENAME_DATE, "Date"},
    {IDS_TYPENAME_ENUMERATION, "Enumeration"},
};

}  // namespace

void RegisterObjectTypeNames() {
    corvane::res::RegisterStrings(kTypeNames);
}

UINT ObjectTypeNameId(uint32_t kind) {
    switch (kind) {
        case MetaObj::kTypeVoid:
            return IDS_TYPENAME_NONE;
        case MetaObj::kTypeInt:
            return IDS_TYPENAME_INT;
        case MetaObj::kTypeReal:
            return IDS_TYPENAME_FLOAT;
        case MetaObj::kTypeString:
            return IDS_TYPENAME_TEXT;
        case MetaObj::kTypeChar:
            return IDS_TYPENAME_CHAR;
        case MetaObj::kTypeBool:
            return IDS_TYPENAME_BOOL;
        case MetaObj::kTypeDate:
            return IDS_TYPENAME_DATE;
        case MetaObj::kTypeCurrency:
            return IDS_TYPENAME_CURRENCY;
        case MetaObj::kTypeStruct:
            return IDS_TYPENAME_STRUCTURE;
        case MetaObj::kTypeEnum:
            return IDS_TYPENAME_ENUMERATION;
        default:
            return IDS_TYPENAME_OBJECT;
    }
}

void FormatObjectTypeName(uint32_t kind, const char16_t* ownName, bool isArray, CString& out) {
    // The pointer is tested before its first character is read. The UTF-16 name becomes
    // Windows-1252 bytes, and isArray has no effect on this path.
    if (ownName != nullptr && *ownName != u'\0') {
        out = Cp1252FromQString(QString::fromUtf16(ownName)).c_str();
        return;
    }
    CString name;
    name.LoadString(ObjectTypeNameId(kind));
    if (!isArray) {
        out = name;
        return;
    }
    CString format;
    format.LoadString(IDS_TYPENAME_ARRAY_OF);
    // Only the one "%s" is filled in: the element name is never read as a format.
    std::string text(format.GetString());
    // For an Int array the marker in "Array of %s" is found at index 9 and its two characters are
    // replaced, giving "Array of Int". A format without the marker is shown as it stands.
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, name.GetString());
    out = text.c_str();
}
