#pragma once
// The object chooser (dialog 103 "Select Object"): the COM classes registered on the machine, one
// row per class and type-library version, filtered by name, with what the registry and the type
// library say about the selection; and the registration of a server file the user picks.

#include <cstdint>
#include <string>
#include <vector>

#include "metaobj/handler.h"
#include "metaobj/wide_string.h"
#include "platform/com/com_interfaces.h"
#include "platform/win32/win_defs.h"

namespace comlink {

// Controls of dialog 103.
constexpr UINT kIddSelectObject = 103;
constexpr int kIdcObjectList = 1000;
constexpr int kIdcShowAll = 1001;
constexpr int kIdcAnimation = 1002;
constexpr int kIdcStatus = 1003;
constexpr int kIdcCount = 1004;
constexpr int kIdcFilter = 1005;
constexpr int kIdcIcon = 1006;
constexpr int kIdcTypeLibrary = 1007;
constexpr int kIdcProgId = 1008;
constexpr int kIdcProgIdLabel = 1009;
// The message the dialog posts itself to start the search once it shows.
constexpr UINT kStartSearchMessage = 3014;
constexpr UINT kAviSearching = 105;

// One row of the chooser: a class and one of its type-library versions.
struct ChooserEntry {
    CLSID clsid{};
    std::string identity;  // "COM://<class id without braces>"
    CWideString displayName;
    int32_t programmable = 0;
    uint32_t typeLibVersion = 0;  // major << 16 | minor; 0 when unknown
};

// The rows of one class (TreatAs / AutoTreatAs followed), appended unless the class they end up
// naming is already listed. The category flag marks the class programmable.
void AppendClassEntries(const CLSID& clsid, bool fromCategory, std::vector<ChooserEntry>& list);
// Every registered class (with programmableOnly, those with a "Programmable" key).
void AppendRegisteredClasses(bool programmableOnly, std::vector<ChooserEntry>& list);
// The classes of the "programmable" component category; the registry's programmable classes
// when the category names none.
void AppendProgrammableClasses(std::vector<ChooserEntry>& list);
// The row's text: the display name, with "(Version m.n)" for a major version above 1.
CWideString EntryLabel(const ChooserEntry& entry);

// The icons of a class: its "ToolboxBitmap32" image, else its "DefaultIcon" image (both "file,
// number", files Qt reads), else icon 1 of its in-process server module. Null when none; the
// caller destroys what it gets.
bool ExtractClassIcons(const CLSID& clsid, HICON* large, HICON* small);

// Runs the chooser; true when it ended with OK, the chosen objects (and, when the user agrees,
// those they reference) appended to the list.
bool RunObjectChooser(HWND parent, MetaObj::CAddObjectInfoList* list);

// Registers the server file the user picks: 1 when it registered and the identity's class is
// now known (also when the dialog gave no file name), 0 when it failed or the class is still
// unknown, -1 when the user cancelled.
int32_t BrowseForServer(HWND parent, const CWideString* identity);
// Registers one server module file by its DllRegisterServer. Executables are refused: only
// in-process servers exist here.
bool RegisterServerFile(const std::string& path);

}  // namespace comlink
