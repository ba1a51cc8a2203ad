// The Objects tab in a started studio: the real workspace window with the object view in it,
// the application's object store, the built-in class-file handler over the example class file
// (its open-file dialog scripted) and a small handler kind of the tests' own ("SHOP") whose
// add-objects dialog offers grouped objects with icons, whose scan takes any file and some of
// whose objects fail to load with an error text.

#include <QCoreApplication>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/class_file_handler.h"
#include "metaobj/handler_loader.h"
#include "metaobj/identity.h"
#include "platform/afx/menu.h"
#include "platform/registry/locations.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/messages.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"
#include "studio/services/object_store_base.h"
#include "studio/services/shell_parts.h"
#include "studio/services/workspace_accessors.h"
#include "studio/services/workspace_window.h"
#include "studio/shell/object_store.h"
#include "studio/shell/shell_fixture.h"
#include "studio/workspace/item_view_fixture.h"
#include "studio/workspace/object_view.h"
#include "studio/workspace/zelta_workspace_wnd.h"
#include "support/corvane_home.h"
#include "support/source_folder.h"

namespace {

// The path is built from the repository folder, so the tests do not depend on the directory they
// are started in. The stem of the file, "two_classes", is the label the tests later look for in
// the tree.
std::string ExampleClassFile() {
    return corvane::test::RepositoryFolder() + "/examples/two_classes.zcf";
}

// Makes a square icon of one colour. The caller owns the handle and has to see that DestroyIcon is
// called for it; the SHOP records leave that to FreeAddObjectList.
HICON MakeIcon(QRgb colour) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    return corvane::win::IconFromImage(image);
}

// A modal window of the kind whose text holds the pattern, answered by the callback.
void ExpectAnswer(corvane::modal::Kind kind, std::string pattern,
                  std::function<int(const corvane::modal::Request&)> answer) {
    // The expectation is set before the command that opens the window, and the callback runs when
    // the window comes up. Locals the callback captures by reference must therefore still be alive
    // at that point.
    corvane::modal::Expectation expectation;
    expectation.kind = kind;
    expectation.pattern = std::move(pattern);
    expectation.answer.callback = std::move(answer);
    corvane::modal::Expect(expectation);
}

// ---- The SHOP handler ----------------------------------------------------------------------

struct ShopRecord {
    std::string group;  // group key, "" for none
    std::string groupName;
    std::string name;  // object name; identity "SHOP://<name>"
};

// What the SHOP handler's dialog offers next and what its scans saw.
struct ShopScript {
    // Not used up by AddObjects: the same records are offered again on the next command unless a
    // test assigns a new list first.
    std::vector<ShopRecord> offer;
    bool cancel = false;
    // The paths in the order the scans were asked for, exactly as they were passed in.
    std::vector<std::string> scanned;
};

// The handler's objects are made by factories that receive nothing from the test, so both sides
// meet in this one static. SetUp and TearDown reset it, which keeps one test's offer out of the
// next.
ShopScript& Shop() {
    static ShopScript script;
    return script;
}

// Puts a new record on the list, which from then on holds the pointer until FreeAddObjectList
// deletes it. Icons are made afresh on each call, also for a group seen before: Apple, Pear and
// Basket together bring 4 + 4 + 2 = 10 handles.
void AppendRecord(MetaObj::CAddObjectInfoList* list, const ShopRecord& wanted) {
    auto* info = new MetaObj::CAddObjectInfo;
    info->SetIdentity(("SHOP://" + wanted.name).c_str());
    info->SetObjectName(wanted.name.c_str());
    info->SetHandlerName("SHOP");
    if (!wanted.group.empty()) {
        info->SetGroupIdentity(wanted.group.c_str());
        info->SetGroupName(wanted.groupName.c_str());
        info->m_groupSmallIcon = MakeIcon(qRgb(200, 0, 0));
        info->m_groupLargeIcon = MakeIcon(qRgb(0, 200, 0));
    }
    info->m_smallIcon = MakeIcon(qRgb(0, 0, 200));
    info->m_largeIcon = MakeIcon(qRgb(200, 200, 0));
    list->push_back(info);
}

