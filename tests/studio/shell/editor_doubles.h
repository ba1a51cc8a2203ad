#pragma once
// The action editors' windows as the shell's tests stand them in, under the run-time class names
// the shell looks up: the editor document, the actions window of an application file, the
// markup pane and its HTML view, and the editors of the action kinds. Only tests that run the
// shell without the real editors include it; a class registers once.

#include "studio/editors/core/editor_table.h"
#include "studio/shell/shell_doubles.h"

// The class has two bases because the shell uses it in two ways: as a document, and through the
// interface by which it hands over the selected action.
class DoubleActionWindowDoc : public DoubleZeltaDocument,
                              public corvane::shell::CActionEditorDocument {
    SHELL_DOUBLE_CLASS(DoubleActionWindowDoc, "CActionWindowDoc", DoubleZeltaDocument)
    void SetItem(CActionItem* pItem, void*) override {
        // Only the presence of an item is logged, which is enough to tell a selection from a
        // cleared one. The item is neither kept nor read, so it may go away after the call.
        shell_doubles::Log(pItem ? "doc item" : "doc no item");
    }
};
SHELL_DOUBLE_REGISTER(DoubleActionWindowDoc)

SHELL_DOUBLE_VIEW(DoubleBranchView, "CBranchActionWindow", DoubleEditorView)
SHELL_DOUBLE_VIEW(DoubleExternalView, "CExternalActionWindow", DoubleEditorView)
SHELL_DOUBLE_VIEW(DoubleEmailView, "CEmailSplitter", DoubleEditorView)
SHELL_DOUBLE_VIEW(DoubleScriptView, "CScriptActionWindow", DoubleEditorView)
SHELL_DOUBLE_VIEW(DoubleBeginTransView, "CBeginTransActionWindow", DoubleEditorView)
SHELL_DOUBLE_VIEW(DoubleEndTransView, "CEndTransActionWindow", DoubleEditorView)
SHELL_DOUBLE_VIEW(DoubleFileView, "CFileActionWindow", DoubleEditorView)
SHELL_DOUBLE_VIEW(DoubleWhileView, "CWhileLoopActionWindow", DoubleEditorView)
SHELL_DOUBLE_VIEW(DoubleForView, "CForLoopActionWindow", DoubleEditorView)
SHELL_DOUBLE_VIEW(DoubleIfElseView, "CIfElseActionWindow", DoubleEditorView)
SHELL_DOUBLE_VIEW(DoubleAssignView, "CAssignActionWindow", DoubleEditorView)
SHELL_DOUBLE_VIEW(DoubleCallMethodView, "CCallMethodView", DoubleEditorView)
SHELL_DOUBLE_VIEW(DoubleCreateObjectView, "CCreateObjectView", DoubleEditorView)
SHELL_DOUBLE_VIEW(DoublePresentationView, "CPresentationActionWindow", DoubleEditorView)
SHELL_DOUBLE_VIEW(DoubleObjectsLoopView, "CObjectsLoopAction", DoubleEditorView)
SHELL_DOUBLE_VIEW(DoubleMetaHtmlView, "CMetaHTMLView", DoubleView)
SHELL_DOUBLE_VIEW(DoubleNullView, "CNULLActionWindow", DoubleView)

class DoubleZafActionsView : public DoubleActionsTree {
    SHELL_DOUBLE_CLASS(DoubleZafActionsView, "CZAFActionsWindow", DoubleActionsTree)

public:
    // The label sets this tree apart from a plain DoubleActionsTree, such as the one the meta-tag
    // browser makes for itself.
    DoubleZafActionsView() { label = "actions"; }
};
SHELL_DOUBLE_REGISTER(DoubleZafActionsView)

