#include "engine/variable_store.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/monotonic_clock.h"
#include "foundation/ascii_compare.h"

namespace {

// Names are read through 40-byte buffers by every other part of the engine (the dump file, value
// references), so the store keeps to 39 characters of a name. An index is read whole.
constexpr size_t kNamePartLimit = 39;

std::string_view ViewOf(const CText& text) {
    return std::string_view(text.IsEmpty() ? "" : text.GetString(), text.GetCharCount());
}

// "name[index]" as SplitNameIndex splits it, the name cut to 39 characters. A plain name, by far
// the most common, is looked at in place.
class NameParts {
public:
    explicit NameParts(const char* text) {
        if (text == nullptr) {
            return;
        }
        if (std::strchr(text, '[') == nullptr) {
            name = std::string_view(text, std::min(std::strlen(text), kNamePartLimit));
            return;
        }
        SplitNameIndex(text, nameText_, indexText_);
        name = ViewOf(nameText_).substr(0, kNamePartLimit);
        index = ViewOf(indexText_);
    }
    NameParts(const NameParts&) = delete;
    NameParts& operator=(const NameParts&) = delete;

    std::string_view name;
    std::string_view index;  // empty when the text carries none

private:
    CText nameText_;
    CText indexText_;
};

// "row,column" read as ParseRowColumn reads it; false when unreadable.
bool ParseIndex(std::string_view index, const Array* array, int32_t* row, int32_t* column) {
    const std::string text(index);
    return ParseRowColumn(text.c_str(), array, row, column);
}

bool InsideArray(const Array& array, int32_t row, int32_t column) {
    return row >= 0 && column >= 0 && static_cast<uint32_t>(row) <= array.GetRows() &&
           static_cast<uint32_t>(column) <= array.GetColumns();
}

void CopyCell(const Array& from, uint32_t fromRow, uint32_t fromColumn, Array& to, uint32_t toRow,
              uint32_t toColumn) {
    to.SetElement(toRow, toColumn, from.GetElementData(fromRow, fromColumn),
                  from.GetElementLength(fromRow, fromColumn));
}

// What a lookup hands out: the variable, or the part of an array that the index names (a cell as
// a Scalar; a row, a column or, for an unreadable index, the whole array as an Array), named with
// the index. Null for a scalar with an index.
Variable* MakeCopy(const Variable& stored, std::string_view index) {
    if (index.empty()) {
        return stored.Copy();
    }
    if (stored.GetKind() != Variable::kKindArray) {
        return nullptr;
    }
    const auto& array = static_cast<const Array&>(stored);
    int32_t row = -1;
    int32_t column = -1;
    Variable* copy = nullptr;
    if (ParseIndex(index, &array, &row, &column) && row >= 0 && column >= 0) {
        copy = new Scalar(array, static_cast<uint32_t>(row), static_cast<uint32_t>(column));
    } else {
        copy = new Array(array, row, column);
    }
    CText name(array.Name());
    name.AppendChar('[');
    name.AppendText(CText(std::string(index).c_str()));
    name.AppendChar(']');
    copy->SetName(name.GetString());
    copy->SetSequence(stored.GetSequence());
    return copy;
}

// A text as a C string; an empty text may have no buffer at all.
const char* TextOf(const CText& text) {
    return text.IsEmpty() ? "" : text.GetString();
}

bool IsStorable(const Variable& variable) {
    const int32_t kind = variable.GetKind();
    return kind == Variable::kKindScalar || kind == Variable::kKindArray;
}

// The eight bytes with A-Z made lower case, as AsciiFoldNoCase does to each.
uint64_t FoldWord(uint64_t word) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    // Each byte below 0x80 plus an offset that carries into its own high bit only; bytes with
    // the high bit set are no letters.
    const uint64_t low = word & ~kHigh;
    const uint64_t fromA = low + (0x80 - 'A') * kOnes;
    const uint64_t pastZ = low + (0x80 - 'Z' - 1) * kOnes;
    const uint64_t upper = fromA & ~pastZ & ~word & kHigh;
    return word | (upper >> 2);
}

