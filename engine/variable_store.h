#pragma once
// Variable stores: a two-level directory from user key (a user, an application, a domain or the
// system, as the server context chooses) to variable name to variable. Names and keys compare
// ignoring ASCII case.
//
// A store never hands out its own objects: lookups return new copies that the caller deletes,
// and changes are made by name through the store (which also updates the caller's copy where an
// operation takes one). A store has no lock of its own: its owner serialises the calls, lookups
// included (they update the lookup caches and the users' last access).
// Callbacks run on the calling thread, inside the store's operation, and may call the store.
//
// Names may carry an index, "name[row,column]" (see ParseRowColumn): a lookup then copies a cell,
// a row or a column of an array, and an assignment writes into one. A name is cut to 39
// characters, the width in which the rest of the engine and the dump file read names; an index is
// read whole.

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/variable.h"
#include "foundation/text.h"

class VariableStore {
public:
    // Results of Assign, SetScalar, SetArrayElement, GetArrayElementText and GetAccessInfo.
    static constexpr int32_t kAssigned = 1;
    static constexpr int32_t kNotAssigned = 2;
    static constexpr int32_t kBadIndex = 3;  // unreadable, negative or outside the table
    static constexpr int32_t kDimensionsDiffer = 6;
    static constexpr int32_t kMissing = 7;
    static constexpr int32_t kNotAnArray = 8;  // or the name carried an index
    // A user's time-out that stands for the store's default.
    static constexpr uint32_t kDefaultTimeout = 0xFFFFFFFFu;

    // Called when the store creates a user entry and before it removes one.
    using UserCallback = void (*)(uintptr_t context, const char* userKey, VariableStore* store);

    explicit VariableStore(uint32_t defaultTimeout) : defaultTimeout_(defaultTimeout) {}
    VariableStore(const VariableStore&) = delete;
    VariableStore& operator=(const VariableStore&) = delete;

    // The store clock: coarse ticks / 60, about one unit a second, from a 64-bit monotonic tick
    // count so that it never wraps. Time-outs and last-access times are in these units.
    static int64_t Clock();

    virtual int32_t GetStoreKind() const { return 0; }
    virtual ~VariableStore();

