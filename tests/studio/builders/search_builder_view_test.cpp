// The Search Builder editor on the builder action of a real application file, opened from the
// actions window in its own frame: frame, tool bar, tabs and pages, a new action's defaults,
// the join dialogs. Then, on SQLite and PostgreSQL catalogues read through unixODBC: columns
// dropped onto each page, a second table with its join prompt, a second data source refused,
// a keyless table refused by Build Actions, Delete with Control, Build Actions twice, and the
// built file saved, checked with xmllint and reopened byte for byte.

#include "search_builder_studio.h"
#include "studio/builders/tool_bar_check.h"
#include "studio/services/html_pages.h"
#include "studio/services/shell_dialogs.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <map>
#include <set>

namespace {

using namespace search_builder_test;


TEST_F(SearchBuilder, OpensInItsFrameWithToolBarTabsAndPages) {
    OpenFile();
    View* view = OpenBuilder();
    ASSERT_NE(view, nullptr);
    auto* frame = dynamic_cast<CMDIChildSearchBuilderWnd*>(view->GetParentFrame());
    ASSERT_NE(frame, nullptr);
    const bool large = IsLargeDialogFont() != FALSE;
    EXPECT_EQ(frame->GetMinTrackSize(), large ? CPoint(525, 512) : CPoint(420, 410));
    // A frame without a remembered place opens at 475 x 410; this one may have one.
    CREATESTRUCT create = {};
    frame->SetDefaultSize(create);
    EXPECT_EQ(CSize(create.cx, create.cy), large ? CSize(593, 512) : CSize(475, 410));
    CRect rect;
    frame->GetWindowRect(&rect);
    EXPECT_GE(rect.Width(), large ? 525 : 420);
    EXPECT_GE(rect.Height(), large ? 512 : 410);
    EXPECT_NE(view->GetBuilderDocument(), nullptr);

    CSearchBuilderToolBar& bar = view->GetToolBar();
    ASSERT_NE(bar.GetSafeHwnd(), nullptr);
    EXPECT_EQ(WindowText(bar.GetBuildButton()), "Build Actions");
    EXPECT_EQ(bar.GetBuildButton().GetDlgCtrlID(), static_cast<int>(kBuildActions));
    corvane::test::ExpectPictureButtonsApart(bar, bar.GetBuildButton());
    CString tip;
    EXPECT_TRUE(CSearchBuilderToolBar::GetTip(605, tip));
    EXPECT_EQ(Str(tip), "Delete Response HTML");
    EXPECT_FALSE(CSearchBuilderToolBar::GetTip(33135, tip));

    ASSERT_EQ(view->GetTabs().GetTabCount(), 3);
    const char* labels[] = {" Search", " Record List", " Record Detail"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Str(view->GetTabs().GetTabLabel(i)), labels[i]);
        SEC3DTabWnd& inner = view->GetTab(i)->GetInnerTabs();
        ASSERT_EQ(inner.GetTabCount(), 2);
        EXPECT_EQ(Str(inner.GetTabLabel(0)), "General");
        EXPECT_EQ(Str(inner.GetTabLabel(1)), "Joins");
    }
    // The saved maximum of the list comes back; nothing else is in the example's builder.
    EXPECT_EQ(view->GetBuilderDocument()->GetRecordsInfo().m_nMaxRows, 20);
    EXPECT_FALSE(view->GetBuilderDocument()->GetRecordsInfo().m_bPaging);
    ShowTab(*view, 1);
    CWnd* limit = Page(*view, 1).GetDlgItem(TRecordsPropPage::IDC_LIMIT);
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(WindowText(*limit), "20");
    // A read-only page state needs no column: the options wait for one.
    EXPECT_FALSE(Page(*view, 1).GetDlgItem(TRecordsPropPage::IDC_TITLE)->IsWindowEnabled());

    // The grab shows the tool bar with its button and the tab strip with its labels: each
    // one's place in the frame holds drawing, not one flat colour.
    QWidget* shown = frame->GetWidget();
    const QImage shot = shown->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_NE(shot.pixel(5, 5), shot.pixel(shot.width() / 2, shot.height() - 20));
    auto colours = [&shot, shown](const CWnd& part) {
        QWidget* widget = part.GetWidget();
        if (widget == nullptr || !widget->isVisibleTo(shown))
            return size_t{0};
        const QRect place(widget->mapTo(shown, QPoint(0, 0)), widget->size());
        std::set<QRgb> seen;
        for (int y = std::max(place.top(), 0); y <= std::min(place.bottom(), shot.height() - 1);
             ++y)
            for (int x = std::max(place.left(), 0);
                 x <= std::min(place.right(), shot.width() - 1); ++x)
                seen.insert(shot.pixel(x, y));
        return seen.size();
    };
    EXPECT_GE(colours(bar), 3u);
    EXPECT_GE(colours(bar.GetBuildButton()), 3u);
    EXPECT_GE(colours(view->GetTabs()), 3u);
    // The Record List page's Order By list lies below its display list, inside the page.
    {
        TSizablePropPage& records = Page(*view, 1);
        auto place = [&records](UINT id) {
            CRect rect;
            records.GetDlgItem(id)->GetWindowRect(&rect);
            records.ScreenToClient(&rect);
            return rect;
        };
        CRect client;
        records.GetClientRect(&client);
        const CRect list = place(TRecordsPropPage::IDC_LIST);
        const CRect label = place(TRecordsPropPage::IDC_ORDER_LABEL);
        const CRect order = place(TRecordsPropPage::IDC_ORDER);
        EXPECT_GE(label.top, list.bottom);
        EXPECT_GE(order.top, label.bottom);
        EXPECT_LE(order.bottom, client.bottom);
        EXPECT_EQ(order.Width(), list.Width());
    }
    // Only the pages in front are shown: no page of another tab draws through them.
    for (int tab = 0; tab < 3; ++tab) {
        CSearchBuilderTabWnd& outer = *view->GetTab(tab);
        EXPECT_EQ(outer.GetWidget()->isVisibleTo(shown), tab == 1) << tab;
        EXPECT_TRUE(outer.GetOwnPage()->GetWidget()->isVisibleTo(outer.GetWidget())) << tab;
        EXPECT_FALSE(outer.GetJoinsPage()->GetWidget()->isVisibleTo(outer.GetWidget())) << tab;
    }
    Close(view);
}

