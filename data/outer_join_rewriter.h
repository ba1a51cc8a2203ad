#pragma once
// TOuterJoinBuilder: turns the flat outer-join records of a Search action (first table and
// column, join type, second table and column) into the ODBC escape form of the FROM list,
// ‘{oj a a1 LEFT OUTER JOIN b b2 ON (a1.x=b2.y)}’. Tables and columns are numbered; each pair
// hangs the inner table under its outer table, which rejects a table that would be inner to two
// outer tables and cycles; every tree becomes a left-deep chain of binary joins, regrouped so
// that nested joins stand on the right where they can, optionally turned into right outer joins
// (the escape grammar nests joins only on the right), and written out.
//
// One builder serves one clause and one thread: AddTable, AddColumn and AddOuterJoin for each
// record, then LargestTree, BuildJoinTrees, ReorderJoinTrees, UseRightJoins (when the driver
// has right joins), CountLeftNested and EmitText.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/lists.h"
#include "foundation/text.h"

// One further pair of join columns between the same two tables.
struct TOJJoinCols {
    uint32_t outerColumn = 0;
    uint32_t innerColumn = 0;
};

// A table in the tree of inner tables under their outer tables. A node owns its children.
struct TOJTableNode {
    explicit TOJTableNode(uint32_t tableNumber);
    ~TOJTableNode();
    TOJTableNode(const TOJTableNode&) = delete;
    TOJTableNode& operator=(const TOJTableNode&) = delete;

    uint32_t table;
    uint32_t innerColumn = 0;  // this table's join column
    uint32_t outerColumn = 0;  // the parent table's join column
    uint8_t joined = 0;        // 1 once the node is inner to a parent
    uint32_t spare = 0;
    Stacks<TOJJoinCols> extraColumns;
    TOJTableNode* parent;  // itself while detached
    TOJTableNode* firstChild = nullptr;
    TOJTableNode* nextSibling = nullptr;
};

// A binary join (kind 1 left, 2 right outer join; left operand first) or a leaf table (kind 0).
// A node owns its children.
struct TOJJoinNode {
    explicit TOJJoinNode(uint32_t tableNumber);
    ~TOJJoinNode();
    TOJJoinNode(const TOJJoinNode&) = delete;
    TOJJoinNode& operator=(const TOJJoinNode&) = delete;

    TOJJoinNode* Left() const { return firstChild; }
    TOJJoinNode* Right() const { return firstChild != nullptr ? firstChild->nextSibling : nullptr; }
    bool IsJoin() const { return kind != 0; }

    uint32_t table;
    uint32_t kind = 0;
    uint32_t outerTable = 0;
    uint32_t outerColumn = 0;
    uint32_t innerTable = 0;
    uint32_t innerColumn = 0;
    Stacks<TOJJoinCols> extraColumns;
    TOJJoinNode* parent;
    TOJJoinNode* firstChild = nullptr;
    TOJJoinNode* nextSibling = nullptr;
};

class TOuterJoinBuilder {
public:
    // AddOuterJoin's answers.
    static constexpr int32_t kJoined = 0;
    static constexpr int32_t kInnerToTwoOuter = 1;
    static constexpr int32_t kCycle = 3;
    // Join kinds.
    static constexpr uint32_t kLeftOuterJoin = 1;
    static constexpr uint32_t kRightOuterJoin = 2;

    TOuterJoinBuilder();
    ~TOuterJoinBuilder();
    TOuterJoinBuilder(const TOuterJoinBuilder&) = delete;
    TOuterJoinBuilder& operator=(const TOuterJoinBuilder&) = delete;

    // The number of the table "full,alias" (the full name alone without an alias); the same key
    // (compared exactly) keeps its number, a new one gets the next number from 1.
    uint32_t AddTable(const CText& fullName, const CText& alias);
    // The same for a column name.
    uint32_t AddColumn(const CText& columnName);
    // Hangs the inner table under the outer one: kJoined, kInnerToTwoOuter or kCycle (a table
    // joined with itself is a cycle too). Nothing changes unless the answer is kJoined.
    int32_t AddOuterJoin(uint32_t outerTable, uint32_t outerColumn, uint32_t innerTable,
                         uint32_t innerColumn);
    // The most tables one tree holds.
    uint32_t LargestTree() const;
    // True when the table is in one of the trees.
    bool HasTable(uint32_t table) const;
    // Rebuilds the join trees from the table trees; answers their number.
    uint32_t BuildJoinTrees();
    // Moves a nested right operand next to the table it joins with (see the .cpp).
    void ReorderJoinTrees();
    // Turns every join whose left operand is a join and whose right one a table around; answers
    // how many were turned.
    uint32_t UseRightJoins();
    // Joins whose left operand is itself a join, which the escape grammar does not admit.
    uint32_t CountLeftNested() const;
    // The clause: one ‘{oj ...}’ per tree, separated by ",". With the alias flag the conditions
    // name tables by their aliases.
    CText EmitText(bool useAliases) const;

    // The join trees, for inspection.
    const TOJJoinNode* JoinRoot() const { return &joinRoot_; }

private:
    struct RegisterEntry {
        uint32_t number;
        std::string text;
    };

    static uint32_t Register(std::vector<RegisterEntry>& entries, uint32_t& last,
                             const std::string& key);
    TOJTableNode* FindTable(uint32_t table) const;
    TOJJoinNode* ConvertTree(const TOJTableNode* node) const;
    void Reorder(TOJJoinNode* node);
    uint32_t TurnRight(TOJJoinNode* node);
    void AppendJoinText(CText* out, const TOJJoinNode* node, uint32_t depth, bool useAliases) const;
    void AppendTableRef(CText* out, uint32_t table, bool useAliases) const;
    void AppendColumn(CText* out, uint32_t column) const;
    const RegisterEntry* FindEntry(const std::vector<RegisterEntry>& entries,
                                   uint32_t number) const;

    TOJTableNode tableRoot_;
    TOJJoinNode joinRoot_;
    std::vector<RegisterEntry> tables_;
    std::vector<RegisterEntry> columns_;
    uint32_t lastTable_ = 0;
    uint32_t lastColumn_ = 0;
    const char* tablePrefix_ = "_T";
    const char* columnPrefix_ = "_C";
};
