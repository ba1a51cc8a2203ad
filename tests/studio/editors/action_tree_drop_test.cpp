// New actions from the palette and the context menu, drops by the row rules, moves, and copies
// into another file's tree, on the real example file, saved and read back as XML.

#include <QApplication>
#include <QProcess>
#include <QTest>

#include "model/query_specification.h"
// (the fixture reads specifications)
#include "editors_fixture.h"
#include "model/object_actions.h"
#include "platform/win32/keyboard.h"
#include "studio/controls/control_messages.h"
#include "studio/editors/action_palette.h"
#include "studio/editors/action_tree_ctrl.h"
#include "studio/workspace/core/project_item.h"
#include "studio/workspace/item_view.h"

namespace {

class ActionTreeDrops : public EditorsStudio {
protected:
    // The client point in the lower part (bLower) or the upper part of an action's row.
    CPoint RowPoint(const char* name, bool bLower) {
        HTREEITEM hEntry = Tree().FindEntryByName(name);
        EXPECT_NE(hEntry, nullptr) << name;
        Tree().EnsureVisible(hEntry);
        CRect row;
        Tree().GetItemRect(hEntry, TVXIR_ROW, &row);
        CRect label;
        Tree().GetItemRect(hEntry, TVXIR_LABEL, &label);
        return CPoint(label.left + 4, bLower ? row.bottom - 3 : row.top + 2);
    }
    DWORD Screen(CPoint client) {
        Tree().ClientToScreen(&client);
        return static_cast<DWORD>(static_cast<WORD>(client.x)) |
               (static_cast<DWORD>(static_cast<WORD>(client.y)) << 16);
    }
    CActionsPalette* Palette() {
        return dynamic_cast<CActionsPalette*>(frame->GetToolBarByKind(kToolBarActions));
    }
    // Presses and releases a palette button without moving: a click.
    void ClickPalette(int button) {
        CRect rect;
        Palette()->GetItemRect(button, &rect);
        const LPARAM at = MAKELPARAM(rect.CenterPoint().x, rect.CenterPoint().y);
        Palette()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        Palette()->SendMessage(WM_LBUTTONUP, 0, at);
    }
    // The parent's name and the preceding sibling's name of an action in the tree.
    std::pair<CString, CString> PlaceOf(const char* name) {
        HTREEITEM hEntry = Tree().FindEntryByName(name);
        if (hEntry == nullptr)
            return {"<none>", "<none>"};
        HTREEITEM hParent = Tree().GetParentItem(hEntry);
        HTREEITEM hBefore = Tree().GetPrevSiblingItem(hEntry);
        return {hParent == Tree().GetFileEntry() ? CString() : Tree().ItemOf(hParent)->GetName(),
                hBefore != nullptr ? Tree().ItemOf(hBefore)->GetName() : CString()};
    }
    // Saves the document and answers the python listing of its program: "name<parent" lines.
    std::string SaveAndList(const std::string& path) {
        EXPECT_TRUE(document->OnSaveDocument(path.c_str()));
        EXPECT_EQ(QProcess::execute("xmllint", {"--noout", QString::fromStdString(path)}), 0);
        QProcess python;
        python.start("python3", {"-c",
                                 "import sys, xml.etree.ElementTree as E\n"
                                 "def walk(e, p):\n"
                                 "    for c in e.findall('ActionRef'):\n"
                                 "        print(c.get('Ref') + '<' + p)\n"
                                 "        walk(c, c.get('Ref'))\n"
                                 "walk(E.parse(sys.argv[1]).getroot().find('Program'), '')\n",
                                 QString::fromStdString(path)});
        python.waitForFinished();
        return python.readAllStandardOutput().toStdString();
    }
};

TEST_F(ActionTreeDrops, PaletteClickPlacesOneActionAndDragsDropByTheRowRules) {
    Open(CopyExample("every_action.zaf", "palette.zaf"));
    ASSERT_NE(Palette(), nullptr);
    // A click on Presentation makes it the tool; a click into the tree places one there and
    // opens its editor.
    ClickPalette(9);
    EXPECT_EQ(frame->GetSelectedActionTool(), 32829u);
    const CPoint afterWelcome = RowPoint("Welcome", true);
    Tree().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(afterWelcome.x, afterWelcome.y));
    EXPECT_EQ(frame->GetSelectedActionTool(), 32820u);
    EXPECT_EQ(PlaceOf("Presentation"), std::make_pair(CString(), CString("Welcome")));
    ASSERT_NE(Item("Presentation"), nullptr);
    QApplication::processEvents();
    EXPECT_NE(Item("Presentation")->GetFrameEditor(), nullptr);

