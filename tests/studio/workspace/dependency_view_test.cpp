// The dependency view embedded in a window: the Objects and Data Sources folders built from a
// list of dependency items (objects of the class-file handler over the examples folder, one
// that cannot be located, data sources), rebuilt when a dependency is resolved.

#include "studio/workspace/dependency_view.h"

#include <gtest/gtest.h>

#include <QImage>
#include <fstream>
#include <string>
#include <vector>

#include "model/source_specification.h"
#include "platform/win32/message_box.h"
#include "studio/workspace/item_view_fixture.h"
#include "studio/workspace/project_dependencies.h"
#include "support/corvane_home.h"

namespace {

using itemviewtest::ChildTexts;
using itemviewtest::ExampleIdentity;
using itemviewtest::ItemViewFixture;

// The list holds bare pointers, while the vector of unique pointers owns the items made by the two
// helpers. Members are destroyed in reverse order, so those items go before the list and the view,
// which is why the window has to be gone by then.
class DependencyViewTest : public ItemViewFixture {
protected:
    // The window is destroyed here, while the items its tree shows still exist and before the base
    // fixture tears down its own part. The IsWindow check covers a test that ended before the view
    // had a window.
    void TearDown() override {
        if (::IsWindow(view.GetSafeHwnd()))
            view.DestroyWindow();
        ItemViewFixture::TearDown();
    }
    void Create() {
        ASSERT_TRUE(view.Create(&host, CRect(0, 0, 300, 200), 77));
        ASSERT_NE(view.GetTree().GetSafeHwnd(), nullptr);
    }
    // A dependency item of an object, as the project builds them: not in any folder.
    CProjectItemObject* ObjectDependency(const char* className) {
        auto* item = new CProjectItemObject(nullptr, kProjectItemRefCounted);
        item->m_strName = className;
        item->m_strIdentity = ExampleIdentity(className).c_str();
        // Resolving comes after the name and identity are set, because it decides from them
        // whether the item is flagged unresolved: "Customer" stays unflagged, "Nowhere" gets the
        // flag.
        ResolveDependencyItem(item);
        owned.emplace_back(item);
        dependencies.AddTail(item);
        return item;
    }
    CProjectItemDataSource* DataSourceDependency(const char* name, BOOL unresolved) {
        auto* item = new CProjectItemDataSource(nullptr, kProjectItemRefCounted);
        item->SetKindAndName(kSourceODBC, name);
        item->m_strName = name;
        // The flag is set by hand here; unlike an object, the data source is not looked up
        // anywhere, so the test chooses its state.
        item->SetFlags(kProjectItemUnresolved, unresolved);
        owned.emplace_back(item);
        dependencies.AddTail(item);
        return item;
    }
    static HICON SolidIcon(QColor colour) {
        QImage picture(16, 16, QImage::Format_ARGB32);
        picture.fill(colour);
        return corvane::win::IconFromImage(picture);
    }
    std::vector<std::string> Texts(HTREEITEM parent) { return ChildTexts(view.GetTree(), parent); }
    int ImageOf(HTREEITEM item) {
        int image = -1;
        int selected = -1;
        view.GetTree().GetItemImage(item, image, selected);
        return image;
    }
    bool IsExpanded(HTREEITEM item) {
        // The state is masked again after the call, so bits other than the expanded one cannot
        // affect the answer.
        return (view.GetTree().GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
    }

    CDependencyView view;
    CProjectItemList dependencies;
    std::vector<std::unique_ptr<CProjectItem>> owned;
};

TEST_F(DependencyViewTest, IsAnEmbeddedViewWithTwoExpandedFoldersObjectsFirst) {
    // This view refuses to be created as a workspace window, and the refusal must leave it usable
    // for the embedded creation that follows.
    EXPECT_FALSE(view.CreateInWorkspace(nullptr, &host, 5));
    Create();
    // Creating the window builds no folders; the folder handles are valid only after a Refresh.
    EXPECT_EQ(view.objectsFolder, nullptr);
    // No list set: the two folders, empty.
    EXPECT_TRUE(view.Refresh());
    EXPECT_EQ(Texts(nullptr), (std::vector<std::string>{"Objects", "Data Sources"}));
    EXPECT_EQ(view.GetTree().GetRootItem(), view.objectsFolder);
    EXPECT_EQ(ImageOf(view.objectsFolder), kItemImageObjectsFolder);
    EXPECT_EQ(ImageOf(view.dataSourcesFolder), kItemImageDataSourcesFolder);
    // Assigning the list changes nothing on screen by itself, so a second Refresh follows. An
    // empty list must give the same two folders as no list.
    view.dependencies = &dependencies;
    EXPECT_TRUE(view.Refresh());
    EXPECT_TRUE(Texts(view.objectsFolder).empty());
    EXPECT_TRUE(Texts(view.dataSourcesFolder).empty());
    // Each bit of the mask has to be set in the style; bits outside it are not compared.
    EXPECT_EQ(view.GetTree().GetStyle() & DWORD(0x508000A7), DWORD(0x508000A7));
}

TEST_F(DependencyViewTest, ShowsObjectsAndDataSourcesGhostedWhenUnresolved) {
    Create();
    const std::string dir = corvane::test::MakeTempDir("depview");
    std::ofstream(dir + "/page.html") << "<p>";
    CProjectItemFolder files(nullptr, 0);
    // A file item stands first in the list although the view has no folder for it. It must be
    // passed over without ending the walk, since the objects and data sources come after it.
    dependencies.AddTail(files.AddFile("page.html", (dir + "/page.html").c_str(), 0, 0));
    CProjectItemObject* customer = ObjectDependency("Customer");
    CProjectItemObject* missing = ObjectDependency("Nowhere");
    DataSourceDependency("Sales", FALSE);
    DataSourceDependency("Gone", TRUE);
    // The ghost checks below mean something only if the resolver really told the two objects
    // apart, so that is asserted first.
    ASSERT_FALSE(customer->m_dwFlags & kProjectItemUnresolved);
    ASSERT_TRUE(missing->m_dwFlags & kProjectItemUnresolved);
    view.dependencies = &dependencies;
    ASSERT_TRUE(view.Refresh());

    EXPECT_EQ(Texts(nullptr), (std::vector<std::string>{"Objects", "Data Sources"}));
    EXPECT_EQ(Texts(view.objectsFolder), (std::vector<std::string>{"Customer", "Nowhere"}));
    EXPECT_EQ(Texts(view.dataSourcesFolder), (std::vector<std::string>{"Sales", "Gone"}));
    EXPECT_TRUE(IsExpanded(view.objectsFolder));
    EXPECT_TRUE(IsExpanded(view.dataSourcesFolder));
    EXPECT_EQ(view.GetTree().GetFocusedItem(), view.objectsFolder);

    const HTREEITEM hCustomer = view.FindItem(customer);
    const HTREEITEM hMissing = view.FindItem(missing);
    EXPECT_EQ(ImageOf(hCustomer), kItemImageObject);
    EXPECT_EQ(ImageOf(hMissing), view.GetGhostImage(kItemImageObject));
    // Children keep the order of the dependency list, so the first child is "Sales" and its next
    // sibling is the unresolved "Gone".
    const HTREEITEM hSales = view.GetTree().GetChildItem(view.dataSourcesFolder);
    EXPECT_EQ(ImageOf(hSales), kItemImageDataSource);
    EXPECT_EQ(ImageOf(view.GetTree().GetNextSiblingItem(hSales)),
              view.GetGhostImage(kItemImageDataSource));
    // Members built while inserting, left collapsed; the unresolved object asks once.
    EXPECT_FALSE(IsExpanded(hCustomer));
    EXPECT_EQ(Texts(hCustomer), (std::vector<std::string>{"Greet [_ANY]", "History [_ARR]"}));
    EXPECT_EQ(Texts(hMissing), std::vector<std::string>{"Object Unavailable"});
    // The answer is scripted after Refresh but before the pump, because the question is not asked
    // during the insertion itself; it comes up when messages are processed.
    corvane::modal::ExpectMessageBox("could not be located", IDNO);
    corvane::win::PumpMessages();

    // Selecting is not broadcast, and the container's news are not followed here.
    view.GetTree().SelectItem(hCustomer, TVXSEL_SELECT | TVXSEL_CARET | TVXSEL_NOTIFY);
    CProjectItemObject* cart = AddClass("Cart");
    // Counted after the class was added, so the comparison measures the effect of the two
    // broadcasts alone.
    const UINT count = view.GetTree().GetCount();
    app->GetBroadcast().Broadcast(kBroadcastObjectItemAdded, reinterpret_cast<LPARAM>(cart), FALSE);
    app->GetBroadcast().Broadcast(kBroadcastObjectView1055, reinterpret_cast<LPARAM>(customer),
                                  FALSE);
    EXPECT_EQ(view.GetTree().GetCount(), count);
    // An unchanged handle shows that the tree was not rebuilt; an equal count alone would not.
    EXPECT_EQ(view.FindItem(customer), hCustomer);
}

TEST_F(DependencyViewTest, AResolvedDependencyRebuildsTheTreeDroppingTheOldPictures) {
    Create();
    CProjectItemObject* customer = ObjectDependency("Customer");
    customer->SetImage(SolidIcon(QColor(0, 120, 0)));
    CProjectItemObject* missing = ObjectDependency("Nowhere");
    missing->SetImage(SolidIcon(QColor(0, 0, 160)));
    DataSourceDependency("Sales", FALSE);
    view.dependencies = &dependencies;
    // Taken before the first Refresh, when the image list holds no pictures belonging to single
    // items. Indexes from this value up are therefore item pictures.
    const int base = view.baseImageCount;
    EXPECT_EQ(base, view.GetImageList().GetImageCount());
    ASSERT_TRUE(view.Refresh());
    // Each icon with its ghost; the unresolved one is drawn with that ghost.
    EXPECT_EQ(view.GetImageList().GetImageCount(), base + 4);
    const int missingImage = ImageOf(view.FindItem(missing));
    EXPECT_GE(missingImage, base);
    EXPECT_NE(missingImage, ImageOf(view.FindItem(customer)));
    EXPECT_EQ(Texts(view.objectsFolder), (std::vector<std::string>{"Customer", "Nowhere"}));

    corvane::modal::ExpectMessageBox("could not be located", IDNO);
    // The broadcast rebuilds the tree before it returns, so handles from before it are stale and
    // the items are looked up again below. If the old pictures were kept, the count would be base
    // + 8 instead of base + 4.
    app->GetBroadcast().Broadcast(kBroadcastDependencyResolved, 0, FALSE);
    EXPECT_EQ(view.GetImageList().GetImageCount(), base + 4);
    // The pictures are cut back to the base and added again in the same order, so the index comes
    // out the same.
    EXPECT_EQ(ImageOf(view.FindItem(missing)), missingImage);
    EXPECT_EQ(Texts(view.objectsFolder), (std::vector<std::string>{"Customer", "Nowhere"}));
    EXPECT_EQ(Texts(view.FindItem(customer)).size(), size_t(2));
    // Every refresh that inserted the unresolved object asked once: two questions in all.
    corvane::modal::ExpectMessageBox("could not be located", IDNO);
    corvane::win::PumpMessages();
    // Nothing left over proves that both questions were really asked, not merely allowed.
    EXPECT_EQ(corvane::modal::PendingExpectations(), size_t(0));
}

}  // namespace
