// Class-file objects created and called inside a real request: the class file found through the
// configured search path and loaded through the server's document cache, instance scopes in the
// shared store, and each method call bracketed by the request's call frame.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/class_file_handler.h"
#include "engine/query_thread.h"
#include "engine/server_threads.h"
#include "metaobj/items.h"
#include "model/control_flow_support.h"
#include "storage/class_definitions.h"
#include "storage/storage_test_support.h"
#include "support/corvane_home.h"
#include "support/ini_files.h"
#include "support/test_server_context.h"
#include "support/text_string.h"

namespace class_file_request_test {
namespace {

using corvane::test::Str;
using corvane::test::TestRequest;
using corvane::test::TestServerContext;
using MetaObj::CItemList;
using MetaObj::CMetaObjectItem;
using MetaObj::CMetaObjectString;
using MetaObj::CMethodInvokeStatus;

// GetNarrow may give null, and building a std::string from a null pointer is undefined, so null
// becomes an empty text here.
std::string Narrow(const CWideString& text) {
    return text.GetNarrow() != nullptr ? text.GetNarrow() : "";
}

// Runs a method body the way the server does, with the walking loop of the model's tests, and
// then does what the examples' bodies stand for: Greet greets and counts the visits up, Add
// fails for a quantity of 0.
class ClassRequest : public TestRequest {
public:
    using TestRequest::TestRequest;

    // Takes a snapshot of the request before anything is changed, then walks the method's body,
    // and only then imitates its effects. That order matters: errorsAtStart and the parameter
    // texts must show what the method was given, not what it left behind. The two untyped pointers
    // are cast without a check, so the caller must pass a TZCFObject and a TMethodDef.
    void RunClassMethod(void* object, void* argument) override {
        auto* handler = static_cast<TZCFObject*>(object);
        auto* method = static_cast<TMethodDef*>(argument);
        Call call;
        call.method = Str(method->name);
        call.errorsAtStart = GetErrorCount();
        // Looks for the same name and key that the Greet test stores before its call, to find out
        // whether the caller's variable can be seen from inside the method.
        call.resultSetVisible =
            GetServerContext()->requestStore->VariableExists("resultSet", "LOC@1");
        // The two probes differ only in the case of the first letter, so together they show
        // whether parameter names are matched by case.
        call.hasName = HasMethodParameter(CText("name"));
        call.hasNameInCapitals = HasMethodParameter(CText("Name"));
        CText key;
        GetScopeKey(kScopeInstance, &key);
        call.instanceKeyIsTheObjects = Str(key) == Str(handler->GetInstanceScope());
        GetScopeKey(kScopeMethod, &key);
        call.methodKey = Str(key);
        call.currentObjectIsTheHandler = GetCurrentObject() == handler;
        // A method without a body leaves the trace empty instead of failing.
        if (method->GetBody() != nullptr) {
            call.trace = controlflowtest::Walk(method->GetBody(), this).Trace();
        }
        for (const TParamDef& parameter : method->parameters) {
            CText value;
            GetVariableText(parameter.name, CText("method"), value);
            call.parameters.push_back(Str(parameter.name) + "=" + Str(value));
        }
        // The record is stored before the imitated effects below. For Greet with visits 2 it
        // therefore holds "visits=2", while the caller gets 3 back through the argument.
        calls.push_back(call);

        if (call.method == "Greet") {
            CText name;
            CText visits;
            GetVariableText(CText("name"), CText("method"), name);
            GetVariableText(CText("visits"), CText("method"), visits);
            // The count is read as a number, raised by one and written back under the parameter's
            // own name, so "2" becomes "3". std::stoi throws on text that does not start with a
            // number, so tests must pass a numeric visits value.
            AssignVariable(CText("visits"), CText("method"),
                           CText(std::to_string(std::stoi(Str(visits)) + 1).c_str()));
            // Greet is the one method here that sets returnValue. Other methods leave it unset,
            // which is what the History call relies on when it expects no result.
            AssignVariable(CText("returnValue"), CText("local"),
                           CText(("Hello, " + Str(name)).c_str()));
        } else if (call.method == "Add") {
            CText quantity;
            GetVariableText(CText("quantity"), CText("method"), quantity);
            // This compares text, not numbers: "0" reports the error, but "00" or "0.0" would not.
            if (Str(quantity) == "0") {
                ReportError(-10);
            }
        }
    }

