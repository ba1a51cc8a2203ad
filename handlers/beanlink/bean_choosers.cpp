/*
 * Runs the two modal dialogs that pick beans: the first collects archive paths, the second lists
 * the beans of those archives and turns the selected ones into add-object records. The archive
 * list is filled by the first dialog and read by the second through pointers their constructors
 * receive, so the caller's vector must outlive both. The starting folder of the archive dialog
 * comes from the registry, where each successful pick stores its folder for the next run. In the
 * bean dialog every list item carries an index into the row vector, and selection, button state
 * and the final result all go through that index. Listed beans enter the shared registry while the
 * list is filled, and confirming marks the chosen ones and then drops the rest.
 */
#include "handlers/beanlink/bean_choosers.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "handlers/beanlink/bean_handler_info.h"
#include "handlers/beanlink/bean_registry.h"
#include "handlers/beanlink/beanlink_module.h"
#include "handlers/beanlink/beanlink_resources.h"
#include "platform/afx/common_dialogs.h"
#include "platform/registry/registry.h"
#include "platform/win32/list_box_control.h"
#include "platform/win32/message_box.h"
#include "platform/win32/messages.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"

namespace beanlink {
namespace {

constexpr WPARAM kSysClose = 0xF060;
constexpr size_t kFileBufferSize = 4096;
// Another program holding an archive open does not stop the pick (the layer has no name for it).
constexpr DWORD kShareAware = 0x00004000;

// Empty when there is no environment or it has no settings key. Callers must take that as "no
// settings" and skip the registry.
std::string SettingsKeyPath() {
    MetaObj::CMetaObjectEnvironment* environment = Environment();
    if (environment == nullptr || environment->m_settingsKey.IsEmpty()) {
        return "";
    }
    const char* base = environment->m_settingsKey.GetNarrow();
    return std::string(base != nullptr ? base : "") + "\\" + LoadModuleText(kIdsSettingsKey);
}

// An empty path is no folder. `stat` follows symbolic links, so a link to a folder counts as one.
bool IsFolder(const std::string& path) {
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Best effort: without a settings path or when the key cannot be created, the folder is not
// remembered and the caller is not told.
void StoreLastDir(const std::string& folder) {
    const std::string keyPath = SettingsKeyPath();
    if (keyPath.empty()) {
        return;
    }
    HKEY key = nullptr;
    if (RegCreateKeyA(HKEY_CURRENT_USER, keyPath.c_str(), &key) != ERROR_SUCCESS) {
        return;
    }
    // The size of a REG_SZ value includes the terminating zero, hence the + 1.
    RegSetValueExA(key, "LastDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   static_cast<DWORD>(folder.size() + 1));
    RegCloseKey(key);
}

// Cuts at the last slash: "/opt/beans/a.jar" gives "/opt/beans". A path without a slash comes back
// whole.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(0, slash);
}

}  // namespace

// Tries three sources in order: the stored `LastDir`, the first CLASSPATH entry that is an
// existing folder, then the current directory. The result is never empty.
std::string InitialArchiveFolder() {
    const std::string keyPath = SettingsKeyPath();
    HKEY key = nullptr;
    if (!keyPath.empty() &&
        RegOpenKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        char value[1024] = {};
        // One byte is held back so that the zeroed buffer stays terminated even if the stored text
        // lacks its own zero.
        DWORD size = sizeof value - 1;
        DWORD type = 0;
        const LONG read = RegQueryValueExA(key, "LastDir", nullptr, &type,
                                           reinterpret_cast<LPBYTE>(value), &size);
        RegCloseKey(key);
        // A failed read, another value type or an empty text falls through to CLASSPATH.
        if (read == ERROR_SUCCESS && type == REG_SZ && value[0] != '\0') {
            return value;
        }
    }
    const char* classPath = std::getenv("CLASSPATH");
    if (classPath != nullptr) {
        std::string list = classPath;
        // Brings both separators to one form before splitting. With "/a/x.jar:/opt/beans" the list
        // becomes "/a/x.jar;/opt/beans"; the archive is passed over because it is not a folder,
        // and "/opt/beans" is returned if it exists.
        std::replace(list.begin(), list.end(), ':', ';');
        size_t position = 0;
        for (std::string token = NextPathToken(list, position); !token.empty();
             token = NextPathToken(list, position)) {
            if (IsFolder(token)) {
                return token;
            }
        }
    }
    return ".";
}

// Returns a heap record that the caller must delete or hand on, or null when memory runs out. The
// icon handles are stored as given, so one pair is shared by all records made from the same
// dialog.
MetaObj::CAddObjectInfo* NewBeanObjectInfo(const std::string& className,
                                           const std::string& identity, HICON largeIcon,
                                           HICON smallIcon) {
    auto* info = new (std::nothrow) MetaObj::CAddObjectInfo;
    if (info == nullptr) {
        return nullptr;
    }
    const std::string shortName = kHandlerKey;
    const std::string group = BeanGroupName(className);
    CObjectIdentity groupIdentity(shortName.c_str(), group.c_str());
    // Set before `GetFullText` is read below, so that the attribute is part of the group identity
    // text.
    groupIdentity.SetAttribute("Group", "True");
    info->SetHandlerName(shortName.c_str());
    info->SetGroupName(group.c_str());
    info->SetGroupIdentity(groupIdentity.GetFullText().c_str());
    info->SetIdentity(identity.c_str());
    std::string label;
    DisplayName(className.c_str(), identity.c_str(), &label, kDisplayShort);
    info->SetObjectName(label.c_str());
    info->m_largeIcon = largeIcon;
    info->m_smallIcon = smallIcon;
    return info;
}

// ---- The archive dialog ----

CSelectBeanArchiveDlg::CSelectBeanArchiveDlg(std::vector<std::string>* archives,
                                             bool singleSelection)
    : m_archives(archives), m_single(singleSelection) {}

// IDCANCEL leaves the archive list empty, because it is cleared before the dialog opens; only a
// null list is left alone. On IDOK it holds full paths.
int CSelectBeanArchiveDlg::DoModal(HWND parent) {
    if (m_archives == nullptr) {
        return IDCANCEL;
    }
    m_archives->clear();
    std::string filter = LoadModuleText(kIdsArchiveFilter);
    // The dialog wants a filter of zero-terminated strings closed by an empty one, which is
    // awkward to keep in a text resource. A text such as "Archives|*.jar|" becomes two terminated
    // strings, and the terminator of `c_str` supplies the closing empty one.
    std::replace(filter.begin(), filter.end(), '|', '\0');
    const std::string title = LoadModuleText(kIdsArchiveTitle);
    const std::string folder = InitialArchiveFolder();
    // Zero-filled for two reasons: an empty first byte means no preset file name, and the parsing
    // below relies on zeros after the last name.
    std::vector<char> file(kFileBufferSize, '\0');
    OPENFILENAME dialog{};
    dialog.hwndOwner = parent;
    dialog.hInstance = ThisModule();
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrTitle = title.c_str();
    dialog.lpstrInitialDir = folder.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | kShareAware | OFN_HIDEREADONLY |
                   (m_single ? 0 : OFN_ALLOWMULTISELECT);
    if (!GetOpenFileName(&dialog)) {
        return IDCANCEL;
    }
    if (file[0] == '\0') {
        return IDOK;
    }
    // One picked file arrives as a full path followed by an empty string. Several arrive as
    // "/opt/beans", "a.jar", "b.jar" and an empty string, each zero-terminated, which yields
    // "/opt/beans/a.jar" and "/opt/beans/b.jar". The byte after the first terminator tells the two
    // layouts apart.
    const std::string first = file.data();
    const char* next = file.data() + first.size() + 1;
    if (*next == '\0') {
        m_archives->push_back(first);
        StoreLastDir(FolderOf(first));
        return IDOK;
    }
    // Several files: the folder, then each name.
    while (*next != '\0' && next < file.data() + file.size()) {
        const std::string name = next;
        m_archives->push_back(name.empty() ? first : first + "/" + name);
        next += name.size() + 1;
    }
    // In this layout the first string already is the folder, so it is stored without `FolderOf`.
    StoreLastDir(first);
    return IDOK;
}

// ---- The bean list ----

CSelectBeansDlg::CSelectBeansDlg(const std::vector<std::string>* archives,
                                 MetaObj::CAddObjectInfoList* chosen, bool singleSelection,
                                 HICON largeIcon, HICON smallIcon)
    : m_archives(archives),
      m_chosen(chosen),
      m_single(singleSelection),
      m_largeIcon(largeIcon),
      m_smallIcon(smallIcon) {}

// Returns what the handlers passed to `EndDialog`: IDOK or IDCANCEL. The resource handle is
// program-wide state, so it must be put back once the modal loop ends.
int CSelectBeansDlg::DoModal(HWND parent) {
    EnsureResources();
    const HINSTANCE module = ThisModule();
    // The dialog is the plug-in's resource, not the program's.
    const HINSTANCE previous = AfxGetResourceHandle();
    AfxSetResourceHandle(module);
    const INT_PTR result =
        DialogBoxParam(module, MAKEINTRESOURCE(kIddSelectBeans), parent,
                       &CSelectBeansDlg::DialogProc, reinterpret_cast<LPARAM>(this));
    AfxSetResourceHandle(previous);
    return static_cast<int>(result);
}

// The window's user data links this static procedure to its object. WM_INITDIALOG stores the
// pointer passed by `DoModal`; messages that arrive earlier find null and get default handling.
INT_PTR CSelectBeansDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<CSelectBeansDlg*>(lParam);
        SetWindowLongPtr(hwnd, GWL_USERDATA, lParam);
        dialog->m_hwnd = hwnd;
        return dialog->OnInitDialog();
    }
    auto* dialog = reinterpret_cast<CSelectBeansDlg*>(GetWindowLongPtr(hwnd, GWL_USERDATA));
    if (dialog == nullptr) {
        return FALSE;
    }
    switch (message) {
        case WM_COMMAND:
            return dialog->OnCommand(wParam);
        case WM_SYSCOMMAND:
            // The system uses the low four bits of a WM_SYSCOMMAND code itself, so they are masked
            // off: 0xF063 still compares equal to 0xF060.
            if ((wParam & 0xFFF0) == kSysClose) {
                EndDialog(hwnd, IDCANCEL);
                return TRUE;
            }
            return FALSE;
        case WM_DESTROY:
            // List items hold indexes into `m_rows`, so both are emptied together. `OnInitDialog`
            // only appends, so this also lets the same object be shown again.
            SendDlgItemMessage(hwnd, kIdcBeanList, LB_RESETCONTENT, 0, 0);
            dialog->m_rows.clear();
            return FALSE;
        default:
            return FALSE;
    }
}