// The half of the handler that finds objects, by dialog or by scan. It keeps no state and reads
// Shop() at the time of the call, so a test can change the offer after the studio has started.
class ShopInfo : public MetaObj::CMetaObjectHandlerInfo {
public:
    // Matches the plain new in RegisterShopHandler's factory; the pointer is dead after this call.
    void Release() override { delete this; }
    const char* GetName() override { return "Shop Objects"; }
    // Must be the same text as the registered key and the handler name in the records, since the
    // tests find the folder and the menu command by it.
    const char* GetShortName() override { return "SHOP"; }
    const char* GetDescription() override { return "Grouped test objects"; }
    const char* GetModulePath() override { return "."; }
    const char* GetModuleDirectory() override { return "."; }
    HANDLE GetSmallIcon() override { return nullptr; }
    HANDLE GetLargeIcon() override { return nullptr; }
    // A cancelled dialog returns 0 and leaves the list untouched. Otherwise the result is 1, even
    // when the offer is empty.
    int32_t AddObjects(HANDLE, MetaObj::CAddObjectInfoList* list) override {
        if (Shop().cancel)
            return 0;
        for (const ShopRecord& wanted : Shop().offer)
            AppendRecord(list, wanted);
        return 1;
    }
    int32_t ScanForObjects(const char* paths, MetaObj::CAddObjectInfoList* list) override {
        // Noted before anything else, so that a test can tell which files got as far as this
        // handler and which were taken earlier.
        Shop().scanned.emplace_back(paths);
        AppendRecord(list, {"", "", std::filesystem::path(paths).stem().string()});
        return 1;
    }
    int32_t GetAvailability() override { return 0; }
    int32_t BrowseForObject(HANDLE, CWideString*) override { return 0; }
    int32_t Unload() override { return 1; }
    // Deletes the list object; the elements it points to are not deleted here.
    void FreeList(MetaObj::CPointerList* list) override { delete list; }
    void FreeTextList(MetaObj::CPointerList* list) override { delete list; }
    // The records' icons are the handler's own.
    void FreeAddObjectList(MetaObj::CAddObjectInfoList* list) override {
        // After this call the records and their icons are gone, so whoever wants to keep an icon
        // needs a copy made beforehand. The icons have to go first because their handles are read
        // from the record.
        for (MetaObj::CAddObjectInfo* info : *list) {
            for (HANDLE icon : {info->m_groupSmallIcon, info->m_groupLargeIcon, info->m_smallIcon,
                                info->m_largeIcon})
                ::DestroyIcon(static_cast<HICON>(icon));
            delete info;
        }
        delete list;
    }
    uint32_t FilterCapabilities(uint32_t mask) override { return mask; }
};

// Objects whose names begin with "Broken" cannot be loaded and say why.
class ShopHandler : public TZCFObject {
public:
    // Sets the error text on both paths, so GetLastErrorText speaks of the latest load and not of
    // an earlier failure.
    uint32_t LoadType(const char* identity) override {
        const CObjectIdentity parsed(identity);
        // Searching backwards from position 0 can match at the start alone, which makes this a
        // prefix test: "Broken1" gives 0, while "Apple" gives npos.
        if (parsed.GetObjectName().rfind("Broken", 0) == 0) {
            // Without object name or full stop. The message box reads "Broken1:\r\nType not
            // found.", so the rest is put around this text by the side that shows it.
            m_error.AssignNarrow("Type not found");
            return MetaObj::kMetaObjNotLoadable;
        }
        m_error.AssignNarrow("");
        return MetaObj::kMetaObjOk;
    }
    // Points at the member, so the text changes with the next LoadType and the pointer lasts no
    // longer than the handler.
    const CWideString* GetLastErrorText() override { return &m_error; }

private:
    CWideString m_error;
};

// Enters SHOP in the static handler table with two factories, one for the handler that loads
// objects and one for the info object with the dialog and the scan. SetUp empties the table first
// and calls this after the class-file handler's registration.
void RegisterShopHandler() {
    MetaObj::CStaticRegistrationInfo info;
    // This key is what AddCommandOf compares and what HandlerFolder searches for.
    MetaObj::CopyField(info.m_key, "SHOP");
    MetaObj::CopyField(info.m_displayName, "Shop Objects");
    MetaObj::CopyField(info.m_description, "Grouped test objects");
    info.m_createHandler = [](const char*) -> MetaObj::CMetaObjectHandler* {
        return new ShopHandler;
    };
    info.m_createInfo = [](const char*) -> MetaObj::CMetaObjectHandlerInfo* {
        return new ShopInfo;
    };
    ASSERT_TRUE(MetaObj::RegisterStaticHandler(&info));
}

// A second tab, so that the Objects tab can be behind.
class OtherTab : public CWorkspaceView {
public:
    BOOL CreateInWorkspace(CWorkspaceWnd* pWorkspace, CWnd* pParent, UINT nID) override {
        return CreateViewWindow(pWorkspace, "Other", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0),
                                pParent, nID);
    }
};

// ---- Fixture ---------------------------------------------------------------------------------

