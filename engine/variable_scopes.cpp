// The server context's scope rules: which store and user key a scope stands for, the search
// order for names given without a scope, the privileged reads, assignment with its checks, and
// the path rule of application files. Every store call holds that store's lock, and none is held
// across two calls.

#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

#include "base/paths.h"
#include "engine/object_pointer_text.h"
#include "engine/query_thread.h"
#include "engine/scopes.h"
#include "engine/server_context.h"
#include "engine/server_threads.h"
#include "engine/tag_iterator.h"
#include "engine/variable.h"
#include "engine/variable_store.h"
#include "metaobj/meta_object.h"
#include "xmltree/document.h"
#include "xmltree/element.h"
#include "xmltree/xpointer.h"

namespace {

// The user key of the system values, which live in the request store beside the request's own
// variables.
constexpr const char* kSystemKey = "system";
// Before a custom scope that is spelled like an application's key: no key the server makes
// begins so.
constexpr const char* kCustomScopeKeyPrefix = "CUS@";
// Values that stand for something else (a document, an object, the null object) read as their
// reference text; with kNotConvertible, none of them is a configuration text.
constexpr uint32_t kReferenceFlags =
    Variable::kDocument | Variable::kObjectReference | Variable::kNullObject;
constexpr uint32_t kNotConfigurationText = kReferenceFlags | Variable::kNotConvertible;
// The store's clock runs about one unit a second; time-outs are configured in minutes.
constexpr uint32_t kClockUnitsPerMinute = 60;
// The store result of a subscript on a scalar, which VariableStore names no constant for.
constexpr int32_t kStoreScalarSubscript = 4;

bool EqualsNoCase(const CText& text, const char* literal) {
    return AsciiCompareNoCase(TextOrEmpty(text), literal) == 0;
}

// Without a request there is nobody to report to, and the caller has just the returned number to
// go by.
void Report(TQueryThread* request, int32_t number, const CText* detail) {
    if (request != nullptr) {
        request->ReportError(number, detail);
    }
}

// "scope$name" into its parts; the scope is then always canonical.
void SplitScopeAndName(const CText& source, CText* name, CText* scope) {
    // "user$total" gives scope "user" and name "total". Without a dollar sign the scope passed in
    // is kept; with one, the prefix replaces it. Both parts are copied out before either output is
    // written.
    const int32_t dollar = source.IsEmpty() ? -1 : source.Find("$", 0, true);
    if (dollar < 0) {
        name->AssignText(source);
    } else {
        CText before = source.Left(static_cast<uint32_t>(dollar));
        CText after(source.GetString() + dollar + 1);
        scope->AssignText(before);
        name->AssignText(after);
    }
    CanonicalizeScopeName(scope);
}

// Variables of these scopes are kept in requestStore, those of the other scopes in sharedStore.
// SearchScopes and SelectScopeStore both rely on this split.
bool IsRequestStoreScope(int32_t code) {
    return code == kScopeLocal || code == kScopeSystem || code == kScopeCookie ||
           code == kScopeMethod;
}

// Gives null for an array and for a null pointer alike, so callers need a single test.
const Scalar* AsScalar(const Variable* variable) {
    return variable != nullptr && variable->GetKind() == Variable::kKindScalar
               ? static_cast<const Scalar*>(variable)
               : nullptr;
}

// The live object that a reference variable's value names, or null.
void* LiveObjectOf(const Variable& variable) {
    // The result is untyped: the caller has to check the kDocument or kObjectReference flag before
    // casting it.
    const Scalar* scalar = AsScalar(&variable);
    return scalar != nullptr ? ParseObjectPointerText(scalar->GetData(), scalar->GetLength())
                             : nullptr;
}

// Both texts through the file system's form; "" when either cannot be stored.
std::string ToFileSystem(const CText& stored) {
    return ToNativePath(std::string_view(TextOrEmpty(stored), stored.GetCharCount()));
}

// Compares whole path components, so "/srv/app2" is not inside "/srv/app", while the folder counts
// as inside itself. Both paths must be canonical already, since ".." is compared here like any
// other name.
bool IsInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty() && std::next(f) == folder.end()) {
            return true;  // the trailing separator of "/srv/"
        }
        if (p == path.end() || *p != *f) {
            return false;
        }
    }
    return true;
}

// A custom scope spelled like another application's key gets a key of its own, so that a page
// cannot reach into that application's variables; its own application's key stays (the store
// compares keys without regard to case).
void KeepApartFromApplications(TQueryThread* request, CText* scope) {
    // Needs a request, which SelectScopeStore has made sure of. A text K that is another
    // application's key becomes "CUS@K" and so files under a key of its own.
    CText own;
    request->GetScopeKey(kScopeApplication, &own);
    if (!own.IsEmpty() && EqualsNoCase(*scope, TextOrEmpty(own))) {
        return;
    }
    CText apart(kCustomScopeKeyPrefix);
    apart.AppendText(*scope);
    scope->AssignText(apart);
}

}  // namespace

