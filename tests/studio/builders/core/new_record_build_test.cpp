// The New Record Builder's generated application: the tree of actions, its names and conditions,
// the insert and the response, placed under the builder's action in a real application file.

#include "studio/builders/core/new_record_build.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "builder_test_support.h"
#include "built_files.h"
#include "model/action_factory.h"
#include "model/action_node.h"
#include "model/block_actions.h"
#include "model/direct_dbms_action.h"
#include "model/modify_actions.h"
#include "model/new_record_builder_action.h"
#include "model/search_action.h"
#include "storage/disk_file.h"
#include "storage/specification_server.h"
#include "storage/storage_status.h"
#include "storage/zelta_file.h"
#include "studio/builders/core/column_model.h"
#include "studio/editors/core/editor_records.h"
#include "studio/user_message_checks.h"
#include "support/corvane_home.h"
#include "support/text_string.h"

namespace {

using corvane::builders::MakeCode;
using corvane::test::BuilderCatalogue;
using corvane::test::FindBuilt;
using corvane::test::LoadXml;
using corvane::test::ReadBytes;
using corvane::test::SaveXml;
using corvane::test::Str;

// The action editors' side over a real application file: names are unique among the file's
// actions, and the file may refuse new actions.
class FileHost : public IBuilderActionHost {
public:
    explicit FileHost(TZeltaFile& file) : file_(file) {}

    // Spaces become underscores, then numbers are tried from 1 on the base name: with "price_SQL"
    // in the file the result is "price_SQL1", then "price_SQL2". Names are looked up in the file
    // alone, so clashes between actions of one build that are not yet in the file are left to the
    // builder.
    CString MakeUniqueActionName(const CString& name) override {
        CString base = name;
        base.Replace(' ', '_');
        CString candidate = base;
        for (int n = 1; Exists(candidate); ++n)
            candidate.Format("%s%d", static_cast<LPCSTR>(base), n);
        return candidate;
    }
    BOOL MayCreateAction(const TQuerySpecification& action) override {
        // A refuseKind of 0 refuses nothing. A test sets it to one kind to make that action
        // impossible to create.
        return refuseKind == 0 || action.GetKind() != refuseKind;
    }

    ActionKind refuseKind = 0;

private:
    bool Exists(const CString& name) const {
        // Without a tree no name is taken. A failed search gives EndNode() and not null, so that
        // is what has to be compared.
        return file_.GetActionTree() != nullptr &&
               file_.FindActionByName(CText(static_cast<LPCSTR>(name)), nullptr) !=
                   TActionNode::EndNode();
    }
    TZeltaFile& file_;
};

// Links an action and its node both ways and appends it as the parent's last child. Appending
// matters, because Place finds containers by their position under a block. The caller sets the
// action's own name.
TActionNode* NewNode(TQuerySpecification* action, TActionNode* parent) {
    action->SetParentName(parent->specification->GetName());
    auto* node = new TActionNode(action);
    action->SetTreeNode(node);
    TActionNode::InsertChildAt(node, parent, UINT32_MAX);
    return node;
}

// The kinds that have a condition. Place gives each of these two containers and remembers it for
// an Else or ElseIf that follows.
bool IsBlock(ActionKind kind) {
    return kind == kKindIf || kind == kKindElseIf;
}

// A file with one New Record Builder action "NewRecord" (and its container) and whatever
// `others` names as Results actions beside it.
class BuilderFile {
public:
    explicit BuilderFile(const std::vector<const char*>& others = {}) {
        RegisterModelActionClasses();
        TQuerySpecification* top = CreateSpecificationFromKind(kKindContainer);
        top->SetName(CText("ContainerSpecif2__1"));
        top->SetParentName(CText("ContainerSpecif2__1"));
        root_ = new TActionNode(top);
        top->SetTreeNode(root_);
        // These go into the file before the builder's action and exist to occupy names, so that
        // FileHost has something to avoid.
        for (const char* name : others) {
            auto* results = new TNullSpecification;
            results->SetName(CText(name));
            NewNode(results, root_);
        }
        builder = new TInsertGroupSpecification;
        builder->SetName(CText("NewRecord"));
        builderNode_ = NewNode(builder, root_);
        // The container in which Place puts the items that have no parent. It can be made once the
        // builder's node exists.
        builderContainer_ = file.MakeContainer(builderNode_, counter_);
        file.SetActionTree(root_);
    }

