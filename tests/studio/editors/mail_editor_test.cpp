// The Mail editor on the Mail action of a real application file: the pages and the body, each
// change marking the action, the wrap width that holds the editor open on the Options page,
// pages never shown that leave their fields as stored, Tab between the panes, the HTML tools
// typing into the body, and edits that save into a well-formed file that reads back equal;
// opened and closed unchanged the editor leaves the file byte for byte.

#include "studio/editors/mail_editor.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSet>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/action_harness.h"
#include "model/mail_action.h"
#include "model/property_search.h"
#include "platform/win32/messages.h"
#include "platform/win32/modal_service.h"
#include "studio/editors/editor_frames.h"
#include "studio/editors/window_probes.h"
#include "support/text_string.h"

namespace {

using corvane::test::Str;
using MailWindow = CEmailSplitter;

// Drives the mail editor window through real widgets and checks the specification object behind
// it. Tests put stored values straight into that object, open the editor, send keys or window
// messages, and compare the object's fields and the document's modified flag. The helpers that
// send input pump messages before they return, so handlers have run by the time an expectation
// reads the result. The item and mail pointers belong to the document now open, so a test that
// reopens the file must call Bind again before using them.
class MailEditor : public EditorFramesStudio {
protected:
    void SetUp() override {
        EditorFramesStudio::SetUp();
        path = CopyExample("every_action.zaf", "mail.zaf");
        // Read before the studio opens the copy, so it holds the bytes that a save without edits
        // must reproduce.
        original = corvane::test::ReadFile(path);
        Open(path);
        ASSERT_NE(window, nullptr);
        Bind();
    }
    // A fatal assertion here leaves only this method. Called from SetUp, it still makes gtest skip
    // the test body; called from a test, the test goes on to its next statement.
    void Bind() {
        item = Item("SendReport");
        ASSERT_NE(item, nullptr);
        mail = dynamic_cast<TEmailSpecification*>(item->GetSpecification());
        ASSERT_NE(mail, nullptr);
    }
    // Uses EXPECT because gtest's ASSERT macros need a function returning void. The result can
    // therefore be null, and tests that use the window assert it first.
    MailWindow* OpenMail() {
        MailWindow* editor = OpenAs<MailWindow>(item);
        EXPECT_NE(editor, nullptr);
        if (editor != nullptr) {
            EXPECT_NE(editor->GetTabDlg(), nullptr);
            EXPECT_NE(editor->GetBody(), nullptr);
        }
        corvane::win::PumpMessages();
        return editor;
    }
    static CEmailTabSheet& Sheet(MailWindow& editor) { return editor.GetTabDlg()->GetSheet(); }
    // Has a side effect: each call brings page 1 to the front, even when the page exists already.
    // A test about pages not yet shown must not call it before its checks.
    static CEmailOptionsPage& Options(MailWindow& editor) {
        // Made when first shown.
        Sheet(editor).SetActivePage(1);
        corvane::win::PumpMessages();
        return Sheet(editor).m_options;
    }
    // Reaches the control through the page object and leaves the active page as it is, so a test
    // can type a subject without disturbing which page is in front.
    static CWnd& General(MailWindow& editor, UINT id) {
        return *Sheet(editor).m_general.GetDlgItem(static_cast<int>(id));
    }
    static CEmailBodyEdit& Body(MailWindow& editor) { return editor.GetBody()->GetEdit(); }
    // Keys typed at the end of an edit.
    static void Type(CWnd& edit, const char* keys) {
        edit.SetFocus();
        // Equal start and end give a caret with nothing selected, and a position past the text
        // lands at its end. The typed keys are thus appended and replace nothing.
        edit.SendMessage(EM_SETSEL, 0x7fffffff, 0x7fffffff);
        QTest::keyClicks(edit.GetWidget(), QString::fromLatin1(keys));
        corvane::win::PumpMessages();
    }
    static void Replace(CWnd& edit, const char* keys) {
        edit.SetFocus();
        edit.SendMessage(EM_SETSEL, 0, -1);
        // Deleting is a step of its own because empty keys type nothing: Replace(edit, "") must
        // still leave the field empty, as the last wrap case needs.
        QTest::keyClick(edit.GetWidget(), Qt::Key_Delete);
        Type(edit, keys);
    }
    static void Key(CWnd& target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(target.GetWidget(), key, modifiers);
        corvane::win::PumpMessages();
    }
    static std::string WindowText(CWnd& wnd) {
        CString text;
        wnd.GetWindowText(text);
        return std::string(text);
    }
    // Chooses a list entry by its full text. A missing entry gives a negative index and fails
    // here, before the selection is touched.
    static void Pick(CComboBox& box, const char* entry) {
        const int index = box.FindStringExact(-1, entry);
        ASSERT_GE(index, 0) << entry;
        box.SetCurSel(index);
        // Setting the selection from code raises no change notification, so the one a user's
        // choice would cause is sent to the parent by hand. Without it the page would not learn of
        // the new entry.
        box.GetParent()->SendMessage(WM_COMMAND, MAKEWPARAM(box.GetDlgCtrlID(), CBN_SELCHANGE),
                                     reinterpret_cast<LPARAM>(box.GetSafeHwnd()));
        corvane::win::PumpMessages();
    }
    // Writes into the action behind the editor's back and leaves the document unmarked. Call it
    // before OpenMail, so that the window is filled from the new value.
    void SetText(CText TEmailSpecification::*member, const char* text) {
        mail->*member = CText(text);
    }
    // Copies the names in list order, empty ones included, so one comparison covers count, order
    // and content.
    std::vector<std::string> Attachments() const {
        std::vector<std::string> names;
        for (uint32_t i = 0; i < mail->attachments.GetCount(); ++i)
            names.push_back(Str(*mail->attachments.GetTextAt(i)));
        return names;
    }
    void SetAttachments(const std::vector<std::string>& names) {
        mail->attachments.DeleteAll();
        for (const std::string& name : names)
            mail->attachments.AddObject(new CText(name.c_str()));
    }

