// The "Browser" tab of a real application file: the markup tree shows the file's actions, each
// selected action shows the editor the shell's pane template names beside the tree and its
// Result, No Result and Error texts below, enabled as its kind has them; arrow keys walk the
// tree; the texts mirror into the action's HTML frame and back, and an edit in a tab reaches the
// saved file.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QWidget>
#include <string>
#include <utility>
#include <vector>

#include "model/action_harness.h"
#include "model/query_specification.h"
#include "platform/afx/doc_template.h"
#include "studio/editors/action_window.h"
#include "studio/editors/editors_fixture.h"
#include "studio/editors/frame_page_view.h"
#include "studio/editors/markup_pane.h"
#include "studio/editors/result_html_views.h"
#include "studio/services/broadcast.h"
#include "studio/services/html_pages.h"
#include "studio/shell/core/broadcast_codes.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/shell/html_frame.h"
#include "studio/workspace/core/project_item.h"

namespace {

std::string TextOf(CWnd* pWnd) {
    CString text;
    pWnd->GetWindowText(text);
    return std::string(text.GetString());
}

// The first line where two texts differ, each side's, for a readable failure.
std::string FirstDifference(const std::string& got, const std::string& wanted) {
    size_t at = 0;
    while (at < got.size() && at < wanted.size() && got[at] == wanted[at])
        ++at;
    const auto line = [at](const std::string& text) {
        const size_t start = text.rfind('\n', at == 0 ? 0 : at - 1);
        const size_t begin = start == std::string::npos ? 0 : start + 1;
        return text.substr(begin, text.find('\n', at) - begin);
    };
    return "saved: " + line(got) + "\nwanted: " + line(wanted);
}

// Hears what the trees tell the studio about the selection: the code and the action.
class MarkupListener : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == BroadcastMessage) {
            CActionItem* pItem = nullptr;
            if (wParam == kBroadcastActionCurrent) {
                auto* list = reinterpret_cast<CProjectItemList*>(lParam);
                if (auto* action = dynamic_cast<CProjectItemAction*>(list->GetHead()))
                    pItem = action->m_pActionItem;
            }
            heard.emplace_back(static_cast<UINT>(wParam), pItem);
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<std::pair<UINT, CActionItem*>> heard;
};

class MarkupPane : public EditorsStudio {
protected:
    void SetUp() override {
        EditorsStudio::SetUp();
        path = CopyExample("every_action.zaf", "markup.zaf");
        OpenInBrowser(path);
        ASSERT_TRUE(listener.CreateEx(0, nullptr, "listener", WS_CHILD, 0, 0, 1, 1, frame->m_hWnd,
                                      nullptr));
        for (UINT code : {kBroadcastActionCurrent, kBroadcastProjectSelectionChanged})
            app->GetBroadcast().Register(&listener, code);
    }
    void TearDown() override {
        listener.DestroyWindow();
        EditorsStudio::TearDown();
    }

    // Opens the file and brings its "Browser" tab to the front.
    void OpenInBrowser(const std::string& file) {
        Open(file);
        ASSERT_NE(window, nullptr);
        child = dynamic_cast<CMDIChildQueryDocWnd*>(frame->MDIGetActive());
        ASSERT_NE(child, nullptr);
        child->GetTabWindow().ActivateTab(CMDIChildQueryDocWnd::kBrowserTab);
        QApplication::processEvents();
        pane = dynamic_cast<CMetatagView*>(
            child->GetTabWindow().GetTabWnd(CMDIChildQueryDocWnd::kBrowserTab));
        ASSERT_NE(pane, nullptr);
        tree = dynamic_cast<CActionsTree*>(pane->GetActionsTree());
        ASSERT_NE(tree, nullptr);
    }

