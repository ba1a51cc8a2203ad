#pragma once
// Shared by the item view tests: an application object with the workspace's object store (its
// container described by the built-in class-file handler over the examples folder), a host
// window, and an item view that makes its tree as the workspace tabs do.

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/class_file_handler.h"
#include "metaobj/handler_loader.h"
#include "metaobj/meta_object.h"
#include "platform/afx/image_list.h"
#include "platform/gui_test_env.h"
#include "platform/win32/messages.h"
#include "platform/win32/modal_service.h"
#include "platform/win32/resources.h"
#include "studio/services/object_store_base.h"
#include "studio/services/project_icon_operations.h"
#include "studio/services/shell_parts.h"
#include "studio/shell/admin_app.h"
#include "studio/shell/object_store.h"
#include "studio/workspace/core/object_container.h"
#include "studio/workspace/item_view.h"
#include "support/shell_seams.h"
#include "support/source_folder.h"

namespace itemviewtest {

// An item view as a workspace tab makes it: the window, then a multi-selection tree that may
// edit labels. The members the tests look at are opened up.
class TestItemView : public CItemView {
public:
    BOOL CreateInWorkspace(CWorkspaceWnd* pWorkspace, CWnd* pParent, UINT nID) override {
        if (!CreateViewWindow(pWorkspace, "ItemView", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200),
                              pParent, nID))
            return FALSE;
        if (!tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                             TVS_SHOWSELALWAYS | TVS_EDITLABELS,
                         CRect(0, 0, 300, 200), this, kItemViewTreeId))
            return FALSE;
        tree.ModifyTreeCtrlStyle(0, TVXS_MULTISEL, FALSE);
        return TRUE;
    }
    // Shows every item of a folder's subtree, as the object view fills its tree.
    void Fill(CProjectItemFolder* root) {
        HTREEITEM cursor = nullptr;
        CProjectItemIterator walk(root, kProjectKindAll);
        walk.WalkTree(&CItemView::InsertMissingItem, this, &cursor, nullptr);
    }
    using CItemView::ghostImages;
    using CItemView::imageList;
};

inline std::string ExampleIdentity(const char* className) {
    return std::string("ZCF://two_classes.zcf?Class=") + className;
}

// The picture of an image list as plain colours, so two pictures compare by what they show.
// The texts of a tree item's children in order (the first level for null).
inline std::vector<std::string> ChildTexts(CTreeCtrl& tree, HTREEITEM parent) {
    std::vector<std::string> texts;
    for (HTREEITEM h = parent ? tree.GetChildItem(parent) : tree.GetRootItem(); h != nullptr;
         h = tree.GetNextSiblingItem(h))
        texts.emplace_back(tree.GetItemText(h).GetString());
    return texts;
}

// The texts of the selected tree items.
inline std::set<std::string> SelectedTexts(CCheckTreeCtrl& tree) {
    std::set<std::string> texts;
    for (HTREEITEM h = tree.GetFirstSelectedItem(); h != nullptr; h = tree.GetNextSelectedItem(h))
        texts.emplace(tree.GetItemText(h).GetString());
    return texts;
}

// Selects exactly the items, the last one with the caret.
inline void SelectTreeItems(CCheckTreeCtrl& tree, const std::vector<HTREEITEM>& items) {
    tree.ClearSelection();
    for (HTREEITEM h : items) {
        ASSERT_NE(h, nullptr);
        tree.SelectItem(h, TVXSEL_SELECT | TVXSEL_CARET);
    }
}

inline QImage Picture(CImageList& list, int index) {
    return list.ImageAt(index).convertToFormat(QImage::Format_ARGB32);
}

class ItemViewFixture : public corvane::test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // The file-type pictures come from the icon theme the machine has; the offscreen
        // platform knows no theme folders of its own.
        if (!QIcon::themeSearchPaths().contains("/usr/share/icons"))
            QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << "/usr/share/icons");
        QIcon::setThemeName("Adwaita");
        InstallProjectIconOperations();
        MetaObj::ResetStaticHandlerTable();
        RegisterClassFileHandler();
        MetaObj::CMetaObjectEnvironment environment;
        environment.AddObjectPath((corvane::test::RepositoryFolder() + "/examples").c_str());
        MetaObj::SetHandlerEnvironment(&environment);
        SetClassFileHandlerEnvironment(MetaObj::GetHandlerEnvironment());
        corvane::shell::Parts().createObjectStore = [] {
            return std::make_unique<CWorkspaceObjectStore>();
        };
        app = std::make_unique<CAdminApplication>();
        container = &dynamic_cast<CWorkspaceObjectStore*>(app->GetObjectStore())->GetContainer();
        container->SetServices(nullptr, nullptr, &app->GetBroadcast());
        handlerFolder = container->GetRoot()->AddFolder("Corvane Class Files", 0, 0, TRUE);
        ASSERT_TRUE(host.CreateEx(0, nullptr, "Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 320,
                                  240, nullptr, nullptr));
    }
    void TearDown() override {
        if (::IsWindow(host.GetSafeHwnd()))
            host.DestroyWindow();
        views.clear();
        // Requests posted to the views went with them.
        corvane::win::PumpMessages();
        container->RemoveAllItems();
        app.reset();
        ClearShellSeams();
        MetaObj::CMetaObjectEnvironment none;
        MetaObj::SetHandlerEnvironment(&none);
        SetClassFileHandlerEnvironment(MetaObj::GetHandlerEnvironment());
        MetaObj::ResetStaticHandlerTable();
        GuiTest::TearDown();
    }

    TestItemView& MakeView() {
        views.push_back(std::make_unique<TestItemView>());
        TestItemView& view = *views.back();
        EXPECT_TRUE(view.CreateInWorkspace(nullptr, &host, 100 + UINT(views.size())));
        return view;
    }

    CProjectItemObject* AddObject(CProjectItemFolder* folder, const char* name,
                                  const std::string& identity, DWORD flags = 0) {
        return static_cast<CProjectItemObject*>(
            folder->AddObject(name, identity.c_str(), flags, 0));
    }
    CProjectItemObject* AddClass(const char* className, DWORD flags = 0) {
        return AddObject(handlerFolder, className, ExampleIdentity(className), flags);
    }

    CTreeCtrl& Tree(TestItemView& view) { return view.GetTree(); }
    std::vector<std::string> Children(TestItemView& view, HTREEITEM parent) {
        return ChildTexts(view.GetTree(), parent);
    }
    HTREEITEM Child(TestItemView& view, HTREEITEM parent, const char* text) {
        CTreeCtrl& tree = view.GetTree();
        for (HTREEITEM h = parent ? tree.GetChildItem(parent) : tree.GetRootItem(); h != nullptr;
             h = tree.GetNextSiblingItem(h))
            if (tree.GetItemText(h) == text)
                return h;
        return nullptr;
    }
    int Image(TestItemView& view, HTREEITEM item) {
        int image = -1;
        int selected = -1;
        view.GetTree().GetItemImage(item, image, selected);
        return image;
    }
    bool Expanded(TestItemView& view, HTREEITEM item) {
        return (view.GetTree().GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
    }

    std::unique_ptr<CAdminApplication> app;
    CObjectContainer* container = nullptr;
    CProjectItemFolder* handlerFolder = nullptr;
    CWnd host;
    std::vector<std::unique_ptr<TestItemView>> views;
};

}  // namespace itemviewtest