    // Inserts the items as the action editors do: a nested item into its parent's (first)
    // container, an ElseIf or Else into the else container of the If or ElseIf before it at its
    // level; Ifs and ElseIfs get two containers, Elses one.
    void Place(CBuiltActionList& list) {
        // Nodes are found by action name. The last If or ElseIf is kept by parent name, because an
        // Else carries the same parent name as the If it belongs to, not the name of that If.
        std::map<std::string, TActionNode*> nodes;
        std::map<std::string, TActionNode*> lastBlock;
        // Empties the list as it goes. Each item is deleted at the end of its turn, and its action
        // is detached first so that it lives on in the tree.
        while (!list.IsEmpty()) {
            std::unique_ptr<CBuiltActionItem> item(list.RemoveHead());
            const std::string parent = Str(item->GetParentName());
            const std::string name = Str(item->GetName());
            TQuerySpecification* action = item->DetachAction();
            const ActionKind kind = action->GetKind();
            TActionNode* container = nullptr;
            if (kind == kKindElseIf || kind == kKindElse) {
                // An Else without an If before it at its level finds a null entry here, which the
                // assertion reports. For ElseIfInsert the parent is empty and the entry is IfForm.
                TActionNode* block = lastBlock[parent];
                ASSERT_NE(block, nullptr) << name;
                // The second container is the else side. ElseIfInsert goes into that of IfForm and
                // then becomes the last block itself, so ElseError ends up in that of
                // ElseIfInsert.
                container = block->firstChild->nextSibling;
            } else {
                // A named parent must have been placed already, or at() throws. The list therefore
                // has to hold parents before their children.
                container = parent.empty() ? builderContainer_ : nodes.at(parent)->firstChild;
            }
            TActionNode* node = NewNode(action, container);
            nodes[name] = node;
            if (IsBlock(kind)) {
                // The order gives the two containers their meaning: the first is taken as
                // firstChild for nested items, the second as its sibling for a following Else.
                file.MakeContainer(node, counter_);
                file.MakeContainer(node, counter_);
                lastBlock[parent] = node;
            } else if (kind == kKindElse) {
                file.MakeContainer(node, counter_);
            }
        }
    }

    TZeltaFile file{TZeltaFile::kKindApplication};
    // Points into the file's tree. A test writes the form into this action before saving.
    TInsertGroupSpecification* builder = nullptr;

private:
    // One counter serves every container made in this file, both in the constructor and in Place.
    uint32_t counter_ = 0;
    TActionNode* root_ = nullptr;
    TActionNode* builderNode_ = nullptr;
    TActionNode* builderContainer_ = nullptr;
};

// One built action reduced to what defines its place in the tree, so that a whole build can be
// compared with a literal list.
struct Entry {
    std::string name;
    ActionKind kind;
    std::string parent;
    bool operator==(const Entry& other) const {
        return name == other.name && kind == other.kind && parent == other.parent;
    }
};

// Used by gtest to print a mismatch. The kind takes part in the comparison but is not printed.
std::ostream& operator<<(std::ostream& out, const Entry& entry) {
    return out << entry.name << "/" << entry.parent;
}

// Keeps the order of the list, which matters as much as the parents do, since Else items belong to
// the block before them.
std::vector<Entry> Shape(const CBuiltActionList& list) {
    std::vector<Entry> shape;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        const CBuiltActionItem* item = list.GetNext(pos);
        shape.push_back(
            {Str(item->GetName()), item->GetAction()->GetKind(), Str(item->GetParentName())});
    }
    return shape;
}

std::string Expression(const CBuiltActionList& list, const char* name) {
    auto* block = dynamic_cast<TIfSpecification*>(FindBuilt(list, name));
    return block != nullptr ? Str(block->GetExpression()) : "<none>";
}

std::string Results(const CBuiltActionList& list, const char* name) {
    TQuerySpecification* action = FindBuilt(list, name);
    if (action == nullptr)
        return "<none>";
    CText html;
    action->GetResultsOutput(html);
    return Str(html);
}

// Collects the names in text order and keeps repeats, so comparing the result also shows an
// argument that is used twice. "(!LEN('<@ARG order_id>'))" gives "order_id".
std::vector<std::string> Arguments(const std::string& text) {
    std::vector<std::string> names;
    const std::string open = "<@ARG ";
    for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
        const size_t start = at + open.size();
        names.push_back(text.substr(start, text.find('>', start) - start));
    }
    return names;
}

// orders: order_id (key), name, email, qty, price, created, note.
class NewRecordBuildTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Seven columns with order_id as the single key. The response tests count on that number
        // and on note being the last.
        catalogue.AddTable("shop", "orders");
        catalogue.AddColumn("orders", "order_id", "long", 10, true);
        catalogue.AddColumn("orders", "name", "vcha", 30, false);
        catalogue.AddColumn("orders", "email", "vcha", 60, false);
        catalogue.AddColumn("orders", "qty", "long", 10, false);
        catalogue.AddColumn("orders", "price", "mone", 10, false);
        catalogue.AddColumn("orders", "created", "tims", 20, false);
        catalogue.AddColumn("orders", "note", "vcha", 200, false);
        // Header, footer and response get fixed texts, so that the expected output does not depend
        // on the form's defaults.
        builder.GetForm().SetHeaderHtml("");
        builder.GetForm().SetFooterHtml("");
        builder.GetForm().SetResponseHtml("Thanks");
        builder.GetDataSource().m_dwKind = MakeCode("odbc");
        builder.GetDataSource().m_strName = "shopdb";
        builder.GetDataSource().m_strHost = "shopdb";
    }
    // The type parameter accepts just literals of four letters and their terminator, so a code of
    // another length does not compile. The name is not checked against the catalogue, and some
    // tests use that.
    CNRFormColumnInfo* Add(const char* name, const char (&type)[5], bool required = false) {
        auto* column = new CNRFormColumnInfo;
        column->SetColumnName(name);
        column->SetTableName("orders");
        column->SetDataType(MakeCode(type));
        column->SetLength(10);
        // Called after name, type and length are set and before the required flag, so the defaults
        // cannot overwrite the flag the test asked for.
        column->InitDefaults();
        column->SetRequired(required);
        // The form takes the column over. The returned pointer lets a test change it further,
        // until the form's columns are deleted.
        builder.GetForm().AddColumn(column);
        return column;
    }
    // A column the user does not fill in. The value may stay empty for kinds that stand for a tag,
    // such as the current timestamp or the client's IP.
    CNRFormColumnInfo* Fixed(const char* name, const char (&type)[5], short kind,
                             const char* value = "") {
        CNRFormColumnInfo* column = Add(name, type);
        column->SetUserEntersValue(FALSE);
        column->SetFixedValueKind(kind);
        column->SetFixedValue(value);
        return column;
    }

    // Checks first and then builds. The caller owns the list and may call this again after
    // changing the form.
    std::unique_ptr<CBuiltActionList> Build() {
        EXPECT_TRUE(builder.CanBuildActions(told.Next()));
        return std::unique_ptr<CBuiltActionList>(builder.BuildActions(told.Next()));
    }

    // What the builder's calls tell the user.
    corvane::test::ToldMessages told;
    BuilderCatalogue catalogue;
    // The order of these three members matters: the host refers to the file in made, and the
    // builder holds a pointer to the host. Members are constructed in this order and destroyed in
    // reverse.
    BuilderFile made;
    FileHost host{made.file};
    CRecordBuilder builder{&host};
};

