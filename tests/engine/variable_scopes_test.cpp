/*
 * Checks how a server context turns a variable name and a scope text into a store and a key, and
 * what it then lets a request read, assign or purge. The variables live in two stores, one local
 * and one shared, and the request supplies the keys under which they are filed. Most tests walk a
 * table of cases and compare both the returned status and the errors left on the request. Those
 * errors pile up until they are taken, so tests that reuse a request drain them between cases. The
 * last part resolves application file paths against a prefix that is itself a scoped variable.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/object_pointer_text.h"
#include "engine/query_thread.h"
#include "engine/scopes.h"
#include "engine/server_context.h"
#include "engine/variable.h"
#include "engine/variable_store.h"
#include "metaobj/meta_object.h"
#include "support/test_server_context.h"
#include "support/text_string.h"
#include "xmltree/document.h"
#include "xmltree/element.h"

namespace {

using corvane::test::Str;
using corvane::test::TestRequest;
using corvane::test::TestServerContext;

// A request with every scope key set: user "USR@u", local "LOC@1", method "M", instance "I",
// cookie "C", application "APP@1", domain "D".
class ScopeTest : public ::testing::Test {
protected:
    // Both requests belong to the same server, so they see the same stores and differ only in
    // their keys. The local key "LOC@1" is not set here; a new request already has it.
    ScopeTest() : request(&server), bare(&server) {
        request.SetUserKeyExpressions(CText("u"), CText(""));
        request.SetScopeKey(kScopeMethod, CText("M"));
        request.SetScopeKey(kScopeInstance, CText("I"));
        request.SetScopeKey(kScopeCookie, CText("C"));
        request.SetScopeKey(kScopeApplication, CText("APP@1"));
        request.SetScopeKey(kScopeDomain, CText("D"));
        // bare keeps only its local key: the other scopes have none.
    }

    // The length comes from strlen, so values given here cannot contain a NUL. The key comes
    // before the name, the reverse of the store's own calls.
    void Put(VariableStore& store, const char* key, const char* name, const char* value,
             uint32_t flags = 0) {
        store.SetScalar(nullptr, name, key, value, static_cast<uint32_t>(strlen(value)), flags,
                        nullptr);
    }
    // The scalar's text, or "(none)".
    std::string Stored(VariableStore& store, const char* key, const char* name) {
        // The store hands out a copy, which the unique_ptr below frees. "(none)" keeps a variable
        // that does not exist apart from one that is empty, a difference the assignment cases rely
        // on.
        Variable* found = nullptr;
        if (!store.GetVariable(name, key, &found)) {
            return "(none)";
        }
        std::unique_ptr<Variable> copy(found);
        if (copy->GetKind() != Variable::kKindScalar) {
            return "(array)";
        }
        const auto* scalar = static_cast<const Scalar*>(copy.get());
        return std::string(scalar->GetData() != nullptr ? scalar->GetData() : "",
                           scalar->GetLength());
    }
    // A null request is allowed and stands for a server task that has no user. The text is
    // returned even when the status is an error, so tests can check that nothing leaked out with
    // it.
    std::string Read(TQueryThread* on, const char* name, const char* scope, int32_t* status) {
        CText out;
        *status = server.LookupVariableText(on, name, scope, &out, 0);
        return Str(out);
    }
    // Empties the request as it reads, oldest error first. A second call gives an empty list, and
    // a call left out would charge one case's errors to the next.
    static std::vector<int32_t> TakeErrors(TestRequest& from) {
        std::vector<int32_t> numbers;
        TErrorRecord record;
        while (from.PopFirstError(&record)) {
            numbers.push_back(record.number1);
        }
        return numbers;
    }
    // A request counts as the administrator's when the configPasswd under its user key equals the
    // system's. The two lines are that pair, and "USR@u" is the user key of request, not of bare.
    void MakeAdministrator() {
        server.SetConfig("configPasswd", "Secret");
        Put(server.shared, "USR@u", "configPasswd", "Secret");
    }

    // Must stay declared before the two requests: members are built in this order, and both
    // requests take the server's address.
    TestServerContext server;
    TestRequest request;
    TestRequest bare;
};

TEST_F(ScopeTest, NamesWithoutScopeAreSearchedInTheFixedOrder) {
    struct Place {
        VariableStore* store;
        const char* key;
    };
    // The search order from first to last, each with the store that holds it. The method, local,
    // cookie and system keys live in the local store, the others in the shared one.
    const Place order[] = {
        {&server.local, "M"},      {&server.shared, "I"},     {&server.local, "LOC@1"},
        {&server.shared, "USR@u"}, {&server.local, "C"},      {&server.shared, "APP@1"},
        {&server.shared, "D"},     {&server.local, "system"},
    };
    const size_t count = sizeof order / sizeof order[0];
    // In round n the variable exists in place n and the later ones, never in an earlier one, and
    // its value is the key it is filed under. With first at 2, the method and instance places are
    // empty and "LOC@1" must win over the five after it.
    for (size_t first = 0; first < count; ++first) {
        for (size_t i = 0; i < count; ++i) {
            // Deletes from both stores, whichever one the place uses, so nothing from the previous
            // round can be found.
            server.shared.DeleteVariable("v", order[i].key);
            server.local.DeleteVariable("v", order[i].key);
        }
        for (size_t i = first; i < count; ++i) {
            Put(*order[i].store, order[i].key, "v", order[i].key);
        }
        int32_t status = 0;
        EXPECT_EQ(Read(&request, "v", "", &status), order[first].key);
        EXPECT_EQ(status, 0);
    }

    // Scopes without a key are skipped; the system scope is still found.
    int32_t status = 0;
    // Set under the system key alone, so the search has to pass the other scopes before it finds
    // the value.
    server.SetConfig("onlySystem", "sys");
    EXPECT_EQ(Read(&bare, "onlySystem", "", &status), "sys");
    EXPECT_EQ(Read(nullptr, "onlySystem", "", &status), "sys") << "without a request";
    EXPECT_EQ(Read(&request, "nowhere", "", &status), "");
    EXPECT_EQ(status, -2);
}

TEST_F(ScopeTest, ExplicitScopesSelectTheirStoreAndKey) {
    // The same name is stored under each key with a different value, so the text that comes back
    // tells which store and key were used.
    Put(server.local, "LOC@1", "x", "local");
    Put(server.local, "system", "x", "system");
    Put(server.local, "sys", "x", "keyed sys");
    Put(server.shared, "USR@u", "x", "user");
    Put(server.shared, "APP@1", "x", "application");
    Put(server.shared, "mine", "x", "custom");
    Put(server.local, "C", "x", "cookie");
    Put(server.shared, "I", "x", "instance");
    Put(server.local, "M", "x", "method");
    Put(server.shared, "D", "x", "domain");

    // The forms "scope$name" and a separate scope text are both covered, and letter case does not
    // matter. "sys" differs between them: as the prefix in "sys$x" it means the system scope, but
    // as a scope text it is a custom key of its own. A scope that needs a key the request does not
    // have gives -9 and reports an error on that request; without a request, there is only the
    // status.
    const struct {
        TQueryThread* on;
        const char* name;
        const char* scope;
        int32_t status;
        const char* value;
        int32_t error;  // reported on the request, 0 for none
    } cases[] = {
        {&request, "x", "local", 0, "local", 0},
        {&request, "local$x", "", 0, "local", 0},
        {&request, "LOCAL$x", "", 0, "local", 0},
        {&request, "x", "user", 0, "user", 0},
        {&request, "usr$x", "", 0, "user", 0},
        {&request, "app$x", "", 0, "application", 0},
        {&request, "x", "application", 0, "application", 0},
        {&request, "x", "cookie", 0, "cookie", 0},
        {&request, "x", "instance", 0, "instance", 0},
        {&request, "x", "method", 0, "method", 0},
        {&request, "x", "domain", 0, "domain", 0},
        {&request, "sys$x", "", 0, "system", 0},
        {&request, "x", "system", 0, "system", 0},
        // An explicit scope text is used as given: "sys" is its own key.
        {&request, "x", "sys", 0, "keyed sys", 0},
        {&request, "x", "mine", 0, "custom", 0},
        // A custom scope text that is one of the request's keys files under that key.
        {&request, "x", "C", 0, "cookie", 0},
        {&request, "x", "loc@1", 0, "local", 0},
        {&bare, "x", "domain", -9, "", -602},
        {&bare, "x", "application", -9, "", -624},
        {&bare, "x", "instance", -9, "", -620},
        {&bare, "x", "method", -9, "", -620},
        {nullptr, "x", "system", 0, "system", 0},
        {nullptr, "x", "local", -9, "", 0},
        {nullptr, "x", "mine", 0, "custom", 0},
        {&request, "", "local", -10, "", -10},
    };
    for (const auto& c : cases) {
        int32_t status = 1;
        EXPECT_EQ(Read(c.on, c.name, c.scope, &status), c.value) << c.name << " in " << c.scope;
        EXPECT_EQ(status, c.status) << c.name << " in " << c.scope;
        // Both requests are drained, not just the one used. An error filed on the wrong request
        // therefore fails the case instead of showing up in a later one.
        for (TestRequest* r : {&request, &bare}) {
            const std::vector<int32_t> errors = TakeErrors(*r);
            if (r == c.on && c.error != 0) {
                EXPECT_EQ(errors, std::vector<int32_t>{c.error}) << c.name << " in " << c.scope;
            } else {
                EXPECT_TRUE(errors.empty()) << c.name << " in " << c.scope;
            }
        }
    }
}

TEST_F(ScopeTest, AssignmentRules) {
    const struct {
        const char* what;
        bool administrator;
        const char* defaultScope;  // the system "DefaultScope", or null
        const char* name;
        const char* scope;
        int32_t status;
        int32_t error;
        // A pointer to member, because each case builds its own context: the table can say which
        // store to look in, but the object does not exist yet.
        VariableHeapStore TestServerContext::*store;
        const char* key;
        const char* stored;  // the text under key and plain name afterwards
    } cases[] = {
        {"system value by a user", false, nullptr, "sys$dateFormat", "", -606, -606,
         &TestServerContext::local, "system", "%d"},
        {"system value by the administrator", true, nullptr, "sys$dateFormat", "", 0, 0,
         &TestServerContext::local, "system", "new"},
        {"new system value", true, nullptr, "sys$brandNew", "", -601, -601,
         &TestServerContext::local, "system", "(none)"},
        {"configuration name in the cookie scope", false, nullptr, "dateFormat", "cookie", -609,
         -609, &TestServerContext::local, "C", "(none)"},
        {"read-only variable", false, nullptr, "ro", "local", -621, -621, &TestServerContext::local,
         "LOC@1", "fixed"},
        {"unknown name goes to the user scope", false, nullptr, "fresh", "", 0, 0,
         &TestServerContext::shared, "USR@u", "new"},
        {"unknown name goes to DefaultScope", false, "local", "fresh", "", 0, 0,
         &TestServerContext::local, "LOC@1", "new"},
        {"a system name without scope is not the system value", false, nullptr, "dateFormat", "", 0,
         0, &TestServerContext::shared, "USR@u", "new"},
        {"existing name keeps its scope", false, nullptr, "ro2", "", 0, 0,
         &TestServerContext::shared, "APP@1", "new"},
        {"custom scope", false, nullptr, "x", "mine", 0, 0, &TestServerContext::shared, "mine",
         "new"},
        {"quoted name", false, nullptr, "'q'", "local", 0, 0, &TestServerContext::local, "LOC@1",
         "new"},
        {"empty name", false, nullptr, "", "local", -10, -10, &TestServerContext::local, "LOC@1",
         "(none)"},
    };
    for (const auto& c : cases) {
        // A new context for each case, so neither the administrator's password nor a stored value
        // carries over to the next one.
        TestServerContext context;
        TestRequest on(&context);
        on.SetUserKeyExpressions(CText("u"), CText(""));
        on.SetScopeKey(kScopeCookie, CText("C"));
        on.SetScopeKey(kScopeApplication, CText("APP@1"));
        context.SetConfig("dateFormat", "%d");
        // Both halves of the password pair are written, as in MakeAdministrator, but on this
        // case's own context.
        if (c.administrator) {
            context.SetConfig("configPasswd", "Secret");
            Put(context.shared, "USR@u", "configPasswd", "Secret");
        }
        if (c.defaultScope != nullptr) {
            context.SetConfig("DefaultScope", c.defaultScope);
        }
        // One read-only local variable and one ordinary application variable. The second shows
        // that a name without a scope is assigned where it already exists, before the default
        // scope is considered.
        Put(context.local, "LOC@1", "ro", "fixed", Variable::kReadOnly);
        Put(context.shared, "APP@1", "ro2", "old");

        EXPECT_EQ(context.AssignVariableText(&on, c.name, c.scope, CText("new")), c.status)
            << c.what;
        const std::vector<int32_t> errors = TakeErrors(on);
        // An error of 0 in the table means that the list must be empty, so a successful assignment
        // may not leave a report behind.
        EXPECT_EQ(errors, c.error != 0 ? std::vector<int32_t>{c.error} : std::vector<int32_t>{})
            << c.what;
        CText plain(c.name);
        plain.Unquote();
        // Drops the scope prefix: "sys$dateFormat" has its "$" at 3 and becomes "dateFormat".
        // Without a "$", find gives npos, adding 1 wraps to 0, and the whole name is kept. The
        // quotes were removed before, because the store files 'q' under q.
        const std::string name = Str(plain).substr(Str(plain).find('$') + 1);
        EXPECT_EQ(Stored(context.*c.store, c.key, name.c_str()), c.stored) << c.what;
        if (std::string(c.what) == "a system name without scope is not the system value") {
            // The assignment landed in the user scope, and the system value of the same name must
            // be untouched.
            EXPECT_EQ(Stored(context.local, "system", "dateFormat"), "%d");
        }
    }
}

TEST_F(ScopeTest, SystemValuesPassTheServersChecks) {
    // System values can be assigned only by the administrator, so without this the first
    // assignment would be refused before it reached the checks.
    MakeAdministrator();
    server.SetConfig("cache", "false");
    // Forgets whatever the preparation above had checked, so the count of 1 belongs to the
    // assignment under test.
    server.checkedValues.clear();
    EXPECT_EQ(server.AssignVariableText(&request, "system$cache", "", CText("true")), 0);
    EXPECT_EQ(server.checkedValues.size(), 1u);
    // Stops the test if the list is not of size 1, since the next line reads its first element.
    ASSERT_EQ(server.appliedValues.size(), 1u);
    EXPECT_EQ(server.appliedValues[0].second, "true");

    // From here on the server turns the value down. The refusal must come before the store is
    // written, which the surviving "true" shows.
    server.refuseConfiguration = true;
    EXPECT_EQ(server.AssignVariableText(&request, "cache", "system", CText("odd")), -8);
    EXPECT_EQ(TakeErrors(request), std::vector<int32_t>{-8});
    EXPECT_EQ(Stored(server.local, "system", "cache"), "true") << "a refused value is not stored";

    // An explicit "domain" without a domain key reports it, then takes the default scope.
    EXPECT_EQ(server.AssignVariableText(&bare, "d", "domain", CText("v")), 0);
    EXPECT_EQ(TakeErrors(bare), std::vector<int32_t>{-602});
    CText key;
    // The request bare was given no user, so the test asks it for its key instead of assuming one.
    bare.GetScopeKey(kScopeUser, &key);
    EXPECT_EQ(Stored(server.shared, Str(key).c_str(), "d"), "v");
}

// The variable's value is in minutes and the store's timeout in seconds: 5 gives 300 and 12 gives
// 720. The timeout applies to the key the variable is filed under, including a custom one, and the
// name is recognised in any case.
TEST_F(ScopeTest, TheVariableTimeoutSetsItsKeysTimeout) {
    EXPECT_EQ(server.AssignVariableText(&request, "variableTimeout", "user", CText("5")), 0);
    EXPECT_EQ(server.shared.GetUserTimeout("USR@u"), 300u);
    EXPECT_EQ(server.AssignVariableText(&request, "VARIABLETIMEOUT", "mine", CText("12")), 0);
    EXPECT_EQ(server.shared.GetUserTimeout("mine"), 720u);
}

TEST_F(ScopeTest, AdministratorsMatchThePasswordExactly) {
    // The comparison is exact in case and trailing blanks. An empty system password makes nobody
    // an administrator, not even a user whose own value is empty too, so a server without a
    // password has no administrator.
    const struct {
        const char* system;  // null: no system value
        const char* user;    // null: no user value
        bool administrator;
    } cases[] = {
        {"Secret", "Secret", true},   {"Secret", "secret", false},
        {"Secret", "Secret ", false}, {"Secret", nullptr, false},
        {nullptr, "Secret", false},   {"", "", false},
        {nullptr, nullptr, false},    {"", "x", false},
    };
    for (const auto& c : cases) {
        TestServerContext context;
        TestRequest on(&context);
        on.SetUserKeyExpressions(CText("u"), CText(""));
        if (c.system != nullptr) {
            context.SetConfig("configPasswd", c.system);
        }
        if (c.user != nullptr) {
            Put(context.shared, "USR@u", "configPasswd", c.user);
        }
        EXPECT_EQ(context.IsAdministrator(&on), c.administrator)
            << (c.system ? c.system : "(none)") << " / " << (c.user ? c.user : "(none)");
        // Asked again in each case, including the one where the passwords match: without a request
        // there is no user value to compare.
        EXPECT_FALSE(context.IsAdministrator(nullptr)) << "a server task has no user";
    }
}

TEST_F(ScopeTest, TheConfigurationPasswordIsReadOnlyByTheServer) {
    // Only the system side is set at first, so the request is not yet the administrator's.
    server.SetConfig("configPasswd", "Secret");
    const struct {
        const char* name;
        const char* scope;
    } systemReads[] = {{"configPasswd", "system"}, {"sys$configPasswd", ""}, {"CONFIGPASSWD", ""}};
    for (const auto& c : systemReads) {
        int32_t status = 0;
        EXPECT_EQ(Read(&request, c.name, c.scope, &status), "") << c.name;
        EXPECT_EQ(status, -607) << c.name;
        EXPECT_EQ(TakeErrors(request), std::vector<int32_t>{-607}) << c.name;
    }

    // The application's password, whether named or found by the search, is the
    // administrator's only.
    Put(server.shared, "APP@1", "configPasswd", "AppSecret");
    // Unlike the system password, a refused read here returns status 0 with an empty text; the
    // error -27 on the request is what tells the caller. With the empty scope the search meets the
    // application's value before the system's, so that rule applies instead of -607.
    for (const char* scope : {"application", "app", ""}) {
        int32_t status = 1;
        EXPECT_EQ(Read(&request, "configPasswd", scope, &status), "") << scope;
        EXPECT_EQ(status, 0) << scope;
        EXPECT_EQ(TakeErrors(request), std::vector<int32_t>{-27}) << scope;
    }

    // Makes the request the administrator's from here on. The next read has to name the
    // application scope, because a plain search would now find this user value first.
    Put(server.shared, "USR@u", "configPasswd", "Secret");
    int32_t status = 1;
    EXPECT_EQ(Read(&request, "app$configPasswd", "", &status), "AppSecret");
    EXPECT_EQ(status, 0);
    // A server task may read the system password, although it does not count as an administrator.
    EXPECT_EQ(Read(nullptr, "configPasswd", "system", &status), "Secret");
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(TakeErrors(request).empty());
}

TEST_F(ScopeTest, BytesGoIntoABufferOfKnownSize) {
    Put(server.local, "LOC@1", "word", "hello", 0x40);
    server.local.CreateArray(nullptr, "table", "LOC@1", 2, 2);
    // The capacity must cover the text and a terminating NUL: "hello" fits in 6 bytes but not in
    // 5. When it does not fit, the status is -2 and the needed length is still reported, so a
    // caller can come back with a larger buffer. An array or a missing name gives the same status
    // with length 0.
    const struct {
        const char* name;
        uint32_t capacity;
        int32_t status;
        uint32_t length;
        const char* bytes;
    } cases[] = {
        {"word", 64, 0, 5, "hello"}, {"word", 6, 0, 5, "hello"},    {"word", 5, -2, 5, "#####"},
        {"word", 0, -2, 5, "#####"}, {"table", 64, -2, 0, "#####"}, {"none", 64, -2, 0, "#####"},
    };
    for (const auto& c : cases) {
        char buffer[8];
        std::memset(buffer, '#', sizeof buffer);
        // Ends the filler after five characters, so a buffer that was not written to reads as
        // "#####".
        buffer[5] = '\0';
        // A length that no case expects, so the call has to set it even when it fails.
        uint32_t length = 99;
        uint32_t flags = 0;
        // The table's 64 is larger than the real buffer, so the call is told 8 at most and cannot
        // write past it.
        const uint32_t capacity = c.capacity < sizeof buffer ? c.capacity : sizeof buffer;
        EXPECT_EQ(server.GetVariableBytes(&request, CText(c.name), CText("local"), buffer, capacity,
                                          &length, &flags),
                  c.status)
            << c.name << " " << c.capacity;
        EXPECT_EQ(length, c.length) << c.name << " " << c.capacity;
        EXPECT_STREQ(buffer, c.bytes) << c.name << " " << c.capacity;
    }
    // The form that fills a text needs no capacity. The flags stored with the variable come back
    // with it, and callers that do not want them may pass null.
    CText text;
    uint32_t flags = 0;
    EXPECT_EQ(server.GetVariableBytes(&request, CText("local$word"), CText(""), &text, &flags), 0);
    EXPECT_EQ(Str(text), "hello");
    EXPECT_EQ(flags, 0x40u);
    EXPECT_EQ(server.GetVariableBytes(&request, CText(""), CText(""), &text, nullptr), -10);
    EXPECT_EQ(TakeErrors(request), std::vector<int32_t>{-10});
}

TEST_F(ScopeTest, PurgingVariablesAndKeys) {
    // Each case starts with two local variables and one system value. An empty name purges the
    // whole key, leaving 0, while a named variable leaves 1. The system scope refuses both forms
    // with -608, and a scope for which the request has no key purges nothing instead of falling
    // back to another.
    const struct {
        const char* name;
        const char* scope;
        int32_t error;
        uint32_t localLeft;  // variables left under LOC@1
        bool systemKept;
    } cases[] = {
        {"a", "local", 0, 1, true},       {"local$b", "", 0, 1, true},
        {"", "local", 0, 0, true},        {"a", "", 0, 1, true},
        {"s", "system", -608, 2, true},   {"", "system", -608, 2, true},
        {"missing", "local", 0, 2, true}, {"a", "domain", 0, 2, true},  // no domain key: nothing
    };
    for (const auto& c : cases) {
        TestServerContext context;
        // No keys are set on this request; its local key is there from the start, and the domain
        // case depends on the others being absent.
        TestRequest on(&context);
        Put(context.local, "LOC@1", "a", "1");
        Put(context.local, "LOC@1", "b", "2");
        context.SetConfig("s", "3");
        context.PurgeVariables(&on, CText(c.name), CText(c.scope));
        EXPECT_EQ(context.local.CountUserVariables("LOC@1"), c.localLeft)
            << c.name << " in " << c.scope;
        EXPECT_EQ(context.local.VariableExists("s", "system"), c.systemKept);
        const std::vector<int32_t> errors = TakeErrors(on);
        if (c.error != 0) {
            EXPECT_EQ(errors, std::vector<int32_t>{c.error}) << c.name << " in " << c.scope;
        }
    }
}

TEST_F(ScopeTest, CustomScopesFollowTheirSwitch) {
    // Only "on", in any letter case, allows custom scopes. A missing setting counts as off, and so
    // does an empty one.
    const struct {
        const char* setting;  // null: not set
        int32_t status;
    } cases[] = {{"on", 0}, {"ON", 0}, {"off", -25}, {"", -25}, {nullptr, -25}};
    for (const auto& c : cases) {
        TestServerContext context;
        TestRequest on(&context);
        if (c.setting != nullptr) {
            context.SetConfig("CustomScopeSwitch", c.setting);
        }
        CText scope("MyScope");
        EXPECT_EQ(context.CheckCustomScopes(&on, &scope, CText("x")), c.status)
            << (c.setting ? c.setting : "(none)");
        // The scope is passed by address and comes back in lower case, whether or not it was
        // allowed.
        EXPECT_EQ(Str(scope), "myscope");
        EXPECT_EQ(TakeErrors(on).size(), c.status != 0 ? 1u : 0u);
    }
}

// A custom scope is the page's own name: spelled like another application's key it must not
// reach that application's variables. The request's own application key stays its
// application, in any case.
TEST_F(ScopeTest, CustomScopesStayApartFromOtherApplications) {
    // The switch is on, so a refusal cannot be the reason why the other application's price stays
    // as it is.
    server.SetConfig("CustomScopeSwitch", "on");
    Put(server.shared, "APP@2", "price", "10");
    Put(server.shared, "APP@1", "price", "20");
    // A null key marks the scopes that must be treated as custom, where the test checks only that
    // the value did not reach APP@2. The others are the request's own application key in two
    // spellings and must land under APP@1.
    const struct {
        const char* scope;
        const char* key;  // where the value must land
    } cases[] = {{"APP@2", nullptr}, {"app@2", nullptr}, {"APP@1", "APP@1"}, {"app@1", "APP@1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scope);
        EXPECT_EQ(server.AssignVariableText(&request, "price", c.scope, CText("0")), 0);
        EXPECT_EQ(Stored(server.shared, "APP@2", "price"), "10") << "the other application";
        int32_t status = -1;
        EXPECT_EQ(Read(&request, "price", c.scope, &status), "0") << "read back the same way";
        EXPECT_EQ(status, 0);
        if (c.key != nullptr) {
            EXPECT_EQ(Stored(server.shared, c.key, "price"), "0");
            // Puts the old price back; otherwise the 0 from this round would satisfy the next one
            // even if its assignment went elsewhere.
            Put(server.shared, c.key, "price", "20");
        }
    }
    // Still 0 after the application's own price was written and restored, so the custom variable
    // shares its place with neither application.
    int32_t status = -1;
    EXPECT_EQ(Read(&request, "price", "APP@2", &status), "0") << "its own variable";
    EXPECT_TRUE(TakeErrors(request).empty());
}

TEST_F(ScopeTest, ReferencesReadAndAssignWholeValues) {
    server.local.CreateArray(nullptr, "grid", "LOC@1", 1, 2);
    Variable* stored = nullptr;
    ASSERT_TRUE(server.local.GetVariable("grid", "LOC@1", &stored));
    std::unique_ptr<Variable> grid(stored);
    // The first argument is the test's copy, which tells the store which array is meant. The cell
    // goes into the stored array, as the read through the reference further down shows.
    server.local.SetArrayElement(grid.get(), 1, 2, "cell", 4);

    int32_t status = 0;
    // An array has no text of its own, so reading it gives a reference made of its name and the
    // key it is filed under.
    const std::string reference = Read(&request, "grid", "local", &status);
    EXPECT_EQ(reference, "<@__REF name=grid userref=LOC@1>");
    // Assigning that reference as plain text copies the whole array, here from the local store
    // into the shared one under another name.
    EXPECT_EQ(server.AssignVariableText(&request, "copy", "user", CText(reference.c_str())), 0);
    CText cell;
    EXPECT_EQ(server.shared.GetArrayElementText("copy", "USR@u", 1, 2, &cell),
              VariableStore::kAssigned);
    EXPECT_EQ(Str(cell), "cell");

    // A reference to a variable that does not exist gives -2, the same status as reading an
    // unknown name.
    EXPECT_EQ(server.AssignVariableText(&request, "copy", "user",
                                        CText("<@__REF name=gone userref=LOC@1>")),
              -2);
}

TEST_F(ScopeTest, DocumentSelectionsBecomeNewDocuments) {
    const char xml[] = "<list><item n='1'/><item n='2'/><item n='3'/><other/></list>";
    std::unique_ptr<dom::Document> source(
        dom::DOMImplementation::createDocument(xml, sizeof xml - 1));
    ASSERT_NE(source, nullptr);
    // The variable holds the document's address written as text, with a flag saying so. The text
    // alone proves nothing, which is why the live-object list is consulted before the address is
    // used.
    CText pointer;
    FormatObjectPointerText(source.get(), &pointer);
    Put(server.local, "LOC@1", "doc", Str(pointer).c_str(), Variable::kDocument);

    int32_t status = 0;
    EXPECT_EQ(Read(&request, "doc", "local", &status), "<@__REF name=doc userref=LOC@1>")
        << "a document reads as its reference, never as its address";
    EXPECT_EQ(server.AssignVariableText(&request, "part", "local",
                                        CText("<@__REF name=doc userref=LOC@1>")),
              -8)
        << "an address that is not a live document is refused";
    // Only now is the address accepted. The preceding assignment used the same reference and
    // differed in nothing but this registration.
    RegisterLiveObject(source.get());

    // A selection of several elements is wrapped in a new element called "root", here with the 3
    // items. A single match becomes the root itself, so "other" has no children. Without a
    // selection the whole document is copied, and "list" keeps its 4 children. A selection that
    // matches nothing fails with -903.
    const struct {
        const char* reference;
        int32_t status;
        const char* rootName;
        uint32_t children;
    } cases[] = {
        {"<@__REF name=doc userref=LOC@1 ELEMENT='root().child(all,item)'>", 0, "root", 3},
        {"<@__REF name=doc userref=LOC@1 ELEMENT='root().child(1,other)'>", 0, "other", 0},
        {"<@__REF name=doc userref=LOC@1>", 0, "list", 4},
        {"<@__REF name=doc userref=LOC@1 ELEMENT='root().child(1,none)'>", -903, "", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(server.AssignVariableText(&request, "part", "local", CText(c.reference)),
                  c.status)
            << c.reference;
        if (c.status != 0) {
            EXPECT_EQ(TakeErrors(request), std::vector<int32_t>{c.status});
            continue;
        }
        Variable* found = nullptr;
        ASSERT_TRUE(server.local.GetVariable("part", "LOC@1", &found));
        std::unique_ptr<Variable> part(found);
        EXPECT_NE(part->GetFlags() & Variable::kDocument, 0u);
        const auto* scalar = static_cast<const Scalar*>(part.get());
        // Turns the text back into an address, which works only for a registered object, so a
        // result other than null also shows that the assignment registered the new document.
        auto* copy = static_cast<dom::Document*>(
            ParseObjectPointerText(scalar->GetData(), scalar->GetLength()));
        ASSERT_NE(copy, nullptr) << "the new document is live";
        // The assignment must build a document of its own; with the same address, the delete below
        // would destroy the source.
        EXPECT_NE(copy, source.get());
        dom::Element* root = copy->getDocumentElement();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->getTagName(), c.rootName);
        EXPECT_EQ(root->getChildNodes().length(), c.children);
        // The test frees the copy itself. It is unregistered first, so its address no longer
        // counts as live when the memory goes, and then the variable holding that address is
        // removed before the next case assigns "part" again.
        UnregisterLiveObject(copy);
        delete copy;
        server.local.DeleteVariable("part", "LOC@1");
    }
    // Needed before the unique_ptr destroys the source at the end of the test; otherwise a dead
    // address would stay on the list.
    UnregisterLiveObject(source.get());
}

TEST_F(ScopeTest, ObjectReferencesNeedALiveObject) {
    MetaObj::CMetaObject object;
    CText pointer;
    FormatObjectPointerText(&object, &pointer);
    // The flag marks the text as an object's address, the way kDocument does for documents.
    Put(server.local, "LOC@1", "obj", Str(pointer).c_str(), Variable::kObjectReference);
    const CText reference("<@__REF name=obj userref=LOC@1>");
    EXPECT_EQ(server.AssignVariableText(&request, "copy", "local", reference), -8)
        << "not registered";
    // Registration removes the first reason for refusal and leaves the second: the object has no
    // handler, so the status is still -8.
    RegisterLiveObject(&object);
    EXPECT_EQ(server.AssignVariableText(&request, "copy", "local", reference), -8)
        << "an object without a handler cannot be shared";
    // The object lives on the stack and ends with this test, so its address has to leave the list
    // first.
    UnregisterLiveObject(&object);
    EXPECT_FALSE(server.local.VariableExists("copy", "LOC@1"));
}

// Application files are kept below the prefix, compared in canonical form.
class AppFilePathTest : public ScopeTest {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // picked.
        char pattern[] = "/tmp/corvane-paths-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        base_ = pattern;
        std::filesystem::create_directories(base_ + "/root/a");
        // Begins with the same characters as "root" but is a separate folder, for the case where
        // comparing text alone would take it as being inside.
        std::filesystem::create_directories(base_ + "/root2");
        std::filesystem::create_directories(base_ + "/outside");
        // A link inside the prefix that leads out of it; only resolving the link shows that
        // "root/link/x" is really outside.
        std::filesystem::create_directory_symlink(base_ + "/outside", base_ + "/root/link");
    }
    void TearDown() override { std::filesystem::remove_all(base_); }
    std::string Resolve(TQueryThread* on, const std::string& path) {
        // The old text must be replaced in all cases, also when the path is refused and the result
        // is empty.
        CText out("stale");
        server.ResolveAppFilePath(on, CText(path.c_str()), &out);
        return Str(out);
    }
    std::string base_;
};

TEST_F(AppFilePathTest, PathsStayBelowThePrefix) {
    const std::string root = base_ + "/root";
    // A relative path that climbs out of the prefix, by ".." or through the link, gives an empty
    // result. An absolute path is kept if it already lies inside; otherwise the prefix is put in
    // front, so "/etc/passwd" becomes root + "/etc/passwd". The same happens to root +
    // "/../outside/x", once its ".." has been worked out. Backslashes count as separators, and a
    // slash at the end of the prefix is not doubled.
    const struct {
        std::string prefix;
        std::string path;
        std::string resolved;
    } cases[] = {
        {root, "a/b.txt", root + "/a/b.txt"},
        {root + "/", "a/b.txt", root + "/a/b.txt"},
        {root, "a\\b.txt", root + "/a/b.txt"},
        {root, root + "/a/b.txt", root + "/a/b.txt"},
        {root, "./a/../a/b.txt", root + "/a/b.txt"},
        {root, "../outside/x", ""},
        {root, "a/../../outside/x", ""},
        {root, "link/x", ""},
        {root, root + "/../outside/x", root + base_ + "/outside/x"},
        // Containing the prefix's text is not being inside it.
        {root, base_ + "/root2/x", root + base_ + "/root2/x"},
        {root, "/etc/passwd", root + "/etc/passwd"},
        {"", "a/b.txt", "a/b.txt"},
    };
    for (const auto& c : cases) {
        TestServerContext context;
        // An empty prefix in the table means that the setting is left out altogether, and the path
        // then comes back unchanged.
        if (!c.prefix.empty()) {
            context.SetConfig("absolutePathPrefix", c.prefix.c_str());
        }
        CText out("stale");
        context.ResolveAppFilePath(nullptr, CText(c.path.c_str()), &out);
        EXPECT_EQ(Str(out), c.resolved) << c.prefix << " + " << c.path;
    }
}

TEST_F(AppFilePathTest, ThePrefixFollowsPrivileges) {
    // Three prefixes at once: the system's, the application's and the user's, each a different
    // folder, so the result shows which one was used.
    server.SetConfig("absolutePathPrefix", (base_ + "/root").c_str());
    Put(server.shared, "APP@1", "absolutePathPrefix", (base_ + "/root/a").c_str());
    Put(server.shared, "USR@u", "absolutePathPrefix", (base_ + "/outside").c_str());
    // The user's own prefix exists too and must be ignored here; otherwise any user could point
    // file access at another folder by assigning a variable.
    EXPECT_EQ(Resolve(&request, "f"), base_ + "/root/a/f") << "the application's own prefix";
    EXPECT_EQ(Resolve(&bare, "f"), base_ + "/root/f") << "no application: the system prefix";
    // Has to come after the two checks above, since it changes the rights of request for the rest
    // of the test. The search then reaches the user scope before the application's, which is why
    // the result lies in "outside".
    MakeAdministrator();
    EXPECT_EQ(Resolve(&request, "f"), base_ + "/outside/f")
        << "an administrator's prefix is searched through the scopes";
}

}  // namespace
