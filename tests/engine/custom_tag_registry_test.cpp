// Custom-tag package definitions read from real folders of definition files: header checks,
// validation and normalisation, duplicates, load results and the warnings of the log.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/custom_tag_registry.h"
#include "support/captured_log.h"
#include "support/page_harness.h"
#include "support/text_string.h"

namespace custom_tag_registry_test {
namespace {

using corvane::test::CapturedLog;
using corvane::test::Str;
using corvane::test::TempFolder;

// Each test writes definition files into a temporary folder, loads that folder into a registry,
// then checks the return code, the stored packages, objects and tags, and the captured log lines.
// The string builders below nest in one direction: tag and object text goes into a package,
// packages go under the root element, and the two header lines go in front. A fault in a
// definition shows up as a warning and a missing or normalised entry, while the load itself still
// returns 0. Warnings are compared as full text, so a changed message or path form in the loader
// has to be changed here too.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>";
const std::string kDocumentType = "<!DOCTYPE TAGPACKAGES SYSTEM \"ctags.dtd\" >";

// The chosen line end follows both header lines but does not touch the body, so a test can vary
// the header alone.
std::string DefinitionFile(const std::string& body, const std::string& lineEnd = "\n") {
    return kDeclaration + lineEnd + kDocumentType + lineEnd + body;
}

// Both the objects and the tags element are written even when their text is empty. That matters
// because a package lacking either element is reported and its contents are not read. The
// arguments are pasted in unescaped, so they must already be valid markup.
std::string Package(const std::string& id, const std::string& objects, const std::string& tags) {
    return "<packagedef id=\"" + id + "\"><author>Ann</author><objects>" + objects +
           "</objects><tags>" + tags + "</tags></packagedef>";
}

std::string Packages(const std::string& packages) {
    return DefinitionFile("<tagpackages>" + packages + "</tagpackages>\n");
}

// The shared object that the default tags refer to. Its id has to stay equal to the default object
// argument of Tag, or those tags would be stored without an object and never be found.
const std::string kCartObject =
    "<objectdef id=\"cart\" type=\"zcf\"><name>shop.zcf?Class=Cart</name></objectdef>";

// The defaults give a tag that passes validation inside a package holding kCartObject. Passing an
// empty inner text removes the method element, which one test uses on purpose.
std::string Tag(const std::string& name, const std::string& object = "cart",
                const std::string& inner = "<method>Add</method>") {
    return "<tagdef name=\"" + name + "\" objectid=\"" + object + "\">" + inner + "</tagdef>";
}

// Names come back in stored order, so comparing the vector checks the order and the absence of
// extra tags as well as the names.
std::vector<std::string> TagNames(const TCustomTagRegistry& registry) {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < registry.GetTags().GetCount(); ++i) {
        names.push_back(Str(registry.GetTags().GetAt(i)->name));
    }
    return names;
}

// GoogleTest builds a new fixture for each test, so a test starts with an empty registry and its
// own folder. Members are created in the order written and destroyed in reverse, so the log
// capture exists for the registry's whole life.
class CustomTagPackages : public ::testing::Test {
protected:
    // Passes on the loader's code unchanged. The tests expect 0 for a finished load, -6 when no
    // definition file could be used, and 1 when the folder cannot be listed.
    int16_t Load(const std::string& folder) { return registry.LoadDefinitions(folder.c_str()); }
    // Joins with a backslash because the loader's messages show the path in that form.
    std::string FilePath(const char* name) const { return folder.Path() + "\\" + name; }

