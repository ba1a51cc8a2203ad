/*
 * Converts the settings of generated pages between in-memory records and XML, and holds small
 * helpers that step, check and summarise action nodes. Writers and readers work in pairs over the
 * same element names and lookup tables, so a name or kind changed on one side must change on the
 * other. Writers append to an element the caller supplies and skip what cannot be created. Readers
 * fill the caller's objects as they go, and those that can fail return kActionStructureCorrupt for
 * a missing or unknown part, so after a failure the objects may be partly filled. No mutable state
 * is shared between calls.
 */
#include "model/builder_pages.h"

#include <cstring>

#include "model/action_node.h"
#include "model/action_status.h"
#include "model/action_xml.h"
#include "model/internal/action_support.h"
#include "model/query_specification.h"
#include "xmltree/dom.h"

namespace {

// The empty elements of the fixed kinds 3 to 13, in kind order.
constexpr const char* kFixedElements[] = {
    "CurrentTimestamp", "CurrentDate",   "CurrentTime", "ClientName", "ClientDomain", "ClientIP",
    "ClientBrowser",    "ServerAddress", "ServerPort",  "Referrer",   "Method",
};
// Ties the table to the kind range: kinds 3 to 13 need 11 names. Both the writer and the reader
// index with kind - 3, so a new last kind without a name here would read past the end of the
// table; this stops the build instead.
static_assert(sizeof kFixedElements / sizeof kFixedElements[0] == kFixedLastKind - 2);

// Pairs a format code with its attribute text. The writer searches by code and the reader by name,
// so both columns must stay free of duplicates.
struct FormatName {
    uint32_t format;
    const char* name;
};

// Format 0 has an entry of its own because the reader demands a known name: a plain column is
// stored as "None", not by leaving the attribute out. The names are compared exactly, including
// case.
constexpr FormatName kFormatNames[] = {
    {0, "None"},
    {kFormatDate, "Date"},
    {kFormatTime, "Time"},
    {kFormatTimestamp, "Timestamp"},
    {kFormatNumber, "Number"},
    {kFormatNumberWithCommas, "NumberWithCommas"},
    {kFormatCurrency, "Currency"},
    {kFormatCurrencyWithCommas, "CurrencyWithCommas"},
};

// Any nonzero flag becomes "True", so the exact value is not kept: 2 is written the same way as 1.
const char* BooleanText(uint32_t flag) {
    return flag != 0 ? "True" : "False";
}

// Narrows the flag to exactly 0 or 1, the form the settings records hold.
uint32_t BooleanAttribute(const dom::Element* element, const char* name) {
    return ReadFlagAttribute(element, name) ? 1 : 0;
}

uint32_t NumberAttribute(const dom::Element* element, const char* name) {
    return CText(element->getAttribute(name).c_str()).ToUInt();
}

void SetNumberAttribute(dom::Element* element, const char* name, uint32_t value) {
    CText number;
    number.AssignNumber(long(value));
    element->setAttribute(name, MakeStdString(number));
}

// The characters of a code up to its first NUL: a code of 0 gives an empty text, never NUL
// characters, which no XML document may hold.
std::string CodeText(uint32_t code) {
    // When the code holds no NUL, find returns npos and substr keeps the whole text. Otherwise the
    // text ends before the first NUL.
    std::string text = KindToString(code);
    return text.substr(0, text.find('\0'));
}

// Writes one InputListItem per entry, in the order of the vector, which is the order
// ReadListEntries restores. The drop-down list, pick list and radio buttons share this form and
// differ only in the enclosing element.
void WriteListEntries(dom::Document* document, dom::Element* list,
                      const std::vector<TListEntry>& entries) {
    for (const TListEntry& entry : entries) {
        dom::Element* item = AppendChildElement(document, list, "InputListItem");
        // A failed element costs only its own entry; the later ones are still tried.
        if (item == nullptr)
            continue;
        WriteTextElement(document, item, "Name", entry.name);
        WriteTextElement(document, item, "Value", entry.value);
        item->setAttribute("Selected", BooleanText(entry.selected));
    }
}

// Appends to the vector without clearing it first, so a caller that wants only the stored entries
// must pass an empty one.
void ReadListEntries(const dom::Element* list, std::vector<TListEntry>& entries) {
    TChildElementIterator items(list, "InputListItem");
    for (dom::Element* item = items.First(); item != nullptr; item = items.Next()) {
        TListEntry entry;
        entry.selected = BooleanAttribute(item, "Selected");
        ReadChildText(item, "Name", entry.name);
        ReadChildText(item, "Value", entry.value);
        entries.push_back(entry);
    }
}

// Marks the column as filled in by the user. The fixed kind goes back to kFixedValue so that a
// settings object used before does not keep a kind such as a timestamp; the fixed text itself is
// left as it was.
void SetEnteredAs(TInputSettings& settings, uint32_t inputType) {
    settings.userInput = 1;
    settings.inputType = inputType;
    settings.fixedKind = kFixedValue;
}

}  // namespace

