// The New Record Builder editor on the builder action of a real application file, opened from
// the actions window in its own frame: its layout and tool bar, the document's commands and
// dialogs, Build Actions refused and carried out, and a too-long text that holds the editor.
// Then, on SQLite and PostgreSQL catalogues read through unixODBC, tables dropped onto the list,
// the selection's Required box, a field type, deletion, and the built group saved, checked with
// xmllint and reopened byte for byte.

#include "studio/builders/record_builder_window.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "data/dml_generators.h"
#include "model/action_harness.h"
#include "model/modify_actions.h"
#include "model/new_record_builder_action.h"
#include "model/property_search.h"
#include "platform/afx/dialog.h"
#include "platform/core/resources.h"
#include "platform/win32/encoded_image.h"
#include "platform/win32/modal_service.h"
#include "studio/builders/builder_dialogs.h"
#include "studio/builders/builder_tool_bar.h"
#include "studio/builders/builders_registration.h"
#include "studio/builders/core/builder_test_support.h"
#include "studio/builders/core/new_record_editing.h"
#include "studio/builders/core/page_models.h"
#include "studio/builders/record_builder_document.h"
#include "studio/builders/tool_bar_check.h"
#include "studio/controls/grid_test_support.h"
#include "studio/controls/control_messages.h"
#include "studio/editors/action_palette.h"
#include "studio/editors/action_tree_ctrl.h"
#include "studio/editors/editor_frames.h"
#include "studio/editors/frame_page_view.h"
#include "studio/editors/zcf_action_view.h"
#include "studio/editors/zcf_document.h"
#include "studio/services/shell_dialogs.h"
#include "studio/shell/child_frames.h"
#include "studio/shell/html_frame.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "support/corvane_home.h"
#include "support/test_server_context.h"
#include "support/text_string.h"
#include "support/window_checks.h"

// After the window layer's headers.
#include "data/odbc_test_support_with_windows.h"
#include "builder_odbc_catalogue.h"
#include "posted_form.h"

namespace {

namespace nb = corvane::builders;
using Editor = CRecordBuilderWindow;
constexpr UINT kFieldDialog = 30911;

using corvane::test::Str;
std::string WindowText(const CWnd& wnd) {
    return corvane::test::TextOf(wnd);
}
std::string Text(const CText& text) {
    return text.IsEmpty() ? std::string() : std::string(text.GetString());
}

// The Field Properties dialog as small as it can be: a real dialog the modal script answers.
struct FieldDialogCall {
    int kind;
    std::string column;
};
std::vector<FieldDialogCall>& FieldDialogCalls() {
    static std::vector<FieldDialogCall> calls;
    return calls;
}
void InstallFieldDialog() {
    static const corvane::res::DialogItemTemplate items[] = {
        {"BUTTON", IDOK, "OK", 7, 7, 50, 14, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 0},
        {"BUTTON", IDCANCEL, "Cancel", 7, 25, 50, 14, WS_CHILD | WS_VISIBLE, 0},
    };
    static const corvane::res::DialogTemplate dialog = {
        0, 0, 70, 46, WS_POPUP | WS_CAPTION, 0, "Field Properties", nullptr, 0, items};
    corvane::res::RegisterDialog(kFieldDialog, &dialog);
    corvane::shell::Dialogs().runFieldProperties = [](int kind, LPCSTR column, CObject*,
                                                      CWnd* parent) {
        FieldDialogCalls().push_back({kind, column});
        CDialog dialog(kFieldDialog, parent);
        dialog.DoModal();
        return TRUE;
    };
}

class RecordBuilder : public EditorFramesStudio {
protected:
    void BeforeStart() override { corvane::builders::RegisterBuilders(); }
    void SetUp() override {
        EditorFramesStudio::SetUp();
        if (HasFatalFailure())
            return;
        InstallFieldDialog();
        FieldDialogCalls().clear();
        path = CopyExample("every_action.zaf", "builder.zaf");
    }
    void TearDown() override {
        GetDSInfoClipboard().Clear();
        corvane::shell::Dialogs().runFieldProperties = nullptr;
        EditorFramesStudio::TearDown();
    }
    void OpenFile(const char* name = "NewProduct") {
        Open(path);
        ASSERT_NE(window, nullptr);
        item = Item(name);
        ASSERT_NE(item, nullptr);
        action = dynamic_cast<TInsertGroupSpecification*>(item->GetSpecification());
        ASSERT_NE(action, nullptr);
    }
    std::string FolderPath(const char* name) const { return folder + "/" + name; }
    // The editor as the actions window opens it.
    Editor* OpenBuilder() {
        window->OpenItemEditor(item);
        corvane::win::PumpMessages();
        return dynamic_cast<Editor*>(item->GetFrameEditor());
    }
    static CRecordBuilderDocument& Document(Editor& editor) {
        return *editor.GetBuilderDocument();
    }
    static void Command(Editor& editor, UINT id) {
        editor.GetParentFrame()->SendMessage(WM_COMMAND, id, 0);
        corvane::win::PumpMessages();
    }
    std::vector<std::string> Rows(Editor& editor) {
        std::vector<std::string> rows;
        CNewRecordColsListBox& list = editor.GetColumnList();
        for (int i = 0; i < list.GetCount(); ++i) {
            CString text;
            list.GetText(i, text);
            rows.push_back(Str(text));
        }
        return rows;
    }
    // The action's columns as stored: name, required ("*").
    std::vector<std::string> StoredColumns() {
        std::vector<std::string> names;
        TInsertColumnInfoArray columns;
        action->GetInsertColumns(columns);
        for (uint32_t i = 0; i < columns.GetCount(); ++i) {
            const TInsertColumnRec& record = columns.At(i);
            names.push_back(std::string(record.columnName) + (record.required > 0 ? "*" : ""));
        }
        return names;
    }
    // The data source the action names.
    std::string ActionDataSource() {
        std::unique_ptr<CDSPref> definition(CDSPref::FromSourceSpecification(action));
        return definition != nullptr ? Str(definition->GetName()) : std::string();
    }
    // The names below a builder's entry in the tree, in tree order.
    static std::vector<std::string> GroupNames(CTreeCtrl& tree, HTREEITEM entry) {
        std::vector<std::string> names;
        for (HTREEITEM child = tree.GetChildItem(entry); child != nullptr;
             child = tree.GetNextSiblingItem(child)) {
            names.push_back(Str(tree.GetItemText(child)));
            for (const std::string& name : GroupNames(tree, child))
                names.push_back(name);
        }
        return names;
    }
    std::vector<std::string> GroupNames() { return GroupNames(Tree(), item->GetTreeEntry(1)); }
    // A form column as the list shows it.
    static CNRFormColumnInfo* Column(Editor& editor, int row) {
        return dynamic_cast<CNRFormColumnInfo*>(editor.GetColumnList().GetItemRecord(row));
    }