TEST_F(NewRecordBuildTest, TreeShapesFollowTheForm) {
    Add("order_id", "long", true);
    Add("name", "vcha", true);
    Add("qty", "long");
    auto list = Build();
    ASSERT_NE(list, nullptr);
    // Parents stand before their children, and an Else has the same parent as its If. With
    // required fields, the insert moves down into ElseDoInsert, behind the check for missing
    // values.
    const std::vector<Entry> full = {
        {"IfForm", kKindIf, ""},
        {"Form", kKindResults, "IfForm"},
        {"ElseIfInsert", kKindElseIf, ""},
        {"IfMissingRequiredField", kKindIf, "ElseIfInsert"},
        {"MissingFieldsMessage", kKindResults, "IfMissingRequiredField"},
        {"ElseDoInsert", kKindElse, "ElseIfInsert"},
        {"Insert", kKindInsert, "ElseDoInsert"},
        {"InsertResponse", kKindResults, "ElseDoInsert"},
        {"ElseError", kKindElse, ""},
        {"InvalidFunction", kKindResults, "ElseError"},
        {"Return", kKindReturn, ""},
    };
    EXPECT_EQ(Shape(*list), full);
    // The form is the default page: it is shown for _function=nrform and also when no _function
    // was sent. Any other value than these and "insert" falls through to ElseError.
    EXPECT_EQ(Expression(*list, "IfForm"),
              "('<@ARG _function>'='nrform') or (!LEN('<@ARG _function>'))");
    EXPECT_EQ(Expression(*list, "ElseIfInsert"), "('<@ARG _function>'='insert')");
    // One test for each required column, joined with "or". The qty column is not required and does
    // not appear.
    EXPECT_EQ(Expression(*list, "IfMissingRequiredField"),
              "(!LEN('<@ARG order_id>')) or (!LEN('<@ARG name>'))");
    EXPECT_EQ(Results(*list, "InvalidFunction"),
              "<b>Error: Invalid function value specified in CGI call.</b>");
    EXPECT_EQ(Results(*list, "InsertResponse"), "Thanks");
    EXPECT_NE(Results(*list, "Form").find("<form method=\"post\""), std::string::npos);

    // Without required fields the insert sits under the branch itself.
    builder.GetForm().FindColumn("order_id")->SetRequired(FALSE);
    builder.GetForm().FindColumn("name")->SetRequired(FALSE);
    // Built again by the same builder, so nothing of the first build may be left over in the names
    // or the tree.
    list = Build();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Shape(*list), (std::vector<Entry>{{"IfForm", kKindIf, ""},
                                                {"Form", kKindResults, "IfForm"},
                                                {"ElseIfInsert", kKindElseIf, ""},
                                                {"Insert", kKindInsert, "ElseIfInsert"},
                                                {"InsertResponse", kKindResults, "ElseIfInsert"},
                                                {"ElseError", kKindElse, ""},
                                                {"InvalidFunction", kKindResults, "ElseError"},
                                                {"Return", kKindReturn, ""}}));

    // Only fixed values: no form, the insert answers _function=insert alone.
    builder.GetForm().DeleteColumns();
    // With no column left for the user to fill in, the build starts with IfInsert and there is no
    // ElseIf.
    Fixed("order_id", "long", kFixedValueEntered, "7");
    Fixed("created", "tims", kFixedCurrentTimestamp);
    list = Build();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Shape(*list), (std::vector<Entry>{{"IfInsert", kKindIf, ""},
                                                {"Insert", kKindInsert, "IfInsert"},
                                                {"InsertResponse", kKindResults, "IfInsert"},
                                                {"ElseError", kKindElse, ""},
                                                {"InvalidFunction", kKindResults, "ElseError"},
                                                {"Return", kKindReturn, ""}}));
    EXPECT_EQ(Expression(*list, "IfInsert"), "('<@ARG _function>'='insert')");
}

