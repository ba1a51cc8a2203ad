// The class-file window the shell opens for examples/two_classes.zcf, its panes working together:
// the methods view answering for the document and telling the instance variables, the properties
// window and the method windows; saving, reloading and closing reaching every pane; and the drag
// code of the trees finding the window they belong to.

#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>

#include <string>
#include <vector>

#include "model/property_search.h"
#include "model/query_specification.h"
#include "platform/afx/property_sheet.h"
#include "platform/win32/messages.h"
#include "storage/class_definitions.h"
#include "studio/controls/trees/drag_tree_ctrl.h"
#include "studio/editors/core/method_list_rules.h"
#include "studio/editors/editors_fixture.h"
#include "studio/editors/zcf_action_view.h"
#include "studio/editors/zcf_document.h"
#include "studio/editors/zcf_frames.h"
#include "studio/editors/zcf_instance_variables_view.h"
#include "studio/editors/zcf_method_params_view.h"
#include "studio/editors/zcf_methods_view.h"
#include "studio/editors/zcf_view.h"
#include "studio/services/action_windows.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/workspace/core/project_item.h"

namespace {

// Notes what the method selection list held while it was broadcast, as the properties window
// sees it.
class SelectionListener : public CWnd {
public:
    std::vector<INT_PTR> counts;
    TMethodDef* method = nullptr;

protected:
    LRESULT OnBroadcast(WPARAM wParam, LPARAM lParam) {
        if (wParam == kBroadcastMethodSelectionChanged) {
            auto* items = reinterpret_cast<CProjectItemList*>(lParam);
            counts.push_back(items->GetCount());
            auto* item = items->GetCount() == 1
                             ? dynamic_cast<CProjectItemZCFMethod*>(items->GetHead())
                             : nullptr;
            method = item != nullptr ? item->GetMethod() : nullptr;
        }
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(SelectionListener, CWnd)
ON_MESSAGE(BroadcastMessage, &SelectionListener::OnBroadcast)
END_MESSAGE_MAP()

CActionMatch Match(int property, int item, int start, int length) {
    CActionMatch match;
    match.SetLocation(property, item);
    match.SetRange(start, length);
    return match;
}

class ZcfWiring : public EditorsStudio {
protected:
    void SetUp() override {
        EditorsStudio::SetUp();
        path = CopyExample("two_classes.zcf", "two_classes.zcf");
        classFile = dynamic_cast<CZCFDocument*>(app->OpenDocumentFile(path.c_str()));
        QApplication::processEvents();
        ASSERT_NE(classFile, nullptr);
        methods = dynamic_cast<CZCFMethodsView*>(classFile->GetMethodsView());
        variables = dynamic_cast<CZCFInstanceVariablesView*>(classFile->GetInstanceVariablesView());
        ASSERT_NE(methods, nullptr);
        ASSERT_NE(variables, nullptr);
    }
    void TearDown() override {
        if (listener.GetSafeHwnd() != nullptr) {
            AfxGetBroadcast()->Unregister(&listener);
            listener.DestroyWindow();
        }
        if (classFile != nullptr)
            classFile->OnCloseDocument();
        EditorsStudio::TearDown();
    }
    void ListenToSelection() {
        ASSERT_TRUE(
            listener.CreateEx(0, "STATIC", "listener", WS_CHILD, CRect(0, 0, 1, 1), frame, 0));
        AfxGetBroadcast()->Register(&listener, kBroadcastMethodSelectionChanged);
    }
    CZCFView* ClassFileView() {
        for (POSITION pos = classFile->GetFirstViewPosition(); pos != nullptr;) {
            if (auto* view = dynamic_cast<CZCFView*>(classFile->GetNextView(pos)))
                return view;
        }
        return nullptr;
    }
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (const CString& name : methods->GetTreeCtrl().RowNames())
            rows.push_back(name.GetString());
        return rows;
    }
    CZCFMethodParamsView* WindowOn(const char* method) {
        return dynamic_cast<CZCFMethodParamsView*>(
            CZCFDocument::GetMethodParamsView(classFile->FindMethodDefinition(method)));
    }
    // The texts the XPath expression selects in the saved file.
    std::string Query(const char* xpath) {
        QProcess xmllint;
        xmllint.start("xmllint", {"--xpath", xpath, QString::fromStdString(path)});
        EXPECT_TRUE(xmllint.waitForFinished(10000));
        return xmllint.readAllStandardOutput().toStdString();
    }

    std::string path;
    CZCFDocument* classFile = nullptr;
    CZCFMethodsView* methods = nullptr;
    CZCFInstanceVariablesView* variables = nullptr;
    SelectionListener listener;
};

TEST_F(ZcfWiring, TheMethodsViewSelectsForTheDocumentAndTellsThePanes) {
    ListenToSelection();
    // The build output's navigation goes through the document's method services.
    corvane::shell::CClassFileMethods* navigation = classFile;
    navigation->SelectMethod("total");
    QApplication::processEvents();
    CString name;
    EXPECT_EQ(navigation->GetMethodName(-1, name), 4);
    EXPECT_EQ(std::string(name.GetString()), "Total");
    EXPECT_EQ(navigation->GetMethodName(2, name), 3);
    EXPECT_EQ(std::string(name.GetString()), "Add");
    EXPECT_EQ(navigation->GetMethodName(9, name), -1);
    EXPECT_EQ(std::string(classFile->GetActionView()->GetShownMethod().GetString()), "Total");
    EXPECT_EQ(std::string(variables->GetMethodName().GetString()), "Total");

    // The selected method went out in a one-item list.
    TMethodDef* total = methods->FindMethodDef("Total");
    ASSERT_FALSE(listener.counts.empty());
    EXPECT_EQ(listener.counts.back(), 1);
    EXPECT_EQ(listener.method, total);
    // A special method is no item.
    methods->SelectMethodByName("On_Destroy");
    EXPECT_EQ(listener.counts.back(), 0);
    EXPECT_EQ(std::string(variables->GetMethodName().GetString()), "On_Destroy");

    // New Method from the class-file view reaches the methods view; the new method is current
    // for the instance variables too.
    methods->GetTreeCtrl().CancelRename();
    const size_t before = classFile->GetMethodList()->size();
    CZCFView* view = ClassFileView();
    ASSERT_NE(view, nullptr);
    view->SendMessage(WM_COMMAND, ID_METHOD_NEW, 0);
    QApplication::processEvents();
    methods->CancelRename();
    ASSERT_EQ(classFile->GetMethodList()->size(), before + 1);
    const std::string added = classFile->GetMethodList()->back().name.GetString();
    EXPECT_EQ(Rows().back(), added);
    EXPECT_EQ(std::string(variables->GetMethodName().GetString()), added);
    EXPECT_TRUE(classFile->IsModified());

    // Replacing in a comment with no properties page showing the method: in the class.
    constexpr int kComments = 300;
    methods->SelectMethodByName("Total");
    methods->ReplaceMatch(Match(kComments, -1, 4, 5), "cost", 0);
    EXPECT_EQ(std::string(total->comments.GetString()), "The cost of everything in the cart");
}

TEST_F(ZcfWiring, MethodWindowsAreBoundAndFollowTheOtherEditors) {
    // Opening from the methods view binds the window to the method and the methods view.
    methods->SelectMethodByName("Add");
    methods->SendMessage(WM_COMMAND, ID_METHOD_OPEN, 0);
    QApplication::processEvents();
    CZCFMethodParamsView* window = WindowOn("Add");
    ASSERT_NE(window, nullptr);
    TMethodDef* add = methods->FindMethodDef("Add");
    EXPECT_EQ(window->GetMethod(), add);
    EXPECT_EQ(window->GetParameterItems().GetCount(), 2);

    // A change in the window marks the class file through the methods view.
    window->SendMessage(0x179A, 0, 0);
    EXPECT_TRUE(classFile->IsModified());

    // The method editor changed the signature: the window shows it.
    add->parameters.pop_back();
    classFile->MethodChanged(add, TRUE);
    EXPECT_EQ(window->GetParameterItems().GetCount(), 1);

    // Find and replace in a parameter's name goes to the method's window.
    methods->ReplaceMatch(Match(corvane::editors::kSignaturePropertyParamName, 0, 0, 7), "article",
                          0);
    EXPECT_EQ(std::string(add->parameters.front().name.GetString()), "article");

    // Renamed, the window takes the new name; deleted, it closes.
    methods->ReplaceMatch(Match(0, -1, 0, 3), "Put", 0);
    QApplication::processEvents();
    CMethodDefinitionDoc* definition = classFile->FindMethodDefinition("Put");
    ASSERT_NE(definition, nullptr);
    EXPECT_NE(std::string(definition->GetTitle().GetString()).find("Put"), std::string::npos);
    methods->GetTreeCtrl().DeleteMethod(methods->FindItemByName("Put"));
    corvane::win::PumpMessages();
    EXPECT_EQ(classFile->FindMethodDefinition("Put"), nullptr);
}

TEST_F(ZcfWiring, SaveAndReloadReachTheLeftPanes) {
    // Saving writes the listed instance variables into the class.
    variables->AddName("basket");
    ASSERT_TRUE(classFile->OnSaveDocument(path.c_str()));
    const std::string names = Query("//ClassDef[Name='Cart']/Variables/VariableDef/Name/text()");
    EXPECT_NE(names.find("basket"), std::string::npos) << names;
    EXPECT_NE(names.find("items"), std::string::npos) << names;

    // Reading the file again drops an unsaved method from the list, and the variables are the
    // file's uses again.
    methods->SendMessage(WM_COMMAND, ID_METHOD_NEW, 0);
    methods->CancelRename();
    ASSERT_EQ(Rows().size(), 5u);
    ASSERT_TRUE(classFile->ReloadFromDisk());
    QApplication::processEvents();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"On_Create", "On_Destroy", "Add", "Total"}));
    EXPECT_EQ(variables->GetCounts().Find("basket"), -1);
    EXPECT_FALSE(classFile->IsModified());
}