    std::string path;
    CActionItem* item = nullptr;
    TInsertGroupSpecification* action = nullptr;
};

TEST_F(RecordBuilder, OpensInItsFrameWithToolBarListAndColumnOptions) {
    OpenFile();
    Editor* editor = OpenBuilder();
    ASSERT_NE(editor, nullptr);
    auto* frame = dynamic_cast<CRecordChildWnd*>(editor->GetParentFrame());
    ASSERT_NE(frame, nullptr);
    const int scale = IsLargeDialogFont() ? 5 : 4;
    EXPECT_EQ(frame->GetMinTrackSize(), CPoint(350 * scale / 4, 250 * scale / 4));
    EXPECT_NE(dynamic_cast<CRecordBuilderDocument*>(editor->GetEditorDocument()), nullptr);
    CRecordBuilderToolBar& bar = editor->GetToolBar();
    ASSERT_NE(bar.GetSafeHwnd(), nullptr);
    EXPECT_EQ(WindowText(bar), "Record Builder");
    EXPECT_EQ(WindowText(bar.GetBuildButton()), "Build Actions");
    EXPECT_EQ(bar.GetBuildButton().GetDlgCtrlID(), static_cast<int>(ID_BUILD_ACTIONS));
    corvane::test::ExpectPictureButtonsApart(bar, bar.GetBuildButton());
    // The list takes 35 % of the width inside the margins, the options group the rest.
    CRect list, group;
    editor->GetColumnList().GetWindowRect(&list);
    editor->GetDlgItem(Editor::IDC_OPTIONS_GROUP)->GetWindowRect(&group);
    EXPECT_LT(list.right, group.left);
    EXPECT_GT(list.Height(), 50);
    // No column selected: the options are empty and disabled.
    EXPECT_EQ(editor->GetCurrentColumn(), nullptr);
    EXPECT_FALSE(editor->GetTitleEdit().IsWindowEnabled());
    EXPECT_FALSE(editor->GetRequiredBox().IsWindowEnabled());
    // The new action's defaults reach it only when it is new: this one keeps its empty texts.
    CText header;
    action->GetHeaderOutput(header);
    EXPECT_EQ(Text(header), "");

    const QImage shot = editor->GetParentFrame()->GetWidget()->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_NE(shot.pixel(5, 5), shot.pixel(shot.width() / 2, shot.height() - 20));
    Close(editor);
}

// A builder's tool bar shows the pictures of its resource's bitmap when the program has one,
// else it names each button by its tip.
TEST_F(RecordBuilder, ToolBarButtonsShowPicturesOnlyWhenTheBitmapExists) {
    static const UINT commands[] = {ID_HEADER_HTML, 0, ID_FOOTER_HTML};
    static const corvane::res::ToolBarTemplate bar = {16, 15, commands};
    constexpr UINT kWithPictures = 31901, kWithout = 31902;
    corvane::res::RegisterToolBar(kWithPictures, &bar);
    corvane::res::RegisterToolBar(kWithout, &bar);
    QImage strip(32, 15, QImage::Format_RGB32);
    strip.fill(Qt::darkBlue);
    static const QByteArray png = corvane::res::EncodePng(strip);
    corvane::res::RegisterImage(corvane::res::ImageKind::kBitmap, kWithPictures,
                                corvane::res::BytesOf(png));
    auto tip = [](UINT command) { return CString(command == ID_HEADER_HTML ? "H" : "F"); };
    for (const UINT id : {kWithPictures, kWithout}) {
        CToolBar toolBar;
        ASSERT_TRUE(toolBar.CreateEx(frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP,
                                     CRect(0, 0, 0, 0), id));
        ASSERT_TRUE(nb::LoadBuilderButtons(toolBar, id, tip)) << id;
        const bool pictures = id == kWithPictures;
        for (const int index : {0, 2}) {
            QToolButton* button = toolBar.ButtonWidget(index);
            ASSERT_NE(button, nullptr) << id;
            EXPECT_EQ(!button->icon().isNull(), pictures) << id << " " << index;
            EXPECT_EQ(Str(toolBar.GetButtonText(index)),
                      pictures ? "" : (index == 0 ? "H" : "F"))
                << id << " " << index;
        }
        toolBar.DestroyWindow();
    }
    CToolBar missing;
    ASSERT_TRUE(missing.CreateEx(frame));
    EXPECT_FALSE(nb::LoadBuilderButtons(missing, 31903, tip));
    missing.DestroyWindow();
}

TEST_F(RecordBuilder, ANewActionGetsTheDefaultTextsAndASavedOneLoads) {
    OpenFile();
    item->SetNewItem(TRUE);
    Editor* editor = OpenBuilder();
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(item->IsNewItem());
    CText text;
    action->GetSaveButtonTitle(text);
    EXPECT_EQ(Text(text), "Save");
    action->GetResetButtonTitle(text);
    EXPECT_EQ(Text(text), "Reset Values");
    Close(editor);

    // A saved action's columns, titles and values come back into the form.
    CFormInfo form;
    auto* column = new CNRFormColumnInfo;
    column->SetColumnName("name");
    column->SetTableName("products");
    column->SetFieldTitle("Product name");
    column->SetInputType(nb::kInputPopupMenu);
    column->GetValueList().AddTail(new CFieldValue("Tea", "tea"));
    form.AddColumn(column);
    form.GetButtonTitles().SetSaveTitle("Store");
    ASSERT_TRUE(form.WriteToAction(*action, FALSE, nullptr));
    editor = OpenBuilder();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Rows(*editor), std::vector<std::string>{"products.name"});
    EXPECT_EQ(Str(Document(*editor).GetForm().GetButtonTitles().GetSaveTitle()), "Store");
    CNRFormColumnInfo* loaded = Column(*editor, 0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetValueList().GetCount(), 1);

