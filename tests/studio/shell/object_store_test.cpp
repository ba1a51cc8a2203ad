// The application's object cache over the real index, container and handler list: made at
// start-up in the user's data folder, with one fixed folder per handler, and kept from one run
// to the next.

#include <filesystem>
#include <string>

#include "platform/registry/locations.h"
#include "studio/services/object_store_base.h"
#include "studio/services/shell_parts.h"
#include "studio/shell/object_store.h"
#include "studio/shell/shell_fixture.h"

namespace {

class ObjectStoreStartup : public ShellStartup {
protected:
    void SetUp() override {
        ShellStartup::SetUp();
        corvane::shell::Parts().createObjectStore = [] {
            return std::make_unique<CWorkspaceObjectStore>();
        };
        app.reset();
        app = std::make_unique<CAdminApplication>();
    }
    CWorkspaceObjectStore* Store() {
        return dynamic_cast<CWorkspaceObjectStore*>(app->GetObjectStore());
    }
};

TEST_F(ObjectStoreStartup, TheIndexIsMadeAndTheHandlersGetTheirFoldersGroupsKeptAcrossRuns) {
    ASSERT_NE(Start(), nullptr);
    ASSERT_NE(Store(), nullptr);
    const std::string index = corvane::DataDir() + "/Cache/Index.dat";
    EXPECT_TRUE(std::filesystem::exists(index));
    CProjectItemFolder* root = Store()->GetContainer().GetRoot();
    ASSERT_NE(root, nullptr);
    // The built-in class-file handler is always listed.
    ASSERT_GE(root->m_children.GetCount(), 1);
    CProjectItem* handlerFolder = root->m_children.GetHead();
    ASSERT_TRUE(handlerFolder->IsFolder());
    const CString key = static_cast<CProjectItemFolder*>(handlerFolder)->m_strKey;
    ASSERT_FALSE(key.IsEmpty());

    // A group stored in this run is in the tab of the next.
    const CString groupKey = key + "://group";
    ASSERT_NE(Store()->GetContainer().AddGroupFolder(groupKey, "Shop", nullptr, nullptr), nullptr);
    ASSERT_TRUE(Store()->GetIndex().StoreSlot(groupKey, "Shop", "", nullptr, nullptr, TRUE));
    TearDown();
    SetUp();
    ASSERT_NE(Start(), nullptr);
    CProjectItemFolder* again = Store()->GetContainer().GetRoot();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->FindFolderByKey(groupKey, TRUE), nullptr);
}

}  // namespace
