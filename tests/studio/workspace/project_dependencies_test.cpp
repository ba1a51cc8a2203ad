// The Data Sources and Objects folders of a project built from real application files (the
// example written through the storage layer with data sources and objects of the test's own),
// checked against the unixODBC data sources of the test set-up, definitions in the registry
// store, the built-in class-file handler over the examples folder and the application's object
// container, in a started studio.

#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "metaobj/handler_loader.h"
#include "model/action_node.h"
#include "model/object_actions.h"
#include "model/source_specification.h"
#include "platform/registry/registry.h"
#include "platform/win32/message_box.h"
#include "storage/atomic_save.h"
#include "storage/disk_file.h"
#include "storage/specification_server.h"
#include "storage/zelta_file.h"
#include "studio/services/object_store_base.h"
#include "studio/services/shell_parts.h"
#include "studio/services/workspace_window.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/shell/object_store.h"
#include "studio/shell/shell_fixture.h"
#include "studio/shell/zaf_document.h"
#include "studio/workspace/core/ds_type_managers.h"
#include "studio/workspace/project_dependencies.h"
#include "studio/workspace/project_dialogs.h"
#include "studio/workspace/project_document.h"
#include "support/corvane_home.h"
#include "support/source_folder.h"
// After the window layer's headers.
#include "data/odbc_test_support_with_windows.h"

namespace {

using corvane::test::MakeTempDir;
using corvane::test::ReadFile;

// Checks how a project finds, counts and resolves the data sources and objects its application
// files use. WriteApplication makes a file with chosen dependencies from an example, AddFile puts
// it in the project, and the document then collects reference-counted items into its two
// dependency folders, which Items and Names turn into text for comparison. The fixture starts a
// studio with doubles for the data-source and object tabs and records each list of unresolved
// items it is asked to show. NewProject has to come before AddFile. Resolving takes two steps:
// ResolveDependencyItem marks what cannot be found, then ResolveDependency asks the user about a
// marked item.
std::string Example(const char* name) {
    return corvane::test::RepositoryFolder() + "/examples/" + name;
}

std::string ClassIdentity(const char* file, const char* className) {
    return std::string("ZCF://") + file + "?Class=" + className;
}

struct Source {
    DWORD kind;
    const char* name;
};
struct Object {
    std::string identity;
    const char* name;
};

// The example application with its database actions given the data sources and its object
// actions the objects, in tree order; the other actions keep the file's default data source and
// no object. Written as XML, or in the older chunk form.
void WriteApplication(const std::string& path, const std::vector<Source>& sources,
                      const std::vector<Object>& objects, bool chunkForm = false) {
    TZeltaFile model(0);
    {
        // The inner block closes the example and drops the loader before the model is changed and
        // saved elsewhere.
        TDataFile in;
        const CText name(Example("every_action.zaf").c_str());
        ASSERT_EQ(in.Open(&name, TDiskFile::kModeReadAll), 0);
        in.SetName(name);
        TQuerySpecificationServer factory;
        ASSERT_EQ(model.Load(&in, &factory, nullptr, true, true), 0);
        in.Close();
    }
    // Two separate positions, because source and object actions are mixed in the tree while each
    // list fills only its own kind.
    size_t source = 0;
    size_t object = 0;
    TActionNode* root = model.GetActionTree();
    for (TActionNode* node = root; node != nullptr; node = TActionNode::NextPreOrder(node, root)) {
        if (auto* spec = dynamic_cast<TSourceSpecification*>(node->specification)) {
            // Actions beyond the end of the list are left as the example has them.
            if (source < sources.size()) {
                spec->SetDataSourceKind(sources[source].kind);
                spec->SetDataSourceName(CText(sources[source].name));
                ++source;
            }
        } else if (auto* spec = dynamic_cast<TObjectSpecification*>(node->specification)) {
            if (object < objects.size()) {
                spec->SetIdentityText(objects[object].identity.c_str());
                spec->SetObjectName(CText(objects[object].name));
                ++object;
            }
        }
    }
    // Without this check an example with too few actions would quietly give a file that lacks some
    // of the requested dependencies.
    ASSERT_EQ(source, sources.size()) << "the example has fewer database actions";
    ASSERT_EQ(object, objects.size()) << "the example has fewer object actions";
    if (!chunkForm) {
        ASSERT_EQ(SaveZeltaFileAtomically(model, path, false, true), 0);
        return;
    }
    TDataFile out;
    const CText target(path.c_str());
    ASSERT_EQ(out.Open(&target, TDiskFile::kModeCreateUpdate), 0);
    ASSERT_EQ(model.Save(&out, false, false), 0);
    out.Close();
    // The explicit length of 4 is needed: the marker contains zero bytes, and a string built from
    // the literal alone would end after its first byte.
    ASSERT_EQ(ReadFile(path).substr(0, 4), std::string("\x01\x00\x00\x02", 4));
}

// "name count flags" of every item of a folder, in order.
std::vector<std::string> Items(const CProjectItemFolder* folder) {
    // Gives entries such as corvane_lite 3 or undefined 1 unresolved, so one comparison covers
    // order, count and state.
    std::vector<std::string> items;
    for (POSITION pos = folder->m_children.GetHeadPosition(); pos != nullptr;) {
        const CProjectItem* item = folder->m_children.GetNext(pos);
        items.push_back(std::string(item->m_strName.GetString()) + " " +
                        std::to_string(item->GetRefCount()) +
                        ((item->m_dwFlags & kProjectItemUnresolved) != 0 ? " unresolved" : ""));
    }
    return items;
}

// Unlike Items this allows null entries, which MergeDependencies leaves in a list for items it
// absorbed or dropped.
std::vector<std::string> Names(const CProjectItemList& list) {
    std::vector<std::string> names;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        const CProjectItem* item = list.GetNext(pos);
        names.emplace_back(item != nullptr ? item->m_strName.GetString() : "(null)");
    }
    return names;
}

