#pragma once
// The group of actions a search application runs as: the search form, the record list, the
// record detail with its update and delete, each behind a test of the request argument
// _function, an error page for any other value and a Return. Built from the Search Builder's
// page models, its table lists and joins, before the old group is touched: when any action
// cannot be made nothing is built and the old group stays.
//
// Every argument a generated action reads is named as the page that sends it names its field
// (MakeFieldName), and every action that another one refers to by name is named before that
// reference is written. The builder shows no box: what the user is to be told comes back to the
// caller, and the one question is asked through the caller. GUI thread only.

#include <functional>
#include <map>

#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"
#include "studio/builders/core/new_record_build.h"
#include "studio/builders/core/page_models.h"
#include "studio/workspace/core/ds_pref.h"

class CSearchGroupBuilder {
public:
    // Everything stays the caller's. The table lists are the view's: the Search and Record
    // List pages' and the Record Detail page's; the join lists hold CJoinInfo.
    CSearchGroupBuilder(IBuilderActionHost* host, TSearchInfo& search, TRecordsInfo& records,
                        TDetailsInfo& details, CStringList& tables, CStringList& detailTables,
                        const CObList& joins, const CObList& detailJoins, const CDSPref& source)
        : m_pHost(host),
          m_search(search),
          m_records(records),
          m_details(details),
          m_tables(tables),
          m_detailTables(detailTables),
          m_joins(joins),
          m_detailJoins(detailJoins),
          m_source(source) {}

    // Drops the tables no column uses and no join names; then FALSE when a side of two or more
    // tables has one in no join (the installed dialog lists them) or a join's name passes its
    // field (the message for the user names it); else adds the joins' tables and hands the
    // lists to the models.
    BOOL PrepareTables(CUserMessage& message);
    // FALSE when there is nothing to list or show or a table has no primary key (the message for
    // the user says why), or when the user keeps list links to a missing detail page (asked
    // through `ask`, before the links are removed); a missing detail page makes the list link to
    // it.
    BOOL CanBuildActions(CUserMessage& message, const CallerPrompt& ask);
    // The group in tree order (parents before their children); null, with the message for the
    // user that names the action, when any cannot be made.
    CBuiltActionList* BuildActions(CUserMessage& message);

    void PruneTableList(BOOL searchAndList);
    void AddJoinTables(BOOL searchAndList);
    // New CExpressionInfo rows the caller deletes: one emptiness test per required column.
    void BuildRequiredFieldConditions(CObList& rows) const;
    void BuildMissingFieldsPage(CString& html) const;

private:
    CString UniqueName(const CString& name, BOOL againstCreated = TRUE);

    IBuilderActionHost* m_pHost;
    TSearchInfo& m_search;
    TRecordsInfo& m_records;
    TDetailsInfo& m_details;
    CStringList& m_tables;
    CStringList& m_detailTables;
    const CObList& m_joins;
    const CObList& m_detailJoins;
    const CDSPref& m_source;
    CStringList m_created{10};  // per build
};

namespace corvane::builders {

// The name made unique among the created names: when taken, its trailing number (or 0) counts
// up on the name without it, cut so that name and number fit 31 characters. Each candidate
// first goes through the file's rule.
CString MakeUniqueActionName(const CString& name, const CStringList* created,
                             const std::function<CString(const CString&)>& fileUnique);

// The Direct DBMS action name of a column's value query: the base cut at 27 and reduced to an
// identifier, the suffix "_SQL", numbered while the used names hold it; recorded there.
CString NextValueQueryName(const CString& base, CStringList& used);

// The Missing Required Fields page around its list items.
CString MissingFieldsPage(const CString& items);

}  // namespace corvane::builders