    // Pressing the pointer never arms a drag; pressing a kind does.
    CRect pointer;
    Palette()->GetItemRect(0, &pointer);
    Palette()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON,
                           MAKELPARAM(pointer.CenterPoint().x, pointer.CenterPoint().y));
    EXPECT_FALSE(Palette()->IsArmed());
    EXPECT_EQ(Palette()->BuildDragPayload(CPoint(0, 0), FALSE), nullptr);
    Palette()->SendMessage(WM_LBUTTONUP, 0,
                           MAKELPARAM(pointer.CenterPoint().x, pointer.CenterPoint().y));
    CRect kind;
    Palette()->GetItemRect(9, &kind);
    Palette()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON,
                           MAKELPARAM(kind.CenterPoint().x, kind.CenterPoint().y));
    EXPECT_TRUE(Palette()->IsArmed());
    // Dropped with Ctrl into the lower part of a group: its last child, no editor.
    CActionItemSet* payload = Palette()->BuildDragPayload(CPoint(0, 0), TRUE);
    ASSERT_NE(payload, nullptr);
    payload->m_dwDropPoint = Screen(RowPoint("Notify", true));
    Tree().SendMessage(WM_DROPACTIONS, 0, reinterpret_cast<LPARAM>(payload));
    EXPECT_EQ(PlaceOf("Presentation1"), std::make_pair(CString("Notify"), CString("WriteLog")));
    // Without Ctrl into the upper part of a plain row: before it, with its editor.
    payload = Palette()->BuildDragPayload(CPoint(0, 0), FALSE);
    payload->m_dwDropPoint = Screen(RowPoint("CountRows", false));
    Tree().SendMessage(WM_DROPACTIONS, 0, reinterpret_cast<LPARAM>(payload));
    EXPECT_EQ(PlaceOf("Presentation2"), std::make_pair(CString(), CString("CloseTransaction")));
    QApplication::processEvents();
    EXPECT_EQ(Item("Presentation1")->GetFrameEditor(), nullptr);
    EXPECT_NE(Item("Presentation2")->GetFrameEditor(), nullptr);
    // Undo takes back the last drop only, its open editor with it.
    Tree().Undo();
    QApplication::processEvents();
    EXPECT_EQ(Item("Presentation2"), nullptr);
    EXPECT_NE(Item("Presentation1"), nullptr);
    // Esc ends the drag without a drop.
    Palette()->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    Palette()->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(kind.CenterPoint().x, kind.CenterPoint().y));
    EXPECT_FALSE(Palette()->IsArmed());

    // The context menu's New Delete at the menu's point; its editor stays closed.
    CPoint menu = RowPoint("FindProducts", true);
    Tree().ClientToScreen(&menu);
    Tree().InsertFromContextMenu(32948, menu);
    EXPECT_EQ(PlaceOf("Delete"), std::make_pair(CString(), CString("FindProducts")));
    Tree().InsertFromContextMenu(32952, menu);  // a command of the range without a kind
    EXPECT_EQ(Item("Delete1"), nullptr);

    const std::string listing = SaveAndList(folder + "/palette_saved.zaf");
    EXPECT_NE(listing.find("Presentation<\nSetDefaults<"), std::string::npos) << listing;
    EXPECT_NE(listing.find("WriteLog<Notify\nPresentation1<Notify\n"), std::string::npos)
        << listing;
    EXPECT_NE(listing.find("CloseTransaction<\nCountRows<"), std::string::npos);
    EXPECT_NE(listing.find("FindProducts<\nDelete<\nAnyFound<"), std::string::npos);
}

