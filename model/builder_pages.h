#pragma once
// What the two builder actions share: the Search Builder (search_builder_action.h) and the New
// Record Builder (new_record_builder_action.h) keep the state of their generated pages in the
// application file as records of table columns, list entries and page layouts, and write them
// with one set of page sub-elements: the column identity, `InputOptions` (how a column is
// entered), `DisplayOptions` (how it is shown), `PageFormat`, `JoinCriteria` and the references to
// a page's HTML blocks.
//
// The records are plain fixed-size records (NUL-terminated 128-byte character fields and 32-bit
// words, host order in memory); their layouts are also the item layouts of the older chunk
// format, so sizes and offsets are fixed and checked below. Joins are the Search action's
// TJoinCriteriaRec (search_records.h).
//
// Every reader answers 0 or kActionStructureCorrupt (a required element or value is missing or
// unknown); texts longer than their field are cut on reading. Writers skip what the document
// cannot create. None of these functions locks: the document is used by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/text.h"
#include "model/search_records.h"

namespace dom {
class Document;
class Element;
class Node;
}  // namespace dom

struct TActionNode;

// The 32-byte decimals field of the display settings (at most 31 characters).
constexpr uint32_t kDecimalsFieldSize = 32;

// Input types of an entered column.
constexpr uint32_t kInputTextBox = 0;
constexpr uint32_t kInputDropDownList = 1;
constexpr uint32_t kInputPickList = 2;
constexpr uint32_t kInputCheckBox = 3;
constexpr uint32_t kInputRadioButtons = 4;

// Fixed kinds of a column whose value is not entered: 0 a value, 1 an SQL expression, 2 an SQL
// statement (these three carry the fixed value), 3 to 13 values of the request.
constexpr uint32_t kFixedValue = 0;
constexpr uint32_t kFixedSQLExpression = 1;
constexpr uint32_t kFixedSQLStatement = 2;
constexpr uint32_t kFixedLastKind = 13;

// Display kinds of a shown column.
constexpr uint32_t kDisplayNormal = MakeKind("ntxt");
constexpr uint32_t kDisplayDetailLink = MakeKind("ldtl");
constexpr uint32_t kDisplayURL = MakeKind("lurl");
constexpr uint32_t kDisplayEmail = MakeKind("leml");
constexpr uint32_t kDisplayImageFile = MakeKind("imgf");
constexpr uint32_t kDisplayImageURL = MakeKind("imgu");
constexpr uint32_t kDisplayHTML = MakeKind("html");

// Display formats (0: none).
constexpr uint32_t kFormatDate = MakeKind("date");
constexpr uint32_t kFormatTime = MakeKind("time");
constexpr uint32_t kFormatTimestamp = MakeKind("stmp");
constexpr uint32_t kFormatNumber = MakeKind("nnco");
constexpr uint32_t kFormatNumberWithCommas = MakeKind("ncom");
constexpr uint32_t kFormatCurrency = MakeKind("cnco");
constexpr uint32_t kFormatCurrencyWithCommas = MakeKind("ccom");
// True for the four formats that carry decimals.
bool FormatHasDecimals(uint32_t format);

// The table layout of one generated page: border width, cell spacing, cell padding, background
// colour, border colour (640 bytes).
struct TPageFormatRec {
    char border[kRecordFieldSize];
    char cellSpacing[kRecordFieldSize];
    char cellPadding[kRecordFieldSize];
    char backgroundColor[kRecordFieldSize];
    char borderColor[kRecordFieldSize];
};

// The identity of a table column, the first 524 bytes of the Search Builder's column records.
struct TColumnIdentityRec {
    char columnName[kRecordFieldSize];
    uint32_t dataType;  // four characters read big-endian
    char tableName[kRecordFieldSize];
    char tableOwner[kRecordFieldSize];
    char fieldTitle[kRecordFieldSize];  // the label shown for the column
    uint32_t length;
    uint32_t primaryKey;
};

