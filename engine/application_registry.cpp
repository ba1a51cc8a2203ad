/*
 * Turns the stanzas of an applications file into in-memory records and answers lookups on them
 * under one mutex. A load parses the file, builds a fresh record for a listed stanza together with
 * its key, time-out, variables, tag packages and object rules, and then drops records whose stanza
 * is gone. Key lookups, password checks and package queries by key share one linear, case-blind
 * search. Attribute writes go the other way, into the parsed file kept by the last load and from
 * there to disk, while the records keep their values until the next load. The tag loader has to be
 * set before a load, or records get no packages.
 */
#include "engine/application_registry.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/scopes.h"
#include "engine/variable_store.h"
#include "foundation/config_file.h"

namespace {

constexpr const char* kDirectoryStanza = "Applications";
// The store's clock runs about one unit a second; the file gives minutes.
constexpr uint32_t kClockUnitsPerMinute = 60;

// What makes an application what it is: a page that could rewrite one of these through an
// application variable would change the next load's key or password.
constexpr const char* kDefiningAttributes[] = {"CONFIGPASSWD", "Path", "Domain", "CUSTOMTAGSPATH",
                                               "OBJECTCONFIGFILE"};

// A null value pointer becomes empty text, so a caller that must tell "absent" from "empty" asks
// HasKey first, as AddOrRefresh does for the password and the time-out.
CText AttributeText(const Stanza& stanza, const char* name) {
    const char* value = stanza.GetValuePointer(name);
    return CText(value != nullptr ? value : "");
}

// Two empty texts count as equal here, which is why the key and name lookups turn an empty
// argument away before they search.
bool EqualsNoCase(const CText& a, const CText& b) {
    return AsciiCompareNoCase(a.IsEmpty() ? "" : a.GetString(), b.IsEmpty() ? "" : b.GetString()) ==
           0;
}

// Stored form with "\" separators and one trailing "\"; empty stays empty.
CText StoredFolder(const CText& attribute) {
    if (attribute.IsEmpty()) {
        return CText();
    }
    std::string folder(attribute.GetString(), attribute.GetCharCount());
    // "C:/web/shop" becomes "C:\web\shop" and then "C:\web\shop\", while a path that already ends
    // in either separator gets no second one. Spellings that differ only in this way therefore
    // give MakeApplicationKey the same path.
    std::replace(folder.begin(), folder.end(), '/', '\\');
    // back() needs a non-empty string and relies on the early return above.
    if (folder.back() != '\\') {
        folder.push_back('\\');
    }
    return CText(folder.c_str());
}

// The rules of an objects configuration file; null when it names none, cannot be read or has
// no "Objects" stanza.
std::shared_ptr<const std::vector<MetaObj::CObjectSecurityRecord>> ReadObjectSecurity(
    const CText& path) {
    if (path.IsEmpty()) {
        return nullptr;
    }
    ConfigFile file(path.GetString(), "Objects");
    if (!file.Read() || file.FindStanza("Objects") == nullptr) {
        return nullptr;
    }
    MetaObj::CObjectSecurityList list;
    MetaObj::LoadObjectSecurity(list, file);
    if (!list) {
        return nullptr;
    }
    // Shared and const: copies of a record handed out by lookups share this one list, and a later
    // load puts a new list into a new record instead of altering it.
    return std::shared_ptr<const std::vector<MetaObj::CObjectSecurityRecord>>(std::move(list));
}

}  // namespace

ApplicationRegistry::ApplicationRegistry() = default;
ApplicationRegistry::~ApplicationRegistry() = default;

