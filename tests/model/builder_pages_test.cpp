/*
 * Checks the functions that write and read the parts of a builder page as XML, plus the table
 * summary and the stepping through group nodes. The round-trip tests build a DOM tree, serialise
 * it and parse the text again, so the readers see elements that came through the parser and not
 * the ones the writers made. Hand-made pages feed the readers input that the writers would not
 * produce, and pin down both the status and what is left in the destination. The page helper owns
 * both documents, and its parsed side can be used only after one of its two parsing methods has
 * run.
 */
#include "model/builder_pages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/action_node.h"
#include "model/action_status.h"
#include "model/action_xml.h"
#include "tests/model/action_harness.h"
#include "xmltree/dom.h"

namespace builder_pages_test {
namespace {

using modeltest::Str;
using modeltest::T;

// A page element written by a test, serialised and parsed back, as a file would hold it.
class Page {
public:
    // Builds a root with Page and Outputs as siblings, since block texts are kept outside the page
    // element that refers to them. The tree must be complete here, because the tests append below
    // page() and outputs() at once.
    Page() : document_(dom::DOMImplementation::createDocument(true)) {
        root_ = document_->createElement("ZAF");
        document_->appendChild(root_);
        page_ = document_->createElement("Page");
        root_->appendChild(page_);
        outputs_ = document_->createElement("Outputs");
        root_->appendChild(outputs_);
    }

    dom::Document* document() { return document_.get(); }
    dom::Element* page() { return page_; }
    dom::Element* outputs() { return outputs_; }
    // The element is attached before it is returned, so calls can nest: a test can append a Column
    // and pass the result of a second Append straight to a writer.
    dom::Element* Append(dom::Element* parent, const char* name) {
        dom::Element* element = document_->createElement(name);
        parent->appendChild(element);
        return element;
    }

    // The written text, parsed again; the page element of the parsed document.
    dom::Element* Reparse() {
        // Serialises the whole tree as it stands now, so everything has to be written before this
        // call. Resetting parsed_ destroys the document of an earlier call, and elements taken
        // from that one must not be used afterwards.
        std::ostringstream out;
        document_->output(out, -1);
        text_ = out.str();
        parsed_.reset(dom::DOMImplementation::createDocument(text_.data(), text_.size()));
        // EXPECT is used because the fatal ASSERT macros need a function returning void. The null
        // check on the next statement then keeps a failed parse from being dereferenced here.
        EXPECT_NE(parsed_, nullptr) << text_;
        return parsed_ ? FindChildElement(parsed_->getDocumentElement(), "Page") : nullptr;
    }
    // Valid only after Reparse or Parse has succeeded, as parsed_ is dereferenced without a check.
    dom::Element* ParsedOutputs() {
        return FindChildElement(parsed_->getDocumentElement(), "Outputs");
    }
    // Holds whichever came last, the serialised tree or the hand-made page; it is empty until one
    // of the two parsing methods has run.
    const std::string& text() const { return text_; }

