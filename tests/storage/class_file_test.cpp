// The Classes part of class files.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/action_harness.h"
#include "storage_test_support.h"
#include "support/text_string.h"
#include "xmltree/dom.h"

namespace {

using corvane::test::Str;
using storagetest::DumpTree;
using storagetest::LoadFromMemory;
using storagetest::SaveToBytes;
using storagetest::TreeBuilder;

// A class file around the given Classes content and Actions.
std::string ClassFile(const std::string& classes, const std::string& actions = "") {
    // The caller's fragments go in verbatim, so a row can place any defect inside Classes or
    // Actions. An Actions element is always emitted, even when empty, because a file without one
    // is reported as corrupt; the "no Actions" row further down therefore spells out its own root
    // element.
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n<ZCF Version=\"0x02000002\">"
           "<Comments/><Classes>" +
           classes + "</Classes><Actions>" + actions + "</Actions><DataSources/><Outputs/></ZCF>";
}

// Constructor and destructor in their shortest readable form. Each needs its Implementation child,
// even an empty one, since the reader refuses a class whose On_Create lacks it.
const char kEmptySpecials[] =
    "<On_Create><Implementation/></On_Create><On_Destroy><Implementation/></On_Destroy>";

// Pins the exact layout of a class that has nothing but a name, then reads the same bytes back to
// show that the empty parts turn into empty objects and not into missing ones.
TEST(ClassFile, EmptyClassIsWrittenWithEmptyParts) {
    TZeltaFile file(TZeltaFile::kKindClass);
    file.AddClass(CText("Empty"));
    uint16_t status = 1;
    const std::string bytes = SaveToBytes(file, false, &status);
    ASSERT_EQ(status, kStorageOk);
    // The literal is searched as one run, so it fixes the order of the parts (name, constructor,
    // destructor, methods, variables), the comment before each part, the tab depth, the CRLF line
    // ends and the blank before the slash of an empty element. The whole output goes into the
    // failure message because a miss alone would not show which of these moved.
    EXPECT_NE(bytes.find("\r\n\t<!--Defined Classes-->\r\n"
                         "\t<Classes>\r\n"
                         "\t\t<ClassDef>\r\n"
                         "\t\t\t<Name>Empty</Name>\r\n"
                         "\r\n\t\t\t<!--Class constructor-->\r\n"
                         "\t\t\t<On_Create>\r\n"
                         "\t\t\t\t<Implementation />\r\n"
                         "\t\t\t</On_Create>\r\n"
                         "\r\n\t\t\t<!--Class destructor-->\r\n"
                         "\t\t\t<On_Destroy>\r\n"
                         "\t\t\t\t<Implementation />\r\n"
                         "\t\t\t</On_Destroy>\r\n"
                         "\r\n\t\t\t<!--Methods of this class-->\r\n"
                         "\t\t\t<Methods />\r\n"
                         "\r\n\t\t\t<!--Instance variables for this class-->\r\n"
                         "\t\t\t<Variables />\r\n"
                         "\t\t</ClassDef>\r\n"
                         "\t</Classes>\r\n"
                         "\r\n\t<!--Program actions-->\r\n"),
              std::string::npos)
        << bytes;
    // A class file carries no program element. The search includes the opening bracket, so the
    // comment "Program actions" matched above does not count as a hit.
    EXPECT_EQ(bytes.find("<Program"), std::string::npos);
    EXPECT_EQ(modeltest::RunXmllint(bytes), 0);

    // Built with kind 0 so that the class kind checked after loading must have been set by the
    // load itself.
    TZeltaFile back(0);
    ASSERT_EQ(LoadFromMemory(back, bytes, "file.zcf"), kStorageOk);
    EXPECT_EQ(back.GetKind(), TZeltaFile::kKindClass);
    ASSERT_EQ(back.GetClassList().size(), 1u);
    const TClassDef& empty = back.GetClassList().front();
    // An empty Implementation reads back as a body holding just its container node, not as a null
    // body. Null is what a load without bodies leaves, as the last test of this file checks, so
    // the two states can be told apart.
    EXPECT_EQ(DumpTree(empty.constructor.GetBody()), "cntr:ContainerSpecif3__1");
    EXPECT_EQ(DumpTree(empty.destructor.GetBody()), "cntr:ContainerSpecif3__1");
    EXPECT_EQ(empty.GetMethodCount(), 0u);
    // Actions of a class file hang below the bodies of its methods. The file-wide action tree
    // stays null, and code that handles class files must not expect a root there.
    EXPECT_EQ(back.GetActionTree(), nullptr);
}

// Builds a class with fields of many kinds set, saves it, checks the spellings in the text and
// then each value after loading. It also covers what is deliberately lost on writing: an unnamed
// method, an unknown type code and the type of a return value without a name.
TEST(ClassFile, MethodsParametersAndVariablesRoundTrip) {
    TZeltaFile file(TZeltaFile::kKindClass);
    TClassDef* cart = file.AddClass(CText("Cart"));
    cart->constructor.comments.AssignString("sets up");
    TMethodDef* add = cart->AddMethod(CText("Add"));
    add->comments.AssignString("adds one item");
    add->returnValueName.AssignString("count");
    add->returnValueType = kParamTypeText;
    add->useReturnValue = true;
    TParamDef* item = add->AddParameter(CText("item"));
    item->type = kParamTypeDocument;
    item->direction = kParamDirectionInOut;
    item->comments.AssignString("the item");
    // The new parameter is returned by pointer and changed in place. Its type is left as created,
    // so only the direction is checked for it later.
    add->AddParameter(CText("quantity"))->direction = kParamDirectionOut;
    TMethodDef* clear = cart->AddMethod(CText("Clear"));
    // Emptied explicitly, so that this method takes the path on which name and type of the return
    // value are left out of the file.
    clear->returnValueName.Clear();
    cart->AddMethod(CText());  // no name: not written
    cart->AddVariable(CText("items"))->type = kParamTypeArray;
    // A code no reader knows is written as "Any", so that the file still opens.
    cart->AddVariable(CText("odd"))->type = 9;
    file.AddClass(CText("Shelf"));

    uint16_t status = 1;
    const std::string bytes = SaveToBytes(file, false, &status);
    ASSERT_EQ(status, kStorageOk);
    // The direction constant for in and out is written with a slash, "In/Out". The reader also
    // takes the form without it, as the next test shows.
    EXPECT_NE(bytes.find("<MethodParameterItem DataType=\"Document\" Direction=\"In/Out\">"),
              std::string::npos);
    // Name, type and use flag must follow each other directly and in this order, five tabs deep.
    // The flag is written as the word TRUE in capitals.
    EXPECT_NE(bytes.find("<ReturnValueName>count</ReturnValueName>\r\n"
                         "\t\t\t\t\t<ReturnValueType>Text</ReturnValueType>\r\n"
                         "\t\t\t\t\t<UseReturnValue>TRUE</UseReturnValue>"),
              std::string::npos)
        << bytes;
    EXPECT_NE(bytes.find("<VariableDef DataType=\"Array\">"), std::string::npos);
    EXPECT_EQ(modeltest::RunXmllint(bytes), 0);

    TZeltaFile back(0);
    ASSERT_EQ(LoadFromMemory(back, bytes, "cart.zcf"), kStorageOk);
    ASSERT_EQ(back.GetClassList().size(), 2u);
    // Added as "Cart" and looked up as "cart": finding a class by name ignores case.
    TClassDef* readCart = back.FindClass(CText("cart"));
    ASSERT_NE(readCart, nullptr);
    EXPECT_EQ(Str(readCart->constructor.comments), "sets up");
    // Three methods were added and two come back, because the one without a name was skipped by
    // the writer.
    ASSERT_EQ(readCart->GetMethodCount(), 2u);
    TMethodDef* readAdd = readCart->FindMethod(CText("Add"));
    EXPECT_EQ(Str(readAdd->comments), "adds one item");
    EXPECT_EQ(Str(readAdd->returnValueName), "count");
    EXPECT_EQ(readAdd->returnValueType, kParamTypeText);
    EXPECT_TRUE(readAdd->useReturnValue);
    ASSERT_EQ(readAdd->GetParameterCount(), 2u);
    EXPECT_EQ(readAdd->GetParameter(0)->type, kParamTypeDocument);
    EXPECT_EQ(readAdd->GetParameter(0)->direction, kParamDirectionInOut);
    EXPECT_EQ(Str(readAdd->GetParameter(0)->comments), "the item");
    EXPECT_EQ(readAdd->GetParameter(1)->direction, kParamDirectionOut);
    // An empty return value name is written without name and type and reads back as type Any.
    TMethodDef* readClear = readCart->FindMethod(CText("Clear"));
    EXPECT_TRUE(readClear->returnValueName.IsEmpty());
    EXPECT_EQ(readClear->returnValueType, kParamTypeAny);
    EXPECT_FALSE(readClear->useReturnValue);
    EXPECT_EQ(readCart->FindInstanceVariable(CText("items"))->type, kParamTypeArray);
    // The code 9 set above was written as "Any", so the reader sees an ordinary type and the
    // original number is gone.
    EXPECT_EQ(readCart->FindInstanceVariable(CText("odd"))->type, kParamTypeAny);
    // The losses happen in the first save only. What was loaded from those bytes has no unnamed
    // method and no unknown code left, so saving it again must give identical text.
    EXPECT_EQ(SaveToBytes(back), bytes);
}

// Feeds the reader spellings that the writer does not produce: "DOM" for the document type,
// "InOut" without the slash, and a return value type it does not know, which becomes Any instead
// of failing the load.
TEST(ClassFile, ReaderAcceptsTheOtherSpellings) {
    // The first literal is wrapped in std::string because kEmptySpecials is a char array, and two
    // char arrays cannot be joined with +.
    const std::string text =
        ClassFile(std::string("<ClassDef><Name>C</Name>") + kEmptySpecials +
                  "<Methods><MethodDef><Name>M</Name><MethodParameterList>"
                  "<MethodParameterItem DataType=\"DOM\" Direction=\"InOut\"><Name>p</Name>"
                  "</MethodParameterItem></MethodParameterList><Implementation/>"
                  "<ReturnValueType>Nonsense</ReturnValueType>"
                  "<UseReturnValue>FALSE</UseReturnValue></MethodDef></Methods>"
                  "<Variables/></ClassDef>");
    TZeltaFile file(0);
    ASSERT_EQ(LoadFromMemory(file, text, "c.zcf"), kStorageOk);
    TMethodDef* method = file.FindClass(CText("C"))->FindMethod(CText("M"));
    EXPECT_EQ(method->GetParameter(0)->type, kParamTypeDocument);
    EXPECT_EQ(method->GetParameter(0)->direction, kParamDirectionInOut);
    EXPECT_TRUE(method->useReturnValue);
    EXPECT_EQ(method->returnValueType, kParamTypeAny);
    // No ReturnValueName element: the name is empty.
    EXPECT_TRUE(method->returnValueName.IsEmpty());
    // Saving normalises: the accepted variants are replaced by the writer's own spelling, so they
    // do not survive a load and save.
    const std::string saved = SaveToBytes(file);
    EXPECT_NE(saved.find("DataType=\"Document\" Direction=\"In/Out\""), std::string::npos);
}

// Each row loads one small file and compares the status. The rows "valid" and "empty Classes" are
// the controls: they show that the shared scaffolding loads, so a corrupt status in the other rows
// comes from the defect that the row names.
TEST(ClassFile, StructuralDefectsAreCorrupt) {
    // An opening half that ends inside the parameter list; methodEnd closes it. Joined directly
    // they form a valid method without parameters, and a row puts its faulty parameter between the
    // two.
    const std::string method = "<MethodDef><Name>M</Name><MethodParameterList>";
    const std::string methodEnd = "</MethodParameterList><Implementation/></MethodDef>";
    // Supplies a complete class around the given methods and variables, so that those two
    // fragments are the sole difference between the rows that use it.
    auto withMethods = [&](const std::string& methods, const std::string& variables = "") {
        return ClassFile(std::string("<ClassDef><Name>C</Name>") + kEmptySpecials + "<Methods>" +
                         methods + "</Methods><Variables>" + variables + "</Variables></ClassDef>");
    };
    // Unknown words are not treated alike. An unknown DataType of a variable or an unknown
    // Direction of a parameter makes the file corrupt, while an unknown return value type is read
    // as Any in the test above. The last row is well formed as XML but refers to C.On_Create.X
    // while Actions is empty, so a reference that cannot be resolved also fails the load.
    const struct {
        const char* name;
        std::string text;
        uint16_t status;
    } cases[] = {
        {"valid", withMethods(method + methodEnd), kStorageOk},
        {"empty Classes", ClassFile(""), kStorageOk},
        {"class without a name", ClassFile("<ClassDef><Name/></ClassDef>"), kStorageCorrupt},
        {"no Methods",
         ClassFile(std::string("<ClassDef><Name>C</Name>") + kEmptySpecials +
                   "<Variables/></ClassDef>"),
         kStorageCorrupt},
        {"constructor without Implementation",
         ClassFile("<ClassDef><Name>C</Name><On_Create/><On_Destroy><Implementation/>"
                   "</On_Destroy><Methods/><Variables/></ClassDef>"),
         kStorageCorrupt},
        {"method without a name", withMethods("<MethodDef><Name/></MethodDef>"), kStorageCorrupt},
        {"method without Implementation",
         withMethods("<MethodDef><Name>M</Name><MethodParameterList/></MethodDef>"),
         kStorageCorrupt},
        {"parameter without a name",
         withMethods(method + "<MethodParameterItem DataType=\"Any\"/>" + methodEnd),
         kStorageCorrupt},
        {"parameter without a type",
         withMethods(method + "<MethodParameterItem><Name>p</Name></MethodParameterItem>" +
                     methodEnd),
         kStorageCorrupt},
        {"parameter of an unknown direction",
         withMethods(method +
                     "<MethodParameterItem DataType=\"Any\" Direction=\"Sideways\">"
                     "<Name>p</Name></MethodParameterItem>" +
                     methodEnd),
         kStorageCorrupt},
        {"variable without a name", withMethods("", "<VariableDef DataType=\"Any\"/>"),
         kStorageCorrupt},
        {"variable of an unknown type",
         withMethods("", "<VariableDef DataType=\"Number\"><Name>v</Name></VariableDef>"),
         kStorageCorrupt},
        {"no Actions",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n<ZCF Version=\"0x02000002\">"
         "<Classes/></ZCF>",
         kStorageCorrupt},
        {"body refers to a missing action",
         ClassFile("<ClassDef><Name>C</Name><On_Create><Implementation><ActionRef "
                   "Ref=\"C.On_Create.X\"/></Implementation></On_Create><On_Destroy>"
                   "<Implementation/></On_Destroy><Methods/><Variables/></ClassDef>"),
         kStorageCorrupt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each row, so that whatever a failed load leaves behind cannot affect
        // the next one.
        TZeltaFile file(0);
        EXPECT_EQ(LoadFromMemory(file, c.text, "c.zcf"), c.status);
    }
}

// Two methods whose bodies both hold an action named Loop.
TZeltaFile* TwoBodies() {
    // The caller owns the returned file; the test below puts it in a unique_ptr at once.
    auto* file = new TZeltaFile(TZeltaFile::kKindClass);
    TClassDef* definition = file->AddClass(CText("Class"));
    // Each method gets its own builder, whose tree is handed over by Release. The inner results
    // action takes the method's name, so the first body is Loop around First and its full name
    // becomes Class.First.First.
    for (const char* name : {"First", "Second"}) {
        TreeBuilder body;
        TActionNode* loop = body.Add(kKindWhile, "Loop");
        body.Add(kKindResults, name, TreeBuilder::Branch(loop));
        definition->AddMethod(CText(name))->SetBody(body.Release());
    }
    return file;
}

// Action names need to be unique only within one body. In the file each action is stored under
// class, method and action name, which keeps the two Loop actions apart, and the body refers to
// them by these full names.
TEST(ClassFile, BodiesShareActionsUnderTheirOwnNames) {
    std::unique_ptr<TZeltaFile> file(TwoBodies());
    uint16_t status = 1;
    const std::string bytes = SaveToBytes(*file, false, &status);
    ASSERT_EQ(status, kStorageOk);
    EXPECT_NE(bytes.find("ID=\"Class.First.Loop\""), std::string::npos);
    EXPECT_NE(bytes.find("ID=\"Class.Second.Loop\""), std::string::npos);
    // References nest as the actions do: the results action stands one tab deeper, inside the
    // reference to its loop.
    EXPECT_NE(bytes.find("<ActionRef Ref=\"Class.First.Loop\">\r\n"
                         "\t\t\t\t\t\t\t<ActionRef Ref=\"Class.First.First\" />"),
              std::string::npos)
        << bytes;

    TZeltaFile back(0);
    ASSERT_EQ(LoadFromMemory(back, bytes, "two.zcf"), kStorageOk);
    TClassDef* definition = back.FindClass(CText("Class"));
    // After loading, the class and method prefix is gone again and the actions carry their short
    // names. The containers around and inside the loop appear in the tree although the reference
    // list above does not show them.
    EXPECT_EQ(DumpTree(definition->FindMethod(CText("First"))->GetBody()),
              "cntr:ContainerSpecif2__1[whil:Loop[cntr:ContainerSpecif__2[null:First]]]");
    EXPECT_EQ(DumpTree(definition->FindMethod(CText("Second"))->GetBody()),
              "cntr:ContainerSpecif2__1[whil:Loop[cntr:ContainerSpecif__2[null:Second]]]");
    // Would fail if the prefix stayed in the names, since a second save would then put it in front
    // again.
    EXPECT_EQ(SaveToBytes(back), bytes);

    // Without bodies every name, parameter and variable is read, and no body.
    const std::string path = storagetest::TempPath("two.zcf");
    // Written to disk because this load goes through a TDataFile, which opens a path, where the
    // loads above read from memory.
    ASSERT_TRUE(corvane::test::WriteFile(path, bytes));
    TDataFile in;
    CText name(path.c_str());
    ASSERT_EQ(in.Open(&name, TDiskFile::kModeReadAll), kStorageOk);
    TZeltaFile names(0);
    TQuerySpecificationServer factory;
    EXPECT_EQ(names.Load(&in, &factory, nullptr, false, false), kStorageOk);
    // Closed before the checks, so the names read below must already be held by the file object.
    in.Close();
    TClassDef* named = names.FindClass(CText("Class"));
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->GetMethodCount(), 2u);
    // Null here means that the body was not read. A body that was read but is empty gives a
    // container node instead.
    EXPECT_EQ(named->FindMethod(CText("First"))->GetBody(), nullptr);
    EXPECT_EQ(named->constructor.GetBody(), nullptr);
}

}  // namespace
