/*
 * Prepares the page models of a search application and builds its ordered list of actions, a chain
 * of If and ElseIf tests on the "_function" argument with the work of each request below its
 * branch. PrepareTables settles the table lists and checks the joins. CanBuildActions tests
 * whether the pages suffice and may change which list columns link to the detail page, so it has
 * to run before BuildActions writes that page. BuildActions names each action, records the name in
 * m_created and appends parents before their children.
 */
#include "studio/builders/core/search_group.h"

#include <memory>
#include <new>
#include <vector>

#include "model/action_kind.h"
#include "model/block_actions.h"
#include "model/direct_dbms_action.h"
#include "model/jump_actions.h"
#include "model/modify_actions.h"
#include "model/search_action.h"
#include "model/search_records.h"
#include "studio/builders/core/action_factories.h"
#include "studio/builders/core/builder_strings.h"
#include "studio/builders/core/search_build.h"
#include "studio/editors/core/editor_records.h"
#include "studio/shell/core/sql_names.h"
#include "studio/workspace/core/query_records.h"

using corvane::builders::GeneratedText;
using corvane::builders::LoadBuilderString;
using corvane::builders::MakeCode;
using corvane::builders::MakeFieldName;
using corvane::builders::MakeIdentifier;

namespace {

constexpr char kLineEnd[] = "\r\n";
// The links and forms of the generated pages send this argument, and the branches of the chain
// test it.
constexpr char kFunctionArgument[] = "<@ARG _function>";
// Numbered names are kept within this length by cutting the stem, never the number.
constexpr int kMaxActionName = 31;

// Case is ignored, so "Form" and "form" count as the same action name.
BOOL ListHolds(const CStringList& list, const CString& name) {
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        if (list.GetNext(pos).CompareNoCase(name) == 0)
            return TRUE;
    }
    return FALSE;
}

// Goes through SameTable instead of comparing text, so that pruning and adding agree on when two
// names mean one table.
BOOL HoldsTable(const CStringList& tables, const CString& table) {
    for (POSITION pos = tables.GetHeadPosition(); pos != nullptr;) {
        if (corvane::builders::SameTable(tables.GetNext(pos), table))
            return TRUE;
    }
    return FALSE;
}

// Empty names and repeats are dropped, and the others keep the order in which they first appear.
void AddTable(CStringList& tables, const CString& table) {
    if (!table.IsEmpty() && !HoldsTable(tables, table))
        tables.AddTail(table);
}

void AddColumnTables(const TInfoBase& page, CStringList& tables) {
    for (const TColumnInfo* column : page.OrderedColumns())
        AddTable(tables, column->GetQualifiedTable());
}

void AddJoinTableNames(const CObList& joins, CStringList& tables) {
    for (POSITION pos = joins.GetHeadPosition(); pos != nullptr;) {
        if (const auto* join = static_cast<const CJoinInfo*>(joins.GetNext(pos))) {
            AddTable(tables, join->GetFirstTable());
            AddTable(tables, join->GetSecondTable());
        }
    }
}

BOOL HasColumns(const TInfoBase& page) {
    return !page.OrderedColumns().empty();
}

// The row is allocated here and belongs to the caller, who has to delete it.
CExpressionInfo* Row(const char* conjunction, const char* op, const CString& right) {
    auto* row = new CExpressionInfo;
    row->m_strConjunction = conjunction;
    row->m_strLeft = kFunctionArgument;
    row->m_strOperator = op;
    row->m_strRight = right;
    return row;
}

// "_function" is the value, or with alsoEmpty, the value or nothing (the first request).
TIfSpecification* FunctionTest(const CString& name, ActionKind kind, const char* value,
                               BOOL alsoEmpty) {
    CObList rows;
    // The first row has no conjunction, as nothing stands before it. With "sform" and alsoEmpty
    // the rows read: equal to "sform", or empty.
    rows.AddTail(Row("", "iseq", value));
    if (alsoEmpty)
        rows.AddTail(Row("or  ", "iemp", CString()));
    TIfSpecification* action = corvane::builders::NewConditionActionFromRows(name, kind, rows);
    // The list holds bare pointers and does not free them, so the rows are deleted here once the
    // action has been made from them.
    while (!rows.IsEmpty())
        delete rows.RemoveHead();
    return action;
}

