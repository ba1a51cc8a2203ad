// Custom tags in pages: definitions loaded from package files written here, objects that are
// class-file objects of a class file written here, served by the built-in class-file handler
// through the data library's object services. The method bodies run in the test's request.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/data_access.h"
#include "engine/class_file_handler.h"
#include "engine/custom_tag_registry.h"
#include "engine/query_thread.h"
#include "engine/scopes.h"
#include "engine/server_context.h"
#include "engine/server_threads.h"
#include "engine/variable.h"
#include "engine/vocabulary.h"
#include "metaobj/handler_loader.h"
#include "storage/class_definitions.h"
#include "support/captured_log.h"
#include "support/page_harness.h"
#include "support/test_server_context.h"
#include "support/text_string.h"

namespace custom_tags_test {
namespace {

using corvane::test::CapturedLog;
using corvane::test::ErrorList;
using corvane::test::PageRequest;
using corvane::test::Str;
using corvane::test::TempFolder;
using corvane::test::TestRequest;
using corvane::test::TestServerContext;

// The Implementation elements are empty, so what a call does is decided by
// ShopRequest::RunClassMethod, which goes by the method name. The names item, count, returnValue
// and calls must stay the same in both places, or the bodies read and assign variables the class
// does not declare.
const char kShopClasses[] =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n"
    "<!DOCTYPE ZCF SYSTEM \"zelta.dtd\" >\n"
    "<ZCF Version=\"0x02000002\" Title=\"Shop\">\n"
    "<Classes><ClassDef><Name>Shop</Name>"
    "<On_Create><Implementation /></On_Create><On_Destroy><Implementation /></On_Destroy>"
    "<Methods>"
    "<MethodDef><Name>Price</Name><MethodParameterList>"
    "<MethodParameterItem DataType=\"Text\" Direction=\"In\"><Name>item</Name>"
    "</MethodParameterItem>"
    "<MethodParameterItem DataType=\"Text\" Direction=\"In\"><Name>count</Name>"
    "</MethodParameterItem>"
    "</MethodParameterList><Implementation />"
    "<ReturnValueName>returnValue</ReturnValueName><ReturnValueType>Text</ReturnValueType>"
    "</MethodDef>"
    "<MethodDef><Name>Calls</Name><MethodParameterList /><Implementation />"
    "<ReturnValueName>returnValue</ReturnValueName><ReturnValueType>Text</ReturnValueType>"
    "</MethodDef>"
    "</Methods><Variables><VariableDef DataType=\"Text\"><Name>calls</Name></VariableDef>"
    "</Variables></ClassDef></Classes>\n"
    "<Actions /><DataSources /><Outputs />\n</ZCF>\n";

// The packages go in as they are, without escaping, so callers pass whole packagedef elements that
// are already well-formed.
std::string DefinitionFile(const std::string& packages) {
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n"
           "<!DOCTYPE TAGPACKAGES SYSTEM \"ctags.dtd\" >\r\n<tagpackages>" +
           packages + "</tagpackages>\r\n";
}

// Price answers "count x item" (with a markup character to show encodings); Calls counts the
// calls made on one object in an instance variable.
class ShopRequest : public PageRequest {
public:
    using PageRequest::PageRequest;

