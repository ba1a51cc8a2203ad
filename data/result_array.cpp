/*
 * Moves a statement's rows from the data source into the array lent to it, and finds a result
 * column by name. FetchIntoResult drives the fetch: it sets currentRow_ and calls FetchResults
 * once for each row until that returns something other than 0 or stores no row. FetchResults waits
 * for the statement, has PrepareSearchResults write the headings into row 0, then copies the row
 * column by column. The array must be lent before the fetch and be without rows; TLentResultArray
 * does the lending and the taking back for one scope.
 */
#include "data/result_array.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "data/data_source.h"
#include "data/query_generator.h"
#include "engine/query_thread.h"
#include "engine/server_context.h"
#include "engine/server_statistics.h"
#include "engine/variable.h"
#include "engine/variable_store.h"
#include "model/action_kind.h"
#include "model/query_specification.h"

namespace {

// Exchanged and loaded atomically, so a thread preparing headings sees either the old reader or
// the new one. Null until a reader is installed.
std::atomic<SearchColumnReader> gSearchColumnReader{nullptr};

// Trailing blanks are trimmed for these types alone; values of other types keep their bytes.
bool IsCharacterType(uint32_t typeCode) {
    return typeCode == kColumnLongChar || typeCode == kColumnText || typeCode == kColumnVarChar;
}

CText RowColumnText(uint32_t row, uint32_t column) {
    CText text("row = ");
    text.AppendUnsigned(row);
    text.AppendString(" col = ");
    text.AppendUnsigned(column);
    return text;
}

std::string Lowered(const char* text, size_t length) {
    std::string lowered(text, length);
    for (char& c : lowered) {
        c = AsciiToLower(c);
    }
    return lowered;
}

bool IsBlank(char c) {
    return c == ' ';
}

}  // namespace

SearchColumnReader SetSearchColumnReader(SearchColumnReader reader) {
    return gSearchColumnReader.exchange(reader);
}

SearchColumnReader GetSearchColumnReader() {
    return gSearchColumnReader.load();
}

int16_t TDataSource::FetchIntoResult() {
    // Rows are numbered from 1 and added by comparing currentRow_ with the row count, so rows left
    // from an earlier fetch would be overwritten and mixed with the new ones.
    if (result_ == nullptr || result_->GetRows() > 0) {
        NoteError(kDataSourceLocalFailure);
        return kDataSourceLocalFailure;
    }
    TServerContext* server = request_ != nullptr ? request_->GetServerContext() : nullptr;
    if (request_ != nullptr) {
        CText strip;
        GetVariableText(request_, "stripChars", "", &strip, 0);
        // Trimming stays on unless stripChars reads "false", in whatever letter case; an empty
        // setting leaves it on.
        trimBlanks_ = !(!strip.IsEmpty() && AsciiCompareNoCase(strip.GetString(), "false") == 0);
    }
    currentRow_ = 1;
    int16_t result = FetchResults();
    while (result == 0) {
        // A row that stored nothing cannot be followed by more: a kind that answers 0 without
        // a row would otherwise keep this loop going for ever.
        if (result_->GetRows() < currentRow_) {
            result = kDataSourceNoData;
            break;
        }
        if (request_ != nullptr) {
            // A stop is honoured between two rows. The rows stored so far stay in the array
            // although the fetch then returns a failure.
            if (server != nullptr && server->MustStopFetching()) {
                request_->ReportError(kDataSourceLocalFailure);
                result = kDataSourceLocalFailure;
                break;
            }
            request_->OnWait(0);
        }
        ++currentRow_;
        result = FetchResults();
    }
    if (stats_ != nullptr) {
        stats_->RecordRows(result_->GetRows());
    }
    // Running out of rows is the normal end, so it becomes 0 here, also for a result without rows.
    // The start row is set only when there is a row 1 to stand on.
    if (result == 0 || result == kDataSourceNoData) {
        if (result_->GetRows() >= 1) {
            SetStartRow(1);
        }
        result = 0;
    }
    // The descriptions belong to the result just read; kept, they would decide the trimming of the
    // next statement's columns.
    columnsDescribed_ = false;
    resultColumns_.RemoveAll();
    if (result != 0) {
        NoteError(kDataSourceLocalFailure);
    }
    return result;
}