    // Find and replace over the field titles.
    CActionMatch match;
    ASSERT_TRUE(editor->GetFindStart(match, TRUE));
    EXPECT_EQ(match.GetPropertyId(), Editor::kTitleProperty);
    match.SetLocation(Editor::kTitleProperty, 0);
    match.SetRange(8, 4);
    editor->ShowMatch(match);
    EXPECT_EQ(editor->GetCurrentColumn(), loaded);
    int start = 0, end = 0;
    editor->GetTitleEdit().GetSel(start, end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(8, 12));
    editor->ReplaceMatch(match, 0, "title");
    EXPECT_EQ(Str(loaded->GetFieldTitle()), "Product title");
    Close(editor);
}

// Placed as a user places one: New Record Builder dragged from the palette into the tree, which
// opens its editor.
TEST_F(RecordBuilder, OnePlacedFromThePaletteStartsWithTheDefaultButtonTitles) {
    OpenFile();
    auto* palette = dynamic_cast<CActionsPalette*>(frame->GetToolBarByKind(kToolBarActions));
    ASSERT_NE(palette, nullptr);
    CActionItem* kind = palette->GetTemplateForCommand(32848);
    ASSERT_NE(kind, nullptr);
    CActionItemSet& payload = corvane::editors::PaletteDragSet();
    payload.Clear();
    payload.Add(kind);
    payload.m_dwOpenEditor = 1;
    HTREEITEM below = Tree().FindEntryByName("NewProduct");
    ASSERT_NE(below, nullptr);
    Tree().EnsureVisible(below);
    CRect row;
    Tree().GetItemRect(below, TVXIR_ROW, &row);
    CRect label;
    Tree().GetItemRect(below, TVXIR_LABEL, &label);
    CPoint drop(label.left + 4, row.top + 2);
    Tree().ClientToScreen(&drop);
    payload.m_dwDropPoint = static_cast<DWORD>(static_cast<WORD>(drop.x)) |
                            (static_cast<DWORD>(static_cast<WORD>(drop.y)) << 16);
    Tree().SendMessage(WM_DROPACTIONS, 0, reinterpret_cast<LPARAM>(&payload));
    corvane::win::PumpMessages();
    CActionItem* placed = Item(static_cast<LPCSTR>(kind->GetName()));
    ASSERT_NE(placed, nullptr);
    ASSERT_NE(placed, item);
    auto* editor = dynamic_cast<Editor*>(placed->GetFrameEditor());
    ASSERT_NE(editor, nullptr);

    corvane::modal::ExpectDialog(CButtonTitlesDlg::IDD, [](const corvane::modal::Request& r) {
        auto* dialog = static_cast<CDialog*>(r.object);
        EXPECT_EQ(WindowText(*dialog->GetDlgItem(1284)), "Save");
        EXPECT_EQ(WindowText(*dialog->GetDlgItem(1286)), "Reset Values");
        return IDCANCEL;
    });
    Command(*editor, ID_BUTTON_TITLES);
    editor->SaveAction();
    auto* placedAction = dynamic_cast<TInsertGroupSpecification*>(placed->GetSpecification());
    ASSERT_NE(placedAction, nullptr);
    CText text;
    placedAction->GetSaveButtonTitle(text);
    EXPECT_EQ(Text(text), "Save");
    placedAction->GetResetButtonTitle(text);
    EXPECT_EQ(Text(text), "Reset Values");
    Close(editor);
}