// The data-source tab: a New command defines the data source the test names.
class DataSourceViewDouble : public CWnd, public corvane::shell::CDataSourceCommands {
public:
    // The command is recorded even when no name is set; an empty name plays a user who leaves the
    // dialog without defining anything.
    void DoCommand(UINT nID) override {
        commands.push_back(nID);
        if (define.name.empty())
            return;
        TDSrcTypeManagerList managers;
        CString name = define.name.c_str();
        CDSPref definition;
        definition.m_dwKind = define.kind;
        // The manager is used unchecked, so a test that sets a name must pair it with a kind that
        // has a manager.
        EXPECT_EQ(managers.FindByKind(define.kind)->SaveDataSource(name, &definition), 0);
    }
    BOOL IsCommandEnabled(UINT) override { return TRUE; }
    BOOL IsPrimaryKeyChecked() override { return FALSE; }

    std::vector<UINT> commands;
    struct {
        DWORD kind = 0;
        std::string name;
    } define;
};

// The Objects tab: remembers the handlers whose add-objects dialog was asked for.
class ObjectViewDouble : public CWnd, public CObjectViewOps {
public:
    // Answers FALSE and adds nothing, so the object asked for stays unresolved.
    BOOL AddObjectsWithHandler(const CString& handler) override {
        handlers.emplace_back(handler.GetString());
        return FALSE;
    }
    std::vector<std::string> handlers;
};

// The views are static because the studio creates this window through a factory that captures
// nothing. They point at members of the running fixture and are null between tests.
class DependencyWorkspace : public DoubleWorkspaceWindow {
public:
    CWnd* GetView(int kind) override {
        if (kind == corvane::shell::kWorkspaceDataSourceView)
            return dataSources;
        if (kind == corvane::shell::kWorkspaceObjectView)
            return objects;
        return DoubleWorkspaceWindow::GetView(kind);
    }
    static inline DataSourceViewDouble* dataSources = nullptr;
    static inline ObjectViewDouble* objects = nullptr;
};

// Hears the resolved-dependency broadcasts.
class Listener : public CWnd {
public:
    // Stores only the item's address, for comparison with the item under test, and passes the
    // message on.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == BroadcastMessage && wParam == kBroadcastDependencyResolved)
            heard.push_back(reinterpret_cast<CProjectItem*>(lParam));
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<CProjectItem*> heard;
};

