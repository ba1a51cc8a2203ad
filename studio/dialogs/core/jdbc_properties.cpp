/*
 * Converts between one semicolon-separated string and a list of pairs. A named pair for which
 * JDBCPropertyProblem returns an empty text survives JoinJDBCProperties followed by
 * ParseJDBCProperties unchanged.
 */
#include "studio/dialogs/core/jdbc_properties.h"

namespace corvane::dialogs {

std::vector<JDBCProperty> ParseJDBCProperties(const CString& text) {
    std::vector<JDBCProperty> properties;
    int start = 0;
    for (;;) {
        const int end = text.Find(';', start);
        const CString piece = end < 0 ? text.Mid(start) : text.Mid(start, end - start);
        const int colon = piece.Find(':');
        // Only the first colon splits, so "a:b:c" gives the name a and the value b:c.
        if (colon >= 0)
            properties.push_back({piece.Left(colon), piece.Mid(colon + 1)});
        else if (end >= 0)
            properties.push_back({CString(), piece});
        // Tested after the piece is stored, so a pair behind the last semicolon still counts.
        if (end < 0)
            return properties;
        start = end + 1;
    }
}

CString JoinJDBCProperties(const std::vector<JDBCProperty>& properties) {
    CString text;
    for (const JDBCProperty& property : properties) {
        if (property.name.IsEmpty())
            continue;
        // Testing the text built so far, not the position, keeps skipped pairs from leaving a
        // stray semicolon.
        if (!text.IsEmpty())
            text += ';';
        text += property.name + ":" + property.value;
    }
    return text;
}

CString JDBCPropertyProblem(const JDBCProperty& property) {
    CString problem;
    if (property.name.IsEmpty())
        return problem;
    if (property.name.FindOneOf(":;") >= 0)
        problem.Format("The property name \"%s\" cannot hold \":\" or \";\".",
                       property.name.GetString());
    else if (property.value.Find(';') >= 0)
        problem.Format("The value of the property \"%s\" cannot hold \";\".",
                       property.name.GetString());
    return problem;
}

}  // namespace corvane::dialogs