// Turns the scope name in `scope` into the user key to file under and returns the store for it.
// Null with code 0 means that no scope was given, which FindVariable takes as a call to search;
// null with another code means that the scope cannot be used.
VariableStore* TServerContext::SelectScopeStore(TQueryThread* request, const CText& name,
                                                CText* scope, int32_t* code) {
    int32_t id = GetScopeIdByName(*scope, name);
    *code = id;
    if (id == 0) {
        return nullptr;
    }
    if (id == kScopeUnknown) {
        // Without a request there are no own keys to compare with, so the custom scope's text
        // serves as the key unchanged.
        if (request == nullptr) {
            return sharedStore;
        }
        // A custom scope whose text is one of the request's own keys files under that key.
        id = request->GetScopeIdOfKey(*scope);
        *code = id;
        if (id == kScopeUnknown && IsApplicationKey(*scope)) {
            KeepApartFromApplications(request, scope);
        }
        return id == kScopeLocal || id == kScopeCookie || id == kScopeMethod ? requestStore
                                                                             : sharedStore;
    }
    // Returned before any request key is asked for: the scope text stays as the key, and system
    // values can be reached without a request.
    if (id == kScopeSystem) {
        return requestStore;
    }
    if (request == nullptr) {
        return nullptr;
    }
    // From here on `scope` holds the request's key for the scope and no longer the scope's name.
    request->GetScopeKey(id, scope);
    if (id < kScopeUser || id > kScopeMethod) {
        *code = kScopeUnknown;
        return sharedStore;
    }
    // A missing key is an error for the domain, application, instance and method scopes. For the
    // others the store is returned with `scope` empty, and FindVariable then falls back to the
    // search through the scopes.
    if (scope->IsEmpty()) {
        const int32_t error = id == kScopeDomain                           ? -602
                              : id == kScopeApplication                    ? -624
                              : id == kScopeInstance || id == kScopeMethod ? -620
                                                                           : 0;
        if (error != 0) {
            Report(request, error, scope);
            return nullptr;
        }
    }
    return IsRequestStoreScope(id) ? requestStore : sharedStore;
}

// The first scope holding the name wins, so a local variable hides a user variable of the same
// name. On a hit `scope` receives the key it was found under. With `variable` null only existence
// is tested; otherwise the caller owns the variable handed back.
VariableStore* TServerContext::SearchScopes(TQueryThread* request, const CText& name, CText* scope,
                                            Variable** variable) {
    if (variable != nullptr) {
        *variable = nullptr;
    }
    if (request != nullptr) {
        static constexpr int32_t kOrder[] = {kScopeMethod, kScopeInstance, kScopeLocal,
                                             kScopeUser,   kScopeCookie,   kScopeApplication,
                                             kScopeDomain};
        for (const int32_t id : kOrder) {
            request->GetScopeKey(id, scope);
            VariableStore* store = IsRequestStoreScope(id) ? requestStore : sharedStore;
            // Scopes for which the request has no key are passed over silently; the search reports
            // no error for them.
            if (scope->IsEmpty() || store == nullptr) {
                continue;
            }
            // Held for this one scope and released before the next is tried, so the two store
            // locks are not nested here.
            std::lock_guard<std::recursive_mutex> lock(LockOf(store));
            const bool found =
                variable != nullptr
                    ? store->GetVariable(TextOrEmpty(name), scope->GetString(), variable)
                    : store->VariableExists(TextOrEmpty(name), scope->GetString());
            if (found) {
                return store;
            }
        }
    }
    // Assignment asks without a variable: system values are never assigned by search.
    if (variable != nullptr && requestStore != nullptr) {
        std::lock_guard<std::recursive_mutex> lock(requestLock_);
        if (requestStore->GetVariable(TextOrEmpty(name), kSystemKey, variable)) {
            scope->AssignString(kSystemKey);
            return requestStore;
        }
    }
    // Without this the key tried last would look like the place of a hit; PurgeVariables and
    // StoreVariable both read an empty key as nothing found.
    scope->Clear();
    return nullptr;
}

// A result of 0 does not mean that the variable exists: the caller has to look at `*variable`,
// which it then owns. On return `scope` holds the key and no longer the scope name.
int32_t TServerContext::FindVariable(TQueryThread* request, const CText& name, CText* scope,
                                     VariableStore** store, Variable** variable, int32_t* code) {
    int32_t unusedCode = kScopeUnknown;
    if (code == nullptr) {
        code = &unusedCode;
    }
    *store = nullptr;
    *variable = nullptr;
    CText plainName(name);
    // A prefix in the name counts only when no scope is given. With scope "local", the name
    // "user$x" is passed on whole.
    if (scope->IsEmpty()) {
        SplitScopeAndName(name, &plainName, scope);
    }
    if (plainName.IsEmpty() && scope->IsEmpty()) {
        return 0;
    }
    *store = SelectScopeStore(request, plainName, scope, code);
    // A code of 0 means that no scope was named, which is no failure and leads to the search
    // below.
    if (*store == nullptr && *code != 0) {
        return -9;
    }
    // A scope without a name still gives the caller its store and key; PurgeVariables uses this to
    // drop everything under one key.
    if (plainName.IsEmpty()) {
        return 0;
    }
    // A named scope is final: when the variable is not there, no other scope is tried.
    if (!scope->IsEmpty()) {
        std::lock_guard<std::recursive_mutex> lock(LockOf(*store));
        (*store)->GetVariable(plainName.GetString(), scope->GetString(), variable);
        return 0;
    }
    *store = SearchScopes(request, plainName, scope, variable);
    return 0;
}

