// The text document: files open in their own encoding and line ends and are saved in them again
// byte for byte; a typed character the file's code page cannot hold is never dropped; Save As
// keeps names with two extensions; changes made by another process are seen and re-read.

#include "studio/shell/text_document.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QInputMethodEvent>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/afx/doc_template.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/rich_edit_view.h"
#include "platform/win32/internal/window_record.h"
#include "platform/win32/messages.h"
#include "platform/win32/resources.h"
#include "studio/services/editor_services.h"
#include "studio/services/text_views.h"
#include "studio/shell/shell_fixture.h"
#include "studio/shell/text_file_fixtures.h"
#include "support/child_process.h"
#include "support/corvane_home.h"

namespace {

using corvane::shell::DecodeTextFile;
using corvane::shell::EncodeTextFile;
using corvane::shell::LineEnding;
using corvane::shell::TextFileEncoding;
using corvane::shell::TextFileFormat;
using corvane::test::Fixture;
using corvane::test::kFixtures;

// The string table entry and the document template must use the same id, since the template loads
// its string by it.
constexpr UINT kTextTemplate = 7404;
const corvane::res::StringEntry kStrings[] = {
    {kTextTemplate, "\nText\nText\nText Files (*.txt)\n.txt\nText.Document\nText"},
};

TEST(TextFileCodec, EachFileKeepsItsEncodingAndLineEndsByteForByte) {
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.name);
        const auto decoded = DecodeTextFile(f.bytes);
        EXPECT_EQ(decoded.format.encoding, f.encoding);
        EXPECT_EQ(decoded.format.lineEnding, f.lineEnding);
        EXPECT_EQ(decoded.utf8, f.text);
        std::string again;
        // The format found by decoding is all the encoder gets besides the text, so it has to hold
        // everything needed to rebuild the bytes.
        ASSERT_TRUE(EncodeTextFile(decoded.utf8, decoded.format, &again));
        EXPECT_EQ(again, f.bytes);
    }
}

TEST(TextFileCodec, ACharacterWithoutAWindows1252ByteIsRefusedNotDropped) {
    TextFileFormat cp1252{TextFileEncoding::kWindows1252, LineEnding::kCrLf, false};
    // A value to recognise: a refused encoding has to leave the output as it was.
    std::string out = "untouched";
    EXPECT_FALSE(EncodeTextFile("a \xE2\x86\x92 b\n", cp1252, &out));
    EXPECT_EQ(out, "untouched");
    // The euro sign does have a byte in Windows-1252, 0x80, and the line feed becomes CR LF as the
    // format asks.
    ASSERT_TRUE(EncodeTextFile("a \xE2\x82\xAC b\n", cp1252, &out));
    EXPECT_EQ(out, "a \x80 b\r\n");
    const TextFileFormat utf8{TextFileEncoding::kUtf8, LineEnding::kLf, false};
    ASSERT_TRUE(EncodeTextFile("a \xE2\x86\x92 b\n", utf8, &out));
    EXPECT_EQ(out, "a \xE2\x86\x92 b\n");
}

class TextDocumentTest : public ShellStartup {
protected:
    void SetUp() override {
        ShellStartup::SetUp();
        // The strings must be registered before LoadTemplate reads them.
        corvane::res::RegisterStrings(kStrings);
        // Not added to the application, so the fixture owns the template and deletes it in
        // TearDown.
        docTemplate = new CMultiDocTemplate(kTextTemplate, RUNTIME_CLASS(CTextEditDocument),
                                            RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(CRichEditView));
        docTemplate->LoadTemplate();
        folder = corvane::test::MakeTempDir("text-doc");
    }
    void TearDown() override {
        // Clears every modified flag first, so that closing the documents raises no question that
        // nobody would answer.
        for (POSITION pos = docTemplate->GetFirstDocPosition(); pos != nullptr;)
            docTemplate->GetNextDoc(pos)->SetModifiedFlag(FALSE);
        docTemplate->CloseAllDocuments(FALSE);
        delete docTemplate;
        // Handles messages still waiting from the closed windows while the shell is there to take
        // them.
        corvane::win::PumpMessages();
        ShellStartup::TearDown();
    }
    // Null when the file could not be opened or the document is of another class, so callers
    // assert on it.
    CTextEditDocument* Open(const std::string& path) {
        return dynamic_cast<CTextEditDocument*>(docTemplate->OpenDocumentFile(path.c_str()));
    }
    // The control's own text, which is in the code page with a lone CR for a line end, whereas the
    // document's GetText gives UTF-8 with LF.
    static std::string ViewText(CTextEditDocument* doc) {
        CString text;
        doc->GetView()->GetWindowText(text);
        return text.GetString();
    }
    // Types the characters as an input method commits them.
    static void Type(CTextEditDocument* doc, const QString& text) {
        // The event goes to the Qt widget behind the view, so characters arrive as Unicode and are
        // not limited to a code page. It is sent, not posted, and is therefore handled before the
        // local object goes away.
        QWidget* widget = doc->GetView()->Record()->widget;
        ASSERT_NE(widget, nullptr);
        QInputMethodEvent event;
        event.setCommitString(text);
        QCoreApplication::sendEvent(widget, &event);
    }

