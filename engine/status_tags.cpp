// @SERVERSTATUS reports the server's status counters, @SCRIPT answers embedded scripts with
// errors only (this server runs no script language), and @VARINFO describes a variable.

#include <atomic>
#include <memory>
#include <string>

#include "engine/builtin_tags.h"
#include "engine/monotonic_clock.h"
#include "engine/query_thread.h"
#include "engine/scopes.h"
#include "engine/server_context.h"
#include "engine/server_statistics.h"
#include "engine/tag_helpers.h"
#include "engine/tag_iterator.h"
#include "engine/variable.h"
#include "engine/variable_store.h"

namespace {

// The counters the tag reports: Version to QryLapsedTime.
constexpr int32_t kReportedStatCount = 37;
// Positions in the counter block. They have to agree with the order of ServerStatNames, because
// the full table pairs name i with counter i.
constexpr int32_t kStatNumUsersShared = 27;
constexpr int32_t kStatNumVarsShared = 28;
constexpr int32_t kStatNumUsersLocal = 29;
constexpr int32_t kStatNumVarsLocal = 30;
constexpr int32_t kStatVariableStoreSize = 33;
// A counter with this value is answered as an unknown category when asked for by name; the full
// table prints it as a number.
constexpr uint32_t kUnknownCounter = 4294967295u;

// Null when there is no server or it has no statistics; the tag then works on a block of its own.
uint32_t* StatusBlock(TServerContext* server) {
    return server != nullptr && server->statistics != nullptr ? server->statistics->values
                                                              : nullptr;
}

// Requests refresh the counters side by side without a lock; each store is whole.
void Store(uint32_t* block, int32_t index, uint64_t value) {
    // Values beyond 32 bits stay at the maximum and do not wrap: 4294967301 would otherwise be
    // stored as 5. Relaxed order is enough, since no counter is used to tell whether another is
    // ready.
    std::atomic_ref<uint32_t>(block[index])
        .store(value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value),
               std::memory_order_relaxed);
}

uint32_t Load(uint32_t* block, int32_t index) {
    return std::atomic_ref<uint32_t>(block[index]).load(std::memory_order_relaxed);
}

// The server must not be null, but each store may be. The counters of an absent store keep their
// former values.
void RefreshCounters(TServerContext* server, uint32_t* block) {
    if (server->sharedStore != nullptr) {
        Store(block, kStatNumUsersShared, server->sharedStore->CountUsers());
        Store(block, kStatNumVarsShared, server->sharedStore->CountVariables());
    }
    if (server->requestStore != nullptr) {
        Store(block, kStatNumUsersLocal, server->requestStore->CountUsers());
        Store(block, kStatNumVarsLocal, server->requestStore->CountVariables());
    }
    ResetServerStatSizes(block);
    if (server->statistics != nullptr && server->statistics->startTick != 0) {
        // A start tick of 0 means that none was recorded. The comparison keeps the unsigned
        // subtraction from wrapping when the clock reads no later than the start. Both divisions
        // drop the remainder: 7199 ticks give 1, 7200 give 2.
        const uint64_t now = GetCoarseTicks64();
        const uint64_t start = server->statistics->startTick;
        Store(block, kStatUpTime, now > start ? (now - start) / 60 / 60 : 0);
    }
}

// Sums both stores in 64 bits and leaves the cap to Store. It is kept apart from RefreshCounters
// so that a request for another single counter does not add up the sizes.
void RefreshStoreSize(TServerContext* server, uint32_t* block) {
    uint64_t size = 0;
    for (VariableStore* store : {server->sharedStore, server->requestStore}) {
        if (store != nullptr) {
            size += store->TotalDataSize();
        }
    }
    Store(block, kStatVariableStoreSize, size);
}

// A switch is on when it is empty or "on".
bool SwitchIsOn(TQueryThread* request, const char* key) {
    CText value;
    request->GetFeatureSwitch(key, value);
    return value.IsEmpty() || EqualsWord(value, "on");
}

}  // namespace

bool ServerStatusTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                            int32_t* displayText, bool*, TQueryThread* request) {
    if (early) {
        return false;
    }
    output->Clear();
    TServerContext* server = request->GetServerContext();
    // Zeroed counters for a request without a status block, so the code below can use `block`
    // without testing it.
    uint32_t local[kServerStatCount] = {};
    uint32_t* block = StatusBlock(server);
    if (block == nullptr) {
        block = local;
    }
    if (server != nullptr) {
        RefreshCounters(server, block);
    }
    CText category;
    // With VALUE the tag answers one counter as text; without it, the whole table as an array.
    if (ReadExpandedAttribute(tags, request, "VALUE", 0, &category, false)) {
        if (server != nullptr && EqualsWord(category, "VariableStoreSize")) {
            RefreshStoreSize(server, block);
        }
        // An empty VALUE skips the lookup and counts as unknown.
        const int32_t index = category.IsEmpty() ? -1 : FindServerStatIndex(category.GetString());
        // The range tests must come before Load, which indexes the block unchecked. A name found
        // beyond the reported counters is refused as well.
        if (index < 0 || index >= kReportedStatCount || Load(block, index) == kUnknownCounter) {
            output->AssignString("SERVERSTATUS: unknown category");
        } else {
            output->AssignUnsigned(Load(block, index));
        }
        return true;
    }
    // The full table includes the store size, so it has to be brought up to date before the rows
    // are filled.
    if (server != nullptr) {
        RefreshStoreSize(server, block);
    }
    std::unique_ptr<Array> array = MakeResultArray(request, kReportedStatCount, 2);
    if (!array) {
        return false;
    }
    // Array rows and columns count from 1: counter 0 goes to row 1, with its name in column 1 and
    // its value in column 2.
    for (int32_t i = 0; i < kReportedStatCount; ++i) {
        CText value;
        value.AssignUnsigned(Load(block, i));
        array->SetElement(
            i + 1, 1, ServerStatNames[i],
            static_cast<uint32_t>(std::char_traits<char>::length(ServerStatNames[i])));
        array->SetElement(i + 1, 2, value.GetString(), value.GetCharCount());
    }
    return ReturnArrayResult(request, tags, array.get(), output, htmlEncode, displayText);
}

