// The tags that hand the request's arguments out (@SEARCHARG, @POSTARG, @ARG, one value or all
// of a name's values as an array), the argument-name lists (@ARGNAMES, @SEARCHARGNAMES,
// @POSTARGNAMES), the variable names of a scope (@VARNAMES) and the tokenizer @TOKENIZE.

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/builtin_tags.h"
#include "engine/query_thread.h"
#include "engine/server_context.h"
#include "engine/tag_helpers.h"
#include "engine/tag_iterator.h"
#include "engine/variable.h"

namespace {

using ArgumentList = std::map<CText, std::vector<CText>>;

// Selects the argument list a tag reads; apart from their label, the three argument handlers
// differ only in this value.
enum class ArgumentKind { kSearch, kPost, kArgument };

// Returns a reference into the request, good only as long as the request's own list is. The
// default branch serves kArgument and leaves no path without a return.
const ArgumentList& ListOf(const TQueryThread* request, ArgumentKind kind) {
    switch (kind) {
        case ArgumentKind::kSearch:
            return request->GetSearchArgs();
        case ArgumentKind::kPost:
            return request->GetPostArgs();
        default:
            return request->GetArgs();
    }
}

// Rows and columns count from 1. A refused cell is reported as -603 with its place, such as "row =
// 2 col = 1", and callers stop at the first false, so one tag reports at most one such error.
bool SetCell(TQueryThread* request, Array* array, uint32_t row, uint32_t column, const char* bytes,
             uint32_t length) {
    if (array->SetElement(row, column, bytes, length) == Array::kStored) {
        return true;
    }
    CText detail("row = ");
    detail.AppendUnsigned(row);
    detail.AppendString(" col = ");
    detail.AppendUnsigned(column);
    request->ReportError(-603, &detail);
    return false;
}

// Works in two modes: by default the request's getter writes a single value straight to the
// output, and with TYPE "ARRAY" all values of the name become rows of a one-column array. An early
// call returns before it reads an attribute or touches the output.
bool ArgumentTag(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                 int32_t* displayText, TQueryThread* request, ArgumentKind kind,
                 const char* label) {
    if (early) {
        return false;
    }
    output->Clear();
    CText name;
    CText type;
    ReadExpandedAttribute(tags, request, "NAME", 1, &name, false);
    ReadExpandedAttribute(tags, request, "TYPE", 0, &type, false);
    // A missing name is no error: the tag succeeds with empty output.
    if (name.IsEmpty()) {
        return true;
    }
    // A missing TYPE, or one with another value, lands here too.
    if (!type.EqualsCase(CText("ARRAY"), false)) {
        switch (kind) {
            case ArgumentKind::kSearch:
                request->GetSearchArg(name, output);
                break;
            case ArgumentKind::kPost:
                request->GetPostArg(name, output);
                break;
            case ArgumentKind::kArgument:
                request->GetArg(name, output);
                break;
        }
        CText format;
        // FORMAT is looked at in the single-value mode only; the array mode below ignores it.
        if (ReadExpandedAttribute(tags, request, "FORMAT", 0, &format, false)) {
            ApplyFormatAttribute(nullptr, request, output, &format, label);
        }
        return true;
    }
    const ArgumentList& list = ListOf(request, kind);
    const auto found = list.find(name);
    const std::vector<CText> none;
    // An unknown name gives an array without rows instead of an error. Both arms are const
    // vectors, so the reference binds without a copy, and `none` has to be a named local that
    // outlives it.
    const std::vector<CText>& values = found != list.end() ? found->second : none;
    std::unique_ptr<Array> array = MakeResultArray(request, values.size(), 1);
    if (!array) {
        return false;
    }
    for (uint32_t i = 0; i < values.size(); ++i) {
        // Values "a" and "b" go to cells (1,1) and (2,1), in the order in which the request holds
        // them.
        if (!SetCell(request, array.get(), i + 1, 1, values[i].GetString(),
                     values[i].GetCharCount())) {
            return false;
        }
    }
    return ReturnArrayResult(request, tags, array.get(), output, htmlEncode, displayText);
}

// One column of names per list given, and with `labelled` a second column naming the list.
bool NamesTag(bool early, CText* output, CTagIterator* tags, bool* htmlEncode, int32_t* displayText,
              TQueryThread* request,
              const std::vector<std::pair<const ArgumentList*, const char*>>& lists,
              bool labelled) {
    if (early) {
        return false;
    }
    // The array is sized once for all lists together, so the rows are counted first: two search
    // names and one post name give 3. The 64-bit sum hands MakeResultArray the true total.
    uint64_t rows = 0;
    for (const auto& list : lists) {
        rows += list.first->size();
    }
    std::unique_ptr<Array> array = MakeResultArray(request, rows, labelled ? 2 : 1);
    if (!array) {
        return false;
    }
    // Runs on across the lists, so the names of the second follow those of the first. Within a
    // list they come in map order, once each however many values they have. A name found in both
    // lists gets two rows, which the label column tells apart.
    uint32_t row = 0;
    for (const auto& [list, label] : lists) {
        for (const auto& entry : *list) {
            ++row;
            if (!SetCell(request, array.get(), row, 1, entry.first.GetString(),
                         entry.first.GetCharCount())) {
                return false;
            }
            if (labelled && !SetCell(request, array.get(), row, 2, label,
                                     static_cast<uint32_t>(std::strlen(label)))) {
                return false;
            }
        }
    }
    return ReturnArrayResult(request, tags, array.get(), output, htmlEncode, displayText);
}

}  // namespace

bool SearchArgTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                         int32_t* displayText, bool*, TQueryThread* request) {
    return ArgumentTag(early, output, tags, htmlEncode, displayText, request, ArgumentKind::kSearch,
                       "SEARCHARG");
}