// Drops the status, so a null result stands for an unusable scope as well as for a variable that
// is not there. The caller deletes the result.
Variable* TServerContext::FindVariable(TQueryThread* request, const char* name, const char* scope) {
    CText scopeText(scope != nullptr ? scope : "");
    VariableStore* store = nullptr;
    Variable* variable = nullptr;
    FindVariable(request, CText(name != nullptr ? name : ""), &scopeText, &store, &variable,
                 nullptr);
    return variable;
}

// Hands out a scalar's raw bytes without the password rules of ReadVariableText, which is why
// IsAdministrator can use it. An absent variable and an array both give -2, and `flags` is written
// on success alone.
int32_t TServerContext::GetVariableBytes(TQueryThread* request, const CText& name,
                                         const CText& scope, CText* out, uint32_t* flags) {
    out->Clear();
    if (name.IsEmpty()) {
        Report(request, -10, nullptr);
        return -10;
    }
    CText key(scope);
    VariableStore* store = nullptr;
    Variable* found = nullptr;
    const int32_t status = FindVariable(request, name, &key, &store, &found, nullptr);
    // Takes ownership before the status is looked at, so every return below frees the copy.
    std::unique_ptr<Variable> copy(found);
    if (status != 0) {
        return status;
    }
    const Scalar* scalar = AsScalar(copy.get());
    if (scalar == nullptr) {
        return -2;
    }
    out->AssignBytes(scalar->GetData(), scalar->GetLength());
    if (flags != nullptr) {
        *flags = scalar->GetFlags();
    }
    return 0;
}

int32_t TServerContext::GetVariableBytes(TQueryThread* request, const CText& name,
                                         const CText& scope, char* buffer, uint32_t capacity,
                                         uint32_t* length, uint32_t* flags) {
    CText bytes;
    const int32_t status = GetVariableBytes(request, name, scope, &bytes, flags);
    // Set before the status is checked; after a failed lookup it is 0, as the text was cleared at
    // the start.
    if (length != nullptr) {
        *length = bytes.GetCharCount();
    }
    if (status != 0) {
        return status;
    }
    // The length tells a caller whose buffer was too small how much it needs.
    if (buffer == nullptr || bytes.GetCharCount() >= capacity) {
        return -2;
    }
    std::memcpy(buffer, TextOrEmpty(bytes), bytes.GetCharCount());
    buffer[bytes.GetCharCount()] = '\0';
    return 0;
}

// The read that applies the rules for "configPasswd". `scope` goes in as a scope name, or empty
// for a search, and comes out as the key used.
int32_t TServerContext::ReadVariableText(TQueryThread* request, const CText& name, CText* scope,
                                         CText* out, int32_t* code, uint32_t* flags) {
    out->Clear();
    if (name.IsEmpty()) {
        Report(request, -10, nullptr);
        return -10;
    }
    int32_t unusedCode = kScopeUnknown;
    if (code == nullptr) {
        code = &unusedCode;
    }
    VariableStore* store = nullptr;
    Variable* found = nullptr;
    // The lookup comes before the password rules because a search shows only afterwards which
    // scope the name was found in.
    const int32_t status = FindVariable(request, name, scope, &store, &found, code);
    std::unique_ptr<Variable> copy(found);
    // The prefix is removed so that "system$configPasswd" meets the same rules as the bare name
    // with a scope.
    const CText plainName(StripScopePrefix(name.GetString()));
    if (request != nullptr && EqualsNoCase(plainName, "configPasswd")) {
        // Applies to administrators too. It stands before the status check, so the answer is the
        // same whether or not the password exists.
        if (EqualsNoCase(*scope, kSystemKey)) {
            Report(request, -607, &plainName);
            return -607;
        }
        // A search reports no code: the key tells when it found the application's password.
        const bool application =
            EqualsNoCase(*scope, "app") || *code == kScopeApplication ||
            (!scope->IsEmpty() && request->GetScopeIdOfKey(*scope) == kScopeApplication);
        if (application && !IsAdministrator(request)) {
            // The refusal shows in the reported error and in the empty `out`, not in the result: 0
            // is returned and `flags` stays unwritten.
            request->ReportError(-27, "Insufficient security privileges");
            return 0;
        }
    }
    if (status != 0) {
        return status;
    }
    if (!copy) {
        return -2;
    }
    if (flags != nullptr) {
        *flags = copy->GetFlags();
    }
    const Scalar* scalar = AsScalar(copy.get());
    // A plain scalar gives its bytes. Arrays, documents and objects give a reference text instead,
    // so the pointer text kept in such a scalar is not handed out as the value.
    if (scalar != nullptr && (scalar->GetFlags() & kReferenceFlags) == 0) {
        out->AssignBytes(scalar->GetData(), scalar->GetLength());
        return 0;
    }
    MakeReferenceText(out, *copy);
    return 0;
}

