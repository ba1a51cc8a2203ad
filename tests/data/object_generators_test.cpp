// Create Object Instance and Call Method on the engine's road: a real request over the test
// server context, objects served by the calculator plug-in (loaded with dlopen through
// handlers.ini) and by the class-file handler, and every value crossing between variables and
// the handlers' items.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "built_paths.h"
#include "data/call_method_generator.h"
#include "data/create_object_generator.h"
#include "data/data_access.h"
#include "data/object_parameters.h"
#include "engine/class_file_handler.h"
#include "engine/object_pointer_text.h"
#include "engine/object_tag_services.h"
#include "engine/query_thread.h"
#include "engine/server_context.h"
#include "engine/server_threads.h"
#include "engine/variable.h"
#include "engine/vocabulary.h"
#include "metaobj/array_item.h"
#include "metaobj/handler_loader.h"
#include "metaobj/items.h"
#include "metaobj/meta_object.h"
#include "metaobj/plugins/test_plugin.h"
#include "model/object_actions.h"
#include "platform/registry/registry.h"
#include "storage/class_definitions.h"
#include "storage/zelta_file.h"
#include "support/corvane_home.h"
#include "support/handler_config.h"
#include "support/outside_tools.h"
#include "support/source_folder.h"
#include "support/test_peers.h"
#include "support/test_server_context.h"
#include "support/text_string.h"
#include "xmltree/document.h"
#include "xmltree/element.h"

namespace object_generators_test {
namespace {

using corvane::test::Str;
using corvane::test::TestRequest;
using corvane::test::TestServerContext;
using MetaObj::CMetaObject;
using MetaObj::CMetaObjectItem;
using MetaObj::CTypeDesc;

// Checks object creation and method calls by running the generators against a fixture that holds
// one server context and one request. A test first creates an object, whose pointer text is kept
// in a local variable, then builds a call action that names this variable and runs it through a
// fresh generator. Outcomes are read back as plain strings, one helper for variables and one for
// the request's error list, so an expectation can compare a whole array or error sequence at once.
// The plug-in's count of live handlers shows whether replaced, purged or refused objects were
// released. The server context, the current thread's request and the handler table are shared
// state, so setup and teardown must run in their given order.
constexpr char kBench[] = "GOOD://Workbench";

std::string CalculatorPlugin() {
    return DATA_TEST_CALCULATOR_PLUGIN;
}

// RTLD_NOLOAD finds the plug-in only if it is already loaded, so this gives null until a created
// object has brought the library in. Tests therefore call it after Create.
TestPluginState* PluginState() {
    void* library = dlopen(CalculatorPlugin().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) {
        return nullptr;
    }
    // The symbol is looked up while the handle is still open. dlclose then gives back only the
    // reference taken here; the function and the state it returns stay usable because the library
    // remains loaded through the handler that uses it.
    auto get = reinterpret_cast<GetTestPluginStateExport>(dlsym(library, "GetTestPluginState"));
    dlclose(library);
    return get != nullptr ? get() : nullptr;
}

// Builds one call parameter. The caller owns the returned item: it either passes it to Action,
// which hands it to the action, or keeps it in a unique_ptr. A null expression leaves the item
// without one, for tests that fill it directly from a variable.
CMetaObjectItem* NewItem(uint32_t kind, const char* name, const char* expression,
                         int32_t direction = MetaObj::kInBound, bool isArray = false) {
    CTypeDesc type(kind, 0, false);
    if (isArray) {
        // An array's items are made for a type named as an array.
        type.SetTypeName(CWideString("int array"));
        // The bound given here carries no size. A 3 by 2 variable converted into such an item
        // later reads as 3 rows and 2 columns, so the shape comes from the variable.
        type.ResetArrayBounds().AddBound(0, 0);
    }
    CMetaObjectItem* item = MetaObj::CreateItemForType(type);
    item->SetName(CWideString(name));
    if (expression != nullptr) {
        item->SetValueExpression(CWideString(expression));
    }
    item->SetDirection(direction);
    return item;
}

// The extra text is placed straight after the scope attribute, so it must begin with its own
// space, as in " DATATYPE=\"INT\"". The result is a temporary: a c_str() taken from it holds only
// until the end of the full expression.
std::string VarParam(const char* name, const char* extra = "") {
    return std::string("<@VARPARAM NAME=\"") + name + "\" SCOPE=\"local\"" + extra + ">";
}

// Runs class-file method bodies as the server would; the example's Greet greets by name and
// counts the visits up.
class ClassRequest : public TestRequest {
public:
    using TestRequest::TestRequest;

    // The argument arrives untyped and must be a TMethodDef. Inputs are read from the "method"
    // scope; the changed visits go back to that scope, while the return value goes to
    // "returnValue" in "local". With name Ann and visits 2 it leaves visits 3 and returns "Hello,
    // Ann".
    void RunClassMethod(void*, void* argument) override {
        auto* method = static_cast<TMethodDef*>(argument);
        if (Str(method->name) != "Greet") {
            return;
        }
        CText name;
        CText visits;
        GetVariableText(CText("name"), CText("method"), name);
        GetVariableText(CText("visits"), CText("method"), visits);
        // atoi reads the leading digits and gives 0 when there are none, so a visits text without
        // a number becomes 1.
        AssignVariable(CText("visits"), CText("method"),
                       CText(std::to_string(std::atoi(TextOrEmpty(visits)) + 1).c_str()));
        AssignVariable(CText("returnValue"), CText("local"),
                       CText(("Hello, " + Str(name)).c_str()));
    }
};

class ObjectGenTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallDataAccess();
        ServerVocabulary();
        // The handler table is process-wide, so it is reset first and the class-file handler is
        // then registered on the fresh table. This keeps one test's handlers from reaching the
        // next.
        MetaObj::ResetStaticHandlerTable();
        RegisterClassFileHandler();
        const std::string folder = corvane::test::MakeTempDir("handlers");
        ASSERT_TRUE(corvane::test::WriteFile(
            folder + "/handlers.ini",
            "[Handlers]\nGOOD=\n\n[GOOD]\nServerPath=" + CalculatorPlugin() + "\n"));
        ASSERT_TRUE(corvane::test::SetHandlerConfigFolder(folder));
        // The former context is kept so that TearDown can put it back. The request is registered
        // as the thread's current one only after the context is in place.
        previous_ = SetServerContext(&server_);
        RegisterCurrentThread(&request_);
    }
    void TearDown() override {
        // The request's local variables end with it, as on the server: a class-file object
        // reaches back into the request that created it when it is released.
        server_.local.DeleteUser("LOC@1");
        UnregisterCurrentThread(&request_);
        SetServerContext(previous_);
        FreeServerVocabulary();
        // Documents go last, after the variables that hold their pointer texts. Each is taken off
        // the live list before it is deleted, so that no text can lead to freed memory.
        for (dom::Document* document : documents_) {
            UnregisterLiveObject(document);
            delete document;
        }
    }