// One field of the search form (956 bytes).
struct TSearchColumnInfoRec {
    TColumnIdentityRec identity;
    uint32_t userInput;
    uint32_t fixedKind;
    char fixedValue[kRecordFieldSize];
    uint32_t inputType;
    uint32_t scrolling;
    uint32_t width;
    uint32_t maxLength;
    uint32_t height;
    char defaultValue[kRecordFieldSize];
    char checkBoxValue[kRecordFieldSize];
    uint32_t checked;
    uint32_t allowMultiple;
    // The comparison the search applies: a code such as 'iseq', or the older number 1.
    uint32_t operatorCode;
    uint32_t required;
    uint32_t password;
};

// One column of the list page (696 bytes).
struct TListColumnInfoRec {
    TColumnIdentityRec identity;
    uint32_t displayKind;
    char imagePath[kRecordFieldSize];
    uint32_t format;
    char decimals[kDecimalsFieldSize];
    uint32_t lineBreaks;
};

// One field of the details page (992 bytes): entered when editable, else shown.
struct TDetailColumnInfoRec {
    TColumnIdentityRec identity;
    uint32_t editable;
    uint32_t inputType;
    uint32_t scrolling;
    uint32_t width;
    uint32_t maxLength;
    uint32_t height;
    char defaultValue[kRecordFieldSize];
    char checkBoxValue[kRecordFieldSize];
    uint32_t checked;
    uint32_t allowMultiple;
    uint32_t displayKind;
    char imagePath[kRecordFieldSize];
    uint32_t format;
    char decimals[kDecimalsFieldSize];
    uint32_t lineBreaks;
    uint32_t password;
    uint32_t required;
};

// One list entry of a list-type field (644 bytes); the first three texts name its column.
struct TFieldValueInfoRec {
    char columnName[kRecordFieldSize];
    char tableName[kRecordFieldSize];
    char tableOwner[kRecordFieldSize];
    char name[kRecordFieldSize];   // the label shown
    char value[kRecordFieldSize];  // the value sent
    uint32_t selected;
};

// One sort column of the list page (388 bytes).
struct TSortColumnInfoRec {
    char columnName[kRecordFieldSize];
    char tableName[kRecordFieldSize];
    char tableOwner[kRecordFieldSize];
    // kSortAscending or kSortDescending; older records may hold 0 for ascending.
    uint32_t ascending;
};

// The orders of a sort column. The builder's page gives 1 for ascending; 0, which older records
// hold, is ascending too; every other value is descending.
constexpr uint32_t kSortAscending = 1;
constexpr uint32_t kSortDescending = 2;
inline bool IsAscendingSort(uint32_t flag) {
    return flag == 0 || flag == 1;
}

// One column of the New Record Builder's form (944 bytes).
struct TInsertColumnRec {
    char columnName[kRecordFieldSize];
    uint32_t dataType;
    char tableName[kRecordFieldSize];
    char tableOwner[kRecordFieldSize];
    char fixedValue[kRecordFieldSize];
    char fieldTitle[kRecordFieldSize];
    uint32_t length;
    uint32_t userInput;
    uint32_t required;
    uint32_t fixedKind;
    uint32_t inputType;
    uint32_t scrolling;
    uint32_t width;
    uint32_t maxLength;
    uint32_t height;
    char defaultValue[kRecordFieldSize];
    char checkBoxValue[kRecordFieldSize];
    uint32_t checked;
    uint32_t password;
};

// One list entry of the New Record Builder (388 bytes); it belongs to the columns of its name.
struct TInsertFieldValueRec {
    char columnName[kRecordFieldSize];
    char name[kRecordFieldSize];
    char value[kRecordFieldSize];
    uint32_t selected;
};

static_assert(sizeof(TPageFormatRec) == 640);
static_assert(sizeof(TColumnIdentityRec) == 524 && offsetof(TColumnIdentityRec, dataType) == 128 &&
              offsetof(TColumnIdentityRec, tableName) == 132 &&
              offsetof(TColumnIdentityRec, tableOwner) == 260 &&
              offsetof(TColumnIdentityRec, fieldTitle) == 388 &&
              offsetof(TColumnIdentityRec, length) == 516 &&
              offsetof(TColumnIdentityRec, primaryKey) == 520);
