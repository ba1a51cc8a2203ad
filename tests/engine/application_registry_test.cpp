/*
 * Checks the registry against real files: a test writes an applications file into a temporary
 * folder, loads it, and looks the records up by name or by key. The fixture keeps one registry,
 * one store and one path, so a second Load within a test acts as a reload. The two tests outside
 * the fixture go through a server context, one following assigned variables back into the file,
 * the other following a tag to the package that defines it. Packages are replaced by a stub whose
 * path is itself the list of tags.
 */
#include "engine/application_registry.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "engine/query_thread.h"
#include "engine/scopes.h"
#include "engine/server_context.h"
#include "engine/variable_store.h"
#include "foundation/config_file.h"
#include "support/corvane_home.h"
#include "support/test_server_context.h"
#include "support/text_string.h"

namespace {

using corvane::test::MakeTempDir;
using corvane::test::ReadFile;
using corvane::test::Str;
using corvane::test::TestRequest;
using corvane::test::TestServerContext;
using corvane::test::WriteFile;

// The blog gives no password, so it takes the default handed to Load, and it has neither a timeout
// nor a tags path. Its path already has the backslash form that the shop's is converted to.
constexpr const char* kTwoApplications =
    "[Applications]\nshop=\nblog=\ncopy=\n\n"
    "[shop]\nPath=/srv/shop\nCONFIGPASSWD=Secret\nDomain=example.org\nVARIABLETIMEOUT=10\n"
    "color=blue\nCUSTOMTAGSPATH=shop.tags\n\n"
    "[blog]\nPath=\\srv\\blog\\\n\n"
    // Same path, password and domain as shop: the same key, so it is skipped.
    "[copy]\nPath=/srv/shop/\nCONFIGPASSWD=Secret\nDomain=example.org\n";

// Packages that define the tags named in their path ("a,b").
class NamedTags : public ICustomTagPackages {
public:
    explicit NamedTags(const std::string& names) : names_(names) {}
    bool DefinesTag(const CText& tagName) const override {
        // Commas around both the list and the name allow only whole names to match: in
        // ",cart,price," the search for ",price," succeeds and the one for ",car," fails.
        return ("," + names_ + ",").find("," + Str(tagName) + ",") != std::string::npos;
    }

private:
    std::string names_;
};

class RegistryTest : public ::testing::Test {
protected:
    // The loader is installed here so that it is in place before a test's first Load. It turns a
    // CUSTOMTAGSPATH value straight into tag names without opening a file.
    RegistryTest() : folder(MakeTempDir("apps")), path(folder + "/applications.ini") {
        registry.SetCustomTagPackagesLoader(
            [](const CText& from) { return std::make_shared<NamedTags>(Str(from)); });
    }
    bool Load(const std::string& text, const char* defaultPassword = "") {
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
        // returns void. The write replaces the file of an earlier Load.
        EXPECT_TRUE(WriteFile(path, text));
        return registry.LoadApplications(CText(path.c_str()), &store, CText(defaultPassword));
    }
    std::string KeyOf(const char* name) {
        ApplicationRecord record;
        // The marker lets tests compare a missing application like an ordinary key.
        return registry.FindApplicationByName(CText(name), &record) ? Str(record.key) : "(none)";
    }
    std::string Stored(const std::string& key, const char* name) {
        Variable* found = nullptr;
        if (!store.GetVariable(name, key.c_str(), &found)) {
            return "(none)";
        }
        // The store hands over an object that the caller must free, hence the unique_ptr. The cast
        // takes it for a Scalar without checking, so ask only for plain text variables.
        std::unique_ptr<Variable> copy(found);
        const auto* scalar = static_cast<const Scalar*>(copy.get());
        return std::string(scalar->GetData() != nullptr ? scalar->GetData() : "",
                           scalar->GetLength());
    }