// Decides for both directions whether the Decimals attribute takes part. A new format with
// decimals must be added here as well as to kFormatNames, or its decimals are neither written nor
// read.
bool FormatHasDecimals(uint32_t format) {
    return format == kFormatNumber || format == kFormatNumberWithCommas ||
           format == kFormatCurrency || format == kFormatCurrencyWithCommas;
}

// The destructors are defined here, out of line, so their bodies are generated in this one source
// file.
CJoinInfoArray::~CJoinInfoArray() = default;
CSearchColumnInfoArray::~CSearchColumnInfoArray() = default;
CFieldValueInfoArray::~CFieldValueInfoArray() = default;
CListColumnInfoArray::~CListColumnInfoArray() = default;
CSortColumnInfoArray::~CSortColumnInfoArray() = default;
CDetailColumnInfoArray::~CDetailColumnInfoArray() = default;
TInsertColumnInfoArray::~TInsertColumnInfoArray() = default;
TFieldValueInfoArray::~TFieldValueInfoArray() = default;

// --- Column identity ---

void WriteColumnInfoElement(dom::Document* document, dom::Element* column, const char* columnName,
                            const char* tableName, const char* tableOwner, const char* fieldTitle,
                            uint32_t dataType, uint32_t length, uint32_t primaryKey) {
    if (document == nullptr || column == nullptr)
        return;
    // The texts become child elements, while the type, length and key flag become attributes.
    // ReadColumnInfoElement looks for each in the same place.
    WriteTextElement(document, column, "ColumnName", FieldText(columnName));
    WriteTextElement(document, column, "TableName", FieldText(tableName));
    WriteTextElement(document, column, "TableOwner", FieldText(tableOwner));
    WriteTextElement(document, column, "FieldTitle", FieldText(fieldTitle));
    column->setAttribute("DataType", CodeText(dataType));
    SetNumberAttribute(column, "Length", length);
    column->setAttribute("PrimaryKey", BooleanText(primaryKey));
}

// Reads back what WriteColumnInfoElement stores. Only the column name and the data type are
// required; the table, owner and title go through ReadFieldChild with no check here. The column
// and all output pointers are used without a null test, so the caller must supply them.
uint16_t ReadColumnInfoElement(const dom::Element* column, char* columnName, char* tableName,
                               char* tableOwner, char* fieldTitle, uint32_t* dataType,
                               uint32_t* length, uint32_t* primaryKey) {
    CText text;
    ReadChildText(column, "ColumnName", text);
    // A column without a name is refused before any output is touched.
    if (text.IsEmpty())
        return kActionStructureCorrupt;
    // Only a pointer is passed, not a size, so each field given to this function must have the
    // length that CutFieldText assumes.
    CutFieldText(columnName, text);
    ReadFieldChild(column, "TableName", tableName);
    ReadFieldChild(column, "TableOwner", tableOwner);
    ReadFieldChild(column, "FieldTitle", fieldTitle);
    const CText type(column->getAttribute("DataType").c_str());
    // This test comes after the four texts have been stored, so a missing type leaves the names
    // filled but the type, length and key flag unchanged.
    if (type.IsEmpty())
        return kActionStructureCorrupt;
    *dataType = type.AsFourCC();
    *length = NumberAttribute(column, "Length");
    *primaryKey = BooleanAttribute(column, "PrimaryKey");
    return kActionOk;
}