    CapturedLog log;
    TempFolder folder;
    TCustomTagRegistry registry;
};

TEST_F(CustomTagPackages, HeadersAreCheckedBeforeTheDocumentIsRead) {
    const std::string body =
        "<tagpackages>" + Package("p", kCartObject, Tag("T")) + "</tagpackages>";
    struct Case {
        const char* name;
        std::string contents;
        bool accepted;
    };
    // Both header lines are matched without regard to letter case, although XML itself is
    // case-sensitive, and either line end will do. Quote style and position do count: single
    // quotes, a byte order mark or a leading blank line are enough for refusal. The text file
    // shows that the extension does not exclude a file from being read.
    const Case cases[] = {
        {"lf.xml", DefinitionFile(body), true},
        {"crlf.xml", DefinitionFile(body, "\r\n"), true},
        {"capitals.xml",
         "<?XML VERSION=\"1.0\" ENCODING=\"iso-8859-1\" ?>\n"
         "<!doctype tagpackages system \"CTAGS.DTD\" >\n" +
             body,
         true},
        {"quotes.xml",
         "<?xml version='1.0' encoding='ISO-8859-1' ?>\n" + kDocumentType + "\n" + body, false},
        {"bom.xml", "\xEF\xBB\xBF" + DefinitionFile(body), false},
        {"blank.xml", "\n" + DefinitionFile(body), false},
        {"notes.txt", "Plain notes, nothing in XML at all, but long enough to be read.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A separate folder and registry for each case, so that finding the tag can only be the
        // result of this one file.
        TempFolder one;
        one.Write(c.name, c.contents);
        TCustomTagRegistry loaded;
        // The captured lines are shared by all registries, so those of the previous case are
        // dropped first.
        CapturedLog::Lines().clear();
        // The result is 0 for refused files too. Only the tag lookup and the warning tell the two
        // outcomes apart.
        EXPECT_EQ(loaded.LoadDefinitions(one.Path().c_str()), 0);
        // The file declares the tag as 'T' and the lookup asks for 't', so this also covers lookup
        // without regard to case.
        EXPECT_EQ(loaded.FindTag("t") != nullptr, c.accepted);
        const std::string refused =
            "WARNING: Invalid xml header in document - '" + one.Path() + "\\" + c.name + "'";
        EXPECT_EQ(CapturedLog::Has(refused), !c.accepted);
    }
}

TEST_F(CustomTagPackages, DocumentShapeFaults) {
    // The letter prefixes fix the reading order, because the expected warnings are compared as one
    // ordered list. This first file shows that the root element name is case-sensitive, unlike the
    // document type line.
    folder.Write(
        "a_root.xml",
        DefinitionFile("<TAGPACKAGES>" + Package("p", kCartObject, Tag("A")) + "</TAGPACKAGES>"));
    folder.Write("b_broken.xml", DefinitionFile("<tagpackages><packagedef id=\"p\">"));
    folder.Write("c_nopackage.xml", DefinitionFile("<tagpackages><other/></tagpackages>"));
    folder.Write("d_noid.xml", DefinitionFile("<tagpackages><packagedef><objects/><tags/>"
                                              "</packagedef></tagpackages>"));
    // The object in here is valid. It is there to show that a missing tags element keeps the
    // objects from being read as well.
    folder.Write("e_notags.xml",
                 DefinitionFile("<tagpackages><packagedef id=\"lone\"><objects>" + kCartObject +
                                "</objects></packagedef></tagpackages>"));
    // The declaration is complete and the second line is cut off, so the fault is reported against
    // the document type and not against the header.
    folder.Write("f_short.xml", kDeclaration + "\n<!DOC");
    EXPECT_EQ(Load(folder.Path()), 0);
    EXPECT_TRUE(TagNames(registry).empty());
    const std::vector<std::string> expected = {
        "WARNING: Invalid element, expected -tagpackages-, in '" + FilePath("a_root.xml") + "'",
        "WARNING: Invalid xml document - '" + FilePath("b_broken.xml") + "'",
        "WARNING: Invalid element, expected -packagedef-, in '" + FilePath("c_nopackage.xml") + "'",
        "WARNING: Packageid was missing in '" + FilePath("d_noid.xml") + "'.",
        "WARNING: Document did not contain an -objects- or -tags- element, in 'lone' of '" +
            FilePath("e_notags.xml") + "'.",
        "WARNING: Invalid xml doctype - '" + FilePath("f_short.xml") + "'",
    };
    // Comparing the whole list also proves that each of the six files gives exactly one warning.
    EXPECT_EQ(CapturedLog::Lines(), expected);
    // A package without objects or tags stays, empty.
    ASSERT_EQ(registry.GetPackages().GetCount(), 1u);
    EXPECT_EQ(Str(registry.GetPackages().GetAt(0)->id), "lone");
    // The valid cart object of e_notags.xml was not stored.
    EXPECT_EQ(registry.GetObjects().GetCount(), 0u);
}

TEST_F(CustomTagPackages, ObjectsAreValidatedAndNormalised) {
    // Twelve definitions, of which three are kept: 'bean', 'com' and 'com2'. The last one repeats
    // 'bean' in capitals and is refused, since ids are compared without regard to case.
    const std::string objects =
        "<objectdef id=\"bean\" type=\"JavaBean\" systemobject=\"maybe\"><name> com.x.Bean "
        "</name><initstring>i</initstring><user>u</user><password>p</password>"
        "<scope>user</scope><varname>b</varname></objectdef>"
        "<objectdef id=\"com\" type=\"com\" systemobject=\"true\"><name>X.Y</name>"
        "<initstring>i</initstring><user>u</user><password>p</password></objectdef>"
        "<objectdef id=\"com2\" type=\"COM\"><name>X.Z</name></objectdef>"
        "<objectdef id=\"badtype\" type=\"perl\"><name>n</name></objectdef>"
        "<objectdef id=\"badsys\" type=\"COM\" systemobject=\"yes\"><name>n</name></objectdef>"
        "<objectdef id=\"noname\" type=\"zcf\"/>"
        "<objectdef id=\"emptyname\" type=\"zcf\"><name> </name></objectdef>"
        "<objectdef id=\"badscope\" type=\"zcf\"><name>n</name><scope>global</scope>"
        "<varname>v</varname></objectdef>"
        "<objectdef id=\"novar\" type=\"zcf\"><name>n</name><scope>local</scope></objectdef>"
        "<objectdef type=\"zcf\"><name>n</name></objectdef>"
        "<objectdef id=\"notype\"><name>n</name></objectdef>"
        "<objectdef id=\"BEAN\" type=\"zcf\"><name>again</name></objectdef>";
    // The empty tags text still produces a tags element, which is what lets the objects be read.
    folder.Write("objects.xml", Packages(Package("pk", objects, "")));
    EXPECT_EQ(Load(folder.Path()), 0);

    ASSERT_EQ(registry.GetObjects().GetCount(), 3u);
    const TObjectDef* bean = registry.FindObjectDef(CText("Bean"));
    ASSERT_NE(bean, nullptr);
    EXPECT_EQ(Str(bean->type), "JAVABEAN");
    // The file says 'maybe'. On this JavaBean the value becomes FALSE without refusal, whereas
    // 'yes' on the COM object 'badsys' gets that object refused.
    EXPECT_EQ(Str(bean->systemObject), "FALSE");
    EXPECT_EQ(Str(bean->name), "com.x.Bean");
    // The file supplies all three values, but none is kept for the JavaBean. The joined string is
    // empty only if each part is. The COM object below keeps the same three.
    EXPECT_EQ(Str(bean->initString) + Str(bean->user) + Str(bean->password), "");
    EXPECT_EQ(Str(bean->scope), "USER");
    EXPECT_EQ(Str(bean->package->id), "pk");
    const TObjectDef* com = registry.FindObjectDef(CText("COM"));
    ASSERT_NE(com, nullptr);
    EXPECT_EQ(Str(com->systemObject) + "|" + Str(com->initString) + "|" + Str(com->user) + "|" +
                  Str(com->password),
              "TRUE|i|u|p");
    // No systemobject attribute was given, so the value falls back to FALSE.
    EXPECT_EQ(Str(registry.FindObjectDef(CText("com2"))->systemObject), "FALSE");

    const std::string where = "in 'pk' of '" + FilePath("objects.xml") + "'";
    // An absent name and a blank one have different messages, as 'noname' and 'emptyname' show.
    // The object 'novar' gives two lines, one for the reason and one for the refusal. Presence is
    // tested line by line here, so neither order nor additional lines would fail the test.
    for (const std::string& line : {
             "WARNING: Document did not contain a valid -type- for object 'badtype' " + where + ".",
             "WARNING: Document did not contain a valid -systemobject- for object 'badsys' " +
                 where + ".",
             "WARNING: Object id 'noname' did not contain a -name-, " + where + ".",
             "WARNING: Document did not contain a valid -name- for object 'emptyname' " + where +
                 ".",
             "WARNING: Document did not contain a valid -scope- for object 'badscope' " + where +
                 ".",
             "WARNING: Document contained a valid -scope- but not a -varname- for object 'novar' " +
                 where + ".",
             "WARNING: Could not add -objectid- 'novar', in '" + FilePath("objects.xml") + "'.",
             "WARNING: Document did not contain an -objectdef id-, " + where + ".",
             "WARNING: Object id 'notype' did not contain a -type-, " + where + ".",
             "WARNING: Package contains a duplicate -objectid-, 'BEAN' found " + where + ".",
         }) {
        EXPECT_TRUE(CapturedLog::Has(line)) << line;
    }
}

TEST_F(CustomTagPackages, TagsAndAttributesAreValidatedAndNormalised) {
    // Thirteen tags, six of them kept. The final 'MY_TAG2' differs from the earlier 'my_tag2' only
    // in case and counts as a duplicate.
    const std::string tags =
        Tag("1abc") + Tag("my-tag") + Tag("my_tag2") +
        Tag("getter", "cart", "<method>Count</method><encoding>url</encoding>") +
        "<tagdef name=\"lower\" objectid=\"cart\" methodtype=\"get\"><method>M</method></tagdef>"
        "<tagdef name=\"posted\" objectid=\"cart\" methodtype=\"POST\"><method>M</method>"
        "</tagdef>" +
        Tag("badenc", "cart", "<method>M</method><encoding>html</encoding>") +
        Tag("nomethod", "cart", "") + Tag("orphan", "nosuch") +
        "<tagdef objectid=\"cart\"/><tagdef name=\"noobject\"/>"
        "<tagdef name=\"withattrs\" objectid=\"CART\"><attrdef name=\"early\"/>"
        "<method>Add</method><tagdesc> Adds </tagdesc>"
        "<attrdef name=\"product\" required=\"true\"><defaultvalue>x</defaultvalue>"
        "<type>Text</type></attrdef>"
        "<attrdef name=\"quantity\"><defaultvalue> 1 </defaultvalue></attrdef>"
        "<attrdef name=\"bad\" required=\"yes\"/><attrdef/></tagdef>" +
        Tag("MY_TAG2");
    folder.Write("tags.xml", Packages(Package("pk", kCartObject, tags)));
    EXPECT_EQ(Load(folder.Path()), 0);

    // The order is that of the document. 'nomethod' and 'orphan' each cause a warning and are
    // stored all the same, so a warning does not always mean that the tag was dropped.
    const std::vector<std::string> kept = {"my_tag2",  "getter", "lower",
                                           "nomethod", "orphan", "withattrs"};
    EXPECT_EQ(TagNames(registry), kept);
    EXPECT_EQ(Str(registry.FindTag("LOWER")->methodType), "GET");
    // Without a methodtype attribute the tag gets INVOKE.
    EXPECT_EQ(Str(registry.FindTag("getter")->methodType), "INVOKE");
    EXPECT_EQ(Str(registry.FindTag("getter")->encoding), "URL");
    // A tag whose object is missing stays, but is never found.
    EXPECT_EQ(registry.FindTag("orphan"), nullptr);
    EXPECT_FALSE(registry.DefinesTag(CText("orphan")));
    EXPECT_TRUE(registry.DefinesTag(CText("My_Tag2")));

    const TTagDef* withAttrs = registry.FindTag("withattrs");
    ASSERT_NE(withAttrs, nullptr);
    EXPECT_EQ(Str(withAttrs->description), "Adds");
    // Pointers are compared: the tag wrote the id as 'CART' and must still lead to the one stored
    // object, not to a copy.
    EXPECT_EQ(withAttrs->object, registry.FindObjectDef(CText("cart")));
    // Attributes are read after the tag's last own child: the one before the method is not.
    ASSERT_EQ(withAttrs->attributes.GetCount(), 2u);
    const TAttrDef* product = withAttrs->attributes.GetAt(0);
    // With required set to true the default value 'x' is discarded, hence the empty field between
    // the bars. The type keeps its letter case, unlike an object's type.
    EXPECT_EQ(Str(product->name) + "|" + Str(product->required) + "|" + Str(product->defaultValue) +
                  "|" + Str(product->type),
              "product|TRUE||Text");
    const TAttrDef* quantity = withAttrs->attributes.GetAt(1);
    // A missing required attribute becomes FALSE, and the optional attribute keeps its default,
    // trimmed from ' 1 ' to '1'.
    EXPECT_EQ(Str(quantity->required) + "|" + Str(quantity->defaultValue), "FALSE|1");

    // Holds no final full stop because some messages end with one and others do not.
    const std::string where = "in 'pk' of '" + FilePath("tags.xml") + "'";
    for (const std::string& line : {
             "WARNING: First character in -tag name- is not a letter for tag '1abc' " + where + ".",
             "WARNING: The -tag name- 'my-tag' contains non numberic or non albethical "
             "characters " +
                 where + ".",
             "WARNING: Could not add tag 'my-tag', " + where,
             "WARNING: Document did not contain a valid -methodtype- for 'posted' tag " + where +
                 ".",
             "WARNING: Document did not contain a valid -encoding- attribute for 'badenc' tag " +
                 where + ".",
             "WARNING: Document did not contain a -method- for 'nomethod' tag " + where + ".",
             "WARNING: Could not find corresponding -objectdef- for tag 'orphan', in package "
             "'pk' of '" +
                 FilePath("tags.xml") + "'",
             "WARNING: Document did not contain a -tag name-, " + where + ".",
             "WARNING: Document did not contain an -objectid- for tag 'noobject', " + where + ".",
             "WARNING: Document has attributes but the -required- attribute is invalid, for "
             "'withattrs' tag " +
                 where + ".",
             "WARNING: Could not add -attribure- 'bad', in '" + FilePath("tags.xml") + "'.",
             "WARNING: Document has attributes but no -attribute name-, for 'withattrs' tag " +
                 where + ".",
             "WARNING: Document contains a duplicate -tag-, 'MY_TAG2' found " + where + ".",
         }) {
        EXPECT_TRUE(CapturedLog::Has(line)) << line;
    }
}

TEST_F(CustomTagPackages, ObjectsOfOneIdInTwoPackagesServeTagsFromTheFirst) {
    // Files are read in name order.
    folder.Write("1.xml", Packages(Package("first", kCartObject, Tag("one"))));
    folder.Write("2.xml", Packages(Package("second",
                                           "<objectdef id=\"CART\" type=\"zcf\"><name>other</name>"
                                           "</objectdef>",
                                           Tag("two") + Tag("ONE"))));
    EXPECT_EQ(Load(folder.Path()), 0);
    // The same id in packages with different ids is no clash, so both objects are stored. Tag
    // names, in contrast, must be unique over all packages, which is why 'ONE' is refused below.
    ASSERT_EQ(registry.GetObjects().GetCount(), 2u);
    const TTagDef* two = registry.FindTag("two");
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(Str(two->package->id), "second");
    // Tag 'two' sits in the second package next to an object named 'other', yet it is bound to the
    // object that was loaded first.
    EXPECT_EQ(Str(two->object->name), "shop.zcf?Class=Cart");
    EXPECT_EQ(Str(two->object->package->id), "first");
    EXPECT_EQ(TagNames(registry), (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(
        CapturedLog::Has("WARNING: Document contains a duplicate -tag-, 'ONE' found in "
                         "'second' of '" +
                         FilePath("2.xml") + "'."));
}

TEST_F(CustomTagPackages, LoadResultsAndReloads) {
    // Nothing to load.
    EXPECT_EQ(registry.LoadDefinitions(nullptr), 0);
    EXPECT_EQ(registry.LoadDefinitions(""), 0);
    // An empty folder.
    EXPECT_EQ(Load(folder.Path()), -6);
    EXPECT_TRUE(CapturedLog::Has("INFO: No Tag Definition files were found"));
    // A folder that cannot be listed, in its stored form.
    CapturedLog::Lines().clear();
    // The warning quotes the search pattern: the path as passed, forward slash included, followed
    // by a backslash and an asterisk.
    EXPECT_EQ(Load(folder.Path() + "/missing"), 1);
    EXPECT_EQ(CapturedLog::Lines(),
              (std::vector<std::string>{"WARNING: Could not get file information from: " +
                                        folder.Path() + "/missing\\*"}));
    // Relies on the machine that runs the test having no such folder.
    EXPECT_EQ(Load("C:\\Tags"), 1);

    // An empty file cannot be opened; a folder entry is not a file.
    TempFolder tags;
    tags.Write("empty.xml", "");
    CapturedLog::Lines().clear();
    // The only file present could not be opened, so the result is the same as for an empty folder.
    EXPECT_EQ(registry.LoadDefinitions(tags.Path().c_str()), -6);
    EXPECT_TRUE(CapturedLog::Has("WARNING: Could not open file at location '" + tags.Path() +
                                 "\\empty.xml'"));

    tags.Write("shop.tags", Packages(Package("shop", kCartObject, Tag("add") + Tag("total"))));
    std::filesystem::create_directory(tags.Path() + "/sub.xml");
    // One usable file is enough for 0, even with the empty file still in place and a directory
    // whose name looks like a file.
    EXPECT_EQ(registry.LoadDefinitions(tags.Path().c_str()), 0);
    EXPECT_EQ(Str(registry.GetFolder()), tags.Path());
    EXPECT_EQ(TagNames(registry), (std::vector<std::string>{"add", "total"}));

    // Again without Clear: the package twice, its object and tags refused as duplicates.
    CapturedLog::Lines().clear();
    EXPECT_EQ(registry.LoadDefinitions(nullptr), 0);
    EXPECT_EQ(registry.GetPackages().GetCount(), 2u);
    // The package is stored a second time, but its object is refused. Together with the
    // two-package test this shows that object ids clash between packages of equal id, not only
    // within one package element.
    EXPECT_EQ(registry.GetObjects().GetCount(), 1u);
    EXPECT_EQ(TagNames(registry), (std::vector<std::string>{"add", "total"}));
    EXPECT_TRUE(
        CapturedLog::Has("WARNING: Package contains a duplicate -objectid-, 'cart' found "
                         "in 'shop' of '" +
                         tags.Path() + "\\shop.tags'."));

    // Clear keeps the folder; the reload gives a fresh set.
    registry.Clear();
    EXPECT_EQ(registry.GetPackages().GetCount(), 0u);
    // Null still works after Clear because the folder survives it. The single package below shows
    // that nothing of the earlier two loads is left.
    EXPECT_EQ(registry.LoadDefinitions(nullptr), 0);
    EXPECT_EQ(registry.GetPackages().GetCount(), 1u);
    EXPECT_EQ(TagNames(registry), (std::vector<std::string>{"add", "total"}));
}

TEST_F(CustomTagPackages, NoDocumentTypeDefinitionIsRead) {
    // A ctags.dtd beside the files would define the entity; it is never opened, so the
    // reference expands to nothing (and the file itself is refused by the header check). The
    // fixed document-type line leaves no room for an internal subset, so a definition file
    // declares no entity of its own either.
    folder.Write("ctags.dtd",
                 "<!-- Tag package definitions -->\n"
                 "<!ENTITY injected \"FROM-THE-DTD\">\n");
    folder.Write("p.xml", Packages(Package("p", kCartObject,
                                           Tag("t", "cart",
                                               "<method>M</method><tagdesc>[&injected;]"
                                               "</tagdesc>"))));
    EXPECT_EQ(Load(folder.Path()), 0);
    const TTagDef* tag = registry.FindTag("t");
    ASSERT_NE(tag, nullptr);
    // Checks only that the text from the file beside it is absent, not what the description holds
    // instead.
    EXPECT_EQ(Str(tag->description).find("FROM-THE-DTD"), std::string::npos);
    // The loader treats ctags.dtd as one more candidate file in the folder, and its first line is
    // not the declaration. The load returns 0 regardless.
    EXPECT_TRUE(CapturedLog::Has("WARNING: Invalid xml header in document - '" +
                                 FilePath("ctags.dtd") + "'"));
}

TEST_F(CustomTagPackages, WarningsNameTheirOwnLoad) {
    // A tag name starting with a digit is refused, so each of the two loads has a warning to
    // report.
    folder.Write("a.xml", Packages(Package("alpha", kCartObject, Tag("9x"))));
    TempFolder other;
    other.Write("b.xml", Packages(Package("beta", kCartObject, Tag("8y"))));
    TCustomTagRegistry second;
    EXPECT_EQ(Load(folder.Path()), 0);
    EXPECT_EQ(second.LoadDefinitions(other.Path().c_str()), 0);
    // Each registry keeps the context of its own load.
    EXPECT_EQ(Str(registry.GetMessageContext().package), "alpha");
    EXPECT_EQ(Str(registry.GetMessageContext().file), FilePath("a.xml"));
    EXPECT_EQ(Str(second.GetMessageContext().package), "beta");
    EXPECT_TRUE(CapturedLog::Has("WARNING: Could not add tag '8y', in 'beta' of '" + other.Path() +
                                 "\\b.xml'"));
}

}  // namespace
}  // namespace custom_tag_registry_test
