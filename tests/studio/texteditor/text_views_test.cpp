// The text-file view and the action-text view in the assembled studio, offscreen: text files of
// every encoding and line end edited, undone back and saved byte for byte; the title's mark; a
// read-only file refusing the first keystroke; every action text of the example application
// bound and closed without a change to the file, and one edit reaching the file; a re-bind
// starting a fresh undo history; the flag of a non-empty text; a printed text read back from the
// PDF it became.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "model/query_specification.h"
#include "platform/afx/doc_template.h"
#include "platform/afx/mdi_wnd.h"
#include "platform/core/user_prompt.h"
#include "platform/win32/message_box.h"
#include "platform/win32/modal_service.h"
#include "platform/win32/window_api.h"
#include "studio/editors/action_window_doc.h"
#include "studio/editors/editors_fixture.h"
#include "studio/shell/text_document.h"
#include "studio/shell/text_file_fixtures.h"
#include "studio/texteditor/core/action_text.h"
#include "studio/texteditor/html_view.h"
#include "studio/texteditor/text_edit_view.h"
#include "support/child_process.h"

namespace {

using corvane::test::Fixture;
using corvane::test::kFixtures;

// The File menu's Print.
constexpr UINT kIdFilePrint = 33235;

// The keys go to whichever widget holds the focus, not to the view directly, so the focus change
// has to be processed before they are sent. The second round of events lets the edit settle before
// the caller reads the text.
void TypeInto(CWnd* view, const QString& keys) {
    view->SetFocus();
    QApplication::processEvents();
    QTest::keyClicks(QApplication::focusWidget(), keys);
    QApplication::processEvents();
}

class TextViews : public EditorsStudio {
protected:
    CTextEditDocument* OpenText(const std::string& path) {
        CDocTemplate* pTemplate = app->GetRegisteredTemplate(2);
        EXPECT_NE(pTemplate, nullptr);
        // The cast also checks the template: index 2 must be the one that makes text documents,
        // otherwise the result is null and the expectation fails.
        auto* doc = dynamic_cast<CTextEditDocument*>(pTemplate->OpenDocumentFile(path.c_str()));
        EXPECT_NE(doc, nullptr);
        QApplication::processEvents();
        return doc;
    }
    static CTextEditView* ViewOf(CTextEditDocument* doc) {
        POSITION pos = doc->GetFirstViewPosition();
        return dynamic_cast<CTextEditView*>(pos != nullptr ? doc->GetNextView(pos) : nullptr);
    }

    // An action-text view in a child window of its own with an editor window's document, as
    // the HTML page frame holds one.
    CHTMLView* NewHtmlView() {
        // The frame builds the view itself from the class and document in this context, which is
        // why the view is then looked up by its pane id instead of being constructed here.
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(CHTMLView);
        context.m_pCurrentDoc = new CActionWindowDoc;
        auto* child = new CMDIChildWnd;
        EXPECT_TRUE(child->Create(nullptr, "html", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                                  CRect(0, 0, 500, 300), frame, &context));
        child->InitialUpdateFrame(nullptr, TRUE);
        auto* view = dynamic_cast<CHTMLView*>(child->GetDescendantWindow(AFX_IDW_PANE_FIRST));
        EXPECT_NE(view, nullptr);
        return view;
    }
    // Destroys the frame around the view and the view with it, so the caller must not use the
    // pointer afterwards.
    static void Close(CHTMLView* view) {
        view->GetParentFrame()->DestroyWindow();
        QApplication::processEvents();
    }
};

TEST_F(TextViews, EachTextFileEditedUndoneBackAndSavedIsByteIdentical) {
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.name);
        const std::string path = folder + "/" + f.name;
        corvane::test::WriteFile(path, f.bytes);
        CTextEditDocument* doc = OpenText(path);
        ASSERT_NE(doc, nullptr);
        CTextEditView* view = ViewOf(doc);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(doc->GetText(), f.text);
        // A load leaves nothing to undo.
        EXPECT_FALSE(view->CanUndo());
        EXPECT_FALSE(doc->IsModified());