class ObjectViewTest : public ShellStartup {
protected:
    // Builds the studio in a fixed order: clear what earlier tests left, register handlers,
    // windows and factories, and then create and start the application. Registrations made after
    // the start could come too late for the handler list, the object store and the tabs.
    void SetUp() override {
        ShellStartup::SetUp();
        Shop() = {};
        // Each test starts with an empty palette.
        std::error_code ignored;
        std::filesystem::remove_all(corvane::DataDir() + "/Cache", ignored);
        // Leaves exactly two handlers, ZCF before SHOP. The drop test needs that order, and the
        // cancel test counts on two handler folders in an otherwise empty palette.
        MetaObj::ResetStaticHandlerTable();
        RegisterClassFileHandler();
        RegisterShopHandler();
        RegisterWorkspaceWindow();
        RegisterObjectView();
        // The data source tab is replaced by a plain window. The tests need it just as something
        // to bring in front of the Objects tab.
        SetWorkspaceViewFactory(corvane::shell::kWorkspaceDataSourceView,
                                []() -> CWorkspaceView* { return new OtherTab; });
        // Container() and the icon test cast the application's store to this class and use the
        // result without a null check, so this factory has to be in place before the application
        // is made.
        corvane::shell::Parts().createObjectStore = [] {
            return std::make_unique<CWorkspaceObjectStore>();
        };
        // Dropped in a step of its own: with the assignment alone, the new application would be
        // constructed while the old one was still alive.
        app.reset();
        app = std::make_unique<CAdminApplication>();
        CMainFrame* frame = Start();
        ASSERT_NE(frame, nullptr);
        workspace = dynamic_cast<CZeltaWorkspaceWnd*>(frame->GetWorkspaceWindow());
        ASSERT_NE(workspace, nullptr);
        view = dynamic_cast<CObjectView*>(workspace->GetView(corvane::shell::kWorkspaceObjectView));
        ASSERT_NE(view, nullptr);
        // Adding by the tab's own command and removing are refused while another tab is in front,
        // so the tests begin with this one active.
        ASSERT_TRUE(workspace->ActivateViewTab(corvane::shell::kWorkspaceObjectView));
        ASSERT_EQ(GetActiveWorkspaceView(), view);
    }
    void TearDown() override {
        // A test that ends early at a failed assertion may leave the key down, and the next test's
        // adding would then stop after one object.
        corvane::win::SetKeyDown(VK_ESCAPE, false);
        // The studio goes down while its factories and handlers are still registered; they are
        // taken away afterwards.
        ShellStartup::TearDown();
        SetWorkspaceViewFactory(corvane::shell::kWorkspaceObjectView, {});
        SetWorkspaceViewFactory(corvane::shell::kWorkspaceDataSourceView, {});
        MetaObj::ResetStaticHandlerTable();
        Shop() = {};
    }

    // The reference belongs to the application's store and must not be kept beyond it.
    CObjectContainer& Container() {
        return dynamic_cast<CWorkspaceObjectStore*>(app->GetObjectStore())->GetContainer();
    }
    CCheckTreeCtrl& Tree() { return view->GetTree(); }
    // SendMessage returns when the command is finished, dialogs included. Expected windows must
    // therefore be set up before the call, and the tree can be checked straight after it.
    void Command(UINT id) { view->SendMessage(WM_COMMAND, id, 0); }

    // The Object > Add command of the handler with that key.
    UINT AddCommandOf(const char* key) {
        // The command ids follow the handler list: the first handler has ID_ADD_OBJECT_FIRST, the
        // second that id plus 1. GetNext moves pos on, so the loop header advances the id alone.
        UINT id = ID_ADD_OBJECT_FIRST;
        const CHandlerList& handlers = app->GetHandlerList();
        for (POSITION pos = handlers.GetHeadPosition(); pos != nullptr; ++id) {
            const auto* info =
                static_cast<const MetaObj::CMetaObjectHandlerEnumInfo*>(handlers.GetNext(pos));
            if (std::string(info->m_key) == key)
                return id;
        }
        // Marks the test as failed without ending it; the 0 returned is no handler's command.
        ADD_FAILURE() << "no handler " << key;
        return 0;
    }
    // Handler folders lie directly under the root and are looked up with FALSE; the tests look for
    // group folders, one level further down, with TRUE.
    CProjectItemFolder* HandlerFolder(const char* key) {
        return Container().GetRoot()->FindFolderByKey(key, FALSE);
    }
    HTREEITEM HandlerItem(const char* key) { return view->FindItem(HandlerFolder(key)); }
    // The child of a tree item (null: the first level) with that label.
    HTREEITEM Child(HTREEITEM hParent, const std::string& label) {
        // Looks at one level and returns the first match, or null. Apple is thus found under Fruit
        // but not under the SHOP folder, and callers go down step by step.
        HTREEITEM h = hParent != nullptr ? Tree().GetChildItem(hParent) : Tree().GetRootItem();
        for (; h != nullptr; h = Tree().GetNextSiblingItem(h)) {
            if (std::string(Tree().GetItemText(h).GetString()) == label)
                return h;
        }
        return nullptr;
    }
    // The labels of the children that show project items.
    std::vector<std::string> Labels(HTREEITEM hParent) {
        std::vector<std::string> labels;
        for (HTREEITEM h = Tree().GetChildItem(hParent); h != nullptr;
             h = Tree().GetNextSiblingItem(h)) {
            // Rows of another kind are passed over, so an empty result means that there are no
            // project items, not that the tree item has no children.
            if (view->GetNodeKind(h) == kItemNodeProjectItem)
                labels.emplace_back(Tree().GetItemText(h).GetString());
        }
        return labels;
    }
    // For comparisons where the order of folders and objects does not matter. Apple and Pear
    // inside a group are compared unsorted, so their order is checked.
    static std::vector<std::string> Sorted(std::vector<std::string> labels) {
        std::sort(labels.begin(), labels.end());
        return labels;
    }
    // As a set the result says nothing about order, and two selected items with the same label
    // would count as one.
    std::set<std::string> Selected() { return itemviewtest::SelectedTexts(Tree()); }
    void Select(const std::vector<HTREEITEM>& items) {
        itemviewtest::SelectTreeItems(Tree(), items);
    }
    // The SHOP objects Apple and Pear in the group Fruit, and Basket without a group.
    void AddShopObjects() {
        Shop().offer = {{"SHOP://Fruit", "Fruit", "Apple"},
                        {"SHOP://Fruit", "Fruit", "Pear"},
                        {"", "", "Basket"}};
        // Goes through the menu command, which gives no count back; tests that need the number of
        // records call AddObjectsWithHandler themselves. The offer stays set afterwards.
        Command(AddCommandOf("SHOP"));
    }

