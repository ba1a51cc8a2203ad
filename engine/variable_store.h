#pragma once
// Variable stores: a two-level directory from user key (a user, an application, a domain or the
// system, as the server context chooses) to variable name to variable. Names and keys compare
// ignoring ASCII case.
//
// A store never hands out its own objects: lookups return new copies that the caller deletes,
// and changes are made by name through the store. A store has no lock of its own: its owner
// serialises the calls.

#include <cstdint>
#include <map>
#include <memory>

#include "engine/variable.h"
#include "foundation/text.h"

class VariableStore {
public:
    // Results of Assign and SetScalar.
    static constexpr int32_t kAssigned = 1;
    static constexpr int32_t kNotAssigned = 2;

    // Called when the store creates a user entry and before it removes one.
    using UserCallback = void (*)(uintptr_t context, const char* userKey, VariableStore* store);

    explicit VariableStore(uint32_t defaultTimeout) : defaultTimeout_(defaultTimeout) {}
    VariableStore(const VariableStore&) = delete;
    VariableStore& operator=(const VariableStore&) = delete;

    virtual int32_t GetStoreKind() const { return 0; }
    virtual ~VariableStore();

    // A copy of the variable of that name under the user key (the caller deletes it); false and
    // null when there is none. Names that carry an index ("x[1,2]") are not looked up here.
    virtual bool GetVariable(const char* name, const char* userKey, Variable** out) = 0;
    // Stores a copy of the value under the name and key: a variable of the same kind takes the
    // value in place, any other is replaced. kAssigned or kNotAssigned; out (optional) receives a
    // copy of the stored variable.
    virtual int32_t Assign(Variable** out, const char* name, const char* userKey,
                           const Variable& value) = 0;
    // Assign of a scalar with these bytes, flags and (cloned) attributes.
    virtual int32_t SetScalar(Variable** out, const char* name, const char* userKey,
                              const void* bytes, uint32_t length, uint32_t flags,
                              const VariableAttributes* attributes) = 0;
    // An empty array of the dimensions: a stored array is resized (cells inside are kept), a
    // stored scalar is replaced. out (optional) receives a copy.
    virtual bool CreateArray(Variable** out, const char* name, const char* userKey, uint32_t rows,
                             uint32_t columns) = 0;
    // Runs the variable's release callback, then deletes it; false when it is not there.
    virtual bool DeleteVariable(const char* name, const char* userKey) = 0;
    // Takes the variable out of the store without running its release callback and hands the
    // stored object itself to the caller, who puts it back with AttachVariable or deletes it.
    virtual Variable* DetachVariable(const char* name, const char* userKey) = 0;
    // Files the variable (the store takes it over) under its own name and user reference; a
    // variable of that name already there is deleted first. False (and the variable deleted)
    // when the name carries an index.
    virtual bool AttachVariable(Variable* variable) = 0;
    // Calls the user-removed callback, then deletes every variable of the user (release
    // callbacks first) and the user entry. False for a null or missing key.
    virtual bool DeleteUser(const char* userKey) = 0;
    virtual bool HasUser(const char* userKey) = 0;
    virtual bool VariableExists(const char* name, const char* userKey) = 0;
    virtual uint32_t CountUserVariables(const char* userKey) = 0;
    virtual uint32_t CountVariables() = 0;
    virtual uint32_t CountUsers() = 0;
    // The change counter's value, then the counter + 1.
    virtual uint32_t NextSequence() = 0;

    void SetNewUserCallback(UserCallback callback, uintptr_t context) {
        newUserCallback_ = callback;
        newUserContext_ = context;
    }
    void SetUserRemovedCallback(UserCallback callback, uintptr_t context) {
        userRemovedCallback_ = callback;
        userRemovedContext_ = context;
    }
    uint32_t GetDefaultTimeout() const { return defaultTimeout_; }

protected:
    uint32_t defaultTimeout_;
    UserCallback newUserCallback_ = nullptr;
    UserCallback userRemovedCallback_ = nullptr;
    uintptr_t newUserContext_ = 0;
    uintptr_t userRemovedContext_ = 0;
};

// The in-memory store.
class VariableHeapStore : public VariableStore {
public:
    explicit VariableHeapStore(uint32_t defaultTimeout = 0);
    // Runs the release callback of every variable that has one; the user-removed callback is
    // not called.
    ~VariableHeapStore() override;

    int32_t GetStoreKind() const override { return 1; }
    bool GetVariable(const char* name, const char* userKey, Variable** out) override;
    int32_t Assign(Variable** out, const char* name, const char* userKey,
                   const Variable& value) override;
    int32_t SetScalar(Variable** out, const char* name, const char* userKey, const void* bytes,
                      uint32_t length, uint32_t flags,
                      const VariableAttributes* attributes) override;
    bool CreateArray(Variable** out, const char* name, const char* userKey, uint32_t rows,
                     uint32_t columns) override;
    bool DeleteVariable(const char* name, const char* userKey) override;
    Variable* DetachVariable(const char* name, const char* userKey) override;
    bool AttachVariable(Variable* variable) override;
    bool DeleteUser(const char* userKey) override;
    bool HasUser(const char* userKey) override;
    bool VariableExists(const char* name, const char* userKey) override;
    uint32_t CountUserVariables(const char* userKey) override;
    uint32_t CountVariables() override;
    uint32_t CountUsers() override;
    uint32_t NextSequence() override { return changeCounter_++; }

private:
    struct User {
        std::map<CText, std::unique_ptr<Variable>> variables;
        uint32_t lastAccess = 0;
        uint32_t timeout = 0xFFFFFFFFu;  // the store's default
    };

    User* FindUser(const char* userKey);
    User& FindOrCreateUser(const char* userKey);
    Variable* FindVariable(const char* name, const char* userKey);
    // Files a copy of the variable under its own name and user reference.
    bool Insert(const Variable& variable);
    static void Touch(User& user);

    std::map<CText, User> users_;
    uint32_t changeCounter_ = 0;
};