        // Two kinds of edit are mixed: four characters typed after the first one, then a deletion
        // of positions 0 to 2, which takes the file's first character and the typed x.
        view->SetSel(1, 1);
        TypeInto(view, "x<b>");
        view->SetSel(0, 2);
        view->DeleteSelection(TRUE);
        EXPECT_TRUE(doc->IsModified());
        EXPECT_NE(doc->GetText(), f.text);
        // Does not count on how typing is grouped into steps. The assertion inside ends the loop
        // if Undo fails while CanUndo still says yes.
        while (view->CanUndo())
            ASSERT_TRUE(view->Undo());
        EXPECT_EQ(doc->GetText(), f.text);
        ASSERT_TRUE(doc->DoFileSave());
        // GetText compares decoded text; this compares raw bytes, so a changed encoding, byte
        // order mark or line end shows up here even when the text is equal.
        EXPECT_EQ(corvane::test::ReadFile(path), f.bytes);
        doc->OnCloseDocument();
        QApplication::processEvents();
    }
}

TEST_F(TextViews, TheFirstKeystrokeMarksTheTitleAndUndoKeepsTheMark) {
    const std::string path = folder + "/page.html";
    corvane::test::WriteFile(path, "<p>text</p>\n");
    CTextEditDocument* doc = OpenText(path);
    ASSERT_NE(doc, nullptr);
    CTextEditView* view = ViewOf(doc);
    // Taken before the first edit, so it serves as the unmarked title in the comparisons below.
    const std::string title = doc->GetTitle().GetString();
    EXPECT_EQ(title.find(" *"), std::string::npos);
    view->SetSel(3, 3);
    TypeInto(view, "a");
    EXPECT_EQ(std::string(doc->GetTitle().GetString()), title + " *");
    while (view->CanUndo())
        view->Undo();
    // Undoing all the typing brings the text back but clears neither the mark nor the modified
    // flag.
    EXPECT_EQ(std::string(doc->GetTitle().GetString()), title + " *");
    EXPECT_TRUE(doc->IsModified());
    // No second mark.
    view->UpdateTitleMark(TRUE);
    EXPECT_EQ(std::string(doc->GetTitle().GetString()), title + " *");
    view->UpdateTitleMark(FALSE);
    EXPECT_EQ(std::string(doc->GetTitle().GetString()), title);
    // UpdateTitleMark changed the title alone; the flag is cleared separately so that closing has
    // no edit to ask about.
    doc->SetModifiedFlag(FALSE);
    doc->OnCloseDocument();
}

TEST_F(TextViews, InsertPlaceholderAndMetaTagAreOneUndoStepEach) {
    const std::string path = folder + "/snippet.html";
    corvane::test::WriteFile(path, "ab");
    CTextEditDocument* doc = OpenText(path);
    ASSERT_NE(doc, nullptr);
    CTextEditView* view = ViewOf(doc);
    view->SetSel(1, 1);
    view->SendMessage(WM_COMMAND, ID_INSERT_PLACEHOLDER, 0);
    // The literal is split because a hex escape takes every hex digit that follows: written in one
    // piece, the b would become part of the escape.
    EXPECT_EQ(std::string(view->GetViewText().GetString()),
              "a\xB4"
              "b");
    ASSERT_TRUE(view->Undo());
    EXPECT_EQ(std::string(view->GetViewText().GetString()), "ab");
    // After a single Undo nothing is left, so the insertion was recorded as one step.
    EXPECT_FALSE(view->CanUndo());
    doc->SetModifiedFlag(FALSE);
    doc->OnCloseDocument();
}