    // The order of these members matters: path is built from folder, and the store, whose address
    // the registry receives on loading, is destroyed after the registry.
    std::string folder;
    std::string path;
    VariableHeapStore store{600};
    ApplicationRegistry registry;
};

TEST_F(RegistryTest, LoadsRecordsKeysTimeoutsAndVariables) {
    ASSERT_TRUE(Load(kTwoApplications, "Fallback"));
    EXPECT_TRUE(registry.IsLoaded());
    EXPECT_EQ(registry.Count(), 2u) << "the copy has the shop's key";

    CText expected;
    MakeApplicationKey(&expected, CText("\\srv\\shop\\"), CText("Secret"), CText("example.org"));
    // Looked up in capitals although the file says shop: names are found regardless of case, while
    // the record keeps the file's spelling.
    const std::string shop = KeyOf("SHOP");
    EXPECT_EQ(shop, Str(expected));
    ApplicationRecord record;
    ASSERT_TRUE(registry.FindApplicationByKey(CText(shop.c_str()), &record));
    EXPECT_EQ(Str(record.name), "shop");
    EXPECT_EQ(Str(record.path), "\\srv\\shop\\");
    EXPECT_EQ(record.state, 3);
    ASSERT_TRUE(registry.FindApplicationByName(CText("blog"), &record));
    EXPECT_EQ(Str(record.password), "Fallback");
    EXPECT_EQ(Str(record.path), "\\srv\\blog\\");
    // A null record asks only whether the application exists.
    EXPECT_FALSE(registry.FindApplicationByName(CText("copy"), nullptr));
    EXPECT_FALSE(registry.FindApplicationByKey(CText(""), nullptr));

    // VARIABLETIMEOUT=10 in the stanza comes back as 600, sixty times the figure in the file; the
    // blog sets none and gets the registry's default.
    EXPECT_EQ(store.GetUserTimeout(shop.c_str()), 600u);
    EXPECT_EQ(store.GetUserTimeout(KeyOf("blog").c_str()), ApplicationRegistry::kDefaultKeyTimeout);
    EXPECT_EQ(Stored(shop, "color"), "blue");
    EXPECT_EQ(Stored(shop, "Domain"), "(none)") << "the domain is part of the key, no variable";

    EXPECT_NE(registry.FindApplicationCustomTag(CText("shop.tags"), CText(shop.c_str())), nullptr);
    // Two ways to get null: the shop has a package that lacks this tag, while the blog has no
    // package at all.
    EXPECT_EQ(registry.FindApplicationCustomTag(CText("other"), CText(shop.c_str())), nullptr);
    EXPECT_EQ(registry.GetApplicationCustomTags(CText(KeyOf("blog").c_str())), nullptr);
}

TEST_F(RegistryTest, ObjectRulesFromTheObjectsFile) {
    const std::string objects = folder + "/objects.ini";
    // The Objects stanza lists the kinds, and each kind has a stanza of its own. The semicolon
    // separates names, so A.B;C.D counts as two.
    ASSERT_TRUE(WriteFile(objects, "[Objects]\nCOM=\n\n[COM]\nRule=Only\nObject=A.B;C.D\n"));
    ASSERT_TRUE(
        Load("[Applications]\nshop=\nblog=\nnews=\n\n"
             "[shop]\nPath=/srv/shop\nOBJECTCONFIGFILE=" +
             objects +
             "\n\n"
             "[blog]\nPath=/srv/blog\nOBJECTCONFIGFILE=" +
             folder +
             "/missing.ini\n\n"
             "[news]\nPath=/srv/news\n"));
    ApplicationRecord record;
    ASSERT_TRUE(registry.FindApplicationByName(CText("shop"), &record));
    ASSERT_NE(record.objectSecurity, nullptr);
    ASSERT_EQ(record.objectSecurity->size(), 1u);
    EXPECT_EQ(Str((*record.objectSecurity)[0].rule), "Only");
    EXPECT_EQ((*record.objectSecurity)[0].objectNames.size(), 2u);
    // An objects file that cannot be found does not stop the application from loading; its record
    // looks just like that of one that names no file.
    for (const char* name : {"blog", "news"}) {
        ASSERT_TRUE(registry.FindApplicationByName(CText(name), &record));
        EXPECT_EQ(record.objectSecurity, nullptr) << name;
    }
}

TEST_F(RegistryTest, ReloadRefreshesAddsAndRemoves) {
    ASSERT_TRUE(Load(kTwoApplications));
    // Taken before the reload, since afterwards the name no longer leads to the key; both ways in
    // must be closed for a removed application.
    const std::string blog = KeyOf("blog");
    ASSERT_TRUE(
        Load("[Applications]\nshop=\nnews=\n\n"
             "[shop]\nPath=/srv/shop\nCONFIGPASSWD=Changed\nDomain=example.org\n\n"
             "[news]\nPath=/srv/news\n"));
    EXPECT_EQ(registry.Count(), 2u);
    EXPECT_EQ(KeyOf("blog"), "(none)");
    EXPECT_FALSE(registry.FindApplicationByKey(CText(blog.c_str()), nullptr));
    // The password is part of the key, so changing it gives the shop a new key under its old name.
    CText changed;
    MakeApplicationKey(&changed, CText("\\srv\\shop\\"), CText("Changed"), CText("example.org"));
    EXPECT_EQ(KeyOf("shop"), Str(changed));
    EXPECT_NE(KeyOf("news"), "(none)");

    EXPECT_FALSE(
        registry.LoadApplications(CText((folder + "/missing.ini").c_str()), &store, CText()));
    EXPECT_EQ(registry.Count(), 0u) << "an unreadable file empties the registry";
    EXPECT_FALSE(registry.IsLoaded());
    // The file is readable here; the missing store alone makes the load fail.
    EXPECT_FALSE(registry.LoadApplications(CText(path.c_str()), nullptr, CText()));
}

TEST_F(RegistryTest, PasswordsCompareExactly) {
    ASSERT_TRUE(Load(kTwoApplications));
    // The keys need variables of their own because the table below holds pointers to them.
    const CText shop(KeyOf("shop").c_str());
    const CText blog(KeyOf("blog").c_str());
    const struct {
        const CText* key;
        const char* password;
        bool admitted;
    } cases[] = {
        {&shop, "Secret", true},
        {&shop, "secret", false},
        {&shop, "SECRET", false},
        {&shop, "Secret ", false},
        {&shop, "Secre", false},
        {&shop, "", false},
        // An application without a password admits nobody, not everybody.
        {&blog, "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(registry.CheckApplicationPassword(*c.key, CText(c.password)), c.admitted)
            << Str(*c.key) << " '" << c.password << "'";
    }
    // A key that belongs to no application is refused even with a password that is right
    // elsewhere.
    EXPECT_FALSE(registry.CheckApplicationPassword(CText("APP@0"), CText("Secret")));
}

TEST_F(RegistryTest, InformationAndAttributesOnlyWhileEnabled) {
    ASSERT_TRUE(Load(kTwoApplications));
    const CText shop(KeyOf("shop").c_str());
    CText folderOut;
    CText name;
    // The records are already loaded at this point, so the refusal comes from the switch alone.
    // Turning it on later needs no reload.
    EXPECT_FALSE(registry.GetApplicationInfo(shop, &folderOut, &name, nullptr));
    EXPECT_FALSE(registry.SetApplicationAttribute(shop, CText("color"), CText("red")));
    registry.SetEnabled(true);
    ASSERT_TRUE(registry.GetApplicationInfo(shop, &folderOut, &name, nullptr));
    EXPECT_EQ(Str(folderOut), "\\srv\\shop\\");
    EXPECT_EQ(Str(name), "shop");

    EXPECT_TRUE(registry.SetApplicationAttribute(shop, CText("color"), CText("red")));
    EXPECT_FALSE(registry.SetApplicationAttribute(shop, CText("size"), CText("9")))
        << "only attributes the stanza has";
    // Reading the file again shows that the change reached the disk and not just the registry's
    // memory.
    ConfigFile written(path.c_str(), "Applications");
    ASSERT_TRUE(written.Read());
    const Stanza* stanza = written.FindStanza("shop");
    ASSERT_NE(stanza, nullptr);
    EXPECT_STREQ(stanza->GetValuePointer("color"), "red");
    EXPECT_FALSE(stanza->HasKey("size"));
    EXPECT_NE(written.FindStanza("blog"), nullptr) << "the other stanzas are kept";
}

// Application variables reach the file through assignment, except the attributes that make the
// application what it is.
TEST(ApplicationVariables, AssignmentRecordsThemInTheFile) {
    const std::string path = MakeTempDir("appvars") + "/applications.ini";
    ASSERT_TRUE(WriteFile(path,
                          "[Applications]\nshop=\nblog=\n\n"
                          "[shop]\nPath=/srv/shop\nCONFIGPASSWD=Secret\n\n"
                          "[blog]\nPath=/srv/blog\n"));
    TestServerContext server;
    // Both switches are needed: the registry takes no attribute changes while disabled, and custom
    // scopes must be on for the blog's key to be accepted as a scope name in the last row.
    server.applications.SetEnabled(true);
    server.SetConfig("CustomScopeSwitch", "on");
    ASSERT_TRUE(server.LoadApplications(CText(path.c_str()), CText()));
    ApplicationRecord shop;
    ASSERT_TRUE(server.applications.FindApplicationByName(CText("shop"), &shop));
    ApplicationRecord blog;
    ASSERT_TRUE(server.applications.FindApplicationByName(CText("blog"), &blog));
    TestRequest request(&server);
    // Ties the request to the shop, so the scope "application" means the shop's variables.
    request.SetScopeKey(kScopeApplication, shop.key);
    const std::string blogKey = Str(blog.key);

    // The last column is what the stanza holds after the assignment. The first row adds a name the
    // stanza did not have, which SetApplicationAttribute by itself refuses. The rows share one
    // file and run in order.
    const struct {
        const char* name;
        const char* value;
        const char* scope;
        const char* stanza;
        const char* inFile;
    } cases[] = {
        {"greeting", "hello", "application", "shop", "hello"},
        {"CONFIGPASSWD", "", "application", "shop", "Secret"},
        {"Path", "/elsewhere", "application", "shop", "/srv/shop"},
        // A custom scope spelled as another application's key.
        {"greeting", "forged", blogKey.c_str(), "blog", "(none)"},
    };
    for (const auto& c : cases) {
        server.AssignVariableText(&request, c.name, c.scope, CText(c.value));
        ConfigFile written(path.c_str(), "Applications");
        ASSERT_TRUE(written.Read());
        const Stanza* stanza = written.FindStanza(c.stanza);
        ASSERT_NE(stanza, nullptr);
        const char* value = stanza->GetValuePointer(c.name);
        EXPECT_STREQ(value != nullptr ? value : "(none)", c.inFile) << c.name << " " << c.value;
    }
    // A fresh registry knows only the file. Finding the shop's old key there proves that its
    // password and path were left as they were.
    ApplicationRegistry reread;
    ASSERT_TRUE(reread.LoadApplications(CText(path.c_str()), &server.shared, CText()));
    EXPECT_TRUE(reread.FindApplicationByKey(shop.key, nullptr)) << "the key did not move";
}

TEST(ServerPackages, ApplicationThenGlobal) {
    const std::string path = MakeTempDir("packages") + "/applications.ini";
    ASSERT_TRUE(WriteFile(path,
                          "[Applications]\nshop=\nblog=\n\n"
                          "[shop]\nPath=/srv/shop\nCUSTOMTAGSPATH=cart,price\n\n"
                          "[blog]\nPath=/srv/blog\n"));
    TestServerContext server;
    server.applications.SetCustomTagPackagesLoader(
        [](const CText& from) { return std::make_shared<NamedTags>(Str(from)); });
    ASSERT_TRUE(server.LoadApplications(CText(path.c_str()), CText()));
    // "price" is in both packages on purpose: the table expects the shop's own package to win for
    // the shop, and the global one to answer for what the shop lacks.
    server.globalTags = std::make_shared<NamedTags>("price,menu");
    const auto shopTags = server.FindApplicationPackage(CText("shop"));
    ASSERT_NE(shopTags, nullptr);

    const struct {
        const char* tag;
        const char* application;
        const ICustomTagPackages* package;
    } cases[] = {
        {"cart", "shop", shopTags.get()},
        {"price", "shop", shopTags.get()},
        {"menu", "shop", server.globalTags.get()},
        {"cart", "blog", nullptr},
        {"menu", "", server.globalTags.get()},
        {"cart", "", nullptr},
        {"menu", "nosuch", server.globalTags.get()},
    };
    for (const auto& c : cases) {
        // Compares addresses, so it tells which package answered and not merely that one did. An
        // empty or unknown application name falls back to the global package.
        EXPECT_EQ(server.FindTagDefinition(CText(c.tag), CText(c.application)).get(), c.package)
            << c.tag << " in " << c.application;
    }
    // Index 0 is the global package and the applications follow, one place each. A null at 2
    // therefore does not mark the end, although the null at 3 looks the same.
    EXPECT_EQ(server.GetTagPackageAt(0), server.globalTags);
    EXPECT_EQ(server.GetTagPackageAt(1), shopTags);
    EXPECT_EQ(server.GetTagPackageAt(2), nullptr) << "the blog has none";
    EXPECT_EQ(server.GetTagPackageAt(3), nullptr);
    EXPECT_EQ(server.FindApplicationPackage(CText("")), nullptr);

    ApplicationRecord shop;
    ASSERT_TRUE(server.applications.FindApplicationByName(CText("shop"), &shop));
    // Name and key must belong to the same application, and an empty key matches none.
    EXPECT_TRUE(server.HasApplicationKey(CText("shop"), shop.key));
    EXPECT_FALSE(server.HasApplicationKey(CText("blog"), shop.key));
    EXPECT_FALSE(server.HasApplicationKey(CText("shop"), CText("")));
}

}  // namespace
