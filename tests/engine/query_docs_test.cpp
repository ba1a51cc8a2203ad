// The documentation of application and class files (TQueryDocs) and the @DOCS tag, over the
// example files and files written here. The expected HTML is written from the templates.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/file_stack.h"
#include "engine/query_docs.h"
#include "engine/server_context.h"
#include "storage/zelta_file.h"
#include "support/page_harness.h"
#include "support/source_folder.h"
#include "support/text_string.h"

namespace {

using corvane::test::ErrorList;
using corvane::test::PageHarness;
using corvane::test::Str;
using corvane::test::TempFolder;

// One level of indentation in the index is six non-breaking spaces. Index repeats it per level, so
// an action two levels in starts with twelve.
const std::string kIndent = "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;";

// The examples are found from the repository folder rather than the working directory, so the
// tests can be started from anywhere. The full path matters as well, because the generated heading
// repeats it.
std::string Example(const char* name) {
    return corvane::test::RepositoryFolder() + "/examples/" + name;
}

// The documentation of the file, or "-101" and the like when it cannot be opened.
std::string Document(PageHarness& page, const std::string& path) {
    // A fresh generator is made for each call, so a document opened by one call leaves nothing
    // behind for the next, even when a test calls this several times on one page.
    TQueryDocs docs;
    // Opening decides whether there is anything to document. A status other than 0 is returned as
    // text, which lets a test compare the failure and the HTML through the same string result.
    const int16_t status = docs.Open(&page.Request(), CText(path.c_str()));
    if (status != 0) {
        return std::to_string(status);
    }
    // The output starts with some text so that the result shows WriteDocs appending to what is
    // there. The expected documents therefore begin with "before|".
    CText out("before|");
    docs.WriteDocs(&out);
    return Str(out);
}

// Builds the index line expected for one action. The name is used twice, as link target and as
// link text, and is not escaped. Index("ShowProducts", "Presentation", 2) gives a newline, the
// bold tag, twelve spaces, the link to #ShowProducts and then [Presentation].
std::string Index(const std::string& name, const char* kind, int levels) {
    std::string entry = "\n<B>";
    for (int i = 0; i < levels; ++i) {
        entry += kIndent;
    }
    return entry + "<A HREF=\"#" + name + "\">" + name + "</A></B>  [" + kind + "]<BR>";
}

// Builds the heading that opens an action's details. Its anchor name has to equal the target
// written by Index, or the links in the index would lead nowhere. Tests append the expected table
// directly to it, which also ties the table to the right action.
std::string Details(const std::string& name, const char* kind) {
    return "\n<BR><HR><BR><B><A NAME=\"" + name + "\">" + name + "</A></B>  [" + kind + "]<BR><BR>";
}

// An application file of the XML form with the given actions (XML) and program (ActionRefs).
std::string ApplicationFile(const std::string& program, const std::string& actions) {
    // The fixed attributes are part of the test data: the title holds underscores, and the author
    // and comments hold escaped angle brackets that the XML reader turns into plain ones. The
    // program lists references by name and the actions carry the same names as IDs, so the two
    // arguments must agree.
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n"
           "<!DOCTYPE ZAF SYSTEM \"zelta.dtd\" >\n"
           "<ZAF Version=\"0x02000002\" Title=\"T___\" Author=\"A&lt;b&gt;\" Revision=\"2\">\n"
           "<Comments>c &lt;1&gt;</Comments>\n<Program>" +
           program + "</Program>\n<Actions>" + actions +
           "</Actions>\n<DataSources />\n<Outputs />\n</ZAF>\n";
}

// A macro rather than a function, so that a failure is reported at the line of the check. It
// prints the wanted part and the whole document. On failure both arguments are evaluated a second
// time, so they should have no side effects.
#define EXPECT_HAS(text, part) \
    EXPECT_NE((text).find(part), std::string::npos) << (part) << "\n-----\n" << (text)

// Checks one document in three passes: the heading at the very start, the index as one unbroken
// string, and then the details of selected actions.
TEST(DocsGenerator, EveryActionFile) {
    PageHarness page;
    const std::string path = Example("every_action.zaf");
    const std::string docs = Document(page, path);
    // Searching backwards from position 0 can match at the start and nowhere else, so a result of
    // 0 means the document begins with this text. The test stops here on a mismatch, and the
    // message is cut to 400 characters to keep it readable.
    ASSERT_EQ(docs.rfind("before|<H3>" + path +
                             "</H3> Title: <B>Every action</B><BR> Author: <B>Corvane "
                             "Studio</B><BR> Version: <B>1</B><BR> Debug: <B>off</B><BR> <P> <I>"
                             "An application that uses every kind of action once.",
                         0),
              0u)
        << docs.substr(0, 400);

    // The index: top-level actions one level in, the children of an If two. ElseIf and Else
    // hang under their If and take no level of their own, so they line up with it and their
    // actions with its actions; a Group's children go one level further in.
    const std::string index =
        Index("Welcome", "Results", 1) + Index("SetDefaults", "Assign", 1) +
        Index("OpenTransaction", "TransactionOpen", 1) + Index("FindProducts", "Search", 1) +
        Index("AnyFound", "If", 1) + Index("ShowProducts", "Presentation", 2) +
        Index("FewFound", "Elseif", 1) + Index("AddProduct", "Insert", 2) +
        Index("NoneFound", "Else", 1) + Index("FixCategory", "Update", 2) +
        Index("RemoveOld", "Delete", 1) + Index("CloseTransaction", "TransactionClose", 1) +
        Index("CountRows", "CustomSQL", 1) + Index("Notify", "Group", 1) +
        Index("SendReport", "Email", 2) + Index("WriteLog", "File", 2) +
        Index("Retry", "While", 1) + Index("StopRetry", "Break", 2) + Index("EachPage", "For", 1) +
        Index("PageScript", "Script", 2) + Index("MakeCart", "CreateObjectInstance", 1) +
        Index("AddToCart", "Call Method Action", 1) + Index("EachItem", "ObjectLoop", 1) +
        Index("RunCommand", "External", 2) + Index("CallLibrary", "External", 2) +
        Index("RunJava", "External", 2) + Index("BrowseProducts", "SearchGroup", 1) +
        Index("NewProduct", "InsertGroup", 1) + Index("GoBack", "Branch", 1) +
        Index("Done", "Return", 1);
    // The closing paragraph tag, the index and the first details heading are searched for as one
    // string. An entry that is extra, missing, out of order or wrongly indented breaks the match,
    // as does any text between the three parts.
    EXPECT_HAS(docs, "</P>" + index + Details("Welcome", "Results"));

    // Fragments expected somewhere in the details. Most end at the opening UL, which leaves the
    // output blocks after it unchecked. The one for /usr/bin/logger has no heading and starts at
    // its target table. An action without a fragment, such as WriteLog, is covered by the index
    // alone.
    const std::string tables[] = {
        // Output blocks are block-escaped; a plain action has nothing but its header.
        Details("Welcome", "Results") +
            "<UL><LI><DT>ResultHTML<DD><PRE>&lt;p&gt;Greets&nbsp;the&nbsp;visitor&lt;/p&gt;"
            "</PRE><LI><DT>ErrorHTML<DD><PRE>&lt;p&gt;Something&nbsp;went&nbsp;wrong:&nbsp;"
            "&lt;@ERROR&gt;&lt;/p&gt;</PRE><LI><DT>NoResultHTML<DD><PRE>&lt;p&gt;Nothing&nbsp;"
            "to&nbsp;show.&lt;/p&gt;</PRE></UL><P><I>Greets the visitor</I></P>",
        Details("SetDefaults", "Assign") +
            "\n<TABLE BORDER=1><TR><TH>Scope</TH><TH>Variable</TH><TH>Value</TH></TR>"
            "\n<TR><TD><TT>user</TT></TD><TD><TT>pageSize</TT></TD><TD><TT>20</TT></TD></TR>"
            "\n</TABLE><BR><UL>",
        Details("OpenTransaction", "TransactionOpen") +
            "\n<TABLE BORDER=1><TR><TH>Isolation Level</TH></TR> <TR><TD><TT>Read/Write "
            "Exclusive</TT></TD></TR> </TABLE><BR><UL>",
        Details("FindProducts", "Search") +
            "\n<TABLE BORDER=1><TR><TH>Select Column</TH></TR>\n</TABLE><BR>"
            "\n<TABLE BORDER=1> <TR><TH>Criteria</TH></TR> <TR><TD></TD> <TD>Column</TD> "
            "<TD>Oper</TD> <TD>Value</TD> <TD>Incl. Empty</TD> <TD>Quote Value</TD> </TR>"
            "\n</TABLE><BR>"
            "\n<TABLE BORDER=1> <TR><TH>Results</TH></TR> <TR><TD>MaxRows</TD><TD>StartFrom</TD>"
            "<TD>DistinctRows</TD><TD>TotalRows</TD></TR> <TR><TD><TT>20</TT></TD><TD><TT>1</TT>"
            "</TD><TD><TT>off</TT></TD><TD><TT>off</TT></TD></TR> </TABLE><BR><UL>",
        Details("AnyFound", "If") +
            "\n<TABLE BORDER=1><TR><TH>Expression</TH></TR> <TR><TD><TT>@@numberOfRows > "
            "10</TT></TD></TR> </TABLE><BR><UL>",
        Details("ShowProducts", "Presentation") +
            " \n<TABLE BORDER=1> <TR><TD> <TABLE BORDER=0 WIDTH=100%> <TR><TH><CENTER> "
            "Presentation </CENTER></TH></TR> </TABLE>\n </TD></TR>\n <TR><TD><TABLE BORDER=1 "
            "WIDTH=100%> <TR><TD>Presentation page : </TD><TD><TT>products.html</TT></TD></TR> "
            "<TR><TD>Target path on Server: </TD><TD><TT>/shop</TT></TD></TR> "
            "\n</TABLE></TD></TR> </TABLE><BR><UL><LI><DT>ErrorHTML",
        Details("AddProduct", "Insert") +
            "Insert the following rows into the table: <CODE>&nbsp;</CODE><BR><BR>"
            "\n<TABLE BORDER=1><TR><TH>Column</TH><TH>Value</TH><TH>Quote Value</TH></TR>"
            "\n</TABLE><BR><UL>",
        Details("CloseTransaction", "TransactionClose") +
            "\n<TABLE BORDER=1><TR><TH>Action</TH></TR> <TR><TD><TT>Commit</TT></TD></TR> "
            "</TABLE><BR><UL>",
        Details("CountRows", "CustomSQL") +
            "\n<TABLE BORDER=1> <TR><TH>CustomSQL</TH><TR> <TR><TD><TT><PRE>SELECT COUNT(*) AS "
            "total FROM products</PRE></TT></TD></TR> </TABLE><BR><UL>",
        Details("SendReport", "Email") +
            "\n<TABLE BORDER=1> <TR><TD>From</TD><TD><TT>shop@example.com</TT></TD></TR> "
            "<TR><TD>To</TD><TD><TT>owner@example.com</TT></TD></TR> <TR><TD>Cc</TD><TD><TT>"
            "</TT></TD></TR> <TR><TD>Bcc</TD><TD><TT></TT></TD></TR> <TR><TD>Subject</TD><TD>"
            "<TT>Visit report</TT></TD></TR> </TABLE><BR> \n<TABLE BORDER=1 WIDTH=50%> "
            "<TR><TH>Message</TH></TR> <TR><TD><TT>A visitor looked at the catalogue.</TT></TD>"
            "</TR> </TABLE><BR> \n<TABLE BORDER=1 WIDTH=50%> <TR><TD><CENTER><TABLE BORDER=0 "
            "WIDTH=100%></CENTER></TD></TR> <TR><TD><TH>Options</TH></TR></TD> </TABLE> "
            "<TR><TD><CENTER> <TABLE BORDER=1 WIDTH=100%></CENTER></TD></TR> <TR><TD>Content "
            "Type</TD><TD><TT>text/plain</TT></TD></TR> <TR><TD>Character Set</TD><TD><TT>"
            "ISO-8859-1</TT></TD></TR> <TR><TD>Wrap lines at</TD><TD><TT>72 characters</TT>"
            "</TD></TR> <TR><TD>Custom Headers</TD><TD><TT>X-Shop: demo</TT></TD></TR> "
            "</TABLE></TABLE><BR> \n<TABLE BORDER=1 WIDTH=50%> <TR><TD><CENTER><TABLE BORDER=0 "
            "WIDTH=100%></CENTER></TD></TR> <TR><TD><TH>Attachments</TH></TR></TD> </TABLE> "
            "<TR><TD><CENTER> <TABLE BORDER=1 WIDTH=100%></CENTER></TD></TR> \n</TABLE>\n"
            "</TABLE><UL>",
        Details("Retry", "While") +
            "\n<TABLE BORDER=1><TR><TH>Expression</TH></TR> <TR><TD><TT>@@locked = 1</TT></TD>"
            "</TR> </TABLE><BR><UL>",
        Details("EachPage", "For") +
            "\n<TABLE BORDER=1> <TR><TH>Var</TH><TH>Start</TH><TH>End</TH><TH>Increment</TH>"
            "<TH>Sign</TH></TR> <TR><TD><TT>page</TT></TD><TD><TT>1</TT></TD><TD><TT>5</TT></TD>"
            "<TD><TT>1</TT></TD><TD><TT>up</TT></TD></TR> </TABLE><BR><UL>",
        Details("PageScript", "Script") +
            "\n<TABLE BORDER=1> <TR><TH>Scope</TH></TR> <TR><TD><TT></TT></TD></TR> </TABLE><BR>"
            " \n<TABLE BORDER=1><TR><TH>Script</TH></TR> <TR><TD><TT><PRE>document.write('Page "
            "' + page);</PRE></TT></TD></TR> </TABLE><BR><UL>",
        Details("EachItem", "ObjectLoop") +
            " \n<TABLE BORDER=1> <TR><TD> <TABLE BORDER=0 WIDTH=100%> <TR><TH><CENTER>Objects "
            "Loop Action</CENTER></TH></TR> </TABLE>\n </TD></TR>\n <TR><TD><TABLE BORDER=1 "
            "WIDTH=100%> <TR><TD>Collection Object Scope: </TD><TD><TT>user</TT></TD></TR> "
            "<TR><TD>Collection Object Name: </TD><TD><TT>cart</TT></TD></TR> <TR><TD>Item "
            "Variable Scope: </TD><TD><TT></TT></TD></TR> <TR><TD>Item Variable Name: </TD><TD>"
            "<TT>item</TT></TD></TR> <TR><TD>Limit Start: </TD><TD><TT>1</TT></TD></TR> "
            "<TR><TD>Limit Stop: </TD><TD><TT>10</TT></TD></TR> \n</TABLE></TD></TR> "
            "</TABLE><BR><UL>",
        "\n<TABLE BORDER=1 WIDTH=50%> <TR><TH>Target</TH></TR> <TR><TD><TT>/usr/bin/logger</TT>"
        "</TD></TR> </TABLE><BR>\n<TABLE BORDER=1><TR><TH>Keyword</TH><TH>Value</TH></TR>"
        "\n</TABLE><BR><UL>",
        Details("RunJava", "External") +
            "\n<TABLE BORDER=1> <TR><TD>Server</TD><TD><TT>localhost</TT></TD></TR> "
            "<TR><TD>Port</TD><TD><TT>8100</TT></TD></TR> <TR><TD>Class/Bean</TD><TD><TT>"
            "shop.Report</TT></TD></TR> <TR><TD>type</TD><TD><TT>class</TT></TD></TR> "
            "</TABLE><BR>\n<TABLE BORDER=1><TR><TH>Argument List</TH></TR>\n</TABLE><BR><UL>",
        Details("BrowseProducts", "SearchGroup") + "<UL>",
        Details("GoBack", "Branch") +
            "\n<TABLE BORDER=1> <TR><TH>File</TH><TH>Specification</TH><TH>Return</TH></TR> "
            "<TR><TD><TT>catalogue.zaf</TT></TD><TD><TT></TT></TD><TD><TT>no</TT></TD></TR> "
            "</TABLE><BR><UL>",
        Details("Done", "Return") + "<UL>",
    };
    // The fragments are looked for one by one, so their order in the document is not checked here.
    // A failure prints the fragment that was not found.
    for (const std::string& table : tables) {
        EXPECT_HAS(docs, table);
    }
    // Database actions name their data source; others do not.
    EXPECT_HAS(docs, "<LI><DT>DataSource<DD><PRE>");
    // The class heading belongs to class files, so the document of an application file must not
    // contain it.
    EXPECT_EQ(docs.find("ZCF Class"), std::string::npos);
}

// A class file is documented by class instead of by action: a heading, a linked list of methods,
// the instance variables and then the details of the methods.
TEST(DocsGenerator, ClassFile) {
    PageHarness page;
    const std::string docs = Document(page, Example("two_classes.zcf"));
    // The method list links to an anchor of the same name, which the details of Add define further
    // down. Changing the form of one side means changing the other.
    EXPECT_HAS(docs,
               "\n<BR>ZCF Class :<B>Cart</B>\n<BR><B>Methods </B><BR>"
               "<A HREF=\"#Add\">Add</A></B><BR>");
    // Instance variables are listed as bare names, one to a line, with neither links nor types.
    EXPECT_HAS(docs, "<B>Instance Variables </B><BR>items<BR>total<BR>");
    // The complete block of one method, with the return value in the left cell and the parameters
    // in the right. The product parameter shows the type Text and quantity shows Any. Whitespace
    // between the tags counts too, since the text is compared literally.
    const std::string add =
        "\n<BR><HR><BR><B><A NAME=\"Add\">Add</A></B><BR><BR><B>Comments</B><BR>Puts a product "
        "into the cart\n <TABLE BORDER=1>  <TR><TD><TT><B><CENTER>Method Return Value</CENTER>"
        "</B></TT></TD><TD><TT><B><CENTER>Method Parameters</CENTER></B></TT></TD></TR>"
        "</CENTER> <TD><TT> \n<TABLE BORDER=1> <TR><TD><CENTER>Name</CENTER></TD>\n<TD><CENTER>"
        "Type</CENTER></TD></TR> <TR><TD><TT>itemCount</TT></TD><TD><TT>Text</TT></TD></TR> "
        "</TABLE><BR></TT></TD><TD><TT>\n <TABLE BORDER=1>  \n<TR><TD><CENTER>Direction"
        "</CENTER></TD><TD><CENTER>Name</CENTER></TD><TD><CENTER>Type</CENTER></TD><TD><CENTER>"
        "Comments</CENTER></TD></TR>  <TR><TD><TT>In</TT></TD><TD><TT>product</TT></TD><TD><TT>"
        "Text</TT></TD><TD><TT>The product's code</TT></TD></TR>  <TR><TD><TT>In</TT></TD><TD>"
        "<TT>quantity</TT></TD><TD><TT>Any</TT></TD><TD><TT>How many</TT></TD></TR> \n </TABLE> "
        "</TT></TD>\n </TABLE> ";
    // The left cell then holds plain words where Add has a nested table, and the parameter cell
    // follows as usual.
    EXPECT_HAS(docs, add);
    // A method that answers its result HTML has no return-value table.
    EXPECT_HAS(docs, "</CENTER> <TD><TT>Result HTML</TT></TD><TD><TT>");
    // A parameter passed both ways is shown as "In Out", the same text that DirectionName gives
    // for 2.
    EXPECT_HAS(docs, "<TR><TD><TT>In Out</TT></TD><TD><TT>visits</TT></TD><TD><TT>Any</TT>");
    // The file holds two classes, and the second must get a heading of its own instead of being
    // merged into the first.
    EXPECT_HAS(docs, "\n<BR>ZCF Class :<B>Customer</B>\n<BR>");
}

// Feeds the generator values that could be mistaken for its own markup: runs of underscores, angle
// brackets and a complete tag used as an action name. The underscores must come out untouched, and
// the brackets in values and comments must come out escaped.
TEST(DocsGenerator, ValuesHoldingPlaceholdersAndTags) {
    PageHarness page;
    TempFolder folder;
    // The script action's ID is written with entities, so after XML reading its name is the tag
    // text <@VAR x>. Its reference in the program is written the same way, which is what makes the
    // two names match.
    const std::string path = folder.Write(
        "odd.zaf",
        ApplicationFile(
            "<ActionRef Ref=\"a___b\" /><ActionRef Ref=\"&lt;@VAR x&gt;\" /><ActionRef "
            "Ref=\"Reader\" />"
            "<ActionRef Ref=\"Down\" />",
            "<AssignAction ID=\"a___b\" Sig=\"asgn\"><AssignItem><Name>n___</Name>"
            "<Value>v___&lt;x&gt;</Value><Scope>s___</Scope></AssignItem>"
            "<Comments>note ___ &lt;i&gt;</Comments></AssignAction>"
            "<ScriptAction Type=\"JavaScript\" ID=\"&lt;@VAR x&gt;\" Sig=\"scrp\">"
            "<Script>x</Script><Scope>local</Scope></ScriptAction>"
            "<FileAction ID=\"Reader\" Sig=\"flvt\"><ReadFile><Name>in.txt</Name><Range>1</Range>"
            "<Variable>lines</Variable></ReadFile></FileAction>"
            "<ForAction ID=\"Down\" Sig=\"forl\" Direction=\"Down\"><Start>9</Start><Stop>1</Stop>"
            "<Increment>2</Increment><LoopVariable>i</LoopVariable></ForAction>"));
    // The temporary folder has to live until the document has been read, so it is declared in the
    // test body and not inside a helper.
    const std::string docs = Document(page, path);
    EXPECT_EQ(page.Errors(), ErrorList());
    // The author is stored as A<b> after reading and is escaped again for the page. The action
    // name in the index stays as it is, so the same document holds escaped and unescaped text side
    // by side.
    EXPECT_HAS(docs, "before|<H3>" + path +
                         "</H3> Title: <B>T___</B><BR> Author: <B>A&lt;b&gt;</B><BR> Version: "
                         "<B>2</B><BR> Debug: <B>off</B><BR> <P> <I>c &lt;1&gt;</I> </P>" +
                         Index("a___b", "Assign", 1) + Index("<@VAR x>", "Script", 1) +
                         Index("Reader", "File", 1) + Index("Down", "For", 1));
    // The value v___<x> keeps its underscores and has its brackets escaped. The action has no
    // output blocks, so its list is opened and closed at once, and the comment follows in italics.
    EXPECT_HAS(docs, Details("a___b", "Assign") +
                         "\n<TABLE BORDER=1><TR><TH>Scope</TH><TH>Variable</TH><TH>Value</TH>"
                         "</TR>\n<TR><TD><TT>s___</TT></TD><TD><TT>n___</TT></TD><TD><TT>v___&lt;"
                         "x&gt;</TT></TD></TR>\n</TABLE><BR><UL></UL><P><I>note ___ &lt;i&gt;"
                         "</I></P>");
    // Tags in the details are shown, not run; the index keeps the name.
    EXPECT_HAS(docs,
               "\n<BR><HR><BR><B><A NAME=\"<<TT>@</TT>VAR x>\"><<TT>@</TT>VAR x></A></B>"
               "  [Script]<BR><BR>\n<TABLE BORDER=1> <TR><TH>Scope</TH></TR> ");
    // A read has no Data row.
    EXPECT_HAS(docs, Details("Reader", "File") +
                         "\n<TABLE BORDER=1> <TR><TD>File Name</TD><TD><TT>in.txt</TT></TD></TR> "
                         "<TR><TD>Mode</TD><TD><TT>read</TT></TD></TR> <TR><TD>Variable Name"
                         "</TD><TD><TT>lines</TT></TD></TR>");
    // The loop counts from 9 to 1 with an increment of 2. The increment is shown without a sign,
    // and the direction appears as "down" in the last column, where the example file's loop has
    // "up".
    EXPECT_HAS(docs,
               "<TD><TT>i</TT></TD><TD><TT>9</TT></TD><TD><TT>1</TT></TD><TD><TT>2</TT>"
               "</TD><TD><TT>down</TT></TD>");
}

// Goes through the ways of naming a file: a path that does not exist, an empty path with no file
// on the request, and an empty path with a loaded file before and after it becomes run-only.
TEST(DocsGenerator, OnlyFilesThatMayBeRead) {
    PageHarness page;
    EXPECT_EQ(Document(page, "/no/such/file.zaf"), "-101");
    // The request's own file: documented with an empty path, unless it was loaded run-only.
    EXPECT_EQ(Document(page, ""), "-101");
    // The server hands out the document and gets it back through ReleaseDocument at the end, so
    // the pointer stays usable for the checks in between.
    TZeltaFile* file =
        page.server.GetDocument(CText(Example("every_action.zaf").c_str()), &page.Request());
    // Later lines use the pointer, so the test stops here if the example could not be loaded.
    // Nothing has been attached to the request by then.
    ASSERT_NE(file, nullptr);
    // The empty path is resolved through the file stack of the request. A record with just the
    // file set is enough for that.
    TFileStack stack;
    TFileStackRecord record;
    record.file = file;
    stack.Push(record);
    page.Request().SetFileStack(&stack);
    // The heading repeats the path as it was given, so it is empty here, although the title comes
    // from the loaded file.
    EXPECT_EQ(Document(page, "").rfind("before|<H3></H3> Title: <B>Every action</B>", 0), 0u);
    // The stack holds this same object, so the flag takes effect on the next call without pushing
    // the file again.
    file->SetRunOnly(true);
    EXPECT_EQ(Document(page, ""), "-101");
    // The request keeps a pointer to the stack, which is a local variable and is destroyed before
    // the page. It is taken off first, and the file is released after nothing refers to it through
    // the request.
    page.Request().SetFileStack(nullptr);
    page.server.ReleaseDocument(file);
}

// The names are looked up by number, and the tests include numbers outside the known range.
TEST(DocsGenerator, NamesOfKindsTypesAndDirections) {
    EXPECT_STREQ(TQueryDocs::TypeName(4), "DOM");
    // The number just after the last known type gives an empty string and not a null pointer, so
    // the result can be used as text without a check. A direction of -1 is handled the same way.
    EXPECT_STREQ(TQueryDocs::TypeName(5), "");
    EXPECT_STREQ(TQueryDocs::DirectionName(2), "In Out");
    EXPECT_STREQ(TQueryDocs::DirectionName(-1), "");
    // The codes are four characters packed into one integer with the first in the highest byte:
    // 0x62, 0x73, 0x71 and 0x6C are b, s, q and l. Case matters in the digits, as the M in the
    // next code is 0x4D and the m is 0x6D.
    EXPECT_STREQ(TQueryDocs::DataSourceKindName(0x6273716C), "ODBC");  // 'bsql'
    EXPECT_STREQ(TQueryDocs::DataSourceKindName(0x464D506D), "FMP");   // 'FMPm'
    // Unlike types and directions, an unrecognised data source code gives a readable text and not
    // an empty one.
    EXPECT_STREQ(TQueryDocs::DataSourceKindName(0x78787878), "unknown ds type");
}

// The tag works when docsSwitch is unset or on, in either case of letters, and is refused with an
// error when it is off.
TEST(DocsTag, TheSwitchDecides) {
    const std::string path = Example("two_classes.zcf");
    // The square brackets mark where the tag stood. A result of [] then shows both that the tag
    // left nothing and that the text around it survived.
    const std::string page = "[<@DOCS FILE=\"" + path + "\">]";
    const std::string heading = "[<H3>" + path + "</H3> Title: <B>Two classes</B>";
    for (const char* value : {"", "On", "on"}) {
        SCOPED_TRACE(value);
        // A new page for each value keeps settings and errors of one round out of the next.
        PageHarness harness;
        // The empty string in the list means that the setting is left alone, so the first round
        // tests the default and not a setting with an empty value.
        if (*value != '\0') {
            harness.SetConfig("docsSwitch", value);
        }
        // Just the beginning is compared, since the body of the document is covered by the tests
        // of the generator itself.
        EXPECT_EQ(harness.Expand(page).rfind(heading, 0), 0u);
        EXPECT_EQ(harness.Errors(), ErrorList());
    }
    PageHarness off;
    off.SetConfig("docsSwitch", "off");
    EXPECT_EQ(off.Expand(page), "[]");
    // The refusal names the tag in its text and is the one error expected, while the page gets an
    // empty replacement and not a message.
    EXPECT_EQ(off.Errors(), (ErrorList{{-401, "<@DOCS> is not available"}}));
    // A file that cannot be had leaves nothing.
    PageHarness missing;
    // The path is given here without the FILE name, as a plain argument of the tag. The switch is
    // at its default, so the empty result comes from the file and not from the setting.
    EXPECT_EQ(missing.Expand("[<@DOCS /no/such.zaf>]"), "[]");
}

}  // namespace

#undef EXPECT_HAS