TEST_F(RecordBuilder, DocumentCommandsRunTheirDialogsAndPages) {
    OpenFile();
    item->SetNewItem(TRUE);
    Editor* editor = OpenBuilder();
    ASSERT_NE(editor, nullptr);
    CRecordBuilderDocument& document = Document(*editor);
    CFormButtonTitles& titles = document.GetForm().GetButtonTitles();
    for (UINT id : {ID_BUTTON_TITLES, ID_FOOTER_HTML, ID_PAGE_FORMAT, ID_HEADER_HTML,
                    ID_NEW_RECORD_RESPONSE_HTML})
        EXPECT_EQ(UpdatedState(&document, id), 1) << id;

    // Button Titles: Cancel changes nothing; OK stores the typed captions, an emptied one kept.
    document.SetModifiedFlag(FALSE);
    this->document->SetModifiedFlag(FALSE);
    corvane::modal::ExpectDialog(CButtonTitlesDlg::IDD, [](const corvane::modal::Request& r) {
        auto* dialog = static_cast<CDialog*>(r.object);
        EXPECT_EQ(WindowText(*dialog->GetDlgItem(1301)), "&Save:");
        EXPECT_EQ(WindowText(*dialog->GetDlgItem(1284)), "Save");
        EXPECT_FALSE(dialog->GetDlgItem(1288)->IsWindowVisible());
        dialog->GetDlgItem(1284)->SetWindowText("Keep");
        return IDCANCEL;
    });
    Command(*editor, ID_BUTTON_TITLES);
    EXPECT_EQ(Str(titles.GetSaveTitle()), "Save");
    EXPECT_FALSE(this->document->IsModified());
    corvane::modal::ExpectDialog(CButtonTitlesDlg::IDD, [](const corvane::modal::Request& r) {
        auto* dialog = static_cast<CDialog*>(r.object);
        dialog->GetDlgItem(1284)->SetWindowText("Store");
        dialog->GetDlgItem(1286)->SetWindowText("");
        return IDOK;
    });
    Command(*editor, ID_BUTTON_TITLES);
    EXPECT_EQ(Str(titles.GetSaveTitle()), "Store");
    EXPECT_EQ(Str(titles.GetResetTitle()), "Reset Values");
    EXPECT_TRUE(this->document->IsModified());
    CText text;
    action->GetSaveButtonTitle(text);
    EXPECT_EQ(Text(text), "Store");

    // Page Format: "0" shows as "none", a typed colour is stored as typed.
    corvane::modal::ExpectDialog(CPageFormatDlg::IDD, [](const corvane::modal::Request& r) {
        auto* dialog = static_cast<CDialog*>(r.object);
        EXPECT_EQ(WindowText(*dialog->GetDlgItem(1591)), "none");
        EXPECT_EQ(WindowText(*dialog->GetDlgItem(1592)), "default");
        dialog->GetDlgItem(1593)->SetWindowText("#C0FFEE");
        return IDOK;
    });
    Command(*editor, ID_PAGE_FORMAT);
    EXPECT_EQ(Str(document.GetForm().GetPageFormat().m_strBorderWidth), "none");
    EXPECT_EQ(Str(document.GetForm().GetPageFormat().m_strBackgroundColor), "#C0FFEE");
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    // The stored default goes again, so that later forms start from the built-in format.
    app->WriteProfileString("Record Builder Page Format", nullptr, nullptr);

    // The HTML commands open one frame with the builder's three pages, the asked one in front;
    // the next command brings the same frame forward.
    struct PageCase {
        UINT command;
        int tab;
    };
    const PageCase pages[] = {
        {ID_FOOTER_HTML, 1}, {ID_HEADER_HTML, 0}, {ID_NEW_RECORD_RESPONSE_HTML, 2}};
    CMDIChildHTMLWnd* html = nullptr;
    for (const PageCase& c : pages) {
        Command(*editor, c.command);
        auto* shown = dynamic_cast<CMDIChildHTMLWnd*>(item->GetHtmlFrame());
        ASSERT_NE(shown, nullptr) << c.command;
        if (html == nullptr)
            html = shown;
        EXPECT_EQ(shown, html) << c.command;
        EXPECT_EQ(html->GetTabs().GetCurSel(), c.tab) << c.command;
        EXPECT_EQ(frame->MDIGetActive(), html) << c.command;
    }
    ASSERT_EQ(html->GetPageCount(), 3);
    EXPECT_EQ(Str(html->GetPageTitle(2)), "New Record Response");
    EXPECT_EQ(html->GetActionItem(), item);
    html->DestroyWindow();
    Close(editor);
}

TEST_F(RecordBuilder, BuildActionsIsRefusedReadOnlyAndWithoutColumns) {
    OpenFile();
    Editor* editor = OpenBuilder();
    ASSERT_NE(editor, nullptr);
    const int before = window->GetActionItemList()->GetCount();
    // No column: the document says why and the group stays.
    corvane::modal::ExpectMessageBox("You must specify at least one column", IDOK);
    Command(*editor, ID_BUILD_ACTIONS);
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_EQ(window->GetActionItemList()->GetCount(), before);
    Close(editor);

    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    document->OnCloseDocument();
    OpenFile();
    editor = OpenBuilder();
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->IsEditable());
    CRecordBuilderDocument& builderDocument = Document(*editor);
    for (UINT id : {ID_BUTTON_TITLES, ID_PAGE_FORMAT, ID_HEADER_HTML})
        EXPECT_EQ(UpdatedState(&builderDocument, id), 0) << id;
    corvane::modal::ExpectMessageBox("may not be changed", IDOK);
    Command(*editor, ID_BUILD_ACTIONS);
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    Close(editor);
    ::chmod(path.c_str(), 0644);
}

