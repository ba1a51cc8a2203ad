// The `SearchAction` element: the Search content that Delete, Insert and Update also carry.
//
// The writer never produces a record its reader refuses: a selected, order, group or catalogue
// record with an empty column name and a join with an empty table or column are written with
// their empty children and read back as they were. Only a child that is missing altogether (or a
// join type the format does not know) makes the element corrupt.

#include <cstdlib>
#include <new>
#include <string>

#include "model/action_status.h"
#include "model/action_xml.h"
#include "model/search_action.h"
#include "xmltree/dom.h"

namespace {

// Appends elements under one action element; the first element that cannot be made sticks, so
// that a document short of an element never passes as written.
class ElementWriter {
public:
    // The document is borrowed and must not be null: Child calls it without a check, and WriteXML
    // returns before building a writer when it has none.
    explicit ElementWriter(dom::Document* document) : document_(document) {}

    // Gives null once any earlier element has failed, not just when this one does, so a caller
    // that stops on null also stops after an earlier failure. The child is attached before it has
    // content, so a write that fails later leaves the partly filled child in the tree.
    dom::Element* Child(dom::Node* parent, const char* name) {
        if (!ok_)
            return nullptr;
        dom::Element* child = document_->createElement(name);
        if (child == nullptr) {
            ok_ = false;
            return nullptr;
        }
        parent->appendChild(child);
        return child;
    }
    // Does nothing after a failure, which lets callers issue a run of Text and Field calls
    // unchecked and ask Ok once at the end.
    void Text(dom::Node* parent, const char* name, const CText& text) {
        if (ok_ && WriteTextElement(document_, parent, name, text) == nullptr)
            ok_ = false;
    }
    void Field(dom::Node* parent, const char* name, const char* field) {
        Text(parent, name, FieldText(field));
    }
    bool Ok() const { return ok_; }

private:
    dom::Document* document_;
    // Goes from true to false and never back.
    bool ok_ = true;
};

// The characters of a data-type code for its attribute. A code is four printable characters;
// the code ends at a NUL or a control character, which an attribute cannot hold (a column of
// no type, 0, is written as an empty attribute).
std::string DataTypeText(uint32_t code) {
    std::string text;
    // Walks the code from its high byte down, so 0x63686172 gives "char". DataTypeCode shifts the
    // characters back in the same order.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char(code >> shift);
        // Stops rather than skips: 0x61620063 is written as "ab", and the byte after the NUL is
        // dropped. It reads back as 0x61620000.
        if (c == 0 || IsControlCharacter(c))
            break;
        text.push_back(c);
    }
    return text;
}

// The code spelled by the first four characters; missing characters are 0.
uint32_t DataTypeCode(const std::string& text) {
    uint32_t code = 0;
    // Always takes four steps, so a short text is padded at the low end: "int" becomes 0x696E7400.
    // Characters from the fifth on are ignored. The cast to uint8_t keeps a character above 0x7F
    // from being sign-extended over the bytes already collected.
    for (size_t i = 0; i < 4; ++i)
        code = (code << 8) | (i < text.size() ? uint32_t(uint8_t(text[i])) : 0u);
    return code;
}

// A decimal number as written for ColumnType (a minus sign wraps, so that every value written
// comes back); 0 when absent or not a number.
int32_t ColumnTypeNumber(const std::string& text) {
    if (text.empty())
        return 0;
    char* end = nullptr;
    // strtoul accepts a leading minus sign and negates in the unsigned type, so "-9" gives a value
    // whose low 32 bits are 0xFFFFFFF7. Text after the digits is ignored: "12x" reads as 12.
    const unsigned long value = std::strtoul(text.c_str(), &end, 10);
    // The end pointer has not moved when no digits were found, which tells "abc" apart from a real
    // number.
    if (end == text.c_str())
        return 0;
    // Going through uint32_t keeps just the low 32 bits where unsigned long is wider, so
    // 0xFFFFFFF7 becomes -9 again.
    return int32_t(uint32_t(value));
}

// Any code other than the two outer joins is written as "Equal", so the writer cannot produce a
// name that ReadXML refuses. A join with an unknown code therefore reads back as kJoinEqual.
const char* JoinTypeName(uint32_t code) {
    switch (code) {
        case kJoinLeftOuter:
            return "LeftOuter";
        case kJoinRightOuter:
            return "RightOuter";
        default:
            return "Equal";
    }
}

