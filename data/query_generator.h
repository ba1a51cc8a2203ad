#pragma once
// TQueryGenerator: the base of the objects that turn one action's specification into an
// operation and run it against the action's data source (the SQL generators, the call-method,
// create-object, file, Java, mail and library generators). The engine creates one per action it
// runs with the request, calls Generate, then Execute, and lends the action's result array
// through FetchInto; the studio's SQL window creates them with a null request and asks only for
// Generate and GetText.
//
// A generator owns none of its pointers and is used by one thread.

#include <cstdint>

#include "foundation/text.h"

class Array;
class TDataSource;
class TQuerySpecification;
class TQueryThread;

class TQueryGenerator {
public:
    TQueryGenerator(TQueryThread* request, TQuerySpecification* specification,
                    TDataSource* dataSource);
    TQueryGenerator(const TQueryGenerator&) = delete;
    TQueryGenerator& operator=(const TQueryGenerator&) = delete;
    virtual ~TQueryGenerator();

    // Builds the operation (the statement text, for the SQL kinds); the base builds nothing.
    virtual void Generate();
    // Runs it; the base has nothing to run (-101).
    virtual int16_t Execute();
    // The generated text; empty in the base.
    virtual void GetText(CText* out);
    // False when the kind's configuration switch forbids the operation.
    virtual bool IsEnabled();
    // Lends the array to the data source for its fetch and returns it filled, long values whole;
    // without a data source the array comes back untouched. Fetch failures reach the request
    // through the data source.
    virtual Array* FetchInto(Array* result);

    TQueryThread* GetRequest() const { return request_; }
    TQuerySpecification* GetSpecification() const { return specification_; }
    TDataSource* GetDataSource() const { return dataSource_; }

    // Splits at the first separator after the first character (fromFront) or at the last one;
    // left and right exclude the separator. Not found: the whole source goes to left (fromFront)
    // or right.
    static void SplitAtChar(const CText* source, CText* left, CText* right, char separator,
                            bool fromFront);
    // Splits a reference such as owner.table.column or FUNC(table.column): last = column,
    // second = table, third = owner, function = FUNC. Double quotes make separators ordinary
    // characters. False for a nested or misplaced "(", an open quote or parenthesis, an empty
    // last part and a source of more than 127 characters.
    static bool ParseQualifiedName(const CText* source, CText* last, CText* second, CText* third,
                                   CText* function);
    // FUNC + "_" + last for a function reference (SUM(t.price) gives SUM_price); false and an
    // empty heading otherwise.
    static bool MakeColumnHeading(const CText* reference, CText* heading);

protected:
    TQueryThread* request_;
    TQuerySpecification* specification_;
    TDataSource* dataSource_;
    bool enabled_ = true;
};
