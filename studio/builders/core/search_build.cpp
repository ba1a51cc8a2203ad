/*
 * Turns the page models and join lists into search, update and delete actions. Each builder
 * collects criteria, columns or values and dictionary records in local arrays, puts them into a
 * new action and releases it to the caller after the last step that can fail; an earlier return
 * frees it. The HTML written by the page models becomes the result text of the two searches. The
 * names of the value queries must be in the map before a search with list criteria is built,
 * because those criteria are given the map.
 */
#include "studio/builders/core/search_build.h"

#include <memory>

#include "model/modify_actions.h"
#include "model/search_action.h"
#include "model/search_records.h"
#include "studio/builders/core/action_factories.h"
#include "studio/shell/core/sql_names.h"
#include "studio/workspace/core/query_records.h"

using corvane::builders::GeneratedText;

namespace {

// The search form of a paged list sends this argument as 1.
constexpr char kStartArgument[] = "<@ARG _start>";

BOOL HasColumns(const TInfoBase& page) {
    return !page.OrderedColumns().empty();
}

void SetResults(TQuerySpecification& action, const CString& html) {
    const CText text = GeneratedText(html);
    action.SetResultsOutput(&text);
}

void SetNoResults(TQuerySpecification& action, const CString& html) {
    const CText text = GeneratedText(html);
    action.SetNoResultsOutput(&text);
}

void SetMaxRows(TSearchSpecification& action, const CString& rows) {
    const CText text(static_cast<LPCSTR>(rows));
    action.SetMaxRows(&text);
}

// The action gets its tables only after all of them have been collected, so a failure leaves it
// without a partial list.
BOOL SetPageTables(TSearchSpecification& action, const TInfoBase& page) {
    CTextArray tables;
    if (!page.AddTables(tables))
        return FALSE;
    action.SetTables(&tables);
    return TRUE;
}

// Works on a copy, since the quoting changes its argument in place.
CString Quoted(const CString& name) {
    CString text = name;
    corvane::shell::QuoteSqlIdentifier(text);
    return text;
}

}  // namespace

// Null entries are skipped. The names are measured after quoting, because the quotes take up room
// in the field as well. Records appended before a failure stay in criteria, so a caller must not
// use the array after FALSE.
BOOL CSearchQueryBuilder::BuildJoinCriteria(const CObList& joins, CJoinCriteriaArray& criteria,
                                            CString* refused) {
    for (POSITION pos = joins.GetHeadPosition(); pos != nullptr;) {
        const auto* join = static_cast<const CJoinInfo*>(joins.GetNext(pos));
        if (join == nullptr)
            continue;
        TJoinCriteriaRec record = EmptyRecord<TJoinCriteriaRec>();
        // The order has to match the fields below, which are filled by index. Entries 1 and 3 are
        // the two tables, which the self join test relies on.
        const CString texts[] = {Quoted(join->GetFirstColumn()), Quoted(join->GetFirstTable()),
                                 Quoted(join->GetSecondColumn()), Quoted(join->GetSecondTable())};
        char* fields[] = {record.firstColumn, record.firstTable, record.secondColumn,
                          record.secondTable};
        for (int i = 0; i < 4; ++i) {
            if (!StoreFieldText(fields[i], static_cast<LPCSTR>(texts[i]))) {
                if (refused != nullptr)
                    *refused = texts[i];
                return FALSE;
            }
        }
        const DWORD op = join->GetOperator();
        // An operator other than the two outer joins is stored as an equal join.
        record.joinType = op == kJoinLeftOuter || op == kJoinRightOuter ? op : kJoinEqual;
        StoreFieldText(record.extraText, join->GetJoinType() != 0 ? "true" : "false");
        // Both names are already quoted here, and case is ignored: a table joined to itself under
        // different capitals still counts as a self join.
        record.selfJoin = texts[1].CompareNoCase(texts[3]) == 0 ? 1 : 0;
        if (criteria.Append(record) < 0)
            return FALSE;
    }
    return TRUE;
}

// Runs the real conversion into arrays that are then dropped, so this check and the later build
// cannot disagree about what fits.
CString CSearchQueryBuilder::FindOversizedJoinText() const {
    CString refused;
    for (const CObList* joins : {&m_joins, &m_detailJoins}) {
        CJoinCriteriaArray criteria;
        if (!BuildJoinCriteria(*joins, criteria, &refused))
            return refused;
    }
    return CString();
}

// Both searches get the records of all three pages, not just those of the page they show.
BOOL CSearchQueryBuilder::AddDataDictionary(TSearchSpecification& action) const {
    CColumnInfoArray& dictionary = *action.DataDictionaryArray();
    return m_search.AddColumnInfoRecords(dictionary) &&
           m_records.AddColumnInfoRecords(dictionary) && m_details.AddColumnInfoRecords(dictionary);
}

