/*
 * Reads the user's table settings from the registry and the application profile and turns a page
 * format into the opening table tag of a generated page. The option check and the loading are
 * separate steps: LoadPageFormat does not ask whether the option is on, so a caller that honours
 * it must call IsSaveTableSettingsOn first. WriteTableTag works only on the format it is given.
 */
#include "studio/builders/core/page_format.h"

#include "platform/registry/registry.h"
#include "studio/builders/core/builder_strings.h"
#include "studio/shell/core/application_profile.h"
#include "studio/shell/core/registry_strings.h"

namespace corvane::builders {
namespace {

// Attribute values that stand for "leave it out"; compared exactly.
bool IsSet(const CString& value) {
    return !value.IsEmpty() && value != "default";
}

}  // namespace

BOOL IsSaveTableSettingsOn() {
    CString path;
    path.LoadString(IDS_REG_CONFIGURATION_KEY);
    // Without the configuration key's text the path would start with a backslash and name no key
    // of the user's, so the option counts as off.
    if (path.IsEmpty())
        return FALSE;
    path += '\\';
    path += LoadBuilderString(IDS_GENERAL_OPTIONS_KEY);
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return FALSE;
    DWORD value = 1;
    // The size passed in limits the read to the four bytes of value; a longer entry makes the
    // query fail and so leaves the option on.
    DWORD size = sizeof value;
    DWORD type = REG_NONE;
    const CString name = LoadBuilderString(IDS_SAVE_TABLE_SETTINGS);
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
        ERROR_SUCCESS)
        value = 1;  // a missing or unreadable value leaves the option on
    RegCloseKey(key);
    return value == 1;
}

void LoadPageFormat(CPageFormat& format, UINT sectionId) {
    // A fresh object supplies the defaults, so whatever the five fields held before is overwritten
    // on both paths and never serves as a fallback.
    const CPageFormat defaults;
    if (!HasApplicationProfile()) {
        format.m_strBorderWidth = defaults.m_strBorderWidth;
        format.m_strBorderColor = defaults.m_strBorderColor;
        format.m_strBackgroundColor = defaults.m_strBackgroundColor;
        format.m_strCellSpacing = defaults.m_strCellSpacing;
        format.m_strCellPadding = defaults.m_strCellPadding;
        return;
    }
    const CString section = LoadBuilderString(sectionId);
    auto read = [&](UINT entryId, const CString& fallback) {
        return GetApplicationProfileString(section, LoadBuilderString(entryId), fallback);
    };
    format.m_strBorderWidth = read(IDS_FORMAT_BORDER_WIDTH, defaults.m_strBorderWidth);
    format.m_strBorderColor = read(IDS_FORMAT_BORDER_COLOR, defaults.m_strBorderColor);
    format.m_strBackgroundColor = read(IDS_FORMAT_BACKGROUND_COLOR, defaults.m_strBackgroundColor);
    format.m_strCellSpacing = read(IDS_FORMAT_CELL_SPACING, defaults.m_strCellSpacing);
    format.m_strCellPadding = read(IDS_FORMAT_CELL_PADDING, defaults.m_strCellPadding);
}

void WriteTableTag(const CPageFormat& format, CString& out) {
    out += "<table";
    // The border is the one attribute that is always written. For example, width "none", spacing
    // "default", padding "4" and empty colours give border=0 and cellpadding=4 and nothing else.
    CString border = format.m_strBorderWidth;
    if (border.IsEmpty() || border == "none")
        border = "0";
    out.AppendFormat(" border=%s", static_cast<LPCSTR>(border));
    if (IsSet(format.m_strCellSpacing))
        out.AppendFormat(" cellspacing=%s", static_cast<LPCSTR>(format.m_strCellSpacing));
    if (IsSet(format.m_strCellPadding))
        out.AppendFormat(" cellpadding=%s", static_cast<LPCSTR>(format.m_strCellPadding));
    if (IsSet(format.m_strBackgroundColor))
        out.AppendFormat(" bgcolor=\"%s\"", static_cast<LPCSTR>(format.m_strBackgroundColor));
    if (IsSet(format.m_strBorderColor))
        out.AppendFormat(" bordercolor=\"%s\"", static_cast<LPCSTR>(format.m_strBorderColor));
    out += ">\r\n";
}

}  // namespace corvane::builders