// A builder in a method of a class file: the group goes below it in that method's tree, its
// actions belong to the method, and the saved class file holds them under the builder.
TEST_F(RecordBuilder, BuildActionsInAClassFileMethod) {
    std::string text = Example("two_classes.zcf");
    const std::string ref = "<ActionRef Ref=\"Cart.Add.Added\" />";
    ASSERT_NE(text.find(ref), std::string::npos);
    text.replace(text.find(ref), ref.size(), ref + "<ActionRef Ref=\"Cart.Add.AddProduct\" />");
    const std::string end = "\t</Actions>";
    ASSERT_NE(text.find(end), std::string::npos);
    text.insert(text.find(end),
                "\t\t<NewRecordBuilderAction UseDevelopmentDataSource=\"TRUE\" DSID=\"\" "
                "DeploymentDSID=\"\" ID=\"Cart.Add.AddProduct\" Sig=\"igrp\">\n"
                "\t\t\t<InsertColumns />\n\t\t\t<SaveButtonTitle />\n\t\t\t<ResetButtonTitle />\n"
                "\t\t\t<PageFormat Border=\"\" BorderColor=\"\" BackgroundColor=\"\" "
                "CellPadding=\"\" CellSpacing=\"\" />\n\t\t</NewRecordBuilderAction>\n");
    const std::string classPath = folder + "/cart.zcf";
    ASSERT_TRUE(corvane::test::WriteFile(classPath, text));
    CZCFDocument* classFile = OpenClassFileInFrame(classPath);
    CZCFActionView* view = classFile->GetActionView();
    ASSERT_NE(view, nullptr);
    view->ShowMethod("Add");
    CPtrList* items = view->GetActionItemList();
    CActionItem* builder = nullptr;
    for (POSITION pos = items->GetHeadPosition(); pos != nullptr;) {
        auto* candidate = static_cast<CActionItem*>(items->GetNext(pos));
        if (candidate->GetName() == "AddProduct")
            builder = candidate;
    }
    ASSERT_NE(builder, nullptr);
    auto* insertGroup = dynamic_cast<TInsertGroupSpecification*>(builder->GetSpecification());
    ASSERT_NE(insertGroup, nullptr);
    CFormInfo form;
    auto* column = new CNRFormColumnInfo;
    column->SetColumnName("name");
    column->SetTableName("products");
    column->SetFieldTitle("Name");
    form.AddColumn(column);
    ASSERT_TRUE(form.WriteToAction(*insertGroup, FALSE, nullptr));

    view->OpenItemEditor(builder);
    corvane::win::PumpMessages();
    auto* editor = dynamic_cast<Editor*>(builder->GetFrameEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->IsClassFileAction());
    Command(*editor, ID_BUILD_ACTIONS);
    CActionTreeCtrl& tree = view->GetTreeCtrl();
    const std::vector<std::string> built = GroupNames(tree, builder->GetTreeEntry(1));
    ASSERT_FALSE(built.empty());
    EXPECT_NE(std::find(built.begin(), built.end(), "Insert"), built.end());
    for (POSITION pos = items->GetHeadPosition(); pos != nullptr;) {
        auto* generated = static_cast<CActionItem*>(items->GetNext(pos));
        EXPECT_EQ(Str(generated->GetMethodName()), "Add") << Str(generated->GetName());
    }
    // Again: the same names.
    Command(*editor, ID_BUILD_ACTIONS);
    EXPECT_EQ(GroupNames(tree, builder->GetTreeEntry(1)), built);
    Close(editor);

    ASSERT_TRUE(classFile->OnSaveDocument(classPath.c_str()));
    const std::string saved = corvane::test::ReadFile(classPath);
    EXPECT_EQ(modeltest::RunXmllint(saved), 0);
    EXPECT_NE(saved.find("<ActionRef Ref=\"Cart.Add.AddProduct\">"), std::string::npos);
    EXPECT_NE(saved.find("ID=\"Cart.Add.Insert\""), std::string::npos);
    classFile->OnCloseDocument();
}

TEST_F(RecordBuilder, ATextLongerThanItsFieldIsRefusedAndHoldsTheEditor) {
    OpenFile();
    Editor* editor = OpenBuilder();
    ASSERT_NE(editor, nullptr);
    // The edits take 127 characters; the text stays whole.
    EXPECT_EQ(editor->GetTitleEdit().GetLimitText(), 127u);
    EXPECT_EQ(editor->GetValueEdit().GetLimitText(), 127u);
    auto* column = new CNRFormColumnInfo;
    column->SetColumnName("name");
    column->SetTableName("products");
    const std::string longTitle(140, 't');
    column->SetFieldTitle(longTitle.c_str());
    Document(*editor).GetForm().AddColumn(column);
    corvane::modal::ExpectMessageBox(longTitle, IDOK);
    EXPECT_FALSE(editor->ValidateInput());
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    // The action keeps what it had.
    EXPECT_TRUE(StoredColumns().empty());
    column->SetFieldTitle("Name");
    EXPECT_TRUE(editor->ValidateInput());
    Close(editor);
}

// ---- On real catalogues ------------------------------------------------------------------

// The builder's studio started inside a test of the catalogue's drivers, with a catalogue of
// "products" as the sample database has it and "customers", on PostgreSQL in schema "shop".
class BuilderStudio : public RecordBuilder {
public:
    void Start() { SetUp(); }
    void Stop() {
        if (app != nullptr)
            TearDown();
    }
    void TestBody() override {}
    using RecordBuilder::action;
    using RecordBuilder::Close;
    using RecordBuilder::FolderPath;
    using RecordBuilder::GroupNames;
    using RecordBuilder::Column;
    using RecordBuilder::Command;
    using RecordBuilder::document;
    using RecordBuilder::Item;
    using RecordBuilder::item;
    using RecordBuilder::OpenBuilder;
    using RecordBuilder::OpenFile;
    using RecordBuilder::path;
    using RecordBuilder::Rows;
    using RecordBuilder::Save;
    using RecordBuilder::StoredColumns;
    using RecordBuilder::ActionDataSource;
    using RecordBuilder::Tree;
    using RecordBuilder::window;
};