// Shared by the WHERE and HAVING lists, which differ only in their container element. Failures are
// not returned here; they stay in the writer, where WriteXML finds them.
void WriteCriteria(ElementWriter& out, dom::Element* container, const CCriteriaArray& criteria) {
    // Ok is tested on each round because a failed Field call gives no sign of its own.
    for (uint32_t i = 0; i < criteria.GetCount() && out.Ok(); ++i) {
        const TCriteriaRec& record = criteria.At(i);
        dom::Element* item = out.Child(container, "CriteriaItem");
        if (item == nullptr)
            return;
        // With neither a column nor a table the item stands for its conjunction alone, which is
        // written even when empty; the other fields are left out. ReadCriteria makes the same
        // test, so the two must change together.
        if (FieldIsEmpty(record.columnName) && FieldIsEmpty(record.tableName)) {
            out.Field(item, "Conjunction", record.conjunction);
            continue;
        }
        // Left out when empty, since the reader starts from an empty record and a missing child
        // gives the same field.
        if (!FieldIsEmpty(record.conjunction))
            out.Field(item, "Conjunction", record.conjunction);
        out.Field(item, "TableName", record.tableName);
        out.Field(item, "ColumnName", record.columnName);
        out.Field(item, "Operator", record.operatorCode);
        out.Field(item, "Value", record.value);
        if (!FieldIsEmpty(record.nullValue))
            out.Field(item, "NullValue", record.nullValue);
        out.Field(item, "QuoteValue", record.quoteValue);
        out.Field(item, "IncludeIfEmpty", record.includeIfEmpty);
    }
}

// Criteria never fail: missing children give empty fields.
bool ReadCriteria(const dom::Element* container, CCriteriaArray& criteria) {
    // Items are added behind those already in the array. False means only that an item could not
    // be appended, which ReadXML reports as kActionFileFailed.
    TChildElementIterator items(container, "CriteriaItem");
    for (dom::Element* item = items.First(); item != nullptr; item = items.Next()) {
        TCriteriaRec record = EmptyRecord<TCriteriaRec>();
        ReadFieldChild(item, "ColumnName", record.columnName);
        ReadFieldChild(item, "TableName", record.tableName);
        ReadFieldChild(item, "Conjunction", record.conjunction);
        // Both names have to be read before this test. An item without them keeps just its
        // conjunction, even if the element has an Operator or Value child.
        if (!FieldIsEmpty(record.columnName) || !FieldIsEmpty(record.tableName)) {
            ReadFieldChild(item, "Operator", record.operatorCode);
            ReadFieldChild(item, "Value", record.value);
            ReadFieldChild(item, "NullValue", record.nullValue);
            ReadFieldChild(item, "QuoteValue", record.quoteValue);
            ReadFieldChild(item, "IncludeIfEmpty", record.includeIfEmpty);
        }
        if (criteria.Append(record) < 0)
            return false;
    }
    return true;
}

}  // namespace