// Each page's controls by the group box that frames them (0: none), in the page's order.
struct PageLayout {
    int tab;
    std::vector<std::pair<UINT, std::vector<UINT>>> groups;
};

const PageLayout kPageLayouts[] = {
    {0, {{0, {1004, 1017}}, {1002, {1013, 1015, 1021, 1020, 1046, 1047, 1028, 1022, 1026, 1048}}}},
    {1,
     {{0, {1035, 1019, 1050, 1041}},
      {1036, {1013, 1015, 1628, 1629, 1630, 1631, 1632, 1633, 1634, 1635, 1032}},
      {1038, {1053, 1033, 1054, 1057}}}},
    {2,
     {{0, {1035, 1019}},
      {1040,
       {1013, 1015, 1031, 1716, 1051, 1049, 1628, 1629, 1630, 1631, 1632, 1633, 1634, 1635, 1032}},
      {1044, {1042, 1043}}}},
};

// The pages laid out at the frame's smallest size, at the size it opens with and at a large
// one: no two controls overlap (a group box only holds its own), each lies inside its group
// box and the page, and the view needs no scroll bar.
TEST_F(SearchBuilder, ThePagesLayOutInsideTheirGroupsAtEverySize) {
    OpenFile();
    View* view = OpenBuilder();
    ASSERT_NE(view, nullptr);
    CFrameWnd* frame = view->GetParentFrame();
    const bool large = IsLargeDialogFont() != FALSE;
    const CSize sizes[] = {large ? CSize(525, 512) : CSize(420, 410),
                           large ? CSize(593, 512) : CSize(475, 410), CSize(980, 720)};
    for (const CSize size : sizes) {
        frame->MoveWindow(0, 0, size.cx, size.cy);
        corvane::win::PumpMessages();
        for (const PageLayout& layout : kPageLayouts) {
            SCOPED_TRACE(::testing::Message()
                         << size.cx << " x " << size.cy << ", tab " << layout.tab);
            ShowTab(*view, layout.tab);
            TSizablePropPage& page = Page(*view, layout.tab);
            // The Record List page is laid out at its smallest size when the window is smaller.
            CRect client;
            page.GetClientRect(&client);
            if (layout.tab == 1) {
                client.right = std::max<LONG>(client.right, 454);
                client.bottom = std::max<LONG>(client.bottom, 301);
            }
            std::map<UINT, CRect> at;
            std::map<UINT, UINT> groupOf;
            for (const auto& [group, ids] : layout.groups) {
                for (UINT id : ids)
                    groupOf[id] = group;
                if (group != 0)
                    groupOf[group] = 0;
            }
            for (const auto& [id, group] : groupOf) {
                CWnd* control = page.GetDlgItem(static_cast<int>(id));
                ASSERT_NE(control, nullptr) << id;
                CRect rect;
                control->GetWindowRect(&rect);
                page.ScreenToClient(&rect);
                at[id] = rect;
                EXPECT_FALSE(rect.IsRectEmpty()) << id;
            }
            for (const auto& [id, group] : groupOf) {
                const CRect& rect = at[id];
                CRect inside;
                EXPECT_TRUE(inside.IntersectRect(rect, client) && inside == rect)
                    << id << " leaves the page";
                if (group != 0) {
                    EXPECT_TRUE(inside.IntersectRect(rect, at[group]) && inside == rect)
                        << id << " leaves its group " << group;
                }
                for (const auto& [other, otherGroup] : groupOf) {
                    if (other <= id || group == other || otherGroup == id)
                        continue;
                    CRect both;
                    EXPECT_FALSE(both.IntersectRect(rect, at[other]))
                        << id << " overlaps " << other;
                }
            }
        }
        auto* area = qobject_cast<QAbstractScrollArea*>(view->GetWidget());
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);
        EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
    }
    Close(view);
}

TEST_F(SearchBuilder, ANewActionGetsTheDefaultTextsAndButtons) {
    OpenFile();
    item->SetNewItem(TRUE);
    View* view = OpenBuilder();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(item->IsNewItem());
    TSearchBuilder& document = *view->GetBuilderDocument();
    std::vector<std::string> search;
    for (POSITION pos = document.GetSearchInfo().m_buttons.GetHeadPosition(); pos != nullptr;)
        search.push_back(Str(document.GetSearchInfo().m_buttons.GetNext(pos)->m_strLabel));
    EXPECT_EQ(search, (std::vector<std::string>{"Find", "Reset Values"}));
    EXPECT_EQ(document.GetDetailsInfo().m_buttons.GetCount(), 3);
    // A new list shows 100 rows over several pages.
    EXPECT_EQ(document.GetRecordsInfo().m_nMaxRows, 100);
    EXPECT_TRUE(document.GetRecordsInfo().m_bPaging);
    // Saved, the action holds the buttons and the texts.
    view->SaveAction();
    CText text;
    action->GetFindButtonTitle(text);
    EXPECT_EQ(Text(text), "Find");
    action->GetDeleteButtonTitle(text);
    EXPECT_EQ(Text(text), "Delete");
    action->GetMaxRows(text);
    EXPECT_EQ(Text(text), "100");
    EXPECT_EQ(action->GetMultiPage(), 1u);
    // Nothing to build: no list and no detail columns.
    corvane::modal::ExpectMessageBox("You must specify at least one Record List or Detail", IDOK);
    Command(*view, kBuildActions);
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_TRUE(Children().empty());
    Close(view);
}

