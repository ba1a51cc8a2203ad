/*
 * Lets a user pick registered COM classes and hands them back as object entries. RunObjectChooser
 * shows a modal dialog whose list comes from the component category manager or the CLSID registry
 * key, with AppendEntries turning a class into one entry per type library version. The dialog
 * keeps the entries in m_entries and stores only indexes in the list box, so filtering and
 * selection go through those indexes. After OK, OnOK appends the chosen objects and
 * AddReferencedObjects may add further ones from a type library. ExtractClassIcons serves both the
 * dialog and the result, and BrowseForServer registers a server module from a file.
 */
#include "handlers/comlink/com_object_chooser.h"

#include <dlfcn.h>

#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "handlers/comlink/com_handler_info.h"
#include "handlers/comlink/com_identity.h"
#include "handlers/comlink/comlink_module.h"
#include "handlers/comlink/comlink_resources.h"
#include "platform/afx/animate_ctrl.h"
#include "platform/afx/common_dialogs.h"
#include "platform/com/com.h"
#include "platform/registry/registry.h"
#include "platform/win32/edit_control.h"
#include "platform/win32/images.h"
#include "platform/win32/list_box_control.h"
#include "platform/win32/message_box.h"
#include "platform/win32/messages.h"
#include "platform/win32/resources.h"
#include "platform/win32/system_metrics.h"
#include "platform/win32/window_api.h"

namespace comlink {
namespace {

constexpr int32_t kMaxTypeLibVersions = 20;
constexpr size_t kDisplayNameSize = 128;
constexpr int kFilterLimit = 50;
// A TreatAs chain longer than this is taken as a loop.
constexpr int kMaxTreatAsDepth = 8;
constexpr WPARAM kSysClose = 0xF060;
constexpr WPARAM kControlKey = 0x0008;  // MK_CONTROL

std::string Narrow(const CWideString& text) {
    return text.IsEmpty() ? std::string() : corvane::com::NarrowFromWide(text.GetString());
}

std::string LoadNarrow(UINT id) {
    return LoadNarrowText(id);
}

// Reads the unnamed value of a key under HKEY_CLASSES_ROOT. One byte of the buffer is held back,
// so the text is zero-terminated even when the stored value is not: with size 128 at most 127
// bytes are read, and a longer value fails the query instead of being cut. On failure out keeps
// its old content.
bool ReadClassesDefault(const std::string& keyPath, size_t size, std::string& out) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    std::string buffer(size, '\0');
    DWORD length = static_cast<DWORD>(size - 1);
    DWORD type = 0;
    const LONG result = RegQueryValueExA(key, nullptr, nullptr, &type,
                                         reinterpret_cast<LPBYTE>(buffer.data()), &length);
    RegCloseKey(key);
    // REG_EXPAND_SZ is accepted but not expanded here; SplitImageValue does that for icon paths.
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return false;
    }
    out = buffer.c_str();
    return true;
}

bool ClassesKeyExists(const std::string& keyPath) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

std::string BracedText(const CLSID& clsid) {
    std::string text;
    ClassIdToText(clsid, text);
    return text;
}

bool ParseBraced(const std::string& text, CLSID* clsid) {
    // Text that does not start with a brace is refused before any conversion, so
    // AppendRegisteredClasses passes over subkeys with ordinary names.
    if (text.empty() || text.front() != '{') {
        return false;
    }
    const std::u16string wide = corvane::com::WideFromNarrow(text.c_str());
    return SUCCEEDED(IIDFromString(wide.c_str(), clsid));
}

bool Listed(const std::vector<ChooserEntry>& list, const std::string& identity) {
    return std::any_of(list.begin(), list.end(),
                       [&](const ChooserEntry& entry) { return entry.identity == identity; });
}

// Adds a class under its own name or, when it has none, follows its redirection and adds the
// target instead. The recursion carries the depth: starting at 0, eight redirections are followed
// and a ninth adds nothing, which ends a loop such as A to B to A. A class that redirects to
// itself is dropped at once.
void AppendEntries(const CLSID& clsid, bool fromCategory, std::vector<ChooserEntry>& list,
                   int depth) {
    const std::string key = "CLSID\\" + BracedText(clsid);
    std::string name;
    ReadClassesDefault(key, kDisplayNameSize, name);
    if (name.empty()) {
        std::string other;
        // TreatAs wins; AutoTreatAs is read only when TreatAs is missing or empty.
        if (!ReadClassesDefault(key + "\\TreatAs", kDisplayNameSize, other) || other.empty()) {
            ReadClassesDefault(key + "\\AutoTreatAs", kDisplayNameSize, other);
        }
        if (!other.empty()) {
            CLSID target{};
            if (!ParseBraced(other, &target) || target == clsid || depth >= kMaxTreatAsDepth) {
                return;
            }
            AppendEntries(target, fromCategory, list, depth + 1);
            return;
        }
        // Only a class with neither a name nor a redirection falls back to its ProgID. If that is
        // missing too, the braced identifier becomes the name further down.
        ReadClassesDefault(key + "\\ProgID", kDisplayNameSize, name);
    }
    const CCOMIdentity identity(clsid);
    // The identity is made from the class identifier alone, without a type library version. This
    // test must therefore come before the loop below, which adds several entries with the same
    // identity.
    if (Listed(list, identity.GetFullText())) {
        return;
    }
    if (name.empty()) {
        name = BracedText(clsid);
    }
    std::replace(name.begin(), name.end(), '&', '_');
    ChooserEntry entry;
    entry.clsid = clsid;
    entry.identity = identity.GetFullText();
    entry.displayName = CWideString(name.c_str());
    // A class found through the category is marked programmable without a look at the registry;
    // for others the Programmable subkey decides.
    entry.programmable = fromCategory || ClassesKeyExists(key + "\\Programmable") ? 1 : 0;
    uint32_t versions[kMaxTypeLibVersions] = {};
    // A class without a type library still gets one entry, while a library registered in versions
    // 1.0 and 2.0 gives two that differ only in typeLibVersion. The array limits this to 20
    // versions.
    const int32_t count = identity.GetTypeLibVersions(versions, kMaxTypeLibVersions);
    if (count <= 0) {
        list.push_back(entry);
        return;
    }
    for (int32_t n = 0; n < count; ++n) {
        entry.typeLibVersion = versions[n];
        list.push_back(entry);
    }
}