// Fills the given element, or creates a SearchAction element under actionParent when it is null,
// and lets the base class add its part last. Null means failure; children appended before the
// failure are not removed.
dom::Element* TSearchSpecification::WriteXML(dom::Document* document, dom::Element* element,
                                             dom::Node* actionParent, dom::Node* outputParent,
                                             dom::Node* dataSourceParent,
                                             const TNameMangler& mangler) {
    if (document == nullptr)
        return nullptr;
    if (element == nullptr) {
        element = CreateActionElement(document, actionParent, "SearchAction");
        if (element == nullptr)
            return nullptr;
    }
    ElementWriter out(document);
    // The two row settings are written as flags, so a totalRows_ of 5 reads back as 1.
    SetFlagAttribute(element, "TotalRows", totalRows_ != 0);
    SetFlagAttribute(element, "DistinctRows", distinctRows_ != 0);

    // An empty list gets no container element, here and for the lists below, and ReadXML then
    // leaves its member untouched.
    if (tables_.GetCount() > 0) {
        dom::Element* container = out.Child(element, "Tables");
        // The container is null when it could not be made. The loop is then skipped and the
        // failure surfaces at the Ok test near the end.
        for (uint32_t i = 0; container != nullptr && i < tables_.GetCount(); ++i) {
            // A null entry becomes an empty TableName instead of being skipped, so the later
            // tables keep their positions.
            const CText* table = tables_.GetTextAt(i);
            out.Text(container, "TableName", table != nullptr ? *table : CText());
        }
    }
    if (dataDictionary_.GetCount() > 0) {
        dom::Element* container = out.Child(element, "DataDictionary");
        for (uint32_t i = 0; container != nullptr && i < dataDictionary_.GetCount(); ++i) {
            const TColumnInfoRec& record = dataDictionary_.At(i);
            // Entries with neither name are dropped, so entries behind them move up when the
            // element is read back. An entry with only a table name is kept.
            if (FieldIsEmpty(record.columnName) && FieldIsEmpty(record.tableName))
                continue;
            dom::Element* column = out.Child(container, "Column");
            if (column == nullptr)
                break;
            column->setAttribute("DataType", DataTypeText(record.dataType));
            column->setAttribute("ColumnType", std::to_string(record.columnType));
            out.Field(column, "TableName", record.tableName);
            // Written even when empty, because ReadXML treats a Column without this child as
            // corrupt.
            out.Field(column, "ColumnName", record.columnName);
            if (!FieldIsEmpty(record.refTable))
                out.Field(column, "RefTable", record.refTable);
            if (!FieldIsEmpty(record.refColumn))
                out.Field(column, "RefColumn", record.refColumn);
        }
    }
    if (searchColumns_.GetCount() > 0) {
        dom::Element* container = out.Child(element, "SearchColumns");
        for (uint32_t i = 0; container != nullptr && i < searchColumns_.GetCount(); ++i) {
            const TSearchColumnRec& record = searchColumns_.At(i);
            dom::Element* column = out.Child(container, "ColumnReference");
            if (column == nullptr)
                break;
            out.Field(column, "TableName", record.tableName);
            out.Field(column, "ColumnName", record.columnName);
            if (!FieldIsEmpty(record.columnAlias))
                out.Field(column, "ColumnAlias", record.columnAlias);
        }
    }
    if (orderColumns_.GetCount() > 0) {
        dom::Element* container = out.Child(element, "OrderColumns");
        for (uint32_t i = 0; container != nullptr && i < orderColumns_.GetCount(); ++i) {
            const TOrderInfoRec& record = orderColumns_.At(i);
            dom::Element* column = out.Child(container, "OrderColumn");
            if (column == nullptr)
                break;
            // Only an ascending column carries this child; ReadXML turns its absence into "false".
            if (FieldText(record.ascending).Equals(CText("true")))
                out.Text(column, "Ascending", CText(kTrueAttributeValue));
            // The owner travels inside TableName.
            out.Text(column, "TableOwner", CText());
            out.Field(column, "TableName", record.tableName);
            out.Field(column, "ColumnName", record.columnName);
        }
    }
    if (groupColumns_.GetCount() > 0) {
        dom::Element* container = out.Child(element, "GroupColumns");
        for (uint32_t i = 0; container != nullptr && i < groupColumns_.GetCount(); ++i) {
            const TColumnRefRec& record = groupColumns_.At(i);
            dom::Element* column = out.Child(container, "GroupColumn");
            if (column == nullptr)
                break;
            out.Field(column, "TableName", record.tableName);
            out.Field(column, "ColumnName", record.columnName);
        }
    }
    if (criteria_.GetCount() > 0) {
        if (dom::Element* container = out.Child(element, "Criteria"))
            WriteCriteria(out, container, criteria_);
    }
    if (havingCriteria_.GetCount() > 0) {
        if (dom::Element* container = out.Child(element, "HavingCriteria"))
            WriteCriteria(out, container, havingCriteria_);
    }
    if (joinCriteria_.GetCount() > 0) {
        dom::Element* container = out.Child(element, "JoinCriteria");
        for (uint32_t i = 0; container != nullptr && i < joinCriteria_.GetCount(); ++i) {
            const TJoinCriteriaRec& record = joinCriteria_.At(i);
            dom::Element* item = out.Child(container, "JoinItem");
            if (item == nullptr)
                break;
            item->setAttribute("JoinType", JoinTypeName(record.joinType));
            // All four children are written even when empty, since ReadXML refuses a JoinItem that
            // lacks one of them.
            out.Field(item, "FirstTable", record.firstTable);
            out.Field(item, "FirstColumn", record.firstColumn);
            out.Field(item, "SecondTable", record.secondTable);
            out.Field(item, "SecondColumn", record.secondColumn);
        }
    }
    if (!startRow_.IsEmpty())
        out.Text(element, "StartRow", startRow_);
    if (!maxRows_.IsEmpty())
        out.Text(element, "MaxRows", maxRows_);
    if (hasResultSet != 0) {
        // The element is written even when name and type are both empty. Reading it then clears
        // the constructor's "ResultSet" and "Array", whereas a missing element would leave them in
        // place.
        if (dom::Element* resultSet = out.Child(element, "ResultSet")) {
            if (!resultSetName_.IsEmpty())
                resultSet->setAttribute("Name", MakeStdString(resultSetName_));
            if (!resultSetType_.IsEmpty())
                resultSet->setAttribute("Type", MakeStdString(resultSetType_));
        }
    }
    // The one place where failures from all the sections above are checked; the base class does
    // not run on an incomplete element.
    if (!out.Ok())
        return nullptr;
    return TSourceSpecification::WriteXML(document, element, actionParent, outputParent,
                                          dataSourceParent, mangler);
}

