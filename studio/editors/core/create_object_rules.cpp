/*
 * Derives what the Create Object Instance editor shows, through independent functions that work on
 * their arguments alone.
 */
#include "studio/editors/core/create_object_rules.h"

namespace corvane::editors {

CreateObjectControls EnabledControls(uint32_t capabilities) {
    // The controls start enabled, so expiry, which no flag governs, stays true.
    // kCapabilitiesUnknown has every bit set and therefore enables both flagged controls.
    CreateObjectControls controls;
    controls.initString = (capabilities & kCapabilityInitString) != 0;
    controls.instanceChoice = (capabilities & kCapabilityConnectExisting) != 0;
    return controls;
}

std::vector<std::string> CreateObjectScopes(bool classFile) {
    std::vector<std::string> scopes = {"Request", "User",   "Application",
                                       "Cookie",  "Domain", "System"};
    if (classFile)
        scopes.insert(scopes.begin() + 1, {"Method", "Instance"});
    return scopes;
}

std::string ObjectLabel(bool validIdentity, const std::string& objectName) {
    return validIdentity ? objectName : "  --- Drag an object from the workspace ---";
}

bool WarnsNotCreatable(bool binding, bool described, uint8_t creatableFlag) {
    return binding && described && creatableFlag == 0;
}

}  // namespace corvane::editors