// Builds `labels` and `m_rows` in step, so that entry n of both describes the same bean.
BOOL CSelectBeansDlg::OnInitDialog() {
    const HWND list = GetDlgItem(m_hwnd, kIdcBeanList);
    if (m_single) {
        SetWindowLong(list, GWL_STYLE, GetWindowLong(list, GWL_STYLE) & ~LBS_EXTENDEDSEL);
    }
    char format[31] = {};
    // The control's initial text serves as the printf format for the count, so it must be read
    // before the final text overwrites it. With "%d beans" and three rows the user sees "3 beans";
    // an empty text falls back to the bare number.
    GetDlgItemText(m_hwnd, kIdcBeanCount, format, sizeof format);
    std::vector<BeanRowLabel> labels;
    for (const std::string& archive : *m_archives) {
        std::vector<std::string> names;
        ListArchiveBeans(archive, names);
        for (const std::string& className : names) {
            // Every listed bean is registered here, chosen or not; `OnOK` sorts that out later.
            BeanRegistry().Add(archive, className);
            BeanRow row{std::string(kHandlerKey) + "://" + className, className,
                        BeanGroupName(className)};
            std::string label;
            DisplayName(className.c_str(), row.identity.c_str(), &label, kDisplayShort);
            labels.push_back(BeanRowLabel{row.identity, className, label});
            m_rows.push_back(row);
        }
    }
    // Needs the complete set, since equal names can come from different archives. The order must
    // stay as it is, because the loop below uses the position as the row index.
    RelabelEqualNames(labels);
    for (size_t n = 0; n < labels.size(); ++n) {
        const LRESULT index =
            SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(labels[n].label.c_str()));
        // The row index travels as item data, because a sorted list box may place an item
        // elsewhere: row 2 shown first has list index 0 but data 2.
        SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(n));
    }
    SelectAll(true);
    char count[64] = {};
    std::snprintf(count, sizeof count, format[0] != '\0' ? format : "%d",
                  static_cast<int>(m_rows.size()));
    SetDlgItemText(m_hwnd, kIdcBeanCount, count);
    return TRUE;
}