int16_t TDataSource::FetchResults() {
    int16_t result = WaitForExecution();
    // With a count wanted, the count is the first result and the rows are the second, hence the
    // second wait, whose outcome replaces the first.
    if (countWanted_) {
        if (result == 0) {
            ReadCountResult();
        }
        result = WaitForExecution();
    } else {
        totalRows_ = -1;
    }
    if (result != 0) {
        if (result == kDataSourceGeneralError) {
            ReportDataSourceErrors();
        }
        return result;
    }
    if (result_ == nullptr) {
        return kDataSourceLocalFailure;
    }
    if (itemBufferSize_ == 0 && SetItemBufferSize(kDefaultItemBufferSize) != 0) {
        return kDataSourceLocalFailure;
    }
    // Column types are needed only for trimming and are read once per result, not per row. Without
    // them record stays null below and values keep their blanks.
    if (request_ != nullptr && trimBlanks_ && !columnsDescribed_) {
        resultColumns_.RemoveAll();
        DescribeResultColumns(&resultColumns_);
        columnsDescribed_ = true;
    }
    if (!headingsPrepared_) {
        PrepareSearchResults();
    }
    uint32_t column = 1;
    // Returning 0 without adding a row is how an empty result ends: FetchIntoResult sees fewer
    // rows than currentRow_ and stops.
    if (IsEndOfData()) {
        return 0;
    }
    char* buffer = itemBuffer_.GetBuffer();
    for (;;) {
        const TColumnCatalogRec* record =
            column - 1 < resultColumns_.GetCount() ? resultColumns_.RecordAt(column - 1) : nullptr;
        int32_t length = 0;
        const int16_t fetched = FetchRow(buffer, itemBufferSize_, &length);
        if (fetched != 0) {
            if (fetched == kDataSourceGeneralError) {
                ReportDataSourceErrors();
            }
            return fetched;
        }
        // The reported length includes the terminator: 6 means five bytes of text. Zero or a
        // negative length gives an empty value.
        uint32_t size = length <= 0 ? 0 : static_cast<uint32_t>(length - 1);
        char* value = buffer;
        // A long value is held outside the fetch buffer. The flag is dropped at once, or the next
        // column would be given this value again.
        if (wholeValueHeld_) {
            value = wholeValue_.data();
            size = std::min(size, static_cast<uint32_t>(wholeValue_.size()));
            wholeValueHeld_ = false;
        } else if (size >= itemBufferSize_) {
            // A value never fills more than the buffer less its terminator; a length that
            // claims more (a faulty kind) is not believed, so nothing past the buffer is read.
            size = itemBufferSize_ > 0 ? itemBufferSize_ - 1 : 0;
        }
        if (request_ != nullptr && trimBlanks_ && record != nullptr &&
            IsCharacterType(record->typeCode)) {
            while (size > 0 && IsBlank(value[size - 1])) {
                --size;
            }
            if (value == buffer && size < itemBufferSize_) {
                buffer[size] = 0;
            }
        }
        // Row and column are added only when a value has arrived, so an end of data met before the
        // first column leaves no empty row behind.
        if (currentRow_ > result_->GetRows()) {
            result_->AddRow();
        }
        if (column > result_->GetColumns()) {
            result_->AddColumn();
        }
        if (result_->SetElement(currentRow_, column, size > 0 ? value : nullptr, size) ==
            Array::kOutside) {
            if (request_ != nullptr) {
                const CText where = RowColumnText(currentRow_, column);
                request_->ReportError(kArrayRangeError, &where);
            }
            return 0;
        }
        ++column;
        if (IsEndOfData()) {
            return 0;
        }
    }
}

void TDataSource::PrepareSearchResults() {
    TQuerySpecification* action = request_ != nullptr ? request_->GetCurrentAction() : nullptr;
    // Marked as prepared although nothing was written, so that the question is not asked again for
    // the following rows.
    if (action == nullptr || action->GetKind() != kKindSearch) {
        headingsPrepared_ = true;
        return;
    }
    std::vector<TSearchColumnRef> columns;
    const SearchColumnReader reader = gSearchColumnReader.load();
    if (reader == nullptr || result_ == nullptr || !reader(action, &columns)) {
        headingsPrepared_ = true;
        return;
    }
    for (uint32_t i = 0; i < columns.size(); ++i) {
        CText heading(columns[i].column);
        CText table(columns[i].table);
        ExpandThroughRequest(&heading);
        ExpandThroughRequest(&table);
        // Only a column without a table text can get a made heading; one with a table keeps its
        // column text even if that is a function.
        if (table.IsEmpty() && request_->GetCurrentGenerator() != nullptr) {
            // SUM(price) is headed SUM_price; a plain column keeps its text.
            CText made;
            if (TQueryGenerator::MakeColumnHeading(&heading, &made)) {
                heading.AssignText(made);
            }
        }
        if (i + 1 > result_->GetColumns()) {
            result_->AddColumn();
        }
        if (result_->SetElement(0, i + 1, heading.IsEmpty() ? nullptr : heading.GetString(),
                                heading.GetCharCount()) == Array::kOutside) {
            const CText where = RowColumnText(0, i + 1);
            request_->ReportError(kArrayRangeError, &where);
            return;
        }
    }
    headingsPrepared_ = true;
}

