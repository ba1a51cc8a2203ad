// @NEXTVAL advances an integer variable by a step; @TIMER reads or sets a stopwatch of the
// request. @NEXTVAL reads and writes through the checked lookup and assignment of the server
// context, so the configuration password, read-only values and the system scope keep their
// protection; its own problems are warnings in the trace, never errors.

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/builtin_tags.h"
#include "engine/monotonic_clock.h"
#include "engine/query_thread.h"
#include "engine/scopes.h"
#include "engine/server_context.h"
#include "engine/tag_helpers.h"
#include "engine/tag_iterator.h"
#include "engine/variable.h"

namespace {

// How much of a stored value is looked at.
constexpr uint32_t kValuePrefix = 99;

// strtol's reading of the whole text: at least one digit and nothing but white space after it.
bool ReadIntegerText(const char* bytes, uint32_t length, long long* out) {
    const std::string text(bytes, length);
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE) {
        return false;
    }
    // strtoll takes a sign or blanks without digits as no number at all (end stays at the start).
    for (const char* p = end; *p != '\0'; ++p) {
        if (std::isspace(static_cast<unsigned char>(*p)) == 0) {
            return false;
        }
    }
    *out = value;
    return true;
}

void Warn(TQueryThread* request, const std::string& line) {
    if (request->GetLoggingLevel() >= 1) {
        request->WriteDebugLine(CText(line.c_str()));
    }
}

std::string Quoted(const CText& text) {
    return "\"" + std::string(TextOrEmpty(text)) + "\"";
}

}  // namespace

bool NextValTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                       TQueryThread* request) {
    if (early) {
        return false;
    }
    output->Clear();
    CText name;
    if (!ReadExpandedAttribute(tags, request, "NAME", 1, &name, false)) {
        Warn(request, "[Warning] NEXTVAL: no name specified");
        return true;
    }
    CText scope;
    ReadExpandedAttribute(tags, request, "SCOPE", 0, &scope, false);
    CText step;
    ReadExpandedAttribute(tags, request, "STEP", 2, &step, false);
    if (step.IsEmpty()) {
        step.AssignString("1");
    }
    TServerContext* server = request->GetServerContext();
    if (server == nullptr || !CheckTagScope(request, scope, name)) {
        return true;
    }
    const CText givenScope(scope);
    VariableStore* store = nullptr;
    Variable* found = nullptr;
    server->FindVariable(request, name, &scope, &store, &found, nullptr);
    std::unique_ptr<Variable> copy(found);
    CText scopeName;
    NormalizeScope(request, scope, &scopeName);
    CText label(scopeName);
    if (!label.IsEmpty()) {
        label.AppendString("$");
    }
    label.AppendText(name);
    if (!copy) {
        Warn(request, "[Warning] NEXTVAL: variable " + Quoted(label) + " not found");
        return true;
    }
    if (copy->GetKind() != Variable::kKindScalar) {
        Warn(request, "[Warning] NEXTVAL: variable " + Quoted(label) + " not a scalar");
        return true;
    }
    // The value through the checked read: a protected value reports its error and stops here.
    CText value;
    CText readScope(givenScope);
    const int32_t errorsBefore = request->GetErrorCount();
    if (server->ReadVariableText(request, name, &readScope, &value, nullptr, nullptr) != 0 ||
        request->GetErrorCount() != errorsBefore) {
        return true;
    }
    long long current = 0;
    const uint32_t length =
        value.GetCharCount() < kValuePrefix ? value.GetCharCount() : kValuePrefix;
    if (!ReadIntegerText(TextOrEmpty(value), length, &current) || current < INT32_MIN ||
        current > INT32_MAX) {
        Warn(request, "[Warning] NEXTVAL: variable " + Quoted(label) + " not an integer");
        return true;
    }
    long long increment = 0;
    // A step that would carry the sum out of 32 bits is refused like a malformed one.
    if (!ReadIntegerText(TextOrEmpty(step), step.GetCharCount(), &increment) ||
        current + increment < INT32_MIN || current + increment > INT32_MAX ||
        increment < INT32_MIN || increment > INT32_MAX) {
        Warn(request,
             "[Warning] NEXTVAL: bad step " + Quoted(step) + " specified for " + Quoted(label));
        return true;
    }
    CText next;
    next.AssignNumber(static_cast<long>(current + increment));
    // The checked assignment of a copy keeps the variable's attributes (a cookie's, say).
    auto* scalar = static_cast<Scalar*>(copy.get());
    scalar->SetValue(next.GetString(), next.GetCharCount());
    if (server->StoreVariable(request, name, scope, scalar, nullptr) != 0) {
        return true;
    }
    output->AssignText(next);
    SetAssignmentTrace(request, scopeName, name, next.GetString());
    return true;
}

bool TimerTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                     TQueryThread* request) {
    if (early) {
        return false;
    }
    output->Clear();
    CText name;
    if (tags->GetAttribute("NAME", 0, &name, true)) {
        name.Unquote();
        request->ExpandMetaTags(&name, {});
    }
    if (name.IsEmpty()) {
        name.AssignString("ELAPSED");
    }
    CText value;
    const bool setting = tags->GetAttribute("VALUE", 0, &value, true);
    const int64_t now = static_cast<int64_t>(GetCoarseTicks64());
    if (!setting) {
        uint64_t start = 0;
        if (request->GetTimer(name, &start)) {
            const int64_t ticks = now - static_cast<int64_t>(start);
            output->AssignNumber(static_cast<long>(ticks * 1000 / 60));
        }
        return true;
    }
    value.Unquote();
    request->ExpandMetaTags(&value, {});
    long long milliseconds = 0;
    char* end = nullptr;
    const char* text = TextOrEmpty(value);
    errno = 0;
    const long long parsed = std::strtoll(text, &end, 10);
    if (end != text && *end == '\0' && errno != ERANGE) {
        milliseconds = parsed;
    }
    // Ticks are 1/60 s: milliseconds x 0.06, truncated, in exact integer arithmetic. A start
    // before the clock's origin is held at the origin.
    const __int128 ticks = static_cast<__int128>(milliseconds) * 6 / 100;
    const __int128 start = static_cast<__int128>(now) - ticks;
    request->SetTimer(name, start < 0 ? 0 : static_cast<uint64_t>(start));
    return true;
}
