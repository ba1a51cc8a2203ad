// The assignment tags (@ASSIGN, @SET, @SETPARAM), the cookie attributes they give cookie-scope
// variables, and @SETCOOKIES, which writes the Set-cookie lines of the cookies this request
// changed.

#include <cstring>
#include <memory>
#include <new>

#include "engine/builtin_tags.h"
#include "engine/query_thread.h"
#include "engine/scopes.h"
#include "engine/server_context.h"
#include "engine/tag_helpers.h"
#include "engine/tag_iterator.h"
#include "engine/variable.h"
#include "engine/variable_store.h"

namespace {

// Limit for the bare part of a name in AssignTagHandler; a scope prefix and a closing "[...]"
// index are not counted in it.
constexpr uint32_t kMaxVariableName = 40;
constexpr uint32_t kMaxCookieName = 254;

// Tag and variable names match without regard to ASCII case, so "@setparam" equals "@SETPARAM".
bool IsNamed(const CText& text, const char* name) {
    return AsciiCompareNoCase(TextOrEmpty(text), name) == 0;
}

// The scope code of a working scope text: 0 for none, 100 for a custom scope.
int32_t ScopeCodeOf(const CText& scope) {
    // An empty text is answered here without a lookup, so code 0 means that neither a prefix nor a
    // SCOPE attribute named a scope.
    return scope.IsEmpty() ? 0 : GetScopeIdByName(scope, CText("x"));
}

// "scope$name" at the first "$"; without one the scope is the given default.
void SplitAtDollar(const CText& name, const CText& defaultScope, CText* scope, CText* bare) {
    // For "user$color" the "$" is at index 4: Left(4) gives the scope "user" and the text from
    // index 5 gives "color". A prefix wins over the default scope, and "$color" yields an empty
    // scope, not the default.
    const int32_t dollar = name.Find("$", 0, true);
    if (dollar < 0) {
        bare->AssignText(name);
        scope->AssignText(defaultScope);
    } else {
        scope->AssignText(name.Left(static_cast<uint32_t>(dollar)));
        bare->AssignString(name.GetString() + dollar + 1);
    }
    CanonicalizeScopeName(scope);
}

using ValueCreator = bool (*)(bool early, CText* output, CTagIterator* tags, TQueryThread* request,
                              const CText& name, const CText& scope,
                              const VariableAttributes* attributes);

// Adapts InvokeObjectMethod to the ValueCreator signature by fixing its extra bool argument to
// true, so that the table below can hold it beside the other creators.
bool CallMethodIntoVariable(bool early, CText* output, CTagIterator* tags, TQueryThread* request,
                            const CText& name, const CText& scope,
                            const VariableAttributes* attributes) {
    return InvokeObjectMethod(early, output, tags, request, name, scope, true, attributes);
}

// The creator of an object-producing tag that begins a VALUE, or null.
ValueCreator FindValueCreator(const CText& tagName) {
    const struct {
        const char* name;
        ValueCreator creator;
    } creators[] = {
        {"@CREATEOBJECT", CreateObjectFromTag}, {"@OBJECTAT", AssignObjectAtFromTag},
        {"@NULLOBJECT", AssignNullObject},      {"@CALLMETHOD", CallMethodIntoVariable},
        {"@ARRAY", BuildArrayFromTag},          {"@DOM", BuildDomFromTag},
    };
    for (const auto& entry : creators) {
        if (IsNamed(tagName, entry.name)) {
            return entry.creator;
        }
    }
    return nullptr;
}

// A cookie field that can travel in a header: no control character and no ";".
bool IsCookieSafe(const char* bytes, uint32_t length, bool isName) {
    for (uint32_t i = 0; i < length; ++i) {
        // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed,
        // would compare below 0x20 and make every non-ASCII value unfit for a cookie.
        const auto c = static_cast<unsigned char>(bytes[i]);
        // "=" is refused in names alone, because the first "=" of the line separates name from
        // value; a value such as "a=b" passes.
        if (c < 0x20 || c == 0x7F || c == ';' || (isName && c == '=')) {
            return false;
        }
    }
    return true;
}

bool IsCookieSafe(const CText& text) {
    return IsCookieSafe(text.GetString(), text.GetCharCount(), false);
}

// The name with its control characters shown as "?", for the trace.
CText PrintableName(const char* bytes, uint32_t length) {
    CText out;
    for (uint32_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        out.AppendChar(c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c));
    }
    return out;
}