    // A copy of the index-th variable (from 1) of the user, in the store's table order (the
    // order of the dump file); false and null when out of range or the user is missing.
    virtual bool GetVariableAt(uint32_t index, const char* userKey, Variable** out) = 0;
    // A copy of the variable (the caller deletes it); false and null when there is none. An
    // index in the name copies a cell of an array as a Scalar, or a row or column ("*") as an
    // Array; the copy is named with the index ("x[2,3]"). A Scalar has no cells: false.
    virtual bool GetVariable(const char* name, const char* userKey, Variable** out) = 0;
    // Assign with the value's own name and user reference.
    virtual int32_t AssignVariable(Variable** out, const Variable& value) = 0;
    // Stores the value under the name and key: a variable of the same kind takes the value in
    // place, any other is replaced. With an index, a Scalar value goes into that cell of a
    // stored array, and a one-column (one-row) array into "name[*,c]" ("name[r,*]").
    // kAssigned; kNotAssigned; kBadIndex; kDimensionsDiffer. out (optional) receives a copy of
    // the stored result as GetVariable would give it.
    virtual int32_t Assign(Variable** out, const char* name, const char* userKey,
                           const Variable& value) = 0;
    // Assign of a scalar with these bytes, flags and (cloned) attributes.
    virtual int32_t SetScalar(Variable** out, const char* name, const char* userKey,
                              const void* bytes, uint32_t length, uint32_t flags,
                              const VariableAttributes* attributes) = 0;
    // An empty array of the dimensions: a stored array is resized (cells inside are kept), a
    // stored scalar is replaced. out (optional) receives a copy. False for a name with an index.
    virtual bool CreateArray(Variable** out, const char* name, const char* userKey, uint32_t rows,
                             uint32_t columns) = 0;
    // Writes the bytes through a Scalar copy into the stored scalar, or the stored array's cell,
    // that it was copied from (its name and user reference say which); the copy takes them too.
    // The stored variable gets a new change sequence even when the write is refused.
    virtual bool SetValueThroughCopy(Variable* copy, const void* bytes, uint32_t length) = 0;
    // Writes a cell through an Array copy into the stored array and the copy: kAssigned, or
    // kBadIndex when refused (not an array, a slice, or outside the table).
    virtual int32_t SetArrayElement(Variable* copy, uint32_t row, uint32_t column,
                                    const void* bytes, uint32_t length) = 0;
    // The cell's bytes into out: kAssigned, kBadIndex outside, kMissing, kNotAnArray.
    virtual int32_t GetArrayElementText(const char* name, const char* userKey, uint32_t row,
                                        uint32_t column, CText* out) = 0;
    // Grow the stored array and the copy by one row (column); false when the copy is a slice or
    // the stored variable is no array.
    virtual bool AddArrayRow(Variable* copy) = 0;
    virtual bool AddArrayColumn(Variable* copy) = 0;
    // Calls the user-removed callback, then deletes every variable of the user (release
    // callbacks first) and the user entry. False for a null or missing key.
    virtual bool DeleteUser(const char* userKey) = 0;
    // Deletes every variable whose flags share a bit with the mask; users stay.
    virtual bool DeleteByFlags(uint32_t mask) = 0;
    // Deletes, as DeleteUser does, every user idle for its time-out or longer (a time-out of
    // kDefaultTimeout takes the store's default; 0 never expires).
    virtual bool PurgeExpired() = 0;
    // Runs the variable's release callback, then deletes it; false when it is not there. Here
    // and in DetachVariable an index of the name is ignored.
    virtual bool DeleteVariable(const char* name, const char* userKey) = 0;
    // Takes the variable out of the store without running its release callback and hands the
    // stored object itself to the caller, who puts it back with AttachVariable or deletes it.
    virtual Variable* DetachVariable(const char* name, const char* userKey) = 0;
    // Files the variable (the store takes it over) under its own name and user reference; a
    // variable of that name already there is deleted first. False (and the variable deleted)
    // when the name carries an index.
    virtual bool AttachVariable(Variable* variable) = 0;
    // Files a copy of a Scalar or Array under its own name and user reference (creating the
    // user), replacing one of that name; false for other kinds and names with an index.
    virtual bool InsertVariable(const Variable& variable) = 0;
    // Sets the user's last access to now; nothing when the user is missing.
    virtual void TouchUser(const char* userKey) = 0;
    virtual bool HasUser(const char* userKey) = 0;
    // The index of the name is ignored.
    virtual bool VariableExists(const char* name, const char* userKey) = 0;
    // kDefaultTimeout when the user is missing.
    virtual uint32_t GetUserTimeout(const char* userKey) = 0;
    // Creates the user (new-user callback) when missing; true.
    virtual bool SetUserTimeout(const char* userKey, uint32_t timeout) = 0;
    // The user's last access on the store clock; false when the user is missing. The setter
    // lets a reloaded user keep the idle time it had.
    virtual bool GetUserLastAccess(const char* userKey, int64_t* clock) = 0;
    virtual bool SetUserLastAccess(const char* userKey, int64_t clock) = 0;
    // The key of the index-th user (from 1) in the store's table order; false when out of range.
    virtual bool GetUserKeyAt(uint32_t index, CText* userKey) = 0;
    virtual uint32_t CountUserVariables(const char* userKey) = 0;
    virtual uint32_t CountVariables() = 0;
    virtual uint32_t CountUsers() = 0;
    // Bytes of all values (array heading cells included).
    virtual uint64_t TotalDataSize() = 0;
    // The change counter's value, then the counter + 1.
    virtual uint32_t NextSequence() = 0;
    // kMissing, or kAssigned with the variable's flags and kind (both 0 when missing).
    virtual int32_t GetAccessInfo(const char* name, const char* userKey, uint32_t* flags,
                                  int32_t* kind) = 0;

    void SetNewUserCallback(UserCallback callback, uintptr_t context) {
        newUserCallback_ = callback;
        newUserContext_ = context;
    }
    void SetUserRemovedCallback(UserCallback callback, uintptr_t context) {
        userRemovedCallback_ = callback;
        userRemovedContext_ = context;
    }
    uint32_t GetDefaultTimeout() const { return defaultTimeout_; }
    void SetDefaultTimeout(uint32_t timeout) { defaultTimeout_ = timeout; }

protected:
    uint32_t defaultTimeout_;
    UserCallback newUserCallback_ = nullptr;
    UserCallback userRemovedCallback_ = nullptr;
    uintptr_t newUserContext_ = 0;
    uintptr_t userRemovedContext_ = 0;
};

