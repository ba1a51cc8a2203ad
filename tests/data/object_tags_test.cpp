// The object meta tags on real objects: class-file objects of examples/two_classes.zcf whose
// methods run in the request, the calculator plug-in's collection (loaded with dlopen through
// handlers.ini), and a built-in sequence handler registered by the test whose collection size and
// behaviour the identity chooses ("SEQ://20", "SEQ://5/empty").

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "built_paths.h"
#include "data/data_access.h"
#include "engine/builtin_tags.h"
#include "engine/class_file_handler.h"
#include "engine/object_tag_services.h"
#include "engine/query_thread.h"
#include "engine/server_context.h"
#include "engine/server_threads.h"
#include "engine/vocabulary.h"
#include "metaobj/handler.h"
#include "metaobj/handler_loader.h"
#include "metaobj/identity.h"
#include "metaobj/items.h"
#include "platform/registry/registry.h"
#include "storage/class_definitions.h"
#include "support/corvane_home.h"
#include "support/handler_config.h"
#include "support/page_harness.h"
#include "support/source_folder.h"
#include "support/test_server_context.h"
#include "support/text_string.h"

namespace object_tags_test {
namespace {

using corvane::test::ErrorList;
using corvane::test::PageRequest;
using corvane::test::Str;
using corvane::test::TestServerContext;
using MetaObj::CItemList;
using MetaObj::kMetaObjLastReleased;
using MetaObj::kMetaObjNotSupported;
using MetaObj::kMetaObjOk;
using MetaObj::kMetaObjWrongState;

// --- A built-in collection handler ---

// What the sequence handlers did, for the checks.
struct SequenceLog {
    // Shared by all sequence handlers. They are made through a registered function, so the tests
    // hold no pointer to them and read what happened here instead. SetUp replaces it with a fresh
    // one before each test.
    std::vector<uint32_t> requested;  // counts asked of NextElement
    std::vector<uint32_t> skipped;    // counts handed to SkipElements
    // Up by one in BeginEnumeration, down by one in EndEnumeration. Anything but 0 after a page
    // means a walk was left open.
    int32_t openEnumerations = 0;
    // Counted in the constructor and destructor, so it shows whether each handler made was also
    // deleted.
    int32_t liveHandlers = 0;
};
SequenceLog g_log;

// "SEQ://N" holds the numbers 1..N. "/empty": NextElement succeeds and delivers nothing; "/liar":
// it claims the asked count but delivers at most two; "/flat": no collection.
class SequenceHandler : public MetaObj::CMetaObjectHandler {
public:
    SequenceHandler() { ++g_log.liveHandlers; }
    ~SequenceHandler() override { --g_log.liveHandlers; }