TSearchSpecification* CSearchQueryBuilder::BuildRecordListSpecification(const CString& name) const {
    auto action = std::make_unique<TSearchSpecification>();
    action->SetName(CText(static_cast<LPCSTR>(name)));
    CJoinCriteriaArray joins;
    CCriteriaArray criteria;
    CSearchColumnArray columns;
    // The tests run from left to right and stop at the first failure, so the local arrays are
    // handed to the action only when complete.
    if (!BuildJoinCriteria(m_joins, joins) || !SetPageTables(*action, m_search) ||
        !m_search.AddListCriteria(criteria, m_pQueryNames))
        return nullptr;
    action->SetJoinCriteria(&joins);
    action->SetCriteria(&criteria);

    if (HasColumns(m_records)) {
        COrderInfoArray order;
        if (!m_records.AddSearchColumns(columns) || !m_records.AddOrderColumns(order))
            return nullptr;
        action->SetOrderColumns(&order);
        // A negative limit is read as one row; none means every row, and then there is no page
        // to start from either.
        const LONG maxRows = m_records.m_nMaxRows < 0 ? 1 : m_records.m_nMaxRows;
        // For example, a limit of -5 gives "1", 50 gives "50", and 0 sets neither a limit nor a
        // start row.
        if (maxRows > 0) {
            CString rows;
            rows.Format("%ld", static_cast<long>(maxRows));
            SetMaxRows(*action, rows);
            if (m_records.m_bPaging) {
                action->SetStartRow(CText(kStartArgument));
                action->SetTotalRows(1);
            }
        }
        SetNoResults(*action, m_search.m_strNoMatches);
        CString html;
        m_records.WriteRecordListPage(html);
        SetResults(*action, html);
    } else {
        // Without a list the one record found is shown directly on the detail page.
        if (!m_details.AddSearchColumns(columns))
            return nullptr;
        SetMaxRows(*action, "1");
        SetNoResults(*action, m_records.m_strNoMatches);
        CString html;
        m_details.WriteDetailPage(html);
        SetResults(*action, html);
    }
    // Shared by both branches, since each fills the same array with the columns of the page it
    // shows.
    action->SetSearchColumns(&columns);
    if (!AddDataDictionary(*action))
        return nullptr;
    return action.release();
}

// The joins and tables are those of the detail page, which can differ from the ones the list
// search uses.
TSearchSpecification* CSearchQueryBuilder::BuildRecordDetailSpecification(
    const CString& name) const {
    if (!HasColumns(m_details))
        return nullptr;
    auto action = std::make_unique<TSearchSpecification>();
    action->SetName(CText(static_cast<LPCSTR>(name)));
    CJoinCriteriaArray joins;
    CCriteriaArray criteria;
    CSearchColumnArray columns;
    if (!BuildJoinCriteria(m_detailJoins, joins) || !SetPageTables(*action, m_details))
        return nullptr;
    // The list's link hands over its key values; without a list the search form's values find
    // the record.
    if (HasColumns(m_records)) {
        // These criteria read the arguments that the list's link carries, so they depend on the
        // key names written by WriteKeyLink.
        if (!m_records.AddKeyCriteria(criteria))
            return nullptr;
    } else if (HasColumns(m_search) && !m_search.AddListCriteria(criteria, m_pQueryNames)) {
        return nullptr;
    }
    if (!m_details.AddSearchColumns(columns) || !AddDataDictionary(*action))
        return nullptr;
    action->SetJoinCriteria(&joins);
    action->SetCriteria(&criteria);
    action->SetSearchColumns(&columns);
    // The page is laid out for a single record, its forms included.
    SetMaxRows(*action, "1");
    CString html;
    m_details.WriteDetailPage(html);
    SetResults(*action, html);
    return action.release();
}

void CSearchQueryBuilder::UpdateTables(CStringList& tables) const {
    // The caller's list is replaced, not extended.
    tables.RemoveAll();
    m_details.CollectTables(tables, TRUE);
}

TUpdateSpecification* CSearchQueryBuilder::BuildUpdateSpecification(const CString& name,
                                                                    const CString& table) const {
    if (table.IsEmpty())
        return nullptr;
    auto action = std::make_unique<TUpdateSpecification>();
    action->SetName(CText(static_cast<LPCSTR>(name)));
    CCriteriaArray criteria;
    CValueArray values;
    CColumnInfoArray dictionary;
    // Keys and values add to one dictionary, because the statement uses the columns of both.
    if (!corvane::builders::SetOnlyTable(*action, corvane::builders::QualifiedTableName(table)) ||
        !m_details.AddUpdateKeyCriteria(table, criteria, dictionary) ||
        !m_details.AddUpdateValues(table, values, dictionary))
        return nullptr;
    // Without a key the statement would change every row of the table.
    if (criteria.GetCount() == 0)
        return nullptr;
    action->SetCriteria(&criteria);
    action->SetValues(&values);
    action->DataDictionaryArray()->AssignArray(dictionary);
    action->SetAutoCommit(1);
    return action.release();
}

// Both conditions are needed: the delete option and a table to delete from. The keys are those of
// that table.
TDeleteSpecification* CSearchQueryBuilder::BuildDeleteSpecification(const CString& name) const {
    if (!m_details.m_bDelete || m_details.GetDeleteTable().IsEmpty())
        return nullptr;
    auto action = std::make_unique<TDeleteSpecification>();
    action->SetName(CText(static_cast<LPCSTR>(name)));
    CCriteriaArray criteria;
    CColumnInfoArray dictionary;
    if (!corvane::builders::SetOnlyTable(
            *action, corvane::builders::QualifiedTableName(m_details.GetDeleteTable())) ||
        !m_details.AddDeleteKeyCriteria(criteria, dictionary) || criteria.GetCount() == 0)
        return nullptr;
    action->SetCriteria(&criteria);
    action->DataDictionaryArray()->AssignArray(dictionary);
    action->SetAutoCommit(1);
    return action.release();
}