class RecordBuilderCatalogue : public corvane::test::ODBCDriverTest {
protected:
    void SetUp() override {
        studio.Start();
        if (HasFatalFailure())
            return;
        PrepareDriver();
        if (IsSkipped())
            return;
        const std::string tables =
            "CREATE TABLE products (id INTEGER PRIMARY KEY, name VARCHAR(60) NOT NULL, "
            "category VARCHAR(30) NOT NULL, price DECIMAL(10,2), sold INTEGER NOT NULL "
            "DEFAULT 1);\n"
            "CREATE TABLE customers (id integer primary key, name varchar(20));\n";
        if (GetParam().postgres) {
            owner = "shop";
            Outside("DROP SCHEMA IF EXISTS shop CASCADE; CREATE SCHEMA shop; SET search_path TO "
                    "shop;\n" +
                    tables);
        } else {
            std::remove(corvane::test::ODBCTestConfig::SqliteDatabase().c_str());
            Outside(tables);
        }
        catalogue.Read(login_, {"products", "customers"}, GetParam().postgres ? "shop" : "");
        source.m_dwKind = MakeTypeCode("odbc");
        source.m_strName = source.m_strHost = GetParam().postgres ? "postgres" : "sqlite";
    }
    void TearDown() override {
        GetDSInfoClipboard().Clear();
        catalogue.Uninstall();
        studio.Stop();
    }

    void Drop(const std::vector<std::string>& names, CWnd& under, CPoint screen) {
        catalogue.Drop(names, under, screen, source);
    }

    BuilderStudio studio;
    corvane::test::OdbcBuilderCatalogue catalogue;
    CDSPref source;
    std::string owner;
};

