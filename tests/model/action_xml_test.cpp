/*
 * Checks how actions are turned into XML elements and read back. The first tests cover the
 * helpers: choosing between text and CDATA, converting line ends by document version, finding
 * elements and handling flags. The later ones pass whole actions through XmlFileWriter and
 * XmlFileReader, where an action element refers by ID to its output blocks in a separate part of
 * the document. Several compare the exact serialized text, so a change in spacing or attribute
 * order shows up here too.
 */
#include "model/action_xml.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "model/action_status.h"
#include "model/query_specification.h"
#include "tests/model/action_harness.h"
#include "xmltree/dom.h"

namespace action_xml_test {
namespace {

using modeltest::Str;
using modeltest::T;

// Writes the node at indent level 0. The serializer ends an element with CR LF, which is why the
// expected strings below do too.
std::string Serialize(const dom::Node* node) {
    std::ostringstream out;
    node->output(out, 0);
    return out.str();
}

// Parses a one-element document and reads the element's text.
std::string ReadBack(const std::string& element) {
    // The argument needs a root element around "T", because the search looks at the children of
    // the document element.
    const std::string document = modeltest::kDeclaration + element;
    modeltest::DocumentPtr parsed(
        dom::DOMImplementation::createDocument(document.data(), document.size()));
    if (!parsed) {
        // Records the failure without leaving the function, since the ASSERT macros need a
        // function that returns void. The marker returned matches no expected text, so the
        // caller's check fails as well.
        ADD_FAILURE() << "does not parse: " << document;
        return "<unparsed>";
    }
    CText text;
    ReadElementText(FindChildElement(parsed->getDocumentElement(), "T"), text);
    return Str(text);
}

// Letters, digits, blanks, line feeds and simple punctuation stay plain text. Markup characters,
// quotes, tabs, CR and bytes from 0x80 up move the text into CDATA, as does a text made only of
// blanks or line feeds. Other control characters are dropped, and a text with nothing left gives
// an empty element.
TEST(WriteTextElement, ChoosesTextOrCdataAndKeepsTheBytes) {
    // CDATA cannot contain "]]>", so the text is split there: "x]]>y" becomes CDATA "x", plain
    // "]]" and CDATA ">y", which joins up again when read. Line feeds do not come back unchanged,
    // as "a\nb" reads as "a\r\nb". The bell case is written as two literals because "\x07b" would
    // be taken as one hex escape.
    struct {
        const char* what;
        std::string text;
        std::string written;  // the element as the DOM writes it
        std::string back;     // ReadElementText after parsing
    } cases[] = {
        {"plain", "abc", "<T>abc</T>\r\n", "abc"},
        {"blank", "a b", "<T>a b</T>\r\n", "a b"},
        {"punctuation", "x.y;z=(1)", "<T>x.y;z=(1)</T>\r\n", "x.y;z=(1)"},
        {"line feed", "a\nb", "<T>a\nb</T>\r\n", "a\r\nb"},
        {"less-than", "a<b", "<T><![CDATA[a<b]]></T>\r\n", "a<b"},
        {"ampersand", "a&b", "<T><![CDATA[a&b]]></T>\r\n", "a&b"},
        {"quotes", "'\"", "<T><![CDATA['\"]]></T>\r\n", "'\""},
        {"tab", "a\tb", "<T><![CDATA[a\tb]]></T>\r\n", "a\tb"},
        {"crlf", "a\r\nb", "<T><![CDATA[a\r\nb]]></T>\r\n", "a\r\nb"},
        {"latin-1", "caf\xE9", "<T><![CDATA[caf\xE9]]></T>\r\n", "caf\xE9"},
        {"windows-1252", "\x80\x9F\x81", "<T><![CDATA[\x80\x9F\x81]]></T>\r\n", "\x80\x9F\x81"},
        {"blanks only", "   ", "<T><![CDATA[   ]]></T>\r\n", "   "},
        {"line feed only", "\n", "<T><![CDATA[\n]]></T>\r\n", "\r\n"},
        {"bell dropped",
         "a\x07"
         "b",
         "<T>ab</T>\r\n", "ab"},
        {"controls only", "\x07\x01", "<T />\r\n", ""},
        {"empty", "", "<T />\r\n", ""},
        {"cdata end", "x]]>y", "<T><![CDATA[x]]>]]<![CDATA[>y]]></T>\r\n", "x]]>y"},
        {"special before end", "<]]>", "<T><![CDATA[<]]>]]<![CDATA[>]]></T>\r\n", "<]]>"},
        {"end alone", "]]>", "<T>]]<![CDATA[>]]></T>\r\n", "]]>"},
        {"two ends", "a]]>]]>b", "<T><![CDATA[a]]>]]<![CDATA[>]]>]]<![CDATA[>b]]></T>\r\n",
         "a]]>]]>b"},
        {"brackets", "a]]]]>b", "<T><![CDATA[a]]]]>]]<![CDATA[>b]]></T>\r\n", "a]]]]>b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        modeltest::DocumentPtr document(dom::DOMImplementation::createDocument(true));
        dom::Element* root = document->createElement("R");
        document->appendChild(root);
        CText text;
        text.AssignBytes(c.text.data(), uint32_t(c.text.size()));
        dom::Element* element = WriteTextElement(document.get(), root, "T", text);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->getParentNode(), root);
        EXPECT_EQ(Serialize(element), c.written);
        // Parses the serialized form again, so the case also proves that the output is well-formed
        // and not merely equal to the expected string.
        EXPECT_EQ(ReadBack("<R>" + Serialize(element) + "</R>"), c.back);
    }
}

// Without a parent or without a document the function returns null and creates no element.
TEST(WriteTextElement, NeedsADocumentAndAParent) {
    modeltest::DocumentPtr document(dom::DOMImplementation::createDocument(true));
    EXPECT_EQ(WriteTextElement(document.get(), nullptr, "T", T("x")), nullptr);
    EXPECT_EQ(WriteTextElement(nullptr, document.get(), "T", T("x")), nullptr);
}

// Version 0x02000001, with or without its leading zero, turns a bare CR into CR LF. Version
// 0x02000002 and an empty version keep the CR as it is. A line feed becomes CR LF in all four
// cases.
TEST(ReadElementText, LineEndsFollowTheDocumentVersion) {
    struct {
        const char* version;
        const char* expected;
    } cases[] = {
        {"0x2000001", "a\r\nb\r\nc"},
        {"0x02000001", "a\r\nb\r\nc"},
        {"0x02000002", "a\rb\r\nc"},
        {"", "a\rb\r\nc"},
    };
    for (const auto& c : cases) {
        // The line ends are given as character references because an XML parser turns a literal CR
        // into a line feed before the reader could see it.
        const std::string text =
            std::string("<ZAF Version=\"") + c.version + "\"><T>a&#13;b&#10;c</T></ZAF>";
        modeltest::DocumentPtr parsed(
            dom::DOMImplementation::createDocument(text.data(), text.size()));
        ASSERT_TRUE(parsed);
        // The old content must be replaced by the text read, and cleared when there is no element,
        // as the call with nullptr below shows.
        CText out("old");
        ReadElementText(FindChildElement(parsed->getDocumentElement(), "T"), out);
        EXPECT_EQ(Str(out), c.expected) << c.version;
    }
    CText out("old");
    ReadElementText(nullptr, out);
    EXPECT_TRUE(out.IsEmpty());
}

// The tree holds a nested Y with id "q" before two direct Y children, "r" and "q". This separates
// a search of direct children from one that goes through the whole tree.
TEST(ActionXmlHelpers, SearchesAndAttributes) {
    const std::string text =
        "<R a=\"1\"><!--c--><X id=\"p\"><Y id=\"q\"/></X>text<Y id=\"r\"/><Y id=\"q\"/></R>";
    modeltest::DocumentPtr parsed(dom::DOMImplementation::createDocument(text.data(), text.size()));
    ASSERT_TRUE(parsed);
    dom::Element* root = parsed->getDocumentElement();
    // Finds "r" and not the earlier "q", which is a grandchild of the root.
    EXPECT_EQ(FindChildElement(root, "Y")->getAttribute("id"), "r");
    EXPECT_EQ(FindChildElement(root, "Z"), nullptr);
    EXPECT_EQ(FindChildElement(nullptr, "Y"), nullptr);
    EXPECT_EQ(FindChildElement(parsed.get(), "R"), nullptr);  // not an element
    // Depth first, the node itself first.
    EXPECT_EQ(FindElementByAttribute(root, "a", "1"), root);
    // Two elements have the id "q". The one inside X comes first in depth-first order, so its
    // parent tells which was found.
    EXPECT_EQ(FindElementByAttribute(root, "id", "q")->getParentNode()->getNodeName(), "X");
    EXPECT_EQ(FindElementByAttribute(root, "id", "Q"), nullptr);
    EXPECT_EQ(FindElementByAttribute(nullptr, "id", "q"), nullptr);

    TChildElementIterator ys(root, "Y");
    EXPECT_EQ(ys.First()->getAttribute("id"), "r");
    EXPECT_EQ(ys.Next()->getAttribute("id"), "q");
    EXPECT_EQ(ys.Next(), nullptr);
    // First starts over, even after Next has reached the end.
    EXPECT_EQ(ys.First()->getAttribute("id"), "r");
    // The name "*" takes every child element. Comment and text nodes are not counted, which leaves
    // X and the two Y.
    TChildElementIterator all(root, "*");
    int count = 0;
    for (dom::Element* e = all.First(); e != nullptr; e = all.Next())
        ++count;
    EXPECT_EQ(count, 3);
    TChildElementIterator lower(root, "y");
    EXPECT_EQ(lower.First(), nullptr);

    // Only the exact spelling "True" sets a flag. Any other value, "1" and "true" included, reads
    // as false, just like a missing attribute.
    struct {
        const char* value;
        bool set;
    } flags[] = {{"True", true}, {"true", false}, {"TRUE", false}, {"", false}, {"1", false}};
    for (const auto& f : flags) {
        root->setAttribute("F", f.value);
        EXPECT_EQ(ReadFlagAttribute(root, "F"), f.set) << f.value;
    }
    EXPECT_FALSE(ReadFlagAttribute(root, "Missing"));
    // A false flag is written as no attribute at all, which keeps default values out of the file.
    SetFlagAttribute(root, "G", false);
    EXPECT_EQ(root->getAttributeNode("G"), nullptr);
    SetFlagAttribute(root, "G", true);
    EXPECT_EQ(root->getAttribute("G"), "True");

    EXPECT_TRUE(IsControlCharacter('\0'));
    EXPECT_TRUE(IsControlCharacter('\x1F'));
    EXPECT_FALSE(IsControlCharacter('\t'));
    EXPECT_FALSE(IsControlCharacter('\n'));
    EXPECT_FALSE(IsControlCharacter('\r'));
    EXPECT_FALSE(IsControlCharacter(' '));
    // Where char is signed this byte is negative, so a plain comparison with 0x20 would wrongly
    // call it a control character.
    EXPECT_FALSE(IsControlCharacter('\x80'));
    for (char c : std::string("<>&'\""))
        EXPECT_TRUE(IsXmlSpecialCharacter(c));
    EXPECT_FALSE(IsXmlSpecialCharacter(';'));
    EXPECT_EQ(MakeStdString(CText()), "");
    EXPECT_EQ(MakeStdString(T("abc")), "abc");
}

// An action with nothing set writes no flags, no child elements and no output blocks, so the
// output needs only the two attributes that are there regardless.
TEST(ActionXml, EmptyActionCarriesOnlyIdAndSig) {
    modeltest::XmlFileWriter writer;
    TQuerySpecification action;
    action.SetName(T("Plain"));
    dom::Element* element = writer.Write(action);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->getParentNode(), writer.actions());
    EXPECT_EQ(Serialize(element), "<ResultAction ID=\"Plain\" Sig=\"null\" />\r\n");
    EXPECT_FALSE(writer.outputs()->hasChildNodes());
}

// Comments are stored inside the action's element, but each output text goes to its own block
// under the outputs. The element keeps only a Ref, and the block's ID is the action's name plus
// ".Results", ".NoResults" or ".Error".
TEST(ActionXml, EveryCommonPartRoundTrips) {
    TQuerySpecification action;
    action.SetName(T("Show"));
    action.SetComments(T("line one\r\nline <two> & \"three\""));
    const CText results("<p>\rHello\r</p>"), none("None\rat all"), error("Err & ]]> end");
    action.SetResultsOutput(&results);
    action.SetNoResultsOutput(&none);
    action.SetErrorOutput(&error);
    action.SetPushResults(true);
    action.SetExpanded(true);

    modeltest::XmlFileWriter writer;
    dom::Element* element = writer.Write(action);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->getAttribute("PushResults"), "True");
    EXPECT_EQ(element->getAttribute("Expanded"), "True");
    // Pairs the link element in the action with the ID it must point to. Each ID is then looked up
    // among the outputs, so link and block are shown to agree.
    const char* refs[][2] = {{"ResultsOutput", "Show.Results"},
                             {"NoResultsOutput", "Show.NoResults"},
                             {"ErrorOutput", "Show.Error"}};
    for (const auto& ref : refs) {
        const dom::Element* link = FindChildElement(element, ref[0]);
        ASSERT_NE(link, nullptr) << ref[0];
        EXPECT_EQ(link->getAttribute("Ref"), ref[1]);
        const dom::Element* output = FindElementByAttribute(writer.outputs(), "ID", ref[1]);
        ASSERT_NE(output, nullptr);
        EXPECT_EQ(output->getAttribute("Type"), "HTML");
    }

