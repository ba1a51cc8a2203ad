// The tags that read out what the running request knows: the current action and error, CGI
// values, the results text, the user reference, the start row, a stored action result, the
// visitor cookie, the server's version texts, the application file being run, the current data
// source (@DBMS, @DSTYPE, @TOTALROWS, @DSNUM), and @LITERAL.

#include <strings.h>

#include <cstring>

#include <memory>

#include "engine/builtin_tags.h"
#include "engine/calc_evaluator.h"
#include "engine/file_stack.h"
#include "engine/query_thread.h"
#include "engine/request_output.h"
#include "engine/scopes.h"
#include "engine/server_context.h"
#include "engine/tag_helpers.h"
#include "engine/tag_iterator.h"
#include "engine/variable.h"
#include "foundation/log.h"
#include "model/engine_seams.h"

namespace {

// The attribute unquoted and expanded with the handler's early flag passed on.
bool ReadAttributeInPass(CTagIterator* tags, TQueryThread* request, const char* name,
                         int32_t position, bool early, CText* out) {
    // The target is emptied before the lookup, so a caller that ignores the result, as
    // CgiParamTagHandler does, sees an absent attribute as an empty text and not as whatever the
    // target held before.
    out->Clear();
    if (!tags->GetAttribute(name, position, out, true)) {
        return false;
    }
    // Tags inside the attribute are expanded in the same pass as the tag that holds them. Passing
    // anything but the caller's flag would run an early pass's attribute as a late one, or the
    // reverse.
    request->ExpandMetaTags(out, {.early = early});
    return true;
}

// A user reference comes back from the client (an argument or a cookie) and is written into
// links, hidden fields and a header line. The server's references are short tokens of letters,
// digits, '.', '_' and '-'; anything else (markup, quotes, "&", ";", a line break) was not
// given by the server and is not used.
constexpr uint32_t kMaxUserReferenceLength = 128;

// Tests the form of the text, not whether the server really issued it. An empty text is refused,
// 128 characters pass and 129 do not.
bool IsServerUserReference(const CText& value) {
    const char* bytes = value.GetString();
    const uint32_t length = value.GetCharCount();
    if (bytes == nullptr || length == 0 || length > kMaxUserReferenceLength) {
        return false;
    }
    // The loop runs over the counted length rather than up to a terminator, so a zero byte in the
    // middle is examined and refused too. For example "ab-12.x" passes, while "ab;12" fails at
    // index 2.
    for (uint32_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!plain) {
            return false;
        }
    }
    return true;
}

// The request's user reference when it has the server's form, else empty.
CText UsableUserReference(const TQueryThread* request) {
    // The result is returned by value, so the caller holds its own copy. A refused reference
    // becomes an empty text, and the tags that write it then add nothing in its place.
    const CText& reference = request->GetUserReference();
    return IsServerUserReference(reference) ? reference : CText();
}

}  // namespace

// Between actions there is no name to give: the tag is still handled and is replaced by an empty
// text.
bool CurrentActionTagHandler(bool, CText* output, CTagIterator*, bool*, int32_t*, bool*,
                             TQueryThread* request) {
    output->Clear();
    if (request->GetCurrentAction() != nullptr) {
        request->GetCurrentActionName(output);
    }
    return true;
}

// PART names the field of the request's first error to read. It is unquoted but not expanded here,
// and without it the output stays empty.
bool ErrorTagHandler(bool, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                     TQueryThread* request) {
    output->Clear();
    CText part;
    tags->GetAttribute("PART", 1, &part, true);
    if (!part.IsEmpty()) {
        request->GetFirstErrorField(part.GetString(), output);
    }
    return true;
}

// The name may itself come from a tag, so it is expanded first; a name that expands to nothing
// skips the lookup.
bool CgiParamTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                        TQueryThread* request) {
    CText name;
    ReadAttributeInPass(tags, request, "NAME", 1, early, &name);
    output->Clear();
    if (!name.IsEmpty()) {
        request->GetCgiVariableByName(name.GetString(), output);
    }
    return true;
}

// Copies the text accumulated so far and leaves it in the request, so reading it twice gives the
// same text unless something changes it in between.
bool ResultsTagHandler(bool, CText* output, CTagIterator*, bool*, int32_t*, bool*,
                       TQueryThread* request) {
    output->AssignText(request->GetResultsText());
    return true;
}