// The argument names of the Record Detail page's editable fields, as the page writes them.
template <class Visit>
void ForEachEditableField(const TDetailsInfo& details, Visit visit) {
    // The names match those on the page because the walk is the same as in WriteDetailPage: same
    // column order, an empty list at the start, and read-only columns draw no name. A visitor that
    // wants fewer fields must skip them itself; filtering here would leave out names that later
    // ones are numbered against.
    const BOOL multiTable = details.IsMultiTable();
    CStringList used;
    for (const TColumnInfo* column : details.OrderedColumns()) {
        if (column->m_bEditable)
            visit(*column, MakeFieldName(*column, multiTable, &used));
    }
}

}  // namespace

namespace corvane::builders {

// A name has to be free in two places: the file, which fileUnique answers for, and the names in
// created. With a null created the second test is left out, and without fileUnique the first.
CString MakeUniqueActionName(const CString& requested, const CStringList* created,
                             const std::function<CString(const CString&)>& fileUnique) {
    auto inFile = [&fileUnique](const CString& name) {
        CString unique = fileUnique ? fileUnique(name) : name;
        // Spaces are replaced after the file test, so that those it may have added go as well.
        unique.Replace(' ', '_');
        return unique;
    };
    CString name = inFile(requested);
    if (created == nullptr || !ListHolds(*created, name))
        return name;
    int n = 0;
    // Counting goes on from the last digit alone, while the stem loses all its trailing digits.
    // "Update1" already created gives n = 1 and the stem "Update", so the candidates are
    // "Update1", then "Update2".
    const int last = name.GetLength() - 1;
    if (last >= 0 && name[last] >= '0' && name[last] <= '9')
        n = name[last] - '0';
    CString stem = name;
    while (!stem.IsEmpty() && stem[stem.GetLength() - 1] >= '0' &&
           stem[stem.GetLength() - 1] <= '9')
        stem = stem.Left(stem.GetLength() - 1);
    const bool digitRemoved = stem.GetLength() != name.GetLength();
    for (bool first = true;; first = false) {
        CString candidate;
        // A name without trailing digits is tried once more unchanged, then numbered from 0:
        // "Return", "Return0", "Return1".
        if (first && !digitRemoved) {
            candidate = stem;
        } else {
            CString number;
            number.Format("%d", n++);
            // A two-digit number leaves room for 29 characters of the stem, so the result stays at
            // 31.
            const int room = kMaxActionName - number.GetLength();
            if (room <= 0)
                return stem;
            candidate = stem.Left(room) + number;
        }
        // The numbered name can itself be taken in the file, so it is put to the file again and
        // the answer is what gets compared.
        candidate = inFile(candidate);
        if (!ListHolds(*created, candidate))
            return candidate;
    }
}

CString NextValueQueryName(const CString& base, CStringList& used) {
    // Cutting to 27 characters leaves 4 of the 31 for the suffix.
    CString stem = base.Left(27);
    MakeIdentifier(stem);
    const CString suffix = LoadBuilderString(IDS_SQL_ACTION_SUFFIX);
    CString candidate = stem + suffix;
    for (int counter = 1; used.Find(candidate) != nullptr; ++counter) {
        // A full-length name gives up one character of its stem for the counter. With a stem of 27
        // and a suffix of 4, the first repeat is 26 + 4 + 1 = 31 characters; a shorter stem is
        // kept whole.
        const CString cut = candidate.GetLength() == 31 ? stem.Left(stem.GetLength() - 1) : stem;
        candidate.Format("%s%s%d", static_cast<LPCSTR>(cut), static_cast<LPCSTR>(suffix), counter);
    }
    used.AddTail(candidate);
    return candidate;
}

CString MissingFieldsPage(const CString& items) {
    const char* L = kLineEnd;
    CString head;
    // Each %s stands for a line end, 16 in the head and 7 in the tail. The number of arguments has
    // to change with the text, since Format cannot check it.
    head.Format(
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2//EN\">%s<HTML>%s%s<HEAD>%s\t<TITLE>"
        "Error: Missing Required Fields</TITLE>%s</HEAD>%s%s<BODY>%s%s<H2>Error: Missing "
        "Required Fields</H2>%s%s<P>%s\tThe record could not be added because the "
        "following required fields were left empty:%s</P>%s%s<UL TYPE=SQUARE>%s",
        L, L, L, L, L, L, L, L, L, L, L, L, L, L, L, L);
    CString tail;
    tail.Format(
        "</UL>%s%s<P>%sPlease go back and enter values for these fields.</P>%s%s</BODY>"
        "%s%s</HTML>",
        L, L, L, L, L, L, L);
    // The items are joined on and not passed through Format, so a percent sign in a label stays
    // plain text.
    return head + items + tail;
}

}  // namespace corvane::builders