// ---- Settings ----

// HKEY_CURRENT_USER <handler settings>\COM Handler; null without an environment block or when
// the key cannot be opened (or, with create, made).
HKEY OpenSettings(bool create) {
    MetaObj::CMetaObjectEnvironment* environment = Environment();
    if (environment == nullptr) {
        return nullptr;
    }
    const std::string path =
        Narrow(environment->m_settingsKey) + "\\" + LoadNarrow(kIdsSettingsKey);
    HKEY key = nullptr;
    // Reading opens the key with KEY_READ and does not create it; only WriteSetting passes create.
    // The caller closes the returned key.
    const LONG result = create ? RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0,
                                                 KEY_ALL_ACCESS, nullptr, &key, nullptr)
                               : RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key);
    return result == ERROR_SUCCESS ? key : nullptr;
}

// Returns 0 for a missing key, a missing value or a value of another type, so callers cannot tell
// an absent setting from a stored 0.
DWORD ReadSetting(const char* name) {
    HKEY key = OpenSettings(false);
    if (key == nullptr) {
        return 0;
    }
    DWORD value = 0;
    DWORD size = sizeof value;
    DWORD type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD) {
        value = 0;
    }
    RegCloseKey(key);
    return value;
}

void WriteSetting(const char* name, DWORD value) {
    HKEY key = OpenSettings(true);
    if (key == nullptr) {
        return;
    }
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

// ---- Icons ----

// "file,number" with the number 1 when there is none; environment variables expanded.
bool SplitImageValue(const std::string& value, std::string& file, int* number) {
    std::string text = value;
    char expanded[4096] = {};
    if (ExpandEnvironmentStringsA(text.c_str(), expanded, sizeof expanded) > 0) {
        text = expanded;
    }
    // The last comma separates the two parts. "/opt/a.ico , 3" gives the file "/opt/a.ico", once
    // its trailing space is stripped below, and the number 3, since atoi skips the leading space.
    const size_t comma = text.rfind(',');
    *number = 1;
    file = text;
    if (comma != std::string::npos) {
        file = text.substr(0, comma);
        *number = std::atoi(text.c_str() + comma + 1);
    }
    while (!file.empty() && file.back() == ' ') {
        file.pop_back();
    }
    return !file.empty();
}

QImage ReadImage(const std::string& file, int number) {
    QImageReader reader(QString::fromLocal8Bit(file.c_str()));
    // A file of several pictures (an icon file) is indexed from 0; a lone picture is itself.
    if (number > 0 && reader.imageCount() > number) {
        // With three pictures, number 2 jumps to the last one. Number 3 lies past the end, so the
        // jump is skipped and the first picture is read.
        reader.jumpToImage(number);
    }
    return reader.read();
}

HICON IconOfSize(const QImage& image, int size) {
    if (image.isNull()) {
        return nullptr;
    }
    // The aspect ratio is ignored so that even an oblong picture gives an icon of exactly size by
    // size pixels.
    return corvane::win::IconFromImage(
        image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

// Icon 1 that the server module registers under its own handle (its load address).
QImage ServerIcon(const std::string& path) {
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        return QImage();
    }
    // The module stays loaded: its registered pictures live in it.
    void* symbol = dlsym(module, "DllGetClassObject");
    // DllGetClassObject is not called here: its address only lets dladdr find where the module was
    // loaded, which is the handle FindImage needs. A module without that symbol yields no picture.
    Dl_info info{};
    if (symbol == nullptr || dladdr(symbol, &info) == 0) {
        return QImage();
    }
    corvane::res::ImageData data;
    if (!corvane::res::FindImage(corvane::res::ImageKind::kIcon, 1, &data,
                                 static_cast<HINSTANCE>(info.dli_fbase))) {
        return QImage();
    }
    return QImage::fromData(data.encoded.data(), static_cast<int>(data.encoded.size()));
}

// ---- The dialog ----

class CSelectObjectDlg {
public:
    // The dialog object lives on RunObjectChooser's stack for the whole modal loop. It borrows the
    // list and both handler icons and does not free them.
    CSelectObjectDlg(MetaObj::CAddObjectInfoList* output, HICON smallIcon, HICON largeIcon)
        : m_output(output), m_smallIcon(smallIcon), m_largeIcon(largeIcon) {}
    virtual ~CSelectObjectDlg() { SetDetailIcon(nullptr); }

    static INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    virtual BOOL OnInitDialog();
    virtual void OnDestroy();
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual void OnLeftDoubleClick(WPARAM keys, POINT at);
    virtual void OnOK();
    virtual void OnStartSearch();

private:
    HWND Item(int id) const { return GetDlgItem(m_hwnd, id); }
    void ShowBusy();
    void Fill();
    void Refilter();
    void UpdateDetails();
    void EnableControls();
    std::vector<int> Selection() const;
    const ChooserEntry* EntryAt(int index) const;
    void SetDetailIcon(HICON icon);

    HWND m_hwnd = nullptr;
    // A printf format, taken from the text the count control has when the dialog opens.
    std::string m_countFormat;
    // True from initialisation until the search message arrives; meanwhile the controls are
    // disabled and filter changes are ignored.
    bool m_busy = false;
    bool m_showAll = false;
    // Non-zero makes OnOK leave the ProgID out of the identity.
    DWORD m_generateClsid = 0;
    bool m_animationStarted = false;
    MetaObj::CAddObjectInfoList* m_output;
    HICON m_smallIcon;
    HICON m_largeIcon;
    HICON m_detailIcon = nullptr;  // owned when it is not the handler's
    // List box items store indexes into this vector, so a change to it must be followed by
    // Refilter.
    std::vector<ChooserEntry> m_entries;
};

// Routes messages to the object whose pointer arrives in the lParam of WM_INITDIALOG and is then
// kept in GWLP_USERDATA. Messages that come before that find no object and are left to the default
// handling.
INT_PTR CSelectObjectDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<CSelectObjectDlg*>(lParam);
        SetWindowLongPtr(hwnd, GWLP_USERDATA, lParam);
        dialog->m_hwnd = hwnd;
        return dialog->OnInitDialog();
    }
    auto* dialog = reinterpret_cast<CSelectObjectDlg*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (dialog == nullptr) {
        return FALSE;
    }
    switch (message) {
        case WM_COMMAND:
            return dialog->OnCommand(wParam, lParam);
        case WM_LBUTTONDBLCLK:
            // The halves of lParam are signed: going through int16_t keeps 0xFFFB as -5 instead of
            // 65531.
            dialog->OnLeftDoubleClick(
                wParam, POINT{static_cast<LONG>(static_cast<int16_t>(LOWORD(lParam))),
                              static_cast<LONG>(static_cast<int16_t>(HIWORD(lParam)))});
            return TRUE;
        case WM_SYSCOMMAND:
            // The system uses the low four bits of the command for itself, so they are masked off
            // before the comparison.
            if ((wParam & 0xFFF0) == kSysClose) {
                EndDialog(hwnd, IDCANCEL);
                return TRUE;
            }
            return FALSE;
        case WM_DESTROY:
            dialog->OnDestroy();
            return FALSE;
        default:
            if (message == kStartSearchMessage) {
                dialog->OnStartSearch();
                return TRUE;
            }
            return FALSE;
    }
}

