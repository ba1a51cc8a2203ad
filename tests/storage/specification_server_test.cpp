// The specification factory: actions by kind and by element, the engine's file loading and the
// structure check of loaded trees.

#include "storage/specification_server.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "model/action_harness.h"
#include "storage_test_support.h"
#include "xmltree/dom.h"

namespace {

using modeltest::TestRequest;
using storagetest::DumpTree;
using storagetest::SaveToBytes;
using storagetest::TreeBuilder;

// Elements and table rows are matched by position. A Sig decides before the element name, so Foo
// with 'grop' is a group. An unknown or short Sig gives a plain action of kind 'null' and does not
// fall back to the name, while an unknown name without a Sig, such as the lower-case groupaction,
// gives a real Results action. ContainerAction without a Sig ends there too.
TEST(SpecificationFactory, ActionsByElement) {
    const std::string text =
        "<A><GroupAction Sig=\"grop\"/><Foo Sig=\"grop\"/><GroupAction/><ContainerAction/>"
        "<GroupAction Sig=\"xxxx\"/><ResultAction Sig=\"null\"/><GroupAction Sig=\"gr\"/>"
        "<CommandLineAction/><ExternalDLLAction/><groupaction/></A>";
    std::unique_ptr<dom::Document> document(
        dom::DOMImplementation::createDocument(text.data(), text.size(), true));
    ASSERT_TRUE(document);
    const struct {
        ActionKind kind;
        bool resultsClass;
    } expected[] = {
        {kKindGroup, false},   {kKindGroup, false},    {kKindGroup, false},
        {kKindResults, true},  {kKindResults, false},  {kKindResults, true},
        {kKindResults, false}, {kKindExternal, false}, {kKindExternalDLL, false},
        {kKindResults, true},
    };
    TQuerySpecificationServer factory;
    // The "*" lets the iterator return child elements of any name, which is needed for Foo and
    // groupaction to be tried.
    TChildElementIterator elements(document->getDocumentElement(), "*");
    size_t i = 0;
    for (dom::Element* element = elements.First(); element != nullptr; element = elements.Next()) {
        // Stops before the table is read past its end if the iterator yields more elements than
        // there are rows; the check after the loop catches too few.
        ASSERT_LT(i, std::size(expected));
        SCOPED_TRACE(i);
        std::unique_ptr<TQuerySpecification> made(factory.CreateFromElementName(element));
        ASSERT_TRUE(made);
        // Kinds without a class of their own come back as plain actions of kind 'null'.
        if (FindActionCreator(expected[i].kind) != nullptr) {
            EXPECT_EQ(KindToString(made->GetKind()), KindToString(expected[i].kind));
        }
        EXPECT_EQ(dynamic_cast<TNullSpecification*>(made.get()) != nullptr,
                  expected[i].resultsClass);
        ++i;
    }
    EXPECT_EQ(i, std::size(expected));

    // Globals has no class in the factory's result: the action reports the Results kind but is not
    // a TNullSpecification. Asking for Results itself gives the real class, so the kind alone does
    // not tell the two apart.
    std::unique_ptr<TQuerySpecification> globals(factory.CreateFromKind(kKindGlobals));
    EXPECT_EQ(globals->GetKind(), kKindResults);
    EXPECT_EQ(dynamic_cast<TNullSpecification*>(globals.get()), nullptr);
    std::unique_ptr<TQuerySpecification> results(factory.CreateFromKind(kKindResults));
    EXPECT_NE(dynamic_cast<TNullSpecification*>(results.get()), nullptr);
}

// An action whose structure check fails, of any kind.
template <ActionKind kKind>
class FailingAction : public TQuerySpecification {
public:
    // The kind is set directly, so the error number that ValidateTrees picks depends on the kind
    // alone and not on what a real action of that kind would check.
    FailingAction() { kind_ = kKind; }
    bool ValidateStructure(IActionFile*) override { return false; }
};

// The reports are expected in tree order, one for each defect, and the walk goes on after a
// failure, so a single run lists them all.
TEST(SpecificationFactory, ValidationReportsEachDefectOnce) {
    TreeBuilder tree;
    TActionNode* root = tree.Root();
    // Links node and action in both directions, then appends the node as the root's last child;
    // UINT32_MAX as position means the end. The order of these calls is therefore the order of the
    // expected reports.
    auto add = [&](TQuerySpecification* action, const char* name) {
        action->SetName(CText(name));
        auto* node = new TActionNode(action);
        action->SetTreeNode(node);
        TActionNode::InsertChildAt(node, root, UINT32_MAX);
        return node;
    };
    add(new FailingAction<kKindElse>, "E");
    add(new FailingAction<kKindBreak>, "Br");
    add(new FailingAction<kKindBranch>, "Bn");
    add(new FailingAction<kKindFor>, "F");
    add(new FailingAction<kKindBranchFalse>, "BF");
    // The base check: a Results action may not have a child.
    TActionNode* parent = add(new TNullSpecification, "Parent");
    // The child has no children of its own and passes its check, so the one report names the
    // parent.
    TActionNode::InsertChildAt(new TActionNode(new TNullSpecification), parent, 0);
    // A node without an action.
    TActionNode::InsertChildAt(new TActionNode(nullptr), root, UINT32_MAX);

    TZeltaFile file(TZeltaFile::kKindApplication);
    // Release leaves the builder without a tree, so its destructor does not delete the nodes that
    // the file now holds.
    file.SetActionTree(tree.Release());
    TQuerySpecificationServer factory;
    TestRequest request;
    EXPECT_EQ(factory.ValidateTrees(file, &request), kStorageCorrupt);
    // For and BranchFalse share -512, while Else, Break and Branch have numbers of their own. -511
    // stands for the failed base check, and the node without an action is -521 with an empty name,
    // as there is no action to take one from.
    const std::vector<std::pair<int32_t, std::string>> reported = {
        {-515, "E"},  {-514, "Br"},     {-513, "Bn"}, {-512, "F"},
        {-512, "BF"}, {-511, "Parent"}, {-521, ""}};
    EXPECT_EQ(request.errors, reported);
    // Without a request a failed structure check does not count; an empty node does.
    EXPECT_EQ(factory.ValidateTrees(file, nullptr), kStorageCorrupt);
}

// A root must exist and must be a container: -520 reports a null root, -522 a root of another
// kind.
TEST(SpecificationFactory, ValidationOfRoots) {
    TQuerySpecificationServer factory;
    {
        // No tree is ever set on this file, so its root is null.
        TZeltaFile application(TZeltaFile::kKindApplication);
        TestRequest request;
        EXPECT_EQ(factory.ValidateTrees(application, &request), kStorageCorrupt);
        ASSERT_EQ(request.errors.size(), 1u);
        EXPECT_EQ(request.errors[0].first, -520);
    }
    {
        TZeltaFile application(TZeltaFile::kKindApplication);
        auto* action = new TNullSpecification;
        action->SetName(CText("NotAContainer"));
        application.SetActionTree(new TActionNode(action));
        TestRequest request;
        EXPECT_EQ(factory.ValidateTrees(application, &request), kStorageCorrupt);
        ASSERT_EQ(request.errors.size(), 1u);
        // The name of the offending root is reported with the number, and nothing else is reported
        // for it.
        EXPECT_EQ(request.errors[0], std::make_pair(-522, std::string("NotAContainer")));
    }
    {
        // A class file is checked by its bodies only; a method without one is a null root.
        TZeltaFile classes(TZeltaFile::kKindClass);
        TClassDef* definition = classes.AddClass(CText("C"));
        // Both get a lone container as body, so the class passes until NoBody is added and the
        // single -520 that follows can come from that method alone.
        definition->constructor.SetBody(TreeBuilder().Release());
        definition->destructor.SetBody(TreeBuilder().Release());
        EXPECT_EQ(factory.ValidateTrees(classes, nullptr), kStorageOk);
        definition->AddMethod(CText("NoBody"));
        TestRequest request;
        EXPECT_EQ(factory.ValidateTrees(classes, &request), kStorageCorrupt);
        ASSERT_EQ(request.errors.size(), 1u);
        EXPECT_EQ(request.errors[0].first, -520);
        // A class file without classes has no roots to check and passes, unlike an application
        // without a tree.
        TZeltaFile none(TZeltaFile::kKindClass);
        EXPECT_EQ(factory.ValidateTrees(none, nullptr), kStorageOk);
    }
}

// A request whose files come from a table instead of the disk.
class FetchingRequest : public TestRequest, public IRequestFileSource {
public:
    // Keyed by the path exactly as the engine passes it in.
    std::map<std::string, std::string> files;
    bool HasFileSource() override { return true; }
    // A path missing from the table returns false and leaves both outputs untouched. Otherwise the
    // bytes are copied, so the table keeps its own and can be read again.
    bool ReadFileSource(const char* path, uint8_t** buffer, uint32_t* size) override {
        const auto found = files.find(path);
        if (found == files.end())
            return false;
        *buffer = static_cast<uint8_t*>(std::malloc(found->second.size() + 1));
        // The buffer comes from malloc with one byte to spare, so an empty file still gets a real
        // allocation. The caller receives it, and this class keeps no pointer to it.
        std::memcpy(*buffer, found->second.data(), found->second.size());
        *size = uint32_t(found->second.size());
        return true;
    }
};

// LoadsFilesForTheEngine edits this text by searching for the Ref of "Hello" and for the version
// number, so both must stay in it as they are.
std::string SmallApplication() {
    TreeBuilder tree;
    tree.Add(kKindResults, "Hello");
    TZeltaFile file(TZeltaFile::kKindApplication);
    file.SetActionTree(tree.Release());
    return SaveToBytes(file);
}

TEST(SpecificationFactory, LoadsFilesForTheEngine) {
    const std::string folder = corvane::test::MakeTempDir("network");
    const std::string good = folder + "/good.zaf";
    ASSERT_TRUE(corvane::test::WriteFile(good, SmallApplication()));
    TQuerySpecificationServer factory;

    TestRequest request;
    // The message about the loaded file is expected at this level.
    request.loggingLevel = 2;
    CText path(good.c_str());
    std::unique_ptr<TZeltaFile> loaded(factory.LoadNetworkFile(&path, &request));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(DumpTree(loaded->GetActionTree()), "cntr:ContainerSpecif2__1[null:Hello]");
    ASSERT_EQ(request.debugLines.size(), 1u);
    EXPECT_EQ(request.debugLines[0], "[Thread] Network file loaded: " + good);
    EXPECT_TRUE(request.errors.empty());

    // A structure the reader cannot rebuild: the file comes back without its actions.
    const std::string corrupt = folder + "/corrupt.zaf";
    std::string text = SmallApplication();
    // Both strings are 11 characters long. The action keeps its ID "Hello", so the changed Ref
    // points to no action and the tree cannot be rebuilt.
    text.replace(text.find("Ref=\"Hello\""), 11, "Ref=\"Other\"");
    ASSERT_TRUE(corvane::test::WriteFile(corrupt, text));
    CText corruptPath(corrupt.c_str());
    TestRequest quiet;
    std::unique_ptr<TZeltaFile> partial(factory.LoadNetworkFile(&corruptPath, &quiet));
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->GetActionTree(), nullptr);
    EXPECT_TRUE(quiet.errors.empty());

