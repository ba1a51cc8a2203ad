#pragma once
// Object security: which native objects an application may create, per handler kind. The rules
// live in an ini-style file whose directory stanza "Objects" lists one rule stanza per handler key:
//
//     [Objects]
//     COM=
//
//     [COM]
//     Rule=Only
//     Object=Excel.Application;Word.Application
//
// The engine owns the rule list, reads it (its setting "objectConfigFile") and applies it; a
// handler asks the security hook before it creates an object.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/text.h"

class ConfigFile;

namespace MetaObj {

// What a handler hands to the security hook: its key and the object's name.
class CMetaObjectSecurityInfo {
public:
    CMetaObjectSecurityInfo() = default;
    CMetaObjectSecurityInfo(const char* handlerKey, const char* objectName);
    virtual ~CMetaObjectSecurityInfo();

    std::string m_handlerKey;
    std::string m_objectName;
};

// True allows the object.
using ObjectSecurityCallback = bool (*)(const CMetaObjectSecurityInfo* info);

// The process-wide security hook; null (the default) allows every object. Thread-safe.
void SetObjectSecurityHook(ObjectSecurityCallback hook);
ObjectSecurityCallback GetObjectSecurityHook();
// Asks the hook, when one is set, about an object; true without a hook.
bool IsObjectCreationAllowed(const char* handlerKey, const char* objectName);

// The rule words.
inline constexpr const char kRuleAll[] = "All";
inline constexpr const char kRuleNone[] = "None";
inline constexpr const char kRuleOnly[] = "Only";
inline constexpr const char kRuleExcept[] = "Except";

// The rules of one handler kind.
struct CObjectSecurityRecord {
    CText handlerKey;
    CText rule;  // one of the four rule words
    std::vector<CText> objectNames;
};

// The engine's rule list: null until the first rule is read.
using CObjectSecurityList = std::unique_ptr<std::vector<CObjectSecurityRecord>>;

// Clears the list, then reads the rules of an open (already read) configuration file whose
// directory stanza is "Objects". Problems are logged under "WARNING" (while logging is on) and
// leave a partial or empty list; loading never fails the caller.
void LoadObjectSecurity(CObjectSecurityList& list, const ConfigFile& file);
// Deletes every record; the list becomes null.
void ClearObjectSecurity(CObjectSecurityList& list);

}  // namespace MetaObj
