/*
 * Supplies what the generators share: a base that builds and runs nothing itself, and text helpers
 * for dotted references. Derived kinds replace the virtual methods, while FetchInto lends the
 * caller's array to the data source for one fetch and takes it back. MakeColumnHeading rests on
 * ParseQualifiedName, which reads a reference from left to right and shifts its parts through the
 * outputs. SplitAtChar is a simpler, independent cut at one character.
 */
#include "data/query_generator.h"

#include "data/data_source.h"
#include "engine/variable.h"

namespace {

// The longest reference ParseQualifiedName reads.
constexpr uint32_t kMaxReferenceLength = 127;

void ClearAll(CText* a, CText* b, CText* c, CText* d) {
    a->Clear();
    b->Clear();
    c->Clear();
    d->Clear();
}

}  // namespace

TQueryGenerator::TQueryGenerator(TQueryThread* request, TQuerySpecification* specification,
                                 TDataSource* dataSource)
    : request_(request), specification_(specification), dataSource_(dataSource) {}

TQueryGenerator::~TQueryGenerator() = default;

void TQueryGenerator::Generate() {}

int16_t TQueryGenerator::Execute() {
    return kDataSourceGeneralError;
}

void TQueryGenerator::GetText(CText* out) {
    if (out != nullptr) {
        out->Clear();
    }
}

bool TQueryGenerator::IsEnabled() {
    return enabled_;
}

Array* TQueryGenerator::FetchInto(Array* result) {
    if (dataSource_ == nullptr) {
        return result;
    }
    // The array is what the page reads: a long text must reach it whole, not cut to the fetch
    // buffer. The source's own setting serves its other callers again afterwards.
    const bool whole = dataSource_->GetWholeValues();
    dataSource_->SetWholeValues(true);
    // The array must come in without rows, because FetchIntoResult refuses one that has some. It
    // is taken back straight after the fetch, so the data source keeps no pointer to an array the
    // caller may delete.
    dataSource_->SetResultArray(result);
    dataSource_->FetchIntoResult();
    dataSource_->SetResultArray(nullptr);
    dataSource_->SetWholeValues(whole);
    return result;
}

void TQueryGenerator::SplitAtChar(const CText* source, CText* left, CText* right, char separator,
                                  bool fromFront) {
    if (left == nullptr || right == nullptr) {
        return;
    }
    // Both outputs are emptied before source is read, so source must be a different object from
    // left and right.
    left->Clear();
    right->Clear();
    if (source == nullptr || source->IsEmpty()) {
        return;
    }
    const char* text = source->GetString();
    const uint32_t length = source->GetCharCount();
    if (fromFront) {
        // Starting at 1 keeps a leading separator in the left part: ".a.b" splits into ".a" and
        // "b".
        for (uint32_t i = 1; i < length; ++i) {
            if (text[i] == separator) {
                left->AssignBytes(text, i);
                right->AssignBytes(text + i + 1, length - i - 1);
                return;
            }
        }
        left->AssignText(*source);
        return;
    }
    // The test comes before the decrement, so index 0 is examined too. "owner.table.column" splits
    // into "owner.table" and "column".
    for (uint32_t i = length; i-- > 0;) {
        if (text[i] == separator) {
            left->AssignBytes(text, i);
            right->AssignBytes(text + i + 1, length - i - 1);
            return;
        }
    }
    right->AssignText(*source);
}

bool TQueryGenerator::ParseQualifiedName(const CText* source, CText* last, CText* second,
                                         CText* third, CText* function) {
    if (last == nullptr || second == nullptr || third == nullptr || function == nullptr) {
        return false;
    }
    ClearAll(last, second, third, function);
    if (source == nullptr || source->GetCharCount() > kMaxReferenceLength) {
        return false;
    }
    const char* text = source->IsEmpty() ? "" : source->GetString();
    const uint32_t length = source->GetCharCount();
    CText accumulator;
    bool quoted = false;
    int32_t depth = 0;
    int32_t separators = 0;
    // The order matters: third must take second before second takes last. An empty accumulator
    // shifts nothing, so the ")" of SUM(t.price) stores price and the final call leaves it in
    // place. Of four parts, a.b.c.d, the first drops out.
    auto shiftIn = [&]() {
        if (!accumulator.IsEmpty()) {
            third->AssignText(*second);
            second->AssignText(*last);
            last->AssignText(accumulator);
        }
        accumulator.Clear();
        ++separators;
    };
    for (uint32_t i = 0; i < length; ++i) {
        const char c = text[i];
        const bool separator = c == '.' || c == '(' || c == ')' || c == '"';
        if (!separator || (quoted && c != '"')) {
            accumulator.AppendChar(c);
            continue;
        }
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (c == '(') {
            ++depth;
            if (depth > 1) {
                ClearAll(last, second, third, function);
                return false;
            }
            // A function name must open the reference: once a dot or a parenthesis has been
            // passed, "(" is refused.
            if (separators != 0) {
                return false;
            }
            function->AssignText(accumulator);
            accumulator.Clear();
            ++separators;
            continue;
        }
        if (c == ')') {
            --depth;
        }
        shiftIn();
    }
    shiftIn();
    // A ")" without its "(" leaves depth at -1 and fails here, just as an unclosed "(" does with
    // 1.
    if (quoted || depth != 0 || last->IsEmpty()) {
        ClearAll(last, second, third, function);
        return false;
    }
    return true;
}

bool TQueryGenerator::MakeColumnHeading(const CText* reference, CText* heading) {
    if (heading == nullptr) {
        return false;
    }
    heading->Clear();
    CText last;
    CText second;
    CText third;
    CText function;
    if (!ParseQualifiedName(reference, &last, &second, &third, &function) || function.IsEmpty()) {
        return false;
    }
    heading->AssignText(function);
    heading->AppendChar('_');
    heading->AppendText(last);
    return true;
}