TEST_F(NewRecordBuildTest, CanBuildActionsNamesWhatIsMissing) {
    // The form is still empty here, which is refused before anything else is looked at.
    EXPECT_FALSE(builder.CanBuildActions(told.Next()));
    EXPECT_TRUE(told.Take("You must specify at least one column to insert."));

    // A response column only the database knows, and a key the form does not give.
    Add("name", "vcha");
    Fixed("created", "tims", kFixedCurrentDate);
    builder.GetForm().SetResponseHtml("At <@COLUMN created>");
    EXPECT_TRUE(builder.ResponseNeedsSearch());
    EXPECT_FALSE(builder.ArePrimaryKeyValuesKnown());
    // Reading the response back takes a search by key, and order_id is not among the form's
    // columns. That combination is refused; without such a tag in the response the missing key
    // would not matter.
    EXPECT_FALSE(builder.CanBuildActions(told.Next()));
    EXPECT_TRUE(told.Take("the primary key values for the table are unknown."));

    // Now the user supplies the key, so the same response can be built.
    Add("order_id", "long");
    EXPECT_TRUE(builder.ArePrimaryKeyValuesKnown());
    EXPECT_TRUE(builder.CanBuildActions(told.Next()));
}

TEST_F(NewRecordBuildTest, PrimaryKeyValuesAreKnownOnlyFromTheForm) {
    EXPECT_FALSE(builder.ArePrimaryKeyValuesKnown());  // no columns, no table
    Add("name", "vcha");
    EXPECT_FALSE(builder.ArePrimaryKeyValuesKnown());  // the key is not on the form
    // Written in capitals although the catalogue says order_id: the key is matched regardless of
    // case.
    CNRFormColumnInfo* key = Add("ORDER_ID", "long");
    EXPECT_TRUE(builder.ArePrimaryKeyValuesKnown());
    key->SetUserEntersValue(FALSE);
    const struct {
        short kind;
        // An SQL expression is worked out by the database during the insert, so its result is
        // unknown to the application. The other three kinds have a value or tag that can be used
        // again in a later criterion.
        BOOL known;
    } cases[] = {{kFixedValueEntered, TRUE},
                 {kFixedSqlExpression, FALSE},
                 {kFixedSqlStatement, TRUE},
                 {kFixedCurrentTimestamp, TRUE}};
    for (const auto& c : cases) {
        key->SetFixedValueKind(c.kind);
        EXPECT_EQ(builder.ArePrimaryKeyValuesKnown(), c.known) << c.kind;
    }
    // A table without a key.
    catalogue.AddTable("", "log");
    catalogue.AddColumn("log", "line", "vcha", 10, false);
    // This also ends the life of the column that key points to, so the pointer is not used after
    // this line.
    builder.GetForm().DeleteColumns();
    CNRFormColumnInfo* line = Add("line", "vcha");
    // Add puts every column in orders, so the table is changed afterwards.
    line->SetTableName("log");
    EXPECT_FALSE(builder.ArePrimaryKeyValuesKnown());
}