    // Stands in for running a compiled body: the argument is read as the TMethodDef being called
    // and its name selects the branch. A name that matches neither branch leaves returnValue
    // unassigned.
    void RunClassMethod(void*, void* argument) override {
        const std::string method = Str(static_cast<TMethodDef*>(argument)->name);
        CText first;
        CText second;
        if (method == "Price") {
            // Parameters are read from method scope and the answer goes to local scope under the
            // name the class file gives as ReturnValueName. With item tea and count 2 the text is
            // 2 x tea followed by a less-than sign.
            GetVariableText(CText("item"), CText("method"), first);
            GetVariableText(CText("count"), CText("method"), second);
            AssignVariable(CText("returnValue"), CText("local"),
                           CText((Str(second) + " x " + Str(first) + "<").c_str()));
        } else if (method == "Calls") {
            // A new object has no count yet, so atoi gives 0 for the empty text and the first call
            // answers 1. The new count goes back to instance scope before it is returned; that is
            // what lets a kept object answer 2 on its next call.
            GetVariableText(CText("calls"), CText("instance"), first);
            const std::string calls = std::to_string(std::atoi(Str(first).c_str()) + 1);
            AssignVariable(CText("calls"), CText("instance"), CText(calls.c_str()));
            AssignVariable(CText("returnValue"), CText("local"), CText(calls.c_str()));
        }
    }
};

class CustomTags : public ::testing::Test {
protected:
    // The order matters: the handler table is reset before the class-file handler is registered,
    // so that the reset does not undo the registration, and the server context is in place before
    // the request is registered for this thread.
    void SetUp() override {
        InstallDataAccess();
        ServerVocabulary();
        MetaObj::ResetStaticHandlerTable();
        RegisterClassFileHandler();
        // The context that was current before is kept, because it is process state that TearDown
        // has to put back for later tests.
        previous_ = SetServerContext(&server_);
        request_.SetUserKeyExpressions(CText("u"), CText(""));
        RegisterCurrentThread(&request_);
        classes_.Write("shop.zcf", kShopClasses);
    }
    // Takes the set-up apart from the inside out: the request leaves the thread while this server
    // is still current, then the old context returns, and the vocabulary is freed last.
    void TearDown() override {
        server_.local.DeleteUser("LOC@1");
        UnregisterCurrentThread(&request_);
        SetServerContext(previous_);
        FreeServerVocabulary();
    }

    // The object definitions every package of these tests shares: "shop" kept in a local
    // variable, "once" made for each call, and objects no handler here can make.
    std::string Objects(const char* package = "") const {
        // DevPath points at this test's temporary folder, so the object name differs from run to
        // run and has to be built here rather than written as a constant.
        const std::string name =
            "<name>shop.zcf?Class=Shop?DevPath=" + classes_.Path() + "/</name>";
        // The shop object has a scope and a variable name, cart plus the package suffix, while
        // once has neither; the tests of object lifetime rest on that difference. The suffix gives
        // a second package its own variable, so "2" makes cart2. The type is spelt ZCF in one and
        // zcf in the other, and the tests create objects through both.
        return std::string("<objects>") + "<objectdef id=\"shop\" type=\"ZCF\">" + name +
               "<scope>local</scope><varname>cart" + package + "</varname></objectdef>" +
               "<objectdef id=\"once\" type=\"zcf\">" + name + "</objectdef>" +
               "<objectdef id=\"com\" type=\"COM\" systemobject=\"true\"><name>Shop.Cart</name>"
               "</objectdef>"
               "<objectdef id=\"bean\" type=\"javabean\"><name>shop.Cart</name><scope>user"
               "</scope><varname>bean</varname></objectdef>"
               "</objects>";
    }
    // The tags are placed beside the shared object definitions, so a tagdef may name any of the
    // four object ids. The file is always global.xml, so a second call in one test would replace
    // the first definitions.
    void LoadGlobal(const std::string& tags) {
        globalFolder_.Write("global.xml", DefinitionFile("<packagedef id=\"global\">" + Objects() +
                                                         "<tags>" + tags + "</tags></packagedef>"));
        // The path has to be configured before the load, which is the step that turns the files in
        // the folder into usable packages.
        server_.SetConfig("customTagsPath", globalFolder_.Path().c_str());
        server_.LoadCustomTags();
    }
    // The text is expanded in place with display on, so the result is what a page would show.
    // ListedTags needs the opposite and therefore does its own expansion.
    std::string Expand(const std::string& page) {
        CText text;
        text.AssignBytes(page.data(), static_cast<uint32_t>(page.size()));
        request_.ExpandMetaTags(&text, {.displayText = 1});
        return Str(text);
    }
    // Loads the application "shop", whose custom tags are in the folder.
    bool LoadShop(const std::string& tagsFolder, ApplicationRecord* shop) {
        // The Applications section lists the name and the section of the same name holds its
        // settings, including the folder of its tag packages. Tag files must be in that folder
        // before this call, since loading the application reads them.
        appsFolder_.Write("applications.ini",
                          "[Applications]\nshop=\n\n[shop]\nPath=/srv/shop\nCUSTOMTAGSPATH=" +
                              tagsFolder + "\n");
        const std::string ini = appsFolder_.Path() + "/applications.ini";
        // The lookup runs only if the load succeeded, so the record is meaningful only when this
        // returns true; callers assert that before using its key.
        return server_.LoadApplications(CText(ini.c_str()), CText()) &&
               server_.applications.FindApplicationByName(CText("shop"), shop);
    }
    // Hands over the collected errors and clears them, so each call reports just what was raised
    // since the one before. Checking twice without new work in between gives an empty list the
    // second time.
    ErrorList Errors() {
        ErrorList out;
        const CErrorArray& errors = request_.GetErrors();
        for (uint32_t i = 0; i < errors.GetCount(); ++i) {
            // An error without details carries a single space as its second message; it is turned
            // into an empty string so that expected lists can write {-26, ""}.
            const std::string extra = Str(errors.ElementAt(i)->message2);
            out.emplace_back(errors.ElementAt(i)->number1, extra == " " ? "" : extra);
        }
        request_.ClearErrors();
        return out;
    }

