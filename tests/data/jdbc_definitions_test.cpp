/*
 * Checks the stored list of JDBC definitions in three layers: the property text of one definition,
 * lookup and order in a cache, and the XML file the cache is saved to and loaded from. Small
 * helpers build definitions and flatten them to strings, so one comparison covers a whole list.
 * The tests set a cache's file path before they call Save or Load, and Load appends to what the
 * cache already holds. Content that Load cannot accept comes back as a thrown int16_t code, while
 * a Save that cannot write returns false.
 */
#include "data/jdbc_definitions.h"

#include <gtest/gtest.h>

#include <string>

#include "support/corvane_home.h"
#include "support/text_string.h"

namespace {

using corvane::test::MakeTempDir;
using corvane::test::ReadFile;
using corvane::test::Str;
using corvane::test::WriteFile;

// Returns a bare pointer that the tests pass to AddDefinition and never delete themselves.
JDBCObject* MakeDefinition(const char* name, const char* driver, const char* url) {
    auto* definition = new JDBCObject();
    definition->name = name;
    definition->driverClass = driver;
    definition->url = url;
    return definition;
}

std::string Properties(const JDBCObject& definition) {
    CText text;
    definition.FormatProperties(&text);
    return Str(text);
}

// A definition without a name still takes its place between the commas, which is how ",b" can mean
// two entries.
std::string Names(const JDBCCache& cache) {
    std::string names;
    for (uint32_t i = 0; i < cache.GetCount(); ++i) {
        names += (i > 0 ? "," : "") + Str(cache.GetAt(i)->name);
    }
    return names;
}

TEST(JDBCObjectTest, PropertyTextIsParsedAndFormatted) {
    struct Case {
        const char* text;
        const char* formatted;  // the pairs read back, joined again
        uint32_t count;
    };
    // Items are split at semicolons and each at its first colon, so a:b:c is the name a with the
    // value b:c. An item without a colon is dropped when it comes last, and a closing semicolon
    // adds no item.
    const Case cases[] = {
        {"user:guest;timeout:30", "user:guest;timeout:30", 2},
        {"user:guest;timeout:30;", "user:guest;timeout:30", 2},
        {"a:b:c", "a:b:c", 1},
        {"user:guest;dropped", "user:guest", 1},
        {"lonely;x:1", "lonely:lonely;x:1", 2},  // an inner item without ":" is name and value
        {"", "", 0},
        {"k:", "k:", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        JDBCObject definition;
        // Put in first so that the count also shows that the new text replaces the old properties
        // instead of adding to them.
        definition.AddProperty("old", "value");
        definition.SetPropertiesFromText(c.text);
        EXPECT_EQ(definition.GetPropertyCount(), c.count);
        EXPECT_EQ(Properties(definition), c.formatted);
    }

    JDBCObject definition;
    definition.SetPropertiesFromText("a:b:c");
    CText name("untouched");
    CText value("untouched");
    ASSERT_TRUE(definition.GetProperty(0, &name, &value));
    EXPECT_EQ(Str(name), "a");
    EXPECT_EQ(Str(value), "b:c");
    // An index past the end returns false and leaves the outputs with what the first call wrote.
    EXPECT_FALSE(definition.GetProperty(1, &name, &value));
    EXPECT_EQ(Str(name), "a");

    CText appended("before;");
    definition.FormatProperties(&appended);
    EXPECT_EQ(Str(appended), "before;a:b:c");
}

TEST(JDBCCacheTest, FindsRemovesAndSortsByName) {
    JDBCCache cache;
    cache.AddDefinition(MakeDefinition("beta", "", ""));
    cache.AddDefinition(MakeDefinition("Alpha", "first", ""));
    cache.AddDefinition(MakeDefinition("alpha", "second", ""));
    cache.AddDefinition(MakeDefinition("Sales", "", ""));
    // A null is ignored, so five calls make four entries.
    cache.AddDefinition(nullptr);
    EXPECT_EQ(cache.GetCount(), 4u);
    EXPECT_EQ(cache.FindByName("sales"), nullptr);
    ASSERT_NE(cache.FindByName("Sales"), nullptr);

    // The order ignores case, where plain byte order would put Sales before alpha, and the two
    // spellings of alpha stay in the order they were added. Finding and removing do compare case,
    // so ALPHA removes nothing.
    cache.SortByName();
    EXPECT_EQ(Names(cache), "Alpha,alpha,beta,Sales");
    EXPECT_EQ(Str(cache.GetAt(0)->driverClass), "first");

    EXPECT_FALSE(cache.RemoveByName("ALPHA"));
    EXPECT_TRUE(cache.RemoveByName("alpha"));
    EXPECT_EQ(Names(cache), "Alpha,beta,Sales");
    cache.ClearDefinitions();
    EXPECT_EQ(cache.GetCount(), 0u);
    EXPECT_EQ(cache.GetAt(0), nullptr);
}

TEST(JDBCCacheTest, SaveThenLoadGivesTheSameDefinitions) {
    std::string path = MakeTempDir("jdbc") + "/jdbc.ini";
    JDBCCache saved;
    saved.SetFilePath(path.c_str());
    // The URL has an ampersand and angle brackets and the note has bytes above 0x7f; all of them
    // must come back unchanged after being written as XML in ISO-8859-1.
    JDBCObject* pg = MakeDefinition("Sales DB", "org.postgresql.Driver",
                                    "jdbc:postgresql://127.0.0.1:5432/sales?ssl=false&x=<1>");
    pg->AddProperty("user", "guest");
    pg->AddProperty("note", "caf\xE9 \x80 & more");
    saved.AddDefinition(pg);
    saved.AddDefinition(MakeDefinition("local", "org.sqlite.JDBC", "jdbc:sqlite:/tmp/x.db"));
    ASSERT_TRUE(saved.Save());

    std::string text = ReadFile(path);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n"
                         "<!DOCTYPE JDBCINI SYSTEM \"jdbcini.dtd\" >\r\n"
                         "<JDBCINI Version=\"0x00010000\">\r\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("<DataSource ID=\"Sales DB\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<Property ID=\"user\">"), std::string::npos) << text;