TEST_F(NewRecordBuildTest, ResponseTagsAreReplacedOrReadBackByKey) {
    Add("order_id", "long");
    Add("name", "vcha");
    Fixed("note", "vcha", kFixedClientIp);
    Fixed("qty", "long", kFixedSqlExpression, "1+1");
    Fixed("email", "vcha", kFixedValueEntered, "x@y");
    // Where search is false, every tag has a value the application already holds and can be
    // replaced. Where it is true, the replaced text is not used.
    const struct {
        const char* response;
        bool search;
        const char* replaced;
    } cases[] = {
        {"Thanks, <@COLUMN name>!", false, "Thanks, <@ARG name>!"},
        {"<@COLUMN 'orders.name'>/<@COL 1>", false, "<@ARG name>/<@ARG order_id>"},
        {"from <@COLUMN note> <@COLUMN email>", false, "from <@CGIPARAM CLIENT_IP> x@y"},
        {"<@COL 0>", true, ""},
        {"<@COL 8>", true, ""},
        {"<@COLUMN qty>", true, ""},
        {"<@COLUMN price>", true, ""},
        {"<@COLUMN 'my name'>", true, ""},
        {"<@COLUMNS>", true, ""},
    };
    for (const auto& c : cases) {
        builder.GetForm().SetResponseHtml(c.response);
        EXPECT_EQ(builder.ResponseNeedsSearch(), c.search) << c.response;
        if (c.search)
            continue;
        CString text = c.response;
        // The text is checked twice, once from the replacing method itself and once as the output
        // of the action MakeResponseAction builds with it.
        builder.ReplaceColumnTags(text);
        EXPECT_EQ(Str(text), c.replaced);
        std::unique_ptr<TQuerySpecification> response(builder.MakeResponseAction("Reply"));
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->GetKind(), kKindResults);
        CText html;
        response->GetResultsOutput(html);
        EXPECT_EQ(Str(html), c.replaced);
    }
    // A tag of no form column is removed.
    CString text = "a<@COLUMN price>b";
    // Price is in the table but not on the form. Called directly, the method has nothing to put in
    // the tag's place; in a response the same tag makes ResponseNeedsSearch true, as the cases
    // above show.
    builder.ReplaceColumnTags(text);
    EXPECT_EQ(Str(text), "ab");

    // Since qty is an SQL expression, one tag forces the search, and then both tags stay in the
    // text to be filled from the row that was found.
    builder.GetForm().SetResponseHtml("Stored <@COLUMN qty> for <@COLUMN name>");
    std::unique_ptr<TQuerySpecification> response(builder.MakeResponseAction("Reply"));
    auto* search = dynamic_cast<TSearchSpecification*>(response.get());
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->GetKind(), kKindSearch);
    CText maxRows;
    search->GetMaxRows(maxRows);
    // One row is enough, because the criterion below names the table's whole primary key.
    EXPECT_EQ(Str(maxRows), "1");
    CText html;
    search->GetResultsOutput(html);
    EXPECT_EQ(Str(html), "Stored <@COLUMN qty> for <@COLUMN name>");
    CTextArray tables;
    search->GetTables(tables);
    ASSERT_EQ(tables.GetCount(), 1u);
    EXPECT_EQ(Str(*tables.GetTextAt(0)), "shop.orders");
    tables.DeleteAll();
    CCriteriaArray criteria;
    search->GetCriteria(criteria);
    ASSERT_EQ(criteria.GetCount(), 1u);
    const TCriteriaRec& key = criteria.At(0);
    EXPECT_STREQ(key.conjunction, "and ");
    EXPECT_STREQ(key.operatorCode, "iseq");
    EXPECT_STREQ(key.columnName, "order_id");
    EXPECT_STREQ(key.tableName, "shop.orders");
    // The key is read from the same argument the insert used, so the row found is the one just
    // stored.
    EXPECT_STREQ(key.value, "<@ARG order_id>");
    // The key is a number, so its value goes into the statement without quotes.
    EXPECT_STREQ(key.quoteValue, "false");
    EXPECT_STREQ(key.includeIfEmpty, "false");
    CSearchColumnArray selected;
    search->GetSearchColumns(selected);
    // All seven columns of the table are selected and not just the five on the form, in the order
    // of the catalogue.
    ASSERT_EQ(selected.GetCount(), 7u);
    EXPECT_STREQ(selected.At(6).columnName, "note");
    EXPECT_STREQ(selected.At(6).tableName, "shop.orders");
    EXPECT_EQ(search->DataDictionaryArray()->GetCount(), 7u);

    // A key filled with a request value reads back by that value.
    builder.GetForm().FindColumn("order_id")->SetUserEntersValue(FALSE);
    builder.GetForm().FindColumn("order_id")->SetFixedValueKind(kFixedClientIp);
    CCriteriaArray byIp;
    // The criterion follows how the key is filled: a fixed value from the request appears as its
    // tag in place of the argument.
    ASSERT_TRUE(builder.AddKeyCriteria(byIp, "shop.orders"));
    ASSERT_EQ(byIp.GetCount(), 1u);
    EXPECT_STREQ(byIp.At(0).value, "<@CGIPARAM CLIENT_IP>");
}

