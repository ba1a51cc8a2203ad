/*
 * Presents the bean handler kind to the studio: its texts, paths, icons and capability bits, the
 * dialogs that let a user pick beans, and a folder scan that adds beans without a dialog. One
 * static object, reached through HandlerInfo(), holds all of this together with the list of
 * registered handlers. Picked or scanned beans travel as entries of a CAddObjectInfoList, which
 * FreeAddObjectList releases while sparing the two icons kept here. The mutex covers only the
 * handler list; texts and icons are read and written without it. The label helpers at the top
 * stand apart and work on plain strings.
 */
#include "handlers/beanlink/bean_handler_info.h"

#include <dirent.h>
#include <dlfcn.h>
#include <strings.h>

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <new>

#include "handlers/beanlink/bean_choosers.h"
#include "handlers/beanlink/bean_handler.h"
#include "handlers/beanlink/bean_handler_methods.h"
#include "handlers/beanlink/bean_registry.h"
#include "handlers/beanlink/beanlink_module.h"
#include "handlers/beanlink/beanlink_resources.h"
#include "handlers/beanlink/jni_layer.h"
#include "platform/win32/images.h"
#include "platform/win32/message_box.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"

using namespace MetaObj;

namespace {

// The capability bits this handler kind offers.
constexpr uint32_t kCapabilities = 0xF0007005;

// Without the separator the whole text comes back; a text ending in the separator gives an empty
// string.
std::string AfterLast(const std::string& text, char separator) {
    const size_t at = text.rfind(separator);
    return at == std::string::npos ? text : text.substr(at + 1);
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

// The length must exceed 4, so an entry called just ".jar" does not count as an archive, while
// "a.JAR" does.
bool EndsWithJar(const std::string& name) {
    return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".jar") == 0;
}

}  // namespace

// Returns 1 when out was written, and 0 for a null argument or an unlisted mode, in which case out
// keeps its old text. For the class "demo.ui.Button" the short form is "Button" and the full form
// is the name unchanged.
int32_t DisplayName(const char* beanClassName, const char* identity, std::string* out,
                    int32_t mode) {
    if (beanClassName == nullptr || identity == nullptr || out == nullptr) {
        return 0;
    }
    const std::string name = beanClassName;
    switch (mode) {
        case kDisplayShort:
            *out = AfterLast(name, '.');
            return 1;
        case kDisplayFull:
            *out = name;
            return 1;
        case kDisplayWithSource: {
            // The source is the last path part of the identity's object name. A backslash anywhere
            // makes that the separator, otherwise the slash is used: the object name
            // "lib/forms.jar" yields "Button (forms.jar)".
            const std::string object = CObjectIdentity(identity).GetObjectName();
            const std::string source = object.find('\\') != std::string::npos
                                           ? AfterLast(object, '\\')
                                           : AfterLast(object, '/');
            *out = AfterLast(name, '.') + " (" + source + ")";
            return 1;
        }
        default:
            return 0;
    }
}

// Makes equal labels distinguishable in two passes, leaving labels that are already unique alone.
// Two rows "Button" from a.Button and b.Button become their full names in the first pass and stay
// so. If both rows are a.Button, the full names still match, and the second pass appends each
// row's source. Rows that agree in class and source remain equal.
void RelabelEqualNames(std::vector<BeanRowLabel>& rows) {
    for (int32_t mode : {kDisplayFull, kDisplayWithSource}) {
        // All comparisons of a pass finish before any label changes. Relabelling inside the
        // compare loop would make the first of three equal rows differ from the third before they
        // were compared.
        std::vector<bool> equal(rows.size(), false);
        for (size_t a = 0; a < rows.size(); ++a) {
            for (size_t b = a + 1; b < rows.size(); ++b) {
                if (EqualNoCase(rows[a].label, rows[b].label)) {
                    equal[a] = equal[b] = true;
                }
            }
        }
        for (size_t n = 0; n < rows.size(); ++n) {
            if (equal[n]) {
                DisplayName(rows[n].className.c_str(), rows[n].identity.c_str(), &rows[n].label,
                            mode);
            }
        }
    }
}

// "demo.ui.Button" belongs to the group "demo.ui"; a class without a package forms a group under
// its own name.
std::string BeanGroupName(const std::string& className) {
    const size_t dot = className.rfind('.');
    return dot == std::string::npos ? className : className.substr(0, dot);
}