    // Several defaults are the opposite of what the Greet test expects, such as -1 errors, a
    // visible result set and a match for the capitalised name. A field that is never filled in
    // therefore fails the test instead of passing by luck.
    struct Call {
        std::string method;
        std::string trace;
        std::vector<std::string> parameters;
        std::string methodKey;
        int32_t errorsAtStart = -1;
        bool resultSetVisible = true;
        bool hasName = false;
        bool hasNameInCapitals = true;
        bool instanceKeyIsTheObjects = false;
        bool currentObjectIsTheHandler = false;
    };
    std::vector<Call> calls;
};

// Gives each test its own folders, configuration and server context, with request_ registered as
// the current thread's request. Class files are thus found through settings read from a real ini
// file, and method bodies end up in ClassRequest::RunClassMethod.
class ClassFileRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = corvane::test::MakeTempDir("classes");
        classes_ = home_ + "/classes";
        empty_ = home_ + "/empty";
        const std::string config = home_ + "/config";
        // The folder names are put in single quotes for the shell, so a temporary path with spaces
        // still works; one containing a single quote would not.
        for (const std::string& folder : {classes_, empty_, config}) {
            ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
        }
        const std::string example =
            corvane::test::ReadFile(storagetest::ExamplesFolder() + "/two_classes.zcf");
        // Stops here when the example is absent or empty, so the tests don't fail later with a
        // less clear class lookup error.
        ASSERT_FALSE(example.empty());
        ASSERT_TRUE(corvane::test::WriteFile(classes_ + "/two_classes.zcf", example));
        // The search path names the empty folder first and the one with the class file second. A
        // lookup that stopped at the first entry would fail to create any object.
        ASSERT_TRUE(corvane::test::WriteIniFile(
            config + "/z4server.ini",
            {"Zelta Definitions\tClasses\t",
             "Classes\tZCFSearchPath\t" + empty_ + "/;" + classes_ + "/", "Classes\tcache\ttrue"}));
        ASSERT_TRUE(corvane::test::SetConfigurationFolder(config));

        // The order is fixed: the configuration folder must be set before the file is opened, and
        // the file opened before the settings are loaded from it. The context and the request are
        // put in place last, when the settings are ready.
        ASSERT_TRUE(OpenServerConfiguration("z4server.ini", "Classes"));
        server_.LoadSettings();
        previous_ = SetServerContext(&server_);
        RegisterCurrentThread(&request_);
    }
    // Undoes SetUp in reverse: the request is unregistered while its server context is still the
    // current one, and then the earlier context is put back.
    void TearDown() override {
        UnregisterCurrentThread(&request_);
        SetServerContext(previous_);
    }

    // Calls a method with text arguments; the arguments' texts afterwards into `after`.
    uint32_t Call(TZCFObject& object, const char* method, const std::vector<std::string>& values,
                  std::string* result, std::vector<std::string>* after = nullptr) {
        // Checks here use EXPECT because gtest's ASSERT macros return without a value and cannot
        // be used in a function that returns one. The steps follow one fixed order: BeginInvoke,
        // SetArguments, Invoke, FreeItem, EndInvoke.
        EXPECT_EQ(object.BeginInvoke(CWideString(method)), 0u);
        CItemList arguments;
        for (const std::string& value : values) {
            auto* item = new CMetaObjectString;
            item->SetValueText(CWideString(value.c_str()));
            // The items stay owned by this function. They are read after the call for values
            // written back, and deleted in the last loop.
            arguments.push_back(item);
        }
        EXPECT_EQ(object.SetArguments(&arguments), 0u);
        CMethodInvokeStatus status;
        CMetaObjectItem* item = nullptr;
        const uint32_t code = object.Invoke(&status, &item);
        // The result's text is taken before FreeItem. A null item gives "(none)", so a method
        // without a result can be told from one that returned an empty text.
        if (result != nullptr) {
            CWideString text;
            if (item != nullptr) {
                item->GetValueText(text);
            }
            *result = item != nullptr ? Narrow(text) : "(none)";
        }
        object.FreeItem(item);
        object.EndInvoke();
        // Runs after EndInvoke on the same items that were passed in, so `after` shows in/out
        // values in argument order. The delete happens whether or not the caller asked for the
        // texts.
        for (CMetaObjectItem* argument : arguments) {
            if (after != nullptr) {
                CWideString text;
                argument->GetValueText(text);
                after->push_back(Narrow(text));
            }
            delete argument;
        }
        return code;
    }

