// The actions window's commands as the user reaches them, on examples/every_action.zaf: the
// context menu opened by a right click and by the menu key, its entries enabled for what is
// selected, and each entry picked from it doing its work: Push, Debug File, Set Data Source,
// and a Branch's Go To Destination within the file and into examples/catalogue.zaf. Text
// dropped from another program is only named.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "model/query_specification.h"
#include "platform/afx/mdi_wnd.h"
#include "platform/afx/menu.h"
#include "platform/afx/ole_data.h"
#include "platform/core/global_memory.h"
#include "studio/editors/action_item.h"
#include "studio/editors/core/command_flags.h"
#include "studio/editors/core/window_commands.h"
#include "studio/editors/editors_fixture.h"
#include "studio/editors/window_probes.h"
#include "studio/services/shell_dialogs.h"
#include "studio/workspace/core/ds_pref.h"

namespace {

namespace ed = corvane::editors;

struct MenuEntry {
    std::string text;
    bool enabled;
    bool checked;
};

class ActionsWindowCommands : public EditorsStudio {
protected:
    void SetUp() override {
        EditorsStudio::SetUp();
        // The action clipboard lives as long as the program: an earlier test may have filled it.
        ed::ActionClipboard().Clear();
        OpenCopy(Example("every_action.zaf"));
    }
    // every_action.zaf with the Branch's target replaced, opened.
    void OpenCopy(std::string bytes, const char* as = "every_action.zaf") {
        path = folder + "/" + as;
        ASSERT_TRUE(corvane::test::WriteFile(path, bytes));
        Open(path);
        ASSERT_NE(window, nullptr);
    }
    void OpenWithBranchTarget(const char* actionName, const char* documentName) {
        std::string bytes = Example("every_action.zaf");
        const std::string stored =
            "<ActionName />\r\n\t\t\t<DocumentName>catalogue.zaf</DocumentName>";
        const size_t at = bytes.find(stored);
        ASSERT_NE(at, std::string::npos);
        bytes.replace(at, stored.size(),
                      std::string("<ActionName>") + actionName + "</ActionName>\r\n\t\t\t" +
                          (*documentName != '\0'
                               ? std::string("<DocumentName>") + documentName + "</DocumentName>"
                               : std::string("<DocumentName />")));
        OpenCopy(bytes, "branch.zaf");
    }
    HTREEITEM Entry(const char* name) { return Item(name)->GetTreeEntry(1); }
    void SelectOnly(HTREEITEM hEntry) {
        Tree().SelectItem(hEntry, TVXSEL_SELECT | TVXSEL_EXCLUSIVE | TVXSEL_CARET | TVXSEL_ANCHOR |
                                      TVXSEL_NOTIFY);
    }
    QPoint LabelCentre(HTREEITEM hEntry) {
        Tree().EnsureVisible(hEntry);
        CRect label;
        EXPECT_TRUE(Tree().GetItemRect(hEntry, TVXIR_LABEL, &label));
        return QPoint(label.CenterPoint().x, label.CenterPoint().y);
    }
    // Right-clicks the entry's label with the mouse; the entries of the menu that opened, and
    // the command picked from it (0: none).
    std::map<UINT, MenuEntry> RightClick(HTREEITEM hEntry, UINT pick = 0) {
        std::map<UINT, MenuEntry> entries;
        ExpectMenu(entries, pick);
        QTest::mouseClick(Tree().GetClientWidget(), Qt::RightButton, Qt::NoModifier,
                          LabelCentre(hEntry));
        ProcessPosted();
        return entries;
    }
    static void ExpectMenu(std::map<UINT, MenuEntry>& entries, UINT pick) {
        corvane::modal::Expectation expectation;
        expectation.kind = corvane::modal::Kind::kPopupMenu;
        expectation.answer.callback = [&entries, pick](const corvane::modal::Request& request) {
            auto* menu = static_cast<CMenu*>(request.object);
            for (UINT i = 0; i < menu->GetMenuItemCount(); ++i) {
                const UINT id = menu->GetMenuItemID(static_cast<int>(i));
                if (id == 0)
                    continue;
                const UINT state = menu->GetMenuState(i, MF_BYPOSITION);
                CString text;
                menu->GetMenuString(i, text, MF_BYPOSITION);
                entries[id] = {text.GetString(), (state & (MF_GRAYED | MF_DISABLED)) == 0,
                               (state & MF_CHECKED) != 0};
            }
            return static_cast<int>(pick);
        };
        corvane::modal::Expect(expectation);
    }
    // What the system sends for the menu key.
    void PressMenuKey() {
        Tree().SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Tree().m_hWnd),
                           MAKELPARAM(-1, -1));
        ProcessPosted();
    }
    static int MenusShown() {
        int shown = 0;
        for (const corvane::modal::Record& record : corvane::modal::Records())
            shown += record.kind == corvane::modal::Kind::kPopupMenu ? 1 : 0;
        return shown;
    }

    std::string path;
};