int32_t TServerContext::LookupVariableText(TQueryThread* request, const char* name,
                                           const char* scope, CText* out, int32_t) {
    CText scopeText(scope != nullptr ? scope : "");
    return ReadVariableText(request, CText(name != nullptr ? name : ""), &scopeText, out, nullptr,
                            nullptr);
}

bool TServerContext::IsAdministrator(TQueryThread* request) {
    CText systemPassword;
    if (GetVariableBytes(request, CText("configPasswd"), CText(kSystemKey), &systemPassword,
                         nullptr) != 0 ||
        systemPassword.IsEmpty()) {
        return false;
    }
    // Read without the privilege rules of ReadVariableText, which themselves ask this.
    CText userPassword;
    if (GetVariableBytes(request, CText("configPasswd"), CText("user"), &userPassword, nullptr) !=
        0) {
        return false;
    }
    // A password compares byte for byte: folding case would let more than one text pass.
    return userPassword.GetCharCount() == systemPassword.GetCharCount() &&
           std::memcmp(TextOrEmpty(userPassword), TextOrEmpty(systemPassword),
                       systemPassword.GetCharCount()) == 0;
}

VariableStore* TServerContext::SelectDefaultStore(TQueryThread* request, CText* scope,
                                                  int32_t* code) {
    *code = kScopeUnknown;
    // Looks for "DefaultScope" in the local scope, then in the system scope, and settles for
    // "user". What is found is a scope name, which SelectScopeStore below turns into a key,
    // setting `code` anew.
    CText where("local");
    ReadVariableText(request, CText("DefaultScope"), &where, scope, code, nullptr);
    // The first read may have replaced `where` with a key, so it is set afresh for the second.
    if (scope->IsEmpty()) {
        where.AssignString(kSystemKey);
        ReadVariableText(request, CText("DefaultScope"), &where, scope, code, nullptr);
    }
    if (scope->IsEmpty()) {
        scope->AssignString("user");
    }
    VariableStore* store = SelectScopeStore(request, CText(), scope, code);
    return store != nullptr ? store : sharedStore;
}

// Settles the store and key, runs the checks, assigns, and then carries out what the value brings
// with it: system configuration, the user's time-out and the application file. Each step depends
// on the one before having succeeded.
int32_t TServerContext::StoreVariable(TQueryThread* request, const CText& name, const CText& scope,
                                      const Variable* value, int32_t* storeStatus) {
    CText source(name);
    source.Unquote();
    CText plainName;
    CText key(scope);
    // Unlike in FindVariable, a prefix in the name overrides the scope passed in: "user$x" with
    // scope "local" goes to the user scope.
    SplitScopeAndName(source, &plainName, &key);
    if (plainName.IsEmpty()) {
        Report(request, -10, nullptr);
        return -10;
    }
    if (value == nullptr) {
        Report(request, -8, nullptr);
        return -10;
    }
    int32_t code = kScopeUnknown;
    // The null variable makes SearchScopes test for existence only. A name that already exists is
    // changed where it was found, and one found nowhere goes to the default scope below.
    VariableStore* store = key.IsEmpty() ? SearchScopes(request, plainName, &key, nullptr)
                                         : SelectScopeStore(request, plainName, &key, &code);
    if (store == nullptr) {
        store = SelectDefaultStore(request, &key, &code);
    }
    if (store == nullptr) {
        Report(request, -10, nullptr);
        return -10;
    }
    const char* nameChars = plainName.GetString();
    {
        std::lock_guard<std::recursive_mutex> lock(LockOf(store));
        // Cookie and system variables share the request store, so one lock covers this look at the
        // system key.
        if (code == kScopeCookie && store->VariableExists(nameChars, kSystemKey)) {
            Report(request, -609, &plainName);
            return -609;
        }
        // System values are changed, never created, by assignment.
        if (code == kScopeSystem && !store->VariableExists(nameChars, kSystemKey)) {
            Report(request, -601, &plainName);
            return -601;
        }
        uint32_t flags = 0;
        int32_t kind = 0;
        // The flags count only when the store reports kAssigned, so a name it does not hold yet is
        // not stopped here.
        if (store->GetAccessInfo(nameChars, TextOrEmpty(key), &flags, &kind) ==
                VariableStore::kAssigned &&
            (flags & Variable::kReadOnly) != 0) {
            Report(request, -621, &plainName);
            return -621;
        }
    }
    std::unique_ptr<Variable> checked;
    // Runs with the store lock released, since IsAdministrator reads variables and takes the store
    // locks itself.
    if (code == kScopeSystem) {
        if (!IsAdministrator(request)) {
            Report(request, -606, &plainName);
            return -606;
        }
        // Validation may rewrite the text, and the caller's value is const, so it works on a copy.
        // From then on `value` points into `checked`, which lives until the end of the method.
        checked.reset(value->Copy());
        if (!ValidateSystemValue(request, plainName, checked.get())) {
            Report(request, -8, &plainName);
            return -8;
        }
        value = checked.get();
    }
    // Not written when one of the checks above refuses the assignment.
    if (storeStatus != nullptr) {
        *storeStatus = 0;
    }
    int32_t result = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(LockOf(store));
        result = store->Assign(nullptr, nameChars, TextOrEmpty(key), *value);
    }
    if (storeStatus != nullptr) {
        *storeStatus = result;
    }
    const int32_t status = ReportAssignResult(request, result, plainName, value);
    if (status != 0) {
        return status;
    }
    // The configuration changes only after the store has accepted the value; a refused assignment
    // returned above.
    if (code == kScopeSystem) {
        ApplySystemValue(request, plainName, checked.get());
    }
    // Acts on the key the variable was stored under, whatever its scope. A value of "20" gives
    // that key a time-out of 20 * 60 = 1200 clock units.
    if (EqualsNoCase(plainName, "variableTimeout")) {
        const Scalar* scalar = AsScalar(value);
        CText minutes;
        if (scalar != nullptr) {
            minutes.AssignBytes(scalar->GetData(), scalar->GetLength());
        }
        std::lock_guard<std::recursive_mutex> lock(LockOf(store));
        store->SetUserTimeout(TextOrEmpty(key), minutes.ToUInt() * kClockUnitsPerMinute);
    }
    // Only the request's own application is written to the file: a custom scope spelled like
    // another application's key must not reach that application's stanza.
    if (IsApplicationKey(key) &&
        (request == nullptr || request->GetScopeIdOfKey(key) == kScopeApplication)) {
        // Arrays and reference values are left out: their text would name something that lives in
        // this process only.
        if (const Scalar* scalar = AsScalar(value);
            scalar != nullptr && (scalar->GetFlags() & kReferenceFlags) == 0) {
            CText text;
            text.AssignBytes(scalar->GetData(), scalar->GetLength());
            applications.RecordVariable(plainName, key, text);
        }
    }
    return 0;
}

