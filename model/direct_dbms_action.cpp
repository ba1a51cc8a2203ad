/*
 * Holds the SQL a user writes for a data source, together with its start row, row limit and result
 * variable, and carries these through every form an action takes: copies, chunks, properties and
 * XML. Each override deals with the fields of this class and passes the rest to
 * TSourceSpecification, so a new field has to be added to each form that should keep it. In memory
 * the SQL has CR LF line ends, while the chunk form has bare CR. The result variable's name and
 * type travel through XML but not through chunks.
 */
#include "model/direct_dbms_action.h"

#include "model/action_status.h"
#include "model/action_xml.h"
#include "model/internal/action_support.h"
#include "xmltree/dom.h"

namespace {

// These tags identify the chunks in saved files, and WriteChunks and ReadChunk share them;
// changing one would make existing chunks of that tag unrecognised here.
constexpr uint32_t kTagCustomSQL = MakeKind("cust");
constexpr uint32_t kTagMaxRows = MakeKind("maxm");
constexpr uint32_t kTagStartRow = MakeKind("strr");

}  // namespace

// These defaults matter beyond new actions: an action read from chunks keeps them, since no chunk
// carries the result set, and so does one read from XML without a ResultSet element.
TCustomSpecification::TCustomSpecification()
    : resultSetName_("ResultSet"), resultSetType_("Array") {
    SetKind(kKindDirectDBMS);
}

TCustomSpecification::~TCustomSpecification() = default;

void TCustomSpecification::SetCustomSQL(const CText* in) {
    if (in != nullptr)
        customSQL_.AssignText(*in);
}

void TCustomSpecification::SetMaxRows(const CText* in) {
    if (in != nullptr)
        maxRows_.AssignText(*in);
}

// "SELECT a", CR LF, "FROM t" becomes "SELECT a; FROM t". A lone CR or LF is not matched and stays
// in the summary.
void TCustomSpecification::GetSummary(CText& out) {
    out.AssignText(customSQL_);
    out.ReplaceAllExact("\r\n", "; ");
}

void TCustomSpecification::GetTraceLabel(CText& prefix, CText& suffix) {
    prefix.AssignString("[Direct DBMS Action] ");
    suffix.Clear();
}

// A null target asks for a new object, and the caller gets the result of the base Clone. A target
// of another class skips the fields of this class but still goes to the base, and the self test
// avoids assigning each text to itself.
TQuerySpecification* TCustomSpecification::Clone(TQuerySpecification* target) {
    if (target == nullptr)
        target = new TCustomSpecification;
    auto* custom = dynamic_cast<TCustomSpecification*>(target);
    if (custom != nullptr && custom != this) {
        custom->customSQL_.AssignText(customSQL_);
        custom->maxRows_.AssignText(maxRows_);
        custom->startRow_.AssignText(startRow_);
        custom->resultSetName_.AssignText(resultSetName_);
        custom->resultSetType_.AssignText(resultSetType_);
    }
    return TSourceSpecification::Clone(target);
}

bool TCustomSpecification::IsEqual(TQuerySpecification* other) {
    // The base comparison comes first and can settle the answer; the cast then rejects an object
    // of another class before its fields are read.
    if (!TSourceSpecification::IsEqual(other))
        return false;
    auto* custom = dynamic_cast<TCustomSpecification*>(other);
    return custom != nullptr && customSQL_.EqualsCase(custom->customSQL_, true) &&
           startRow_.EqualsCase(custom->startRow_, true) &&
           maxRows_.EqualsCase(custom->maxRows_, true) &&
           resultSetName_.EqualsCase(custom->resultSetName_, true) &&
           resultSetType_.EqualsCase(custom->resultSetType_, true);
}

TQueryGenerator* TCustomSpecification::CreateQueryGenerator(IActionRequest* request,
                                                            IDataSource* dataSource) {
    return MakeQueryGenerator(TGeneratorKind::Custom, request, this, dataSource);
}

// --- Chunks ---

uint16_t TCustomSpecification::WriteChunks(IChunkFile* file, uint32_t& offset, TSectionMap* map) {
    if (file == nullptr || map == nullptr)
        return kActionFileFailed;
    TChunkWriter out(file, offset, *map);
    // The chunk form keeps bare CR line ends, which the reader turns back into CR LF; writing
    // CR LF would come back with an extra line feed on every save.
    CText sql(customSQL_);
    // Converts a copy, so the SQL in memory keeps the CR LF ends that GetSummary searches for.
    ConvertCRLFToCR(sql);
    out.Text(kTagCustomSQL, sql);
    out.Text(kTagMaxRows, maxRows_);
    out.Text(kTagStartRow, startRow_);
    // One test covers the three writes above. The base class adds its chunks only when the status
    // is 0.
    if (out.Status() != 0)
        return out.Status();
    return TSourceSpecification::WriteChunks(file, offset, map);
}

uint16_t TCustomSpecification::ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset,
                                         uint32_t length) {
    if (file == nullptr)
        return kActionNoFile;
    switch (tag) {
        case kTagCustomSQL: {
            // Read into a local text so that a failed read leaves the present SQL as it was. The
            // two row texts below are read straight into their fields.
            CText sql;
            const uint16_t status = ReadTextChunk(file, tag, offset, length, sql);
            if (status == 0) {
                // Restores the line ends that WriteChunks reduced to a bare CR.
                ConvertCRToCRLF(sql);
                customSQL_.AssignText(sql);
            }
            return status;
        }
        case kTagMaxRows:
            return ReadTextChunk(file, tag, offset, length, maxRows_);
        case kTagStartRow:
            return ReadTextChunk(file, tag, offset, length, startRow_);
        default:
            // A tag that is not one of the three above belongs to the base class, which also
            // decides what happens to an unknown one.
            return TSourceSpecification::ReadChunk(file, tag, offset, length);
    }
}