    // A start value that no status here uses, so the check also proves that the status was set.
    uint16_t status = 0xAAAA;
    std::string text;
    auto back = modeltest::RoundTripXml(action, &status, &text);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(status, kActionOk);
    EXPECT_TRUE(back->IsEqual(&action)) << text;
    EXPECT_EQ(Str(back->GetName()), "Show");
    CText out;
    back->GetResultsOutput(out);
    EXPECT_EQ(Str(out), "<p>\rHello\r</p>");  // bare CR, as the editors keep it
    back->GetComments(out);
    EXPECT_EQ(Str(out), "line one\r\nline <two> & \"three\"");  // CR LF kept
}

// The mangler puts its prefix before the name when writing, and the references are built from the
// longer ID. Reading with the same mangler takes the prefix off again, so "Cart.Add.Total" comes
// back as "Total" while its Ref is still found.
TEST(ActionXml, ClassManglerNamesTheIdsAndReferences) {
    TQuerySpecification action;
    action.SetName(T("Total"));
    const CText results("r");
    action.SetResultsOutput(&results);
    modeltest::ClassMangler mangler("Cart.Add.");
    modeltest::XmlFileWriter writer;
    dom::Element* element = writer.Write(action, mangler);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->getAttribute("ID"), "Cart.Add.Total");
    EXPECT_EQ(FindChildElement(element, "ResultsOutput")->getAttribute("Ref"),
              "Cart.Add.Total.Results");

    modeltest::XmlFileReader reader;
    ASSERT_TRUE(reader.Parse(writer.Text()));
    uint16_t status = 1;
    auto back = reader.Read(reader.ActionElements()[0], &status, mangler);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Str(back->GetName()), "Total");
    CText out;
    back->GetResultsOutput(out);
    EXPECT_EQ(Str(out), "r");
}

