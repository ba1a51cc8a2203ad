/*
 * Presents the COM handler to its host through display texts, icons, module paths, a capability
 * mask and the dialogs for choosing objects. Refresh fills the texts, icons and paths from the
 * resource module, and the getters hand out what it stored. The object also keeps a list of
 * handlers and deletes those still listed when it is destroyed. A separate function reads the
 * machine's DCOM switch from the registry.
 */
#include "handlers/comlink/com_handler_info.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "handlers/comlink/com_handler.h"
#include "handlers/comlink/com_object_chooser.h"
#include "handlers/comlink/comlink_module.h"
#include "handlers/comlink/comlink_resources.h"
#include "platform/core/file_api.h"
#include "platform/registry/registry.h"
#include "platform/win32/images.h"
#include "platform/win32/resources.h"

namespace {

constexpr uint32_t kCapabilities = 0xF001F035u;

CWideString ResourceText(HINSTANCE module, UINT id) {
    char buffer[260];
    const int length = LoadString(module, id, buffer, sizeof buffer);
    // A string that cannot be loaded gives length 0 and so an empty text; the buffer is not read
    // in that case, as it may be uninitialised.
    return CWideString(length > 0 ? buffer : "");
}

const char* NarrowOrEmpty(const CWideString& text) {
    const char* narrow = text.GetNarrow();
    return narrow != nullptr ? narrow : "";
}

}  // namespace

CCOMHandlerInfo::~CCOMHandlerInfo() {
    // A handler deleted elsewhere must first be taken out with RemoveHandler, or it would be
    // deleted a second time here.
    for (CMetaObjectCOMHandler* handler : m_handlers) {
        delete handler;
    }
    m_handlers.clear();
    DestroyIcon(m_smallIcon);
    DestroyIcon(m_largeIcon);
}

void CCOMHandlerInfo::Release() {}

const char* CCOMHandlerInfo::GetName() {
    return NarrowOrEmpty(m_displayName);
}

const char* CCOMHandlerInfo::GetShortName() {
    return NarrowOrEmpty(m_shortName);
}

const char* CCOMHandlerInfo::GetDescription() {
    return NarrowOrEmpty(m_description);
}

const char* CCOMHandlerInfo::GetModulePath() {
    return NarrowOrEmpty(m_modulePath);
}

const char* CCOMHandlerInfo::GetModuleDirectory() {
    return NarrowOrEmpty(m_moduleDirectory);
}

HANDLE CCOMHandlerInfo::GetSmallIcon() {
    return m_smallIcon;
}

HANDLE CCOMHandlerInfo::GetLargeIcon() {
    return m_largeIcon;
}

int32_t CCOMHandlerInfo::AddObjects(HANDLE parentWindow, MetaObj::CAddObjectInfoList* list) {
    return comlink::RunObjectChooser(static_cast<HWND>(parentWindow), list) ? 1 : 0;
}

int32_t CCOMHandlerInfo::ScanForObjects(const char*, MetaObj::CAddObjectInfoList*) {
    return 0;
}

int32_t CCOMHandlerInfo::GetAvailability() {
    return 0;
}

int32_t CCOMHandlerInfo::BrowseForObject(HANDLE parentWindow, CWideString* identity) {
    comlink::EnsureThreadCom();
    return comlink::BrowseForServer(static_cast<HWND>(parentWindow), identity);
}

int32_t CCOMHandlerInfo::Unload() {
    return 1;
}

// Frees the list alone; what its pointers refer to is left untouched, unlike in FreeTextList.
void CCOMHandlerInfo::FreeList(MetaObj::CPointerList* list) {
    delete list;
}

void CCOMHandlerInfo::FreeTextList(MetaObj::CPointerList* list) {
    if (list == nullptr) {
        return;
    }
    for (void* block : *list) {
        // The blocks must come from malloc or a relative, not from new.
        std::free(block);
    }
    delete list;
}

