// The destination tree: images by action type (reading real specifications), the press areas,
// and a real tree in a Branch-editor-like window filled with the actions of
// examples/every_action.zaf as storage loads it: nesting, the excluded branch, choosing by
// click and by name, refusals, the context menu, and a fill of many actions.

#include "studio/controls/trees/destination_tree_ctrl.h"
#include "support/source_folder.h"

#include <gtest/gtest.h>

#include <QTest>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/action_kind.h"
#include "model/action_node.h"
#include "model/file_action.h"
#include "model/jump_actions.h"
#include "model/query_specification.h"
#include "model/transaction_actions.h"
#include "platform/gui_test_env.h"
#include "platform/win32/messages.h"
#include "storage/disk_file.h"
#include "storage/specification_server.h"
#include "storage/zelta_file.h"
#include "studio/services/dialog_layout.h"

namespace {

using corvane::controls::ActionCodeImage;
using corvane::controls::ActionItemImage;
using corvane::controls::DestinationPressArea;
using corvane::test::ClickAt;
using corvane::test::GuiTest;

// The path comes back without a trailing slash being relied on; LoadExample appends one that
// starts with its own.
std::string SourceFolder() {
    return corvane::test::RepositoryFolder();
}

// ---- Window-free rules ------------------------------------------------------------------

TEST(DestinationImagesTest, EveryActionTypeHasItsImage) {
    // The numbers missing between neighbours belong to variants that only a specification can
    // choose, such as 16 and 18 after the 14 of type 7.
    const std::map<int, int> expected = {
        {1, 2},   {2, 4},   {3, 6},   {4, 8},   {5, 10},  {6, 12},  {7, 14},  {8, 20},  {10, 22},
        {11, 24}, {12, 32}, {13, 34}, {14, 60}, {15, 62}, {16, 36}, {17, 38}, {18, 40}, {19, 42},
        {20, 44}, {21, 46}, {22, 48}, {24, 50}, {25, 52}, {26, 54}, {27, 56}, {28, 58}};
    // The range runs past both ends and over the gaps, so -1, 0, 9, 23, 29 and 30 must all come
    // out as image 0.
    for (int code = -1; code <= 30; ++code) {
        const auto it = expected.find(code);
        EXPECT_EQ(ActionCodeImage(code), it == expected.end() ? 0 : it->second) << code;
        // Without a specification the picture comes from the code alone.
        EXPECT_EQ(ActionItemImage(code, nullptr), it == expected.end() ? 0 : it->second) << code;
    }
}

TEST(DestinationImagesTest, SpecificationsChooseTheVariant) {
    TTransCloseSpecification commit;
    // The first object keeps the default end type, which counts as a commit; only this one is
    // switched to a rollback.
    TTransCloseSpecification rollback;
    rollback.SetEndType(TTransCloseSpecification::kEndRollback);
    EXPECT_EQ(ActionItemImage(7, &commit), 16);
    EXPECT_EQ(ActionItemImage(7, &rollback), 18);

    struct Mode {
        char letter;
        int image;
    };
    // The letters w, a and e share one picture. A letter without a picture of its own, here x,
    // falls back to 24, the image of type 11 alone.
    const Mode modes[] = {{'r', 26}, {'w', 28}, {'a', 28}, {'e', 28}, {'d', 30}, {'x', 24}};
    for (const Mode& m : modes) {
        TFileQuerySpecification file;
        file.SetMode(m.letter);
        EXPECT_EQ(ActionItemImage(11, &file), m.image) << m.letter;
    }

    TBranchSpecification branch;
    EXPECT_EQ(ActionItemImage(25, &branch), 52);
    branch.SetIsReturn(true);
    EXPECT_EQ(ActionItemImage(25, &branch), 68);
    // A specification of another kind than the code says is not misread.
    EXPECT_EQ(ActionItemImage(7, &branch), 14);
    EXPECT_EQ(ActionItemImage(25, &commit), 52);
}

TEST(DestinationPressAreaTest, ChoosableItemsAndButtonStrips) {
    const CRect icon(40, 20, 56, 38);
    const CRect label(56, 20, 110, 38);
    struct Case {
        bool children;
        bool choosable;
        CRect area;
    };
    // A choosable item is pressed from the icon's left edge to the label's right edge, 40 to 110.
    // Children add a button strip from 15 to 5 pixels left of the icon, 25 to 35. With both, the
    // area runs from 25 to 110 without a gap; with neither, it is empty.
    const Case cases[] = {
        {false, true, CRect(40, 20, 110, 38)},
        {true, true, CRect(25, 20, 110, 38)},
        {true, false, CRect(25, 20, 35, 38)},
        {false, false, CRect(0, 0, 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DestinationPressArea(icon, label, c.children, c.choosable), c.area)
            << c.children << c.choosable;
}

// ---- The tree in an editor window -------------------------------------------------------

// Stands for the Branch editor: an action window that may refuse changes and shows menus.
class CActionWindow : public CWnd, public IDestinationTreeHost {
    // Gives the class the runtime information that SetUp hands to SetActionWindowClass;
    // IMPLEMENT_DYNAMIC below is its other half.
    DECLARE_DYNAMIC(CActionWindow)
public:
    // The answer to each edit query: nonzero permits the change, 0 refuses it.
    LRESULT allowChanges = 1;
    int queries = 0;
    int modifications = 0;
    std::vector<CPoint> menus;

    void ShowContextMenu(int screenX, int screenY, int) override {
        menus.emplace_back(screenX, screenY);
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Both messages are answered here and do not reach the base class, so the tree gets
        // exactly the reply that the test has set.
        if (message == WM_ACTIONEDIT_QUERY) {
            ++queries;
            return allowChanges;
        }
        if (message == WM_ACTIONMODIFIED) {
            ++modifications;
            return 1;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};
IMPLEMENT_DYNAMIC(CActionWindow, CWnd)

// The action items of a loaded file: containers fold into the action above them.
void CollectItems(TActionNode* first, const CString& parentName, CString& previous,
                  std::vector<std::unique_ptr<CActionItemRecord>>& out) {
    // A sibling list may end in null or in the shared end node, so both have to stop the loop.
    for (TActionNode* n = first; n != nullptr && n != TActionNode::EndNode(); n = n->nextSibling) {
        TQuerySpecification* action = n->specification;
        if (action == nullptr)
            continue;
        if (action->GetKind() == kKindContainer) {
            // The container gets no item. Its children receive the same parent name and the same
            // running previous name, so actions from several containers form one chain of
            // siblings. In AnyFound, FewFound therefore follows ShowProducts.
            CollectItems(n->firstChild, parentName, previous, out);
            continue;
        }
        auto item = std::make_unique<CActionItemRecord>();
        item->m_nActionType = GetActionTypeOfKind(action->GetKind());
        item->m_strName = action->GetName().GetString();
        // A borrowed pointer into the loaded file, which has to stay alive as long as the record
        // is used.
        item->m_pSpecification = action;
        item->m_strParentName = parentName;
        // previous is both input and output: it is read for this item first and only then
        // overwritten with the item's own name for the next sibling.
        item->m_strPreviousName = previous;
        previous = item->m_strName;
        // Copied before the move below, after which item is null and its name can no longer be
        // reached.
        const CString name = item->m_strName;
        out.push_back(std::move(item));
        // Children start a chain of their own, so the first child has an empty previous name. The
        // parent is already in the list by now, which puts it ahead of its children when the tree
        // is filled.
        CString childPrevious;
        CollectItems(n->firstChild, name, childPrevious, out);
    }
}

class DestinationTreeTest : public GuiTest {
public:
    void SetUp() override {
        GuiTest::SetUp();
        // Registered before the windows are made, so that the tree can recognise the editor as an
        // action window.
        SetActionWindowClass(RUNTIME_CLASS(CActionWindow));
        ASSERT_TRUE(editor.CreateEx(0, nullptr, "Branch", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                    360, 700, nullptr, nullptr));
        ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT,
                                CRect(0, 0, 340, 680), &editor, 1800));
        tree.InitImages();
    }
    void TearDown() override {
        // Destroying the editor takes its child window, the tree, with it.
        editor.DestroyWindow();
        GuiTest::TearDown();
    }
    void LoadExample() {
        TDataFile in;
        const CText name((SourceFolder() + "/examples/every_action.zaf").c_str());
        ASSERT_EQ(in.Open(&name, TDiskFile::kModeReadAll), 0);
        in.SetName(name);
        TQuerySpecificationServer factory;
        ASSERT_EQ(file.Load(&in, &factory, nullptr, true, true), 0);
        in.Close();
        CString previous;
        CollectItems(file.GetActionTree(), CString(), previous, records);
        // Tests loop over the records, and a loop over an empty list would pass without checking
        // anything.
        ASSERT_GT(records.size(), 20u);
    }
    // The pointers refer to objects owned by records and keep the file's order, with parents
    // before their children.
    std::vector<const IActionItemView*> Views() {
        std::vector<const IActionItemView*> views;
        for (const auto& r : records)
            views.push_back(r.get());
        return views;
    }
    // Gives null when the name is not in the tree, because found is then left as it was.
    HTREEITEM Find(const char* name) {
        HTREEITEM found = nullptr;
        tree.FindItemByText(tree.m_hRoot, name, &found);
        return found;
    }
    // "name(child,child)" for the items below the item, in tree order.
    std::string Dump(HTREEITEM parent) {
        // The item passed in is not named itself, only what is below it. Each level calls Dump
        // again for its own children.
        std::string out;
        for (HTREEITEM h = tree.GetChildItem(parent); h != nullptr;
             h = tree.GetNextSiblingItem(h)) {
            if (!out.empty())
                out += ",";
            out += static_cast<LPCSTR>(tree.GetItemText(h));
            if (tree.GetChildItem(h) != nullptr)
                out += "(" + Dump(h) + ")";
        }
        return out;
    }
    QPoint LabelPoint(HTREEITEM item) {
        CRect r;
        EXPECT_TRUE(tree.GetItemRect(item, TVXIR_LABEL, &r));
        return QPoint(r.left + 5, r.CenterPoint().y);
    }
    // Ten pixels left of the icon is the middle of the button strip: with the icon at 40 the point
    // is at 30, inside 25 to 35.
    QPoint ButtonPoint(HTREEITEM item) {
        CRect icon;
        EXPECT_TRUE(tree.GetItemRect(item, TVXIR_ICON, &icon));
        return QPoint(icon.left - 10, icon.CenterPoint().y);
    }
    void Click(QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        ClickAt(tree.GetClientWidget(), at, mods);
        QTest::qWait(1);
    }
    std::vector<HTREEITEM> Selected() {
        std::vector<HTREEITEM> out;
        for (HTREEITEM h = tree.GetFirstSelectedItem(); h != nullptr;
             h = tree.GetNextSelectedItem(h))
            out.push_back(h);
        return out;
    }

    CActionWindow editor;
    CDestinationTreeCtrl tree;
    TZeltaFile file{0};
    // Declared after file, so the records are destructed before the specifications they point to.
    std::vector<std::unique_ptr<CActionItemRecord>> records;
};

TEST_F(DestinationTreeTest, ActionsOfTheExampleNestAndShowTheirTypes) {
    LoadExample();
    tree.Fill("every_action.zaf", Views());
    EXPECT_EQ(tree.GetItemText(tree.m_hRoot), CString("every_action.zaf"));
    EXPECT_TRUE(tree.IsExpanded(tree.m_hRoot));
    // The Else If and Else parts sit in the If's second block, so they nest in the If.
    EXPECT_EQ(Dump(tree.m_hRoot),
              "Welcome,SetDefaults,OpenTransaction,FindProducts,"
              "AnyFound(ShowProducts,FewFound(AddProduct,NoneFound(FixCategory))),RemoveOld,"
              "CloseTransaction,CountRows,Notify(SendReport,WriteLog),Retry(StopRetry),"
              "EachPage(PageScript),MakeCart,AddToCart,EachItem(RunCommand,CallLibrary,RunJava),"
              "BrowseProducts,NewProduct,GoBack,Done");
    // Starting from -1 makes sure that the 0 checked below was really written by GetItemImage.
    int nImage = -1;
    int nSelected = -1;
    tree.GetItemImage(tree.m_hRoot, nImage, nSelected);
    EXPECT_EQ(nImage, 0);
    EXPECT_EQ(nSelected, 1);
    for (const auto& r : records) {
        SCOPED_TRACE(static_cast<LPCSTR>(r->m_strName));
        const HTREEITEM item = Find(r->m_strName);
        ASSERT_NE(item, nullptr);
        const HTREEITEM parent = tree.GetParentItem(item);
        // An action directly under the root has an empty parent name in its record, while its tree
        // parent has the file's name as text, so the root is compared as an empty string.
        EXPECT_EQ(parent == tree.m_hRoot ? CString() : tree.GetItemText(parent),
                  r->m_strParentName);
        tree.GetItemImage(item, nImage, nSelected);
        EXPECT_EQ(nImage, ActionItemImage(r->m_nActionType, r->m_pSpecification));
        EXPECT_EQ(nSelected, nImage);
        // Presentation (9) and Objects Loop (23) have no picture of their own.
        const int type = r->m_nActionType;
        // Comparing the two truths checks both directions: these two types have image 0, and no
        // other type in the example does.
        EXPECT_EQ(nImage == 0, type == 9 || type == 23) << "type " << type;
    }
    // The End Transaction of the example is read from its specification.
    const auto* close = dynamic_cast<TTransCloseSpecification*>(
        file.FindActionByName(CText("CloseTransaction"), nullptr)->specification);
    ASSERT_NE(close, nullptr);
    tree.GetItemImage(Find("CloseTransaction"), nImage, nSelected);
    // The expected image follows the file's own setting, so the test holds whether the example
    // commits or rolls back.
    EXPECT_EQ(nImage, const_cast<TTransCloseSpecification*>(close)->IsCommit() ? 16 : 18);
    // Filling the tree does not choose anything by itself.
    EXPECT_EQ(tree.GetSelectedDestination(), CString());
}

TEST_F(DestinationTreeTest, ExcludedBranchCannotBeChosenButStillExpands) {
    LoadExample();
    // Set before Fill, which disables the named action and everything below it. The lower-case
    // spelling shows that case is ignored.
    tree.m_strExclusionName = "notify";  // the action is "Notify"
    tree.Fill("file", Views());
    const HTREEITEM notify = Find("Notify");
    const HTREEITEM report = Find("SendReport");
    ASSERT_NE(notify, nullptr);
    EXPECT_TRUE(tree.IsItemDisabled(notify));
    EXPECT_TRUE(tree.IsItemDisabled(report));
    EXPECT_FALSE(tree.IsItemDisabled(Find("Retry")));
    EXPECT_FALSE(tree.IsChoosable(report));

    // With a choice already made, a click that is ignored can be told from one that clears the
    // choice.
    ASSERT_TRUE(tree.SelectDestination("FindProducts"));
    // Choosing by name may have counted as a modification, so the count starts again before the
    // clicks.
    editor.modifications = 0;
    const auto clickChoosesNothing = [&](HTREEITEM item) {
        Click(LabelPoint(item));
        EXPECT_EQ(Selected(), std::vector<HTREEITEM>{Find("FindProducts")});
        EXPECT_EQ(tree.GetSelectedDestination(), CString("FindProducts"));
    };
    clickChoosesNothing(notify);
    clickChoosesNothing(tree.m_hRoot);

    // Its button strip still opens and closes it; what it shows cannot be chosen either.
    EXPECT_FALSE(tree.IsExpanded(notify));
    // The strip lies outside the label, so it works on a disabled item too. Opening the branch is
    // also what brings SendReport into view for the next click.
    Click(ButtonPoint(notify));
    EXPECT_TRUE(tree.IsExpanded(notify));
    clickChoosesNothing(report);
    Click(ButtonPoint(notify));
    EXPECT_FALSE(tree.IsExpanded(notify));
    // Neither the refused clicks nor the opening and closing count as a change to the action being
    // edited.
    EXPECT_EQ(editor.modifications, 0);
}

TEST_F(DestinationTreeTest, ChoosingAsksTheOwnersAndTellsThemAfterwards) {
    LoadExample();
    tree.Fill("file", Views());
    Click(LabelPoint(Find("RemoveOld")));
    EXPECT_EQ(tree.GetSelectedDestination(), CString("RemoveOld"));
    EXPECT_EQ(tree.m_strChosenDestination, CString("RemoveOld"));
    // How often the tree asks is left open, but it must ask at least once, and it reports the
    // finished change exactly once.
    EXPECT_GE(editor.queries, 1);
    EXPECT_EQ(editor.modifications, 1);

    // With the owner refusing, the next click has to leave the selection and the destination as
    // they were and report no modification.
    editor.allowChanges = 0;
    Click(LabelPoint(Find("CountRows")));
    EXPECT_EQ(Selected(), std::vector<HTREEITEM>{Find("RemoveOld")});
    EXPECT_EQ(tree.GetSelectedDestination(), CString("RemoveOld"));
    EXPECT_EQ(editor.modifications, 1);

    // Ctrl+click on the chosen action takes the choice back.
    editor.allowChanges = 1;
    Click(LabelPoint(Find("RemoveOld")), Qt::ControlModifier);
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(tree.GetSelectedDestination(), CString());

    // A click beside the label, away from the item, changes nothing.
    Click(LabelPoint(Find("CountRows")));
    CRect label;
    tree.GetItemRect(Find("Done"), TVXIR_LABEL, &label);
    // The press area of an item ends at the right edge of its label, so 30 pixels further on
    // belongs to no item although it is in the same row.
    Click(QPoint(label.right + 30, label.CenterPoint().y));
    EXPECT_EQ(tree.GetSelectedDestination(), CString("CountRows"));
}

TEST_F(DestinationTreeTest, SelectingByNameIgnoresCaseAndTakesTheFirstInTreeOrder) {
    // Each row gives the name, the parent and the previous sibling. Search1 and search1 differ
    // only in case and sit under different parents, so a search that ignores case finds two
    // candidates.
    std::vector<CActionItemRecord> list(5);
    const char* rows[][3] = {
        {"Group1", "", ""},       {"Search1", "Group1", ""}, {"Other", "", "Group1"},
        {"search1", "Other", ""}, {"Late", "Missing", ""},
    };
    std::vector<const IActionItemView*> views;
    for (size_t i = 0; i < list.size(); ++i) {
        list[i].m_nActionType = i == 0 ? 17 : 1;
        list[i].m_strName = rows[i][0];
        list[i].m_strParentName = rows[i][1];
        list[i].m_strPreviousName = rows[i][2];
        views.push_back(&list[i]);
    }
    tree.Fill("root", views);
    // A parent not (yet) in the tree puts the action under the root.
    EXPECT_EQ(Dump(tree.m_hRoot), "Group1(Search1),Other(search1),Late");

    EXPECT_TRUE(tree.SelectDestination("SEARCH1"));
    const HTREEITEM first = Find("Search1");
    EXPECT_EQ(tree.GetParentItem(first), Find("Group1"));
    EXPECT_EQ(Selected(), std::vector<HTREEITEM>{first});
    // Choosing by name opens the branch, so that the selected item can be seen.
    EXPECT_TRUE(tree.IsExpanded(Find("Group1")));
    EXPECT_EQ(tree.GetSelectedDestination(), CString("Search1"));

    // A name that is not found leaves the earlier choice standing.
    EXPECT_FALSE(tree.SelectDestination("nowhere"));
    EXPECT_EQ(Selected(), std::vector<HTREEITEM>{first});
    EXPECT_EQ(tree.GetSelectedDestination(), CString("Search1"));
    // An empty name also returns false but, unlike an unknown one, takes the choice back.
    EXPECT_FALSE(tree.SelectDestination(""));
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(tree.GetSelectedDestination(), CString());

    // A new fill forgets the choice.
    tree.SelectDestination("Other");
    tree.Fill("root", views);
    EXPECT_EQ(tree.GetSelectedDestination(), CString());
    EXPECT_EQ(Dump(tree.m_hRoot), "Group1(Search1),Other(search1),Late");
}

TEST_F(DestinationTreeTest, PreviousSiblingPlacesTheAction) {
    std::vector<CActionItemRecord> list(4);
    const char* rows[][3] = {{"A", "", ""}, {"C", "", "A"}, {"B", "", "a"}, {"D", "", "gone"}};
    std::vector<const IActionItemView*> views;
    for (size_t i = 0; i < list.size(); ++i) {
        list[i].m_nActionType = 16;
        list[i].m_strName = rows[i][0];
        list[i].m_strPreviousName = rows[i][2];
        views.push_back(&list[i]);
    }
    tree.Fill("root", views);
    // C goes after A. B names "a", which matches A without regard to case, so it lands between A
    // and C. D names a sibling that does not exist and goes to the end.
    EXPECT_EQ(Dump(tree.m_hRoot), "A,B,C,D");
}

TEST_F(DestinationTreeTest, RightClickInAnActionWindowAsksForItsMenu) {
    LoadExample();
    tree.Fill("file", Views());
    const QPoint at = LabelPoint(Find("Done"));
    QTest::mouseClick(tree.GetClientWidget(), Qt::RightButton, Qt::NoModifier, at);
    // The menu is asked for in screen coordinates, so the clicked point is converted from the
    // tree's client area before comparing.
    CPoint screen(at.x(), at.y());
    tree.ClientToScreen(&screen);
    EXPECT_EQ(editor.menus, std::vector<CPoint>{screen});
}

TEST_F(DestinationTreeTest, ManyActionsFillAndChooseWithoutWalkingForEach) {
    const int n = 50000;
    std::vector<CActionItemRecord> list(static_cast<size_t>(n));
    std::vector<const IActionItemView*> views;
    views.reserve(list.size());
    // Groups of ten: a group action, then nine actions inside it, each after the one before.
    for (int i = 0; i < n; ++i) {
        CActionItemRecord& r = list[static_cast<size_t>(i)];
        r.m_nActionType = i % 10 == 0 ? 17 : 1;
        r.m_strName = ("A" + std::to_string(i)).c_str();
        // Item 120 is a group at the top level. Item 121 gets only the parent "a120", and item 122
        // gets the same parent and the previous name "A121". The lower-case parent names make each
        // lookup depend on ignoring case.
        if (i % 10 != 0) {
            r.m_strParentName = ("a" + std::to_string(i - i % 10)).c_str();
            if (i % 10 > 1)
                r.m_strPreviousName = ("A" + std::to_string(i - 1)).c_str();
        }
        views.push_back(&r);
    }
    // The last group is the excluded one, so the exclusion has to be found at the far end of the
    // list.
    tree.m_strExclusionName = "A49990";
    tree.Fill("big", views);
    // One more than the number of actions, because the root counts too.
    EXPECT_EQ(tree.GetCount(), static_cast<UINT>(n + 1));
    const HTREEITEM group = Find("A49990");
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(tree.IsItemDisabled(tree.GetChildItem(group)));
    EXPECT_EQ(tree.GetItemText(tree.GetChildItem(Find("A120"))), CString("A121"));
    // This is the last action before the excluded group, so it lies deep in the tree and can still
    // be chosen.
    EXPECT_TRUE(tree.SelectDestination("a49989"));
    EXPECT_EQ(tree.GetSelectedDestination(), CString("A49989"));
}

}  // namespace