    std::string path;
    std::string original;
    CActionItem* item = nullptr;
    TEmailSpecification* mail = nullptr;
};

TEST_F(MailEditor, ShowsTheActionOnItsPagesAndBody) {
    // A lone carriage return separates the stored header lines, while the field shows CR LF.
    // Having shown the page, closing must not write the shown form back, which the last
    // expectation checks.
    SetText(&TEmailSpecification::customHeader, "X-Shop: demo\rX-Run: 2");
    MailWindow* editor = OpenMail();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(WindowText(General(*editor, CEmailGeneralPage::IDC_FROM)), "shop@example.com");
    EXPECT_EQ(WindowText(General(*editor, CEmailGeneralPage::IDC_TO)), "owner@example.com");
    EXPECT_EQ(WindowText(General(*editor, CEmailGeneralPage::IDC_CC)), "");
    EXPECT_EQ(WindowText(General(*editor, CEmailGeneralPage::IDC_SUBJECT)), "Visit report");
    EXPECT_EQ(WindowText(Body(*editor)), "A visitor looked at the catalogue.");
    CEmailOptionsPage& options = Options(*editor);
    EXPECT_EQ(WindowText(options.ContentTypeBox()), "Plain Text");
    EXPECT_EQ(WindowText(options.CharacterSetBox()), "ISO 8859-1 (Latin-1)");
    EXPECT_EQ(options.CharacterSetBox().GetCount(), 12);
    EXPECT_EQ(WindowText(options.WrapField()), "72");
    // The stored character set is not US ASCII, so the width is displayed but cannot be edited.
    EXPECT_FALSE(options.WrapField().IsWindowEnabled());
    EXPECT_EQ(WindowText(options.HeaderLines()), "X-Shop: demo\r\nX-Run: 2");
    Close(editor);
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(Str(mail->characterSet), "ISO-8859-1");
    EXPECT_EQ(Str(mail->customHeader), "X-Shop: demo\rX-Run: 2");
}

// Every change of a page or the body marks the action and reaches it at once.
TEST_F(MailEditor, EveryChangeMarksTheAction) {
    SetAttachments({"a.txt"});
    const struct {
        const char* what;
        std::function<void(MailWindow&)> change;
        std::function<std::string(TEmailSpecification&)> stored;
        const char* expected;
    } cases[] = {
        {"subject",
         [](MailWindow& e) { Type(General(e, CEmailGeneralPage::IDC_SUBJECT), " today"); },
         [](TEmailSpecification& m) { return Str(m.subject); }, "Visit report today"},
        {"cc", [](MailWindow& e) { Type(General(e, CEmailGeneralPage::IDC_CC), "x@y"); },
         [](TEmailSpecification& m) { return Str(m.cc); }, "x@y"},
        {"body", [](MailWindow& e) { Type(Body(e), " Bye"); },
         [](TEmailSpecification& m) { return Str(m.body); },
         "A visitor looked at the catalogue. Bye"},
        {"header lines", [](MailWindow& e) { Type(Options(e).HeaderLines(), "X"); },
         [](TEmailSpecification& m) { return Str(m.customHeader); }, "X-Shop: demoX"},
        {"content type",
         [](MailWindow& e) { Type(*Options(e).ContentTypeBox().GetDlgItem(1001), "/x"); },
         [](TEmailSpecification& m) { return Str(m.contentType); }, "Plain Text/x"},
        {"attachment",
         [](MailWindow& e) {
             Sheet(e).SetActivePage(2);
             corvane::win::PumpMessages();
             Sheet(e).m_attachments.Grid().SetCellText(0, 0, "b.txt");
         },
         [](TEmailSpecification& m) {
             // The count is tested with the name: a change that added a second row instead of
             // altering the first would yield an empty string and fail.
             return m.attachments.GetCount() == 1 ? Str(*m.attachments.GetTextAt(0)) : "";
         },
         "b.txt"},
    };
    // The cases run on one action without resetting it. That works because each case changes a
    // different field, so no expected value depends on an earlier edit.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, otherwise the mark left by the previous one would satisfy the
        // check below.
        document->SetModifiedFlag(FALSE);
        MailWindow* editor = OpenMail();
        ASSERT_NE(editor, nullptr);
        c.change(*editor);
        EXPECT_TRUE(document->IsModified());
        EXPECT_TRUE(item->IsChanged());
        EXPECT_EQ(c.stored(*mail), c.expected);
        Close(editor);
        // Checked again after closing, since the close must neither undo the value nor write it in
        // another form.
        EXPECT_EQ(c.stored(*mail), c.expected);
    }
}