// A started studio whose object search path is the examples folder, with the application's
// object store, the doubles of the data-source and object tabs and the warning dialog recorded.
class ProjectDependencies : public ShellStartup {
protected:
    void SetUp() override {
        ShellStartup::SetUp();
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CURRENT_USER, ""));
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_LOCAL_MACHINE, ""));
        corvane::test::ODBCTestConfig::EnsureSqlite();
        HKEY key = nullptr;
        // The search path is written before the studio starts and names the folder where
        // two_classes.zcf is found.
        ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, MetaObj::kObjectPathKey, &key), ERROR_SUCCESS);
        const std::string examples = corvane::test::RepositoryFolder() + "/examples";
        // The size of a REG_SZ value includes the terminating zero, hence the 1 added.
        ASSERT_EQ(
            RegSetValueExA(key, "Path1", 0, REG_SZ, reinterpret_cast<const BYTE*>(examples.c_str()),
                           DWORD(examples.size() + 1)),
            ERROR_SUCCESS);
        RegCloseKey(key);
        // Set before Start, since the workspace window made there hands out these pointers.
        DependencyWorkspace::dataSources = &dataSourceView;
        DependencyWorkspace::objects = &objectView;
        corvane::shell::Parts().createWorkspaceWindow = [] { return new DependencyWorkspace; };
        corvane::shell::Parts().createObjectStore = [] {
            return std::make_unique<CWorkspaceObjectStore>();
        };
        // The old application is destroyed first. Assigning the new one directly would construct
        // it while the old one still existed. It is also built after the factories above were
        // replaced.
        app.reset();
        app = std::make_unique<CAdminApplication>();
        frame = Start();
        ASSERT_NE(frame, nullptr);
        // Drops whatever start-up registered, so the recorder below is the only dialog a project
        // can call.
        ProjectDialogServices() = {};
        ProjectDialogServices().showUnresolvedDependencies = [this](const CProjectItemList& items) {
            warnings.push_back(Names(items));
        };
        dir = MakeTempDir("deps");
        project = dir + "/p.zep";
    }
    void TearDown() override {
        // The document goes first, while the studio and the dialog hooks it may use still exist.
        document.reset();
        ProjectDialogServices() = {};
        DependencyWorkspace::dataSources = nullptr;
        DependencyWorkspace::objects = nullptr;
        ShellStartup::TearDown();
    }

    CObjectContainer& Container() {
        // The cast holds because the factory set in SetUp makes this store type; with another
        // store the result would be null.
        return dynamic_cast<CWorkspaceObjectStore*>(app->GetObjectStore())->GetContainer();
    }
    // A class of the example class file in the Objects tab, with its development path.
    CProjectItemObject* AddClass(const char* className) {
        // The development path becomes part of the identity the container keeps, which the object
        // test relies on.
        MetaObj::CAddObjectInfo info;
        info.SetIdentity(ClassIdentity("two_classes.zcf", className).c_str());
        info.SetObjectName(className);
        info.SetDevPath(Example("two_classes.zcf").c_str());
        return Container().AddObjectFromInfo(&info);
    }

    // A new project holding the application files written here (name, sources, objects).
    CProjectItemZAF* AddFile(const char* name, const std::vector<Source>& sources,
                             const std::vector<Object>& objects = {}) {
        // The file has to be on disk before it is added to the project.
        const std::string path = dir + "/" + name;
        WriteApplication(path, sources, objects);
        auto* item = dynamic_cast<CProjectItemZAF*>(
            document->AddFileToProject(document->GetFilesFolder(), path.c_str()));
        EXPECT_NE(item, nullptr);
        return item;
    }
    void NewProject() {
        document = std::make_unique<CProjectDocument>();
        ASSERT_EQ(document->NewProject(project.c_str()), 1);
    }

    CMainFrame* frame = nullptr;
    DataSourceViewDouble dataSourceView;
    ObjectViewDouble objectView;
    std::unique_ptr<CProjectDocument> document;
    std::vector<std::vector<std::string>> warnings;
    std::string dir;
    std::string project;
};

// ---- Counting, merging and releasing ------------------------------------------------------