bool ApplicationRegistry::LoadApplications(const CText& path, VariableStore* store,
                                           const CText& defaultPassword) {
    // Held for the whole load, so no lookup sees a half-refreshed list.
    std::lock_guard<std::mutex> guard(lock_);
    if (store == nullptr) {
        return false;
    }
    store_ = store;
    // Replaced even when the read then fails. The records are emptied in that case, so an
    // attribute write finds no application and stops before it reaches this file object.
    file_ = std::make_unique<ConfigFile>(path.IsEmpty() ? "" : path.GetString(), kDirectoryStanza);
    if (path.IsEmpty() || !file_->Read()) {
        records_.clear();
        loaded_ = false;
        return false;
    }
    const int32_t entries = file_->GetEntryCount();
    for (int32_t index = 0; index < entries; ++index) {
        // An entry for which no stanza comes back is passed over here and in the removal test
        // below, so it neither creates a record nor keeps one.
        if (Stanza* stanza = file_->GetEntryStanza(index)) {
            AddOrRefresh(*stanza, defaultPassword);
        }
    }
    // Goes by stanza name without regard to case, so a stanza respelled from "Shop" to "SHOP"
    // keeps its record.
    std::erase_if(records_, [this](const std::unique_ptr<ApplicationRecord>& record) {
        for (int32_t index = 0; index < file_->GetEntryCount(); ++index) {
            const Stanza* stanza = file_->GetEntryStanza(index);
            if (stanza != nullptr && EqualsNoCase(CText(stanza->GetName()), record->name)) {
                return false;
            }
        }
        return true;
    });
    loaded_ = true;
    return true;
}

// Requires the lock and a store_ already set. The new record is built completely beside the old
// one and takes its place in the last step.
void ApplicationRegistry::AddOrRefresh(Stanza& stanza, const CText& defaultPassword) {
    const CText name(stanza.GetName());
    // The iterator stays valid because records_ is not changed before the final step, except by
    // the erase below, which returns at once.
    auto existing = std::find_if(records_.begin(), records_.end(), [&](const auto& record) {
        return EqualsNoCase(record->name, name);
    });
    auto record = std::make_unique<ApplicationRecord>();
    record->name = name;
    // The presence of the attribute decides, not its value: an empty CONFIGPASSWD does not fall
    // back to the default but leaves the application without a password.
    record->password =
        stanza.HasKey("CONFIGPASSWD") ? AttributeText(stanza, "CONFIGPASSWD") : defaultPassword;
    record->domain = AttributeText(stanza, "Domain");
    record->path = StoredFolder(AttributeText(stanza, "Path"));
    // Needs path, password and domain filled in first, the path in stored form. The stanza name is
    // no input, so two stanzas that agree in these three get the same key, which the loop below
    // catches.
    MakeApplicationKey(&record->key, record->path, record->password, record->domain);

    // The record being refreshed is left out, or an unchanged stanza would clash with itself. On a
    // clash the stanza loses its old record too: if B is edited to match A, B is erased and A
    // stays. The test comes before the first store call, so a refused stanza does not touch the
    // variables kept under the shared key.
    for (const auto& other : records_) {
        if (other.get() != (existing != records_.end() ? existing->get() : nullptr) &&
            EqualsNoCase(other->key, record->key)) {
            if (existing != records_.end()) {
                records_.erase(existing);
            }
            return;
        }
    }
    // A VARIABLETIMEOUT of 30 gives 30 * 60 = 1800 clock units. The default is passed on unscaled,
    // as it is already in clock units.
    const CText timeout = AttributeText(stanza, "VARIABLETIMEOUT");
    store_->SetUserTimeout(record->key.GetString(), stanza.HasKey("VARIABLETIMEOUT")
                                                        ? timeout.ToUInt() * kClockUnitsPerMinute
                                                        : kDefaultKeyTimeout);
    record->state = 3;

    // The file's attributes are the application's variables (the domain is part of its key).
    const AttributeList& attributes = stanza.GetAttributes();
    for (int32_t index = 0; index < attributes.Count(); ++index) {
        const ::Attribute* attribute = attributes.GetAt(index);
        const char* attributeName = attribute != nullptr ? attribute->GetName() : nullptr;
        if (attributeName == nullptr || AsciiCompareNoCase(attributeName, "Domain") == 0) {
            continue;
        }
        const char* value = attribute->GetValuePointer();
        const uint32_t length = value != nullptr ? static_cast<uint32_t>(std::strlen(value)) : 0;
        store_->SetScalar(nullptr, attributeName, record->key.GetString(), value, length, 0,
                          nullptr);
    }
    const CText packages = AttributeText(stanza, "CUSTOMTAGSPATH");
    record->customTags = loader_ && !packages.IsEmpty() ? loader_(packages) : nullptr;
    // Kept even when nothing was loaded, but ReloadApplicationCustomTags works only on a record
    // that has packages; one without them has to wait for the next load.
    record->customTagsPath = packages;
    // Belongs to the registry and not to the record, so the next stanza that gets this far
    // overwrites it, with empty text if it names no file.
    objectConfigFile_ = AttributeText(stanza, "OBJECTCONFIGFILE");
    record->objectSecurity = ReadObjectSecurity(objectConfigFile_);

    // Replacing in place keeps the record's position, by which GetApplicationCustomTagsAt counts;
    // new names go to the end.
    if (existing != records_.end()) {
        *existing = std::move(record);
    } else {
        records_.push_back(std::move(record));
    }
}