TEST_P(RecordBuilderCatalogue, DroppedColumnsSelectionsDeletionAndTheBuiltGroup) {
    if (IsSkipped())
        return;
    ASSERT_NO_FATAL_FAILURE(studio.OpenFile());
    Editor* editor = studio.OpenBuilder();
    ASSERT_NE(editor, nullptr);
    CNewRecordColsListBox& list = editor->GetColumnList();
    const CPoint below = corvane::test::BelowRowsPoint(list);

    // A whole table onto the empty list: every column in catalogue order, selected, NOT NULL
    // required, and the data source adopted by the action.
    Drop({"products"}, list, below);
    const std::vector<std::string> rows = {"products.id", "products.name", "products.category",
                                           "products.price", "products.sold"};
    EXPECT_EQ(studio.Rows(*editor), rows);
    EXPECT_EQ(list.GetSelCount(), 5);
    EXPECT_TRUE(BuilderStudio::Column(*editor, 1)->GetRequired());
    EXPECT_TRUE(BuilderStudio::Column(*editor, 1)->GetNotNull());
    EXPECT_EQ(studio.ActionDataSource(), Str(source.GetName()));
    EXPECT_EQ(Str(list.m_strDataSource), Str(source.GetName()));
    // The drop was announced: the action holds the columns.
    std::vector<std::string> stored = studio.StoredColumns();
    ASSERT_EQ(stored.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(stored.begin() + 1, stored.end()),
              (std::vector<std::string>{"name*", "category*", "price", "sold*"}));

    // Again, dropped on the window: nothing added, the duplicates named once.
    corvane::modal::ExpectMessageBox("must be unique", IDOK);
    CRect client;
    editor->GetClientRect(&client);
    Drop({"products"}, *editor,
         corvane::test::ScreenPointOf(*editor, CPoint(client.right - 3, client.bottom - 3)));
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_EQ(studio.Rows(*editor), rows);

    // Another table, and two tables at once: refused with the one-table message, the action's
    // data source as it was.
    for (const std::vector<std::string>& tables :
         {std::vector<std::string>{"customers"}, std::vector<std::string>{"products", "customers"}}) {
        corvane::modal::ExpectMessageBox("only one table at a time", IDOK);
        Drop(tables, list, below);
        EXPECT_TRUE(corvane::modal::VerifyAndClear()) << tables.size();
        EXPECT_EQ(studio.Rows(*editor), rows);
        EXPECT_EQ(studio.ActionDataSource(), Str(source.GetName()));
    }

    // One row: its options. A Ctrl click adds a second: no current column, the Required box
    // speaks for both and goes grey; a click makes it unchecked for both, another checked.
    auto click = [&](int row, Qt::KeyboardModifiers keys) {
        CRect rect;
        list.GetItemRect(row, &rect);
        const CPoint at(rect.left + 30, rect.top + rect.Height() / 4);
        corvane::test::ListMouse(list, QEvent::MouseButtonPress, at, Qt::LeftButton,
                                 Qt::LeftButton, keys);
        corvane::test::ListMouse(list, QEvent::MouseButtonRelease, at, Qt::LeftButton,
                                 Qt::NoButton, keys);
        QTest::qWait(1);
        corvane::win::PumpMessages();
    };
    click(0, Qt::NoModifier);
    EXPECT_EQ(editor->GetCurrentColumn(), BuilderStudio::Column(*editor, 0));
    EXPECT_TRUE(editor->GetTitleEdit().IsWindowEnabled());
    EXPECT_EQ(WindowText(editor->GetTitleEdit()), "Id");
    // As a saved action gives it back: required, and not known to be NOT NULL.
    BuilderStudio::Column(*editor, 0)->SetNotNull(FALSE);
    BuilderStudio::Column(*editor, 0)->SetRequired(TRUE);
    click(3, Qt::ControlModifier);
    EXPECT_EQ(editor->GetCurrentColumn(), nullptr);
    EXPECT_FALSE(editor->GetTitleEdit().IsWindowEnabled());
    CButton& required = editor->GetRequiredBox();
    EXPECT_EQ(required.GetCheck(), BST_INDETERMINATE);
    EXPECT_TRUE(required.IsWindowEnabled());
    for (const bool expected : {false, true}) {
        required.SendMessage(BM_CLICK);
        corvane::win::PumpMessages();
        EXPECT_EQ(required.GetCheck(), expected ? BST_CHECKED : BST_UNCHECKED);
        EXPECT_EQ(BuilderStudio::Column(*editor, 0)->GetRequired() != FALSE, expected);
        EXPECT_EQ(BuilderStudio::Column(*editor, 3)->GetRequired() != FALSE, expected);
    }
    // Shift to the NOT NULL row: the box is checked and disabled.
    click(1, Qt::ShiftModifier);
    EXPECT_GE(list.GetSelCount(), 2);
    EXPECT_FALSE(required.IsWindowEnabled());

    // A field type chosen for one column runs its Field Properties dialog.
    click(3, Qt::NoModifier);
    corvane::modal::ExpectDialog(kFieldDialog, IDOK);
    CComboBox& type = editor->GetFieldTypeList();
    type.SetCurSel(nb::kInputCheckbox);
    editor->SendMessage(WM_COMMAND, MAKEWPARAM(Editor::IDC_TYPE, CBN_SELENDOK),
                        reinterpret_cast<LPARAM>(type.m_hWnd));
    corvane::win::PumpMessages();
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    ASSERT_EQ(FieldDialogCalls().size(), 1u);
    EXPECT_EQ(FieldDialogCalls()[0].kind, 2);
    EXPECT_EQ(FieldDialogCalls()[0].column, "price");
    EXPECT_EQ(BuilderStudio::Column(*editor, 3)->GetInputType(), nb::kInputCheckbox);
    EXPECT_FALSE(required.IsWindowEnabled());
    // Back to a text field, cancelled: the type is taken all the same.
    corvane::modal::ExpectDialog(kFieldDialog, IDCANCEL);
    type.SetCurSel(nb::kInputText);
    editor->SendMessage(WM_COMMAND, MAKEWPARAM(Editor::IDC_TYPE, CBN_SELENDOK),
                        reinterpret_cast<LPARAM>(type.m_hWnd));
    corvane::win::PumpMessages();
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    ASSERT_EQ(FieldDialogCalls().size(), 2u);
    EXPECT_EQ(FieldDialogCalls()[1].kind, 0);
    EXPECT_EQ(BuilderStudio::Column(*editor, 3)->GetInputType(), nb::kInputText);
    EXPECT_TRUE(required.IsWindowEnabled());

    // Build Actions: the group below the builder holds the generated actions; the file saves,
    // passes xmllint, and opened again saves to the same bytes.
    BuilderStudio::Command(*editor, ID_BUILD_ACTIONS);
    HTREEITEM group = studio.item->GetTreeEntry(1);
    ASSERT_NE(studio.Tree().GetChildItem(group), nullptr);
    ASSERT_NE(studio.Item("Insert"), nullptr);
    ASSERT_NE(studio.Item("Form"), nullptr);
    // Built again, the new group takes the old one's names.
    const std::vector<std::string> built = studio.GroupNames();
    BuilderStudio::Command(*editor, ID_BUILD_ACTIONS);
    EXPECT_EQ(studio.GroupNames(), built);
    EXPECT_EQ(studio.Item("IfForm1"), nullptr);

    // The generated form posted as a browser posts it: the Insert, run through the data
    // library with the posted arguments, stores the row the database then holds.
    CText formHtml;
    studio.Item("Form")->GetSpecification()->GetResultsOutput(formHtml);
    const auto posted = corvane::test::PostForm(Text(formHtml), {{"id", "41"},
                                                  {"name", "Tea'pot & co"},
                                                  {"category", "Tea"},
                                                  {"price", "12"},
                                                  {"sold", "1"}});
    EXPECT_EQ(posted, (std::vector<std::pair<std::string, std::string>>{
                          {"_function", "insert"},
                          {"id", "41"},
                          {"name", "Tea'pot & co"},
                          {"category", "Tea"},
                          {"price", "12"},
                          {"sold", "1"}}));
    corvane::test::TestServerContext server;
    corvane::test::TestRequest request(&server);
    for (const auto& [name, value] : posted)
        request.AddArg(CText(name.c_str()), CText(value.c_str()));
    auto* insert = dynamic_cast<TInsertSpecification*>(studio.Item("Insert")->GetSpecification());
    ASSERT_NE(insert, nullptr);
    {
        auto data = corvane::test::MakeSource(login_, &request);
        ASSERT_EQ(data->OpenConnection(0, 0), 0);
        TSQLInsertGenerator generator(&request, insert, data.get());
        generator.Generate();
        EXPECT_EQ(generator.Execute(), 0) << corvane::test::Str(generator.GetStatement());
    }
    EXPECT_EQ(Outside(std::string("select id, name, category, price, sold from ") +
                      (GetParam().postgres ? "shop.products;\n" : "products;\n")),
              GetParam().postgres ? "41|Tea'pot & co|Tea|12.00|1\n" : "41|Tea'pot & co|Tea|12|1\n");

    // Every row deleted with a Yes: the data source is released for the next drop.
    list.SetFocus();
    list.SetSel(-1, TRUE);
    corvane::modal::ExpectMessageBox("Do you want to delete all of the selected rows?", IDYES);
    list.SendMessage(WM_COMMAND, ID_EDIT_CLEAR, 0);
    corvane::win::PumpMessages();
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_TRUE(studio.Rows(*editor).empty());
    EXPECT_TRUE(list.m_strDataSource.IsEmpty());
    EXPECT_TRUE(editor->GetBuilderDocument()->GetDataSource().IsUndefined());
    Drop({"products"}, list, below);
    EXPECT_EQ(studio.Rows(*editor), rows);
    BuilderStudio::Close(editor);

    const std::string saved = studio.Save(studio.path);
    EXPECT_EQ(modeltest::RunXmllint(saved), 0);
    EXPECT_NE(saved.find("<InsertColumns>"), std::string::npos);
    studio.document->OnCloseDocument();
    ASSERT_NO_FATAL_FAILURE(studio.OpenFile());
    EXPECT_NE(studio.Item("Insert"), nullptr);
    EXPECT_EQ(studio.Save(studio.path), saved);
}