    // Selects the item's entry of the markup tree as the user does, the tree having the focus.
    void Select(CActionItem* pItem) {
        tree->GetTreeCtrl().SetFocus();
        ASSERT_NE(pItem->GetTreeEntry(2), nullptr) << pItem->GetName().GetString();
        tree->GetTreeCtrl().SelectItem(pItem->GetTreeEntry(2));
        QApplication::processEvents();
    }
    // The file's action items in list order.
    std::vector<CActionItem*> Items() {
        std::vector<CActionItem*> items;
        CPtrList* list = window->GetActionItemList();
        for (POSITION pos = list->GetHeadPosition(); pos != nullptr;)
            items.push_back(static_cast<CActionItem*>(list->GetNext(pos)));
        return items;
    }
    CMetaHTMLView* Texts() { return dynamic_cast<CMetaHTMLView*>(pane->GetHtmlPane()); }
    // The view class the shell's pane template names for the type; the plain editor without one.
    CRuntimeClass* ExpectedEditor(int type) {
        CDocTemplate* pTemplate = app->GetPaneEditorTemplate(type);
        return pTemplate != nullptr ? pTemplate->m_pViewClass : RUNTIME_CLASS(CActionWindow);
    }

    std::string path;
    MarkupListener listener;
    CMDIChildQueryDocWnd* child = nullptr;
    CMetatagView* pane = nullptr;
    CActionsTree* tree = nullptr;
};

TEST_F(MarkupPane, EveryActionShowsItsPaneEditorAndTexts) {
    CPtrList* list = window->GetActionItemList();
    ASSERT_EQ(tree->GetActionItemList(), list);
    ASSERT_GT(list->GetCount(), 20);
    // Taken first: the trees may renew the list's links as the selection moves.
    for (CActionItem* pItem : Items()) {
        const std::string name = pItem->GetName().GetString();
        Select(pItem);
        CWnd* editor = pane->GetEditorPane();
        ASSERT_NE(editor, nullptr) << name;
        EXPECT_EQ(editor->GetRuntimeClass(), ExpectedEditor(pItem->GetType())) << name;
        if (auto* pEditor = dynamic_cast<CActionWindow*>(editor)) {
            EXPECT_EQ(pEditor->GetActionItem(), pItem) << name;
        }
        CMetaHTMLView* texts = Texts();
        ASSERT_NE(texts, nullptr) << name;
        EXPECT_EQ(texts->GetActionItem(), pItem) << name;
        EXPECT_EQ(pItem->GetHtmlView(), texts) << name;
        const BOOL allowed[] = {document->CanEditResultsHtml(), document->CanEditNoResultsHtml(),
                                document->CanEditErrorHtml()};
        for (int tab = 0; tab < CMetaHTMLView::kTabCount; ++tab) {
            EXPECT_EQ(texts->GetTabs().IsTabEnabled(tab), allowed[tab]) << name << " " << tab;
            CText stored;
            pItem->GetSpecification()->GetPropertyText(stored, kHtmlPageResults + tab, -1);
            CString shown = texts->GetTabView(tab)->GetText();
            shown.Replace("\r", "\n");
            std::string expected = stored.GetString() != nullptr ? stored.GetString() : "";
            for (size_t at = expected.find("\r\n"); at != std::string::npos;
                 at = expected.find("\r\n", at))
                expected.erase(at, 1);
            std::replace(expected.begin(), expected.end(), '\r', '\n');
            EXPECT_EQ(std::string(shown.GetString() != nullptr ? shown.GetString() : ""), expected)
                << name << " " << tab;
        }
    }
    // The file entry shows the file's properties, and the tree tells the studio the file is
    // selected.
    listener.heard.clear();
    tree->FocusRootEntry();
    QApplication::processEvents();
    EXPECT_EQ(pane->GetEditorPane()->GetRuntimeClass(), ExpectedEditor(-1));
    auto* properties = dynamic_cast<CActionWindow*>(pane->GetEditorPane());
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(properties->GetActionItem(), window->GetTreeCtrl().GetFileItem());
    ASSERT_FALSE(listener.heard.empty());
    EXPECT_EQ(listener.heard.back().first, static_cast<UINT>(kBroadcastProjectSelectionChanged));
    EXPECT_EQ(document->GetSelectedAction(), nullptr);

    // A screenshot of the tab with its three panes.
    QWidget* shown = pane->GetWidget();
    shown->window()->resize(1000, 700);
    QApplication::processEvents();
    const QImage shot = shown->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    shot.save(QString::fromStdString(folder + "/browser_tab.png"));
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 3)
        for (int x = 0; x < shot.width(); x += 3)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 8);
}

