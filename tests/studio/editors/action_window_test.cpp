// The editor base bound to an action item in a real window setting: an edit typed into the
// editor reaches the item's copy of the action at once, marks the item's tree entry and its
// ancestors and the owning file, puts one mark into the frame title and reloads the item's other
// editor; Save keeps the value still being typed into a grid cell; an item that goes away while
// its editor is open is never written through; the editor document enables the commands of the
// action type.

#include "studio/editors/action_window.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/action_harness.h"
#include "model/search_action.h"
#include "platform/afx/edit_ctrl.h"
#include "platform/afx/frame_wnd.h"
#include "platform/gui_test_env.h"
#include "platform/win32/messages.h"
#include "storage/disk_file.h"
#include "storage/specification_server.h"
#include "storage/zelta_file.h"
#include "studio/controls/control_messages.h"
#include "studio/controls/grid_test_support.h"
#include "studio/controls/grids/grid_list_ctrl.h"
#include "studio/editors/action_item.h"
#include "studio/editors/action_tree_ctrl.h"
#include "studio/editors/action_window_doc.h"
#include "studio/editors/actions_window.h"
#include "studio/editors/editors_fixture.h"
#include "studio/services/action_windows.h"
#include "studio/services/dialog_layout.h"
#include "studio/services/zelta_document.h"
#include "studio/shell/child_frames.h"
#include "studio/workspace/core/ds_pref.h"
#include "studio/workspace/core/query_records.h"
#include "support/corvane_home.h"
#include "support/text_string.h"

namespace {

using corvane::test::Str;

constexpr UINT kCommentsEdit = 1001;
constexpr UINT kMaxRowsGrid = 1002;
constexpr UINT kSaveCommand = 57603;

std::string Comments(const CActionItem& item) {
    CText text;
    item.GetSpecification()->GetComments(text);
    return Str(text);
}

std::string MaxRows(const CActionItem& item) {
    CText text;
    if (auto* search = dynamic_cast<TSearchSpecification*>(item.GetSpecification()))
        search->GetMaxRows(text);
    return Str(text);
}

// One row: the action's maximum number of rows, its value editable in place.
class MaxRowsGrid : public CGridListCtrl {
public:
    BOOL GetRowCells(void* record, CStringArray& cells) override {
        auto* row = dynamic_cast<CCriteriaInfo*>(static_cast<CObject*>(record));
        if (row == nullptr)
            return FALSE;
        cells.Add("Max rows");
        cells.Add(row->GetValue());
        return TRUE;
    }
    BOOL IsCellEditable(int column, int) override { return column == 1; }
    BOOL UsesComboForColumn(int) override { return FALSE; }
    BOOL SetCellText(int row, int column, const CString& text) override {
        CGridListCtrl::SetCellText(row, column, text);
        if (auto* record = dynamic_cast<CCriteriaInfo*>(static_cast<CObject*>(GetRowRecord(row))))
            record->SetValue(text);
        return TRUE;
    }
};

// An editor made as the action kinds' editors are: it loads the action into its controls in
// SetAction, writes them back in SaveAction and reports every change the user makes.
class CommentsEditor : public CActionWindow {
    DECLARE_DYNCREATE(CommentsEditor)
public:
    void OnInitialUpdate() override {
        CActionWindow::OnInitialUpdate();
        if (comments.GetSafeHwnd() != nullptr)
            return;
        comments.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, CRect(8, 8, 300, 32),
                        this, kCommentsEdit);
        corvane::test::OpenGrid(grid, *this, CRect(8, 40, 300, 160), kMaxRowsGrid,
                                {"Setting", "Value"}, 140);
        rows.AddTail(static_cast<CObject*>(&row));
        grid.m_pRowRecords = &rows;
        if (m_pActionItem != nullptr)
            Load();
    }
    void SetAction(CActionItem* pItem, void* pItemList) override {
        CActionWindow::SetAction(pItem, pItemList);
        ++loads;
        if (comments.GetSafeHwnd() != nullptr && pItem != nullptr)
            Load();
    }
    void SaveAction() override {
        CActionItem* item = GetActionItem();
        if (item == nullptr || comments.GetSafeHwnd() == nullptr)
            return;
        CString text;
        comments.GetWindowText(text);
        item->GetSpecification()->SetComments(CText(text.GetString()));
        CText maxRows(row.GetValue().GetString());
        if (auto* search = dynamic_cast<TSearchSpecification*>(item->GetSpecification()))
            search->SetMaxRows(&maxRows);
        ++saves;
        CActionWindow::SaveAction();
    }

