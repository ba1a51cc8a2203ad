// The "Browser" tab of a real application file: the markup tree shows the file's actions, each
// selected action shows the editor the shell's pane template names beside the tree and its
// Result, No Result and Error texts below, enabled as its kind has them; arrow keys walk the
// tree; the texts mirror into the action's HTML frame and back, and an edit in a tab reaches the
// saved file.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QSet>
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "model/action_harness.h"
#include "model/query_specification.h"
#include "platform/afx/doc_template.h"
#include "studio/editors/action_window.h"
#include "studio/editors/editors_fixture.h"
#include "studio/editors/markup_pane.h"
#include "studio/editors/result_html_views.h"
#include "studio/shell/html_frame.h"

namespace {

// The text editor's HTML page view is not in this program: a page of the HTML frame is the
// plain action-text view, as the frame asks for it by name.
class FramePageView : public CActionHtmlEditView {
public:
    static CObject* CreateObject() { return new FramePageView; }
    static CRuntimeClass* GetThisClass() {
        static CRuntimeClass rc = {"CHTMLView",
                                   static_cast<int>(sizeof(FramePageView)),
                                   0xFFFF,
                                   &FramePageView::CreateObject,
                                   &CActionHtmlEditView::GetThisClass,
                                   nullptr};
        return &rc;
    }
    CRuntimeClass* GetRuntimeClass() const override { return GetThisClass(); }
};
const AFX_CLASSINIT kFramePageInit(FramePageView::GetThisClass());

std::string TextOf(CWnd* pWnd) {
    CString text;
    pWnd->GetWindowText(text);
    return std::string(text.GetString());
}

class MarkupPane : public EditorsStudio {
protected:
    void SetUp() override {
        EditorsStudio::SetUp();
        path = CopyExample("every_action.zaf", "markup.zaf");
        Open(path);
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
    CMetaHTMLView* Texts() { return dynamic_cast<CMetaHTMLView*>(pane->GetHtmlPane()); }
    // The view class the shell's pane template names for the type; the plain editor without one.
    CRuntimeClass* ExpectedEditor(int type) {
        CDocTemplate* pTemplate = app->GetPaneEditorTemplate(type);
        return pTemplate != nullptr ? pTemplate->m_pViewClass : RUNTIME_CLASS(CActionWindow);
    }

    std::string path;
    CMDIChildQueryDocWnd* child = nullptr;
    CMetatagView* pane = nullptr;
    CActionsTree* tree = nullptr;
};

TEST_F(MarkupPane, EveryActionShowsItsPaneEditorAndTexts) {
    CPtrList* list = window->GetActionItemList();
    ASSERT_EQ(tree->GetActionItemList(), list);
    ASSERT_GT(list->GetCount(), 20);
    for (POSITION pos = list->GetHeadPosition(); pos != nullptr;) {
        auto* pItem = static_cast<CActionItem*>(list->GetNext(pos));
        const std::string name = pItem->GetName().GetString();
        Select(pItem);
        CWnd* editor = pane->GetEditorPane();
        ASSERT_NE(editor, nullptr) << name;
        EXPECT_EQ(editor->GetRuntimeClass(), ExpectedEditor(pItem->GetType())) << name;
        if (auto* pEditor = dynamic_cast<CActionWindow*>(editor))
            EXPECT_EQ(pEditor->GetActionItem(), pItem) << name;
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
    // The file entry shows the file's properties.
    tree->FocusRootEntry();
    QApplication::processEvents();
    EXPECT_EQ(pane->GetEditorPane()->GetRuntimeClass(), ExpectedEditor(-1));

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
        if (auto* pEditor = dynamic_cast<CActionWindow*>(pane->GetEditorPane()))
            EXPECT_EQ(pEditor->GetActionItem(), pItem) << visited.back();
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

}  // namespace