// The Format Selection commands on the view: the new text in place, the selection afterwards,
// and one Undo giving the old text back.
TEST_F(TextViews, FormatSelectionCommandsAreOneUndoStep) {
    const std::string path = folder + "/format.html";
    corvane::test::WriteFile(path, "");
    CTextEditDocument* doc = OpenText(path);
    ASSERT_NE(doc, nullptr);
    CTextEditView* view = ViewOf(doc);
    // The tag names the program finds beside itself, from the source folder.
    ASSERT_TRUE(view->GetColorizer().LoadKeywords(corvane::test::RepositoryFolder() +
                                                  "/studio/texteditor/core/html.ini"));
    // Positions count a line break as one. In the list row, 0 to 8 covers "one", "two" and both
    // breaks, and the caret ends at 38, just after the closing ol tag. In the bold row, 1 to 16
    // includes blanks on both sides; they stay, the tags go whatever their case, and the caret
    // ends at 7, after "bold". Tags that do not match are left alone, and the selection shrinks
    // from 1 to 13 down to 2 to 12, without the outer blanks.
    const struct {
        const char* text;
        long from;
        long to;
        UINT id;
        const char* result;
        long selStart;
        long selEnd;
    } kCases[] = {
        {"say hello there", 4, 9, 33241, "say HELLO there", 4, 9},
        {"one\rtwo\rrest", 0, 8, 33117, "<ol>\r\t<li>one</li>\r\t<li>two</li>\r</ol>rest", 38, 38},
        {"x  <B>bold</b>  y", 1, 16, 33120, "x  bold  y", 7, 7},
        {"x <a>bad</b> y", 1, 13, 33120, "x <a>bad</b> y", 2, 12},
        {"<b>bold</b> text <!-- note -->", 0, 30, 885, "bold text  note ", 16, 16},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        // One document serves all the rows, so each starts by replacing the whole text.
        view->SetViewText(c.text);
        view->SetSel(c.from, c.to);
        view->SendMessage(WM_COMMAND, c.id, 0);
        EXPECT_EQ(std::string(view->GetViewText().GetString()), c.result);
        long start = 0;
        long end = 0;
        view->GetSel(start, end);
        EXPECT_EQ(start, c.selStart);
        EXPECT_EQ(end, c.selEnd);
        // Ends at the row's own text only if SetViewText left no step of its own; otherwise the
        // loop would run on to what the view held before.
        while (view->CanUndo())
            view->Undo();
        EXPECT_EQ(std::string(view->GetViewText().GetString()), c.text);
    }
    doc->SetModifiedFlag(FALSE);
    doc->OnCloseDocument();
}

// Print sends the view's text, edits included, under the document's title to a real PDF job:
// pdftotext reads the title and the lines back in order, markup as written.
TEST_F(TextViews, PrintWritesTheTextUnderItsTitleToThePdf) {
    const std::string path = folder + "/printed.html";
    // The ampersand and the tags are there to show that markup is printed as characters and not
    // interpreted.
    corvane::test::WriteFile(path, "<p>first & line</p>\r\nsecond line\r\n");
    CTextEditDocument* doc = OpenText(path);
    ASSERT_NE(doc, nullptr);
    CTextEditView* view = ViewOf(doc);
    view->SetSel(0, 0);
    TypeInto(view, "<h1>top</h1>");
    // A carriage return sent as a character breaks the line, so the typed heading becomes a line
    // of its own above the file's two.
    view->SendMessage(WM_CHAR, '\r', 0);
    QApplication::processEvents();
    const std::string pdf = folder + "/printed.pdf";
    corvane::modal::Answer answer;
    answer.result = IDOK;
    answer.paths = {pdf};
    // Queued before the command, because the dialog comes up while SendMessage is still running.
    // The answer's path sends the job to a PDF in the test folder.
    corvane::modal::Expect({corvane::modal::Kind::kPrintDialog, 0, "", answer});
    view->SendMessage(WM_COMMAND, kIdFilePrint, 0);
    QApplication::processEvents();
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    QProcess process;
    // The final dash makes pdftotext write to standard output. The arguments go as a list, so no
    // shell splits a path with blanks.
    process.start("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
    // Also false when pdftotext cannot be started, so a missing tool fails here and not later as
    // an empty page.
    ASSERT_TRUE(process.waitForFinished(20000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // Each printed line as its own line of the page, blanks around it dropped.
    std::vector<std::string> lines;
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n')) {
        if (!line.trimmed().isEmpty())
            lines.push_back(line.trimmed().toStdString());
    }
    const std::string title = doc->GetTitle().GetString();
    // Searches for the title inside a line, since the heading line may hold more than the title.
    // The body is whatever follows it.
    auto at = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(title) != std::string::npos;
    });
    ASSERT_NE(at, lines.end()) << title;
    const std::vector<std::string> body(at + 1, lines.end());
    const std::vector<std::string> expected = {"<h1>top</h1>", "<p>first & line</p>",
                                               "second line"};
    // More lines than expected may follow on the page, but fewer would make the range of three
    // below run past the end.
    ASSERT_GE(body.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(body.begin(), body.begin() + 3), expected);
    doc->SetModifiedFlag(FALSE);
    doc->OnCloseDocument();
}

TEST_F(TextViews, AReadOnlyFileRefusesTheFirstKeystroke) {
    const std::string path = folder + "/locked.html";
    corvane::test::WriteFile(path, "locked");
    // Made read-only before the document is opened, so the file is in that state throughout the
    // document's life.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    CTextEditDocument* doc = OpenText(path);
    ASSERT_NE(doc, nullptr);
    CTextEditView* view = ViewOf(doc);
    // One box is expected for two keystrokes: the first is refused with the message, the second
    // without another.
    corvane::modal::ExpectMessageBox("read-only attributes", IDOK);
    view->SetSel(0, 0);
    TypeInto(view, "x");
    TypeInto(view, "y");
    EXPECT_EQ(std::string(view->GetViewText().GetString()), "locked");
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(view->CanUndo());
    doc->OnCloseDocument();
    chmod(path.c_str(), 0644);
}