    // Runs a whole creation into a local variable and returns the code from Execute, 0 on success.
    // The action is declared before the generator that points to it, so it outlives the generator.
    int16_t Create(const char* name, const char* identity = kBench, const char* expiry = "") {
        TCreateObjectSpecification action;
        action.SetIdentityText(identity);
        action.instanceName = name;
        action.instanceScope = "local";
        action.expiry = expiry;
        TCreateObjectGenerator generator(&request_, &action, nullptr);
        generator.Generate();
        return generator.Execute();
    }

    // A Call Method action on the workbench in local "bench"; the items become the action's.
    std::unique_ptr<TCallMethodSpecification> Action(const char* method,
                                                     std::vector<CMetaObjectItem*> items,
                                                     const char* result = "res",
                                                     const char* identity = kBench) {
        auto action = std::make_unique<TCallMethodSpecification>();
        action->SetIdentityText(identity);
        // The call always looks for its object in local "bench" unless the test changes the action
        // afterwards, so tests create an object under that name first. The identity here belongs
        // to the call and may differ from the one the object was created with.
        action->instanceName = "bench";
        action->instanceScope = "local";
        action->resultName = result;
        action->resultScope = "local";
        action->methodId = CWideString(method);
        for (CMetaObjectItem* item : items) {
            action->AddParameter(item);
        }
        return action;
    }

    // Each call makes a new generator, so one action can be run repeatedly, as the spawn test
    // does. With generate false the parameters are never prepared, and Execute fails on the
    // parameter count.
    int16_t Call(TCallMethodSpecification& action, bool generate = true) {
        TCallMethodGenerator generator(&request_, &action, nullptr);
        if (generate) {
            generator.Generate();
        }
        return generator.Execute();
    }

    void Set(const char* name, const char* value) {
        server_.AssignVariable(&request_, CText(name), CText("local"), CText(value), nullptr);
    }
    // A stored scalar with flags of the test's choosing (the engine never lets a page set them).
    void SetRaw(const char* name, const std::string& bytes, uint32_t flags) {
        // This writes to the local store directly, past the server's assignment, so that pointer
        // texts and flags can be forged. LOC@1 is the key under which the fixture's request finds
        // its local variables; another key would make the value invisible to Dump.
        server_.local.SetScalar(nullptr, name, "LOC@1", bytes.data(),
                                static_cast<uint32_t>(bytes.size()), flags, nullptr);
    }
    // A document variable holding <r a="1">x</r>.
    void SetDocument(const char* name) {
        dom::Document* document = dom::DOMImplementation::createDocument();
        dom::Element* root = document->createElement("r");
        root->setAttribute("a", "1");
        root->appendChild(document->createTextNode("x"));
        document->appendChild(root);
        // The fixture owns the document. The variable receives only its pointer text, so purging
        // the variable does not free the tree.
        documents_.push_back(document);
        // The document must be on the live list before its text is used, because a pointer text
        // that names no live object is refused on conversion.
        RegisterLiveObject(document);
        CText text;
        FormatObjectPointerText(document, &text);
        SetRaw(name, Str(text), Variable::kDocument);
    }

    // A scalar's text, or an array as rows "|"-joined of cells 1.. ","-joined (row 0 first).
    std::string Dump(const char* name) {
        // The found variable belongs to the caller and is freed on return. A missing variable
        // reads as "(none)", which keeps it apart from one that exists but is empty.
        std::unique_ptr<Variable> variable(server_.FindVariable(&request_, name, "local"));
        if (!variable) {
            return "(none)";
        }
        if (variable->GetKind() == Variable::kKindScalar) {
            const auto& scalar = static_cast<const Scalar&>(*variable);
            return std::string(scalar.GetData() != nullptr ? scalar.GetData() : "",
                               scalar.GetLength());
        }
        const auto& array = static_cast<const Array&>(*variable);
        std::string out;
        // Row 0 holds the column names, so the loop runs up to and including GetRows(). Two rows
        // of three unnamed columns give ",,|1,2,3|4,5,6": two commas for the empty names, then the
        // values.
        for (uint32_t r = 0; r <= array.GetRows(); ++r) {
            out += r > 0 ? "|" : "";
            for (uint32_t c = 1; c <= array.GetColumns(); ++c) {
                const char* cell = array.GetElementData(r, c);
                out += (c > 1 ? "," : "") +
                       std::string(cell != nullptr ? cell : "", array.GetElementLength(r, c));
            }
        }
        return out;
    }
    // All bits set stands for a missing variable, so that it is not mistaken for a variable whose
    // flags are 0.
    uint32_t Flags(const char* name) {
        std::unique_ptr<Variable> variable(server_.FindVariable(&request_, name, "local"));
        return variable ? variable->GetFlags() : 0xFFFFFFFFu;
    }

