// The File editor on the File action of a real application file: each operation shows its
// controls and gives the tree entry its image, each change reaches the action and the Details
// column at once, edits save into a well-formed file that reads back equal, a file name longer
// than the typing limit is kept whole, and an editor opened and closed unchanged leaves the file
// byte for byte; a find match is selected in the edit that shows its text, at its place in a read
// range, and its replace reaches the action.

#include "studio/editors/file_action_editor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTest>
#include <memory>
#include <string>
#include <utility>

#include "model/action_harness.h"
#include "model/file_action.h"
#include "model/property_search.h"
#include "platform/win32/messages.h"
#include "studio/controls/grids/filename_grid.h"
#include "studio/editors/editor_frames.h"
#include "support/text_string.h"

namespace {

using corvane::test::Str;
using FileActionWindow = CFileActionWindow;

class FileEditor : public EditorFramesStudio {
protected:
    void SetUp() override {
        EditorFramesStudio::SetUp();
        path = CopyExample("every_action.zaf", "files.zaf");
        original = corvane::test::ReadFile(path);
        Open(path);
        ASSERT_NE(window, nullptr);
        item = Item("WriteLog");
        ASSERT_NE(item, nullptr);
        file = dynamic_cast<TFileQuerySpecification*>(item->GetSpecification());
        ASSERT_NE(file, nullptr);
    }