// --- InputOptions ---

void WriteInputOptions(dom::Document* document, dom::Element* inputOptions,
                       const TInputSettings& settings, const std::vector<TListEntry>& entries) {
    if (document == nullptr || inputOptions == nullptr)
        return;
    // This flag chooses between the two halves of the settings: at 0 only the fixed kind and value
    // are stored, otherwise only the fields of the chosen input type. The other half is not
    // written and so does not survive a save and load.
    if (settings.userInput == 0) {
        dom::Element* fixed = AppendChildElement(document, inputOptions, "InputFixed");
        if (fixed == nullptr)
            return;
        // The first three kinds carry text, and the element name tells the reader which of them it
        // is. The later kinds are empty elements whose name says everything.
        switch (settings.fixedKind) {
            case kFixedValue:
                WriteTextElement(document, fixed, "Value", settings.fixedValue);
                break;
            case kFixedSQLExpression:
                WriteTextElement(document, fixed, "SQLExpression", settings.fixedValue);
                break;
            case kFixedSQLStatement:
                WriteTextElement(document, fixed, "SQLStatement", settings.fixedValue);
                break;
            default:
                // The kinds below 3 are handled by the cases above, so the subtraction cannot
                // wrap, and this test bounds it from above. Kind 5, for example, gives index 2,
                // "CurrentTime". A kind beyond the last leaves InputFixed empty, which
                // ReadInputOptions rejects.
                if (settings.fixedKind <= kFixedLastKind)
                    AppendChildElement(document, fixed, kFixedElements[settings.fixedKind - 3]);
                break;
        }
        return;
    }
    // An input type without a case here adds nothing under InputOptions, and the reader treats
    // such an empty element as corrupt.
    switch (settings.inputType) {
        case kInputTextBox: {
            dom::Element* text = AppendChildElement(document, inputOptions, "InputText");
            if (text == nullptr)
                return;
            WriteTextElement(document, text, "DefaultValue", settings.defaultValue);
            text->setAttribute("Required", BooleanText(settings.required));
            SetNumberAttribute(text, "Width", settings.width);
            SetNumberAttribute(text, "Height", settings.height);
            SetNumberAttribute(text, "MaxLength", settings.maxLength);
            text->setAttribute("Scrolling", BooleanText(settings.scrolling));
            text->setAttribute("Password", BooleanText(settings.password));
            break;
        }
        case kInputDropDownList:
            WriteListEntries(
                document, AppendChildElement(document, inputOptions, "InputDropDownList"), entries);
            break;
        case kInputPickList: {
            dom::Element* list = AppendChildElement(document, inputOptions, "InputPickList");
            if (list == nullptr)
                return;
            list->setAttribute("AllowMultiple", BooleanText(settings.allowMultiple));
            WriteListEntries(document, list, entries);
            break;
        }
        // Radio buttons are stored under the name InputRadioCluster; the reader looks for that
        // name.
        case kInputRadioButtons:
            WriteListEntries(
                document, AppendChildElement(document, inputOptions, "InputRadioCluster"), entries);
            break;
        case kInputCheckBox: {
            dom::Element* box = AppendChildElement(document, inputOptions, "InputCheckBox");
            if (box == nullptr)
                return;
            WriteTextElement(document, box, "Value", settings.checkBoxValue);
            box->setAttribute("Checked", BooleanText(settings.checked));
            break;
        }
        default:
            break;
    }
}