    // Any other failure is reported and gives no file.
    const std::string bad = folder + "/bad.zaf";
    std::string newer = SmallApplication();
    // Raises the version above the one this build writes, from 0x02000002 to 0x02000009, which the
    // loader must turn down.
    newer.replace(newer.find("0x02000002"), 10, "0x02000009");
    ASSERT_TRUE(corvane::test::WriteFile(bad, newer));
    CText badPath(bad.c_str());
    TestRequest told;
    EXPECT_EQ(factory.LoadNetworkFile(&badPath, &told), nullptr);
    ASSERT_EQ(told.errors.size(), 1u);
    EXPECT_EQ(told.errors[0].first, -5);
    CText missing((folder + "/missing.zaf").c_str());
    // The request already holds the error from the bad file, so its count was checked before this
    // call and just the missing result is checked here.
    EXPECT_EQ(factory.LoadNetworkFile(&missing, &told), nullptr);

    // Files fetched through the request.
    FetchingRequest fetching;
    // No such file is written to disk, so a successful load shows that the bytes came through the
    // request.
    fetching.files["remote/app.zaf"] = SmallApplication();
    CText remote("remote/app.zaf");
    std::unique_ptr<TZeltaFile> fetched(factory.LoadNetworkFile(&remote, &fetching));
    ASSERT_TRUE(fetched);
    EXPECT_EQ(DumpTree(fetched->GetActionTree()), "cntr:ContainerSpecif2__1[null:Hello]");
    CText absent("remote/none.zaf");
    // ReadFileSource returns false for this path, and the engine gets no file.
    EXPECT_EQ(factory.LoadNetworkFile(&absent, &fetching), nullptr);
}

}  // namespace