TEST_F(ProjectDependencies, FilesSharingADataSourceCountItsUsesAndReleaseThem) {
    NewProject();
    CProjectItemZAF* a = AddFile("a.zaf", {{kSourceODBC, corvane::test::kSqliteDsn}});
    // Two actions of b name the same data source, a third one a data source nobody defined.
    CProjectItemZAF* b = AddFile("b.zaf", {{kSourceODBC, corvane::test::kSqliteDsn},
                                           {kSourceODBC, corvane::test::kSqliteDsn},
                                           {kSourceJDBC, "undefined"}});
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    CProjectItemFolder* sources = document->GetDataSourcesFolder();

    // The result counts different dependencies, not uses: b names the same data source twice and
    // gives 2 in all.
    EXPECT_EQ(document->AddFileDependencies(a), 1);
    EXPECT_EQ(Items(sources), std::vector<std::string>{"corvane_lite 1"});
    // Two uses in b on top of one in a make 3. The undefined source gets its own item, already
    // marked, because adding also tries to resolve.
    EXPECT_EQ(document->AddFileDependencies(b), 2);
    EXPECT_EQ(Items(sources),
              (std::vector<std::string>{"corvane_lite 3", "undefined 1 unresolved"}));
    auto* item = static_cast<CProjectItemDataSource*>(sources->m_children.GetHead());
    // Compared as a whole, so this also proves that the unresolved mark is absent.
    EXPECT_EQ(item->m_dwFlags, kProjectItemRefCounted);
    EXPECT_EQ(item->m_dwKind, kSourceODBC);
    // A folder passed in place of a file adds nothing.
    EXPECT_EQ(document->AddFileDependencies(document->GetFilesFolder()), 0);

    // The result is 1 although two dependencies are let go. The shared count falls from 3 to 1,
    // and the undefined item reaches 0 and disappears.
    EXPECT_EQ(document->ReleaseItemDependencies(b), 1);
    EXPECT_EQ(Items(sources), std::vector<std::string>{"corvane_lite 1"});
    EXPECT_EQ(document->ReleaseItemDependencies(a), 1);
    EXPECT_TRUE(sources->m_children.IsEmpty());
    EXPECT_EQ(document->ReleaseItemDependencies(nullptr), 0);

    // The whole project again: the folders are made anew from the files.
    document->AddFileDependencies(a);
    // Makes the count wrong on purpose, 2 where one file has one use. The rebuild must start from
    // nothing, or the total would not come back to 3.
    sources->m_children.GetHead()->AddRef();
    // One item from a and two from b make 3; with TRUE the shared source is counted once, which
    // gives 2.
    EXPECT_EQ(document->RebuildDependencies(FALSE), 3);  // one item per file and dependency
    EXPECT_EQ(Items(sources),
              (std::vector<std::string>{"corvane_lite 3", "undefined 1 unresolved"}));
    EXPECT_EQ(document->RebuildDependencies(TRUE), 2);  // one item per dependency
    document->Clear();
    EXPECT_TRUE(sources->m_children.IsEmpty());
}

TEST_F(ProjectDependencies, MergingTakesCountsIntoEqualItemsAndDropsWhatCannotStay) {
    NewProject();
    // A new item already holds one reference, so the loop starts at 1: three uses need two more
    // AddRef calls.
    auto make = [](DWORD kind, const char* name, int uses) {
        auto* item = new CProjectItemDataSource(nullptr, kProjectItemRefCounted);
        item->SetKindAndName(kind, name);
        item->m_strName = name;
        for (int i = 1; i < uses; ++i)
            item->AddRef();
        return item;
    };
    CProjectItemList first;
    first.AddTail(make(kSourceODBC, "shop", 2));
    // The folder takes over the item itself, and the list still points at it, so the pointer
    // fetched next is the one in the tree.
    EXPECT_EQ(document->MergeDependencies(first), 1);
    CProjectItem* kept = first.GetHead();

    CProjectItemList second;
    second.AddTail(make(kSourceODBC, "shop", 3));
    // Another kind under the same name: the folder takes no second name.
    second.AddTail(make(kSourceJDBC, "SHOP", 1));
    // A snippet is no dependency and has no folder to go to.
    second.AddTail(new CProjectItemSnippet(nullptr, 0));
    auto* object = new CProjectItemObject(nullptr, kProjectItemRefCounted);
    object->m_strName = "Cart";
    object->m_strIdentity = ClassIdentity("two_classes.zcf", "Cart").c_str();
    second.AddTail(object);
    // Only Cart enters a folder. The equal source is merged into the existing item, and the other
    // two are dropped.
    EXPECT_EQ(document->MergeDependencies(second), 1);
    // An entry set to null has been consumed and must not be used again by the caller; Cart stays
    // listed but belongs to the tree now.
    EXPECT_EQ(Names(second), (std::vector<std::string>{"(null)", "(null)", "(null)", "Cart"}));
    // The merged item brings its whole count: 2 + 3 = 5.
    EXPECT_EQ(kept->GetRefCount(), 5u);
    EXPECT_EQ(Items(document->GetObjectsFolder()), std::vector<std::string>{"Cart 1"});

    // Releasing by an equal item counts down and removes the item at 0.
    std::unique_ptr<CProjectItem> two(make(kSourceODBC, "shop", 2));
    // The count of the item passed in says how many uses to release, so 5 - 2 leaves 3. That item
    // is not taken over and stays with its unique_ptr.
    EXPECT_EQ(document->ReleaseDependency(two.get()), 3u);
    CProjectItemList carriers;
    carriers.AddTail(make(kSourceODBC, "shop", 3));
    // The remaining 3 uses go and the tree's item with them. The list is emptied as well, so its
    // items are no longer the test's to delete.
    document->ReleaseDependencyItems(carriers);
    EXPECT_TRUE(carriers.IsEmpty());
    EXPECT_TRUE(document->GetDataSourcesFolder()->m_children.IsEmpty());
    // An item of the tree released through the list is the tree's: it goes once, at 0.
    CProjectItemList own;
    own.AddTail(document->GetObjectsFolder()->m_children.GetHead());
    document->ReleaseDependencyItems(own);
    EXPECT_TRUE(document->GetObjectsFolder()->m_children.IsEmpty());
}