// The texts pane repaints only what a step changes: what the window shows of it is what a whole
// repaint draws, whichever tabs the kind enables and whichever comes to the front. A kind without
// any text shows its first tab, disabled.
TEST_F(MarkupPane, TheTextsPaneShowsEachActionAsAWholeRepaintWould) {
    pane->GetWidget()->window()->resize(1000, 700);
    QApplication::processEvents();
    for (CActionItem* pItem : Items()) {
        const std::string name = pItem->GetName().GetString();
        Select(pItem);
        CMetaHTMLView* texts = Texts();
        ASSERT_NE(texts, nullptr) << name;
        SEC3DTabWnd& tabs = texts->GetTabs();
        int front = -1;
        tabs.GetActiveTab(front);
        int first = -1;
        for (int tab = CMetaHTMLView::kTabCount - 1; tab >= 0; --tab) {
            if (tabs.IsTabEnabled(tab))
                first = tab;
        }
        EXPECT_EQ(front, first >= 0 ? first : 0) << name;
        QWidget* shown = texts->GetWidget();
        QWidget* top = shown->window();
        const QRect at(shown->mapTo(top, QPoint(0, 0)), shown->size());
        const QImage onScreen =
            QGuiApplication::primaryScreen()
                ->grabWindow(top->winId(), at.x(), at.y(), at.width(), at.height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        const QImage whole = shown->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(onScreen, whole) << name;
    }
}

TEST_F(MarkupPane, FoundPlacesOpenInThePane) {
    CActionItem* search = Item("FindProducts");
    CActionItem* insert = Item("AddProduct");
    ASSERT_NE(search, nullptr);
    ASSERT_NE(insert, nullptr);
    CActionTreeCtrl& markup = tree->GetTreeCtrl();

    // A name: the entry, inside its If, becomes the selection and the action is shown.
    listener.heard.clear();
    EXPECT_EQ(tree->OpenActionEditor(insert, 1), tree);
    EXPECT_EQ(markup.GetSelectedCount(), 1u);
    EXPECT_EQ(markup.GetFirstSelectedItem(), insert->GetTreeEntry(2));
    ASSERT_NE(Texts(), nullptr);
    EXPECT_EQ(Texts()->GetActionItem(), insert);
    auto* editor = dynamic_cast<CActionWindow*>(pane->GetEditorPane());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetActionItem(), insert);
    ASSERT_FALSE(listener.heard.empty());
    EXPECT_EQ(listener.heard.back(),
              std::make_pair(static_cast<UINT>(kBroadcastActionCurrent), insert));

    // A text: its tab below the tree, for an action shown or not yet shown.
    struct Case {
        CActionItem* item;
        int property;
        int tab;
    };
    const Case cases[] = {{insert, kHtmlPageError, 2},
                          {search, kHtmlPageNoResults, 1},
                          {search, kHtmlPageResults, 0}};
    for (const Case& c : cases) {
        CWnd* shown = tree->OpenActionEditor(c.item, c.property);
        ASSERT_NE(Texts(), nullptr);
        EXPECT_EQ(shown, Texts()) << c.property;
        EXPECT_EQ(Texts()->GetActionItem(), c.item) << c.property;
        int front = -1;
        Texts()->GetTabs().GetActiveTab(front);
        EXPECT_EQ(front, c.tab) << c.property;
    }
    // A control of the editor: the editor beside the tree, no frame of its own.
    EXPECT_EQ(tree->OpenActionEditor(search, 1001), pane->GetEditorPane());
    EXPECT_EQ(search->GetFrameEditor(), nullptr);
}

