// The XML form of application files: what Save writes, how Load rebuilds the tree, and every
// status of a damaged or foreign file.

#include <gtest/gtest.h>

#include <string>

#include "model/action_harness.h"
#include "model/credential_cipher.h"
#include "model/source_specification.h"
#include "storage_test_support.h"
#include "xmltree/dom.h"

namespace {

using storagetest::DumpParentNames;
using storagetest::DumpTree;
using storagetest::LoadFromBytes;
using storagetest::SaveToBytes;
using storagetest::TreeBuilder;

// The exact line that Save writes, 46 bytes with its line end. Load accepts a few other spellings,
// listed in DeclarationIsRecognisedLooselyAndWithinItsBytes.
const std::string kDeclarationLine = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n";

// A minimal file around a Program and Actions part.
std::string FileWith(const std::string& program, const std::string& actions,
                     const std::string& rootAttributes = "Version=\"0x02000002\"",
                     const std::string& declaration = kDeclarationLine) {
    // The arguments go in without escaping, so a test can pass broken or unknown markup. Comments,
    // DataSources and Outputs are there but empty, which leaves the root's attributes, the Program
    // and the Actions as the parts that vary.
    return declaration + "<!DOCTYPE ZAF SYSTEM \"zelta.dtd\" >\r\n<ZAF " + rootAttributes +
           "><Comments/><Program>" + program + "</Program><Actions>" + actions +
           "</Actions><DataSources/><Outputs/></ZAF>\r\n";
}

// Compares the whole file byte for byte, so a change to a blank, a tab, a line end or a comment in
// the output shows up here first.
TEST(XmlForm, EmptyApplicationFile) {
    TZeltaFile file(TZeltaFile::kKindApplication);
    uint16_t status = 1;
    const std::string bytes = SaveToBytes(file, false, &status);
    ASSERT_EQ(status, kStorageOk);
    EXPECT_EQ(bytes, kDeclarationLine +
                         "<!DOCTYPE ZAF SYSTEM \"zelta.dtd\" >\r\n"
                         "<ZAF Version=\"0x02000002\">\r\n"
                         "\t<Comments />\r\n"
                         "\r\n\t<!--Main program-->\r\n"
                         "\t<Program />\r\n"
                         "\r\n\t<!--Program actions-->\r\n"
                         "\t<Actions />\r\n"
                         "\r\n\t<!--Data sources-->\r\n"
                         "\t<DataSources />\r\n"
                         "\r\n\t<!--Output blocks-->\r\n"
                         "\t<Outputs />\r\n"
                         "</ZAF>\r\n");
    // An outside XML tool must accept the file too; 0 means it found nothing wrong.
    EXPECT_EQ(modeltest::RunXmllint(bytes), 0);

    TZeltaFile back(0);
    ASSERT_EQ(LoadFromBytes(back, bytes), kStorageOk);
    EXPECT_EQ(back.GetKind(), TZeltaFile::kKindApplication);
    EXPECT_EQ(back.GetVersion(), 0x2000002u);
    // The file was saved without a tree but comes back with a root. An empty Program gives a lone
    // container named ContainerSpecif3__1, while a program with actions gets ContainerSpecif2__1.
    EXPECT_EQ(DumpTree(back.GetActionTree()), "cntr:ContainerSpecif3__1");
}

TEST(XmlForm, HeaderRoundTrip) {
    TZeltaFile file(TZeltaFile::kKindApplication);
    // The ampersand and the quotation marks must be escaped inside an attribute. The accented
    // letters of the author stay single bytes, as the ISO-8859-1 declaration promises.
    file.SetTitle(CText("Shop & \"Cart\""));
    file.SetAuthor(CText("J\xE9r\xF4me"));
    file.SetRevision(CText("1.2"));
    file.SetDebug(true);
    file.SetComments(CText("line one\r\nline <two>"));
    file.SetASTSignature(CText("abc123"));
    // An empty program, which reads back as one empty container.
    file.SetActionTree(TreeBuilder().Release());
    uint16_t status = 1;
    const std::string bytes = SaveToBytes(file, false, &status);
    ASSERT_EQ(status, kStorageOk);
    // The attributes have a fixed order that does not follow the setters: Debug is set last of
    // these four but is written straight after Version.
    EXPECT_NE(bytes.find("<ZAF Version=\"0x02000002\" Debug=\"True\" Title=\"Shop &amp; "
                         "&quot;Cart&quot;\" Author=\"J\xE9r\xF4me\" Revision=\"1.2\">"),
              std::string::npos);
    EXPECT_NE(bytes.find("\t<ASTSignature>abc123</ASTSignature>\r\n"), std::string::npos);
    EXPECT_EQ(modeltest::RunXmllint(bytes), 0);

    TZeltaFile back(0);
    ASSERT_EQ(LoadFromBytes(back, bytes), kStorageOk);
    EXPECT_TRUE(back.IsEqual(file)) << bytes;
    EXPECT_TRUE(back.IsDebugEnabled());
    CText comments;
    back.GetComments(comments);
    // The line end comes back as CR LF and the angle brackets as plain characters, so neither the
    // writer's escaping nor the parser's line handling leaves a trace.
    EXPECT_EQ(MakeStdString(comments), "line one\r\nline <two>");
}

TEST(XmlForm, ControlCharactersNeverMakeAnUnreadableFile) {
    TZeltaFile file(TZeltaFile::kKindApplication);
    // The literal is split because a hex escape takes in all the hex digits that follow: "\x01b"
    // would be the single character 0x1B. The comments below need no split, since 'y' is not a hex
    // digit. XML 1.0 has no way to hold these characters, not even as references.
    file.SetTitle(
        CText("a\x01"
              "b\x1F"));
    file.SetComments(CText("x\x02y"));
    uint16_t status = 1;
    const std::string bytes = SaveToBytes(file, false, &status);
    ASSERT_EQ(status, kStorageOk);
    TZeltaFile back(0);
    ASSERT_EQ(LoadFromBytes(back, bytes), kStorageOk);
    CText title;
    back.GetTitle(title);
    // Control characters are dropped, not replaced: a, 0x01, b, 0x1F becomes "ab".
    EXPECT_EQ(MakeStdString(title), "ab");
}

TEST(XmlForm, VersionAndRootChecks) {
    // Two statuses divide the failures. A text that parses but is not recognised, because of its
    // root, its version or a missing Program or Actions, is a bad version; one that does not
    // parse, or whose program cannot be rebuilt, is corrupt. Versions are hexadecimal with or
    // without 0x, and older ones pass. 0x102000002 does not fit 32 bits and would look like the
    // current version if its top digit were lost. The cut at 120 characters falls just behind the
    // opening bracket of Program.
    const struct {
        const char* name;
        std::string text;
        uint16_t status;
    } cases[] = {
        {"older version", FileWith("", "", "Version=\"0x02000001\""), kStorageOk},
        {"unprefixed", FileWith("", "", "Version=\"2000002\""), kStorageOk},
        {"newer version", FileWith("", "", "Version=\"0x02000003\""), kStorageBadVersion},
        {"no version", FileWith("", "", "Title=\"x\""), kStorageBadVersion},
        {"junk version", FileWith("", "", "Version=\"zz\""), kStorageBadVersion},
        {"too large", FileWith("", "", "Version=\"0x102000002\""), kStorageBadVersion},
        {"other root", kDeclarationLine + "<ZXX Version=\"0x02000002\"/>", kStorageBadVersion},
        {"no Program", kDeclarationLine + "<ZAF Version=\"0x02000002\"><Actions/></ZAF>",
         kStorageBadVersion},
        {"no Actions", kDeclarationLine + "<ZAF Version=\"0x02000002\"><Program/></ZAF>",
         kStorageBadVersion},
        // The document type is not what identifies the file; its root is.
        {"foreign doctype",
         kDeclarationLine + "<!DOCTYPE FOO SYSTEM \"x.dtd\" ><ZAF Version=\"0x02000002\">"
                            "<Program/><Actions/></ZAF>",
         kStorageOk},
        {"truncated", FileWith("", "").substr(0, 120), kStorageCorrupt},
        {"not XML after the declaration", kDeclarationLine + "<ZAF <<<", kStorageCorrupt},
        {"unknown elements among the actions",
         FileWith("<ActionRef Ref=\"A\"/>", "<Mystery ID=\"A\"><Unknown/></Mystery><Stray/>"),
         kStorageOk},
        // Every element under Program stands for an action.
        {"unknown element in the program",
         FileWith("<ActionRef Ref=\"A\"><Odd/></ActionRef>", "<ResultAction ID=\"A\"/>"),
         kStorageCorrupt},
        {"Ref without its action", FileWith("<ActionRef Ref=\"A\"/>", "<ResultAction ID=\"B\"/>"),
         kStorageCorrupt},
        {"action refers to a missing output",
         FileWith("<ActionRef Ref=\"A\"/>",
                  "<ResultAction ID=\"A\"><ResultsOutput Ref=\"A.Results\"/></ResultAction>"),
         kStorageCorrupt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, so that a status cannot depend on what an earlier load left
        // behind.
        TZeltaFile file(0);
        EXPECT_EQ(LoadFromBytes(file, c.text), c.status);
    }
}

// The comparison respects letter case, and a value that does not match means no debugging. It is
// not an error: the file loads in each of these cases.
TEST(XmlForm, DebugAttributeMustBeExactlyTrue) {
    const struct {
        const char* value;
        bool debug;
    } cases[] = {{"True", true}, {"true", false}, {"", false}, {"TRUE", false}};
    for (const auto& c : cases) {
        TZeltaFile file(0);
        ASSERT_EQ(LoadFromBytes(file, FileWith("", "",
                                               std::string("Version=\"0x02000002\" Debug=\"") +
                                                   c.value + "\"")),
                  kStorageOk);
        EXPECT_EQ(file.GetDebugFlag(), c.debug) << c.value;
    }
}

TEST(XmlForm, DeclarationIsRecognisedLooselyAndWithinItsBytes) {
    // Has no document type, which Load does not require.
    const std::string body =
        "<ZAF Version=\"0x02000002\"><Program/><Actions/><DataSources/><Outputs/></ZAF>";
    // Letter case, the blank before the closing mark and the kind of line end may differ. A second
    // blank between the attributes, another encoding or text straight after the mark may not. The
    // last case is just seven bytes, too short to compare with a declaration, and it fails as a
    // file error instead of a bad version.
    const struct {
        const char* name;
        std::string text;
        uint16_t status;
    } cases[] = {
        {"upper case, no blank before ?>",
         "<?XML VERSION=\"1.0\" ENCODING=\"ISO-8859-1\"?>\r\n" + body, kStorageOk},
        {"LF line end", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n" + body, kStorageOk},
        // Such files go to the chunk reader, which finds no version it knows.
        {"longer declaration", "<?xml version=\"1.0\"  encoding=\"ISO-8859-1\" ?>\r\n" + body,
         kStorageBadVersion},
        {"shorter one followed by other characters",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><ZAF/>" + body, kStorageBadVersion},
        {"another encoding", "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n" + body,
         kStorageBadVersion},
        {"shorter than a declaration", "<?xml?>", kStorageFileFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TZeltaFile file(0);
        EXPECT_EQ(LoadFromBytes(file, c.text), c.status);
    }
}

// Follows a chunk file from Save to Load: the header bytes, the refusal without permission, and
// the tree that comes back.
TEST(XmlForm, EverythingElseGoesToTheChunkForm) {
    TreeBuilder tree;
    tree.Add(kKindResults, "Hello");
    TZeltaFile writer(TZeltaFile::kKindApplication);
    writer.SetActionTree(tree.Release());
    const std::string path = storagetest::TempPath("chunk.zaf");
    TDataFile out;
    CText name(path.c_str());
    ASSERT_EQ(out.Open(&name, TDiskFile::kModeWrite), kStorageOk);
    // The second argument asks for run-only and the third turns XML off, so the chunk form carries
    // the run-only mark too.
    EXPECT_EQ(writer.Save(&out, true, false), kStorageOk);
    out.Close();
    const std::string bytes = corvane::test::ReadFile(path);
    ASSERT_GE(bytes.size(), 8u);
    // The version comes first with its high byte in front, 01 00 00 02 for 0x01000002, and then
    // the four letters of the first chunk. The length of 8 is needed because the literal holds
    // zero bytes.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x01\x00\x00\x02rdoc", 8));

    // A run-only chunk file is refused unless the caller allows it, like the XML run-only form.
    TZeltaFile refused(0);
    EXPECT_EQ(LoadFromBytes(refused, bytes, "old.zaf", false), kStorageRunOnlyRefused);
    TZeltaFile file(0);
    EXPECT_EQ(LoadFromBytes(file, bytes, "old.zaf", true), kStorageOk);
    EXPECT_TRUE(file.IsRunOnly());
    EXPECT_EQ(file.GetVersion(), 0x1000002u);
    EXPECT_EQ(DumpTree(file.GetActionTree()), "cntr:ContainerSpecif2__1[null:Hello]");
    // Bytes that are no chunk file either name no version the reader knows.
    TZeltaFile junk(0);
    // Four bytes of 0x01 read as version 0x01010101, which the reader does not know.
    EXPECT_EQ(LoadFromBytes(junk, std::string(60, '\x01'), "old.zaf", true), kStorageBadVersion);
}

// Covers the three ways a save can lack what it needs: a kind without a saved form, no file
// object, and a file object that was never opened.
TEST(XmlForm, SaveNeedsAFileAndAKnownKind) {
    TZeltaFile markup(TZeltaFile::kKindMarkup);
    uint16_t status = 0;
    // SaveToBytes passes an open file, so this status comes from the kind: markup files can be
    // loaded but not saved.
    SaveToBytes(markup, false, &status);
    EXPECT_EQ(status, kStorageNoFile);
    TZeltaFile unknown(TZeltaFile::kKindUnknown);
    SaveToBytes(unknown, false, &status);
    EXPECT_EQ(status, kStorageNoFile);
    TZeltaFile application(TZeltaFile::kKindApplication);
    EXPECT_EQ(application.Save(nullptr, false, true), kStorageNoFile);
    EXPECT_EQ(application.Load(nullptr, nullptr, nullptr, false, true), kStorageNoFile);
    // The same object saves normally once it gets a file, so the failed calls above did it no
    // harm.
    SaveToBytes(application, false, &status);
    EXPECT_EQ(status, kStorageOk);
    // The object exists but was never opened, so the write fails, which is a different status from
    // having no file at all.
    TDataFile closed;
    EXPECT_EQ(application.Save(&closed, false, false), kStorageFileFailed);
}

TEST(XmlForm, GroupNestsItsActionRefs) {
    TreeBuilder tree;
    tree.Add(kKindResults, "First");
    TActionNode* group = tree.Add(kKindGroup, "Group");
    // Branch(group) is the Group's one container; both actions become siblings in it.
    tree.Add(kKindResults, "A", TreeBuilder::Branch(group));
    tree.Add(kKindResults, "B", TreeBuilder::Branch(group));
    tree.Add(kKindResults, "Last");
    TZeltaFile file(1);
    file.SetActionTree(tree.Release());
    uint16_t status = 1;
    const std::string bytes = SaveToBytes(file, false, &status);
    ASSERT_EQ(status, kStorageOk);
    // Containers are not written. A and B stand directly inside the ActionRef of their Group, and
    // the reader has to put the container back.
    EXPECT_NE(bytes.find("\t<Program>\r\n"
                         "\t\t<ActionRef Ref=\"First\" />\r\n"
                         "\t\t<ActionRef Ref=\"Group\">\r\n"
                         "\t\t\t<ActionRef Ref=\"A\" />\r\n"
                         "\t\t\t<ActionRef Ref=\"B\" />\r\n"
                         "\t\t</ActionRef>\r\n"
                         "\t\t<ActionRef Ref=\"Last\" />\r\n"
                         "\t</Program>\r\n"),
              std::string::npos)
        << bytes;

    TZeltaFile back(0);
    ASSERT_EQ(LoadFromBytes(back, bytes), kStorageOk);
    // The rebuilt container has the same name as the builder's, because both number block
    // containers from 2. The dumps could not be compared with a fixed text otherwise.
    EXPECT_EQ(DumpTree(back.GetActionTree()),
              "cntr:ContainerSpecif2__1[null:First,grop:Group[cntr:ContainerSpecif__2[null:A,"
              "null:B]],null:Last]");
    // An action names the container it stands in as its parent, a container names its block, and
    // the root names itself.
    EXPECT_EQ(DumpParentNames(back.GetActionTree()),
              "ContainerSpecif2__1<ContainerSpecif2__1 First<ContainerSpecif2__1 "
              "Group<ContainerSpecif2__1 ContainerSpecif__2<Group A<ContainerSpecif__2 "
              "B<ContainerSpecif__2 Last<ContainerSpecif2__1");
    EXPECT_TRUE(back.IsEqual(file));
    // Every action knows its node and its file.
    for (TActionNode* node = back.GetActionTree(); node != nullptr;
         node = TActionNode::NextPreOrder(node, back.GetActionTree())) {
        EXPECT_EQ(node->specification->GetTreeNode(), node);
        EXPECT_EQ(node->specification->GetOwnerFile(), &back);
    }
}

// In the tree an ElseIf or Else sits in the second container of the block before it, but the file
// lists the blocks as siblings. The test goes both ways, since the reader has to nest them again
// without any mark in the file.
TEST(XmlForm, IfElseIfElseStandSideBySide) {
    TreeBuilder tree;
    TActionNode* ifNode = tree.Add(kKindIf, "Check");
    tree.Add(kKindResults, "Then", TreeBuilder::Branch(ifNode));
    // Branch 1 is the container for the case where the If fails; the Else below goes into the same
    // place under the ElseIf.
    TActionNode* elseIf = tree.Add(kKindElseIf, "Other", TreeBuilder::Branch(ifNode, 1));
    tree.Add(kKindResults, "Then2", TreeBuilder::Branch(elseIf));
    TActionNode* elseNode = tree.Add(kKindElse, "Otherwise", TreeBuilder::Branch(elseIf, 1));
    tree.Add(kKindResults, "Fallback", TreeBuilder::Branch(elseNode));
    tree.Add(kKindResults, "After");
    TZeltaFile file(1);
    file.SetActionTree(tree.Release());
    uint16_t status = 1;
    const std::string bytes = SaveToBytes(file, false, &status);
    ASSERT_EQ(status, kStorageOk);
    // Four levels of nesting flatten to one. What an ActionRef contains is the first container of
    // its block alone; the content of the second follows behind it.
    EXPECT_NE(bytes.find("\t<Program>\r\n"
                         "\t\t<ActionRef Ref=\"Check\">\r\n"
                         "\t\t\t<ActionRef Ref=\"Then\" />\r\n"
                         "\t\t</ActionRef>\r\n"
                         "\t\t<ActionRef Ref=\"Other\">\r\n"
                         "\t\t\t<ActionRef Ref=\"Then2\" />\r\n"
                         "\t\t</ActionRef>\r\n"
                         "\t\t<ActionRef Ref=\"Otherwise\">\r\n"
                         "\t\t\t<ActionRef Ref=\"Fallback\" />\r\n"
                         "\t\t</ActionRef>\r\n"
                         "\t\t<ActionRef Ref=\"After\" />\r\n"
                         "\t</Program>\r\n"),
              std::string::npos)
        << bytes;

    TZeltaFile back(0);
    ASSERT_EQ(LoadFromBytes(back, bytes), kStorageOk);
    // Check takes containers 2 and 3, Other 4 and 5, Otherwise 6. "After" returns to the top
    // level, because an action that is neither ElseIf nor Else ends the chain.
    EXPECT_EQ(DumpTree(back.GetActionTree()),
              "cntr:ContainerSpecif2__1[if:Check[cntr:ContainerSpecif__2[null:Then],"
              "cntr:ContainerSpecif__3[elif:Other[cntr:ContainerSpecif__4[null:Then2],"
              "cntr:ContainerSpecif__5[else:Otherwise[cntr:ContainerSpecif__6[null:Fallback]]]]]]"
              ",null:After]");
    EXPECT_TRUE(back.IsEqual(file));
    // Saving the loaded file gives the same bytes.
    EXPECT_EQ(SaveToBytes(back), bytes);
}

TEST(XmlForm, ReaderBuildsContainersForEveryBlock) {
    // Each row gives the Program, the Actions and the tree expected from them. The order of the
    // tree comes from the Program: B precedes A although A is listed first among the actions, and
    // B is known as a group by its element name alone. A Results action with nested references
    // gets a container as well, since the reader rebuilds what it finds and leaves judging the
    // structure to ValidateTrees.
    const struct {
        const char* name;
        std::string program;
        std::string actions;
        std::string tree;
    } cases[] = {
        {"If without actions still gets both containers", "<ActionRef Ref=\"I\"/>",
         "<IfAction ID=\"I\" Sig=\"if  \"/>",
         "cntr:ContainerSpecif2__1[if:I[cntr:ContainerSpecif__2,cntr:ContainerSpecif__3]]"},
        {"Else without a preceding If is placed like any action",
         "<ActionRef Ref=\"A\"/><ActionRef Ref=\"E\"><ActionRef Ref=\"B\"/></ActionRef>",
         "<ResultAction ID=\"A\"/><ElseAction ID=\"E\" Sig=\"else\"/><ResultAction ID=\"B\"/>",
         "cntr:ContainerSpecif2__1[null:A,else:E[cntr:ContainerSpecif__2[null:B]]]"},
        {"a plain action whose ActionRef has children gets a container",
         "<ActionRef Ref=\"A\"><ActionRef Ref=\"B\"/></ActionRef>",
         "<ResultAction ID=\"A\"/><ResultAction ID=\"B\"/>",
         "cntr:ContainerSpecif2__1[null:A[cntr:ContainerSpecif__2[null:B]]]"},
        {"actions found out of order and by element name",
         "<ActionRef Ref=\"B\"/><ActionRef Ref=\"A\"/>",
         "<ResultAction ID=\"A\"/><GroupAction ID=\"B\"/>",
         "cntr:ContainerSpecif2__1[grop:B[cntr:ContainerSpecif__2],null:A]"},
        {"comments and text between ActionRefs are skipped", "<!--note--><ActionRef Ref=\"A\"/>",
         "<ResultAction ID=\"A\"/>", "cntr:ContainerSpecif2__1[null:A]"},
        {"a Program of comments only is an empty program", "<!--nothing-->", "",
         "cntr:ContainerSpecif3__1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TZeltaFile file(0);
        ASSERT_EQ(LoadFromBytes(file, FileWith(c.program, c.actions)), kStorageOk);
        EXPECT_EQ(DumpTree(file.GetActionTree()), c.tree);
    }
}

// The reader finds the container for the next action by name, so a name that is taken or missing
// breaks the rebuilding.
TEST(XmlForm, ContainersThatCannotBeFoundAreCorrupt) {
    // Block containers are numbered from 2, so the If in the first two rows owns
    // ContainerSpecif__2 and ContainerSpecif__3. The second row works because of this: its action
    // has the first of these names, and another starting number would make the file load. In the
    // third row the Sig is what makes the action a container; the element name alone would give a
    // Results action.
    const struct {
        const char* name;
        std::string program;
        std::string actions;
        uint16_t status;
    } cases[] = {
        // Scratch attributes in a file do no harm: the reader writes its own.
        {"CID attributes in the file",
         "<ActionRef Ref=\"I\" CID=\"Wrong\" CID2=\"Wrong2\"/><ActionRef Ref=\"E\"/>",
         "<IfAction ID=\"I\" Sig=\"if  \"/><ElseIfAction ID=\"E\" Sig=\"elif\"/>", kStorageOk},
        // The If's first container is found under an action's name instead, whose next sibling
        // is no second container.
        {"an action named like the If's container",
         "<ActionRef Ref=\"I\"><ActionRef Ref=\"ContainerSpecif__2\"/></ActionRef>"
         "<ActionRef Ref=\"E\"/>",
         "<IfAction ID=\"I\" Sig=\"if  \"/><ResultAction ID=\"ContainerSpecif__2\"/>"
         "<ElseIfAction ID=\"E\" Sig=\"elif\"/>",
         kStorageCorrupt},
        // A first action that is a container becomes the root under its own name, so the
        // top-level container is not there for the next one.
        {"a container read first", "<ActionRef Ref=\"C\"/><ActionRef Ref=\"A\"/>",
         "<ContainerAction ID=\"C\" Sig=\"cntr\"/><ResultAction ID=\"A\"/>", kStorageCorrupt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TZeltaFile file(0);
        EXPECT_EQ(LoadFromBytes(file, FileWith(c.program, c.actions)), c.status);
    }
}

TEST(XmlForm, DependenciesOfTheProgram) {
    TreeBuilder tree;
    TActionNode* search = tree.Add(kKindSearch, "Find");
    // The descriptor is changed in place through the action, before the file takes over the tree.
    search->specification->GetSourceDescriptor()->kind = MakeKind("odbc");
    search->specification->GetSourceDescriptor()->dataSourceName.AssignString("Sales");
    TActionNode* group = tree.Add(kKindGroup, "G");
    TActionNode* again = tree.Add(kKindSearch, "Again", TreeBuilder::Branch(group));
    again->specification->GetSourceDescriptor()->kind = MakeKind("odbc");
    // A different name from the first search, so the expected count does not depend on how two
    // equal sources are treated. Its place inside the Group shows that nested actions are visited
    // too.
    again->specification->GetSourceDescriptor()->dataSourceName.AssignString("Stock");
    tree.Add(kKindResults, "Plain");
    TZeltaFile file(1);
    TDependencyList none;
    // A file without a tree adds nothing and does not fail.
    EXPECT_EQ(file.AddDependencies(none), 0);
    file.SetActionTree(tree.Release());
    TDependencyList list;
    // The return value is the number of dependencies added and matches the list. The Group and the
    // Results action add none.
    EXPECT_EQ(file.AddDependencies(list), 2);
    EXPECT_EQ(list.Count(), 2u);
}

// The saved text is read with the XML parser directly, because loading it into a TZeltaFile does
// not bring the data source back.
TEST(XmlForm, DefaultDataSourceIsWrittenButNotReadBack) {
    TZeltaFile file(1);
    CText name("Shop"), host("db.local"), database("sales"), user("clerk"), password("s3cret!"),
        dbms("PostgreSQL");
    file.SetDataSourceName(&name);
    file.SetHost(&host);
    file.SetDatabase(&database);
    file.SetUserName(&user);
    file.SetPassword(&password);
    file.SetDBMS(&dbms);
    // The kind decides the Type attribute: 'odbc' is written as "ODBC".
    file.SetDataSourceKind(MakeKind("odbc"));
    uint16_t status = 1;
    const std::string bytes = SaveToBytes(file, false, &status);
    ASSERT_EQ(status, kStorageOk);
    // The whole file is searched, not just the Password element, so a copy of the password
    // anywhere else would be found as well.
    EXPECT_EQ(bytes.find("s3cret!"), std::string::npos) << "the password is stored in clear";

    std::unique_ptr<dom::Document> document(
        dom::DOMImplementation::createDocument(bytes.data(), bytes.size(), true));
    ASSERT_TRUE(document);
    dom::Element* dataSource = FindChildElement(
        FindChildElement(document->getDocumentElement(), "DataSources"), "DataSource");
    ASSERT_NE(dataSource, nullptr);
    // The data source name is written twice, as the ID here and as the DSN element below.
    EXPECT_EQ(dataSource->getAttribute("ID"), "Shop");
    EXPECT_EQ(dataSource->getAttribute("Type"), "ODBC");
    CText text;
    ReadChildText(dataSource, "DSN", text);
    EXPECT_EQ(MakeStdString(text), "Shop");
    ReadChildText(dataSource, "Host", text);
    EXPECT_EQ(MakeStdString(text), "db.local");
    dom::Element* info = FindChildElement(dataSource, "DataSourceInfo");
    ASSERT_NE(info, nullptr);
    // Marks the credentials as enciphered, so that a reader knows to decipher the Password
    // element.
    EXPECT_EQ(info->getAttribute("Encrypted"), "True");
    ReadChildText(info, "Password", text);
    CText plain;
    // Enciphering must be reversible with the shared data source key; a password that is merely
    // garbled would pass the search above but fail here.
    ASSERT_TRUE(DecipherCredential(text, DataSourceCredentialKey(), plain));
    EXPECT_EQ(MakeStdString(plain), "s3cret!");

    TZeltaFile back(0);
    ASSERT_EQ(LoadFromBytes(back, bytes), kStorageOk);
    // The variable still holds the enciphered password from above, so an empty result shows that
    // the getter overwrote it with an empty name.
    back.GetDataSourceName(text);
    EXPECT_TRUE(text.IsEmpty());
    back.GetPassword(text);
    EXPECT_TRUE(text.IsEmpty());

    // The default kind names no type.
    file.SetDataSourceKind(MakeKind("dflt"));
    // The attribute is left out altogether, not written with an empty value. The leading blank in
    // the search ties it to the start of an attribute name.
    EXPECT_EQ(SaveToBytes(file).find(" Type="), std::string::npos);
}

TEST(XmlForm, MarkupFilesAreOneResultsAction) {
    // Not well-formed XML: the tag has an at sign and an unquoted value. It loads because the page
    // is taken as text and never parsed.
    const std::string page = "<html>\r\n<body>Hello <@VAR NAME=x></body>\r\n</html>\r\n";
    // The extension is matched without regard to letter case.
    for (const char* name : {"page.HTM", "page.zml", "page.ZHTML", "page.html"}) {
        SCOPED_TRACE(name);
        TZeltaFile file(0);
        ASSERT_EQ(LoadFromBytes(file, page, name), kStorageOk);
        EXPECT_EQ(file.GetKind(), TZeltaFile::kKindApplication);
        EXPECT_EQ(DumpTree(file.GetActionTree()), "cntr:ContainerSpecif2__1[null:ZHTML]");
        // The root's first child is the action that holds the page; the dump above has shown that
        // there is no other.
        TQuerySpecification* results = file.GetActionTree()->firstChild->specification;
        CText output;
        results->GetResultsOutput(output);
        // Kept with bare CR line ends, as every output block.
        EXPECT_EQ(MakeStdString(output), "<html>\r<body>Hello <@VAR NAME=x></body>\r</html>\r");
    }
    // Even a file that holds XML is wrapped when its name says markup.
    TZeltaFile wrapped(0);
    ASSERT_EQ(LoadFromBytes(wrapped, FileWith("", ""), "page.htm"), kStorageOk);
    EXPECT_EQ(DumpTree(wrapped.GetActionTree()), "cntr:ContainerSpecif2__1[null:ZHTML]");
}

TEST(XmlForm, MalformedBytesNeverCrash) {
    // Every prefix of a real file, and a few byte changes, load to some status without harm.
    TreeBuilder tree;
    // A Group and an If with an Else give the file nested references and several actions, so the
    // cuts and changes below fall in many different places.
    TActionNode* group = tree.Add(kKindGroup, "G");
    tree.Add(kKindResults, "A", TreeBuilder::Branch(group));
    TActionNode* ifNode = tree.Add(kKindIf, "I");
    tree.Add(kKindElse, "E", TreeBuilder::Branch(ifNode, 1));
    TZeltaFile file(1);
    file.SetTitle(CText("t"));
    file.SetActionTree(tree.Release());
    const std::string bytes = SaveToBytes(file);
    // Grows the text one byte at a time and loads it from memory, which spares a temporary file
    // for each prefix. The file ends in the root's closing tag and a CR LF, so a prefix two bytes
    // short is already a complete document; the check leaves out that length and the next.
    for (size_t length = 0; length < bytes.size(); ++length) {
        TZeltaFile damaged(0);
        const uint16_t status = storagetest::LoadFromMemory(damaged, bytes.substr(0, length));
        // The closing tag is the last thing that matters.
        if (length < bytes.size() - 2) {
            EXPECT_NE(status, kStorageOk) << length;
        }
    }
    // Overwrites one byte in seven with an opening bracket. The status is not checked, since some
    // places can take the character, such as the inside of a comment; what counts is that Load
    // returns.
    for (size_t at = 0; at < bytes.size(); at += 7) {
        std::string changed = bytes;
        changed[at] = '<';
        TZeltaFile damaged(0);
        storagetest::LoadFromMemory(damaged, changed);
    }
}

TEST(XmlForm, ZeroByteFileFailsInTheFileLayer) {
    TZeltaFile file(0);
    // There are no bytes to tell a form from, so the failure is a file error, neither a bad
    // version nor corrupt content.
    EXPECT_EQ(LoadFromBytes(file, ""), kStorageFileFailed);
    TDataFile closed;
    // A file that was never opened gives the same status. It fails on the file, so the null
    // factory does not matter.
    EXPECT_EQ(file.Load(&closed, nullptr, nullptr, false, true), kStorageFileFailed);
}

}  // namespace