// Probes for the known child elements one after another and takes the first it finds, so if
// several are present the order of the tests decides. The user-entered kinds come first and
// InputFixed last. Only the fields of the kind found are set; others keep the caller's values, so
// the caller should start from default settings.
uint16_t ReadInputOptions(const dom::Element* column, TInputSettings& settings,
                          std::vector<TListEntry>& entries) {
    const dom::Element* options = FindChildElement(column, "InputOptions");
    if (options == nullptr)
        return kActionStructureCorrupt;
    if (const dom::Element* text = FindChildElement(options, "InputText")) {
        SetEnteredAs(settings, kInputTextBox);
        settings.width = NumberAttribute(text, "Width");
        settings.height = NumberAttribute(text, "Height");
        settings.maxLength = NumberAttribute(text, "MaxLength");
        settings.required = BooleanAttribute(text, "Required");
        settings.scrolling = BooleanAttribute(text, "Scrolling");
        settings.password = BooleanAttribute(text, "Password");
        ReadChildText(text, "DefaultValue", settings.defaultValue);
        return kActionOk;
    }
    if (const dom::Element* list = FindChildElement(options, "InputDropDownList")) {
        SetEnteredAs(settings, kInputDropDownList);
        ReadListEntries(list, entries);
        return kActionOk;
    }
    if (const dom::Element* list = FindChildElement(options, "InputPickList")) {
        SetEnteredAs(settings, kInputPickList);
        settings.allowMultiple = BooleanAttribute(list, "AllowMultiple");
        ReadListEntries(list, entries);
        return kActionOk;
    }
    // Two spellings are accepted, since XML names are case-sensitive. WriteInputOptions produces
    // the first, with the capital B, and the second is tried only when that one is absent.
    const dom::Element* box = FindChildElement(options, "InputCheckBox");
    if (box == nullptr)
        box = FindChildElement(options, "InputCheckbox");
    if (box != nullptr) {
        SetEnteredAs(settings, kInputCheckBox);
        settings.checked = BooleanAttribute(box, "Checked");
        ReadChildText(box, "Value", settings.checkBoxValue);
        return kActionOk;
    }
    if (const dom::Element* list = FindChildElement(options, "InputRadioCluster")) {
        SetEnteredAs(settings, kInputRadioButtons);
        ReadListEntries(list, entries);
        return kActionOk;
    }
    // No user-entered kind matched, so the column must hold a fixed value; without InputFixed
    // there is nothing to interpret.
    const dom::Element* fixed = FindChildElement(options, "InputFixed");
    if (fixed == nullptr)
        return kActionStructureCorrupt;
    settings.userInput = 0;
    static constexpr const char* kValueElements[] = {"Value", "SQLExpression", "SQLStatement"};
    // The kind is also the index into kValueElements, so the three text kinds must stay numbered
    // 0, 1 and 2 in the order of that array.
    for (uint32_t kind = kFixedValue; kind <= kFixedSQLStatement; ++kind) {
        if (const dom::Element* value = FindChildElement(fixed, kValueElements[kind])) {
            settings.fixedKind = kind;
            ReadElementText(value, settings.fixedValue);
            return kActionOk;
        }
    }
    // The remaining kinds are recognised by the mere presence of their element, using the same
    // kind - 3 index as the writer: finding "ClientIP" at index 5 gives kind 8.
    for (uint32_t kind = 3; kind <= kFixedLastKind; ++kind) {
        if (FindChildElement(fixed, kFixedElements[kind - 3]) != nullptr) {
            settings.fixedKind = kind;
            // These kinds have no text of their own, so a value left from earlier use of the
            // settings is dropped.
            settings.fixedValue.Clear();
            return kActionOk;
        }
    }
    // InputFixed is present but has no child that names a known kind. By now userInput has already
    // been set to 0.
    return kActionStructureCorrupt;
}

// --- DisplayOptions ---