    CMultiDocTemplate* docTemplate = nullptr;
    std::string folder;
};

TEST_F(TextDocumentTest, AFileOpenedAndSavedUnchangedIsByteIdentical) {
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.name);
        const std::string path = folder + "/" + f.name;
        corvane::test::WriteFile(path, f.bytes);
        CTextEditDocument* doc = Open(path);
        ASSERT_NE(doc, nullptr);
        ASSERT_NE(doc->GetView(), nullptr);
        EXPECT_FALSE(doc->IsModified());
        EXPECT_EQ(doc->GetText(), f.text);
        EXPECT_EQ(doc->GetFileFormat().encoding, f.encoding);
        ASSERT_TRUE(doc->DoFileSave());
        EXPECT_EQ(corvane::test::ReadFile(path), f.bytes);
        // Closed before the next fixture opens, so one document at a time is at work.
        doc->OnCloseDocument();
    }
    std::vector<std::string> names;
    for (const Fixture& f : kFixtures)
        names.emplace_back(f.name);
    std::sort(names.begin(), names.end());
    // The folder holds the fixtures and nothing else, so saving left no temporary file beside
    // them.
    EXPECT_EQ(corvane::test::ListFolder(folder), names);
}

TEST_F(TextDocumentTest, AnEditedFileIsSavedInItsOwnEncodingAndLineEnds) {
    const std::string path = folder + "/page.html";
    corvane::test::WriteFile(path, "caf\xE9\r\n");
    CTextEditDocument* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(ViewText(doc), "caf\xE9\r");
    const long end = doc->GetView()->GetTextLength();
    doc->GetView()->GetRichEditCtrl().SetSel(end, end);
    // A u with diaeresis and a euro sign, typed after the last line end. Both have a byte in
    // Windows-1252, so they are saved as FC and 80 with no question asked.
    Type(doc, QString::fromUtf8("\xC3\xBC\xE2\x82\xAC"));
    EXPECT_TRUE(doc->IsModified());
    ASSERT_TRUE(doc->DoFileSave());
    EXPECT_EQ(corvane::test::ReadFile(path), "caf\xE9\r\n\xFC\x80");
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(TextDocumentTest, ATypedCharacterTheCodePageLacksIsOfferedAsUtf8) {
    const std::string path = folder + "/page.html";
    const std::string original = "caf\xE9\r\nend\r\n";
    corvane::test::WriteFile(path, original);
    CTextEditDocument* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    doc->GetView()->GetRichEditCtrl().SetSel(0, 0);
    // An arrow, U+2192, which Windows-1252 cannot hold, typed in front of the text.
    Type(doc, QString::fromUtf8("\xE2\x86\x92"));
    ASSERT_TRUE(doc->IsModified());

    // No: nothing is written, nothing is left beside the file, the change is kept.
    corvane::modal::ExpectMessageBox("UTF-8", IDNO);
    EXPECT_FALSE(doc->DoFileSave());
    EXPECT_EQ(corvane::test::ReadFile(path), original);
    EXPECT_EQ(corvane::test::ListFolder(folder), std::vector<std::string>{"page.html"});
    EXPECT_TRUE(doc->IsModified());
    // The literal is split because the letters c, a and f are hex digits and would otherwise be
    // read as part of the escape before them.
    EXPECT_EQ(doc->GetText(),
              "\xE2\x86\x92"
              "caf\xC3\xA9\nend\n");

    // Yes: the whole file becomes UTF-8, its line ends stay.
    corvane::modal::ExpectMessageBox("UTF-8", IDYES);
    ASSERT_TRUE(doc->DoFileSave());
    EXPECT_EQ(corvane::test::ReadFile(path),
              "\xE2\x86\x92"
              "caf\xC3\xA9\r\nend\r\n");
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetFileFormat().encoding, TextFileEncoding::kUtf8);
    // From now on no question: the file is UTF-8.
    Type(doc, "x");
    // No message box is queued, so this save must not ask again.
    EXPECT_TRUE(doc->DoFileSave());
}