uint64_t LoadWord(const char* bytes) {
    uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// Eight bytes at a time: the keys of one user, and the users' keys, share long prefixes that a
// byte-by-byte comparison walks again for every key it is held against.
bool EqualNoCase(const char* a, const char* b, size_t n) {
    if (n < 8) {
        for (size_t i = 0; i < n; ++i) {
            if (AsciiFoldNoCase(a[i]) != AsciiFoldNoCase(b[i])) {
                return false;
            }
        }
        return true;
    }
    const auto same = [](uint64_t x, uint64_t y) { return x == y || FoldWord(x) == FoldWord(y); };
    for (size_t i = 0; i + 8 < n; i += 8) {
        if (!same(LoadWord(a + i), LoadWord(b + i))) {
            return false;
        }
    }
    // The last eight bytes, which may overlap the words already compared.
    return same(LoadWord(a + n - 8), LoadWord(b + n - 8));
}

// Eight folded bytes at a time, as EqualNoCase compares them; the tail is read into a word of
// its own.
struct CaselessHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const {
        constexpr uint64_t kPrime = 1099511628211ull;
        uint64_t h = 1469598103934665603ull ^ key.size();
        size_t i = 0;
        for (; i + 8 <= key.size(); i += 8) {
            h = (h ^ FoldWord(LoadWord(key.data() + i))) * kPrime;
        }
        if (i < key.size()) {
            uint64_t tail = 0;
            std::memcpy(&tail, key.data() + i, key.size() - i);
            h = (h ^ FoldWord(tail)) * kPrime;
        }
        return static_cast<size_t>(h ^ (h >> 29));
    }
};

struct CaselessEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const {
        return a.size() == b.size() && EqualNoCase(a.data(), b.data(), a.size());
    }
};

// A table keyed by text compared ignoring case. Order and caching follow the Windows version's
// bucket table: keys fall into a fixed number of buckets by a hash of their upper-case bytes, and
// iteration goes bucket by bucket, ascending within each. A small cache in front remembers the
// last keys looked up, found or not, and is replaced least-used first. The buckets are not
// searched: a hash index finds keys, and the bucket order is built when it is asked for. Each
// entry lives in a node of its own; a search goes through a flat table of hashes and nodes,
// reading one slot and then the node sought (the map's own buckets lead through the node before
// it, each a miss of its own in a large store).
template <typename T, size_t kCacheSize>
class KeyedTable {
public:
    struct Slot {
        uint32_t bucket = 0;
        T value{};
    };
    using Map = std::unordered_map<std::string, Slot, CaselessHash, CaselessEqual>;
    // key in first, the value in second.value; the address stays until the entry is removed.
    using Entry = typename Map::value_type;

    explicit KeyedTable(uint32_t bucketCount) : bucketCount_(bucketCount) {}
    KeyedTable(const KeyedTable&) = delete;
    KeyedTable& operator=(const KeyedTable&) = delete;

    Entry* Find(std::string_view key) {
        bool hit = false;
        CacheEntry& cached = TakeEntry(key, &hit);
        if (hit) {
            return cached.entry;
        }
        Entry* found = Search(key, cached.hash);
        if (found == nullptr) {
            cached.missed.assign(key);
        }
        cached.entry = found;
        cached.uses = 1;
        return found;
    }

    // The new entry, or null when the key is there already.
    Entry* Insert(std::string_view key) {
        bool hit = false;
        CacheEntry& cached = TakeEntry(key, &hit);
        if (cached.entry != nullptr) {
            return nullptr;
        }
        Entry* made = nullptr;
        Entry* there = Search(key, cached.hash);
        if (there == nullptr) {
            const auto it = index_.try_emplace(std::string(key)).first;
            it->second.bucket = BucketOf(key);
            orderValid_ = false;
            made = &*it;
            AddProbe(made, cached.hash);
        }
        cached.entry = there != nullptr ? there : made;
        if (!hit) {
            cached.uses = 1;
        }
        return made;
    }

    // Unlinks the entry and hands it over (empty when the key is missing).
    typename Map::node_type Remove(std::string_view key) {
        for (CacheEntry& cached : cache_) {
            if (cached.uses > 0 && CaselessEqual()(KeyOf(cached), key)) {
                cached.entry = nullptr;
                cached.uses = 0;
            }
        }
        const auto it = index_.find(key);
        if (it == index_.end()) {
            return {};
        }
        RemoveProbe(&*it, CaselessHash()(key));
        orderValid_ = false;
        return index_.extract(it);
    }

