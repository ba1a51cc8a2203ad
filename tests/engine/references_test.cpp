/*
 * Checks that a textual reference to a stored variable hands out that variable only when its key
 * belongs to the current request and its value is an array or a document. The fixture fills a
 * shared and a local store with matching entries under owned and foreign keys, so a refused lookup
 * points to the key or the kind of value, not to a missing variable. The tests then send reference
 * text through direct resolution, assignment, the lookup that takes no request, and the array and
 * name lookups. The remaining tests cover the text side: rewriting a reference as a scoped name,
 * and turning request keys into scope names.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/query_thread.h"
#include "engine/scopes.h"
#include "engine/server_context.h"
#include "engine/server_threads.h"
#include "engine/variable.h"
#include "engine/variable_store.h"
#include "support/test_server_context.h"
#include "support/text_string.h"

namespace {

using corvane::test::Str;
using corvane::test::TestRequest;
using corvane::test::TestServerContext;

// A request with user key "USR@u", local key "LOC@1" and application key "APP@1"; beside its
// values sit another user's, another application's and the system's, each a password and an
// array.
class ReferenceTest : public ::testing::Test {
protected:
    ReferenceTest() : request(&server) {
        request.SetUserKeyExpressions(CText("u"), CText(""));
        request.SetScopeKey(kScopeApplication, CText("APP@1"));
        server.SetConfig("configPasswd", "Secret");
        // Each key gets the same scalar and the same array, so two rows that differ only in the
        // key test the key check alone. "myscope" has no "@", which sets it apart from the other
        // keys here.
        for (const char* key : {"USR@u", "USR@other", "APP@1", "APP@2", "myscope"}) {
            Put(server.shared, key, "configPasswd", "Secret");
            server.shared.CreateArray(nullptr, "grid", key, 1, 1);
        }
        server.local.CreateArray(nullptr, "grid", "LOC@1", 1, 1);
        server.local.CreateArray(nullptr, "grid", "system", 1, 1);
        server.local.CreateArray(nullptr, "grid", "LOC@2", 1, 1);
        Put(server.local, "LOC@1", "note", "plain text");
        // The document flag is what separates this value from "note" above: both are set as text
        // under LOC@1, yet a reference reaches "doc" and not "note".
        Put(server.local, "LOC@1", "doc", "0", Variable::kDocument);
    }

    static void Put(VariableStore& store, const char* key, const char* name, const char* value,
                    uint32_t flags = 0) {
        store.SetScalar(nullptr, name, key, value, static_cast<uint32_t>(std::strlen(value)), flags,
                        nullptr);
    }
    // The resolved Variable belongs to the caller, so it is held in a unique_ptr and freed here;
    // only whether there was one is reported.
    bool Resolves(const std::string& text) {
        std::unique_ptr<Variable> found(ResolveObjectReference(&request, CText(text.c_str())));
        return found != nullptr;
    }

    // Must stay ahead of request, which is constructed from its address and destroyed before it.
    TestServerContext server;
    TestRequest request;
};

// A row resolves only if both tests pass. USR@u with configPasswd has the right key but is a
// scalar, and USR@other with grid is an array under a foreign key, so both give null. Keys compare
// without regard to case, as usr@U shows.
TEST_F(ReferenceTest, ReachOnlyWholeValuesUnderTheRequestsKeys) {
    const struct {
        const char* reference;
        bool customScopesOn;
        bool resolves;
    } cases[] = {
        {"<@__REF name=grid userref=USR@u>", false, true},
        {"<@__REF name=grid userref=usr@U>", false, true},
        {"<@__REF name=grid userref=LOC@1>", false, true},
        {"<@__REF name=grid userref=APP@1>", false, true},
        {"<@__REF name=grid userref=system>", false, true},
        {"<@__REF name=doc userref=LOC@1>", false, true},
        // Forged: somebody else's keys.
        {"<@__REF name=grid userref=USR@other>", false, false},
        {"<@__REF name=grid userref=APP@2>", false, false},
        {"<@__REF name=grid userref=LOC@2>", false, false},
        // Forged: scalars, however reachable their key.
        {"<@__REF name=configPasswd userref=system>", false, false},
        {"<@__REF name=configPasswd userref=USR@u>", false, false},
        {"<@__REF name=configPasswd userref=USR@other>", false, false},
        {"<@__REF name=configPasswd userref=APP@1>", false, false},
        {"<@__REF name=note userref=LOC@1>", false, false},
        // Custom scopes only while they are switched on, and never with a server's key form.
        {"<@__REF name=grid userref=myscope>", false, false},
        {"<@__REF name=grid userref=myscope>", true, true},
        {"<@__REF name=configPasswd userref=myscope>", true, false},
        {"<@__REF name=grid userref=USR@other>", true, false},
        {"<@__REF name=grid>", true, false},
        {"<@__REF userref=USR@u>", false, false},
        {"no reference", false, false},
    };
    for (const auto& c : cases) {
        // Set on every pass because all rows share one server; otherwise an "on" from one row
        // would carry over into the next.
        server.SetConfig("CustomScopeSwitch", c.customScopesOn ? "on" : "off");
        EXPECT_EQ(Resolves(c.reference), c.resolves)
            << c.reference << (c.customScopesOn ? " (custom scopes on)" : "");
    }
}

TEST_F(ReferenceTest, AssignmentFromAForgedReferenceCopiesNothing) {
    for (const char* forged :
         {"<@__REF name=configPasswd userref=system>",
          "<@__REF name=configPasswd userref=USR@other>", "<@__REF name=grid userref=USR@other>"}) {
        // The return code and the store are both checked, so a call that reports failure but still
        // creates the target would be caught.
        EXPECT_EQ(server.AssignVariableText(&request, "stolen", "local", CText(forged)), -2)
            << forged;
        EXPECT_FALSE(server.local.VariableExists("stolen", "LOC@1")) << forged;
    }
    // The same call with an owned array succeeds, which shows that the refusals above come from
    // the reference and not from the target.
    EXPECT_EQ(server.AssignVariableText(&request, "mine", "local",
                                        CText("<@__REF name=grid userref=USR@u>")),
              0);
    EXPECT_TRUE(server.local.VariableExists("mine", "LOC@1"));
}

TEST_F(ReferenceTest, TheRequestlessForm) {
    const struct {
        const char* reference;
        bool registered;
        bool resolves;
    } cases[] = {
        {"<@__REF name=grid userref=USR@u>", true, true},
        {"<@__REF name=grid userref=USR@other>", true, false},
        {"<@__REF name=configPasswd userref=system>", true, false},
        // A thread without a request: no key to check against, but still no scalar.
        {"<@__REF name=configPasswd userref=system>", false, false},
        {"<@__REF name=configPasswd userref=USR@other>", false, false},
        {"<@__REF name=grid userref=LOC@1>", false, true},
    };
    for (const auto& c : cases) {
        if (c.registered) {
            RegisterCurrentThread(&request);
        }
        // This call takes no request, so the one registered for the current thread decides which
        // keys are allowed.
        std::unique_ptr<Variable> found(server.ResolveValueReference(CText(c.reference)));
        if (c.registered) {
            // Unregistering before the next row matters: the rows marked false rely on the thread
            // having no request.
            UnregisterCurrentThread(&request);
        }
        EXPECT_EQ(found != nullptr, c.resolves)
            << c.reference << (c.registered ? "" : " (no request)");
    }
}

TEST_F(ReferenceTest, ArraysAndNamesThroughReferences) {
    Variable* out = nullptr;
    EXPECT_TRUE(IsArrayReference(&request, CText("<@__REF name=grid userref=USR@u>"), &out));
    // Ownership moves out of the raw pointer before the next call reuses it. The pointer is filled
    // even when the answer is false, so the document needs an owner too.
    std::unique_ptr<Variable> array(out);
    ASSERT_NE(array, nullptr);
    EXPECT_FALSE(IsArrayReference(&request, CText("<@__REF name=doc userref=LOC@1>"), &out));
    std::unique_ptr<Variable> document(out);
    EXPECT_NE(document, nullptr) << "a document is handed out, but it is no array";

    std::unique_ptr<Variable> byReference(
        FindRequestVariable(&request, CText("<@__REF name=grid userref=APP@1>"), CText()));
    ASSERT_NE(byReference, nullptr);
    EXPECT_EQ(Str(byReference->UserRef()), "APP@1");
    // A plain name with a scope does reach the scalar "note", which a reference to the same
    // variable is refused.
    std::unique_ptr<Variable> byName(FindRequestVariable(&request, CText("note"), CText("local")));
    ASSERT_NE(byName, nullptr);
    std::unique_ptr<Variable> none(
        FindRequestVariable(&request, CText("<@__REF name=grid userref=APP@2>"), CText()));
    // The fixture does store a grid under APP@2, so null here means the key was refused.
    EXPECT_EQ(none, nullptr);
}

// The rewrite needs no request or store, and it yields key, "$", name. Only the first reference
// changes: "a <@__REF name=g userref=k> b ..." becomes "a k$g b ..." with the second left as it
// was. Either kind of quote around a value is dropped.
TEST(ReferenceText, BecomesAScopedName) {
    const struct {
        const char* text;
        bool replaced;
        const char* result;
    } cases[] = {
        {"<@__REF name=grid userref=USR@u>", true, "USR@u$grid"},
        {"a <@__REF name=g userref=k> b <@__REF name=h userref=j>", true,
         "a k$g b <@__REF name=h userref=j>"},
        {"<@__REF name='q' userref=\"k\">", true, "k$q"},
        {"<@VAR name=grid>", false, "<@VAR name=grid>"},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        // A fresh copy for each row, since the function edits its argument in place.
        CText text(c.text);
        EXPECT_EQ(ReferenceToScopedName(&text), c.replaced) << c.text;
        EXPECT_EQ(Str(text), c.result) << c.text;
    }
}

// Only the request's own keys map to a scope name; USR@other comes back unchanged with the unknown
// id.
TEST_F(ReferenceTest, NormalizedScopes) {
    const struct {
        const char* text;
        int32_t id;
        const char* out;
    } cases[] = {
        {"LOC@1", kScopeLocal, "local"},
        {"usr@u", kScopeUser, "user"},
        {"APP@1", kScopeApplication, "application"},
        {"sys", kScopeSystem, "system"},
        {"Immed", kScopeImmediate, "immediate"},
        {"USR@other", kScopeUnknown, "USR@other"},
        {"myscope", kScopeUnknown, "myscope"},
        {"", kScopeUnknown, ""},
    };
    for (const auto& c : cases) {
        // Starts with old text so that the empty row proves the output is overwritten even when no
        // scope is recognized.
        CText out("stale");
        EXPECT_EQ(NormalizeScope(&request, CText(c.text), &out), c.id) << c.text;
        EXPECT_EQ(Str(out), c.out) << c.text;
    }
}

}  // namespace