CBeanHandlerInfo::CBeanHandlerInfo() {
    // Must precede Refresh, which loads its texts and icons from the module's resources.
    beanlink::EnsureResources();
    Refresh();
}

CBeanHandlerInfo::~CBeanHandlerInfo() {
    std::vector<CMetaObjectBeanHandler*> live;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // The list is swapped out under the lock and the handlers are deleted after it is
        // released. A RemoveHandler call made during a delete can then take the non-recursive
        // mutex, and simply finds nothing to erase.
        live.swap(m_handlers);
    }
    for (CMetaObjectBeanHandler* handler : live) {
        delete handler;
    }
    DestroyIcon(m_smallIcon);
    DestroyIcon(m_largeIcon);
}

// Called again from each place that needs icons, because the GUI application may start after this
// object was built. Once a large icon exists, further calls do nothing.
void CBeanHandlerInfo::EnsureIcons() {
    // Icons are pictures of the GUI layer: without a running GUI application (a host that only
    // calls objects) there are none to make.
    if (m_largeIcon != nullptr ||
        qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return;
    }
    const HINSTANCE module = beanlink::ThisModule();
    m_largeIcon = LoadIcon(module, MAKEINTRESOURCE(beanlink::kIdiHandler));
    m_smallIcon = static_cast<HICON>(
        LoadImage(module, MAKEINTRESOURCE(beanlink::kIdiHandler), IMAGE_ICON, 16, 16, LR_SHARED));
    // When both loads give the same handle, a 16 by 16 copy takes the small icon's place.
    if (m_smallIcon == m_largeIcon) {
        m_smallIcon =
            static_cast<HICON>(CopyImage(m_largeIcon, IMAGE_ICON, 16, 16, LR_COPYFROMRESOURCE));
    }
}

void CBeanHandlerInfo::Refresh() {
    m_name = beanlink::LoadModuleText(beanlink::kIdsDisplayName);
    m_shortName = beanlink::LoadModuleText(beanlink::kIdsShortName);
    m_description = beanlink::LoadModuleText(beanlink::kIdsDescription);
    EnsureIcons();
    Dl_info info{};
    // The address of a function in this library makes dladdr name the library itself, not the host
    // program. If the lookup fails, both paths keep their former values.
    if (dladdr(reinterpret_cast<void*>(&beanlink::HandlerInfo), &info) != 0 &&
        info.dli_fname != nullptr) {
        m_modulePath = info.dli_fname;
        m_moduleDirectory = beanlink::ModuleDirectory();
    }
}

// Frees nothing, since the object is a static that lives until the program ends.
void CBeanHandlerInfo::Release() {}

// The pointer refers to the member string's own buffer, so a later Refresh can invalidate it;
// callers that keep the text must copy it. The same holds for the other text getters.
const char* CBeanHandlerInfo::GetName() {
    return m_name.c_str();
}
const char* CBeanHandlerInfo::GetShortName() {
    return m_shortName.c_str();
}
const char* CBeanHandlerInfo::GetDescription() {
    return m_description.c_str();
}
const char* CBeanHandlerInfo::GetModulePath() {
    return m_modulePath.c_str();
}
const char* CBeanHandlerInfo::GetModuleDirectory() {
    return m_moduleDirectory.c_str();
}
HANDLE CBeanHandlerInfo::GetSmallIcon() {
    EnsureIcons();
    return m_smallIcon;
}
HANDLE CBeanHandlerInfo::GetLargeIcon() {
    EnsureIcons();
    return m_largeIcon;
}

