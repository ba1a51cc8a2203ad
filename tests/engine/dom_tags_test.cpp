// The document update and query tags through the real expansion, with xmllint reading the
// documents they leave (written out with xmltree's writer) as the oracle.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/document_variable.h"
#include "engine/scopes.h"
#include "engine/variable.h"
#include "support/array_rows.h"
#include "support/child_process.h"
#include "support/page_harness.h"
#include "support/source_folder.h"
#include "xmltree/dom.h"

namespace {

using corvane::test::ErrorList;
using corvane::test::PageHarness;
using corvane::test::Rows;

// Both items have an id, but only the first has k and only the second has j, so a table of their
// attributes needs three columns with gaps. The note has no attributes at all, which gives the
// query tests an element with nothing to list.
const char* const kItems =
    "<root a='1'><item id='i1' k='x'>one</item><item id='i2' j='y'>two</item>"
    "<note>n</note></root>";

// Tests the same fixed path that Xmllint() runs, so the two have to change together. Tests that
// depend on it skip themselves when it is not executable.
bool HaveXmllint() {
    return access("/usr/bin/xmllint", X_OK) == 0;
}

// The document of the local variable as xmltree writes it, or "" when there is none.
std::string Written(PageHarness& page, const char* name) {
    // The pointer is only borrowed here and is not deleted, unlike the Variable objects that other
    // tests take from FindRequestVariable() into a unique_ptr.
    dom::Document* document = FindDocumentVariable(&page.Request(), CText(name), CText("local"));
    if (document == nullptr) {
        return "";
    }
    std::ostringstream stream;
    document->output(stream, -1);
    return stream.str();
}

// xmllint's answer to the XPath expression over the document text.
std::string Xmllint(const std::string& xml, const std::string& xpath) {
    corvane::test::TempFolder folder;
    const std::string file = folder.Write("doc.xml", xml);
    std::string output;
    corvane::test::RunCommand("/usr/bin/xmllint --xpath " + corvane::test::Quoted(xpath) + " " +
                                  corvane::test::Quoted(file) + " 2>/dev/null",
                              &output);
    // xmllint ends its answer with a line break that is not part of the value. Removing it lets
    // the tests compare with plain strings such as "3"; line breaks that end the value itself go
    // too.
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) {
        output.pop_back();
    }
    return output;
}

// A local document "d" made by @DOMINSERT.
void MakeDocument(PageHarness& page, const std::string& xml) {
    // The markup becomes the body of the tag, so it has to be a fragment that can stand there. The
    // ASSERT below returns from this helper only and not from the calling test, and it prints the
    // parser's last error to explain a document that was not accepted.
    page.Expand("<@DOMINSERT OBJECT=d SCOPE=local>" + xml + "</@DOMINSERT>");
    ASSERT_EQ(page.Errors(), ErrorList()) << dom::DOMImplementation::getLastParseError();
}

// One update run against a fresh copy of the base document. The error list is compared as a whole,
// so an empty one means that the tag must report nothing, and each answer is checked even when
// errors are expected.
struct UpdateCase {
    std::string page;
    std::vector<std::pair<std::string, std::string>> answers;  // XPath, xmllint's answer
    ErrorList errors;
};