bool PostArgTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                       int32_t* displayText, bool*, TQueryThread* request) {
    return ArgumentTag(early, output, tags, htmlEncode, displayText, request, ArgumentKind::kPost,
                       "POSTARG");
}

bool ArgTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                   int32_t* displayText, bool*, TQueryThread* request) {
    return ArgumentTag(early, output, tags, htmlEncode, displayText, request,
                       ArgumentKind::kArgument, "ARG");
}

bool ArgNamesTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                        int32_t* displayText, bool*, TQueryThread* request) {
    // The pointers reach straight into the request's lists, which must stay unchanged while
    // NamesTag runs. Search names come before post names.
    return NamesTag(early, output, tags, htmlEncode, displayText, request,
                    {{&request->GetSearchArgs(), "search"}, {&request->GetPostArgs(), "post"}},
                    true);
}

bool SearchArgNamesTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                              int32_t* displayText, bool*, TQueryThread* request) {
    // The empty label is not read, because `labelled` is false.
    return NamesTag(early, output, tags, htmlEncode, displayText, request,
                    {{&request->GetSearchArgs(), ""}}, false);
}

bool PostArgNamesTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                            int32_t* displayText, bool*, TQueryThread* request) {
    return NamesTag(early, output, tags, htmlEncode, displayText, request,
                    {{&request->GetPostArgs(), ""}}, false);
}

// Splits at runs of delimiter bytes as strtok does (no empty tokens), but keeps its place in
// locals: strtok's hidden position is shared by every thread of the server.
std::vector<std::string_view> SplitTokens(std::string_view text, std::string_view delimiters) {
    // The tokens are views into the caller's text, so that text has to outlive them.
    std::vector<std::string_view> tokens;
    size_t position = 0;
    // With "a,,b," and the delimiter ",", the first pass takes bytes 0 to 1, "a". The search from
    // 1 then skips both commas and takes 3 to 4, "b". From 4 on there are only delimiters, and the
    // loop ends with two tokens.
    while (position < text.size()) {
        const size_t start = text.find_first_not_of(delimiters, position);
        if (start == std::string_view::npos) {
            break;
        }
        // With an empty delimiter set the search above matches at once and this one finds nothing,
        // so the whole text becomes one token.
        size_t end = text.find_first_of(delimiters, start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        tokens.push_back(text.substr(start, end - start));
        position = end;
    }
    return tokens;
}

bool TokenizeTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                        int32_t* displayText, bool*, TQueryThread* request) {
    if (early) {
        return false;
    }
    output->Clear();
    CText value;
    // A missing or empty VALUE succeeds with empty output and makes no array.
    if (!ReadExpandedAttribute(tags, request, "VALUE", 1, &value, true) || value.IsEmpty()) {
        output->Clear();
        return true;
    }
    CText chars;
    ReadExpandedAttribute(tags, request, "CHARS", 2, &chars, false);
    // strtok stops at a NUL byte, in the text and in the delimiter set alike.
    const std::string_view text(value.GetString(), std::strlen(value.GetString()));
    const std::string_view delimiters(chars.IsEmpty() ? "" : chars.GetString(),
                                      chars.IsEmpty() ? 0 : std::strlen(chars.GetString()));
    const std::vector<std::string_view> tokens = SplitTokens(text, delimiters);
    // The result is one row with a column per token. A text of nothing but delimiters has no
    // tokens; the array then keeps a single column that the loop below does not fill.
    std::unique_ptr<Array> array = MakeResultArray(request, 1, tokens.empty() ? 1 : tokens.size());
    if (!array) {
        return false;
    }
    for (uint32_t i = 0; i < tokens.size(); ++i) {
        // The bytes still lie in `value`, which lives to the end of the handler.
        if (!SetCell(request, array.get(), 1, i + 1, tokens[i].data(),
                     static_cast<uint32_t>(tokens[i].size()))) {
            return false;
        }
    }
    return ReturnArrayResult(request, tags, array.get(), output, htmlEncode, displayText);
}

bool VarNamesTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                        int32_t* displayText, bool*, TQueryThread* request) {
    if (early) {
        return false;
    }
    output->Clear();
    CText scope;
    ReadExpandedAttribute(tags, request, "SCOPE", 0, &scope, false);
    // The set sorts the names and drops duplicates, and it gives the row count that must be known
    // before the array is made.
    std::set<std::string> names;
    TServerContext* server = request->GetServerContext();
    if (server != nullptr) {
        VariableStore* store = nullptr;
        Variable* found = nullptr;
        // Called with an empty name, for the sake of the store that belongs to the scope. A
        // non-zero result ends the tag without output.
        if (server->FindVariable(request, CText(), &scope, &store, &found, nullptr) != 0) {
            return false;
        }
        // No variable is wanted here, but whatever was handed back is owned by this function;
        // deleting null does nothing.
        delete found;
        // Names beginning with "_" are the server's own, among them the array-result temporaries.
        for (const std::unique_ptr<Variable>& variable :
             server->CopyUserVariables(store, scope.GetString())) {
            char name[255];
            variable->GetName(name, sizeof(name));
            if (name[0] != '\0' && name[0] != '_') {
                names.insert(name);
            }
        }
    }
    // Without a server context `names` is still empty, so an array with no rows is asked for.
    std::unique_ptr<Array> array = MakeResultArray(request, names.size(), 1);
    if (!array) {
        return false;
    }
    uint32_t row = 0;
    for (const std::string& name : names) {
        ++row;
        if (!SetCell(request, array.get(), row, 1, name.data(),
                     static_cast<uint32_t>(name.size()))) {
            return false;
        }
    }
    return ReturnArrayResult(request, tags, array.get(), output, htmlEncode, displayText);
}