// The method list's menu sends its commands to the window around the list, which hands them
// to the frame's active view: New Method adds a row whichever pane that is.
TEST_F(ZcfWiring, NewMethodFromTheListsMenuAddsARowWhicheverPaneIsActive) {
    CZCFView* view = ClassFileView();
    ASSERT_NE(view, nullptr);
    CFrameWnd* window = view->GetParentFrame();
    ASSERT_NE(window, nullptr);
    struct Case {
        const char* name;
        CView* active;
    } const cases[] = {{"actions", view->GetActionView()}, {"class file", view}};
    size_t count = Rows().size();
    for (const Case& c : cases) {
        ASSERT_NE(c.active, nullptr) << c.name;
        window->SetActiveView(c.active, FALSE);
        methods->GetParent()->SendMessage(WM_COMMAND, ID_METHOD_NEW, 0);
        methods->CancelRename();
        EXPECT_EQ(Rows().size(), ++count) << c.name;
        EXPECT_TRUE(classFile->IsModified()) << c.name;
    }
}

TEST_F(ZcfWiring, EveryTreeOfTheWindowFindsItsClassFileView) {
    CZCFView* view = ClassFileView();
    ASSERT_NE(view, nullptr);
    const HWND expected = view->GetSafeHwnd();
    EXPECT_EQ(corvane::controls::ClassFileViewOf(&classFile->GetActionView()->GetTreeCtrl()),
              expected);
    EXPECT_EQ(corvane::controls::ClassFileViewOf(&methods->GetTreeCtrl()), expected);
    EXPECT_EQ(corvane::controls::ClassFileViewOf(&variables->GetTreeCtrl()), expected);
    EXPECT_EQ(corvane::controls::ClassFileViewOf(methods), nullptr);
}

}  // namespace
