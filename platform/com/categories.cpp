// The component-categories manager: which classes implement and require which categories, read
// from the class registrations under HKEY_CLASSES_ROOT "CLSID".

#include <atomic>
#include <new>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/internal/classes_keys.h"

namespace {

using corvane::com::internal::ClassesSubkeyNames;

// The categories listed under a class key's subkey ("Implemented Categories" or "Required
// Categories"); subkey names that are no GUID texts are skipped.
std::vector<GUID> ListedCategories(const std::string& classKey, const char* subkey) {
    std::vector<GUID> categories;
    for (const std::string& name : ClassesSubkeyNames(classKey + "\\" + subkey)) {
        const std::u16string wide = corvane::com::WideFromNarrow(name.c_str());
        GUID category{};
        // IIDFromString takes braced GUID texts only, whereas CLSIDFromString would go on to try
        // the name as a ProgID.
        if (SUCCEEDED(IIDFromString(wide.c_str(), &category))) {
            categories.push_back(category);
        }
    }
    return categories;
}

// A null list counts as empty whatever its count says.
bool Contains(const GUID* list, ULONG count, const GUID& guid) {
    for (ULONG n = 0; list != nullptr && n < count; ++n) {
        if (list[n] == guid) {
            return true;
        }
    }
    return false;
}

// The two tests differ in kind: one match among the implemented categories is enough, but each
// category the class requires must be in the caller's list. For a class that implements A and B
// and requires C, asking for implemented B with a required count of 0 passes the first test and
// fails the second on C; a required count of (ULONG)-1 would accept it.
bool Qualifies(const std::string& classKey, ULONG implementedCount, const GUID* implemented,
               ULONG requiredCount, const GUID* required) {
    // A count of (ULONG)-1 lets through even a class that lists no implemented category, while a
    // count of 0 can match nothing and so rejects every class.
    bool implementsOne = implementedCount == static_cast<ULONG>(-1);
    if (!implementsOne) {
        for (const GUID& category : ListedCategories(classKey, "Implemented Categories")) {
            if (Contains(implemented, implementedCount, category)) {
                implementsOne = true;
                break;
            }
        }
    }
    if (!implementsOne) {
        return false;
    }
    if (requiredCount == static_cast<ULONG>(-1)) {
        return true;
    }
    // A class that lists no required categories passes here, even against an empty list from the
    // caller.
    for (const GUID& category : ListedCategories(classKey, "Required Categories")) {
        if (!Contains(required, requiredCount, category)) {
            return false;
        }
    }
    return true;
}

// A snapshot of GUIDs walked by position.
class GuidEnumerator final : public IEnumGUID {
public:
    // The count starts at 1, and that reference belongs to whoever made the enumerator, so a new
    // one is handed out without a further AddRef.
    GuidEnumerator(std::vector<GUID> guids, ULONG position)
        : m_guids(std::move(guids)), m_position(position) {}

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        // IEnumCLSID and IEnumCATID are aliases of IEnumGUID, so this one identifier serves class
        // and category lists alike.
        if (riid == IID_IUnknown || riid == IID_IEnumGUID) {
            *object = static_cast<IEnumGUID*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override {
        // The new count is kept in a local because the member is gone once the object has deleted
        // itself.
        const ULONG left = --m_references;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    HRESULT Next(ULONG count, GUID* elements, ULONG* fetched) override {
        // Without `fetched` the caller learns the number only from the result code, which is
        // enough just for a single element.
        if (elements == nullptr || (fetched == nullptr && count != 1)) {
            return E_POINTER;
        }
        // With 5 GUIDs and the position at 3, Next(4) copies 2, reports 2 in `fetched`, leaves the
        // position at 5 and returns S_FALSE. A count of 0 returns S_OK.
        ULONG got = 0;
        while (got < count && m_position < m_guids.size()) {
            elements[got++] = m_guids[m_position++];
        }
        if (fetched != nullptr) {
            *fetched = got;
        }
        return got == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override {
        // The position never passes the size, so this subtraction cannot wrap. With 2 left,
        // Skip(4) moves by 2 and returns S_FALSE.
        const size_t left = m_guids.size() - m_position;
        const size_t skipped = count < left ? count : left;
        m_position += static_cast<ULONG>(skipped);
        return skipped == count ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        m_position = 0;
        return S_OK;
    }
    // The copy takes its own list and the current position, and then advances independently of
    // this enumerator.
    HRESULT Clone(IEnumGUID** copy) override {
        if (copy == nullptr) {
            return E_POINTER;
        }
        *copy = new (std::nothrow) GuidEnumerator(m_guids, m_position);
        return *copy != nullptr ? S_OK : E_OUTOFMEMORY;
    }

private:
    std::vector<GUID> m_guids;
    ULONG m_position;
    std::atomic<ULONG> m_references{1};
};

// An empty list still yields an enumerator, whose first Next for one or more elements returns
// S_FALSE; callers get no separate code for "none found".
HRESULT NewEnumerator(std::vector<GUID> guids, IEnumGUID** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = new (std::nothrow) GuidEnumerator(std::move(guids), 0);
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

class CategoryManager final : public ICatInformation {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (riid == IID_IUnknown || riid == IID_ICatInformation) {
            *object = static_cast<ICatInformation*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override {
        const ULONG left = --m_references;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    HRESULT EnumCategories(LCID, IEnumCATEGORYINFO** categories) override {
        // The out pointer is cleared even on this failure, so the caller is not left with an
        // uninitialised interface pointer.
        if (categories != nullptr) {
            *categories = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT GetCategoryDesc(REFGUID, LCID, LPOLESTR* description) override {
        if (description != nullptr) {
            *description = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT EnumClassesOfCategories(ULONG implementedCount, const GUID* implemented,
                                    ULONG requiredCount, const GUID* required,
                                    IEnumCLSID** classes) override {
        if (classes == nullptr) {
            return E_POINTER;
        }
        *classes = nullptr;
        // All matches are gathered before the enumerator exists, so registrations changed later do
        // not show up in a walk already begun.
        std::vector<GUID> found;
        for (const std::string& name : ClassesSubkeyNames("CLSID")) {
            const std::u16string wide = corvane::com::WideFromNarrow(name.c_str());
            CLSID clsid{};
            if (FAILED(IIDFromString(wide.c_str(), &clsid))) {
                continue;
            }
            // The path uses the subkey name as it was enumerated, not a text rebuilt from the
            // parsed GUID, so the categories are read from that very key.
            if (Qualifies("CLSID\\" + name, implementedCount, implemented, requiredCount,
                          required)) {
                found.push_back(clsid);
            }
        }
        return NewEnumerator(std::move(found), classes);
    }
    HRESULT IsClassOfCategories(REFCLSID clsid, ULONG implementedCount, const GUID* implemented,
                                ULONG requiredCount, const GUID* required) override {
        const std::string key = corvane::com::internal::ClassKeyPath(clsid);
        // Tested first so that an unregistered class is told apart from a registered one that does
        // not qualify. The latter gives S_FALSE, which SUCCEEDED also accepts, so callers must
        // compare with S_OK.
        if (!corvane::com::internal::ClassKeyExists(key)) {
            return REGDB_E_CLASSNOTREG;
        }
        return Qualifies(key, implementedCount, implemented, requiredCount, required) ? S_OK
                                                                                      : S_FALSE;
    }
    HRESULT EnumImplCategoriesOfClass(REFCLSID clsid, IEnumCATID** categories) override {
        return NewEnumerator(
            ListedCategories(corvane::com::internal::ClassKeyPath(clsid), "Implemented Categories"),
            categories);
    }
    HRESULT EnumReqCategoriesOfClass(REFCLSID clsid, IEnumCATID** categories) override {
        return NewEnumerator(
            ListedCategories(corvane::com::internal::ClassKeyPath(clsid), "Required Categories"),
            categories);
    }

private:
    std::atomic<ULONG> m_references{1};
};

class CategoryFactory : public IClassFactory {
public:
    // Unlike the counted objects above, this one hands itself out without AddRef, as its count is
    // a constant.
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // One static factory for the process: references are not counted.
    ULONG AddRef() override { return 2; }
    // Never reports 0, and deletes nothing: the factory is a static object that must not be freed.
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        *object = nullptr;
        if (outer != nullptr) {
            return CLASS_E_NOAGGREGATION;
        }
        auto* manager = new (std::nothrow) CategoryManager;
        if (manager == nullptr) {
            return E_OUTOFMEMORY;
        }
        // The manager is born with one reference and a successful query adds the caller's. The
        // Release below drops the first, leaving the caller the sole owner; if the query failed,
        // that same Release deletes the manager.
        const HRESULT result = manager->QueryInterface(riid, object);
        manager->Release();
        return result;
    }
    // The static factory does not depend on locks to stay alive, so there is nothing to count.
    HRESULT LockServer(BOOL) override { return S_OK; }
};

CategoryFactory g_factory;

}  // namespace

namespace corvane::com::internal {

// Each caller gets the same factory object; the managers it creates are separate.
HRESULT CategoriesClassObject(REFIID riid, void** object) {
    return g_factory.QueryInterface(riid, object);
}

}  // namespace corvane::com::internal
