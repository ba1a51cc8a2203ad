#pragma once
// The row records of the action editors' grids: a condition row of the If, Else If and While
// editors, a parameter of the External action and an attachment file name of the Mail action.
// The editors make them from an action's specification, the grids edit them in place, and the
// editors write them back; whoever keeps the list deletes them through the virtual destructor.
//
// GUI thread only.

#include "platform/core/afx_object.h"
#include "platform/core/afx_string.h"

// One condition row: conjunction ("and ", "or  " or empty for the first row), left operand,
// four-letter operator code, right operand; all empty when made.
class CExpressionInfo : public CObject {
    DECLARE_DYNAMIC(CExpressionInfo)
public:
    CExpressionInfo() = default;
    ~CExpressionInfo() override = default;

    CString m_strConjunction;
    CString m_strLeft;
    CString m_strOperator;
    CString m_strRight;
};

// One parameter of an External action as its panes show it; both texts empty when made.
class TExternalParam : public CObject {
    DECLARE_DYNAMIC(TExternalParam)
public:
    TExternalParam() = default;
    ~TExternalParam() override = default;

    CString m_strName;
    CString m_strValue;
};

// One attachment of a Mail action: the file name.
class CFilenameItem : public CObject {
    DECLARE_DYNAMIC(CFilenameItem)
public:
    explicit CFilenameItem(const CString& name = CString()) : m_strName(name) {}
    ~CFilenameItem() override = default;

    CString m_strName;
};
