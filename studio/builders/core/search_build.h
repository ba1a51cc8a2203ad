#pragma once
// The database actions of a search application, built from the Search Builder's three page
// models and its two join lists: the Search of the record list, the Search of the record
// detail, one Update per table of the updatable detail columns and the Delete of the detail
// record. Every builder returns a new action the caller owns, or null when there is nothing to
// build or a text does not fit its field: a cut name would be another table's or column's name
// in the SQL, so nothing is built rather than a wrong action.
//
// Owner-qualified names come from the current data source's catalogue. GUI thread only.

#include <map>

#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"
#include "studio/builders/core/page_models.h"

class CJoinCriteriaArray;
class TDeleteSpecification;
class TSearchSpecification;
class TUpdateSpecification;

class CSearchQueryBuilder {
public:
    // The models and lists stay the caller's; the join lists hold CJoinInfo.
    CSearchQueryBuilder(const TSearchInfo& search, const TRecordsInfo& records,
                        const TDetailsInfo& details, const CObList& joins,
                        const CObList& detailJoins)
        : m_search(search),
          m_records(records),
          m_details(details),
          m_joins(joins),
          m_detailJoins(detailJoins) {}

    TSearchSpecification* BuildRecordListSpecification(const CString& name) const;
    // Null as well when the Record Detail page has no columns.
    TSearchSpecification* BuildRecordDetailSpecification(const CString& name) const;
    // The Update of one table of UpdateTables(); null as well when the table has no key, as is
    // the Delete: either would change every row.
    TUpdateSpecification* BuildUpdateSpecification(const CString& name, const CString& table) const;
    // Null as well unless delete is allowed and a delete table is named.
    TDeleteSpecification* BuildDeleteSpecification(const CString& name) const;

    // The action names of the Search columns' value queries, which the criteria refer to; the
    // map stays the caller's.
    void SetValueQueryNames(const std::map<const TColumnInfo*, CString>* names) {
        m_pQueryNames = names;
    }

    // The distinct tables of the updatable Record Detail columns, in order of first use.
    void UpdateTables(CStringList& tables) const;

    // One record per join of the list, in list order. FALSE, with the text that does not fit
    // (a quoted table or column name) in refused, when a name passes its field.
    static BOOL BuildJoinCriteria(const CObList& joins, CJoinCriteriaArray& criteria,
                                  CString* refused = nullptr);
    // The first join text of both lists that does not fit its field; empty when all fit.
    CString FindOversizedJoinText() const;

private:
    BOOL AddDataDictionary(TSearchSpecification& action) const;

    const TSearchInfo& m_search;
    const TRecordsInfo& m_records;
    const TDetailsInfo& m_details;
    const CObList& m_joins;
    const CObList& m_detailJoins;
    const std::map<const TColumnInfo*, CString>* m_pQueryNames = nullptr;
};

namespace corvane::builders {

// The table name owner-qualified from the catalogue when it has no owner and the current data
// source's catalogue lists it under one, then quoted as SQL needs.
CString QualifiedTableName(const CString& table);

}  // namespace corvane::builders