TEST_F(MarkupPane, KindsEnableTheirTextTabs) {
    struct Case {
        const char* action;
        bool result, noResult, error;
        int front;
    };
    const Case cases[] = {
        {"FindProducts", true, true, true, 0},       // Search
        {"AddProduct", true, false, true, 0},        // Insert
        {"OpenTransaction", false, false, true, 2},  // Begin Transaction: Error alone, in front
    };
    for (const Case& c : cases) {
        CActionItem* pItem = Item(c.action);
        ASSERT_NE(pItem, nullptr) << c.action;
        Select(pItem);
        CMetaHTMLView* texts = Texts();
        ASSERT_NE(texts, nullptr);
        EXPECT_EQ(bool(texts->GetTabs().IsTabEnabled(0)), c.result) << c.action;
        EXPECT_EQ(bool(texts->GetTabs().IsTabEnabled(1)), c.noResult) << c.action;
        EXPECT_EQ(bool(texts->GetTabs().IsTabEnabled(2)), c.error) << c.action;
        int front = -1;
        texts->GetTabs().GetActiveTab(front);
        EXPECT_EQ(front, c.front) << c.action;
    }
}

TEST_F(MarkupPane, ArrowKeysWalkTheTreeAndEachStepShowsTheAction) {
    CActionTreeCtrl& markup = tree->GetTreeCtrl();
    tree->FocusRootEntry();
    QApplication::processEvents();
    QWidget* keys = markup.GetWidget();
    std::vector<std::string> visited;
    for (int step = 0; step < 6; ++step) {
        QTest::keyClick(keys, Qt::Key_Down);
        QApplication::processEvents();
        CActionItem* pItem = markup.GetSelectedActionItem();
        ASSERT_NE(pItem, nullptr);
        visited.emplace_back(pItem->GetName().GetString());
        ASSERT_NE(Texts(), nullptr);
        EXPECT_EQ(Texts()->GetActionItem(), pItem) << visited.back();
        if (auto* pEditor = dynamic_cast<CActionWindow*>(pane->GetEditorPane())) {
            EXPECT_EQ(pEditor->GetActionItem(), pItem) << visited.back();
        }
    }
    // Down walks the entries as they are shown, from the file entry on.
    std::vector<std::string> expected;
    HTREEITEM hEntry = markup.GetFileEntry();
    for (size_t step = 0; step < visited.size(); ++step) {
        hEntry = markup.GetNextVisibleItem(hEntry);
        ASSERT_NE(hEntry, nullptr);
        expected.emplace_back(markup.ItemOf(hEntry)->GetName().GetString());
    }
    EXPECT_EQ(expected.front(), "Welcome");
    EXPECT_EQ(visited, expected);
    QTest::keyClick(keys, Qt::Key_Up);
    QApplication::processEvents();
    EXPECT_EQ(Texts()->GetActionItem(), Item(expected[expected.size() - 2].c_str()));
}

