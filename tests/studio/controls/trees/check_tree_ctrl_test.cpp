// The check tree: the state-image rule, the per-item records through insertion, setters,
// deletion and freeing, added state strips, and clicks on the boxes of a real tree in a parent
// window: who hears of a toggle, in which order, and which items never toggle.

#include "studio/controls/trees/check_tree_ctrl.h"

#include <gtest/gtest.h>

#include <QTest>
#include <string>
#include <vector>

#include "platform/gui_test_env.h"
#include "platform/win32/messages.h"

namespace {

using corvane::controls::CheckStateImage;
using corvane::controls::kCheckTreeInsertChecked;
using corvane::controls::kCheckTreeInsertDisabled;
using corvane::controls::kCheckTreeInsertNoBox;
using corvane::test::ClickAt;
using corvane::test::GuiTest;

// A box takes image 1 plus 1 if checked and plus 2 if disabled, so checked and disabled gives 4.
// With the alternate strip the same sum starts at the base: 6 + 1 + 2 = 9. Without a box the image
// is 5, whatever the other flags say, even with the alternate strip on.
TEST(CheckStateImageTest, BoxStateEnabledAndAlternateStrip) {
    struct Case {
        bool box;
        bool checked;
        bool enabled;
        bool alternate;
        int base;
        int image;
    };
    const Case cases[] = {
        {true, false, true, false, 0, 1},  {true, true, true, false, 0, 2},
        {true, false, false, false, 0, 3}, {true, true, false, false, 0, 4},
        {false, false, true, false, 0, 5}, {false, true, false, false, 0, 5},
        {true, false, true, true, 6, 6},   {true, true, true, true, 6, 7},
        {true, false, false, true, 6, 8},  {true, true, false, true, 6, 9},
        {false, true, true, true, 6, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckStateImage(c.box, c.checked, c.enabled, c.alternate, c.base), c.image)
            << c.box << c.checked << c.enabled << c.alternate;
    }
}

// Who heard an end-edit notice, in order, across the parent and the tree.
std::vector<std::string> g_heard;

// The parent records the end-edit notices and the clicks that reach it.
class CheckTreeParent : public CWnd {
public:
    // Each pair holds the tree's window handle (wParam) and the handle of the toggled item
    // (lParam).
    std::vector<std::pair<WPARAM, LPARAM>> endEdits;
    std::vector<UINT> notices;
    // Per deletion notice: the users' word of the record the notice carries and the one the
    // tree still gives for the item (~0u when there is no record).
    CCheckTreeCtrl* watched = nullptr;
    std::vector<std::pair<DWORD, DWORD>> deletedWords;

protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
        // The base class goes first, and a notice it handles never gets into the lists below. What
        // is recorded is therefore only what was left for the parent to deal with.
        if (CWnd::OnNotify(wParam, lParam, pResult))
            return TRUE;
        notices.push_back(reinterpret_cast<NMHDR*>(lParam)->code);
        // Only one test sets watched. For the others it stays null, so their deletion notices are
        // counted by code but no record is read.
        if (watched != nullptr && reinterpret_cast<NMHDR*>(lParam)->code == TVN_DELETEITEM) {
            const auto* tv = reinterpret_cast<NMTREEVIEW*>(lParam);
            // The item's lParam holds the pointer to the tree's record, not the caller's own word,
            // which sits inside the record as m_dwUserData. The pointer is read here, during the
            // notice, because the record may be freed once the deletion is over.
            const auto* record = reinterpret_cast<const CCheckTreeCtrlData*>(tv->itemOld.lParam);
            const CCheckTreeCtrlData* held = watched->GetItemRecord(tv->itemOld.hItem);
            deletedWords.emplace_back(record != nullptr ? record->m_dwUserData : ~0u,
                                      held != nullptr ? held->m_dwUserData : ~0u);
        }
        return TRUE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The notice is written down before the base class sees it, so g_heard keeps the order of
        // arrival even if handling it sends further messages.
        if (message == WM_TREEDLX_ENDEDIT) {
            endEdits.emplace_back(wParam, lParam);
            g_heard.emplace_back("parent");
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Overriding WindowProc lets the test see the tree's own copy of the end-edit notice. The parent
// and the tree keep separate lists, so which of them heard first can only be read from the shared
// g_heard.
class TestCheckTree : public CCheckTreeCtrl {
public:
    explicit TestCheckTree(DWORD style) : CCheckTreeCtrl(style) {}
    std::vector<LPARAM> ownEndEdits;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_TREEDLX_ENDEDIT) {
            ownEndEdits.push_back(lParam);
            g_heard.emplace_back("tree");
        }
        return CCheckTreeCtrl::WindowProc(message, wParam, lParam);
    }
};

class CheckTreeTest : public GuiTest {
public:
    // The argument goes to the constructor and decides how inserted items start out; the window
    // styles are the same for every test. A test has to call this before it touches tree, which is
    // null until then.
    void Make(DWORD style) {
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                    320, 300, nullptr, nullptr));
        tree = std::make_unique<TestCheckTree>(style);
        ASSERT_TRUE(tree->Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT,
                                 CRect(0, 0, 300, 260), &parent, 1700));
    }
    void TearDown() override {
        // The tree is null when Make stopped at the parent window. Otherwise the child window is
        // destroyed before the parent that receives its notices.
        if (tree)
            tree->DestroyWindow();
        parent.DestroyWindow();
        GuiTest::TearDown();
    }
    // The state image index sits in bits 12 to 15 of the item state, so a state of 0x2000 reads as
    // image 2, and 0 means no image is set.
    UINT StateImage(HTREEITEM item) {
        return (tree->GetItemState(item, TVIS_STATEIMAGEMASK) & TVIS_STATEIMAGEMASK) >> 12;
    }
    // The box is located at the moment of the click, since inserting items or hiding boxes can
    // move it. The short wait runs the event loop, so that whatever the click queued is done
    // before the caller checks.
    void ClickBox(HTREEITEM item) {
        CRect box;
        ASSERT_TRUE(tree->GetItemRect(item, TVXIR_STATEICON, &box));
        ClickAt(tree->GetClientWidget(), QPoint(box.CenterPoint().x, box.CenterPoint().y));
        QTest::qWait(1);
    }
    std::vector<HTREEITEM> Selected() {
        std::vector<HTREEITEM> out;
        for (HTREEITEM h = tree->GetFirstSelectedItem(); h != nullptr;
             h = tree->GetNextSelectedItem(h))
            out.push_back(h);
        return out;
    }

    CheckTreeParent parent;
    // Held by pointer because the constructor needs the style that each test passes to Make.
    // Declared after parent, so it is also destructed before it.
    std::unique_ptr<TestCheckTree> tree;
};