TEST(DomUpdateTags, ChangesReadBackThroughXmllint) {
    if (!HaveXmllint()) {
        GTEST_SKIP() << "no xmllint";
    }
    const std::string base = "<root><item>a</item><item>b</item><item>c</item></root>";
    // Entities nested five deep, 16 references each: far past the parser's expansion limit.
    std::string bomb = "<!DOCTYPE a [<!ENTITY b '" + std::string(64, 'b') + "'>";
    // Each entity refers 16 times to the one named by the letter before it: c to b, d to c, up to
    // g. The 64 letters of b therefore grow to 64 * 16^5 = 67,108,864 characters when &g; is
    // expanded, while the source text stays a few hundred characters long.
    for (const char entity : {'c', 'd', 'e', 'f', 'g'}) {
        bomb += std::string("<!ENTITY ") + entity + " '";
        for (int i = 0; i < 16; ++i) {
            bomb += std::string("&") + static_cast<char>(entity - 1) + ";";
        }
        bomb += "'>";
    }
    bomb += "]><a>&g;</a>";
    // Two answers are enough to show that the base document was left alone: still three children,
    // and still b in second place.
    const std::vector<std::pair<std::string, std::string>> unchanged = {
        {"count(/root/*)", "3"}, {"string(/root/*[2])", "b"}};
    // Without POSITION the fragment goes inside every selected element, so child(all,item) leaves
    // three copies of x. The keyword is matched in either case, and an unknown one such as FIRST
    // changes nothing and reports nothing. Here -903 comes with the ELEMENT text when it selects
    // no node or cannot be read, and with an empty text when a second root is inserted; -902 comes
    // with a body that does not parse or expands too far. An empty body in DOMREPLACE removes the
    // selected node.
    const UpdateCase cases[] = {
        {"<@DOMINSERT OBJECT=d SCOPE=local ELEMENT='root().child(all,item)'><x>1</x></@DOMINSERT>",
         {{"count(/root/item/x)", "3"}, {"string(/root/item[3]/x)", "1"}},
         {}},
        {"<@DOMINSERT OBJECT=d SCOPE=local ELEMENT='root().child(2,item)' POSITION=before>"
         "<n>new</n></@DOMINSERT>",
         {{"count(/root/*)", "4"}, {"string(/root/*[2])", "new"}, {"string(/root/*[3])", "b"}},
         {}},
        {"<@DOMINSERT OBJECT=d SCOPE=local ELEMENT='root().child(2,item)' POSITION=AFTER>"
         "<n>new</n></@DOMINSERT>",
         {{"count(/root/*)", "4"}, {"string(/root/*[3])", "new"}, {"name(/root/*[4])", "item"}},
         {}},
        {"<@DOMINSERT OBJECT=d SCOPE=local ELEMENT='root().child(3,item)' POSITION=after>"
         "<n>new</n></@DOMINSERT>",
         {{"string(/root/*[4])", "new"}},
         {}},
        {"<@DOMINSERT OBJECT=d SCOPE=local ELEMENT='root()' POSITION=FIRST><n/></@DOMINSERT>",
         unchanged,
         {}},
        {"<@DOMINSERT OBJECT=d SCOPE=local ELEMENT='root().child(9,item)'><n/></@DOMINSERT>",
         unchanged,
         {{-903, "root().child(9,item)"}}},
        {"<@DOMINSERT OBJECT=d SCOPE=local ELEMENT='root(.child('><n/></@DOMINSERT>",
         unchanged,
         {{-903, "root(.child("}}},
        {"<@DOMINSERT OBJECT=d SCOPE=local ELEMENT='root()'><n></@DOMINSERT>",
         unchanged,
         {{-902, ""}}},
        {"<@DOMINSERT OBJECT=d SCOPE=local ELEMENT='root()'>" + bomb + "</@DOMINSERT>",
         unchanged,
         {{-902, ""}}},
        {"<@DOMINSERT OBJECT=d SCOPE=local><other/></@DOMINSERT>", unchanged, {{-903, ""}}},
        {"<@DOMREPLACE OBJECT=d SCOPE=local ELEMENT='root().child(2,item)'><z>Z</z></@DOMREPLACE>",
         {{"count(/root/item)", "2"}, {"string(/root/*[2])", "Z"}},
         {}},
        {"<@DOMREPLACE OBJECT=d SCOPE=local ELEMENT='root().child(all,item)'><z>Z</z>"
         "</@DOMREPLACE>",
         {{"count(/root/item)", "0"}, {"count(/root/z)", "3"}},
         {}},
        {"<@DOMREPLACE OBJECT=d SCOPE=local ELEMENT='root().child(1,item)'></@DOMREPLACE>",
         {{"count(/root/item)", "2"}, {"string(/root/*[1])", "b"}},
         {}},
        {"<@DOMREPLACE OBJECT=d SCOPE=local><other>o</other></@DOMREPLACE>",
         {{"name(/*)", "other"}, {"string(/*)", "o"}},
         {}},
        {"<@DOMREPLACE OBJECT=d SCOPE=local ELEMENT='root().child(1,item)'><n></@DOMREPLACE>",
         unchanged,
         {{-902, ""}}},
        {"<@DOMDELETE OBJECT=d SCOPE=local ELEMENT='root().child(2,item)'>",
         {{"count(/root/item)", "2"}, {"string(/root/*[2])", "c"}},
         {}},
        {"<@DOMDELETE OBJECT=d SCOPE=local ELEMENT='root().child(7,item)'>",
         unchanged,
         {{-903, "root().child(7,item)"}}},
    };
    for (const UpdateCase& c : cases) {
        SCOPED_TRACE(c.page);
        // A new page for each case keeps the document and the collected errors of one case out of
        // the next.
        PageHarness page;
        MakeDocument(page, base);
        page.Expand(c.page);
        EXPECT_EQ(page.Errors(), c.errors);
        const std::string written = Written(page, "d");
        for (const auto& [xpath, answer] : c.answers) {
            EXPECT_EQ(Xmllint(written, xpath), answer) << xpath << "\n" << written;
        }
    }
}