    CEdit comments;
    MaxRowsGrid grid;
    CCriteriaInfo row;
    CPtrList rows;
    int loads = 0;
    int saves = 0;

protected:
    void Load() {
        loading = true;
        comments.SetWindowText(Comments(*GetActionItem()).c_str());
        row.SetValue(MaxRows(*GetActionItem()).c_str());
        grid.FillRows();
        loading = false;
        m_bLoaded = TRUE;
    }
    void OnCommentsChanged() {
        if (!loading)
            SetModified();
    }
    DECLARE_MESSAGE_MAP()

    bool loading = false;
};
IMPLEMENT_DYNCREATE(CommentsEditor, CActionWindow)
BEGIN_MESSAGE_MAP(CommentsEditor, CActionWindow)
ON_EN_CHANGE(kCommentsEdit, &CommentsEditor::OnCommentsChanged)
END_MESSAGE_MAP()

// The owning file's actions window as far as an editor reaches it: it shows the tree, hears
// that actions changed, answers whether the file may change, and saves the file.
class OwnerView : public CView, public corvane::shell::CActionTreeWindow {
    DECLARE_DYNCREATE(OwnerView)
public:
    void OnDraw(CDC*) override {}
    void OnInitialUpdate() override {
        CView::OnInitialUpdate();
        tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASLINES, CRect(0, 0, 200, 200), this, 1427);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == 0x17EC) {
            ++actionsChanged;
            return 0;
        }
        if (message == WM_ACTIONEDIT_QUERY)
            return editable ? 1 : 0;
        return CView::WindowProc(message, wParam, lParam);
    }
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pInfo) override {
        if (nID == kSaveCommand && nCode == CN_COMMAND && pExtra == nullptr && pInfo == nullptr) {
            if (onSave)
                onSave();
            ++saves;
            return TRUE;
        }
        return CView::OnCmdMsg(nID, nCode, pExtra, pInfo);
    }
    void RetitleItems() override {}
    void SetRootTitle(LPCSTR) override {}
    void CommitActions() override {}
    void RebuildTree() override {}
    void UpdateSelectedItem() override {}
    CPtrList* GetActionItemList() override { return &items; }

    CActionTreeCtrl tree;
    CPtrList items;
    BOOL editable = TRUE;
    int actionsChanged = 0;
    int saves = 0;
    std::function<void()> onSave;
};
IMPLEMENT_DYNCREATE(OwnerView, CView)