TEST_F(CheckTreeTest, StyleWordGivesInsertedItemsTheirStateAndToggles) {
    Make(kCheckTreeInsertChecked);
    tree->SetCheckBoxes(TRUE);
    const HTREEITEM item = tree->InsertItem("checked", 0, 0);
    // The check word is not a plain 0 or 1: an item checked through the style reads 4, one checked
    // with SetCheck(item, 1) reads 1. Callers should test for nonzero.
    EXPECT_EQ(tree->GetCheck(item), 4u);
    EXPECT_EQ(StateImage(item), 2u);
    // A value of the same truth changes nothing.
    EXPECT_EQ(tree->SetCheck(item, 1), 4u);
    EXPECT_EQ(tree->GetCheck(item), 4u);
    // SetCheck returns the value from before the call, here 4 while the item goes to 0.
    EXPECT_EQ(tree->SetCheck(item, tree->GetCheck(item) ? 0 : 1), 4u);
    EXPECT_EQ(tree->GetCheck(item), 0u);
    EXPECT_EQ(StateImage(item), 1u);
    tree->SetCheck(item, tree->GetCheck(item) ? 0 : 1);
    // Coming from 0, the truth does change, so the given value is stored as it is and the word is
    // now 1, not the 4 of the insertion.
    EXPECT_EQ(tree->GetCheck(item), 1u);

    // The apply-state flag off, or boxes hidden: the record is made, the image is not set.
    const HTREEITEM plain = tree->InsertItem("plain", 0, 0, TVI_ROOT, TVI_LAST, FALSE);
    EXPECT_EQ(StateImage(plain), 0u);
    EXPECT_EQ(tree->GetCheck(plain), 4u);
    tree->SetCheckBoxes(FALSE);
    const HTREEITEM hidden = tree->InsertItem("hidden", 0, 0);
    EXPECT_EQ(StateImage(hidden), 0u);
    // A direct call sets the image even while the boxes are hidden. It is 2 because the style made
    // the item checked and it is enabled.
    EXPECT_TRUE(tree->UpdateCheckImage(hidden));
    EXPECT_EQ(StateImage(hidden), 2u);

    // The caller's insertion record comes back as it was; the users' word is its item data.
    TVINSERTSTRUCT insert{};
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    // The tree needs lParam for its record pointer, so the caller's 77 has to move into the
    // record. The checks after the insertion catch a mask, state mask or lParam that was not put
    // back in the caller's struct.
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = const_cast<LPSTR>("with data");
    insert.item.lParam = 77;
    tree->SetCheckBoxes(TRUE);
    const HTREEITEM withData = tree->InsertItem(&insert, TRUE);
    EXPECT_EQ(insert.item.mask, UINT(TVIF_TEXT | TVIF_PARAM));
    EXPECT_EQ(insert.item.stateMask, 0u);
    EXPECT_EQ(insert.item.lParam, 77);
    EXPECT_EQ(tree->GetItemData(withData), 77u);
    EXPECT_TRUE(tree->SetItemData(withData, 78));
    EXPECT_EQ(tree->GetItemData(withData), 78u);
    EXPECT_EQ(tree->GetItemText(withData), CString("with data"));
}

