// Build messages taking the user to their source through the real application: the file's
// document is opened or activated, the action found in its actions window (or, for a class file,
// the method tree of the method selected) and its editor or result page opened at the line. The
// actions windows and the class-file document are the shell's doubles; the actions are records
// of the tests' own, named through the action-item services.

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/afx/doc_template.h"
#include "studio/services/action_windows.h"
#include "studio/services/editor_services.h"
#include "studio/shell/compile_info_source.h"
#include "studio/shell/core/compile_info.h"
#include "studio/shell/html_frame.h"
#include "studio/shell/shell_fixture.h"
#include "support/corvane_home.h"
#include "support/source_folder.h"

namespace {

using shell_doubles::IndexOf;
using shell_doubles::Logged;

struct NamedTestAction {
    std::string name;
    CRect htmlRect;
};
NamedTestAction& NamedActionOf(CActionItem* pItem) {
    return *reinterpret_cast<NamedTestAction*>(pItem);
}
CActionItem* NamedActionItem(NamedTestAction& action) {
    return reinterpret_cast<CActionItem*>(&action);
}

class NamedItems : public corvane::shell::CActionItemOperations {
public:
    TQuerySpecification* GetSpecification(CActionItem*) override { return nullptr; }
    WORD GetStateFlags(CActionItem*) override { return 0; }
    void SetStateFlags(CActionItem*, WORD) override {}
    void RefreshText(CActionItem*) override {}
    BOOL ShowEditorFrame(CActionItem*, int) override { return FALSE; }
    void ShowEditorModified(CActionItem*) override {}
    void ApplyTextOptions(CActionItem*) override {}
    CString GetName(CActionItem* p) override { return NamedActionOf(p).name.c_str(); }
    CRect GetHtmlFrameRect(CActionItem* p) override { return NamedActionOf(p).htmlRect; }
    void SetHtmlFrameRect(CActionItem* p, const CRect& rect) override {
        NamedActionOf(p).htmlRect = rect;
    }
};

using corvane::test::RepositoryFolder;

class CompileInfoSource : public ShellStartup {
protected:
    void SetUp() override {
        ShellStartup::SetUp();
        corvane::shell::Editors().actionItems = std::make_shared<NamedItems>();
        // Every action a Search: Results, No Results and Error pages.
        corvane::shell::Editors().actionTypeOf = [](const CActionItem*) { return 1; };
        frame = Start();
        ASSERT_NE(frame, nullptr);
        folder = corvane::test::MakeTempDir("messages");
        corvane::shell::InstallWarningNavigation();
        methodTree.label = "method tree";
    }
    void TearDown() override {
        SetWarningNavigation(nullptr);
        for (POSITION pos = app->GetFirstDocTemplatePosition(); pos != nullptr;) {
            CDocTemplate* pTemplate = app->GetNextDocTemplate(pos);
            for (POSITION d = pTemplate->GetFirstDocPosition(); d != nullptr;)
                pTemplate->GetNextDoc(d)->SetModifiedFlag(FALSE);
        }
        ShellStartup::TearDown();
    }

    std::string ApplicationFile(const std::string& as) {
        const std::string path = folder + "/" + as;
        corvane::test::WriteFile(
            path, corvane::test::ReadFile(RepositoryFolder() + "/examples/every_action.zaf"));
        return path;
    }
    std::string ClassFile(const std::string& as) {
        const std::string path = folder + "/" + as;
        corvane::test::WriteFile(
            path, corvane::test::ReadFile(RepositoryFolder() + "/examples/two_classes.zcf"));
        return path;
    }
    // The document's actions window, the double of the application file's template.
    DoubleActionsTree* ActionsWindowOf(CDocument* pDoc) {
        for (POSITION pos = pDoc != nullptr ? pDoc->GetFirstViewPosition() : nullptr;
             pos != nullptr;) {
            if (auto* tree = dynamic_cast<DoubleZafActionsView*>(pDoc->GetNextView(pos)))
                return tree;
        }
        return nullptr;
    }
    NamedTestAction& Action(const std::string& name) {
        NamedTestAction& action = actions.emplace_back();
        action.name = name;
        return action;
    }
    // The items of a tree in the order given; the editor it opens is recorded.
    void GiveItems(DoubleActionsTree& tree, std::initializer_list<NamedTestAction*> list) {
        for (NamedTestAction* a : list)
            itemList.AddTail(NamedActionItem(*a));
        tree.items = &itemList;
        tree.openEditor = [this](CActionItem* pItem, int) {
            opened.push_back(pItem);
            return static_cast<CWnd*>(nullptr);
        };
    }

