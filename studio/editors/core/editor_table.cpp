#include "studio/editors/core/editor_table.h"

#include <cstring>

namespace corvane::editors {

const ActionEditorRow ACTION_EDITOR_TABLE[kEditorTableSize] = {
    {-1, kPropertiesEditorClass},
    {0, kEmptyEditorClass},
    {1, "CSearchActionWindow"},
    {2, "CInsertActionWindow"},
    {3, "CUpdateActionWindow"},
    {4, "CDeleteActionWindow"},
    {5, "CCustomSQLActionWindow"},
    {6, "CBeginTransActionWindow"},
    {7, "CEndTransActionWindow"},
    {8, kEmptyEditorClass},  // Results: its Results HTML is the editor
    {9, "CPresentationActionWindow"},
    {10, "CEmailSplitter"},
    {11, "CFileActionWindow"},
    {12, "CScriptActionWindow"},
    {13, "CExternalActionWindow"},
    {14, "CCreateObjectView"},
    {15, "CCallMethodView"},
    {16, "CAssignActionWindow"},
    {17, kEmptyEditorClass},  // Group
    {18, "CIfElseActionWindow"},
    {19, "CIfElseActionWindow"},
    {20, "CIfElseActionWindow"},
    {21, "CWhileLoopActionWindow"},
    {22, "CForLoopActionWindow"},
    {23, "CObjectsLoopAction"},
    {24, kEmptyEditorClass},  // Break
    {25, "CBranchActionWindow"},
    {26, kEmptyEditorClass},  // Return
    {27, "CSearchBuilderView"},
    {28, "CRecordBuilderWindow"},
    {kActionResultHtml, kEmptyEditorClass},
    {kActionClassMethod, "CZCFMethodBrowseView"},
};

const char* EditorViewClassName(int actionType) {
    if (actionType < kFirstEditorType || actionType > kLastEditorType)
        return kEmptyEditorClass;
    return ACTION_EDITOR_TABLE[actionType - kFirstEditorType].viewClass;
}

CRuntimeClass* EditorViewClass(int actionType) {
    if (CRuntimeClass* pClass = CRuntimeClass::FromName(EditorViewClassName(actionType)))
        return pClass;
    return CRuntimeClass::FromName(kEmptyEditorClass);
}

int PaneEditorType(int actionType, bool classFile, const char* entryName) {
    if (!classFile || actionType != -1)
        return actionType;
    const char* name = entryName != nullptr ? entryName : "";
    if (std::strcmp(name, "On_Create") == 0 || std::strcmp(name, "On_Destroy") == 0)
        return actionType;
    return kActionClassMethod;
}

}  // namespace corvane::editors