    // The server is declared before the request because the request is constructed with its
    // address; members are destroyed in reverse order, so the server also outlives the request.
    TestServerContext server_;
    ShopRequest request_{&server_};
    TServerContext* previous_ = nullptr;
    TempFolder classes_;
    // Global and application packages have separate folders because a load takes in the folder's
    // files together, as the reload test shows with more.xml.
    TempFolder globalFolder_;
    TempFolder appsFolder_;
};

// The required attribute has a default as well, which makes the rule visible: leaving item out
// raises -800 instead of giving the text "ignored". The optional count falls back to 1.
const std::string kPriceTag =
    "<tagdef name=\"price\" objectid=\"shop\"><method>Price</method>"
    "<attrdef name=\"item\" required=\"true\"><defaultvalue>ignored</defaultvalue></attrdef>"
    "<attrdef name=\"count\"><defaultvalue>1</defaultvalue></attrdef></tagdef>";

TEST_F(CustomTags, AttributesBecomeTheArguments) {
    LoadGlobal(kPriceTag);
    server_.AssignVariable(&request_, CText("x"), CText("local"), CText("<@VAR y>"), nullptr);
    // y exists only to reveal a second expansion. The item attribute refers to x, whose text is
    // itself a reference to y; one expansion leaves that reference in the answer, two would give 3
    // x inner.
    server_.AssignVariable(&request_, CText("y"), CText("local"), CText("inner"), nullptr);
    struct Case {
        std::string page;
        std::string text;
        ErrorList errors;
    };
    // Tag and attribute names are written in several cases because both are matched without regard
    // to case. ENCODING=NONE keeps the final less-than sign comparable as a plain character.
    const Case cases[] = {
        {"[<@PRICE item=tea count=2 ENCODING=NONE>]", "[2 x tea<]", {}},
        // An optional attribute left out, or given empty, takes its default.
        {"[<@price ITEM=tea ENCODING=NONE>]", "[1 x tea<]", {}},
        {"[<@Price item='green tea' count=\"\" ENCODING=NONE>]", "[1 x green tea<]", {}},
        // The tag hands its values on unexpanded; the method call expands each argument once.
        {"[<@PRICE item='<@VAR x>' count=3 ENCODING=NONE>]", "[3 x <@VAR y><]", {}},
        // A required attribute left out: the tag reports it and gives nothing.
        {"[<@PRICE count=2>]", "[]", {{-800, "item"}}},
        // Names no package defines stay as written.
        {"[<@NOSUCHTAG item=tea>]", "[<@NOSUCHTAG item=tea>]", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(Expand(c.page), c.text);
        // Reading the errors also empties the list, so the failure of the required attribute case
        // cannot leak into the case after it.
        EXPECT_EQ(Errors(), c.errors);
    }
}

TEST_F(CustomTags, TheDefinitionsEncodingAppliesUnlessTheTagNamesOne) {
    // The first definition names no encoding and the second names url, so the same method result
    // can be followed through both. The attributes of urlprice have neither a default nor the
    // required mark.
    LoadGlobal(kPriceTag +
               "<tagdef name=\"urlprice\" objectid=\"once\"><method>Price</method>"
               "<encoding>url</encoding><attrdef name=\"item\"/><attrdef name=\"count\"/>"
               "</tagdef>");
    EXPECT_EQ(Expand("<@PRICE item=tea count=2>"), "2 x tea<");
    // Under url encoding each space becomes %20 and the less-than sign %3C. The next check shows
    // that ENCODING=NONE on the tag wins over the definition.
    EXPECT_EQ(Expand("<@URLPRICE item=tea count=2>"), "2%20x%20tea%3C");
    EXPECT_EQ(Expand("<@URLPRICE item=tea count=2 ENCODING=NONE>"), "2 x tea<");
    EXPECT_EQ(Errors(), ErrorList());
}

TEST_F(CustomTags, AnObjectWithAVariableIsKeptAndOneWithoutIsMadeForEachCall) {
    LoadGlobal(
        "<tagdef name=\"kept\" objectid=\"shop\"><method>Calls</method></tagdef>"
        "<tagdef name=\"fresh\" objectid=\"once\"><method>Calls</method></tagdef>");
    // All three tags are in one page and find the same object in the local variable cart, so its
    // instance counter runs on. The fresh tag has no variable to look in and starts at 1 each
    // time.
    EXPECT_EQ(Expand("<@KEPT>,<@KEPT>,<@KEPT>"), "1,2,3");
    EXPECT_EQ(Expand("<@FRESH>,<@FRESH>"), "1,1");
    EXPECT_EQ(Errors(), ErrorList());
    // The kept object lives in its variable; the fresh ones left none behind.
    EXPECT_NE(request_.GetObjectFromVariable(CText("cart"), CText("local")), nullptr);
    // The object of the variable is the one the tag uses.
    server_.PurgeVariables(&request_, CText("cart"), CText("local"));
    // If the tag kept a reference of its own, the counter would go on to 4. It has to create a new
    // object once the variable is gone, and that object counts from 1.
    EXPECT_EQ(Expand("<@KEPT>"), "1");
}

TEST_F(CustomTags, TheApplicationsPackageComesFirst) {
    LoadGlobal(
        "<tagdef name=\"which\" objectid=\"once\"><method>Price</method>"
        "<attrdef name=\"item\"><defaultvalue>global</defaultvalue></attrdef>"
        "<attrdef name=\"count\"><defaultvalue>1</defaultvalue></attrdef></tagdef>"
        "<tagdef name=\"onlyglobal\" objectid=\"once\"><method>Calls</method></tagdef>");
    // Both packages define a tag called which, with different defaults, so the answer tells which
    // definition was used: 1 x global or 2 x app. Only the global one defines onlyglobal.
    TempFolder appTags;
    appTags.Write("app.xml",
                  DefinitionFile("<packagedef id=\"app\">" + Objects() +
                                 "<tags><tagdef name=\"which\" objectid=\"once\">"
                                 "<method>Price</method><encoding>NONE</encoding>"
                                 "<attrdef name=\"item\"><defaultvalue>app</defaultvalue>"
                                 "</attrdef><attrdef name=\"count\"><defaultvalue>2"
                                 "</defaultvalue></attrdef></tagdef></tags></packagedef>"));
    ApplicationRecord shop;
    ASSERT_TRUE(LoadShop(appTags.Path(), &shop));

    EXPECT_EQ(Expand("<@WHICH ENCODING=NONE>"), "1 x global<");
    // The application's tags become visible to the request through this key; loading the
    // application alone changed nothing for it, as the check above shows.
    request_.SetScopeKey(kScopeApplication, shop.key);
    // The first tag is found in the application's package, the second is not and falls through to
    // the global one. No ENCODING is needed here, because the application's definition already
    // says NONE.
    EXPECT_EQ(Expand("<@WHICH>|<@ONLYGLOBAL>"), "2 x app<|1");
    EXPECT_EQ(Errors(), ErrorList());
}

// Rows 1.. of the array the page's expansion (without display) refers to.
std::vector<std::vector<std::string>> ListedTags(TQueryThread* request, const std::string& page) {
    CText text(page.c_str());
    // Without display, the tag leaves a reference to its array in the text instead of rendered
    // rows, and that reference is resolved next.
    request->ExpandMetaTags(&text, TExpandOptions{});
    std::unique_ptr<Variable> found(ResolveObjectReference(request, text));
    std::vector<std::vector<std::string>> rows;
    // Anything other than an array gives no rows, so a tag that was refused fails the caller's
    // comparison instead of being cast to the wrong type below.
    if (!found || found->GetKind() != Variable::kKindArray) {
        return rows;
    }
    const auto& array = static_cast<const Array&>(*found);
    // Row 0 holds the column headings and is included, so the first row returned is always the
    // headings; columns count from 1.
    for (uint32_t r = 0; r <= array.GetRows(); ++r) {
        std::vector<std::string> row;
        for (uint32_t c = 1; c <= array.GetColumns(); ++c) {
            row.emplace_back(array.GetElementData(r, c), array.GetElementLength(r, c));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

TEST_F(CustomTags, PackagesAreListedAndReloaded) {
    LoadGlobal("<tagdef name=\"which\" objectid=\"once\"><method>Calls</method></tagdef>");
    TempFolder appTags;
    appTags.Write("app.xml", DefinitionFile("<packagedef id=\"app\">" + Objects() +
                                            "<tags><tagdef name=\"apptag\" objectid=\"once\">"
                                            "<method>Calls</method></tagdef></tags></packagedef>"));
    ApplicationRecord shop;
    ASSERT_TRUE(LoadShop(appTags.Path(), &shop));
    request_.SetScopeKey(kScopeApplication, shop.key);

    using Rows = std::vector<std::vector<std::string>>;
    const std::vector<std::string> headings = {"Tag Name", "Package Name", "Scope"};
    // Without SCOPE both packages are listed, the system ones before the application's.
    EXPECT_EQ(ListedTags(&request_, "<@CUSTOMTAGS>"),
              (Rows{headings, {"which", "global", "System"}, {"apptag", "app", "Application"}}));
    EXPECT_EQ(ListedTags(&request_, "<@CUSTOMTAGS SCOPE=application>"),
              (Rows{headings, {"apptag", "app", "Application"}}));
    // A scope the tag does not know leaves the tag as written and raises -26.
    EXPECT_EQ(Expand("<@CUSTOMTAGS SCOPE=other>"), "<@CUSTOMTAGS SCOPE=other>");
    EXPECT_EQ(Errors(), (ErrorList{{-26, ""}}));

    // New definitions count only after a reload, which takes the administrator (system) or
    // the application's key as the user's configuration password (application).
    globalFolder_.Write("more.xml", DefinitionFile("<packagedef id=\"more\">" + Objects("2") +
                                                   "<tags><tagdef name=\"later\" objectid=\"once\">"
                                                   "<method>Calls</method></tagdef></tags>"
                                                   "</packagedef>"));
    // Written under the same file name, so the definition of apptag is gone from disk and a reload
    // must drop it, not just add renamed.
    appTags.Write("app.xml", DefinitionFile("<packagedef id=\"app\">" + Objects() +
                                            "<tags><tagdef name=\"renamed\" objectid=\"once\">"
                                            "<method>Calls</method></tagdef></tags></packagedef>"));
    EXPECT_EQ(ListedTags(&request_, "<@CUSTOMTAGS SCOPE=system>"),
              (Rows{headings, {"which", "global", "System"}}));
    EXPECT_EQ(Expand("<@RELOADCUSTOMTAGS>"), "<@RELOADCUSTOMTAGS>");
    EXPECT_EQ(Expand("<@RELOADCUSTOMTAGS SCOPE=application>"),
              "<@RELOADCUSTOMTAGS SCOPE=application>");
    // Two entries are expected because the errors were not read between the two refused reloads.
    EXPECT_EQ(Errors(), (ErrorList{{-27, "Insufficient security privileges"},
                                   {-27, "Insufficient security privileges"}}));
    // An unknown scope leaves this tag standing without an error, unlike the listing tag, which
    // raises -26 for one.
    EXPECT_EQ(Expand("<@RELOADCUSTOMTAGS SCOPE=nowhere>"), "<@RELOADCUSTOMTAGS SCOPE=nowhere>");
    EXPECT_EQ(Errors(), ErrorList());

    server_.SetConfig("configPasswd", "Secret");
    server_.AssignVariable(&request_, CText("configPasswd"), CText("user"), CText("Secret"),
                           nullptr);
    // Index 0 is the system's package set. Holding the shared pointer across the reload imitates a
    // request that began before it.
    std::shared_ptr<ICustomTagPackages> before = server_.GetTagPackageAt(0);
    EXPECT_EQ(Expand("a<@RELOADCUSTOMTAGS>b"), "ab");
    // Both files in the folder are read, so the reload keeps which from global.xml and adds later
    // from more.xml.
    EXPECT_EQ(ListedTags(&request_, "<@CUSTOMTAGS SCOPE=system>"),
              (Rows{headings, {"which", "global", "System"}, {"later", "more", "System"}}));
    // A request still holding the old packages keeps them whole.
    EXPECT_TRUE(before->DefinesTag(CText("which")));
    EXPECT_FALSE(before->DefinesTag(CText("later")));

    // Replaces the administrator's password with the application's key in the same user variable;
    // the key is what an application reload compares against.
    server_.AssignVariable(&request_, CText("configPasswd"), CText("user"), shop.key, nullptr);
    EXPECT_EQ(Expand("<@RELOADCUSTOMTAGS SCOPE=application>"), "");
    EXPECT_EQ(ListedTags(&request_, "<@CUSTOMTAGS SCOPE=application>"),
              (Rows{headings, {"renamed", "app", "Application"}}));
    EXPECT_EQ(Errors(), ErrorList());
}

TEST_F(CustomTags, ObjectsThatCannotBeHadOrCalled) {
    LoadGlobal(
        "<tagdef name=\"comtag\" objectid=\"com\"><method>Run</method></tagdef>"
        "<tagdef name=\"beantag\" objectid=\"bean\"><method>Run</method></tagdef>"
        "<tagdef name=\"nomethod\" objectid=\"once\"><method>Missing</method></tagdef>");
    // No COM or Java handler here: creation fails and the tag stays.
    EXPECT_EQ(Expand("<@COMTAG>"), "<@COMTAG>");
    // Only the last error is compared, since creating an object may record others before it. The
    // emptiness check must stop the test first, as back() on an empty vector is undefined.
    ErrorList errors = Errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), (std::pair<int32_t, std::string>{-622, "Shop.Cart"}));
    EXPECT_EQ(Expand("<@BEANTAG>"), "<@BEANTAG>");
    errors = Errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), (std::pair<int32_t, std::string>{-815, "bean"}));
    // A method the class does not have: the call is refused, the tag gives nothing.
    EXPECT_EQ(Expand("[<@NOMETHOD>]"), "[]");
    errors = Errors();
    ASSERT_FALSE(errors.empty());
    // The error text is the object's full name, including the temporary folder, so it is put
    // together in the same way as in Objects().
    EXPECT_EQ(
        errors.back(),
        (std::pair<int32_t, std::string>{
            -803, Str(CText(("shop.zcf?Class=Shop?DevPath=" + classes_.Path() + "/").c_str()))}));
}

TEST_F(CustomTags, EarlyPassesAndMissingServersLeaveTheTag) {
    LoadGlobal(kPriceTag);
    CText text("<@PRICE item=tea>");
    // An early pass leaves the tag untouched for the later full one, even though its definition is
    // loaded and its required attribute is given.
    request_.ExpandMetaTags(&text, {.early = true});
    EXPECT_EQ(Str(text), "<@PRICE item=tea>");
    // A request without a server has no tag packages to search, so the expansion must cope with
    // the null pointer and leave the text alone.
    TestRequest orphan(nullptr);
    CText other("<@PRICE item=tea>");
    orphan.ExpandMetaTags(&other, {});
    EXPECT_EQ(Str(other), "<@PRICE item=tea>");
}

}  // namespace
}  // namespace custom_tags_test
