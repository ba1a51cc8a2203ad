/*
 * Runs the SQL an author wrote for a Direct DBMS action. Generate fetches the statement and
 * expands its meta tags through the request; Execute passes the row limits to the data source,
 * runs the statement and copies output parameters into request variables. Without a request the
 * text stays as written and no variable is assigned.
 */
#include "data/direct_dbms_generator.h"

#include <new>

#include "data/data_source.h"
#include "engine/query_thread.h"
#include "engine/server_context.h"
#include "model/direct_dbms_action.h"

namespace {

// MaxRows at or above this, read as unsigned, was written as a negative number.
constexpr uint32_t kNegativeRows = 0x80000000u;

}  // namespace

TSQLCustomGenerator::TVarDescArray::~TVarDescArray() {
    // Must happen in this destructor: once the base destructor runs, a virtual call no longer
    // reaches the DeleteObject below.
    DeleteAll();
}

void TSQLCustomGenerator::TVarDescArray::DeleteObject(void* object) {
    delete static_cast<TVarDesc*>(object);
}

TSQLCustomGenerator::TSQLCustomGenerator(TQueryThread* request, TCustomSpecification* specification,
                                         TDataSource* dataSource)
    : TSQLQueryGenerator(request, specification, dataSource), custom_(specification) {}

TSQLCustomGenerator::~TSQLCustomGenerator() = default;

void TSQLCustomGenerator::Expand(CText* text, bool encodeSql) const {
    if (request_ != nullptr && !text->IsEmpty()) {
        // The tags' output goes inside the author's literals: where the server reads a
        // backslash as an escape, the encoding doubles it, or a value ending in one would end
        // the literal.
        const bool before = request_->GetSqlBackslashEscapes();
        request_->SetSqlBackslashEscapes(encodeSql && BackslashEscapes());
        request_->ExpandMetaTags(text, {.encodeSql = encodeSql});
        // The switch belongs to the request, so its earlier setting is put back for later
        // expansions.
        request_->SetSqlBackslashEscapes(before);
    }
}

void TSQLCustomGenerator::Generate() {
    TSQLQueryGenerator::Generate();
    custom_->GetCustomSQL(statement_);
    CText startRow;
    custom_->GetStartRow(startRow);
    if (request_ == nullptr) {
        return;
    }
    CText noEncoding;
    GetVariableText(request_, "noSQLEncoding", "", &noEncoding, 0);
    Expand(&statement_, !noEncoding.EqualsCase(CText("true"), false));
    // The start row is a number and not part of the statement, so it is never SQL-encoded.
    Expand(&startRow, false);
    request_->SetStartRowText(startRow);
}

int16_t TSQLCustomGenerator::Execute() {
    CText startRow;
    custom_->GetStartRow(startRow);
    Expand(&startRow, false);
    // Row 0 is the heading row of a result, so the data starts at 1.
    if (startRow.ToUInt() == 0) {
        startRow.AssignString("1");
    }
    CText maxRows;
    custom_->GetMaxRows(maxRows);
    Expand(&maxRows, false);
    // For example, -1 reads as 4294967295, which is above 2147483648. The emptied value is also
    // written back to the specification.
    if (maxRows.ToUInt() >= kNegativeRows) {
        maxRows.Clear();
        custom_->SetMaxRows(&maxRows);
    }
    if (dataSource_ == nullptr) {
        return kDataSourceGeneralError;
    }
    dataSource_->SetMaxRows(&startRow, &maxRows);
    const int16_t result = TSQLQueryGenerator::Execute();
    // Descriptors and bound parameters are matched by index and must be added in the same order.
    // Input parameters answer false and are skipped. The loop also runs after a failed execution.
    for (uint32_t i = 0; i < varDescs_.GetCount(); ++i) {
        TVarDesc* desc = varDescs_.DescAt(i);
        if (desc == nullptr || !dataSource_->GetBoundParameterValue(i, &desc->value)) {
            continue;
        }
        if (request_ != nullptr) {
            request_->AssignVariable(desc->name, desc->scope, desc->value);
        }
    }
    return result;
}

TQueryGenerator* CreateCustomGenerator(TGeneratorKind kind, TQueryThread* request,
                                       TQuerySpecification* specification,
                                       TDataSource* dataSource) {
    auto* custom = dynamic_cast<TCustomSpecification*>(specification);
    // Both the kind and the specification type have to fit.
    if (kind != TGeneratorKind::Custom || custom == nullptr) {
        return nullptr;
    }
    return new (std::nothrow) TSQLCustomGenerator(request, custom, dataSource);
}
