#include "studio/editors/core/editor_records.h"

#include <gtest/gtest.h>

namespace {

// The grids find their rows by run-time class among the objects of a record list.
TEST(EditorRecords, RunTimeClassesTellTheRowsApart) {
    CExpressionInfo expression;
    TExternalParam parameter;
    CFilenameItem file("report.txt");
    const CObject* rows[] = {&expression, &parameter, &file};
    EXPECT_TRUE(rows[0]->IsKindOf(RUNTIME_CLASS(CExpressionInfo)));
    EXPECT_FALSE(rows[1]->IsKindOf(RUNTIME_CLASS(CExpressionInfo)));
    EXPECT_TRUE(rows[1]->IsKindOf(RUNTIME_CLASS(TExternalParam)));
    EXPECT_TRUE(rows[2]->IsKindOf(RUNTIME_CLASS(CFilenameItem)));
    EXPECT_EQ(file.m_strName, "report.txt");
    EXPECT_TRUE(expression.m_strConjunction.IsEmpty() && expression.m_strOperator.IsEmpty());
    EXPECT_TRUE(parameter.m_strName.IsEmpty() && parameter.m_strValue.IsEmpty());
}

}  // namespace
