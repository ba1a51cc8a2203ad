// What the actions window tells the studio and what its tree's cells do, on
// examples/every_action.zaf: the selection and the focus as broadcasts a real listener hears,
// activation between two files, double-clicks on the output marks and on the data source, and
// Branch targets completed against the file's path while the file keeps the text it held.

#include <gtest/gtest.h>

#include <QApplication>
#include <string>
#include <utility>
#include <vector>

#include "model/query_specification.h"
#include "platform/afx/mdi_wnd.h"
#include "studio/editors/editors_fixture.h"
#include "studio/services/broadcast.h"
#include "studio/services/shell_dialogs.h"
#include "studio/workspace/core/project_item.h"

namespace {

// A window that hears the broadcasts the studio's selection followers listen to.
class BroadcastListener : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == BroadcastMessage) {
            Heard heard{static_cast<UINT>(wParam), lParam, nullptr, CString()};
            if (wParam == kBroadcastActionCurrent || wParam == kBroadcastProjectSelectionChanged) {
                auto* list = reinterpret_cast<CProjectItemList*>(lParam);
                if (auto* action = dynamic_cast<CProjectItemAction*>(list->GetHead()))
                    heard.item = action->m_pActionItem;
                if (auto* file = dynamic_cast<CProjectItemZAF*>(list->GetHead()))
                    heard.path = file->m_strPath;
            }
            heard_.push_back(heard);
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    struct Heard {
        UINT code;
        LPARAM data;
        CActionItem* item;
        CString path;
    };
    std::vector<Heard> heard_;
};

class WindowSelection : public EditorsStudio {
protected:
    void SetUp() override {
        EditorsStudio::SetUp();
        path = CopyExample("every_action.zaf", "every_action.zaf");
        Open(path);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(listener.CreateEx(0, nullptr, "listener", WS_CHILD, 0, 0, 1, 1, frame->m_hWnd,
                                      nullptr));
        for (UINT code :
             {kBroadcastActionCurrent, kBroadcastProjectSelectionChanged, kBroadcastEditorFocused})
            app->GetBroadcast().Register(&listener, code);
    }
    void TearDown() override {
        listener.DestroyWindow();
        EditorsStudio::TearDown();
    }
    HTREEITEM Entry(const char* name) { return Item(name)->GetTreeEntry(1); }
    void SelectOnly(HTREEITEM hEntry) {
        Tree().SelectItem(hEntry, TVXSEL_SELECT | TVXSEL_EXCLUSIVE | TVXSEL_CARET | TVXSEL_ANCHOR |
                                      TVXSEL_NOTIFY);
    }
    // The point in the middle of a column of an entry's row, from its left edge plus dx.
    CPoint CellPoint(HTREEITEM hEntry, int column, int dx) {
        CRect row;
        Tree().GetItemRect(hEntry, TVXIR_ROW, &row);
        int left = 0;
        for (int i = 0; i < column; ++i)
            left += Tree().GetColumnWidth(i);
        return CPoint(left + dx, row.CenterPoint().y);
    }

    std::string path;
    BroadcastListener listener;
};

TEST_F(WindowSelection, TheSelectionAndTheFocusAreAnnounced) {
    Tree().SetFocus();
    ASSERT_EQ(::GetFocus(), Tree().m_hWnd);
    listener.heard_.clear();
    SelectOnly(Entry("FindProducts"));
    ASSERT_FALSE(listener.heard_.empty());
    EXPECT_EQ(listener.heard_.back().code, static_cast<UINT>(kBroadcastActionCurrent));
    EXPECT_EQ(listener.heard_.back().item, Item("FindProducts"));
    EXPECT_EQ(document->GetSelectedAction(), Item("FindProducts"));

    // The file entry is the file, for the workspace.
    listener.heard_.clear();
    SelectOnly(Tree().GetFileEntry());
    ASSERT_FALSE(listener.heard_.empty());
    EXPECT_EQ(listener.heard_.back().code, static_cast<UINT>(kBroadcastProjectSelectionChanged));
    EXPECT_EQ(listener.heard_.back().path, path.c_str());
    EXPECT_EQ(document->GetSelectedAction(), nullptr);

    // Without the focus in the tree nothing is announced.
    frame->SetFocus();
    listener.heard_.clear();
    SelectOnly(Entry("Notify"));
    for (const BroadcastListener::Heard& heard : listener.heard_)
        EXPECT_NE(heard.code, static_cast<UINT>(kBroadcastActionCurrent));

    // The window taking the focus says so, once.
    listener.heard_.clear();
    window->SetFocus();
    int activated = 0;
    for (const BroadcastListener::Heard& heard : listener.heard_) {
        if (heard.code == kBroadcastEditorFocused) {
            ++activated;
            EXPECT_EQ(heard.data, reinterpret_cast<LPARAM>(static_cast<CWnd*>(window)));
        }
    }
    EXPECT_EQ(activated, 1);
}

