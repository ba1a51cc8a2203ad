#pragma once
// TJavaQueryGenerator: prepares a Java action for the Java-server data source. It expands the
// action's texts for the request, makes the bean or class path absolute and collects the
// arguments; Execute hands itself to the data source.
//
// Used by one request's thread.

#include <cstdint>

#include "data/query_generator.h"
#include "foundation/dynamic_array.h"
#include "foundation/text.h"

class TJavaQuerySpecification;

// Owned copies of the expanded argument texts, in order.
class JArgumentArray : public CObjectArray {
public:
    JArgumentArray() = default;
    ~JArgumentArray() override;
    void DeleteObject(void* object) override;

    // Appends a copy; false when no room could be had.
    bool AddArgument(const CText& text);
    // The entry's text; requires index < GetCount().
    const char* GetArgument(uint32_t index) const;
    const CText& GetArgumentText(uint32_t index) const;
};

class TJavaQueryGenerator : public TQueryGenerator {
public:
    TJavaQueryGenerator(TQueryThread* request, TJavaQuerySpecification* specification,
                        TDataSource* dataSource);
    ~TJavaQueryGenerator() override;

    // Reports -401 ("Java action is not available") and stops unless javaSwitch and
    // externalSwitch are each empty or "on".
    void Generate() override;
    // -101 without a Java data source, else its ExecuteStatement.
    int16_t Execute() override;

    const CText& GetTargetPath() const { return targetPath_; }
    const CText& GetServerHost() const { return serverHost_; }
    const CText& GetServerPort() const { return serverPort_; }
    const JArgumentArray& GetArguments() const { return arguments_; }
    bool IsBean() const { return isBean_; }

private:
    void Expand(CText* text);

    TJavaQuerySpecification* javaSpec_;
    CText targetPath_;
    CText serverHost_;
    CText serverPort_;
    JArgumentArray arguments_;
    bool isBean_ = false;
};