TEST_F(CheckTreeTest, SettersRefreshTheImageAndItemsWithoutRecordsAreLeftAlone) {
    Make(0);
    tree->SetCheckBoxes(TRUE);
    const HTREEITEM item = tree->InsertItem("item", 0, 0);
    struct Step {
        const char* what;
        void (*apply)(CCheckTreeCtrl*, HTREEITEM);
        UINT image;
    };
    // The steps build on each other, all on the same item, so their order matters. Checked gives
    // 2, disabling adds 2 for 4, the alternate strip turns that into 6 + 1 + 2 = 9, and losing the
    // box gives 5.
    const Step steps[] = {
        {"start", [](CCheckTreeCtrl*, HTREEITEM) {}, 1},
        {"checked", [](CCheckTreeCtrl* t, HTREEITEM h) { t->SetCheck(h, 1); }, 2},
        {"disabled", [](CCheckTreeCtrl* t, HTREEITEM h) { t->SetItemEnabled(h, FALSE); }, 4},
        {"alternate", [](CCheckTreeCtrl* t, HTREEITEM h) { t->SetItemAlternateImages(h, 1); }, 9},
        {"no box", [](CCheckTreeCtrl* t, HTREEITEM h) { t->SetItemHasCheckBox(h, FALSE); }, 5},
        {"box again",
         [](CCheckTreeCtrl* t, HTREEITEM h) {
             // The alternate flag is still set from an earlier step and outlives the time without
             // a box. Enabled and unchecked therefore ends at the base itself, 6, and not at 1.
             t->SetItemHasCheckBox(h, TRUE);
             t->SetItemEnabled(h, TRUE);
             t->SetCheck(h, 0);
         },
         6},
    };
    // The project tree's extra strip: the four alternate images behind the six of the box.
    EXPECT_EQ(tree->AddStateImages(corvane::controls::IDB_CHECK_TREE_STATES, RGB(255, 0, 0)), 6);
    // The strip has to be added before this loop, because the alternate step needs a base of 6 to
    // arrive at 9.
    for (const Step& s : steps) {
        s.apply(tree.get(), item);
        EXPECT_EQ(StateImage(item), s.image) << s.what;
    }
    // A bitmap that is not there keeps the base; id 0 resets it.
    EXPECT_EQ(tree->AddStateImages(48999, RGB(255, 0, 0)), 0);
    // The 0 returned for the failed load is not the new base; the base in use has to be asked for
    // separately.
    EXPECT_EQ(tree->GetAlternateImageBase(), 6);
    EXPECT_EQ(tree->AddStateImages(0, RGB(255, 0, 0)), 0);
    EXPECT_EQ(tree->GetAlternateImageBase(), 0);

    // An item the kit inserted directly has no record.
    const HTREEITEM bare = tree->CTreeCtrl::InsertItem("bare");
    // The qualified call went round the check tree's own insertion, which is what makes a record.
    // Getters then answer 0, and setters that report a result report failure.
    EXPECT_EQ(tree->GetCheck(bare), 0u);
    EXPECT_EQ(tree->SetCheck(bare, 1), 0u);
    EXPECT_FALSE(tree->SetItemData(bare, 5));
    EXPECT_EQ(tree->GetItemData(bare), 0u);
    EXPECT_FALSE(tree->UpdateCheckImage(bare));
    // Boxes are switched on here, so a setter that refreshed the image without looking for a
    // record would show up as a nonzero image.
    tree->SetItemEnabled(bare, FALSE);
    EXPECT_EQ(StateImage(bare), 0u);
}