// Activating a file's window makes it the active action document; leaving it for another
// file's window makes that one active.
TEST_F(WindowSelection, ActivationFollowsTheWindowInFront) {
    CZAFDocument* first = document;
    CZAFActionsWindow* firstWindow = window;
    auto* firstFrame = dynamic_cast<CMDIChildWnd*>(frame->MDIGetActive());
    ASSERT_NE(firstFrame, nullptr);
    Open(CopyExample("every_action.zaf", "second.zaf"));
    ASSERT_EQ(app->GetActiveActionDocument(), document);
    firstFrame->MDIActivate();
    QApplication::processEvents();
    EXPECT_EQ(app->GetActiveActionDocument(), first);
    EXPECT_EQ(first->GetActionsWindow(), firstWindow);
}

TEST_F(WindowSelection, DoubleClicksOnMarksAndDataSourceDoWhatTheCellShows) {
    int chosen = 0;
    corvane::shell::Dialogs().chooseDataSource = [&chosen](const CDSPref*, CDSPref*, int) {
        ++chosen;
        return FALSE;
    };
    const struct {
        const char* action;
        int column;
        int dx;
        bool handled;
        int chooser;
    } cases[] = {
        // Welcome has all three pages; SetDefaults has no Results HTML.
        {"Welcome", 1, 4, true, 0},      {"Welcome", 1, 36, true, 0},
        {"SetDefaults", 1, 4, false, 0}, {"FindProducts", 3, 20, true, 1},
        {"Welcome", 3, 20, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " column " + std::to_string(c.column));
        SelectOnly(Entry("Done"));
        chosen = 0;
        const BOOL handled = Tree().HandleDoubleClick(CellPoint(Entry(c.action), c.column, c.dx));
        EXPECT_EQ(handled != FALSE, c.handled);
        EXPECT_EQ(chosen, c.chooser);
        EXPECT_EQ(Tree().GetFirstSelectedItem(), c.handled ? Entry(c.action) : Entry("Done"));
        // A mark makes its action the one whose page the document opens.
        if (c.handled && c.column == 1) {
            EXPECT_EQ(document->GetSelectedAction(), Item(c.action));
        }
    }
    corvane::shell::Dialogs().chooseDataSource = nullptr;
}

// A Branch action's target is known as a full path, and the file keeps the text it held, saved
// as often as it is.
TEST_F(WindowSelection, BranchTargetsAreCompletedBesideTheStoredText) {
    std::string bytes = Example("every_action.zaf");
    const std::string stored = "\t\t\t<DocumentName>catalogue.zaf</DocumentName>\r\n";
    const size_t at = bytes.find(stored);
    ASSERT_NE(at, std::string::npos);
    bytes.insert(at + stored.size(), "\t\t\t<FullName>shop\\catalogue.zaf</FullName>\r\n");
    const std::string branchPath = folder + "/branch.zaf";
    ASSERT_TRUE(corvane::test::WriteFile(branchPath, bytes));
    Open(branchPath);
    ASSERT_NE(window, nullptr);
    CActionItem* pBranch = Item("GoBack");
    EXPECT_EQ(std::string(pBranch->GetBranchTarget()), folder + "/shop/catalogue.zaf");
    for (int save = 0; save < 3; ++save) {
        SCOPED_TRACE(save);
        ASSERT_TRUE(document->OnSaveDocument(branchPath.c_str()));
        EXPECT_EQ(corvane::test::ReadFile(branchPath), bytes);
    }
}

}  // namespace
