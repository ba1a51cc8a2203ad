// The bean handler on a running machine: types, objects, calls with every value kind, arrays,
// collections and the handler information, with the beans of calls.jar. Each case runs in a
// process of its own.

#include <gtest/gtest.h>
#include <jni.h>

#include <memory>
#include <string>
#include <vector>

#include "beanlink_test_support.h"
#include "handlers/beanlink/bean_handler.h"
#include "handlers/beanlink/bean_handler_info.h"
#include "handlers/beanlink/bean_registry.h"
#include "handlers/beanlink/bean_types.h"
#include "handlers/beanlink/beanlink_module.h"
#include "metaobj/array_item.h"
#include "metaobj/meta_object.h"
#include "support/corvane_home.h"

namespace beanlink {
namespace {

using MetaObj::CMetaObjectItem;
using ItemPtr = std::unique_ptr<CMetaObjectItem>;

// GetNarrow may return null, and building a std::string from a null pointer is undefined, so null
// becomes an empty text.
std::string N(const CWideString& text) {
    return text.GetNarrow() != nullptr ? text.GetNarrow() : "";
}

// Values of different kinds are compared through their formatted text, so a double of 1.5 has to
// be expected as "1.500000".
std::string TextOf(const CMetaObjectItem* item) {
    CWideString text;
    item->FormatValue(text);
    return N(text);
}

// The callback is a plain function pointer and cannot carry state, so the switch is a global. A
// test that sets it must reset it before it creates a Calculator again.
bool g_refuse = false;
bool Security(const MetaObj::CMetaObjectSecurityInfo* info) {
    return !(g_refuse && info->m_objectName == "com.acme.calls.Calculator");
}

// A scalar argument of a Java type.
ItemPtr Arg(const char16_t* javaType, const char16_t* value,
            int32_t direction = MetaObj::kInBound) {
    // Yields null if no item can be made for the type. An empty text is still parsed, which is how
    // the failing calls get an int argument without a value.
    ItemPtr item(MetaObj::CreateItemForType(TypeFromJava(javaType)));
    if (item != nullptr) {
        item->ParseValue(value);
        item->SetDirection(direction);
    }
    return item;
}

// A value text in a type its item cannot hold: a long beyond the range of an Int item.
ItemPtr TextArg(const char16_t* javaType, const char16_t* value) {
    // A String item keeps the text unconverted, and replacing its type description afterwards
    // relabels it without parsing again. So "5000000000", above the 32-bit limit of 2147483647, or
    // "forty" as an Integer, reaches the call as written.
    ItemPtr item(MetaObj::CreateItemForType(TypeFromJava(u"java.lang.String")));
    item->ParseValue(value);
    item->GetMutableTypeDesc() = TypeFromJava(javaType);
    return item;
}

// A one-dimensional array argument of a Java element type.
ItemPtr ArrayArg(const char16_t* javaArrayType, const std::vector<const char16_t*>& values) {
    // The bound is given as lower index and count, whereas the iterator takes inclusive limits:
    // three values give AddBound(0, 3) but the range 0 to 2.
    MetaObj::CTypeDesc type = TypeFromJava(javaArrayType);
    type.ResetArrayBounds().AddBound(0, static_cast<int32_t>(values.size()));
    auto array = std::make_unique<MetaObj::CMetaObjectArray>();
    EXPECT_TRUE(array->SetArrayType(type));
    const int32_t lower = 0;
    const int32_t upper = static_cast<int32_t>(values.size()) - 1;
    int32_t current = 0;
    MetaObj::CArrayIndexIterator iterator;
    iterator.Init(1, &lower, &upper, &current);
    // The element type is the array type without its bounds, with the second name taken as the
    // type name. The items are created from this description.
    MetaObj::CTypeDesc elementType = type;
    elementType.RemoveArrayBounds();
    elementType.SetTypeName(elementType.GetSecondName());
    for (const char16_t* value : values) {
        // The element is handed to the array as a raw pointer and is not deleted here.
        CMetaObjectItem* element = MetaObj::CreateItemForType(elementType);
        element->ParseValue(value);
        EXPECT_TRUE(array->SetElement(element, &iterator));
        iterator.Next();
    }
    // In-out lets a called method's changes come back into this item, which the doubleAll case
    // depends on.
    array->SetDirection(MetaObj::kInOutBound);
    return array;
}

// A null item and an item that is no array both give an empty vector, since dynamic_cast returns
// null for each. A missing element appears as "<null>", which tells it apart from an empty string.
std::vector<std::string> Elements(const CMetaObjectItem* item) {
    std::vector<std::string> texts;
    const auto* array = dynamic_cast<const MetaObj::CMetaObjectArray*>(item);
    if (array == nullptr) {
        return texts;
    }
    for (int32_t i = 0; i < array->GetElementCount(); ++i) {
        const CMetaObjectItem* element = array->GetElementAtPosition(i);
        texts.push_back(element != nullptr ? TextOf(element) : "<null>");
    }
    return texts;
}

class BeanJvmTest : public ::testing::Test {
protected:
    // The environment with its security callback and the class path are in place before the
    // machine starts and the handler is initialised. A fatal failure here keeps the test body from
    // running with a null env_.
    void SetUp() override {
        environment_.m_securityCallback = &Security;
        SetEnvironment(&environment_);
        test::SetClassPath(test::TestJar("calls.jar"));
        env_ = test::StartHostMachine();
        ASSERT_NE(env_, nullptr);
        ASSERT_EQ(InitHandler(0), 1);
    }