int32_t TServerContext::ReportAssignResult(TQueryThread* request, int32_t storeStatus,
                                           const CText& name, const Variable* value) {
    if (storeStatus == VariableStore::kAssigned) {
        return 0;
    }
    // Without a request the store's own number is returned, such as 4 for a subscript on a scalar,
    // so callers may test the result for nonzero but not for a sign.
    if (request == nullptr) {
        return storeStatus;
    }
    if (storeStatus == VariableStore::kBadIndex) {
        request->ReportError(-603, &name);
        return -603;
    }
    if (storeStatus == kStoreScalarSubscript) {
        request->ReportError(-605, &name);
        return -605;
    }
    if (storeStatus == VariableStore::kDimensionsDiffer) {
        CText detail(name);
        detail.AppendString(" and ");
        // Names both sides, for instance "a and b"; the whole detail is then cut to 255
        // characters.
        if (value != nullptr) {
            detail.AppendText(value->Name());
        }
        if (detail.GetCharCount() > 255) {
            detail.KeepMid(0, 255);
        }
        request->ReportError(-610, &detail);
        return -610;
    }
    request->ReportError(-10, &name);
    return -10;
}

// One path for checking and applying, so both refuse the same kinds of value. An accepted text is
// written back, because the configuration gets it by pointer and may put it in another form.
bool TServerContext::PassSystemValue(TQueryThread* request, const CText& name, Variable* value,
                                     bool apply) {
    if (value == nullptr) {
        return false;
    }
    if (value->GetKind() == Variable::kKindScalar) {
        auto* scalar = static_cast<Scalar*>(value);
        if ((scalar->GetFlags() & kNotConfigurationText) != 0) {
            return false;
        }
        CText text;
        text.AssignBytes(scalar->GetData(), scalar->GetLength());
        const bool accepted = apply ? ApplyConfigurationValue(request, name, &text)
                                    : CheckConfigurationValue(request, name, &text);
        if (accepted) {
            scalar->SetValue(TextOrEmpty(text), text.GetCharCount());
        }
        return accepted;
    }
    if (value->GetKind() == Variable::kKindArray) {
        // An array has no single text, so the configuration is asked with an empty one, and
        // whatever it leaves there is dropped.
        CText empty;
        return apply ? ApplyConfigurationValue(request, name, &empty)
                     : CheckConfigurationValue(request, name, &empty);
    }
    return false;
}

// Applies nothing, but can still change the text of `value`; StoreVariable therefore passes a
// copy.
bool TServerContext::ValidateSystemValue(TQueryThread* request, const CText& name,
                                         Variable* value) {
    return PassSystemValue(request, name, value, false);
}

