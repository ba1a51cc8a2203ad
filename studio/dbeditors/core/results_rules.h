#pragma once
// The window-free rules of the Results and Output pages of the Search and Direct DBMS actions.
//
// GUI thread only (like the page that uses them); no window here.

#include <string>

class TSearchSpecification;

namespace corvane::dbeditors {

// The start row a page shows for the stored one: blanks trimmed at both ends; empty or made of
// "0" alone reads as the first row, "1". Anything else, a meta tag included, stays as stored.
std::string StartRowForPage(const std::string& stored);

// What the Results page edits, as its texts and check boxes hold it.
struct ResultsValues {
    std::string maxRows;  // empty: no maximum
    std::string startRow;
    bool totalRows = false;
    bool distinctRows = false;
};

// The values of a (re)load: every one is replaced, an empty stored MaxRows giving an empty limit
// (so the page selects "No Maximum") even where the page held one, since another editor of the
// action reloads on every edit and must not save an old limit back.
ResultsValues LoadResultsValues(const TSearchSpecification& specification);

// The limit and start row alone, for either action that has them (TSearchSpecification,
// TCustomSpecification): loaded as LoadResultsValues loads them, and saved as SaveResultsValues
// saves them, nothing from a read-only page.
template <class Specification>
void LoadRowLimits(const Specification& specification, ResultsValues& values);
template <class Specification>
void SaveRowLimits(const ResultsValues& values, bool editable, Specification& specification);

// Distinct rows and the total count are offered, and saved, only where they mean something: in
// the Normal select type (0), or while no column is selected.
bool ResultsOptionsEnabled(bool editable, int selectType);
bool KeepsResultsOptions(int selectType, int selectedColumnCount);

// The page's save. A read-only page writes nothing: its controls hold placeholders (an empty
// start row) that must not replace the stored values. Otherwise MaxRows is the limit (empty for
// no maximum), StartRow the start row, and the two options are cleared where they do not apply.
void SaveResultsValues(const ResultsValues& values, bool editable, int selectType,
                       int selectedColumnCount, TSearchSpecification& specification);

// The texts the edits show: a read-only page shows an empty start row and the result name
// "ResultSet".
std::string ShownStartRow(const std::string& startRow, bool editable);
std::string ShownResultSetName(const std::string& name, bool editable);
// The Output page's save: the result variable's name, nothing from a read-only page. Either action
// with a result variable.
template <class Specification>
void SaveResultSetName(const std::string& name, bool editable, Specification& specification);

// An edit that the program fills sends one change notification that is no edit of the user's:
// the first change after filling is ignored, later ones mark the action modified.
class CFilledEditChanges {
public:
    // The program (re)fills the edit.
    void Filled() { ignoreNext_ = true; }
    // A change notification; true when it marks the action modified.
    bool Changed() {
        if (ignoreNext_) {
            ignoreNext_ = false;
            return false;
        }
        return true;
    }

private:
    bool ignoreNext_ = true;  // a page's edits are filled when first shown
};

}  // namespace corvane::dbeditors
