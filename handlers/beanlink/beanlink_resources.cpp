/*
 * Keeps the module's texts, icon and bean list dialog as constant tables and enters them in the
 * program's resource registry under the module's load address. LoadModuleText runs EnsureResources
 * first, so a text can be asked for without any set-up call. Registration and lookup both take
 * their handle from ThisModule; a table registered under another handle would not be found there.
 */
#include "handlers/beanlink/beanlink_resources.h"

#include <dlfcn.h>

#include "platform/afx/dialog.h"
#include "platform/win32/edit_control.h"
#include "platform/win32/list_box_control.h"
#include "platform/win32/message_box.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"

namespace beanlink {
namespace {

// The numbers are written out here and must agree with the kIds constants of the header. In 102
// each "|" parts a label from its pattern and "||" ends the list; 303 is a format that takes one
// string.
const corvane::res::StringEntry kStrings[] = {
    {2, "Java Bean Object Handler"},
    {3, "JAVABEAN"},
    {4, "Meta object native object handler plugin for Java Beans."},
    {100, "get"},
    {101, "set"},
    {102, "Java Archives (*.jar)|*.jar|All Files (*.*)|*.*||"},
    {103, "Select Java Bean(s)"},
    {104, "index"},
    {105, "is"},
    {106, "param"},
    {200,
     "The Java Virtual Machine was unable to load the file \"BeanHandler.jar\". This file is "
     "required to use JavaBeans with Corvane 5.5. Please ensure that the full path name to this "
     "file is included in your CLASSPATH environment variable."},
    {201, "JavaBean Handler Error"},
    {202, "Add the path to this Java Archive to the beanpaths.ini file?"},
    {203, "CLASSPATH Settings"},
    {301, "Attribute Methods"},
    {302, "Regular Methods"},
    {303, "%s in CLASSPATH environment"},
    {3000, "Bean Handler"},
};

// 32 x 32 PNG: a brown bean on a pale tile.
const unsigned char kHandlerIcon[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x20, 0x08, 0x06, 0x00, 0x00, 0x00, 0x73,
    0x7a, 0x7a, 0xf4, 0x00, 0x00, 0x00, 0x6a, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x60,
    0x18, 0x05, 0xa3, 0x00, 0x0d, 0x3c, 0x3b, 0x51, 0xf1, 0x9f, 0x14, 0x5c, 0xe1, 0xa1, 0x40,
    0x92, 0x7a, 0xaa, 0x38, 0x00, 0x64, 0x29, 0x2e, 0x4c, 0x73, 0x07, 0xe0, 0xb3, 0x9c, 0x18,
    0x47, 0x50, 0xe4, 0x00, 0x62, 0x2c, 0x27, 0xe4, 0x88, 0xa1, 0xeb, 0x00, 0x52, 0x2c, 0xc7,
    0xe7, 0x88, 0xa1, 0xe9, 0x00, 0x72, 0x2c, 0xc7, 0xe5, 0x88, 0x51, 0x07, 0x8c, 0x3a, 0x80,
    0x64, 0x07, 0x50, 0x62, 0x39, 0x36, 0x47, 0x8c, 0x46, 0xc1, 0xa8, 0x03, 0x86, 0xa6, 0x03,
    0x46, 0x2b, 0xa3, 0xd1, 0x06, 0xc9, 0xa0, 0x69, 0x13, 0xd2, 0xa5, 0x55, 0x4c, 0x2a, 0x00,
    0x59, 0x3a, 0xda, 0x9b, 0x1a, 0xd2, 0x00, 0x00, 0x8f, 0x65, 0x9c, 0x7b, 0x75, 0x07, 0x02,
    0x44, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// Controls the Tab key stops at; the labels and the icon use plain kChild and are passed over.
constexpr DWORD kTab = kChild | WS_TABSTOP;

// Positions are dialog units: the buttons end at 220 + 60 = 280, which leaves a margin of 7 in the
// width of 287. LBS_EXTENDEDSEL lets several beans be picked with Shift and Ctrl, and
// LBS_NOINTEGRALHEIGHT keeps the list at its full height instead of trimming it to whole rows. The
// count's text is a format whose %d has to be filled in.
const corvane::res::DialogItemTemplate kSelectBeansItems[] = {
    {"STATIC", kIdcBeanIcon, "", 7, 7, 20, 20, kChild | SS_ICON, 0},
    {"STATIC", kIdcBeanText, "The following JavaBeans were found in the selected archive(s).", 32,
     7, 180, 20, kChild | SS_LEFT, 0},
    {"LISTBOX", kIdcBeanList, "", 7, 30, 205, 120,
     kTab | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT, 0},
    {"STATIC", kIdcBeanCount, "Beans Found: %d", 7, 154, 100, 10, kChild | SS_LEFT, 0},
    {"BUTTON", IDOK, "Add", 220, 30, 60, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", IDCANCEL, "Cancel", 220, 48, 60, 14, kTab, 0},
    {"BUTTON", kIdcSelectAll, "Select All", 220, 72, 60, 14, kTab, 0},
    {"BUTTON", kIdcDeselectAll, "Deselect All", 220, 90, 60, 14, kTab, 0},
};
const corvane::res::DialogTemplate kSelectBeans = {
    0,
    0,
    287,
    170,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    0,
    "Select Bean(s)",
    nullptr,
    0,
    kSelectBeansItems};

}  // namespace

// Looks up the loaded object that contains this very function, so the answer does not depend on
// the module's file name or folder. Null when the lookup fails.
HINSTANCE ThisModule() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ThisModule), &info) == 0) {
        return nullptr;
    }
    return static_cast<HINSTANCE>(info.dli_fbase);
}

void RegisterResources(HINSTANCE module) {
    corvane::res::RegisterStrings(kStrings, module);
    corvane::res::RegisterDialog(kIddSelectBeans, &kSelectBeans, module);
    corvane::res::RegisterImage(corvane::res::ImageKind::kIcon, kIdiHandler, kHandlerIcon, module);
}

void EnsureResources() {
    // A local static is initialised once even when several threads arrive together; the later ones
    // wait until the tables are registered.
    static const bool registered = [] {
        RegisterResources(ThisModule());
        return true;
    }();
    (void)registered;
}

std::string LoadModuleText(UINT id) {
    EnsureResources();
    char buffer[1024];
    // The length excludes the terminating zero and is at most 1023, longer texts being cut; 0
    // means no such string and gives "".
    const int length = LoadString(ThisModule(), id, buffer, sizeof buffer);
    return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

}  // namespace beanlink