class ActionEditor : public corvane::test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        owner = new CZeltaActionDocument;
        ownerFrame = OpenFrame(owner, RUNTIME_CLASS(OwnerView), "orders.zaf");
        ownerView = dynamic_cast<OwnerView*>(ownerFrame->GetActiveView());
        ASSERT_NE(ownerView, nullptr);
        owner->SetActionsWindow(ownerView);
        owner->SetTitle("orders.zaf");

        // The file, a group and the search inside it, each entry holding its item.
        CActionTreeCtrl& tree = ownerView->tree;
        HTREEITEM file = tree.InsertItem("orders.zaf");
        group = Item(17, "Group1", file);
        search = Item(1, "Search1", group->GetTreeEntry(1));
        search->SetSpecification(new TSearchSpecification);
        search->GetSpecification()->SetComments(CText("first"));
    }
    void TearDown() override {
        // The items go first, while the tree they point at exists.
        if (ownerView != nullptr)
            ownerView->items.RemoveAll();
        while (!items.empty()) {
            delete items.back();
            items.pop_back();
        }
        for (CFrameWnd* frame : {paneFrame, editorFrame, ownerFrame}) {
            if (frame != nullptr && ::IsWindow(frame->m_hWnd))
                frame->DestroyWindow();
        }
        GuiTest::TearDown();
    }

    CActionItem* Item(int type, const char* name, HTREEITEM parent) {
        auto* item = new CActionItem(type, name);
        HTREEITEM entry = ownerView->tree.InsertItem(name, parent);
        ownerView->tree.SetItemData(entry, reinterpret_cast<DWORD_PTR>(item));
        item->SetTree(1, &ownerView->tree);
        item->SetTreeEntry(1, entry);
        ownerView->items.AddTail(item);
        items.push_back(item);
        return item;
    }

    CFrameWnd* OpenFrame(CDocument* document, CRuntimeClass* viewClass, const char* title) {
        CCreateContext context;
        context.m_pCurrentDoc = document;
        context.m_pNewViewClass = viewClass;
        auto* frame = new CFrameWnd;
        EXPECT_TRUE(frame->Create(nullptr, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  CRect(0, 0, 400, 300), nullptr, nullptr, 0, &context));
        frame->InitialUpdateFrame(document, TRUE);
        return frame;
    }

    // An editor in a frame of its own with its editor document, bound to the search as its
    // frame editor (or as the editor beside the markup pane's tree).
    CommentsEditor* OpenEditor(bool pane) {
        auto* document = new CActionWindowDoc;
        CFrameWnd* frame = OpenFrame(document, RUNTIME_CLASS(CommentsEditor), "editor");
        (pane ? paneFrame : editorFrame) = frame;
        auto* editor = dynamic_cast<CommentsEditor*>(frame->GetActiveView());
        EXPECT_NE(editor, nullptr);
        if (editor == nullptr)
            return nullptr;
        document->SetItem(search, &ownerView->items);
        editor->SetOwnerDocument(owner);
        editor->SetTreeCtrl(&ownerView->tree);
        if (pane)
            search->SetPaneEditor(editor);
        else
            search->SetFrameEditor(editor);
        editor->SetAction(search, &ownerView->items);
        editor->UpdateCommandFlags(search->GetType());
        editor->UpdateFrameTitle();
        return editor;
    }

    void Type(CWnd& control, const char* text) {
        control.SetFocus();
        QTest::keyClicks(control.GetWidget(), text);
        corvane::win::PumpMessages();
    }

    CZeltaActionDocument* owner = nullptr;
    CFrameWnd* ownerFrame = nullptr;
    CFrameWnd* editorFrame = nullptr;
    CFrameWnd* paneFrame = nullptr;
    OwnerView* ownerView = nullptr;
    CActionItem* group = nullptr;
    CActionItem* search = nullptr;
    std::vector<CActionItem*> items;
};

TEST_F(ActionEditor, EachEditReachesTheActionTheTreeTheTitleAndTheOtherEditor) {
    CommentsEditor* editor = OpenEditor(false);
    CommentsEditor* pane = OpenEditor(true);
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(pane, nullptr);
    CDocument* document = editor->GetDocument();
    EXPECT_EQ(std::string(document->GetTitle()), "orders.zaf : Search1");
    EXPECT_FALSE(search->IsChanged());
    const int paneLoads = pane->loads;

    editor->comments.SetSel(0, -1);
    Type(editor->comments, "new");

    EXPECT_EQ(Comments(*search), "new");
    EXPECT_TRUE(search->IsChanged());
    EXPECT_TRUE(group->IsChanged());
    EXPECT_GT(ownerView->actionsChanged, 0);
    EXPECT_EQ(std::string(document->GetTitle()), "orders.zaf * : Search1");
    // The other editor of the action shows what was typed.
    EXPECT_GT(pane->loads, paneLoads);
    CString shown;
    pane->comments.GetWindowText(shown);
    EXPECT_EQ(std::string(shown), "new");

    // The pane's edits reach the frame editor the same way.
    pane->comments.SetSel(3, 3);
    Type(pane->comments, "!");
    EXPECT_EQ(Comments(*search), "new!");
    editor->comments.GetWindowText(shown);
    EXPECT_EQ(std::string(shown), "new!");
    EXPECT_EQ(std::string(document->GetTitle()), "orders.zaf * : Search1");
}

TEST_F(ActionEditor, AnEditorNotYetLoadedWritesNothingBack) {
    CommentsEditor* editor = OpenEditor(false);
    ASSERT_NE(editor, nullptr);
    editor->CActionWindow::SetAction(search, &ownerView->items);  // loaded flag cleared
    editor->comments.SetWindowText("typed before loading");
    EXPECT_EQ(Comments(*search), "first");
    EXPECT_EQ(editor->saves, 0);
}