BOOL CSelectObjectDlg::OnInitDialog() {
    char format[256] = {};
    // The format must be read before ShowBusy runs, because ShowBusy overwrites this control with
    // the formatted count.
    GetDlgItemText(m_hwnd, kIdcCount, format, sizeof format);
    m_countFormat = format;
    SendDlgItemMessage(m_hwnd, kIdcFilter, EM_LIMITTEXT, kFilterLimit, 0);
    m_showAll = ReadSetting("ShowAllObjects") != 0;
    m_generateClsid = ReadSetting("GenerateCLSID");
    CheckDlgButton(m_hwnd, kIdcShowAll, m_showAll ? BST_CHECKED : BST_UNCHECKED);
    m_busy = true;
    ShowBusy();
    EnableControls();
    // The list is filled once the dialog shows, so that it is seen while the search runs.
    PostMessage(m_hwnd, kStartSearchMessage, 0, 0);
    return TRUE;
}

// Once this has run, the destructor's own SetDetailIcon call finds a null field and destroys
// nothing.
void CSelectObjectDlg::OnDestroy() {
    SetDetailIcon(nullptr);
    SendDlgItemMessage(m_hwnd, kIdcIcon, STM_SETICON, 0, 0);
}

void CSelectObjectDlg::ShowBusy() {
    SetDlgItemText(m_hwnd, kIdcStatus, LoadNarrow(kIdsSearching).c_str());
    SetDlgItemText(m_hwnd, kIdcTypeLibrary, "");
    SetDlgItemText(m_hwnd, kIdcProgIdLabel, "");
    SetDlgItemText(m_hwnd, kIdcProgId, "");
    char count[300] = {};
    std::snprintf(count, sizeof count, m_countFormat.c_str(), 0);
    SetDlgItemText(m_hwnd, kIdcCount, count);
}