// The example's start: one New Record Builder action, nothing built yet.
constexpr const char* kNewRecordSeed =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n"
    "<!DOCTYPE ZAF SYSTEM \"zelta.dtd\" >\n"
    "<ZAF Version=\"0x02000002\" Title=\"New Record\" Author=\"Corvane Studio\" Revision=\"1\">\n"
    "\t<Comments><![CDATA[A form that adds a product to the sample database.]]></Comments>\n"
    "\t<Program>\n"
    "\t\t<ActionRef Ref=\"AddProduct\" />\n"
    "\t</Program>\n"
    "\t<Actions>\n"
    "\t\t<NewRecordBuilderAction UseDevelopmentDataSource=\"TRUE\" DSID=\"\" DeploymentDSID=\"\" "
    "ID=\"AddProduct\" Sig=\"igrp\">\n"
    "\t\t\t<Comments>Adds a product</Comments>\n"
    "\t\t\t<InsertColumns />\n"
    "\t\t\t<SaveButtonTitle />\n"
    "\t\t\t<ResetButtonTitle />\n"
    "\t\t\t<PageFormat Border=\"\" BorderColor=\"\" BackgroundColor=\"\" CellPadding=\"\" "
    "CellSpacing=\"\" />\n"
    "\t\t</NewRecordBuilderAction>\n"
    "\t</Actions>\n"
    "\t<DataSources />\n"
    "\t<Outputs />\n"
    "</ZAF>\n";

// examples/new_record.zaf is what the builder makes of the sample database's products table:
// the seed above, the table dropped, the price given a fixed SQL expression, Build Actions, Save.
TEST_P(RecordBuilderCatalogue, TheExampleIsWhatTheBuilderMakesOfTheSampleTable) {
    if (IsSkipped())
        return;
    // The sample database is SQLite: the PostgreSQL run has nothing to add.
    if (GetParam().postgres)
        return;
    corvane::test::ShippedBuilderSnippets snippets;
    source.m_strName = source.m_strHost = "Corvane Samples";
    studio.path = studio.FolderPath("new_record.zaf");
    ASSERT_TRUE(corvane::test::WriteFile(studio.path, kNewRecordSeed));
    ASSERT_NO_FATAL_FAILURE(studio.OpenFile("AddProduct"));
    studio.item->SetNewItem(TRUE);
    Editor* editor = studio.OpenBuilder();
    ASSERT_NE(editor, nullptr);
    Drop({"products"}, editor->GetColumnList(),
         corvane::test::BelowRowsPoint(editor->GetColumnList()));
    ASSERT_EQ(studio.Rows(*editor).size(), 5u);
    CNRFormColumnInfo* sold = BuilderStudio::Column(*editor, 4);
    sold->SetUserEntersValue(FALSE);
    sold->SetRequired(FALSE);
    sold->SetFixedValue("1");
    BuilderStudio::Command(*editor, ID_BUILD_ACTIONS);
    ASSERT_NE(studio.Item("Insert"), nullptr);
    // The page a browser shows: the library's header and footer around the builder's form,
    // the only one, which posts to the application.
    CText formHtml;
    studio.Item("Form")->GetSpecification()->GetResultsOutput(formHtml);
    const corvane::test::PageShape shape = corvane::test::ShapeOf(Text(formHtml));
    EXPECT_EQ(shape.faults, std::vector<std::string>()) << Text(formHtml);
    EXPECT_EQ(shape.title, "New Record");
    EXPECT_EQ(shape.forms, std::vector<std::string>{
                               "<@cgi><@appfile>?_function=insert&<@UserReferenceArgument>"});
    BuilderStudio::Close(editor);
    const std::string saved = studio.Save(studio.path);
    EXPECT_EQ(modeltest::RunXmllint(saved), 0);
    EXPECT_EQ(saved, corvane::test::ReadFile(corvane::test::RepositoryFolder() +
                                             "/examples/new_record.zaf"))
        << "made: " << studio.path;
    // Opened again, the example saves to the same bytes and its builder shows the columns.
    studio.document->OnCloseDocument();
    ASSERT_NO_FATAL_FAILURE(studio.OpenFile("AddProduct"));
    EXPECT_EQ(studio.Save(studio.path), saved);
    editor = studio.OpenBuilder();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(studio.Rows(*editor).size(), 5u);
    // Built again after the reload, the group takes the names the file gave it: the file
    // saves to the same bytes.
    const std::vector<std::string> names = studio.GroupNames();
    BuilderStudio::Command(*editor, ID_BUILD_ACTIONS);
    EXPECT_EQ(studio.GroupNames(), names);
    BuilderStudio::Close(editor);
    EXPECT_EQ(studio.Save(studio.path), saved);
}

INSTANTIATE_TEST_SUITE_P(Drivers, RecordBuilderCatalogue,
                         ::testing::Values(corvane::test::kSqliteDriver,
                                           corvane::test::kPostgresDriver),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