// In single mode "all" means the first row, as only one can be selected; -1 clears the selection.
// In multiple mode an item index of -1 applies the change to every item.
void CSelectBeansDlg::SelectAll(bool select) {
    const HWND list = GetDlgItem(m_hwnd, kIdcBeanList);
    if (m_single) {
        SendMessage(list, LB_SETCURSEL, select && !m_rows.empty() ? 0 : static_cast<WPARAM>(-1), 0);
    } else {
        SendMessage(list, LB_SETSEL, select ? TRUE : FALSE, static_cast<LPARAM>(-1));
    }
    // Selection changes made by message send no LBN_SELCHANGE, so the button must be refreshed by
    // hand.
    UpdateAddButton();
}

// Returns indexes into `m_rows`, not list positions. The messages differ by mode because a list
// box answers LB_GETCURSEL for single and LB_GETSELITEMS for multiple selection.
std::vector<int> CSelectBeansDlg::SelectedRows() {
    std::vector<int> rows;
    const HWND list = GetDlgItem(m_hwnd, kIdcBeanList);
    std::vector<int> indexes;
    if (m_single) {
        const LRESULT current = SendMessage(list, LB_GETCURSEL, 0, 0);
        if (current >= 0) {
            indexes.push_back(static_cast<int>(current));
        }
    } else {
        // Every selected row, however many: no fixed-size buffer cuts the choice short.
        const LRESULT count = SendMessage(list, LB_GETSELCOUNT, 0, 0);
        if (count > 0) {
            indexes.resize(static_cast<size_t>(count));
            const LRESULT got = SendMessage(list, LB_GETSELITEMS, static_cast<WPARAM>(count),
                                            reinterpret_cast<LPARAM>(indexes.data()));
            // Trims to what was really copied; an error result leaves no rows.
            indexes.resize(got > 0 ? static_cast<size_t>(got) : 0);
        }
    }
    for (int index : indexes) {
        const LRESULT data = SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
        // Drops error results and out-of-range data, so callers may index `m_rows` without a check
        // of their own.
        if (data >= 0 && static_cast<size_t>(data) < m_rows.size()) {
            rows.push_back(static_cast<int>(data));
        }
    }
    return rows;
}

