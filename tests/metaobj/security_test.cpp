/*
 * Checks how the rules for creating objects are read from a configuration file into a list, and
 * how an installed hook decides on a creation. Test text goes through LoadFromText, which writes
 * it to disk, parses it, loads the list and captures the log; Records then flattens the list into
 * plain strings that gtest can compare and print. The log settings and the hook are set through
 * free functions and outlast a test, so the code that changes them ends by turning logging off,
 * restoring descriptor 2 and removing the hook.
 */
#include "metaobj/security.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "foundation/config_file.h"
#include "foundation/log.h"
#include "support/corvane_home.h"

namespace {

using namespace MetaObj;

struct ExpectedRecord {
    std::string key;
    std::string rule;
    std::vector<std::string> objects;
};

std::vector<ExpectedRecord> Records(const CObjectSecurityList& list) {
    std::vector<ExpectedRecord> out;
    // A null list and a list without records both give an empty vector, so tests that care about
    // the difference check the list itself as well.
    if (!list) {
        return out;
    }
    for (const CObjectSecurityRecord& record : *list) {
        ExpectedRecord copy{record.handlerKey.GetString(), record.rule.GetString(), {}};
        for (const CText& name : record.objectNames) {
            copy.objects.emplace_back(name.GetString());
        }
        out.push_back(copy);
    }
    return out;
}

bool operator==(const ExpectedRecord& a, const ExpectedRecord& b) {
    return a.key == b.key && a.rule == b.rule && a.objects == b.objects;
}

// gtest finds this by argument-dependent lookup when a comparison fails. A record prints as, for
// example, COM:Only{a;b;}.
void PrintTo(const ExpectedRecord& r, std::ostream* os) {
    *os << r.key << ":" << r.rule << "{";
    for (const std::string& o : r.objects) {
        *os << o << ";";
    }
    *os << "}";
}

// Reads the rules of a security file written into a fresh folder, with the log going to a file
// of its own; the log's text comes back in *log.
CObjectSecurityList LoadFromText(const std::string& text, std::string* log, bool logging = true) {
    // A new folder for each call keeps one test's rules and log from being read by the next.
    const std::string folder = corvane::test::MakeTempDir("security");
    const std::string path = folder + "/objects.ini";
    EXPECT_TRUE(corvane::test::WriteFile(path, text));
    const std::string logPath = folder + "/log.txt";
    int descriptor = open(logPath.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    EXPECT_GE(descriptor, 0);
    SetLogDescriptor(descriptor);
    SetLogEnabled(logging ? 1 : 0);

    CObjectSecurityList list;
    ConfigFile file(path.c_str(), "Objects");
    // The read is expected to succeed even for a text without an [Objects] stanza; that case shows
    // up later as a null list and a warning.
    EXPECT_TRUE(file.Read()) << text;
    LoadObjectSecurity(list, file);

    // Logging must stop and the descriptor must go back to stderr before the close. Otherwise
    // later log lines would go to a closed descriptor number, which another open could reuse.
    SetLogEnabled(0);
    SetLogDescriptor(2);
    close(descriptor);
    *log = corvane::test::ReadFile(logPath);
    return list;
}

// Counts newline characters, so a last line without one would not be counted.
int CountLines(const std::string& text) {
    int lines = 0;
    for (char c : text) {
        lines += c == '\n';
    }
    return lines;
}

TEST(ObjectSecurityTest, RulesAreReadFromTheFile) {
    struct Case {
        const char* what;
        const char* text;
        std::vector<ExpectedRecord> records;
    };
    // Records follow the order of the keys under [Objects]. Rule words match by exact case: "only"
    // in stanza C is not "Only" and becomes "None".
    const Case cases[] = {
        {"the four rules",
         "[Objects]\nCOM=\nJAVABEAN=\nZCF=\nOTHER=\n\n"
         "[COM]\nRule=Only\nObject=Excel.Application;Word.Application\n\n"
         "[JAVABEAN]\nRule=Except\nObject=java.lang.Runtime\n\n"
         "[ZCF]\nRule=All\n\n[OTHER]\nRule=None\n",
         {{"COM", "Only", {"Excel.Application", "Word.Application"}},
          {"JAVABEAN", "Except", {"java.lang.Runtime"}},
          {"ZCF", "All", {}},
          {"OTHER", "None", {}}}},
        {"an unknown or missing rule counts as None",
         "[Objects]\nA=\nB=\nC=\n\n[A]\nRule=Sometimes\n\n[B]\nObject=x\n\n[C]\nRule=only\n",
         {{"A", "None", {}}, {"B", "None", {"x"}}, {"C", "None", {}}}},
        {"empty pieces are skipped",
         "[Objects]\nCOM=\n\n[COM]\nRule=Only\nObject=a;;b;\n",
         {{"COM", "Only", {"a", "b"}}}},
        {"repeated Object keys add their names in order",
         "[Objects]\nCOM=\n\n[COM]\nRule=Except\nObject=a;b\nObject=c\nObject=\n",
         {{"COM", "Except", {"a", "b", "c"}}}},
        {"stanza names come from the stanza",
         "[Objects]\ncom=\n\n[COM]\nRule=All\n",
         {{"COM", "All", {}}}},
    };
    for (const Case& c : cases) {
        std::string log;
        CObjectSecurityList list = LoadFromText(c.text, &log);
        ASSERT_TRUE(list) << c.what;
        EXPECT_EQ(Records(list), c.records) << c.what;
        // Falling back to None and skipping empty names are silent, so even these inputs leave the
        // log empty.
        EXPECT_EQ(log, "") << c.what;
    }
}

TEST(ObjectSecurityTest, ProblemsAreLoggedAndLeaveWhatWasRead) {
    std::string log;
    CObjectSecurityList list = LoadFromText("[COM]\nRule=All\n", &log);
    EXPECT_FALSE(list);
    EXPECT_EQ(CountLines(log), 1);
    EXPECT_NE(log.find("WARNING    Could not read Objects from file.\n"), std::string::npos) << log;

    list =
        LoadFromText("[Objects]\nCOM=\nBEAN=\nZCF=\n\n[COM]\nRule=Only\nObject=a\n\n[ZCF]\n", &log);
    // COM comes before the missing BEAN stanza and is kept; ZCF comes after it and is not loaded,
    // although its stanza exists. The single log line fits a load that ends at the first bad key.
    EXPECT_EQ(Records(list), (std::vector<ExpectedRecord>{{"COM", "Only", {"a"}}}));
    EXPECT_EQ(CountLines(log), 1);
    EXPECT_NE(log.find("WARNING    Incorrect format for BEAN. Object Security information could "
                       "not be loaded."),
              std::string::npos)
        << log;

    // With the log switch off nothing is written.
    list = LoadFromText("[COM]\nRule=All\n", &log, false);
    EXPECT_FALSE(list);
    EXPECT_EQ(log, "");
}

TEST(ObjectSecurityTest, LoadingReplacesAndClearingEmptiesTheList) {
    std::string log;
    CObjectSecurityList list = LoadFromText("[Objects]\nCOM=\n\n[COM]\nRule=All\n", &log);
    ASSERT_TRUE(list);

    const std::string folder = corvane::test::MakeTempDir("security");
    const std::string path = folder + "/objects.ini";
    ASSERT_TRUE(corvane::test::WriteFile(path, "[Objects]\nZCF=\n\n[ZCF]\nRule=Except\n"));
    ConfigFile file(path.c_str(), "Objects");
    ASSERT_TRUE(file.Read());
    LoadObjectSecurity(list, file);
    // COM from the first load is gone, so loading replaces the list and does not append to it.
    EXPECT_EQ(Records(list), (std::vector<ExpectedRecord>{{"ZCF", "Except", {}}}));

    ClearObjectSecurity(list);
    EXPECT_FALSE(list);
    // Clearing an already null list is allowed and changes nothing.
    ClearObjectSecurity(list);
    EXPECT_FALSE(list);
}

TEST(ObjectSecurityTest, HookDecidesWhenSet) {
    SetObjectSecurityHook(nullptr);
    EXPECT_TRUE(IsObjectCreationAllowed("COM", "Excel.Application"));

    // Static storage lets the lambda below use the vector without capturing it. It also keeps its
    // contents between runs in one process, hence the clear.
    static std::vector<std::string> asked;
    asked.clear();
    SetObjectSecurityHook([](const CMetaObjectSecurityInfo* info) {
        asked.push_back(info->m_handlerKey + "/" + info->m_objectName);
        return info->m_objectName != "Forbidden";
    });
    EXPECT_TRUE(IsObjectCreationAllowed("ZCF", "cart.zcf"));
    EXPECT_FALSE(IsObjectCreationAllowed("ZCF", "Forbidden"));
    // A null key and a null name reach the hook as empty strings, which is why the last entry
    // recorded is just "/".
    EXPECT_TRUE(IsObjectCreationAllowed(nullptr, nullptr));
    EXPECT_EQ(asked, (std::vector<std::string>{"ZCF/cart.zcf", "ZCF/Forbidden", "/"}));
    SetObjectSecurityHook(nullptr);
    EXPECT_EQ(GetObjectSecurityHook(), nullptr);
}

}  // namespace