TEST_F(TextDocumentTest, SaveAsKeepsANameWithTwoExtensions) {
    const std::string path = folder + "/page.html";
    corvane::test::WriteFile(path, "<p>x</p>\n");
    CTextEditDocument* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    // Only a name with no extension at all gets .txt; one that has an extension is taken as it was
    // chosen, even when it is not .txt.
    const struct {
        std::string chosen;
        std::string written;
    } cases[] = {
        {folder + "/index.en.html", folder + "/index.en.html"},
        {folder + "/archive.tar.gz", folder + "/archive.tar.gz"},
        {folder + "/notes", folder + "/notes.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        corvane::modal::ExpectFileDialog({c.chosen});
        // Each save also moves the document to the new path, so the next case starts from the file
        // this one wrote.
        ASSERT_TRUE(doc->OnCmdMsg(57604, CN_COMMAND, nullptr, nullptr));
        EXPECT_EQ(std::string(doc->GetPathName()), c.written);
        EXPECT_EQ(corvane::test::ReadFile(c.written), "<p>x</p>\n");
    }
}

TEST_F(TextDocumentTest, SavingAReadOnlyFileTurnsIntoSaveAs) {
    const std::string path = folder + "/locked.txt";
    corvane::test::WriteFile(path, "locked\n");
    // Set before the file is opened, so the document meets it as read-only from the start.
    chmod(path.c_str(), 0444);
    CTextEditDocument* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    Type(doc, "x");
    const std::string other = folder + "/unlocked.txt";
    // Queued for an ordinary save: being asked for another name is what the test looks for. The
    // typed x lands at the start, where the caret is after opening.
    corvane::modal::ExpectFileDialog({other});
    EXPECT_TRUE(doc->OnCmdMsg(57603, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(corvane::test::ReadFile(path), "locked\n");
    EXPECT_EQ(corvane::test::ReadFile(other), "xlocked\n");
}

TEST_F(TextDocumentTest, AChangeMadeByAnotherProcessIsSeenAndReRead) {
    const std::string path = folder + "/page.txt";
    corvane::test::WriteFile(path, "first\n");
    CTextEditDocument* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(doc->IsModifiedOnDisk());
    // Appends a line with CR LF to a file that used LF, so its size changes as well as its time,
    // and the reload has to cope with mixed line ends.
    const auto outcome =
        corvane::test::RunChild({"/bin/sh", "-c", "printf 'second\\r\\n' >> '" + path + "'"},
                                corvane::test::Environment::Inherited());
    ASSERT_TRUE(outcome.ExitedWith(0)) << outcome;
    EXPECT_TRUE(doc->IsModifiedOnDisk());
    ASSERT_TRUE(doc->ReloadFromDisk());
    // Both kinds of line end come back as a plain LF in the document's text.
    EXPECT_EQ(doc->GetText(), "first\nsecond\n");
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(doc->IsModifiedOnDisk());
}

TEST_F(TextDocumentTest, ASnippetsDocumentClosesWithoutAskingAndHandsItsTextBack) {
    std::vector<std::string> stored;
    // The hook refers to a vector local to this test, so it must not be called once the test has
    // ended.
    corvane::shell::Editors().setSnippetText = [&stored](CSnippetNew*, LPCSTR text) {
        stored.emplace_back(text);
    };
    CTextEditDocument* doc =
        dynamic_cast<CTextEditDocument*>(docTemplate->OpenDocumentFile(nullptr));
    ASSERT_NE(doc, nullptr);
    // Only a mark that a snippet is set: the hook ignores this argument, and the test never reads
    // through the pointer.
    doc->SetSnippet(reinterpret_cast<CSnippetNew*>(0x1));
    Type(doc, "<b></b>");
    EXPECT_TRUE(doc->IsModified());
    // The document is modified and no message box is queued, so TRUE here means that closing may
    // go on without a question.
    EXPECT_TRUE(doc->SaveModified());
    static_cast<corvane::shell::CSnippetTextDocument*>(doc)->WriteBackSnippet();
    EXPECT_EQ(stored, std::vector<std::string>{"<b></b>"});
    // Detaches the mark, which turns the document back into an ordinary one; its text is still
    // modified.
    doc->SetSnippet(nullptr);
    // Without a snippet the question comes.
    corvane::modal::ExpectMessageBox("", IDCANCEL);
    // A cancel makes SaveModified answer FALSE, which keeps the document open. TearDown later
    // clears its flag and closes it.
    EXPECT_FALSE(doc->SaveModified());
}

}  // namespace
