/*
 * Connects the editor library to the shell. One start-up call records which run-time class edits
 * which action kind or pane, then fills the shared services table with callbacks. Through that
 * table the shell reaches action items by way of an operations object that accepts a null item and
 * answers with a neutral value. The same table serves column look-ups in the current catalogue and
 * the frame rectangle of a document's selected action.
 */
#include "studio/editors/action_editors.h"

#include <memory>

#include "data/catalog_records.h"
#include "model/query_specification.h"
#include "platform/afx/frame_wnd.h"
#include "studio/editors/action_item.h"
#include "studio/editors/action_palette.h"
#include "studio/editors/action_window.h"
#include "studio/editors/actions_window.h"
#include "studio/editors/assign_editor.h"
#include "studio/editors/branch_editor.h"
#include "studio/editors/call_method_editor.h"
#include "studio/editors/condition_editors.h"
#include "studio/editors/core/action_kind_registry.h"
#include "studio/editors/core/editor_table.h"
#include "studio/editors/create_object_editor.h"
#include "studio/editors/external_editor.h"
#include "studio/editors/file_action_editor.h"
#include "studio/editors/for_loop_editor.h"
#include "studio/editors/mail_editor.h"
#include "studio/editors/markup_pane.h"
#include "studio/editors/method_editor.h"
#include "studio/editors/object_action_view.h"
#include "studio/editors/objects_loop_editor.h"
#include "studio/editors/presentation_editor.h"
#include "studio/editors/property_window.h"
#include "studio/editors/result_html_views.h"
#include "studio/editors/script_editor.h"
#include "studio/editors/transaction_editors.h"
#include "studio/editors/zcf_action_view.h"
#include "studio/editors/zcf_document.h"
#include "studio/editors/zcf_frames.h"
#include "studio/editors/zcf_instance_variables_view.h"
#include "studio/editors/zcf_method_params_view.h"
#include "studio/editors/zcf_methods_view.h"
#include "studio/editors/zcf_view.h"
#include "studio/services/action_windows.h"
#include "studio/services/editor_services.h"
#include "studio/services/workspace_accessors.h"
#include "studio/services/zelta_document.h"
#include "studio/workspace/core/table_column_info.h"