    // Must stay declared before request_, which is given its address: members are built in this
    // order and destroyed in reverse, so the server outlives the request.
    TestServerContext server_;
    ClassRequest request_{&server_};
    TServerContext* previous_ = nullptr;
    std::string home_;
    std::string classes_;
    std::string empty_;
};

TEST_F(ClassFileRequestTest, InstancesAreFoundThroughTheConfiguredPathAndLoadedOnce) {
    request_.SetRequestNumber(7);
    auto* cart = new TZCFObject;
    ASSERT_EQ(cart->CreateObject("ZCF://two_classes.zcf?Class=Cart", nullptr), 0u);
    auto* customer = new TZCFObject;
    ASSERT_EQ(customer->CreateObject("ZCF://two_classes.zcf?Class=Customer", nullptr), 0u);

    EXPECT_EQ(server_.CountCachedDocuments(), 1u) << "one class file, loaded once per server";
    ASSERT_EQ(request_.calls.size(), 2u) << "the constructors ran";
    EXPECT_EQ(request_.calls[0].method, "On_Create");
    EXPECT_EQ(request_.calls[0].trace, "Start");

    // Kept in a variable of its own because the scope's name is still needed after ReleaseObject,
    // when the cart itself is no longer used.
    const CText cartScope(cart->GetInstanceScope());
    ASSERT_EQ(Str(cartScope).rfind("ZZZ@", 0), 0u);
    EXPECT_NE(Str(cartScope), Str(customer->GetInstanceScope()));
    EXPECT_TRUE(server_.shared.HasUser(cartScope.GetString())) << "the instance has its scope";
    // Puts a variable into the cart's scope so that the release has something to remove.
    server_.shared.SetScalar(nullptr, "total", cartScope.GetString(), "12", 2, 0, nullptr);

    // The tests never delete the object themselves and don't touch it after this call.
    EXPECT_EQ(cart->ReleaseObject(), 0xFFE0u);
    EXPECT_FALSE(server_.shared.HasUser(cartScope.GetString())) << "its variables went with it";
    EXPECT_EQ(customer->ReleaseObject(), 0xFFE0u);
    EXPECT_EQ(server_.CountCachedDocuments(), 1u) << "the cache keeps the file for the next one";
}