void WriteDisplayOptions(dom::Document* document, dom::Element* displayOptions,
                         const TDisplaySettings& settings) {
    if (document == nullptr || displayOptions == nullptr)
        return;
    // Shared by the two display kinds that carry a format. A code that is not in the table writes
    // no Format attribute at all, and ReadDisplayOptions refuses such an element.
    const auto writeFormat = [&](dom::Element* element) {
        for (const FormatName& entry : kFormatNames) {
            if (entry.format != settings.format)
                continue;
            element->setAttribute("Format", entry.name);
            if (FormatHasDecimals(settings.format))
                element->setAttribute("Decimals", MakeStdString(settings.decimals));
            return;
        }
    };
    // Each kind becomes one child element whose name is the kind. Line breaks are stored for
    // normal and HTML display, a path for an image file, and the other settings are dropped for
    // kinds that do not use them. An unknown kind adds nothing.
    switch (settings.displayKind) {
        case kDisplayNormal:
            if (dom::Element* normal =
                    AppendChildElement(document, displayOptions, "DisplayNormal")) {
                normal->setAttribute("LineBreaks", BooleanText(settings.lineBreaks));
                writeFormat(normal);
            }
            break;
        case kDisplayDetailLink:
            if (dom::Element* link =
                    AppendChildElement(document, displayOptions, "DisplayDetailLink"))
                writeFormat(link);
            break;
        case kDisplayURL:
            AppendChildElement(document, displayOptions, "DisplayURL");
            break;
        case kDisplayEmail:
            AppendChildElement(document, displayOptions, "DisplayEmail");
            break;
        case kDisplayImageURL:
            AppendChildElement(document, displayOptions, "DisplayImageURL");
            break;
        case kDisplayImageFile:
            if (dom::Element* image =
                    AppendChildElement(document, displayOptions, "DisplayImageFile"))
                WriteTextElement(document, image, "Path", settings.imagePath);
            break;
        case kDisplayHTML:
            if (dom::Element* html = AppendChildElement(document, displayOptions, "DisplayHTML"))
                html->setAttribute("LineBreaks", BooleanText(settings.lineBreaks));
            break;
        default:
            break;
    }
}

// Finds the display kind from the first known child element, then reads a format for the kinds
// that have one. A column without DisplayOptions is an error here and leaves the settings
// untouched.
uint16_t ReadDisplayOptions(const dom::Element* column, TDisplaySettings& settings) {
    const dom::Element* options = FindChildElement(column, "DisplayOptions");
    if (options == nullptr)
        return kActionStructureCorrupt;
    // Clears what a previous use could leave behind. Line breaks and decimals are not reset, so
    // they keep the caller's values unless the element found supplies them.
    settings.displayKind = 0;
    settings.format = 0;
    settings.imagePath.Clear();
    // Stays null for the kinds without a format, which is how the code after the chain knows
    // whether to look for one.
    const dom::Element* formatted = nullptr;
    if (const dom::Element* normal = FindChildElement(options, "DisplayNormal")) {
        settings.displayKind = kDisplayNormal;
        settings.lineBreaks = BooleanAttribute(normal, "LineBreaks");
        formatted = normal;
    } else if (const dom::Element* link = FindChildElement(options, "DisplayDetailLink")) {
        settings.displayKind = kDisplayDetailLink;
        formatted = link;
    } else if (FindChildElement(options, "DisplayURL") != nullptr) {
        settings.displayKind = kDisplayURL;
    } else if (FindChildElement(options, "DisplayEmail") != nullptr) {
        settings.displayKind = kDisplayEmail;
    } else if (const dom::Element* image = FindChildElement(options, "DisplayImageFile")) {
        settings.displayKind = kDisplayImageFile;
        ReadChildText(image, "Path", settings.imagePath);
    } else if (FindChildElement(options, "DisplayImageURL") != nullptr) {
        settings.displayKind = kDisplayImageURL;
    } else if (const dom::Element* html = FindChildElement(options, "DisplayHTML")) {
        settings.displayKind = kDisplayHTML;
        settings.lineBreaks = BooleanAttribute(html, "LineBreaks");
    } else {
        return kActionStructureCorrupt;
    }
    // URL, email, image and HTML columns are complete at this point and keep format 0.
    if (formatted == nullptr)
        return kActionOk;
    // A missing attribute gives an empty string, which matches no table entry, so Format is
    // required on normal and detail-link columns even when the format is "None".
    const std::string format = formatted->getAttribute("Format");
    for (const FormatName& entry : kFormatNames) {
        if (format != entry.name)
            continue;
        settings.format = entry.format;
        // The decimals stay as text in both directions and are not checked as a number here.
        if (FormatHasDecimals(entry.format))
            settings.decimals = CText(formatted->getAttribute("Decimals").c_str());
        return kActionOk;
    }
    return kActionStructureCorrupt;
}

// --- PageFormat ---