static_assert(sizeof(TSearchColumnInfoRec) == 956 &&
              offsetof(TSearchColumnInfoRec, fixedValue) == 532 &&
              offsetof(TSearchColumnInfoRec, inputType) == 660 &&
              offsetof(TSearchColumnInfoRec, maxLength) == 672 &&
              offsetof(TSearchColumnInfoRec, defaultValue) == 680 &&
              offsetof(TSearchColumnInfoRec, checkBoxValue) == 808 &&
              offsetof(TSearchColumnInfoRec, checked) == 936 &&
              offsetof(TSearchColumnInfoRec, operatorCode) == 944 &&
              offsetof(TSearchColumnInfoRec, password) == 952);
static_assert(sizeof(TListColumnInfoRec) == 696 && offsetof(TListColumnInfoRec, imagePath) == 528 &&
              offsetof(TListColumnInfoRec, format) == 656 &&
              offsetof(TListColumnInfoRec, decimals) == 660 &&
              offsetof(TListColumnInfoRec, lineBreaks) == 692);
static_assert(sizeof(TDetailColumnInfoRec) == 992 &&
              offsetof(TDetailColumnInfoRec, maxLength) == 540 &&
              offsetof(TDetailColumnInfoRec, defaultValue) == 548 &&
              offsetof(TDetailColumnInfoRec, checkBoxValue) == 676 &&
              offsetof(TDetailColumnInfoRec, checked) == 804 &&
              offsetof(TDetailColumnInfoRec, displayKind) == 812 &&
              offsetof(TDetailColumnInfoRec, imagePath) == 816 &&
              offsetof(TDetailColumnInfoRec, format) == 944 &&
              offsetof(TDetailColumnInfoRec, decimals) == 948 &&
              offsetof(TDetailColumnInfoRec, lineBreaks) == 980 &&
              offsetof(TDetailColumnInfoRec, password) == 984 &&
              offsetof(TDetailColumnInfoRec, required) == 988);
static_assert(sizeof(TFieldValueInfoRec) == 644 && offsetof(TFieldValueInfoRec, selected) == 640);
static_assert(sizeof(TSortColumnInfoRec) == 388 && offsetof(TSortColumnInfoRec, ascending) == 384);
static_assert(sizeof(TInsertColumnRec) == 944 && offsetof(TInsertColumnRec, tableName) == 132 &&
              offsetof(TInsertColumnRec, fixedValue) == 388 &&
              offsetof(TInsertColumnRec, fieldTitle) == 516 &&
              offsetof(TInsertColumnRec, length) == 644 &&
              offsetof(TInsertColumnRec, fixedKind) == 656 &&
              offsetof(TInsertColumnRec, maxLength) == 672 &&
              offsetof(TInsertColumnRec, defaultValue) == 680 &&
              offsetof(TInsertColumnRec, checkBoxValue) == 808 &&
              offsetof(TInsertColumnRec, checked) == 936 &&
              offsetof(TInsertColumnRec, password) == 940);
static_assert(sizeof(TInsertFieldValueRec) == 388 &&
              offsetof(TInsertFieldValueRec, selected) == 384);

// The record arrays of the builders.
class CJoinInfoArray : public CRecordArray<TJoinCriteriaRec> {
public:
    ~CJoinInfoArray() override;
};
class CSearchColumnInfoArray : public CRecordArray<TSearchColumnInfoRec> {
public:
    ~CSearchColumnInfoArray() override;
};
class CFieldValueInfoArray : public CRecordArray<TFieldValueInfoRec> {
public:
    ~CFieldValueInfoArray() override;
};
class CListColumnInfoArray : public CRecordArray<TListColumnInfoRec> {
public:
    ~CListColumnInfoArray() override;
};
class CSortColumnInfoArray : public CRecordArray<TSortColumnInfoRec> {
public:
    ~CSortColumnInfoArray() override;
};
class CDetailColumnInfoArray : public CRecordArray<TDetailColumnInfoRec> {
public:
    ~CDetailColumnInfoArray() override;
};
class TInsertColumnInfoArray : public CRecordArray<TInsertColumnRec> {
public:
    ~TInsertColumnInfoArray() override;
};
class TFieldValueInfoArray : public CRecordArray<TInsertFieldValueRec> {
public:
    ~TFieldValueInfoArray() override;
};