void CSelectObjectDlg::OnStartSearch() {
    // The flag is cleared first because EnableControls reads it; were it still set, the controls
    // would stay disabled after the search.
    m_busy = false;
    Fill();
    UpdateDetails();
    EnableControls();
}

void CSelectObjectDlg::Fill() {
    SetDlgItemText(m_hwnd, kIdcStatus, LoadNarrow(kIdsLoading).c_str());
    const HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    // The append functions add to what is there and skip classes already listed. Without this
    // step, classes from the wider search would remain after the show-all box is unticked.
    m_entries.clear();
    if (m_showAll) {
        AppendRegisteredClasses(false, m_entries);
    } else {
        AppendProgrammableClasses(m_entries);
    }
    SetCursor(previous);
    Refilter();
}

// Rebuilds the list box from m_entries without reading the registry again. The match is a
// case-insensitive substring test on the display name, not on the label with its version, and an
// empty filter keeps all entries. Clearing the box drops the selection, so UpdateDetails and
// EnableControls have to run afterwards.
void CSelectObjectDlg::Refilter() {
    char filter[kFilterLimit + 2] = {};
    GetDlgItemText(m_hwnd, kIdcFilter, filter, sizeof filter);
    std::string wanted = filter;
    std::transform(wanted.begin(), wanted.end(), wanted.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const HWND list = Item(kIdcObjectList);
    // Redraw is off while the list is rebuilt, so it does not flicker.
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    for (size_t n = 0; n < m_entries.size(); ++n) {
        std::string name = Narrow(m_entries[n].displayName);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (!wanted.empty() && name.find(wanted) == std::string::npos) {
            continue;
        }
        const std::string label = Narrow(EntryLabel(m_entries[n]));
        const LRESULT index =
            SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label.c_str()));
        if (index >= 0) {
            // The position in the box differs from n once entries are filtered out or the box
            // sorts its items, so n travels along as item data for EntryAt.
            SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(n));
        }
    }
    SendMessage(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    char count[300] = {};
    std::snprintf(count, sizeof count, m_countFormat.c_str(),
                  static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0)));
    SetDlgItemText(m_hwnd, kIdcCount, count);
}

// Returns positions in the list box, not indexes into m_entries; EntryAt makes that step. An error
// reply to either message is negative and gives an empty result.
std::vector<int> CSelectObjectDlg::Selection() const {
    const HWND list = Item(kIdcObjectList);
    const LRESULT count = SendMessage(list, LB_GETSELCOUNT, 0, 0);
    if (count <= 0) {
        return {};
    }
    std::vector<int> selected(static_cast<size_t>(count));
    const LRESULT got = SendMessage(list, LB_GETSELITEMS, static_cast<WPARAM>(count),
                                    reinterpret_cast<LPARAM>(selected.data()));
    selected.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return selected;
}