TEST_F(ProjectDependencies, ActionsAddAndRemoveTheirDependencies) {
    NewProject();
    // Outlives the block below because the specifications picked from its tree are used to the end
    // of the test.
    TZeltaFile model(0);
    {
        const std::string path = dir + "/actions.zaf";
        WriteApplication(path, {{kSourceODBC, corvane::test::kSqliteDsn}}, {});
        TDataFile in;
        const CText name(path.c_str());
        ASSERT_EQ(in.Open(&name, TDiskFile::kModeReadAll), 0);
        TQuerySpecificationServer factory;
        ASSERT_EQ(model.Load(&in, &factory, nullptr, true, true), 0);
        in.Close();
    }
    TQuerySpecification* withSource = nullptr;
    TQuerySpecification* without = nullptr;
    TActionNode* root = model.GetActionTree();
    // The first source action found carries the data source written above; the second is beyond
    // the list and keeps the default.
    for (TActionNode* node = root; node != nullptr; node = TActionNode::NextPreOrder(node, root)) {
        auto* spec = dynamic_cast<TSourceSpecification*>(node->specification);
        if (spec != nullptr && withSource == nullptr)
            withSource = spec;
        else if (spec != nullptr && without == nullptr)
            without = spec;  // the file's default data source: nothing to depend on
    }
    ASSERT_NE(withSource, nullptr);
    ASSERT_NE(without, nullptr);
    EXPECT_EQ(document->AddActionDependencies(without), 0);
    EXPECT_EQ(document->AddActionDependencies(withSource), 1);
    // Adding the same action again counts another use, so each addition needs its own removal.
    EXPECT_EQ(document->AddActionDependencies(withSource), 1);
    EXPECT_EQ(Items(document->GetDataSourcesFolder()), std::vector<std::string>{"corvane_lite 2"});
    document->RemoveActionDependencies(withSource);
    EXPECT_EQ(Items(document->GetDataSourcesFolder()), std::vector<std::string>{"corvane_lite 1"});
    // The second removal brings the count to 0, which takes the item out of the folder.
    document->RemoveActionDependencies(withSource);
    EXPECT_TRUE(document->GetDataSourcesFolder()->m_children.IsEmpty());
    EXPECT_EQ(document->AddActionDependencies(nullptr), 0);
}

// ---- Collecting from files ----------------------------------------------------------------

// A file read only for its dependencies is let go unsaved: an older file that loading brought
// forward stays on disk as it was, and no document is kept or marked.
TEST_F(ProjectDependencies, AFileReadOnlyForItsDependenciesIsNotWrittenBack) {
    NewProject();
    const std::string old = dir + "/old.zaf";
    WriteApplication(old, {{kSourceODBC, corvane::test::kSqliteDsn}}, {}, true);
    // The exact bytes of the older form; a save after loading would change them.
    const std::string before = ReadFile(old);
    auto* item = dynamic_cast<CProjectItemZAF*>(
        document->AddFileToProject(document->GetFilesFolder(), old.c_str()));
    ASSERT_NE(item, nullptr);

    CProjectItemList out;
    // Resolving is asked for here, yet the file is read through a document that lasts only for
    // this call.
    EXPECT_EQ(document->CollectFileDependencies(item, out, FALSE, TRUE, FALSE), 1);
    EXPECT_EQ(Names(out), std::vector<std::string>{"corvane_lite"});
    EXPECT_EQ(item->GetCurrentDocument(), nullptr);
    // The quiet mode is global and would silence later warnings if the read left it on.
    EXPECT_FALSE(IsQuietProjectLoading());
    // A rebuild reads the file again, and saving the project afterwards must not write the
    // application file either.
    EXPECT_EQ(document->RebuildDependencies(FALSE), 1);
    EXPECT_EQ(document->Save(), kProjectOk);
    EXPECT_EQ(ReadFile(old), before);
    // Collected items that never entered a folder belong to the caller and have to be deleted.
    DeleteDependencyItems(out);
}