TEST_F(NewRecordBuildTest, InsertCarriesEveryColumnWithItsQuoting) {
    Add("order_id", "long");
    // The hyphen has two effects below: the column name is quoted in SQL, and the argument loses
    // the character and becomes OrderID.
    Add("Order-ID", "vcha");
    Fixed("qty", "long", kFixedSqlExpression, "(select max(qty) from orders)");
    Fixed("price", "mone", kFixedValueEntered, "9.5");
    Fixed("note", "vcha", kFixedClientIp);
    Fixed("created", "tims", kFixedCurrentTimestamp);
    Fixed("email", "vcha", kFixedSqlStatement, "select 'a@b'");
    std::unique_ptr<TInsertSpecification> insert(builder.MakeInsertAction("Insert"));
    ASSERT_NE(insert, nullptr);
    // The insert commits by itself, with no later action needed to make the record last.
    EXPECT_EQ(insert->GetAutoCommit(), 1);
    CTextArray tables;
    insert->GetTables(tables);
    ASSERT_EQ(tables.GetCount(), 1u);
    EXPECT_EQ(Str(*tables.GetTextAt(0)), "shop.orders");
    tables.DeleteAll();
    CValueArray values;
    insert->GetValues(values);
    // Values come in the order the columns were added to the form. Quoting follows the column's
    // type: long and mone values go in bare, vcha and tims values are quoted, whatever kind of
    // value fills them.
    const struct {
        const char* column;
        const char* value;
        const char* quote;
    } expected[] = {
        {"order_id", "<@ARG order_id>", "false"},
        {"\"Order-ID\"", "<@ARG OrderID>", "true"},
        {"qty", "(select max(qty) from orders)", "false"},
        {"price", "9.5", "false"},
        {"note", "<@CGIPARAM CLIENT_IP>", "true"},
        {"created", "<@CURRENTTIMESTAMP>", "true"},
        {"email", "<@ACTIONRESULT email_SQL 1>", "true"},
    };
    // The counts must agree before the loop, which uses the same index for both arrays.
    ASSERT_EQ(values.GetCount(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const TValueRec& value = values.At(static_cast<uint32_t>(i));
        EXPECT_STREQ(value.name, expected[i].column);
        EXPECT_STREQ(value.value, expected[i].value);
        EXPECT_STREQ(value.quoteValue, expected[i].quote) << expected[i].column;
        EXPECT_STREQ(value.nullValue, "false");
        EXPECT_STREQ(value.includeIfEmpty, "false");
    }
    ASSERT_EQ(insert->DataDictionaryArray()->GetCount(), std::size(expected));
    // The dictionary names the columns, under which the data library looks their types up.
    const TColumnInfoRec& typed = insert->DataDictionaryArray()->At(1);
    EXPECT_STREQ(typed.columnName, "\"Order-ID\"");
    EXPECT_STREQ(typed.tableName, "shop.orders");
    EXPECT_EQ(typed.dataType, MakeCode("vcha"));

    const struct {
        short kind;
        const char* tag;
    } tags[] = {{3, "<@CURRENTTIMESTAMP>"},
                {4, "<@CURRENTDATE>"},
                {5, "<@CURRENTTIME>"},
                {6, "<@CGIPARAM USERNAME>"},
                {7, "<@CGIPARAM CLIENT_ADDRESS>"},
                {8, "<@CGIPARAM CLIENT_IP>"},
                {9, "<@CGIPARAM USER_AGENT>"},
                {10, "<@CGIPARAM SERVER_NAME>"},
                {11, "<@CGIPARAM SERVER_PORT>"},
                {12, "<@CGIPARAM REFERER>"},
                {13, "<@CGIPARAM METHOD>"},
                {2, ""},
                {14, ""}};
    for (const auto& t : tags)
        EXPECT_EQ(Str(CRecordBuilder::GetFixedValueTag(t.kind)), t.tag);

    // A value that does not fit its field makes no insert.
    builder.GetForm().FindColumn("price")->SetFixedValue(CString('9', 128));
    EXPECT_EQ(builder.MakeInsertAction("Insert"), nullptr);
}

TEST_F(NewRecordBuildTest, SqlStatementActionsAreReferredToByTheNameTheyGot) {
    // The file already holds actions with two of the names this build would choose, so both have
    // to be changed, and whatever refers to them has to follow.
    BuilderFile crowded({"price_SQL", "Insert"});
    FileHost crowdedHost(crowded.file);
    CRecordBuilder other(&crowdedHost);
    other.GetForm().SetResponseHtml("ok");
    other.GetDataSource() = builder.GetDataSource();
    const std::string longName(40, 'c');
    // Each name tests one step: "price" clashes with the file, "pr-ice" becomes "price" too once
    // its hyphen is dropped, the 40 letters are too long, and "order_id" passes unchanged.
    const char* names[] = {"price", "pr-ice", longName.c_str(), "order_id"};
    for (const char* name : names) {
        auto* column = new CNRFormColumnInfo;
        column->SetColumnName(name);
        column->SetTableName("orders");
        column->SetDataType(MakeCode("vcha"));
        column->SetUserEntersValue(FALSE);
        column->SetFixedValueKind(kFixedSqlStatement);
        column->SetFixedValue(CString("select ") + name);
        other.GetForm().AddColumn(column);
    }
    ASSERT_TRUE(other.CanBuildActions(told.Next()));
    std::unique_ptr<CBuiltActionList> list(other.BuildActions(told.Next()));
    ASSERT_NE(list, nullptr);
    // price_SQL is taken in the file; the second price column clashes within the build.
    const std::string cut(27, 'c');
    const std::vector<Entry> sql = {
        {"price_SQL1", kKindDirectDBMS, "IfInsert"}, {"price_SQL11", kKindDirectDBMS, "IfInsert"},
        {cut + "_SQL", kKindDirectDBMS, "IfInsert"}, {"order_id_SQL", kKindDirectDBMS, "IfInsert"},
        {"Insert1", kKindInsert, "IfInsert"},
    };
    const std::vector<Entry> shape = Shape(*list);
    ASSERT_GE(shape.size(), 6u);
    // Leaves out the first entry, the enclosing IfInsert, and compares the next five. The size
    // check above keeps this range within the vector.
    EXPECT_EQ(std::vector<Entry>(shape.begin() + 1, shape.begin() + 6), sql);

    auto* insert = dynamic_cast<TInsertSpecification*>(FindBuilt(*list, "Insert1"));
    ASSERT_NE(insert, nullptr);
    CValueArray values;
    insert->GetValues(values);
    ASSERT_EQ(values.GetCount(), 4u);
    // The insert must use the names the statement actions finally got. The name price_SQL would
    // refer to the unrelated action that was in the file before.
    EXPECT_STREQ(values.At(0).value, "<@ACTIONRESULT price_SQL1 1>");
    EXPECT_STREQ(values.At(1).value, "<@ACTIONRESULT price_SQL11 1>");
    EXPECT_EQ(std::string(values.At(2).value), "<@ACTIONRESULT " + cut + "_SQL 1>");
    auto* statement = dynamic_cast<TCustomSpecification*>(FindBuilt(*list, "price_SQL11"));
    ASSERT_NE(statement, nullptr);
    CText text;
    statement->GetCustomSQL(text);
    // Cleaning the column name for the action's name leaves the statement itself alone: the hyphen
    // is still there.
    EXPECT_EQ(Str(text), "select pr-ice");
    // The database actions run on the builder's data source; the response does not.
    CText source;
    statement->GetDataSourceName(source);
    EXPECT_EQ(Str(source), "shopdb");
    insert->GetDataSourceName(source);
    EXPECT_EQ(Str(source), "shopdb");
}

TEST_F(NewRecordBuildTest, EveryPartReadsTheSameArguments) {
    // Both names reduce to the argument OrderID. The second becomes OrderID_1, and the form, the
    // check, the message, the insert and the response must all make the same choice, or a value
    // would land in the wrong column.
    Add("Order-ID", "long", true);
    Add("OrderID", "vcha", true)->SetFieldTitle("Second <id>");
    Add("name", "vcha");
    builder.GetForm().SetResponseHtml("<@COLUMN Order-ID>,<@COLUMN OrderID>");
    auto list = Build();
    ASSERT_NE(list, nullptr);
    const std::string form = Results(*list, "Form");
    const std::string missing = Results(*list, "MissingFieldsMessage");
    const std::string check = Expression(*list, "IfMissingRequiredField");
    auto* insert = dynamic_cast<TInsertSpecification*>(FindBuilt(*list, "Insert"));
    ASSERT_NE(insert, nullptr);
    CValueArray values;
    insert->GetValues(values);
    // Gathers the arguments of all values in column order, so a swap between the two similar names
    // would show.
    std::vector<std::string> inserted;
    for (uint32_t i = 0; i < values.GetCount(); ++i) {
        const std::vector<std::string> args = Arguments(values.At(i).value);
        inserted.insert(inserted.end(), args.begin(), args.end());
    }
    EXPECT_EQ(inserted, (std::vector<std::string>{"OrderID", "OrderID_1", "name"}));
    // The check and the message cover the two required columns. The name column is optional and
    // appears in the insert and the form alone.
    EXPECT_EQ(Arguments(check), (std::vector<std::string>{"OrderID", "OrderID_1"}));
    EXPECT_EQ(Arguments(missing), (std::vector<std::string>{"OrderID", "OrderID_1"}));
    EXPECT_EQ(Arguments(Results(*list, "InsertResponse")),
              (std::vector<std::string>{"OrderID", "OrderID_1"}));
    // Line ends in the action's output are a single carriage return, while MakeMissingFieldsPage
    // called directly returns carriage return and line feed.
    EXPECT_NE(missing.find("<@IFEMPTY <@ARG OrderID_1>>\r\t<LI>Second <id>\r</@IF>\r"),
              std::string::npos);

    // The form, parsed as a browser would: balanced, posting _function=insert, and its inputs
    // named exactly as the insert's arguments.
    const std::string dir = corvane::test::MakeTempDir("newrecord");
    // Binary mode keeps the line ends as they were generated. The stream is a temporary and closes
    // at the end of the statement, so the file is complete before the script reads it.
    std::ofstream(dir + "/form.html", std::ios::binary) << form;
    const std::string script = dir + "/parse.py";
    // The parser keeps a stack of open tags and notes each end tag that does not match the top.
    // Options count as tags without an end, so the form has to leave them unclosed. Submit and
    // reset inputs are skipped, and a name shared by several inputs is listed once.
    std::ofstream(script) << R"(import sys
from html.parser import HTMLParser
VOID = {"input", "option", "br", "hr", "meta", "img"}
class P(HTMLParser):
    def __init__(self):
        super().__init__()
        self.stack, self.names, self.errors, self.action = [], [], [], None
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "form":
            self.action = a.get("action")
        if tag in ("input", "select", "textarea") and a.get("type") not in ("submit", "reset"):
            if a["name"] not in self.names:
                self.names.append(a["name"])
        if tag not in VOID:
            self.stack.append(tag)
    def handle_endtag(self, tag):
        if not self.stack or self.stack.pop() != tag:
            self.errors.append(tag)
p = P()
p.feed(open(sys.argv[1], encoding="latin-1").read())
p.close()
ok = not p.stack and not p.errors and "_function=insert" in (p.action or "")
print(("ok " if ok else "bad ") + " ".join(p.names))
)";
    const std::string command = "python3 " + script + " " + dir + "/form.html > " + dir + "/out";
    // The status tells just whether the script ran. A badly formed page still ends with 0 and is
    // reported by the word "bad" in the output line.
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(dir + "/out");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "ok OrderID OrderID_1 name");
}