const ChooserEntry* CSelectObjectDlg::EntryAt(int index) const {
    const LRESULT data =
        SendDlgItemMessage(m_hwnd, kIdcObjectList, LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    // A bad position is answered with LB_ERR, which is negative. The upper bound also covers an
    // index left over from a longer m_entries.
    if (data < 0 || static_cast<size_t>(data) >= m_entries.size()) {
        return nullptr;
    }
    return &m_entries[static_cast<size_t>(data)];
}

// Takes ownership of the icon unless it is one of the handler's two. The previous icon is
// destroyed under the same test, so passing null is how the current one is let go.
void CSelectObjectDlg::SetDetailIcon(HICON icon) {
    if (m_detailIcon != nullptr && m_detailIcon != m_largeIcon && m_detailIcon != m_smallIcon) {
        DestroyIcon(m_detailIcon);
    }
    m_detailIcon = icon;
}

// Shows the state, library, ProgID and icon for the current selection. The texts start out empty,
// so whatever does not apply to none or several selected items is cleared instead of staying from
// the selection before.
void CSelectObjectDlg::UpdateDetails() {
    const std::vector<int> selected = Selection();
    std::string status;
    std::string library;
    std::string progIdLabel;
    std::string progId;
    HICON icon = nullptr;
    if (selected.size() > 1) {
        int programmable = 0;
        for (int index : selected) {
            const ChooserEntry* entry = EntryAt(index);
            if (entry != nullptr && CCOMIdentity(entry->clsid).HasDispatchInterface()) {
                ++programmable;
            }
        }
        // With three items selected, a count of 0 gives the first text, 3 the second, and 1 or 2
        // the third. An entry that cannot be found counts as not programmable.
        status =
            LoadNarrow(programmable == 0                                   ? kIdsNoneProgrammable
                       : programmable == static_cast<int>(selected.size()) ? kIdsAllProgrammable
                                                                           : kIdsSomeProgrammable);
    } else if (selected.size() == 1) {
        if (const ChooserEntry* entry = EntryAt(selected.front())) {
            const CCOMIdentity identity(entry->clsid);
            // A set flag settles the matter; the class is asked for a dispatch interface only when
            // the flag is 0.
            status = LoadNarrow(entry->programmable != 0 || identity.HasDispatchInterface()
                                    ? kIdsProgrammable
                                    : kIdsNotProgrammable);
            std::string path;
            if (!identity.GetTypeLibInfo(entry->typeLibVersion, library, path) || library.empty()) {
                library = LoadNarrow(kIdsNoTypeLibraryShort);
            }
            if (identity.GetProgID(progId) && !progId.empty()) {
                progIdLabel = LoadNarrow(kIdsProgIdLabel);
            }
            HICON small = nullptr;
            if (ExtractClassIcons(entry->clsid, &icon, &small)) {
                // Only the large icon is shown. The small one has no other holder and is destroyed
                // here, unless both handles are the same and the large one must survive.
                if (small != nullptr && small != icon) {
                    DestroyIcon(small);
                }
            }
        }
    }
    SetDlgItemText(m_hwnd, kIdcStatus, status.c_str());
    SetDlgItemText(m_hwnd, kIdcTypeLibrary, library.c_str());
    SetDlgItemText(m_hwnd, kIdcProgIdLabel, progIdLabel.c_str());
    SetDlgItemText(m_hwnd, kIdcProgId, progId.c_str());
    if (selected.size() == 1) {
        // A class without an icon of its own shows the handler's, which SetDetailIcon recognises
        // and does not destroy later.
        SetDetailIcon(icon != nullptr ? icon : m_largeIcon);
    } else {
        SetDetailIcon(nullptr);
    }
    SendDlgItemMessage(m_hwnd, kIdcIcon, STM_SETICON, reinterpret_cast<WPARAM>(m_detailIcon), 0);
}

// The selection is read afresh from the list box, so this must run after a change to the list or
// the selection. OK stays disabled while nothing is selected.
void CSelectObjectDlg::EnableControls() {
    EnableWindow(Item(kIdcObjectList), !m_busy);
    EnableWindow(Item(kIdcShowAll), !m_busy);
    EnableWindow(Item(kIdcFilter), !m_busy);
    EnableWindow(Item(IDOK), !m_busy && !Selection().empty());
}

BOOL CSelectObjectDlg::OnCommand(WPARAM wParam, LPARAM) {
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    switch (id) {
        case IDOK:
            OnOK();
            return TRUE;
        case IDCANCEL:
            EndDialog(m_hwnd, IDCANCEL);
            return TRUE;
        case kIdcShowAll:
            if (code == BN_CLICKED) {
                m_showAll = IsDlgButtonChecked(m_hwnd, kIdcShowAll) == BST_CHECKED;
                // Switching the mode changes which classes are gathered, so a full search is
                // needed, whereas a filter change below only rebuilds the box from m_entries.
                Fill();
                UpdateDetails();
                EnableControls();
            }
            return TRUE;
        case kIdcFilter:
            if (code == EN_CHANGE && !m_busy) {
                Refilter();
                UpdateDetails();
                EnableControls();
            }
            return TRUE;
        case kIdcObjectList:
            if (code == LBN_SELCHANGE) {
                UpdateDetails();
                EnableControls();
            } else if (code == LBN_DBLCLK) {
                OnOK();
            }
            return TRUE;
        default:
            return FALSE;
    }
}

// Starts the search animation on a double-click with Ctrl held, if it falls inside the animation
// control. The flag is not reset, so this happens at most once per dialog.
void CSelectObjectDlg::OnLeftDoubleClick(WPARAM keys, POINT at) {
    if ((keys & kControlKey) == 0 || m_animationStarted) {
        return;
    }
    RECT area{};
    const HWND animation = Item(kIdcAnimation);
    GetWindowRect(animation, &area);
    // GetWindowRect gives screen coordinates while the click is in client ones, so both corners
    // are converted before the test. Right and bottom edges lie outside: a control from 10 to 42
    // takes 10 through 41.
    POINT topLeft{area.left, area.top};
    POINT bottomRight{area.right, area.bottom};
    ScreenToClient(m_hwnd, &topLeft);
    ScreenToClient(m_hwnd, &bottomRight);
    if (at.x < topLeft.x || at.x >= bottomRight.x || at.y < topLeft.y || at.y >= bottomRight.y) {
        return;
    }
    m_animationStarted = true;
    SendMessage(animation, ACM_OPEN, reinterpret_cast<WPARAM>(HandlerInfo().GetResourceModule()),
                reinterpret_cast<LPARAM>(MAKEINTRESOURCE(kAviSearching)));
    // The count of -1 repeats the clip without end, and the packed range runs from frame 0 to the
    // last frame.
    SendMessage(animation, ACM_PLAY, static_cast<WPARAM>(-1), MAKELONG(0, 0xFFFF));
}

void CSelectObjectDlg::OnOK() {
    const std::vector<int> selected = Selection();
    if (selected.empty()) {
        return;
    }
    const std::string shortName = LoadNarrow(kIdsShortName);
    for (int index : selected) {
        const ChooserEntry* entry = EntryAt(index);
        if (entry == nullptr) {
            continue;
        }
        auto info = std::make_unique<MetaObj::CAddObjectInfo>();
        CCOMIdentity identity(entry->clsid);
        std::string progId;
        // While GenerateCLSID is 0, the ProgID is added to the identity. A class without one is
        // identified by its class identifier alone.
        if (m_generateClsid == 0 && identity.GetProgID(progId) && !progId.empty()) {
            identity.SetObjectName(progId.c_str());
        }
        info->SetHandlerName(shortName.c_str());
        info->SetIdentity(identity.GetFullText().c_str());
        info->SetObjectName(Narrow(entry->displayName).c_str());
        HICON large = nullptr;
        HICON small = nullptr;
        if (!ExtractClassIcons(entry->clsid, &large, &small)) {
            // These are the handler's shared icons, so several entries may hold the same two
            // handles, while extracted icons are made for one entry.
            large = m_largeIcon;
            small = m_smallIcon;
        }
        info->m_largeIcon = large;
        info->m_smallIcon = small;
        std::string libraryName;
        std::string path;
        std::string libraryId;
        // The library is looked up through an identity built from the class identifier alone, not
        // the one that may have received a ProgID. If either the library's details or its
        // identifier cannot be had, the entry gets no group.
        const CCOMIdentity classIdentity(entry->clsid);
        if (classIdentity.GetTypeLibInfo(entry->typeLibVersion, libraryName, path) &&
            classIdentity.GetTypeLibId(libraryId, false, false)) {
            CObjectIdentity group(kHandlerKey, libraryId.c_str());
            group.SetAttribute("Group", "True");
            info->SetGroupName(libraryName.c_str());
            info->SetGroupIdentity(group.GetFullText().c_str());
        }
        // Ownership passes to the output list as a raw pointer. The dialog writes to that list
        // only here, so cancelling leaves it unchanged.
        m_output->push_back(info.release());
    }
    // The show-all choice is stored only on OK; a cancelled dialog forgets it.
    WriteSetting("ShowAllObjects", m_showAll ? 1 : 0);
    EndDialog(m_hwnd, IDOK);
}

// The further objects of the chosen objects' type libraries, after asking once.
void AddReferencedObjects(HWND parent, MetaObj::CAddObjectInfoList* list, size_t chosen,
                          HICON smallIcon, HICON largeIcon) {
    // Entries are tried in order until one yields referenced types; that one is handled and the
    // function returns. The bound is the chosen count and not the list's size, because the body
    // appends to the same list.
    for (size_t n = 0; n < chosen; ++n) {
        const CCOMIdentity identity((*list)[n]->m_identity.GetFullText().c_str());
        std::vector<ITypeInfo*> types;
        identity.CollectReferencedTypes(types);
        if (types.empty()) {
            continue;
        }
        const int answer =
            MessageBox(parent, LoadNarrow(kIdsReferencedQuestion).c_str(),
                       LoadNarrow(kIdsReferencedCaption).c_str(), MB_YESNO | MB_ICONQUESTION);
        std::string libraryId;
        identity.GetTypeLibId(libraryId, true, true);
        for (ITypeInfo* type : types) {
            TYPEATTR* attributes = nullptr;
            // After a No nothing is added, but the loop still runs, because each collected type
            // has to be released.
            if (answer == IDYES && SUCCEEDED(type->GetTypeAttr(&attributes))) {
                // Identifier and kind are copied out because the attributes may not be used once
                // ReleaseTypeAttr has taken them back.
                const GUID guid = attributes->guid;
                const bool isInterface = attributes->typekind == TKIND_DISPATCH;
                type->ReleaseTypeAttr(attributes);
                CCOMIdentity referenced(guid);
                if (!libraryId.empty()) {
                    // The attribute is set before the comparison below, so the text compared is
                    // the same one that is later stored as the identity.
                    referenced.SetAttribute("TypeLib", libraryId.c_str());
                }
                const bool known = std::any_of(list->begin(), list->end(), [&](auto* entry) {
                    return entry->m_identity.GetFullText() == referenced.GetFullText();
                });
                if (!known) {
                    CWideString name;
                    // Names are tried in turn: the registered display name, the name in the type's
                    // own documentation, then a text from the resources.
                    if (!referenced.GetDisplayName(name, isInterface ? &guid : nullptr) ||
                        name.IsEmpty()) {
                        BSTR documented = nullptr;
                        if (SUCCEEDED(type->GetDocumentation(MEMBERID_NIL, &documented, nullptr,
                                                             nullptr, nullptr)) &&
                            documented != nullptr && documented[0] != 0) {
                            name = CWideString(documented);
                        }
                        SysFreeString(documented);
                    }
                    if (name.IsEmpty()) {
                        name = LoadText(kIdsUnknownObject);
                    }
                    auto info = std::make_unique<MetaObj::CAddObjectInfo>();
                    info->SetHandlerName(LoadNarrow(kIdsShortName).c_str());
                    info->SetIdentity(referenced.GetFullText().c_str());
                    info->SetObjectName(Narrow(name).c_str());
                    HICON large = nullptr;
                    HICON small = nullptr;
                    // The identifier of an interface is no class identifier, so no icon is looked
                    // up for it and the handler's pair is used.
                    if (isInterface || !ExtractClassIcons(guid, &large, &small)) {
                        large = largeIcon;
                        small = smallIcon;
                    }
                    info->m_largeIcon = large;
                    info->m_smallIcon = small;
                    list->push_back(info.release());
                }
            }
            type->Release();
        }
        // One answer covers the whole choice.
        return;
    }
}

}  // namespace