namespace {

// A real chunk file whose header names the oldest chunk version.
std::string OldestChunkFile() {
    TreeBuilder tree;
    tree.Add(kKindResults, "Hello");
    TZeltaFile source(TZeltaFile::kKindApplication);
    source.SetActionTree(tree.Release());
    const std::string path = storagetest::TempPath("oldest-source.zaf");
    TDataFile out;
    CText name(path.c_str());
    // An empty string tells the caller that the file could not be made; the test stops on it
    // before loading anything.
    if (out.Open(&name, TDiskFile::kModeWrite) != kStorageOk)
        return {};
    // The last argument chooses the chunk form in place of XML.
    const uint16_t status = source.Save(&out, false, false);
    out.Close();
    std::string bytes = status == kStorageOk ? corvane::test::ReadFile(path) : std::string();
    // The version is stored with its high byte first, so 01 00 00 01 is 0x01000001, one below the
    // version Save writes. The length is given because the literal holds zero bytes and would
    // otherwise end after its first one.
    if (bytes.size() >= 4)
        bytes.replace(0, 4, std::string("\x01\x00\x00\x01", 4));
    return bytes;
}

// The same bytes go through both ways of loading: LoadNetworkFile must turn them down with the
// number it uses for a version that is too new, while TZeltaFile::Load accepts them.
TEST(SpecificationFactory, TheEngineRefusesTheOldestChunkForm) {
    const std::string bytes = OldestChunkFile();
    ASSERT_FALSE(bytes.empty());
    const std::string path = storagetest::TempPath("old.zaf");
    ASSERT_TRUE(corvane::test::WriteFile(path, bytes));
    TQuerySpecificationServer factory;
    TestRequest request;
    CText name(path.c_str());
    EXPECT_EQ(factory.LoadNetworkFile(&name, &request), nullptr);
    ASSERT_EQ(request.errors.size(), 1u);
    EXPECT_EQ(request.errors[0].first, -5);
    // The studio's documents still open it (and convert it).
    TZeltaFile file(0);
    EXPECT_EQ(storagetest::LoadFromMemory(file, bytes), kStorageOk);
    // The object keeps the version found in the file, not the one a new save would write.
    EXPECT_EQ(file.GetVersion(), TZeltaFile::kVersionOldestChunk);
    EXPECT_EQ(storagetest::DumpTree(file.GetActionTree()), "cntr:ContainerSpecif2__1[null:Hello]");
}

}  // namespace