    JDBCCache loaded;
    loaded.filePath = path.c_str();
    loaded.AddDefinition(MakeDefinition("kept", "", ""));
    ASSERT_TRUE(loaded.Load());
    ASSERT_EQ(loaded.GetCount(), 3u);  // Load appends
    EXPECT_EQ(Str(loaded.GetAt(0)->name), "kept");
    const JDBCObject* first = loaded.GetAt(1);
    EXPECT_EQ(Str(first->name), "Sales DB");
    EXPECT_EQ(Str(first->driverClass), "org.postgresql.Driver");
    EXPECT_EQ(Str(first->url), "jdbc:postgresql://127.0.0.1:5432/sales?ssl=false&x=<1>");
    EXPECT_EQ(Properties(*first), "user:guest;note:caf\xE9 \x80 & more");
    EXPECT_EQ(Str(loaded.GetAt(2)->url), "jdbc:sqlite:/tmp/x.db");
    EXPECT_EQ(Properties(*loaded.GetAt(2)), "");

    // Saving a shorter list replaces the whole file.
    saved.RemoveByName("Sales DB");
    ASSERT_TRUE(saved.Save());
    JDBCCache reread;
    reread.filePath = path.c_str();
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(Names(reread), "local");
}

TEST(JDBCCacheTest, AnEmptyCacheWritesAnEmptyList) {
    std::string path = MakeTempDir("jdbc") + "/jdbc.ini";
    JDBCCache cache;
    cache.filePath = path.c_str();
    ASSERT_TRUE(cache.Save());
    EXPECT_NE(ReadFile(path).find("<DataSources"), std::string::npos);
    ASSERT_TRUE(cache.Load());
    EXPECT_EQ(cache.GetCount(), 0u);
}

TEST(JDBCCacheTest, LoadRefusesWhatIsNoListOfThisVersion) {
    const std::string head = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n";
    struct Case {
        const char* what;
        std::string text;
        int16_t thrown;  // 0: loads
        const char* names;
    };
    // The version is read as hexadecimal with or without 0x, so 10000 equals 0x00010000 and loads,
    // while 0x00010001 or no version is refused. In the last case the name comes from DSN and not
    // from the ID, so the first definition loads with an empty name and the list reads ",b".
    const Case cases[] = {
        {"not XML", "this is not <xml", kJDBCFileNotXml, ""},
        {"version 0x00010001", head + "<JDBCINI Version=\"0x00010001\"><DataSources/></JDBCINI>",
         kJDBCFileBadFormat, ""},
        {"no version", head + "<JDBCINI><DataSources/></JDBCINI>", kJDBCFileBadFormat, ""},
        {"version without 0x", head + "<JDBCINI Version=\"10000\"><DataSources/></JDBCINI>", 0, ""},
        {"a definition without DSN",
         head + "<JDBCINI Version=\"0x00010000\"><DataSources>"
                "<DataSource ID=\"x\"><URL>u</URL></DataSource>"
                "<DataSource><DSN>b</DSN></DataSource>"
                "</DataSources></JDBCINI>",
         0, ",b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = MakeTempDir("jdbc") + "/jdbc.ini";
        ASSERT_TRUE(WriteFile(path, c.text));
        JDBCCache cache;
        cache.filePath = path.c_str();
        int16_t thrown = 0;
        // A handler for int16_t does not catch an int, so the codes must be thrown as exactly that
        // type.
        try {
            EXPECT_TRUE(cache.Load());
        } catch (int16_t code) {
            thrown = code;
        }
        EXPECT_EQ(thrown, c.thrown);
        EXPECT_EQ(Names(cache), c.names);
    }

    JDBCCache missing;
    missing.filePath = (MakeTempDir("jdbc") + "/none.ini").c_str();
    EXPECT_THROW(missing.Load(), int16_t);
    missing.filePath = "/nonexistent-folder/jdbc.ini";
    EXPECT_FALSE(missing.Save());
}

TEST(JDBCCacheTest, ThePathIsInThePerUserConfigurationFolder) {
    std::string path = JDBCDefinitionsPath();
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. The 9 below is the length of /jdbc.ini.
    EXPECT_EQ(path.rfind(corvane::test::Home(), 0), 0u) << path;
    EXPECT_EQ(path.substr(path.size() - 9), "/jdbc.ini");
}

}  // namespace