// Removes the tables that neither a column nor a join uses any more. The search and record list
// pages share one list, and the detail page has its own.
void CSearchGroupBuilder::PruneTableList(BOOL searchAndList) {
    CStringList& list = searchAndList ? m_tables : m_detailTables;
    CStringList used(10);
    if (searchAndList) {
        AddColumnTables(m_search, used);
        AddColumnTables(m_records, used);
        AddJoinTableNames(m_joins, used);
    } else {
        AddColumnTables(m_details, used);
        AddJoinTableNames(m_detailJoins, used);
    }
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        // The position is kept before GetNext moves on: removing an entry makes its own position
        // invalid, but not that of the next one.
        const POSITION at = pos;
        if (!HoldsTable(used, list.GetNext(pos)))
            list.RemoveAt(at);
    }
}

void CSearchGroupBuilder::AddJoinTables(BOOL searchAndList) {
    AddJoinTableNames(searchAndList ? m_joins : m_detailJoins,
                      searchAndList ? m_tables : m_detailTables);
}

// The steps build on each other: prune, check that the join names fit, check that the tables are
// joined, then complete the lists and copy them. After FALSE the page models still have their old
// lists, though the builder's own are already pruned.
BOOL CSearchGroupBuilder::PrepareTables(CUserMessage& message) {
    PruneTableList(TRUE);
    PruneTableList(FALSE);
    const CSearchQueryBuilder query(m_search, m_records, m_details, m_joins, m_detailJoins);
    const CString oversized = query.FindOversizedJoinText();
    if (!oversized.IsEmpty()) {
        message.text.Format(LoadBuilderString(corvane::builders::IDS_JOIN_NAME_TOO_LONG),
                            static_cast<LPCSTR>(oversized));
        message.type = MB_ICONSTOP | MB_OK;
        return FALSE;
    }
    CStringList listTables(10);
    CStringList detailTables(10);
    AddColumnTables(m_search, listTables);
    AddColumnTables(m_records, listTables);
    AddColumnTables(m_details, detailTables);
    // The lists hold column tables alone, so a side with one table needs no join. If either side
    // has two, both are verified.
    if (listTables.GetCount() >= 2 || detailTables.GetCount() >= 2) {
        CJoinCriteriaArray joins;
        CJoinCriteriaArray detailJoins;
        // The results can be ignored because the size check above has already converted the same
        // joins.
        CSearchQueryBuilder::BuildJoinCriteria(m_joins, joins);
        CSearchQueryBuilder::BuildJoinCriteria(m_detailJoins, detailJoins);
        if (!corvane::shell::VerifyTablesJoined(listTables, joins) ||
            !corvane::shell::VerifyTablesJoined(detailTables, detailJoins))
            return FALSE;
    }
    // Adds the tables that appear in joins only, such as one that links two others but shows no
    // column itself.
    AddJoinTables(TRUE);
    AddJoinTables(FALSE);
    corvane::builders::CopyStringList(m_search.m_tables, m_tables);
    corvane::builders::CopyStringList(m_records.m_tables, m_tables);
    corvane::builders::CopyStringList(m_details.m_tables, m_detailTables);
    return TRUE;
}