// One "Set-cookie:" line of the variable, or false when it is no cookie changed in this request
// or a field could break the header.
bool AppendCookieLine(TQueryThread* request, const Variable& variable, uint32_t since,
                      CText* output) {
    // The sequence must be strictly greater than the request's starting sequence; a variable whose
    // sequence equals it counts as unchanged and is left out. The kind test also makes the cast to
    // Scalar below valid.
    if (variable.GetKind() != Variable::kKindScalar || !(variable.GetSequence() > since) ||
        (variable.GetFlags() & Variable::kHasReleaseCallback) != 0) {
        return false;
    }
    // The cast gives null both for a variable without attributes and for one whose attributes are
    // of another class; neither is written as a cookie.
    const auto* attributes =
        dynamic_cast<const CookieVariableAttributes*>(variable.GetAttributes());
    if (attributes == nullptr) {
        return false;
    }
    CookieVariableAttributes cookie(*attributes);
    const auto& scalar = static_cast<const Scalar&>(variable);
    // One byte more than the limit, for the terminating null that strlen relies on.
    char name[kMaxCookieName + 1];
    variable.GetName(name, sizeof(name));
    const auto nameLength = static_cast<uint32_t>(strlen(name));
    // A scalar without data is sent as an empty value, "name=;", and the null pointer never
    // reaches the byte loop or AssignBytes.
    const char* value = scalar.GetData() != nullptr ? scalar.GetData() : "";
    const uint32_t valueLength = scalar.GetData() != nullptr ? scalar.GetLength() : 0;
    // All five fields are tested before the first append, so a refused cookie leaves the output
    // untouched. A CR LF inside a field would otherwise end this header line early and start
    // another one.
    if (!IsCookieSafe(name, nameLength, true) || !IsCookieSafe(value, valueLength, false) ||
        !IsCookieSafe(cookie.Path()) || !IsCookieSafe(cookie.Domain()) ||
        !IsCookieSafe(cookie.Expires())) {
        if (request->GetLoggingLevel() > 0) {
            CText line(
                "[Warning] SETCOOKIES: cookie not sent, a field holds a control character "
                "or ';': ");
            // The trace gets the name alone, in printable form; the value is not written to it.
            line.AppendText(PrintableName(name, nameLength));
            request->WriteDebugLine(line);
        }
        return false;
    }
    // A cookie "id" with value "7", no path, expiry or domain, and the secure flag set becomes
    // "Set-cookie: id=7; path=/; secure" followed by CR LF.
    output->AppendString("Set-cookie: ");
    CText piece;
    piece.AssignBytes(name, nameLength);
    output->AppendText(piece);
    output->AppendChar('=');
    piece.AssignBytes(value, valueLength);
    output->AppendText(piece);
    output->AppendChar(';');
    if (!cookie.Path().IsEmpty()) {
        output->AppendString(" path=");
        output->AppendText(cookie.Path());
        output->AppendChar(';');
    } else {
        output->AppendString(" path=/;");
    }
    if (!cookie.Expires().IsEmpty()) {
        output->AppendString(" expires=");
        output->AppendText(cookie.Expires());
        output->AppendChar(';');
    }
    if (!cookie.Domain().IsEmpty()) {
        output->AppendString(" domain=");
        output->AppendText(cookie.Domain());
        output->AppendChar(';');
    }
    if (cookie.Secure()) {
        output->AppendString(" secure");
    }
    output->AppendString("\r\n");
    return true;
}

}  // namespace

// Builds the attributes for cookie scope and returns null for every other scope code, so callers
// can pass the result's pointer on without testing the scope again. The caller owns the object.
std::unique_ptr<CookieVariableAttributes> MakeCookieAttributes(bool early, CTagIterator* tags,
                                                               int32_t scopeCode,
                                                               TQueryThread* request) {
    if (scopeCode != kScopeCookie) {
        return nullptr;
    }
    auto attributes = std::make_unique<CookieVariableAttributes>();
    CText expires;
    CText domain;
    CText secure;
    CText path;
    const auto read = [&](const char* name, CText* out) {
        // An attribute missing from the tag leaves its text empty, and AppendCookieLine then
        // writes the default path or omits the field.
        if (tags->GetAttribute(name, 0, out, true)) {
            request->ExpandMetaTags(out, {.early = early});
        }
    };
    read("EXPIRES", &expires);
    read("DOMAIN", &domain);
    read("SECURE", &secure);
    read("PATH", &path);
    attributes->Expires().AssignText(expires);
    attributes->Path().AssignText(path);
    attributes->Domain().AssignText(domain);
    // Only the exact text "true" makes a cookie secure.
    attributes->Secure() = secure.GetCharCount() == 4 && memcmp(secure.GetString(), "true", 4) == 0;
    return attributes;
}