TEST_F(ActionsWindowCommands, TheMenuOffersWhatTheSelectedEntryAllows) {
    // Results HTML 32772, Error HTML 32773, No Results HTML 32774, Push 32775.
    struct Case {
        const char* entry;  // null: the file entry
        bool open, setDataSource, results, errorHtml, noResults, push, sqlQuery;
    };
    const Case cases[] = {
        {"FindProducts", true, true, true, true, true, true, true},
        {"Welcome", false, false, true, true, false, true, false},
        // A Group of a Mail and a File action; an ElseIf holding an Insert.
        {"Notify", false, false, false, false, false, false, false},
        {"FewFound", true, true, false, true, false, false, false},
        {"GoBack", true, false, false, true, false, false, false},
        {nullptr, false, true, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry != nullptr ? c.entry : "file");
        HTREEITEM hEntry = c.entry != nullptr ? Entry(c.entry) : Tree().GetFileEntry();
        SelectOnly(hEntry);
        corvane::modal::ClearRecords();
        std::map<UINT, MenuEntry> menu = RightClick(hEntry);
        EXPECT_EQ(MenusShown(), 1);
        ASSERT_FALSE(menu.empty());
        EXPECT_EQ(menu[ID_ACTIONS_OPEN].enabled, c.open);
        EXPECT_EQ(menu[ID_DATASOURCE_SET].enabled, c.setDataSource);
        EXPECT_EQ(menu[ID_ACTION_RESULTS_HTML].enabled, c.results);
        EXPECT_EQ(menu[ID_ACTION_ERROR_HTML].enabled, c.errorHtml);
        EXPECT_EQ(menu[ID_ACTION_NO_RESULTS_HTML].enabled, c.noResults);
        EXPECT_EQ(menu[ID_ACTION_PUSH].enabled, c.push);
        EXPECT_EQ(menu[ID_ACTIONS_SQL_QUERY].enabled, c.sqlQuery);
        EXPECT_EQ(menu.count(ID_VIEW_PROPERTIES), 1u);
        EXPECT_TRUE(menu[ID_ACTION_DEBUG_FILE].enabled);
        // Cut, Copy, Delete and Rename take an action, never the file entry; Paste waits for
        // something copied.
        for (UINT id : {57635u, 57634u, 57632u, 32929u})
            EXPECT_EQ(menu[id].enabled, c.entry != nullptr) << id;
        EXPECT_FALSE(menu[57637u].enabled);
        // Only a Branch has Go To Destination.
        EXPECT_EQ(menu.count(ID_ACTIONS_GO_TO_DESTINATION) != 0,
                  c.entry != nullptr && std::strcmp(c.entry, "GoBack") == 0);
        // The menu opened where the mouse was.
        CPoint at(LabelCentre(hEntry).x(), LabelCentre(hEntry).y());
        Tree().ClientToScreen(&at);
        EXPECT_EQ(window->GetContextMenuPoint().x, at.x);
        EXPECT_EQ(window->GetContextMenuPoint().y, at.y);
    }
}

