#pragma once
// The Call Method action's generator: finds the object an earlier Create Object Instance action
// keeps in a variable, fills the parameter items from variables and literals, invokes the method
// through the object's facade, reports every failure on the request and writes the return value
// and the by-reference arguments back into variables. The object meta tags use the same
// invocation through CallMethodForTag, with a generator that has neither action nor data
// source.
//
// Used on its request's thread; an invocation whose object asks for it runs between the
// request's BeginWait and EndWait.

#include <cstdint>
#include <vector>

#include "data/query_generator.h"
#include "metaobj/items.h"
#include "metaobj/wide_string.h"

class TCallMethodSpecification;
namespace MetaObj {
class CMetaObject;
class CTypeDesc;
}  // namespace MetaObj

// -806: the action's parameters do not match the generator's (Generate did not run).
constexpr int16_t kParameterCountMismatch = -806;

class TCallMethodGenerator : public TQueryGenerator {
public:
    TCallMethodGenerator(TQueryThread* request, TCallMethodSpecification* specification,
                         TDataSource* dataSource);
    ~TCallMethodGenerator() override;

    // Replaces the parameter items by clones of the action's, in order.
    void Generate() override;
    // 0 or an engine error number (reported).
    int16_t Execute() override;
    // "(method invocation of method M of object I:SCOPE$NAME with parameters [a=1, param2=2]";
    // the parameters are prepared first, a failure reported.
    void GetText(CText* out) override;

    // The live object the action's object variable holds, or null (reported).
    MetaObj::CMetaObject* ResolveObjectVariable();
    // The invocation core: begin, prepare and set the arguments, set the return type, invoke and
    // write back, end. The result item (or null) is the caller's to hand back to the handler.
    int16_t InvokeMethod(MetaObj::CMetaObject* object, const CWideString& methodId,
                         MetaObj::CItemList* items, const MetaObj::CTypeDesc& returnType,
                         MetaObj::CMetaObjectItem** result, const CText& context,
                         const CText& objectIdentity, const CText& resultName,
                         const CText& resultScope);
    int16_t PrepareArguments(MetaObj::CItemList* items);
    int16_t WriteBackArguments(MetaObj::CItemList* items);
    // One argument from its variable reference (a missing variable is created empty) or its
    // expanded literal.
    int16_t PrepareArgument(MetaObj::CMetaObjectItem* item);
    // One by-reference argument or result into the variable its expression names.
    int16_t WriteBackItem(MetaObj::CMetaObjectItem* item);
    // The object tags' call: the method and its parameters are looked up on the object's type,
    // the items made from the argument texts (a "<@VARPARAM ...>" text for a variant parameter may
    // carry a DATATYPE), and the method invoked with its result stored in a generated local
    // variable. False when the type cannot be loaded or the method is unknown.
    bool CallMethodForTag(MetaObj::CMetaObject* object, const CWideString& methodName,
                          uint32_t methodType, const std::vector<CText>& arguments,
                          const std::vector<CText>& typeKeywords, MetaObj::CMetaObjectItem** result,
                          const CText& context);

    const MetaObj::CItemList& GetItems() const { return items_; }

private:
    void FreeItems();
    void ReportTrace(const MetaObj::CMetaObjectItem& item);

    MetaObj::CItemList items_;  // owned
    TCallMethodSpecification* callSpecification_;
};