    uint32_t CreateObject(const char* identity, void*) override {
        const std::string text = identity != nullptr ? identity : "";
        const size_t start = text.find("://");
        if (start == std::string::npos) {
            return MetaObj::kMetaObjInvalidIdentity;
        }
        const std::string rest = text.substr(start + 3);
        // strtoul stops at the first character that is no digit, so the mode suffix needs no
        // cutting off first. Text without a leading number counts as 0 elements.
        count_ = static_cast<uint32_t>(std::strtoul(rest.c_str(), nullptr, 10));
        const size_t slash = rest.find('/');
        mode_ = slash == std::string::npos ? "" : rest.substr(slash + 1);
        // The creator holds the first reference; ReleaseObject gives it back.
        references_ = 1;
        return kMetaObjOk;
    }
    uint32_t AddRef() override {
        ++references_;
        return kMetaObjOk;
    }
    // Only counts down and reports when the last reference went. Freeing the handler is left to
    // ReleaseObject.
    uint32_t Release() override { return --references_ > 0 ? kMetaObjOk : kMetaObjLastReleased; }
    void* GetNativeObject() override { return this; }
    void FreeObjectInfo(MetaObj::CObjectInfo* info) override { delete info; }
    void FreeObjectInfoList(MetaObj::CObjectInfoList* list) override { delete list; }
    void FreeMethodInfo(MetaObj::CMethodInfo* info) override { delete info; }
    void FreeMethodInfoList(MetaObj::CMethodInfoList* list) override { delete list; }
    void FreeParamInfo(MetaObj::CParamInfo* info) override { delete info; }
    void FreeParamInfoList(MetaObj::CParamInfoList* list) override { delete list; }
    void FreeItem(MetaObj::CMetaObjectItem* item) override { delete item; }
    // The list holds plain pointers, so the texts are deleted one by one before the list itself. A
    // null list is accepted.
    void FreeTextList(MetaObj::CWideStringList* list) override {
        if (list != nullptr) {
            for (CWideString* text : *list) {
                delete text;
            }
            delete list;
        }
    }
    // Drops one reference and deletes the handler with the last. With two references the first
    // call answers kMetaObjOk and the second kMetaObjLastReleased. A handler whose CreateObject
    // failed still has 0 references; the first test skips Release for it and it is deleted at
    // once.
    uint32_t ReleaseObject() override {
        if (references_ > 0 && Release() != kMetaObjLastReleased) {
            return kMetaObjOk;
        }
        // No member may be touched from here on, which is why a constant is returned.
        delete this;
        return kMetaObjLastReleased;
    }
    bool IsTypeAvailable(const char*) override { return true; }
    uint32_t LoadTypeFrom(const char*, uint32_t) override { return kMetaObjNotSupported; }
    uint32_t LoadType(const char*) override { return kMetaObjNotSupported; }
    uint32_t UnloadType() override { return kMetaObjOk; }
    uint32_t GetMethodList(MetaObj::CWideStringList**) override { return kMetaObjNotSupported; }
    uint32_t GetMethodCount() override { return 0; }
    uint32_t GetMethodInfo(const CWideString&, uint32_t, MetaObj::CMethodInfo**,
                           uint32_t) override {
        return MetaObj::kMetaObjNotFound;
    }
    uint32_t GetParamInfo(const CWideString&, uint32_t, uint32_t, MetaObj::CParamInfo**,
                          uint32_t) override {
        return MetaObj::kMetaObjNotFound;
    }
    uint32_t GetObjectInfo(MetaObj::CObjectInfo**, const char*, bool) override {
        return kMetaObjNotSupported;
    }
    // Method ids and names are the same text here; MakeMethodId is the matching way back.
    uint32_t ParseMethodId(const CWideString& methodId, CWideString& name, uint32_t* kind,
                           uint32_t) override {
        name = methodId;
        if (kind != nullptr) {
            *kind = 0;
        }
        return kMetaObjOk;
    }
    uint32_t MakeMethodId(CWideString& methodId, const CWideString& name, uint32_t,
                          const MetaObj::CTypeDescList*, uint32_t) override {
        methodId = name;
        return kMetaObjOk;
    }
    uint32_t MapNativeType(const CWideString&, CWideString&, uint32_t) override {
        return kMetaObjNotSupported;
    }
    uint32_t BeginInvoke(const CWideString&) override { return kMetaObjNotSupported; }
    uint32_t SetArguments(CItemList*) override { return kMetaObjNotSupported; }
    uint32_t SetReturnType(const MetaObj::CTypeDesc&) override { return kMetaObjNotSupported; }
    uint32_t Invoke(MetaObj::CMethodInvokeStatus*, MetaObj::CMetaObjectItem**) override {
        return kMetaObjNotSupported;
    }
    uint32_t GetOutArgument(uint32_t, MetaObj::CMetaObjectItem**) override {
        return kMetaObjNotSupported;
    }
    uint32_t GetOutArguments(CItemList**) override { return kMetaObjNotSupported; }
    uint32_t EndInvoke() override { return kMetaObjNotSupported; }
    // The modes "empty" and "liar" still count as collections, so their odd behaviour is met only
    // once elements are fetched.
    bool IsCollection() override { return mode_ != "flat"; }
    // A second begin without an end is refused, so one handler adds at most 1 to openEnumerations.
    uint32_t BeginEnumeration() override {
        if (enumerating_) {
            return kMetaObjWrongState;
        }
        enumerating_ = true;
        position_ = 0;
        ++g_log.openEnumerations;
        return kMetaObjOk;
    }
    // Goes back to the first element but leaves the enumeration open and the log as it is.
    uint32_t ResetEnumeration() override {
        position_ = 0;
        return kMetaObjOk;
    }
    // Appends up to count new items and reports their number in delivered. The handler keeps no
    // pointer to the items it makes.
    uint32_t NextElement(CItemList* items, uint32_t count, uint32_t* delivered) override {
        // Logged before any check, so refused and fruitless requests show up in the tests too.
        g_log.requested.push_back(count);
        *delivered = 0;
        if (!enumerating_) {
            return kMetaObjWrongState;
        }
        // Success with nothing delivered: a caller that loops until it has its elements would
        // never finish.
        if (mode_ == "empty") {
            return kMetaObjOk;
        }
        // The claim is stored before count is cut to two. Asked for 3, the handler reports 3 but
        // adds two items, so a caller that trusts delivered would read past the end of the list.
        if (mode_ == "liar") {
            *delivered = count;
            count = count < 2 ? count : 2;
        }
        // Ends at the asked count or at the last element, whichever comes first. With 20 elements
        // and 16 already passed, a request for 8 delivers 17 to 20 and reports 4.
        for (; count > 0 && position_ < count_; --count) {
            // Incrementing first makes the values start at 1 and leaves position_ equal to the
            // number of elements passed.
            items->push_back(new MetaObj::CMetaObjectInt(static_cast<int32_t>(++position_)));
            // In "liar" mode delivered already holds the claim and must stay as it is.
            if (mode_ != "liar") {
                ++*delivered;
            }
        }
        return kMetaObjOk;
    }
    uint32_t SkipElements(uint32_t count) override {
        g_log.skipped.push_back(count);
        // Compares with what is left instead of adding first, so a huge count cannot wrap around.
        // The subtraction cannot wrap either, since position_ never passes count_. Skipping 18 of
        // 20 makes 19 the next element; skipping 30 stops at the end.
        position_ = count >= count_ - position_ ? count_ : position_ + count;
        return kMetaObjOk;
    }
    // Gives the number from the identity whatever the mode, so "5/empty" reports 5. Success needs
    // an open enumeration, although the number is stored in either case.
    uint32_t GetElementCount(uint32_t* count) override {
        *count = count_;
        return enumerating_ ? kMetaObjOk : kMetaObjWrongState;
    }
    // Refused when nothing is open, so a double end cannot push openEnumerations below zero and
    // hide a missing one elsewhere.
    uint32_t EndEnumeration() override {
        if (!enumerating_) {
            return kMetaObjWrongState;
        }
        enumerating_ = false;
        --g_log.openEnumerations;
        return kMetaObjOk;
    }
    // Points into the handler, so it is valid only while the handler lives. Nothing writes the
    // text, so it stays empty.
    const CWideString* GetLastErrorText() override { return &error_; }
    MetaObj::CMetaObjectHandlerInfo* GetHandlerInfo() override { return nullptr; }

private:
    uint32_t count_ = 0;
    // Empty for a well-behaved sequence, otherwise the text after the slash.
    std::string mode_;
    // Stays 0 until CreateObject succeeds.
    int32_t references_ = 0;
    bool enumerating_ = false;
    // Elements passed so far, from 0 to count_; the next one delivered is position_ + 1.
    uint32_t position_ = 0;
    CWideString error_;
};

// The new handler belongs to the caller and goes away through ReleaseObject.
MetaObj::CMetaObjectHandler* CreateSequenceHandler(const char*) {
    return new SequenceHandler;
}

// The key "SEQ" is the type the tests name when they create a sequence object.
void RegisterSequenceHandler() {
    MetaObj::CStaticRegistrationInfo record;
    snprintf(record.m_key, sizeof(record.m_key), "SEQ");
    snprintf(record.m_displayName, sizeof(record.m_displayName), "Sequences");
    snprintf(record.m_description, sizeof(record.m_description), "Numbered elements");
    record.m_createHandler = &CreateSequenceHandler;
    MetaObj::RegisterStaticHandler(&record);
}

// --- The request ---

// Runs the bodies of the class-file methods: Cart.Add answers "product|quantity"; Customer.Greet
// sets its "visits" parameter with @SETPARAM and answers the greeting with it.
class MethodRequest : public PageRequest {
public:
    using PageRequest::PageRequest;