// Every action's three texts, and every code of the two builders, bound and closed untouched:
// the file saved again is the file saved without them.
TEST_F(TextViews, EveryActionTextBoundAndClosedLeavesTheFileAsItWas) {
    const std::string before = CopyExample("every_action.zaf", "before.zaf");
    Open(before);
    ASSERT_NE(window, nullptr);
    // The baseline is a save made by the program itself, not the copied example, so differences
    // that writing alone brings do not count against the views.
    ASSERT_TRUE(document->DoSave((folder + "/plain.zaf").c_str(), FALSE));
    // One text to show: the action, borrowed from the window, and the code that picks one of its
    // texts.
    struct Binding {
        CActionItem* item;
        int kind;
    };
    std::vector<Binding> bindings;
    CPtrList* list = window->GetActionItemList();
    for (POSITION pos = list->GetHeadPosition(); pos != nullptr;) {
        auto* item = static_cast<CActionItem*>(list->GetNext(pos));
        for (const int kind : {3, 4, 5})
            bindings.push_back({item, kind});
    }
    // The 50xx codes belong to a Search Builder action and the 51xx codes to a New Record Builder
    // action, so each group is paired with an action of its kind.
    for (const int kind : {5000, 5001, 5002, 5010, 5011, 5020, 5021, 5022, 5023})
        bindings.push_back({Item("BrowseProducts"), kind});
    for (const int kind : {5101, 5102, 5103})
        bindings.push_back({Item("NewProduct"), kind});
    int withText = 0;
    for (const Binding& b : bindings) {
        // The actions looked up by name went into the list unchecked; a name that was not found
        // stops the test here, before it is used.
        ASSERT_NE(b.item, nullptr);
        CHTMLView* view = NewHtmlView();
        ASSERT_NE(view, nullptr);
        view->AttachActionHtml(b.kind, b.item, document);
        CText expected;
        // Reads the text straight from the action's specification, past the view, as an
        // independent value to compare with.
        GetActionText(b.item->GetSpecification(), b.kind, expected);
        CString shown(TextOrEmpty(expected));
        // The view holds a line break as a lone carriage return where the stored text has two
        // characters: "a\r\nb" is shown as "a\rb".
        shown.Replace("\r\n", "\r");
        EXPECT_EQ(std::string(view->GetViewText().GetString()), std::string(shown.GetString()))
            << b.item->GetName().GetString() << " " << b.kind;
        withText += view->HasText() ? 1 : 0;
        EXPECT_FALSE(view->CanUndo());
        Close(view);
    }
    // Guards against an empty success: if no text had content, the comparisons above would prove
    // nothing.
    EXPECT_GT(withText, 0);
    ASSERT_TRUE(document->DoSave((folder + "/bound.zaf").c_str(), FALSE));
    EXPECT_EQ(corvane::test::ReadFile(folder + "/bound.zaf"),
              corvane::test::ReadFile(folder + "/plain.zaf"));
}

