// @BIND hands a variable's value to the Direct DBMS statement being built as a bound parameter,
// so that the value travels beside the SQL text and never inside it. @EMAIL echoes its first
// value. Also here: the SQL type names @BIND takes and the configuration names that pages may not
// assign.

#include <cstdint>

#include "engine/builtin_tags.h"
#include "engine/query_thread.h"
#include "engine/tag_helpers.h"
#include "engine/tag_iterator.h"
#include "model/action_kind.h"
#include "model/engine_seams.h"
#include "model/query_specification.h"

namespace {

// Packs four characters into one number, first character highest: "long" becomes 0x6C6F6E67. The
// array reference of size 5 accepts only literals of exactly four characters plus the null, so a
// wrong length fails to compile. The unsigned casts keep a high byte from spreading its sign into
// the others.
constexpr uint32_t FourCC(const char (&code)[5]) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(code[3]));
}

// The attribute as written (quotes kept), expanded with the tag's early flag.
void ReadBindAttribute(CTagIterator* tags, TQueryThread* request, const char* name, bool early,
                       CText* out) {
    // Cleared first, so a missing attribute reads as empty text and not as an earlier content.
    out->Clear();
    if (tags->GetAttribute(name, 0, out, false)) {
        request->ExpandMetaTags(out, {.early = early});
    }
}

}  // namespace

// Maps a type name to its code without regard to case. Several names share a code, as FLOAT and
// REAL do, and a null, empty or unknown name falls back to the VARCHAR code.
uint32_t SqlTypeCode(const char* name) {
    static const struct {
        const char* name;
        uint32_t code;
    } kTypes[] = {
        {"INTEGER", FourCC("long")}, {"VARCHAR", FourCC("vcha")},   {"CHAR", FourCC("text")},
        {"FLOAT", FourCC("dobl")},   {"REAL", FourCC("dobl")},      {"NUMERIC", FourCC("deci")},
        {"DECIMAL", FourCC("deci")}, {"TIMESTAMP", FourCC("tims")}, {"TIME", FourCC("time")},
        {"DATE", FourCC("date")},
    };
    if (name != nullptr) {
        for (const auto& type : kTypes) {
            if (AsciiCompareNoCase(name, type.name) == 0) {
                return type.code;
            }
        }
    }
    return FourCC("vcha");
}

// Returns the position in the list, or -1 when the name is not there. Position 0 is a real match
// ("javaSwitch"), so callers must test for >= 0 and not for nonzero.
int32_t FindProtectedConfigName(const CText& name) {
    static const char* const kNames[] = {
        "javaSwitch",        "javaScriptSwitch",  "mailSwitch",       "externalSwitch",
        "fileReadSwitch",    "fileWriteSwitch",   "fileDeleteSwitch", "docsSwitch",
        "passThroughSwitch", "CustomScopeSwitch", "objectConfigFile", "absolutePathPrefix",
        "ZCFSearchPath",     "customTagsPath",
    };
    for (int32_t code = 0; code < static_cast<int32_t>(std::size(kNames)); ++code) {
        if (AsciiCompareNoCase(TextOrEmpty(name), kNames[code]) == 0) {
            return code;
        }
    }
    return -1;
}

bool BindTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode, int32_t*,
                    bool* sqlEncode, TQueryThread* request) {
    output->Clear();
    // Both encodings are switched off before any return, so the text this tag leaves in the
    // statement is not altered by them.
    if (htmlEncode != nullptr) {
        *htmlEncode = false;
    }
    if (sqlEncode != nullptr) {
        *sqlEncode = false;
    }
    TQuerySpecification* action = request->GetCurrentAction();
    IDataSource* source = request->GetCurrentDataSource();
    // Binding needs a Direct DBMS action with a data source and a generator; in any other place
    // the tag returns false with empty output.
    if (action == nullptr || action->GetKind() != kKindDirectDBMS || source == nullptr ||
        request->GetCurrentGenerator() == nullptr) {
        return false;
    }
    CText name, scope, bindType, dataType, precision, scale;
    ReadBindAttribute(tags, request, "NAME", early, &name);
    ReadBindAttribute(tags, request, "SCOPE", early, &scope);
    ReadBindAttribute(tags, request, "BINDTYPE", early, &bindType);
    ReadBindAttribute(tags, request, "DATATYPE", early, &dataType);
    ReadBindAttribute(tags, request, "PRECISION", early, &precision);
    ReadBindAttribute(tags, request, "SCALE", early, &scale);
    if (name.IsEmpty()) {
        return false;
    }
    // 0 stands for every other BINDTYPE, including a missing one; 1 is OUT and 2 is IN/OUT.
    uint32_t direction = 0;
    if (EqualsWord(bindType, "OUT")) {
        direction = 1;
    } else if (EqualsWord(bindType, "IN/OUT")) {
        direction = 2;
    }
    // The output serves first as a holder for the variable's value, which AddBoundParameter then
    // receives through the same pointer.
    request->GetVariableText(name, scope, *output);
    if (output->IsEmpty()) {
        // An empty value is bound as a single space, so the parameter is never given an empty
        // text.
        output->AssignString(" ");
    }
    // Copied before the call below, which gets output by pointer and may change it, while
    // AddBoundVariable still needs the value. The name is copied for the same reason.
    const CText value(*output);
    CText bindName(name);
    if (!source->AddBoundParameter(output, SqlTypeCode(TextOrEmpty(dataType)), direction,
                                   static_cast<uint32_t>(precision.ToULong()),
                                   static_cast<uint32_t>(scale.ToULong()), &bindName)) {
        return false;
    }
    // Noted only once the parameter exists, so that descriptor n stays parameter n.
    source->AddBoundVariable(name, scope, value);
    return true;
}

// Runs the same steps for the tokens at positions 1 and 2. The first lands in the output; the
// second stays in a local text.
bool EmailTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                     TQueryThread* request) {
    output->Clear();
    CText second;
    for (CText* text : {output, &second}) {
        const int32_t position = text == output ? 1 : 2;
        // A token written as a named attribute does not count as a positional value, and its text
        // is cleared.
        if (tags->GetToken(position, text) && !tags->IsNamedToken(position)) {
            // Quotes are removed before expansion, so quotes that belong to an expanded value are
            // kept.
            text->Unquote();
            request->ExpandMetaTags(text, {.early = early, .displayText = 1});
        } else {
            text->Clear();
        }
    }
    return true;
}