    // Stands in for running a method body: argument is the method's definition and its name picks
    // the branch. The answer is left in a local variable, "itemCount" for Add and "returnValue"
    // for Greet, and the tests expect it as the text of the call. Other method names do nothing.
    void RunClassMethod(void*, void* argument) override {
        auto* method = static_cast<TMethodDef*>(argument);
        const std::string name = Str(method->name);
        CText first;
        CText second;
        if (name == "Add") {
            GetVariableText(CText("product"), CText("method"), first);
            GetVariableText(CText("quantity"), CText("method"), second);
            AssignVariable(CText("itemCount"), CText("local"),
                           CText((Str(first) + "|" + Str(second)).c_str()));
        } else if (name == "Greet") {
            // Expanded before "visits" is read, so the greeting shows the value that the tag has
            // just set.
            CText page(setParamPage.c_str());
            ExpandMetaTags(&page, {});
            GetVariableText(CText("name"), CText("method"), first);
            GetVariableText(CText("visits"), CText("method"), second);
            AssignVariable(CText("returnValue"), CText("local"),
                           CText(("Hello, " + Str(first) + " " + Str(second)).c_str()));
        }
    }

    // Tests replace this to try other parameter names.
    std::string setParamPage = "<@SETPARAM NAME=visits VALUE=9>";
};

std::string CalculatorPlugin() {
    return DATA_TEST_CALCULATOR_PLUGIN;
}

// Gives each test a request registered on the current thread, a server context and three kinds of
// object: class files, the plug-in under "GOOD" and sequences under "SEQ". TearDown first drops
// the objects and then undoes the registrations, so that the counters in g_log can be checked at
// the end.
class ObjectTagsPage : public ::testing::Test {
protected:
    void SetUp() override {
        InstallDataAccess();
        ServerVocabulary();
        // Comes before the two registrations below, which fill the table for this test.
        MetaObj::ResetStaticHandlerTable();
        RegisterClassFileHandler();
        RegisterSequenceHandler();
        // The plug-in is not registered in code: it is found through this handlers.ini, whose
        // section name "GOOD" is the type the tests use.
        const std::string folder = corvane::test::MakeTempDir("handlers");
        ASSERT_TRUE(corvane::test::WriteFile(
            folder + "/handlers.ini",
            "[Handlers]\nGOOD=\n\n[GOOD]\nServerPath=" + CalculatorPlugin() + "\n"));
        ASSERT_TRUE(corvane::test::SetHandlerConfigFolder(folder));
        // Kept so that TearDown can put the earlier context back.
        previous_ = SetServerContext(&server_);
        request_.SetUserKeyExpressions(CText("u"), CText(""));
        RegisterCurrentThread(&request_);
        g_log = SequenceLog();
    }
    void TearDown() override {
        // Objects go with the request's variables, while the request still runs.
        server_.local.DeleteUser("LOC@1");
        UnregisterCurrentThread(&request_);
        SetServerContext(previous_);
        FreeServerVocabulary();
        // Checked after the local variables are gone, since a handler may live as long as a
        // variable holds its object.
        EXPECT_EQ(g_log.openEnumerations, 0) << "every enumeration opened is ended";
        EXPECT_EQ(g_log.liveHandlers, 0);
    }