bool PurgeResultsTagHandler(bool, CText* output, CTagIterator*, bool*, int32_t*, bool*,
                            TQueryThread* request) {
    output->Clear();
    // Replaces the results by an empty text, so ResultsTagHandler writes nothing until new text is
    // set.
    request->SetResultsText(CText());
    return true;
}

bool UserReferenceTagHandler(bool, CText* output, CTagIterator*, bool*, int32_t*, bool*,
                             TQueryThread* request) {
    output->AssignText(UsableUserReference(request));
    return true;
}

// The argument name is written even when the reference is empty or refused, which gives
// "_UserReference=" with no value, so a link built around it keeps its shape.
bool UserReferenceArgumentTagHandler(bool, CText* output, CTagIterator*, bool*, int32_t*, bool*,
                                     TQueryThread* request) {
    output->AssignString("_UserReference=");
    output->AppendText(UsableUserReference(request));
    return true;
}

bool UserReferenceCookieTagHandler(bool early, CText* output, CTagIterator*, bool*, int32_t*, bool*,
                                   TQueryThread* request) {
    output->Clear();
    // Both conditions must hold before a header line is produced. Checking the form here as well
    // keeps a refused reference from producing a cookie line with an empty value.
    if (!request->GetUserReferenceCookie() || !IsServerUserReference(request->GetUserReference())) {
        return true;
    }
    // The line is a template: the reference and the closing line break are tags, filled in by the
    // expansion that follows. The break belongs to the output, so a caller needs no separator
    // after it.
    output->AssignString("Set-Cookie: Zelta_UserReference=<@USERREFERENCE>; path=/<@CRLF>");
    request->ExpandMetaTags(output, {.early = early});
    return true;
}

bool LiteralTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                       TQueryThread*) {
    output->Clear();
    // An early pass reports the tag as handled but gives back its own source text, so the tag is
    // still there for a later pass to read.
    if (early) {
        // The tag stays as it is for the passes that follow.
        output->AssignBytes(tags->GetTagStart(), tags->GetTagLength());
        return true;
    }
    // VALUE is unquoted and, unlike in most handlers here, not passed to ExpandMetaTags, so this
    // handler copies tags inside it as they were written.
    tags->GetAttribute("VALUE", 1, output, true);
    return true;
}

bool StartRowTagHandler(bool early, CText* output, CTagIterator*, bool*, int32_t*, bool*,
                        TQueryThread* request) {
    // Returning false leaves the tag unhandled in the early pass; the start row is worked out
    // later.
    if (early) {
        return false;
    }
    CText startRow;
    request->GetStartRowText(&startRow);
    // The stored start row is a text that may contain tags, so it has to be expanded before it is
    // read as a number.
    request->ExpandMetaTags(&startRow, {});
    const uint32_t row = startRow.ToUInt();
    // Rows count from 1, so a text that converts to 0 gives 1, while "26" gives 26.
    output->AssignUnsigned(row == 0 ? 1 : row);
    return true;
}

bool ActionResultTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                            TQueryThread* request) {
    if (early) {
        return false;
    }
    output->Clear();
    CText name;
    CText number;
    ReadExpandedAttribute(tags, request, "NAME", 1, &name, false);
    ReadExpandedAttribute(tags, request, "NUM", 2, &number, false);
    // Both the action's name and the column number are required; without either the tag writes
    // nothing and FORMAT is not looked at.
    if (name.IsEmpty() || number.IsEmpty()) {
        return true;
    }
    const uint32_t column = number.ToUInt();
    // Columns count from 1. The upper bound protects the cast to a signed number: 2147483647 is
    // still accepted, while 3000000000 would not fit and is skipped, leaving the output empty.
    if (column > 0 && column <= INT32_MAX) {
        request->GetActionResultColumn(name, static_cast<int32_t>(column), output);
    }
    CText format;
    // FORMAT is applied after the column has been fetched because it rewrites the output in place.
    // It also runs when the column was out of range, and then works on an empty text.
    if (ReadExpandedAttribute(tags, request, "FORMAT", 0, &format, false)) {
        ApplyFormatAttribute(nullptr, request, output, &format, "ACTIONRESULT");
    }
    return true;
}