    size_t Size() const { return index_.size(); }

    // The entries in table order; valid until the next insertion or removal.
    const std::vector<Entry*>& Ordered() {
        if (!orderValid_) {
            order_.clear();
            order_.reserve(index_.size());
            for (Entry& entry : index_) {
                order_.push_back(&entry);
            }
            std::sort(order_.begin(), order_.end(), [](const Entry* a, const Entry* b) {
                if (a->second.bucket != b->second.bucket) {
                    return a->second.bucket < b->second.bucket;
                }
                return AsciiCompareBytesNoCase(a->first, b->first) < 0;
            });
            orderValid_ = true;
        }
        return order_;
    }

    // Visits every entry in no particular order; the visitor must not change the table.
    template <typename F>
    void ForEach(F&& visit) {
        for (Entry& entry : index_) {
            visit(entry);
        }
    }

    uint64_t Searches() const { return searches_; }

private:
    // A found key is the entry's own (an entry leaves the cache before it leaves the table), so
    // only a missed key is copied.
    // The key's hash is kept beside it so that a lookup passes over the other entries without
    // reading their keys, each in a node of its own elsewhere in memory.
    struct CacheEntry {
        std::string missed;
        Entry* entry = nullptr;
        uint64_t uses = 0;
        size_t hash = 0;
    };

    static std::string_view KeyOf(const CacheEntry& cached) {
        return cached.entry != nullptr ? std::string_view(cached.entry->first)
                                       : std::string_view(cached.missed);
    }

    // The bucket of the Windows version's hash: h = (upper(b) + h * 128) mod buckets.
    uint32_t BucketOf(std::string_view key) const {
        uint32_t h = 0;
        for (const char c : key) {
            h = (kUpperCaseTable[static_cast<unsigned char>(c)] + h * 128) % bucketCount_;
        }
        return h;
    }

    // The entry that remembers the key, its use counted (*hit); else the least-used one, emptied
    // for the caller to fill with the entry found or the missed key and one use.
    CacheEntry& TakeEntry(std::string_view key, bool* hit) {
        const size_t hash = CaselessHash()(key);
        CacheEntry* least = &cache_.front();
        for (CacheEntry& cached : cache_) {
            if (cached.uses > 0 && cached.hash == hash && CaselessEqual()(KeyOf(cached), key)) {
                ++cached.uses;
                *hit = true;
                return cached;
            }
            if (cached.uses < least->uses) {
                least = &cached;
            }
        }
        least->entry = nullptr;
        least->uses = 0;
        least->hash = hash;
        *hit = false;
        return *least;
    }

    // Linear probing; the table is a power of two in size and never more than 7/8 full, so a
    // search always meets an empty slot.
    struct Probe {
        size_t hash = 0;
        Entry* entry = nullptr;
    };

    size_t HomeOf(size_t hash) const {
        return static_cast<size_t>((uint64_t{hash} * 0x9E3779B97F4A7C15ull) >> probeShift_);
    }

    Entry* Search(std::string_view key, size_t hash) {
        ++searches_;
        if (probes_.empty()) {
            return nullptr;
        }
        const size_t mask = probes_.size() - 1;
        for (size_t i = HomeOf(hash);; i = (i + 1) & mask) {
            const Probe& probe = probes_[i];
            if (probe.entry == nullptr) {
                return nullptr;
            }
            if (probe.hash == hash && CaselessEqual()(probe.entry->first, key)) {
                return probe.entry;
            }
        }
    }

    void Place(Entry* entry, size_t hash) {
        const size_t mask = probes_.size() - 1;
        size_t i = HomeOf(hash);
        while (probes_[i].entry != nullptr) {
            i = (i + 1) & mask;
        }
        probes_[i] = {hash, entry};
    }

    // After the entry went into the map.
    void AddProbe(Entry* entry, size_t hash) {
        if (index_.size() * 8 > probes_.size() * 7) {
            const size_t size = std::max<size_t>(8, probes_.size() * 2);
            std::vector<Probe> old(size);
            old.swap(probes_);
            probeShift_ = 64 - static_cast<unsigned>(__builtin_ctzll(size));
            for (const Probe& probe : old) {
                if (probe.entry != nullptr) {
                    Place(probe.entry, probe.hash);
                }
            }
        }
        Place(entry, hash);
    }