    // Both windows belong to the started studio. The pointers are set in SetUp and are not to be
    // deleted here.
    CZeltaWorkspaceWnd* workspace = nullptr;
    CObjectView* view = nullptr;
};

using ObjectViewAdding = ObjectViewTest;
using ObjectViewRemoving = ObjectViewTest;
using ObjectViewCommands = ObjectViewTest;

// ---- Adding -----------------------------------------------------------------------------------

TEST_F(ObjectViewAdding, HandlerDialogsPlaceObjectsUnderHandlerAndGroupFoldersAndSelectThem) {
    corvane::modal::ExpectFileDialog({ExampleClassFile()});
    Command(AddCommandOf("ZCF"));
    HTREEITEM hClasses = HandlerItem("ZCF");
    ASSERT_NE(hClasses, nullptr);
    EXPECT_EQ(Labels(hClasses), std::vector<std::string>{"two_classes"});
    EXPECT_EQ(Selected(), std::set<std::string>{"two_classes"});
    CProjectItem* item = view->GetItemObject(Child(hClasses, "two_classes"));
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->IsObject());
    // The description was built while the object came in.
    EXPECT_NE(Container().GetCache().GetEntryForItem(item, FALSE), nullptr);

    Shop().offer = {
        {"SHOP://Fruit", "Fruit", "Apple"}, {"SHOP://Fruit", "Fruit", "Pear"}, {"", "", "Basket"}};
    // Three records are counted although four items appear, since the Fruit folder is made on the
    // way and is no record of its own.
    EXPECT_EQ(view->AddObjectsWithHandler("SHOP"), 3) << "the records processed";
    HTREEITEM hShop = HandlerItem("SHOP");
    EXPECT_EQ(Sorted(Labels(hShop)), (std::vector<std::string>{"Basket", "Fruit"}));
    HTREEITEM hFruit = Child(hShop, "Fruit");
    EXPECT_EQ(Labels(hFruit), (std::vector<std::string>{"Apple", "Pear"}));
    // The new selection replaces the old one: two_classes is no longer in it, while the created
    // group folder is.
    EXPECT_EQ(Selected(), (std::set<std::string>{"Fruit", "Apple", "Pear", "Basket"}));
    auto* group = Container().GetRoot()->FindFolderByKey("SHOP://Fruit", TRUE);
    ASSERT_NE(group, nullptr);
    // The group hangs under its handler's folder and not directly under the root, and the tree
    // item refers to this same folder object.
    EXPECT_EQ(group->m_pParent, HandlerFolder("SHOP"));
    EXPECT_EQ(view->GetItemObject(hFruit), group);
}

TEST_F(ObjectViewAdding, CancelledDialogAndUnloadableHandlerAddNothing) {
    Shop().cancel = true;
    EXPECT_EQ(view->AddObjectsWithHandler("SHOP"), 0);
    // Meant for the unknown key in the next line. The cancelled dialog before it opens no message
    // box.
    corvane::modal::ExpectMessageBox("error occurred while loading the handler", IDOK);
    EXPECT_EQ(view->AddObjectsWithHandler("NOSUCH"), 0);
    for (const corvane::modal::Record& record : corvane::modal::Records()) {
        if (record.text.find("loading the handler") != std::string::npos) {
            EXPECT_NE(record.text.find("\"handlers.ini\""), std::string::npos);
            EXPECT_NE(record.flags & MB_ICONINFORMATION, 0u);
        }
    }
    EXPECT_TRUE(Labels(HandlerItem("SHOP")).empty());
    // Folders for ZCF and SHOP are there even without objects, so an untouched palette has 2
    // descendants and not 0.
    EXPECT_EQ(Container().GetRoot()->CountDescendants(), 2) << "the two handler folders";
}

