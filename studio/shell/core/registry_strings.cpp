/*
 * Hands a table of registry key paths to the program's string table; the registry routines look
 * paths up there by id, so registration must come first.
 */
#include "studio/shell/core/registry_strings.h"

#include "platform/core/resources.h"

namespace {

const corvane::res::StringEntry kRegistryStrings[] = {
    {IDS_REG_CONFIGURATION_KEY, "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\Configuration"},
    {IDS_REG_CONFIGURATION_KEY_ALT, "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\Configuration"},
    {IDS_REG_SITES_KEY, "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\Sites"},
};

}  // namespace

void RegisterRegistryStrings() {
    corvane::res::RegisterStrings(kRegistryStrings);
}
