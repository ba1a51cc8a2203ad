// The Script editor on the Script action of a real application file: the scope box by file kind
// and the stored scope it shows and writes back, a script typed with tabs and on several lines,
// each change in the action and the tree at once, a scope that takes no more than it validates,
// and edits that save into a well-formed file that reads back equal; opened and closed unchanged
// the editor leaves the file byte for byte.

#include "studio/editors/script_editor.h"

#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "model/action_harness.h"
#include "model/script_action.h"
#include "platform/win32/messages.h"
#include "studio/editors/editor_frames.h"
#include "studio/editors/zcf_class_file.h"
#include "support/text_string.h"

namespace {

using corvane::test::Str;
using ScriptWindow = CScriptActionWindow;

class ScriptEditor : public EditorFramesStudio {
protected:
    void SetUp() override {
        EditorFramesStudio::SetUp();
        path = CopyExample("every_action.zaf", "scripts.zaf");
        original = corvane::test::ReadFile(path);
        Open(path);
        ASSERT_NE(window, nullptr);
        item = Item("PageScript");
        ASSERT_NE(item, nullptr);
        script = dynamic_cast<TScriptSpecification*>(item->GetSpecification());
        ASSERT_NE(script, nullptr);
    }

    std::string Scope() const {
        CText text;
        script->GetScope(text);
        return Str(text);
    }
    std::string Script() const {
        CText text;
        script->GetScript(text);
        return Str(text);
    }
    void SetScope(const char* scope) {
        const CText text(scope);
        script->SetScope(&text);
    }
    static CComboBox& ScopeBox(ScriptWindow& editor) {
        return *static_cast<CComboBox*>(editor.GetDlgItem(ScriptWindow::IDC_SCOPE));
    }
    static CWnd& ScriptEdit(ScriptWindow& editor) {
        return *editor.GetDlgItem(ScriptWindow::IDC_SCRIPT);
    }
    static std::vector<std::string> Entries(ScriptWindow& editor) {
        std::vector<std::string> entries;
        for (int i = 0; i < ScopeBox(editor).GetCount(); ++i) {
            CString text;
            ScopeBox(editor).GetLBText(i, text);
            entries.emplace_back(text);
        }
        return entries;
    }
    static std::string Selected(ScriptWindow& editor) {
        CString text;
        if (ScopeBox(editor).GetCurSel() >= 0)
            ScopeBox(editor).GetLBText(ScopeBox(editor).GetCurSel(), text);
        return std::string(text);
    }
    static void Pick(ScriptWindow& editor, const char* entry) {
        CComboBox& box = ScopeBox(editor);
        const int index = box.FindStringExact(-1, entry);
        ASSERT_GE(index, 0) << entry;
        box.SetCurSel(index);
        editor.SendMessage(WM_COMMAND, MAKEWPARAM(ScriptWindow::IDC_SCOPE, CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(box.GetSafeHwnd()));
    }
    // Keys typed into the script edit at its end.
    static void TypeScript(ScriptWindow& editor, const char* keys) {
        CWnd& edit = ScriptEdit(editor);
        edit.SetFocus();
        edit.SendMessage(EM_SETSEL, 0x7fffffff, 0x7fffffff);
        QTest::keyClicks(edit.GetWidget(), QString::fromLatin1(keys));
        corvane::win::PumpMessages();
    }
    static void TypeScope(ScriptWindow& editor, const std::string& text) {
        CWnd* edit = ScopeBox(editor).GetDlgItem(1001);
        ASSERT_NE(edit, nullptr);
        edit->SetFocus();
        edit->SendMessage(EM_SETSEL, 0, -1);
        QTest::keyClick(edit->GetWidget(), Qt::Key_Delete);
        QTest::keyClicks(edit->GetWidget(), QString::fromLatin1(text.c_str()));
        corvane::win::PumpMessages();
    }
    std::string Details() { return std::string(Tree().GetItemText(item->GetTreeEntry(1), 2)); }

    std::string path;
    std::string original;
    CActionItem* item = nullptr;
    TScriptSpecification* script = nullptr;
};

// The stored scope is shown as its entry, appended when unknown, the default when empty, and
// stays as stored until the user chooses another.
TEST_F(ScriptEditor, ShowsTheStoredScopeAndWritesItBackUnchanged) {
    const std::vector<std::string> known = {"Default", "Immediate",   "Request",
                                            "User",    "Application", "Domain"};
    const struct {
        const char* stored;
        const char* selected;
        bool appended;
    } cases[] = {
        {"request", "Request", false},
        {"Session", "Session", true},
        {"", "Default", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        SetScope(c.stored);
        ScriptWindow* editor = OpenAs<ScriptWindow>(item);
        ASSERT_NE(editor, nullptr);
        std::vector<std::string> entries = known;
        if (c.appended)
            entries.emplace_back(c.stored);
        EXPECT_EQ(Entries(*editor), entries);
        EXPECT_EQ(Selected(*editor), c.selected);
        EXPECT_EQ(::GetFocus(), ScriptEdit(*editor).m_hWnd);
        Close(editor);
        EXPECT_EQ(Scope(), c.stored);
    }
    EXPECT_FALSE(document->IsModified());
}

TEST_F(ScriptEditor, EachChangeReachesTheActionAndTheTreeAtOnce) {
    ScriptWindow* editor = OpenAs<ScriptWindow>(item);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Details(), "Default");
    Pick(*editor, "User");
    EXPECT_EQ(Scope(), "User");
    EXPECT_EQ(Details(), "User");
    TypeScope(*editor, "Session");
    EXPECT_EQ(Scope(), "Session");
    EXPECT_EQ(Details(), "Session");
    TypeScript(*editor, " // done");
    EXPECT_EQ(Script(), "document.write('Page ' + page); // done");
    EXPECT_TRUE(document->IsModified());
    Close(editor);
}

// Tab types a tab into the script, Shift+Tab leaves it; lines typed are stored with lone CRs.
TEST_F(ScriptEditor, TabsAndLinesAreTypedIntoTheScript) {
    const CText empty("");
    script->SetScript(&empty);
    ScriptWindow* editor = OpenAs<ScriptWindow>(item);
    ASSERT_NE(editor, nullptr);
    CWnd& edit = ScriptEdit(*editor);
    TypeScript(*editor, "if (a) {");
    QTest::keyClick(edit.GetWidget(), Qt::Key_Return);
    QTest::keyClick(edit.GetWidget(), Qt::Key_Tab);
    QTest::keyClicks(edit.GetWidget(), "b();");
    QTest::keyClick(edit.GetWidget(), Qt::Key_Return);
    QTest::keyClicks(edit.GetWidget(), "}");
    corvane::win::PumpMessages();
    EXPECT_EQ(Script(), "if (a) {\r\tb();\r}");
    EXPECT_EQ(::GetFocus(), edit.m_hWnd);
    QTest::keyClick(edit.GetWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    corvane::win::PumpMessages();
    EXPECT_NE(::GetFocus(), edit.m_hWnd);
    EXPECT_EQ(Script(), "if (a) {\r\tb();\r}");
    Close(editor);
    EXPECT_EQ(Script(), "if (a) {\r\tb();\r}");
}

// A scope longer than the exchange validates cannot be typed, so the validation never speaks up
// at a keystroke.
TEST_F(ScriptEditor, TheScopeTakesNoMoreThanItValidates) {
    ScriptWindow* editor = OpenAs<ScriptWindow>(item);
    ASSERT_NE(editor, nullptr);
    corvane::modal::ClearRecords();
    TypeScope(*editor, std::string(ScriptWindow::kScopeLimit + 3, 's'));
    EXPECT_EQ(Scope(), std::string(ScriptWindow::kScopeLimit, 's'));
    EXPECT_TRUE(corvane::modal::Records().empty());
    Close(editor);
}

TEST_F(ScriptEditor, AClassFileActionOffersTheMethodAndInstanceScopes) {
    ClassFile classFile;
    CDocument* own = window->m_pDocument;
    // Until the class-file editor exists, the window is lent to a class-file document.
    window->m_pDocument = &classFile;
    ScriptWindow* frameEditor = OpenAs<ScriptWindow>(item);
    ScriptWindow* paneEditor = OpenAs<ScriptWindow>(item, true);
    ASSERT_NE(frameEditor, nullptr);
    ASSERT_NE(paneEditor, nullptr);
    // Each edit reloads the other editor; its box keeps one entry per scope.
    Pick(*frameEditor, "Method");
    Pick(*frameEditor, "Instance");
    for (ScriptWindow* editor : {frameEditor, paneEditor}) {
        EXPECT_EQ(Entries(*editor),
                  (std::vector<std::string>{"Default", "Immediate", "Method", "Instance", "Request",
                                            "User", "Application", "Domain"}));
        EXPECT_EQ(Selected(*editor), "Instance");
    }
    EXPECT_EQ(Scope(), "Instance");
    Close(paneEditor);
    Close(frameEditor);
    window->m_pDocument = own;

    // The pane's editor taken by an application file's Script: no class-file scopes.
    ScriptWindow* editor = OpenAs<ScriptWindow>(item, true);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->CanRebind());
    editor->ReleaseAction();
    SetScope("domain");
    editor->SetAction(item, window->GetActionItemList());
    EXPECT_EQ(Entries(*editor).size(), 6u);
    EXPECT_EQ(Selected(*editor), "Domain");
    Close(editor);
}

TEST_F(ScriptEditor, EditsSaveWellFormedAndReadBackEqual) {
    ScriptWindow* editor = OpenAs<ScriptWindow>(item);
    ASSERT_NE(editor, nullptr);
    TypeScope(*editor, "Page & \"co\"");
    ScriptEdit(*editor).SetWindowText("");
    TypeScript(*editor, "var s = \"<@VAR name>\" && 'x';");
    QTest::keyClick(ScriptEdit(*editor).GetWidget(), Qt::Key_Return);
    TypeScript(*editor, "]]> done");
    Close(editor);
    EXPECT_EQ(Script(), "var s = \"<@VAR name>\" && 'x';\r]]> done");

    const std::string saved = Save(path);
    EXPECT_EQ(modeltest::RunXmllint(saved), 0);
    std::unique_ptr<TZeltaFile> model = Read(path);
    auto* read = dynamic_cast<TScriptSpecification*>(FindAction(*model, "PageScript"));
    ASSERT_NE(read, nullptr);
    CText text;
    read->GetScope(text);
    EXPECT_EQ(Str(text), "Page & \"co\"");
    read->GetScript(text);
    // The file's line feed reads back as the studio's line break.
    EXPECT_EQ(Str(text), "var s = \"<@VAR name>\" && 'x';\r\n]]> done");

    // Shown again from the saved file and closed unchanged, the script stays as it was read.
    document->OnCloseDocument();
    Open(path);
    item = Item("PageScript");
    script = dynamic_cast<TScriptSpecification*>(item->GetSpecification());
    ASSERT_NE(script, nullptr);
    editor = OpenAs<ScriptWindow>(item);
    ASSERT_NE(editor, nullptr);
    CString shown;
    ScriptEdit(*editor).GetWindowText(shown);
    EXPECT_EQ(std::string(shown), "var s = \"<@VAR name>\" && 'x';\r\n]]> done");
    Close(editor);
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(Script(), "var s = \"<@VAR name>\" && 'x';\r\n]]> done");
}

TEST_F(ScriptEditor, EditorsClosedUnchangedLeaveTheFileByteForByte) {
    Close(OpenAs<ScriptWindow>(item));
    Close(OpenAs<ScriptWindow>(item, true));
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(Save(path), original);
}

}  // namespace

namespace {

// Opened as the tree opens it, in a frame that shows after the editor made its controls, the
// script's edit is on the screen (it is made anew as the editor starts, while the frame is
// hidden).
TEST_F(ScriptEditor, TheTreeOpensItWithItsScriptShown) {
    window->OpenItemEditor(item);
    corvane::win::PumpMessages();
    auto* editor = dynamic_cast<ScriptWindow*>(item->GetFrameEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(ScriptEdit(*editor).IsWindowVisible());
    EXPECT_TRUE(editor->GetDlgItem(ScriptWindow::IDC_SCOPE)->IsWindowVisible());
}

}  // namespace