// Returns 1 when the bean dialog was accepted, not the number of beans added; 0 covers cancelling
// and missing preconditions.
int32_t CBeanHandlerInfo::AddObjects(HANDLE parentWindow, CAddObjectInfoList* list) {
    if (beanlink::CurrentJavaVM() == nullptr || list == nullptr ||
        beanlink::AttachCurrentThreadEnv() == nullptr) {
        return 0;
    }
    const auto parent = static_cast<HWND>(parentWindow);
    EnsureIcons();
    // Looks the class up only to learn whether the Java support classes can be reached, before any
    // dialog opens; the reference is dropped at once.
    jclass handlerClass = beanlink::jniFindClass(beanlink::kBeanHandlerClass);
    if (beanlink::JavaExceptionPending() || handlerClass == nullptr) {
        MessageBox(parent, beanlink::LoadModuleText(beanlink::kIdsNoSupportArchive).c_str(),
                   beanlink::LoadModuleText(beanlink::kIdsNoSupportArchiveCaption).c_str(),
                   MB_OK | MB_ICONWARNING);
        return 0;
    }
    beanlink::jniDeleteLocalRef(handlerClass);
    std::vector<std::string> archives;
    beanlink::CSelectBeanArchiveDlg archiveDialog(&archives, false);
    if (archiveDialog.DoModal(parent) != IDOK) {
        return 0;
    }
    beanlink::CSelectBeansDlg beansDialog(&archives, list, false, m_largeIcon, m_smallIcon);
    return beansDialog.DoModal(parent) == IDOK ? 1 : 0;
}

// Returns 1 only when a bean was chosen, and writes identity only then.
int32_t CBeanHandlerInfo::BrowseForObject(HANDLE parentWindow, CWideString* identity) {
    if (beanlink::CurrentJavaVM() == nullptr || identity == nullptr ||
        beanlink::AttachCurrentThreadEnv() == nullptr) {
        return 0;
    }
    const auto parent = static_cast<HWND>(parentWindow);
    EnsureIcons();
    std::vector<std::string> archives;
    beanlink::CSelectBeanArchiveDlg archiveDialog(&archives, true);
    if (archiveDialog.DoModal(parent) != IDOK || archives.empty()) {
        return 0;
    }
    const char* given = identity->GetNarrow();
    CObjectIdentity wanted(given != nullptr ? given : "");
    // Only the first archive counts here, reduced to its file name: "/opt/beans/a.jar" becomes
    // "a.jar".
    const size_t slash = archives.front().rfind('/');
    wanted.SetObjectName(
        (slash == std::string::npos ? archives.front() : archives.front().substr(slash + 1))
            .c_str());
    std::string found;
    if (beanlink::FindArchiveForIdentity(wanted.GetFullText().c_str(), found) == 1) {
        return 0;
    }
    auto* chosen = new (std::nothrow) CAddObjectInfoList;
    if (chosen == nullptr) {
        return 0;
    }
    beanlink::CSelectBeansDlg beansDialog(&archives, chosen, true, m_largeIcon, m_smallIcon);
    int32_t answer = 0;
    if (beansDialog.DoModal(parent) == IDOK && !chosen->empty()) {
        *identity = CWideString(chosen->front()->m_identity.GetFullText().c_str());
        answer = 1;
    }
    // The entries were needed only to read the chosen identity, so they are released whether the
    // dialog was accepted or cancelled.
    FreeAddObjectList(chosen);
    return answer;
}

// The list must not be null; ScanForObjects checks it beforehand. Returns the number of entries
// appended to the list.
int32_t CBeanHandlerInfo::AddBeansOfArchive(const std::string& archivePath,
                                            CAddObjectInfoList* list) {
    EnsureIcons();
    std::vector<std::string> names;
    beanlink::ListArchiveBeans(archivePath, names);
    int32_t added = 0;
    for (const std::string& className : names) {
        if (className.empty()) {
            continue;
        }
        CAddObjectInfo* info = beanlink::NewBeanObjectInfo(
            className, m_shortName + "://" + className, m_largeIcon, m_smallIcon);
        // Running out of entries stops the loop, but those already appended stay in the list and
        // in the count.
        if (info == nullptr) {
            break;
        }
        list->push_back(info);
        beanlink::BeanRegistry().Add(archivePath, className);
        // Each added class is registered and marked before DropUnchosen runs after the loop; keep
        // that order.
        beanlink::BeanRegistry().MarkChosen(className);
        ++added;
    }
    beanlink::BeanRegistry().DropUnchosen();
    if (beanlink::AnyArchiveMissing() &&
        MessageBox(nullptr, beanlink::LoadModuleText(beanlink::kIdsAddToBeanPaths).c_str(),
                   beanlink::LoadModuleText(beanlink::kIdsAddToBeanPathsCaption).c_str(),
                   MB_YESNO | MB_ICONQUESTION) == IDYES) {
        beanlink::AppendMissingArchives();
    }
    return added;
}

