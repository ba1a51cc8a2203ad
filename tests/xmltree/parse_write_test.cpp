/*
 * Drives XML text through the parser and the writer and pins both ends of that path. Most tests
 * parse a string or build a tree by hand, write it to bytes, compare those with an expected
 * string, and often parse the bytes again to compare the two trees. The tree stores Windows-1252
 * bytes and the writer puts out no declaration, so text with bytes above 0x7F needs a Latin-1
 * declaration in front before it can be read back. Later tests feed in malformed, hostile, very
 * deep and real-world documents. The reason for a refused parse is kept by DOMImplementation and
 * is read right after the call.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>

#include "support/corvane_home.h"
#include "support/source_folder.h"
#include "xml_test_util.h"
#include "xmltree/dom.h"

namespace {

using namespace dom;
using xmltest::DocumentPtr;
using xmltest::kLatin1Declaration;
using xmltest::NodePtr;
using xmltest::parse;
using xmltest::treeDifference;
using xmltest::write;

// One row of the table below: what goes into the parser and what the writer must make of the
// resulting tree. The row's first field only labels a failure.
struct WriteCase {
    const char* what;
    std::string input;
    std::string written;  // the whole document written at depth -1
    bool roundTrips;      // parse(write(tree)) gives the same tree
};

// The expected strings show the layout rules. Blanks between elements are dropped on parsing and
// made anew on writing, with CRLF line ends and one tab per level. Where roundTrips is false, the
// writer puts in blanks that the parser then takes as data: "<?pi data?>" comes out as "<?pi data
// ?>", and the "d" after "</b>" comes back as a line break followed by "d".
const WriteCase kWriteCases[] = {
    {"blank content", "<a>  \n\t </a>", "<a />\r\n", true},
    {"elements between line breaks", "<root>\n\t<x/>\n\t<y></y>\n</root>",
     "<root>\r\n\t<x />\r\n\t<y />\r\n</root>\r\n", true},
    {"blanks around text", "<a> hello </a>", "<a> hello </a>\r\n", true},
    {"blank CDATA", "<a><![CDATA[   ]]></a>", "<a><![CDATA[   ]]></a>\r\n", true},
    {"text and CDATA merge", "<a>x<![CDATA[<y>]]>z</a>", "<a>x&lt;y>z</a>\r\n", true},
    {"comment inside text", "<a>one<!--c-->two</a>", "<a>onetwo\r\n<!--c-->\r\n</a>\r\n", false},
    {"comment between elements", "<r>\n  <!-- note -->\n  <e/>\n</r>",
     "<r>\r\n\r\n\t<!-- note -->\r\n\t<e />\r\n</r>\r\n", true},
    {"attribute escapes", "<a x=\"1\" y='&quot;&amp;&lt;&gt;&apos;'/>",
     "<a x=\"1\" y=\"&quot;&amp;&lt;>'\" />\r\n", true},
    {"attribute order kept", "<a z=\"1\" b=\"2\" m=\"3\"/>", "<a z=\"1\" b=\"2\" m=\"3\" />\r\n",
     true},
    {"declaration, doctype and pi",
     "<?xml version=\"1.0\"?>\n<!DOCTYPE r>\n<r><?pi data?><e>t</e></r>",
     "<r>\r\n\t<?pi data ?>\r\n\t<e>t</e>\r\n</r>\r\n", false},
    {"document level comment and pi", "<!--top--><?style x?><r/>",
     "\r\n<!--top-->\r\n<?style x ?>\r\n<r />\r\n", false},
    {"nesting", "<r><k>v</k><l><m/></l></r>",
     "<r>\r\n\t<k>v</k>\r\n\t<l>\r\n\t\t<m />\r\n\t</l>\r\n</r>\r\n", true},
    {"mixed content", "<p>a<b>c</b>d</p>", "<p>a<b>c</b>\r\nd</p>\r\n", false},
    {"text escapes", "<a>x &amp; y &lt; z ]]&gt; w &gt;</a>",
     "<a>x &amp; y &lt; z ]]&gt; w ></a>\r\n", true},
    {"attribute line breaks kept", "<a v=\"1&#13;&#10;2&#9;3\"/>",
     "<a v=\"1&#13;&#10;2&#9;3\" />\r\n", true},
    {"literal line break normalised", "<a v=\"1\n2\"/>", "<a v=\"1 2\" />\r\n", true},
    {"latin-1 and windows-1252 characters", "<a t=\"\xC3\xA9\">\xE2\x82\xAC\xC5\x93\xC3\xBF</a>",
     "<a t=\"\xE9\">\x80\x9C\xFF</a>\r\n", true},
    {"iso-8859-1 text", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9\x80</a>",
     "<a>\xE9\x80</a>\r\n", true},
    {"internal entity in content dropped", "<!DOCTYPE r [<!ENTITY e \"X\">]><r>a&e;b</r>",
     "<r>ab</r>\r\n", true},
    {"internal entity in attribute expanded", "<!DOCTYPE r [<!ENTITY e \"X\">]><r v=\"&e;\"/>",
     "<r v=\"X\" />\r\n", true},
    {"character references", "<r>&#65;&#x42;&#233;</r>", "<r>AB\xE9</r>\r\n", true},
    {"text then element children", "<r>t<a/><b/></r>", "<r>t<a />\r\n<b />\r\n</r>\r\n", true},
    {"element then text", "<r><a/>t</r>", "<r>\r\n\t<a />\r\nt\r\n</r>\r\n", false},
    // expat hands long stretches of a Latin-1 text over in pieces.
    {"long comment in a Latin-1 text",
     "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><!--" + std::string(3000, '\xE9') +
         "--></r>",
     "<r>\r\n\r\n\t<!--" + std::string(3000, '\xE9') + "-->\r\n</r>\r\n", true},
};

// Checks exact bytes first, then reads them back. Even a row that does not round trip must be
// written as text the parser accepts, so the second parse is asserted for every row.
TEST(ParseWriteTest, WritesTheExactBytesAndRoundTrips) {
    for (const WriteCase& c : kWriteCases) {
        SCOPED_TRACE(c.what);
        DocumentPtr doc = parse(c.input);
        ASSERT_NE(doc, nullptr) << DOMImplementation::getLastParseError();
        const std::string written = write(doc.get());
        EXPECT_EQ(written, c.written);
        // The written bytes are single-byte characters without a declaration, and an XML parser
        // would take them for UTF-8. A lone 0xE9 would then be refused, so the declaration goes in
        // front.
        DocumentPtr again = parse(kLatin1Declaration + written);
        ASSERT_NE(again, nullptr) << DOMImplementation::getLastParseError();
        if (c.roundTrips) {
            EXPECT_EQ(treeDifference(doc.get(), again.get()), "");
            // Writing is stable: a tree read from written text gives the same bytes again.
            EXPECT_EQ(write(again.get()), written);
        }
    }
}

// The writer's escaping, pinned against a byte-at-a-time escaper on short and long texts with a
// character that needs care at every position, at depths past any fixed run of tabs, and with
// attribute values that had longer values before.
// What the writer's escaping gives, byte by byte.
std::string escapeAttribute(const std::string& s) {
    std::string out;
    // Bytes are handled one at a time with no regard to their neighbours, which holds for
    // attribute values but not for text, where ">" depends on what came before it. The result is
    // never shorter than the input.
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '"':
                out += "&quot;";
                break;
            // A parser turns a literal line break or tab in an attribute value into a space. Only
            // as character references do these three bytes survive being read back, so "1\r\n2"
            // has to become "1&#13;&#10;2".
            case '\r':
                out += "&#13;";
                break;
            case '\n':
                out += "&#10;";
                break;
            case '\t':
                out += "&#9;";
                break;
            // ">" and the apostrophe need no escape inside double quotes. Control bytes, NUL and
            // bytes above 0x7F pass through as they are too.
            default:
                out += c;
        }
    }
    return out;
}

// Quotes, tabs and line breaks stay literal in text, unlike in escapeAttribute.
std::string escapeText(const std::string& s) {
    std::string out;
    for (char c : s) {
        // ">" is escaped only when it would complete "]]>", which is not allowed in text. Looking
        // at the end of the output is enough, because "]" is copied unchanged and every escape
        // ends in ";". So "a]]>b" gives "a]]&gt;b", while "a]>b" stays as it is.
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>' && out.size() >= 2 && out.compare(out.size() - 2, 2, "]]") == 0)
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// Compared from the first difference on: a failure shows where, not two 1 MiB texts.
void expectSameText(const std::string& written, const std::string& expected) {
    // The form of mismatch that takes both end iterators stops at the end of the shorter text, so
    // texts of different lengths are fine.
    const auto [differs, unused] =
        std::mismatch(written.begin(), written.end(), expected.begin(), expected.end());
    // The offset is at most the size of either text, so neither substr below can throw. For equal
    // texts both pieces are empty and the check passes; if one text is a prefix of the other, one
    // piece is empty and the other is not, and it fails.
    const size_t from = static_cast<size_t>(differs - written.begin());
    EXPECT_EQ(written.substr(from, 80), expected.substr(from, 80))
        << "after " << written.substr(from > 80 ? from - 80 : 0, std::min<size_t>(from, 80));
}

// Builds the tree and the expected text side by side, so each append to the tree needs its
// matching addition to expected in the same order. Attribute names here hold markup and control
// bytes, so the result is compared as bytes and never parsed.
TEST(ParseWriteTest, EscapesEveryPositionExactly) {
    // NUL is added on its own because the string built from the literal would end at the first
    // NUL. With it there are 14 marks, and lengths 1 to 40 have 820 positions in total, which
    // makes 11480 elements.
    const std::string marks = std::string("&<>\"\r\n\t\x01\x0E\x7F\x80\xFF]") + '\0';
    DocumentPtr doc(DOMImplementation::createDocument());
    Element* root = static_cast<Element*>(doc->appendChild(doc->createElement("r")));
    std::string expected = "<r>\r\n";
    for (size_t length = 1; length <= 40; ++length) {
        for (size_t at = 0; at < length; ++at) {
            for (char mark : marks) {
                // The filler letter changes with the position, "a" for 0, "z" for 25 and "a" again
                // for 26, so a piece copied from the wrong place tends to show.
                std::string data(length, 'a' + static_cast<char>(at % 26));
                data[at] = mark;
                // Two brackets in front turn the mark into "]]>", the one form that must be
                // escaped in text. At positions 0 and 1 there is no room for both, and ">" has to
                // stay bare.
                if (mark == '>' && at >= 2)
                    data[at - 1] = data[at - 2] = ']';
                Element* e = static_cast<Element*>(root->appendChild(doc->createElement("e")));
                // This value escapes to five bytes per character and is then replaced by the real
                // one. Anything the element remembers about the old value, such as a length, must
                // not show in the output.
                e->setAttribute("v", std::string(length, '&'));
                e->setAttribute("v", data);
                // The name gets 0 to 16 bytes of the data, so names are escaped as well, and the
                // value starts right at the mark. For lengths 17 and 34 the name is just "x". The
                // leading "x" keeps it apart from the attribute "v".
                e->setAttribute("x" + data.substr(0, length % 17), data.substr(at));
                e->appendChild(doc->createTextNode(data));
                std::string tag = "\t<e v=\"" + escapeAttribute(data) + "\"";
                tag += " x" + escapeAttribute(data.substr(0, length % 17)) + "=\"" +
                       escapeAttribute(data.substr(at)) + "\"";
                expected += tag + ">" + escapeText(data) + "</e>\r\n";
            }
        }
    }
    // Attributes too large to be written in one piece, between ordinary ones.
    Element* large = static_cast<Element*>(root->appendChild(doc->createElement("l")));
    // Six bytes repeated 2000 times give 12000 bytes. Each group escapes to 1 + 6 + 5 + 4 + 4 + 1
    // = 21 bytes, so the value is written as 42000, and the name holds the same text again.
    std::string long_value;
    for (int i = 0; i < 2000; ++i)
        long_value += "a\"&<\tb";
    large->setAttribute("a", "1");
    large->setAttribute("n<" + long_value, long_value);
    large->setAttribute("b", "2");
    expected += "\t<l a=\"1\" n&lt;" + escapeAttribute(long_value) + "=\"" +
                escapeAttribute(long_value) + "\" b=\"2\" />\r\n";
    // A chain of 70 elements, each the only child of the one before. The root is at depth 0, so
    // the first link is indented by one tab and the last by 70.
    Node* parent = root;
    for (int depth = 1; depth <= 70; ++depth) {
        Element* e = static_cast<Element*>(parent->appendChild(doc->createElement("d")));
        e->setAttribute("n", std::to_string(depth));
        parent = e;
    }
    // The innermost element is empty and closes itself with " />". It has no end tag, which is why
    // the loop for the end tags starts at 69.
    for (int depth = 1; depth <= 70; ++depth)
        expected += std::string(depth, '\t') + "<d n=\"" + std::to_string(depth) + "\"" +
                    (depth < 70 ? ">\r\n" : " />\r\n");
    for (int depth = 69; depth >= 1; --depth)
        expected += std::string(depth, '\t') + "</d>\r\n";
    expected += "</r>\r\n";
    expectSameText(write(doc.get()), expected);
}

// Texts crowded with characters to escape, several in every sixteen bytes and "]]>" across
// their joins, in every length up to a few such steps.
TEST(ParseWriteTest, EscapesCrowdedTextsExactly) {
    // "]" and "]]" next to ">" let the forbidden sequence arise across the joins between pieces,
    // and "\r\n" and "]]" add two bytes at once.
    const std::string pieces[] = {"a", "b", "]", "]]", ">", "<", "&", "\"", "\r\n", "\t", "\xE9"};
    DocumentPtr doc(DOMImplementation::createDocument());
    Element* root = static_cast<Element*>(doc->appendChild(doc->createElement("r")));
    std::string expected = "<r>\r\n";
    uint32_t state = 12345;
    for (size_t length = 1; length <= 100; ++length) {
        for (int variant = 0; variant < 12; ++variant) {
            std::string data;
            while (data.size() < length) {
                // A fixed seed makes each run build the same 1200 texts. The unsigned arithmetic
                // wraps by definition, and the high bits are used because the low bits of such a
                // generator repeat after few steps.
                state = state * 1103515245u + 12345u;
                data += pieces[(state >> 16) % std::size(pieces)];
            }
            // The last piece may be two bytes long and overshoot by one, so the text is cut to the
            // exact length. A cut "\r\n" leaves a lone "\r" at the end.
            data.resize(length);
            Element* e = static_cast<Element*>(root->appendChild(doc->createElement("e")));
            e->setAttribute("v", data);
            e->appendChild(doc->createTextNode(data));
            expected += "\t<e v=\"" + escapeAttribute(data) + "\">" + escapeText(data) + "</e>\r\n";
        }
    }
    expected += "</r>\r\n";
    expectSameText(write(doc.get()), expected);
}

// Parsed tag and attribute names of every length across the word and vector sizes that names
// are copied in, in start and end tags.
TEST(ParseWriteTest, NamesOfEveryLength) {
    std::string input = "<r>";
    std::string expected = "<r>\r\n";
    for (size_t length = 1; length <= 40; ++length) {
        // Length 1 gives "b" and length 10 gives nine times "n" and then "k". No name is ever just
        // "k", which would clash with the second attribute and make the input malformed.
        const std::string name =
            std::string(length - 1, 'n') + static_cast<char>('a' + length % 26);
        // The name appears as a tag, as an attribute name, as a value and in the end tag. The
        // empty child forces a separate end tag, since an element without content would be written
        // as " />".
        input += "<" + name + " " + name + "=\"v\" k=\"" + name + "\"><c/></" + name + ">";
        expected += "\t<" + name + " " + name + "=\"v\" k=\"" + name + "\">\r\n\t\t<c />\r\n\t</" +
                    name + ">\r\n";
    }
    input += "</r>";
    expected += "</r>\r\n";
    DocumentPtr doc = parse(input);
    ASSERT_NE(doc, nullptr) << DOMImplementation::getLastParseError();
    EXPECT_EQ(write(doc.get()), expected);
}

TEST(ParseWriteTest, ParsedShapes) {
    DocumentPtr doc = parse("<a>one<!--c-->two<?p d?><![CDATA[x]]></a>");
    ASSERT_NE(doc, nullptr);
    const Node* a = doc->getDocumentElement();
    NodeList children = a->getChildNodes();
    // The text pieces around the comment and the processing instruction, and the CDATA after them,
    // all join the first text node. The other two nodes follow it, so their place inside the text
    // is lost.
    ASSERT_EQ(children.length(), 3u);
    EXPECT_EQ(children.item(0)->getNodeType(), Node::TEXT_NODE);
    EXPECT_EQ(children.item(0)->getNodeValue(), "onetwox");
    EXPECT_EQ(children.item(1)->getNodeType(), Node::COMMENT_NODE);
    EXPECT_EQ(children.item(2)->getNodeType(), Node::PROCESSING_INSTRUCTION_NODE);

    doc = parse("<a>\n  <![CDATA[ ]]> tail</a>");
    ASSERT_NE(doc, nullptr);
    children = doc->getDocumentElement()->getChildNodes();
    ASSERT_EQ(children.length(), 1u);
    // Here only blanks come before the CDATA section, and the merged node is a CDATA section, not
    // a text node as above. The blanks are not lost: a line break, two spaces, the one from the
    // section and the one before "tail" make four spaces.
    EXPECT_EQ(children.item(0)->getNodeType(), Node::CDATA_SECTION_NODE);
    EXPECT_EQ(children.item(0)->getNodeValue(), "\n    tail");

    doc = parse("<!DOCTYPE r SYSTEM \"r.dtd\"><r/>");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->getChildNodes().length(), 1u);  // no document type node
    EXPECT_EQ(doc->getDoctype(), nullptr);
}

// Builds by hand what the parser does not deliver, such as a document type node and an entity
// reference, and pins how each kind of child is laid out. Loose text gets no tabs, a CDATA section
// is indented like an element, and the entity reference is indented but has no line break after
// it, so the tab of the end tag follows it directly.
TEST(ParseWriteTest, ConstructedTreeLayout) {
    DocumentPtr doc(DOMImplementation::createDocument());
    doc->appendChild(new DocumentType(doc.get(), "APPLICATION"));
    Element* root = static_cast<Element*>(doc->appendChild(doc->createElement("ROOT")));
    root->appendChild(doc->createElement("FIRST"))->appendChild(doc->createEntityReference("amp"));
    Element* second = static_cast<Element*>(root->appendChild(doc->createElement("SECOND")));
    second->appendChild(doc->createTextNode("text"));
    root->appendChild(doc->createCDATASection("cdata"));
    root->appendChild(doc->createTextNode("loose"));
    EXPECT_EQ(write(doc.get()),
              "<!DOCTYPE APPLICATION >\r\n"
              "<ROOT>\r\n"
              "\t<FIRST>\r\n\t\t&amp;\t</FIRST>\r\n"
              "\t<SECOND>text</SECOND>\r\n"
              "\t<![CDATA[cdata]]>\r\n"
              "loose\r\n"
              "</ROOT>\r\n");
    // A single element at depth 0, and one deeper.
    EXPECT_EQ(write(second, 0), "<SECOND>text</SECOND>\r\n");
    // The depth is the number of tabs in front of the node written, whatever its real place in the
    // tree.
    EXPECT_EQ(write(second, 2), "\t\t<SECOND>text</SECOND>\r\n");
    // The attribute belongs to no element, so NodePtr has to delete it. It is written without a
    // line break at the end.
    NodePtr attr(doc->createAttribute("n", "a\"b"));
    EXPECT_EQ(write(attr.get(), 0), "n=\"a&quot;b\"");
}

TEST(ParseWriteTest, WrittenTextIsAlwaysWellFormed) {
    // Texts a caller stores without a thought for markup: each must come back unchanged.
    const std::string texts[] = {
        "a < b && c > d",       "]]>", "x]]>y]]]>z",
        "<![CDATA[ inside ]]>", "]",   "\x80\x9F\xA0\xFF quotes \" and ' apostrophes",
    };
    for (const std::string& data : texts) {
        SCOPED_TRACE(data);
        for (bool cdata : {false, true}) {
            DocumentPtr doc(DOMImplementation::createDocument());
            Element* root = static_cast<Element*>(doc->appendChild(doc->createElement("r")));
            // The tail holds the three characters a parser would turn into spaces, so the value
            // only survives if they are written as references.
            root->setAttribute("v", data + "\r\n\t end");
            Element* holder = static_cast<Element*>(root->appendChild(doc->createElement("t")));
            // Both kinds of node must bring the same data back, including "]]>", which cannot
            // stand as it is inside a CDATA section. The casts give both branches of the
            // conditional one type.
            holder->appendChild(cdata ? static_cast<Node*>(doc->createCDATASection(data))
                                      : static_cast<Node*>(doc->createTextNode(data)));
            const std::string written = write(doc.get());
            DocumentPtr again = parse(kLatin1Declaration + written);
            ASSERT_NE(again, nullptr) << written << DOMImplementation::getLastParseError();
            EXPECT_EQ(treeDifference(doc.get(), again.get()), "") << written;
        }
    }
    // Text split over two nodes must not form "]]>" where they meet.
    DocumentPtr doc(DOMImplementation::createDocument());
    // No single node holds "]]>", so escaping each on its own would let it through and the text
    // would be refused. The writer has to look back over node boundaries. The three nodes come
    // back as one, and the text is plain ASCII, so it needs no declaration.
    Element* root = static_cast<Element*>(doc->appendChild(doc->createElement("r")));
    root->appendChild(doc->createTextNode("a]"));
    root->appendChild(doc->createTextNode("]"));
    root->appendChild(doc->createTextNode(">b"));
    DocumentPtr again = parse(write(doc.get()));
    ASSERT_NE(again, nullptr) << write(doc.get());
    EXPECT_EQ(again->getDocumentElement()->getFirstChild()->getNodeValue(), "a]]>b");
}

// A character is stored as one Windows-1252 byte, so the euro sign U+20AC becomes 0x80, the same
// byte that the reference to U+0080 gives. One without such a byte makes the whole parse fail,
// wherever it stands in the tree to be built.
TEST(ParseWriteTest, CharactersAboveLatin1) {
    struct Case {
        const char* what;
        std::string input;
        const char* stored;  // null: the parse fails
    };
    const Case cases[] = {
        {"e acute", "<a>\xC3\xA9</a>", "\xE9"},
        {"euro sign", "<a>\xE2\x82\xAC</a>", "\x80"},
        {"trade mark and dashes", "<a>\xE2\x84\xA2\xE2\x80\x93\xE2\x80\x94</a>", "\x99\x96\x97"},
        {"c1 control by reference", "<a>&#x80;</a>", "\x80"},
        // U+0141 would become 0x41 "A" and U+FF2D 0x2D "-" if cut to the low byte.
        {"L with stroke in text", "<a>\xC5\x81</a>", nullptr},
        {"fullwidth M in attribute", "<a v=\"\xEF\xBC\xAD\"/>", nullptr},
        {"CJK in element name", "<\xE6\x98\x8E/>", nullptr},
        {"character reference", "<a>&#x4E00;</a>", nullptr},
        {"in a comment", "<a><!--\xE2\x86\x92--></a>", nullptr},
        {"dropped declarations are not converted", "<!DOCTYPE a SYSTEM \"\xE2\x86\x92\"><a/>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DocumentPtr doc = parse(c.input);
        if (c.stored == nullptr) {
            EXPECT_EQ(doc, nullptr);
            // The code point in the message tells this refusal from that of malformed text.
            EXPECT_NE(DOMImplementation::getLastParseError().find("U+"), std::string::npos)
                << DOMImplementation::getLastParseError();
            continue;
        }
        ASSERT_NE(doc, nullptr) << DOMImplementation::getLastParseError();
        const Node* first = doc->getDocumentElement()->getFirstChild();
        // An empty string in the table stands for an element without children.
        EXPECT_EQ(first != nullptr ? first->getNodeValue() : "", c.stored);
    }
}

TEST(ParseWriteTest, MalformedTextGivesNull) {
    // The explicit length of 10 keeps the NUL inside the string; without it the text would end
    // after "<a>x".
    const std::string nulByte("<a>x\0y</a>", 10);
    const std::string cases[] = {
        "",
        "<a",
        "<a><b></b>",
        "<a><b></a></b>",
        "<a/><b/>",
        "text only",
        "<a>&undefined;</a>",
        "<a>&#0;</a>",
        "<a>&#xD800;</a>",
        "<a>& </a>",
        "<a>]]></a>",
        "<a x=\"1\" x=\"2\"/>",
        "<a x=\"1/>",
        "<a>\xC3(</a>",
        "<a>\xFF</a>",
        nulByte,
        "<?xml version=\"1.0\" encoding=\"no-such-encoding\"?><a/>",
        "<!DOCTYPE a [<!ENTITY e \"<b>\">]><a>&e;</a><c/>",
    };
    DocumentPtr owner(DOMImplementation::createDocument());
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse(text), nullptr);
        // The reason is checked before the fragment parse below, which may set it anew.
        EXPECT_FALSE(DOMImplementation::getLastParseError().empty());
        // A fragment follows the same rules as a document. It too needs exactly one top-level
        // element, so "<a/><b/>" and bare text are refused.
        NodePtr fragment(
            DOMImplementation::createDocumentFragment(owner.get(), text.data(), text.size()));
        EXPECT_EQ(fragment, nullptr);
    }
    // A null text with a length, or a fragment without an owner document, gives null and is not
    // read from.
    EXPECT_EQ(DOMImplementation::createDocument(nullptr, 5), nullptr);
    EXPECT_EQ(DOMImplementation::createDocumentFragment(owner.get(), nullptr, 5), nullptr);
    EXPECT_EQ(DOMImplementation::createDocumentFragment(nullptr, "<a/>", 4), nullptr);
    // A good parse clears the reason.
    EXPECT_NE(parse("<a/>"), nullptr);
    // The reason is state left over from call to call, so without this reset an old message could
    // be taken for a new failure.
    EXPECT_EQ(DOMImplementation::getLastParseError(), "");
}

// The new nodes belong to the given document from the start, at every level, but hang in the
// fragment until it is appended.
TEST(ParseWriteTest, FragmentParse) {
    DocumentPtr doc(DOMImplementation::createDocument());
    const std::string text = "<!--lead--><item k=\"v\"><sub>t</sub></item>";
    NodePtr fragment(
        DOMImplementation::createDocumentFragment(doc.get(), text.data(), text.size()));
    ASSERT_NE(fragment, nullptr);
    EXPECT_EQ(fragment->getNodeType(), Node::DOCUMENT_FRAGMENT_NODE);
    EXPECT_EQ(fragment->getOwnerDocument(), doc.get());
    ASSERT_EQ(fragment->getChildNodes().length(), 2u);
    Node* item = fragment->getLastChild();
    EXPECT_EQ(item->getOwnerDocument(), doc.get());
    EXPECT_EQ(item->getFirstChild()->getFirstChild()->getOwnerDocument(), doc.get());
    Element* root = static_cast<Element*>(doc->appendChild(doc->createElement("root")));
    // Appending moves the children and leaves the fragment itself out, as the written text shows.
    // The emptied fragment stays with its NodePtr, which deletes it.
    root->appendChild(fragment.get());
    EXPECT_EQ(write(doc.get()),
              "<root>\r\n\r\n\t<!--lead-->\r\n\t<item k=\"v\">\r\n\t\t<sub>t</sub>\r\n\t</item>\r\n"
              "</root>\r\n");
}

// Peak resident memory of this process so far, in KiB.
long peakResidentKiB() {
    // The value is a high-water mark that never falls, so the difference of two readings shows
    // growth past the earlier peak only.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Each text is small but would expand to a huge size, so parsing has to stop early rather than run
// out of memory. The third case never refers to an entity in its body and is expected to be
// refused as well.
TEST(ParseWriteTest, EntityBombsAreRefusedWithinBoundedMemory) {
    // Ten levels of ten references: 10^10 bytes if ever expanded.
    std::string laughs = "<!DOCTYPE lolz [\n<!ENTITY lol0 \"lol\">\n";
    for (int i = 1; i <= 10; ++i) {
        laughs += "<!ENTITY lol" + std::to_string(i) + " \"" +
                  repeated("&lol" + std::to_string(i - 1) + ";", 10) + "\">\n";
    }
    laughs += "]>\n";
    std::string parameterLaughs = "<!DOCTYPE r [\n<!ENTITY % p0 \"<!-- x -->\">\n";
    for (int i = 1; i <= 10; ++i) {
        parameterLaughs += "<!ENTITY % p" + std::to_string(i) + " \"" +
                           repeated("%p" + std::to_string(i - 1) + ";", 10) + "\">\n";
    }
    // The reference to the last level stands inside the document type, ahead of any element.
    parameterLaughs += "%p10;\n]>\n<r/>";
    // Quadratic blow-up: one 64 KiB entity referenced many times in one attribute.
    const std::string quadratic = "<!DOCTYPE r [<!ENTITY big \"" + std::string(64 * 1024, 'x') +
                                  "\">]><r a=\"" + repeated("&big;", 20000) + "\"/>";
    const std::string cases[] = {
        laughs + "<lolz>&lol10;</lolz>",
        laughs + "<lolz a=\"&lol10;\"/>",
        laughs + "<lolz/>",
        parameterLaughs,
        quadratic,
    };
    // Read after the input texts are built, so their own size does not count towards the growth.
    const long before = peakResidentKiB();
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 60));
        EXPECT_EQ(parse(text), nullptr);
        EXPECT_FALSE(DOMImplementation::getLastParseError().empty());
    }
    // One limit of 256 MiB, in KiB, covers the growth over all the cases together.
    EXPECT_LT(peakResidentKiB() - before, 256L * 1024) << "KiB of peak memory grown";

    // Moderate entities stay usable.
    DocumentPtr fine =
        parse(laughs.substr(0, laughs.find("<!ENTITY lol4")) + "]><r v=\"&lol3;\"/>");
    ASSERT_NE(fine, nullptr) << DOMImplementation::getLastParseError();
    EXPECT_EQ(fine->getDocumentElement()->getAttribute("v").size(), 3000u);
}

TEST(ParseWriteTest, DeepNestingWithoutRecursion) {
    constexpr int kDepth = 100000;
    // This tree is only parsed, copied and searched. Writing it with one tab per level on start
    // and end tags would take about 10^10 bytes.
    const std::string nested = repeated("<d>", kDepth) + repeated("</d>", kDepth);
    // Text before each child keeps the written form free of indentation, so its size stays
    // linear in the depth.
    const std::string mixed = repeated("<d>x", kDepth) + repeated("</d>", kDepth);
    // With a small stack, one call per level would overflow at this depth. Parsing, copying,
    // comparing, searching, writing and deleting all have to use loops instead.
    xmltest::runWithSmallStack([&] {
        // A failed parse has to clear away 100000 elements that are still open, also without
        // recursion. The first text ends too early and the second has a wrong end tag at the
        // innermost level.
        EXPECT_EQ(parse(repeated("<d>", kDepth)), nullptr);
        EXPECT_EQ(parse(repeated("<d>", kDepth) + "</e>" + repeated("</d>", kDepth)), nullptr);

        DocumentPtr doc = parse(nested);
        ASSERT_NE(doc, nullptr) << DOMImplementation::getLastParseError();
        int depth = 0;
        // Each element has at most one child, so following the first child visits every level
        // once.
        for (const Node* n = doc->getDocumentElement(); n != nullptr; n = n->getFirstChild()) {
            ++depth;
        }
        EXPECT_EQ(depth, kDepth);
        NodePtr copy(doc->cloneNode(true));
        EXPECT_EQ(treeDifference(doc.get(), copy.get()), "");
        DocumentPtr other(DOMImplementation::createDocument());
        // Declared after the other document, so this copy is destroyed before it when the scope
        // ends.
        NodePtr elementCopy(doc->getDocumentElement()->cloneNode(true, other.get()));
        Pointed found;
        // No element has the attribute asked for, so the search goes through the whole depth and
        // finds nothing. That still counts as success, and the return value is 0.
        EXPECT_EQ(XPointer::selectNodes(doc.get(), "descendant(all,#element,nothing,*)", found), 0);
        EXPECT_TRUE(found.empty());

        DocumentPtr text = parse(mixed);
        ASSERT_NE(text, nullptr) << DOMImplementation::getLastParseError();
        const std::string written = write(text.get());
        // Text in front of each child puts its start tag on the same line. The line breaks after
        // the end tags are blanks with no text beside them, so they do not come back as nodes and
        // the trees match.
        EXPECT_EQ(written.compare(0, 12, "<d>x<d>x<d>x"), 0);
        EXPECT_EQ(written.substr(written.size() - 12), "</d>\r\n</d>\r\n");
        DocumentPtr again = parse(written);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(treeDifference(text.get(), again.get()), "");
        // Every tree is deleted here, on the small stack.
    });
}

TEST(ParseWriteTest, TruncatedAtEveryByte) {
    const std::string path = corvane::test::RepositoryFolder() + "/tests/xmltree/data/session.conf";
    const std::string text = corvane::test::ReadFile(path);
    ASSERT_FALSE(text.empty());
    // Prefixes up to one byte short of this end lack at least the final ">" and must fail. Longer
    // ones hold a complete document and lose only what trails the root.
    const size_t rootEnd = text.rfind("</busconfig>") + std::string("</busconfig>").size();
    for (size_t length = 0; length < rootEnd; ++length) {
        // The rest of the file still lies in memory behind the cut, so a parser that read past the
        // given length could succeed and be caught here.
        Document* doc = DOMImplementation::createDocument(text.data(), length);
        EXPECT_EQ(doc, nullptr) << length;
        // Frees a document that should not exist; deleting null does nothing.
        delete doc;
    }
    DocumentPtr whole = parse(text);
    EXPECT_NE(whole, nullptr);
}

// How a file's tree must compare after writing and parsing again. The middle value lets blanks in
// the text differ, and the last means that the first parse already fails.
enum class Expect { kSameTree, kSameTreeButBlanks, kRefused };

struct RealFile {
    const char* name;
    Expect expect;
};

const RealFile kRealFiles[] = {
    {"30-metric-aliases.conf", Expect::kSameTree},
    {"35-lang-normalize.conf", Expect::kSameTree},
    {"session.conf", Expect::kSameTree},
    {"system.conf", Expect::kSameTree},
    {"mime-audio-x-mpegurl.xml", Expect::kSameTree},
    {"iso_3166-1.xml", Expect::kSameTree},
    {"xml-core.xml", Expect::kSameTree},
    // Mixed content: text after a child element comes back behind the line break that ends the
    // written child.
    {"org.freedesktop.PackageKit.Transaction.xml", Expect::kSameTreeButBlanks},
    // Japanese font names and translations have no Windows-1252 bytes.
    {"40-nonlatin.conf", Expect::kRefused},
    {"mime-application-xml.xml", Expect::kRefused},
};

// Every file that can be parsed is also copied and compared, whatever its expected result. The
// refused ones must name the character that has no byte.
TEST(ParseWriteTest, RealWorldFilesRoundTrip) {
    const std::filesystem::path data =
        std::filesystem::path(corvane::test::RepositoryFolder()) / "tests/xmltree/data";
    for (const RealFile& file : kRealFiles) {
        SCOPED_TRACE(file.name);
        const std::string text = corvane::test::ReadFile((data / file.name).string());
        ASSERT_FALSE(text.empty());
        DocumentPtr doc = parse(text);
        if (file.expect == Expect::kRefused) {
            EXPECT_EQ(doc, nullptr);
            EXPECT_NE(DOMImplementation::getLastParseError().find("U+"), std::string::npos);
            continue;
        }
        ASSERT_NE(doc, nullptr) << DOMImplementation::getLastParseError();
        const std::string written = write(doc.get());
        DocumentPtr again = parse(kLatin1Declaration + written);
        ASSERT_NE(again, nullptr) << DOMImplementation::getLastParseError();
        if (file.expect == Expect::kSameTreeButBlanks) {
            // The last argument makes the comparison overlook blanks. Bytes of a second writing
            // are not compared here, since the line breaks taken into the text would be written
            // along with the new ones.
            EXPECT_EQ(treeDifference(doc.get(), again.get(), true), "");
        } else {
            EXPECT_EQ(treeDifference(doc.get(), again.get()), "");
            EXPECT_EQ(write(again.get()), written);
        }
        NodePtr copy(doc->cloneNode(true));
        EXPECT_EQ(treeDifference(doc.get(), copy.get()), "");
    }
}

TEST(ParseWriteTest, RealWorldLatin1Content) {
    const std::filesystem::path data =
        std::filesystem::path(corvane::test::RepositoryFolder()) / "tests/xmltree/data";
    DocumentPtr doc = parse(corvane::test::ReadFile((data / "iso_3166-1.xml").string()));
    ASSERT_NE(doc, nullptr) << DOMImplementation::getLastParseError();
    Node* found = nullptr;
    // Picks the child of the root element whose alpha_2_code attribute is AX. A return value of 0
    // means the expression was carried out, so the node has to be checked on its own.
    ASSERT_EQ(XPointer::selectSingleNode(doc.get(),
                                         "root().child(all,iso_3166_entry,alpha_2_code,AX)", found),
              0);
    ASSERT_NE(found, nullptr);
    // The first letter, U+00C5, is held as the single byte 0xC5 and written out as that same byte.
    // The hex escape ends there because "l" is not a hex digit.
    EXPECT_EQ(static_cast<Element*>(found)->getAttribute("name"), "\xC5land Islands");
    EXPECT_NE(write(found, 0).find("name=\"\xC5land Islands\""), std::string::npos);
}

TEST(ParseWriteTest, SingleUserParse) {
    DocumentPtr doc = parse("<a/>", true);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->isSingleUser());
    // Without the second argument a parsed document is shared between threads and uses its lock.
    EXPECT_FALSE(parse("<a/>")->isSingleUser());
}

}  // namespace