TEST_F(ObjectViewAdding, AnObjectAddedTwiceIsReportedAndTheExistingOneSelected) {
    corvane::modal::ExpectFileDialog({ExampleClassFile()});
    Command(AddCommandOf("ZCF"));
    AddShopObjects();
    // Adding the SHOP objects has moved the selection away. Without this the later check could not
    // show that the duplicate brought the existing object back into it.
    ASSERT_FALSE(Selected().count("two_classes"));

    corvane::modal::ExpectFileDialog({ExampleClassFile()});
    corvane::modal::ExpectMessageBox("already been added to the Object Panel", IDOK);
    Command(AddCommandOf("ZCF"));
    EXPECT_EQ(Labels(HandlerItem("ZCF")), std::vector<std::string>{"two_classes"});
    EXPECT_EQ(Selected(), std::set<std::string>{"two_classes"});

    // The same class file in another folder is the same object.
    const std::string copy = corvane::test::MakeTempDir("elsewhere") + "/two_classes.zcf";
    // Same file name, different folder: the path does not take part in deciding whether two
    // objects are the same.
    std::filesystem::copy_file(ExampleClassFile(), copy);
    corvane::modal::ExpectFileDialog({copy});
    corvane::modal::ExpectMessageBox("already been added to the Object Panel", IDOK);
    Command(AddCommandOf("ZCF"));
    EXPECT_EQ(Labels(HandlerItem("ZCF")), std::vector<std::string>{"two_classes"});
}

TEST_F(ObjectViewAdding, ObjectErrorsAreShownAndCancelStopsTheRest) {
    // The failing record comes first and a loadable one last, so that Apple's absence shows that
    // Cancel ended the whole run and not just the broken records.
    Shop().offer = {{"", "", "Broken1"}, {"", "", "Broken2"}, {"", "", "Apple"}};
    std::string shown;
    ExpectAnswer(corvane::modal::Kind::kMessageBox, "Type not found",
                 [&](const corvane::modal::Request& request) {
                     shown = request.text;
                     // The low four bits of the flags hold the set of buttons. With more records
                     // to come the user gets Cancel as well, to stop the rest.
                     EXPECT_EQ(request.flags & 0xF, UINT(MB_OKCANCEL));
                     EXPECT_NE(request.flags & MB_ICONERROR, 0u);
                     return IDCANCEL;
                 });
    // The cancelled record is not counted, though its object stays in the palette; the later
    // records were never looked at.
    EXPECT_EQ(view->AddObjectsWithHandler("SHOP"), 0);
    EXPECT_EQ(shown, "Broken1:\r\nType not found.");
    EXPECT_EQ(Labels(HandlerItem("SHOP")), std::vector<std::string>{"Broken1"});

    // A single record offers OK alone.
    Shop().offer = {{"", "", "Broken3"}};
    ExpectAnswer(corvane::modal::Kind::kMessageBox, "Broken3:\r\nType not found.",
                 [](const corvane::modal::Request& request) {
                     EXPECT_EQ(request.flags & 0xF, UINT(MB_OK));
                     return IDOK;
                 });
    // Answered with OK, a record counts as processed even though its object failed to load; after
    // Cancel the count above was 0.
    EXPECT_EQ(view->AddObjectsWithHandler("SHOP"), 1);
}

TEST_F(ObjectViewAdding, EscapeHeldStopsAfterTheCurrentObject) {
    Shop().offer = {{"", "", "Apple"}, {"", "", "Pear"}, {"", "", "Plum"}};
    // The key is down before the adding begins, yet one object still comes in. The key is thus
    // looked at after an object and not before the first, which gives 1 and not 0.
    corvane::win::SetKeyDown(VK_ESCAPE, true);
    EXPECT_EQ(view->AddObjectsWithHandler("SHOP"), 1);
    corvane::win::SetKeyDown(VK_ESCAPE, false);
    EXPECT_EQ(Labels(HandlerItem("SHOP")), std::vector<std::string>{"Apple"});
}

TEST_F(ObjectViewAdding, DroppedFilesGoToTheFirstHandlerThatTakesThem) {
    const std::string dir = corvane::test::MakeTempDir("drop");
    const std::string notes = dir + "/notes.shop";
    ASSERT_TRUE(corvane::test::WriteFile(notes, "x"));
    // Files dragged over the tree reach the tab, which accepts them, as WM_DROPFILES.
    ASSERT_NE(view->GetExStyle() & WS_EX_ACCEPTFILES, 0u);
    // The drag events keep a pointer to this data and do not own it, so it has to outlive the
    // three of them.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(ExampleClassFile())),
                  QUrl::fromLocalFile(QString::fromStdString(notes))});
    // Qt delivers drag events to the widget under the mouse, here the tree's client area, and not
    // to the tab that accepts the files.
    QWidget* target = view->GetTree().GetClientWidget();
    const QPoint at(5, 5);
    // Enter, move and drop are sent in the order of a real drag. sendEvent works synchronously, so
    // the files have been handled by the time the drop returns.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // The class-file handler comes first and takes the class file; the text file it refuses.
    EXPECT_EQ(Shop().scanned, std::vector<std::string>{notes});
    EXPECT_EQ(Labels(HandlerItem("ZCF")), std::vector<std::string>{"two_classes"});
    EXPECT_EQ(Labels(HandlerItem("SHOP")), std::vector<std::string>{"notes"});
}