// Besides testing, this changes the record list: it can set the display kind of its columns.
BOOL CSearchGroupBuilder::CanBuildActions(CUserMessage& message, const CallerPrompt& ask) {
    using namespace corvane::builders;
    const BOOL hasList = HasColumns(m_records);
    const BOOL hasDetail = HasColumns(m_details);
    if (!hasList && !hasDetail) {
        message =
            CUserMessage{LoadBuilderString(IDS_NOT_ENOUGH_TO_BUILD), MB_ICONINFORMATION | MB_OK};
        return FALSE;
    }
    // The keys matter because the link from the list and the detail search find a record by them.
    if (hasList && m_search.MissingPrimaryKeys(message))
        return FALSE;
    if (hasDetail && m_details.MissingPrimaryKeys(message))
        return FALSE;
    // Without a list there are no links to settle.
    if (!hasList)
        return TRUE;
    const std::vector<TColumnInfo*> columns = m_records.OrderedColumns();
    bool linked = false;
    for (const TColumnInfo* column : columns)
        linked = linked || column->m_dwDisplayKind == MakeCode("ldtl");
    // Links to a detail page without columns would lead nowhere, so the user decides; any answer
    // but Yes stops the build.
    if (linked && !hasDetail) {
        const CUserMessage question{LoadBuilderString(IDS_REMOVE_DETAIL_LINKS),
                                    MB_ICONINFORMATION | MB_YESNO};
        if (AskCaller(ask, question) != IDYES)
            return FALSE;
        for (TColumnInfo* column : columns)
            column->m_dwDisplayKind = MakeCode("ntxt");
    } else if (!linked && hasDetail) {
        // Without a link the detail page could not be reached from the list, so the first column
        // gets one. There is a first column, since hasList is true here.
        columns.front()->m_dwDisplayKind = MakeCode("ldtl");
    }
    return TRUE;
}

// The rows are allocated here and the caller deletes them. Required fields A and B give two rows:
// A is empty, or B is empty. A field that is not required adds no row but has still drawn its
// name, which keeps the later names right.
void CSearchGroupBuilder::BuildRequiredFieldConditions(CObList& rows) const {
    ForEachEditableField(m_details, [&rows](const TColumnInfo& column, const CString& name) {
        if (!column.m_bRequired)
            return;
        auto* row = new CExpressionInfo;
        row->m_strConjunction = rows.IsEmpty() ? "" : "or  ";
        row->m_strLeft.Format("<@ARG %s>", static_cast<LPCSTR>(name));
        row->m_strOperator = "iemp";
        rows.AddTail(row);
    });
}

// The page carries an item for each required field, and the server shows just those whose argument
// is empty when the page is sent.
void CSearchGroupBuilder::BuildMissingFieldsPage(CString& html) const {
    CString items;
    ForEachEditableField(m_details, [&items](const TColumnInfo& column, const CString& name) {
        if (column.m_bRequired)
            items.AppendFormat("<@IFEMPTY <@ARG %s>>%s\t<LI>%s%s</@IF>%s",
                               static_cast<LPCSTR>(name), kLineEnd,
                               static_cast<LPCSTR>(column.m_strLabel), kLineEnd, kLineEnd);
    });
    html = corvane::builders::MissingFieldsPage(items);
}

// With againstCreated FALSE the name is checked by the host alone. It is recorded in either case,
// so that later names checked against the list avoid it.
CString CSearchGroupBuilder::UniqueName(const CString& name, BOOL againstCreated) {
    const CString unique = corvane::builders::MakeUniqueActionName(
        name, againstCreated ? &m_created : nullptr, [this](const CString& candidate) {
            return m_pHost != nullptr ? m_pHost->MakeUniqueActionName(candidate) : candidate;
        });
    m_created.AddTail(unique);
    return unique;
}

