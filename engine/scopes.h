#pragma once
// The scope vocabulary of the server language: the table of scope names and their ids, the
// "scope$name" notation, and the reference text by which a stored array or object is handed
// around. The ids are the kScope* constants of query_thread.h.
//
// Constant after static initialisation: safe from any thread.

#include <cstdint>
#include <memory>

#include "engine/variable.h"
#include "foundation/text.h"

struct ScopeEntry {
    int32_t id;
    const char* name;   // null for the entries 0 (no scope) and 100 (unknown scope)
    const char* alias;  // null when the scope has none
};

// The first table entry of the id, or null.
const ScopeEntry* GetScopeEntry(int32_t id);
// The canonical name of the id ("system" for 3); null for an id without a name.
const char* GetScopeName(int32_t id);
// The text behind the first "$", or the whole text when it has none; null stays null.
const char* StripScopePrefix(const char* text);
// "scope$name" gives its two parts; a text without "$" gives the default scope and the whole
// text, or false when the default scope is empty. name may be null.
bool SplitScopedName(const CText& defaultScope, const CText& text, CText* scope, CText* name);
// The id of the scope that the text (or, without "$", the default scope) names, case ignored:
// 0 when neither gives a scope, 100 when the name is in no entry.
int32_t GetScopeIdByName(const CText& defaultScope, const CText& text);
// "sys", "usr" and "app" (case ignored) become their full names; other texts stay.
void CanonicalizeScopeName(CText* scope);

// "<@__REF name=NAME userref=KEY>" for the variable; a name longer than 39 bytes or a key longer
// than 127 bytes is left out, as readers of the reference expect those bounds.
void MakeReferenceText(CText* out, const Variable& variable);
// True when the text holds a "@__REF" tag.
bool IsObjectReference(const CText& text);
// Replaces the first "@__REF" tag of the text by its "userref$name"; false when there is none.
bool ReferenceToScopedName(CText* text);

class TQueryThread;

// The id of the text as one of the request's scope keys or else as a scope name; out receives
// the canonical scope name, or a copy of the text and 100 when it is neither. The request may be
// null (names only).
int32_t NormalizeScope(TQueryThread* request, const CText& text, CText* out);

// The variable a reference text names, when the request may address it (see
// TServerContext::ResolveValueReference); a copy the caller deletes, or null.
Variable* ResolveObjectReference(TQueryThread* request, const CText& text);
// ResolveObjectReference; the variable (or null) is handed out, and true when it is an array.
bool IsArrayReference(TQueryThread* request, const CText& text, Variable** out);
// A reference text resolves as above; any other name through the server's lookup by name and
// scope. A copy the caller deletes, or null (always null without a server context).
Variable* FindRequestVariable(TQueryThread* request, const CText& name, const CText& scope);

// --- Application and object-instance keys ---

constexpr const char* kUserKeyPrefix = "USR@";
constexpr const char* kApplicationKeyPrefix = "APP@";
constexpr const char* kInstanceKeyPrefix = "ZZZ@";

// True when the text begins with "APP@", case ignored.
bool IsApplicationKey(const CText& text);
// "APP@" and the MD5 digest of the non-empty ones of path, password and domain, joined with
// nothing between them, as four little-endian 32-bit words in "%08X".
void MakeApplicationKey(CText* key, const CText& path, const CText& password, const CText& domain);

// The bits behind instance keys: two Galois shift registers A and B with their 2-bit controls.
// Registers at 0 are seeded from the clock on their first step. Not thread-safe; the
// process-wide one behind MakeInstanceKeySuffix is locked.
class InstanceKeyGenerator {
public:
    // Seconds since 1970 that a register at 0 is seeded from.
    using Clock = int64_t (*)();
    explicit InstanceKeyGenerator(Clock clock = nullptr) : clock_(clock) {}

    // 32 output bits, the first one the most significant.
    uint32_t NextWord();
    uint32_t StateA() const { return a_; }
    uint32_t StateB() const { return b_; }

private:
    uint32_t StepA();
    uint32_t StepB();
    uint32_t NextBit();
    int64_t Now() const;

    Clock clock_;
    uint32_t a_ = 0;
    uint32_t b_ = 0;
    uint32_t controlA_ = 0;
    uint32_t controlB_ = 0;
};

// Two words of the process-wide generator in "%08X" and the current time in "%X": what follows
// "ZZZ@" in a class-file object's instance key.
void MakeInstanceKeySuffix(CText* out);

// --- Attributes a variable carries ---

// The cookie attributes of a cookie-scope variable. Copies share each value holder, so a change
// through one copy is seen by all of them. A record belongs to one thread at a time.
class CookieVariableAttributes : public VariableAttributes {
public:
    CookieVariableAttributes();
    CookieVariableAttributes(const CookieVariableAttributes& other) = default;
    CookieVariableAttributes& operator=(const CookieVariableAttributes& other) = default;
    ~CookieVariableAttributes() override = default;

    int32_t GetKind() const override { return 1; }
    // Shares the other's holders when it is a cookie record other than this one.
    VariableAttributes* AssignFrom(const VariableAttributes& other) override;
    VariableAttributes* CreateEmpty() const override;
    VariableAttributes* Clone() const override;

    CText& Expires() { return *expires_; }
    CText& Path() { return *path_; }
    CText& Domain() { return *domain_; }
    bool& Secure() { return *secure_; }

private:
    std::shared_ptr<CText> expires_;
    std::shared_ptr<CText> path_;
    std::shared_ptr<CText> domain_;
    std::shared_ptr<bool> secure_;
};