// The starting point for a single class: the redirection depth begins at 0 here and grows only
// inside AppendEntries.
void AppendClassEntries(const CLSID& clsid, bool fromCategory, std::vector<ChooserEntry>& list) {
    AppendEntries(clsid, fromCategory, list, 0);
}

void AppendRegisteredClasses(bool programmableOnly, std::vector<ChooserEntry>& list) {
    HKEY classes = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &classes) != ERROR_SUCCESS) {
        return;
    }
    char name[256];
    for (DWORD index = 0;; ++index) {
        DWORD length = sizeof name;
        if (RegEnumKeyExA(classes, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        CLSID clsid{};
        // AppendEntries repeats the Listed test, since a redirection can lead from an unlisted
        // class to one that is already listed.
        if (!ParseBraced(name, &clsid) || Listed(list, CCOMIdentity(clsid).GetFullText())) {
            continue;
        }
        if (programmableOnly &&
            !ClassesKeyExists(std::string("CLSID\\") + name + "\\Programmable")) {
            continue;
        }
        AppendEntries(clsid, false, list, 0);
    }
    RegCloseKey(classes);
}

// Asks the category manager for programmable classes first. If that adds nothing, because the
// manager is unavailable, the enumeration fails or it brings no new class, the whole CLSID key is
// scanned for classes with a Programmable subkey instead.
void AppendProgrammableClasses(std::vector<ChooserEntry>& list) {
    const size_t before = list.size();
    ICatInformation* manager = nullptr;
    constexpr DWORD kContexts =
        CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
    if (SUCCEEDED(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, kContexts,
                                   IID_ICatInformation, reinterpret_cast<void**>(&manager)))) {
        IEnumCLSID* classes = nullptr;
        // One implemented category is asked for. The -1 as the count of required categories tells
        // the manager to disregard what classes require.
        if (SUCCEEDED(manager->EnumClassesOfCategories(
                1, &CATID_Programmable, static_cast<ULONG>(-1), nullptr, &classes))) {
            CLSID clsid{};
            ULONG fetched = 0;
            while (classes->Next(1, &clsid, &fetched) == S_OK && fetched == 1) {
                if (!Listed(list, CCOMIdentity(clsid).GetFullText())) {
                    AppendEntries(clsid, true, list, 0);
                }
            }
            classes->Release();
        }
        manager->Release();
    }
    if (list.size() == before) {
        AppendRegisteredClasses(true, list);
    }
}

