// The example files: an application file with every action kind, the catalogue it branches to,
// an application file of database actions on the sample data source, a class file with two
// classes, and a file of database actions with their data sources, an assignment with a cookie
// and a signed header. They must be well-formed, load, and come back byte for byte from a save;
// every branch must lead to a file that is there.
//
// With CORVANE_WRITE_EXAMPLES set to a folder, the files are also written there as this build
// saves them, to refresh the examples after an action kind's element changes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "model/action_harness.h"
#include "storage_test_support.h"
#include "xmltree/dom.h"

namespace {

using storagetest::LoadFromMemory;
using storagetest::SaveToBytes;

std::string Example(const char* name) {
    const std::string bytes = corvane::test::ReadFile(storagetest::ExamplesFolder() + "/" + name);
    EXPECT_FALSE(bytes.empty()) << "missing example " << name;
    return bytes;
}

void WriteRefreshed(const char* name, const std::string& bytes) {
    if (const char* folder = std::getenv("CORVANE_WRITE_EXAMPLES"))
        corvane::test::WriteFile(std::string(folder) + "/" + name, bytes);
}

TEST(Examples, ApplicationFileHoldsEveryActionKind) {
    const std::string bytes = Example("every_action.zaf");
    std::unique_ptr<dom::Document> document(
        dom::DOMImplementation::createDocument(bytes.data(), bytes.size(), true));
    ASSERT_TRUE(document);
    std::set<std::string> signatures;
    TChildElementIterator actions(FindChildElement(document->getDocumentElement(), "Actions"), "*");
    for (dom::Element* action = actions.First(); action != nullptr; action = actions.Next())
        signatures.insert(action->getAttribute("Sig"));
    for (ActionKind kind : storagetest::FileActionKinds())
        EXPECT_EQ(signatures.count(KindToString(kind)), 1u)
            << "no action of kind " << KindToString(kind);
    EXPECT_EQ(modeltest::RunXmllint(bytes), 0);
    EXPECT_EQ(modeltest::RunXmllint(Example("two_classes.zcf")), 0);
    EXPECT_EQ(modeltest::RunXmllint(Example("catalogue.zaf")), 0);
    EXPECT_EQ(modeltest::RunXmllint(Example("database_actions.zaf")), 0);
    EXPECT_EQ(modeltest::RunXmllint(Example("properties.zaf")), 0);
}

TEST(Examples, LoadAndSaveAlikeWithTheKindsThereAre) {
    for (const char* name :
         {"every_action.zaf", "catalogue.zaf", "database_actions.zaf", "two_classes.zcf",
          "properties.zaf"}) {
        SCOPED_TRACE(name);
        TZeltaFile first(0);
        ASSERT_EQ(LoadFromMemory(first, Example(name), name), kStorageOk);
        const std::string saved = SaveToBytes(first);
        TZeltaFile second(0);
        ASSERT_EQ(LoadFromMemory(second, saved, name), kStorageOk);
        EXPECT_TRUE(second.IsEqual(first));
        EXPECT_EQ(SaveToBytes(second), saved);
        WriteRefreshed(name, saved);
    }
}

TEST(Examples, ExactRoundTrip) {
    // A kind without its class would load as a bare action, and a byte-exact save of that
    // would prove nothing about the kind.
    ASSERT_EQ(storagetest::KindsWithoutClass(), "")
        << "action kinds without their class registered in the model";
    for (const char* name :
         {"every_action.zaf", "catalogue.zaf", "database_actions.zaf", "two_classes.zcf",
          "properties.zaf"}) {
        SCOPED_TRACE(name);
        const std::string bytes = Example(name);
        TZeltaFile file(0);
        ASSERT_EQ(LoadFromMemory(file, bytes, name), kStorageOk);
        EXPECT_EQ(SaveToBytes(file), bytes);
    }
}

// A syntax check of the examples reports a branch to a file that does not exist.
TEST(Examples, EveryBranchLeadsToAnExample) {
    int branches = 0;
    for (const auto& entry : std::filesystem::directory_iterator(storagetest::ExamplesFolder())) {
        if (entry.path().extension() != ".zaf")
            continue;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const std::string bytes = Example(name.c_str());
        std::unique_ptr<dom::Document> document(
            dom::DOMImplementation::createDocument(bytes.data(), bytes.size(), true));
        ASSERT_TRUE(document);
        TChildElementIterator actions(FindChildElement(document->getDocumentElement(), "Actions"),
                                      "*");
        for (dom::Element* action = actions.First(); action != nullptr; action = actions.Next()) {
            if (action->getAttribute("Sig") != "bran")
                continue;
            ++branches;
            dom::Element* target = FindChildElement(action, "DocumentName");
            const std::string file = target != nullptr && target->getFirstChild() != nullptr
                                         ? target->getFirstChild()->getNodeValue()
                                         : "";
            // No file name: a branch inside the same file.
            if (!file.empty()) {
                EXPECT_TRUE(
                    std::filesystem::is_regular_file(storagetest::ExamplesFolder() + "/" + file))
                    << action->getAttribute("ID") << " branches to missing " << file;
            }
        }
    }
    EXPECT_GE(branches, 2) << "the examples branch there and back";
}

TEST(Examples, ClassFileContents) {
    TZeltaFile file(0);
    ASSERT_EQ(LoadFromMemory(file, Example("two_classes.zcf"), "two_classes.zcf"), kStorageOk);
    ASSERT_EQ(file.GetClassList().size(), 2u);
    TClassDef* cart = file.FindClass(CText("Cart"));
    TClassDef* customer = file.FindClass(CText("Customer"));
    ASSERT_NE(cart, nullptr);
    ASSERT_NE(customer, nullptr);
    EXPECT_EQ(cart->GetMethodCount(), 2u);
    EXPECT_EQ(cart->GetVariableCount(), 2u);
    EXPECT_EQ(customer->FindMethod(CText("Greet"))->GetParameter(1)->direction,
              kParamDirectionInOut);
    EXPECT_EQ(storagetest::DumpTree(cart->FindMethod(CText("Add"))->GetBody()),
              "cntr:ContainerSpecif2__1[null:Added]");
}

}  // namespace
