#include "studio/builders/core/page_models.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "base/paths.h"
#include "builder_test_support.h"
#include "foundation/dynamic_array.h"
#include "model/search_records.h"
#include "studio/shell/core/preferences_file.h"
#include "studio/user_message_checks.h"

namespace {

using corvane::builders::AddColumnInfoRecord;
using corvane::builders::MakeCode;
using corvane::test::BuilderCatalogue;
using corvane::test::ShippedBuilderSnippets;

std::vector<CString> Labels(const TInfoBase& page) {
    std::vector<CString> labels;
    for (const TColumnInfo* column : page.OrderedColumns())
        labels.push_back(column->m_strLabel);
    return labels;
}

TEST_F(BuilderPageTest, ColumnOrderWalkVisitsOnlyOrderedKeysBelowTheColumnCount) {
    TSearchInfo page;
    page.AddColumn(new TColumnInfo("t", "a", 0, MakeCode("long"), FALSE), 1);
    page.AddColumn(new TColumnInfo("t", "b", 0, MakeCode("long"), FALSE), 2);
    page.m_order.SetSize(3);
    page.m_order.SetAt(0, 2);
    page.m_order.SetAt(1, 7);
    page.m_order.SetAt(2, 1);
    EXPECT_EQ(Labels(page), std::vector<CString>{"b"});  // the third key is never reached
    page.AddColumn(new TColumnInfo("t", "c", 0, MakeCode("long"), FALSE), 3);
    page.m_order.SetSize(2);
    page.m_order.SetAt(0, 3);
    page.m_order.SetAt(1, 1);
    EXPECT_EQ(Labels(page), (std::vector<CString>{"c", "a"}));
    EXPECT_EQ(page.GetColumn(9), nullptr);
    LONG key = 0;
    EXPECT_EQ(page.FindColumn("T", "B", &key), page.GetColumn(2));
    EXPECT_EQ(key, 2);
}

TEST_F(BuilderPageTest, LabelsAreMadeUniqueAcrossTables) {
    TSearchInfo page;
    Add(page, "", "A", "n", "vcha", "Name");
    EXPECT_EQ(Add(page, "", "B", "n", "vcha", "Name")->m_strLabel, "Name1");
    EXPECT_EQ(Add(page, "", "C", "n", "vcha", "name")->m_strLabel, "name2");
    EXPECT_EQ(Add(page, "", "A", "m", "vcha", "Name")->m_strLabel, "Name");
}

TEST_F(BuilderPageTest, MissingPrimaryKeysNamesTheFirstTableWithout) {
    const struct {
        std::vector<const char*> tables;
        const char* message;
        BOOL missing;
    } cases[] = {
        {{"DEPT", "NOKEY", "GONE"}, "the table \"NOKEY\" has no primary keys.", TRUE},
        {{"GONE"}, "Can't build actions because the table \"GONE\" has no primary keys.", TRUE},
        {{"DEPT", "SCOTT.EMP"}, nullptr, FALSE},
        {{}, nullptr, TRUE},
    };
    for (const auto& c : cases) {
        TSearchInfo page;
        for (const char* table : c.tables)
            page.m_tables.AddTail(table);
        CUserMessage message;
        EXPECT_EQ(page.MissingPrimaryKeys(message), c.missing);
        if (c.message != nullptr)
            EXPECT_TRUE(corvane::test::MessageSays(message, c.message));
        else
            EXPECT_TRUE(message.IsEmpty());
    }
}

TEST_F(BuilderPageTest, KeyColumnsComeFromTheCatalogue) {
    TSearchInfo page;
    page.m_tables.AddTail("SCOTT.EMP");
    page.m_tables.AddTail("T");
    page.m_tables.AddTail("NOKEY");
    TColumnList keys;
    page.CollectKeyColumns(keys);
    std::vector<CString> names;
    for (POSITION pos = keys.GetHeadPosition(); pos != nullptr;) {
        const TColumnInfo* key = keys.GetNext(pos);
        names.push_back(key->GetQualifiedTable() + "." + key->m_strColumnName);
    }
    EXPECT_EQ(names, (std::vector<CString>{"SCOTT.EMP.EMPNO", "T.K1", "T.K2"}));
    TColumnList tKeys;
    page.CollectTableKeyColumns("t", tKeys);
    EXPECT_EQ(tKeys.GetCount(), 2);

    TColumnInfo* ename = Add(page, "SCOTT", "EMP", "ENAME", "vcha");
    TColumnInfo* empno = Add(page, "SCOTT", "EMP", "EMPNO", "long");
    EXPECT_FALSE(page.IsKeyColumn(ename));
    EXPECT_TRUE(page.IsKeyColumn(empno));
    EXPECT_EQ(page.GetKeyColumnPosition(keys.GetHead()), 2);
    EXPECT_EQ(page.GetKeyColumnPosition(tKeys.GetHead()), 0);
    CStringList tables;
    tables.AddTail("scott.emp");
    page.CollectTables(tables);
    EXPECT_EQ(tables.GetCount(), 1);
}

TEST_F(BuilderPageTest, PageTextsAreTheShippedSnippets) {
    {
        TDetailsInfo bare;
        EXPECT_EQ(bare.m_strHeader, "");
        EXPECT_EQ(bare.m_strDeleteResponse, "");
    }
    ShippedBuilderSnippets snippets;
    TSearchInfo search;
    TRecordsInfo list;
    TDetailsInfo detail;
    EXPECT_NE(search.m_strHeader.Find("<title>Search</title>"), -1) << search.m_strHeader;
    EXPECT_NE(list.m_strHeader.Find("<title>Search Results</title>"), -1);
    for (const CString* text :
         {&search.m_strFooter, &search.m_strNoMatches, &list.m_strFooter, &detail.m_strHeader,
          &detail.m_strFooter, &detail.m_strDeleteResponse, &detail.m_strUpdateResponse})
        EXPECT_FALSE(text->IsEmpty());
    EXPECT_NE(search.m_strHeader, list.m_strHeader);
    list.m_bPaging = TRUE;
    CString page;
    list.WriteRecordListPage(page);
    // The paging snippet's buttons, each in its own form, follow the table.
    const int table = page.Find("</table>");
    const int previous = page.Find("<input type=\"submit\" value=\"Previous\">");
    EXPECT_NE(table, -1) << page;
    EXPECT_GT(previous, table) << page;
    EXPECT_GT(page.Find("<input type=\"submit\" value=\"Next\">"), previous) << page;
}

TEST_F(BuilderPageTest, ButtonsFollowTheMask) {
    TDetailsInfo page;
    page.m_buttons.AddTail(new THtmlButton("u", "Update", THtmlButton::kUpdate));
    page.m_buttons.AddTail(static_cast<THtmlButton*>(nullptr));
    page.m_buttons.AddTail(new THtmlButton("r", "Reset Values", THtmlButton::kReset));
    page.m_buttons.AddTail(new THtmlButton("d", "Delete", THtmlButton::kDelete));
    page.m_buttons.AddTail(new THtmlButton("x", "Odd", 16));
    const struct {
        DWORD mask;
        const char* out;
    } cases[] = {
        {0,
         "<input type=\"submit\" value=\"Update\"> <input type=\"reset\" value=\"Reset Values\"> "
         "<input type=\"submit\" value=\"Delete\"> <input type=\"unknown\" value=\"Odd\"> "},
        {8,
         "<input type=\"submit\" value=\"Update\"> <input type=\"reset\" value=\"Reset Values\"> "
         "<input type=\"unknown\" value=\"Odd\"> "},
        {7, "<input type=\"submit\" value=\"Delete\"> <input type=\"unknown\" value=\"Odd\"> "},
    };
    for (const auto& c : cases) {
        CString out;
        page.WriteButtons(out, c.mask);
        EXPECT_EQ(out, c.out) << c.mask;
    }
}

TEST_F(BuilderPageTest, RecordListLinksCarryEveryKey) {
    TRecordsInfo page;
    page.m_tables.AddTail("SCOTT.EMP");
    page.m_format.m_strBorderWidth = "1";
    Add(page, "SCOTT", "EMP", "EMPNO", "long", "No")->m_dwDisplayKind = MakeCode("ldtl");
    Add(page, "SCOTT", "EMP", "ENAME", "vcha", "Name");
    page.m_strHeader = "H";
    page.m_strFooter = "F";
    CString out;
    page.WriteRecordListPage(out);
    EXPECT_EQ(out,
              "H\r\n<table border=1>\r\n<tr valign=\"top\" align=\"left\">\r\n"
              "\t<td>\r\n\t\t<b>No</b>\r\n\t</td>\r\n\t<td>\r\n\t\t<b>Name</b>\r\n\t</td>\r\n"
              "</tr>\r\n<@ROWS>\r\n<tr valign=\"top\">\r\n\t<td>\r\n\t\t"
              "<a href=\"<@CGI><@APPFILE>?_function=detail&SCOTTEMP_uid1=<@COLUMN "
              "\"SCOTT.EMP.EMPNO\" ENCODING=URL>&<@UserReferenceArgument>\">"
              "<@COLUMN \"SCOTT.EMP.EMPNO\"></a>\r\n\t</td>\r\n\t<td>\r\n\t\t"
              "<@COLUMN \"SCOTT.EMP.ENAME\">\r\n\t</td>\r\n</tr>\r\n</@ROWS>\r\n</table>\r\n\r\n"
              "F\r\n");

    page.m_tables.AddTail("DEPT");
    out.Empty();
    page.WriteRecordListPage(out);
    EXPECT_NE(out.Find("?_function=detail&SCOTTEMP_uid1=<@COLUMN \"SCOTT.EMP.EMPNO\" "
                       "ENCODING=URL>&DEPT_uid2=<@COLUMN \"DEPT.DEPTNO\" ENCODING=URL>&"),
              -1);

    TRecordsInfo keyless;
    keyless.m_tables.AddTail("NOKEY");
    Add(keyless, "", "NOKEY", "A", "vcha")->m_dwDisplayKind = MakeCode("ldtl");
    out.Empty();
    keyless.WriteRecordListPage(out);
    EXPECT_NE(out.Find("\t\t<a href=\"&<@UserReferenceArgument>\"><@COLUMN \"NOKEY.A\"></a>"), -1);

    TRecordsInfo empty;
    empty.m_format.m_strBorderWidth = "1";
    out.Empty();
    empty.WriteRecordListPage(out);
    EXPECT_EQ(out,
              "\r\n<table border=1>\r\n<tr valign=\"top\" align=\"left\">\r\n</tr>\r\n"
              "<@ROWS>\r\n<tr valign=\"top\">\r\n</tr>\r\n</@ROWS>\r\n</table>\r\n\r\n\r\n");
}

TEST_F(BuilderPageTest, SearchFormNamesItsFieldsUniquely) {
    TSearchInfo page;
    page.m_tables.AddTail("DEPT");
    page.m_strHeader = "H";
    page.m_strFooter = "F";
    page.m_buttons.AddTail(new THtmlButton("f", "Find", THtmlButton::kFind));
    TColumnInfo* fixed = Add(page, "", "DEPT", "DNAME", "vcha");
    fixed->m_bUserEntersValue = FALSE;
    fixed->m_strValue = "fixed";
    CString out;
    page.WriteSearchForm(out, TRUE, TRUE);
    EXPECT_EQ(out, "");  // no column lets the user enter a value

    Add(page, "", "DEPT", "ID", "long", "Name");
    out.Empty();
    page.WriteSearchForm(out, TRUE, TRUE);
    EXPECT_EQ(out,
              "H\r\n<form method=\"post\" action=\"<@cgi><@appfile>?_function=list&"
              "<@UserReferenceArgument>&_start=1\">\r\n<table border=0>\r\n"
              "<tr valign=\"top\" align=\"left\">\r\n\t<td>\r\n\t\tName: \r\n\t</td>\r\n"
              "\r\n\t<td>\r\n\t\t<input name=\"ID\" type=\"text\" size=\"10\" "
              "maxlength=\"30\" value=\"\">\r\n\t</td>\r\n</tr>\r\n</table>\r\n"
              "<input type=\"submit\" value=\"Find\"> \r\n</form>\r\nF\r\n");

    Add(page, "", "DEPT", "ID", "long", "Name");
    TColumnInfo* box = Add(page, "", "DEPT", "flag", "vcha", "Flag");
    box->m_nInputKind = corvane::builders::kInputCheckbox;
    TColumnInfo* chosen = Add(page, "", "DEPT", "a b", "vcha", "AB");
    chosen->m_dwOperator = MakeCode("usop");
    out.Empty();
    page.WriteSearchForm(out, FALSE, FALSE);
    EXPECT_NE(out.Find("?_function=detail&<@UserReferenceArgument>\">\r\n"), -1);
    EXPECT_NE(out.Find("\t\tName 1: \r\n"), -1);
    EXPECT_NE(out.Find("<input name=\"ID_1\" type=\"text\""), -1);
    EXPECT_NE(out.Find("<tr valign=\"top\" align=\"left\">\r\n\t\r\n\t<td>\r\n\t\t<input "
                       "name=\"flag\" type=checkbox value=\"1\" >Flag\r\n\t</td>"),
              -1);
    EXPECT_NE(out.Find("<select name=\"ab_op\" size=1>"), -1);
    EXPECT_NE(out.Find("</select> <input name=\"ab\" type=\"text\""), -1);

    page.m_tables.AddTail("SCOTT.EMP");
    out.Empty();
    page.WriteSearchForm(out, FALSE, TRUE);
    EXPECT_NE(out.Find("<input name=\"DEPT_ID\""), -1);
    EXPECT_NE(out.Find("<input name=\"DEPT_ID_1\""), -1);
}

TEST_F(BuilderPageTest, DetailPageFormsDependOnEditableColumnsAndTheDeleteFlag) {
    TDetailsInfo page;
    page.m_tables.AddTail("DEPT");
    page.m_buttons.AddTail(new THtmlButton("u", "Update", THtmlButton::kUpdate));
    page.m_buttons.AddTail(new THtmlButton("d", "Delete", THtmlButton::kDelete));
    Add(page, "", "DEPT", "DEPTNO", "long", "No");
    TColumnInfo* name = Add(page, "", "DEPT", "DNAME", "vcha", "Name");
    CString out;
    page.WriteDetailPage(out);
    EXPECT_EQ(out,
              "\r\n<@ROWS>\r\n<table border=0>\r\n"
              "<tr valign=\"top\" align=\"left\">\r\n\t<td>\r\n\t\tNo: \r\n\t</td>\r\n"
              "\t<td>\r\n\t\t<@COLUMN \"DEPT.DEPTNO\">\r\n\t</td>\r\n</tr>\r\n"
              "<tr valign=\"top\" align=\"left\">\r\n\t<td>\r\n\t\tName: \r\n\t</td>\r\n"
              "\t<td>\r\n\t\t<@COLUMN \"DEPT.DNAME\">\r\n\t</td>\r\n</tr>\r\n"
              "</table>\r\n</@ROWS>\r\n\r\n");

    name->m_bEditable = TRUE;
    name->m_nInputKind = corvane::builders::kInputListBox;
    name->m_lstFieldValues.AddTail(new CFieldValue("Sales", "SALES"));
    page.m_bDelete = TRUE;
    page.m_strDeleteTable = "DEPT";
    out.Empty();
    page.WriteDetailPage(out);
    EXPECT_NE(out.Find("<@ROWS>\r\n<form method=\"post\" action=\"<@CGI><@APPFILE>?_function="
                       "update&DEPT_uid1=<@COLUMN \"DEPT.DEPTNO\" ENCODING=URL>&"
                       "<@UserReferenceArgument>\">\r\n<table border=0>"),
              -1);
    EXPECT_NE(out.Find("<select name=\"DNAME\" size=1>\r\n<option value=\"SALES\" <@IFEQUAL "
                       "<@COLUMN \"DEPT.DNAME\"> \"SALES\">SELECTED</@IF>>Sales</select>"),
              -1);
    EXPECT_NE(out.Find("</table>\r\n<input type=\"submit\" value=\"Update\"> \r\n</form>\r\n"
                       "<form method=get action=\"<@cgi><@appfile>\">\r\n"
                       "<input type=hidden name=\"_function\" value=\"delete\">\r\n"
                       "<input type=hidden name=\"DEPT_uid1\" value=\"<@COLUMN \"DEPT.DEPTNO\">\">"
                       "\r\n<input type=hidden name=\"_userReference\" value=\"<@UserReference>\">"
                       "\r\n<input type=\"submit\" value=\"Delete\"> \r\n</form>\r\n</@ROWS>"),
              -1)
        << out;
}

std::string FieldText(const char* field) {
    return std::string(field);
}

TEST_F(BuilderPageTest, ListCriteriaFollowTheColumns) {
    TSearchInfo page;
    page.m_tables.AddTail("T");
    TColumnInfo* qty = Add(page, "", "T", "qty", "long");
    qty->m_dwOperator = MakeCode("usop");
    Add(page, "", "T", "n", "vcha")->m_dwOperator = MakeCode("inul");
    TColumnInfo* in = Add(page, "", "T", "i", "vcha");
    in->m_dwOperator = MakeCode("isin");
    in->m_bIncludeIfEmpty = TRUE;
    TColumnInfo* fixed = Add(page, "", "T", "f", "vcha");
    fixed->m_bUserEntersValue = FALSE;
    fixed->m_strValue = "x";
    CCriteriaArray criteria;
    ASSERT_TRUE(page.AddListCriteria(criteria));
    const struct {
        const char* conjunction;
        const char* op;
        const char* column;
        const char* value;
        const char* include;
        const char* quote;
    } rows[] = {
        {"none", "<@ARG qty_op>", "qty", "<@ARG qty>", "false", "false"},
        {"and ", "inul", "n", "", "false", "false"},
        {"and ", "", "i", "<@ARG i>", "true", "true"},
        {"and ", "swth", "f", "x", "false", "true"},
    };
    ASSERT_EQ(criteria.GetCount(), 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        const TCriteriaRec& r = criteria.At(i);
        EXPECT_EQ(FieldText(r.conjunction), rows[i].conjunction) << i;
        EXPECT_EQ(FieldText(r.operatorCode), rows[i].op) << i;
        EXPECT_EQ(FieldText(r.columnName), rows[i].column) << i;
        EXPECT_EQ(FieldText(r.tableName), "T") << i;
        EXPECT_EQ(FieldText(r.value), rows[i].value) << i;
        EXPECT_EQ(FieldText(r.nullValue), "") << i;
        EXPECT_EQ(FieldText(r.includeIfEmpty), rows[i].include) << i;
        EXPECT_EQ(FieldText(r.quoteValue), rows[i].quote) << i;
    }

    // A first position without a column leaves "none" unused.
    page.m_order.SetAt(0, 999);
    CCriteriaArray shifted;
    ASSERT_TRUE(page.AddListCriteria(shifted));
    ASSERT_EQ(shifted.GetCount(), 3u);
    EXPECT_EQ(FieldText(shifted.At(0).conjunction), "and ");
}

TEST_F(BuilderPageTest, KeyCriteriaReadTheLinkArguments) {
    TDetailsInfo page;
    page.m_tables.AddTail("T");
    page.m_tables.AddTail("SCOTT.EMP");
    page.m_strDeleteTable = "SCOTT.EMP";
    CCriteriaArray criteria;
    ASSERT_TRUE(page.AddKeyCriteria(criteria));
    ASSERT_EQ(criteria.GetCount(), 3u);
    EXPECT_EQ(FieldText(criteria.At(0).value), "<@ARG T_uid1>");
    EXPECT_EQ(FieldText(criteria.At(0).conjunction), "none");
    EXPECT_EQ(FieldText(criteria.At(1).value), "<@ARG T_uid2>");
    EXPECT_EQ(FieldText(criteria.At(1).conjunction), "and ");
    EXPECT_EQ(FieldText(criteria.At(1).quoteValue), "true");
    EXPECT_EQ(FieldText(criteria.At(2).value), "<@ARG SCOTTEMP_uid3>");
    EXPECT_EQ(FieldText(criteria.At(2).tableName), "SCOTT.EMP");
    EXPECT_EQ(FieldText(criteria.At(2).includeIfEmpty), "false");

    CCriteriaArray update;
    CColumnInfoArray dictionary;
    ASSERT_TRUE(page.AddUpdateKeyCriteria(update, dictionary));
    EXPECT_EQ(FieldText(update.At(0).includeIfEmpty), "true");
    EXPECT_EQ(dictionary.GetCount(), 3u);

    CCriteriaArray del;
    CColumnInfoArray delDictionary;
    ASSERT_TRUE(page.AddDeleteKeyCriteria(del, delDictionary));
    ASSERT_EQ(del.GetCount(), 1u);
    EXPECT_EQ(FieldText(del.At(0).value), "<@ARG SCOTTEMP_uid1>");
    EXPECT_EQ(FieldText(del.At(0).conjunction), "none");
}

TEST_F(BuilderPageTest, TablesColumnsAndDictionary) {
    TRecordsInfo page;
    page.m_tables.AddTail("EMP");
    page.m_tables.AddTail("SCOTT.EMP");
    page.m_tables.AddTail("DEPT");
    page.m_tables.AddTail("my table");
    CTextArray tables;
    ASSERT_TRUE(page.AddTables(tables));
    ASSERT_EQ(tables.GetCount(), 4u);
    const char* expected[] = {"SCOTT.EMP", "SCOTT.EMP", "DEPT", "\"my table\""};
    for (uint32_t i = 0; i < 4; ++i) {
        const CText* text = tables.GetTextAt(i);
        EXPECT_EQ(std::string(text->PointerAt(0), text->GetCharCount()), expected[i]);
    }
    tables.DeleteAll();

    TColumnInfo* dname = Add(page, "", "DEPT", "DNAME", "vcha");
    TColumnInfo* rowid = Add(page, "", "DEPT", "row id", "rowi");
    CSearchColumnArray columns;
    ASSERT_TRUE(page.AddSearchColumns(columns));
    // The keys not on the page come first, once per listed table.
    ASSERT_EQ(columns.GetCount(), 5u);
    EXPECT_EQ(FieldText(columns.At(0).columnName), "EMPNO");
    EXPECT_EQ(FieldText(columns.At(0).tableName), "SCOTT.EMP");
    EXPECT_EQ(FieldText(columns.At(1).columnName), "EMPNO");
    EXPECT_EQ(FieldText(columns.At(2).columnName), "DEPTNO");
    EXPECT_EQ(FieldText(columns.At(3).columnName), "DNAME");
    EXPECT_EQ(FieldText(columns.At(4).columnName), "\"row id\"");

    CColumnInfoArray dictionary;
    ASSERT_TRUE(page.AddColumnInfoRecords(dictionary));
    ASSERT_TRUE(AddColumnInfoRecord(dictionary, *dname));
    ASSERT_TRUE(AddColumnInfoRecord(dictionary, *rowid));
    ASSERT_EQ(dictionary.GetCount(), 2u);
    EXPECT_EQ(dictionary.At(1).dataType, MakeCode("rowi"));
    EXPECT_EQ(dictionary.At(1).columnType, 3);
    EXPECT_EQ(dictionary.At(1).flags[0], 1);
    EXPECT_EQ(dictionary.At(0).columnType, 0);

    page.m_sortColumns.SetAt(5, new TSortColumn(new TColumnInfo("DEPT", "DNAME", 0, 0, 0), 1));
    page.m_sortColumns.SetAt(6, new TSortColumn(new TColumnInfo("T", "V", 0, 0, 0), 0));
    page.m_sortOrder.SetSize(2);
    page.m_sortOrder.SetAt(0, 6);
    page.m_sortOrder.SetAt(1, 5);
    COrderInfoArray order;
    ASSERT_TRUE(page.AddOrderColumns(order));
    ASSERT_EQ(order.GetCount(), 2u);
    EXPECT_EQ(FieldText(order.At(0).columnName), "V");
    EXPECT_EQ(FieldText(order.At(0).ascending), "false");
    EXPECT_EQ(FieldText(order.At(1).tableName), "DEPT");
    EXPECT_EQ(FieldText(order.At(1).ascending), "true");
    EXPECT_EQ(page.FindSortColumn("t", "v"), page.GetSortColumn(6));
}

TEST_F(BuilderPageTest, UpdateValuesReadTheDetailFields) {
    TDetailsInfo page;
    page.m_tables.AddTail("DEPT");
    Add(page, "", "DEPT", "DNAME", "vcha")->m_bEditable = TRUE;
    Add(page, "", "DEPT", "DEPTNO", "long")->m_bEditable = TRUE;
    Add(page, "", "DEPT", "LOC", "vcha");
    CValueArray values;
    CColumnInfoArray dictionary;
    ASSERT_TRUE(page.AddUpdateValues("dept", values, dictionary));
    ASSERT_EQ(values.GetCount(), 2u);
    EXPECT_EQ(FieldText(values.At(0).name), "DNAME");
    EXPECT_EQ(FieldText(values.At(0).value), "<@ARG DNAME>");
    EXPECT_EQ(FieldText(values.At(0).nullValue), "false");
    EXPECT_EQ(FieldText(values.At(0).includeIfEmpty), "true");
    EXPECT_EQ(FieldText(values.At(0).quoteValue), "true");
    EXPECT_EQ(FieldText(values.At(1).quoteValue), "false");
    EXPECT_EQ(dictionary.GetCount(), 2u);
}

// A name longer than a record's field would be cut into another name: nothing is built.
TEST_F(BuilderPageTest, TextsTooLongForTheirFieldsAreRefused) {
    const std::string longName(128, 'c');
    TSearchInfo page;
    page.m_tables.AddTail("DEPT");
    Add(page, "", "DEPT", longName.c_str(), "vcha");
    CCriteriaArray criteria;
    EXPECT_FALSE(page.AddListCriteria(criteria));
    CSearchColumnArray columns;
    EXPECT_FALSE(page.AddSearchColumns(columns));
    CColumnInfoArray dictionary;
    EXPECT_FALSE(page.AddColumnInfoRecords(dictionary));
    EXPECT_EQ(dictionary.GetCount(), 0u);

    TSearchInfo fits;
    Add(fits, "", "DEPT", std::string(127, 'c').c_str(), "vcha");
    CColumnInfoArray fitting;
    EXPECT_TRUE(fits.AddColumnInfoRecords(fitting));
}

// The arguments of <@ARG ...> tags in a criteria or value text.
void CollectArguments(const char* text, std::set<std::string>& names) {
    static const std::regex arg("<@ARG ([A-Za-z0-9_]+)>");
    const std::string s = text;
    for (auto it = std::sregex_iterator(s.begin(), s.end(), arg); it != std::sregex_iterator();
         ++it)
        names.insert((*it)[1]);
}

// Runs Python's HTML parser over the page with its meta tags taken out; the names the page's
// forms and links send, or "UNBALANCED ..." when a form, table, row, cell or select is not.
std::set<std::string> SentNames(const CString& page) {
    const std::string dir = ::testing::TempDir();
    const std::string html = dir + "builder_page.html";
    const std::string script = dir + "builder_page.py";
    std::ofstream(html, std::ios::binary) << static_cast<LPCSTR>(page);
    std::ofstream(script) << R"PY(
import re, sys
from html.parser import HTMLParser
text = open(sys.argv[1], encoding='latin-1').read()
names = set()
while True:
    stripped = re.sub(r'</?@[^<>]*>', 'M', text)
    if stripped == text:
        break
    text = stripped
for link in re.findall(r'\?_function=[^"]*', text):
    names.update(m for m in re.findall(r'&([A-Za-z0-9_]+)=', link))
class Check(HTMLParser):
    def __init__(self):
        super().__init__()
        self.open = []
    def handle_starttag(self, tag, attrs):
        if tag in ('form', 'table', 'tr', 'td', 'select'):
            self.open.append(tag)
        if tag in ('input', 'select', 'textarea'):
            name = dict(attrs).get('name')
            if name:
                names.add(name)
    def handle_endtag(self, tag):
        if tag in ('form', 'table', 'tr', 'td', 'select'):
            if not self.open or self.open[-1] != tag:
                print('UNBALANCED', tag)
                sys.exit(0)
            self.open.pop()
check = Check()
check.feed(text)
check.close()
if check.open:
    print('UNBALANCED', check.open)
for name in sorted(names):
    print(name)
)PY";
    const std::string command = "python3 " + script + " " + html;
    std::set<std::string> names;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return {"UNBALANCED no python"};
    char line[512];
    while (fgets(line, sizeof line, pipe) != nullptr) {
        std::string name = line;
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
            name.pop_back();
        names.insert(name);
    }
    pclose(pipe);
    return names;
}

