#pragma once
// Shared by the object cache and object container tests: the built-in class-file handler over
// the repository's examples folder, a cache folder of the test's own, and "a run of the studio"
// (index, handler list and container) that can be made again over the same cache folder.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "engine/class_file_handler.h"
#include "metaobj/handler_loader.h"
#include "metaobj/meta_object.h"
#include "studio/services/project_icon_operations.h"
#include "studio/workspace/core/handler_list.h"
#include "studio/workspace/core/object_cache.h"
#include "studio/workspace/core/object_cache_index.h"
#include "studio/workspace/core/object_container.h"
#include "support/corvane_home.h"
#include "support/source_folder.h"

namespace objcachetest {

inline std::string ExamplesFolder() {
    return corvane::test::RepositoryFolder() + "/examples";
}

inline MetaObj::CMetaObjectHandlerEnumInfo HandlerRecord(const char* name, const char* key) {
    MetaObj::CMetaObjectHandlerEnumInfo info;
    MetaObj::CopyField(info.m_displayName, name);
    MetaObj::CopyField(info.m_key, key);
    return info;
}

// The identity of a class of the example class file, found through its development path.
inline std::string ExampleClass(const char* className) {
    return std::string("ZCF://two_classes.zcf?Class=") + className;
}

// One start of the studio over a cache folder: the index opened, the handler list filled and
// the Objects tab restored.
struct StudioRun {
    explicit StudioRun(const std::string& dataFolder,
                       const MetaObj::CMetaObjectHandlerEnumInfo* extra = nullptr) {
        index.SetConfiguredCapacity(32);
        opened = index.Open(CCacheManager::IndexPathIn(dataFolder.c_str()));
        const auto zcf = HandlerRecord("Corvane Class Files", "ZCF");
        handlers.AddHandler(&zcf);
        if (extra != nullptr)
            handlers.AddHandler(extra);
        container.SetServices(&index, &handlers, nullptr);
        container.RestoreFromIndex();
    }
    ~StudioRun() { container.RemoveAllItems(); }

    CProjectItemFolder* HandlerFolder(const char* key) {
        return container.GetRoot()->FindFolderByKey(key, FALSE);
    }

    CCacheManager index;
    CHandlerList handlers;
    CObjectContainer container;
    BOOL opened = FALSE;
};

// A readable form of a description: name, caption, group, methods with kind, return type and
// parameters, and the object information's properties.
inline std::string TypeText(const MetaObj::CTypeDesc& type) {
    CWideString text;
    type.ToText(text);
    const char* narrow = text.GetNarrow();
    std::ostringstream out;
    out << type.GetKind() << "/" << type.GetByReference() << "/" << (narrow ? narrow : "") << "/"
        << (type.GetTypeName().GetNarrow() ? type.GetTypeName().GetNarrow() : "") << "/"
        << (type.GetSecondName().GetNarrow() ? type.GetSecondName().GetNarrow() : "");
    return out.str();
}

inline std::string Dump(const CObjectCacheEntry& entry) {
    std::ostringstream out;
    out << entry.m_strKey.GetString() << "|" << entry.m_strName.GetString() << "|"
        << entry.m_strCaption.GetString() << "|" << entry.m_strDescription.GetString() << "|"
        << entry.m_strGroupKey.GetString() << "\n";
    for (POSITION pos = entry.m_methods.GetHeadPosition(); pos != nullptr;) {
        const CObjectCacheMethod* method = entry.m_methods.GetNext(pos);
        const char* id = method->m_methodId.GetNarrow();
        out << " " << (id ? id : "") << " " << method->m_strName.GetString() << "/"
            << method->m_strCaption.GetString() << " kind " << method->m_dwKind << " help "
            << method->m_strHelp.GetString() << " -> " << TypeText(method->m_returnType) << "\n";
        for (POSITION p = method->m_params.GetHeadPosition(); p != nullptr;) {
            const CObjectCacheParam* param = method->m_params.GetNext(p);
            out << "  " << param->m_nIndex << " " << param->m_strName.GetString() << "/"
                << param->m_strCaption.GetString() << " dir " << param->m_nDirection << " opt "
                << int(param->m_bOptional) << " var " << int(param->m_bVariant) << " "
                << TypeText(param->m_type) << "\n";
        }
    }
    const MetaObj::CObjectInfo& info = entry.m_objectInfo;
    const char* first = info.m_firstText.GetNarrow();
    out << "info " << info.m_kind << " " << (first ? first : "");
    for (int32_t i = 0; i < info.GetPropertyCount(); ++i) {
        const char* name = info.GetProperty(i)->m_name.GetNarrow();
        const char* value = info.GetProperty(i)->m_value.GetNarrow();
        out << " [" << (name ? name : "") << "=" << (value ? value : "") << "]";
    }
    return out.str();
}

// The built-in class-file handler, finding class files in the examples folder; every test gets
// a data folder of its own for the cache.
class ClassFileHandlerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        MetaObj::ResetStaticHandlerTable();
        RegisterClassFileHandler();
        MetaObj::CMetaObjectEnvironment environment;
        environment.AddObjectPath(ExamplesFolder().c_str());
        MetaObj::SetHandlerEnvironment(&environment);
        SetClassFileHandlerEnvironment(MetaObj::GetHandlerEnvironment());
        InstallProjectIconOperations();
        dataFolder = corvane::test::MakeTempDir("objects");
        ASSERT_FALSE(dataFolder.empty());
    }
    void TearDown() override {
        MetaObj::CMetaObjectEnvironment none;
        MetaObj::SetHandlerEnvironment(&none);
        SetClassFileHandlerEnvironment(MetaObj::GetHandlerEnvironment());
        MetaObj::ResetStaticHandlerTable();
    }

    // Adds a class of the example file to a run, in the group when one is given.
    static CProjectItemObject* AddClass(StudioRun& run, const char* className,
                                        const char* groupKey = "", const char* groupName = "") {
        MetaObj::CAddObjectInfo info;
        info.SetIdentity(ExampleClass(className).c_str());
        info.SetObjectName(className);
        info.SetGroupIdentity(groupKey);
        info.SetGroupName(groupName);
        return run.container.AddObjectFromInfo(&info);
    }

    std::string dataFolder;
};

}  // namespace objcachetest