    // The reported numbers with their detail texts: "-8 bench;-2 bench".
    std::string Errors() {
        std::string out;
        const CErrorArray& errors = request_.GetErrors();
        for (uint32_t i = 0; i < errors.GetCount(); ++i) {
            const TErrorRecord* record = errors.ElementAt(i);
            std::string detail = Str(record->message2);
            // A detail text of one space counts as no detail, so the number then stands alone, as
            // the first entry of "-806;-810 Couldn't find info for method Nope" does.
            if (detail == " ") {
                detail.clear();
            }
            out += (i > 0 ? ";" : "") + std::to_string(record->number1) +
                   (detail.empty() ? "" : " " + detail);
        }
        return out;
    }

    // The server context must be declared before the request, which is built with its address.
    // Members are destroyed in reverse order, so the request also ends before the context it
    // points to.
    TestServerContext server_;
    ClassRequest request_{&server_};
    TServerContext* previous_ = nullptr;
    std::vector<dom::Document*> documents_;
};

// Follows one object from creation to a call and checks that the flags, the text length and the
// resolved pointer all agree.
TEST_F(ObjectGenTest, CreatedObjectIsHeldByItsVariableAndCalled) {
    ASSERT_EQ(Create("bench"), 0) << Errors();
    EXPECT_EQ(Flags("bench"), kObjectVariableFlags);
    const std::string text = Dump("bench");
    ASSERT_EQ(text.size(), kObjectPointerTextLength);
    CMetaObject* facade = request_.GetObjectFromVariable(CText("bench"), CText("local"));
    ASSERT_NE(facade, nullptr);
    // The request's own lookup and the free function must give the same facade, not two wrappers
    // around one object.
    EXPECT_EQ(GetObjectFromVariable(CText("bench"), CText("local"), &request_), facade);

    Set("x", "3");
    // The first argument is computed from an expression, 1+1 = 2, and the second is read from x,
    // which is 3, so Add must return 5. This shows that both kinds of reference are expanded
    // before the call.
    auto action = Action("Add", {NewItem(MetaObj::kTypeInt, "a", "<@CALC EXPR='1+1'>"),
                                 NewItem(MetaObj::kTypeInt, "b", VarParam("x").c_str())});
    EXPECT_EQ(Call(*action), 0) << Errors();
    EXPECT_EQ(Dump("res"), "5");
    EXPECT_EQ(Errors(), "");
}

TEST_F(ObjectGenTest, ResultsBecomeVariablesByTheirShape) {
    ASSERT_EQ(Create("bench"), 0);
    SetDocument("doc");
    // A kind of 0 means that the method is called without an argument. The expected texts are in
    // Dump's form: Pair gives a row of names above one row of values, while Range with 3 gives one
    // unnamed column of three rows.
    const struct {
        const char* method;
        uint32_t kind;
        std::string argument;
        const char* result;
    } cases[] = {
        {"Pair", 0, "", "a,b|1,2"},
        {"Range", MetaObj::kTypeInt, "3", "|1|2|3"},
        {"Grid", 0, "", ",,|1,2,3|4,5,6"},
        {"Echo", MetaObj::kTypeString, "plain <@CALC EXPR='3+4'>", "plain 7"},
        {"Echo", MetaObj::kTypeString, VarParam("doc"), "<r a=\"1\">x</r>\r\n"},
        {"Nothing", 0, "", "(none)"},
    };
    Set("x", "7");
    for (const auto& c : cases) {
        // The result variable is purged before each case. Otherwise Nothing, which stores no
        // result, would still show the document text left by the Echo case before it.
        server_.PurgeVariables(&request_, CText("res"), CText("local"));
        std::vector<CMetaObjectItem*> items;
        if (c.kind != 0) {
            items.push_back(NewItem(c.kind, "first", c.argument.c_str()));
        }
        auto action = Action(c.method, items);
        EXPECT_EQ(Call(*action), 0) << c.method << " " << Errors();
        EXPECT_EQ(Dump("res"), c.result) << c.method;
    }
    EXPECT_EQ(Errors(), "");
}

TEST_F(ObjectGenTest, ArrayVariablesFillArrayArgumentsRowByRow) {
    ASSERT_EQ(Create("bench"), 0);
    // The cells are numbered from 1, so the sums are 1+2+3+4+5+6 = 21 for 3 by 2 and 1+2+3 = 6 for
    // 3 by 1. An array without cells must still be accepted and sum to 0.
    const struct {
        uint32_t rows;
        uint32_t columns;
        const char* sum;
    } cases[] = {{3, 2, "21"}, {3, 1, "6"}, {0, 0, "0"}};
    for (const auto& c : cases) {
        Array array("grid", "LOC@1", nullptr, c.rows, c.columns);
        // The running index is split into a one-based row and column: with 2 columns, i = 3 goes
        // to row 2, column 2. For the 0 by 0 case the loop never runs, so the division by zero
        // columns is never reached.
        for (uint32_t i = 0; i < c.rows * c.columns; ++i) {
            const std::string cell = std::to_string(i + 1);
            array.SetElement(i / c.columns + 1, i % c.columns + 1, cell.data(),
                             static_cast<uint32_t>(cell.size()));
        }
        server_.local.Assign(nullptr, "grid", "LOC@1", array);
        auto action = Action("Sum", {NewItem(MetaObj::kTypeInt, "first", VarParam("grid").c_str(),
                                             MetaObj::kInBound, true)});
        EXPECT_EQ(Call(*action), 0) << Errors();
        EXPECT_EQ(Dump("res"), c.sum) << c.rows << "x" << c.columns;
    }

    // The element order and the item's shape, read directly.
    Array array("g", "LOC@1", nullptr, 3, 2);
    // Each cell's text names its own place, such as c21 for row 2, column 1, so a swap of rows and
    // columns would show in the order read back.
    for (uint32_t i = 0; i < 6; ++i) {
        const std::string cell = "c" + std::to_string(i / 2 + 1) + std::to_string(i % 2 + 1);
        array.SetElement(i / 2 + 1, i % 2 + 1, cell.data(), 3);
    }
    std::unique_ptr<CMetaObjectItem> item(
        NewItem(MetaObj::kTypeString, "g", nullptr, MetaObj::kInBound, true));
    // The conversion is called directly, without a generator or a handler, so that the filled item
    // can be inspected.
    ASSERT_EQ(ConvertVariableToItem(&array, item.get()), 0);
    auto* filled = static_cast<MetaObj::CMetaObjectArray*>(item.get());
    ASSERT_EQ(filled->GetElementCount(), 6);
    std::string order;
    for (int32_t i = 0; i < 6; ++i) {
        CWideString text;
        filled->GetElementAtPosition(i)->GetValueText(text);
        order += std::string(text.GetNarrow()) + " ";
    }
    // Positions run through the columns of one row before moving on to the next row.
    EXPECT_EQ(order, "c11 c12 c21 c22 c31 c32 ");
    uint32_t rows = 0;
    uint32_t columns = 0;
    GetItemArrayShape(*item, &rows, &columns);
    EXPECT_EQ(rows, 3u);
    EXPECT_EQ(columns, 2u);
}