// Meant for a newly constructed action: the flags are replaced, but the lists are appended to, so
// a second read would add the items again. An error returns at once and keeps what was read so
// far. A missing required child or an unknown join type gives kActionStructureCorrupt, a failed
// allocation or append kActionFileFailed.
uint16_t TSearchSpecification::ReadXML(dom::Document* context, dom::Element* element,
                                       dom::Node* outputScope, dom::Node* dataSourceScope,
                                       const TNameMangler& mangler) {
    if (element == nullptr)
        return kActionStructureCorrupt;
    totalRows_ = ReadFlagAttribute(element, "TotalRows") ? 1 : 0;
    distinctRows_ = ReadFlagAttribute(element, "DistinctRows") ? 1 : 0;

    if (const dom::Element* container = FindChildElement(element, "Tables")) {
        TChildElementIterator names(container, "TableName");
        for (dom::Element* name = names.First(); name != nullptr; name = names.Next()) {
            auto* table = new (std::nothrow) CText;
            if (table == nullptr)
                return kActionFileFailed;
            ReadElementText(name, *table);
            // The array owns the text once AddObject succeeds; until then it belongs to this loop,
            // hence the delete on failure.
            if (tables_.AddObject(table) < 0) {
                delete table;
                return kActionFileFailed;
            }
        }
    }
    if (const dom::Element* container = FindChildElement(element, "DataDictionary")) {
        TChildElementIterator columns(container, "Column");
        for (dom::Element* column = columns.First(); column != nullptr; column = columns.Next()) {
            TColumnInfoRec record = EmptyRecord<TColumnInfoRec>();
            // A missing attribute reads as empty text and so gives code 0, the column of no type.
            record.dataType = DataTypeCode(column->getAttribute("DataType"));
            record.columnType = ColumnTypeNumber(column->getAttribute("ColumnType"));
            ReadFieldChild(column, "TableName", record.tableName);
            ReadFieldChild(column, "RefTable", record.refTable);
            ReadFieldChild(column, "RefColumn", record.refColumn);
            // Tests for the presence of the child, not for its content: an empty ColumnName is
            // accepted.
            if (!ReadFieldChild(column, "ColumnName", record.columnName))
                return kActionStructureCorrupt;
            if (dataDictionary_.Append(record) < 0)
                return kActionFileFailed;
        }
    }
    if (const dom::Element* container = FindChildElement(element, "SearchColumns")) {
        TChildElementIterator columns(container, "ColumnReference");
        for (dom::Element* column = columns.First(); column != nullptr; column = columns.Next()) {
            TSearchColumnRec record = EmptyRecord<TSearchColumnRec>();
            ReadFieldChild(column, "TableName", record.tableName);
            if (!ReadFieldChild(column, "ColumnName", record.columnName))
                return kActionStructureCorrupt;
            ReadFieldChild(column, "ColumnAlias", record.columnAlias);
            if (searchColumns_.Append(record) < 0)
                return kActionFileFailed;
        }
    }
    if (const dom::Element* container = FindChildElement(element, "OrderColumns")) {
        TChildElementIterator columns(container, "OrderColumn");
        for (dom::Element* column = columns.First(); column != nullptr; column = columns.Next()) {
            TOrderInfoRec record = EmptyRecord<TOrderInfoRec>();
            CText ascending;
            ReadChildText(column, "Ascending", ascending);
            // The field ends up with lower-case text in every case, "false" when the child is
            // missing or empty.
            if (ascending.IsEmpty())
                ascending.AssignString("false");
            ascending.MakeLower();
            CutFieldText(record.ascending, ascending);
            CText table;
            CText owner;
            ReadChildText(column, "TableName", table);
            ReadChildText(column, "TableOwner", owner);
            // Joins a separate owner to the table, so "sales" and "orders" become "sales.orders".
            // WriteXML leaves TableOwner empty and puts the qualified name in TableName, so its
            // own output passes through unchanged.
            if (!owner.IsEmpty()) {
                owner.AppendString(".");
                owner.AppendText(table);
                table = owner;
            }
            CutFieldText(record.tableName, table);
            if (!ReadFieldChild(column, "ColumnName", record.columnName))
                return kActionStructureCorrupt;
            if (orderColumns_.Append(record) < 0)
                return kActionFileFailed;
        }
    }
    if (const dom::Element* container = FindChildElement(element, "GroupColumns")) {
        TChildElementIterator columns(container, "GroupColumn");
        for (dom::Element* column = columns.First(); column != nullptr; column = columns.Next()) {
            TColumnRefRec record = EmptyRecord<TColumnRefRec>();
            ReadFieldChild(column, "TableName", record.tableName);
            if (!ReadFieldChild(column, "ColumnName", record.columnName))
                return kActionStructureCorrupt;
            if (groupColumns_.Append(record) < 0)
                return kActionFileFailed;
        }
    }
    if (const dom::Element* container = FindChildElement(element, "Criteria")) {
        if (!ReadCriteria(container, criteria_))
            return kActionFileFailed;
    }
    if (const dom::Element* container = FindChildElement(element, "HavingCriteria")) {
        if (!ReadCriteria(container, havingCriteria_))
            return kActionFileFailed;
    }
    if (const dom::Element* container = FindChildElement(element, "JoinCriteria")) {
        TChildElementIterator items(container, "JoinItem");
        for (dom::Element* item = items.First(); item != nullptr; item = items.Next()) {
            TJoinCriteriaRec record = EmptyRecord<TJoinCriteriaRec>();
            const std::string type = item->getAttribute("JoinType");
            // A JoinItem without the attribute counts as an equal join; only a name that is
            // present and unknown is an error.
            if (type.empty() || type == "Equal") {
                record.joinType = kJoinEqual;
            } else if (type == "LeftOuter") {
                record.joinType = kJoinLeftOuter;
            } else if (type == "RightOuter") {
                record.joinType = kJoinRightOuter;
            } else {
                return kActionStructureCorrupt;
            }
            if (!ReadFieldChild(item, "FirstTable", record.firstTable) ||
                !ReadFieldChild(item, "FirstColumn", record.firstColumn) ||
                !ReadFieldChild(item, "SecondTable", record.secondTable) ||
                !ReadFieldChild(item, "SecondColumn", record.secondColumn)) {
                return kActionStructureCorrupt;
            }
            if (joinCriteria_.Append(record) < 0)
                return kActionFileFailed;
        }
    }
    ReadChildText(element, "StartRow", startRow_);
    ReadChildText(element, "MaxRows", maxRows_);
    // The same condition as in WriteXML: an action that delivers no result variable ignores a
    // ResultSet element.
    if (hasResultSet != 0) {
        if (const dom::Element* resultSet = FindChildElement(element, "ResultSet")) {
            resultSetName_ = MakeText(resultSet->getAttribute("Name"));
            resultSetType_ = MakeText(resultSet->getAttribute("Type"));
        }
    }
    // The base class reads its part only after all the Search content was accepted, and its status
    // becomes the result.
    return TSourceSpecification::ReadXML(context, element, outputScope, dataSourceScope, mangler);
}
