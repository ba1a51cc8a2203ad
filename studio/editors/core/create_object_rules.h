#pragma once
// What the Create Object Instance editor shows of its action: which of its choices the object's
// handler supports, the scopes its scope box offers, the object label, and when the warning that
// outside applications cannot create the object is due.
//
// Thread-safe (no state).

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::editors {

// The capability flags of a handler not asked yet, or that could not be reached.
inline constexpr uint32_t kCapabilitiesUnknown = 0xFFFFFFFFu;
// The handler takes an initialization string.
inline constexpr uint32_t kCapabilityInitString = 0x10;
// The handler can attach to an existing object instead of creating one.
inline constexpr uint32_t kCapabilityConnectExisting = 0x20;

// The typing limit of the instance variable's scope and name.
inline constexpr int kInstanceTextLimit = 39;

struct CreateObjectControls {
    bool initString = true;
    bool instanceChoice = true;  // "Create new object" and "Get existing object"
    bool expiry = true;
    bool operator==(const CreateObjectControls&) const = default;
};
// The controls the capability flags enable; the expiry URL is always there.
CreateObjectControls EnabledControls(uint32_t capabilities);

// The scope box's entries in order: Request, User, Application, Cookie, Domain, System; in a
// class file Method and Instance right after Request.
std::vector<std::string> CreateObjectScopes(bool classFile);

// The object label: the stored object name for a valid identity, else the drag hint.
std::string ObjectLabel(bool validIdentity, const std::string& objectName);

// Whether loading the action warns that the object cannot be created from outside: only when
// the editor takes the action (another item, or the same item pointed at another object), not
// when it shows the action again after its other editor wrote it back; and only when the
// object's description was had and says so (its first flag clear).
bool WarnsNotCreatable(bool binding, bool described, uint8_t creatableFlag);

}  // namespace corvane::editors