TEST_F(ProjectDependencies, AnOpenFileGivesItsDependenciesAndStaysOpen) {
    NewProject();
    CProjectItemZAF* item = AddFile("open.zaf", {{kSourceODBC, corvane::test::kSqliteDsn}});
    ASSERT_NE(item, nullptr);
    // Opened through the application, as an editor does, so the project item has to find a
    // document it did not load itself.
    auto* open = dynamic_cast<CZAFDocument*>(app->OpenDocumentFile(item->m_strPath));
    ASSERT_NE(open, nullptr);
    // The editor's unsaved change is the one counted.
    for (TActionNode* node = open->GetZeltaFile()->GetActionTree(); node != nullptr;
         node = TActionNode::NextPreOrder(node, open->GetZeltaFile()->GetActionTree())) {
        if (auto* spec = dynamic_cast<TSourceSpecification*>(node->specification)) {
            // Only the first source action is changed, the one naming the data source. The disk
            // still has the old name, so a fresh read would give corvane_lite.
            spec->SetDataSourceName(CText("edited"));
            break;
        }
    }
    open->SetModifiedFlag(TRUE);
    CProjectItemList out;
    EXPECT_EQ(document->CollectFileDependencies(item, out, FALSE, TRUE, FALSE), 1);
    EXPECT_EQ(Names(out), std::vector<std::string>{"edited"});
    EXPECT_EQ(item->GetCurrentDocument(), open);
    // The item only borrows the editor's document, which is why collecting must neither close it
    // nor clear its modified mark.
    EXPECT_FALSE(item->OwnsDocument());
    EXPECT_TRUE(open->IsModified());
    DeleteDependencyItems(out);
    // Clears the mark so that the clean-up does not meet a document with unsaved changes.
    open->SetModifiedFlag(FALSE);
}

TEST_F(ProjectDependencies, AFolderGivesTheDependenciesOfItsOwnFilesOnly) {
    NewProject();
    CProjectItemFolder* first = document->GetFilesFolder()->AddFolder("A", 0, 0);
    CProjectItemFolder* second = document->GetFilesFolder()->AddFolder("B", 0, 0);
    // Each file has one source of its own and one in common, which shows both the limit to a
    // folder and the removal of repeats.
    for (const auto& [folder, name, source] :
         {std::tuple{first, "a.zaf", "in_a"}, std::tuple{second, "b.zaf", "in_b"}}) {
        const std::string path = dir + "/" + name;
        WriteApplication(path, {{kSourceODBC, source}, {kSourceODBC, "shared"}}, {});
        ASSERT_NE(document->AddFileToProject(folder, path.c_str()), nullptr);
    }
    CProjectItemList out;
    // A leftover item in the list: the names checked after the call do not include it, so the list
    // was cleared first.
    out.AddTail(new CProjectItemDataSource(nullptr, kProjectItemRefCounted));
    EXPECT_EQ(document->CollectFileDependencies(first, out, TRUE, FALSE, FALSE), 2);
    EXPECT_EQ(Names(out), (std::vector<std::string>{"in_a", "shared"}));
    // Unique over the whole Files folder: "shared" once.
    EXPECT_EQ(document->CollectFileDependencies(document->GetFilesFolder(), out, TRUE, FALSE, TRUE),
              3);
    // In order of first appearance; without uniqueness the two files would give four entries.
    EXPECT_EQ(Names(out), (std::vector<std::string>{"in_a", "shared", "in_b"}));
    // No resolving asked: not marked.
    EXPECT_EQ(out.GetHead()->m_dwFlags, kProjectItemRefCounted);
    DeleteDependencyItems(out);
}

// ---- Objects --------------------------------------------------------------------------------