namespace corvane::editors {

namespace {

// What the shell's documents and frames do to the items of the actions windows.
class ActionItemOperations : public corvane::shell::CActionItemOperations {
public:
    // Null means either no item or an item without a specification. The item keeps ownership, so
    // the pointer must not be deleted or kept past the item's life.
    TQuerySpecification* GetSpecification(CActionItem* pItem) override {
        return pItem != nullptr ? pItem->GetSpecification() : nullptr;
    }
    WORD GetStateFlags(CActionItem* pItem) override {
        return pItem != nullptr ? pItem->GetOutputFlags() : 0;
    }
    // Replaces the whole word, while the item's own UpdateOutputFlags only adds bits. To set one
    // flag, read the word first: with 0x1 stored, adding 0x4 means passing 0x5, since passing 0x4
    // alone drops the 0x1.
    void SetStateFlags(CActionItem* pItem, WORD flags) override {
        if (pItem != nullptr)
            pItem->SetOutputFlags(flags);
    }
    void RefreshText(CActionItem* pItem) override {
        if (pItem == nullptr)
            return;
        // An item can stand in two trees at once, and each has its own entry handle, so both rows
        // are redrawn. A tree without a window, or one where the item has no entry yet, is
        // skipped.
        for (int tree = 1; tree <= 2; ++tree) {
            CActionTreeCtrl* pTree = pItem->GetTree(tree);
            if (pTree != nullptr && pTree->GetSafeHwnd() != nullptr &&
                pItem->GetTreeEntry(tree) != nullptr)
                pTree->RedrawItem(pItem->GetTreeEntry(tree));
        }
    }
    // No frame is created here: an item whose HTML frame is not open gives FALSE, and the caller
    // has to open one itself.
    BOOL ShowEditorFrame(CActionItem* pItem, int pageKind) override {
        return pItem != nullptr && pItem->ShowEditorFrame(pageKind) != nullptr;
    }
    void ShowEditorModified(CActionItem* pItem) override {
        if (pItem != nullptr)
            pItem->UpdateEditorTitles();
    }
    // Reaches only the HTML view bound to the item; without an open view there is nothing to
    // update.
    void ApplyTextOptions(CActionItem* pItem) override {
        if (pItem != nullptr && pItem->GetHtmlView() != nullptr)
            pItem->GetHtmlView()->ApplyTextOptions(0);
    }
    CString GetName(CActionItem* pItem) override {
        return pItem != nullptr ? pItem->GetName() : CString();
    }
    CRect GetHtmlFrameRect(CActionItem* pItem) override {
        return pItem != nullptr ? pItem->GetHtmlFrameRect() : CRect();
    }
    void SetHtmlFrameRect(CActionItem* pItem, const CRect& rect) override {
        if (pItem != nullptr)
            pItem->SetHtmlFrameRect(rect);
    }
    // Stores the pointer without owning the frame. Pass null when the frame goes, because closing
    // the item's editors sends WM_CLOSE to whatever is stored here.
    void SetHtmlFrame(CActionItem* pItem, CFrameWnd* pFrame) override {
        if (pItem != nullptr)
            pItem->SetHtmlFrame(pFrame);
    }
    // Reports the editor in its own frame only; an editor open in the pane beside the tree is not
    // returned.
    CView* GetEditorView(CActionItem* pItem) override {
        return pItem != nullptr ? pItem->GetFrameEditor() : nullptr;
    }
    // The document is found through the trees that show the item, so an item in no tree, such as a
    // clone on the clipboard, gives null.
    CZeltaActionDocument* GetActionDocument(CActionItem* pItem) override {
        return pItem != nullptr ? pItem->GetActionDocument() : nullptr;
    }
    void MirrorText(CActionItem* pItem, int pageKind, LPCSTR lpszText, long nStart,
                    long nEnd) override {
        if (pItem != nullptr && pItem->GetHtmlView() != nullptr)
            pItem->GetHtmlView()->MirrorText(pageKind, lpszText, nStart, nEnd);
    }
    // Takes two sorts of window: an actions window answers with its own list, and an editor is
    // traced through its item to a tree. Any other window, or null, fails both casts and gives
    // null.
    CPtrList* GetItemListOfWindow(CWnd* pWnd) override {
        if (auto* pWindow = dynamic_cast<corvane::shell::CActionTreeWindow*>(pWnd))
            return pWindow->GetActionItemList();
        // An editor's list is the one of the actions window whose tree shows its item.
        auto* pEditor = dynamic_cast<CActionWindow*>(pWnd);
        CActionItem* pItem = pEditor != nullptr ? pEditor->GetActionItem() : nullptr;
        // The first tree that is set decides, so tree 2 counts only for an item without a tree 1.
        for (int tree = 1; pItem != nullptr && tree <= 2; ++tree) {
            if (CActionTreeCtrl* pTree = pItem->GetTree(tree); pTree != nullptr)
                return pTree->GetItemList();
        }
        return nullptr;
    }
};

// The columns of a table of the data-source view's current catalogue, as the catalogue lists
// them; FALSE without a current data source or such a table.
BOOL CurrentTableColumns(LPCSTR lpszTable, CStringArray* pColumnTables, CStringArray* pColumns) {
    // Two sources are needed: FindTable turns the given name into a record with the exact table
    // and owner, and the catalogue list holds the columns. A null name is looked up as an empty
    // one.
    corvane::shell::CDataSourceViewOps* pView = corvane::shell::GetDataSourceView();
    const TTableCatalogRec* pFound =
        pView != nullptr ? pView->FindTable(lpszTable != nullptr ? lpszTable : "") : nullptr;
    const CObList* pTables = pView != nullptr ? pView->GetCatalogTables() : nullptr;
    if (pFound == nullptr || pTables == nullptr)
        return FALSE;
    // Name and owner must both agree, because two owners can have a table of the same name. If the
    // record says ORDERS of owner B, an ORDERS of owner A earlier in the list is passed over.
    for (POSITION pos = pTables->GetHeadPosition(); pos != nullptr;) {
        const auto* pTable = dynamic_cast<const CTableInfo*>(pTables->GetNext(pos));
        if (pTable == nullptr || pTable->GetName() != pFound->table ||
            pTable->GetOwner() != pFound->owner)
            continue;
        for (POSITION column = pTable->m_lstColumns.GetHeadPosition(); column != nullptr;) {
            const auto* pColumn =
                dynamic_cast<const CColumnInfo*>(pTable->m_lstColumns.GetNext(column));
            if (pColumn == nullptr)
                continue;
            // Both arrays grow together, one entry per column, so equal indexes belong to the same
            // column as long as the caller passes arrays of equal length. Entries already there
            // are kept.
            pColumnTables->Add(pColumn->GetTableName());
            pColumns->Add(pColumn->GetColumnName());
        }
        // A matching table without columns still counts as found: TRUE with nothing added.
        return TRUE;
    }
    return FALSE;
}

}  // namespace

// A second call registers the same classes under the same kinds and puts a new operations object
// in place of the first, so callers should fetch it from the services rather than keep a raw
// pointer.
void RegisterActionEditors() {
    // Named here so that the linker keeps the classes the shell creates by name.
    (void)RUNTIME_CLASS(CZAFActionsWindow);
    (void)RUNTIME_CLASS(CActionsWindow);
    (void)RUNTIME_CLASS(CActionWindow);
    (void)RUNTIME_CLASS(CPresentationActionWindow);
    (void)RUNTIME_CLASS(CBeginTransActionWindow);
    (void)RUNTIME_CLASS(CEndTransActionWindow);
    (void)RUNTIME_CLASS(CBranchActionWindow);
    (void)RUNTIME_CLASS(CIfElseActionWindow);
    (void)RUNTIME_CLASS(CWhileLoopActionWindow);
    (void)RUNTIME_CLASS(CForLoopActionWindow);
    (void)RUNTIME_CLASS(CAssignActionWindow);
    (void)RUNTIME_CLASS(CObjectActionView);
    (void)RUNTIME_CLASS(CObjectsLoopAction);
    (void)RUNTIME_CLASS(CScriptActionWindow);
    (void)RUNTIME_CLASS(CFileActionWindow);
    (void)RUNTIME_CLASS(CExternalActionWindow);
    (void)RUNTIME_CLASS(CEmailSplitter);
    (void)RUNTIME_CLASS(CCallMethodView);
    (void)RUNTIME_CLASS(CCreateObjectView);
    (void)RUNTIME_CLASS(CMetatagView);
    (void)RUNTIME_CLASS(CActionsTree);
    (void)RUNTIME_CLASS(CZCFDocument);
    (void)RUNTIME_CLASS(CZCFActionView);
    (void)RUNTIME_CLASS(CMDIChildZCFDocWnd);
    (void)RUNTIME_CLASS(CMethodDefMDIChild);
    (void)RUNTIME_CLASS(CMethodDefinitionDoc);
    (void)RUNTIME_CLASS(CZCFMethodParamsView);
    (void)RUNTIME_CLASS(CMetaHTMLView);
    (void)RUNTIME_CLASS(CMetatagEditView);
    (void)RUNTIME_CLASS(CPropertyWindow);
    (void)RUNTIME_CLASS(CNULLActionWindow);
    (void)RUNTIME_CLASS(CZCFMethodBrowseView);
    (void)RUNTIME_CLASS(CZCFView);
    (void)RUNTIME_CLASS(CZCFMethodVarSplitter);
    (void)RUNTIME_CLASS(CZCFPage);
    (void)RUNTIME_CLASS(CZCFInstanceVariablesView);
    (void)RUNTIME_CLASS(CZCFMethodsView);
    // The editors of the kinds this library owns, and of the panes that show no kind.
    RegisterActionEditorClass(kActionBeginTransaction, RUNTIME_CLASS(CBeginTransActionWindow));
    RegisterActionEditorClass(kActionEndTransaction, RUNTIME_CLASS(CEndTransActionWindow));
    RegisterActionEditorClass(kActionPresentation, RUNTIME_CLASS(CPresentationActionWindow));
    RegisterActionEditorClass(kActionMail, RUNTIME_CLASS(CEmailSplitter));
    RegisterActionEditorClass(kActionFile, RUNTIME_CLASS(CFileActionWindow));
    RegisterActionEditorClass(kActionScript, RUNTIME_CLASS(CScriptActionWindow));
    RegisterActionEditorClass(kActionExternal, RUNTIME_CLASS(CExternalActionWindow));
    RegisterActionEditorClass(kActionCreateObject, RUNTIME_CLASS(CCreateObjectView));
    RegisterActionEditorClass(kActionCallMethod, RUNTIME_CLASS(CCallMethodView));
    RegisterActionEditorClass(kActionAssign, RUNTIME_CLASS(CAssignActionWindow));
    // The three parts of a conditional share one editor class, which therefore has to tell them
    // apart by the item's type.
    for (int type : {kActionIf, kActionElseIf, kActionElse})
        RegisterActionEditorClass(type, RUNTIME_CLASS(CIfElseActionWindow));
    RegisterActionEditorClass(kActionWhile, RUNTIME_CLASS(CWhileLoopActionWindow));
    RegisterActionEditorClass(kActionFor, RUNTIME_CLASS(CForLoopActionWindow));
    RegisterActionEditorClass(kActionObjectsLoop, RUNTIME_CLASS(CObjectsLoopAction));
    RegisterActionEditorClass(kActionBranch, RUNTIME_CLASS(CBranchActionWindow));
    // These three go through the pane registration and not the one for action kinds: they stand
    // for a tree's root, for no action and for a class method. A new action kind belongs in the
    // list above.
    RegisterPaneEditorClass(kActionRoot, RUNTIME_CLASS(CPropertyWindow));
    RegisterPaneEditorClass(kActionNone, RUNTIME_CLASS(CNULLActionWindow));
    RegisterPaneEditorClass(kActionClassMethod, RUNTIME_CLASS(CZCFMethodBrowseView));
    // Must be a reference: assignments to a copy would be lost when this function returns.
    corvane::shell::EditorServices& services = corvane::shell::Editors();
    // Null gives 0, so a caller that must tell a missing item from a type has to test the pointer
    // itself.
    services.actionTypeOf = [](const CActionItem* pItem) {
        return pItem != nullptr ? pItem->GetType() : 0;
    };
    services.actionItems = std::make_shared<ActionItemOperations>();
    RegisterActionsPalette();
    services.currentDataSourceTableColumns = CurrentTableColumns;
    // FALSE leaves the caller's rectangle untouched. An empty stored rectangle is treated as no
    // known position, so the caller can fall back on its own placement.
    services.selectedItemEditorRect = [](CZeltaActionDocument* pDocument, CRect* pRect) -> BOOL {
        CActionItem* pItem = pDocument != nullptr ? pDocument->GetSelectedAction() : nullptr;
        if (pItem == nullptr || pRect == nullptr || pItem->GetFrameRect().IsRectEmpty())
            return FALSE;
        *pRect = pItem->GetFrameRect();
        return TRUE;
    };
}

}  // namespace corvane::editors
