/*
 * Keeps the process-wide hook that decides whether a named object may be created, and reads object
 * rules per handler from a configuration file into a list. The two halves share no state here: the
 * question goes straight to the hook, and the list is filled for its owner. Reading takes the keys
 * of a directory stanza and turns the stanza named by each into one record.
 */
#include "metaobj/security.h"

#include <atomic>
#include <cstring>
#include <new>
#include <string>

#include "foundation/config_file.h"
#include "foundation/log.h"

namespace MetaObj {

CMetaObjectSecurityInfo::CMetaObjectSecurityInfo(const char* handlerKey, const char* objectName)
    : m_handlerKey(handlerKey ? handlerKey : ""), m_objectName(objectName ? objectName : "") {}

CMetaObjectSecurityInfo::~CMetaObjectSecurityInfo() = default;

namespace {

// Atomic, so one thread can replace the hook while another is asking it.
std::atomic<ObjectSecurityCallback> g_securityHook{nullptr};

constexpr const char kObjectsStanza[] = "Objects";

void Warn(const std::string& message) {
    if (!IsLogEnabled()) {
        return;
    }
    LogTimestamp();
    LogMessage("WARNING", "%s", message.c_str());
}

// The rule word as stored: one of the four, anything else is "None".
const char* CanonicalRule(const char* value) {
    // The comparison is exact, so "only" in lower case is stored as "None".
    for (const char* word : {kRuleAll, kRuleNone, kRuleOnly, kRuleExcept}) {
        if (value != nullptr && strcmp(value, word) == 0) {
            return word;
        }
    }
    return kRuleNone;
}

void AppendObjectNames(std::vector<CText>& names, const char* value) {
    if (value == nullptr) {
        return;
    }
    const char* piece = value;
    // Empty pieces are dropped: "A;;B;" yields A and B.
    for (;;) {
        const char* end = strchr(piece, ';');
        size_t length = end != nullptr ? static_cast<size_t>(end - piece) : strlen(piece);
        if (length > 0) {
            CText name;
            name.AssignBytes(piece, static_cast<uint32_t>(length));
            names.push_back(name);
        }
        if (end == nullptr) {
            break;
        }
        piece = end + 1;
    }
}

}  // namespace

void SetObjectSecurityHook(ObjectSecurityCallback hook) {
    g_securityHook.store(hook);
}

ObjectSecurityCallback GetObjectSecurityHook() {
    return g_securityHook.load();
}

bool IsObjectCreationAllowed(const char* handlerKey, const char* objectName) {
    // Read once into a local, because a second load could return null if the hook is cleared
    // between the test and the call.
    ObjectSecurityCallback hook = GetObjectSecurityHook();
    if (hook == nullptr) {
        return true;
    }
    // Lives only for the call, so a hook must not keep the pointer.
    CMetaObjectSecurityInfo info(handlerKey, objectName);
    return hook(&info);
}

void ClearObjectSecurity(CObjectSecurityList& list) {
    list.reset();
}

void LoadObjectSecurity(CObjectSecurityList& list, const ConfigFile& file) {
    ClearObjectSecurity(list);
    const Stanza* directory = file.FindStanza(kObjectsStanza);
    if (directory == nullptr) {
        Warn("Could not read Objects from file");
        return;
    }
    const AttributeList& keys = directory->GetAttributes();
    for (int32_t i = 0; i < keys.Count(); ++i) {
        const char* key = keys.GetAt(i)->GetName();
        if (key == nullptr) {
            continue;
        }
        const Stanza* stanza = file.FindStanza(key);
        if (stanza == nullptr) {
            Warn(std::string("Incorrect format for ") + key +
                 ". Object Security information could not be loaded.");
            // One missing stanza ends the whole reading, but records already added stay in the
            // list.
            return;
        }
        // Created with the first record, so a null list means that no rule was read.
        if (!list) {
            list.reset(new (std::nothrow) std::vector<CObjectSecurityRecord>);
            if (!list) {
                Warn("Could not allocate memory to load Object Security information.");
                return;
            }
        }
        CObjectSecurityRecord record;
        record.handlerKey = stanza->GetName();
        record.rule = CanonicalRule(stanza->GetValuePointer("Rule"));
        int32_t objectKeys = stanza->CountKey("Object");
        // Values are numbered from 1, unlike the keys above. Several Object entries add up in one
        // record.
        for (int32_t n = 1; n <= objectKeys; ++n) {
            AppendObjectNames(record.objectNames, stanza->GetNthValue("Object", n));
        }
        list->push_back(std::move(record));
    }
}

}  // namespace MetaObj