// The meta-tag browser: its actions tree is made with it, for the same document.
class DoubleMetatagView : public DoubleView, public corvane::shell::CMetatagBrowser {
    SHELL_DOUBLE_CLASS(DoubleMetatagView, "CMetatagView", DoubleView)
    CView* GetActionsTree() override {
        // The tree becomes a child window of this view, so it cannot be made before the view has a
        // window. Until then the answer is null, and a later call tries again; once made, the same
        // tree is returned.
        if (tree == nullptr && m_hWnd != nullptr) {
            CCreateContext context;
            // A view made the MFC way takes its document from the create context, so the tree
            // joins this view's document without a further call.
            context.m_pCurrentDoc = GetDocument();
            tree = new DoubleActionsTree;
            if (!tree->Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW, CRect(0, 0, 100, 100), this,
                              AFX_IDW_PANE_FIRST, &context)) {
                if (tree->m_hWnd == nullptr)
                    delete tree;
                // A cleared pointer lets the next call make another attempt and keeps callers from
                // getting a tree that has no window.
                tree = nullptr;
            }
        }
        return tree;
    }
    // The browser is its own main view; only the actions tree is a separate window.
    CView* GetMainView() override { return this; }

public:
    // Null until GetActionsTree has succeeded. It is public so that a test can look at the tree
    // without causing it to be made.
    DoubleActionsTree* tree = nullptr;
};
SHELL_DOUBLE_REGISTER(DoubleMetatagView)

// Registers the stand-ins as the editors of the kinds and panes, as the editor libraries'
// registrations do in the program.
inline void RegisterEditorDoubles() {
    namespace ed = corvane::editors;
    const struct {
        int type;
        CRuntimeClass* view;
    } kinds[] = {
        {ed::kActionSearch, DoubleSearchView::GetThisClass()},
        {ed::kActionInsert, DoubleInsertView::GetThisClass()},
        {ed::kActionUpdate, DoubleUpdateView::GetThisClass()},
        {ed::kActionDelete, DoubleDeleteView::GetThisClass()},
        {ed::kActionDirectDBMS, DoubleCustomSqlView::GetThisClass()},
        {ed::kActionBeginTransaction, DoubleBeginTransView::GetThisClass()},
        {ed::kActionEndTransaction, DoubleEndTransView::GetThisClass()},
        {ed::kActionPresentation, DoublePresentationView::GetThisClass()},
        {ed::kActionMail, DoubleEmailView::GetThisClass()},
        {ed::kActionFile, DoubleFileView::GetThisClass()},
        {ed::kActionScript, DoubleScriptView::GetThisClass()},
        {ed::kActionExternal, DoubleExternalView::GetThisClass()},
        {ed::kActionCreateObject, DoubleCreateObjectView::GetThisClass()},
        {ed::kActionCallMethod, DoubleCallMethodView::GetThisClass()},
        {ed::kActionAssign, DoubleAssignView::GetThisClass()},
        {ed::kActionIf, DoubleIfElseView::GetThisClass()},
        {ed::kActionElseIf, DoubleIfElseView::GetThisClass()},
        {ed::kActionElse, DoubleIfElseView::GetThisClass()},
        {ed::kActionWhile, DoubleWhileView::GetThisClass()},
        {ed::kActionFor, DoubleForView::GetThisClass()},
        {ed::kActionObjectsLoop, DoubleObjectsLoopView::GetThisClass()},
        {ed::kActionBranch, DoubleBranchView::GetThisClass()},
        {ed::kActionSearchBuilder, DoubleSearchBuilderView::GetThisClass()},
        {ed::kActionNewRecordBuilder, DoubleRecordBuilderView::GetThisClass()},
    };
    for (const auto& kind : kinds)
        ed::RegisterActionEditorClass(kind.type, kind.view);
    // Panes are registered through a call of their own because these kinds are not actions with an
    // editor: the root shows the properties view, no action shows the null view, and a class
    // method shows the method browser.
    ed::RegisterPaneEditorClass(ed::kActionRoot, DoublePropertyView::GetThisClass());
    ed::RegisterPaneEditorClass(ed::kActionNone, DoubleNullView::GetThisClass());
    ed::RegisterPaneEditorClass(ed::kActionClassMethod, DoubleMethodBrowseView::GetThisClass());
}
