/*
 * Writes a specification's table list, rebuilds its data dictionary and compares the column tags
 * of a results text with the selected columns. The dictionary is the specification's own array,
 * edited in place, so each rebuild empties it first and then adds entries from the criteria,
 * joins, columns or values already stored there or passed in. Names lose their quotes before they
 * are looked up in the current catalogue, which supplies the kinds. The table list is written
 * first, and its result decides whether a search's dictionary is rebuilt at all.
 */
#include "studio/dbeditors/core/dictionary_rules.h"

#include <memory>

#include "data/catalog_records.h"
#include "engine/tag_iterator.h"
#include "platform/core/resources.h"
#include "studio/dbeditors/core/select_columns.h"
#include "studio/shell/core/sql_names.h"
#include "studio/shell/core/text_conversion.h"
#include "studio/workspace/core/table_column_info.h"

namespace corvane::dbeditors {
namespace {

void RegisterDictionaryStrings() {
    static const res::StringEntry strings[] = {
        {IDS_COLUMN_REFERENCE_TAG, "<@COLUMN '%s'>"},
        {IDS_UNKNOWN_COLUMN_REFERENCES,
         "There were unknown column references in the Results HTML for this action.  Before the "
         "query will function, these must be resolved."},
    };
    res::RegisterStrings(strings);
}

CString LoadDictionaryString(UINT id) {
    // The static's initialiser runs once, on the first call, so the strings are registered before
    // any LoadString below asks for them.
    static const bool registered = (RegisterDictionaryStrings(), true);
    (void)registered;
    CString text;
    text.LoadString(id);
    return text;
}

// The catalogue's kind of the column, or no kind.
DWORD CatalogueKind(const CString& table, const CString& column) {
    // The lookup gives null when it finds no such column; the entry is then still made, just
    // without a kind.
    const std::unique_ptr<CColumnInfo> found = FindCurrentDataSourceColumnInfo(table, column);
    return found != nullptr ? found->m_dwType : shell::kColumnReferenceNoKind;
}

// Each stored WHERE criterion's column, with the catalogue's kind.
void PutCriteriaColumns(const TSearchSpecification& specification, CColumnInfoArray& dictionary) {
    CCriteriaArray criteria;
    specification.GetCriteria(criteria);
    for (uint32_t i = 0; i < criteria.GetCount(); ++i) {
        const CString column = shell::Unquoted(shell::FieldString(criteria.At(i).columnName));
        const CString table = shell::Unquoted(shell::FieldString(criteria.At(i).tableName));
        shell::PutColumnReference(dictionary, table, column, CatalogueKind(table, column));
    }
}

// The first @COLUMN value of every tag of the text, in order; false entries could not be read.
struct TagValue {
    CString value;
    bool read = false;
};
std::vector<TagValue> ColumnTagValues(const CText& text) {
    // The iterator takes a pointer to a text it may change, so it works on a copy and the caller's
    // text stays as it was.
    CText copy(text);
    CTagIterator tags(&copy);
    const CText tagName("@COLUMN");
    std::vector<TagValue> values;
    while (tags.FindTag(tagName)) {
        CText value;
        TagValue found;
        // A failed read still adds an entry, with an empty value, so that the tag is not lost to
        // the check that follows.
        found.read = tags.GetAttribute("NAME", 1, &value, true);
        if (found.read)
            found.value = ToCString(value);
        values.push_back(found);
    }
    return values;
}

}  // namespace

bool WriteTableList(const CStringList& names, TSearchSpecification& specification) {
    shell::CCurrentDataSourceCatalog* catalog = shell::GetCurrentDataSourceCatalog();
    CTextArray tables;
    bool lastKnown = false;
    for (POSITION pos = names.GetHeadPosition(); pos != nullptr;) {
        CString name = names.GetNext(pos);
        // Skipping comes before lastKnown is set, so a blank entry at the end does not undo the
        // result of the name before it.
        if (name.IsEmpty())
            continue;
        const TTableCatalogRec* table = catalog != nullptr ? catalog->FindTable(name) : nullptr;
        // Each name overwrites the result of the one before: a known table followed by an unknown
        // one gives false, the reverse order gives true.
        lastKnown = table != nullptr;
        if (table != nullptr) {
            CTableInfo info;
            info.SetName(table->table);
            info.SetOwner(table->owner);
            // The catalogue's spelling replaces the page's, and quoting comes last because it
            // works on the finished owner and table name.
            name = info.GetQualifiedName();
            shell::QuoteSqlIdentifier(name);
        }
        tables.AddObject(new CText(name.GetString()));
    }
    // The list is replaced even when no name was known or none was left, whatever is returned.
    specification.SetTables(&tables);
    return lastKnown;
}

void RebuildDataDictionary(TSearchSpecification& specification) {
    CColumnInfoArray& dictionary = *specification.DataDictionaryArray();
    dictionary.RemoveAll();

    CJoinCriteriaArray joins;
    specification.GetJoinCriteria(joins);
    for (uint32_t i = 0; i < joins.GetCount(); ++i) {
        const TJoinCriteriaRec& join = joins.At(i);
        // The pairs point into the join record itself, so joins must not change while the two
        // sides are being read.
        const std::pair<const char*, const char*> sides[] = {{join.firstTable, join.firstColumn},
                                                             {join.secondTable, join.secondColumn}};
        for (const auto& [tableField, columnField] : sides) {
            const CString table = shell::Unquoted(shell::FieldString(tableField));
            const CString column = shell::Unquoted(shell::FieldString(columnField));
            shell::PutColumnReference(dictionary, table, column, CatalogueKind(table, column));
        }
    }

    CSearchColumnArray selected;
    specification.GetSearchColumns(selected);
    for (uint32_t i = 0; i < selected.GetCount(); ++i) {
        CString column = shell::Unquoted(shell::FieldString(selected.At(i).columnName));
        CString table = shell::Unquoted(shell::FieldString(selected.At(i).tableName));
        // An aggregate is looked for only in a column stored without a table, and it must be
        // stripped before the lookup, which needs the bare column name.
        if (table.IsEmpty())
            StripAggregateFunction(column, table);
        const std::unique_ptr<CColumnInfo> found = FindCurrentDataSourceColumnInfo(table, column);
        // A known column is entered under the catalogue's qualified table, which also gives a
        // table to a column stored without one. An unknown column "total" of "orders" becomes the
        // single name "orders.total" under an empty table. Joins and criteria differ here: they
        // keep table and column apart even when the catalogue has no match.
        if (found != nullptr) {
            shell::PutColumnReference(dictionary, found->GetQualifiedTable(), column,
                                      found->m_dwType);
        } else if (!table.IsEmpty()) {
            shell::PutColumnReference(dictionary, CString(), table + "." + column,
                                      shell::kColumnReferenceNoKind);
        } else {
            shell::PutColumnReference(dictionary, table, column, shell::kColumnReferenceNoKind);
        }
    }

    PutCriteriaColumns(specification, dictionary);
}

void RebuildTableActionDictionary(TSearchSpecification& specification, bool withCriteria,
                                  const CValueArray* values, const CString& valuesTable) {
    CColumnInfoArray& dictionary = *specification.DataDictionaryArray();
    dictionary.RemoveAll();
    // Emptying comes before both conditions, so without criteria and without values the dictionary
    // ends up empty.
    if (withCriteria)
        PutCriteriaColumns(specification, dictionary);
    if (values == nullptr)
        return;
    const CString table = shell::Unquoted(valuesTable);
    for (uint32_t i = 0; i < values->GetCount(); ++i) {
        const CString column = shell::Unquoted(shell::FieldString(values->At(i).name));
        shell::PutColumnReference(dictionary, table, column, CatalogueKind(table, column));
    }
}

void SaveTablesAndDictionary(const CStringList& names, TSearchSpecification& specification) {
    // The table list is stored in either case; a false result only leaves the dictionary with its
    // earlier entries.
    if (WriteTableList(names, specification))
        RebuildDataDictionary(specification);
}

std::vector<CString> CollectColumnReferences(const TSearchSpecification& specification) {
    const CString format = LoadDictionaryString(IDS_COLUMN_REFERENCE_TAG);
    CSearchColumnArray selected;
    specification.GetSearchColumns(selected);
    std::vector<CString> references;
    for (uint32_t i = 0; i < selected.GetCount(); ++i) {
        const CString column = shell::Unquoted(shell::FieldString(selected.At(i).columnName));
        const CString table = shell::Unquoted(shell::FieldString(selected.At(i).tableName));
        CString name = column;
        // The test for an empty column comes first because the two index reads need at least one
        // character.
        const bool metaTag =
            !column.IsEmpty() && column[0] == '<' && column[column.GetLength() - 1] == '>';
        if (metaTag)
            StripMetaTagBrackets(name);
        else if (!table.IsEmpty())
            name = table + "." + column;
        // Replacing after the table is joined on covers quotes in either name: table "items" and
        // column a"b give items.a<@DQ>b. The inserted tags contain no quotes themselves, so the
        // second replacement leaves the first one's result alone.
        name.Replace("\"", "<@DQ>");
        name.Replace("'", "<@SQ>");
        CString tag;
        // The name is passed as an argument and not as part of the format, so a percent sign in it
        // is copied as it stands.
        tag.Format(format.GetString(), name.GetString());
        references.push_back(tag);
    }
    return references;
}

std::vector<CString> UnknownColumnReferences(const TSearchSpecification& specification,
                                             const CText& resultsHtml) {
    std::vector<CString> known;
    for (const CString& reference : CollectColumnReferences(specification)) {
        // The generated tags are read back with the same routine as the results text, so both
        // sides of the comparison have had their quotes and escapes treated alike.
        for (const TagValue& tag : ColumnTagValues(CText(reference.GetString())))
            if (tag.read)
                known.push_back(tag.value);
    }
    std::vector<CString> unknown;
    for (const TagValue& tag : ColumnTagValues(resultsHtml)) {
        bool found = false;
        for (const CString& name : known)
            found = found || (tag.read && name.CompareNoCase(tag.value) == 0);
        if (!found)
            unknown.push_back(tag.value);
    }
    return unknown;
}

CString UnknownColumnReferencesMessage(const std::vector<CString>& names) {
    // An empty list still yields the first line, so the caller has to test for unknown names
    // before showing the message.
    CString message = LoadDictionaryString(IDS_UNKNOWN_COLUMN_REFERENCES);
    for (const CString& name : names)
        message += "\n    \xB7" + name;
    return message;
}

}  // namespace corvane::dbeditors
