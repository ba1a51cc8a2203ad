// @ASSIGN, @SET, @SETPARAM and @SETCOOKIES through the real expansion and scope rules, and the
// engine-side object and document tags (null objects, documents, @VARPARAM, argument lists).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/builtin_tags.h"
#include "engine/object_pointer_text.h"
#include "engine/scopes.h"
#include "engine/tag_iterator.h"
#include "engine/variable_store.h"
#include "support/child_process.h"
#include "support/outside_tools.h"
#include "support/page_harness.h"
#include "support/text_string.h"

namespace {

using corvane::test::CheckPage;
using corvane::test::ErrorList;
using corvane::test::PageCase;
using corvane::test::PageHarness;
using corvane::test::Rows;
using corvane::test::Str;

// The lengths sit on either side of the 40-character limit: 38 fits but reaches 43 with the suffix
// [1,1], and 45 loses five characters.
const std::string k38(38, 'n');
const std::string k45(45, 'm');

// Looks the variable up in the named scope and frees the object it gets back. A missing variable
// gives 0xFFFFFFFF, because 0 is what a plain scalar has; a check for 0 therefore also proves that
// the variable exists.
uint32_t FlagsOf(PageHarness& page, const char* scope, const char* name) {
    std::unique_ptr<Variable> found(
        FindRequestVariable(&page.Request(), CText(name), CText(scope)));
    return found ? found->GetFlags() : 0xFFFFFFFFu;
}

// A scalar with flags a page can never give, filed under the request's local key.
void PutRaw(PageHarness& page, const char* name, const std::string& bytes, uint32_t flags) {
    // Writing to the store directly bypasses the tags, so the flags arrive exactly as passed.
    // LOC@1 is the key that references to local variables carry as userref.
    page.server.requestStore->SetScalar(nullptr, name, "LOC@1", bytes.data(),
                                        static_cast<uint32_t>(bytes.size()), flags, nullptr);
}

// A successful assignment expands to nothing. One refused for its name or scope leaves its own tag
// text in the output and the variable reads as empty. SETPARAM outside a method differs: it
// reports -8 but leaves no text.
TEST(AssignTags, StoreInTheScopeTheNameOrScopeGives) {
    struct Case {
        std::string page;
        const char* scope;
        const char* name;
        std::string value;
        ErrorList errors;
        std::string text = "";
    };
    // The scope comes from SCOPE or from a prefix on the name, so usr$a and SCOPE=usr both reach
    // the user scope. Refused names match without regard to case, and the error repeats the page's
    // own spelling, while an unknown scope is reported in lower case.
    const Case cases[] = {
        {"<@ASSIGN NAME=a VALUE=1 SCOPE=local>", "local", "a", "1", {}},
        {"<@SET usr$a 2>", "user", "a", "2", {}},
        {"<@ASSIGN NAME=a VALUE='x y' SCOPE=usr>", "user", "a", "x y", {}},
        {"<@ASSIGN NAME=a VALUE='<@UPPER abc>' SCOPE=local>", "local", "a", "ABC", {}},
        {"<@ASSIGN NAME=javaSwitch VALUE=off SCOPE=user>", "user", "javaSwitch", "off", {}},
        {"<@ASSIGN NAME=javaSwitch VALUE=off SCOPE=app>",
         "app",
         "javaSwitch",
         "",
         {{-621, "javaSwitch"}},
         "<@ASSIGN NAME=javaSwitch VALUE=off SCOPE=app>"},
        {"<@ASSIGN NAME=app$ZCFSEARCHPATH VALUE=/tmp>",
         "app",
         "ZCFSearchPath",
         "",
         {{-621, "app$ZCFSEARCHPATH"}},
         "<@ASSIGN NAME=app$ZCFSEARCHPATH VALUE=/tmp>"},
        {"<@ASSIGN NAME=local$__JavaScriptContext VALUE=1>",
         "local",
         "__javaScriptContext",
         "",
         {{-10, "local$__JavaScriptContext"}},
         "<@ASSIGN NAME=local$__JavaScriptContext VALUE=1>"},
        {"<@ASSIGN NAME=a VALUE=1 SCOPE=MyScope>",
         "myscope",
         "a",
         "",
         {{-25, "myscope"}},
         "<@ASSIGN NAME=a VALUE=1 SCOPE=MyScope>"},
        {"<@ASSIGN NAME='' VALUE=1 SCOPE=local>", "local", "", "", {}},
        {"<@SETPARAM NAME=a VALUE=1>", "method", "a", "", {{-8, "a"}}},
        // A line break right after the tag goes with it.
        {"<@ASSIGN NAME=a VALUE=1 SCOPE=local>\r\nnext", "local", "a", "1", {}, "next"},
        // A by-reference name assigns the variable it names.
        {"<@ASSIGN NAME='<@__REF name=r userref=LOC@1>' VALUE=5>", "local", "r", "5", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        PageHarness page;
        EXPECT_EQ(page.Expand(c.page), c.text);
        EXPECT_EQ(page.Errors(), c.errors);
        // The row with an empty name has no variable to read back; it only shows that the tag goes
        // away without an error.
        if (c.name[0] != '\0') {
            EXPECT_EQ(page.Value(c.scope, c.name), c.value);
        }
    }
}

// Runs the assignment that gives -25 in the table above. With the switch on it succeeds, and the
// value is found under the lower-case scope name although the page wrote MyScope.
TEST(AssignTags, CustomScopesWhenSwitchedOn) {
    PageHarness page;
    page.SetCustomScopes(true);
    EXPECT_EQ(page.Expand("<@ASSIGN NAME=a VALUE=1 SCOPE=MyScope>"), "");
    EXPECT_EQ(page.Errors(), ErrorList());
    EXPECT_EQ(page.Value("myscope", "a"), "1");
}

TEST(AssignTags, LongNamesAreCutAfterFortyCharacters) {
    PageHarness page;
    // The warning is expected in the trace at this level. The list compared at the end must hold
    // that one entry, so the 38-character array name must not cause a second.
    page.SetLoggingLevel(1);
    page.SetArray("local", k38.c_str(), {{"a"}});
    EXPECT_EQ(page.Expand("<@ASSIGN NAME=local$" + k45 + " VALUE=1>"), "");
    EXPECT_EQ(page.Value("local", k45.substr(0, 40).c_str()), "1");
    // The element suffix does not count: a 38-character array name keeps its cell.
    EXPECT_EQ(page.Expand("<@ASSIGN NAME=local$" + k38 + "[1,1] VALUE=z>"), "");
    EXPECT_EQ(page.Cells("local", k38.c_str()), (Rows{{"z"}}));
    EXPECT_EQ(
        page.Trace(),
        (std::vector<std::string>{"[Warning] Variable name will be truncated: local$" + k45}));
    EXPECT_EQ(page.Errors(), ErrorList());
}

// When VALUE holds a tag that makes an array, a null object or a document, the variable gets that
// object and not a text. The flags tell them apart: a document also has a release callback, a null
// object does not.
TEST(AssignTags, ObjectProducingValuesStoreTheirOwnValue) {
    PageHarness page;
    page.SetLoggingLevel(3);
    // The text before the tag plays no part.
    EXPECT_EQ(page.Expand("<@ASSIGN NAME=arr VALUE=\"text <@ARRAY VALUE='1,2;3,4'>\" "
                          "SCOPE=local>"),
              "");
    EXPECT_EQ(page.Cells("local", "arr"), (Rows{{"1", "2"}, {"3", "4"}}));
    EXPECT_EQ(page.Expand("<@ASSIGN NAME=n VALUE='<@NULLOBJECT>' SCOPE=local>"), "");
    EXPECT_EQ(FlagsOf(page, "local", "n"), Variable::kNullObject);
    EXPECT_EQ(page.Expand("<@ISNULLOBJECT n local>|<@ISNULLOBJECT arr>|<@ISNULLOBJECT none>"),
              "1|0|0");
    EXPECT_EQ(page.Expand("<@ASSIGN NAME=d VALUE=<@DOM VALUE=\"<a x='1'>t</a>\"> SCOPE=local>"),
              "");
    EXPECT_EQ(page.Errors(), ErrorList());
    EXPECT_EQ(FlagsOf(page, "local", "d"), Variable::kDocument | Variable::kHasReleaseCallback);
    EXPECT_EQ(page.Request().GetAssignmentTrace().at(CText("local$arr")), CText("[Array:2x2]"));
    EXPECT_EQ(page.Request().GetAssignmentTrace().at(CText("local$d")), CText("[DOM]"));
    EXPECT_EQ(page.Request().GetAssignmentTrace().at(CText("local$n")), CText("[Object: NULL]"));

    // A document from an empty VALUE is an empty document.
    EXPECT_EQ(page.Expand("<@ASSIGN NAME=e VALUE=\"<@DOM VALUE=''>\" SCOPE=local>"), "");
    EXPECT_EQ(FlagsOf(page, "local", "e"), Variable::kDocument | Variable::kHasReleaseCallback);
}

TEST(AssignTags, DocumentsThatDoNotParseStoreNothing) {
    // Builds a document that is small to send but huge when expanded. Entity b has 64 characters
    // and each later one names its predecessor 16 times, so c stands for 1,024 characters and g
    // for 64 * 16^5 = 67,108,864.
    std::string bomb = "<!DOCTYPE a [<!ENTITY b '" + std::string(64, 'b') + "'>";
    for (const char* entity : {"c", "d", "e", "f", "g"}) {
        std::string reference = "&";
        reference += static_cast<char>(entity[0] - 1);
        reference += ';';
        std::string sixteen;
        for (int i = 0; i < 16; ++i) {
            sixteen += reference;
        }
        bomb += std::string("<!ENTITY ") + entity + " '" + sixteen + "'>";
    }
    bomb += "]><a>&g;</a>";
    for (const std::string& value : {std::string("<a>"), std::string("<a></b>"), bomb}) {
        SCOPED_TRACE(value);
        PageHarness page;
        // An earlier value is stored so that the checks can show that a failed parse leaves it
        // alone: the text stays old and the flags stay 0.
        page.SetVariable("local", "d", "old");
        EXPECT_EQ(page.Expand("<@ASSIGN NAME=d VALUE=<@DOM VALUE=\"" + value + "\"> SCOPE=local>"),
                  "");
        EXPECT_EQ(page.Errors(), (ErrorList{{-902, ""}}));
        EXPECT_EQ(page.Value("local", "d"), "old");
        EXPECT_EQ(FlagsOf(page, "local", "d"), 0u);
    }
}

TEST(AssignTags, SetParamNeedsARunningMethod) {
    CheckPage({.page = "<@SETPARAM NAME=p VALUE=1>x", .text = "x", .errors = {{-8, "p"}}});
}

// --- Cookies ---

// A harness whose request has the cookie key "CK@1".
struct CookiePage : PageHarness {
    CookiePage() { Request().SetScopeKey(kScopeCookie, CText("CK@1")); }
};

// The path is / unless PATH gives one, and the fields come out as path, expires, domain, secure
// even where the tag has EXPIRES first. With nothing after the path its semicolon stays.
// SECURE=true adds the last field, but TRUE in capitals adds nothing.
TEST(CookieTags, OneLinePerCookieChangedInThisRequest) {
    struct Case {
        std::string page;
        std::string text;
    };
    const Case cases[] = {
        {"<@ASSIGN NAME=c VALUE=v SCOPE=cookie><@SETCOOKIES>", "Set-cookie: c=v; path=/;\r\n"},
        {"<@ASSIGN NAME=cookie$c VALUE=v EXPIRES='Fri, 01 Jan 2027 00:00:00 GMT' PATH=/app "
         "DOMAIN=example.com SECURE=true><@SETCOOKIES>",
         "Set-cookie: c=v; path=/app; expires=Fri, 01 Jan 2027 00:00:00 GMT; "
         "domain=example.com; secure\r\n"},
        {"<@ASSIGN NAME=c VALUE=v SCOPE=cookie SECURE=TRUE><@SETCOOKIES>",
         "Set-cookie: c=v; path=/;\r\n"},
        {"<@ASSIGN NAME=a VALUE=1 SCOPE=cookie><@ASSIGN NAME=b VALUE=2 SCOPE=cookie>"
         "<@SETCOOKIES>",
         "Set-cookie: a=1; path=/;\r\nSet-cookie: b=2; path=/;\r\n"},
        {"<@SETCOOKIES>", ""},
        // Not a cookie-scope assignment: no attributes, no line.
        {"<@ASSIGN NAME=c VALUE=v SCOPE=local PATH=/x><@SETCOOKIES>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        CookiePage page;
        EXPECT_EQ(page.Expand(c.page), c.text);
        EXPECT_EQ(page.Errors(), ErrorList());
    }
}

TEST(CookieTags, CookiesFromBeforeTheRequestOrWithoutAttributesGiveNoLine) {
    CookiePage page;
    page.Expand("<@ASSIGN NAME=old VALUE=1 SCOPE=cookie>");
    page.SetVariable("cookie", "plain", "2");  // no attributes
    // Moves the start of the request past both assignments, so old counts as an earlier cookie
    // although a tag assigned it. Without this call its line would be written too.
    page.Request().NoteStartSequence();
    EXPECT_EQ(page.Expand("<@SETCOOKIES>"), "");
    EXPECT_EQ(page.Expand("<@ASSIGN NAME=new VALUE=3 SCOPE=cookie><@SETCOOKIES>"),
              "Set-cookie: new=3; path=/;\r\n");
}

TEST(CookieTags, MakeCookieAttributesOnlyForTheCookieScope) {
    PageHarness page;
    CText text("<@ASSIGN NAME=a PATH=/p SECURE=true>");
    CTagIterator tags(&text);
    ASSERT_TRUE(tags.Next());
    // The scope decides before the attributes do: PATH and SECURE are in the tag, yet the user
    // scope gives null.
    EXPECT_EQ(MakeCookieAttributes(false, &tags, kScopeUser, &page.Request()), nullptr);
    std::unique_ptr<CookieVariableAttributes> cookie =
        MakeCookieAttributes(false, &tags, kScopeCookie, &page.Request());
    ASSERT_NE(cookie, nullptr);
    EXPECT_EQ(Str(cookie->Path()), "/p");
    EXPECT_TRUE(cookie->Secure());
    EXPECT_TRUE(cookie->Expires().IsEmpty());
}

// Fields that could end the header line or start another give no line and, at logging level 1,
// a warning; the other cookies are still written.
TEST(CookieTags, FieldsThatCouldSplitTheHeaderGiveNoLine) {
    struct Case {
        std::string assign;
        std::string name;
    };
    // The rows put a bad character into one field at a time: value, name, path, domain and expiry.
    // The equals sign matters only in the name: a=b with the value 1 would be sent as a=b=1, which
    // a client reads as cookie a with the value b=1.
    const Case cases[] = {
        {"NAME=evil VALUE='x\r\nSet-Cookie: admin=1' SCOPE=cookie", "evil"},
        {"NAME=evil VALUE='a;b' SCOPE=cookie", "evil"},
        {"NAME='a=b' VALUE=1 SCOPE=cookie", "a=b"},
        {"NAME=evil VALUE=1 SCOPE=cookie PATH='/\nx'", "evil"},
        {"NAME=evil VALUE=1 SCOPE=cookie DOMAIN='a;b'", "evil"},
        {"NAME=evil VALUE=1 SCOPE=cookie EXPIRES='\x7f'", "evil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.assign);
        CookiePage page;
        page.SetLoggingLevel(1);
        EXPECT_EQ(page.Expand("<@ASSIGN " + c.assign +
                              "><@ASSIGN NAME=ok VALUE=1 SCOPE=cookie>"
                              "<@SETCOOKIES>"),
                  "Set-cookie: ok=1; path=/;\r\n");
        EXPECT_EQ(page.Trace(),
                  (std::vector<std::string>{"[Warning] SETCOOKIES: cookie not sent, a field holds "
                                            "a control character or ';': " +
                                            c.name}));
    }
}

// What a client reads of the header block: exactly the cookies set, each field as given.
TEST(CookieTags, ClientsReadExactlyTheCookiesSet) {
    if (!corvane::test::HavePython()) {
        GTEST_SKIP() << "python3 is not installed";
    }
    CookiePage page;
    // The cookie with the line break stands between two good ones. If its value got through, the
    // reader would find a cookie called admin.
    const std::string header = page.Expand(
        "<@ASSIGN NAME=sid VALUE=abc123 SCOPE=cookie PATH=/shop DOMAIN=example.com "
        "EXPIRES='Fri, 01 Jan 2027 00:00:00 GMT' SECURE=true>"
        "<@ASSIGN NAME=evil VALUE='x\r\nSet-Cookie: admin=1' SCOPE=cookie>"
        "<@ASSIGN NAME=lang VALUE=en SCOPE=cookie><@SETCOOKIES>");
    // Parses the block with Python's standard library, as a client would. The page's text ends
    // after the last cookie line, so the script adds a line break to make the blank line that ends
    // a header block. Printing the header names first would expose a stray header.
    const char* script =
        "import sys, io, http.client, http.cookies\n"
        "block = sys.argv[1].encode('latin-1') + b'\\r\\n'\n"
        "headers = http.client.parse_headers(io.BytesIO(block))\n"
        "print(sorted(set(k.lower() for k in headers.keys())))\n"
        "for line in headers.get_all('Set-cookie') or []:\n"
        "    c = http.cookies.SimpleCookie()\n"
        "    c.load(line)\n"
        "    for name, m in sorted(c.items()):\n"
        "        print(name, m.value, m['path'], m['expires'], m['domain'], bool(m['secure']))\n";
    const corvane::test::Outcome outcome = corvane::test::RunChild(
        {corvane::test::kPython, "-c", script, header}, corvane::test::Environment::Inherited());
    ASSERT_EQ(outcome.exitCode, 0) << outcome;
    // The three spaces in the line for lang surround its empty expiry and domain.
    EXPECT_EQ(outcome.out,
              "['set-cookie']\n"
              "sid abc123 /shop Fri, 01 Jan 2027 00:00:00 GMT example.com True\n"
              "lang en /   False\n");
}

// --- Object and document tags that need no object handler ---

TEST(ObjectTags, TagsOfNullObjectsDocumentsAndParameters) {
    // DOM outside an assignment gives its VALUE back with the inner tag unexpanded. VARPARAM
    // rewrites itself: the first unnamed value becomes NAME, the second SCOPE, and these two come
    // before other attributes. A failed CREATEOBJECT in an assignment reports -622 with the
    // object's id, then -626 for an unknown TYPE or -10 for none; without OBJECTID there is only
    // -814 with the variable's name.
    const PageCase cases[] = {
        {.page = "<@ISNULLOBJECT nosuch>", .text = "0"},
        {.page = "<@CREATEOBJECT TYPE=COM OBJECTID=x>", .text = ""},
        {.page = "<@DOM VALUE='<@UPPER a>'>", .text = "<@UPPER a>"},
        {.page = "<@DOM>", .text = "<@DOM>"},
        {.page = "<@CLASSFILE>|<@CLASSFILEPATH>", .text = "|"},
        {.page = "<@VARPARAM a b>", .text = "<@VARPARAM NAME=a SCOPE=b>"},
        {.page = "<@VARPARAM 'a'>", .text = "<@VARPARAM NAME=a>"},
        {.page = "<@VARPARAM NAME=a SCOPE=b X=1>", .text = "<@VARPARAM NAME=a SCOPE=b X=1>"},
        {.page = "<@VARPARAM SCOPE=b NAME=a X=1>", .text = "<@VARPARAM NAME=a SCOPE=b X=1>"},
        {.page = "<@VARPARAM a SCOPE=b X=1>", .text = "<@VARPARAM NAME=a SCOPE=b X=1>"},
        // A variable that holds no object counts none and reports nothing.
        {.page = "<@NUMOBJECTS x>",
         .setup = [](PageHarness& p) { p.SetVariable("local", "x", "1"); },
         .text = "0"},
        {.page = "<@OBJECTAT x NUM=''>", .text = ""},
        // Object creation checks TYPE and OBJECTID before it reaches a handler.
        {.page = "<@ASSIGN NAME=o VALUE=\"<@CREATEOBJECT TYPE=COMX OBJECTID=a.b>\">",
         .text = "",
         .errors = {{-622, "a.b"}, {-626, ""}}},
        {.page = "<@ASSIGN NAME=o VALUE=\"<@CREATEOBJECT OBJECTID=a.b>\">",
         .text = "",
         .errors = {{-622, "a.b"}, {-10, ""}}},
        {.page = "<@ASSIGN NAME=o VALUE=\"<@CREATEOBJECT TYPE=COM>\">",
         .text = "",
         .errors = {{-814, "o"}}},
    };
    for (const PageCase& c : cases) {
        CheckPage(c);
    }
}

// A variable whose text names no live object (forged digits, an object freed since) reaches no
// object in any tag.
TEST(ObjectTags, ForgedObjectTextsReachNoObject) {
    // The text has to be made while the object is alive and used after it is freed, so that it has
    // the form of a real reference but names nothing.
    auto* freed = new int(1);
    CText gone;
    FormatObjectPointerText(freed, &gone);
    delete freed;
    for (const std::string& text : {Str(gone), std::string("00000000DEADBEEF"), std::string("1")}) {
        SCOPED_TRACE(text);
        PageHarness page;
        // The flags claim an object reference, so only a check of the text itself can keep the
        // tags from following it.
        PutRaw(page, "f", text, Variable::kObjectReference | Variable::kHasReleaseCallback);
        const std::string tags = "<@CALLMETHOD f Run><@OBJECTAT f NUM=1><@OBJECTS f x>b</@OBJECTS>";
        EXPECT_EQ(page.Expand(tags + "<@NUMOBJECTS f>"), tags + "0");
        // Three errors for four tags: NUMOBJECTS answers 0 without reporting, and the other three
        // stay in the page as text.
        EXPECT_EQ(page.Errors(), (ErrorList{{-2, "f"}, {-2, "f"}, {-2, "f"}}));
    }
}

TEST(ObjectTags, NullObjectTagGivesATemporaryNullObject) {
    PageHarness page;
    // The tag's value is not the object's text but a reference to a temporary local variable, here
    // __t0. Its text is NULL, but it is the flag that marks it as a null object.
    const std::string reference = page.ExpandValue("<@NULLOBJECT>");
    EXPECT_EQ(reference, "<@__REF name=__t0 userref=LOC@1>");
    EXPECT_EQ(FlagsOf(page, "local", "__t0"), Variable::kNullObject);
    EXPECT_EQ(page.Value("local", "__t0"), "NULL");
    EXPECT_EQ(page.Errors(), ErrorList());
}

TEST(ObjectTags, HandlerListStartsWithItsHeadings) {
    PageHarness page;
    const std::string reference = page.ExpandValue("<@METAOBJECTHANDLERS>");
    const Rows rows = page.ReferencedCells(reference);
    // Reading row 0 of an empty list would be undefined, so the test stops here if the reference
    // led to no rows.
    ASSERT_FALSE(rows.empty()) << reference;
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Name", "Type", "Path"}));
}

TEST(MethodCallTags, ArgumentListsAreCutOutsideQuotes) {
    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    };
    // In the second row the double quote inside the single quotes is never closed, so no comma
    // after it cuts. In the third another double quote follows z, and the comma before w cuts
    // again. Quotes around a whole piece are removed and the spaces inside them kept. A comma at
    // the front gives an empty first piece, while one at the end stays with the last piece.
    const Case cases[] = {
        {"a, \"b,c\" , d", {"a", "b,c", "d"}},
        {"'x\"y', z, w", {"'x\"y', z, w"}},
        {"'x\"y', z\", w", {"'x\"y', z\"", "w"}},
        {"a,b,", {"a", "b,"}},
        {",a", {"", "a"}},
        {"", {}},
        {"\"open, x", {"\"open, x"}},
        {"' q '", {" q "}},
        {"\"", {"\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<CText> list;
        SplitArgumentList(CText(c.text), &list, true, true);
        std::vector<std::string> pieces;
        for (const CText& piece : list) {
            pieces.push_back(Str(piece));
        }
        EXPECT_EQ(pieces, c.pieces);
    }
}

}  // namespace
