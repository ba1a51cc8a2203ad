/*
 * Turns scope words and "scope$name" texts into scope ids and variable lookups, and makes the keys
 * that identify applications and instances. A variable can also be named by a @__REF tag, which is
 * written, recognised and rewritten as "key$name" here. FindRequestVariable ties these together: a
 * reference goes to the server context's reference resolver, and a plain name goes to its scoped
 * search. Key generation keeps one process-wide generator behind a lock, and cookie attributes can
 * be created, assigned and cloned through their base type.
 */
#include "engine/scopes.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "engine/query_thread.h"
#include "engine/server_context.h"
#include "engine/tag_iterator.h"
#include "engine/variable.h"
#include "foundation/md5.h"

namespace {

// Searched in order: "sys" has an entry of its own besides being the alias of "system".
constexpr ScopeEntry kScopeTable[] = {
    {kScopeUser, "user", "usr"},
    {kScopeLocal, "local", nullptr},
    {kScopeSystem, "system", "sys"},
    {kScopeSystem, "sys", nullptr},
    {kScopeDomain, "domain", nullptr},
    {kScopeApplication, "application", "app"},
    {kScopeCookie, "cookie", nullptr},
    {kScopeInstance, "instance", nullptr},
    {kScopeMethod, "method", nullptr},
    {kScopeImmediate, "immediate", "immed"},
    {0, nullptr, nullptr},
    {kScopeUnknown, nullptr, nullptr},
};

// A name or key longer than its limit is left out of the reference whole, not cut short, since a
// shortened one could match something else.
constexpr uint32_t kReferenceNameRoom = 39;
constexpr uint32_t kReferenceKeyRoom = 127;

// The null checks are needed because the last two table rows have no name and several rows have no
// alias.
bool NamesEntry(const char* text, const ScopeEntry& entry) {
    return (entry.name != nullptr && AsciiCompareNoCase(text, entry.name) == 0) ||
           (entry.alias != nullptr && AsciiCompareNoCase(text, entry.alias) == 0);
}

}  // namespace

// The first row with the id wins, so kScopeSystem gives "system" and not the later "sys" row.
const ScopeEntry* GetScopeEntry(int32_t id) {
    for (const ScopeEntry& entry : kScopeTable) {
        if (entry.id == id) {
            return &entry;
        }
    }
    return nullptr;
}

const char* GetScopeName(int32_t id) {
    const ScopeEntry* entry = GetScopeEntry(id);
    return entry != nullptr ? entry->name : nullptr;
}

// Cuts at the first dollar sign: "user$a$b" gives "a$b". The result points into the given text and
// is valid only as long as that text is.
const char* StripScopePrefix(const char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    const char* dollar = std::strchr(text, '$');
    return dollar != nullptr ? dollar + 1 : text;
}

// A prefix in the text beats the default scope. Either output may be null when the caller needs
// just the other. On false, both outputs are left as they were. "$x" counts as split, with an
// empty scope.
bool SplitScopedName(const CText& defaultScope, const CText& text, CText* scope, CText* name) {
    const int32_t dollar = text.IsEmpty() ? -1 : text.Find("$", 0, true);
    if (dollar >= 0) {
        if (scope != nullptr) {
            scope->AssignText(text.Left(static_cast<uint32_t>(dollar)));
        }
        if (name != nullptr) {
            name->AssignString(text.GetString() + dollar + 1);
        }
        return true;
    }
    if (defaultScope.IsEmpty()) {
        return false;
    }
    if (scope != nullptr) {
        scope->AssignText(defaultScope);
    }
    if (name != nullptr) {
        name->AssignText(text);
    }
    return true;
}

// Two results mean failure: 0 when there is no scope to look at, kScopeUnknown when one is given
// but is not in the table. "usr$x" gives kScopeUser, "$x" gives 0.
int32_t GetScopeIdByName(const CText& defaultScope, const CText& text) {
    CText scope;
    if (!SplitScopedName(defaultScope, text, &scope, nullptr) || scope.IsEmpty()) {
        return 0;
    }
    for (const ScopeEntry& entry : kScopeTable) {
        if (NamesEntry(scope.GetString(), entry)) {
            return entry.id;
        }
    }
    return kScopeUnknown;
}

// Matches the whole text without regard to case, so "SYS" becomes "system" while a full name or
// any other word stays unchanged.
void CanonicalizeScopeName(CText* scope) {
    if (scope == nullptr || scope->IsEmpty()) {
        return;
    }
    static constexpr struct {
        const char* shortName;
        const char* fullName;
    } kShortNames[] = {{"sys", "system"}, {"usr", "user"}, {"app", "application"}};
    for (const auto& entry : kShortNames) {
        if (AsciiCompareNoCase(scope->GetString(), entry.shortName) == 0) {
            scope->AssignString(entry.fullName);
            return;
        }
    }
}