// Once there is a script text, every way out reports an error; without EXPR and without a body the
// tag declines silently. The script is expanded for JavaScript only, and its result is not used.
bool ScriptTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                      TQueryThread* request) {
    if (early) {
        return false;
    }
    output->Clear();
    CText script, scope, block, language, timeout;
    tags->GetAttribute("EXPR", 0, &script, true);
    tags->GetAttribute("SCOPE", 0, &scope, true);
    tags->GetAttribute("BLOCK", 0, &block, true);
    tags->GetAttribute("LANGUAGE", 0, &language, true);
    tags->GetAttribute("TIMEOUT", 0, &timeout, true);
    // EXPR takes precedence: the body is fetched only when EXPR is empty.
    if (script.IsEmpty() && !tags->GetBlockContent(&script)) {
        output->Clear();
        return false;
    }
    // Only the language is looked at afterwards; the others are expanded for what their tags do.
    for (CText* text : {&scope, &block, &language, &timeout}) {
        request->ExpandMetaTags(text, {});
    }
    // A missing LANGUAGE means JavaScript.
    if (language.IsEmpty() || EqualsWord(language, "JAVASCRIPT")) {
        request->ExpandMetaTags(&script, {});
        // Tags inside the script may have set these flags. A stop cuts off what follows this tag,
        // while a break or continue is used up here and does not act beyond it.
        if (request->GetStopFlag()) {
            tags->TruncateAfterTag();
        } else if (request->GetBreakFlag()) {
            request->SetBreakFlag(false);
        } else if (request->GetContinueFlag()) {
            request->SetContinueFlag(false);
        }
        if (!SwitchIsOn(request, "javaScriptSwitch")) {
            request->ReportError(-401, "JavaScript is not available");
            return false;
        }
    } else if (EqualsWord(language, "PERL") && !SwitchIsOn(request, "perlSwitch")) {
        // Reached only when Perl is switched off. When it is on, the request goes on to the
        // general error below.
        request->ReportError(-401, "Perl is not available");
        return false;
    }
    // Covers JavaScript and Perl when switched on, and any other language. The detail is the
    // LANGUAGE text, empty if none was given.
    request->ReportError(-22, &language);
    return true;
}

// An empty name, an unknown variable or an unrecognised ATTRIBUTE gives an empty answer that still
// counts as handled. Only a request without a user key is declined after the early call.
bool VarInfoTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                       TQueryThread* request) {
    if (early) {
        return false;
    }
    output->Clear();
    CText name, attribute, scope;
    ReadExpandedAttribute(tags, request, "NAME", 1, &name, false);
    if (name.IsEmpty()) {
        return true;
    }
    ReadExpandedAttribute(tags, request, "ATTRIBUTE", 2, &attribute, false);
    ReadExpandedAttribute(tags, request, "SCOPE", 0, &scope, false);
    CText userKey;
    request->GetUserKey(&userKey);
    if (userKey.IsEmpty()) {
        return false;
    }
    std::unique_ptr<Variable> variable(FindRequestVariable(request, name, scope));
    if (!variable) {
        return true;
    }
    const int32_t kind = variable->GetKind();
    // Null for anything but an array, so this pointer also serves as the array test below.
    const auto* array =
        kind == Variable::kKindArray ? static_cast<const Array*>(variable.get()) : nullptr;
    // The order of the tests decides: a scalar that carries both an object flag and the document
    // flag is reported as OBJECT.
    if (EqualsWord(attribute, "type")) {
        const uint32_t flags = variable->GetFlags();
        if (array != nullptr) {
            output->AssignString("ARRAY");
        } else if (kind == Variable::kKindScalar &&
                   (flags & (Variable::kObjectReference | Variable::kNullObject)) != 0) {
            output->AssignString("OBJECT");
        } else if (kind == Variable::kKindScalar && (flags & Variable::kDocument) != 0) {
            output->AssignString("DOM");
        } else {
            output->AssignString("TEXT");
        }
    } else if (EqualsWord(attribute, "rows")) {
        // A variable that is not an array has 0 rows, and likewise 0 columns below.
        output->AssignUnsigned(array != nullptr ? array->GetRows() : 0);
    } else if (EqualsWord(attribute, "cols")) {
        output->AssignUnsigned(array != nullptr ? array->GetColumns() : 0);
    } else if (EqualsWord(attribute, "size")) {
        output->AssignUnsigned(variable->GetLength());
    }
    return true;
}