// Does its work in the late pass only. The order matters: the scope is settled first, then refused
// names are turned away, then the value is either built by an object-producing tag or expanded to
// text, and last the name is shortened and assigned.
bool AssignTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                      TQueryThread* request) {
    if (early) {
        return false;
    }
    tags->RemoveLineBreakAfterTag();
    output->Clear();
    TServerContext* server = request->GetServerContext();
    CText name;
    CText value;
    CText scope;
    ReadExpandedAttribute(tags, request, "NAME", 1, &name, false);
    // VALUE is read unexpanded, unlike NAME and SCOPE, because a leading tag such as @ARRAY must
    // still be visible as a tag when the creator is looked up below.
    tags->GetAttribute("VALUE", 2, &value, true);
    ReadExpandedAttribute(tags, request, "SCOPE", 0, &scope, false);
    if (name.IsEmpty() || server == nullptr) {
        return true;
    }

    // The split parts serve the checks and the shortening; name and scope themselves stay as the
    // tag gave them, since they are what the creators and AssignVariable receive.
    CText workScope;
    CText bare;
    SplitAtDollar(name, scope, &workScope, &bare);
    bool hadPrefix = name.Find("$", 0, true) >= 0;
    const int32_t code = ScopeCodeOf(workScope);
    if (code == kScopeUnknown) {
        if (server->CheckCustomScopes(request, &scope, name) != 0) {
            return false;
        }
    } else if (code == kScopeApplication && FindProtectedConfigName(bare) >= 0) {
        // Configuration names a page may not assign in the application scope.
        request->ReportError(-621, &name);
        return false;
    }
    // Compared on the bare name, so a scope prefix makes no difference.
    if (IsNamed(bare, "__javaScriptContext")) {
        request->ReportError(-10, &name);
        return false;
    }

    // Stays null for @SETPARAM and outside cookie scope. The handler keeps ownership and hands out
    // the raw pointer only for the length of a call.
    std::unique_ptr<CookieVariableAttributes> cookie;
    if (IsNamed(tags->GetTagName(), "@SETPARAM")) {
        // @SETPARAM can set only a parameter the current method already has; any SCOPE attribute
        // is then replaced by "method".
        if (!request->HasMethodParameter(name)) {
            request->ReportError(-8, &name);
            return true;
        }
        scope.AssignString("method");
    } else {
        cookie = MakeCookieAttributes(false, tags, code, request);
    }

    // An object-producing tag at the start of the value makes and stores the value itself.
    {
        // The iterator works on a copy, so value keeps its original text for the trace and for the
        // expansion further down.
        CText valueCopy(value);
        CTagIterator valueTags(&valueCopy);
        if (valueTags.Next()) {
            if (ValueCreator creator = FindValueCreator(valueTags.GetTagName())) {
                creator(false, output, &valueTags, request, name, scope, cookie.get());
                RecordAssignmentTrace(scope, name, value, request);
                // Assignment tags leave no text in the page, so whatever the creator wrote is
                // dropped.
                output->Clear();
                return true;
            }
        }
    }

    request->ExpandMetaTags(&value, {});

    // A by-reference parameter names the variable it stands for.
    if (IsObjectReference(name) && ReferenceToScopedName(&name)) {
        // The copy is needed because name is also the target that receives the bare part. The
        // empty default means a reference without a prefix ends with an empty scope, not the tag's
        // SCOPE.
        CText referenced(name);
        SplitAtDollar(referenced, CText(), &scope, &name);
        workScope.AssignText(scope);
        bare.AssignText(name);
        // The prefix now lives in scope and name is bare, so the shortening below must not put a
        // prefix back.
        hadPrefix = false;
    }

    // Both lengths must exceed the limit: "application$" with a 35-character name is 47 characters
    // long but is left alone, as its bare part fits.
    if (name.GetCharCount() > kMaxVariableName && bare.GetCharCount() > kMaxVariableName) {
        CText suffix;
        // The index is set aside so that the cut falls on the name. With 45 letters and "[3]",
        // bracket is 45, the letters are cut to 40 and the result is those 40 plus "[3]". With 39
        // letters and "[12]" nothing is cut and name stays as it was.
        const int32_t bracket = bare.Find("[", 1, true);
        if (bracket > 0 && bare.GetString()[bare.GetCharCount() - 1] == ']') {
            suffix.AssignString(bare.GetString() + bracket);
            bare = bare.Left(static_cast<uint32_t>(bracket));
        }
        if (bare.GetCharCount() > kMaxVariableName) {
            if (request->GetLoggingLevel() > 0) {
                CText line("[Warning] Variable name will be truncated: ");
                line.AppendText(name);
                request->WriteDebugLine(line);
            }
            bare = bare.Left(kMaxVariableName);
            name.Clear();
            if (hadPrefix && !workScope.IsEmpty()) {
                name.AppendText(workScope);
                name.AppendChar('$');
            }
            name.AppendText(bare);
            name.AppendText(suffix);
        }
    }

    // Zero means the assignment succeeded; only then is it traced.
    if (server->AssignVariable(request, name, scope, value, cookie.get()) == 0) {
        RecordAssignmentTrace(scope, name, value, request);
    }
    output->Clear();
    return true;
}

bool SetCookiesTagHandler(bool, CText* output, CTagIterator*, bool*, int32_t*, bool*,
                          TQueryThread* request) {
    output->Clear();
    TServerContext* server = request->GetServerContext();
    if (server == nullptr) {
        return true;
    }
    CText key("cookie");
    int32_t code = 0;
    // The key is passed by pointer and read back afterwards; if it comes back empty, no cookie
    // lines are written.
    VariableStore* store = server->SelectScopeStore(request, CText(), &key, &code);
    if (store == nullptr || key.IsEmpty()) {
        return true;
    }
    const uint32_t since = request->GetStartSequence();
    for (const std::unique_ptr<Variable>& variable :
         server->CopyUserVariables(store, key.GetString())) {
        // The result is ignored on purpose of the loop: a variable that yields no line adds
        // nothing, and the next one is still tried.
        AppendCookieLine(request, *variable, since, output);
    }
    return true;
}