// Every icon made while objects come in belongs to an item of the palette afterwards: the view's
// copies of a group's icons are destroyed whether or not the group folder already existed.
TEST_F(ObjectViewAdding, GroupIconCopiesDoNotOutliveTheAdd) {
    // Reads the current position of the handle numbering by making an icon and destroying it at
    // once. The test relies on handles counting upwards: if the probes gave 100 and 130, the icons
    // made in between would be 101 to 129.
    auto probe = [] {
        const HICON icon = MakeIcon(qRgb(1, 2, 3));
        ::DestroyIcon(icon);
        return reinterpret_cast<uintptr_t>(icon);
    };
    const uintptr_t first = probe();
    AddShopObjects();
    // The first add creates the Fruit folder, this one finds it. The two cases treat the copied
    // group icons differently, so both have to lie between the probes.
    Shop().offer = {{"SHOP://Fruit", "Fruit", "Plum"}};  // a group that exists
    Command(AddCommandOf("SHOP"));
    const uintptr_t last = probe();

    std::set<uintptr_t> owned;
    // Walks folders as well as objects, because the group folder owns icons too.
    CProjectItemIterator walk(Container().GetRoot(), kProjectKindAll);
    for (CProjectItem* item = walk.First(); item != nullptr; item = walk.Next()) {
        owned.insert(reinterpret_cast<uintptr_t>(item->GetIcon()));
        owned.insert(reinterpret_cast<uintptr_t>(item->GetLargeIcon()));
    }
    // The index keeps copies of its own.
    CCacheManager& index = dynamic_cast<CWorkspaceObjectStore*>(app->GetObjectStore())->GetIndex();
    for (int slot = 0; slot < index.GetCapacity(); ++slot) {
        // Set to null again for each slot, so that a handle from the slot before cannot be counted
        // as this one's.
        HICON large = nullptr;
        HICON small = nullptr;
        if (index.GetSlot(slot, nullptr, nullptr, nullptr, &large, &small, nullptr)) {
            owned.insert(reinterpret_cast<uintptr_t>(large));
            owned.insert(reinterpret_cast<uintptr_t>(small));
        }
    }
    int live = 0;
    for (uintptr_t handle = first + 1; handle < last; ++handle) {
        // A destroyed handle gives a null image and needs no owner. Handles that still have an
        // image must be in the set.
        if (corvane::win::IconOf(reinterpret_cast<HICON>(handle)).isNull())
            continue;
        ++live;
        EXPECT_TRUE(owned.count(handle)) << "icon " << handle << " has no owner";
    }
    // Keeps the loop from passing with nothing to check. The group folder has 2 icons and Apple,
    // Pear, Basket and Plum have 2 each: 2 + 4 * 2 = 10.
    EXPECT_GE(live, 10) << "the group's and the four objects' own icons at least";
}

// ---- Removing ---------------------------------------------------------------------------------

TEST_F(ObjectViewRemoving, AGroupGoesWithItsObjectsAndAnEmptiedHandlerFolderStaysClosed) {
    AddShopObjects();
    HTREEITEM hShop = HandlerItem("SHOP");
    // Opened on purpose: the check at the end that the emptied folder is closed would mean nothing
    // if it had never been open.
    Tree().Expand(hShop, TVE_EXPAND);

    // Answered No: nothing goes.
    Select({Child(hShop, "Fruit")});
    corvane::modal::ExpectMessageBox("remove the selected objects", IDNO);
    Command(ID_OBJECT_REMOVE);
    EXPECT_EQ(Sorted(Labels(hShop)), (std::vector<std::string>{"Basket", "Fruit"}));

    // Answering No has left the selection as it was, so the same command can be sent again without
    // selecting anew.
    corvane::modal::ExpectMessageBox("remove the selected objects", IDYES);
    Command(ID_OBJECT_REMOVE);
    EXPECT_EQ(Labels(hShop), std::vector<std::string>{"Basket"});
    EXPECT_EQ(Container().GetRoot()->FindFolderByKey("SHOP://Fruit", TRUE), nullptr);
    // Removing the group must also take its objects out of the container, not just their rows out
    // of the tree.
    EXPECT_EQ(Container().FindObject("SHOP://Apple"), nullptr);
    EXPECT_EQ(Container().FindObject("SHOP://Pear"), nullptr);

    Select({Child(hShop, "Basket")});
    corvane::modal::ExpectMessageBox("remove the selected objects", IDYES);
    Command(ID_OBJECT_REMOVE);
    // The handler folder keeps its very tree item; it is emptied but neither removed nor built
    // again.
    EXPECT_EQ(HandlerItem("SHOP"), hShop);
    EXPECT_TRUE(Labels(hShop).empty());
    EXPECT_FALSE(Tree().IsExpanded(hShop));
    EXPECT_EQ(HandlerFolder("SHOP")->m_children.GetCount(), 0);
}

TEST_F(ObjectViewRemoving, TheLastObjectOfAGroupTakesTheGroupAlong) {
    AddShopObjects();
    HTREEITEM hFruit = Child(HandlerItem("SHOP"), "Fruit");
    // Just the two objects are selected, not Fruit itself. The folder goes because nothing is left
    // in it, and hFruit must not be used after the removal.
    Select({Child(hFruit, "Apple"), Child(hFruit, "Pear")});
    corvane::modal::ExpectMessageBox("remove the selected objects", IDYES);
    Command(ID_OBJECT_REMOVE);
    EXPECT_EQ(Labels(HandlerItem("SHOP")), std::vector<std::string>{"Basket"});
    EXPECT_EQ(Container().GetRoot()->FindFolderByKey("SHOP://Fruit", TRUE), nullptr);
}

