#pragma once
// The application registry: the applications of the server's applications file, each with the
// key that names its application scope ("APP@" and a digest of its path, password and domain),
// its password, its custom-tag packages and the variables the file gives it.
//
// Thread-safe: one lock guards the records and the file; lookups hand out copies.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/text.h"
#include "metaobj/security.h"

class ConfigFile;
class Stanza;
class VariableStore;

// An application's custom-tag packages, as the tag layer loads them. The registry only keeps
// them and asks whether they define a tag.
class ICustomTagPackages {
public:
    virtual ~ICustomTagPackages() = default;
    virtual bool DefinesTag(const CText& tagName) const = 0;
};

// Loads the packages of a "CUSTOMTAGSPATH" value; null when there are none. Called with the
// registry's lock held: it must not call back into the registry.
using CustomTagPackagesLoader =
    std::function<std::shared_ptr<ICustomTagPackages>(const CText& path)>;

struct ApplicationRecord {
    CText name;  // the stanza name
    CText path;  // stored form, "\" separators, trailing "\"
    CText domain;
    CText key;
    CText password;
    int32_t state = 0;  // 3 once registered
    std::shared_ptr<ICustomTagPackages> customTags;
    CText customTagsPath;  // the "CUSTOMTAGSPATH" the packages came from
    // The rules of its "OBJECTCONFIGFILE"; null without one.
    std::shared_ptr<const std::vector<MetaObj::CObjectSecurityRecord>> objectSecurity;
};

class ApplicationRegistry {
public:
    // The time-out of an application key whose stanza names none.
    static constexpr uint32_t kDefaultKeyTimeout = 4230;

    ApplicationRegistry();
    ~ApplicationRegistry();
    ApplicationRegistry(const ApplicationRegistry&) = delete;
    ApplicationRegistry& operator=(const ApplicationRegistry&) = delete;

    // Reads the file's "Applications" stanzas: records of known names are refreshed, new ones
    // added, vanished ones removed. An application whose key another already has is skipped.
    // False without a store, for an empty path and for an unreadable file (which empties the
    // registry). Requires: nobody else uses the store meanwhile (the store has no lock; the
    // server context loads through TServerContext::LoadApplications, which holds it).
    bool LoadApplications(const CText& path, VariableStore* store, const CText& defaultPassword);

    // Copies of the record whose key (name) equals the text, case ignored; false for an empty
    // text and for none.
    bool FindApplicationByKey(const CText& key, ApplicationRecord* out) const;
    bool FindApplicationByName(const CText& name, ApplicationRecord* out) const;
    // False when the registry is not enabled or the key is unknown; outputs may be null.
    bool GetApplicationInfo(const CText& key, CText* path, CText* name, CText* keyOut) const;
    // The password compares byte for byte; an application without a password admits nobody.
    bool CheckApplicationPassword(const CText& key, const CText& password) const;
    std::shared_ptr<ICustomTagPackages> GetApplicationCustomTags(const CText& key) const;
    std::shared_ptr<ICustomTagPackages> FindApplicationCustomTag(const CText& tagName,
                                                                 const CText& key) const;
    // By position, counted from 0; null past the end.
    std::shared_ptr<ICustomTagPackages> GetApplicationCustomTagsAt(uint32_t index) const;
    // Loads the packages of the application of that key afresh from their folder and puts them
    // in place of the old ones, which stay alive for the requests still holding them. False when
    // the application is unknown or has no packages.
    bool ReloadApplicationCustomTags(const CText& key);
    // Sets an attribute the application's stanza already has and writes the stanza back.
    bool SetApplicationAttribute(const CText& key, const CText& name, const CText& value);
    // Keeps an application variable in the application's stanza so that it outlives the
    // server. The attributes that define the application (its path, domain, password and
    // configuration files) are not variables: recording one is refused.
    bool RecordVariable(const CText& name, const CText& key, const CText& value);

    uint32_t Count() const;
    bool IsLoaded() const;
    void SetEnabled(bool enabled);
    bool IsEnabled() const;
    void SetCustomTagPackagesLoader(CustomTagPackagesLoader loader);
    // The "OBJECTCONFIGFILE" of the last application read.
    CText GetObjectConfigFile() const;

private:
    // Requires: the lock is held.
    const ApplicationRecord* FindByKeyLocked(const CText& key) const;
    const ApplicationRecord* FindByNameLocked(const CText& name) const;
    void AddOrRefresh(Stanza& stanza, const CText& defaultPassword);
    bool SetStanzaAttribute(const CText& key, const CText& name, const CText& value,
                            bool mustExist);

    mutable std::mutex lock_;
    bool loaded_ = false;
    bool enabled_ = false;
    std::unique_ptr<ConfigFile> file_;
    std::vector<std::unique_ptr<ApplicationRecord>> records_;
    VariableStore* store_ = nullptr;
    CText objectConfigFile_;
    CustomTagPackagesLoader loader_;
};