TEST_F(NewRecordBuildTest, MissingFieldsPageListsTheRequiredFields) {
    Add("first_name", "vcha", true)->SetFieldTitle("First name");
    Add("email", "vcha", true)->SetFieldTitle("E-mail");
    Add("note", "vcha");
    // Holds bare pointers that the test has to delete itself, as the loop below does.
    CObList rows;
    builder.CollectRequiredFieldRows(rows);
    ASSERT_EQ(rows.GetCount(), 2);
    const auto* second = static_cast<CExpressionInfo*>(rows.GetTail());
    // Conjunctions are padded to four characters, hence the two spaces. The first row has none,
    // since nothing stands before it.
    EXPECT_EQ(Str(second->m_strConjunction), "or  ");
    EXPECT_EQ(Str(second->m_strLeft), "<@ARG email>");
    EXPECT_EQ(Str(second->m_strOperator), "iemp");
    EXPECT_EQ(Str(static_cast<CExpressionInfo*>(rows.GetHead())->m_strConjunction), "");
    while (!rows.IsEmpty())
        delete rows.RemoveHead();
    CString page;
    builder.MakeMissingFieldsPage(page);
    // The fields appear by title and not by column name, each wrapped in a test on its own
    // argument, so the visitor sees just those left empty. The optional note is not listed.
    EXPECT_EQ(Str(page),
              "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2//EN\">\r\n<HTML>\r\n\r\n<HEAD>\r\n"
              "\t<TITLE>Error: Missing Required Fields</TITLE>\r\n</HEAD>\r\n\r\n<BODY>\r\n\r\n"
              "<H2>Error: Missing Required Fields</H2>\r\n\r\n<P>\r\n\tThe record could not be "
              "added because the following required fields were left empty:\r\n</P>\r\n\r\n"
              "<UL TYPE=SQUARE>\r\n"
              "<@IFEMPTY <@ARG first_name>>\r\n\t<LI>First name\r\n</@IF>\r\n"
              "<@IFEMPTY <@ARG email>>\r\n\t<LI>E-mail\r\n</@IF>\r\n"
              "</UL>\r\n\r\n<P>\r\nPlease go back and enter values for these fields.</P>\r\n\r\n"
              "</BODY>\r\n\r\n</HTML>");
}