TEST_F(ActionsWindowCommands, TheMenuKeyOpensAtTheSelectionOrInsideTheCorner) {
    CPoint corner(5, 5);
    window->ClientToScreen(&corner);
    Tree().ClearSelection(nullptr, TRUE);
    std::map<UINT, MenuEntry> menu;
    ExpectMenu(menu, 0);
    PressMenuKey();
    ProcessPosted();
    EXPECT_FALSE(menu.empty());
    EXPECT_EQ(window->GetContextMenuPoint().x, corner.x);
    EXPECT_EQ(window->GetContextMenuPoint().y, corner.y);

    // Several entries: the last one selected in the tree's order.
    SelectOnly(Entry("Welcome"));
    Tree().SelectItem(Entry("Done"), TVXSEL_SELECT);
    CRect label;
    ASSERT_TRUE(Tree().GetItemRect(Entry("Done"), TVXIR_LABEL, &label));
    Tree().ClientToScreen(&label);
    menu.clear();
    ExpectMenu(menu, 0);
    PressMenuKey();
    ProcessPosted();
    EXPECT_FALSE(menu.empty());
    EXPECT_EQ(window->GetContextMenuPoint().x, label.CenterPoint().x);
    EXPECT_EQ(window->GetContextMenuPoint().y, label.CenterPoint().y);

    // A mouse request the tree did not see the button for opens nothing.
    corvane::modal::ClearRecords();
    window->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window->m_hWnd),
                        MAKELPARAM(corner.x + 40, corner.y + 40));
    ProcessPosted();
    EXPECT_EQ(MenusShown(), 0);
}

TEST_F(ActionsWindowCommands, PickedEntriesDoTheirWork) {
    // Push sets the flag, shows its mark, and the menu checks it.
    CActionItem* pSearch = Item("FindProducts");
    SelectOnly(Entry("FindProducts"));
    const bool pushed = pSearch->GetSpecification()->GetPushResults();
    RightClick(Entry("FindProducts"), ID_ACTION_PUSH);
    EXPECT_NE(pSearch->GetSpecification()->GetPushResults(), pushed);
    EXPECT_EQ((pSearch->GetOutputFlags() & 8) != 0, !pushed);
    EXPECT_TRUE(document->IsModified());
    std::map<UINT, MenuEntry> menu = RightClick(Entry("FindProducts"));
    EXPECT_EQ(menu[ID_ACTION_PUSH].checked, !pushed);

    // Debug File follows the file in both menus.
    const BOOL debug = document->IsDebugFile();
    RightClick(Entry("FindProducts"), ID_ACTION_DEBUG_FILE);
    EXPECT_NE(document->IsDebugFile(), debug);
    menu.clear();
    ExpectMenu(menu, 0);
    window->ShowContextMenu(10, 10);
    EXPECT_EQ(menu[ID_ACTION_DEBUG_FILE].checked, debug == FALSE);

    // Set Data Source asks for the data source; a refused choice changes nothing (a chosen one
    // is followed through in set_data_source_test.cpp).
    int asked = 0;
    corvane::shell::Dialogs().chooseDataSource = [&asked](const CDSPref*, CDSPref*, int) {
        ++asked;
        return FALSE;
    };
    document->SetModifiedFlag(FALSE);
    RightClick(Entry("FindProducts"), ID_DATASOURCE_SET);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(document->IsModified());
    corvane::shell::Dialogs().chooseDataSource = nullptr;
}

TEST_F(ActionsWindowCommands, GoToDestinationWithinTheFile) {
    // The example's Branch names no action: the bare label, disabled.
    SelectOnly(Entry("GoBack"));
    std::map<UINT, MenuEntry> menu = RightClick(Entry("GoBack"));
    EXPECT_EQ(menu[ID_ACTIONS_GO_TO_DESTINATION].text, "Go To Destination ");
    EXPECT_FALSE(menu[ID_ACTIONS_GO_TO_DESTINATION].enabled);

    OpenWithBranchTarget("Done", "");
    // The file's frame too low for the whole tree (out of its tab): the target starts out of
    // sight.
    auto* child = dynamic_cast<CMDIChildWnd*>(Tree().GetParentFrame());
    ASSERT_NE(child, nullptr);
    child->MDIRestore();
    ProcessPosted();
    child->MoveWindow(0, 0, 500, 200);
    ProcessPosted();
    SelectOnly(Entry("GoBack"));
    Tree().SelectSetFirstVisible(Tree().GetFileEntry());
    menu = RightClick(Entry("GoBack"), ID_ACTIONS_GO_TO_DESTINATION);
    EXPECT_EQ(menu[ID_ACTIONS_GO_TO_DESTINATION].text, "Go To Destination (Done)");
    EXPECT_TRUE(menu[ID_ACTIONS_GO_TO_DESTINATION].enabled);
    EXPECT_EQ(Tree().GetSelectedCount(), 1u);
    EXPECT_EQ(Tree().GetFirstSelectedItem(), Entry("Done"));
    EXPECT_EQ(Tree().GetFocusedItem(), Entry("Done"));
    // Scrolled as far as the tree goes towards putting it on top.
    EXPECT_NE(Tree().GetFirstVisibleItem(), Tree().GetFileEntry());
    CRect label;
    CRect client;
    ASSERT_TRUE(Tree().GetItemRect(Entry("Done"), TVXIR_LABEL, &label));
    Tree().GetClientRect(&client);
    EXPECT_TRUE(client.PtInRect(label.CenterPoint()));
}

