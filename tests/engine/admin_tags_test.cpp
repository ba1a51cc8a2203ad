// The administration and diagnostics tags through the real expansion.

#include <gtest/gtest.h>

#include <string>

#include "engine/server_errors.h"
#include "support/page_harness.h"

namespace {

using corvane::test::CheckPage;
using corvane::test::ErrorList;
using corvane::test::PageCase;
using corvane::test::PageHarness;

const ErrorList kNotAdministrator = {{-27, "Insufficient security privileges"}};

// Makes the request an administrator's: the password in the configuration and the user variable of
// the same name have to agree. Passed as a setup step, it runs on the page that CheckPage expands.
void Administrator(PageHarness& page) {
    page.SetConfig("configPasswd", "Secret");
    page.SetVariable("user", "configPasswd", "Secret");
}

TEST(AdminTags, AdministratorOnlyTags) {
    // Differs from the configured password only in the case of its first letter, which must be
    // enough to refuse.
    const auto wrongPassword = [](PageHarness& page) {
        page.SetConfig("configPasswd", "Secret");
        page.SetVariable("user", "configPasswd", "secret");
    };
    for (const char* tag : {"<@PURGECACHE>", "<@CONFIGPATH>", "<@RELOADCONFIG>"}) {
        // A refused tag stays in the page as it was written, so the expected text is the tag
        // itself.
        CheckPage({.page = tag, .text = tag, .errors = kNotAdministrator});
        CheckPage({.page = tag, .setup = wrongPassword, .text = tag, .errors = kNotAdministrator});
    }
    CheckPage({.page = "a<@PURGECACHE TYPES=zaf>b", .setup = Administrator, .text = "ab"});
}

TEST(AdminTags, PurgeRemovesOnlyWhatItMayReach) {
    PageHarness page;
    // While custom scopes are off, a scope spelled as a key is rejected with error -25 and the
    // variable stays. The second harness below turns them on, and the same tag then removes it.
    page.SetCustomScopes(false);
    page.SetVariable("local", "x", "1");
    page.SetVariable("local", "y", "2");
    page.server.SetApplicationValue("USR@other", "z", "3");
    // Without a name or a scope nothing in the local scope is purged.
    EXPECT_EQ(page.Expand("<@PURGE>"), "");
    EXPECT_TRUE(page.Exists("local", "x"));
    EXPECT_EQ(page.Expand("<@PURGE x local>"), "");
    EXPECT_FALSE(page.Exists("local", "x"));
    EXPECT_TRUE(page.Exists("local", "y"));
    // Another user's key is no scope of this request.
    EXPECT_EQ(page.Expand("<@PURGE SCOPE=USR@other>"), "");
    EXPECT_EQ(page.Errors(), (ErrorList{{-25, "USR@other"}}));
    EXPECT_TRUE(page.Exists("USR@other", "z"));
    // Errors pile up on the request, so each comparison with a full list needs an empty start.
    page.Request().ClearErrors();
    EXPECT_EQ(page.Expand("<@PURGE SCOPE=system>"), "");
    EXPECT_EQ(page.Errors(), (ErrorList{{-608, ""}}));
    page.Request().ClearErrors();
    // An empty name with a scope purges whatever the scope still holds, here y, since x went
    // earlier.
    EXPECT_EQ(page.Expand("<@PURGE '' local>"), "");
    EXPECT_FALSE(page.Exists("local", "y"));

    PageHarness open;
    open.SetCustomScopes(true);
    open.server.SetApplicationValue("USR@other", "z", "3");
    open.Expand("<@PURGE SCOPE=USR@other>");
    EXPECT_TRUE(open.Errors().empty());
    EXPECT_FALSE(open.Exists("USR@other", "z"));
}

TEST(AdminTags, ErrorsAndMessages) {
    PageHarness page;
    // The number is read up to the first character that is no digit, so 12x gives 12; a tag
    // without attributes still adds an error, with number 0.
    EXPECT_EQ(page.Expand("<@THROWERROR 12x 'It broke' TYPE=warning><@THROWERROR>"), "");
    const CErrorArray& errors = page.Request().GetErrors();
    ASSERT_EQ(errors.GetCount(), 2u);
    EXPECT_EQ(errors.ElementAt(0)->errorClass, 6);
    EXPECT_EQ(errors.ElementAt(0)->number1, 12);
    EXPECT_EQ(errors.ElementAt(0)->number2, 0);
    EXPECT_EQ(corvane::test::Str(errors.ElementAt(0)->message1), "It broke");
    EXPECT_EQ(errors.ElementAt(1)->number1, 0);
    EXPECT_EQ(page.Expand("a<@CLEARERRORS>b"), "ab");
    EXPECT_TRUE(page.Errors().empty());

    // A message is traced once the logging level reaches its own, which is 1 unless the tag says
    // otherwise: loglevel3 is silent at 2 and appears at 3. An unknown level such as "other" still
    // appears at 1, and SUPPRESS silences the message even at 4.
    const struct {
        int32_t level;
        const char* page;
        std::vector<std::string> trace;
    } cases[] = {
        {1, "<@LOGMESSAGE hello>", {"[User Message] hello"}},
        {0, "<@LOGMESSAGE hello>", {}},
        {2, "<@LOGMESSAGE hi loglevel3>", {}},
        {3, "<@LOGMESSAGE hi loglevel3>", {"[User Message] hi"}},
        {4, "<@LOGMESSAGE hi SUPPRESS>", {}},
        {1, "<@LOGMESSAGE MESSAGE=hi LOGLEVEL=other>", {"[User Message] hi"}},
    };
    for (const auto& c : cases) {
        CheckPage({.page = c.page,
                   .setup = [&c](PageHarness& p) { p.SetLoggingLevel(c.level); },
                   .trace = c.trace});
    }
}

TEST(AdminTags, ReadOuts) {
    PageHarness page;
    page.Request().SetWebRoot(CText("/srv/www"));
    // The bars make the empty expansion of the second tag visible.
    EXPECT_EQ(page.Expand("<@WEBROOT>|<@DATASOURCESTATUS>|"), "/srv/www||");
    CText name;
    page.server.GetServerName(&name);
    EXPECT_EQ(page.Expand("<@SERVERNAME>"), corvane::test::Str(name));
    EXPECT_TRUE(page.Errors().empty());
}

}  // namespace