bool TServerContext::ApplySystemValue(TQueryThread* request, const CText& name, Variable* value) {
    return PassSystemValue(request, name, value, true);
}

namespace {

// The name and userRef of the text's first "@__REF" tag; false when it has none or no name.
bool ReadReferenceTag(const CText& text, CText* name, CText* userRef) {
    if (!IsObjectReference(text)) {
        return false;
    }
    // The tag iterator takes a text it may write to, and `text` is const.
    CText copy(text);
    CTagIterator tags(&copy);
    if (!tags.FindTag(CText("@__REF"))) {
        return false;
    }
    tags.GetAttribute("name", 0, name, true);
    tags.GetAttribute("userRef", 0, userRef, true);
    // `userRef` may still be empty here; MayAddressKey refuses such a reference.
    return !name->IsEmpty();
}

// A plain scalar does not qualify, so a reference tag cannot be used to read one, a password among
// them.
bool IsReferenceable(const Variable& variable) {
    return variable.GetKind() == Variable::kKindArray ||
           (variable.GetFlags() & kReferenceFlags) != 0;
}

}  // namespace

// Decides whether a key taken from a value's text may be used. The system key and the request's
// own keys pass; any other key passes only without an "@" and with custom scopes on.
bool TServerContext::MayAddressKey(TQueryThread* request, const CText& key) {
    if (key.IsEmpty()) {
        return false;
    }
    if (EqualsNoCase(key, kSystemKey)) {
        return true;
    }
    if (request != nullptr && request->GetScopeIdOfKey(key) != kScopeUnknown) {
        return true;
    }
    // Every key the server makes has an "XXX@" prefix; a custom scope's never does.
    return key.Find("@", 0, true) < 0 && AreCustomScopesOn(request);
}

Variable* TServerContext::ResolveValueReference(TQueryThread* request, const CText& text) {
    CText name;
    CText userRef;
    // A malformed tag, a key that may not be used and a missing variable all give null. The caller
    // owns the result.
    if (!ReadReferenceTag(text, &name, &userRef) || !MayAddressKey(request, userRef)) {
        return nullptr;
    }
    return FindReferenceable(name, userRef);
}

Variable* TServerContext::FindReferenceable(const CText& name, const CText& userRef) {
    // The shared store comes first. A plain scalar found there does not end the search, so the
    // request store may still hold something fit under the same name and key.
    for (VariableStore* store : {sharedStore, requestStore}) {
        Variable* found = nullptr;
        if (GetStoredVariable(store, name.GetString(), TextOrEmpty(userRef), &found)) {
            if (IsReferenceable(*found)) {
                return found;
            }
            // The store handed over a copy, which has to be freed before the next one is fetched.
            delete found;
        }
    }
    return nullptr;
}

Variable* TServerContext::ResolveValueReference(const CText& text) {
    if (auto* request = dynamic_cast<TQueryThread*>(FindCurrentThread())) {
        return ResolveValueReference(request, text);
    }
    CText name;
    CText userRef;
    // Without a request to check the key against, at least no scalar (a password) is handed out.
    return ReadReferenceTag(text, &name, &userRef) ? FindReferenceable(name, userRef) : nullptr;
}

int32_t TServerContext::AssignVariable(TQueryThread* request, const CText& name, const CText& scope,
                                       const CText& value, const VariableAttributes* attributes) {
    CText plainName(name);
    plainName.Unquote();
    if (plainName.IsEmpty()) {
        Report(request, -10, nullptr);
        return -10;
    }
    // A reference tag is resolved to the variable it names; other values are stored as the bytes
    // they are.
    if (IsObjectReference(value)) {
        std::unique_ptr<Variable> resolved(ResolveValueReference(request, value));
        if (!resolved) {
            return -2;
        }
        const uint32_t flags = resolved->GetFlags();
        // Arrays and the null object carry no live object, so the store can take them as they are.
        if ((flags & (Variable::kDocument | Variable::kObjectReference)) == 0) {
            return StoreVariable(request, plainName, scope, resolved.get(), nullptr);
        }
        // A document or an object needs a new live object for the new variable; the copy helpers
        // fill this scalar with its pointer text. A value flagged as both is treated as a
        // document.
        Scalar copy(TextOrEmpty(plainName), TextOrEmpty(scope), nullptr);
        const int32_t status = (flags & Variable::kDocument) != 0
                                   ? CopyDocumentSelection(request, *resolved, value, &copy)
                                   : CopyObjectReference(request, *resolved, &copy);
        if (status != 0) {
            return status;
        }
        return StoreVariable(request, plainName, scope, &copy, nullptr);
    }
    // Attributes take effect on this path alone; a value taken from a reference ignores them.
    return AssignBytes(request, plainName, scope, TextOrEmpty(value), value.GetCharCount(),
                       attributes);
}

int16_t TServerContext::AssignVariableText(TQueryThread* request, const char* name,
                                           const char* scope, const CText& value) {
    return static_cast<int16_t>(AssignVariable(request, CText(name != nullptr ? name : ""),
                                               CText(scope != nullptr ? scope : ""), value,
                                               nullptr));
}

