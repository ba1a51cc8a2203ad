/*
 * Turns a column type code into its display name by a linear search of a fixed table, then lets a
 * string resource with the entry's id override the built-in wording.
 */
#include "studio/workspace/core/column_type_names.h"

#include "data/catalog_records.h"
#include "platform/core/resources.h"

namespace {

struct TypeName {
    uint32_t code;
    UINT id;
    const char* name;
};

// Codes are unique, names need not be: "long" and "rowi" share an id and a name, so the name
// cannot be turned back into a code.
constexpr TypeName kTypeNames[] = {
    {MakeTypeCode("bool"), 63572, "Boolean"},
    {MakeTypeCode("shor"), 63573, "Short Integer"},
    {MakeTypeCode("long"), 63574, "Integer"},
    {MakeTypeCode("rowi"), 63574, "Integer"},
    {MakeTypeCode("floa"), 63575, "Short Float"},
    {MakeTypeCode("dobl"), 63576, "Float"},
    {MakeTypeCode("date"), 63577, "Date"},
    {MakeTypeCode("time"), 63578, "Time"},
    {MakeTypeCode("tims"), 63579, "Timestamp"},
    {MakeTypeCode("text"), 63580, "Char"},
    {MakeTypeCode("deci"), 63581, "Decimal"},
    {MakeTypeCode("mone"), 63582, "Money"},
    {MakeTypeCode("vcha"), 63583, "Varchar"},
    {MakeTypeCode("vbin"), 63584, "Varbin"},
    {MakeTypeCode("lcha"), 63585, "Longchar"},
    {MakeTypeCode("pict"), 63586, "Picture"},
    {MakeTypeCode("snd "), 63587, "Sound"},
    {MakeTypeCode("icon"), 63588, "Icon"},
    {MakeTypeCode("moov"), 63589, "Movie"},
    {MakeTypeCode("docu"), 63590, "Document"},
    {MakeTypeCode("lbin"), 63597, "Long Binary"},
    {MakeTypeCode("uchr"), 63604, "Unicode Char"},
    {MakeTypeCode("uvch"), 63605, "Unicode Varchar"},
    {MakeTypeCode("ulch"), 63606, "Unicode Longchar"},
};
// Not part of the searched table; it is the result the search starts from, so an unlisted code
// ends here.
constexpr TypeName kDefaultType = {0, 63591, "Default Type"};

}  // namespace

BOOL GetColumnTypeName(DWORD code, CString& text) {
    const TypeName* found = &kDefaultType;
    for (const TypeName& type : kTypeNames) {
        if (type.code == code)
            found = &type;
    }
    // The program's string table may give the name in another wording.
    const char* loaded = corvane::res::FindString(found->id);
    // A missing or empty resource falls back to the built-in name: "rowi" without string 63574
    // gives "Integer".
    text = loaded != nullptr && loaded[0] != '\0' ? loaded : found->name;
    return TRUE;
}