    // A handler as GetHandlerObject makes it, holding a new bean.
    CMetaObjectBeanHandler* NewBean(const char* identity) {
        // The handler is linked into the handler information before its object is created. The
        // caller ends it with ReleaseObject and does not delete it.
        auto* handler = new CMetaObjectBeanHandler;
        HandlerInfo().AddHandler(handler);
        EXPECT_EQ(handler->CreateObject(identity, nullptr), MetaObj::kMetaObjOk) << identity;
        return handler;
    }

    // One call; the code of Invoke, the status and the result.
    uint32_t Call(CMetaObjectBeanHandler* handler, const char* method,
                  std::vector<CMetaObjectItem*> arguments, const char16_t* returnType,
                  ItemPtr* result = nullptr, MetaObj::CMethodInvokeStatus* status = nullptr) {
        // The position in the identifier is 0 for whatever method is called, so the call is found
        // by its name, unlike GetMethodInfo, where the position decides.
        EXPECT_EQ(
            handler->BeginInvoke(CWideString((std::string("Invoke:") + method + ":0").c_str())),
            MetaObj::kMetaObjOk);
        // The list holds borrowed pointers: the items stay with the caller, who can pass the same
        // one to several calls.
        MetaObj::CItemList list(arguments.begin(), arguments.end());
        handler->SetArguments(&list);
        handler->SetReturnType(TypeFromJava(returnType));
        MetaObj::CMethodInvokeStatus ownStatus;
        CMetaObjectItem* item = nullptr;
        const uint32_t code = handler->Invoke(status != nullptr ? status : &ownStatus, &item);
        // The returned item belongs to the caller of Invoke, so it is either stored or deleted.
        // Storing also drops the result of an earlier call, and a failed call leaves null in its
        // place.
        if (result != nullptr) {
            result->reset(item);
        } else {
            delete item;
        }
        // The status is checked here for successful calls only; tests that expect a failure
        // compare it themselves.
        if (code == MetaObj::kMetaObjOk) {
            EXPECT_EQ((status != nullptr ? status : &ownStatus)->m_status, 1u);
        }
        // The call is closed after a failure too, so the next BeginInvoke on this handler does not
        // meet an open one.
        handler->EndInvoke();
        return code;
    }

    std::string CallText(CMetaObjectBeanHandler* handler, const char* method,
                         std::vector<CMetaObjectItem*> arguments, const char16_t* returnType) {
        ItemPtr result;
        EXPECT_EQ(Call(handler, method, std::move(arguments), returnType, &result),
                  MetaObj::kMetaObjOk)
            << method;
        return result != nullptr ? TextOf(result.get()) : "<none>";
    }

