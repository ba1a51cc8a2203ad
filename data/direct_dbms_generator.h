#pragma once
// TSQLCustomGenerator: runs the Direct DBMS action, a statement the application's author wrote in
// the data source's own dialect with meta tags in it. On the engine's road the tags are expanded
// (their output SQL-encoded unless the configuration's noSQLEncoding is "true": apostrophes
// doubled, and backslashes too where the server reads them as escapes), the action's row
// limits are applied and, after the statement, the output values of bound parameters are copied
// into the variables its descriptors name. On the studio's road (null request) the text stays as
// written, tags included, so the SQL window shows it.
//
// Used by one request (or the studio's one thread) at a time.

#include <cstdint>

#include "data/sql_search_generator.h"
#include "foundation/dynamic_array.h"
#include "foundation/text.h"
#include "model/engine_seams.h"

class TCustomSpecification;

class TSQLCustomGenerator : public TSQLQueryGenerator {
public:
    // A variable to receive the output value of one bound parameter; its position in the
    // descriptor array is the parameter's index.
    struct TVarDesc {
        CText name;
        CText scope;
        CText value;
    };

    // Owns its descriptors.
    class TVarDescArray : public CObjectArray {
    public:
        TVarDescArray() = default;
        TVarDescArray(const TVarDescArray&) = delete;
        TVarDescArray& operator=(const TVarDescArray&) = delete;
        ~TVarDescArray() override;
        TVarDesc* DescAt(uint32_t index) const {
            return static_cast<TVarDesc*>(GetObjectAt(index));
        }
        void DeleteObject(void* object) override;
    };

    TSQLCustomGenerator(TQueryThread* request, TCustomSpecification* specification,
                        TDataSource* dataSource);
    ~TSQLCustomGenerator() override;

    // The action's SQL as the statement; with a request its tags expanded and the request's
    // current start row set.
    void Generate() override;
    // Row limits, the statement (-101 without a data source), then the output values of the
    // bound parameters into the descriptors' variables. The statement's result.
    int16_t Execute() override;

    TVarDescArray& GetVarDescs() { return varDescs_; }

private:
    void Expand(CText* text, bool encodeSql) const;

    TCustomSpecification* custom_;
    TVarDescArray varDescs_;
};

// The generator of the Custom kind for the data access factory; null for any other kind, an
// action of another class, or a failed allocation.
TQueryGenerator* CreateCustomGenerator(TGeneratorKind kind, TQueryThread* request,
                                       TQuerySpecification* specification, TDataSource* dataSource);
