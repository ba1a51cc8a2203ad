// The properties page of a class-file method, hosted in a property sheet: which selections it
// shows, comment edits typed into it reaching the method and announced, the read-only file,
// forgetting the method, and find and replace in the comment; and the page in the properties
// window the program makes, following the methods view of a class file the shell opened.

#include "studio/dialogs/method_page.h"

#include <gtest/gtest.h>

#include <QTest>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "model/property_search.h"
#include "model/query_specification.h"
#include "platform/afx/cmd_target.h"
#include "storage/class_definitions.h"
#include "studio/dialogs/properties_fixture.h"
#include "studio/editors/editors_fixture.h"
#include "studio/editors/zcf_document.h"
#include "studio/editors/zcf_methods_view.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/workspace/core/project_item.h"

namespace {

// Records the methods announced as changed, as the methods views receive them.
class MethodChangedListener : public CWnd {
public:
    // Keeps one entry for each announcement, repeats included, so a test can compare the count
    // before and after a step as well as look at the last method named.
    std::vector<LPARAM> changed;

protected:
    // The code says what is broadcast and lParam carries the method. Other codes are ignored, so
    // the selection and closing broadcasts do not count as changes.
    LRESULT OnBroadcast(WPARAM wParam, LPARAM lParam) {
        if (wParam == kBroadcastClassFile9002)
            changed.push_back(lParam);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

// Routes the broadcast message to the handler; without this entry the window would receive it and
// record nothing.
BEGIN_MESSAGE_MAP(MethodChangedListener, CWnd)
ON_MESSAGE(BroadcastMessage, &MethodChangedListener::OnBroadcast)
END_MESSAGE_MAP()

// The list the methods view broadcasts, deleting its items afterwards.
struct Selection {
    CProjectItemList list;
    ~Selection() {
        while (!list.IsEmpty())
            delete list.RemoveHead();
    }
    // Returns the selection itself so that calls can be chained into a list of several methods.
    // The definition may be null, which one of the cases below relies on. The item is created here
    // and belongs to the list from then on.
    Selection& Method(TMethodDef* pMethod, const std::string& path) {
        list.AddTail(new CProjectItemZCFMethod(pMethod, path.c_str(), "order.zcf"));
        return *this;
    }
};

// Hosts the page in a bare property sheet and hands it selections directly, without a methods
// view. The page writes to the method definition, and the listener hears what it announces, so a
// test can check the edit, the definition and the announcement against each other.
class ZcfMethodProperties : public EditorsStudio {
protected:
    void SetUp() override {
        EditorsStudio::SetUp();
        path = CopyExample("class_editor.zcf", "order.zcf");
        // The method lives in a definition built in memory and not read from the copied file. The
        // file supplies the path the page reports and the write permission it looks at.
        addLine = classDef.AddMethod("AddLine");
        addLine->comments = "Adds a product";
        // Added before the sheet is created, so that the page's window exists afterwards and its
        // controls can be reached.
        sheet.AddPage(&page);
        ASSERT_TRUE(sheet.Create(frame, WS_CHILD | WS_VISIBLE));
        ASSERT_NE(page.GetSafeHwnd(), nullptr);
        ASSERT_TRUE(
            listener.CreateEx(0, "STATIC", "listener", WS_CHILD, CRect(0, 0, 1, 1), frame, 0));
        // Registered last, when the listener has a window to receive messages, and only for the
        // code it records.
        AfxGetBroadcast()->Register(&listener, kBroadcastClassFile9002);
    }
    // Undoes the setup from the end: the listener leaves the broadcast before its window is
    // destroyed, so nothing is sent to a window that is gone.
    void TearDown() override {
        AfxGetBroadcast()->Unregister(&listener);
        listener.DestroyWindow();
        sheet.DestroyWindow();
        EditorsStudio::TearDown();
    }
    // SendMessage returns after the page has handled the broadcast, so checks may follow at once.
    // The page gets the address of the list, which must stay alive during the call.
    void Select(Selection& selection) {
        // The broadcast as the page receives it.
        page.SendMessage(BroadcastMessage, kBroadcastMethodSelectionChanged,
                         reinterpret_cast<LPARAM>(&selection.list));
    }
    std::string Text(UINT id) {
        CString text;
        page.GetDlgItem(id)->GetWindowText(text);
        return text.GetString();
    }
    // Can be used only while the page has its window, since the control is looked up on each call.
    CWnd& Comment() { return *page.GetDlgItem(CZCFMethodProperties::IDC_COMMENTS); }

    std::string path;
    TClassDef classDef{"Order"};
    TMethodDef* addLine = nullptr;
    // The page outlives the sheet, which lets its pages go when it is destroyed.
    CZCFMethodProperties page;
    CPropertySheet sheet;
    MethodChangedListener listener;
};

TEST_F(ZcfMethodProperties, ShowsOneOrdinaryMethodOnly) {
    EXPECT_EQ(page.GetCaption(), CString("General"));
    // The builders are lambdas without captures, which lets them convert to plain function
    // pointers; what they need is therefore passed in as arguments. The ordinary method comes
    // first, so the constructor case after it also proves that the page drops a method it was
    // showing.
    const struct {
        const char* label;
        void (*build)(Selection&, TClassDef&, const std::string&);
        bool shown;
    } cases[] = {
        {"an ordinary method",
         [](Selection& s, TClassDef& c, const std::string& p) {
             s.Method(c.FindMethod("AddLine"), p);
         },
         true},
        {"the constructor",
         [](Selection& s, TClassDef& c, const std::string& p) { s.Method(&c.constructor, p); },
         false},
        {"the destructor",
         [](Selection& s, TClassDef& c, const std::string& p) { s.Method(&c.destructor, p); },
         false},
        {"no definition",
         [](Selection& s, TClassDef&, const std::string& p) { s.Method(nullptr, p); }, false},
        {"two methods",
         [](Selection& s, TClassDef& c, const std::string& p) {
             // The same method twice still counts as two items, so the page looks at the number of
             // items selected and not at how many different methods they name.
             s.Method(c.FindMethod("AddLine"), p).Method(c.FindMethod("AddLine"), p);
         },
         false},
        {"another kind of item",
         [](Selection& s, TClassDef&, const std::string&) {
             s.list.AddTail(new CProjectItemFolder(nullptr, 0));
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Created afresh for each case, so the items are deleted only after the checks. The method
        // a page may still hold is owned by classDef and outlives them.
        Selection selection;
        c.build(selection, classDef, path);
        Select(selection);
        EXPECT_EQ(page.GetMethod() != nullptr, c.shown);
        EXPECT_EQ(page.GetFilePath(), CString(c.shown ? path.c_str() : ""));
        EXPECT_EQ(page.GetFileName(), CString(c.shown ? "order.zcf" : ""));
        if (c.shown) {
            EXPECT_EQ(Text(CZCFMethodProperties::IDC_METHOD_NAME), "AddLine");
            EXPECT_EQ(Text(CZCFMethodProperties::IDC_COMMENTS), "Adds a product");
        }
    }
    // Loading writes nothing back.
    EXPECT_TRUE(listener.changed.empty());
    // Filling the edit changes its text just as typing does; an unchanged comment shows that this
    // is not taken for an edit by the user.
    EXPECT_EQ(std::string(addLine->comments.GetString()), "Adds a product");
}

TEST_F(ZcfMethodProperties, TypedCommentsReachTheMethodUpToTheLimit) {
    Selection selection;
    Select(selection.Method(addLine, path));
    page.UpdateControlStates();
    EXPECT_TRUE(Comment().IsWindowEnabled());
    // "Adds a product" has 14 characters, so this puts the caret at its end and the typed words
    // are appended.
    static_cast<CEdit&>(Comment()).SetSel(14, 14);
    QTest::keyClicks(Comment().GetWidget(), " to the order");
    EXPECT_EQ(std::string(addLine->comments.GetString()), "Adds a product to the order");
    ASSERT_FALSE(listener.changed.empty());
    // Typing may announce the method more than once, so only the last announcement is compared.
    EXPECT_EQ(listener.changed.back(), reinterpret_cast<LPARAM>(addLine));

    // The comment holds 27 characters by now, and 1100 more run past the limit. The count must
    // then equal the limit exactly: the text is filled up to it and the surplus keys are dropped.
    QTest::keyClicks(Comment().GetWidget(), QString(1100, 'x'));
    EXPECT_EQ(addLine->comments.GetCharCount(), uint32_t(CZCFMethodProperties::kCommentLimit));

    // An edit command in the methods view, or a closed document: the page forgets the method,
    // empties and disables the edit, and nothing typed reaches a definition.
    for (UINT code : {UINT(kBroadcastProjectItemsDeleted), UINT(kBroadcastDocumentClosed)}) {
        // Selected again in each round, because the broadcast of the round before has made the
        // page forget the method.
        Select(selection);
        // Set behind the page's back, so the edit still shows the older text. If emptying the edit
        // were written back, this value would be lost, and the check at the end of the round would
        // show it.
        addLine->comments = "kept";
        // Counted before the broadcast, so that clearing the page must stay as silent as the
        // typing after it.
        const size_t announced = listener.changed.size();
        page.SendMessage(BroadcastMessage, code, 0);
        EXPECT_EQ(page.GetMethod(), nullptr);
        EXPECT_EQ(page.GetFilePath(), CString(""));
        EXPECT_EQ(Text(CZCFMethodProperties::IDC_COMMENTS), "");
        EXPECT_FALSE(Comment().IsWindowEnabled());
        QTest::keyClicks(Comment().GetWidget(), "lost");
        EXPECT_EQ(std::string(addLine->comments.GetString()), "kept") << code;
        EXPECT_EQ(listener.changed.size(), announced);
    }
}

TEST_F(ZcfMethodProperties, AReadOnlyClassFileDisablesTheComment) {
    // Changed before the selection, because the page settles whether it is editable when it
    // receives one: the flag is already false before UpdateControlStates runs, which then carries
    // it over to the control.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    Selection selection;
    Select(selection.Method(addLine, path));
    EXPECT_FALSE(page.editable);
    page.UpdateControlStates();
    EXPECT_FALSE(Comment().IsWindowEnabled());
    // Makes the copy writable again before the test ends.
    chmod(path.c_str(), 0644);
}

TEST_F(ZcfMethodProperties, ReplaceSelectsTheMatchAndReplacesItInTheComment) {
    Selection selection;
    Select(selection.Method(addLine, path));
    CActionMatch match;
    match.SetLocation(CZCFMethodProperties::kCommentsPropertyId, -1);
    // The range is a start and a length, not a start and an end: 5 and 9 select from 5 up to 14,
    // as the edit reports below.
    match.SetRange(5, 9);  // "a product"
    page.ShowMatch(&match);
    EXPECT_EQ(sheet.GetActivePage(), &page);
    int start = 0;
    int end = 0;
    static_cast<CEdit&>(Comment()).GetSel(start, end);
    EXPECT_EQ(start, 5);
    EXPECT_EQ(end, 14);

    const CString replacement("an item");
    // Replaces the nine characters at 5, so "Adds " stays and "an item" follows. The change is
    // announced in the same way as typing.
    EXPECT_TRUE(page.ReplaceMatch(&match, nullptr, &replacement));
    EXPECT_EQ(std::string(addLine->comments.GetString()), "Adds an item");
    EXPECT_EQ(listener.changed.back(), reinterpret_cast<LPARAM>(addLine));
}

// The class file the shell opens, its methods view telling the properties window the program
// makes.
class MethodPageInWindow : public PropertiesStudio {
protected:
    // The class file and its methods view must exist before a method can be selected, and the
    // properties window is shown last. Events are processed after each step so that posted work is
    // finished before the next one relies on it.
    void SetUp() override {
        PropertiesStudio::SetUp();
        path = CopyExample("two_classes.zcf", "two_classes.zcf");
        classFile = dynamic_cast<CZCFDocument*>(app->OpenDocumentFile(path.c_str()));
        QApplication::processEvents();
        ASSERT_NE(classFile, nullptr);
        methods = dynamic_cast<CZCFMethodsView*>(classFile->GetMethodsView());
        ASSERT_NE(methods, nullptr);
        frame->ShowPropertyWindow(TRUE);
        QApplication::processEvents();
    }
    // Runs even when an assertion in SetUp has failed, hence the null check. The document is
    // closed while the studio it belongs to is still up.
    void TearDown() override {
        if (classFile != nullptr)
            classFile->OnCloseDocument();
        PropertiesStudio::TearDown();
    }
    CZCFDocument* classFile = nullptr;
    CZCFMethodsView* methods = nullptr;
};

TEST_F(MethodPageInWindow, ASelectedMethodShowsItsPageAndTypingMarksTheClassFile) {
    // Nothing is sent to the page here: selecting in the view is enough, and once events are
    // processed the properties window has brought up the page for that method.
    methods->SelectMethodByName("Total");
    QApplication::processEvents();
    EXPECT_EQ(Tabs(), std::vector<std::string>{"General"});
    EXPECT_EQ(std::string(properties->GetCaption()), "ZCF Method Properties");
    auto* page = PageOf<CZCFMethodProperties>(corvane::dialogs::kPageClassFileMethod);
    ASSERT_NE(page, nullptr);
    TMethodDef* total = methods->FindMethodDef("Total");
    EXPECT_EQ(page->GetMethod(), total);
    EXPECT_EQ(Text(*page, CZCFMethodProperties::IDC_METHOD_NAME), "Total");
    EXPECT_EQ(Text(*page, CZCFMethodProperties::IDC_COMMENTS),
              "The price of everything in the cart");
    // Showing the comment must not count as a change; only the typing that follows marks the
    // document.
    EXPECT_FALSE(classFile->IsModified());

    Append(*page, CZCFMethodProperties::IDC_COMMENTS, ", taxes included");
    EXPECT_EQ(std::string(total->comments.GetString()),
              "The price of everything in the cart, taxes included");
    EXPECT_TRUE(classFile->IsModified());

    // Replace in a method's comment goes through the page showing it, so its edit stays alike.
    CActionMatch match;
    match.SetLocation(CZCFMethodProperties::kCommentsPropertyId, -1);
    // Start 4 skips "The " and length 5 covers "price", so the replacement gives "The cost of
    // everything".
    match.SetRange(4, 5);  // "price"
    page->ShowMatch(&match);
    // Asked of the methods view and not of the page, after ShowMatch has selected the match. Both
    // the definition and the page's edit must show the new text, or the next key typed could write
    // the old comment back.
    methods->ReplaceMatch(match, "cost", 0);
    EXPECT_EQ(std::string(total->comments.GetString()),
              "The cost of everything in the cart, taxes included");
    EXPECT_EQ(Text(*page, CZCFMethodProperties::IDC_COMMENTS), total->comments.GetString());

    // A special method is no item: the window has no properties for it.
    methods->SelectMethodByName("On_Destroy");
    QApplication::processEvents();
    // A window without properties still reports one tab, with an empty caption, so the expected
    // list is not empty.
    EXPECT_EQ(Tabs(), std::vector<std::string>{""});
}

}  // namespace