TEST(DomUpdateTags, NestedNodesOfOneSelectionAreTakenOnce) {
    if (!HaveXmllint()) {
        GTEST_SKIP() << "no xmllint";
    }
    // The outer node goes and its inner ones with it; none is reached after it went.
    for (const std::string tag :
         {"<@DOMREPLACE OBJECT=d SCOPE=local ELEMENT='root().descendant(all,#element)'><z/>"
          "</@DOMREPLACE>",
          "<@DOMDELETE OBJECT=d SCOPE=local ELEMENT='root().descendant(all,#element)'>"}) {
        SCOPED_TRACE(tag);
        PageHarness page;
        // The selection holds all five elements below root: a, b, c, c and the second a. Only the
        // two a elements are outermost; b and both c go with the first a. Replacing therefore
        // leaves exactly two z elements, and not five, and deleting leaves none.
        MakeDocument(page, "<root><a><b><c/></b><c/></a><a/></root>");
        page.Expand(tag);
        // Inner nodes that have already gone with their parent are passed over silently and are
        // not reported as missing.
        EXPECT_TRUE(page.Errors().empty());
        const std::string written = Written(page, "d");
        EXPECT_EQ(Xmllint(written, "count(//b)"), "0");
        EXPECT_EQ(Xmllint(written, "count(/root/z)"),
                  tag.find("REPLACE") != std::string::npos ? "2" : "0");
    }
}

TEST(DomUpdateTags, InsertCreatesADocumentOnceAndDeleteWithoutElementDropsTheVariable) {
    PageHarness page;
    // The level is set before the insert, as the assignment trace that the insert leaves is read
    // further down.
    page.SetLoggingLevel(3);
    EXPECT_EQ(page.Expand("<@DOMINSERT OBJECT=d SCOPE=local><root/></@DOMINSERT>"), "");
    // The lookup hands over a Variable that the test has to delete, hence the unique_ptr.
    std::unique_ptr<Variable> stored(
        FindRequestVariable(&page.Request(), CText("d"), CText("local")));
    ASSERT_TRUE(stored);
    // The comparison is for equality, so the variable must carry these two flags and no other.
    EXPECT_EQ(stored->GetFlags(), Variable::kDocument | Variable::kHasReleaseCallback);
    // The trace is keyed by scope and name joined with a dollar sign, and shows a placeholder
    // instead of the document's markup.
    EXPECT_EQ(corvane::test::Str(page.Request().GetAssignmentTrace().at(CText("local$d"))),
              "[DOM]");
    // Without ELEMENT the tag can only supply the root, and this document has one already. The
    // error text is empty because no location was given.
    page.Expand("<@DOMINSERT OBJECT=d SCOPE=local><root/></@DOMINSERT>");
    EXPECT_EQ(page.Errors(), (ErrorList{{-903, ""}}));

    // Without a closing tag the tag stays; an empty OBJECT does nothing.
    EXPECT_EQ(page.Expand("<@DOMINSERT OBJECT=e><a/>"), "<@DOMINSERT OBJECT=e><a/>");
    EXPECT_EQ(page.Expand("<@DOMINSERT><a/></@DOMINSERT>"), "");
    EXPECT_FALSE(page.Exists("local", "e"));

    // Deleting the root by its location empties the document but keeps the variable. Only the form
    // without ELEMENT, two lines below, removes the variable itself.
    page.Expand("<@DOMDELETE OBJECT=d SCOPE=local ELEMENT='root()'>");
    EXPECT_TRUE(page.Exists("local", "d"));
    page.Expand("<@DOMDELETE OBJECT=d SCOPE=local>");
    EXPECT_FALSE(page.Exists("local", "d"));
}