int32_t TServerContext::AssignBytes(TQueryThread* request, const CText& name, const CText& scope,
                                    const void* bytes, uint32_t length,
                                    const VariableAttributes* attributes) {
    Scalar scalar(TextOrEmpty(name), TextOrEmpty(scope), nullptr, bytes, length);
    scalar.SetAttributes(attributes);
    return StoreVariable(request, name, scope, &scalar, nullptr);
}

int32_t TServerContext::CopyObjectReference(TQueryThread*, const Variable& source,
                                            Variable* destination) {
    // The flag has to be checked before the untyped pointer is cast below.
    if ((source.GetFlags() & Variable::kObjectReference) == 0 || destination == nullptr ||
        destination->GetKind() != Variable::kKindScalar) {
        return -8;
    }
    auto* object = static_cast<MetaObj::CMetaObject*>(LiveObjectOf(source));
    if (object == nullptr) {
        return -8;
    }
    // A holder of its own, so that each variable's release callback frees only its own.
    auto holder = std::make_unique<MetaObj::CMetaObject>();
    if (holder->CopyFrom(*object) != 0) {
        return -8;
    }
    // Takes over everything from the source, its pointer text included, so SetValue must come
    // afterwards to put the new holder's pointer in its place.
    destination->Assign(source);
    CText text;
    FormatObjectPointerText(holder.get(), &text);
    RegisterLiveObject(holder.get());
    static_cast<Scalar*>(destination)->SetValue(text.GetString(), text.GetCharCount());
    // Given up last: until then, the early return above frees the holder by itself. From here on
    // the object is reached through the variable.
    holder.release();
    return 0;
}

// Builds a new document from the nodes that the tag's ELEMENT attribute selects, and makes
// `destination` refer to it. The source document is left unchanged.
int32_t TServerContext::CopyDocumentSelection(TQueryThread* request, const Variable& source,
                                              const CText& valueText, Variable* destination) {
    auto* document = static_cast<dom::Document*>(
        (source.GetFlags() & Variable::kDocument) != 0 ? LiveObjectOf(source) : nullptr);
    if (document == nullptr || destination == nullptr ||
        destination->GetKind() != Variable::kKindScalar) {
        return -8;
    }
    CText specifier;
    {
        CText copy(valueText);
        CTagIterator tags(&copy);
        if (tags.FindTag(CText("@__REF"))) {
            tags.GetAttribute("ELEMENT", 0, &specifier, true);
        }
    }
    dom::Pointed selected;
    // Without an ELEMENT attribute the whole content is taken from the document element down. An
    // empty document selects nothing and ends in -903, just like a pointer that matches nothing.
    if (specifier.IsEmpty()) {
        if (dom::Node* root = document->getDocumentElement()) {
            selected.push_back(root);
        }
    } else {
        dom::XPointer::selectNodes(document, specifier.GetString(), selected);
    }
    if (selected.empty()) {
        Report(request, -903, &specifier);
        return -903;
    }
    std::unique_ptr<dom::Document> result(dom::DOMImplementation::createDocument());
    try {
        // A document can have one top element only. A single node becomes a child of the document
        // itself; three nodes are put as three clones under a new element named "root".
        if (selected.size() == 1) {
            result->appendChild(selected.front()->cloneNode(true, result.get()));
        } else {
            dom::Node* root = result->appendChild(result->createElement("root"));
            for (dom::Node* node : selected) {
                root->appendChild(node->cloneNode(true, result.get()));
            }
        }
    } catch (...) {
        return -8;
    }
    // The assignment brings the source's pointer text along, so the new document's pointer has to
    // be set after it.
    destination->Assign(source);
    CText text;
    FormatObjectPointerText(result.get(), &text);
    RegisterLiveObject(result.get());
    static_cast<Scalar*>(destination)->SetValue(text.GetString(), text.GetCharCount());
    result.release();
    return 0;
}

// "user$total" deletes one variable, while "user$", or an empty name with a scope, deletes
// everything under that key. A name without a scope is deleted from the first scope the search
// finds it in.
void TServerContext::PurgeVariables(TQueryThread* request, const CText& name, const CText& scope) {
    CText key(scope);
    VariableStore* store = nullptr;
    Variable* found = nullptr;
    const int32_t status = FindVariable(request, name, &key, &store, &found, nullptr);
    // Only the store and the key are wanted from the lookup, so the copy goes at once.
    delete found;
    if (status != 0) {
        return;
    }
    if (EqualsNoCase(key, kSystemKey)) {
        Report(request, -608, nullptr);
        return;
    }
    // The key is empty when a search found the name nowhere.
    if (key.IsEmpty() || store == nullptr) {
        return;
    }
    // FindVariable split the name only when no scope was given.
    CText plainName(name);
    if (scope.IsEmpty()) {
        CText ignored;
        SplitScopeAndName(name, &plainName, &ignored);
    }
    std::lock_guard<std::recursive_mutex> lock(LockOf(store));
    if (!plainName.IsEmpty()) {
        store->DeleteVariable(plainName.GetString(), key.GetString());
    } else {
        store->DeleteUser(key.GetString());
    }
}

