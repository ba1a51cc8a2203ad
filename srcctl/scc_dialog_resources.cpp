// The dialog templates of the module's own dialogs (sizes in dialog units).

#include <array>
#include <iterator>

#include "platform/win32/list_box_control.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"
#include "srcctl/scc_dialog_classes.h"

namespace srcctl {
namespace {

using corvane::res::DialogItemTemplate;
using corvane::res::DialogTemplate;

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kTab = kChild | WS_TABSTOP;
// CCheckListBox needs an owner-drawn list that keeps its strings, and the drawing code fetches
// each row's whole text from it. LBS_EXTENDEDSEL allows several selected rows, as Select All
// requires, and LBS_NOTIFY sends selection changes to the dialog. Without LBS_SORT the rows stay
// in the order they are added.
constexpr DWORD kFileListStyle = kTab | WS_BORDER | WS_VSCROLL | LBS_OWNERDRAWFIXED |
                                 LBS_HASSTRINGS | LBS_EXTENDEDSEL | LBS_NOTIFY |
                                 LBS_NOINTEGRALHEIGHT;
// Without ES_WANTRETURN the Enter key in this multi-line edit presses the default button, OK,
// instead of starting a new line.
constexpr DWORD kCommentStyle = kTab | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL;
constexpr const char* kFont = "MS Sans Serif";
constexpr UINT kStatic = static_cast<UINT>(IDC_STATIC);

// Every file-list dialog starts with these: the list and the buttons at the top right, with
// "&Advanced..." hidden until the provider offers options for the command.
constexpr DialogItemTemplate kFileListItems[] = {
    {"STATIC", kStatic, "&Files", 7, 7, 60, 8, kChild | SS_LEFT, 0},
    {"LISTBOX", kFileList, "", 7, 17, 226, 103, kFileListStyle, 0},
    {"BUTTON", IDOK, "OK", 242, 7, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", IDCANCEL, "Cancel", 242, 24, 50, 14, kTab | BS_PUSHBUTTON, 0},
    {"BUTTON", kSelectAllButton, "Select A&ll", 242, 48, 50, 14, kTab | BS_PUSHBUTTON, 0},
    {"BUTTON", kAdvancedButton, "&Advanced...", 242, 65, 50, 14,
     WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 0},
};
constexpr size_t kFileListCount = std::size(kFileListItems);

// Joins the shared controls and a dialog's own ones at compile time, the shared ones first. The
// order matters: it sets the tab order, and a label's mnemonic moves the focus to the control
// after it, so a label must stay directly before its list or edit. With two own controls the
// result holds 6 + 2 = 8 entries, the own ones at indexes 6 and 7.
template <size_t N>
constexpr std::array<DialogItemTemplate, kFileListCount + N> WithFileList(
    const std::array<DialogItemTemplate, N>& own) {
    std::array<DialogItemTemplate, kFileListCount + N> all{};
    for (size_t i = 0; i < kFileListCount; ++i) {
        all[i] = kFileListItems[i];
    }
    for (size_t i = 0; i < N; ++i) {
        all[kFileListCount + i] = own[i];
    }
    return all;
}

// Shared by Check In and Add. The list ends at 17 + 103 = 120, so this row starts at 124, and the
// comment label and edit follow at 138 and 148.
constexpr DialogItemTemplate kKeepCheckedOut = {
    "BUTTON", kKeepCheckedOutBox, "&Keep checked out", 7, 124, 100, 10, kTab | BS_AUTOCHECKBOX, 0};
constexpr DialogItemTemplate kCommentLabel = {"STATIC", kStatic, "&Comment",       7, 138,
                                              60,       8,       kChild | SS_LEFT, 0};
constexpr DialogItemTemplate kComment = {"EDIT", kCommentEdit,  "", 7, 148, 226,
                                         25,     kCommentStyle, 0};

// With no check box in between, the label and edit sit 14 units higher than in Check In.
constexpr auto kCheckOutItems = WithFileList(std::array<DialogItemTemplate, 2>{{
    {"STATIC", kStatic, "&Comment", 7, 124, 60, 8, kChild | SS_LEFT, 0},
    {"EDIT", kCommentEdit, "", 7, 134, 226, 25, kCommentStyle, 0},
}});
constexpr auto kCheckInItems = WithFileList(std::array<DialogItemTemplate, 4>{{
    {"BUTTON", kDifferencesButton, "&Differences...", 242, 82, 50, 14, kTab | BS_PUSHBUTTON, 0},
    kKeepCheckedOut,
    kCommentLabel,
    kComment,
}});
constexpr auto kAddItems =
    WithFileList(std::array<DialogItemTemplate, 3>{{kKeepCheckedOut, kCommentLabel, kComment}});

// LBS_SORT makes a row's index independent of the record's place in the caller's vector, so the
// dialog ties rows to records through the item data.
const DialogItemTemplate kProviderItems[] = {
    {"STATIC", kStatic,
     "The following Source Code Control Providers are installed on this system.  Please select "
     "the one you wish to use.",
     7, 7, 222, 18, kChild | SS_LEFT, 0},
    {"LISTBOX", kProviderList, "", 7, 28, 222, 59,
     kTab | WS_BORDER | WS_VSCROLL | LBS_SORT | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 0},
    {"BUTTON", IDOK, "OK", 236, 28, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", IDCANCEL, "Cancel", 236, 45, 50, 14, kTab | BS_PUSHBUTTON, 0},
};

// The height follows the lowest control: the comment edit ends at 134 + 25 = 159 of 161 units.
const DialogTemplate kCheckOut = {
    0, 0, 299, 161, kDialogStyle, 0, "Check Out File(s)", kFont, 8, kCheckOutItems};
const DialogTemplate kCheckIn = {0,     0, 299,          175, kDialogStyle, 0, "Check In File(s)",
                                 kFont, 8, kCheckInItems};
const DialogTemplate kUndoCheckOut = {
    0, 0, 299, 127, kDialogStyle, 0, "Undo Check Out", kFont, 8, kFileListItems};
const DialogTemplate kGetLatest = {
    0, 0, 299, 127, kDialogStyle, 0, "Get Latest Version", kFont, 8, kFileListItems};
const DialogTemplate kProvider = {
    0,     0, 293,           94, kDialogStyle, 0, "Select Source Code Control Provider",
    kFont, 8, kProviderItems};
const DialogTemplate kAdd = {0,     0, 299,      175, kDialogStyle, 0, "Add to Source Control",
                             kFont, 8, kAddItems};

}  // namespace

// The templates are registered by address and have static storage, so the addresses hold for as
// long as the module is loaded. Each id must be the one that the matching dialog's constructor
// passes to its base.
void RegisterDialogTemplates(HINSTANCE module) {
    corvane::res::RegisterDialog(kCheckOutTemplate, &kCheckOut, module);
    corvane::res::RegisterDialog(kCheckInTemplate, &kCheckIn, module);
    corvane::res::RegisterDialog(kUndoCheckOutTemplate, &kUndoCheckOut, module);
    corvane::res::RegisterDialog(kGetLatestTemplate, &kGetLatest, module);
    corvane::res::RegisterDialog(kProviderTemplate, &kProvider, module);
    corvane::res::RegisterDialog(kAddTemplate, &kAdd, module);
}

}  // namespace srcctl