// Scans the request's cookie header pair by pair for the visitor cookie and returns at the first
// match. In "a=1; BBB_VisitorID = 42 ; c=3" the first pair fails on its name, the second matches
// after the blanks around the name are dropped, and the third is not reached. The output stays
// empty when no pair matches.
bool VisitorIdTagHandler(bool, CText* output, CTagIterator*, bool*, int32_t*, bool*,
                         TQueryThread* request) {
    output->Clear();
    CText header;
    request->GetCookieHeader(&header);
    const char* cursor = header.GetString();
    const char* end = cursor + header.GetCharCount();
    static constexpr char kName[] = "BBB_VisitorID";
    while (cursor != nullptr && cursor < end) {
        // A pair ends at the next ';'. The last one has none and runs to the end of the header.
        const char* pairEnd = static_cast<const char*>(std::memchr(cursor, ';', end - cursor));
        if (pairEnd == nullptr) {
            pairEnd = end;
        }
        while (cursor < pairEnd && (*cursor == ' ' || *cursor == '\t')) {
            ++cursor;
        }
        // The search stops at the pair's end, so a pair without '=' cannot borrow the '=' of the
        // next one. Splitting at the first '=' keeps later ones in the value: "a=b" after the
        // name's '=' is returned whole.
        const char* equals = static_cast<const char*>(std::memchr(cursor, '=', pairEnd - cursor));
        if (equals != nullptr) {
            const char* nameEnd = equals;
            while (nameEnd > cursor && (nameEnd[-1] == ' ' || nameEnd[-1] == '\t')) {
                --nameEnd;
            }
            // The length is compared before the letters, so a longer name such as "BBB_VisitorID2"
            // does not match by its first 13 characters. Letter case is ignored.
            if (static_cast<size_t>(nameEnd - cursor) == sizeof(kName) - 1 &&
                strncasecmp(cursor, kName, sizeof(kName) - 1) == 0) {
                const char* value = equals + 1;
                while (value < pairEnd && *value == ' ') {
                    ++value;
                }
                output->AssignBytes(value, static_cast<uint32_t>(pairEnd - value));
                output->TrimSpaces(true);
                return true;
            }
        }
        // Steps over the ';' to the next pair; after the last pair this ends the loop.
        cursor = pairEnd + 1;
    }
    return true;
}

bool VersionTagHandler(bool, CText* output, CTagIterator*, bool*, int32_t*, bool*,
                       TQueryThread* request) {
    output->Clear();
    if (TServerContext* server = request->GetServerContext()) {
        server->GetVersionText(output);
    }
    return true;
}

// What is written is the server's comment text, not a platform value worked out here.
bool PlatformTagHandler(bool, CText* output, CTagIterator*, bool*, int32_t*, bool*,
                        TQueryThread* request) {
    output->Clear();
    if (TServerContext* server = request->GetServerContext()) {
        server->GetCommentText(output);
    }
    return true;
}

bool ConnectionsTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                           int32_t* displayText, bool*, TQueryThread* request) {
    output->Clear();
    CText kind;
    CText name;
    ReadAttributeInPass(tags, request, "TYPE", 0, early, &kind);
    ReadAttributeInPass(tags, request, "DNS", 0, early, &name);
    TServerContext* server = request->GetServerContext();
    if (server == nullptr) {
        return true;
    }
    // The array is built for this call and owned here, so it is released on return, after
    // ShowLocalVariable has used it. A null result leaves the output empty.
    std::unique_ptr<Variable> array(server->BuildConnectionStatusArray(name, kind, request));
    if (!array) {
        return true;
    }
    ShowLocalVariable(request, tags, *array, output, htmlEncode, displayText);
    return true;
}