// --- Property walk ---

int32_t TCustomSpecification::NextPropertyId(int32_t& id, int32_t& index) {
    // The base class is asked first at every step. While it finds properties its answer is passed
    // on; when it reports its end, the walk moves to id 130. From there the base is expected to
    // answer neither found nor end for ids of this class, and the switch leads on through 131 and
    // 132 to 133, where the whole walk ends.
    const int32_t result = TSourceSpecification::NextPropertyId(id, index);
    if (result == kPropertyFound)
        return result;
    if (result == kPropertyEnd) {
        id = kPropertyCustomSQL;
        index = 0;
        return kPropertyFound;
    }
    switch (id) {
        case kPropertyCustomSQL:
        case kPropertyMaxRows:
        case kPropertyStartRow:
            // Works because the four ids are consecutive numbers; a new property must continue the
            // run and move the end case to the new last id.
            ++id;
            index = 0;
            return kPropertyFound;
        case kPropertyResultSetName:
            return kPropertyEnd;
        default:
            return kPropertyNotMine;
    }
}

bool TCustomSpecification::IsValidPropertyId(int32_t id, int32_t index) {
    // A range test that also relies on the ids being consecutive. The index plays no part for
    // them, as each has a single value.
    return (id >= kPropertyCustomSQL && id <= kPropertyResultSetName) ||
           TSourceSpecification::IsValidPropertyId(id, index);
}

// The result set's type has no property id, so it cannot be read or set through the property
// calls.
int32_t TCustomSpecification::GetPropertyText(CText& out, int32_t id, int32_t index) {
    switch (id) {
        case kPropertyCustomSQL:
            out.AssignText(customSQL_);
            return kPropertyFound;
        case kPropertyMaxRows:
            out.AssignText(maxRows_);
            return kPropertyFound;
        case kPropertyStartRow:
            out.AssignText(startRow_);
            return kPropertyFound;
        case kPropertyResultSetName:
            out.AssignText(resultSetName_);
            return kPropertyFound;
        default:
            return TSourceSpecification::GetPropertyText(out, id, index);
    }
}

int32_t TCustomSpecification::SetPropertyText(const CText& text, int32_t id, int32_t index) {
    switch (id) {
        case kPropertyCustomSQL:
            customSQL_.AssignText(text);
            return kPropertyNotMine;
        case kPropertyMaxRows:
            maxRows_.AssignText(text);
            return kPropertyNotMine;
        case kPropertyStartRow:
            startRow_.AssignText(text);
            return kPropertyNotMine;
        case kPropertyResultSetName:
            resultSetName_.AssignText(text);
            return kPropertyNotMine;
        default:
            return TSourceSpecification::SetPropertyText(text, id, index);
    }
}

// --- XML ---

dom::Element* TCustomSpecification::WriteXML(dom::Document* document, dom::Element* element,
                                             dom::Node* actionParent, dom::Node* outputParent,
                                             dom::Node* dataSourceParent,
                                             const TNameMangler& mangler) {
    if (document == nullptr)
        return nullptr;
    // A caller that passes an element has it filled in place; with null, a DirectDBMSAction
    // element is created under actionParent.
    if (element == nullptr) {
        element = CreateActionElement(document, actionParent, "DirectDBMSAction");
        if (element == nullptr)
            return nullptr;
    }
    // The SQL element is written even when the SQL is empty, while the start row and row limit
    // below are left out when empty.
    if (WriteTextElement(document, element, "Custom", customSQL_) == nullptr)
        return nullptr;
    if (!startRow_.IsEmpty() &&
        WriteTextElement(document, element, "StartRow", startRow_) == nullptr)
        return nullptr;
    if (!maxRows_.IsEmpty() && WriteTextElement(document, element, "MaxRows", maxRows_) == nullptr)
        return nullptr;
    // Written even when name and type are both empty. ReadXML then finds the element and replaces
    // its defaults, where a missing element would leave "ResultSet" and "Array" in place.
    dom::Element* resultSet = document->createElement("ResultSet");
    if (resultSet == nullptr)
        return nullptr;
    element->appendChild(resultSet);
    if (!resultSetName_.IsEmpty())
        resultSet->setAttribute("Name", MakeStdString(resultSetName_));
    if (!resultSetType_.IsEmpty())
        resultSet->setAttribute("Type", MakeStdString(resultSetType_));
    return TSourceSpecification::WriteXML(document, element, actionParent, outputParent,
                                          dataSourceParent, mangler);
}

uint16_t TCustomSpecification::ReadXML(dom::Document* context, dom::Element* element,
                                       dom::Node* outputScope, dom::Node* dataSourceScope,
                                       const TNameMangler& mangler) {
    if (element == nullptr)
        return kActionStructureCorrupt;
    ReadChildText(element, "Custom", customSQL_);
    ReadChildText(element, "StartRow", startRow_);
    ReadChildText(element, "MaxRows", maxRows_);
    // Without this element the name and type keep the values they had before the read.
    if (const dom::Element* resultSet = FindChildElement(element, "ResultSet")) {
        resultSetName_ = MakeText(resultSet->getAttribute("Name"));
        resultSetType_ = MakeText(resultSet->getAttribute("Type"));
    }
    return TSourceSpecification::ReadXML(context, element, outputScope, dataSourceScope, mangler);
}