TEST_F(ObjectGenTest, ConversionsRefuseMismatchedValues) {
    SetDocument("doc");
    Array array("a", "LOC@1", nullptr, 1, 1);
    Scalar plain("p", "LOC@1", nullptr, "5", 1);
    Scalar odd("o", "LOC@1", nullptr, "5", 1);
    // This scalar has the same text as the plain one and differs only in its flag, so the flag
    // alone must cause the refusal.
    odd.SetFlags(Variable::kNotConvertible);
    std::unique_ptr<Variable> document(server_.FindVariable(&request_, "doc", "local"));
    // A document flag with a text that names no live document.
    Scalar deadDocument("d", "LOC@1", nullptr, "00000000DEADBEE0", 16);
    deadDocument.SetFlags(Variable::kDocument);
    // Each row pairs a variable with an item that cannot hold it. The text "5" would be a valid
    // integer, so the scalar is refused by the array for its shape and not for its content. The
    // last row checks that a null variable is refused rather than read.
    const struct {
        const char* what;
        const Variable* variable;
        uint32_t kind;
        bool isArray;
    } cases[] = {
        {"document into Int", document.get(), MetaObj::kTypeInt, false},
        {"dead document into String", &deadDocument, MetaObj::kTypeString, false},
        {"scalar into array", &plain, MetaObj::kTypeInt, true},
        {"array into scalar", &array, MetaObj::kTypeInt, false},
        {"array into structure", &array, MetaObj::kTypeStruct, false},
        {"text into object", &plain, MetaObj::kTypeObject, false},
        {"unconvertible flag", &odd, MetaObj::kTypeString, false},
        {"no variable", nullptr, MetaObj::kTypeString, false},
    };
    // Every case gives the same code, so the row's description is what tells a failing case apart.
    for (const auto& c : cases) {
        std::unique_ptr<CMetaObjectItem> item(
            NewItem(c.kind, "p", nullptr, MetaObj::kInBound, c.isArray));
        EXPECT_EQ(ConvertVariableToItem(c.variable, item.get()), kObjectParameterError) << c.what;
    }
}

TEST_F(ObjectGenTest, ObjectsCrossBothWaysAndAReplacedObjectIsReleased) {
    ASSERT_EQ(Create("bench"), 0);
    TestPluginState* plugin = PluginState();
    ASSERT_NE(plugin, nullptr);
    // The count is taken after bench exists, so the later checks measure only the spawned objects.
    const int32_t live = plugin->liveHandlers;

    auto spawn = Action("Spawn", {}, "child");
    ASSERT_EQ(Call(*spawn), 0) << Errors();
    EXPECT_EQ(Flags("child"), kObjectVariableFlags);
    // The text is kept so that it can be parsed again once its object has been released.
    const std::string first = Dump("child");
    EXPECT_NE(ParseObjectPointerText(first.data(), 16), nullptr);
    EXPECT_EQ(plugin->liveHandlers, live + 1);

    auto describe =
        Action("Describe", {NewItem(MetaObj::kTypeObject, "first", VarParam("child").c_str())});
    EXPECT_EQ(Call(*describe), 0) << Errors();
    EXPECT_EQ(Dump("res"), "Workbench");

    // A second object in the same variable releases the first before it is stored.
    ASSERT_EQ(Call(*spawn), 0) << Errors();
    // Counts alone could not show that the variable changed, since one object leaves as another
    // arrives. The differing text proves the replacement, and the unchanged count proves that the
    // first object did not leak.
    EXPECT_NE(Dump("child"), first);
    EXPECT_EQ(ParseObjectPointerText(first.data(), 16), nullptr) << "the old text reads as null";
    EXPECT_EQ(plugin->liveHandlers, live + 1);

    server_.PurgeVariables(&request_, CText("child"), CText("local"));
    EXPECT_EQ(plugin->liveHandlers, live);
    EXPECT_EQ(Errors(), "");
}

