/*
 * Keeps the module's resources as constant tables and hands them to the resource layer under one
 * module handle. The strings are looked up by the numbers that comlink_resources.h names. The
 * chooser dialog is described by a row per control and a frame that points to those rows.
 * RegisterResources ties everything together and has to run before a text, the icon or the dialog
 * is asked for. The tables have static storage, so pointers to them hold for as long as the module
 * is loaded.
 */
#include "handlers/comlink/comlink_resources.h"

#include "handlers/comlink/com_object_chooser.h"
#include "platform/afx/animate_ctrl.h"
#include "platform/afx/dialog.h"
#include "platform/win32/edit_control.h"
#include "platform/win32/list_box_control.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"

namespace comlink {
namespace {

// Each number pairs with a constant in comlink_resources.h, so a renumbered entry has to change in
// both places. Entry 122 is a format that takes a text and two integers: "Foo", 1 and 2 give "Foo
// (Version 1.2)". Entry 200 is a file dialog filter, label and pattern in turn between bars,
// closed by a double bar. Entries 100 to 102 have to stay lower-case, because AccessorName
// compares them with a lower-cased prefix. Texts repeat (1005 and 1011 are both "Int"), so a text
// does not identify its number.
const corvane::res::StringEntry kStrings[] = {
    {2, "COM/DCOM Object Handler"},
    {3, "COM"},
    {4, "Meta object native object handler plugin for COM/DCOM."},
    {50, "COM Method call succeeded"},
    {100, "get"},
    {101, "set"},
    {102, "is"},
    {103, "This object is programmable."},
    {104,
     "This object is not registered as programmable and may not respond correctly, or at all."},
    {105, "Loading installed objects.  Please wait..."},
    {106, "The selection contains some objects that are programmable and some that are not."},
    {107, "All selected objects are programmable."},
    {108,
     "The selection contains objects that are not registered as programmable.  These objects "
     "may not respond correctly."},
    {109, "param"},
    {110,
     "The object(s) that you are about to add contain references to other objects.  Do you "
     "wish to add these objects as well?"},
    {111, "Add referenced objects"},
    {120, "Unknown Object"},
    {121, "No Type Library"},
    {122, "%s  (Version %d.%d)"},
    {123, "Program Identifier:"},
    {124, "Searching for objects installed on this system.  Please Wait..."},
    {200, "COM Servers (*.dll;*.ocx;*.exe)|*.dll;*.ocx;*.exe|All Files (*.*)|*.*||"},
    {201, "Select COM Server"},
    {500, "Class ID"},
    {501, "Type Library"},
    {502, "Prog ID"},
    {503, "Threading Model"},
    {504, "InprocServer32"},
    {505, "LocalServer32"},
    {506, "RemoteServerName"},
    {507, "Version"},
    {512, "Server Location"},
    {1000, "None"},
    {1001, "Bool"},
    {1002, "Char"},
    {1003, "Unsigned Char"},
    {1004, "Short"},
    {1005, "Int"},
    {1006, "LongInt"},
    {1007, "Unsigned LongInt"},
    {1008, "Unsigned Int"},
    {1009, "Unsigned Short"},
    {1010, "Unsigned Int"},
    {1011, "Int"},
    {1012, "HResult"},
    {1013, "SCode"},
    {1014, "Float"},
    {1015, "Double"},
    {1016, "FixedPoint"},
    {1017, "Text"},
    {1018, "Text"},
    {1019, "Text"},
    {1020, "Currency"},
    {1021, "Date"},
    {1022, "Any"},
    {1023, "Enumeration"},
    {1024, "Array of"},
    {1025, "Struct"},
    {2000, "Could not load type library"},
    {2002, "Illegal enum value"},
    {2003, "Parameter Validation Error"},
    {2004, "Value Conversion Error"},
    {2005, "Value out of range"},
    {3000, "COM Handler"},
};

// 32 x 32 PNG: a blue tile with a white plug.
const unsigned char kHandlerIcon[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x20, 0x08, 0x06, 0x00, 0x00, 0x00, 0x73, 0x7a, 0x7a,
    0xf4, 0x00, 0x00, 0x00, 0x41, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x60, 0x18, 0x05, 0x50,
    0xa0, 0x90, 0x70, 0xe0, 0x3f, 0x3d, 0xf1, 0xa8, 0x03, 0x86, 0x9e, 0x03, 0x90, 0x01, 0x25, 0x6a,
    0x46, 0x1d, 0x30, 0xea, 0x80, 0x51, 0x07, 0x90, 0xec, 0x00, 0x4a, 0xc1, 0xa8, 0x03, 0x46, 0x1d,
    0x30, 0xf4, 0x1d, 0x30, 0x5a, 0x1d, 0x8f, 0x3a, 0x60, 0xd4, 0x01, 0xa3, 0x0e, 0x18, 0x75, 0x00,
    0xdd, 0x1c, 0x30, 0x62, 0x01, 0x00, 0xc8, 0x44, 0xd1, 0x3c, 0x28, 0xa1, 0x60, 0xf6, 0x00, 0x00,
    0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// WS_VISIBLE is part of the base style because a child control created without it would stay
// hidden when the dialog appears.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// For the controls that take the keyboard; the static texts, the icon and the animation use plain
// kChild so that the Tab key passes over them.
constexpr DWORD kTab = kChild | WS_TABSTOP;

// Positions and sizes are in dialog units, as x, y, width, height. The list box starts at 23 and
// is 120 high, so it ends at 143, 4 units above the check box at 147. In a Windows dialog the row
// order is also the tab order: filter, list, check box, OK, Cancel. LBS_NOTIFY makes the list box
// report selection changes to the dialog, and LBS_EXTENDEDSEL permits several selected rows. The
// count label holds a %d, so its text is a format to fill in, not one to show as it stands.
const corvane::res::DialogItemTemplate kChooserItems[] = {
    {"EDIT", kIdcFilter, "", 7, 7, 180, 12, kTab | WS_BORDER | ES_AUTOHSCROLL, 0},
    {"LISTBOX", kIdcObjectList, "", 7, 23, 180, 120,
     kTab | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT, 0},
    {"BUTTON", kIdcShowAll, "Show All Objects", 7, 147, 100, 10, kTab | BS_AUTOCHECKBOX, 0},
    {"STATIC", kIdcCount, "Objects Found: %d", 110, 147, 77, 10, kChild | SS_LEFT, 0},
    {"STATIC", kIdcIcon, "", 195, 23, 20, 20, kChild | SS_ICON, 0},
    {"STATIC", kIdcStatus, "", 220, 23, 110, 40, kChild | SS_LEFT, 0},
    {"STATIC", kIdcTypeLibrary, "", 195, 68, 135, 20, kChild | SS_LEFT, 0},
    {"STATIC", kIdcProgIdLabel, "", 195, 92, 135, 10, kChild | SS_LEFT, 0},
    {"STATIC", kIdcProgId, "", 195, 104, 135, 10, kChild | SS_LEFT, 0},
    {ANIMATE_CLASS, kIdcAnimation, "", 195, 118, 40, 25, kChild | ACS_TRANSPARENT, 0},
    {"BUTTON", IDOK, "OK", 226, 145, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", IDCANCEL, "Cancel", 280, 145, 50, 14, kTab, 0},
};
// The size leaves a margin of 7 units around the controls: Cancel ends at 280 + 50 = 330 of 337
// across and at 145 + 14 = 159 of 166 down. Moving a control outwards means enlarging the frame
// with it.
const corvane::res::DialogTemplate kChooser = {0,
                                               0,
                                               337,
                                               166,
                                               WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                               0,
                                               "Select Object",
                                               nullptr,
                                               0,
                                               kChooserItems};

// The searching clip: any bytes that are no picture strip play the layer's drawn stand-in.
const unsigned char kSearchingClip[] = {'c', 'o', 'm', 'l', 'i', 'n', 'k'};

}  // namespace

// Passing the module handle with each table keeps these numbers apart from equal numbers that
// another module registers.
void RegisterResources(HINSTANCE module) {
    // The chooser has a control of the animation class, and a window class must be registered
    // before a dialog that uses it is created.
    corvane::afx::RegisterAnimateClass();
    corvane::res::RegisterStrings(kStrings, module);
    corvane::res::RegisterDialog(kIddSelectObject, &kChooser, module);
    // The clip is raw data, found by the type name "AVI" together with its number, so a lookup has
    // to give both.
    corvane::res::RegisterData("AVI", kAviSearching, kSearchingClip, module);
    corvane::res::RegisterImage(corvane::res::ImageKind::kIcon, kIdiHandler, kHandlerIcon, module);
}

}  // namespace comlink
