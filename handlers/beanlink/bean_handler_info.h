#pragma once
// beanlink's handler information: the names of the handler kind, its availability, the scan of
// folders for the beans in their archives, and the list of live bean handler objects (each
// unlinks itself when its last reference goes). One instance per loaded module.
//
// Thread-safety: the list of live handlers holds its own lock; the rest is set up once.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "metaobj/handler.h"
#include "platform/win32/win_defs.h"

class CMetaObjectBeanHandler;

// How a bean is labelled: 0 the class name after its last ".", 1 the whole class name, 2 the
// short name and, in brackets, the identity's object name after its last "/" (or "\").
enum BeanDisplayMode : int32_t { kDisplayShort = 0, kDisplayFull = 1, kDisplayWithSource = 2 };

// 0 for a null argument or an unknown mode, else 1.
int32_t DisplayName(const char* beanClassName, const char* identity, std::string* out,
                    int32_t mode);

// A row of the bean list: the texts it is labelled from.
struct BeanRowLabel {
    std::string identity;
    std::string className;
    std::string label;
};
// Rows whose labels are equal (case ignored) are labelled again with the full class name, and
// those still equal then with their source.
void RelabelEqualNames(std::vector<BeanRowLabel>& rows);

// The package of a class name (the whole name in the default package).
std::string BeanGroupName(const std::string& className);

class CBeanHandlerInfo : public MetaObj::CMetaObjectHandlerInfo {
public:
    CBeanHandlerInfo();
    ~CBeanHandlerInfo() override;

    void Release() override;
    const char* GetName() override;
    const char* GetShortName() override;
    const char* GetDescription() override;
    const char* GetModulePath() override;
    const char* GetModuleDirectory() override;
    HANDLE GetSmallIcon() override;
    HANDLE GetLargeIcon() override;
    int32_t AddObjects(HANDLE parentWindow, MetaObj::CAddObjectInfoList* list) override;
    int32_t ScanForObjects(const char* paths, MetaObj::CAddObjectInfoList* list) override;
    int32_t GetAvailability() override;
    int32_t BrowseForObject(HANDLE parentWindow, CWideString* identity) override;
    int32_t Unload() override;
    void FreeList(MetaObj::CPointerList* list) override;
    void FreeTextList(MetaObj::CPointerList* list) override;
    void FreeAddObjectList(MetaObj::CAddObjectInfoList* list) override;
    uint32_t FilterCapabilities(uint32_t mask) override;

    // Reads the module's names and paths.
    void Refresh();
    // Makes the icons once a GUI application runs.
    void EnsureIcons();
    void AddHandler(CMetaObjectBeanHandler* handler);
    void RemoveHandler(CMetaObjectBeanHandler* handler);
    size_t GetHandlerCount();
    // The beans of one archive as add-object records, registered as chosen; their number.
    int32_t AddBeansOfArchive(const std::string& archivePath, MetaObj::CAddObjectInfoList* list);

private:
    std::string m_name;
    std::string m_shortName;
    std::string m_description;
    std::string m_modulePath;
    std::string m_moduleDirectory;
    HICON m_smallIcon = nullptr;
    HICON m_largeIcon = nullptr;
    std::mutex m_lock;
    std::vector<CMetaObjectBeanHandler*> m_handlers;
};

namespace beanlink {
// The module's one handler information.
CBeanHandlerInfo& HandlerInfo();
}  // namespace beanlink