// The pointer is good only while the lock is held, since a load may replace or erase the record.
// The public methods copy what they need before they return.
const ApplicationRecord* ApplicationRegistry::FindByKeyLocked(const CText& key) const {
    if (key.IsEmpty()) {
        return nullptr;
    }
    for (const auto& record : records_) {
        if (!record->key.IsEmpty() && EqualsNoCase(record->key, key)) {
            return record.get();
        }
    }
    return nullptr;
}

const ApplicationRecord* ApplicationRegistry::FindByNameLocked(const CText& name) const {
    if (name.IsEmpty()) {
        return nullptr;
    }
    for (const auto& record : records_) {
        if (!record->key.IsEmpty() && EqualsNoCase(record->name, name)) {
            return record.get();
        }
    }
    return nullptr;
}

// A null `out` turns this into a plain existence test, and without a match `out` stays untouched.
// The copy shares the packages and rules with the record through their shared pointers.
bool ApplicationRegistry::FindApplicationByKey(const CText& key, ApplicationRecord* out) const {
    std::lock_guard<std::mutex> guard(lock_);
    const ApplicationRecord* record = FindByKeyLocked(key);
    if (record != nullptr && out != nullptr) {
        *out = *record;
    }
    return record != nullptr;
}

bool ApplicationRegistry::FindApplicationByName(const CText& name, ApplicationRecord* out) const {
    std::lock_guard<std::mutex> guard(lock_);
    const ApplicationRecord* record = FindByNameLocked(name);
    if (record != nullptr && out != nullptr) {
        *out = *record;
    }
    return record != nullptr;
}

bool ApplicationRegistry::GetApplicationInfo(const CText& key, CText* path, CText* name,
                                             CText* keyOut) const {
    std::lock_guard<std::mutex> guard(lock_);
    // Unlike the two finders above, this one answers only while the registry is enabled.
    const ApplicationRecord* record = enabled_ ? FindByKeyLocked(key) : nullptr;
    if (record == nullptr) {
        return false;
    }
    if (path != nullptr) {
        path->AssignText(record->path);
    }
    if (name != nullptr) {
        name->AssignText(record->name);
    }
    if (keyOut != nullptr) {
        keyOut->AssignText(record->key);
    }
    return true;
}

bool ApplicationRegistry::CheckApplicationPassword(const CText& key, const CText& password) const {
    std::lock_guard<std::mutex> guard(lock_);
    const ApplicationRecord* record = FindByKeyLocked(key);
    // The lengths are compared first, so memcmp reads past the end of neither text and "abc" does
    // not match "abcd".
    return record != nullptr && !record->password.IsEmpty() &&
           record->password.GetCharCount() == password.GetCharCount() &&
           std::memcmp(record->password.GetString(), password.GetString(),
                       password.GetCharCount()) == 0;
}

std::shared_ptr<ICustomTagPackages> ApplicationRegistry::GetApplicationCustomTags(
    const CText& key) const {
    std::lock_guard<std::mutex> guard(lock_);
    const ApplicationRecord* record = FindByKeyLocked(key);
    return record != nullptr ? record->customTags : nullptr;
}