TEST_F(BuilderPageTest, FormsSendExactlyTheArgumentsTheActionsRead) {
    const std::set<std::string> system = {"_function", "_userReference", "_start"};
    auto withoutSystem = [&](std::set<std::string> names) {
        for (const std::string& name : system)
            names.erase(name);
        return names;
    };
    // Two tables; clashing names, a blank in a name, a user-chosen operator, every input kind.
    TSearchInfo search;
    search.m_tables.AddTail("SCOTT.EMP");
    search.m_tables.AddTail("DEPT");
    search.m_buttons.AddTail(new THtmlButton("f", "Find", THtmlButton::kFind));
    Add(search, "SCOTT", "EMP", "ENAME", "vcha")->m_dwOperator = MakeCode("usop");
    Add(search, "", "DEPT", "DNAME", "vcha")->m_nInputKind = corvane::builders::kInputPopupMenu;
    Add(search, "", "DEPT", "D NAME", "vcha")->m_nInputKind = corvane::builders::kInputListBox;
    Add(search, "", "DEPT", "DNAME", "bool");
    Add(search, "", "DEPT", "flag", "vcha")->m_nInputKind = corvane::builders::kInputCheckbox;
    TColumnInfo* fixed = Add(search, "", "DEPT", "DNAME", "vcha");
    fixed->m_bUserEntersValue = FALSE;
    fixed->m_strValue = "x";
    CString form;
    search.WriteSearchForm(form, TRUE, TRUE);
    CCriteriaArray criteria;
    ASSERT_TRUE(search.AddListCriteria(criteria));
    std::set<std::string> read;
    for (uint32_t i = 0; i < criteria.GetCount(); ++i) {
        CollectArguments(criteria.At(i).value, read);
        CollectArguments(criteria.At(i).operatorCode, read);
    }
    EXPECT_EQ(withoutSystem(SentNames(form)), read) << form;
    EXPECT_EQ(read.count("DEPT_DNAME_1"), 1u);

    TRecordsInfo list;
    list.m_tables.AddTail("SCOTT.EMP");
    list.m_tables.AddTail("T");
    Add(list, "SCOTT", "EMP", "ENAME", "vcha")->m_dwDisplayKind = MakeCode("ldtl");
    CString listPage;
    list.WriteRecordListPage(listPage);

    TDetailsInfo detail;
    detail.m_tables.AddTail("SCOTT.EMP");
    detail.m_tables.AddTail("T");
    detail.m_bDelete = TRUE;
    detail.m_strDeleteTable = "T";
    detail.m_buttons.AddTail(new THtmlButton("u", "Update", THtmlButton::kUpdate));
    detail.m_buttons.AddTail(new THtmlButton("d", "Delete", THtmlButton::kDelete));
    Add(detail, "SCOTT", "EMP", "ENAME", "vcha")->m_bEditable = TRUE;
    Add(detail, "", "T", "V", "vcha")->m_bEditable = TRUE;
    Add(detail, "", "T", "V", "vcha")->m_bEditable = TRUE;
    TColumnInfo* box = Add(detail, "", "T", "K2", "vcha");
    box->m_bEditable = TRUE;
    box->m_nInputKind = corvane::builders::kInputCheckbox;
    CString detailPage;
    detail.WriteDetailPage(detailPage);

    // The detail search reads the list's link; update and delete read the detail's forms.
    std::set<std::string> keyRead;
    CCriteriaArray keys;
    ASSERT_TRUE(detail.AddKeyCriteria(keys));
    for (uint32_t i = 0; i < keys.GetCount(); ++i)
        CollectArguments(keys.At(i).value, keyRead);
    EXPECT_EQ(withoutSystem(SentNames(listPage)), keyRead) << listPage;

    std::set<std::string> updateRead = keyRead;
    for (const char* table : {"SCOTT.EMP", "T"}) {
        CValueArray values;
        CColumnInfoArray dictionary;
        ASSERT_TRUE(detail.AddUpdateValues(table, values, dictionary));
        for (uint32_t i = 0; i < values.GetCount(); ++i)
            CollectArguments(values.At(i).value, updateRead);
    }
    CCriteriaArray deleteKeys;
    CColumnInfoArray deleteDictionary;
    ASSERT_TRUE(detail.AddDeleteKeyCriteria(deleteKeys, deleteDictionary));
    for (uint32_t i = 0; i < deleteKeys.GetCount(); ++i)
        CollectArguments(deleteKeys.At(i).value, updateRead);
    EXPECT_EQ(withoutSystem(SentNames(detailPage)), updateRead) << detailPage;
    EXPECT_EQ(updateRead.count("T_V_1"), 1u);
}

}  // namespace