// The in-memory store. Users sit in a table of 7 buckets and each user's variables in one of 217;
// the table order (bucket by bucket, keys in ascending order within a bucket) is the order of
// GetUserKeyAt, GetVariableAt and the dump file, as the Windows version kept it. Lookups go
// through a small cache of recent keys (1 for users, 3 per user for variables) that also
// remembers misses, then through a hash index.
class VariableHeapStore : public VariableStore {
public:
    explicit VariableHeapStore(uint32_t defaultTimeout = 0);
    // Runs the release callback of every variable that has one; the user-removed callback is
    // not called.
    ~VariableHeapStore() override;

    int32_t GetStoreKind() const override { return 1; }
    bool GetVariableAt(uint32_t index, const char* userKey, Variable** out) override;
    bool GetVariable(const char* name, const char* userKey, Variable** out) override;
    int32_t AssignVariable(Variable** out, const Variable& value) override;
    int32_t Assign(Variable** out, const char* name, const char* userKey,
                   const Variable& value) override;
    int32_t SetScalar(Variable** out, const char* name, const char* userKey, const void* bytes,
                      uint32_t length, uint32_t flags,
                      const VariableAttributes* attributes) override;
    bool CreateArray(Variable** out, const char* name, const char* userKey, uint32_t rows,
                     uint32_t columns) override;
    bool SetValueThroughCopy(Variable* copy, const void* bytes, uint32_t length) override;
    int32_t SetArrayElement(Variable* copy, uint32_t row, uint32_t column, const void* bytes,
                            uint32_t length) override;
    int32_t GetArrayElementText(const char* name, const char* userKey, uint32_t row,
                                uint32_t column, CText* out) override;
    bool AddArrayRow(Variable* copy) override;
    bool AddArrayColumn(Variable* copy) override;
    bool DeleteUser(const char* userKey) override;
    bool DeleteByFlags(uint32_t mask) override;
    bool PurgeExpired() override;
    bool DeleteVariable(const char* name, const char* userKey) override;
    Variable* DetachVariable(const char* name, const char* userKey) override;
    bool AttachVariable(Variable* variable) override;
    bool InsertVariable(const Variable& variable) override;
    void TouchUser(const char* userKey) override;
    bool HasUser(const char* userKey) override;
    bool VariableExists(const char* name, const char* userKey) override;
    uint32_t GetUserTimeout(const char* userKey) override;
    bool SetUserTimeout(const char* userKey, uint32_t timeout) override;
    bool GetUserLastAccess(const char* userKey, int64_t* clock) override;
    bool SetUserLastAccess(const char* userKey, int64_t clock) override;
    bool GetUserKeyAt(uint32_t index, CText* userKey) override;
    uint32_t CountUserVariables(const char* userKey) override;
    uint32_t CountVariables() override;
    uint32_t CountUsers() override;
    uint64_t TotalDataSize() override;
    uint32_t NextSequence() override { return changeCounter_++; }
    int32_t GetAccessInfo(const char* name, const char* userKey, uint32_t* flags,
                          int32_t* kind) override;

    // How many lookups went past the caches to the hash index; lets tests see that a
    // remembered miss is answered without a search.
    uint64_t CountTableSearches() const;

private:
    struct User;
    struct Users;

    User* FindUser(const char* userKey);
    User* FindOrCreateUser(const char* userKey);
    // The stored variable under its plain name; touches the user when found.
    Variable* FindVariable(std::string_view name, const char* userKey);
    // Files the variable itself (taking it over) with a new change sequence.
    bool File(std::unique_ptr<Variable> variable);
    int32_t AssignInPlace(Variable& stored, const char* index, const Variable& value);
    // Grows the stored array the copy names and the copy alike, under one new change sequence.
    bool GrowArray(Variable* copy, bool (Array::*grow)());
    void RemoveUser(const char* userKey);

    std::unique_ptr<Users> users_;
    uint32_t changeCounter_ = 0;
};