void CCOMHandlerInfo::FreeAddObjectList(MetaObj::CAddObjectInfoList* list) {
    if (list == nullptr) {
        return;
    }
    // Entries may carry this object's own icons, which have to outlive the list. Any other handle
    // must belong to a single field, since each field is destroyed separately.
    const auto destroy = [this](HANDLE icon) {
        if (icon != nullptr && icon != m_smallIcon && icon != m_largeIcon) {
            DestroyIcon(static_cast<HICON>(icon));
        }
    };
    for (MetaObj::CAddObjectInfo* entry : *list) {
        if (entry == nullptr) {
            continue;
        }
        destroy(entry->m_smallIcon);
        destroy(entry->m_largeIcon);
        destroy(entry->m_groupSmallIcon);
        destroy(entry->m_groupLargeIcon);
        delete entry;
    }
    delete list;
}

// Bits outside the constant are dropped: a mask of 0xFF comes back as 0x35.
uint32_t CCOMHandlerInfo::FilterCapabilities(uint32_t mask) {
    return mask & kCapabilities;
}

void CCOMHandlerInfo::Refresh() {
    if (m_resourceModule == nullptr) {
        // Shared icons are the resource table's; they are forgotten, not destroyed.
        m_smallIcon = nullptr;
        m_largeIcon = nullptr;
        m_displayName = CWideString();
        m_shortName = CWideString();
        m_description = CWideString();
        m_modulePath = CWideString();
        m_moduleDirectory = CWideString();
        return;
    }
    m_displayName = ResourceText(m_resourceModule, comlink::kIdsDisplayName);
    m_description = ResourceText(m_resourceModule, comlink::kIdsDescription);
    m_shortName = ResourceText(m_resourceModule, comlink::kIdsShortName);
    m_largeIcon = LoadIcon(m_resourceModule, MAKEINTRESOURCE(comlink::kIdiHandler));
    m_smallIcon = static_cast<HICON>(LoadImage(
        m_resourceModule, MAKEINTRESOURCE(comlink::kIdiHandler), IMAGE_ICON, 16, 16, LR_SHARED));
    // A shared load can return the icon already loaded from the same resource, whatever size is
    // asked for. The copy then goes back to the resource for a real 16 by 16 image.
    if (m_smallIcon == m_largeIcon) {
        m_smallIcon =
            static_cast<HICON>(CopyImage(m_largeIcon, IMAGE_ICON, 16, 16, LR_COPYFROMRESOURCE));
    }
    char path[4096];
    const DWORD length = GetModuleFileName(m_resourceModule, path, sizeof path);
    // A length equal to the buffer size means the path was cut off, and it is then treated as
    // empty.
    const std::string modulePath(path, length < sizeof path ? length : 0);
    size_t cut = modulePath.rfind('\\');
    if (cut == std::string::npos) {
        cut = modulePath.rfind('/');
    }
    m_modulePath = CWideString(modulePath.c_str());
    // "C:\tools\h.dll" gives "C:\tools"; a path without a separator is kept whole.
    m_moduleDirectory = CWideString(
        modulePath.substr(0, cut == std::string::npos ? modulePath.size() : cut).c_str());
}

void CCOMHandlerInfo::AddHandler(CMetaObjectCOMHandler* handler) {
    m_handlers.push_back(handler);
}

void CCOMHandlerInfo::RemoveHandler(CMetaObjectCOMHandler* handler) {
    // Only the list entry goes; the handler is not deleted, and one that is not listed changes
    // nothing.
    m_handlers.erase(std::remove(m_handlers.begin(), m_handlers.end(), handler), m_handlers.end());
}

bool IsDcomEnabled() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\OLE", 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return false;
    }
    char value[16] = {};
    // The byte held back keeps the value zero-terminated even if the registry data is not.
    DWORD size = sizeof value - 1;
    const LONG result = RegQueryValueExA(key, "EnableDCOM", nullptr, nullptr,
                                         reinterpret_cast<LPBYTE>(value), &size);
    RegCloseKey(key);
    // The empty value is ruled out first because strchr would also find the terminator. "Y",
    // "true" and "1" count as enabled, "N" does not.
    return result == ERROR_SUCCESS && value[0] != '\0' && std::strchr("1TtYy", value[0]) != nullptr;
}