std::shared_ptr<ICustomTagPackages> ApplicationRegistry::FindApplicationCustomTag(
    const CText& tagName, const CText& key) const {
    // The getter takes and releases the lock itself, so DefinesTag runs without it, and the shared
    // pointer keeps the packages alive if a reload swaps them meanwhile. Locking here as well
    // would lock a non-recursive mutex twice.
    std::shared_ptr<ICustomTagPackages> packages = GetApplicationCustomTags(key);
    return packages != nullptr && packages->DefinesTag(tagName) ? packages : nullptr;
}

std::shared_ptr<ICustomTagPackages> ApplicationRegistry::GetApplicationCustomTagsAt(
    uint32_t index) const {
    std::lock_guard<std::mutex> guard(lock_);
    // Count() locks separately, so a load may shorten the list between the two calls; the bounds
    // check then gives null.
    return index < records_.size() ? records_[index]->customTags : nullptr;
}

bool ApplicationRegistry::ReloadApplicationCustomTags(const CText& key) {
    std::lock_guard<std::mutex> guard(lock_);
    // The records are non-const objects; the cast only takes off the const that the shared finder
    // adds.
    auto* record = const_cast<ApplicationRecord*>(FindByKeyLocked(key));
    if (record == nullptr || record->customTags == nullptr || !loader_) {
        return false;
    }
    record->customTags = loader_(record->customTagsPath);
    return true;
}

// Common path of SetApplicationAttribute and RecordVariable, which differ in whether the attribute
// must already be there.
bool ApplicationRegistry::SetStanzaAttribute(const CText& key, const CText& name,
                                             const CText& value, bool mustExist) {
    std::lock_guard<std::mutex> guard(lock_);
    const ApplicationRecord* record = enabled_ ? FindByKeyLocked(key) : nullptr;
    if (record == nullptr || file_ == nullptr || name.IsEmpty()) {
        return false;
    }
    Stanza* stanza = file_->FindStanza(record->name.GetString());
    if (stanza == nullptr || (mustExist && !stanza->HasKey(name.GetString()))) {
        return false;
    }
    // WriteStanza is given only the stanza's name, so the new value has to be in the parsed stanza
    // first.
    stanza->GetAttributes().Set(name.GetString(), value.IsEmpty() ? "" : value.GetString());
    return file_->WriteStanza(record->name.GetString());
}

bool ApplicationRegistry::SetApplicationAttribute(const CText& key, const CText& name,
                                                  const CText& value) {
    return SetStanzaAttribute(key, name, value, true);
}

bool ApplicationRegistry::RecordVariable(const CText& name, const CText& key, const CText& value) {
    // Case is ignored, so "path" is refused like "Path". The list is constant, so the check needs
    // no lock.
    for (const char* defining : kDefiningAttributes) {
        if (!name.IsEmpty() && AsciiCompareNoCase(name.GetString(), defining) == 0) {
            return false;
        }
    }
    return SetStanzaAttribute(key, name, value, false);
}

uint32_t ApplicationRegistry::Count() const {
    std::lock_guard<std::mutex> guard(lock_);
    return static_cast<uint32_t>(records_.size());
}

bool ApplicationRegistry::IsLoaded() const {
    std::lock_guard<std::mutex> guard(lock_);
    return loaded_;
}

void ApplicationRegistry::SetEnabled(bool enabled) {
    std::lock_guard<std::mutex> guard(lock_);
    // Gates GetApplicationInfo and the attribute writes; the finders, the password check and the
    // package getters answer regardless.
    enabled_ = enabled;
}

bool ApplicationRegistry::IsEnabled() const {
    std::lock_guard<std::mutex> guard(lock_);
    return enabled_;
}

void ApplicationRegistry::SetCustomTagPackagesLoader(CustomTagPackagesLoader loader) {
    std::lock_guard<std::mutex> guard(lock_);
    // Takes effect with the next load or reload; packages already in the records stay.
    loader_ = std::move(loader);
}

CText ApplicationRegistry::GetObjectConfigFile() const {
    std::lock_guard<std::mutex> guard(lock_);
    return objectConfigFile_;
}