TEST_F(ActionEditor, SaveKeepsTheValueBeingTypedIntoAGridCell) {
    CommentsEditor* editor = OpenEditor(false);
    ASSERT_NE(editor, nullptr);
    std::string savedMaxRows = "not saved";
    ownerView->onSave = [&] { savedMaxRows = MaxRows(*search); };

    ASSERT_TRUE(editor->grid.BeginEdit(0, 1));
    editor->grid.m_editor.SetFocus();
    editor->grid.m_editor.SetWindowText("");
    QTest::keyClicks(editor->grid.m_editor.GetWidget(), "25");
    corvane::win::PumpMessages();
    ASSERT_TRUE(editor->grid.IsEditing());

    editorFrame->SendMessage(WM_COMMAND, kSaveCommand, 0);

    EXPECT_EQ(ownerView->saves, 1);
    EXPECT_EQ(savedMaxRows, "25");
    EXPECT_FALSE(editor->grid.IsEditing());
}

TEST_F(ActionEditor, AnItemGoingAwayLeavesItsEditorUnbound) {
    CommentsEditor* editor = OpenEditor(false);
    ASSERT_NE(editor, nullptr);
    ownerView->items.RemoveAt(ownerView->items.Find(search));
    std::erase(items, search);
    delete search;
    search = nullptr;

    EXPECT_EQ(editor->GetActionItem(), nullptr);
    // Edits and the closing write-back have nowhere to go and touch nothing.
    Type(editor->comments, "late");
    const int saves = editor->saves;
    editorFrame->DestroyWindow();
    editorFrame = nullptr;
    EXPECT_EQ(saves, 0);
}

TEST_F(ActionEditor, ClosingTheEditorWritesBackAndLetsGoOfTheItem) {
    CommentsEditor* editor = OpenEditor(false);
    ASSERT_NE(editor, nullptr);
    editor->comments.SetWindowText("last words");
    editorFrame->DestroyWindow();
    editorFrame = nullptr;
    EXPECT_EQ(search->GetFrameEditor(), nullptr);
    EXPECT_EQ(Comments(*search), "last words");
}

TEST_F(ActionEditor, ARefusedEditLeavesTheEditorReadOnlyAndTheActionAsItWas) {
    CommentsEditor* editor = OpenEditor(false);
    ASSERT_NE(editor, nullptr);
    // The owning file may not be written: the editor is told so and goes read-only.
    const std::string path = corvane::test::MakeTempDir("editor") + "/orders.zaf";
    ASSERT_TRUE(corvane::test::WriteFile(path, "<application/>"));
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    owner->SetPathName(path.c_str(), FALSE);
    owner->UpdateFileStamp();
    editor->RefreshEditable(TRUE);
    EXPECT_FALSE(editor->IsEditable());
    corvane::modal::ExpectMessageBox("has read-only attributes and cannot be modified", IDOK);
    editor->RefreshEditable(FALSE);
    EXPECT_FALSE(editor->IsEditable());

    // The tree's owner refuses the change: the data source stays as it was.
    ownerView->editable = FALSE;
    CDSPref definition;
    definition.m_dwKind = MakeKind("odbc");
    definition.m_strName = "shop";
    definition.m_strHost = "shop";
    EXPECT_FALSE(search->SetDataSource(&definition));
    EXPECT_TRUE(search->IsDataSourceUnset());
    search->ApplyDataSource(&definition);
    EXPECT_TRUE(search->IsDataSourceUnset());
    EXPECT_FALSE(search->PromptForDataSource(FALSE));

    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    owner->UpdateFileStamp();
    editor->RefreshEditable(TRUE);
    EXPECT_TRUE(editor->IsEditable());
}