TEST_F(NewRecordBuildTest, AnActionThatCannotBeMadeBuildsNothing) {
    Add("order_id", "long", true);
    // The refusal comes from the host when the insert is about to be made. CanBuildActions does
    // not ask about it and still succeeds.
    host.refuseKind = kKindInsert;
    ASSERT_TRUE(builder.CanBuildActions(told.Next()));
    // The form, its If and the check come before the insert in the tree, yet the caller gets no
    // partial list, just null and a message naming the action.
    EXPECT_EQ(builder.BuildActions(told.Next()), nullptr);
    EXPECT_TRUE(told.Take("the action \"Insert\" could not be made."));

    // The host allows everything again, so the second failure can come from nothing but the value
    // of 128 characters, which does not fit its field.
    host.refuseKind = 0;
    builder.GetForm().FindColumn("order_id")->SetUserEntersValue(FALSE);
    builder.GetForm().FindColumn("order_id")->SetFixedValue(CString('1', 128));
    EXPECT_EQ(builder.BuildActions(told.Next()), nullptr);
    EXPECT_TRUE(told.Take("the action \"Insert\" could not be made."));
}

TEST_F(NewRecordBuildTest, GeneratedApplicationSavesOpensAndSavesAlike) {
    // The form is chosen to bring out many kinds of action at once: a required field adds the
    // check, the fixed statement adds email_SQL, and the response on created needs a search, for
    // which order_id supplies the key.
    Add("order_id", "long", true);
    Add("name", "vcha");
    Fixed("email", "vcha", kFixedSqlStatement, "select 'x'");
    Fixed("created", "tims", kFixedCurrentDate);
    builder.GetForm().SetResponseHtml("<@COLUMN created>");
    CString tooLong;
    // Stores the form itself in the builder's own action, beside the application generated from
    // it. The end of the test reads it back.
    ASSERT_TRUE(builder.GetForm().WriteToAction(*made.builder, TRUE, &tooLong));
    auto list = Build();
    ASSERT_NE(list, nullptr);
    // Moves the actions into the file's tree and leaves the list empty, so they are saved as part
    // of the file.
    made.Place(*list);

    const std::string dir = corvane::test::MakeTempDir("newrecord");
    ASSERT_EQ(SaveXml(made.file, dir + "/first.zaf"), kStorageOk);
    EXPECT_EQ(std::system(("xmllint --noout " + dir + "/first.zaf").c_str()), 0);
    TZeltaFile opened(TZeltaFile::kKindApplication);
    ASSERT_EQ(LoadXml(opened, dir + "/first.zaf"), kStorageOk);
    ASSERT_EQ(SaveXml(opened, dir + "/second.zaf"), kStorageOk);
    const std::string first = ReadBytes(dir + "/first.zaf");
    EXPECT_EQ(first, ReadBytes(dir + "/second.zaf"));
    // Equal bytes alone would miss something dropped by both savings, so the tree in memory is
    // also compared with the one that was read.
    EXPECT_TRUE(made.file.IsEqual(opened));
    for (const char* name : {"IfForm", "ElseIfInsert", "IfMissingRequiredField", "ElseDoInsert",
                             "email_SQL", "Insert", "InsertResponse", "ElseError", "Return"}) {
        TActionNode* node = opened.FindActionByName(CText(name), nullptr);
        // A name that is not found gives EndNode(), so a check against null would not notice it.
        ASSERT_NE(node, TActionNode::EndNode()) << name;
    }
    // The form written into the builder's action comes back from the file.
    auto* reopened = dynamic_cast<TInsertGroupSpecification*>(
        opened.FindActionByName(CText("NewRecord"), nullptr)->specification);
    ASSERT_NE(reopened, nullptr);
    CFormInfo form;
    form.ReadFromAction(*reopened);
    // All four columns return, the two typed by the user and the two fixed ones.
    ASSERT_EQ(form.GetColumns().GetCount(), 4);
    EXPECT_EQ(Str(form.FindColumn("email")->GetFixedValue()), "select 'x'");
}

}  // namespace