TEST_F(SearchBuilder, TheJoinDialogsAnswerAsTheirButtons) {
    const auto& dialogs = corvane::shell::Dialogs();
    ASSERT_TRUE(dialogs.runJoinPrompt);
    ASSERT_TRUE(dialogs.showNotJoinedTables);
    struct Case {
        UINT button;
        int result;
        BOOL later;
    };
    const Case cases[] = {{IDOK, IDOK, FALSE}, {CPromptJoinDlg::IDC_LATER, IDOK, TRUE},
                          {IDCANCEL, IDCANCEL, FALSE}};
    for (const Case& c : cases) {
        corvane::modal::ExpectDialog(CPromptJoinDlg::IDD, [&c](const corvane::modal::Request& r) {
            auto* dialog = static_cast<CPromptJoinDlg*>(r.object);
            EXPECT_NE(WindowText(*dialog->GetDlgItem(CPromptJoinDlg::IDC_QUESTION))
                          .find("There is no join defined for the table \"order lines\"."),
                      std::string::npos);
            if (c.button == CPromptJoinDlg::IDC_LATER)
                dialog->SendMessage(WM_COMMAND, CPromptJoinDlg::IDC_LATER, 0);
            return c.button == IDCANCEL ? IDCANCEL : IDOK;
        });
        BOOL later = !c.later;
        EXPECT_EQ(dialogs.runJoinPrompt("order lines", nullptr, &later), c.result);
        EXPECT_EQ(later, c.later);
        EXPECT_TRUE(corvane::modal::VerifyAndClear());
    }
    corvane::modal::ExpectDialog(CNotJoinedTablesDlg::IDD, [](const corvane::modal::Request& r) {
        auto* dialog = static_cast<CDialog*>(r.object);
        auto* list = static_cast<CListBox*>(dialog->GetDlgItem(CNotJoinedTablesDlg::IDC_TABLES));
        EXPECT_EQ(Rows(*list), (std::vector<std::string>{"b", "c"}));
        return IDOK;
    });
    CStringArray tables;
    tables.Add("c");
    tables.Add("b");
    dialogs.showNotJoinedTables(tables);
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
}


TEST_P(SearchBuilderCatalogue, DropsJoinsDeletionAndBuildActions) {
    if (IsSkipped())
        return;
    ASSERT_NO_FATAL_FAILURE(studio.OpenFile());
    View* view = studio.OpenBuilder();
    ASSERT_NE(view, nullptr);
    TSearchBuilder& document = *view->GetBuilderDocument();

    // The Search page: two columns of products, the builder takes the data source.
    CColsListBox& search = SearchBuilder::Page(*view, 0).GetColumnList();
    Drop({"products"}, search, {"name", "price"});
    EXPECT_EQ(SearchBuilder::Rows(search),
              (std::vector<std::string>{"products.name", "products.price"}));
    EXPECT_EQ(Str(document.GetDefinition().GetName()), Str(source.GetName()));
    EXPECT_EQ(Str(search.m_strDataSource), Str(source.GetName()));
    // Showing a column fills its options without marking the action changed.
    studio.document->SetModifiedFlag(FALSE);
    search.SelectOnly(0);
    SearchBuilder::Page(*view, 0).SendMessage(
        WM_COMMAND, MAKEWPARAM(TSizablePropPage::IDC_COLUMNS, LBN_SELCHANGE),
        reinterpret_cast<LPARAM>(search.m_hWnd));
    corvane::win::PumpMessages();
    EXPECT_EQ(WindowText(*SearchBuilder::Page(*view, 0).GetDlgItem(TSearchPropPage::IDC_TITLE)),
              Str(document.GetSearchInfo().OrderedColumns()[0]->m_strLabel));
    EXPECT_FALSE(studio.document->IsModified());

    // A second data source is refused and adds nothing.
    corvane::modal::ExpectMessageBox("Cannot make a join from the two different data sources",
                                     IDOK);
    Drop({"products"}, search, {"id"}, &other);
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_EQ(search.GetCount(), 2);

    // The Record List page: products, then categories with the join prompt answered Define:
    // the Joins page proposes a row joining it to products.
    SearchBuilder::ShowTab(*view, 1);
    CColsListBox& list = SearchBuilder::Page(*view, 1).GetColumnList();
    Drop({"products"}, list, {"id", "name"});
    corvane::modal::ExpectDialog(CPromptJoinDlg::IDD, IDOK);
    Drop({"categories"}, list, {"display name"});
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_EQ(SearchBuilder::Rows(list), (std::vector<std::string>{
                                             "products.id", "products.name",
                                             "categories.display name"}));
    ASSERT_EQ(view->GetListJoins().GetCount(), 1);
    EXPECT_EQ(view->GetTab(1)->GetActivePage(), view->GetTab(1)->GetJoinsPage());
    auto* join = static_cast<CJoinInfo*>(static_cast<CObject*>(view->GetListJoins().GetHead()));
    EXPECT_EQ(Str(join->GetSecondTable()).find("products") != std::string::npos, true);
    // The user completes the join.
    join->SetFirstColumn("id");
    join->SetSecondColumn("category");

    // The Record Detail page: products' columns, price updatable, delete allowed.
    SearchBuilder::ShowTab(*view, 2);
    auto& detail = static_cast<TDetailsPropPage&>(SearchBuilder::Page(*view, 2));
    Drop({"products"}, detail.GetColumnList(), {"id", "name", "price"});
    ASSERT_EQ(detail.GetColumnList().GetCount(), 3);
    EXPECT_EQ(detail.GetDeleteTables().Entries().size(), 1u);
    for (TColumnInfo* column : document.GetDetailsInfo().OrderedColumns())
        column->m_bEditable = column->m_strColumnName == "price";
    detail.GetDlgItem(TDetailsPropPage::IDC_DELETE)->SendMessage(BM_CLICK);
    corvane::win::PumpMessages();
    EXPECT_TRUE(document.GetDetailsInfo().m_bDelete);
    EXPECT_EQ(Str(document.GetDetailsInfo().m_strDeleteTable).find("products") !=
                  std::string::npos,
              true);

    // Build Actions: the group below the builder.
    SearchBuilder::Command(*view, kBuildActions);
    const std::vector<std::string> group = {"IfForm",       "ElseIfList",   "ElseIfDetail",
                                            "ElseIfUpdate", "ElseIfDelete", "ElseError",
                                            "Return"};
    EXPECT_EQ(studio.Children(), group);
    EXPECT_NE(studio.Item("RecordList"), nullptr);
    EXPECT_NE(studio.Item("RecordDetail"), nullptr);
    EXPECT_NE(studio.Item("Update1"), nullptr);
    EXPECT_NE(studio.Item("Delete"), nullptr);
    // A second run replaces the group with the same names.
    SearchBuilder::Command(*view, kBuildActions);
    EXPECT_EQ(studio.Children(), group);
    EXPECT_EQ(studio.Item("Update2"), nullptr);

    // Deleting the detail page's columns with Control held: no question asked.
    detail.GetColumnList().SetFocus();
    detail.GetColumnList().SelItemRange(TRUE, 0, 2);
    {
        BYTE keys[256] = {};
        ::GetKeyboardState(keys);
        keys[VK_CONTROL] = 0x80;
        ::SetKeyboardState(keys);
        detail.GetColumnList().SendMessage(WM_GRIDLIST_DELETE, 0, 0);
        keys[VK_CONTROL] = 0;
        ::SetKeyboardState(keys);
    }
    corvane::win::PumpMessages();
    EXPECT_EQ(detail.GetColumnList().GetCount(), 0);
    EXPECT_FALSE(document.GetDetailsInfo().m_bDelete);
    EXPECT_TRUE(detail.GetDeleteTables().Entries().empty());
    // Other pages still hold columns: the data source stays.
    EXPECT_FALSE(document.GetDefinition().IsUndefined());

    // A table added for a join later refuses the build until it is joined; joined, its
    // missing key refuses it. The old group stays.
    SearchBuilder::ShowTab(*view, 1);
    corvane::modal::ExpectDialog(CPromptJoinDlg::IDD, [](const corvane::modal::Request& r) {
        static_cast<CDialog*>(r.object)->SendMessage(WM_COMMAND, CPromptJoinDlg::IDC_LATER, 0);
        return IDOK;
    });
    Drop({"notes"}, list, {"body"});
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_EQ(view->GetListJoins().GetCount(), 1);
    corvane::modal::ExpectDialog(CNotJoinedTablesDlg::IDD, IDOK);
    SearchBuilder::Command(*view, kBuildActions);
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_EQ(studio.Children(), group);
    auto* notes = new CJoinInfo;
    notes->SetFirstTable(join->GetSecondTable().Left(join->GetSecondTable().GetLength() -
                                                     CString("products").GetLength()) +
                         "notes");
    notes->SetFirstColumn("body");
    notes->SetSecondTable(join->GetSecondTable());
    notes->SetSecondColumn("name");
    view->GetListJoins().AddTail(notes);
    corvane::modal::ExpectMessageBox("has no primary keys", IDOK);
    SearchBuilder::Command(*view, kBuildActions);
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_EQ(studio.Children(), group);
    SearchBuilder::Close(view);

    // Saved, the file passes xmllint and, opened again, saves to the same bytes.
    const std::string saved = studio.Save(studio.path);
    EXPECT_EQ(modeltest::RunXmllint(saved), 0);
    studio.document->OnCloseDocument();
    ASSERT_NO_FATAL_FAILURE(studio.OpenFile());
    EXPECT_EQ(studio.Save(studio.path), saved);
    view = studio.OpenBuilder();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetListJoins().GetCount(), 2);
    EXPECT_EQ(SearchBuilder::Page(*view, 1).GetColumnList().GetCount(), 4);
    SearchBuilder::Close(view);
}