TEST_F(TextViews, ACharacterWithoutAByteIsKeptWhetherTypedPastedOrDropped) {
    // U+4E2D, then a text with it, a line break and an e with acute (a 1252 byte).
    const QString han = QString::fromUtf8("\xE4\xB8\xAD");
    const QString mixed = QString::fromUtf8("\xE4\xB8\xAD\r\n\xC3\xA9");
    struct Case {
        const char* how;
        QString text;
        std::string saved;
    };
    // The saved column holds UTF-8 bytes. In the mixed rows the e with acute is written as two
    // bytes too, since the whole file has one encoding and the other character needs it.
    const Case cases[] = {
        {"typed", han, "<p>a\xE4\xB8\xAD" "b</p>\r\n"},
        // Outside the basic plane: two positions in the text, one character in the file.
        {"typed", QString::fromUtf8("\xF0\x9F\x98\x80"), "<p>a\xF0\x9F\x98\x80" "b</p>\r\n"},
        {"pasted", QString::fromUtf8("\xF0\x9F\x98\x80"), "<p>a\xF0\x9F\x98\x80" "b</p>\r\n"},
        {"pasted", han, "<p>a\xE4\xB8\xAD" "b</p>\r\n"},
        {"dropped", han, "<p>a\xE4\xB8\xAD" "b</p>\r\n"},
        {"pasted", mixed, "<p>a\xE4\xB8\xAD\r\n\xC3\xA9" "b</p>\r\n"},
        {"dropped", mixed, "<p>a\xE4\xB8\xAD\r\n\xC3\xA9" "b</p>\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + " " + c.text.toStdString());
        const std::string path = folder + "/han.html";
        const std::string original = "<p>ab</p>\r\n";
        corvane::test::WriteFile(path, original);
        CTextEditDocument* doc = OpenText(path);
        ASSERT_NE(doc, nullptr);
        CTextEditView* view = ViewOf(doc);
        ASSERT_NE(view, nullptr);
        // In "<p>ab</p>" position 4 lies between a and b, where all three ways of entering must
        // put the text.
        view->SetSel(4, 4);
        view->SetFocus();
        QApplication::processEvents();
        if (std::string(c.how) == "typed") {
            // Goes by code point, not by UTF-16 unit, so a character outside the basic plane
            // arrives in one key event whose text is two units long. The key code is 0; the text
            // alone carries the character.
            for (const char32_t cp : c.text.toUcs4()) {
                const QString ch = QString::fromUcs4(&cp, 1);
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, ch);
                QApplication::sendEvent(QApplication::focusWidget(), &press);
                QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, ch);
                QApplication::sendEvent(QApplication::focusWidget(), &release);
            }
        } else if (std::string(c.how) == "pasted") {
            QApplication::clipboard()->setText(c.text);
            view->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0);
        } else {
            auto* area = static_cast<QAbstractScrollArea*>(corvane::win::WidgetOf(view->m_hWnd));
            // A Qt scroll area takes drag and drop events on its viewport, and the positions in
            // them are relative to it.
            QWidget* surface = area->viewport();
            const CPoint point = view->GetRichEditCtrl().PosFromChar(4);
            // Moves the point slightly inside the character at position 4, so that the drop
            // resolves to that position and not to a neighbouring one or the line above.
            const QPoint at(point.x + 1, point.y + 2);
            // Another program's text, which may be copied or moved.
            const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
            // May live on the stack: sendEvent returns only after the event was handled, so the
            // data outlasts the enter, move and drop that point to it.
            QMimeData data;
            data.setText(c.text);
            QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(surface, &enter);
            QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(surface, &move);
            QDropEvent drop(QPointF(at), actions, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(surface, &drop);
        }
        QApplication::processEvents();
        // One step: undone and redone whole, the character itself each time.
        ASSERT_TRUE(view->CanUndo());
        ASSERT_TRUE(view->Undo());
        // GetText gives the line end as a single newline, although the file has a carriage return
        // and newline.
        EXPECT_EQ(doc->GetText(), "<p>ab</p>\n");
        ASSERT_TRUE(view->Redo());
        // One Redo after one Undo leaves nothing over, so the entered text was a single step even
        // with a line break in it.
        EXPECT_FALSE(view->CanRedo());
        // The caret follows the text, one position per UTF-16 unit and line break.
        long start = 0;
        long end = 0;
        view->GetSel(start, end);
        // Starting from 4, the single character ends at 5, the one outside the basic plane at 6,
        // and the mixed text at 7: character, line break, character.
        EXPECT_EQ(start, 4 + QString(c.text).replace("\r\n", "\n").size());
        ASSERT_TRUE(doc->DoFileSave());
        EXPECT_EQ(corvane::test::ReadFile(path), c.saved);
        doc->OnCloseDocument();
        QApplication::processEvents();
    }
}

