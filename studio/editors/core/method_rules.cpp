/*
 * Turns a method's signature into grid rows and cell texts, and writes the edited rows back.
 * AppendParameterItems allocates the records, the grid's list holds them as untyped pointers,
 * WriteMethodSignature reads them without taking them over, and DeleteParameterItems frees them.
 * The type texts must agree with the drop-down entries, since ReturnTypeEntryOf finds an entry by
 * its text and not by its code.
 */
#include "studio/editors/core/method_rules.h"

#include <algorithm>
#include <cctype>

#include "storage/class_definitions.h"
#include "studio/shell/core/text_conversion.h"

IMPLEMENT_DYNAMIC(CParameterItem, CObject)

CParameterItem::CParameterItem(const CString& name, int direction, int dataType,
                               const CString& comments)
    : m_strName(name), m_strComments(comments), m_nDirection(direction), m_nDataType(dataType) {}

namespace corvane::editors {

const std::vector<std::string>& ReturnTypeEntries() {
    static const std::vector<std::string> texts = {"Any", "Array", "Text", "Object", "DOM"};
    return texts;
}

CString DirectionCellText(int direction) {
    CText name;
    if (FormatParamDirection(direction, name) != 0)
        return CString();
    return ToCString(name);
}

CString TypeCellText(int type) {
    CText name;
    if (FormatParamType(type, name) != 0)
        return CString();
    // The drop-down lists this type as "DOM", so the same word is needed here for
    // ReturnTypeEntryOf to find it.
    return type == kParamTypeDocument ? CString("DOM") : ToCString(name);
}

CString OneLineComments(const CString& text) {
    CString line = text;
    for (int i = 0; i < line.GetLength(); ++i) {
        switch (line[i]) {
            case '\t':
            case '\n':
            case '\r':
            case '\f':
            case '\v':
                // Characters are replaced one for one and the length stays the same: a CR LF pair
                // turns into two blanks.
                line.SetAt(i, ' ');
                break;
            default:
                break;
        }
    }
    return line;
}

int ReturnTypeEntryOf(int32_t type, const std::vector<std::string>& entries) {
    std::string text = TypeCellText(type).GetString();
    // An empty text would count as a prefix of any entry, so an unknown code is settled before the
    // search.
    if (text.empty())
        return 0;
    const auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        return s;
    };
    text = lower(text);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (lower(entries[i]).compare(0, text.size(), text) == 0)
            return int(i);
    }
    return 0;
}

bool IsFixedSignatureMethod(const CString& name) {
    return name == "*****" || IsConstructorOrDestructor(name);
}

bool IsConstructorOrDestructor(const CString& name) {
    return name == "On_Create" || name == "On_Destroy";
}

bool IsNameUsedByOtherRow(const CPtrList& records, const CString& name, int row) {
    int index = 0;
    for (POSITION pos = records.GetHeadPosition(); pos != nullptr; ++index) {
        // The list stores void pointers made from CObject*, so each must be cast back to exactly
        // that type before the dynamic_cast. A record of another class still counts as a row in
        // the index.
        const auto* item =
            dynamic_cast<const CParameterItem*>(static_cast<CObject*>(records.GetNext(pos)));
        if (index != row && item != nullptr && item->m_strName.CompareNoCase(name) == 0)
            return true;
    }
    return false;
}

void AppendParameterItems(const TMethodDef& method, CPtrList& records) {
    // The cast to CObject* before storing fixes the pointer type that the readers and
    // DeleteParameterItems cast back to. The list's owner must release the records through that
    // function.
    for (const TParamDef& param : method.parameters)
        records.AddTail(static_cast<CObject*>(new CParameterItem(
            ToCString(param.name), param.direction, param.type, ToCString(param.comments))));
}

void DeleteParameterItems(CPtrList& records) {
    for (POSITION pos = records.GetHeadPosition(); pos != nullptr;)
        delete static_cast<CObject*>(records.GetNext(pos));
    records.RemoveAll();
}

void WriteMethodSignature(TMethodDef& method, const ReturnValueChoice& choice,
                          const CPtrList& records) {
    method.useReturnValue = choice.resultsHtml;
    CopyStringToText(choice.variableName, method.returnValueName);
    CText typeText;
    CopyStringToText(choice.typeText, typeText);
    ParseParamType(typeText, method.returnValueType);
    // The parameters are rebuilt from nothing, so deleted rows vanish and the row order becomes
    // the parameter order.
    method.parameters.clear();
    for (POSITION pos = records.GetHeadPosition(); pos != nullptr;) {
        const auto* item =
            dynamic_cast<const CParameterItem*>(static_cast<CObject*>(records.GetNext(pos)));
        if (item == nullptr || item->m_strName.IsEmpty())
            continue;
        TParamDef* param = method.AddParameter(CText(item->m_strName.GetString()));
        param->direction = item->m_nDirection;
        param->type = item->m_nDataType;
        CopyStringToText(item->m_strComments, param->comments);
    }
}

CString MethodWindowTitle(const CString& classFileTitle, bool hasClassFile,
                          const CString& methodName) {
    static const char kSuffix[] = " : Method Definition";
    if (!hasClassFile)
        return methodName + kSuffix;
    CString title = classFileTitle;
    // A title such as "Cart *" is cut to "Cart", giving "Cart : Total : Method Definition" for a
    // method named Total.
    const int mark = title.Find(" *");
    if (mark >= 0)
        title = title.Left(mark);
    return title + " : " + methodName + kSuffix;
}

std::vector<int> ParamColumnWidths(int width) {
    static const int kPercent[] = {15, 35, 20, 30};
    static const int kLeast[] = {10, 30, 5, 5};
    std::vector<int> widths;
    for (int i = 0; i < 4; ++i)
        widths.push_back(std::max(kLeast[i], width * kPercent[i] / 100));
    return widths;
}

}  // namespace corvane::editors