void MakeReferenceText(CText* out, const Variable& variable) {
    if (out == nullptr) {
        return;
    }
    out->AssignString("<@__REF name=");
    if (variable.Name().GetCharCount() <= kReferenceNameRoom) {
        out->AppendText(variable.Name());
    }
    out->AppendString(" userref=");
    if (variable.UserRef().GetCharCount() <= kReferenceKeyRoom) {
        out->AppendText(variable.UserRef());
    }
    out->AppendChar('>');
}

bool IsObjectReference(const CText& text) {
    // The substring search is a cheap first test that spares ordinary names the copy and the tag
    // scan. A hit alone is not enough, as the characters may stand outside a tag.
    if (text.IsEmpty() || CText::FindNoCase(text.GetString(), "@__REF") == nullptr) {
        return false;
    }
    CText copy(text);
    CTagIterator tags(&copy);
    return tags.FindTag(CText("@__REF"));
}

// Replaces the first reference tag and keeps the text around it: "a<@__REF name=x userref=k>b"
// becomes "ak$xb". Returns false with the text untouched when it holds no reference.
bool ReferenceToScopedName(CText* text) {
    if (text == nullptr || !IsObjectReference(*text)) {
        return false;
    }
    CTagIterator tags(text);
    if (!tags.FindTag(CText("@__REF"))) {
        return false;
    }
    CText name;
    CText userRef;
    tags.GetAttribute("name", 0, &name, true);
    tags.GetAttribute("userRef", 0, &userRef, true);
    // The tag start points into the text's own buffer, so the result is built apart and assigned
    // only after the tail has been copied.
    const auto start = static_cast<uint32_t>(tags.GetTagStart() - text->GetString());
    CText result(text->Left(start));
    result.AppendText(userRef);
    result.AppendChar('$');
    result.AppendText(name);
    result.AppendString(text->GetString() + start + tags.GetTagLength());
    text->AssignText(result);
    return true;
}

// Tries the text as a key known to the request, then as a scope word. If both fail, the text is
// passed through unchanged with kScopeUnknown, so the caller still has something to search by.
int32_t NormalizeScope(TQueryThread* request, const CText& text, CText* out) {
    int32_t id = request != nullptr ? request->GetScopeIdOfKey(text) : kScopeUnknown;
    if (id == 0 || id == kScopeUnknown) {
        // The text goes in as the default scope with an empty name, so a bare word such as "sys"
        // is looked up without needing a dollar sign.
        id = GetScopeIdByName(text, CText());
    }
    if (id == 0 || id == kScopeUnknown) {
        out->AssignText(text);
        return kScopeUnknown;
    }
    out->AssignString(GetScopeName(id));
    return id;
}

Variable* ResolveObjectReference(TQueryThread* request, const CText& text) {
    TServerContext* context = request != nullptr ? request->GetServerContext() : nullptr;
    return context != nullptr ? context->ResolveValueReference(request, text) : nullptr;
}

// The output is set even when the answer is false: it may then be null or a variable of another
// kind.
bool IsArrayReference(TQueryThread* request, const CText& text, Variable** out) {
    Variable* variable = ResolveObjectReference(request, text);
    *out = variable;
    return variable != nullptr && variable->GetKind() == Variable::kKindArray;
}

// A reference already says where its variable lives, so the scope is ignored for it. The tag
// handlers hold the result in a unique_ptr: the caller owns it and must delete it. Null means not
// found or no server context.
Variable* FindRequestVariable(TQueryThread* request, const CText& name, const CText& scope) {
    if (IsObjectReference(name)) {
        return ResolveObjectReference(request, name);
    }
    TServerContext* context = request != nullptr ? request->GetServerContext() : nullptr;
    if (context == nullptr) {
        return nullptr;
    }
    CText key(scope);
    VariableStore* store = nullptr;
    Variable* variable = nullptr;
    context->FindVariable(request, name, &key, &store, &variable, nullptr);
    return variable;
}

bool IsApplicationKey(const CText& text) {
    return !text.IsEmpty() && AsciiCompareNoCaseN(text.GetString(), kApplicationKeyPrefix, 4) == 0;
}