void CSelectBeansDlg::UpdateAddButton() {
    EnableWindow(GetDlgItem(m_hwnd, IDOK), SelectedRows().empty() ? FALSE : TRUE);
}

BOOL CSelectBeansDlg::OnCommand(WPARAM wParam) {
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    switch (id) {
        case IDOK:
            OnOK();
            return TRUE;
        case IDCANCEL:
            EndDialog(m_hwnd, IDCANCEL);
            return TRUE;
        case kIdcSelectAll:
            SelectAll(true);
            return TRUE;
        case kIdcDeselectAll:
            SelectAll(false);
            return TRUE;
        case kIdcBeanList:
            // A double click confirms the current selection just like the OK button.
            if (code == LBN_DBLCLK) {
                OnOK();
            } else if (code == LBN_SELCHANGE) {
                UpdateAddButton();
            }
            return TRUE;
        default:
            return FALSE;
    }
}

// Order matters: all chosen rows are marked before the unchosen ones are dropped, and the dialog
// is closed last because the message box needs it as owner.
void CSelectBeansDlg::OnOK() {
    for (int n : SelectedRows()) {
        const BeanRow& row = m_rows[static_cast<size_t>(n)];
        MetaObj::CAddObjectInfo* info =
            NewBeanObjectInfo(row.className, row.identity, m_largeIcon, m_smallIcon);
        if (info != nullptr && m_chosen != nullptr) {
            // The raw pointer goes into the caller's list, which holds it from then on. Without a
            // list the record is deleted at once.
            m_chosen->push_back(info);
        } else {
            delete info;
        }
        BeanRegistry().MarkChosen(row.className);
    }
    BeanRegistry().DropUnchosen();
    // The question appears only when an archive is missing, and answering no still accepts the
    // chosen beans.
    if (AnyArchiveMissing() && MessageBox(m_hwnd, LoadModuleText(kIdsAddToBeanPaths).c_str(),
                                          LoadModuleText(kIdsAddToBeanPathsCaption).c_str(),
                                          MB_YESNO | MB_ICONQUESTION) == IDYES) {
        AppendMissingArchives();
    }
    EndDialog(m_hwnd, IDOK);
}

}  // namespace beanlink