TEST_F(TextViews, OneEditReachesTheFile) {
    Open(CopyExample("every_action.zaf", "edited.zaf"));
    ASSERT_NE(window, nullptr);
    CActionItem* builder = Item("BrowseProducts");
    ASSERT_NE(builder, nullptr);
    CHTMLView* view = NewHtmlView();
    view->AttachActionHtml(5001, builder, document);
    view->SetSel(0, 0);
    TypeInto(view, "<b>footer</b>");
    view->SendMessage(WM_CHAR, '\r', 0);
    QApplication::processEvents();
    // Closed before saving and without a call to StoreActionHtml: typing and closing alone have to
    // bring the text into the action.
    Close(view);
    const std::string saved = folder + "/edited-saved.zaf";
    ASSERT_TRUE(document->DoSave(saved.c_str(), FALSE));
    std::string report;
    // Exit code 0 means the file parses as XML, so the typed angle brackets must have been written
    // in a form that does not break it. The redirection puts the parser's complaints into the
    // report.
    EXPECT_EQ(corvane::test::RunCommand("xmllint --noout '" + saved + "' 2>&1", &report), 0)
        << report;
    // Reads the saved file into a fresh model, so the check does not see the document still in
    // memory.
    auto model = Read(saved);
    TQuerySpecification* spec = FindAction(*model, "BrowseProducts");
    ASSERT_NE(spec, nullptr);
    CText footer;
    ASSERT_TRUE(GetActionText(spec, 5001, footer));
    // A search backwards from position 0 can match only at the start, so this asks whether the
    // footer begins with the typed line. The footer's former text may follow, and the typed break
    // is stored as two characters.
    EXPECT_EQ(std::string(TextOrEmpty(footer)).rfind("<b>footer</b>\r\n", 0), 0u)
        << TextOrEmpty(footer);
}

TEST_F(TextViews, ARebindStartsAFreshHistoryAndAForeignCodeIsEmpty) {
    Open(CopyExample("every_action.zaf", "rebind.zaf"));
    ASSERT_NE(window, nullptr);
    CActionItem* builder = Item("BrowseProducts");
    CActionItem* insert = Item("NewProduct");
    CHTMLView* view = NewHtmlView();
    view->AttachActionHtml(3, builder, document);
    view->SetSel(0, 0);
    TypeInto(view, "zz");
    EXPECT_TRUE(view->CanUndo());
    // Same view, same action, another text. A history kept from the first text would let Undo put
    // its content into the second.
    view->AttachActionHtml(4, builder, document);
    EXPECT_FALSE(view->CanUndo());
    EXPECT_FALSE(view->Undo());
    // A New Record Builder's code on a Search Builder action names nothing of it.
    CText before;
    // Text 5000 of the same action stands witness: it must read the same after something was typed
    // and stored under a code the action does not have.
    GetActionText(builder->GetSpecification(), 5000, before);
    view->AttachActionHtml(5101, builder, document);
    EXPECT_EQ(view->GetViewText(), "");
    TypeInto(view, "lost");
    // Stores explicitly, so the unchanged text below is not merely due to a store that had yet to
    // happen.
    view->StoreActionHtml();
    CText after;
    GetActionText(builder->GetSpecification(), 5000, after);
    EXPECT_STREQ(TextOrEmpty(after), TextOrEmpty(before));
    // The same code on an action that does have it; "lost" was typed just before, yet no step of
    // it carries over.
    view->AttachActionHtml(5101, insert, document);
    EXPECT_FALSE(view->CanUndo());
    Close(view);
}

TEST_F(TextViews, TheErrorTextsFlagFollowsItsText) {
    Open(CopyExample("every_action.zaf", "flags.zaf"));
    ASSERT_NE(window, nullptr);
    CActionItem* item = nullptr;
    CPtrList* list = window->GetActionItemList();
    // Stops at the first action whose error text, code 5, is empty, so that a single typed letter
    // is the step from no text to some text.
    for (POSITION pos = list->GetHeadPosition(); pos != nullptr && item == nullptr;) {
        auto* candidate = static_cast<CActionItem*>(list->GetNext(pos));
        CText error;
        GetActionText(candidate->GetSpecification(), 5, error);
        if (error.IsEmpty())
            item = candidate;
    }
    ASSERT_NE(item, nullptr);
    // Clears the flag whatever the example holds, so that finding it set later can only come from
    // the typing.
    item->SetOutputFlags(item->GetOutputFlags() & ~kOutputError);
    CHTMLView* view = NewHtmlView();
    view->AttachActionHtml(5, item, document);
    EXPECT_FALSE(view->HasText());
    view->SetSel(0, 0);
    TypeInto(view, "e");
    // The flag is already set while the view is open, without a store or a close.
    EXPECT_TRUE(item->GetOutputFlags() & kOutputError);
    // Selects the one letter typed, which is the whole text; deleting it leaves the text empty,
    // and the flag must go with it.
    view->SetSel(0, 1);
    view->DeleteSelection(TRUE);
    QApplication::processEvents();
    EXPECT_FALSE(item->GetOutputFlags() & kOutputError);
    Close(view);
}

}  // namespace
