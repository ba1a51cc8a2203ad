#pragma once
// TNTQueryGenerator: prepares an External DLL action for the external library data source. It
// copies the action's parameters with their values expanded for the request (outputs
// HTML-encoded unless their tag names another encoding) and hands the list to the data source,
// which passes the values to the library's ExtSrcExecuteQuery.
//
// Used by one request's thread.

#include <cstdint>

#include "data/catalog_records.h"
#include "data/query_generator.h"
#include "model/external_parameter_list.h"

class IDataSource;
class TNTQuerySpecification;

constexpr uint32_t kDataSourceKindLibrary = MakeTypeCode("devt");

// A new external library data source (external_data_source.h) for the library path; its header
// is kept out of the files that see the ODBC types, which the thread library's names collide
// with.
IDataSource* CreateExternalLibraryDataSource(TQueryThread* request, const CText& libraryPath);

class TNTQueryGenerator : public TQueryGenerator {
public:
    TNTQueryGenerator(TQueryThread* request, TNTQuerySpecification* specification,
                      TDataSource* dataSource);
    ~TNTQueryGenerator() override;

    // Reports -401 ("External action not available") and stops unless externalSwitch is empty
    // or "on"; otherwise rebuilds the parameter list. An empty value is kept, unexpanded.
    void Generate() override;
    // -101 without an external library data source, else its ExecuteStatement with the list.
    int16_t Execute() override;
    // Appends each value and "; " to the text (not emptied first).
    void GetText(CText* out) override;

    const TIListImp<TNTExternalParameter>& GetParameters() const { return parameters_; }

private:
    TNTQuerySpecification* librarySpec_;
    TIListImp<TNTExternalParameter> parameters_{1};
};