TEST(ActionXml, ReaderRules) {
    // Each case gives the action element, the status and what must have been read in spite of it.
    // The one output block is "A.Results", so any other Ref is a missing block.
    struct {
        const char* what;
        const char* actions;
        uint16_t status;
        bool push;
        const char* results;
    } cases[] = {
        {"lower-case true", "<ResultAction ID=\"A\" Sig=\"null\" PushResults=\"true\"/>", 0, false,
         ""},
        {"exact True", "<ResultAction ID=\"A\" Sig=\"null\" PushResults=\"True\"/>", 0, true, ""},
        {"missing block",
         "<ResultAction ID=\"A\" Sig=\"null\"><ResultsOutput Ref=\"A.Nope\"/></ResultAction>",
         kActionStructureCorrupt, false, ""},
        {"block found",
         "<ResultAction ID=\"A\" Sig=\"null\"><ResultsOutput Ref=\"A.Results\"/></ResultAction>", 0,
         false, "x\ry"},
        {"blocks read before a missing one stay",
         "<ResultAction ID=\"A\" Sig=\"null\"><ResultsOutput Ref=\"A.Results\"/>"
         "<ErrorOutput Ref=\"A.Gone\"/></ResultAction>",
         kActionStructureCorrupt, false, "x\ry"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The output text holds a CR LF and the cases expect "x\ry", because output texts are kept
        // in memory with bare CR line ends.
        const std::string text = std::string("<ZAF Version=\"0x02000002\"><Actions>") + c.actions +
                                 "</Actions><DataSources/><Outputs><Output ID=\"A.Results\" "
                                 "Type=\"HTML\">x\r\ny</Output></Outputs></ZAF>";
        modeltest::XmlFileReader reader;
        ASSERT_TRUE(reader.Parse(text));
        uint16_t status = 0xAAAA;
        auto back = reader.Read(0, &status);
        // Holds for the corrupt cases too: the reader still returns the action, with whatever it
        // read before the missing block.
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(back->GetPushResults(), c.push);
        CText out;
        back->GetResultsOutput(out);
        EXPECT_EQ(Str(out), c.results);
    }
}

// Neither the element name nor the Sig of an unknown action survives. It becomes a plain results
// action and keeps only the parts it shares with the others, such as its comments, so saving it
// again loses its original kind.
TEST(ActionXml, UnknownKindReadsAsPlainResultsAndWritesBackAsResultAction) {
    const std::string text =
        "<ZAF Version=\"0x02000002\"><Actions><FutureAction ID=\"F\" Sig=\"futr\">"
        "<Comments>kept</Comments></FutureAction></Actions><DataSources/><Outputs/></ZAF>";
    modeltest::XmlFileReader reader;
    ASSERT_TRUE(reader.Parse(text));
    uint16_t status = 1;
    auto back = reader.Read(0, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(back->GetKind(), kKindResults);
    modeltest::XmlFileWriter writer;
    EXPECT_EQ(Serialize(writer.Write(*back)),
              "<ResultAction ID=\"F\" Sig=\"null\">\r\n\t<Comments>kept</Comments>\r\n"
              "</ResultAction>\r\n");
}

// Uses a second XML implementation to judge the output, since a writer and reader with the same
// mistake would still understand each other.
TEST(ActionXml, XmllintFindsTheFileWellFormedAndItReadsBackEqual) {
    TQuerySpecification action;
    action.SetName(T("Lint"));
    // Collects the hard cases in one action: markup characters, a CDATA end, bytes above 0x7F, a
    // tab, a trailing line end, and an error text of blanks only that must not be taken for
    // layout.
    action.SetComments(T("a < b && c > d ]]> \xE9\xFF \t end\r\n"));
    const CText results("<html>\r\xA0]]]]>\"'\r</html>"), error("   ");
    action.SetResultsOutput(&results);
    action.SetErrorOutput(&error);
    action.SetExpanded(true);

    modeltest::XmlFileWriter writer;
    ASSERT_NE(writer.Write(action), nullptr);
    const std::string text = writer.Text();
    EXPECT_EQ(modeltest::RunXmllint(text), 0) << text;

    // The document as xmllint writes it back reads as the same action.
    std::string reformatted;
    // Stops the test on failure, because the steps below need the reformatted text.
    ASSERT_EQ(modeltest::RunXmllint(text, &reformatted), 0);
    modeltest::XmlFileReader reader;
    ASSERT_TRUE(reader.Parse(reformatted)) << reformatted;
    uint16_t status = 1;
    auto back = reader.Read(0, &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(back->IsEqual(&action)) << reformatted;
}

}  // namespace
}  // namespace action_xml_test