TEST_F(ActionEditor, TheEditorDocumentOffersTheCommandsOfTheActionType) {
    CommentsEditor* editor = OpenEditor(false);
    ASSERT_NE(editor, nullptr);
    auto* document = dynamic_cast<CActionWindowDoc*>(editor->GetDocument());
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetCommandFlags(), LookupActionCommandFlags(1));
    // A Search editor replaced by an Assign editor: the Search's commands go.
    editor->UpdateCommandFlags(16);
    EXPECT_FALSE(document->GetCommandFlags().resultsHtml);
    EXPECT_FALSE(document->GetCommandFlags().noResultsHtml);
    EXPECT_FALSE(document->GetCommandFlags().push);
    EXPECT_TRUE(document->GetCommandFlags().errorHtml);
    EXPECT_TRUE(document->IsActionWindowDocument());

    // Debug File from the editor frame toggles the owning file's flag.
    const BOOL before = owner->IsDebugFile();
    document->OnCmdMsg(ID_ACTION_DEBUG_FILE, CN_COMMAND, nullptr, nullptr);
    EXPECT_NE(owner->IsDebugFile(), before);
}

// An editor bound to an action of a real application file in the studio: its edit is saved by
// Save from the editor into a file that is well-formed and reads back with the edit.
class EditorInStudio : public EditorsStudio {
protected:
    // A comments editor in a frame of its own, on a new editor document; null when it failed.
    CommentsEditor* OpenEditorFrame(CActionWindowDoc*& editorDocument, CFrameWnd*& editorFrame) {
        CCreateContext context;
        editorDocument = new CActionWindowDoc;
        context.m_pCurrentDoc = editorDocument;
        context.m_pNewViewClass = RUNTIME_CLASS(CommentsEditor);
        editorFrame = new CFrameWnd;
        if (!editorFrame->Create(nullptr, "editor", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                 CRect(0, 0, 400, 300), nullptr, nullptr, 0, &context))
            return nullptr;
        editorFrame->InitialUpdateFrame(editorDocument, TRUE);
        return dynamic_cast<CommentsEditor*>(editorFrame->GetActiveView());
    }
};

TEST_F(EditorInStudio, AnEditSavedFromTheEditorReadsBackFromTheFile) {
    const std::string path = CopyExample("every_action.zaf", "edited.zaf");
    Open(path);
    ASSERT_NE(window, nullptr);
    CActionItem* item = Item("WriteLog");
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->GetSpecification(), nullptr);

    CActionWindowDoc* editorDocument = nullptr;
    CFrameWnd* editorFrame = nullptr;
    CommentsEditor* editor = OpenEditorFrame(editorDocument, editorFrame);
    ASSERT_NE(editor, nullptr);
    editorDocument->SetItem(item, window->GetActionItemList());
    editor->SetOwnerDocument(document);
    editor->SetTreeCtrl(&Tree());
    item->SetFrameEditor(editor);
    editor->SetAction(item, window->GetActionItemList());
    editor->UpdateFrameTitle();

    editor->comments.SetFocus();
    editor->comments.SetSel(0, -1);
    QTest::keyClicks(editor->comments.GetWidget(), "Written from the editor & <kept>");
    corvane::win::PumpMessages();
    EXPECT_TRUE(document->IsModified());
    EXPECT_TRUE(item->IsChanged());
    EXPECT_NE(std::string(editorDocument->GetTitle()).find(" * : WriteLog"), std::string::npos)
        << editorDocument->GetTitle();

    editorFrame->SendMessage(WM_COMMAND, kSaveCommand, 0);
    EXPECT_FALSE(document->IsModified());

    const std::string saved = corvane::test::ReadFile(path);
    EXPECT_EQ(modeltest::RunXmllint(saved), 0);
    std::unique_ptr<TZeltaFile> model = Read(path);
    std::string comments = "not found";
    if (TQuerySpecification* action = FindAction(*model, "WriteLog")) {
        CText text;
        action->GetComments(text);
        comments = Str(text);
    }
    EXPECT_EQ(comments, "Written from the editor & <kept>");
    editorFrame->DestroyWindow();
}