// The key is the four-byte prefix followed by the MD5 digest of the non-empty parts as 32 hex
// digits. The order of the parts is fixed, as changing it would change the keys.
void MakeApplicationKey(CText* key, const CText& path, const CText& password, const CText& domain) {
    MD5Context context;
    MD5Init(&context);
    for (const CText* part : {&path, &password, &domain}) {
        if (!part->IsEmpty()) {
            MD5Update(&context, part->GetString(), part->GetCharCount());
        }
    }
    MD5Final(&context);
    char text[4 + 32 + 1];
    std::memcpy(text, kApplicationKeyPrefix, 4);
    for (int word = 0; word < 4; ++word) {
        const uint8_t* bytes = context.digest + 4 * word;
        // Each word is read with its low byte first, whatever the machine's byte order: digest
        // bytes 01 23 45 67 print as "67452301". The terminator of one word is overwritten by the
        // next, and the last one ends the key.
        const uint32_t value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 |
                               uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
        std::snprintf(text + 4 + 8 * word, 9, "%08X", value);
    }
    key->AssignString(text);
}

int64_t InstanceKeyGenerator::Now() const {
    return clock_ != nullptr ? clock_() : static_cast<int64_t>(std::time(nullptr));
}

// A shift register that gives its lowest bit. Zero marks it as unseeded; once non-zero it stays
// so, because an odd step forces the top bit on. Doubling the seed makes the first bit 0: time 5
// seeds 10, gives 0 and leaves 5, and the next step gives 1.
uint32_t InstanceKeyGenerator::StepA() {
    if (a_ == 0) {
        const int64_t now = Now();
        a_ = static_cast<uint32_t>(2 * (now != 0 ? now : 1234567));
    }
    if ((a_ & 1u) != 0) {
        a_ = ((a_ >> 1) ^ 0xC0000031u) | 0x80000000u;
        return 1;
    }
    a_ >>= 1;
    return 0;
}

uint32_t InstanceKeyGenerator::StepB() {
    if (b_ == 0) {
        const int64_t now = Now();
        b_ = static_cast<uint32_t>(now != 0 ? now : 7654321) >> 1;
    }
    if ((b_ & 1u) != 0) {
        // Here the mask is applied before the shift, the reverse of StepA. From 5: 5 ^ 0x2000022
        // is 0x2000027, shifted 0x1000013, and with the top bit 0x81000013.
        b_ = ((b_ ^ 0x2000022u) >> 1) | 0x80000000u;
        return 1;
    }
    b_ >>= 1;
    return 0;
}

// Each control value holds its register's last two bits, the newer one lowest, so 2 means a 1
// followed by a 0. In that state the register steps alone and its bit is the result; otherwise
// both step and their bits are combined. If both controls are 2, A goes first and B waits for a
// later call.
uint32_t InstanceKeyGenerator::NextBit() {
    if (controlA_ == 2) {
        const uint32_t a = StepA();
        controlA_ = (a - 2 * controlA_) & 3u;
        return a;
    }
    uint32_t a = 0;
    if (controlB_ != 2) {
        a = StepA();
        controlA_ = (a - 2 * controlA_) & 3u;
    }
    const uint32_t b = StepB();
    controlB_ = (b - 2 * controlB_) & 3u;
    return a ^ b;
}

// The first bit drawn ends up as the highest bit of the word.
uint32_t InstanceKeyGenerator::NextWord() {
    uint32_t word = 0;
    for (int bit = 0; bit < 32; ++bit) {
        word = (word << 1) | NextBit();
    }
    return word;
}

void MakeInstanceKeySuffix(CText* out) {
    // Request threads make instance keys concurrently; the registers must not tear.
    static std::mutex lock;
    static InstanceKeyGenerator generator;
    uint32_t first = 0;
    uint32_t second = 0;
    {
        // Both words are drawn under one lock, so a suffix gets two consecutive words. Formatting
        // needs only the local copies and stays outside.
        std::lock_guard<std::mutex> guard(lock);
        first = generator.NextWord();
        second = generator.NextWord();
    }
    char text[40];
    std::snprintf(text, sizeof text, "%08X%08X%llX", first, second,
                  static_cast<unsigned long long>(std::time(nullptr)));
    out->AssignString(text);
}

CookieVariableAttributes::CookieVariableAttributes()
    : expires_(std::make_shared<CText>()),
      path_(std::make_shared<CText>()),
      domain_(std::make_shared<CText>()),
      secure_(std::make_shared<bool>(false)) {}

VariableAttributes* CookieVariableAttributes::AssignFrom(const VariableAttributes& other) {
    // The kind test makes the cast below valid. Attributes of another kind, or the object itself,
    // leave this one unchanged.
    if (&other == this || other.GetKind() != 1) {
        return this;
    }
    *this = static_cast<const CookieVariableAttributes&>(other);
    return this;
}

VariableAttributes* CookieVariableAttributes::CreateEmpty() const {
    return new CookieVariableAttributes();
}

// Like CreateEmpty, returns a new heap object that the caller must delete.
VariableAttributes* CookieVariableAttributes::Clone() const {
    return new CookieVariableAttributes(*this);
}