TEST_F(ObjectGenTest, ObjectVariableFailuresAreReportedInOrder) {
    // A live object's text, copied into variables that are no object variables.
    ASSERT_EQ(Create("live"), 0);
    const std::string liveText = Dump("live");
    const std::string hex16 = "00000000DEADBEE0";
    // The errors show how far each lookup got. A missing variable or a short text gives -8; a text
    // of a real object without the object flags gives -803; with the flags but no live object
    // behind the address, only the closing -2 remains.
    const struct {
        const char* what;
        std::string bytes;
        uint32_t flags;
        bool set;
        const char* errors;
    } cases[] = {
        {"missing", "", 0, false, "-8 bench;-2 bench"},
        {"short text", "hello", 0, true, "-8 bench;-2 bench"},
        {"plain text of a live object", liveText, 0, true, "-803 bench;-2 bench"},
        {"document flag only", liveText, Variable::kDocument, true, "-803 bench;-2 bench"},
        {"forged object text", hex16, kObjectVariableFlags, true, "-2 bench"},
    };
    for (const auto& c : cases) {
        request_.ClearErrors();
        server_.PurgeVariables(&request_, CText("bench"), CText("local"));
        if (c.set) {
            SetRaw("bench", c.bytes, c.flags);
        }
        // Add is given no arguments because the lookup must fail before they matter. Each case
        // therefore returns -2 instead of a code about the parameter count.
        auto action = Action("Add", {});
        EXPECT_EQ(Call(*action), -2) << c.what;
        EXPECT_EQ(Errors(), c.errors) << c.what;
        // This extra lookup stands after the error comparison, so anything it reports cannot
        // disturb the list just checked. The next round clears the list.
        EXPECT_EQ(GetObjectFromVariable(CText("bench"), CText("local"), &request_), nullptr);
    }
    // A released object's text never reaches its handler again.
    server_.local.DeleteVariable("bench", "LOC@1");
    ASSERT_EQ(Create("bench"), 0);
    const std::string released = Dump("bench");
    server_.PurgeVariables(&request_, CText("bench"), CText("local"));
    // Bytes and flags are exactly those the variable had while its object lived. Only the live
    // list can tell the difference, and the outcome matches that of a forged text.
    SetRaw("bench", released, kObjectVariableFlags);
    request_.ClearErrors();
    auto action = Action("Add", {});
    EXPECT_EQ(Call(*action), -2);
    EXPECT_EQ(Errors(), "-2 bench");

    // An object name that expands to nothing.
    request_.ClearErrors();
    action->instanceName = "<@CALC EXPR=''>";
    EXPECT_EQ(Call(*action), -2);
    // The expansion to an empty name is reported first as -10 without a detail. The two later
    // errors quote the name as written, not its expanded form.
    EXPECT_EQ(Errors(), "-10;-8 <@CALC EXPR=''>;-2 <@CALC EXPR=''>");
}

TEST_F(ObjectGenTest, InvocationFailuresAreReportedAsTheHandlerGivesThem) {
    ASSERT_EQ(Create("bench"), 0);
    SetDocument("doc");
    auto unprepared =
        Action("Add", {NewItem(MetaObj::kTypeInt, "a", "1"), NewItem(MetaObj::kTypeInt, "b", "2")});
    // Generate is skipped on purpose: the two items exist but were never prepared for the call, so
    // the count does not match.
    EXPECT_EQ(Call(*unprepared, false), kParameterCountMismatch);
    EXPECT_EQ(Errors(), "-806 bench");

    request_.ClearErrors();
    auto missing = Action("Missing", {});
    EXPECT_EQ(Call(*missing), -806);
    // One failing call leaves three records, the last from the handler itself with its own text
    // and object name. The returned code is that of the first record.
    EXPECT_EQ(Errors(), "-806 bench;-804 bench;-801 Workbench");
    EXPECT_EQ(Str(request_.GetErrors().ElementAt(2)->message1), "Missing is not implemented");

    request_.ClearErrors();
    auto thrower = Action("Throw", {});
    EXPECT_EQ(Call(*thrower), -801);
    EXPECT_EQ(Errors(), "-801 bench");
    EXPECT_EQ(Dump("res"), "(none)");

    request_.ClearErrors();
    // The pending log is emptied so that the search below can match only what this call writes.
    request_.ClearPendingLog();
    auto badArgument =
        Action("Add", {NewItem(MetaObj::kTypeInt, "a", "1"),
                       NewItem(MetaObj::kTypeInt, "second", VarParam("doc").c_str())});
    // The document cannot become an Int, so the call fails while its arguments are filled. The
    // error record names only the object; which parameter failed is found in the log.
    EXPECT_EQ(Call(*badArgument), kObjectParameterError);
    EXPECT_EQ(Errors(), "-800 bench");
    EXPECT_NE(Str(request_.GetPendingLog()).find("[Error] Parameter second"), std::string::npos)
        << Str(request_.GetPendingLog());

    // A refused return type is reported; the method runs but nothing is written back.
    request_.ClearErrors();
    Set("x", "4");
    auto refusedType =
        Action("Twice",
               {NewItem(MetaObj::kTypeInt, "first", VarParam("x").c_str(), MetaObj::kInOutBound)});
    // The return type is overridden after the action is built. x holds 4 and would become 8 if the
    // in-out argument were written back, so the unchanged 4 shows that nothing was.
    refusedType->returnType = CTypeDesc(MetaObj::kTypeUnknown, 0, false);
    EXPECT_EQ(Call(*refusedType), -816);
    EXPECT_EQ(Errors(), "-816 bench");
    EXPECT_EQ(Dump("x"), "4");

    // A by-reference argument whose variable refuses the value: the first failure is returned.
    request_.ClearErrors();
    request_.ClearPendingLog();
    server_.SetConfig("sysx", "5");
    auto refusedWrite = Action("Twice", {NewItem(MetaObj::kTypeInt, "first",
                                                 "<@VARPARAM NAME=\"sysx\" "
                                                 "SCOPE=\"system\">",
                                                 MetaObj::kInOutBound)});
    // Twice makes 10 out of 5 and the result reaches res, but the in-out argument then has to go
    // to a system variable, which refuses it. The code from that write is what the call returns,
    // and sysx keeps its 5.
    EXPECT_EQ(Call(*refusedWrite), -606);
    EXPECT_EQ(Dump("res"), "10") << "the result was written first";
    EXPECT_NE(Str(request_.GetPendingLog()).find("[Error] Parameter first"), std::string::npos);
    EXPECT_EQ(server_.GetSystemText("sysx") == CText("5"), true);

    request_.ClearErrors();
    auto unknown = Action("NoSuchMethod", {});
    EXPECT_EQ(Call(*unknown), -806);  // the handler's "not found"
    // A method the handler does not know gives one record. The earlier Missing case is known to it
    // but not implemented, and gives three.
    EXPECT_EQ(Errors(), "-806 bench");
}