TEST_F(ActionTreeDrops, MovesKeepOrderAndCopiesRebuildSubtreesInAnotherFile) {
    Open(CopyExample("every_action.zaf", "source.zaf"));
    CZAFDocument* source = document;
    CZAFActionsWindow* sourceWindow = window;
    // Notify and Retry moved before Welcome keep their order and their children.
    Tree().ClearSelection(nullptr, FALSE);
    Tree().SelectItem(Tree().FindEntryByName("Notify"), TVXSEL_SELECT);
    Tree().SelectItem(Tree().FindEntryByName("Retry"), TVXSEL_SELECT);
    EXPECT_TRUE(Tree().MoveSelectionTo(RowPoint("Welcome", false)));
    EXPECT_EQ(PlaceOf("Notify"), std::make_pair(CString(), CString()));
    EXPECT_EQ(PlaceOf("Retry"), std::make_pair(CString(), CString("Notify")));
    EXPECT_EQ(PlaceOf("StopRetry"), std::make_pair(CString("Retry"), CString()));
    // Undo puts both back after their old predecessors; the move is made again.
    Tree().Undo();
    EXPECT_EQ(PlaceOf("Notify"), std::make_pair(CString(), CString("CountRows")));
    EXPECT_EQ(PlaceOf("Retry"), std::make_pair(CString(), CString("Notify")));
    EXPECT_EQ(PlaceOf("SendReport"), std::make_pair(CString("Notify"), CString()));
    Tree().ClearSelection(nullptr, FALSE);
    Tree().SelectItem(Tree().FindEntryByName("Notify"), TVXSEL_SELECT);
    Tree().SelectItem(Tree().FindEntryByName("Retry"), TVXSEL_SELECT);
    EXPECT_TRUE(Tree().MoveSelectionTo(RowPoint("Welcome", false)));
    // Into its own child: a beep and nothing moves.
    Tree().ClearSelection(nullptr, FALSE);
    Tree().SelectItem(Tree().FindEntryByName("Notify"), TVXSEL_SELECT);
    EXPECT_FALSE(Tree().MoveSelectionTo(RowPoint("SendReport", true)));
    EXPECT_EQ(PlaceOf("Notify"), std::make_pair(CString(), CString()));

    // Retry copied into another file that has a Retry already: Retry1 holds StopRetry1.
    Tree().ClearSelection(nullptr, FALSE);
    Tree().SelectItem(Tree().FindEntryByName("Retry"), TVXSEL_SELECT);
    EXPECT_TRUE(Tree().CopySelectionTo(CPoint(-5000, -5000)));
    QApplication::processEvents();

    Open(CopyExample("every_action.zaf", "target.zaf"));
    ASSERT_NE(window, sourceWindow);
    CActionItemSet& clipboard = corvane::editors::ActionClipboard();
    clipboard.m_dwDropPoint = Screen(RowPoint("Done", true));
    Tree().SendMessage(WM_DROPACTIONS, 0, reinterpret_cast<LPARAM>(&clipboard));
    EXPECT_EQ(PlaceOf("Retry1"), std::make_pair(CString(), CString("Done")));
    EXPECT_EQ(PlaceOf("StopRetry1"), std::make_pair(CString("Retry1"), CString()));
    // The clipboard keeps its names, so the same drop again gives Retry2 and StopRetry2.
    EXPECT_STREQ(static_cast<CActionItem*>(clipboard.m_items.GetHead())->GetName(), "Retry");
    const std::string listing = SaveAndList(folder + "/target_saved.zaf");
    EXPECT_NE(listing.find("Done<\nRetry1<\nStopRetry1<Retry1\n"), std::string::npos) << listing;

    document = source;
    window = sourceWindow;
    const std::string moved = SaveAndList(folder + "/source_saved.zaf");
    EXPECT_EQ(moved.rfind("Notify<\nSendReport<Notify\nWriteLog<Notify\nRetry<\nStopRetry<Retry\n"
                          "Welcome<\n",
                          0),
              0u)
        << moved;
}