TEST(DomUpdateTags, ReplaceWithoutARootChangesNothing) {
    PageHarness page;
    // An empty body is accepted and makes a document that has no root element yet. That is the one
    // state in which a DOMREPLACE without ELEMENT finds nothing to replace; it reports -904 and
    // does not put its body in as the root.
    page.Expand("<@DOMINSERT OBJECT=d SCOPE=local></@DOMINSERT>");
    ASSERT_NE(FindDocumentVariable(&page.Request(), CText("d"), CText("local")), nullptr);
    page.Expand("<@DOMREPLACE OBJECT=d SCOPE=local><a/></@DOMREPLACE>");
    EXPECT_EQ(page.Errors(), (ErrorList{{-904, ""}}));
    EXPECT_EQ(
        FindDocumentVariable(&page.Request(), CText("d"), CText("local"))->getDocumentElement(),
        nullptr);
}

TEST(DomUpdateTags, LongNamesAreCutToFortyCharacters) {
    PageHarness page;
    page.SetLoggingLevel(1);
    const std::string name(50, 'n');
    // The scope comes as a prefix of the name here and not from SCOPE. The prefix does not count
    // towards the limit: 50 letters are cut to 40 letters after local$, and the warning quotes the
    // name as it was written.
    page.Expand("<@DOMINSERT OBJECT=local$" + name + "><a/></@DOMINSERT>");
    EXPECT_TRUE(page.Exists("local", std::string(40, 'n').c_str()));
    EXPECT_EQ(page.Trace(),
              std::vector<std::string>{"[Warning] Variable name will be truncated: local$" + name});
}

TEST(DomUpdateTags, EveryDocumentTagNeedsALiveDocument) {
    // DOMINSERT is missing from this list because it can create a document; it is tried separately
    // at the end of the test.
    const char* const pages[] = {
        "<@DOMREPLACE OBJECT=v SCOPE=local><a/></@DOMREPLACE>",
        "<@DOMDELETE OBJECT=v SCOPE=local>",
        "<@ELEMENTNAME OBJECT=v SCOPE=local>",
        "<@ELEMENTATTRIBUTE OBJECT=v SCOPE=local ATTRIBUTE=a>",
        "<@ELEMENTVALUE OBJECT=v SCOPE=local>",
        "<@ELEMENTATTRIBUTES OBJECT=v SCOPE=local>",
    };
    for (const char* tag : pages) {
        SCOPED_TRACE(tag);
        PageHarness page;
        // The live document is there so that its variable's text can be copied into v below.
        // Holding the same text must not be enough to make v a document.
        MakeDocument(page, "<a/>");
        // Eight arbitrary bytes; then the text of a live document without the document flag.
        for (const std::string& value :
             {std::string("\x01\x02\x03\x04\xff\xfe\xfd\xfc", 8), page.Value("local", "d")}) {
            page.SetVariable("local", "v", value);
            // A tag that finds no document is left in the page exactly as written.
            EXPECT_EQ(page.Expand(tag), tag);
        }
        // One error for each of the two values, naming the object and not its contents.
        EXPECT_EQ(page.Errors(), (ErrorList{{-2, "v"}, {-2, "v"}}));
    }
    PageHarness page;
    page.SetVariable("local", "v", "12345678");
    // With ELEMENT given, DOMINSERT does not create a document in place of a plain value. It
    // reports the location as not found, and the value of v stays as it was.
    page.Expand("<@DOMINSERT OBJECT=v SCOPE=local ELEMENT='root()'><a/></@DOMINSERT>");
    EXPECT_EQ(page.Errors(), (ErrorList{{-903, "root()"}}));
    EXPECT_EQ(page.Value("local", "v"), "12345678");
}

// The text is what the expansion leaves in the page. For a query that fails this is the tag
// itself, while a location that merely matches nothing gives an empty text and no error.
struct QueryCase {
    std::string page;
    std::string text;
    ErrorList errors;
};