TEST_F(ObjectViewRemoving, DeleteRequestsActOnlyWhileTheTabIsInFront) {
    AddShopObjects();
    Select({Child(HandlerItem("SHOP"), "Basket")});
    // Basket stays selected while the tab goes behind, so the tab's position alone can be the
    // reason that the request is ignored.
    ASSERT_TRUE(workspace->ActivateViewTab(corvane::shell::kWorkspaceDataSourceView));
    app->GetBroadcast().Broadcast(kBroadcastWorkspace6005, 0, FALSE);  // no question asked
    EXPECT_EQ(Sorted(Labels(HandlerItem("SHOP"))), (std::vector<std::string>{"Basket", "Fruit"}));

    ASSERT_TRUE(workspace->ActivateViewTab(corvane::shell::kWorkspaceObjectView));
    Select({Child(HandlerItem("SHOP"), "Basket")});
    corvane::modal::ExpectMessageBox("remove the selected objects", IDYES);
    app->GetBroadcast().Broadcast(kBroadcastWorkspace6005, 0, FALSE);
    EXPECT_EQ(Labels(HandlerItem("SHOP")), std::vector<std::string>{"Fruit"});
}

TEST_F(ObjectViewRemoving, EditDeleteRemovesOnlyWithTheKeyboardInTheTab) {
    AddShopObjects();
    Select({Child(HandlerItem("SHOP"), "Basket")});
    // Moves the keyboard out of the tab. The command is still sent straight to the view, so it is
    // the view that has to decide by the focus and not the routing of commands.
    app->m_pMainWnd->SetFocus();
    view->SendMessage(WM_COMMAND, ID_EDIT_CLEAR, 0);  // no question asked
    EXPECT_EQ(Sorted(Labels(HandlerItem("SHOP"))), (std::vector<std::string>{"Basket", "Fruit"}));

    Tree().SetFocus();
    corvane::modal::ExpectMessageBox("remove the selected objects", IDYES);
    view->SendMessage(WM_COMMAND, ID_EDIT_CLEAR, 0);
    EXPECT_EQ(Labels(HandlerItem("SHOP")), std::vector<std::string>{"Fruit"});
}

// ---- Enabling and the menu ----------------------------------------------------------------

TEST_F(ObjectViewCommands, AddAndRemoveFollowTheSelectionAndTheTabInFront) {
    AddShopObjects();
    HTREEITEM hShop = HandlerItem("SHOP");
    HTREEITEM hClasses = HandlerItem("ZCF");
    HTREEITEM hFruit = Child(hShop, "Fruit");
    HTREEITEM hApple = Child(hFruit, "Apple");
    HTREEITEM hBasket = Child(hShop, "Basket");
    // The text goes into the failure message, which would otherwise not tell which row of the
    // table failed.
    struct Case {
        const char* what;
        std::vector<HTREEITEM> selection;
        BOOL add;
        BOOL remove;
    };
    // Adding needs one selected handler folder, since two would leave open whose dialog to show.
    // Removing needs groups or objects and is refused as soon as a handler folder is among them:
    // Basket alone can go, Basket with SHOP cannot.
    const Case cases[] = {
        {"nothing", {}, FALSE, FALSE},
        {"a handler folder", {hShop}, TRUE, FALSE},
        {"two handler folders", {hClasses, hShop}, FALSE, FALSE},
        {"a group folder", {hFruit}, FALSE, TRUE},
        {"an object", {hBasket}, FALSE, TRUE},
        {"objects and a group", {hApple, hFruit, hBasket}, FALSE, TRUE},
        {"an object and a handler folder", {hBasket, hShop}, FALSE, FALSE},
    };
    for (const Case& c : cases) {
        Select(c.selection);
        EXPECT_EQ(view->CanAdd(), c.add) << c.what;
        EXPECT_EQ(view->CanRemove(), c.remove) << c.what;
        EXPECT_EQ(view->CanDelete(), c.remove) << c.what;
    }
    // Behind another tab neither is possible.
    ASSERT_TRUE(workspace->ActivateViewTab(corvane::shell::kWorkspaceDataSourceView));
    // Both selections allow their command while the tab is in front, as the table has shown, so a
    // refusal here comes from the tab being behind.
    Select({hShop});
    EXPECT_FALSE(view->CanAdd());
    Select({hBasket});
    EXPECT_FALSE(view->CanRemove());
}