// Looks only at the direct entries of each folder, not at subfolders. A folder that cannot be
// opened is skipped.
int32_t CBeanHandlerInfo::ScanForObjects(const char* paths, CAddObjectInfoList* list) {
    if (paths == nullptr || list == nullptr) {
        return 0;
    }
    const std::string all = paths;
    int32_t total = 0;
    size_t position = 0;
    for (std::string folder = beanlink::NextPathToken(all, position); !folder.empty();
         folder = beanlink::NextPathToken(all, position)) {
        // One trailing separator is cut so that joining gives "/opt/beans/a.jar" without a double
        // slash. The size test keeps the root folder "/" from becoming empty.
        if (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) {
            folder.pop_back();
        }
        DIR* directory = opendir(folder.c_str());
        if (directory == nullptr) {
            continue;
        }
        std::vector<std::string> archives;
        while (dirent* entry = readdir(directory)) {
            if (EndsWithJar(entry->d_name)) {
                archives.push_back(folder + "/" + entry->d_name);
            }
        }
        closedir(directory);
        // readdir promises no order, so sorting keeps the order of the added beans the same from
        // run to run.
        std::sort(archives.begin(), archives.end());
        for (const std::string& archive : archives) {
            total += AddBeansOfArchive(archive, list);
        }
    }
    // When the folders gave no beans, the whole text is tried as the path of one archive, so a
    // caller may also pass a single jar file.
    if (total == 0) {
        total = AddBeansOfArchive(all, list);
    }
    return total;
}

// 0 means usable, -1 that there is no Java machine.
int32_t CBeanHandlerInfo::GetAvailability() {
    return beanlink::CurrentJavaVM() != nullptr ? 0 : -1;
}

int32_t CBeanHandlerInfo::Unload() {
    // A machine handed over by the host is only forgotten: it serves the whole program.
    beanlink::DestroyJavaVMState();
    return 1;
}

// Deletes the list alone; whatever its pointers refer to stays with its owner.
void CBeanHandlerInfo::FreeList(CPointerList* list) {
    delete list;
}

// The texts are released with free, so they must come from malloc or strdup, not from new.
void CBeanHandlerInfo::FreeTextList(CPointerList* list) {
    if (list == nullptr) {
        return;
    }
    for (void* text : *list) {
        std::free(text);
    }
    delete list;
}

void CBeanHandlerInfo::FreeAddObjectList(CAddObjectInfoList* list) {
    if (list == nullptr) {
        return;
    }
    for (CAddObjectInfo* info : *list) {
        if (info == nullptr) {
            continue;
        }
        for (HANDLE icon : {info->m_groupSmallIcon, info->m_groupLargeIcon, info->m_smallIcon,
                            info->m_largeIcon}) {
            // Entries made here carry this object's own two icons. Destroying those would break
            // the other entries and the getters, so only foreign icons are destroyed.
            if (icon != nullptr && icon != m_smallIcon && icon != m_largeIcon) {
                DestroyIcon(static_cast<HICON>(icon));
            }
        }
        delete info;
    }
    delete list;
}

// Keeps just the requested bits that are offered: a mask of 0xF gives 0x5.
uint32_t CBeanHandlerInfo::FilterCapabilities(uint32_t mask) {
    return mask & kCapabilities;
}

void CBeanHandlerInfo::AddHandler(CMetaObjectBeanHandler* handler) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_handlers.push_back(handler);
}

// Erases each occurrence of the pointer, and does nothing for a handler that is not listed. The
// handler itself is not deleted.
void CBeanHandlerInfo::RemoveHandler(CMetaObjectBeanHandler* handler) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_handlers.erase(std::remove(m_handlers.begin(), m_handlers.end(), handler), m_handlers.end());
}

size_t CBeanHandlerInfo::GetHandlerCount() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_handlers.size();
}

namespace beanlink {

CBeanHandlerInfo& HandlerInfo() {
    // Built on the first call, which C++ makes safe against concurrent callers. The constructor
    // must not call HandlerInfo() itself, even indirectly; Refresh only takes its address.
    static CBeanHandlerInfo info;
    return info;
}

}  // namespace beanlink