CWideString EntryLabel(const ChooserEntry& entry) {
    // The major version sits in the upper 16 bits and the minor in the lower: 0x00020005 is major
    // 2, minor 5. Majors 0 and 1 show the plain name, so 0x00010003 gets no version in its label.
    const uint32_t major = entry.typeLibVersion >> 16;
    if (major <= 1) {
        return entry.displayName;
    }
    const std::string format = LoadNarrow(kIdsVersionLabel);
    const std::string name = Narrow(entry.displayName);
    // Each number is at most 65535, five digits, so the 32 spare bytes hold both and the
    // terminator.
    std::vector<char> text(format.size() + name.size() + 32);
    std::snprintf(text.data(), text.size(), format.c_str(), name.c_str(), static_cast<int>(major),
                  static_cast<int>(entry.typeLibVersion & 0xFFFF));
    return CWideString(text.data());
}

// Tries three sources in order: the toolbox picture, the default icon, and icon 1 of an in-process
// server. A source that is missing or cannot be read lets the next one try. On success the icons
// are newly made and belong to the caller; UpdateDetails, for one, destroys those it does not
// keep.
bool ExtractClassIcons(const CLSID& clsid, HICON* large, HICON* small) {
    *large = nullptr;
    *small = nullptr;
    const std::string key = "CLSID\\" + BracedText(clsid);
    // A metric of 0 or less means the size is unknown, and the customary 16 and 32 pixels are
    // used.
    const int smallSize = GetSystemMetrics(SM_CXSMICON) > 0 ? GetSystemMetrics(SM_CXSMICON) : 16;
    const int largeSize = GetSystemMetrics(SM_CXICON) > 0 ? GetSystemMetrics(SM_CXICON) : 32;
    std::string value;
    std::string file;
    int number = 1;
    if (ReadClassesDefault(key + "\\ToolboxBitmap32", 1024, value) &&
        SplitImageValue(value, file, &number)) {
        // A toolbox picture is 16 x 16: the small icon as it is, the large one stretched.
        const QImage image = ReadImage(file, number);
        if (!image.isNull()) {
            *small = IconOfSize(image, 16);
            *large = IconOfSize(image, 32);
            return *small != nullptr;
        }
    }
    if (ReadClassesDefault(key + "\\DefaultIcon", 1024, value) &&
        SplitImageValue(value, file, &number)) {
        const QImage image = ReadImage(file, number);
        if (!image.isNull()) {
            *large = IconOfSize(image, largeSize);
            *small = IconOfSize(image, smallSize);
            return *large != nullptr;
        }
    }
    std::string server;
    uint32_t kind = kServerNone;
    const CCOMIdentity identity(clsid);
    // Only an in-process server is a module that can be loaded here to look for its registered
    // pictures.
    if (identity.GetServer(server, &kind) && kind == kServerInproc) {
        const QImage image = ServerIcon(server);
        if (!image.isNull()) {
            *large = IconOfSize(image, largeSize);
            *small = IconOfSize(image, smallSize);
            return *large != nullptr;
        }
    }
    return false;
}