TEST_F(ClassFileRequestTest, MethodCallsRunInTheRequestBetweenItsSavedState) {
    auto* customer = new TZCFObject;
    ASSERT_EQ(customer->CreateObject("ZCF://two_classes.zcf?Class=Customer", nullptr), 0u);
    // Drops the constructor's record, so that calls[0] below is Greet.
    request_.calls.clear();

    // From here to SetCurrentObject the test gives the request one piece of each kind of caller
    // state: an error, two scope keys, a stored variable and a current object. Each is checked
    // again after the call.
    request_.ReportError(-2);
    request_.SetScopeKey(kScopeMethod, CText("M1"));
    request_.SetScopeKey(kScopeInstance, CText("I1"));
    server_.local.SetScalar(nullptr, "resultSet", "LOC@1", "rows", 4, 0, nullptr);
    // Any non-null pointer other than the handler would do, since it is only compared and never
    // used as an object.
    void* before = &request_;
    request_.SetCurrentObject(before);

    std::string result;
    std::vector<std::string> after;
    EXPECT_EQ(Call(*customer, "Greet", {"Ann", "2"}, &result, &after), 0u);
    ASSERT_EQ(request_.calls.size(), 1u);
    // A copy, not a reference: the later calls add to the vector, which may move its elements, and
    // greet is still needed then.
    const ClassRequest::Call greet = request_.calls[0];
    EXPECT_EQ(greet.trace, "Hello");
    EXPECT_EQ(greet.parameters, (std::vector<std::string>{"name=Ann", "visits=2"}))
        << "arguments arrive as method variables";
    EXPECT_EQ(greet.errorsAtStart, 0) << "the method starts with no errors";
    EXPECT_FALSE(greet.resultSetVisible) << "the caller's results are put aside";
    EXPECT_TRUE(greet.hasName);
    EXPECT_FALSE(greet.hasNameInCapitals) << "parameter names compare exactly";
    EXPECT_TRUE(greet.instanceKeyIsTheObjects);
    EXPECT_EQ(greet.methodKey.rfind("MTH@", 0), 0u);
    EXPECT_TRUE(greet.currentObjectIsTheHandler);

    EXPECT_EQ(result, "Hello, Ann") << "the return value read back";
    EXPECT_EQ(after, (std::vector<std::string>{"Ann", "3"})) << "the in/out argument came back";
    // The method itself saw 0 errors, so this 1 is the error reported before the call, brought
    // back afterwards.
    EXPECT_EQ(request_.GetErrorCount(), 1) << "earlier errors stay";
    EXPECT_EQ(request_.GetCurrentObject(), before);
    CText key;
    request_.GetScopeKey(kScopeMethod, &key);
    EXPECT_EQ(Str(key), "M1");
    request_.GetScopeKey(kScopeInstance, &key);
    EXPECT_EQ(Str(key), "I1");
    EXPECT_TRUE(server_.local.VariableExists("resultSet", "LOC@1"));
    // The key was recorded while the method ran, which makes it possible to ask for its scope once
    // the call is over.
    EXPECT_FALSE(server_.local.HasUser(greet.methodKey.c_str())) << "method variables purged";
    EXPECT_FALSE(request_.HasMethodParameter(CText("name"))) << "no method runs now";

    // Calls nest and each has its own method key.
    EXPECT_EQ(Call(*customer, "Greet", {"Bo", "0"}, &result), 0u);
    ASSERT_EQ(request_.calls.size(), 2u);
    EXPECT_NE(request_.calls[1].methodKey, greet.methodKey);
    // The call succeeds with no arguments, so a missing result is not treated as a failure.
    EXPECT_EQ(Call(*customer, "History", {}, &result), 0u);
    EXPECT_EQ(result, "(none)") << "no variable holds the result";

    EXPECT_EQ(customer->ReleaseObject(), 0xFFE0u);
}

TEST_F(ClassFileRequestTest, AMethodThatAddsAnErrorFails) {
    auto* cart = new TZCFObject;
    ASSERT_EQ(cart->CreateObject("ZCF://two_classes.zcf?Class=Cart", nullptr), 0u);
    request_.ReportError(-2);

    // Returns 0 although an error was already waiting: only errors added during the call make it
    // fail.
    EXPECT_EQ(Call(*cart, "Add", {"P1", "2"}, nullptr), 0u);
    EXPECT_EQ(request_.GetErrorCount(), 1);
    // Quantity 0 makes the method report -10. The caller then holds both errors, the earlier -2
    // followed by the new one.
    EXPECT_NE(Call(*cart, "Add", {"P1", "0"}, nullptr), 0u) << "the call failed";
    ASSERT_EQ(request_.GetErrorCount(), 2);
    EXPECT_EQ(request_.GetErrors().ElementAt(0)->number1, -2) << "old errors first";
    EXPECT_EQ(request_.GetErrors().ElementAt(1)->number1, -10);

    EXPECT_EQ(cart->ReleaseObject(), 0xFFE0u);
}

TEST_F(ClassFileRequestTest, OutsideARequestNothingRuns) {
    auto* customer = new TZCFObject;
    ASSERT_EQ(customer->CreateObject("ZCF://two_classes.zcf?Class=Customer", nullptr), 0u);
    // The object is created while the request is registered, so the constructor can run, and the
    // request is taken away only for the call. BeginInvoke and SetArguments must still return 0;
    // Invoke is the step that fails.
    UnregisterCurrentThread(&request_);
    request_.calls.clear();
    std::string result;
    EXPECT_NE(Call(*customer, "Greet", {"Ann", "1"}, &result), 0u);
    EXPECT_TRUE(request_.calls.empty());
    // Registered again before the release, and so that TearDown finds the request it is going to
    // unregister.
    RegisterCurrentThread(&request_);
    EXPECT_EQ(customer->ReleaseObject(), 0xFFE0u);
}

}  // namespace
}  // namespace class_file_request_test