// How a column is entered on a form, as `InputOptions` carries it.
struct TInputSettings {
    uint32_t userInput = 0;
    uint32_t inputType = 0;
    uint32_t fixedKind = 0;
    CText fixedValue;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t maxLength = 0;
    uint32_t scrolling = 0;
    uint32_t password = 0;
    uint32_t required = 0;
    CText defaultValue;
    CText checkBoxValue;
    uint32_t checked = 0;
    uint32_t allowMultiple = 0;
};

// One entry of a list-type input: the label shown, the value sent, preselected.
struct TListEntry {
    CText name;
    CText value;
    uint32_t selected = 0;
};

// How a column is shown, as `DisplayOptions` carries it.
struct TDisplaySettings {
    uint32_t displayKind = 0;
    uint32_t format = 0;
    CText imagePath;
    CText decimals;
    uint32_t lineBreaks = 0;
};

// Column identity: the text elements `ColumnName`, `TableName`, `TableOwner`, `FieldTitle` (also
// when empty) and the attributes `DataType`, `Length`, `PrimaryKey`.
void WriteColumnInfoElement(dom::Document* document, dom::Element* column, const char* columnName,
                            const char* tableName, const char* tableOwner, const char* fieldTitle,
                            uint32_t dataType, uint32_t length, uint32_t primaryKey);
// Fails without a column name or a data type. The text fields are 128 bytes.
uint16_t ReadColumnInfoElement(const dom::Element* column, char* columnName, char* tableName,
                               char* tableOwner, char* fieldTitle, uint32_t* dataType,
                               uint32_t* length, uint32_t* primaryKey);

// Fills an `InputOptions` element the caller made: by input type, or `InputFixed` when the value
// is not entered; the list types hold the given entries.
void WriteInputOptions(dom::Document* document, dom::Element* inputOptions,
                       const TInputSettings& settings, const std::vector<TListEntry>& entries);
// Reads the column's `InputOptions` into the settings (fields it does not carry stay as they
// were) and appends the entries of a list type.
uint16_t ReadInputOptions(const dom::Element* column, TInputSettings& settings,
                          std::vector<TListEntry>& entries);

// Fills a `DisplayOptions` element the caller made.
void WriteDisplayOptions(dom::Document* document, dom::Element* displayOptions,
                         const TDisplaySettings& settings);
// Reads the column's `DisplayOptions`; kind, format and image path start empty. Fails without a
// known display element or, for normal text and detail links, without a known `Format`.
uint16_t ReadDisplayOptions(const dom::Element* column, TDisplaySettings& settings);

// `PageFormat` with its five attributes; a page without one leaves the record as it is.
void WritePageFormat(dom::Document* document, dom::Element* page, const TPageFormatRec& format);
void ReadPageFormat(const dom::Element* page, TPageFormatRec& format);

// `JoinCriteria` with one `JoinItem` per join; nothing for no joins. Reading appends.
void WriteJoinCriteria(dom::Document* document, dom::Element* page,
                       const CRecordArray<TJoinCriteriaRec>& joins);
uint16_t ReadJoinCriteria(const dom::Element* page, CRecordArray<TJoinCriteriaRec>& joins);

// An HTML block of a page: an `Output` element in the output container and a reference element
// of the given name under the page; nothing for an empty text.
void WriteOutputElement(dom::Document* document, dom::Element* page, dom::Node* outputContainer,
                        const std::string& identifier, const char* elementName, const CText& text);
// Without the reference the text stays as it is; a reference to no `Output` fails.
uint16_t ReadOutputElement(const dom::Element* page, const dom::Node* lookupScope,
                           const char* elementName, CText& text);

// The step of the builder groups in a run (that of the Else action): entered from outside, the
// first child; when the child is done (or when there is none), the parent.
TActionNode* StepGroupNode(TActionNode* self, TActionNode* previous);
// True when the node's first child exists and holds a container.
bool HasContainerChild(const TActionNode* self);

// "No DataSource!!!" without a data-source name, "No Tables selected!" without tables, else the
// distinct table names (ASCII case ignored, first spelling kept) without double quotes, joined
// by "; ".
void MakeBuilderSummary(const CText& dataSourceName, const std::vector<CText>& tables, CText& out);