    // Expands the page in place and returns the result. Errors pile up in the request and are read
    // separately through Errors.
    std::string Expand(const std::string& page) {
        CText text;
        text.AssignBytes(page.data(), static_cast<uint32_t>(page.size()));
        request_.ExpandMetaTags(&text, {.displayText = 1});
        return Str(text);
    }
    // Turns the request's errors into pairs of number and second message. A message of one blank
    // becomes empty, so expected lists can use "". The request keeps its errors until ClearErrors,
    // so a test that expects some must clear them before its next check.
    ErrorList Errors() const {
        ErrorList out;
        const CErrorArray& errors = request_.GetErrors();
        for (uint32_t i = 0; i < errors.GetCount(); ++i) {
            const std::string extra = Str(errors.ElementAt(i)->message2);
            out.emplace_back(errors.ElementAt(i)->number1, extra == " " ? "" : extra);
        }
        return out;
    }
    // An object stored in the local variable as object creation stores it.
    void CreateObject(const char* name, const char* type, const char* object) {
        ObjectCreationRecord record;
        record.handlerType = type;
        record.objectName = object;
        // A failed ASSERT leaves only this helper, not the test that called it; the recorded
        // errors are printed to explain the failure.
        ASSERT_NE(GetObjectTagServices()->CreateObjectInVariable(CText(name), CText("local"),
                                                                 record, &request_),
                  nullptr)
            << ::testing::PrintToString(Errors());
    }
    std::string Value(const char* name) {
        CText out;
        request_.GetVariableText(CText(name), CText("local"), out);
        return Str(out);
    }