TEST_P(SearchBuilderCatalogue, OrderByShowingColumnsAndTooLongJoins) {
    if (IsSkipped())
        return;
    ASSERT_NO_FATAL_FAILURE(studio.OpenFile());
    View* view = studio.OpenBuilder();
    ASSERT_NE(view, nullptr);
    TSearchBuilder& document = *view->GetBuilderDocument();
    SearchBuilder::ShowTab(*view, 1);
    auto& records = static_cast<TRecordsPropPage&>(SearchBuilder::Page(*view, 1));
    Drop({"products"}, records.GetColumnList(), {"name", "price"});
    ASSERT_EQ(records.GetColumnList().GetCount(), 2);

    // Onto the Order By list: a display column is added ascending; again, refused as a
    // duplicate; a column that is not displayed is refused, once for the whole drop.
    COrderbyListBox& order = records.GetOrderList();
    records.GetColumnList().SelectOnly(0);
    Drop({"products"}, order, {"name"});
    EXPECT_EQ(SearchBuilder::Rows(order), std::vector<std::string>{"products.name"});
    corvane::modal::ExpectMessageBox("must be\nunique in the \"Order By\" list", IDOK);
    Drop({"products"}, order, {"name"});
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    corvane::modal::ExpectMessageBox("must\nalready be in the \"Display Columns\" list", IDOK);
    Drop({"products"}, order, {"id", "category"});
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_EQ(order.GetCount(), 1);
    TRecordsInfo& list = document.GetRecordsInfo();
    ASSERT_EQ(list.m_sortOrder.GetCount(), 1u);
    EXPECT_TRUE(list.GetSortColumn(list.m_sortOrder.GetAt(0))->m_bAscending);
    // A click on the entry's picture turns its direction, each time a change of the action; a
    // click on its text does not.
    struct Click {
        int x;
        bool ascending;
    };
    for (const Click& c : {Click{8, false}, Click{8, true}, Click{50, true}}) {
        studio.document->SetModifiedFlag(FALSE);
        CRect entry;
        order.GetItemRect(0, &entry);
        const CPoint at(c.x, entry.top + entry.Height() / 2);
        corvane::test::ListMouse(order, QEvent::MouseButtonPress, at, Qt::LeftButton,
                                 Qt::LeftButton, Qt::NoModifier);
        corvane::test::ListMouse(order, QEvent::MouseButtonRelease, at, Qt::LeftButton,
                                 Qt::NoButton, Qt::NoModifier);
        corvane::win::PumpMessages();
        EXPECT_EQ(list.GetSortColumn(list.m_sortOrder.GetAt(0))->m_bAscending != FALSE,
                  c.ascending)
            << c.x;
        EXPECT_EQ(studio.document->IsModified() != FALSE, c.x < 20) << c.x;
    }

    // Showing a column fills the options, even on a read-only action, without a change; the
    // user's choices are changes.
    struct Case {
        int tab;
        UINT list;
    };
    const Case cases[] = {{1, TRecordsPropPage::IDC_LIST}, {2, TDetailsPropPage::IDC_LIST}};
    SearchBuilder::ShowTab(*view, 2);
    Drop({"products"}, SearchBuilder::Page(*view, 2).GetColumnList(), {"name", "price"});
    for (const Case& c : cases) {
        SearchBuilder::ShowTab(*view, c.tab);
        TSizablePropPage& page = SearchBuilder::Page(*view, c.tab);
        studio.document->SetModifiedFlag(FALSE);
        page.GetColumnList().SelectOnly(1);
        page.SendMessage(WM_COMMAND, MAKEWPARAM(c.list, LBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(page.GetColumnList().m_hWnd));
        corvane::win::PumpMessages();
        EXPECT_EQ(WindowText(*page.GetDlgItem(TSizablePropPage::IDC_TITLE)), "Price") << c.tab;
        EXPECT_FALSE(studio.document->IsModified()) << c.tab;
    }
    // Required is the user's click on an updatable column: a change.
    auto& detail = static_cast<TDetailsPropPage&>(SearchBuilder::Page(*view, 2));
    detail.GetDlgItem(TDetailsPropPage::IDC_UPDATE)->SendMessage(BM_CLICK);
    corvane::win::PumpMessages();
    ASSERT_TRUE(document.GetDetailsInfo().OrderedColumns()[1]->m_bEditable);
    studio.document->SetModifiedFlag(FALSE);
    detail.GetDlgItem(TDetailsPropPage::IDC_REQUIRED)->SendMessage(BM_CLICK);
    corvane::win::PumpMessages();
    EXPECT_TRUE(document.GetDetailsInfo().OrderedColumns()[1]->m_bRequired);
    EXPECT_TRUE(studio.document->IsModified());

    // A join whose name cannot be stored whole holds the editor and names it; the action keeps
    // its joins.
    auto* join = new CJoinInfo;
    join->SetFirstTable("products");
    join->SetFirstColumn(CString('c', 130));
    join->SetSecondTable("categories");
    join->SetSecondColumn("id");
    view->GetListJoins().AddTail(join);
    corvane::modal::ExpectMessageBox(std::string(130, 'c'), IDOK);
    EXPECT_FALSE(view->ValidateInput());
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_EQ(studio.action->ListJoinsArray()->GetCount(), 0u);
    view->GetListJoins().RemoveTail();
    delete join;
    EXPECT_TRUE(view->ValidateInput());
    SearchBuilder::Close(view);
}

// The Record Detail set of the action's HTML frame holds the delete-response page while Allow
// Delete is on and the update-response page while a column may be updated; their commands put
// them in front, and each tab switches the frame to its own set.
TEST_P(SearchBuilderCatalogue, TheResponsePagesFollowTheRecordDetailOptions) {
    if (IsSkipped())
        return;
    ASSERT_NO_FATAL_FAILURE(studio.OpenFile());
    View* view = studio.OpenBuilder();
    ASSERT_NE(view, nullptr);
    SearchBuilder::ShowTab(*view, 2);
    auto& detail = static_cast<TDetailsPropPage&>(SearchBuilder::Page(*view, 2));
    Drop({"products"}, detail.GetColumnList(), {"id", "name", "price"});
    ASSERT_EQ(detail.GetColumnList().GetCount(), 3);
    constexpr UINT kHeaderHtml = 32799;
    SearchBuilder::Command(*view, kHeaderHtml);
    auto* html = dynamic_cast<CMDIChildHTMLWnd*>(studio.item->GetHtmlFrame());
    ASSERT_NE(html, nullptr);
    auto kinds = [html] {
        std::vector<int> shown;
        for (int i = 0; i < html->GetPageCount(); ++i) {
            auto* page = dynamic_cast<corvane::shell::CHtmlPageView*>(html->GetPageView(i));
            shown.push_back(page != nullptr ? page->GetPageKind() : 0);
        }
        return shown;
    };
    auto click = [&detail](UINT id) {
        detail.GetDlgItem(id)->SendMessage(BM_CLICK);
        corvane::win::PumpMessages();
    };
    EXPECT_EQ(kinds(), (std::vector<int>{5020, 5021}));

    click(TDetailsPropPage::IDC_DELETE);
    EXPECT_EQ(kinds(), (std::vector<int>{5020, 5021, 5022}));
    EXPECT_EQ(html->GetTabs().GetCurSel(), 0);
    detail.GetColumnList().SelectOnly(2);
    detail.SendMessage(WM_COMMAND, MAKEWPARAM(TDetailsPropPage::IDC_LIST, LBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(detail.GetColumnList().m_hWnd));
    click(TDetailsPropPage::IDC_UPDATE);
    EXPECT_EQ(kinds(), (std::vector<int>{5020, 5021, 5022, 5023}));
    struct Case {
        UINT command;
        int tab;
    };
    for (const Case& c : {Case{605, 2}, Case{606, 3}, Case{kHeaderHtml, 0}}) {
        SearchBuilder::Command(*view, c.command);
        EXPECT_EQ(html->GetTabs().GetCurSel(), c.tab) << c.command;
        EXPECT_EQ(studio.item->GetHtmlFrame(), html) << c.command;
    }

    // The Record List tab shows its own set; back on the Record Detail tab, its pages return.
    SearchBuilder::ShowTab(*view, 1);
    EXPECT_EQ(kinds(), (std::vector<int>{5010, 5011}));
    SearchBuilder::ShowTab(*view, 2);
    EXPECT_EQ(kinds(), (std::vector<int>{5020, 5021, 5022, 5023}));

    // Off again: each page goes with its option.
    click(TDetailsPropPage::IDC_DELETE);
    EXPECT_EQ(kinds(), (std::vector<int>{5020, 5021, 5023}));
    detail.GetColumnList().SelectOnly(2);
    detail.SendMessage(WM_COMMAND, MAKEWPARAM(TDetailsPropPage::IDC_LIST, LBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(detail.GetColumnList().m_hWnd));
    click(TDetailsPropPage::IDC_UPDATE);
    EXPECT_EQ(kinds(), (std::vector<int>{5020, 5021}));
    html->DestroyWindow();
    SearchBuilder::Close(view);
}

// Each page's Attributes commands: its HTML pages in the action's HTML frame, its Page Format
// and Button Titles dialogs. Delete in an edit of the page deletes text, not columns.
TEST_P(SearchBuilderCatalogue, EachPagesAttributesCommandsAndDeleteInAnEdit) {
    if (IsSkipped())
        return;
    ASSERT_NO_FATAL_FAILURE(studio.OpenFile());
    View* view = studio.OpenBuilder();
    ASSERT_NE(view, nullptr);
    constexpr UINT kButtonTitles = 32796, kFooterHtml = 32797, kPageFormat = 32798,
                   kHeaderHtml = 32799, kNoResultsHtml = 32774;
    struct Case {
        int tab;
        UINT command;
        int page;     // the HTML page in front afterwards; 0 for a dialog
        UINT dialog;  // the dialog the command runs; 0 for an HTML page
    };
    const Case cases[] = {
        {0, kHeaderHtml, 5000, 0},
        {0, kFooterHtml, 5001, 0},
        {0, kNoResultsHtml, 5002, 0},
        {0, kPageFormat, 0, CPageFormatDlg::IDD},
        {0, kButtonTitles, 0, CButtonTitlesDlg::IDD},
        {1, kFooterHtml, 5011, 0},
        {1, kHeaderHtml, 5010, 0},
        {1, kPageFormat, 0, CPageFormatDlg::IDD},
        {2, kFooterHtml, 5021, 0},
        {2, kPageFormat, 0, CPageFormatDlg::IDD},
        {2, kButtonTitles, 0, CButtonTitlesDlg::IDD},
    };
    for (const Case& c : cases) {
        SearchBuilder::ShowTab(*view, c.tab);
        if (c.dialog != 0)
            corvane::modal::ExpectDialog(c.dialog, IDCANCEL);
        SearchBuilder::Command(*view, c.command);
        EXPECT_TRUE(corvane::modal::VerifyAndClear()) << c.tab << " " << c.command;
        if (c.page == 0)
            continue;
        auto* html = dynamic_cast<CMDIChildHTMLWnd*>(studio.item->GetHtmlFrame());
        ASSERT_NE(html, nullptr) << c.command;
        auto* shown = dynamic_cast<corvane::shell::CHtmlPageView*>(
            html->GetPageView(html->GetTabs().GetCurSel()));
        ASSERT_NE(shown, nullptr) << c.command;
        EXPECT_EQ(shown->GetPageKind(), c.page) << c.tab << " " << c.command;
    }
    if (CFrameWnd* html = studio.item->GetHtmlFrame())
        html->DestroyWindow();

    SearchBuilder::ShowTab(*view, 0);
    TSizablePropPage& search = SearchBuilder::Page(*view, 0);
    Drop({"products"}, search.GetColumnList(), {"name"});
    search.GetColumnList().SelectOnly(0);
    search.SendMessage(WM_COMMAND, MAKEWPARAM(TSizablePropPage::IDC_COLUMNS, LBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(search.GetColumnList().m_hWnd));
    corvane::win::PumpMessages();
    CWnd* title = search.GetDlgItem(TSizablePropPage::IDC_TITLE);
    title->SetFocus();
    title->SendMessage(EM_SETSEL, 0, 1);
    search.SendMessage(WM_GRIDLIST_DELETE, 0, 0);
    corvane::win::PumpMessages();
    EXPECT_EQ(search.GetColumnList().GetCount(), 1);
    EXPECT_EQ(WindowText(*title), "ame");
    SearchBuilder::Close(view);
}

// Find and replace reach each searchable edit of the Record List and Record Detail pages: a
// column's title, image path and decimals, and the list's maximum.
TEST_P(SearchBuilderCatalogue, FindAndReplaceReachEverySearchableEdit) {
    if (IsSkipped())
        return;
    ASSERT_NO_FATAL_FAILURE(studio.OpenFile());
    View* view = studio.OpenBuilder();
    ASSERT_NE(view, nullptr);
    TSearchBuilder& document = *view->GetBuilderDocument();
    for (int tab : {1, 2}) {
        SearchBuilder::ShowTab(*view, tab);
        Drop({"products"}, SearchBuilder::Page(*view, tab).GetColumnList(), {"name", "price"});
        ASSERT_EQ(SearchBuilder::Page(*view, tab).GetColumnList().GetCount(), 2) << tab;
    }
    // name shows an image from a folder, price a number with decimals.
    for (TInfoBase* model : std::initializer_list<TInfoBase*>{&document.GetRecordsInfo(),
                                                              &document.GetDetailsInfo()}) {
        TColumnInfo* name = model->OrderedColumns()[0];
        name->m_dwDisplayKind = corvane::builders::MakeCode("imgf");
        name->m_strImagePath = "/pictures/old/";
        TColumnInfo* price = model->OrderedColumns()[1];
        price->m_dwDisplayKind = corvane::builders::MakeCode("ntxt");
        price->m_dwFormat = corvane::builders::MakeCode("ncom");
        price->m_strDecimalPlaces = "12";
    }
    // The image path edits take what the action can store.
    for (int tab : {1, 2})
        EXPECT_EQ(SearchBuilder::Page(*view, tab)
                      .GetDlgItem(TSizablePropPage::IDC_IMAGE)
                      ->SendMessage(EM_GETLIMITTEXT),
                  127)
            << tab;
    document.GetRecordsInfo().m_nMaxRows = 250;
    SearchBuilder::ShowTab(*view, 1);
    SearchBuilder::Page(*view, 1).GetDlgItem(TRecordsPropPage::IDC_LIMIT)->SetWindowText("250");

    struct Case {
        int tab;
        int property;
        int row;
        int start;
        int length;
        const char* replacement;
        std::function<std::string()> stored;
    };
    TColumnInfo* listName = document.GetRecordsInfo().OrderedColumns()[0];
    TColumnInfo* listPrice = document.GetRecordsInfo().OrderedColumns()[1];
    TColumnInfo* detailName = document.GetDetailsInfo().OrderedColumns()[0];
    TColumnInfo* detailPrice = document.GetDetailsInfo().OrderedColumns()[1];
    const Case cases[] = {
        {1, TSearchGroupSpecification::kPropertyListTitle, 1, 0, 2, "Co",
         [&] { return Str(listPrice->m_strLabel); }},
        {1, TSearchGroupSpecification::kPropertyListImagePath, 0, 10, 3, "new",
         [&] { return Str(listName->m_strImagePath); }},
        {1, TSearchGroupSpecification::kPropertyListDecimals, 1, 0, 2, "3",
         [&] { return Str(listPrice->m_strDecimalPlaces); }},
        {1, TSearchGroupSpecification::kPropertyMaxRows, 0, 0, 3, "40",
         [&] { return std::to_string(document.GetRecordsInfo().m_nMaxRows); }},
        {2, TSearchGroupSpecification::kPropertyDetailTitle, 0, 0, 4, "Label",
         [&] { return Str(detailName->m_strLabel); }},
        {2, TSearchGroupSpecification::kPropertyDetailImagePath, 0, 1, 8, "photos",
         [&] { return Str(detailName->m_strImagePath); }},
        {2, TSearchGroupSpecification::kPropertyDetailDecimals, 1, 1, 1, "0",
         [&] { return Str(detailPrice->m_strDecimalPlaces); }},
    };
    const std::string expected[] = {"Coice", "/pictures/new/", "3", "40", "Label",
                                    "/photos/old/", "10"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SearchBuilder::ShowTab(*view, c.tab);
        CActionMatch match;
        match.SetLocation(c.property, c.row);
        match.SetRange(c.start, c.length);
        view->ShowMatch(match);
        studio.document->SetModifiedFlag(FALSE);
        view->ReplaceMatch(match, 0, c.replacement);
        corvane::win::PumpMessages();
        EXPECT_EQ(c.stored(), expected[i]) << c.property;
        EXPECT_TRUE(studio.document->IsModified()) << c.property;
    }
    // A search from the start of a page begins at its first column's title.
    for (const auto& [tab, property] : {std::pair{1, int{TSearchGroupSpecification::kPropertyListTitle}},
                                        std::pair{2, int{TSearchGroupSpecification::kPropertyDetailTitle}}}) {
        SearchBuilder::ShowTab(*view, tab);
        CActionMatch match;
        ASSERT_TRUE(view->GetFindStart(match, TRUE)) << tab;
        EXPECT_EQ(match.GetPropertyId(), property);
        EXPECT_EQ(match.GetItem(), 0);
    }
    SearchBuilder::Close(view);
}

// The group Build Actions made, run on the database: the search form read with html.parser and
// posted as a browser posts it, its arguments run the Record List search, and the detail
// search finds the listed row by its key.
TEST_P(SearchBuilderCatalogue, TheBuiltGroupFindsWhatItsSearchFormAsks) {
    if (IsSkipped())
        return;
    ASSERT_NO_FATAL_FAILURE(studio.OpenFile());
    View* view = studio.OpenBuilder();
    ASSERT_NE(view, nullptr);
    Drop({"products"}, SearchBuilder::Page(*view, 0).GetColumnList(), {"name"});
    SearchBuilder::ShowTab(*view, 1);
    Drop({"products"}, SearchBuilder::Page(*view, 1).GetColumnList(), {"name", "price"});
    SearchBuilder::ShowTab(*view, 2);
    Drop({"products"}, SearchBuilder::Page(*view, 2).GetColumnList(), {"id", "name"});
    SearchBuilder::Command(*view, kBuildActions);
    CActionItem* form = studio.Item("Form");
    CActionItem* list = studio.Item("RecordList");
    CActionItem* detail = studio.Item("RecordDetail");
    ASSERT_TRUE(form != nullptr && list != nullptr && detail != nullptr);

    CText formHtml;
    form->GetSpecification()->GetResultsOutput(formHtml);
    const auto posted = corvane::test::PostForm(Text(formHtml), {{"name", "Gre"}});
    corvane::test::TestServerContext server;
    auto run = [&](TQuerySpecification* action,
                   const std::vector<std::pair<std::string, std::string>>& args) {
        corvane::test::TestRequest request(&server);
        for (const auto& [name, value] : args)
            request.AddArg(CText(name.c_str()), CText(value.c_str()));
        auto data = corvane::test::MakeSource(login_, &request);
        EXPECT_EQ(data->OpenConnection(0, 0), 0);
        auto* search = dynamic_cast<TSearchSpecification*>(action);
        EXPECT_NE(search, nullptr);
        TODBCSelectGenerator generator(&request, search, data.get());
        generator.Generate();
        EXPECT_EQ(generator.Execute(), 0) << corvane::test::Str(generator.GetStatement());
        Array rows("resultSet", "LOC@1", &server.local, 0, 0);
        generator.FetchInto(&rows);
        return corvane::test::ArrayRows(rows, 1);
    };
    std::vector<std::pair<std::string, std::string>> listArgs = posted;
    listArgs.emplace_back("_start", "1");
    const auto listed = run(list->GetSpecification(), listArgs);
    ASSERT_EQ(listed.size(), 1u) << ::testing::PrintToString(posted);
    EXPECT_EQ(listed[0].back(), GetParam().postgres ? "3.50" : "3.5");
    EXPECT_NE(std::find(listed[0].begin(), listed[0].end(), "Green"), listed[0].end());
    CCriteriaArray keys;
    static_cast<TSearchSpecification*>(detail->GetSpecification())->GetCriteria(keys);
    ASSERT_EQ(keys.GetCount(), 1u);
    std::smatch argument;
    const std::string criterion = keys.At(0).value;
    ASSERT_TRUE(std::regex_search(criterion, argument, std::regex("<@ARG ([A-Za-z0-9_]+)>")))
        << criterion;
    EXPECT_EQ(run(detail->GetSpecification(), {{argument[1], "1"}}),
              (corvane::test::ArrayRowTexts{{"1", "Green"}}));
    SearchBuilder::Close(view);
}

// The example's start: one Search Builder action, nothing built yet.
constexpr const char* kSearchBuilderSeed =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n"
    "<!DOCTYPE ZAF SYSTEM \"zelta.dtd\" >\n"
    "<ZAF Version=\"0x02000002\" Title=\"Search Builder\" Author=\"Corvane Studio\" "
    "Revision=\"1\">\n"
    "\t<Comments><![CDATA[Finds, lists, shows, updates and deletes products of the sample "
    "database.]]></Comments>\n"
    "\t<Program>\n"
    "\t\t<ActionRef Ref=\"BrowseProducts\" />\n"
    "\t</Program>\n"
    "\t<Actions>\n"
    "\t\t<SearchBuilderAction UseDevelopmentDataSource=\"TRUE\" DSID=\"\" DeploymentDSID=\"\" "
    "ID=\"BrowseProducts\" Sig=\"sgrp\">\n"
    "\t\t\t<Comments>Search, list and details pages of the products</Comments>\n"
    "\t\t\t<SearchPageInfo>\n"
    "\t\t\t\t<SearchPageColumns />\n"
    "\t\t\t\t<PageFormat Border=\"\" BorderColor=\"\" BackgroundColor=\"\" CellPadding=\"\" "
    "CellSpacing=\"\" />\n"
    "\t\t\t\t<FindButtonTitle />\n"
    "\t\t\t\t<ResetButtonTitle />\n"
    "\t\t\t</SearchPageInfo>\n"
    "\t\t\t<ListPageInfo MaxRows=\"20\" MultiPage=\"True\">\n"
    "\t\t\t\t<ListPageColumns />\n"
    "\t\t\t\t<PageFormat Border=\"\" BorderColor=\"\" BackgroundColor=\"\" CellPadding=\"\" "
    "CellSpacing=\"\" />\n"
    "\t\t\t</ListPageInfo>\n"
    "\t\t\t<DetailsPageInfo>\n"
    "\t\t\t\t<DetailsPageColumns />\n"
    "\t\t\t\t<PageFormat Border=\"\" BorderColor=\"\" BackgroundColor=\"\" CellPadding=\"\" "
    "CellSpacing=\"\" />\n"
    "\t\t\t\t<SaveButtonTitle />\n"
    "\t\t\t\t<ResetButtonTitle />\n"
    "\t\t\t\t<DeleteButtonTitle />\n"
    "\t\t\t</DetailsPageInfo>\n"
    "\t\t</SearchBuilderAction>\n"
    "\t</Actions>\n"
    "\t<DataSources />\n"
    "\t<Outputs />\n"
    "</ZAF>\n";

// examples/search_builder.zaf is what the builder makes of the sample database's products
// table: searched by name, listed by name and price, shown whole with the price updatable and
// delete allowed; Build Actions, Save.
TEST_P(SearchBuilderCatalogue, TheExampleIsWhatTheBuilderMakesOfTheSampleTable) {
    if (IsSkipped())
        return;
    // The sample database is SQLite: the PostgreSQL run has nothing to add.
    if (GetParam().postgres)
        return;
    corvane::test::ShippedBuilderSnippets snippets;
    source.m_strName = source.m_strHost = "Corvane Samples";
    studio.path = studio.FolderPath("search_builder.zaf");
    ASSERT_TRUE(corvane::test::WriteFile(studio.path, kSearchBuilderSeed));
    ASSERT_NO_FATAL_FAILURE(studio.OpenFile());
    studio.item->SetNewItem(TRUE);
    View* view = studio.OpenBuilder();
    ASSERT_NE(view, nullptr);
    Drop({"products"}, SearchBuilder::Page(*view, 0).GetColumnList(), {"name"});
    SearchBuilder::ShowTab(*view, 1);
    Drop({"products"}, SearchBuilder::Page(*view, 1).GetColumnList(), {"name", "price"});
    SearchBuilder::ShowTab(*view, 2);
    Drop({"products"}, SearchBuilder::Page(*view, 2).GetColumnList(), {"id", "name", "price"});
    TSearchBuilder& document = *view->GetBuilderDocument();
    document.GetDetailsInfo().OrderedColumns()[2]->m_bEditable = TRUE;
    SearchBuilder::Page(*view, 2).GetDlgItem(TDetailsPropPage::IDC_DELETE)->SendMessage(BM_CLICK);
    corvane::win::PumpMessages();
    SearchBuilder::Command(*view, kBuildActions);
    ASSERT_NE(studio.Item("RecordList"), nullptr);
    // The pages a browser shows: the library's header and footer around the builder's own
    // tables and forms (action prefixes); the search page's only form posts to the application.
    const struct {
        const char* action;
        const char* title;
        std::vector<std::string> forms;
    } kPages[] = {
        {"Form", "Search", {"<@cgi><@appfile>?_function=list&<@UserReferenceArgument>&_start=1"}},
        // The Previous and Next buttons, each in a form that pages the list.
        {"RecordList",
         "Search Results",
         {"<@CGI><@APPFILE>?_function=list&_start=", "<@CGI><@APPFILE>?_function=list&_start="}},
        // The update form's action quotes a column name, read as HTML only once expanded.
        {"RecordDetail", "Record Detail", {"<@CGI><@APPFILE>?_function=update&", "<@cgi><@appfile>"}},
    };
    for (const auto& page : kPages) {
        SCOPED_TRACE(page.action);
        CText html;
        studio.Item(page.action)->GetSpecification()->GetResultsOutput(html);
        const corvane::test::PageShape shape = corvane::test::ShapeOf(Text(html));
        EXPECT_EQ(shape.faults, std::vector<std::string>()) << Text(html);
        EXPECT_EQ(shape.title, page.title);
        ASSERT_EQ(shape.forms.size(), page.forms.size());
        for (size_t i = 0; i < page.forms.size(); ++i)
            EXPECT_EQ(shape.forms[i].rfind(page.forms[i], 0), 0u) << shape.forms[i];
    }
    SearchBuilder::Close(view);
    const std::string saved = studio.Save(studio.path);
    EXPECT_EQ(modeltest::RunXmllint(saved), 0);
    EXPECT_EQ(saved, corvane::test::ReadFile(corvane::test::RepositoryFolder() +
                                             "/examples/search_builder.zaf"))
        << "made: " << studio.path;
    // Opened again, the example saves to the same bytes and its builder shows the columns.
    studio.document->OnCloseDocument();
    ASSERT_NO_FATAL_FAILURE(studio.OpenFile());
    EXPECT_EQ(studio.Save(studio.path), saved);
    view = studio.OpenBuilder();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(SearchBuilder::Page(*view, 2).GetColumnList().GetCount(), 3);
    SearchBuilder::Close(view);
}

INSTANTIATE_TEST_SUITE_P(Drivers, SearchBuilderCatalogue,
                         ::testing::Values(corvane::test::kSqliteDriver,
                                           corvane::test::kPostgresDriver),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