    // A hand-made page.
    dom::Element* Parse(const std::string& inner) {
        // The inner text goes in unescaped, so a case can hold any markup, but it must be well
        // formed or the parse fails. An empty string gives a page element without children.
        text_ = "<ZAF><Page>" + inner +
                "</Page><Outputs><Output ID=\"A.X\">block</Output>"
                "</Outputs></ZAF>";
        parsed_.reset(dom::DOMImplementation::createDocument(text_.data(), text_.size()));
        EXPECT_NE(parsed_, nullptr) << text_;
        return parsed_ ? FindChildElement(parsed_->getDocumentElement(), "Page") : nullptr;
    }

private:
    // document_ is the tree being written and parsed_ the one being read. Keeping them apart means
    // a reader cannot succeed merely by finding nodes that the writer left in memory.
    modeltest::DocumentPtr document_;
    modeltest::DocumentPtr parsed_;
    // Borrowed pointers into document_, which owns the nodes; they stay valid as long as this
    // object does.
    dom::Element* root_;
    dom::Element* page_;
    dom::Element* outputs_;
    std::string text_;
};

TEST(BuilderPages, InputOptionsRoundTripForEveryWayOfEntering) {
    // entries is the number of list entries expected back, where 0 also makes the loop write an
    // empty list. element is the tag that must appear in the text, which catches a writer and
    // reader that agree on a wrong name.
    struct Case {
        const char* what;
        TInputSettings settings;
        size_t entries;
        const char* element;
    };
    std::vector<Case> cases;
    TInputSettings text;
    text.userInput = 1;
    text.inputType = kInputTextBox;
    text.width = 30;
    text.height = 2;
    text.maxLength = 80;
    text.scrolling = 1;
    text.required = 1;
    text.defaultValue = "<none>";
    cases.push_back({"text box", text, 0, "InputText"});
    // One object serves three list types, as push_back stores a copy in the case. allowMultiple is
    // set for the pick list alone and has to be cleared again before the radio case.
    TInputSettings list;
    list.userInput = 1;
    list.inputType = kInputDropDownList;
    cases.push_back({"drop-down", list, 2, "InputDropDownList"});
    list.inputType = kInputPickList;
    list.allowMultiple = 1;
    cases.push_back({"pick list", list, 2, "InputPickList"});
    list.inputType = kInputRadioButtons;
    list.allowMultiple = 0;
    cases.push_back({"radio", list, 2, "InputRadioCluster"});
    TInputSettings box;
    box.userInput = 1;
    box.inputType = kInputCheckBox;
    box.checked = 1;
    box.checkBoxValue = "Y";
    cases.push_back({"check box", box, 0, "InputCheckBox"});
    // Runs through the fixed kinds by number, the last one included. Those up to
    // kFixedSQLStatement carry a text, and the later ones keep the default fixedValue, which must
    // come back unchanged as well.
    for (uint32_t kind = 0; kind <= kFixedLastKind; ++kind) {
        TInputSettings fixed;
        fixed.fixedKind = kind;
        if (kind <= kFixedSQLStatement)
            fixed.fixedValue = "SELECT MAX(id) + 1 FROM t";
        cases.push_back({"fixed", fixed, 0, "InputFixed"});
    }
    // The ampersand checks that names are escaped on writing and restored on parsing. The
    // differing selected flags show whether each flag stays with its own entry.
    const std::vector<TListEntry> entries = {{T("One"), T("1"), 1}, {T("Two & more"), T("2"), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.settings.fixedKind));
        Page page;
        dom::Element* column = page.Append(page.page(), "Column");
        // The writer fills the InputOptions element it is given, while the reader below is handed
        // the parent Column and has to find that element itself.
        WriteInputOptions(page.document(), page.Append(column, "InputOptions"), c.settings,
                          c.entries > 0 ? entries : std::vector<TListEntry>());
        dom::Element* read = FindChildElement(page.Reparse(), "Column");
        // Only the opening bracket and the name are searched for, since attributes may follow the
        // name. The check has to come after Reparse, which is what fills text().
        EXPECT_NE(page.text().find(std::string("<") + c.element), std::string::npos) << page.text();
        TInputSettings back;
        std::vector<TListEntry> readEntries;
        ASSERT_EQ(ReadInputOptions(read, back, readEntries), 0) << page.text();
        EXPECT_EQ(back.userInput, c.settings.userInput);
        EXPECT_EQ(back.inputType, c.settings.inputType);
        EXPECT_EQ(back.fixedKind, c.settings.fixedKind);
        EXPECT_EQ(Str(back.fixedValue), Str(c.settings.fixedValue));
        EXPECT_EQ(back.width, c.settings.width);
        EXPECT_EQ(back.maxLength, c.settings.maxLength);
        EXPECT_EQ(back.scrolling, c.settings.scrolling);
        EXPECT_EQ(back.required, c.settings.required);
        EXPECT_EQ(Str(back.defaultValue), Str(c.settings.defaultValue));
        EXPECT_EQ(back.checked, c.settings.checked);
        EXPECT_EQ(Str(back.checkBoxValue), Str(c.settings.checkBoxValue));
        EXPECT_EQ(back.allowMultiple, c.settings.allowMultiple);
        // Fatal on purpose: the checks below index entries 0 and 1, which would be out of range if
        // the reader had returned fewer.
        ASSERT_EQ(readEntries.size(), c.entries);
        if (c.entries > 0) {
            EXPECT_EQ(Str(readEntries[1].name), "Two & more");
            EXPECT_EQ(readEntries[0].selected, 1u);
            EXPECT_EQ(readEntries[1].selected, 0u);
        }
    }
}

TEST(BuilderPages, InputOptionsReaderRefusesWhatItDoesNotKnow) {
    // The first case spells the tag InputCheckbox, whereas the writer's output is searched for
    // InputCheckBox above, so the reader has to take both. An unknown child of InputFixed, an
    // empty InputOptions and a page without one are refused, with inputType still 0. An unreadable
    // Width is no error: "wide" reads as 0 and the element is accepted.
    struct {
        const char* inner;
        uint16_t status;
        uint32_t inputType;
    } cases[] = {
        {"<InputOptions><InputCheckbox Checked=\"True\"><Value>on</Value></InputCheckbox>"
         "</InputOptions>",
         0, kInputCheckBox},
        {"<InputOptions><InputFixed><Bogus/></InputFixed></InputOptions>", kActionStructureCorrupt,
         0},
        {"<InputOptions/>", kActionStructureCorrupt, 0},
        {"", kActionStructureCorrupt, 0},
        {"<InputOptions><InputText Width=\"wide\" Required=\"true\"/></InputOptions>", 0,
         kInputTextBox},
    };
    for (const auto& c : cases) {
        Page page;
        TInputSettings settings;
        std::vector<TListEntry> entries;
        EXPECT_EQ(ReadInputOptions(page.Parse(c.inner), settings, entries), c.status) << c.inner;
        EXPECT_EQ(settings.inputType, c.inputType);
        EXPECT_EQ(settings.width, 0u);
        EXPECT_EQ(settings.required, 0u);  // only "True" exactly is true
    }
    // The loop compares only fields that make sense for each row, so the check box row is parsed
    // once more here for its own two values.
    Page page;
    TInputSettings box;
    std::vector<TListEntry> entries;
    ReadInputOptions(page.Parse(cases[0].inner), box, entries);
    EXPECT_EQ(box.checked, 1u);
    EXPECT_EQ(Str(box.checkBoxValue), "on");
}

TEST(BuilderPages, DisplayOptionsRoundTripAndRefusals) {
    // DisplayNormal appears twice, with a format and with format 0, because the refusals below
    // show that the Format attribute itself is mandatory for it.
    struct {
        uint32_t kind;
        uint32_t format;
        const char* element;
    } cases[] = {
        {kDisplayNormal, kFormatNumberWithCommas, "DisplayNormal"},
        {kDisplayNormal, 0, "DisplayNormal"},
        {kDisplayDetailLink, kFormatTimestamp, "DisplayDetailLink"},
        {kDisplayURL, 0, "DisplayURL"},
        {kDisplayEmail, 0, "DisplayEmail"},
        {kDisplayImageFile, 0, "DisplayImageFile"},
        {kDisplayImageURL, 0, "DisplayImageURL"},
        {kDisplayHTML, 0, "DisplayHTML"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        TDisplaySettings settings;
        settings.displayKind = c.kind;
        settings.format = c.format;
        // Each optional setting is filled only for the kinds or formats that use it and stays 0 or
        // empty elsewhere. The comparisons below therefore also show that the reader invents no
        // value for a setting that does not apply.
        settings.lineBreaks = c.kind == kDisplayNormal || c.kind == kDisplayHTML ? 1 : 0;
        settings.imagePath = c.kind == kDisplayImageFile ? "/images/" : "";
        settings.decimals = FormatHasDecimals(c.format) ? "2" : "";
        Page page;
        dom::Element* column = page.Append(page.page(), "Column");
        WriteDisplayOptions(page.document(), page.Append(column, "DisplayOptions"), settings);
        TDisplaySettings back;
        ASSERT_EQ(ReadDisplayOptions(FindChildElement(page.Reparse(), "Column"), back), 0)
            << page.text();
        EXPECT_NE(page.text().find(c.element), std::string::npos);
        EXPECT_EQ(back.displayKind, settings.displayKind);
        EXPECT_EQ(back.format, settings.format);
        EXPECT_EQ(back.lineBreaks, settings.lineBreaks);
        EXPECT_EQ(Str(back.imagePath), Str(settings.imagePath));
        EXPECT_EQ(Str(back.decimals), Str(settings.decimals));
    }
    // Refused in turn: no Format at all, two format names the reader does not know, an unknown
    // display element, and no DisplayOptions. As format 0 round-trips above, the writer has to
    // spell it out as a name and may not simply omit the attribute.
    for (const char* inner :
         {"<DisplayOptions><DisplayNormal/></DisplayOptions>",
          "<DisplayOptions><DisplayNormal Format=\"none\"/></DisplayOptions>",
          "<DisplayOptions><DisplayDetailLink Format=\"Money\"/></DisplayOptions>",
          "<DisplayOptions><DisplayOther/></DisplayOptions>", ""}) {
        Page page;
        TDisplaySettings settings;
        EXPECT_EQ(ReadDisplayOptions(page.Parse(inner), settings), kActionStructureCorrupt)
            << inner;
    }
}

TEST(BuilderPages, ColumnIdentityRequiresNameAndType) {
    Page page;
    dom::Element* column = page.Append(page.page(), "Column");
    WriteColumnInfoElement(page.document(), column, "id", "Orders", "dbo", "Order id",
                           MakeKind("int4"), 4, 1);
    dom::Element* read = FindChildElement(page.Reparse(), "Column");
    char name[128], table[128], owner[128], title[128];
    uint32_t type = 0, length = 0, key = 0;
    ASSERT_EQ(ReadColumnInfoElement(read, name, table, owner, title, &type, &length, &key), 0);
    EXPECT_STREQ(name, "id");
    EXPECT_STREQ(owner, "dbo");
    EXPECT_STREQ(title, "Order id");
    EXPECT_EQ(type, MakeKind("int4"));
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(key, 1u);
    EXPECT_NE(page.text().find("PrimaryKey=\"True\""), std::string::npos);

    // The first element has a data type but an empty name, the second a name but no data type.
    // Either gap alone must be enough for a refusal.
    for (const char* inner :
         {"<C DataType=\"int4\"><ColumnName/></C>", "<C><ColumnName>id</ColumnName></C>"}) {
        Page bad;
        EXPECT_EQ(ReadColumnInfoElement(FindChildElement(bad.Parse(inner), "C"), name, table, owner,
                                        title, &type, &length, &key),
                  kActionStructureCorrupt)
            << inner;
    }
    // A data type of 0 is written without characters: an XML attribute holds no NUL.
    Page zero;
    WriteColumnInfoElement(zero.document(), zero.Append(zero.page(), "Column"), "id", "", "", "", 0,
                           0, 0);
    // Called for its effects, not its result: it fills text() for the next check and reports a
    // failure if the written page cannot be parsed.
    zero.Reparse();
    EXPECT_NE(zero.text().find("DataType=\"\""), std::string::npos) << zero.text();
}

TEST(BuilderPages, JoinCriteriaAndOutputReferences) {
    CJoinInfoArray joins;
    Page empty;
    // With no joins, no element may be written at all, not even an empty JoinCriteria. The written
    // tree is inspected directly, so no parsing is needed.
    WriteJoinCriteria(empty.document(), empty.page(), joins);
    EXPECT_EQ(FindChildElement(empty.page(), "JoinCriteria"), nullptr);

    TJoinCriteriaRec join = EmptyRecord<TJoinCriteriaRec>();
    CutFieldText(join.firstTable, T("Orders"));
    CutFieldText(join.firstColumn, T("customer"));
    CutFieldText(join.secondTable, T("Customers"));
    CutFieldText(join.secondColumn, T("id"));
    join.joinType = kJoinLeftOuter;
    join.selfJoin = 1;
    joins.Append(join);
    // The same record is changed and appended again. Item 0 must still read back as a left outer
    // self-join, so Append has to store a copy and not the address.
    join.joinType = kJoinEqual;
    join.selfJoin = 0;
    joins.Append(join);
    Page page;
    WriteJoinCriteria(page.document(), page.page(), joins);
    CJoinInfoArray back;
    ASSERT_EQ(ReadJoinCriteria(page.Reparse(), back), 0);
    ASSERT_EQ(back.GetCount(), 2u);
    EXPECT_EQ(back.At(0).joinType, kJoinLeftOuter);
    EXPECT_EQ(back.At(0).selfJoin, 1u);
    EXPECT_EQ(back.At(1).selfJoin, 0u);
    EXPECT_STREQ(back.At(1).secondColumn, "id");

    // A missing JoinType means an equal join, but a type that is present must match in case, so
    // "equal" is refused. Leaving out SecondColumn is refused too. The type field counts only for
    // rows with status 0.
    struct {
        const char* item;
        uint16_t status;
        uint32_t type;
    } items[] = {
        {"<JoinItem><FirstTable>a</FirstTable><FirstColumn>b</FirstColumn><SecondTable>c"
         "</SecondTable><SecondColumn>d</SecondColumn></JoinItem>",
         0, kJoinEqual},
        {"<JoinItem JoinType=\"RightOuter\"><FirstTable>a</FirstTable><FirstColumn>b"
         "</FirstColumn><SecondTable>c</SecondTable><SecondColumn>d</SecondColumn></JoinItem>",
         0, kJoinRightOuter},
        {"<JoinItem JoinType=\"equal\"><FirstTable>a</FirstTable><FirstColumn>b</FirstColumn>"
         "<SecondTable>c</SecondTable><SecondColumn>d</SecondColumn></JoinItem>",
         kActionStructureCorrupt, 0},
        {"<JoinItem><FirstTable>a</FirstTable><FirstColumn>b</FirstColumn><SecondTable>c"
         "</SecondTable></JoinItem>",
         kActionStructureCorrupt, 0},
    };
    for (const auto& c : items) {
        Page hand;
        CJoinInfoArray read;
        EXPECT_EQ(ReadJoinCriteria(
                      hand.Parse(std::string("<JoinCriteria>") + c.item + "</JoinCriteria>"), read),
                  c.status)
            << c.item;
        // A refused item must not be left half-read in the array, so the count stays 0. At(0) is
        // looked at only when an item exists.
        EXPECT_EQ(read.GetCount(), c.status == 0 ? 1u : 0u);
        if (c.status == 0) {
            EXPECT_EQ(read.At(0).joinType, c.type);
        }
    }

    Page outputs;
    WriteOutputElement(outputs.document(), outputs.page(), outputs.outputs(), "Find.ListHeader",
                       "HeaderOutput", T("<b>Found</b>"));
    // An empty text leaves no FooterOutput element behind, which the lookup after Reparse
    // confirms.
    WriteOutputElement(outputs.document(), outputs.page(), outputs.outputs(), "Find.ListFooter",
                       "FooterOutput", CText());
    dom::Element* parsed = outputs.Reparse();
    EXPECT_EQ(FindChildElement(parsed, "FooterOutput"), nullptr);
    // Both destinations start with a text, to tell overwriting from leaving alone: the header must
    // be replaced, while an absent footer counts as success and leaves "kept" in place.
    CText header("old");
    CText footer("kept");
    EXPECT_EQ(ReadOutputElement(parsed, outputs.ParsedOutputs(), "HeaderOutput", header), 0);
    EXPECT_EQ(ReadOutputElement(parsed, outputs.ParsedOutputs(), "FooterOutput", footer), 0);
    EXPECT_EQ(Str(header), "<b>Found</b>");
    EXPECT_EQ(Str(footer), "kept");
    // A reference that cannot be resolved is an error, unlike an absent element. Here the Ref is
    // present but there is no Outputs element to look it up in.
    Page missing;
    EXPECT_EQ(ReadOutputElement(missing.Parse("<HeaderOutput Ref=\"A.Y\"/>"), nullptr,
                                "HeaderOutput", header),
              kActionStructureCorrupt);
}

TEST(BuilderPages, PageFormatAttributes) {
    TPageFormatRec format = EmptyRecord<TPageFormatRec>();
    CutFieldText(format.border, T("1"));
    CutFieldText(format.cellSpacing, T("2"));
    CutFieldText(format.cellPadding, T("3"));
    CutFieldText(format.backgroundColor, T("#FFFFFF"));
    CutFieldText(format.borderColor, T("black"));
    Page page;
    WritePageFormat(page.document(), page.page(), format);
    TPageFormatRec back = EmptyRecord<TPageFormatRec>();
    ReadPageFormat(page.Reparse(), back);
    // Compares the whole records byte by byte, including what follows the end of each text. Both
    // start from EmptyRecord so that bytes no field sets begin alike.
    EXPECT_EQ(std::memcmp(&back, &format, sizeof format), 0);
    // A page without format attributes must leave the record as the caller filled it, not clear
    // it.
    Page none;
    TPageFormatRec kept = format;
    ReadPageFormat(none.Parse(""), kept);
    EXPECT_EQ(std::memcmp(&kept, &format, sizeof format), 0);
}

TEST(BuilderPages, SummaryAndGroupStep) {
    // Covers a repeat that differs only in case, an exact repeat and a quoted name. The expected
    // "Orders; Items" keeps the first spelling, drops both repeats and strips the quotes.
    std::vector<CText> tables = {T("Orders"), T("orders"), T("\"Items\""), T("Orders")};
    CText summary;
    // Tables are passed along with the empty data source, so the missing source has to be reported
    // whatever the table list holds.
    MakeBuilderSummary(CText(), tables, summary);
    EXPECT_EQ(Str(summary), "No DataSource!!!");
    MakeBuilderSummary(T("dsn"), {}, summary);
    EXPECT_EQ(Str(summary), "No Tables selected!");
    MakeBuilderSummary(T("dsn"), tables, summary);
    EXPECT_EQ(Str(summary), "Orders; Items");

    TQuerySpecification container;  // stands in for a container below
    // box is the specification that answers true to IsContainer. The plain one declared above it
    // is swapped in at the end as the one that does not count as a container.
    struct Container : TQuerySpecification {
        bool IsContainer() override { return true; }
    } box;
    TActionNode parent;
    TActionNode group;
    TActionNode child(&box);
    TActionNode::InsertChildAt(&group, &parent, 0);
    EXPECT_FALSE(HasContainerChild(&group));
    // The second argument is the node the step comes from. Entering from the parent leads to the
    // container child if there is one, otherwise straight back to the parent; arriving from the
    // child leads up to the parent.
    EXPECT_EQ(StepGroupNode(&group, &parent), &parent);  // nothing to run
    TActionNode::InsertChildAt(&child, &group, 0);
    EXPECT_TRUE(HasContainerChild(&group));
    EXPECT_EQ(StepGroupNode(&group, &parent), &child);
    EXPECT_EQ(StepGroupNode(&group, &child), &parent);
    // Only the specification changes and the tree stays linked, so the answer must depend on what
    // the child holds and not on its mere presence.
    child.specification = &container;
    EXPECT_FALSE(HasContainerChild(&group));
    // The nodes live on the stack, so they are taken out of the tree, innermost first, before they
    // go out of scope.
    TActionNode::Unlink(&child);
    TActionNode::Unlink(&group);
}

}  // namespace
}  // namespace builder_pages_test
