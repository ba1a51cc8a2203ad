// @MAP and @FILTER: a per-row expression over an array variable, its "#n" and "#name" column
// references rewritten as short references to the row's cells. @MAP keeps each row's expanded
// expression in a one-column array; @FILTER keeps the rows whose expression the calculator does
// not evaluate to "0".
//
// Cell values reach the expression only through those references, which the expansion replaces
// by the cell's bytes without reading them again: a cell that holds tag text stays text.

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "engine/builtin_tags.h"
#include "engine/calc_evaluator.h"
#include "engine/query_thread.h"
#include "engine/scopes.h"
#include "engine/tag_helpers.h"
#include "engine/tag_iterator.h"
#include "engine/variable.h"

namespace {

bool MapOrFilter(CText* output, CTagIterator* tags, bool* htmlEncode, int32_t* displayText,
                 TQueryThread* request, bool filter) {
    const char* tagName = filter ? "@FILTER" : "@MAP";
    CText name;
    CText scope;
    CText expression;
    ReadExpandedAttribute(tags, request, "ARRAY", 1, &name, false);
    ReadExpandedAttribute(tags, request, "SCOPE", 0, &scope, false);
    // Expanded per row, once the column references name that row's cells.
    tags->GetAttribute(filter ? "EXPR" : "VALUE", 2, &expression, true);
    // A "scope$" prefix of ARRAY wins over SCOPE.
    if (!scope.IsEmpty() && !IsObjectReference(name)) {
        if (name.Find("$", 0, true) < 0) {
            CText scoped(scope);
            scoped.AppendChar('$');
            scoped.AppendText(name);
            name.AssignText(scoped);
        }
        scope.Clear();
    }
    std::unique_ptr<Variable> found(FindRequestVariable(request, name, scope));
    if (!found || found->GetKind() != Variable::kKindArray) {
        CText detail("In ");
        detail.AppendString(tagName);
        detail.AppendString(", ARRAY attribute.");
        request->ReportError(-614, &detail);
        return false;
    }
    const auto& source = static_cast<const Array&>(*found);
    // The short references need a "scope$name" the scope rules can read: a reference text gives
    // the scope of its key.
    CText cellName(name);
    if (IsObjectReference(name)) {
        cellName.AssignText(found->Name());
        CText scopeName;
        NormalizeScope(request, found->UserRef(), &scopeName);
        if (!scopeName.IsEmpty()) {
            scopeName.AppendChar('$');
            scopeName.AppendText(cellName);
            cellName.AssignText(scopeName);
        }
    }
    CText decimal;
    CText currency;
    CText thousands;
    request->GetDecimalChar(&decimal);
    request->GetCurrencyChar(&currency);
    request->GetThousandsChar(&thousands);
    TCalcEvaluator calculator(request->GetCalcServices(), decimal, currency, thousands);

    const uint32_t rows = source.GetRows();
    const uint32_t columns = source.GetColumns();
    std::vector<CText> mapped;
    std::vector<uint32_t> kept;
    for (uint32_t r = 1; r <= rows; ++r) {
        CText text(expression);
        if (!filter && text.IsEmpty()) {
            request->ReportError(-604, "Invalid or missing VALUE expression");
            return false;
        }
        if (!RewriteColumnReferences(&text, source, r - 1, cellName)) {
            request->ReportError(-619, "Invalid column name.");
            return false;
        }
        if (!filter) {
            request->ExpandMetaTags(&text, {.displayText = 1});
            mapped.push_back(text);
            continue;
        }
        TCalcEvaluator::MarkLiterals(text);
        request->ExpandMetaTags(&text, {});
        if (calculator.Evaluate(text) == 0 && !(text == "0")) {
            kept.push_back(r);
        }
    }
    std::unique_ptr<Array> result = filter ? MakeResultArray(request, kept.size(), columns)
                                           : MakeResultArray(request, mapped.size(), 1);
    if (!result) {
        return false;
    }
    if (filter) {
        for (uint32_t c = 0; c <= columns; ++c) {
            result->SetElement(0, c, source.GetElementData(0, c), source.GetElementLength(0, c));
        }
        for (uint32_t i = 0; i < kept.size(); ++i) {
            for (uint32_t c = 0; c <= columns; ++c) {
                result->SetElement(i + 1, c, source.GetElementData(kept[i], c),
                                   source.GetElementLength(kept[i], c));
            }
        }
    } else {
        for (uint32_t i = 0; i < mapped.size(); ++i) {
            result->SetElement(i + 1, 1, mapped[i].GetString(), mapped[i].GetCharCount());
        }
    }
    return ReturnArrayResult(request, tags, result.get(), output, htmlEncode, displayText);
}

bool Run(CText* output, CTagIterator* tags, bool* htmlEncode, int32_t* displayText,
         TQueryThread* request, bool filter) {
    return GuardedTag(output, request, [&] {
        return MapOrFilter(output, tags, htmlEncode, displayText, request, filter);
    });
}

}  // namespace

bool MapTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                   int32_t* displayText, bool*, TQueryThread* request) {
    return !early && Run(output, tags, htmlEncode, displayText, request, false);
}

bool FilterTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                      int32_t* displayText, bool*, TQueryThread* request) {
    return !early && Run(output, tags, htmlEncode, displayText, request, true);
}