TEST_F(CheckTreeTest, DeletingFreesRecordsAndKeepsTheRestUsable) {
    Make(0);
    const HTREEITEM a = tree->InsertItem("a", 0, 0);
    const HTREEITEM b = tree->InsertItem("b", 0, 0);
    const HTREEITEM child = tree->InsertItem("child", 0, 0, a);
    tree->SetItemData(b, 9);
    EXPECT_EQ(tree->m_records.GetCount(), 3);
    // Both b and the child are selected, so deleting a must take the child out of the selection
    // along with its parent and leave b selected.
    tree->SelectItem(b, TVXSEL_SELECT);
    tree->SelectItem(child, TVXSEL_SELECT);
    tree->DeleteItem(a);
    // The item's own record goes at once; its child's stays listed until all are freed.
    EXPECT_EQ(tree->m_records.GetCount(), 2);
    EXPECT_EQ(Selected(), std::vector<HTREEITEM>{b});
    EXPECT_EQ(tree->GetItemData(b), 9u);
    // This also clears the record of the deleted child that was still listed, taking the count
    // from 2 to 0.
    tree->DeleteAllItems();
    EXPECT_EQ(tree->m_records.GetCount(), 0);
    EXPECT_EQ(tree->GetCount(), 0u);

    // Freeing the records while items remain leaves the items without one, not with a
    // dangling one.
    const HTREEITEM kept = tree->InsertItem("kept", 0, 0);
    tree->SetItemData(kept, 3);
    tree->FreeItemRecords();
    EXPECT_EQ(tree->GetItemData(kept), 0u);
    EXPECT_EQ(tree->GetCheck(kept), 0u);
}

// The parent hears of each deleted item while its record is still there to read.
TEST_F(CheckTreeTest, DeletionNoticesCarryTheItemsRecords) {
    Make(0);
    const HTREEITEM a = tree->InsertItem("a", 0, 0);
    const HTREEITEM child = tree->InsertItem("child", 0, 0, a);
    tree->SetItemData(a, 7);
    tree->SetItemData(child, 8);
    parent.watched = tree.get();
    EXPECT_TRUE(tree->DeleteItem(a));
    // Each pair must match: the record carried by the notice and the one looked up through the
    // item are the same. A ~0u in either place would mean that the record was already gone.
    EXPECT_EQ(parent.deletedWords, (std::vector<std::pair<DWORD, DWORD>>{{8, 8}, {7, 7}}))
        << "children first, each with its record";
    EXPECT_EQ(tree->m_records.GetCount(), 1) << "the item's own record went after the notices";
    // Cleared before TearDown, so that deletion notices sent while the tree is being destroyed do
    // not make the parent ask it for records.
    parent.watched = nullptr;
}