namespace {

// Selects which of the three texts from one application lookup ApplicationTag writes.
enum class ApplicationPart { kPath, kName, kKey };

// Shared body of the application path, name and key tags. Both encoding flags are cleared before
// the first return, so they are off even when the answer is empty.
bool ApplicationTag(CText* output, bool* htmlEncode, bool* sqlEncode, TQueryThread* request,
                    ApplicationPart part) {
    *htmlEncode = false;
    *sqlEncode = false;
    output->Clear();
    TServerContext* server = request->GetServerContext();
    if (server == nullptr) {
        return true;
    }
    // The application is found through the key of the request's application scope. When the server
    // knows no application under it, the output stays empty and the tag still counts as handled.
    CText key;
    request->GetScopeKey(kScopeApplication, &key);
    CText path;
    CText name;
    CText keyOut;
    if (server->applications.GetApplicationInfo(key, &path, &name, &keyOut)) {
        output->AssignText(part == ApplicationPart::kPath   ? path
                           : part == ApplicationPart::kName ? name
                                                            : keyOut);
    }
    return true;
}

}  // namespace

namespace {

// Selects what AppFileTag writes: the whole path, the path without its folder, or the folder
// alone.
enum class AppFilePart { kFull, kName, kFolder };

// The innermost application file being run: a class file's method runs inside it but is not it.
bool AppFileTag(CText* output, TQueryThread* request, AppFilePart part) {
    output->Clear();
    const TFileStack* stack = request->GetFileStack();
    // Without a file stack the tag is reported as unhandled. A stack that holds no application
    // file is different: it gives an empty text and true.
    if (stack == nullptr) {
        return false;
    }
    // Searches from the top of the stack down. The index runs from the depth to 1 and is used
    // minus one, so the unsigned counter does not wrap below zero and an empty stack skips the
    // loop.
    for (uint32_t index = stack->GetDepth(); index > 0; --index) {
        const TFileStackRecord* record = stack->GetRecord(index - 1);
        if (!record->applicationFile) {
            continue;
        }
        if (part == AppFilePart::kFolder) {
            output->AssignText(record->folder);
        } else {
            output->AssignText(record->path);
            // The name is the path with the first occurrence of its folder removed: folder
            // "/shop/" and path "/shop/cart" give "cart". With an empty folder there is nothing to
            // search for and the full path is written.
            if (part == AppFilePart::kName && !record->folder.IsEmpty()) {
                output->ReplaceNth(record->folder.GetString(), "", 1, true);
            }
        }
        break;
    }
    return true;
}

}  // namespace

bool AppFileTagHandler(bool, CText* output, CTagIterator*, bool*, int32_t*, bool*,
                       TQueryThread* request) {
    return AppFileTag(output, request, AppFilePart::kFull);
}

bool AppFileNameTagHandler(bool, CText* output, CTagIterator*, bool*, int32_t*, bool*,
                           TQueryThread* request) {
    return AppFileTag(output, request, AppFilePart::kName);
}

bool AppFilePathTagHandler(bool, CText* output, CTagIterator*, bool*, int32_t*, bool*,
                           TQueryThread* request) {
    return AppFileTag(output, request, AppFilePart::kFolder);
}

bool AppPathTagHandler(bool, CText* output, CTagIterator*, bool* htmlEncode, int32_t*,
                       bool* sqlEncode, TQueryThread* request) {
    return ApplicationTag(output, htmlEncode, sqlEncode, request, ApplicationPart::kPath);
}

bool AppNameTagHandler(bool, CText* output, CTagIterator*, bool* htmlEncode, int32_t*,
                       bool* sqlEncode, TQueryThread* request) {
    return ApplicationTag(output, htmlEncode, sqlEncode, request, ApplicationPart::kName);
}

bool AppKeyTagHandler(bool, CText* output, CTagIterator*, bool* htmlEncode, int32_t*,
                      bool* sqlEncode, TQueryThread* request) {
    return ApplicationTag(output, htmlEncode, sqlEncode, request, ApplicationPart::kKey);
}

bool DumpDebugTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                         TQueryThread* request) {
    // An early pass returns before anything is logged, leaving the message to the late pass.
    if (early) {
        return false;
    }
    output->Clear();
    CText value;
    CText level;
    ReadExpandedAttribute(tags, request, "VALUE", 1, &value, false);
    ReadExpandedAttribute(tags, request, "LEVEL", 0, &level, false);
    // The defaults keep both logged arguments non-empty. That matters because GetString may give
    // null for an empty text, as IsServerUserReference allows for, and null must not reach a %s
    // conversion.
    if (level.IsEmpty()) {
        level.AssignString("Info");
    }
    if (value.IsEmpty()) {
        value.AssignString("(empty)");
    }
    // The page's texts are arguments, never the format.
    LogLine("USER", "User %s Message: %s", level.GetString(), value.GetString());
    return true;
}