CBuiltActionList* CSearchGroupBuilder::BuildActions(CUserMessage& notMade) {
    using namespace corvane::builders;
    // Names of an earlier build must not push this one to numbered names.
    m_created.RemoveAll();
    auto list = std::make_unique<CBuiltActionList>();
    CString failed;
    // Takes over the action it is given. After the first failure nothing more is appended and
    // later actions are deleted, so the steps below need no checks of their own, and failed keeps
    // the name of the first one.
    auto add = [&](const CString& name, TQuerySpecification* action, const CString& parent,
                   BOOL dataSource) {
        if (!failed.IsEmpty())
            delete action;
        else if (!AppendBuiltAction(*list, m_pHost, action, parent,
                                    dataSource ? &m_source : nullptr))
            failed = name;
    };

    const BOOL hasList = HasColumns(m_records);
    const BOOL hasDetail = HasColumns(m_details);
    BOOL anyUpdatable = FALSE;
    BOOL anyRequired = FALSE;
    for (const TColumnInfo* column : m_details.OrderedColumns()) {
        anyUpdatable = anyUpdatable || column->m_bEditable;
        // A required column counts only when it is editable, because a read-only one sends no
        // argument to test.
        anyRequired = anyRequired || (column->m_bEditable && column->m_bRequired);
    }
    CString form;
    m_search.WriteSearchForm(form, m_records.m_bPaging, hasList);
    const BOOL hasForm = !form.IsEmpty();

    CSearchQueryBuilder query(m_search, m_records, m_details, m_joins, m_detailJoins);
    // The value queries are named before the criteria that read their results are written.
    std::map<const TColumnInfo*, CString> queryNames;
    // The query keeps a pointer to the map, so names entered further down are seen when the
    // criteria are written. The map must outlive the builds.
    query.SetValueQueryNames(&queryNames);

    if (hasForm) {
        const CString ifForm = UniqueName("IfForm", FALSE);
        // The first request carries no "_function" and has to show the form, so the empty value
        // passes this test too.
        add(ifForm, FunctionTest(ifForm, kKindIf, "sform", TRUE), CString(), FALSE);
        const CString formName = UniqueName("Form", FALSE);
        add(formName, NewResultsActionWithText(formName, GeneratedText(form)), ifForm, FALSE);
    }
    if (hasList) {
        // Without a form the list opens the chain: the branch becomes an If and also answers the
        // first request.
        const CString branch = UniqueName(hasForm ? "ElseIfList" : "IfList", FALSE);
        add(branch, FunctionTest(branch, hasForm ? kKindElseIf : kKindIf, "list", !hasForm),
            CString(), FALSE);
        CStringList usedQueryNames(10);
        const BOOL multiTable = m_search.IsMultiTable();
        for (const TColumnInfo* column : m_search.OrderedColumns()) {
            // A value typed by the user comes from the form, and other sources need no query of
            // their own.
            if (column->m_bUserEntersValue || column->m_nValueSource != kValueFromActionResult)
                continue;
            const CString base = multiTable ? column->m_strTableName + "." + column->m_strColumnName
                                            : column->m_strColumnName;
            const CString name = UniqueName(NextValueQueryName(base, usedQueryNames));
            // Has to happen before the record list search is built below, since its criteria look
            // up the query by column.
            queryNames[column] = name;
            TCustomSpecification* action = NewDirectDBMSAction(name, column->m_strValue);
            if (action != nullptr) {
                // The data source is set here directly, which is why add is told not to.
                CDSPref::ToSourceSpecification(&m_source, action);
                // The query supplies one value for a criterion, so one row is enough.
                const CText one("1");
                action->SetMaxRows(&one);
            }
            add(name, action, branch, FALSE);
        }
        const CString recordList = UniqueName("RecordList");
        add(recordList, query.BuildRecordListSpecification(recordList), branch, TRUE);
    }
    if (hasDetail) {
        // With neither form nor list the detail page is the start page and takes the empty request
        // as well.
        const BOOL first = !hasForm && !hasList;
        const CString branch = UniqueName(first ? "IfDetail" : "ElseIfDetail", FALSE);
        add(branch, FunctionTest(branch, first ? kKindIf : kKindElseIf, "detail", first), CString(),
            FALSE);
        const CString recordDetail = UniqueName("RecordDetail");
        add(recordDetail, query.BuildRecordDetailSpecification(recordDetail), branch, TRUE);
    }
    // An ElseIf can stand here because an editable column means that the detail page has columns,
    // so its branch is already in the chain.
    if (anyUpdatable) {
        const CString branch = UniqueName("ElseIfUpdate");
        add(branch, FunctionTest(branch, kKindElseIf, "update", FALSE), CString(), FALSE);
        CString updateParent = branch;
        CObList required;
        if (anyRequired)
            BuildRequiredFieldConditions(required);
        // With required fields the update branch splits in two: the check with its message page,
        // and an Else that becomes the parent of the updates and their response. Nothing is then
        // updated while a required field is empty.
        if (!required.IsEmpty()) {
            const CString check = UniqueName("IfMissingRequiredField");
            add(check, NewConditionActionFromRows(check, kKindIf, required), branch, FALSE);
            CString page;
            BuildMissingFieldsPage(page);
            const CString message = UniqueName("MissingFieldsMessage");
            add(message, NewResultsActionWithText(message, GeneratedText(page)), check, FALSE);
            updateParent = UniqueName("ElseDoUpdate");
            add(updateParent, NewElseAction(updateParent), branch, FALSE);
        }
        // The condition has been made by now, and its rows are still owned here.
        while (!required.IsEmpty())
            delete required.RemoveHead();
        CStringList tables(10);
        query.UpdateTables(tables);
        int position = 0;
        for (POSITION pos = tables.GetHeadPosition(); pos != nullptr;) {
            // One Update per table, numbered from 1 in the order in which the detail columns first
            // use the tables.
            const CString table = tables.GetNext(pos);
            ++position;
            CString requested;
            requested.Format(LoadBuilderString(IDS_UPDATE_ACTION_NAME), position);
            const CString name = UniqueName(requested);
            add(name, query.BuildUpdateSpecification(name, table), updateParent, TRUE);
        }
        const CString response = UniqueName("UpdateResponse");
        add(response,
            NewResultsActionWithText(response, GeneratedText(m_details.m_strUpdateResponse)),
            updateParent, FALSE);
    }
    if (m_details.m_bDelete) {
        const CString branch = UniqueName("ElseIfDelete");
        add(branch, FunctionTest(branch, kKindElseIf, "delete", FALSE), CString(), FALSE);
        if (!m_details.GetDeleteTable().IsEmpty()) {
            const CString name = UniqueName("Delete");
            add(name, query.BuildDeleteSpecification(name), branch, TRUE);
        }
        const CString response = UniqueName("DeleteResponse");
        add(response,
            NewResultsActionWithText(response, GeneratedText(m_details.m_strDeleteResponse)),
            branch, FALSE);
    }
    // Closes the chain: a "_function" that no branch above knows ends at this error page.
    const CString elseError = UniqueName("ElseError");
    add(elseError, NewElseAction(elseError), CString(), FALSE);
    const CString invalid = UniqueName("InvalidFunction");
    add(invalid, NewResultsAction(invalid, LoadBuilderString(IDS_INVALID_FUNCTION)), elseError,
        FALSE);
    // It has no parent and comes after the whole chain, so it belongs to no single branch.
    const CString stop = UniqueName("Return");
    add(stop, NewReturnAction(stop), CString(), FALSE);

    // One failed action drops the whole list, because a chain with a gap would leave a link or
    // form of the pages without its answer.
    if (!failed.IsEmpty()) {
        notMade.text.Format(LoadBuilderString(IDS_ACTION_NOT_MADE), static_cast<LPCSTR>(failed));
        notMade.type = MB_ICONSTOP | MB_OK;
        return nullptr;
    }
    return list.release();
}