    // Declared before request_, which is given its address: members are built in this order and
    // destroyed in reverse.
    TestServerContext server_;
    MethodRequest request_{&server_};
    TServerContext* previous_ = nullptr;
};

class MethodCallTags : public ObjectTagsPage {};
class CollectionTags : public ObjectTagsPage {};

// For "Cart" this gives "two_classes.zcf?Class=Cart?DevPath=", followed by the repository folder
// and "/examples/".
std::string ClassFileId(const char* className) {
    return std::string("two_classes.zcf?Class=") + className +
           "?DevPath=" + corvane::test::RepositoryFolder() + "/examples/";
}

TEST_F(MethodCallTags, ArgumentsAreSplitOutsideQuotes) {
    ASSERT_EQ(Expand("<@ASSIGN NAME=cart VALUE=\"<@CREATEOBJECT TYPE=zcf OBJECTID='" +
                     ClassFileId("Cart") + "'>\" SCOPE=local>"),
              "");
    ASSERT_EQ(Errors(), ErrorList());
    // The cases fix how the argument text is cut. It runs from the first "(" to the last ")", so
    // "Add(a)b(c)" passes "a)b(c", and without a closing one it runs to the end. Commas split only
    // outside quotes, the outer quotes and surrounding blanks are dropped, and a doubled quote
    // inside stays doubled.
    struct Case {
        std::string method;
        std::string text;
    };
    // Only the first parameter (Text) carries a value on this road; the second is "Any".
    const Case cases[] = {
        {"Add(\"a, b\", 2)", "a, b|"},
        {" Add ( 'x' , \"y,z\" ) ", "x|"},
        {"Add('it''s', \"q\")", "it''s|"},
        {"Add(\"a,\")", "a,|"},
        {"Add(,p)", "|"},
        {"Add(\"q\", 1", "q|"},
        {"Add(a)b(c)", "a)b(c|"},
        {"Add(a))", "a)|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        // Keeps an error of one case from failing the following ones.
        request_.ClearErrors();
        EXPECT_EQ(Expand("<@CALLMETHOD OBJECT=cart SCOPE=local METHOD='" + c.method + "'>"),
                  c.text);
        EXPECT_EQ(Errors(), ErrorList());
    }
}

TEST_F(MethodCallTags, ResultsAndParametersReachVariables) {
    // The positional form with the type in capitals, where the Cart test names its attributes and
    // writes "zcf".
    ASSERT_EQ(Expand("<@ASSIGN NAME=cust VALUE=\"<@CREATEOBJECT ZCF '" + ClassFileId("Customer") +
                     "'>\" SCOPE=local>"),
              "");
    EXPECT_EQ(Expand("<@ASSIGN NAME=r VALUE=\"<@CALLMETHOD cust 'Greet(Ann, 1)'>\" SCOPE=local>"),
              "");
    // The 9 comes from @SETPARAM inside the method body, not from the 1 passed in the call.
    EXPECT_EQ(Value("r"), "Hello, Ann 9");
    // The parameter's name must match exactly.
    request_.setParamPage = "<@SETPARAM NAME=VISITS VALUE=9>";
    // Nothing follows the last blank: VISITS set no parameter, and the 1 passed in the call does
    // not show up either.
    EXPECT_EQ(Expand("<@CALLMETHOD cust 'Greet(Bo, 1)'>"), "Hello, Bo ");
    EXPECT_EQ(Errors().front(), (std::pair<int32_t, std::string>{-8, "VISITS"}));
    request_.ClearErrors();

    // With an unknown object the tag stays in the page as written, and the error carries the
    // variable's name.
    EXPECT_EQ(Expand("<@CALLMETHOD nosuch Run>"), "<@CALLMETHOD nosuch Run>");
    EXPECT_EQ(Errors(), (ErrorList{{-2, "nosuch"}}));
}

TEST_F(CollectionTags, WalkThePluginsCollection) {
    CreateObject("bench", "GOOD", "Workbench");
    struct Case {
        std::string page;
        std::string text;
    };
    // Element n has the value n times 10. START and STOP count from 1 and include both ends, so 8
    // to 10 gives 80, 90 and 100. @OBJECTAT outside 1 to 20 yields empty text without an error.
    const Case cases[] = {
        {"<@NUMOBJECTS bench>", "20"},
        {"<@OBJECTS bench it>[<@VAR it>]</@OBJECTS>",
         "[10][20][30][40][50][60][70][80][90][100][110][120][130][140][150][160][170][180][190]"
         "[200]"},
        {"<@OBJECTS OBJECT=bench ITEMVAR=it START=2 STOP=2>[<@VAR it>]</@OBJECTS>", "[20]"},
        {"<@OBJECTS OBJECT=bench ITEMVAR=it START=8 STOP=10>[<@VAR it>]</@OBJECTS>",
         "[80][90][100]"},
        {"<@OBJECTAT bench NUM=2>", "20"},
        {"<@OBJECTAT bench NUM=20>", "200"},
        {"<@OBJECTAT bench NUM=21>|<@OBJECTAT bench NUM=0>|<@OBJECTAT bench NUM=-1>", "||"},
        {"<@ASSIGN NAME=e VALUE=\"<@OBJECTAT OBJECT=bench NUM=3>\" SCOPE=local><@VAR e>", "30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(Expand(c.page), c.text);
        EXPECT_EQ(Errors(), ErrorList());
    }
}

TEST_F(CollectionTags, FetchInBatchesAndStayInRange) {
    CreateObject("s", "SEQ", "20");
    struct Case {
        std::string page;
        std::string text;
        std::vector<uint32_t> requested;
        std::vector<uint32_t> skipped;
    };
    // A full walk over 20 elements asks for 8, 8 and 4, never more than is left. START=5 STOP=7
    // skips 4 and asks for 3; START=19 STOP=40 is cut to the end, skipping 18 and asking for 2.
    // STOP=0 means up to the end, while STOP=-1 gives an empty range. Ranges and numbers outside
    // the collection reach neither NextElement nor SkipElements.
    const Case cases[] = {
        {"<@OBJECTS s it><@VAR it>,</@OBJECTS>",
         "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,",
         {8, 8, 4},
         {}},
        {"<@OBJECTS s it START=5 STOP=7><@VAR it>,</@OBJECTS>", "5,6,7,", {3}, {4}},
        // START written as a tag is not expanded and counts as 0.
        {"<@OBJECTS s it START='<@CALC 3>' STOP=2><@VAR it>,</@OBJECTS>", "1,2,", {2}, {}},
        {"<@OBJECTS s it START=-3 STOP=-1>x</@OBJECTS>", "", {}, {}},
        {"<@OBJECTS s it START=-3 STOP=0>x</@OBJECTS>", std::string(20, 'x'), {8, 8, 4}, {}},
        {"<@OBJECTS s it START=21>x</@OBJECTS>", "", {}, {}},
        {"<@OBJECTS s it START=19 STOP=40><@VAR it>,</@OBJECTS>", "19,20,", {2}, {18}},
        {"<@OBJECTAT s NUM=20>", "20", {1}, {19}},
        {"<@OBJECTAT s NUM=1>", "1", {1}, {}},
        {"<@OBJECTAT s NUM=21>|<@OBJECTAT s NUM=0>|<@OBJECTAT s NUM=-1>|<@OBJECTAT s NUM=x>",
         "|||",
         {},
         {}},
        {"<@NUMOBJECTS s>", "20", {}, {}},
        {"<@OBJECTS s it><@VAR it><@BREAK>x</@OBJECTS>", "1", {8}, {}},
        {"<@OBJECTS s it STOP=3><@VAR it><@CONTINUE>x</@OBJECTS>", "123", {3}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        // Only the two lists are cleared. The handler behind "s" is still alive, so resetting the
        // whole log would lose its count and leave liveHandlers at -1 in TearDown.
        g_log.requested.clear();
        g_log.skipped.clear();
        EXPECT_EQ(Expand(c.page), c.text);
        EXPECT_EQ(g_log.requested, c.requested);
        EXPECT_EQ(g_log.skipped, c.skipped);
        EXPECT_EQ(Errors(), ErrorList());
        // Checked for each case, since the check in TearDown could not tell which page left an
        // enumeration open.
        EXPECT_EQ(g_log.openEnumerations, 0);
    }
}

TEST_F(CollectionTags, CollectionsThatMisbehaveEndTheLoop) {
    CreateObject("empty", "SEQ", "5/empty");
    CreateObject("liar", "SEQ", "20/liar");
    CreateObject("flat", "SEQ", "5/flat");
    // The handler reports 5 elements but delivers none, so the loop has to end on an empty
    // delivery, not on the count.
    EXPECT_EQ(Expand("<@OBJECTS empty it>x</@OBJECTS>"), "");
    EXPECT_EQ(Expand("<@OBJECTAT empty NUM=2>"), "");
    // A claim of more elements than were handed over reads only those handed over.
    EXPECT_EQ(Expand("<@OBJECTS liar it STOP=3><@VAR it>,</@OBJECTS>"), "1,2,3,");
    EXPECT_EQ(Errors(), ErrorList());
    // Each tag stays as written and records its own error, hence two equal entries.
    EXPECT_EQ(Expand("<@OBJECTS flat it>x</@OBJECTS>|<@NUMOBJECTS flat>"),
              "<@OBJECTS flat it>x</@OBJECTS>|<@NUMOBJECTS flat>");
    EXPECT_EQ(Errors(), (ErrorList{{-817, "flat"}, {-817, "flat"}}));
    request_.ClearErrors();
    // Without its closing tag the loop is left alone.
    EXPECT_EQ(Expand("<@OBJECTS empty it>x"), "<@OBJECTS empty it>x");
    EXPECT_EQ(g_log.openEnumerations, 0);
}

TEST_F(CollectionTags, ExitInALoopBodyStillEndsTheEnumeration) {
    CreateObject("s", "SEQ", "20");
    // @EXIT ends the loop after the first element, but the text behind the loop is still put out.
    EXPECT_EQ(Expand("<@OBJECTS s it><@VAR it><@EXIT></@OBJECTS>after"), "1after");
    EXPECT_EQ(g_log.openEnumerations, 0);
    // One batch was fetched ahead and no other was asked for after the exit.
    EXPECT_EQ(g_log.requested, (std::vector<uint32_t>{8}));
}

// The first pass overwrites the variable that holds the object, yet all three elements still come.
// The loop therefore needs a hold of its own on the handler until the enumeration is ended, and
// must then let go: TearDown expects no live handler although the variable no longer leads to it.
TEST_F(CollectionTags, ReplacingTheObjectInItsOwnLoopKeepsTheLoopsHandler) {
    CreateObject("s", "SEQ", "3");
    EXPECT_EQ(Expand("<@OBJECTS s it><@VAR it><@ASSIGN NAME=s VALUE=gone SCOPE=local></@OBJECTS>"),
              "123");
    EXPECT_EQ(Value("s"), "gone");
    EXPECT_EQ(Errors(), ErrorList());
}

}  // namespace
}  // namespace object_tags_test
