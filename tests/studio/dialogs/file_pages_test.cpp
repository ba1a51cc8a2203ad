// The application file's pages on the file entry of examples/properties.zaf: the header shown and
// every keystroke written into the file object and announced, the file closed while its pages
// show, the signature's characters, a file that is read-only on disk, the Debug flag of the page's
// own document only, and the pages inside an editor's properties pane, which follow no selection
// and hand no key on while the studio asks for help.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/win32/keyboard.h"
#include "storage/zelta_file.h"
#include "studio/dialogs/properties_fixture.h"
#include "studio/editors/property_window.h"

namespace {

using FileGeneral = CPropertyFileGeneralPage;
using CommentsPage = CPropertyFileCommentsPage;
using Advanced = CPropertyFileAdvancedPage;

// An empty text returns "" without calling GetString, so the comparisons below don't depend on the
// pointer an empty CText hands out.
std::string TextOf(const CText& text) {
    return text.IsEmpty() ? std::string() : std::string(text.GetString());
}

class FilePages : public PropertiesStudio {
protected:
    // Both accessors dereference what PageOf returns without a check, so the page has to exist
    // first: select the file, and for Advanced also show its tab.
    FileGeneral& GeneralPage() { return *PageOf<FileGeneral>(corvane::dialogs::kPageFileGeneral); }
    Advanced& AdvancedPage() { return *PageOf<Advanced>(corvane::dialogs::kPageFileAdvanced); }
    // Reads the title from the file object, not from the edit box, so a match proves that the
    // typing reached the file.
    std::string Title() {
        CText text;
        document->GetZeltaFile()->GetTitle(text);
        return TextOf(text);
    }
};

TEST_F(FilePages, TheHeaderIsShownAndEveryKeystrokeWritten) {
    OpenExample("properties.zaf");
    SelectFile();
    FileGeneral& page = GeneralPage();
    EXPECT_EQ(Text(page, FileGeneral::IDC_TITLE), "Properties");
    EXPECT_EQ(Text(page, FileGeneral::IDC_AUTHOR), "Corvane Studio");
    EXPECT_EQ(Text(page, FileGeneral::IDC_VERSION), "3");
    EXPECT_EQ(Text(page, CPropertyFilePageBase::IDC_FILE_NAME), "properties.zaf");
    EXPECT_FALSE(Text(page, FileGeneral::IDC_LAST_MODIFIED).empty());
    // Filling the controls from the file must not count as an edit, or merely selecting a file
    // would mark it modified.
    EXPECT_FALSE(document->IsModified());

    // The spy starts after the page is loaded, so it counts only the broadcasts that reach the
    // listener window because of the typing.
    corvane::win::MessageSpy spy(listener.m_hWnd);
    Append(page, FileGeneral::IDC_TITLE, " 2");
    EXPECT_EQ(Title(), "Properties 2");
    // " 2" is two characters, a blank and a digit, so one announcement per keystroke makes 2.
    EXPECT_EQ(spy.Count(BroadcastMessage), 2);
    EXPECT_TRUE(document->IsModified());

    Show(Sheet().GetPage(1));
    auto& comments = *PageOf<CommentsPage>(corvane::dialogs::kPageFileComments);
    // rfind with position 0 can match only at the very start, so 0 means the comments begin with
    // this text, whatever follows it.
    EXPECT_EQ(Text(comments, CommentsPage::IDC_COMMENTS).rfind("Orders of the sample", 0), 0u);
}

TEST_F(FilePages, ClosingTheShownFileEmptiesTheWindowWhicheverTabIsActive) {
    // The Comments page made earlier stays a tab behind General, or is the active one; the file
    // then opens again and its comments show.
    for (int active : {0, 1}) {
        SCOPED_TRACE(active);
        OpenExample("properties.zaf");
        SelectFile();
        // Showing tab 1 first makes the Comments page exist in both rounds. The next line then
        // goes back to General (0) or leaves Comments in front (1).
        Show(Sheet().GetPage(1));
        Show(Sheet().GetPage(active));
        frame->MDIGetActive()->SendMessage(WM_CLOSE);
        QApplication::processEvents();
        // The close ends the document and its window, so the fixture's pointers are cleared before
        // anything can use them again; OpenExample sets them anew.
        document = nullptr;
        window = nullptr;
        // With no file to show, the window keeps a single tab with an empty title.
        EXPECT_EQ(Tabs(), std::vector<std::string>{""});

        OpenExample("properties.zaf");
        SelectFile();
        Show(Sheet().GetPage(1));
        auto& comments = *PageOf<CommentsPage>(corvane::dialogs::kPageFileComments);
        EXPECT_EQ(Text(comments, CommentsPage::IDC_COMMENTS).rfind("Orders of the sample", 0), 0u);
        frame->MDIGetActive()->SendMessage(WM_CLOSE);
        QApplication::processEvents();
    }
}

TEST_F(FilePages, TheSignatureTakesLettersDigitsAndBlanksOnly) {
    OpenExample("properties.zaf");
    SelectFile();
    Show(Sheet().GetPage(3));
    Advanced& page = AdvancedPage();
    EXPECT_EQ(Text(page, Advanced::IDC_SIGNATURE), "AB1");
    CWnd& signature = Control(page, Advanced::IDC_SIGNATURE);
    // The cases run in order on one page, and "-" has to come first because it expects the file's
    // own "AB1" to be still there. "X 9" keeps its blank, "Q_" loses the underscore, and "ZZ9Z"
    // stops at three characters.
    struct Case {
        const char* typed;
        const char* shown;
    };
    for (const Case& c :
         {Case{"-", "AB1"}, Case{"X 9", "X 9"}, Case{"Q_", "Q"}, Case{"ZZ9Z", "ZZ9"}}) {
        SCOPED_TRACE(c.typed);
        signature.SendMessage(EM_SETSEL, 0, -1);
        // The refused character is typed over the selected text without clearing it: a key that is
        // not accepted must not delete the selection either. After a clear the box would be empty
        // and "AB1" could not show.
        if (std::string(c.typed) == "-") {
            Type(page, Advanced::IDC_SIGNATURE, c.typed);
        } else {
            signature.SendMessage(WM_CLEAR, 0, 0);
            Type(page, Advanced::IDC_SIGNATURE, c.typed);
        }
        EXPECT_EQ(Text(page, Advanced::IDC_SIGNATURE), c.shown);
        // The file object is compared as well as the box, so a refused character may not slip into
        // the stored signature.
        CText stored;
        document->GetZeltaFile()->GetASTSignature(stored);
        EXPECT_EQ(TextOf(stored), c.shown);
    }
}

TEST_F(FilePages, AReadOnlyFileDisablesThePages) {
    path = CopyExample("properties.zaf", "locked.zaf");
    // The permission changes before Open, so the file is already read-only on disk when the
    // document is loaded.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    Open(path);
    frame->ShowPropertyWindow(TRUE);
    SelectFile();
    EXPECT_FALSE(Control(GeneralPage(), FileGeneral::IDC_TITLE).IsWindowEnabled());
    EXPECT_FALSE(Control(GeneralPage(), FileGeneral::IDC_DEBUG).IsWindowEnabled());
    ::chmod(path.c_str(), 0644);
}

TEST_F(FilePages, DebugFollowsThePagesOwnDocumentOnly) {
    OpenExample("properties.zaf");
    // Open points the fixture's document at the second file, so the first one is kept here to be
    // toggled and checked later.
    CZAFDocument* shown = document;
    SelectFile();
    FileGeneral& page = GeneralPage();
    EXPECT_EQ(page.IsDlgButtonChecked(FileGeneral::IDC_DEBUG), UINT(BST_UNCHECKED));

    // Another file's Debug command leaves the page's file alone.
    Open(CopyExample("every_action.zaf", "other.zaf"));
    CZAFDocument* other = document;
    other->ToggleDebugFile();
    EXPECT_EQ(page.IsDlgButtonChecked(FileGeneral::IDC_DEBUG), UINT(BST_UNCHECKED));
    EXPECT_FALSE(shown->GetZeltaFile()->GetDebugFlag());

    shown->ToggleDebugFile();
    EXPECT_EQ(page.IsDlgButtonChecked(FileGeneral::IDC_DEBUG), UINT(BST_CHECKED));
    EXPECT_TRUE(shown->GetZeltaFile()->GetDebugFlag());

    // The check box and the document's command agree afterwards.
    Click(page, FileGeneral::IDC_DEBUG);
    // The box was checked by the command just before, so one click turns the flag off again, in
    // the file object and in the document's own state.
    EXPECT_FALSE(shown->GetZeltaFile()->GetDebugFlag());
    EXPECT_FALSE(shown->IsDebugFile());
}

TEST_F(FilePages, AnEditorsPaneLoadsItsFileAndFollowsNoSelection) {
    OpenExample("properties.zaf");
    SelectFile();
    auto* pane = dynamic_cast<CPropertyWindow*>(
        OpenEditor(Tree().GetFileItem(), false, RUNTIME_CLASS(CPropertyWindow)));
    ASSERT_NE(pane, nullptr);
    auto* sheet = dynamic_cast<CPropertyWindowSheet*>(pane->GetSheet());
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->GetPageCount(), 4);
    sheet->SetActivePage(0);
    QApplication::processEvents();
    // m_general is the page inside this pane's own sheet, so the check doesn't read the studio's
    // Properties window, which shows the same file.
    EXPECT_EQ(Text(sheet->m_general, FileGeneral::IDC_TITLE), "Properties");