// Only a US ASCII message is wrapped: while the width is out of range the editor writes
// nothing and stays open on the Options page with the field selected.
TEST_F(MailEditor, AWrapOutOfRangeHoldsTheEditorOnOptions) {
    SetText(&TEmailSpecification::characterSet, "us-ascii");
    const struct {
        const char* typed;
        // The limits are inclusive: 30 and 132 pass, 29 and 133 do not, and an empty field counts
        // as out of range.
        bool accepted;
    } cases[] = {{"29", false}, {"30", true}, {"132", true}, {"133", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Both fields are put back because earlier rounds changed them in the same action.
        SetText(&TEmailSpecification::wrap, "72");
        SetText(&TEmailSpecification::subject, "Visit report");
        MailWindow* editor = OpenMail();
        ASSERT_NE(editor, nullptr);
        CEmailOptionsPage& options = Options(*editor);
        ASSERT_TRUE(options.WrapField().IsWindowEnabled());
        Replace(options.WrapField(), c.typed);
        // Leaving the page does not release the hold. With "29" typed, the "!" added to the
        // subject on page 0 stays in the window, and the action keeps "72" and "Visit report".
        Sheet(*editor).SetActivePage(0);
        corvane::win::PumpMessages();
        Type(General(*editor, CEmailGeneralPage::IDC_SUBJECT), "!");
        EXPECT_EQ(Str(mail->wrap), c.accepted ? c.typed : "72");
        EXPECT_EQ(Str(mail->subject), c.accepted ? "Visit report!" : "Visit report");
        corvane::modal::ClearRecords();
        if (!c.accepted)
            corvane::modal::ExpectMessageBox("Wrap Characters field in the Options tab", IDOK);
        // A nonzero answer means the editor may close. A refusal has to raise the expected message
        // box, and the count of pending expectations drops to zero only if it appeared.
        EXPECT_EQ(editor->SendMessage(kValidateQuery, 0, 0) != 0, c.accepted);
        EXPECT_EQ(corvane::modal::PendingExpectations(), 0u);
        if (!c.accepted) {
            EXPECT_EQ(Sheet(*editor).GetActiveIndex(), 1);
            EXPECT_EQ(::GetFocus(), options.WrapField().m_hWnd);
            int start = -1;
            int end = -1;
            options.WrapField().GetSel(start, end);
            // The whole entry is selected so that typing replaces it: length 2 for "29", 3 for
            // "133" and 0 for the empty field.
            EXPECT_EQ(end - start, static_cast<int>(std::string(c.typed).size()));
            // A valid width releases everything held back. The "!" typed earlier on the other page
            // is stored together with the 80.
            Replace(options.WrapField(), "80");
            EXPECT_EQ(Str(mail->wrap), "80");
            EXPECT_EQ(Str(mail->subject), "Visit report!");
        }
        EXPECT_NE(editor->SendMessage(kValidateQuery, 0, 0), 0);
        Close(editor);
    }
    // Another character set takes any width as it is.
    SetText(&TEmailSpecification::characterSet, "iso-8859-2");
    MailWindow* editor = OpenMail();
    ASSERT_NE(editor, nullptr);
    CEmailOptionsPage& options = Options(*editor);
    EXPECT_FALSE(options.WrapField().IsWindowEnabled());
    // The width left by the last round is 80, which is in range once US ASCII is chosen. The list
    // shows a label, while the action receives the name "us-ascii".
    Pick(options.CharacterSetBox(), "US ASCII");
    EXPECT_TRUE(options.WrapField().IsWindowEnabled());
    EXPECT_EQ(Str(mail->characterSet), "us-ascii");
    EXPECT_TRUE(document->IsModified());
    Close(editor);
}

// Pages never shown write nothing: a stored value the pages would show otherwise stays.
TEST_F(MailEditor, UnopenedPagesLeaveTheirFieldsAsStored) {
    SetText(&TEmailSpecification::characterSet, "utf-8");
    SetText(&TEmailSpecification::contentType, "TEXT/HTML");
    // Like the other values set here, 10 differs from what its page would display, so a write from
    // a page that was not shown would be noticed.
    SetText(&TEmailSpecification::wrap, "10");
    SetText(&TEmailSpecification::customHeader, "X-A: 1\rX-B: 2");
    // The empty middle name must survive too; dropping it would shift "three.csv" to another
    // position.
    SetAttachments({"one.pdf", "", "three.csv"});
    MailWindow* editor = OpenMail();
    ASSERT_NE(editor, nullptr);
    Type(General(*editor, CEmailGeneralPage::IDC_TO), ",boss@example.com");
    Type(Body(*editor), "!");
    Close(editor);
    EXPECT_EQ(Str(mail->to), "owner@example.com,boss@example.com");
    EXPECT_EQ(Str(mail->characterSet), "utf-8");
    EXPECT_EQ(Str(mail->contentType), "TEXT/HTML");
    EXPECT_EQ(Str(mail->wrap), "10");
    EXPECT_EQ(Str(mail->customHeader), "X-A: 1\rX-B: 2");
    EXPECT_EQ(Attachments(), (std::vector<std::string>{"one.pdf", "", "three.csv"}));

    // Shown, an unknown character set is appended and kept; a width outside the range shows 72.
    editor = OpenMail();
    ASSERT_NE(editor, nullptr);
    CEmailOptionsPage& options = Options(*editor);
    EXPECT_EQ(WindowText(options.CharacterSetBox()), "utf-8");
    // The twelve built-in entries plus the appended "utf-8".
    EXPECT_EQ(options.CharacterSetBox().GetCount(), 13);
    EXPECT_EQ(WindowText(options.ContentTypeBox()), "HTML");
    EXPECT_EQ(WindowText(options.WrapField()), "72");
    Sheet(*editor).SetActivePage(2);
    corvane::win::PumpMessages();
    EXPECT_EQ(Sheet(*editor).m_attachments.Grid().GetItemCount(), 3);
    // Types nothing, but gives the field the focus and puts the caret at the end, so the Return
    // that follows starts a new last line.
    Type(Options(*editor).HeaderLines(), "");
    Key(Options(*editor).HeaderLines(), Qt::Key_Return);
    Type(Options(*editor).HeaderLines(), "X-C: 3");
    Close(editor);
    EXPECT_EQ(Str(mail->characterSet), "utf-8");
    // The line breaks of the edit field are turned back into single carriage returns when the text
    // is stored.
    EXPECT_EQ(Str(mail->customHeader), "X-A: 1\rX-B: 2\rX-C: 3");
    EXPECT_EQ(Attachments(), (std::vector<std::string>{"one.pdf", "", "three.csv"}));
}

// Each mail property is found on its page or in the body.
TEST_F(MailEditor, MatchesGoToThePaneOfTheirProperty) {
    SetAttachments({"one.pdf", "two.pdf", "three.csv"});
    MailWindow* editor = OpenMail();
    ASSERT_NE(editor, nullptr);
    CActionMatch start;
    start.SetLocation(TEmailSpecification::kPropertyBody, -1);
    Body(*editor).SetFocus();
    // The start place is set on the body and the body has the focus, yet this call moves it to the
    // From property at position 0.
    ASSERT_TRUE(editor->GetFindStart(start, TRUE));
    EXPECT_EQ(start.GetPropertyId(), TEmailSpecification::kPropertyFrom);
    EXPECT_EQ(start.GetStart(), 0);
    const struct {
        int property;
        // The page index expected in front after a match in that property is shown.
        int page;
    } cases[] = {{185, 1}, {188, 1}, {189, 2}, {181, 0}, {175, 0}};
    for (const auto& c : cases) {
        CActionMatch match;
        match.SetLocation(c.property, 1);
        match.SetRange(0, 0);
        editor->ShowMatch(match);
        corvane::win::PumpMessages();
        EXPECT_EQ(Sheet(*editor).GetActiveIndex(), c.page) << c.property;
    }
    CActionMatch attachment;
    // The index counts from zero, so 1 addresses "two.pdf". The second argument of the replace
    // call becomes the full new name.
    attachment.SetLocation(TEmailSpecification::kPropertyAttachment, 1);
    editor->ReplaceMatch(attachment, "second.pdf", "second");
    CActionMatch body;
    body.SetLocation(TEmailSpecification::kPropertyBody, -1);
    // Start and length, not start and end: 2 and 7 cover "visitor" in "A visitor looked". Only
    // that range becomes "guest"; the empty full text passed below is not what the body ends up
    // with.
    body.SetRange(2, 7);
    editor->ShowMatch(body);
    editor->ReplaceMatch(body, "", "guest");
    corvane::win::PumpMessages();
    Close(editor);
    EXPECT_EQ(Attachments(), (std::vector<std::string>{"one.pdf", "second.pdf", "three.csv"}));
    EXPECT_EQ(Str(mail->body), "A guest looked at the catalogue.");
}

TEST_F(MailEditor, TabAndShiftTabCrossBetweenThePanes) {
    MailWindow* editor = OpenMail();
    ASSERT_NE(editor, nullptr);
    CWnd& subject = General(*editor, CEmailGeneralPage::IDC_SUBJECT);
    subject.SetFocus();
    corvane::win::PumpMessages();
    Key(subject, Qt::Key_Tab);
    CEmailBodyEdit& body = Body(*editor);
    ASSERT_EQ(::GetFocus(), body.m_hWnd);
    int start = -1;
    int end = -1;
    body.GetSel(start, end);
    // Arriving by Tab leaves a bare caret. If the text were selected, the next key typed would
    // replace the message.
    EXPECT_EQ(start, end);
    // Tab in the body is a character of the message.
    body.SetSel(0, 0);
    Key(body, Qt::Key_Tab);
    EXPECT_EQ(::GetFocus(), body.m_hWnd);
    EXPECT_EQ(Str(mail->body), "\tA visitor looked at the catalogue.");
    // Qt reports Shift+Tab as Key_Backtab, so that key is sent along with the modifier. It is the
    // way out of the body by keyboard, since plain Tab inserts a character there.
    Key(body, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(::GetFocus(), subject.m_hWnd);
    // Shift+Tab on the tab row goes to the body.
    CWnd* tabs = Sheet(*editor).GetTabControl();
    ASSERT_NE(tabs, nullptr);
    tabs->SetFocus();
    Key(*tabs, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(::GetFocus(), body.m_hWnd);
    Close(editor);
}

// The HTML tools give their text to the body the user works in.
TEST_F(MailEditor, HtmlToolsTypeIntoTheBody) {
    MailWindow* editor = OpenMail();
    ASSERT_NE(editor, nullptr);
    CEmailBodyEdit& body = Body(*editor);
    body.SetFocus();
    // Selects the single letter "A", which the inserted text must replace: "A visitor" becomes
    // "<b> visitor".
    body.SetSel(0, 1);
    corvane::win::PumpMessages();
    frame->InsertTextInActiveView("<b>");
    corvane::win::PumpMessages();
    EXPECT_EQ(WindowText(body), "<b> visitor looked at the catalogue.");
    EXPECT_EQ(Str(mail->body), "<b> visitor looked at the catalogue.");
    EXPECT_TRUE(document->IsModified());
    Close(editor);
}

TEST_F(MailEditor, AGrabShowsBothPanes) {
    window->OpenItemEditor(item);
    corvane::win::PumpMessages();
    auto* editor = dynamic_cast<MailWindow*>(item->GetFrameEditor());
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->GetTabDlg(), nullptr);
    ASSERT_NE(editor->GetBody(), nullptr);
    EXPECT_TRUE(General(*editor, CEmailGeneralPage::IDC_FROM).IsWindowVisible());
    EXPECT_TRUE(Body(*editor).IsWindowVisible());
    CRect upper, lower;
    editor->GetTabDlg()->GetWindowRect(&upper);
    editor->GetBody()->GetWindowRect(&lower);
    EXPECT_GE(upper.Height(), 190);
    EXPECT_GE(lower.Height(), 30);
    // Compared while both rectangles are in screen coordinates: the upper pane must end where the
    // lower one begins, or above it.
    EXPECT_LE(upper.bottom, lower.top);
    const QImage shot = editor->GetWidget()->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    shot.save(QString::fromStdString(folder + "/mail_editor.png"));
    // Each pane draws its own: the sheet's tabs and fields above, the body's text below.
    const auto colours = [&shot](const CRect& area) {
        QSet<QRgb> seen;
        bool dark = false;
        for (int y = std::max(0, int(area.top)); y < std::min(shot.height(), int(area.bottom)); ++y)
            for (int x = std::max(0, int(area.left)); x < std::min(shot.width(), int(area.right));
                 ++x) {
                seen.insert(shot.pixel(x, y));
                dark = dark || qGray(shot.pixel(x, y)) < 100;
            }
        return std::make_pair(seen.size(), dark);
    };
    // The picture starts at the editor's own corner, so the rectangles must be converted before
    // they are used to pick pixels from it.
    editor->ScreenToClient(&upper);
    editor->ScreenToClient(&lower);
    const auto above = colours(upper);
    const auto below = colours(lower);
    // A pane that painted only its background would show a single colour. The thresholds ask for
    // more variety above, where tabs and fields are drawn, and the dark pixel stands for text.
    EXPECT_GT(above.first, 8);
    EXPECT_TRUE(above.second);
    EXPECT_GT(below.first, 3);
    EXPECT_TRUE(below.second);
    Close(editor);
}

TEST_F(MailEditor, EditorsClosedUnchangedLeaveTheFileByteForByte) {
    Close(OpenMail());
    // Opens the editor a second time with the flag set, so both ways of opening are covered before
    // the one save.
    Close(OpenAs<MailWindow>(item, true));
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(Save(path), original);
}

TEST_F(MailEditor, EditsSaveWellFormedAndReadBackEqual) {
    MailWindow* editor = OpenMail();
    ASSERT_NE(editor, nullptr);
    // The ampersand, quotes and angle brackets all have a meaning in XML and must come back as
    // plain characters.
    Replace(General(*editor, CEmailGeneralPage::IDC_SUBJECT), "Sales & \"returns\" <@VAR x>");
    CEmailBodyEdit& body = Body(*editor);
    Replace(body, "Line one");
    Key(body, Qt::Key_Return);
    // This sequence ends a CDATA section in XML, so written out carelessly it would cut the body
    // short or break the file.
    Type(body, "]]> two");
    Key(body, Qt::Key_Return);
    Type(body, "three");
    Pick(Options(*editor).ContentTypeBox(), "HTML");
    Close(editor);
    const std::string body3 = "Line one\r\n]]> two\r\nthree";
    EXPECT_EQ(Str(mail->body), body3);

    // The first round saves the edits; the second saves a document that was itself read from that
    // file and left unedited, so a value that changes on each trip would show up.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const std::string saved = Save(path);
        EXPECT_EQ(modeltest::RunXmllint(saved), 0);
        // A separate model parsed from the saved file, independent of the open document. It owns
        // the action that read points to and so has to live through the checks.
        std::unique_ptr<TZeltaFile> model = Read(path);
        auto* read = dynamic_cast<TEmailSpecification*>(FindAction(*model, "SendReport"));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(Str(read->subject), "Sales & \"returns\" <@VAR x>");
        EXPECT_EQ(Str(read->body), body3);
        // The label "HTML" was picked, and the media type is what gets stored. The character set
        // keeps the file's own capitals although its page was shown.
        EXPECT_EQ(Str(read->contentType), "text/html");
        EXPECT_EQ(Str(read->characterSet), "ISO-8859-1");
        // Reopened, shown and closed, the body keeps its lines.
        document->OnCloseDocument();
        Open(path);
        // Closing the document ended the life of the old action objects, so the pointers are
        // looked up again in the reopened file.
        Bind();
        editor = OpenMail();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(WindowText(Body(*editor)), body3);
        Close(editor);
        EXPECT_FALSE(document->IsModified());
    }
}

}  // namespace