// Reads "CustomScopeSwitch" from the system scope. The setting may contain meta tags, which are
// expanded before the comparison; when it is missing the text is empty and custom scopes are off.
bool TServerContext::AreCustomScopesOn(TQueryThread* request) {
    CText where(kSystemKey);
    CText setting;
    ReadVariableText(request, CText("CustomScopeSwitch"), &where, &setting, nullptr, nullptr);
    if (request != nullptr) {
        request->ExpandMetaTags(&setting, {.early = true});
    }
    return EqualsNoCase(setting, "on");
}

int32_t TServerContext::CheckCustomScopes(TQueryThread* request, CText* scope, const CText& name) {
    // The caller's scope text is put in lower case even when the scope is then refused.
    scope->MakeLower();
    if (AreCustomScopesOn(request)) {
        return 0;
    }
    Report(request, -25, scope->IsEmpty() ? &name : scope);
    return -25;
}

// An empty `out` for a path that is not empty means that the path was refused; nothing is
// reported, so the caller has to check.
void TServerContext::ResolveAppFilePath(TQueryThread* request, const CText& path, CText* out) {
    out->Clear();
    CText prefix;
    CText where;
    CText applicationKey;
    if (request != nullptr) {
        request->GetScopeKey(kScopeApplication, &applicationKey);
    }
    if (IsAdministrator(request)) {
        // An empty `where` makes this a search through the scopes, while other requests get the
        // application's prefix or the system's.
        ReadVariableText(request, CText("absolutePathPrefix"), &where, &prefix, nullptr, nullptr);
    } else {
        // Starts as not found, so a request without an application key goes straight to the system
        // value. Only -2 leads there: an application prefix that exists but is empty counts as
        // found.
        int32_t status = -2;
        if (!applicationKey.IsEmpty()) {
            where.AssignString("application");
            status = ReadVariableText(request, CText("absolutePathPrefix"), &where, &prefix,
                                      nullptr, nullptr);
        }
        if (status == -2) {
            where.AssignString(kSystemKey);
            ReadVariableText(request, CText("absolutePathPrefix"), &where, &prefix, nullptr,
                             nullptr);
        }
    }
    // Only the prefix, which is configuration, is expanded: the path was expanded where it was
    // read from the action, and what a request put into it is a name, never tags to run.
    if (request != nullptr) {
        request->ExpandMetaTags(&prefix, TExpandOptions{});
    }
    if (prefix.IsEmpty()) {
        out->AssignText(path);
        return;
    }
    // The path is compared with the prefix in canonical form, so neither ".." nor a symbolic
    // link nor a text that merely contains the prefix leads outside it.
    const std::string nativePrefix = ToFileSystem(prefix);
    const std::string nativePath = ToFileSystem(path);
    // An empty result stands for a text the file system cannot take, unless the path was empty to
    // begin with, which then means the prefix folder itself.
    if (nativePrefix.empty() || (nativePath.empty() && !path.IsEmpty())) {
        return;
    }
    namespace fs = std::filesystem;
    std::error_code error;
    // The weak form resolves links in the part that exists and normalizes the rest, so a file that
    // does not exist yet can be resolved too.
    const fs::path folder = fs::weakly_canonical(fs::path(nativePrefix), error);
    if (error) {
        return;
    }
    // A path already inside the prefix stays; any other is taken below the prefix, an absolute
    // one too.
    fs::path file = fs::weakly_canonical(fs::path(nativePath), error);
    // With prefix "/srv/app", the path "/srv/app/a.txt" stays as it is, "/etc/a.txt" becomes
    // "/srv/app/etc/a.txt", and "../a.txt" comes out as "/srv/a.txt" and is refused.
    if (error || !fs::path(nativePath).is_absolute() || !IsInside(file, folder)) {
        // relative_path() drops the leading slash; joining an absolute path with "/" would discard
        // the prefix altogether.
        file = fs::weakly_canonical(fs::path(nativePrefix) / fs::path(nativePath).relative_path(),
                                    error);
        if (error || !IsInside(file, folder)) {
            return;
        }
    }
    // Turns the file system's form back into the stored one; a name without such a form leaves
    // `out` empty.
    const std::optional<std::string> stored = StoredNameOf(file.string());
    if (stored) {
        out->AssignBytes(stored->data(), static_cast<uint32_t>(stored->size()));
    }
}

// Writes straight to the store under the system key: none of StoreVariable's checks run and the
// value is not applied to the configuration. Without a store or a name nothing happens.
void TServerContext::SetSystemVariable(const char* name, const CText& value) {
    if (requestStore == nullptr || name == nullptr) {
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(requestLock_);
    requestStore->SetScalar(nullptr, name, kSystemKey, TextOrEmpty(value), value.GetCharCount(), 0,
                            nullptr);
}