TEST_F(ProjectDependencies, ObjectsTakeTheContainersIdentityAndResolveThroughTheHandler) {
    CProjectItemObject* customer = AddClass("Customer");
    CProjectItemObject* cart = AddClass("Cart");
    ASSERT_NE(customer, nullptr);
    ASSERT_NE(cart, nullptr);
    // The container's identity includes the development path, while the text written to the files
    // below has none.
    ASSERT_NE(customer->m_strIdentity.Find("DevPath"), -1);

    NewProject();
    CProjectItemZAF* file = AddFile("objects.zaf", {},
                                    {{ClassIdentity("two_classes.zcf", "Customer"), "Customer"},
                                     {ClassIdentity("missing.zcf", "Nope"), "Nope"}});
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(document->AddFileDependencies(file), 2);
    EXPECT_EQ(Items(document->GetObjectsFolder()),
              (std::vector<std::string>{"Customer 1", "Nope 1 unresolved"}));
    // Customer's own text, not that of the other class of the same file (which comes first).
    auto* item =
        static_cast<CProjectItemObject*>(document->GetObjectsFolder()->m_children.GetHead());
    // Equal to the container's longer text, so the dependency was looked up there and its identity
    // replaced.
    EXPECT_STREQ(item->m_strIdentity.GetString(), customer->m_strIdentity.GetString());

    // A second file using Customer under the dependency's own text finds the same item.
    CProjectItemZAF* other =
        AddFile("other.zaf", {}, {{ClassIdentity("two_classes.zcf", "Customer"), "Customer"}});
    // The item now has the longer identity and the file the short one; had they not been matched,
    // there would be a second Customer with a count of 1.
    document->AddFileDependencies(other);
    EXPECT_EQ(Items(document->GetObjectsFolder()),
              (std::vector<std::string>{"Customer 2", "Nope 1 unresolved"}));
}

// ---- The warning ----------------------------------------------------------------------------

TEST_F(ProjectDependencies, OpeningWarnsOfUnresolvedItemsUnlessSwitchedOff) {
    NewProject();
    // The data source is defined, but not in this letter case.
    AddFile("c.zaf", {{kSourceODBC, "CORVANE_LITE"}},
            {{ClassIdentity("missing.zcf", "Nope"), "Nope"}});
    AddFile("d.zaf", {{kSourceODBC, corvane::test::kBadSqliteDsn}});
    // Closed so that each round below opens the project from disk and collects its dependencies
    // again.
    ASSERT_EQ(document->Close(), kProjectOk);

    const struct {
        const char* setting;  // null: absent
        bool warned;
    } cases[] = {{nullptr, true}, {"1", true}, {"0", false}};
    // The absent setting has to come first, because a value stored by a later round is not
    // removed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting != nullptr ? c.setting : "absent");
        if (c.setting != nullptr) {
            CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
            ASSERT_TRUE(
                profile.SetDword("GeneralOptions", "UnresolvedWarn", DWORD(atoi(c.setting))));
        }
        warnings.clear();
        ASSERT_EQ(document->OpenProject(project.c_str()), kProjectOk);
        // CORVANE_LITE is unresolved because definitions are matched by exact case, unlike names
        // within a folder. The other source carries no mark: being defined is enough.
        EXPECT_EQ(
            Items(document->GetDataSourcesFolder()),
            (std::vector<std::string>{"CORVANE_LITE 1 unresolved", "corvane_lite_missing 1"}));
        EXPECT_EQ(Items(document->GetObjectsFolder()),
                  std::vector<std::string>{"Nope 1 unresolved"});
        // The warning lists objects before data sources and leaves out the resolved source.
        if (c.warned)
            EXPECT_EQ(warnings, (std::vector<std::vector<std::string>>{{"Nope", "CORVANE_LITE"}}));
        else
            EXPECT_TRUE(warnings.empty());
        // Returns the number of unresolved items whether or not a warning is shown. When warnings
        // are on, this call records another list, hence the clearing at the top of the loop.
        EXPECT_EQ(document->WarnUnresolved(), 2);
    }

    // Nothing is shown while the project loads quietly.
    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
    ASSERT_TRUE(profile.SetDword("GeneralOptions", "UnresolvedWarn", 1));
    warnings.clear();
    // Global state, so it is switched back right after the one call that needs it.
    SetQuietProjectLoading(TRUE);
    EXPECT_EQ(document->WarnUnresolved(), 2);
    SetQuietProjectLoading(FALSE);
    EXPECT_TRUE(warnings.empty());
}

// ---- Resolving on request -------------------------------------------------------------------