    // Empties the entry's slot and moves later ones of its run back, so that no search stops
    // at the hole before reaching them.
    void RemoveProbe(const Entry* entry, size_t hash) {
        const size_t mask = probes_.size() - 1;
        size_t hole = HomeOf(hash);
        while (probes_[hole].entry != entry) {
            hole = (hole + 1) & mask;
        }
        for (size_t j = (hole + 1) & mask; probes_[j].entry != nullptr; j = (j + 1) & mask) {
            // The slot at j may fill the hole when the hole lies between its home and j.
            if (((j - HomeOf(probes_[j].hash)) & mask) >= ((j - hole) & mask)) {
                probes_[hole] = probes_[j];
                hole = j;
            }
        }
        probes_[hole] = {};
    }

    uint32_t bucketCount_;
    std::array<CacheEntry, kCacheSize> cache_;
    Map index_;
    std::vector<Probe> probes_;
    unsigned probeShift_ = 64;
    std::vector<Entry*> order_;
    bool orderValid_ = false;
    uint64_t searches_ = 0;
};

using VariableTable = KeyedTable<std::unique_ptr<Variable>, 3>;

std::string_view ViewOf(const char* text) {
    return std::string_view(text != nullptr ? text : "");
}

}  // namespace

struct VariableHeapStore::User {
    VariableTable variables{217};
    int64_t lastAccess = 0;
    uint32_t timeout = kDefaultTimeout;
};

struct VariableHeapStore::Users {
    // Each user lives outside the index's node: in the node, a user's whole table stood between
    // the link to the next node and the hash a search compares, two cache lines apart.
    KeyedTable<std::unique_ptr<User>, 1> table{7};
};

VariableStore::~VariableStore() = default;

int64_t VariableStore::Clock() {
    return static_cast<int64_t>(GetCoarseTicks64() / 60);
}

VariableHeapStore::VariableHeapStore(uint32_t defaultTimeout)
    : VariableStore(defaultTimeout), users_(std::make_unique<Users>()) {}

VariableHeapStore::~VariableHeapStore() {
    // User by user, each out of the table before its callbacks run, as DeleteUser does, so
    // that a callback calling the store finds it whole.
    std::vector<std::string> keys;
    keys.reserve(users_->table.Size());
    for (const auto* entry : users_->table.Ordered()) {
        keys.push_back(entry->first);
    }
    for (const std::string& key : keys) {
        RemoveUser(key.c_str());
    }
}

uint64_t VariableHeapStore::CountTableSearches() const {
    uint64_t count = users_->table.Searches();
    users_->table.ForEach(
        [&count](auto& entry) { count += entry.second.value->variables.Searches(); });
    return count;
}

VariableHeapStore::User* VariableHeapStore::FindUser(const char* userKey) {
    if (userKey == nullptr) {
        return nullptr;
    }
    auto* entry = users_->table.Find(ViewOf(userKey));
    return entry != nullptr ? entry->second.value.get() : nullptr;
}

VariableHeapStore::User* VariableHeapStore::FindOrCreateUser(const char* userKey) {
    if (userKey == nullptr) {
        userKey = "";
    }
    if (User* user = FindUser(userKey)) {
        return user;
    }
    auto fresh = std::make_unique<User>();
    auto* entry = users_->table.Insert(ViewOf(userKey));
    if (entry == nullptr) {
        return nullptr;
    }
    entry->second.value = std::move(fresh);
    User* user = entry->second.value.get();
    user->lastAccess = Clock();
    if (newUserCallback_ != nullptr) {
        // The callback may change the store: find the user again afterwards.
        const std::string key(entry->first);
        newUserCallback_(newUserContext_, key.c_str(), this);
        return FindUser(key.c_str());
    }
    return user;
}

Variable* VariableHeapStore::FindVariable(std::string_view name, const char* userKey) {
    User* user = FindUser(userKey);
    if (user == nullptr) {
        return nullptr;
    }
    auto* entry = user->variables.Find(name);
    if (entry == nullptr) {
        return nullptr;
    }
    user->lastAccess = Clock();
    return entry->second.value.get();
}