TEST_F(ObjectGenTest, ByReferenceArgumentsAreWrittenBackEvenWithoutAResult) {
    ASSERT_EQ(Create("bench"), 0);
    Set("x", "4");
    // The result name expands to nothing, so no result variable is made. The in-out argument must
    // still travel back and turn x from 4 into 8.
    auto twice = Action(
        "Twice", {NewItem(MetaObj::kTypeInt, "first", VarParam("x").c_str(), MetaObj::kInOutBound)},
        "<@CALC EXPR=''>");
    EXPECT_EQ(Call(*twice), 0) << Errors();
    EXPECT_EQ(Dump("x"), "8");
    EXPECT_EQ(Dump("res"), "(none)");

    // A reference to a variable that does not exist creates it empty; the text has no value.
    auto echo = Action("Echo", {NewItem(MetaObj::kTypeString, "first", VarParam("fresh").c_str())});
    EXPECT_EQ(Call(*echo), 0) << Errors();
    // An empty text instead of "(none)" shows that the variable was really created by being
    // referred to.
    EXPECT_EQ(Dump("fresh"), "");
    EXPECT_EQ(Dump("res"), "");
}

TEST_F(ObjectGenTest, ObjectsWhoseDescriptionAsksForItWaitAroundTheCall) {
    ASSERT_EQ(Create("bench"), 0);
    auto plain =
        Action("Add", {NewItem(MetaObj::kTypeInt, "a", "1"), NewItem(MetaObj::kTypeInt, "b", "2")});
    ASSERT_EQ(Call(*plain), 0);
    EXPECT_EQ(request_.beginWaits, 0);
    // The object in bench was created without the Wait setting; only this call's identity carries
    // it. The counters thus show that the call's own description decides, with one begin matched
    // by one end.
    auto waiting =
        Action("Add", {NewItem(MetaObj::kTypeInt, "a", "1"), NewItem(MetaObj::kTypeInt, "b", "2")},
               "res", "GOOD://Workbench?Wait=yes");
    ASSERT_EQ(Call(*waiting), 0);
    EXPECT_EQ(request_.beginWaits, 1);
    EXPECT_EQ(request_.endWaits, 1);
}

TEST_F(ObjectGenTest, GeneratorTextsNameTheObjectAndParameters) {
    // An item without a name is shown as "param" and its position counted from one, so the second
    // becomes param2. The object appears as scope, dollar sign and name.
    auto action =
        Action("Add", {NewItem(MetaObj::kTypeInt, "a", "1"), NewItem(MetaObj::kTypeInt, "", "2")});
    action->instanceName = "calc";
    action->instanceScope = "user";
    TCallMethodGenerator call(&request_, action.get(), nullptr);
    call.Generate();
    CText text;
    call.GetText(&text);
    EXPECT_EQ(Str(text),
              "(method invocation of method Add of object GOOD://Workbench:user$calc "
              "with parameters [a=1, param2=2]");

    TCreateObjectSpecification create;
    create.SetIdentityText("COM://X");
    create.instanceName = "obj";
    create.instanceScope = "user";
    TCreateObjectGenerator creation(&request_, &create, nullptr);
    // The creation text is available without calling Generate. The same CText is used again, so
    // the comparison also needs GetText to replace the earlier content rather than add to it.
    creation.GetText(&text);
    EXPECT_EQ(Str(text), "(object creation of object COM://X:user$obj");
}

TEST_F(ObjectGenTest, CreationFailuresKeepOrDropTheOldVariable) {
    Set("bench", "old");
    // The handler type is known but the object name is not, which is reported as -815 and then
    // -622. The creation is refused before the variable is touched, so the old text stays.
    EXPECT_EQ(Create("bench", "GOOD://Nothing"), kObjectNotCreated);
    EXPECT_EQ(Errors(), "-815 bench;-622 bench");
    EXPECT_EQ(Dump("bench"), "old") << "a refused creation keeps the old variable";

    request_.ClearErrors();
    EXPECT_EQ(Create(""), 0);
    EXPECT_EQ(Errors(), "-10");

    // An empty name hands the object to the caller.
    ObjectCreationRecord record;
    record.handlerType = "GOOD";
    record.objectName = "Workbench";
    CMetaObject* loose = CreateObjectInVariable(CText(), CText(), record, &request_);
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->GetMethodCount(), 14u);
    // No variable holds this object, so the test must end it itself: Reset first, then delete.
    loose->Reset();
    delete loose;
}