TEST_F(ActionTreeDrops, GroupHoldsTheSelectionAndUngroupGivesItBack) {
    Open(CopyExample("every_action.zaf", "group.zaf"));
    Tree().ClearSelection(nullptr, FALSE);
    for (const char* name : {"SetDefaults", "OpenTransaction", "FindProducts"})
        Tree().SelectItem(Tree().FindEntryByName(name), TVXSEL_SELECT);
    EXPECT_TRUE(Tree().GroupSelection());
    EXPECT_EQ(PlaceOf("Group"), std::make_pair(CString(), CString("Welcome")));
    EXPECT_EQ(PlaceOf("OpenTransaction"), std::make_pair(CString("Group"), CString("SetDefaults")));
    EXPECT_EQ(PlaceOf("FindProducts"),
              std::make_pair(CString("Group"), CString("OpenTransaction")));
    // Undo ungroups it; grouped again, the name is free again.
    Tree().Undo();
    EXPECT_EQ(Item("Group"), nullptr);
    EXPECT_EQ(PlaceOf("SetDefaults"), std::make_pair(CString(), CString("Welcome")));
    Tree().ClearSelection(nullptr, FALSE);
    for (const char* name : {"SetDefaults", "OpenTransaction", "FindProducts"})
        Tree().SelectItem(Tree().FindEntryByName(name), TVXSEL_SELECT);
    EXPECT_TRUE(Tree().GroupSelection());
    EXPECT_EQ(PlaceOf("SetDefaults"), std::make_pair(CString("Group"), CString()));
    Tree().ClearSelection(nullptr, FALSE);
    Tree().SelectItem(Tree().FindEntryByName("Group"), TVXSEL_SELECT);
    EXPECT_TRUE(Tree().UngroupSelection());
    EXPECT_EQ(Item("Group"), nullptr);
    const std::string listing = SaveAndList(folder + "/group_saved.zaf");
    EXPECT_EQ(
        listing.rfind("Welcome<\nSetDefaults<\nOpenTransaction<\nFindProducts<\nAnyFound<", 0), 0u)
        << listing;
}

TEST_F(ActionTreeDrops, DroppedObjectsAndMethodsBecomeObjectActions) {
    Open(CopyExample("every_action.zaf", "objects.zaf"));
    CProjectItemObject cart(nullptr, 0);
    cart.m_strName = "Shop.Cart";
    cart.m_strIdentity = "ZCF:Cart";
    CItemViewNode object(kItemNodeProjectItem, &cart, CWideString(""), 0);
    CItemViewNode add(kItemNodeMethod, &cart, CWideString("AddItem"), 0);
    CItemViewNode empty(kItemNodeMethod, &cart, CWideString(""), 0);
    CItemViewNode marker(kItemNodeMethod, nullptr, CWideString("Lost"), 0);
    CObList nodes;
    for (CItemViewNode* node : {&add, &object, &empty, &marker})
        nodes.AddTail(node);
    EXPECT_EQ(Tree().DropObjects(&nodes, RowPoint("Welcome", true), TRUE), 3);
    // Objects first, then the methods, one below the other after the drop row; methods the
    // object cache does not describe are named as unknown.
    EXPECT_EQ(PlaceOf("Create_Shop_Cart"), std::make_pair(CString(), CString("Welcome")));
    EXPECT_EQ(PlaceOf("Method_Call"), std::make_pair(CString(), CString("Create_Shop_Cart")));
    EXPECT_EQ(PlaceOf("Method_Call1"), std::make_pair(CString(), CString("Method_Call")));
    auto* call = dynamic_cast<TCallMethodSpecification*>(Item("Method_Call")->GetSpecification());
    ASSERT_NE(call, nullptr);
    CText objectName;
    call->GetObjectName(objectName);
    EXPECT_STREQ(objectName.GetString(), "Shop.Cart");
    EXPECT_STREQ(call->methodId.GetNarrow(), "AddItem");
    EXPECT_NE(
        dynamic_cast<TCreateObjectSpecification*>(Item("Create_Shop_Cart")->GetSpecification()),
        nullptr);
    // Undo removes the three.
    Tree().Undo();
    EXPECT_EQ(Item("Method_Call"), nullptr);
    EXPECT_EQ(Item("Create_Shop_Cart"), nullptr);
}

}  // namespace