TEST_F(ObjectViewCommands, TheContextMenuLeadsWithTheObjectEntries) {
    AddShopObjects();
    struct Entry {
        std::string text;
        bool grayed;
    };
    // A right click puts the keyboard in the tree, which routes the menu's commands here.
    Tree().SetFocus();
    // Opens the context menu and returns a copy of its entries. Texts and states are copied inside
    // the callback because the menu belongs to the request and is to be read while it is shown.
    auto rightClick = [this] {
        std::vector<Entry> entries;
        ExpectAnswer(
            corvane::modal::Kind::kPopupMenu, "", [&](const corvane::modal::Request& request) {
                auto* menu = static_cast<CMenu*>(request.object);
                for (UINT i = 0; i < menu->GetMenuItemCount(); ++i) {
                    const UINT state = menu->GetMenuState(i, MF_BYPOSITION);
                    CString text;
                    menu->GetMenuString(i, text, MF_BYPOSITION);
                    // Separators carry no text and are noted as "-", so the layout can be compared
                    // as a plain list of strings.
                    entries.push_back({(state & MF_SEPARATOR) != 0 ? "-" : text.GetString(),
                                       (state & (MF_GRAYED | MF_DISABLED)) != 0});
                }
                // Closes the menu with no command chosen, so looking at the entries changes
                // nothing in the palette.
                return 0;
            });
        view->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view->m_hWnd),
                          MAKELPARAM(10, 10));
        return entries;
    };
    auto texts = [](const std::vector<Entry>& entries) {
        std::vector<std::string> out;
        for (const Entry& e : entries)
            out.push_back(e.text);
        return out;
    };

    Tree().ClearSelection();
    std::vector<Entry> entries = rightClick();
    // Four leading entries, at least one of the workspace's own and two closing ones make 7. The
    // iterator arithmetic below needs that many.
    ASSERT_GE(entries.size(), 7u);
    const std::vector<std::string> all = texts(entries);
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 4),
              (std::vector<std::string>{"&Add...", "Remo&ve", "-", "Refresh All"}));
    EXPECT_EQ(std::vector<std::string>(all.end() - 2, all.end()),
              (std::vector<std::string>{"-", "P&roperties"}));
    // The workspace's own entries lie between.
    EXPECT_NE(std::find(all.begin() + 4, all.end() - 2, "&Hide"), all.end() - 2);
    EXPECT_TRUE(entries[0].grayed);
    EXPECT_TRUE(entries[1].grayed);

    Select({HandlerItem("SHOP")});
    entries = rightClick();
    ASSERT_GE(entries.size(), 4u);
    // The fourth entry depends on the selection: with nothing selected it read "Refresh All".
    EXPECT_EQ(entries[3].text, "Re&fresh Object(s)");
    EXPECT_FALSE(entries[0].grayed);
    EXPECT_TRUE(entries[1].grayed);

    Select({Child(HandlerItem("SHOP"), "Basket")});
    entries = rightClick();
    ASSERT_GE(entries.size(), 2u);
    EXPECT_TRUE(entries[0].grayed);
    EXPECT_FALSE(entries[1].grayed);
}

TEST_F(ObjectViewCommands, TheTabsAddCommandAsksTheSelectedHandlersDialog) {
    Select({HandlerItem("SHOP")});
    Shop().offer = {{"", "", "Basket"}};
    // Unlike the Object > Add commands this id names no handler; the selected folder decides whose
    // dialog opens.
    Command(ID_OBJECT_ADD);
    EXPECT_EQ(Labels(HandlerItem("SHOP")), std::vector<std::string>{"Basket"});
    // The first top-level item is the caret afterwards.
    EXPECT_EQ(Tree().GetFocusedItem(), Tree().GetRootItem());
}

// The keyboard in the tree tells the studio that the Objects tab is the active view, once.
TEST_F(ObjectViewCommands, FocusInTheTreeAnnouncesTheView) {
    CWnd* listener = app->m_pMainWnd;
    app->GetBroadcast().Register(listener, kBroadcastObjectViewActive);
    // The focus is put elsewhere first so that moving it into the tree is a real change. This
    // happens before the spy is made, which leaves any messages it causes out of the record.
    listener->SetFocus();
    corvane::win::MessageSpy spy(listener->m_hWnd);
    Tree().SetFocus();
    std::vector<LPARAM> heard;
    // The main window gets other messages too, so the broadcasts of this one kind are picked out.
    // Comparing the whole list also catches a second announcement.
    for (const MSG& msg : spy.Messages()) {
        if (msg.message == BroadcastMessage && msg.wParam == kBroadcastObjectViewActive)
            heard.push_back(msg.lParam);
    }
    EXPECT_EQ(heard, std::vector<LPARAM>{reinterpret_cast<LPARAM>(view)});
}

// Dependency resolution finds the tab by its kind and has the handler's dialog add the object.
TEST_F(ObjectViewCommands, DependencyResolutionReachesTheTab) {
    auto* ops = dynamic_cast<CObjectViewOps*>(
        corvane::shell::GetWorkspaceView(corvane::shell::kWorkspaceObjectView));
    // The view is converted to the interface type before the comparison, because an interface part
    // may lie at another address than the object as a whole.
    ASSERT_EQ(ops, static_cast<CObjectViewOps*>(view));
    corvane::modal::ExpectFileDialog({ExampleClassFile()});
    // The count comes back through the interface as it does from the view itself: one file chosen
    // in the dialog, one record processed.
    EXPECT_EQ(ops->AddObjectsWithHandler("ZCF"), 1);
    EXPECT_EQ(Labels(HandlerItem("ZCF")), std::vector<std::string>{"two_classes"});
}

}  // namespace
