/*
 * Carries the row limit, start row, two result flags and result name between an action's
 * specification and plain strings and bools. Loading converts each stored text and normalises the
 * start row; saving writes the strings back and stops at once when editable is false. The parts
 * both specification types need are templates, so SaveResultsValues only adds the flags of
 * TSearchSpecification on top of them.
 */
#include "studio/dbeditors/core/results_rules.h"

#include "model/direct_dbms_action.h"
#include "model/search_action.h"

namespace corvane::dbeditors {
namespace {

std::string ToString(const CText& text) {
    return text.IsEmpty() ? std::string() : std::string(text.GetString());
}

}  // namespace

std::string StartRowForPage(const std::string& stored) {
    const char* const blanks = " \t\r\n\v\f";
    const size_t first = stored.find_first_not_of(blanks);
    if (first == std::string::npos)
        return "1";
    // A non-blank character exists by now, so the second search succeeds too: two blanks, "25" and
    // a blank give first 2, last 3 and length 2.
    const std::string text = stored.substr(first, stored.find_last_not_of(blanks) - first + 1);
    // "00" becomes "1", but "010" holds another digit and is returned unchanged.
    if (text.find_first_not_of('0') == std::string::npos)
        return "1";
    return text;
}

template <class Specification>
void LoadRowLimits(const Specification& specification, ResultsValues& values) {
    CText text;
    specification.GetMaxRows(text);
    values.maxRows = ToString(text);
    specification.GetStartRow(text);
    values.startRow = StartRowForPage(ToString(text));
}

template <class Specification>
void SaveRowLimits(const ResultsValues& values, bool editable, Specification& specification) {
    if (!editable)
        return;
    // SetMaxRows takes an address, hence the named object.
    const CText maxRows(values.maxRows.c_str());
    specification.SetMaxRows(&maxRows);
    specification.SetStartRow(CText(values.startRow.c_str()));
}

ResultsValues LoadResultsValues(const TSearchSpecification& specification) {
    ResultsValues values;
    LoadRowLimits(specification, values);
    values.totalRows = specification.GetTotalRows() != 0;
    values.distinctRows = specification.GetDistinctRows() != 0;
    return values;
}

bool ResultsOptionsEnabled(bool editable, int selectType) {
    return editable && selectType == 0;
}

// Wider than ResultsOptionsEnabled: type 1 without selected columns keeps the flags although that
// function returns false.
bool KeepsResultsOptions(int selectType, int selectedColumnCount) {
    return selectType == 0 || selectedColumnCount == 0;
}

void SaveResultsValues(const ResultsValues& values, bool editable, int selectType,
                       int selectedColumnCount, TSearchSpecification& specification) {
    if (!editable)
        return;
    SaveRowLimits(values, editable, specification);
    const bool keep = KeepsResultsOptions(selectType, selectedColumnCount);
    // Both flags are written even when not kept, so an earlier 1 is overwritten with 0.
    specification.SetTotalRows(keep && values.totalRows ? 1 : 0);
    specification.SetDistinctRows(keep && values.distinctRows ? 1 : 0);
}

std::string ShownStartRow(const std::string& startRow, bool editable) {
    return editable ? startRow : std::string();
}

std::string ShownResultSetName(const std::string& name, bool editable) {
    return editable ? name : std::string("ResultSet");
}

template <class Specification>
void SaveResultSetName(const std::string& name, bool editable, Specification& specification) {
    if (editable)
        specification.SetResultSetName(CText(name.c_str()));
}

// The template bodies are visible only here, so another specification type needs its own
// instantiations to link.
template void LoadRowLimits(const TSearchSpecification&, ResultsValues&);
template void LoadRowLimits(const TCustomSpecification&, ResultsValues&);
template void SaveRowLimits(const ResultsValues&, bool, TSearchSpecification&);
template void SaveRowLimits(const ResultsValues&, bool, TCustomSpecification&);
template void SaveResultSetName(const std::string&, bool, TSearchSpecification&);
template void SaveResultSetName(const std::string&, bool, TCustomSpecification&);

}  // namespace corvane::dbeditors
