#include "engine/variable_store.h"

#include <cstring>

#include "foundation/threads.h"

namespace {

bool HasIndex(const char* name) {
    return name != nullptr && std::strchr(name, '[') != nullptr;
}

// The store clock: coarse ticks divided by 60, about one unit a second.
uint32_t StoreClock() {
    return GetCoarseTicks() / 60;
}

}  // namespace

VariableStore::~VariableStore() = default;

VariableHeapStore::VariableHeapStore(uint32_t defaultTimeout) : VariableStore(defaultTimeout) {}

VariableHeapStore::~VariableHeapStore() {
    for (auto& [key, user] : users_) {
        for (auto& [name, variable] : user.variables) {
            variable->RunReleaseCallback(this);
        }
    }
}

void VariableHeapStore::Touch(User& user) {
    user.lastAccess = StoreClock();
}

VariableHeapStore::User* VariableHeapStore::FindUser(const char* userKey) {
    if (userKey == nullptr) {
        return nullptr;
    }
    const auto it = users_.find(CText(userKey));
    return it != users_.end() ? &it->second : nullptr;
}

VariableHeapStore::User& VariableHeapStore::FindOrCreateUser(const char* userKey) {
    const char* keyText = userKey != nullptr ? userKey : "";
    const CText key(keyText);
    auto it = users_.find(key);
    if (it == users_.end()) {
        it = users_.emplace(key, User()).first;
        if (newUserCallback_ != nullptr) {
            newUserCallback_(newUserContext_, keyText, this);
        }
    }
    return it->second;
}

Variable* VariableHeapStore::FindVariable(const char* name, const char* userKey) {
    if (name == nullptr || userKey == nullptr) {
        return nullptr;
    }
    User* user = FindUser(userKey);
    if (user == nullptr) {
        return nullptr;
    }
    const auto it = user->variables.find(CText(name));
    if (it == user->variables.end()) {
        return nullptr;
    }
    Touch(*user);
    return it->second.get();
}

bool VariableHeapStore::Insert(const Variable& variable) {
    const CText& name = variable.Name();
    if (name.IsEmpty() || HasIndex(name.GetString())) {
        return false;
    }
    const int32_t kind = variable.GetKind();
    if (kind != Variable::kKindScalar && kind != Variable::kKindArray) {
        return false;
    }
    User& user = FindOrCreateUser(variable.UserRef().GetString());
    Touch(user);
    std::unique_ptr<Variable> copy(variable.Copy());
    copy->SetSequence(NextSequence());
    auto it = user.variables.find(name);
    if (it != user.variables.end()) {
        it->second->RunReleaseCallback(this);
        it->second = std::move(copy);
    } else {
        user.variables.emplace(name, std::move(copy));
    }
    return true;
}

bool VariableHeapStore::GetVariable(const char* name, const char* userKey, Variable** out) {
    if (out != nullptr) {
        *out = nullptr;
    }
    if (HasIndex(name)) {
        return false;
    }
    Variable* stored = FindVariable(name, userKey);
    if (stored == nullptr) {
        return false;
    }
    if (out != nullptr) {
        *out = stored->Copy();
    }
    return true;
}

int32_t VariableHeapStore::Assign(Variable** out, const char* name, const char* userKey,
                                  const Variable& value) {
    if (out != nullptr) {
        *out = nullptr;
    }
    if (name == nullptr || userKey == nullptr || HasIndex(name)) {
        return kNotAssigned;
    }
    const int32_t kind = value.GetKind();
    if (kind != Variable::kKindScalar && kind != Variable::kKindArray) {
        return kNotAssigned;
    }
    Variable* stored = FindVariable(name, userKey);
    if (stored != nullptr && stored->GetKind() == kind) {
        if (kind == Variable::kKindScalar) {
            stored->RunReleaseCallback(this);
        }
        stored->Assign(value);
        stored->SetSequence(NextSequence());
    } else {
        DeleteVariable(name, userKey);
        std::unique_ptr<Variable> fresh;
        if (kind == Variable::kKindScalar) {
            fresh = std::make_unique<Scalar>(name, userKey, this);
        } else {
            const Array& source = static_cast<const Array&>(value);
            fresh =
                std::make_unique<Array>(name, userKey, this, source.GetRows(), source.GetColumns());
        }
        fresh->Assign(value);
        if (!Insert(*fresh)) {
            return kNotAssigned;
        }
        stored = FindVariable(name, userKey);
    }
    if (out != nullptr && stored != nullptr) {
        *out = stored->Copy();
    }
    return kAssigned;
}