bool VariableHeapStore::File(std::unique_ptr<Variable> variable) {
    const std::string name(ViewOf(variable->Name()));
    if (name.empty() || name.size() > kNamePartLimit || name.find('[') != std::string::npos ||
        !IsStorable(*variable)) {
        return false;
    }
    User* user = FindOrCreateUser(TextOf(variable->UserRef()));
    if (user == nullptr) {
        return false;
    }
    user->lastAccess = Clock();
    variable->SetSequence(NextSequence());
    auto* entry = user->variables.Find(name);
    if (entry != nullptr) {
        // The variable it replaces is deleted as by DeleteVariable, its callback run last so
        // that the callback finds the store in order.
        std::unique_ptr<Variable> old = std::move(entry->second.value);
        entry->second.value = std::move(variable);
        old->RunReleaseCallback(this);
        return true;
    }
    entry = user->variables.Insert(name);
    if (entry == nullptr) {
        return false;
    }
    entry->second.value = std::move(variable);
    return true;
}

bool VariableHeapStore::InsertVariable(const Variable& variable) {
    if (!IsStorable(variable)) {
        return false;
    }
    return File(std::unique_ptr<Variable>(variable.Copy()));
}

bool VariableHeapStore::GetVariableAt(uint32_t index, const char* userKey, Variable** out) {
    if (out != nullptr) {
        *out = nullptr;
    }
    User* user = FindUser(userKey);
    if (user == nullptr || index == 0) {
        return false;
    }
    const auto& order = user->variables.Ordered();
    if (index > order.size()) {
        return false;
    }
    if (out != nullptr) {
        *out = order[index - 1]->second.value->Copy();
    }
    return true;
}

bool VariableHeapStore::GetVariable(const char* name, const char* userKey, Variable** out) {
    if (out != nullptr) {
        *out = nullptr;
    }
    if (name == nullptr) {
        return false;
    }
    const NameParts parts(name);
    const Variable* stored = FindVariable(parts.name, userKey);
    if (stored == nullptr) {
        return false;
    }
    if (parts.index.empty()) {
        if (out != nullptr) {
            *out = stored->Copy();
        }
        return true;
    }
    std::unique_ptr<Variable> copy(MakeCopy(*stored, parts.index));
    if (!copy) {
        return false;
    }
    if (out != nullptr) {
        *out = copy.release();
    }
    return true;
}

int32_t VariableHeapStore::AssignVariable(Variable** out, const Variable& value) {
    return Assign(out, TextOf(value.Name()), TextOf(value.UserRef()), value);
}

int32_t VariableHeapStore::AssignInPlace(Variable& stored, const char* indexText,
                                         const Variable& value) {
    const std::string_view index = ViewOf(indexText);
    if (stored.GetKind() == Variable::kKindScalar) {
        stored.RunReleaseCallback(this);
        stored.Assign(value);
        return kAssigned;
    }
    auto& array = static_cast<Array&>(stored);
    int32_t row = -1;
    int32_t column = -1;
    if (value.GetKind() == Variable::kKindScalar) {
        if (!ParseIndex(index, &array, &row, &column) || !InsideArray(array, row, column)) {
            return kBadIndex;
        }
        const auto& scalar = static_cast<const Scalar&>(value);
        return array.SetElement(static_cast<uint32_t>(row), static_cast<uint32_t>(column),
                                scalar.GetData(), scalar.GetLength());
    }
    if (index.empty()) {
        array.Assign(value);
        return kAssigned;
    }
    // Names in the index are those of the stored array: it is the one being written.
    if (!ParseIndex(index, &array, &row, &column)) {
        return kBadIndex;
    }
    if (row < 0 && column < 0) {
        array.Assign(value);
        return kAssigned;
    }
    const auto& source = static_cast<const Array&>(value);
    const uint32_t rows = row < 0 ? array.GetRows() : 1;
    const uint32_t columns = column < 0 ? array.GetColumns() : 1;
    if (source.GetRows() != rows || source.GetColumns() != columns) {
        return kDimensionsDiffer;
    }
    if (!InsideArray(array, row < 0 ? 0 : row, column < 0 ? 0 : column)) {
        return kBadIndex;
    }
    for (uint32_t r = 1; r <= rows; ++r) {
        for (uint32_t c = 1; c <= columns; ++c) {
            const auto toRow = row < 0 ? r : static_cast<uint32_t>(row);
            const auto toColumn = column < 0 ? c : static_cast<uint32_t>(column);
            CopyCell(source, r, c, array, toRow, toColumn);
        }
    }
    return kAssigned;
}