TEST_F(CheckTreeTest, BoxClicksToggleAndTellTheParentThenTheTree) {
    Make(0);
    tree->SetCheckBoxes(TRUE);
    const HTREEITEM first = tree->InsertItem("first", 0, 0);
    const HTREEITEM second = tree->InsertItem("second", 0, 0);
    const HTREEITEM disabled = tree->InsertItem("disabled", 0, 0);
    const HTREEITEM boxless = tree->InsertItem("box-less", 0, 0);
    tree->SetItemEnabled(disabled, FALSE);
    tree->SetItemHasCheckBox(boxless, FALSE);
    QTest::qWait(1);

    // Another item starts out selected, so the later check proves that a click on a box also moves
    // the selection to the clicked item.
    tree->SelectItem(first, TVXSEL_SELECT | TVXSEL_CARET);
    // g_heard is a global and outlives the fixture, so entries from earlier tests have to be
    // dropped first.
    g_heard.clear();
    ClickBox(second);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"parent", "tree"}));
    EXPECT_EQ(tree->GetCheck(second), 1u);
    EXPECT_EQ(Selected(), std::vector<HTREEITEM>{second});
    const auto self = reinterpret_cast<WPARAM>(tree->GetSafeHwnd());
    const auto secondParam = reinterpret_cast<LPARAM>(second);
    EXPECT_EQ(parent.endEdits, (std::vector<std::pair<WPARAM, LPARAM>>{{self, secondParam}}));
    EXPECT_EQ(tree->ownEndEdits, std::vector<LPARAM>{secondParam});
    // The click itself stays in the tree.
    EXPECT_EQ(std::count(parent.notices.begin(), parent.notices.end(), NM_CLICK), 0);
    // The second click turns the box off again and sends its own notice, which makes two in all.
    ClickBox(second);
    EXPECT_EQ(tree->GetCheck(second), 0u);
    EXPECT_EQ(parent.endEdits.size(), 2u);

    struct Case {
        const char* what;
        HTREEITEM item;
        BOOL boxes;
    };
    const Case untouched[] = {
        {"disabled", disabled, TRUE},
        {"without a box", boxless, TRUE},
        {"boxes hidden", first, FALSE},
    };
    for (const Case& c : untouched) {
        SCOPED_TRACE(c.what);
        // Boxes are shown while the rectangle is read, then set as the case wants. In the hidden
        // case the click thus lands where the box used to be.
        tree->SetCheckBoxes(TRUE);
        CRect box;
        tree->GetItemRect(c.item, TVXIR_STATEICON, &box);
        tree->SetCheckBoxes(c.boxes);
        parent.endEdits.clear();
        parent.notices.clear();
        const DWORD before = tree->GetCheck(c.item);
        ClickAt(tree->GetClientWidget(), QPoint(box.CenterPoint().x, box.CenterPoint().y));
        QTest::qWait(1);
        EXPECT_EQ(tree->GetCheck(c.item), before);
        EXPECT_TRUE(parent.endEdits.empty());
        // A click that toggles nothing is passed on to the parent exactly once, whereas the
        // toggling click above never reached it.
        EXPECT_EQ(std::count(parent.notices.begin(), parent.notices.end(), NM_CLICK), 1);
    }
}

TEST_F(CheckTreeTest, StyleWithoutDraggingNeverDrags) {
    Make(kCheckTreeInsertDisabled | kCheckTreeInsertNoBox);
    // The draggable style sets all three of these low bits, as the end of the test shows; this
    // style must leave them clear.
    EXPECT_EQ(tree->m_dwFlags & 0x7, 0u);
    tree->SetCheckBoxes(TRUE);
    const HTREEITEM item = tree->InsertItem("item", 0, 0);
    EXPECT_EQ(StateImage(item), 5u);
    // Image 5 is the same for enabled and disabled items, so the two flags have to be read from
    // the record.
    const CCheckTreeCtrlData* record = tree->GetItemRecord(item);
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->m_bEnabled);
    EXPECT_FALSE(record->m_bHasCheckBox);

    CRect label;
    tree->GetItemRect(item, TVXIR_LABEL, &label);
    QWidget* client = tree->GetClientWidget();
    const QPoint at(label.left + 4, label.CenterPoint().y);
    // The button stays down during the move, since a drag would start between the press and the
    // release. The flag is checked before letting go for that reason.
    QTest::mousePress(client, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseMove(client, at + QPoint(20, 0));
    EXPECT_FALSE(tree->m_bDragging);
    QTest::mouseRelease(client, Qt::LeftButton, Qt::NoModifier, at + QPoint(20, 0));

    // No window is created here: the constructor alone turns the style into flags.
    CCheckTreeCtrl draggable(corvane::controls::kCheckTreeDraggable);
    EXPECT_EQ(draggable.m_dwFlags & 0x7, 0x7u);
}

}  // namespace