TEST(DomQueryTags, AnswerWithTextsOrArrays) {
    // These settings blank the default wrapping of an array, so that its structure can be read in
    // one line: each cell ends with a comma and each row with a semicolon. The first item's
    // attributes come out as "i1,x,,;" since its missing j is still a cell, only an empty one.
    const char* const layout =
        " APREFIX='' ASUFFIX='' RPREFIX='' RSUFFIX=';' CPREFIX='' "
        "CSUFFIX=','";
    const QueryCase cases[] = {
        {"<@ELEMENTNAME OBJECT=d SCOPE=local>", "root", {}},
        {"<@ELEMENTVALUE OBJECT=d SCOPE=local ELEMENT='root().child(2,item)'>", "two", {}},
        {"<@ELEMENTATTRIBUTE OBJECT=d SCOPE=local ELEMENT='root().child(1,item)' ATTRIBUTE=k>",
         "x",
         {}},
        {"<@ELEMENTATTRIBUTE OBJECT=d SCOPE=local ELEMENT='root().child(1,item)' ATTRIBUTE=j>",
         "",
         {}},
        {"<@ELEMENTVALUE OBJECT=d SCOPE=local ELEMENT='root().child(all,item)'" +
             std::string(layout) + ">",
         "one,;two,;",
         {}},
        {"<@ELEMENTNAME OBJECT=d SCOPE=local ELEMENT='root().child(all,#element)'" +
             std::string(layout) + ">",
         "item,;item,;note,;",
         {}},
        {"<@ELEMENTATTRIBUTES OBJECT=d SCOPE=local ELEMENT='root().child(all,item)'" +
             std::string(layout) + ">",
         "i1,x,,;i2,,y,;",
         {}},
        {"<@ELEMENTATTRIBUTES OBJECT=d SCOPE=local ELEMENT='root().child(1,note)'>", "", {}},
        {"<@ELEMENTVALUE OBJECT=d SCOPE=local ELEMENT='root().child(5,item)'>", "", {}},
        {"<@ELEMENTVALUE OBJECT=d SCOPE=local ELEMENT='root().nothing(1)'>",
         "<@ELEMENTVALUE OBJECT=d SCOPE=local ELEMENT='root().nothing(1)'>",
         {{-903, "root().nothing(1)"}}},
        {"<@ELEMENTNAME OBJECT=none SCOPE=local>",
         "<@ELEMENTNAME OBJECT=none SCOPE=local>",
         {{-2, "none"}}},
    };
    for (const QueryCase& c : cases) {
        SCOPED_TRACE(c.page);
        PageHarness page;
        MakeDocument(page, kItems);
        EXPECT_EQ(page.Expand(c.page), c.text);
        EXPECT_EQ(page.Errors(), c.errors);
    }
}

TEST(DomQueryTags, TypeChoosesBetweenArrayAndText) {
    PageHarness page;
    MakeDocument(page, kItems);
    // With no TYPE given, a selection of several nodes yields a reference to an array with one row
    // for each node.
    const std::string two =
        page.ExpandValue("<@ELEMENTVALUE OBJECT=d SCOPE=local ELEMENT='root().child(all,item)'>");
    EXPECT_EQ(page.ReferencedCells(two), (Rows{{"one"}, {"two"}}));
    // A single node would give plain text, as the previous test shows; TYPE=array turns it into an
    // array of one cell.
    const std::string one = page.ExpandValue(
        "<@ELEMENTNAME OBJECT=d SCOPE=local ELEMENT='root().child(1,item)' TYPE=array>");
    EXPECT_EQ(page.ReferencedCells(one), (Rows{{"item"}}));
    // TYPE=Text makes the several nodes come out as text even where a value is expanded, laid out
    // with the given prefixes and suffixes.
    EXPECT_EQ(page.ExpandValue("<@ELEMENTVALUE OBJECT=d SCOPE=local ELEMENT='root().child(all,"
                               "item)' TYPE=Text APREFIX='' ASUFFIX='' RPREFIX='' RSUFFIX='|' "
                               "CPREFIX='' CSUFFIX=''>"),
              "one|two|");

    const std::string attributes = page.ExpandValue(
        "<@ELEMENTATTRIBUTES OBJECT=d SCOPE=local ELEMENT='root().child(all,item)'>");
    // The reference text is resolved to an array object that the test owns. The kind is checked
    // with an ASSERT first because the static_casts below rely on it.
    std::unique_ptr<Variable> found(
        ResolveObjectReference(&page.Request(), CText(attributes.c_str())));
    ASSERT_TRUE(found && found->GetKind() == Variable::kKindArray);
    // The first row holds the attribute names in the order in which they were first met: id and k
    // from the first item, then j from the second. An attribute that an element lacks is an empty
    // cell.
    EXPECT_EQ(corvane::test::ArrayRows(static_cast<const Array&>(*found)),
              (corvane::test::ArrayRowTexts{{"id", "k", "j"}, {"i1", "x", ""}, {"i2", "", "y"}}));
    // The array also keeps the element's name, reached through index 0 and separate from the cells
    // compared above.
    EXPECT_EQ(std::string(static_cast<const Array&>(*found).GetElementData(2, 0)), "item");
    // An element without attributes still gives an array when asked for one.
    const std::string none = page.ExpandValue(
        "<@ELEMENTATTRIBUTES OBJECT=d SCOPE=local ELEMENT='root().child(1,note)' TYPE=ARRAY>");
    EXPECT_NE(none.find("@__REF"), std::string::npos);
    EXPECT_TRUE(page.Errors().empty());
}