int32_t VariableHeapStore::SetScalar(Variable** out, const char* name, const char* userKey,
                                     const void* bytes, uint32_t length, uint32_t flags,
                                     const VariableAttributes* attributes) {
    Scalar value(name, userKey, this, bytes, length);
    value.SetFlags(flags);
    value.SetAttributes(attributes);
    return Assign(out, name, userKey, value);
}

bool VariableHeapStore::CreateArray(Variable** out, const char* name, const char* userKey,
                                    uint32_t rows, uint32_t columns) {
    if (out != nullptr) {
        *out = nullptr;
    }
    if (name == nullptr || userKey == nullptr || HasIndex(name)) {
        return false;
    }
    Variable* stored = FindVariable(name, userKey);
    if (stored != nullptr && stored->GetKind() == Variable::kKindArray) {
        static_cast<Array*>(stored)->Resize(rows, columns);
        stored->SetSequence(NextSequence());
    } else {
        DeleteVariable(name, userKey);
        if (!Insert(Array(name, userKey, this, rows, columns))) {
            return false;
        }
        stored = FindVariable(name, userKey);
    }
    if (out != nullptr && stored != nullptr) {
        *out = stored->Copy();
    }
    return stored != nullptr;
}

bool VariableHeapStore::DeleteVariable(const char* name, const char* userKey) {
    std::unique_ptr<Variable> variable(DetachVariable(name, userKey));
    if (!variable) {
        return false;
    }
    variable->RunReleaseCallback(this);
    return true;
}

Variable* VariableHeapStore::DetachVariable(const char* name, const char* userKey) {
    if (name == nullptr) {
        return nullptr;
    }
    User* user = FindUser(userKey);
    if (user == nullptr) {
        return nullptr;
    }
    const auto it = user->variables.find(CText(name));
    if (it == user->variables.end()) {
        return nullptr;
    }
    Variable* variable = it->second.release();
    user->variables.erase(it);
    return variable;
}

bool VariableHeapStore::AttachVariable(Variable* variable) {
    std::unique_ptr<Variable> owned(variable);
    if (!owned || owned->Name().IsEmpty() || HasIndex(owned->Name().GetString())) {
        return false;
    }
    const int32_t kind = owned->GetKind();
    if (kind != Variable::kKindScalar && kind != Variable::kKindArray) {
        return false;
    }
    DeleteVariable(owned->Name().GetString(), owned->UserRef().GetString());
    User& user = FindOrCreateUser(owned->UserRef().GetString());
    Touch(user);
    owned->SetSequence(NextSequence());
    const CText name(owned->Name());
    user.variables.emplace(name, std::move(owned));
    return true;
}

bool VariableHeapStore::DeleteUser(const char* userKey) {
    if (userKey == nullptr) {
        return false;
    }
    const auto it = users_.find(CText(userKey));
    if (it == users_.end()) {
        return false;
    }
    if (userRemovedCallback_ != nullptr) {
        userRemovedCallback_(userRemovedContext_, userKey, this);
    }
    for (auto& [name, variable] : it->second.variables) {
        variable->RunReleaseCallback(this);
    }
    users_.erase(it);
    return true;
}

bool VariableHeapStore::HasUser(const char* userKey) {
    return FindUser(userKey) != nullptr;
}

bool VariableHeapStore::VariableExists(const char* name, const char* userKey) {
    if (name == nullptr) {
        return false;
    }
    // The index of a name is ignored here.
    const char* bracket = std::strchr(name, '[');
    const CText plain =
        bracket != nullptr ? CText(name).Left(static_cast<uint32_t>(bracket - name)) : CText(name);
    return FindVariable(plain.IsEmpty() ? "" : plain.GetString(), userKey) != nullptr;
}

uint32_t VariableHeapStore::CountUserVariables(const char* userKey) {
    User* user = FindUser(userKey);
    return user != nullptr ? static_cast<uint32_t>(user->variables.size()) : 0;
}

uint32_t VariableHeapStore::CountVariables() {
    uint32_t count = 0;
    for (const auto& [key, user] : users_) {
        count += static_cast<uint32_t>(user.variables.size());
    }
    return count;
}

uint32_t VariableHeapStore::CountUsers() {
    return static_cast<uint32_t>(users_.size());
}