TEST_F(ActionsWindowCommands, GoToDestinationOpensTheOtherFile) {
    const std::string other = CopyExample("catalogue.zaf", "catalogue.zaf");
    OpenWithBranchTarget("BackToStart", "catalogue.zaf");
    CZAFDocument* branchDocument = document;
    SelectOnly(Entry("GoBack"));
    std::map<UINT, MenuEntry> menu = RightClick(Entry("GoBack"), ID_ACTIONS_GO_TO_DESTINATION);
    EXPECT_EQ(menu[ID_ACTIONS_GO_TO_DESTINATION].text,
              "Go To Destination (" + other + ":BackToStart)");

    auto* opened = dynamic_cast<CZAFDocument*>(app->GetActiveActionDocument());
    ASSERT_NE(opened, nullptr);
    ASSERT_NE(opened, branchDocument);
    EXPECT_EQ(std::string(opened->GetPathName()), other);
    auto* target = dynamic_cast<CActionsWindow*>(opened->GetActionsWindow());
    ASSERT_NE(target, nullptr);
    HTREEITEM hSelected = target->GetTreeCtrl().GetFirstSelectedItem();
    ASSERT_NE(hSelected, nullptr);
    EXPECT_EQ(target->GetTreeCtrl().GetSelectedCount(), 1u);
    EXPECT_EQ(std::string(target->GetTreeCtrl().ItemOf(hSelected)->GetName()), "BackToStart");
    // The file it came from is untouched.
    EXPECT_FALSE(branchDocument->IsModified());
}

TEST_F(ActionsWindowCommands, DroppedTextIsOnlyNamed) {
    SelectOnly(Entry("Welcome"));
    COleDataSource text;
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, 6);
    std::memcpy(::GlobalLock(block), "hello", 6);
    ::GlobalUnlock(block);
    text.CacheGlobalData(CF_TEXT, block);
    CPoint at(LabelCentre(Entry("Done")).x(), LabelCentre(Entry("Done")).y());
    Tree().ClientToScreen(&at);
    window->ScreenToClient(&at);

    corvane::modal::ExpectMessageBox("\"Welcome\"  DROPPED ON  \"Done\"", IDOK);
    corvane::ole::DropOnto(window->m_hWnd, &text, at, 0, DROPEFFECT_COPY | DROPEFFECT_MOVE);
    EXPECT_EQ(corvane::modal::PendingExpectations(), 0u);
    EXPECT_EQ(Tree().GetDropHilightItem(), nullptr);
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(corvane::test::ReadFile(path), Example("every_action.zaf"));

    // Ctrl moves; anything but text is refused.
    COleDataObject data;
    data.AttachSource(&text);
    EXPECT_EQ(window->OnDragOver(&data, MK_CONTROL, at), DROPEFFECT_MOVE);
    EXPECT_EQ(window->OnDragOver(&data, 0, at), DROPEFFECT_COPY);
    window->OnDragLeave();
    COleDataSource nothing;
    COleDataObject empty;
    empty.AttachSource(&nothing);
    EXPECT_EQ(window->OnDragEnter(&empty, 0, at), DROPEFFECT_NONE);
}

}  // namespace