    CMainFrame* frame = nullptr;
    std::string folder;
    std::deque<NamedTestAction> actions;
    CPtrList itemList;
    std::vector<CActionItem*> opened;
    DoubleActionsTree methodTree;
};

TEST_F(CompileInfoSource, AMessageWithoutAFileOpensNothing) {
    CErrorInfo error;
    error.m_strLocation = "Find";
    error.GoToSource();
    CSummaryInfo summary;
    summary.GoToSource();
    CCompileInfo information;
    information.GoToSource();
    for (int position = 1; position <= 4; ++position) {
        if (CDocTemplate* pTemplate = app->GetRegisteredTemplate(position)) {
            EXPECT_EQ(DocumentCount(pTemplate), 0) << position;
        }
    }
    EXPECT_EQ(IndexOf("actions opens editor"), -1);
}

TEST_F(CompileInfoSource, AnApplicationFileMessageOpensTheActionNamedExactly) {
    const std::string path = ApplicationFile("orders.zaf");
    CErrorInfo error;
    error.m_strFilePath = path.c_str();
    error.m_strLocation = "Find";
    error.GoToSource();  // opens the file; its tree has no items yet
    CDocTemplate* pTemplate = app->GetRegisteredTemplate(1);
    ASSERT_EQ(DocumentCount(pTemplate), 1);
    POSITION pos = pTemplate->GetFirstDocPosition();
    CDocument* pDoc = pTemplate->GetNextDoc(pos);
    DoubleActionsTree* tree = ActionsWindowOf(pDoc);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(IndexOf("actions opens editor"), -1);

    NamedTestAction& lower = Action("find");
    NamedTestAction& find = Action("Find");
    NamedTestAction& again = Action("Find");
    GiveItems(*tree, {&lower, &find, &again});

    error.GoToSource();
    EXPECT_EQ(DocumentCount(pTemplate), 1);  // the open document, not a second one
    EXPECT_TRUE(Logged("actions opens editor 0"));
    EXPECT_EQ(opened, (std::vector<CActionItem*>{NamedActionItem(find)}));

    // A continuation of the error is an error too and goes to the same place.
    const std::unique_ptr<CWarningInfo> continuation = error.Duplicate();
    EXPECT_EQ(continuation->m_nKind, kCompileInfoError);
    EXPECT_EQ(continuation->m_nImage, kCompileImageContinuation);
    continuation->GoToSource();
    EXPECT_EQ(opened, (std::vector<CActionItem*>{NamedActionItem(find), NamedActionItem(find)}));

    // Case counts: no action is called "FIND".
    CWarningInfo warning;
    warning.m_strFilePath = path.c_str();
    warning.m_strLocation = "FIND";
    warning.GoToSource();
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(CompileInfoSource, AResultPageMessageGoesToItsLineAndTakesTheFocus) {
    const std::string path = ApplicationFile("pages.zaf");
    CDocument* pDoc = app->OpenDocumentFile(path.c_str());
    DoubleActionsTree* tree = ActionsWindowOf(pDoc);
    ASSERT_NE(tree, nullptr);
    NamedTestAction& find = Action("Find");
    itemList.AddTail(NamedActionItem(find));
    tree->items = &itemList;
    tree->openEditor = [this, pDoc](CActionItem* pItem, int kind) -> CWnd* {
        app->OpenActionHtmlWindow(kind, dynamic_cast<CZeltaActionDocument*>(pDoc), pItem, 0);
        return frame->MDIGetActive();
    };

    CWarningInfo warning;
    warning.m_strFilePath = path.c_str();
    warning.m_strLocation = "Find";
    warning.m_nOutputKind = kCompileOutputNoResults;
    warning.m_nLine = 7;
    warning.GoToSource();
    EXPECT_TRUE(Logged("actions opens editor 4"));
    EXPECT_TRUE(Logged("line 4 7"));
    auto* child = dynamic_cast<CMDIChildHTMLWnd*>(frame->MDIGetActive());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(CWnd::GetFocus(), child->GetActiveView());

    // Without a line the page is shown and focused but the caret stays.
    shell_doubles::Events().clear();
    warning.m_nOutputKind = kCompileOutputError;
    warning.m_nLine = 0;
    warning.GoToSource();
    EXPECT_TRUE(Logged("actions opens editor 5"));
    EXPECT_EQ(IndexOf("line "), -1);
    child = dynamic_cast<CMDIChildHTMLWnd*>(frame->MDIGetActive());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(CWnd::GetFocus(), child->GetActiveView());
}

TEST_F(CompileInfoSource, AClassFileMessageSelectsItsMethodAndSearchesItsTree) {
    const std::string path = ClassFile("orders.zcf");
    auto* pDoc = dynamic_cast<DoubleZcfDocument*>(app->OpenDocumentFile(path.c_str()));
    ASSERT_NE(pDoc, nullptr);
    NamedTestAction& find = Action("Find");
    NamedTestAction& dotted = Action("Orders.Find");
    NamedTestAction& byName = Action("Find.by.Name");
    GiveItems(methodTree, {&find, &dotted, &byName});
    pDoc->methodTree = &methodTree;

    struct Case {
        const char* location;
        const char* method;
        NamedTestAction* action;
    };
    const Case cases[] = {
        {"Orders.list.Find", "list", &find},
        // One full stop: no method, the whole location looked up in the selected method's tree.
        {"Orders.Find", "", &dotted},
        // An action name with full stops reaches the same action on every double click.
        {"Orders.list.Find.by.Name", "list", &byName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        CErrorInfo error;
        error.m_strFilePath = path.c_str();
        error.m_strLocation = c.location;
        for (int click = 0; click < 2; ++click) {
            shell_doubles::Events().clear();
            opened.clear();
            error.GoToSource();
            EXPECT_TRUE(Logged(std::string("select method ") + c.method)) << click;
            EXPECT_TRUE(Logged("method tree opens editor 0")) << click;
            EXPECT_EQ(opened, (std::vector<CActionItem*>{NamedActionItem(*c.action)})) << click;
        }
        EXPECT_EQ(error.GetClassPart(), "Orders");
    }

    // Without a method tree nothing is opened.
    pDoc->methodTree = nullptr;
    shell_doubles::Events().clear();
    CWarningInfo warning;
    warning.m_strFilePath = path.c_str();
    warning.m_strLocation = "Orders.list.Find";
    warning.GoToSource();
    EXPECT_TRUE(Logged("select method list"));
    EXPECT_EQ(IndexOf("method tree opens editor"), -1);
}

TEST_F(CompileInfoSource, ADocumentWithoutAViewIsLeftAlone) {
    DoubleZcfDocument document;
    document.methodTree = &methodTree;
    NamedTestAction& find = Action("Find");
    GiveItems(methodTree, {&find});
    CWarningInfo warning;
    warning.m_strLocation = "Orders.list.Find";
    warning.ShowInDocument(&document);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(warning.GetLocation(), "Orders.list.Find");  // not even split
}

}  // namespace