TEST_F(MarkupPane, WalkedAndSavedUnchangedTheFileKeepsItsBytesAndTheActionsTabsLayout) {
    const std::string shipped = Example("every_action.zaf");
    const std::string collapsed = "<IfAction ID=\"AnyFound\" Sig=\"if  \">";
    const std::string expanded = "<IfAction ID=\"AnyFound\" Sig=\"if  \" Expanded=\"True\">";
    std::string stored = shipped;
    ASSERT_NE(stored.find(collapsed), std::string::npos);
    stored.replace(stored.find(collapsed), collapsed.size(), expanded);
    struct Case {
        const char* file;
        const std::string& bytes;
        // Then the user's own key on AnyFound in the Actions tab, and the file it saves.
        int key;
        const std::string& after;
    };
    const Case cases[] = {
        {"walked.zaf", shipped, Qt::Key_Right, stored},
        {"walked_expanded.zaf", stored, Qt::Key_Left, shipped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string file = folder + "/" + c.file;
        ASSERT_TRUE(corvane::test::WriteFile(file, c.bytes));
        OpenInBrowser(file);
        CActionTreeCtrl& markup = tree->GetTreeCtrl();
        tree->FocusRootEntry();
        QApplication::processEvents();
        // Down through every entry shown, back up to the file entry, then every action selected
        // (which opens the entries of those inside others).
        int steps = 0;
        for (HTREEITEM hEntry = markup.GetFileEntry();
             (hEntry = markup.GetNextVisibleItem(hEntry)) != nullptr; ++steps) {
            QTest::keyClick(markup.GetWidget(), Qt::Key_Down);
            QApplication::processEvents();
        }
        ASSERT_GT(steps, 15);
        for (int step = 0; step < steps; ++step)
            QTest::keyClick(markup.GetWidget(), Qt::Key_Up);
        QApplication::processEvents();
        EXPECT_EQ(markup.GetSelectedActionItem(), window->GetTreeCtrl().GetFileItem());
        for (CActionItem* pItem : Items())
            Select(pItem);
        child->GetTabWindow().ActivateTab(CMDIChildQueryDocWnd::kActionsTab);
        QApplication::processEvents();
        ASSERT_TRUE(document->OnSaveDocument(file.c_str()));
        std::string saved = corvane::test::ReadFile(file);
        EXPECT_TRUE(saved == c.bytes) << FirstDifference(saved, c.bytes);

        // Opening or closing an entry in the Actions tab is the user's layout, which is saved.
        CActionTreeCtrl& actions = window->GetTreeCtrl();
        actions.SetFocus();
        actions.SelectItem(Item("AnyFound")->GetTreeEntry(1),
                           TVXSEL_SELECT | TVXSEL_EXCLUSIVE | TVXSEL_CARET | TVXSEL_ANCHOR);
        QTest::keyClick(actions.GetWidget(), static_cast<Qt::Key>(c.key));
        QApplication::processEvents();
        ASSERT_TRUE(document->OnSaveDocument(file.c_str()));
        saved = corvane::test::ReadFile(file);
        EXPECT_TRUE(saved == c.after) << FirstDifference(saved, c.after);
    }
}

TEST_F(MarkupPane, TypingMirrorsBetweenTabAndHtmlFrameWithoutEchoAndIsSaved) {
    CActionItem* search = Item("FindProducts");
    ASSERT_NE(search, nullptr);
    Select(search);
    CMetaHTMLView* texts = Texts();
    ASSERT_NE(texts, nullptr);
    app->OpenActionHtmlWindow(kHtmlPageResults, document, search, 0);
    QApplication::processEvents();
    auto* html = dynamic_cast<CMDIChildHTMLWnd*>(search->GetHtmlFrame());
    ASSERT_NE(html, nullptr);
    auto* page = dynamic_cast<CActionHtmlEditView*>(html->GetActiveView());
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->GetPageKind(), kHtmlPageResults);
    document->SetModifiedFlag(FALSE);

    // Typed in the Result tab: the frame's Results page follows with the same selection.
    CMetatagEditView* result = texts->GetTabView(0);
    result->SetFocus();
    result->GetRichEditCtrl().SetSel(0, 0);
    QTest::keyClicks(result->GetWidget(), "AB");
    QApplication::processEvents();
    const std::string typed = TextOf(result);
    ASSERT_EQ(typed.substr(0, 2), "AB");
    EXPECT_EQ(TextOf(page), typed);
    long start = -1, end = -1;
    page->GetRichEditCtrl().GetSel(start, end);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 2);
    // The mirrored text is no edit of the page, and nothing came back into the tab.
    EXPECT_FALSE(page->IsTextChanged());
    EXPECT_TRUE(result->IsTextChanged());
    EXPECT_TRUE(document->IsModified());

    // Typed in the Error tab: the frame shows the Results page and keeps it.
    CMetatagEditView* error = texts->GetTabView(2);
    error->SetFocus();
    error->GetRichEditCtrl().SetSel(0, 0);
    QTest::keyClicks(error->GetWidget(), "E");
    QApplication::processEvents();
    EXPECT_EQ(TextOf(page), typed);

    // Typed in the frame's page: the Result tab follows.
    page->SetFocus();
    page->GetRichEditCtrl().SetSel(0, 0);
    QTest::keyClicks(page->GetWidget(), "Z");
    QApplication::processEvents();
    EXPECT_EQ(TextOf(result), "Z" + typed);
    EXPECT_EQ(TextOf(page), "Z" + typed);

    // The edits reach the saved file, which reads back with them.
    child->GetTabWindow().ActivateTab(CMDIChildQueryDocWnd::kActionsTab);
    ASSERT_TRUE(document->OnSaveDocument(path.c_str()));
    EXPECT_EQ(modeltest::RunXmllint(corvane::test::ReadFile(path)), 0);
    std::unique_ptr<TZeltaFile> model = Read(path);
    TQuerySpecification* saved = FindAction(*model, "FindProducts");
    ASSERT_NE(saved, nullptr);
    CText results;
    CText errors;
    saved->GetPropertyText(results, kHtmlPageResults, -1);
    saved->GetPropertyText(errors, kHtmlPageError, -1);
    EXPECT_EQ(std::string(results.GetString()).substr(0, 3), "ZAB");
    EXPECT_EQ(std::string(errors.GetString()).substr(0, 1), "E");
}

