/*
 * Turns stored operator codes into the labels the user sees and back, both through one table whose
 * label ids are loaded from strings registered by this code.
 */
#include "studio/workspace/core/operator_labels.h"

#include <cstring>

#include "platform/core/resources.h"

namespace corvane::builders {
namespace {

struct Operator {
    const char* code;
    UINT labelId;
};

// In the order the labels are tried.
constexpr Operator kOperators[] = {
    {"iseq", 63521}, {"isnt", 63522}, {"lthn", 63523}, {"gthn", 63524}, {"lteq", 63525},
    {"gteq", 63526}, {"cont", 63527}, {"swth", 63528}, {"ewth", 63529}, {"isin", 63535},
    {"inul", 63531}, {"nnul", 63532}, {"iemp", 63533}, {"nemp", 63534},
};

void RegisterOperatorLabels() {
    // No operator in the table uses 63530, so its label "User Enters" passes through
    // OperatorLabelToCode unchanged.
    static const res::StringEntry strings[] = {
        {63521, "="},         {63522, "!="},           {63523, "<"},        {63524, ">"},
        {63525, "<="},        {63526, ">="},           {63527, "Contains"}, {63528, "Begins with"},
        {63529, "Ends with"}, {63530, "User Enters"},  {63531, "Is Null"},  {63532, "Is Not Null"},
        {63533, "Is empty"},  {63534, "Is not empty"}, {63535, "Is In"},
    };
    res::RegisterStrings(strings);
}
const res::Registrar registrar(&RegisterOperatorLabels);

CString LoadLabel(UINT id) {
    CString label;
    label.LoadString(id);
    return label;
}

}  // namespace

CString OperatorCodeToLabel(const CString& code) {
    // The memcmp below reads four bytes, so a shorter text has to leave here.
    if (code.GetLength() < 4)
        return code;
    for (const Operator& op : kOperators) {
        // Text after the fourth character is ignored: "iseqX" matches "iseq" and gives "=".
        if (std::memcmp(static_cast<LPCSTR>(code), op.code, 4) == 0)
            return LoadLabel(op.labelId);
    }
    return code;
}

CString OperatorLabelToCode(const CString& label) {
    for (const Operator& op : kOperators) {
        // Labels are loaded anew for the comparison; the first match in table order wins.
        if (LoadLabel(op.labelId) == label)
            return CString(op.code);
    }
    return label;
}

}  // namespace corvane::builders
