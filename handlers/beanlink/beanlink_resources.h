#pragma once
// beanlink's string table, icon and bean list dialog, registered under the module's own handle.

#include <string>

#include "platform/win32/win_defs.h"

namespace beanlink {

// String resource numbers.
constexpr UINT kIdsDisplayName = 2;
constexpr UINT kIdsShortName = 3;
constexpr UINT kIdsDescription = 4;
constexpr UINT kIdsGet = 100;
constexpr UINT kIdsSet = 101;
constexpr UINT kIdsArchiveFilter = 102;
constexpr UINT kIdsArchiveTitle = 103;
constexpr UINT kIdsIndex = 104;
constexpr UINT kIdsIs = 105;
constexpr UINT kIdsParam = 106;
constexpr UINT kIdsNoSupportArchive = 200;
constexpr UINT kIdsNoSupportArchiveCaption = 201;
constexpr UINT kIdsAddToBeanPaths = 202;
constexpr UINT kIdsAddToBeanPathsCaption = 203;
constexpr UINT kIdsAttributeMethods = 301;
constexpr UINT kIdsRegularMethods = 302;
constexpr UINT kIdsInClassPath = 303;
constexpr UINT kIdsSettingsKey = 3000;

// The icon, and the bean list dialog with its controls.
constexpr UINT kIdiHandler = 102;
constexpr UINT kIddSelectBeans = 103;
constexpr UINT kIdcBeanList = 1000;
constexpr UINT kIdcBeanCount = 1004;
constexpr UINT kIdcSelectAll = 3;
constexpr UINT kIdcDeselectAll = 4;
constexpr UINT kIdcBeanText = 1005;
constexpr UINT kIdcBeanIcon = 1006;

// The module's handle (its load address).
HINSTANCE ThisModule();
// Registers the tables for the module (again: the same tables).
void RegisterResources(HINSTANCE module);
// Registers them once per module lifetime.
void EnsureResources();
// A string of the module's table; "" when it has none.
std::string LoadModuleText(UINT id);

}  // namespace beanlink