    MetaObj::CMetaObjectEnvironment environment_;
    JNIEnv* env_ = nullptr;
};

// ---- Types ----

TEST_F(BeanJvmTest, TypeOfABeanIsItsAccessorsThenItsMethods) {
    // Type queries need no bean: this handler loads a type and creates no object.
    CMetaObjectBeanHandler handler;
    ASSERT_EQ(handler.LoadType("JAVABEAN://com.acme.calls.Timer"), MetaObj::kMetaObjOk);
    MetaObj::CWideStringList* list = nullptr;
    ASSERT_EQ(handler.GetMethodList(&list), MetaObj::kMetaObjOk);
    std::vector<std::string> ids;
    for (CWideString* id : *list) {
        ids.push_back(N(*id));
    }
    // The texts were copied above, because the list and its strings go back to the handler that
    // made them.
    handler.FreeTextList(list);
    // An identifier is made of kind, name and position. The positions run on across the kinds, so
    // reset comes third with 2 although it is the first regular method.
    EXPECT_EQ(ids, (std::vector<std::string>{"Get:getTime:0", "Set:setTime:1", "Invoke:reset:2"}));
    EXPECT_EQ(handler.GetMethodCount(), 3u);

    MetaObj::CMethodInfo* info = nullptr;
    // The mask selects the fields to fill, and the last argument comes back as the user data, here
    // 77.
    ASSERT_EQ(handler.GetMethodInfo(u"Set:setTime:1", 0x1F, &info, 77), MetaObj::kMetaObjOk);
    EXPECT_EQ(N(info->m_name), "setTime");
    EXPECT_EQ(info->m_paramCount, 1u);
    EXPECT_EQ(info->m_flags, 2u);
    EXPECT_EQ(info->m_returnType.GetKind(), MetaObj::kTypeVoid);
    EXPECT_EQ(info->m_userData, 77u);
    handler.FreeMethodInfo(info);
    // Only the asked fields are filled.
    ASSERT_EQ(handler.GetMethodInfo(u"Get:getTime:0", 0x2, &info, 0), MetaObj::kMetaObjOk);
    EXPECT_TRUE(info->m_name.IsEmpty());
    // The second name keeps the Java type. The kind is coarser: the long parameter of setTime is
    // reported as kTypeInt.
    EXPECT_EQ(N(info->m_returnType.GetSecondName()), "long");
    handler.FreeMethodInfo(info);
    // The position decides, whatever the name says; past the end nothing is found.
    EXPECT_EQ(handler.GetMethodInfo(u"Invoke:anything:2", 1, &info, 0), MetaObj::kMetaObjOk);
    EXPECT_EQ(N(info->m_name), "reset");
    handler.FreeMethodInfo(info);
    // Three methods take the positions 0 to 2, so 3 finds nothing, even with a valid name in
    // front. A bare name has no position and fails the same way.
    EXPECT_EQ(handler.GetMethodInfo(u"Get:getTime:3", 1, &info, 0), MetaObj::kMetaObjNoTypeInfo);
    EXPECT_EQ(handler.GetMethodInfo(u"getTime", 1, &info, 0), MetaObj::kMetaObjNoTypeInfo);

    MetaObj::CParamInfo* param = nullptr;
    ASSERT_EQ(handler.GetParamInfo(u"Set:setTime:1", 0, 0x7, &param, 5), MetaObj::kMetaObjOk);
    EXPECT_EQ(N(param->m_name), "time");
    EXPECT_EQ(param->m_type.GetKind(), MetaObj::kTypeInt);
    EXPECT_EQ(param->m_direction, MetaObj::kInBound);
    EXPECT_EQ(param->m_index, 0u);
    handler.FreeParamInfo(param);
    // The method has one parameter at index 0, so index 1 is a count mismatch and not missing type
    // information.
    EXPECT_EQ(handler.GetParamInfo(u"Set:setTime:1", 1, 0x7, &param, 5),
              MetaObj::kMetaObjCountMismatch);

    MetaObj::CObjectInfo* objectInfo = nullptr;
    ASSERT_EQ(handler.GetObjectInfo(&objectInfo, nullptr, true), MetaObj::kMetaObjOk);
    EXPECT_EQ(N(objectInfo->m_firstText), "com.acme.calls.Timer in CLASSPATH environment");
    EXPECT_EQ(objectInfo->m_kind, 1u);
    // The two properties split the method count: 2 accessors and 1 regular method make the 3
    // reported above.
    ASSERT_EQ(objectInfo->GetPropertyCount(), 2);
    EXPECT_EQ(N(objectInfo->GetProperty(0)->m_name), "Attribute Methods");
    EXPECT_EQ(N(objectInfo->GetProperty(0)->m_value), "2");
    EXPECT_EQ(N(objectInfo->GetProperty(1)->m_name), "Regular Methods");
    EXPECT_EQ(N(objectInfo->GetProperty(1)->m_value), "1");
    handler.FreeObjectInfo(objectInfo);

    const MetaObj::CTypeDesc longType = TypeFromJava(u"long");
    // The list type holds non-const pointers, hence the cast. The descriptions are locals of this
    // test and must outlive the loop that uses the lists.
    const MetaObj::CTypeDescList longArgument = {const_cast<MetaObj::CTypeDesc*>(&longType)};
    const MetaObj::CTypeDesc intType = TypeFromJava(u"int");
    const MetaObj::CTypeDescList intArgument = {const_cast<MetaObj::CTypeDesc*>(&intType)};
    struct MakeCase {
        const char16_t* name;
        uint32_t kind;
        const MetaObj::CTypeDescList* arguments;
        const char* identifier;
    };
    // Kind 1 looks for a getter, 2 for a setter and 0 for a regular method. An accessor is found
    // by its property name as well as by its method name. Argument types count too: Time with a
    // long finds setTime, with an int it finds nothing.
    const MakeCase cases[] = {
        {u"Time", 1, nullptr, "Get:getTime:0"},       {u"getTime", 1, nullptr, "Get:getTime:0"},
        {u"Time", 2, &longArgument, "Set:setTime:1"}, {u"Time", 2, &intArgument, "unchanged"},
        {u"reset", 0, nullptr, "Invoke:reset:2"},     {u"stop", 0, nullptr, "unchanged"},
    };
    for (const MakeCase& c : cases) {
        CWideString identifier(u"unchanged");
        // The code is kMetaObjOk even if nothing matches, and the identifier then keeps its old
        // text. A caller therefore has to look at the identifier to learn whether a method was
        // found.
        EXPECT_EQ(handler.MakeMethodId(identifier, c.name, c.kind, c.arguments, 0),
                  MetaObj::kMetaObjOk);
        EXPECT_EQ(N(identifier), c.identifier) << N(CWideString(c.name));
    }

    EXPECT_TRUE(handler.IsTypeAvailable("JAVABEAN://com.acme.calls.Timer"));
    EXPECT_FALSE(handler.IsTypeAvailable("JAVABEAN://com.acme.calls.Missing"));
    EXPECT_EQ(handler.UnloadType(), MetaObj::kMetaObjOk);
    // After UnloadType the queries that worked above report missing type information until a type
    // is loaded again.
    EXPECT_EQ(handler.GetMethodList(&list), MetaObj::kMetaObjNoTypeInfo);
    EXPECT_EQ(handler.GetMethodInfo(u"Get:getTime:0", 1, &info, 0), MetaObj::kMetaObjNoTypeInfo);
}

TEST_F(BeanJvmTest, TypesThatCannotBeLoaded) {
    CMetaObjectBeanHandler handler;
    // Each failure has its own code: an identity without the prefix is a count mismatch, an
    // unknown class has no type information, and LoadTypeFrom reports not loadable even for a bean
    // that LoadType accepts.
    EXPECT_EQ(handler.LoadType("com.acme.calls.Timer"), MetaObj::kMetaObjCountMismatch);
    EXPECT_EQ(handler.LoadType("JAVABEAN://com.acme.calls.Missing"), MetaObj::kMetaObjNoTypeInfo);
    EXPECT_EQ(handler.LoadTypeFrom("JAVABEAN://com.acme.calls.Timer", 0),
              MetaObj::kMetaObjNotLoadable);
    // Methods with parameters of every kind: objects and arrays are passed both ways.
    ASSERT_EQ(handler.LoadType("JAVABEAN://com.acme.calls.Calculator"), MetaObj::kMetaObjOk);
    CWideString identifier;
    // The identifier is built from the name, so the test does not depend on where sameAsLast
    // stands among Calculator's methods.
    handler.MakeMethodId(identifier, u"sameAsLast", 0, nullptr, 0);
    MetaObj::CParamInfo* param = nullptr;
    ASSERT_EQ(handler.GetParamInfo(identifier, 0, 0x7, &param, 0), MetaObj::kMetaObjOk);
    EXPECT_EQ(N(param->m_name), "param1");
    // The Date parameter is in-out, while the long parameter of setTime was inbound. The name
    // param1 belongs to index 0, so its number is one above the index.
    EXPECT_EQ(param->m_direction, MetaObj::kInOutBound);
    EXPECT_EQ(N(param->m_type.GetSecondName()), "java.util.Date");
    handler.FreeParamInfo(param);
}

// ---- Objects ----

TEST_F(BeanJvmTest, ObjectsComeFromTheArchiveOrTheClassPath) {
    CMetaObjectBeanHandler* bean = NewBean("JAVABEAN://com.acme.calls.Calculator");
    EXPECT_NE(bean->GetNativeObject(), nullptr);
    // java.util.ArrayList belongs to the Java runtime and is in none of the archives, so its
    // creation depends on the class path lookup.
    CMetaObjectBeanHandler* list = NewBean("JAVABEAN://java.util.ArrayList");
    EXPECT_NE(list->GetNativeObject(), nullptr);
    EXPECT_EQ(HandlerInfo().GetHandlerCount(), 2u);

    // This handler is a local that is not linked into the information's list, so its failed
    // attempts leave the handler count alone.
    CMetaObjectBeanHandler other;
    // The unknown class gives another code here than LoadType does, while an identity without the
    // prefix is a count mismatch in both.
    EXPECT_EQ(other.CreateObject("JAVABEAN://com.acme.calls.Missing", nullptr),
              MetaObj::kMetaObjClassNotFound);
    EXPECT_EQ(other.CreateObject("com.acme.calls.Calculator", nullptr),
              MetaObj::kMetaObjCountMismatch);
    g_refuse = true;
    EXPECT_EQ(other.CreateObject("JAVABEAN://com.acme.calls.Calculator", nullptr),
              MetaObj::kMetaObjCreationRefused);
    g_refuse = false;
    // None of the three failed attempts left an object behind in the handler.
    EXPECT_EQ(other.GetNativeObject(), nullptr);

    // The last reference unlinks the handler from the information's list.
    EXPECT_EQ(bean->AddRef(), MetaObj::kMetaObjOk);
    // AddRef raised the count from 1 to 2, so the first release reports Ok and the second reports
    // the last one. The ArrayList handler had a single reference and ends with its first release.
    EXPECT_EQ(bean->ReleaseObject(), MetaObj::kMetaObjOk);
    EXPECT_EQ(bean->ReleaseObject(), MetaObj::kMetaObjLastReleased);
    EXPECT_EQ(list->ReleaseObject(), MetaObj::kMetaObjLastReleased);
    EXPECT_EQ(HandlerInfo().GetHandlerCount(), 0u);
}

// ---- Calls ----

TEST_F(BeanJvmTest, ScalarCallsInBothDirections) {
    CMetaObjectBeanHandler* bean = NewBean("JAVABEAN://com.acme.calls.Calculator");
    struct Case {
        const char* method;
        const char16_t* argumentType;
        const char16_t* argument;
        const char16_t* returnType;
        const char* result;
        uint32_t kind;
    };
    // A null argument type marks a method without parameters. The empty String is a valid argument
    // and gives "[]", whereas an empty int fails in the next test. Byte, long and Integer results
    // all arrive as kTypeInt. For half, 3 becomes 1.5 and is formatted as "1.500000".
    const Case cases[] = {
        {"describe", u"java.lang.String", u"", u"java.lang.String", "[]", MetaObj::kTypeString},
        {"describe", u"java.lang.String", u"x y", u"java.lang.String", "[x y]",
         MetaObj::kTypeString},
        {"longText", u"long", u"-7", u"java.lang.String", "-7", MetaObj::kTypeString},
        {"same", u"long", u"-7", u"long", "-7", MetaObj::kTypeInt},
        {"minusOne", nullptr, nullptr, u"byte", "-1", MetaObj::kTypeInt},
        {"letter", nullptr, nullptr, u"char", "Q", MetaObj::kTypeChar},
        {"half", u"double", u"3", u"double", "1.500000", MetaObj::kTypeReal},
        {"negate", u"boolean", u"true", u"boolean", "false", MetaObj::kTypeBool},
        {"next", u"java.lang.Integer", u"41", u"java.lang.Integer", "42", MetaObj::kTypeInt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        std::vector<CMetaObjectItem*> arguments;
        ItemPtr argument;
        if (c.argumentType != nullptr) {
            argument = Arg(c.argumentType, c.argument);
            arguments.push_back(argument.get());
        }
        ItemPtr result;
        ASSERT_EQ(Call(bean, c.method, arguments, c.returnType, &result), MetaObj::kMetaObjOk);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(TextOf(result.get()), c.result);
        EXPECT_EQ(result->GetTypeDesc().GetKind(), c.kind);
    }
    // All 64 bits of a long argument's text arrive.
    ItemPtr big = TextArg(u"long", u"5000000000");
    // The method returns the number as a String because an Int item could not carry 5000000000
    // back. The method named same, given this argument, fails for that reason.
    EXPECT_EQ(CallText(bean, "longText", {big.get()}, u"java.lang.String"), "5000000000");
    ItemPtr two = Arg(u"int", u"2");
    ItemPtr three = Arg(u"int", u"3");
    EXPECT_EQ(CallText(bean, "add", {two.get(), three.get()}, u"int"), "5");
    EXPECT_EQ(two->GetAuxFlag(), 1);

    MetaObj::CMethodInvokeStatus status;
    ItemPtr result;
    EXPECT_EQ(Call(bean, "nothing", {}, u"void", &result, &status), MetaObj::kMetaObjOk);
    // A void method succeeds without an item, so a null result is no sign of failure; the code and
    // the status tell.
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(status.m_status, 1u);
    EXPECT_EQ(N(status.m_source), "JavaBean method call successful");
    bean->ReleaseObject();
}

TEST_F(BeanJvmTest, FailedCallsSayWhichMethod) {
    CMetaObjectBeanHandler* bean = NewBean("JAVABEAN://com.acme.calls.Calculator");
    ItemPtr big = TextArg(u"long", u"5000000000");
    ItemPtr empty = Arg(u"int", u"");
    ItemPtr word = TextArg(u"java.lang.Integer", u"forty");
    struct Case {
        const char* method;
        CMetaObjectItem* argument;
        const char16_t* returnType;
    };
    // Whatever goes wrong, the result, the argument or the lookup, the code is the same and the
    // status names the method. In the last row the method exists, as add(2, 3) above shows, but
    // not with a single long.
    const Case cases[] = {
        {"same", big.get(), u"long"},                // an Int item cannot hold the result
        {"add", empty.get(), u"int"},                // an empty value
        {"next", word.get(), u"java.lang.Integer"},  // the constructor throws
        {"missing", nullptr, u"void"},
        {"add", big.get(), u"int"},  // no such signature
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        std::vector<CMetaObjectItem*> arguments;
        if (c.argument != nullptr) {
            arguments.push_back(c.argument);
        }
        MetaObj::CMethodInvokeStatus status;
        ItemPtr result;
        EXPECT_EQ(Call(bean, c.method, arguments, c.returnType, &result, &status),
                  MetaObj::kMetaObjNotFound);
        EXPECT_EQ(result, nullptr);
        // A failure sets 0xFFFF where a success sets 1, and no result item is handed out.
        EXPECT_EQ(status.m_status, 0xFFFFu);
        EXPECT_EQ(N(status.m_source), std::string("Method: ") + c.method);
        EXPECT_EQ(N(status.m_message), "JavaBean method call failed");
    }
    // Without an open call nothing is forwarded.
    MetaObj::CMethodInvokeStatus status;
    CMetaObjectItem* item = nullptr;
    // Call closed its last call with EndInvoke, so these three run with none open and each of them
    // reports not found.
    EXPECT_EQ(bean->Invoke(&status, &item), MetaObj::kMetaObjNotFound);
    EXPECT_EQ(bean->SetReturnType(TypeFromJava(u"int")), MetaObj::kMetaObjNotFound);
    EXPECT_EQ(bean->EndInvoke(), MetaObj::kMetaObjNotFound);
    bean->ReleaseObject();
}

TEST_F(BeanJvmTest, ObjectsGoOutAndComeBackAsTheSameObject) {
    CMetaObjectBeanHandler* bean = NewBean("JAVABEAN://com.acme.calls.Calculator");
    ItemPtr date;
    ASSERT_EQ(Call(bean, "now", {}, u"java.util.Date", &date), MetaObj::kMetaObjOk);
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->GetTypeDesc().GetKind(), MetaObj::kTypeObject);
    EXPECT_EQ(date->GetAuxFlag(), 1);
    const std::string text = TextOf(date.get());
    ASSERT_FALSE(text.empty());
    // The text of an object item is a decimal reference, not the date in readable form. The end of
    // this test feeds such texts back in as arguments.
    EXPECT_EQ(text.find_first_not_of("0123456789"), std::string::npos);
    // The unchecked casts rest on the item being an object item, as its kind shows, and on its
    // proxy being served by this plug-in's own handler class.
    auto* handler = static_cast<CMetaObjectBeanHandler*>(
        static_cast<MetaObj::CMetaObjectObject*>(date.get())->GetProxy().GetHandler());
    jclass dateClass = env_->FindClass("java/util/Date");
    EXPECT_TRUE(env_->IsInstanceOf(static_cast<jobject>(handler->GetNativeObject()), dateClass));

    // The result item is reused as an argument. The expected "true" is the bean's answer that it
    // got back the very object it gave out.
    date->SetDirection(MetaObj::kInBound);
    EXPECT_EQ(CallText(bean, "sameAsLast", {date.get()}, u"boolean"), "true");

    // A decimal text that names no object this plug-in holds fails the argument, never reaching
    // the machine as a pointer.
    for (const char16_t* forged : {u"12345", u"1", u"18446744073709551615"}) {
        // The digits are parsed into a String item and then relabelled as a Date, the form a real
        // reference has. The largest number, 18446744073709551615, is 2^64 - 1 and fills all bits
        // of a 64-bit value.
        ItemPtr fake = Arg(u"java.lang.String", forged);
        fake->GetMutableTypeDesc() = TypeFromJava(u"java.util.Date");
        MetaObj::CMethodInvokeStatus status;
        EXPECT_EQ(Call(bean, "sameAsLast", {fake.get()}, u"boolean", nullptr, &status),
                  MetaObj::kMetaObjNotFound);
        EXPECT_EQ(status.m_status, 0xFFFFu);
    }
    // Once the item is gone its reference is no longer taken.
    date.reset();
    // The text was saved before the item went away, so this is the same number that stood for a
    // live object above. What has changed is the lifetime of its item.
    ItemPtr stale = Arg(u"java.lang.String", CWideString(text.c_str()).GetString());
    stale->GetMutableTypeDesc() = TypeFromJava(u"java.util.Date");
    EXPECT_EQ(Call(bean, "sameAsLast", {stale.get()}, u"boolean"), MetaObj::kMetaObjNotFound);
    bean->ReleaseObject();
}

TEST_F(BeanJvmTest, OutArgumentsByDirection) {
    CMetaObjectBeanHandler* bean = NewBean("JAVABEAN://com.acme.calls.Calculator");
    ItemPtr in = Arg(u"int", u"2");
    ItemPtr inOut = Arg(u"int", u"3", MetaObj::kInOutBound);
    // The call is opened by hand and not invoked: the direction of the arguments alone decides the
    // answers here.
    ASSERT_EQ(bean->BeginInvoke(u"Invoke:add:0"), MetaObj::kMetaObjOk);
    MetaObj::CItemList list = {in.get(), inOut.get()};
    bean->SetArguments(&list);
    // The pointer starts non-null, so the check below proves that the refused query clears it.
    CMetaObjectItem* item = in.get();
    EXPECT_EQ(bean->GetOutArgument(0, &item), MetaObj::kMetaObjNotApplicable);
    EXPECT_EQ(item, nullptr);
    EXPECT_EQ(bean->GetOutArgument(1, &item), MetaObj::kMetaObjOk);
    EXPECT_EQ(item, inOut.get());
    // Two arguments take the positions 0 and 1. Position 2 is a count mismatch, whereas an inbound
    // argument within the range is merely not applicable.
    EXPECT_EQ(bean->GetOutArgument(2, &item), MetaObj::kMetaObjCountMismatch);
    MetaObj::CItemList* out = nullptr;
    ASSERT_EQ(bean->GetOutArguments(&out), MetaObj::kMetaObjOk);
    // The list keeps the argument positions: an inbound argument leaves a null in its place, so a
    // caller has to check the entries before use.
    EXPECT_EQ(*out, (MetaObj::CItemList{nullptr, inOut.get()}));
    // Only the list is deleted; its entries are the items that in and inOut own.
    delete out;
    EXPECT_EQ(bean->EndInvoke(), MetaObj::kMetaObjOk);
    bean->ReleaseObject();
}

TEST_F(BeanJvmTest, ArraysBothWays) {
    CMetaObjectBeanHandler* bean = NewBean("JAVABEAN://com.acme.calls.Calculator");
    ItemPtr numbers = ArrayArg(u"[I", {u"1", u"2", u"3"});
    EXPECT_EQ(CallText(bean, "sum", {numbers.get()}, u"int"), "6");
    // The array the method changed is read back into the argument.
    ASSERT_EQ(Call(bean, "doubleAll", {numbers.get()}, u"void"), MetaObj::kMetaObjOk);
    EXPECT_EQ(Elements(numbers.get()), (std::vector<std::string>{"2", "4", "6"}));
    // Passing the same item again proves that the new values travel back to Java: 2 + 4 + 6 = 12.
    EXPECT_EQ(CallText(bean, "sum", {numbers.get()}, u"int"), "12");

    ItemPtr words = ArrayArg(u"[Ljava.lang.String;", {u"x", u"", u"z"});
    // The empty middle element stays an element, so two commas follow each other.
    EXPECT_EQ(CallText(bean, "join", {words.get()}, u"java.lang.String"), "x,,z");

    ItemPtr result;
    ASSERT_EQ(Call(bean, "words", {}, u"[Ljava.lang.String;", &result), MetaObj::kMetaObjOk);
    EXPECT_EQ(Elements(result.get()), (std::vector<std::string>{"alpha", "beta"}));
    ASSERT_EQ(Call(bean, "smalls", {}, u"[J", &result), MetaObj::kMetaObjOk);
    EXPECT_EQ(Elements(result.get()), (std::vector<std::string>{"-3", "4"}));
    // An element outside the Int range fails the conversion instead of losing its high bits.
    EXPECT_EQ(Call(bean, "bigs", {}, u"[J", &result), MetaObj::kMetaObjNotFound);
    // The variable still held the array of smalls before this call, so null shows that the failed
    // conversion left no partial array.
    EXPECT_EQ(result, nullptr);

    ASSERT_EQ(Call(bean, "grid", {}, u"[[I", &result), MetaObj::kMetaObjOk);
    ASSERT_NE(result, nullptr);
    const auto* grid = dynamic_cast<MetaObj::CMetaObjectArray*>(result.get());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(N(grid->GetTypeDesc().GetTypeName()), "array of array of int");
    ASSERT_EQ(grid->GetElementCount(), 3);
    // Each row is an array item of its own, so the third one can be read with the same helper.
    EXPECT_EQ(Elements(grid->GetElementAtPosition(2)), (std::vector<std::string>{"5", "6"}));
    // The two-dimensional result goes back in as an argument: rows 1 + 2, then 10 * (3 .. 6).
    result->SetDirection(MetaObj::kInOutBound);
    // The rows are 1 2, 3 4 and 5 6, which makes 3 + 10 * 18 = 183. The sum would differ if rows
    // were lost or swapped on the way back.
    EXPECT_EQ(CallText(bean, "total", {result.get()}, u"int"), "183");
    bean->ReleaseObject();
}

// ---- Collections ----

TEST_F(BeanJvmTest, CollectionsAreWalkedSkippedResetAndCounted) {
    CMetaObjectBeanHandler* bean = NewBean("JAVABEAN://com.acme.calls.Calculator");
    ItemPtr vector;
    ASSERT_EQ(Call(bean, "vector", {}, u"java.util.Vector", &vector), MetaObj::kMetaObjOk);
    // The handler belongs to the object item, so the pointer is valid while the item lives and is
    // not released here.
    auto* walk = static_cast<CMetaObjectBeanHandler*>(
        static_cast<MetaObj::CMetaObjectObject*>(vector.get())->GetProxy().GetHandler());
    EXPECT_TRUE(walk->IsCollection());
    ASSERT_EQ(walk->BeginEnumeration(), MetaObj::kMetaObjOk);
    uint32_t count = 0;
    EXPECT_EQ(walk->GetElementCount(&count), MetaObj::kMetaObjOk);
    EXPECT_EQ(count, 3u);
    MetaObj::CItemList items;
    // A start value other than the expected ones shows that NextElement really writes the count.
    uint32_t delivered = 9;
    // Asking for more than is left is no error: five are requested and three are delivered.
    EXPECT_EQ(walk->NextElement(&items, 5, &delivered), MetaObj::kMetaObjOk);
    EXPECT_EQ(delivered, 3u);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(TextOf(items[2]), "c");
    EXPECT_EQ(items[0]->GetTypeDesc().GetKind(), MetaObj::kTypeString);
    EXPECT_EQ(N(items[0]->GetAuxText()), "JAVABEAN://java.lang.String");
    // At the end the code is still Ok, so a caller's loop must stop on a delivered count of 0. The
    // list is appended to and not cleared, which is why it still holds three items.
    EXPECT_EQ(walk->NextElement(&items, 5, &delivered), MetaObj::kMetaObjOk);
    EXPECT_EQ(delivered, 0u);
    EXPECT_EQ(items.size(), 3u);
    // The delivered items belong to the caller. The list is emptied afterwards because it is used
    // again for the next collection.
    for (CMetaObjectItem* item : items) {
        delete item;
    }
    items.clear();
    EXPECT_EQ(walk->EndEnumeration(), MetaObj::kMetaObjOk);
    // The enumeration was closed just before, so closing it a second time is not supported.
    EXPECT_EQ(walk->EndEnumeration(), MetaObj::kMetaObjNotSupported);

    ItemPtr list;
    ASSERT_EQ(Call(bean, "list", {}, u"java.util.ArrayList", &list), MetaObj::kMetaObjOk);
    walk = static_cast<CMetaObjectBeanHandler*>(
        static_cast<MetaObj::CMetaObjectObject*>(list.get())->GetProxy().GetHandler());
    ASSERT_EQ(walk->BeginEnumeration(), MetaObj::kMetaObjOk);
    EXPECT_EQ(walk->GetElementCount(&count), MetaObj::kMetaObjOk);
    EXPECT_EQ(count, 4u);
    // Skipping two of the four elements puts the walk on the third, whose text is "30".
    EXPECT_EQ(walk->SkipElements(2), MetaObj::kMetaObjOk);
    EXPECT_EQ(walk->NextElement(&items, 1, &delivered), MetaObj::kMetaObjOk);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(TextOf(items[0]), "30");
    EXPECT_EQ(items[0]->GetTypeDesc().GetKind(), MetaObj::kTypeInt);
    EXPECT_EQ(walk->ResetEnumeration(), MetaObj::kMetaObjOk);
    EXPECT_EQ(walk->NextElement(&items, 1, &delivered), MetaObj::kMetaObjOk);
    // After the reset the walk starts over, and the first element is added behind the one already
    // in the list, so it is found at index 1.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(TextOf(items[1]), "10");
    for (CMetaObjectItem* item : items) {
        delete item;
    }
    items.clear();
    walk->EndEnumeration();

    // A bean with iterator() and no size(): walked, counted as 0.
    CMetaObjectBeanHandler* bag = NewBean("JAVABEAN://com.acme.calls.Bag");
    ASSERT_EQ(bag->BeginEnumeration(), MetaObj::kMetaObjOk);
    EXPECT_EQ(bag->NextElement(&items, 10, &delivered), MetaObj::kMetaObjOk);
    EXPECT_EQ(delivered, 3u);
    // The count succeeds with 0 although three elements were just delivered, so a count of 0 must
    // not be read as an empty collection.
    EXPECT_EQ(bag->GetElementCount(&count), MetaObj::kMetaObjOk);
    EXPECT_EQ(count, 0u);
    for (CMetaObjectItem* item : items) {
        delete item;
    }
    items.clear();
    bag->ReleaseObject();

    // Not a collection: asked twice, and no enumeration opens.
    CMetaObjectBeanHandler* timer = NewBean("JAVABEAN://com.acme.calls.Timer");
    EXPECT_FALSE(timer->IsCollection());
    EXPECT_FALSE(timer->IsCollection());
    EXPECT_EQ(timer->BeginEnumeration(), MetaObj::kMetaObjNotSupported);
    // No enumeration was opened, so stepping, resetting and skipping all give the same code as the
    // refused BeginEnumeration.
    EXPECT_EQ(timer->NextElement(&items, 1, &delivered), MetaObj::kMetaObjNotSupported);
    EXPECT_EQ(timer->ResetEnumeration(), MetaObj::kMetaObjNotSupported);
    EXPECT_EQ(timer->SkipElements(1), MetaObj::kMetaObjNotSupported);
    timer->ReleaseObject();
    bean->ReleaseObject();
}

TEST_F(BeanJvmTest, AFailingIteratorIsNoEndOfTheCollection) {
    CMetaObjectBeanHandler* broken = NewBean("JAVABEAN://com.acme.calls.Broken");
    ASSERT_EQ(broken->BeginEnumeration(), MetaObj::kMetaObjOk);
    MetaObj::CItemList items;
    uint32_t delivered = 0;
    // A failing iterator gives an error code, whereas a regular end gives Ok with nothing
    // delivered. A caller can tell a broken walk from a complete one, but has to own and delete
    // the items that arrived before the failure.
    EXPECT_EQ(broken->NextElement(&items, 5, &delivered), MetaObj::kMetaObjNotSupported);
    EXPECT_EQ(delivered, 1u);  // what was converted before the failure stays
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(TextOf(items[0]), "first");
    delete items[0];
    // The Java exception must not stay pending in the environment, because most JNI calls may not
    // be made while one is.
    EXPECT_FALSE(env_->ExceptionCheck());
    broken->ReleaseObject();
}

// ---- The handler information ----

TEST_F(BeanJvmTest, ScanFindsTheBeansOfAFolder) {
    const std::string folder = corvane::test::MakeTempDir("beanscan");
    // The folder receives a copy of the archive that is also on the class path, so each bean can
    // be found in two places.
    ASSERT_TRUE(corvane::test::WriteFile(folder + "/calls.jar",
                                         corvane::test::ReadFile(test::TestJar("calls.jar"))));
    CBeanHandlerInfo& info = HandlerInfo();
    EXPECT_EQ(info.GetAvailability(), 0);
    MetaObj::CAddObjectInfoList* list = new MetaObj::CAddObjectInfoList;
    // One trailing separator is dropped; a folder that does not exist adds nothing.
    EXPECT_EQ(info.ScanForObjects((folder + "/;" + folder + "-missing").c_str(), list), 4);
    ASSERT_EQ(list->size(), 4u);
    std::vector<std::string> identities;
    // The package becomes the group: its name is plain, and its identity has the prefix in front
    // and ?Group=True behind.
    for (MetaObj::CAddObjectInfo* added : *list) {
        identities.push_back(added->m_identity.GetFullText());
        EXPECT_EQ(added->m_groupName, "com.acme.calls");
        EXPECT_EQ(added->m_groupIdentity, "JAVABEAN://com.acme.calls?Group=True");
        EXPECT_EQ(added->m_handlerName, "JAVABEAN");
    }
    EXPECT_NE(std::find(identities.begin(), identities.end(), "JAVABEAN://com.acme.calls.Timer"),
              identities.end());
    // The archive of the class path came first and stays the bean's.
    EXPECT_EQ(BeanRegistry().FindArchive("com.acme.calls.Timer"), test::TestJar("calls.jar"));
    info.FreeAddObjectList(list);
    list = new MetaObj::CAddObjectInfoList;
    // A missing folder and a null path both count 0 beans and are not reported as errors.
    EXPECT_EQ(info.ScanForObjects((folder + "-missing").c_str(), list), 0);
    EXPECT_EQ(info.ScanForObjects(nullptr, list), 0);
    info.FreeAddObjectList(list);

    // Unloading forgets the host's machine, which goes on serving the host.
    EXPECT_EQ(info.Unload(), 1);
    EXPECT_EQ(CurrentJavaVM(), nullptr);
    EXPECT_EQ(info.GetAvailability(), -1);
    // The leading :: selects the global function, which still returns the machine after the
    // plug-in's own CurrentJavaVM has gone null.
    ASSERT_NE(::GetJavaVM(), nullptr);
    // The environment pointer from SetUp is used once more, to show that Unload did not stop the
    // machine under the host.
    jclass stringClass = env_->FindClass("java/lang/String");
    EXPECT_NE(stringClass, nullptr);
    EXPECT_FALSE(env_->ExceptionCheck());
}

}  // namespace
}  // namespace beanlink
