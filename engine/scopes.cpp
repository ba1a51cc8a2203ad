#include "engine/scopes.h"

#include <cstring>

#include "engine/query_thread.h"
#include "engine/tag_iterator.h"
#include "engine/variable.h"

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

constexpr uint32_t kReferenceNameRoom = 39;
constexpr uint32_t kReferenceKeyRoom = 127;

bool NamesEntry(const char* text, const ScopeEntry& entry) {
    return (entry.name != nullptr && AsciiCompareNoCase(text, entry.name) == 0) ||
           (entry.alias != nullptr && AsciiCompareNoCase(text, entry.alias) == 0);
}

}  // namespace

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

const char* StripScopePrefix(const char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    const char* dollar = std::strchr(text, '$');
    return dollar != nullptr ? dollar + 1 : text;
}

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
    if (text.IsEmpty() || CText::FindNoCase(text.GetString(), "@__REF") == nullptr) {
        return false;
    }
    CText copy(text);
    CTagIterator tags(&copy);
    return tags.FindTag(CText("@__REF"));
}