TEST(DomQueryTags, AnswersEqualXmllintsOnSampleFiles) {
    if (!HaveXmllint()) {
        GTEST_SKIP() << "no xmllint";
    }
    const std::string folder = corvane::test::RepositoryFolder() + "/tests/xmltree/data/";
    struct Sample {
        const char* file;
        std::string child;      // a repeated child element of the root
        std::string attribute;  // an attribute of its second occurrence
    };
    // Files whose text the document library's code page can hold.
    const Sample samples[] = {{"mime-audio-x-mpegurl.xml", "glob", "pattern"},
                              {"session.conf", "limit", "name"}};
    for (const Sample& sample : samples) {
        SCOPED_TRACE(sample.file);
        std::ifstream in(folder + sample.file, std::ios::binary);
        std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A sample file that is missing or unreadable would read as an empty text, so this stops
        // the test before anything is compared.
        ASSERT_FALSE(xml.empty());
        // The body is a fragment: a declaration stays out.
        const std::string body = xml.rfind("<?xml", 0) == 0 ? xml.substr(xml.find("?>") + 2) : xml;
        PageHarness page;
        MakeDocument(page, body);
        // local-name() is used because a plain name in XPath 1.0 matches only elements outside any
        // namespace, and a sample may declare a default one. The [2] counts matching children of
        // the root, as child(2,name) does on the tag's side.
        const std::string second = "/*/*[local-name()='" + sample.child + "'][2]";
        const std::string location = "ELEMENT='root().child(2," + sample.child + ")'";
        // The page works on the body without its declaration while xmllint gets the complete file;
        // the declaration does not affect these answers.
        EXPECT_EQ(page.Expand("<@ELEMENTNAME OBJECT=d SCOPE=local>"), Xmllint(xml, "name(/*)"));
        EXPECT_EQ(page.Expand("<@ELEMENTNAME OBJECT=d SCOPE=local " + location + ">"),
                  Xmllint(xml, "name(" + second + ")"));
        EXPECT_EQ(page.Expand("<@ELEMENTVALUE OBJECT=d SCOPE=local " + location + ">"),
                  Xmllint(xml, "string(" + second + ")"));
        EXPECT_EQ(page.Expand("<@ELEMENTATTRIBUTE OBJECT=d SCOPE=local " + location +
                              " ATTRIBUTE=" + sample.attribute + ">"),
                  Xmllint(xml, "string(" + second + "/@" + sample.attribute + ")"));
        const std::string all = page.ExpandValue(
            "<@ELEMENTNAME OBJECT=d SCOPE=local "
            "ELEMENT='root().child(all," +
            sample.child + ")'>");
        // Each matching child is one row of the array, so the number of rows has to equal
        // xmllint's count. This needs at least two matches, since a single one would come back as
        // text.
        EXPECT_EQ(std::to_string(page.ReferencedCells(all).size()),
                  Xmllint(xml, "count(/*/*[local-name()='" + sample.child + "'])"));
        EXPECT_TRUE(page.Errors().empty());
    }
}

}  // namespace
