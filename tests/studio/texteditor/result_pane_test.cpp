// The markup pane's Result, No Result and Error tabs in the assembled studio with the text
// editor linked in: each tab is the editor's colouring view, typing there is coloured and undone
// as in the action's HTML frame, the frame's page of the same text and the tab keep in step,
// and the edit reaches the saved file.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <string>

#include "model/query_specification.h"
#include "studio/editors/editors_fixture.h"
#include "studio/editors/markup_pane.h"
#include "studio/editors/result_html_views.h"
#include "studio/services/html_pages.h"
#include "studio/shell/html_frame.h"
#include "studio/texteditor/core/action_text.h"
#include "studio/texteditor/core/syntax_colorizer.h"
#include "studio/texteditor/html_view.h"
#include "studio/texteditor/result_pane_html_view.h"

namespace {

// The keys go to the view's own widget: the pane's window need not be the active one.
void TypeIntoWidget(CWnd* view, const QString& keys) {
    view->SetFocus();
    QApplication::processEvents();
    QTest::keyClicks(view->GetWidget(), keys);
    QApplication::processEvents();
}

std::string TextOf(const CHTMLView* view) {
    return view->GetViewText().GetString();
}

class ResultPane : public EditorsStudio {
protected:
    // Opens a copy of the example, brings its "Browser" tab to the front and selects the
    // action's entry of the markup tree as the user does.
    CMetaHTMLView* ShowInBrowser(const char* action) {
        (void)RUNTIME_CLASS(CResultPaneHTMLView);
        path = CopyExample("every_action.zaf", "pane.zaf");
        Open(path);
        auto* child = dynamic_cast<CMDIChildQueryDocWnd*>(frame->MDIGetActive());
        EXPECT_NE(child, nullptr);
        if (child == nullptr)
            return nullptr;
        child->GetTabWindow().ActivateTab(CMDIChildQueryDocWnd::kBrowserTab);
        QApplication::processEvents();
        auto* pane = dynamic_cast<CMetatagView*>(
            child->GetTabWindow().GetTabWnd(CMDIChildQueryDocWnd::kBrowserTab));
        EXPECT_NE(pane, nullptr);
        auto* tree =
            pane != nullptr ? dynamic_cast<CActionsTree*>(pane->GetActionsTree()) : nullptr;
        item = Item(action);
        EXPECT_NE(tree, nullptr);
        EXPECT_NE(item, nullptr);
        if (tree == nullptr || item == nullptr)
            return nullptr;
        tree->GetTreeCtrl().SetFocus();
        tree->GetTreeCtrl().SelectItem(item->GetTreeEntry(2));
        QApplication::processEvents();
        return dynamic_cast<CMetaHTMLView*>(pane->GetHtmlPane());
    }

    std::string path;
    CActionItem* item = nullptr;
};

TEST_F(ResultPane, TabsColourEditAndUndoAsTheHtmlView) {
    CMetaHTMLView* texts = ShowInBrowser("FindProducts");
    ASSERT_NE(texts, nullptr);
    for (int tab = 0; tab < CMetaHTMLView::kTabCount; ++tab) {
        auto* view = dynamic_cast<CResultPaneHTMLView*>(texts->GetTabPage(tab));
        ASSERT_NE(view, nullptr) << tab;
        EXPECT_EQ(texts->GetTabView(tab), nullptr) << tab;
        EXPECT_EQ(view->GetPageKind(), kHtmlPageResults + tab);
        EXPECT_FALSE(view->CanUndo()) << tab;
    }
    auto* result = dynamic_cast<CResultPaneHTMLView*>(texts->GetTabPage(0));
    const std::string loaded = TextOf(result);
    result->SetSel(0, 0);
    TypeIntoWidget(result, "<b>x</b>");
    const std::string typed = TextOf(result);
    ASSERT_EQ(typed, "<b>x</b>" + loaded);
    EXPECT_EQ(ColorClassOf(result->GetCharClass(0)), kColorHtmlTag);
    EXPECT_EQ(ColorClassOf(result->GetCharClass(3)), kColorText);
    EXPECT_TRUE(document->IsModified());
    ASSERT_TRUE(result->CanUndo());
    while (result->CanUndo())
        result->Undo();
    QApplication::processEvents();
    EXPECT_EQ(TextOf(result), loaded);
    EXPECT_TRUE(result->Redo());
    QApplication::processEvents();
    EXPECT_NE(TextOf(result), loaded);
}

TEST_F(ResultPane, TabAndHtmlFrameKeepInStepAndTheEditIsSaved) {
    CMetaHTMLView* texts = ShowInBrowser("FindProducts");
    ASSERT_NE(texts, nullptr);
    auto* result = dynamic_cast<CResultPaneHTMLView*>(texts->GetTabPage(0));
    auto* error = dynamic_cast<CResultPaneHTMLView*>(texts->GetTabPage(2));
    ASSERT_NE(result, nullptr);
    ASSERT_NE(error, nullptr);
    app->OpenActionHtmlWindow(kHtmlPageResults, document, item, 0);
    QApplication::processEvents();
    auto* html = dynamic_cast<CMDIChildHTMLWnd*>(item->GetHtmlFrame());
    ASSERT_NE(html, nullptr);
    auto* page = dynamic_cast<CHTMLView*>(html->GetActiveView());
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->GetPageKind(), kHtmlPageResults);

    // Typed in the Result tab: the frame's Results page follows with the same caret, and the
    // tab keeps its own undo history.
    result->SetSel(0, 0);
    TypeIntoWidget(result, "AB");
    const std::string typed = TextOf(result);
    ASSERT_EQ(typed.substr(0, 2), "AB");
    EXPECT_EQ(TextOf(page), typed);
    long start = -1;
    long end = -1;
    page->GetRichEditCtrl().GetSel(start, end);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 2);
    EXPECT_TRUE(result->CanUndo());
    EXPECT_FALSE(page->CanUndo());

    // Typed in the Error tab: the frame keeps the Results page's text.
    error->SetSel(0, 0);
    TypeIntoWidget(error, "E");
    EXPECT_EQ(TextOf(page), typed);

    // Typed in the frame's page: the Result tab follows.
    page->SetSel(0, 0);
    TypeIntoWidget(page, "Z");
    EXPECT_EQ(TextOf(result), "Z" + typed);

    html->DestroyWindow();
    QApplication::processEvents();
    texts->StoreAll();
    ASSERT_TRUE(document->OnSaveDocument(path.c_str()));
    std::unique_ptr<TZeltaFile> model = Read(path);
    TQuerySpecification* saved = FindAction(*model, "FindProducts");
    ASSERT_NE(saved, nullptr);
    CText results;
    CText errors;
    saved->GetPropertyText(results, kHtmlPageResults, -1);
    saved->GetPropertyText(errors, kHtmlPageError, -1);
    EXPECT_EQ(std::string(TextOrEmpty(results)).substr(0, 3), "ZAB");
    EXPECT_EQ(std::string(TextOrEmpty(errors)).substr(0, 1), "E");
}

}  // namespace