void WritePageFormat(dom::Document* document, dom::Element* page, const TPageFormatRec& format) {
    dom::Element* element = AppendChildElement(document, page, "PageFormat");
    if (element == nullptr)
        return;
    element->setAttribute("Border", MakeStdString(FieldText(format.border)));
    element->setAttribute("BorderColor", MakeStdString(FieldText(format.borderColor)));
    element->setAttribute("BackgroundColor", MakeStdString(FieldText(format.backgroundColor)));
    element->setAttribute("CellPadding", MakeStdString(FieldText(format.cellPadding)));
    element->setAttribute("CellSpacing", MakeStdString(FieldText(format.cellSpacing)));
}

// The element is optional: without it the caller's format stands unchanged. When it is present all
// five fields are replaced, and an absent attribute is passed on as an empty text, so old values
// are not mixed with stored ones.
void ReadPageFormat(const dom::Element* page, TPageFormatRec& format) {
    const dom::Element* element = FindChildElement(page, "PageFormat");
    if (element == nullptr)
        return;
    const auto read = [&](const char* name, char* field) {
        CutFieldText(field, CText(element->getAttribute(name).c_str()));
    };
    read("Border", format.border);
    read("CellSpacing", format.cellSpacing);
    read("CellPadding", format.cellPadding);
    read("BackgroundColor", format.backgroundColor);
    read("BorderColor", format.borderColor);
}

// --- JoinCriteria ---

void WriteJoinCriteria(dom::Document* document, dom::Element* page,
                       const CRecordArray<TJoinCriteriaRec>& joins) {
    // No joins means no element, which ReadJoinCriteria accepts as an empty list.
    if (joins.GetCount() == 0)
        return;
    dom::Element* criteria = AppendChildElement(document, page, "JoinCriteria");
    if (criteria == nullptr)
        return;
    for (uint32_t i = 0; i < joins.GetCount(); ++i) {
        const TJoinCriteriaRec& join = joins.At(i);
        dom::Element* item = AppendChildElement(document, criteria, "JoinItem");
        if (item == nullptr)
            continue;
        // Everything other than the two outer joins is written as "Equal", so an unexpected type
        // in memory becomes an equal join in the file.
        item->setAttribute("JoinType", join.joinType == kJoinLeftOuter    ? "LeftOuter"
                                       : join.joinType == kJoinRightOuter ? "RightOuter"
                                                                          : "Equal");
        // Written only when set, unlike the flags elsewhere that are stored as "True" or "False".
        if (join.selfJoin != 0)
            item->setAttribute("SelfJoin", kTrueAttributeValue);
        WriteTextElement(document, item, "FirstTable", FieldText(join.firstTable));
        WriteTextElement(document, item, "FirstColumn", FieldText(join.firstColumn));
        WriteTextElement(document, item, "SecondTable", FieldText(join.secondTable));
        WriteTextElement(document, item, "SecondColumn", FieldText(join.secondColumn));
    }
}

// Adds the stored joins to the array without clearing it. The first bad item ends the read, and
// the joins appended before it stay in the array, so a caller must not use the array after a
// failure.
uint16_t ReadJoinCriteria(const dom::Element* page, CRecordArray<TJoinCriteriaRec>& joins) {
    const dom::Element* criteria = FindChildElement(page, "JoinCriteria");
    if (criteria == nullptr)
        return kActionOk;
    TChildElementIterator items(criteria, "JoinItem");
    for (dom::Element* item = items.First(); item != nullptr; item = items.Next()) {
        // A new record for each item keeps fields of one join from leaking into the next.
        TJoinCriteriaRec join = EmptyRecord<TJoinCriteriaRec>();
        const std::string type = item->getAttribute("JoinType");
        // A missing type counts as an equal join, while an unknown one is an error, so a join is
        // not silently given another meaning.
        if (type.empty() || type == "Equal") {
            join.joinType = kJoinEqual;
        } else if (type == "LeftOuter") {
            join.joinType = kJoinLeftOuter;
        } else if (type == "RightOuter") {
            join.joinType = kJoinRightOuter;
        } else {
            return kActionStructureCorrupt;
        }
        join.selfJoin = BooleanAttribute(item, "SelfJoin");
        const struct {
            const char* name;
            char* field;
        } texts[] = {
            {"FirstTable", join.firstTable},
            {"FirstColumn", join.firstColumn},
            {"SecondTable", join.secondTable},
            {"SecondColumn", join.secondColumn},
        };
        // A join needs both tables and both columns. The check is made on the field after storing,
        // and one empty name rejects the whole list.
        for (const auto& text : texts) {
            ReadFieldChild(item, text.name, text.field);
            if (FieldIsEmpty(text.field))
                return kActionStructureCorrupt;
        }
        // A negative result from Append means the record was not added; going on would lose a join
        // without notice.
        if (joins.Append(join) < 0)
            return kActionStructureCorrupt;
    }
    return kActionOk;
}