// Returns true only when the dialog ended with IDOK. A null list, a cancelled dialog and one that
// could not be shown all give false.
bool RunObjectChooser(HWND parent, MetaObj::CAddObjectInfoList* list) {
    if (list == nullptr) {
        return false;
    }
    EnsureThreadCom();
    CCOMHandlerInfo& info = HandlerInfo();
    auto smallIcon = static_cast<HICON>(info.GetSmallIcon());
    auto largeIcon = static_cast<HICON>(info.GetLargeIcon());
    CSelectObjectDlg dialog(list, smallIcon, largeIcon);
    const size_t before = list->size();
    // The dialog is the plug-in's resource, not the program's.
    const HINSTANCE previous = AfxGetResourceHandle();
    AfxSetResourceHandle(info.GetResourceModule());
    const INT_PTR result =
        DialogBoxParam(info.GetResourceModule(), MAKEINTRESOURCE(kIddSelectObject), parent,
                       &CSelectObjectDlg::DialogProc, reinterpret_cast<LPARAM>(&dialog));
    // The earlier handle is put back before the result is examined, so it is restored after a
    // cancel as well.
    AfxSetResourceHandle(previous);
    if (result != IDOK) {
        return false;
    }
    // The referenced objects are looked for among the newly chosen ones only.
    MetaObj::CAddObjectInfoList chosen(list->begin() + static_cast<std::ptrdiff_t>(before),
                                       list->end());
    // With 3 entries in the list before and 2 chosen, chosen holds entries 3 and 4 and this count
    // is 2, so whatever AddReferencedObjects appends starts at index 2. Only that tail is inserted
    // into the list, since the first two are there already. Both lists share the same pointers;
    // the objects are not copied.
    const size_t chosenCount = chosen.size();
    AddReferencedObjects(parent, &chosen, chosenCount, smallIcon, largeIcon);
    list->insert(list->end(), chosen.begin() + static_cast<std::ptrdiff_t>(chosenCount),
                 chosen.end());
    return true;
}

bool RegisterServerFile(const std::string& path) {
    std::string extension;
    const size_t dot = path.rfind('.');
    // A dot counts only in the last path component: "/opt/lib.d/server" has no extension, while
    // "/opt/Setup.EXE" gives "exe" after lowering and is refused before anything is loaded.
    if (dot != std::string::npos && path.find('/', dot) == std::string::npos) {
        extension = path.substr(dot + 1);
    }
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // An application would register itself by running with /REGSERVER, as an out-of-process
    // server; there are none here.
    if (extension == "exe") {
        return false;
    }
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        return false;
    }
    auto registerServer =
        reinterpret_cast<DllRegisterServerCall>(dlsym(module, "DllRegisterServer"));
    // A module without the registration function counts as not registered. The outcome is taken
    // before dlclose, because the function's code must stay loaded while it runs.
    const bool registered = registerServer != nullptr && SUCCEEDED(registerServer());
    dlclose(module);
    return registered;
}

// Returns -1 when the dialog yields no file, 0 when the file cannot be registered, and otherwise
// answers by the wanted class: a module that registers itself but does not bring that class still
// gives 0.
int32_t BrowseForServer(HWND parent, const CWideString* identity) {
    std::string filter = LoadNarrow(kIdsServerFilter);
    // The dialog expects zero-terminated strings closed by an empty one. A text such as
    // "Modules|*.so|" becomes two strings, and the zero that c_str adds after the last one closes
    // the list.
    std::replace(filter.begin(), filter.end(), '|', '\0');
    const std::string title = LoadNarrow(kIdsServerTitle);
    char file[4096] = {};
    OPENFILENAME dialog;
    dialog.hwndOwner = parent;
    dialog.lpstrFilter = filter.c_str();
    dialog.lpstrFile = file;
    dialog.nMaxFile = sizeof file;
    dialog.lpstrTitle = title.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileName(&dialog)) {
        return -1;
    }
    if (file[0] == '\0') {
        return 1;
    }
    if (!RegisterServerFile(file)) {
        return 0;
    }
    const CCOMIdentity wanted(identity != nullptr ? Narrow(*identity).c_str() : "");
    return wanted.IsRegistered() ? 1 : 0;
}

}  // namespace comlink