int32_t VariableHeapStore::Assign(Variable** out, const char* name, const char* userKey,
                                  const Variable& value) {
    if (out != nullptr) {
        *out = nullptr;
    }
    if (name == nullptr || userKey == nullptr || !IsStorable(value)) {
        return kNotAssigned;
    }
    const NameParts parts(name);
    const std::string plain(parts.name);
    const std::string index(parts.index);
    const int32_t kind = value.GetKind();
    Variable* stored = FindVariable(plain, userKey);
    int32_t result = kNotAssigned;
    if (stored != nullptr && (stored->GetKind() == kind ||
                              (stored->GetKind() == Variable::kKindArray && !index.empty()))) {
        result = AssignInPlace(*stored, index.c_str(), value);
        stored->SetSequence(NextSequence());
    } else {
        DeleteVariable(plain.c_str(), userKey);
        std::unique_ptr<Variable> fresh;
        if (kind == Variable::kKindScalar) {
            fresh = std::make_unique<Scalar>(plain.c_str(), userKey, this);
        } else {
            const auto& source = static_cast<const Array&>(value);
            fresh = std::make_unique<Array>(plain.c_str(), userKey, this, source.GetRows(),
                                            source.GetColumns());
        }
        fresh->Assign(value);
        result = File(std::move(fresh)) ? kAssigned : kNotAssigned;
        stored = FindVariable(plain, userKey);
    }
    if (out != nullptr && stored != nullptr) {
        *out = MakeCopy(*stored, index);
    }
    return result;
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
    if (name == nullptr || userKey == nullptr || std::strchr(name, '[') != nullptr) {
        return false;
    }
    const std::string plain(NameParts(name).name);
    Variable* stored = FindVariable(plain, userKey);
    if (stored != nullptr && stored->GetKind() == Variable::kKindArray) {
        static_cast<Array*>(stored)->Resize(rows, columns);
        stored->SetSequence(NextSequence());
    } else {
        DeleteVariable(plain.c_str(), userKey);
        if (!File(std::make_unique<Array>(plain.c_str(), userKey, this, rows, columns))) {
            return false;
        }
        stored = FindVariable(plain, userKey);
    }
    if (out != nullptr && stored != nullptr) {
        *out = stored->Copy();
    }
    return stored != nullptr;
}

bool VariableHeapStore::SetValueThroughCopy(Variable* copy, const void* bytes, uint32_t length) {
    if (copy == nullptr || copy->GetKind() != Variable::kKindScalar) {
        return false;
    }
    const NameParts parts(copy->Name().GetString());
    const std::string plain(parts.name);
    Variable* stored = FindVariable(plain, TextOf(copy->UserRef()));
    if (stored == nullptr) {
        return false;
    }
    bool written = false;
    if (stored->GetKind() == Variable::kKindScalar && parts.index.empty()) {
        static_cast<Scalar*>(stored)->SetValue(bytes, length);
        written = true;
    } else if (stored->GetKind() == Variable::kKindArray && !parts.index.empty()) {
        auto* array = static_cast<Array*>(stored);
        int32_t row = -1;
        int32_t column = -1;
        written = ParseIndex(parts.index, array, &row, &column) &&
                  InsideArray(*array, row, column) &&
                  array->SetElement(static_cast<uint32_t>(row), static_cast<uint32_t>(column),
                                    bytes, length) == Array::kStored;
    }
    const uint32_t sequence = NextSequence();
    stored->SetSequence(sequence);
    if (written) {
        static_cast<Scalar*>(copy)->SetValue(bytes, length);
        copy->SetSequence(sequence);
    }
    return written;
}

