#pragma once
// How a data source fills the result array its caller lends it: every fetched row becomes a row
// of the array (row 0 holds the column headings), character values lose their trailing blanks
// while trimming is on, and a Search action's heading row comes from its selected columns.
// The fetch itself is TDataSource::FetchIntoResult / FetchResults (data_source.h); this header
// adds what the heading row needs of the Search action and the lending helper of the studio.
//
// Used by the thread that holds the data source.

#include <cstdint>
#include <vector>

#include "foundation/text.h"

class Array;
class TDataSource;
class TQuerySpecification;
class VariableStore;

// One selected column of a Search action: its column text, its table text and its alias.
struct TSearchColumnRef {
    CText column;
    CText table;
    CText alias;
};

// Reads the selected columns of a Search action into out (in order); false when the action has
// none to give. The Search action's class lives in the model; the SQL generators install the
// reader that knows it. Until one is installed a Search action's heading row stays empty.
using SearchColumnReader = bool (*)(TQuerySpecification* action,
                                    std::vector<TSearchColumnRef>* out);
// Returns the reader installed before.
SearchColumnReader SetSearchColumnReader(SearchColumnReader reader);
SearchColumnReader GetSearchColumnReader();

// The studio's way of lending a result array around one data-source call: an empty array made as
// a temporary variable of the store under a fixed name and user key, lent to the data source for
// the lifetime of this object, then taken back and the variable deleted.
class TLentResultArray {
public:
    TLentResultArray(VariableStore* store, TDataSource* dataSource, const char* name,
                     const char* userKey);
    TLentResultArray(const TLentResultArray&) = delete;
    TLentResultArray& operator=(const TLentResultArray&) = delete;
    ~TLentResultArray();

    // The lent array (null when the store could not make one).
    Array* Get() const { return array_; }

private:
    VariableStore* store_;
    TDataSource* dataSource_;
    CText name_;
    CText userKey_;
    Array* array_ = nullptr;
};