// --- Output references ---

void WriteOutputElement(dom::Document* document, dom::Element* page, dom::Node* outputContainer,
                        const std::string& identifier, const char* elementName, const CText& text) {
    // The text is stored apart from the page: an Output element in the container holds it under an
    // ID, and the page holds only an element with the same value in Ref. An empty text writes
    // neither. The identifier has to be unique within the scope the reader searches, or the
    // reference may find another text.
    if (text.IsEmpty() || document == nullptr)
        return;
    if (dom::Element* output = WriteTextElement(document, outputContainer, "Output", text)) {
        output->setAttribute("ID", identifier);
        output->setAttribute("Type", "HTML");
    }
    if (dom::Element* reference = AppendChildElement(document, page, elementName))
        reference->setAttribute("Ref", identifier);
}

// Follows the page's Ref to the element with that ID and reads its text. A page without the
// reference is valid, since empty texts are not written, and the caller's text then stays
// unchanged.
uint16_t ReadOutputElement(const dom::Element* page, const dom::Node* lookupScope,
                           const char* elementName, CText& text) {
    const dom::Element* reference = FindChildElement(page, elementName);
    if (reference == nullptr)
        return kActionOk;
    const dom::Element* output =
        FindElementByAttribute(lookupScope, "ID", reference->getAttribute("Ref"));
    // A reference that leads nowhere is an error, unlike a missing reference, because the text it
    // promised is lost.
    if (output == nullptr)
        return kActionStructureCorrupt;
    ReadElementText(output, text);
    return kActionOk;
}

// --- Groups ---

TActionNode* StepGroupNode(TActionNode* self, TActionNode* previous) {
    // Runs the group's container once, using the previous node to tell entry from return. Coming
    // from its parent P, group G returns its child K; when K has finished and hands control back,
    // the previous node is K, whose parent is G, so G returns P. No flag is kept in the node, so
    // the same tree can be walked again.
    if (self == nullptr)
        return TActionNode::EndNode();
    // Without a child (a tree that failed its structure check) there is nothing to run.
    if ((previous != nullptr && previous->parent == self) || self->firstChild == nullptr)
        return self->parent;
    return self->firstChild;
}

// Looks at the first child only, the one StepGroupNode enters. The tests run from left to right,
// so a missing node, child or specification gives false before it would be used.
bool HasContainerChild(const TActionNode* self) {
    return self != nullptr && self->firstChild != nullptr &&
           self->firstChild->specification != nullptr &&
           self->firstChild->specification->IsContainer();
}

// Builds the one-line description of a page from its table names. The data source is checked
// first, so its message wins when both it and the tables are missing.
void MakeBuilderSummary(const CText& dataSourceName, const std::vector<CText>& tables, CText& out) {
    if (dataSourceName.IsEmpty()) {
        out.AssignString("No DataSource!!!");
        return;
    }
    // Keeps the first occurrence of each name in the given order. Tables Orders, an empty name,
    // Orders and Items give "Orders; Items".
    std::vector<CText> distinct;
    for (const CText& table : tables) {
        if (table.IsEmpty())
            continue;
        bool known = false;
        for (const CText& seen : distinct)
            known = known || seen.Equals(table);
        if (!known)
            distinct.push_back(table);
    }
    // Also reached when the list has entries but all of them are empty.
    if (distinct.empty()) {
        out.AssignString("No Tables selected!");
        return;
    }
    out.Clear();
    for (size_t i = 0; i < distinct.size(); ++i) {
        // The double quotes are removed from a copy, for display only, after the duplicates have
        // been sorted out.
        CText name(distinct[i]);
        name.ReplaceAllExact("\"", "");
        if (i > 0)
            out.AppendString("; ");
        out.AppendText(name);
    }
}