int32_t VariableHeapStore::SetArrayElement(Variable* copy, uint32_t row, uint32_t column,
                                           const void* bytes, uint32_t length) {
    if (copy == nullptr || copy->GetKind() != Variable::kKindArray) {
        return kBadIndex;
    }
    const uint32_t sequence = NextSequence();
    copy->SetSequence(sequence);
    const NameParts parts(copy->Name().GetString());
    if (!parts.index.empty()) {
        return kBadIndex;
    }
    const std::string plain(parts.name);
    Variable* stored = FindVariable(plain, TextOf(copy->UserRef()));
    if (stored == nullptr || stored->GetKind() != Variable::kKindArray) {
        return kBadIndex;
    }
    const int32_t result = static_cast<Array*>(stored)->SetElement(row, column, bytes, length);
    if (result != Array::kStored) {
        return result;
    }
    stored->SetSequence(sequence);
    return static_cast<Array*>(copy)->SetElement(row, column, bytes, length);
}

int32_t VariableHeapStore::GetArrayElementText(const char* name, const char* userKey, uint32_t row,
                                               uint32_t column, CText* out) {
    const NameParts parts(name);
    if (!parts.index.empty()) {
        return kNotAnArray;
    }
    const std::string plain(parts.name);
    const Variable* stored = FindVariable(plain, userKey);
    if (stored == nullptr) {
        return kMissing;
    }
    if (stored->GetKind() != Variable::kKindArray) {
        return kNotAnArray;
    }
    const auto* array = static_cast<const Array*>(stored);
    if (row > array->GetRows() || column > array->GetColumns()) {
        return kBadIndex;
    }
    if (out != nullptr) {
        out->AssignBytes(array->GetElementData(row, column), array->GetElementLength(row, column));
    }
    return kAssigned;
}

namespace {

// The stored array a whole-array copy came from, or null.
template <typename Find>
Array* StoredArrayOf(Variable* copy, Find&& find) {
    if (copy == nullptr || copy->GetKind() != Variable::kKindArray) {
        return nullptr;
    }
    const NameParts parts(copy->Name().GetString());
    if (!parts.index.empty()) {
        return nullptr;
    }
    Variable* stored = find(parts.name, TextOf(copy->UserRef()));
    return stored != nullptr && stored->GetKind() == Variable::kKindArray
               ? static_cast<Array*>(stored)
               : nullptr;
}

}  // namespace

bool VariableHeapStore::GrowArray(Variable* copy, bool (Array::*grow)()) {
    if (copy == nullptr) {
        return false;
    }
    const uint32_t sequence = NextSequence();
    copy->SetSequence(sequence);
    Array* stored = StoredArrayOf(
        copy, [this](std::string_view name, const char* key) { return FindVariable(name, key); });
    if (stored == nullptr) {
        return false;
    }
    (stored->*grow)();
    stored->SetSequence(sequence);
    (static_cast<Array*>(copy)->*grow)();
    return true;
}

bool VariableHeapStore::AddArrayRow(Variable* copy) {
    return GrowArray(copy, &Array::AddRow);
}

bool VariableHeapStore::AddArrayColumn(Variable* copy) {
    return GrowArray(copy, &Array::AddColumn);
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
    auto entry = user->variables.Remove(NameParts(name).name);
    return entry ? entry.mapped().value.release() : nullptr;
}

bool VariableHeapStore::AttachVariable(Variable* variable) {
    std::unique_ptr<Variable> owned(variable);
    if (!owned || !IsStorable(*owned)) {
        return false;
    }
    return File(std::move(owned));
}

void VariableHeapStore::RemoveUser(const char* userKey) {
    auto user = users_->table.Remove(ViewOf(userKey));
    if (!user) {
        return;
    }
    // Out of the table first: a release callback that calls the store sees the user gone.
    for (auto* entry : user.mapped().value->variables.Ordered()) {
        entry->second.value->RunReleaseCallback(this);
    }
}

bool VariableHeapStore::DeleteUser(const char* userKey) {
    if (userKey == nullptr) {
        return false;
    }
    auto* entry = users_->table.Find(ViewOf(userKey));
    if (entry == nullptr) {
        return false;
    }
    const std::string key(entry->first);
    if (userRemovedCallback_ != nullptr) {
        userRemovedCallback_(userRemovedContext_, key.c_str(), this);
    }
    RemoveUser(key.c_str());
    return true;
}