TEST_F(ObjectGenTest, ReleasingAnObjectFetchesItsExpiryUrlOnce) {
    ASSERT_TRUE(corvane::test::HavePython());
    const std::string folder = corvane::test::MakeTempDir("peer");
    ASSERT_TRUE(corvane::test::WriteFile(folder + "/reply",
                                         "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok"));
    // A small local peer answers one connection with the prepared reply and records the request it
    // received, which lets the test read what was fetched.
    corvane::test::ServerProcess peer(std::vector<std::string>{
        corvane::test::kPython, corvane::test::ScriptsFolder() + "/http_peer.py", "--record",
        folder + "/request", "--connections", "1", "--reply", folder + "/reply"});
    // Port 0 means that the peer did not start; the URL below could not be built without a real
    // port.
    ASSERT_NE(peer.Port(), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(peer.Port()) + "/expired";

    ASSERT_EQ(Create("bench", kBench, url.c_str()), 0);
    TestPluginState* plugin = PluginState();
    // The count is taken with one object alive. Replacing that object adds one and releases one,
    // so the count must be the same afterwards.
    const int32_t live = plugin->liveHandlers;
    // Replacing the object releases the old one, which fetches its URL.
    ASSERT_EQ(Create("bench"), 0);
    EXPECT_EQ(plugin->liveHandlers, live);
    const std::string request = corvane::test::ReadFile(folder + "/request.0");
    // rfind with position 0 matches only at the very start, so this checks how the recorded
    // request begins and leaves its headers open.
    EXPECT_EQ(request.rfind("GET /expired HTTP/1.0\r\n", 0), 0u) << request;

    // Without a URL, and without a current request, the object is released with no fetch.
    UnregisterCurrentThread(&request_);
    server_.PurgeVariables(&request_, CText("bench"), CText("local"));
    EXPECT_EQ(plugin->liveHandlers, live - 1);
    // The request is registered again because TearDown expects it to be the thread's current one
    // when it releases the remaining variables.
    RegisterCurrentThread(&request_);
    EXPECT_EQ(Errors(), "");
}

TEST_F(ObjectGenTest, TagCallsLookUpTheMethodAndTypeVariantArguments) {
    ASSERT_EQ(Create("bench"), 0);
    IObjectTagServices* services = GetObjectTagServices();
    ASSERT_NE(services, nullptr);
    CMetaObject* bench = request_.GetObjectFromVariable(CText("bench"), CText("local"));
    ASSERT_NE(bench, nullptr);
    Set("x", "12abc");
    // The same variable "12abc" is read in two ways. A DATATYPE of INT inside the reference keeps
    // only the leading 12, while the TEXT keyword keeps the whole text; the last case passes a
    // literal.
    const struct {
        std::vector<CText> arguments;
        std::vector<CText> keywords;
        const char* result;
    } cases[] = {
        {{CText(VarParam("x", " DATATYPE=\"INT\"").c_str())}, {}, "12"},
        {{CText(VarParam("x").c_str())}, {CText("TEXT")}, "12abc"},
        {{CText("plain")}, {}, "plain"},
    };
    for (const auto& c : cases) {
        CMetaObjectItem* result = nullptr;
        EXPECT_TRUE(services->CallMethodForTag(&request_, bench, CWideString("Store"), 0,
                                               c.arguments, c.keywords, &result, CText("Store")))
            << Errors();
        ASSERT_NE(result, nullptr);
        CWideString text;
        result->GetValueText(text);
        EXPECT_EQ(std::string(text.GetNarrow()), c.result);
        // The result carries a reference for the caller. It is dropped first, and the item then
        // goes back to the object whose call produced it to be freed.
        result->DropReference();
        bench->FreeItem(nullptr, result);
    }
    EXPECT_EQ(Errors(), "");

    CMetaObjectItem* result = nullptr;
    EXPECT_FALSE(services->CallMethodForTag(&request_, bench, CWideString("Nope"), 0, {}, {},
                                            &result, CText("Nope")));
    EXPECT_EQ(result, nullptr);
    // A failed lookup leaves the result pointer null, so there is nothing to free. On this road
    // the first record has no detail, and the method's name appears only in the second.
    EXPECT_EQ(Errors(), "-806;-810 Couldn't find info for method Nope");
}

TEST_F(ObjectGenTest, CollectionElementsAndResultsAreStoredThroughTheServices) {
    MetaObj::CMetaObjectInt element(7);
    request_.StoreItemInVariable(&element, CText("item"), CText("local"));
    // The request records the code of each store, so one 0 in the list means one successful store.
    EXPECT_EQ(server_.storeResults, (std::vector<int32_t>{0}));
    EXPECT_EQ(Dump("item"), "7");

    // A handler's text is stored as it is, never read as a reference to another variable.
    Set("secret", "s");
    MetaObj::CMetaObjectString text;
    text.SetValue(CWideString("<@__REF name=secret userref=LOC@1>"));
    EXPECT_EQ(AssignItemToVariable(&text, &request_, CText("copy"), CText("local"), 0), 0);
    EXPECT_EQ(Dump("copy"), "<@__REF name=secret userref=LOC@1>");

    // An object the store refuses (system values are never created) is released again.
    ASSERT_EQ(Create("bench"), 0);
    TestPluginState* plugin = PluginState();
    const int32_t live = plugin->liveHandlers;
    {
        // The items live in their own block, so their references are gone before the live count is
        // compared. An object still held here would hide a leak or look like one.
        MetaObj::CMetaObjectObject object;
        ASSERT_EQ(object.GetProxy().CopyFrom(
                      *request_.GetObjectFromVariable(CText("bench"), CText("local"))),
                  0u);
        object.SetAuxFlag(1);
        EXPECT_NE(AssignItemToVariable(&object, &request_, CText("obj"), CText("system"), 0), 0);
        // This item has neither a proxy copied in nor the flag set, and is refused even though the
        // local scope would accept a new variable.
        MetaObj::CMetaObjectObject unmarked;
        EXPECT_EQ(AssignItemToVariable(&unmarked, &request_, CText("obj"), CText("local"), 0),
                  kObjectParameterError);
    }
    EXPECT_EQ(plugin->liveHandlers, live);
    EXPECT_EQ(Dump("obj"), "(none)");

    MetaObj::CMetaObjectStruct nested;
    nested.AddMember(new MetaObj::CMetaObjectStruct);
    // A structure inside a structure has no form as a variable, so it is refused and no partly
    // filled variable is left behind.
    EXPECT_EQ(AssignItemToVariable(&nested, &request_, CText("bad"), CText("local"), 0),
              kObjectParameterError);
    EXPECT_EQ(Dump("bad"), "(none)");
}

TEST_F(ObjectGenTest, FactoryMakesBothObjectGenerators) {
    TCallMethodSpecification call;
    TCreateObjectSpecification create;
    IDataAccess* access = GetDataAccess();
    ASSERT_NE(access, nullptr);
    // The kind and the type of the action must agree. The crossed pairs must give null instead of
    // a generator that works on the wrong action type.
    const struct {
        TGeneratorKind kind;
        TQuerySpecification* action;
        bool made;
    } cases[] = {
        {TGeneratorKind::CallMethod, &call, true},
        {TGeneratorKind::CreateObject, &create, true},
        {TGeneratorKind::CallMethod, &create, false},
        {TGeneratorKind::CreateObject, &call, false},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TQueryGenerator> generator(
            access->CreateQueryGenerator(c.kind, &request_, c.action, nullptr));
        EXPECT_EQ(generator != nullptr, c.made);
    }
    // The actions reach the factory themselves, as the engine runs them.
    for (TQuerySpecification* action :
         {static_cast<TQuerySpecification*>(&call), static_cast<TQuerySpecification*>(&create)}) {
        // Here no kind is passed, since each action asks for the generator that fits it. The
        // caller owns what it gets.
        std::unique_ptr<TQueryGenerator> generator(
            action->CreateQueryGenerator(&request_, nullptr));
        EXPECT_NE(generator, nullptr);
    }
}

// The settings are each introduced by a question mark, and DevPath must end with a slash because
// the file name is joined to it. The class file is thus found as two_classes.zcf in the
// repository's examples folder.
std::string CustomerIdentity() {
    return "ZCF://two_classes.zcf?Class=Customer?DevPath=" + corvane::test::RepositoryFolder() +
           "/examples/";
}

TEST_F(ObjectGenTest, ClassFileObjectsRunTheirMethodsInTheRequest) {
    ASSERT_EQ(Create("bench", CustomerIdentity().c_str()), 0) << Errors();
    Set("v", "2");
    auto greet = Action(
        "Greet",
        {NewItem(MetaObj::kTypeString, "name", "Ann"),
         NewItem(MetaObj::kTypeString, "visits", VarParam("v").c_str(), MetaObj::kInOutBound)},
        "res", CustomerIdentity().c_str());
    // The call ends in ClassRequest::RunClassMethod, which greets Ann and raises visits from 2 to
    // 3. The in-out direction carries the 3 back into v.
    EXPECT_EQ(Call(*greet), 0) << Errors();
    EXPECT_EQ(Dump("res"), "Hello, Ann");
    EXPECT_EQ(Dump("v"), "3");

    // The tags' road looks the method and its parameters up on the class.
    CMetaObject* customer = request_.GetObjectFromVariable(CText("bench"), CText("local"));
    ASSERT_NE(customer, nullptr);
    IObjectTagServices* services = GetObjectTagServices();
    CMetaObjectItem* result = nullptr;
    EXPECT_TRUE(services->CallMethodForTag(&request_, customer, CWideString("Greet"), 0,
                                           {CText("Bo"), CText(VarParam("v").c_str())}, {}, &result,
                                           CText("Greet")))
        << Errors();
    ASSERT_NE(result, nullptr);
    CWideString text;
    result->GetValueText(text);
    EXPECT_EQ(std::string(text.GetNarrow()), "Hello, Bo");
    result->DropReference();
    customer->FreeItem(nullptr, result);
    // The class's "Any" parameter is Void on this road: it carries no value either way.
    EXPECT_EQ(Dump("v"), "3");
    EXPECT_EQ(Errors(), "");

    EXPECT_FALSE(services->CallMethodForTag(&request_, customer, CWideString("Nope"), 0, {}, {},
                                            &result, CText("Nope")));
    // Only part of the error text is searched for, so this check does not depend on the other
    // records.
    EXPECT_NE(Errors().find("Couldn't find info for method Nope"), std::string::npos) << Errors();
}

// An object kept in application scope is released when the scope ends, long after the request
// that made it: its class file goes back to the server's cache, not to that request.
TEST_F(ObjectGenTest, AClassFileObjectInApplicationScopeOutlivesItsRequest) {
    // Caching is needed for the lookup further down to find the class file by its path, and for
    // the file to live on after the request that loaded it.
    server_.cachingEnabled = true;
    auto maker = std::make_unique<ClassRequest>(&server_);
    maker->SetScopeKey(kScopeApplication, CText("APP@SHOP"));
    // Only one request is current on the thread, so the fixture's request steps aside while the
    // maker creates the object.
    UnregisterCurrentThread(&request_);
    RegisterCurrentThread(maker.get());
    {
        // The generator holds a pointer to the maker, so both the action and the generator end in
        // this block, well before the maker is destroyed.
        TCreateObjectSpecification action;
        action.SetIdentityText(CustomerIdentity().c_str());
        action.instanceName = "customer";
        action.instanceScope = "application";
        TCreateObjectGenerator generator(maker.get(), &action, nullptr);
        generator.Generate();
        ASSERT_EQ(generator.Execute(), 0);
    }
    const CText path((corvane::test::RepositoryFolder() + "/examples/two_classes.zcf").c_str());
    TZeltaFile* classFile = server_.FindCachedDocument(maker.get(), path);
    ASSERT_NE(classFile, nullptr);
    // The generator is already gone, so the one remaining use is that of the object in application
    // scope. The pointer stays valid after the maker ends because the server's cache keeps the
    // file.
    EXPECT_EQ(classFile->GetUseCount(), 1u) << "the object holds its class file";
    // The maker leaves the thread before it is destroyed, so the thread never points to a dead
    // request. No request is current when the application's variables are deleted.
    UnregisterCurrentThread(maker.get());
    maker.reset();

    // The application's variables end between requests.
    server_.shared.DeleteUser("APP@SHOP");
    EXPECT_EQ(classFile->GetUseCount(), 0u) << "the class file went back to the cache";
    RegisterCurrentThread(&request_);
    EXPECT_EQ(Errors(), "");
}

TEST_F(ObjectGenTest, ClassFileObjectsNeedTheServersRunTime) {
    Set("bench", "old");
    // Without a server context the class-file handler cannot create its object, which is reported
    // as -808 where an unknown plug-in object gives -815. The refusal again leaves the old
    // variable alone.
    SetServerContext(nullptr);
    EXPECT_EQ(Create("bench", CustomerIdentity().c_str()), kObjectNotCreated);
    // The context is put back at once, before the results are read and so that TearDown finds the
    // state it expects.
    SetServerContext(&server_);
    EXPECT_EQ(Errors(), "-808 bench;-622 bench");
    EXPECT_EQ(Dump("bench"), "old");
}

}  // namespace
}  // namespace object_generators_test