// The builders name the actions they generate through the editor document and ask it whether
// the file may take them.
TEST_F(EditorInStudio, TheEditorDocumentNamesAndAdmitsBuiltActions) {
    Open(CopyExample("every_action.zaf", "builder.zaf"));
    ASSERT_NE(window, nullptr);
    CActionWindowDoc* editorDocument = nullptr;
    CFrameWnd* editorFrame = nullptr;
    CommentsEditor* editor = OpenEditorFrame(editorDocument, editorFrame);
    ASSERT_NE(editor, nullptr);
    editorDocument->SetItem(Item("BrowseProducts"), window->GetActionItemList());
    editor->SetOwnerDocument(document);

    IBuilderActionHost& host = *editorDocument;
    struct Case {
        const char* proposed;
        const char* named;
    };
    const Case cases[] = {
        {"Insert Product", "Insert_Product"},
        {"findproducts", "findproducts1"},
        {"WriteLog", "WriteLog1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(host.MakeUniqueActionName(c.proposed)), c.named) << c.proposed;
    TSearchSpecification action;
    EXPECT_TRUE(host.MayCreateAction(action));
    editorFrame->DestroyWindow();
}

// An editor in the studio's own editor frame: it sizes the frame for its form, scaled for large
// dialog fonts, places its controls and offers its Action menu on a right click.
TEST_F(EditorInStudio, TheEditorSizesItsFramePlacesControlsAndOffersItsMenu) {
    CCreateContext context;
    auto* editorDocument = new CActionWindowDoc;
    context.m_pCurrentDoc = editorDocument;
    context.m_pNewViewClass = RUNTIME_CLASS(CommentsEditor);
    auto* child = new CMDIChildActionWnd;
    ASSERT_TRUE(child->Create(nullptr, "editor", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                              CRect(10, 10, 300, 200), frame, &context));
    child->InitialUpdateFrame(editorDocument, TRUE);
    auto* editor = dynamic_cast<CommentsEditor*>(child->GetActiveView());
    ASSERT_NE(editor, nullptr);
    const bool large = IsLargeDialogFont() != FALSE;

    editor->SizeParentFrame(CPoint(200, 100), CPoint(-1, 600), CPoint(420, 380));
    EXPECT_EQ(child->m_nMinTrackWidth, large ? 250 : 200);
    EXPECT_EQ(child->m_nMinTrackHeight, large ? 125 : 100);
    EXPECT_EQ(child->m_nMaxTrackWidth, 0);  // -1 kept the frame's own
    EXPECT_EQ(child->m_nMaxTrackHeight, large ? 750 : 600);
    // The frame fills its tab; out of it, it has the size it chose.
    EXPECT_TRUE(child->IsZoomed());
    child->MDIRestore();
    corvane::win::PumpMessages();
    QApplication::processEvents();
    CRect rect;
    child->GetWindowRect(&rect);
    EXPECT_EQ(rect.Width(), large ? 525 : 420);
    EXPECT_EQ(rect.Height(), large ? 475 : 380);

    // A frame that opened where the action's editor was last keeps its size.
    child->m_bUseDefaultSize = FALSE;
    editor->SizeParentFrame(CPoint(-1, -1), CPoint(-1, -1), CPoint(100, 100));
    CRect kept;
    child->GetWindowRect(&kept);
    EXPECT_EQ(kept.Size(), rect.Size());

    struct Case {
        UINT id;
        CPoint at;
        int width, height;
        BOOL placed;
        CRect expected;
    };
    CRect edit;
    editor->comments.GetWindowRect(&edit);
    const Case cases[] = {
        {kCommentsEdit, CPoint(9, 9), 0, 0, TRUE, CRect(9, 9, 9 + edit.Width(), 9 + edit.Height())},
        {kCommentsEdit, CPoint(11, 6), 150, 0, TRUE, CRect(11, 6, 161, 6 + edit.Height())},
        {kCommentsEdit, CPoint(11, 6), -5, 0, FALSE, CRect()},
        {4711, CPoint(0, 0), 10, 10, FALSE, CRect()},
    };
    for (const Case& c : cases) {
        CRect placed;
        EXPECT_EQ(editor->PlaceControl(c.id, placed, c.at, c.width, c.height), c.placed) << c.id;
        if (c.placed) {
            EXPECT_EQ(placed, c.expected) << c.width;
        }
    }

    corvane::modal::ExpectPopupMenu(0);
    editor->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(20, 20));
    bool shown = false;
    for (const corvane::modal::Record& record : corvane::modal::Records())
        shown = shown || record.kind == corvane::modal::Kind::kPopupMenu;
    EXPECT_TRUE(shown);
    child->DestroyWindow();
}

}  // namespace