bool VariableHeapStore::DeleteByFlags(uint32_t mask) {
    std::vector<std::pair<std::string, std::string>> doomed;
    users_->table.ForEach([&doomed, mask](auto& userEntry) {
        userEntry.second.value->variables.ForEach([&](auto& entry) {
            if ((entry.second.value->GetFlags() & mask) != 0) {
                doomed.emplace_back(userEntry.first, entry.first);
            }
        });
    });
    for (const auto& [key, name] : doomed) {
        DeleteVariable(name.c_str(), key.c_str());
    }
    return true;
}

bool VariableHeapStore::PurgeExpired() {
    const int64_t now = Clock();
    std::vector<std::string> expired;
    users_->table.ForEach([&](auto& entry) {
        const User& user = *entry.second.value;
        const uint32_t timeout = user.timeout == kDefaultTimeout ? defaultTimeout_ : user.timeout;
        if (timeout > 0 && now - user.lastAccess >= static_cast<int64_t>(timeout)) {
            expired.push_back(entry.first);
        }
    });
    for (const std::string& key : expired) {
        DeleteUser(key.c_str());
    }
    return true;
}

void VariableHeapStore::TouchUser(const char* userKey) {
    if (User* user = FindUser(userKey)) {
        user->lastAccess = Clock();
    }
}

bool VariableHeapStore::HasUser(const char* userKey) {
    return FindUser(userKey) != nullptr;
}

bool VariableHeapStore::VariableExists(const char* name, const char* userKey) {
    if (name == nullptr) {
        return false;
    }
    return FindVariable(NameParts(name).name, userKey) != nullptr;
}

uint32_t VariableHeapStore::GetUserTimeout(const char* userKey) {
    const User* user = FindUser(userKey);
    return user != nullptr ? user->timeout : kDefaultTimeout;
}

bool VariableHeapStore::SetUserTimeout(const char* userKey, uint32_t timeout) {
    User* user = FindOrCreateUser(userKey);
    if (user == nullptr) {
        return false;
    }
    user->timeout = timeout;
    return true;
}

bool VariableHeapStore::GetUserLastAccess(const char* userKey, int64_t* clock) {
    const User* user = FindUser(userKey);
    if (user == nullptr) {
        return false;
    }
    if (clock != nullptr) {
        *clock = user->lastAccess;
    }
    return true;
}

bool VariableHeapStore::SetUserLastAccess(const char* userKey, int64_t clock) {
    User* user = FindUser(userKey);
    if (user == nullptr) {
        return false;
    }
    user->lastAccess = clock;
    return true;
}

bool VariableHeapStore::GetUserKeyAt(uint32_t index, CText* userKey) {
    const auto& order = users_->table.Ordered();
    if (index == 0 || index > order.size()) {
        return false;
    }
    if (userKey != nullptr) {
        userKey->AssignString(order[index - 1]->first.c_str());
    }
    return true;
}

uint32_t VariableHeapStore::CountUserVariables(const char* userKey) {
    const User* user = FindUser(userKey);
    return user != nullptr ? static_cast<uint32_t>(user->variables.Size()) : 0;
}

uint32_t VariableHeapStore::CountVariables() {
    uint64_t count = 0;
    users_->table.ForEach([&count](auto& entry) { count += entry.second.value->variables.Size(); });
    return static_cast<uint32_t>(count);
}

uint32_t VariableHeapStore::CountUsers() {
    return static_cast<uint32_t>(users_->table.Size());
}

uint64_t VariableHeapStore::TotalDataSize() {
    uint64_t total = 0;
    users_->table.ForEach([&total](auto& userEntry) {
        userEntry.second.value->variables.ForEach(
            [&total](auto& entry) { total += entry.second.value->GetLength(); });
    });
    return total;
}

int32_t VariableHeapStore::GetAccessInfo(const char* name, const char* userKey, uint32_t* flags,
                                         int32_t* kind) {
    if (flags != nullptr) {
        *flags = 0;
    }
    if (kind != nullptr) {
        *kind = 0;
    }
    if (name == nullptr) {
        return kMissing;
    }
    const Variable* stored = FindVariable(NameParts(name).name, userKey);
    if (stored == nullptr) {
        return kMissing;
    }
    if (flags != nullptr) {
        *flags = stored->GetFlags();
    }
    if (kind != nullptr) {
        *kind = stored->GetKind();
    }
    return kAssigned;
}
