#pragma once
// The rules of a class-file method's signature as its editor and its parameter grid show them:
// the row record of one parameter, the texts of the direction and type codes, the order of the
// return type's drop-down (which is not the code order), and the write-through of the signature
// into the method's definition.
//
// GUI thread only (the records are kept in the grids' record lists).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/afx_collections.h"
#include "platform/core/afx_object.h"
#include "platform/core/afx_string.h"

class TMethodDef;

// One parameter of a class-file method as the parameter grid shows it; a new row is In, Any,
// without name and comments.
class CParameterItem : public CObject {
    DECLARE_DYNAMIC(CParameterItem)
public:
    CParameterItem() = default;
    CParameterItem(const CString& name, int direction, int dataType, const CString& comments);
    ~CParameterItem() override = default;

    CString m_strName;
    CString m_strComments;
    int m_nDirection = 0;
    int m_nDataType = 0;
};

namespace corvane::editors {

// "Any", "Array", "Text", "Object", "DOM" in this order: the return type's drop-down.
const std::vector<std::string>& ReturnTypeEntries();

// The cell text of a direction code; empty for an unknown code.
CString DirectionCellText(int direction);
// The cell text of a type code, "Document" shown as "DOM"; empty for an unknown code.
CString TypeCellText(int type);
// Every white-space character (blank, tab, line feed, carriage return, form feed, vertical tab)
// becomes a blank: comments are shown and kept on one line.
CString OneLineComments(const CString& text);

// The drop-down entry a stored return type selects: the first entry beginning with the code's
// text (letter case ignored, "Document" as "DOM"), else the first entry.
int ReturnTypeEntryOf(int32_t type, const std::vector<std::string>& entries);

// Methods whose signature is fixed: "*****", "On_Create", "On_Destroy" (exact comparison).
bool IsFixedSignatureMethod(const CString& name);
// The class's constructor and destructor, "On_Create" and "On_Destroy" (exact comparison).
bool IsConstructorOrDestructor(const CString& name);

// Whether a record other than the one at row has this name, letter case ignored: the method
// finds its parameters by name that way, so two such names would be one parameter.
bool IsNameUsedByOtherRow(const CPtrList& records, const CString& name, int row);

// Appends a record for each of the method's parameters, in order.
void AppendParameterItems(const TMethodDef& method, CPtrList& records);
// Deletes every record of the list and empties it.
void DeleteParameterItems(CPtrList& records);

// What the method editor shows of a signature besides its parameters.
struct ReturnValueChoice {
    bool resultsHtml = false;
    CString variableName;
    // The return type drop-down's text.
    CString typeText;
};

// Writes the signature into the method: UseReturnValue, the variable's name, its type when the
// text names one (kept otherwise), and the parameters rebuilt from the records in row order,
// leaving out records without a name.
void WriteMethodSignature(TMethodDef& method, const ReturnValueChoice& choice,
                          const CPtrList& records);

// The title of a method-definition window: the class file's title up to its first " *", the
// method's name and " : Method Definition"; without a class file, the name and that suffix.
CString MethodWindowTitle(const CString& classFileTitle, bool hasClassFile,
                          const CString& methodName);

// The parameter grid's four column widths for a width: 15, 35, 20 and 30 percent, but at least
// 10, 30, 5 and 5 pixels.
std::vector<int> ParamColumnWidths(int width);

}  // namespace corvane::editors