    static CWnd& Control(FileActionWindow& editor, UINT id) {
        CWnd* control = editor.GetDlgItem(static_cast<int>(id));
        EXPECT_NE(control, nullptr) << id;
        return *control;
    }
    static std::string Shown(FileActionWindow& editor, UINT id) {
        CString text;
        Control(editor, id).GetWindowText(text);
        return std::string(text);
    }
    static void SelectOperation(FileActionWindow& editor, int operation) {
        auto& box = static_cast<CComboBox&>(Control(editor, FileActionWindow::IDC_OPERATION));
        box.SetCurSel(operation);
        editor.SendMessage(WM_COMMAND, MAKEWPARAM(FileActionWindow::IDC_OPERATION, CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(box.GetSafeHwnd()));
        corvane::win::PumpMessages();
    }
    static void Click(FileActionWindow& editor, UINT id) {
        QTest::mouseClick(Control(editor, id).GetWidget(), Qt::LeftButton);
        corvane::win::PumpMessages();
    }
    // Replaces the text of an edit (or a combo box's edit part) by typing.
    static void Type(CWnd& edit, const std::string& text) {
        edit.SetFocus();
        edit.SendMessage(EM_SETSEL, 0, -1);
        QTest::keyClick(edit.GetWidget(), Qt::Key_Delete);
        QTest::keyClicks(edit.GetWidget(), QString::fromLatin1(text.c_str()));
        corvane::win::PumpMessages();
    }
    static void Type(FileActionWindow& editor, UINT id, const std::string& text) {
        CWnd& control = Control(editor, id);
        CWnd* part = control.GetDlgItem(1001);
        Type(part != nullptr ? *part : control, text);
    }
    static bool Visible(FileActionWindow& editor, UINT id) {
        return Control(editor, id).IsWindowVisible();
    }
    static bool Enabled(FileActionWindow& editor, UINT id) {
        return Control(editor, id).IsWindowEnabled();
    }

    std::pair<int, int> Image() {
        int image = -1;
        int selected = -1;
        Tree().GetItemImage(item->GetTreeEntry(1), image, selected);
        return {image, selected};
    }
    std::string Details() { return std::string(Tree().GetItemText(item->GetTreeEntry(1), 2)); }
    std::string Variable() const {
        const CText* first = file->GetArgument(0);
        return first != nullptr ? Str(*first) : std::string();
    }

    std::string path;
    std::string original;
    CActionItem* item = nullptr;
    TFileQuerySpecification* file = nullptr;
};

TEST_F(FileEditor, EachOperationShowsItsControlsAndSetsItsImage) {
    FileActionWindow* editor = OpenAs<FileActionWindow>(item);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(Visible(*editor, FileActionWindow::IDC_FILE_NAME));
    EXPECT_EQ(::GetFocus(), Control(*editor, FileActionWindow::IDC_FILE_NAME).m_hWnd);
    const struct {
        int operation;
        char mode;
        int image;
        const char* details;
        bool fileName, fileBox, read, write;
    } cases[] = {
        {corvane::editors::kFileWrite, 'a', 28, "Append: ", false, true, false, true},
        {corvane::editors::kFileDelete, 'd', 30, "Delete: ", true, false, false, false},
        {corvane::editors::kFileRead, 'r', 26, "Read: ", true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        SelectOperation(*editor, c.operation);
        EXPECT_EQ(file->GetMode(), c.mode);
        EXPECT_EQ(Image(), std::make_pair(c.image, c.image));
        EXPECT_EQ(Details(), c.details);
        EXPECT_EQ(Visible(*editor, FileActionWindow::IDC_FILE_NAME), c.fileName);
        EXPECT_EQ(Visible(*editor, FileActionWindow::IDC_FILE_BOX), c.fileBox);
        for (UINT id : {FileActionWindow::IDC_READ_GROUP, FileActionWindow::IDC_BYTE_RANGE,
                        FileActionWindow::IDC_RANGE_THROUGH, FileActionWindow::IDC_VARIABLE})
            EXPECT_EQ(Visible(*editor, id), c.read) << id;
        for (UINT id : {FileActionWindow::IDC_DATA, FileActionWindow::IDC_ERROR,
                        FileActionWindow::IDC_MAC_CREATOR, FileActionWindow::IDC_NAME_VARIABLE})
            EXPECT_EQ(Visible(*editor, id), c.write) << id;
    }
    // Back to reading with the range left alone: the stored range, not the data written.
    EXPECT_EQ(Str(file->GetData()), "1");
    // The write rules.
    SelectOperation(*editor, corvane::editors::kFileWrite);
    for (const auto& [button, mode] : {std::pair{FileActionWindow::IDC_OVERWRITE, 'w'},
                                       std::pair{FileActionWindow::IDC_ERROR, 'e'},
                                       std::pair{FileActionWindow::IDC_APPEND, 'a'}}) {
        Click(*editor, button);
        EXPECT_EQ(file->GetMode(), mode) << button;
    }
    Close(editor);
}

TEST_F(FileEditor, EachChangeReachesTheActionAndTheDetailsColumn) {
    FileActionWindow* editor = OpenAs<FileActionWindow>(item);
    ASSERT_NE(editor, nullptr);
    // The stored range "1" is none of the editor's forms: a byte range.
    EXPECT_EQ(editor->IsDlgButtonChecked(FileActionWindow::IDC_BYTE_RANGE), BST_CHECKED);
    EXPECT_TRUE(Enabled(*editor, FileActionWindow::IDC_RANGE_FROM));
    EXPECT_FALSE(Enabled(*editor, FileActionWindow::IDC_FIRST_COUNT));
    EXPECT_EQ(Shown(*editor, FileActionWindow::IDC_VARIABLE), "logLines");

    Type(*editor, FileActionWindow::IDC_FILE_NAME, "/var/log/visits.log");
    EXPECT_EQ(Str(file->GetPath()), "/var/log/visits.log");
    EXPECT_EQ(Details(), "Read: /var/log/visits.log");
    // The range left alone stays as stored.
    EXPECT_EQ(Str(file->GetData()), "1");

    Click(*editor, FileActionWindow::IDC_LAST_BYTES);
    EXPECT_TRUE(Enabled(*editor, FileActionWindow::IDC_LAST_COUNT));
    EXPECT_FALSE(Enabled(*editor, FileActionWindow::IDC_RANGE_FROM));
    Type(*editor, FileActionWindow::IDC_LAST_COUNT, "20");
    EXPECT_EQ(Str(file->GetData()), "%$.-20");
    Click(*editor, FileActionWindow::IDC_BYTE_RANGE);
    Type(*editor, FileActionWindow::IDC_RANGE_FROM, "5");
    Type(*editor, FileActionWindow::IDC_RANGE_THROUGH, "eof");
    EXPECT_EQ(Str(file->GetData()), "%5.$");
    Type(*editor, FileActionWindow::IDC_VARIABLE, "firstLines");
    EXPECT_EQ(Variable(), "firstLines");

    // Writing: the name typed for reading is in the box; the temporary file's entry writes its
    // tag; the empty Mac OS fields are written with what they show.
    SelectOperation(*editor, corvane::editors::kFileWrite);
    EXPECT_EQ(Shown(*editor, FileActionWindow::IDC_FILE_BOX), "/var/log/visits.log");
    EXPECT_EQ(Shown(*editor, FileActionWindow::IDC_MAC_TYPE), "TEXT");
    EXPECT_EQ(Shown(*editor, FileActionWindow::IDC_MAC_CREATOR), "R*ch");
    Type(*editor, FileActionWindow::IDC_DATA, "<@VAR line>");
    EXPECT_EQ(Str(file->GetData()), "<@VAR line>");
    EXPECT_EQ(Str(file->GetMacFileType()), "TEXT");
    EXPECT_EQ(Str(file->GetMacFileCreator()), "R*ch");
    auto& box = static_cast<CComboBox&>(Control(*editor, FileActionWindow::IDC_FILE_BOX));
    box.SetCurSel(0);
    editor->SendMessage(WM_COMMAND, MAKEWPARAM(FileActionWindow::IDC_FILE_BOX, CBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(box.GetSafeHwnd()));
    EXPECT_EQ(Str(file->GetPath()), "<@TMPFILENAME>");
    EXPECT_EQ(Details(), "Append: <@TMPFILENAME>");
    // Up and Down in the box's text do not step through its entries.
    Type(*editor, FileActionWindow::IDC_FILE_BOX, "out.txt");
    QTest::keyClick(box.GetDlgItem(1001)->GetWidget(), Qt::Key_Up);
    QTest::keyClick(box.GetDlgItem(1001)->GetWidget(), Qt::Key_Down);
    corvane::win::PumpMessages();
    EXPECT_EQ(Shown(*editor, FileActionWindow::IDC_FILE_BOX), "out.txt");
    EXPECT_EQ(Str(file->GetPath()), "out.txt");
    // The name typed for writing is the one read again.
    SelectOperation(*editor, corvane::editors::kFileRead);
    EXPECT_EQ(Shown(*editor, FileActionWindow::IDC_FILE_NAME), "out.txt");
    EXPECT_EQ(Str(file->GetData()), "%5.$");
    EXPECT_TRUE(document->IsModified());
    Close(editor);

    // Loaded again: the temporary file's tag shows as the box's entry.
    file->SetMode('w');
    file->SetPath(CText("<@TMPFILENAME>"));
    editor = OpenAs<FileActionWindow>(item);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Shown(*editor, FileActionWindow::IDC_FILE_BOX), "Temporary File");
    const HWND boxWindow = Control(*editor, FileActionWindow::IDC_FILE_BOX).m_hWnd;
    EXPECT_TRUE(::GetFocus() == boxWindow || ::IsChild(boxWindow, ::GetFocus()));
    Close(editor);
    EXPECT_EQ(Str(file->GetPath()), "<@TMPFILENAME>");
}

// A stored name longer than the user may type is shown and written back whole.
TEST_F(FileEditor, AStoredNameLongerThanTheTypingLimitIsKeptWhole) {
    const std::string name =
        "/srv/" + std::string(corvane::controls::kFilenameTextLimit + 100, 'n') + ".log";
    file->SetPath(CText(name.c_str()));
    FileActionWindow* editor = OpenAs<FileActionWindow>(item);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Shown(*editor, FileActionWindow::IDC_FILE_NAME), name);
    Type(*editor, FileActionWindow::IDC_VARIABLE, "lines");
    EXPECT_EQ(Str(file->GetPath()), name);
    SelectOperation(*editor, corvane::editors::kFileWrite);
    EXPECT_EQ(Shown(*editor, FileActionWindow::IDC_FILE_BOX), name);
    Type(*editor, FileActionWindow::IDC_DATA, "x");
    Close(editor);
    EXPECT_EQ(Str(file->GetPath()), name);
    Save(path);
    std::unique_ptr<TZeltaFile> model = Read(path);
    auto* read = dynamic_cast<TFileQuerySpecification*>(FindAction(*model, "WriteLog"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Str(read->GetPath()), name);
}

TEST_F(FileEditor, EditsSaveWellFormedAndReadBackEqual) {
    FileActionWindow* editor = OpenAs<FileActionWindow>(item);
    ASSERT_NE(editor, nullptr);
    Type(*editor, FileActionWindow::IDC_FILE_NAME, "logs/a&b <1>.txt");
    Click(*editor, FileActionWindow::IDC_BYTE_RANGE);
    Type(*editor, FileActionWindow::IDC_RANGE_FROM, "<@VAR from>");
    Type(*editor, FileActionWindow::IDC_RANGE_THROUGH, "EOF");
    Type(*editor, FileActionWindow::IDC_VARIABLE, "part");
    Close(editor);

    const std::string saved = Save(path);
    EXPECT_EQ(modeltest::RunXmllint(saved), 0);
    std::unique_ptr<TZeltaFile> model = Read(path);
    auto* read = dynamic_cast<TFileQuerySpecification*>(FindAction(*model, "WriteLog"));
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->IsEqual(file));
    EXPECT_EQ(Str(read->GetData()), "%<@VAR from>.$");

    document->OnCloseDocument();
    Open(path);
    item = Item("WriteLog");
    file = dynamic_cast<TFileQuerySpecification*>(item->GetSpecification());
    ASSERT_NE(file, nullptr);
    editor = OpenAs<FileActionWindow>(item);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Shown(*editor, FileActionWindow::IDC_FILE_NAME), "logs/a&b <1>.txt");
    EXPECT_EQ(editor->IsDlgButtonChecked(FileActionWindow::IDC_BYTE_RANGE), BST_CHECKED);
    EXPECT_EQ(Shown(*editor, FileActionWindow::IDC_RANGE_FROM), "<@VAR from>");
    EXPECT_EQ(Shown(*editor, FileActionWindow::IDC_RANGE_THROUGH), "EOF");
    EXPECT_EQ(Shown(*editor, FileActionWindow::IDC_VARIABLE), "part");
    Close(editor);
    EXPECT_FALSE(document->IsModified());
    EXPECT_TRUE(read->IsEqual(file));
}

TEST_F(FileEditor, EditorsClosedUnchangedLeaveTheFileByteForByte) {
    Close(OpenAs<FileActionWindow>(item));
    Close(OpenAs<FileActionWindow>(item, true));
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(Save(path), original);
}

// With editing not allowed none of the range's fields can be typed into.
TEST_F(FileEditor, NothingIsEditableWhenEditingIsNotAllowed) {
    FileActionWindow* editor = OpenAs<FileActionWindow>(item);
    ASSERT_NE(editor, nullptr);
    // The file may not be written.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    document->UpdateFileStamp();
    editor->RefreshEditable(TRUE);
    ASSERT_FALSE(editor->IsEditable());
    for (UINT id : {FileActionWindow::IDC_FIRST_COUNT, FileActionWindow::IDC_LAST_COUNT,
                    FileActionWindow::IDC_RANGE_FROM, FileActionWindow::IDC_RANGE_THROUGH,
                    FileActionWindow::IDC_FILE_NAME, FileActionWindow::IDC_BYTE_RANGE})
        EXPECT_FALSE(Enabled(*editor, id)) << id;
    Close(editor);
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
}

// A match is selected where the operation shows its text: the name in the file-name edit or, for
// a write, in the box's edit; a read range's parts in their own edits, past the stored "%" and,
// for the through edit, past the dot. Its replace is stored at that place.
TEST_F(FileEditor, AMatchIsSelectedInTheEditShowingItAndItsReplaceIsStored) {
    using File = TFileQuerySpecification;
    using W = FileActionWindow;
    // at: where the match starts in the edit's text.
    const struct {
        char mode;
        const char* data;
        int property;
        int start, length;
        UINT id;
        int at;
        const char* replacement;
        const char* stored;
    } cases[] = {
        {'r', "1", File::kPropertyPath, 9, 6, W::IDC_FILE_NAME, 9, "calls", "/var/log/calls.log"},
        {'w', "x", File::kPropertyPath, 9, 6, W::IDC_FILE_BOX, 9, "calls", "/var/log/calls.log"},
        {'w', "<@VAR line>", File::kPropertyData, 6, 4, W::IDC_DATA, 6, "row", "<@VAR row>"},
        {'r', "%12.3480", File::kPropertyData, 5, 2, W::IDC_RANGE_THROUGH, 1, "90", "%12.3900"},
        {'r', "%12.3480", File::kPropertyData, 2, 1, W::IDC_RANGE_FROM, 1, "5", "%15.3480"},
        {'r', "%0.250", File::kPropertyData, 4, 2, W::IDC_FIRST_COUNT, 1, "00", "%0.200"},
        {'r', "%$.-250", File::kPropertyData, 5, 2, W::IDC_LAST_COUNT, 1, "75", "%$.-275"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        file->SetMode(c.mode);
        file->SetPath(CText("/var/log/visits.log"));
        file->SetData(CText(c.data));
        FileActionWindow* editor = OpenAs<FileActionWindow>(item);
        ASSERT_NE(editor, nullptr);
        CWnd& control = Control(*editor, c.id);
        CWnd* edit = control.GetDlgItem(1001) != nullptr ? control.GetDlgItem(1001) : &control;
        CActionMatch match;
        match.SetLocation(c.property, -1);
        match.SetRange(c.start, c.length);
        editor->ShowMatch(match);
        int start = -1;
        int end = -1;
        edit->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                          reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(std::make_pair(start, end), std::make_pair(c.at, c.at + c.length));
        editor->ReplaceMatch(match, 0, c.replacement);
        corvane::win::PumpMessages();
        CText stored;
        file->GetPropertyText(stored, c.property, -1);
        EXPECT_EQ(Str(stored), c.stored);
        Close(editor);
    }
}

// Opened as the tree opens it, in a frame that shows after the editor made its controls, the
// Read controls are on the screen and the Write ones are not.
TEST_F(FileEditor, TheTreeOpensItWithTheReadControlsShown) {
    window->OpenItemEditor(item);
    corvane::win::PumpMessages();
    auto* editor = dynamic_cast<FileActionWindow*>(item->GetFrameEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(Visible(*editor, FileActionWindow::IDC_FILE_NAME));
    EXPECT_TRUE(Visible(*editor, FileActionWindow::IDC_VARIABLE));
    EXPECT_FALSE(Visible(*editor, FileActionWindow::IDC_FILE_BOX));
    EXPECT_FALSE(Visible(*editor, FileActionWindow::IDC_DATA));
}

}  // namespace