TEST_F(ProjectDependencies, ResolvingADataSourceDefinesItThroughTheMainWindow) {
    // A real child window, because broadcasts arrive as window messages.
    Listener listener;
    ASSERT_TRUE(
        listener.CreateEx(0, nullptr, "listener", WS_CHILD, 0, 0, 1, 1, frame->m_hWnd, nullptr));
    app->GetBroadcast().Register(&listener, kBroadcastDependencyResolved);

    // The cases are a user who agrees but defines nothing, one who defines the source, one who
    // declines, and a kind with no New command. Only the second may clear the mark and send the
    // broadcast.
    const struct {
        DWORD kind;
        const char* name;
        int answer;
        bool defines;  // the data-source tab stores the definition
        std::vector<UINT> commands;
        bool resolved;
    } cases[] = {
        {kSourceOracle, "ora_missing", IDYES, false, {ID_DATASOURCE_NEW_ORACLE}, false},
        {kSourceJDBC, "jdbc_new", IDYES, true, {ID_DATASOURCE_NEW_JDBC}, true},
        {kSourceODBC, "odbc_missing", IDNO, false, {}, false},
        {0x64666C74 /* 'dflt' */, "other", IDYES, false, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dataSourceView.commands.clear();
        dataSourceView.define.kind = c.kind;
        // An empty name makes the tab's double accept the command without storing a definition.
        dataSourceView.define.name = c.defines ? c.name : "";
        listener.heard.clear();
        CProjectItemDataSource item(nullptr, kProjectItemRefCounted);
        item.SetKindAndName(c.kind, c.name);
        item.m_strName = c.name;
        // The result 1 says that the item is of a kind that can be resolved, not that it was; the
        // flag tells that.
        EXPECT_EQ(ResolveDependencyItem(&item), 1);
        ASSERT_NE(item.m_dwFlags & kProjectItemUnresolved, 0u);

        // Both message boxes are queued before the call because ResolveDependency waits for the
        // answers.
        corvane::modal::ExpectMessageBox(std::string("The data source \"") + c.name +
                                             "\" has not been defined. Do you want to define the "
                                             "data source now?",
                                         c.answer);
        // The second message follows a Yes that led to nothing; after a No the user is not told
        // again.
        if (c.answer == IDYES && !c.resolved)
            corvane::modal::ExpectMessageBox(kDependencyNotResolvedMessage, IDOK);
        ResolveDependency(&item);
        EXPECT_TRUE(corvane::modal::VerifyAndClear());
        EXPECT_EQ(dataSourceView.commands, c.commands);
        EXPECT_EQ((item.m_dwFlags & kProjectItemUnresolved) == 0, c.resolved);
        // The broadcast carries the item itself, so listeners can tell which one was resolved.
        EXPECT_EQ(listener.heard,
                  c.resolved ? std::vector<CProjectItem*>{&item} : std::vector<CProjectItem*>{});
    }
    // A resolved item is left alone.
    CProjectItemDataSource resolved(nullptr, kProjectItemRefCounted);
    resolved.SetKindAndName(kSourceODBC, corvane::test::kSqliteDsn);
    EXPECT_EQ(ResolveDependencyItem(&resolved), 1);
    EXPECT_EQ(resolved.m_dwFlags & kProjectItemUnresolved, 0u);
    // No message box is queued here, since a resolved item must not lead to a question.
    ResolveDependency(&resolved);
    // The listener is a local object, so it has to leave the broadcast list before it is
    // destroyed.
    app->GetBroadcast().Unregister(&listener);
}

TEST_F(ProjectDependencies, ResolvingAnObjectOpensItsHandlersDialog) {
    CProjectItemObject item(nullptr, kProjectItemRefCounted);
    item.m_strName = "Nope";
    item.m_strIdentity = ClassIdentity("missing.zcf", "Nope").c_str();
    EXPECT_EQ(ResolveDependencyItem(&item), 1);
    ASSERT_NE(item.m_dwFlags & kProjectItemUnresolved, 0u);

    corvane::modal::ExpectMessageBox(
        "The object \"Nope\" could not be located. Do you want to "
        "locate the object now?",
        IDYES);
    corvane::modal::ExpectMessageBox(kDependencyNotResolvedMessage, IDOK);
    ResolveDependency(&item);
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_EQ(objectView.handlers, std::vector<std::string>{"ZCF"});

    corvane::modal::ExpectMessageBox("could not be located", IDNO);
    // The item is still unresolved, so it is asked about again. Answering No must not reach the
    // object tab, whose list stays at one entry.
    ResolveDependency(&item);
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_EQ(objectView.handlers.size(), 1u);

    CProjectItemSnippet other(nullptr, 0);
    // Marked by hand, because resolving leaves this kind alone. It shows that the mark by itself
    // is not enough to bring up a question.
    other.SetFlags(kProjectItemUnresolved, TRUE);
    EXPECT_EQ(ResolveDependencyItem(&other), 0);
    ResolveDependency(&other);  // nothing is asked
}

}  // namespace