// With the user's setting that shows the "Browser" tab first, the markup tree shows the file's
// actions as the file opens, before any change of tab.
class MarkupPaneShownFirst : public EditorsStudio {
protected:
    static void SetBrowserView(DWORD value) {
        CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
        profile.SetDword("GeneralOptions", "BrowserView", value);
    }
    void TearDown() override {
        SetBrowserView(0);
        EditorsStudio::TearDown();
    }
};

TEST_F(MarkupPaneShownFirst, TheMarkupTreeShowsTheActionsAtOnce) {
    SetBrowserView(1);
    Open(CopyExample("every_action.zaf", "browser_first.zaf"));
    ASSERT_NE(window, nullptr);
    auto* child = dynamic_cast<CMDIChildQueryDocWnd*>(frame->MDIGetActive());
    ASSERT_NE(child, nullptr);
    int active = -1;
    child->GetTabWindow().GetActiveTab(active);
    ASSERT_EQ(active, CMDIChildQueryDocWnd::kBrowserTab);
    auto* pane = dynamic_cast<CMetatagView*>(
        child->GetTabWindow().GetTabWnd(CMDIChildQueryDocWnd::kBrowserTab));
    ASSERT_NE(pane, nullptr);
    auto* tree = dynamic_cast<CActionsTree*>(pane->GetActionsTree());
    ASSERT_NE(tree, nullptr);
    CActionTreeCtrl& markup = tree->GetTreeCtrl();
    EXPECT_GT(window->GetActionItemList()->GetCount(), 20);
    EXPECT_EQ(markup.GetCount(), Tree().GetCount());
    const HTREEITEM hFirst = markup.GetChildItem(markup.GetFileEntry());
    ASSERT_NE(hFirst, nullptr);
    EXPECT_STREQ(markup.ItemOf(hFirst)->GetName().GetString(), "Welcome");

    // The first step down shows that action below the tree.
    tree->FocusRootEntry();
    QApplication::processEvents();
    QTest::keyClick(markup.GetWidget(), Qt::Key_Down);
    QApplication::processEvents();
    auto* texts = dynamic_cast<CMetaHTMLView*>(pane->GetHtmlPane());
    ASSERT_NE(texts, nullptr);
    EXPECT_EQ(texts->GetActionItem(), markup.ItemOf(hFirst));
}

}  // namespace