// Returns the column's position counted from 1, or 0 when it cannot be settled. Names and
// statement are put into lower case here but the arguments are not, so these must come in lower
// case already.
uint32_t TDataSource::FindResultColumn(const char* qualifier, const char* table,
                                       const char* column) {
    if (resultColumnNames_ == nullptr || resultColumnNames_->GetCount() == 0 || column == nullptr) {
        return 0;
    }
    uint32_t matches = 0;
    uint32_t match = 0;
    for (uint32_t i = 0; i < resultColumnNames_->GetCount(); ++i) {
        const char* name = static_cast<const char*>(resultColumnNames_->ElementAt(i));
        // The length is bounded by the field size, so a name that fills its field without a
        // terminator is still read within it.
        const size_t length = strnlen(name, kResultColumnNameSize);
        if (Lowered(name, length) == column) {
            ++matches;
            match = i + 1;
        }
    }
    // A name found twice, such as id from two tables, is as undecided as one not found. Both cases
    // go on to the select list, where qualifier and table can tell the columns apart.
    if (matches == 1) {
        return match;
    }
    if (lastStatement_.IsEmpty()) {
        return 0;
    }
    std::string statement = Lowered(lastStatement_.GetString(), lastStatement_.GetCharCount());
    const size_t select = statement.find("select");
    if (select == std::string::npos) {
        return 0;
    }
    const size_t from = statement.find("from", select + 6);
    if (from == std::string::npos) {
        return 0;
    }
    statement.resize(from);
    std::string wanted;
    if (qualifier != nullptr && *qualifier != 0) {
        wanted.append(qualifier).append(".");
    }
    if (table != nullptr && *table != 0) {
        wanted.append(table).append(".");
    }
    wanted.append(column);
    if (wanted.empty()) {
        return 0;
    }
    const size_t listStart = select + 6;
    for (size_t at = statement.find(wanted, listStart); at != std::string::npos;
         at = statement.find(wanted, at + 1)) {
        // A hit counts only as a whole list item, with a comma or the list's end on both sides
        // once blanks are skipped. In "select a.id, b.id from t", wanted "b.id" has one comma
        // before it and gives 2, while plain "id" is refused because a dot precedes it.
        size_t before = at;
        while (before > listStart && statement[before - 1] == ' ') {
            --before;
        }
        const bool startOk = before == listStart || statement[before - 1] == ',';
        size_t after = at + wanted.size();
        while (after < statement.size() && statement[after] == ' ') {
            ++after;
        }
        const bool endOk = after == statement.size() || statement[after] == ',';
        if (startOk && endOk) {
            uint32_t commas = 0;
            for (size_t i = listStart; i < at; ++i) {
                commas += statement[i] == ',' ? 1 : 0;
            }
            return commas + 1;
        }
    }
    return 0;
}

// If the store cannot make the array, array_ stays null, nothing is lent, and the destructor has
// nothing to undo. Store and data source must outlive this object.
TLentResultArray::TLentResultArray(VariableStore* store, TDataSource* dataSource, const char* name,
                                   const char* userKey)
    : store_(store), dataSource_(dataSource), name_(name), userKey_(userKey) {
    if (store_ == nullptr || dataSource_ == nullptr) {
        return;
    }
    Variable* made = nullptr;
    if (!store_->CreateArray(&made, name, userKey, 0, 0) || made == nullptr) {
        delete made;
        return;
    }
    // The kind is checked before the cast, since the store hands back a plain Variable pointer.
    if (made->GetKind() != Variable::kKindArray) {
        delete made;
        return;
    }
    array_ = static_cast<Array*>(made);
    dataSource_->SetResultArray(array_);
}

TLentResultArray::~TLentResultArray() {
    if (array_ == nullptr) {
        return;
    }
    // The data source gives up its pointer before the array is deleted. The store's variable is
    // then removed by the name and user key it was made with, which is why both are kept as
    // copies.
    dataSource_->SetResultArray(nullptr);
    delete array_;
    store_->DeleteVariable(name_.IsEmpty() ? "" : name_.GetString(),
                           userKey_.IsEmpty() ? "" : userKey_.GetString());
}