// The path under which the server is called is the request's CGI name, as the paging forms
// post to it; the CGI path and the CGI text have nothing behind them in this server.
bool CgiNameTagHandler(bool, CText* output, CTagIterator*, bool*, int32_t*, bool*,
                       TQueryThread* request) {
    output->Clear();
    request->GetScriptPath(output);
    return true;
}

bool CgiPathTagHandler(bool, CText* output, CTagIterator*, bool*, int32_t*, bool*, TQueryThread*) {
    output->Clear();
    return true;
}

bool DbmsTagHandler(bool, CText* output, CTagIterator*, bool*, int32_t*, bool*,
                    TQueryThread* request) {
    output->Clear();
    if (IDataSource* source = request->GetCurrentDataSource()) {
        source->GetDisplayName(output);
    }
    return true;
}

bool DsTypeTagHandler(bool, CText* output, CTagIterator*, bool*, int32_t*, bool*,
                      TQueryThread* request) {
    output->Clear();
    if (IDataSource* source = request->GetCurrentDataSource()) {
        source->GetKindName(output);
    }
    return true;
}

bool TotalRowsTagHandler(bool, CText* output, CTagIterator*, bool*, int32_t*, bool*,
                         TQueryThread* request) {
    IDataSource* source = request->GetCurrentDataSource();
    // -1 marks the absence of a current data source, so a page can tell it from a source that
    // reports 0 rows.
    output->AssignNumber(static_cast<long>(source != nullptr ? source->GetTotalRowCount() : -1));
    return true;
}

// Prepares a value for use as a number in a statement. A number loses its currency and thousands
// texts and takes the database's decimal character; other text is quoted if the output is to be
// SQL-encoded, and is otherwise passed through unchanged.
bool DsNumTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*,
                     bool* sqlEncode, TQueryThread* request) {
    ReadAttributeInPass(tags, request, "NUM", 1, early, output);
    CText decimal;
    CText currency;
    CText thousands;
    request->GetDecimalChar(&decimal);
    request->GetCurrencyChar(&currency);
    request->GetThousandsChar(&thousands);
    TCalcEvaluator calculator(request->GetCalcServices(), decimal, currency, thousands);
    // The number is judged by the request's own decimal, currency and thousands texts, so the same
    // input may count as a number for one request and as plain text for another.
    if (calculator.IsNumber(*output)) {
        // With "$" and "," set, "$1,234.50" becomes "1234.50". The checks for empty texts keep an
        // empty search string out of the replacement.
        if (!currency.IsEmpty()) {
            output->ReplaceAllExact(currency.GetString(), "");
        }
        if (!thousands.IsEmpty()) {
            output->ReplaceAllExact(thousands.GetString(), "");
        }
        // The decimal character is converted after the thousands text is gone. In the other order,
        // a database decimal comma would be stripped again wherever the comma is also the
        // thousands text. Without a data source the request's own decimal character stays.
        if (IDataSource* source = request->GetCurrentDataSource()) {
            CText databaseDecimal;
            request->GetDBDecimalChar(&databaseDecimal);
            source->ConvertDecimalChar(output, &databaseDecimal);
        }
        return true;
    }
    // Bare in a statement, a text that is not a number would be read as SQL; the generators
    // quote such values, and so does this tag when its output goes into a statement.
    if (sqlEncode != nullptr && *sqlEncode) {
        CText quoted("'");
        for (uint32_t i = 0; i < output->GetCharCount(); ++i) {
            const char byte = output->GetString()[i];
            quoted.AppendChar(byte);
            // A quote inside the text is written twice, which SQL reads as one literal quote, so
            // it does not end the string: O'Neil becomes 'O''Neil'.
            if (byte == '\'') {
                quoted.AppendChar(byte);
            }
        }
        quoted.AppendString("'");
        // The text now carries its own quotes, so the flag is cleared next to keep it from being
        // encoded a second time.
        output->AssignText(quoted);
        *sqlEncode = false;
    }
    return true;
}
