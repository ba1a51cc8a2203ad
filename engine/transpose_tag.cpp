// @TRANSPOSE: a new array whose rows are the columns of an array variable, the header row and
// header column swapped with the rest. The source is never changed.

#include <cstdint>
#include <memory>
#include <new>

#include "engine/builtin_tags.h"
#include "engine/query_thread.h"
#include "engine/scopes.h"
#include "engine/tag_helpers.h"
#include "engine/tag_iterator.h"
#include "engine/variable.h"

namespace {

// Looks up the array variable, then copies it cell by cell into a fresh array of swapped size: a
// source of 2 rows and 3 columns gives 3 rows and 2 columns. Both arrays are held by unique_ptr,
// so they are freed on each way out.
bool Transpose(CText* output, CTagIterator* tags, bool* htmlEncode, int32_t* displayText,
               TQueryThread* request) {
    CText name;
    CText scope;
    ReadExpandedAttribute(tags, request, "ARRAY", 1, &name, false);
    ReadExpandedAttribute(tags, request, "SCOPE", 0, &scope, false);
    std::unique_ptr<Variable> found(FindRequestVariable(request, name, scope));
    if (!found || found->GetKind() != Variable::kKindArray) {
        request->ReportError(-614, "In @TRANSPOSE, ARRAY attribute.");
        return false;
    }
    // The cast is valid only because the kind was tested above.
    const auto& source = static_cast<const Array&>(*found);
    const uint32_t rows = source.GetRows();
    const uint32_t columns = source.GetColumns();
    std::unique_ptr<Array> result = MakeResultArray(request, columns, rows);
    if (!result) {
        return false;
    }
    // Both bounds are inclusive because index 0 is the header: with 2 rows and 3 columns, 3 times
    // 4 cells are copied, and source cell (2, 3) lands in (3, 2).
    for (uint32_t r = 0; r <= rows; ++r) {
        for (uint32_t c = 0; c <= columns; ++c) {
            result->SetElement(c, r, source.GetElementData(r, c), source.GetElementLength(r, c));
        }
    }
    return ReturnArrayResult(request, tags, result.get(), output, htmlEncode, displayText);
}

}  // namespace

bool TransposeTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                         int32_t* displayText, bool*, TQueryThread* request) {
    if (early) {
        return false;
    }
    output->Clear();
    // Unwinding has already freed the arrays when the handler runs; the second Clear drops
    // whatever output had been written by then.
    try {
        return Transpose(output, tags, htmlEncode, displayText, request);
    } catch (const std::bad_alloc&) {
        request->ReportError(-1);
        output->Clear();
        return false;
    }
}