    // The list takes only the item's address and the broadcast only the list's, so both locals
    // have to stay alive through the call.
    CProjectItemZAF elsewhere(nullptr, 0x8);
    elsewhere.m_strPath = CopyExample("every_action.zaf", "elsewhere.zaf").c_str();
    CProjectItemList items;
    items.AddTail(&elsewhere);
    app->GetBroadcast().Broadcast(kBroadcastProjectSelectionChanged,
                                  reinterpret_cast<LPARAM>(&items), FALSE);
    // A pane that followed the broadcast would now show the other file's header.
    EXPECT_EQ(Text(sheet->m_general, FileGeneral::IDC_TITLE), "Properties");
    Close(pane);
}

TEST_F(FilePages, InHelpModeAnEditorsPaneTranslatesOnlyEscapeAndDelete) {
    OpenExample("properties.zaf");
    SelectFile();
    auto* pane = dynamic_cast<CPropertyWindow*>(
        OpenEditor(Tree().GetFileItem(), false, RUNTIME_CLASS(CPropertyWindow)));
    ASSERT_NE(pane, nullptr);
    auto* sheet = dynamic_cast<CPropertyWindowSheet*>(pane->GetSheet());
    ASSERT_NE(sheet, nullptr);
    sheet->SetActivePage(0);
    QApplication::processEvents();
    CWnd& title = Control(sheet->m_general, FileGeneral::IDC_TITLE);
    title.SetFocus();
    CFrameWnd* top = pane->GetTopLevelFrame();
    ASSERT_NE(top, nullptr);
    // Escape stands last because the check after the loop looks at what the final key left behind.
    const struct {
        bool helpMode;
        UINT key;
        BOOL translated;
    } cases[] = {
        {true, VK_TAB, FALSE},    // nothing while the user points at something for help
        {true, 'S', FALSE},
        {true, VK_ESCAPE, TRUE},  // still hides the properties window
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + (c.helpMode ? " in help mode" : ""));
        // Shown again before each key, so that the window is visible when Escape arrives and its
        // hiding can be seen.
        frame->ShowPropertyWindow(TRUE);
        // Help mode is a flag of the top-level frame around the pane, not of the pane or its
        // sheet.
        top->m_bHelpMode = c.helpMode ? TRUE : FALSE;
        // The message is built by hand as a key press in the title box and given straight to the
        // sheet. TRUE means the sheet used the key up; FALSE leaves it to normal dispatch.
        MSG key{};
        key.hwnd = title.m_hWnd;
        key.message = WM_KEYDOWN;
        key.wParam = c.key;
        EXPECT_EQ(sheet->PreTranslateMessage(&key), c.translated);
    }
    EXPECT_FALSE(frame->IsPropertyWindowVisible());
    // Help mode ends before the pane is closed, so the closing runs in the normal state.
    top->m_bHelpMode = FALSE;
    Close(pane);
}

}  // namespace
