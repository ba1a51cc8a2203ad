#pragma once
// The windows of the action editors as the documents, the shell and the other window libraries
// reach them: an editor's view, document and frame, the actions window of a file and its items,
// a class file's methods, the meta-tag browser and the query tool.
//
// GUI thread only.

#include "platform/core/afx_collections.h"
#include "platform/core/afx_geometry.h"
#include "platform/core/afx_string.h"

class CActionItem;
class CActionMatch;
class CDocument;
class CFrameWnd;
class CView;
class CWnd;
class CZeltaActionDocument;
class TClassDef;
class TMethodDef;
class TQuerySpecification;

namespace corvane::shell {

// An action editor view and its document.
class CActionEditorView {
public:
    virtual ~CActionEditorView() = default;
    // Binds the view to an action item and the file's item list and loads it.
    virtual void SetAction(CActionItem* pItem, void* pItemList) = 0;
    // Lets the editor's document set its command flags from the action type.
    virtual void UpdateCommandFlags(int actionType) = 0;
    // Writes the editor's controls back into its action.
    virtual void SaveAction() {}
    // The Search editor writes its pages into the action's specification, for readers of the
    // specification while the editor is open.
    virtual void SavePages() {}
};
class CActionEditorDocument {
public:
    virtual ~CActionEditorDocument() = default;
    virtual void SetItem(CActionItem* pItem, void* pItemList) = 0;
    // Sets the command-enable flags of the editor's window from the action type.
    virtual void SetActionType(int actionType) { (void)actionType; }
    // The document of the file that holds the edited action; null before it is bound.
    virtual CDocument* GetOwnerFile() const { return nullptr; }
};

// The meta-tag browser of an application file's "Browser" tab: a splitter whose first pane is
// an actions tree of its own.
class CMetatagBrowser {
public:
    virtual ~CMetatagBrowser() = default;
    // The actions tree in the splitter's first pane; null before it is made.
    virtual CView* GetActionsTree() = 0;
    // The view the browser keeps as its main one; null when none.
    virtual CView* GetMainView() = 0;
};

class CActionTreeWindow;

// A class-file document: the names of its methods.
class CClassFileMethods {
public:
    virtual ~CClassFileMethods() = default;
    // The name of the method at the index (-1: the selected one); -1 when there is none.
    virtual int GetMethodName(int index, CString& name) = 0;
    // Selects the method of that name in the class-file view; nothing when there is none.
    virtual void SelectMethod(LPCSTR lpszName) { (void)lpszName; }
    // The actions tree of the method the class-file view shows; null when none.
    virtual CActionTreeWindow* GetMethodTree() { return nullptr; }
    // The instance-variable view shows again what the item's Assign action defines: its
    // assignments of scope Instance are the class's instance variables.
    virtual void RefreshInstanceVariables(CActionItem* pItem) { (void)pItem; }
    // The class whose methods the document edits; null when none.
    virtual TClassDef* GetClassDef() { return nullptr; }
    // The document's methods view; null when none.
    virtual CWnd* GetMethodsView() { return nullptr; }
    // The editor of a method's signature now showing one of the document's methods (null: none
    // any more).
    virtual void SetMethodBrowseView(CView* pView) { (void)pView; }
    // A method's signature was changed in one window: with bParameters the method-definition
    // windows of that method show its parameters again; without, the signature editor loads it
    // anew.
    virtual void MethodChanged(TMethodDef* pMethod, BOOL bParameters) {
        (void)pMethod;
        (void)bParameters;
    }
    // A replace renames the method: the match in its name, the new whole name and the inserted
    // text. FALSE when the method keeps its name (another method has the new one, or the document
    // has no methods view to rename through).
    virtual BOOL RenameMethodForReplace(LPCSTR lpszMethod, const CActionMatch& match,
                                        LPCSTR lpszNewName, LPCSTR lpszReplacement) {
        (void)lpszMethod;
        (void)match;
        (void)lpszNewName;
        (void)lpszReplacement;
        return FALSE;
    }
    // After a replace: the methods view shows the class's method names as they are now.
    virtual void RefreshMethods() {}
};

// The frame of an action's editor, as the editor sizes it. Sizes are the frame's own pixels.
class CActionEditorFrame {
public:
    virtual ~CActionEditorFrame() = default;
    virtual CPoint GetMinTrackSize() const = 0;
    virtual CPoint GetMaxTrackSize() const = 0;
    // A component of 0 leaves the window system's own limit.
    virtual void SetTrackSizes(const CPoint& minimum, const CPoint& maximum) = 0;
    // TRUE unless the frame placed itself at the rectangle its action's editor had last.
    virtual BOOL UsesInitialSize() const = 0;
};

// The actions window of an application or class file (a view of its document): what the
// document asks of it.
class CActionTreeWindow {
public:
    virtual ~CActionTreeWindow() = default;
    // Refreshes the titles of every item's editor frames.
    virtual void RetitleItems() = 0;
    // The tree's root entry shows the part of the title after its last backslash.
    virtual void SetRootTitle(LPCSTR lpszTitle) = 0;
    // Writes every open editor back into its action and the model's list into tree order.
    virtual void CommitActions() = 0;
    // Closes the editors and rebuilds the tree from the model.
    virtual void RebuildTree() = 0;
    // Redraws the entry of the document's selected item.
    virtual void UpdateSelectedItem() = 0;
    // The list of the file's CActionItem pointers.
    virtual CPtrList* GetActionItemList() = 0;
    // Opens or activates the item's editor for an output kind (kCompileOutputAction its own
    // editor; the Results, No Results and Error kinds its result-HTML page in a
    // CMDIChildHTMLWnd); the window opened, null when none.
    virtual CWnd* OpenActionEditor(CActionItem* pItem, int outputKind) {
        (void)pItem;
        (void)outputKind;
        return nullptr;
    }
    // Brings the tree into step with the document and makes the window its frame's active view.
    virtual void Reactivate() {}
    // The tree's handling when its tab is left.
    virtual void OnDeactivateTab() {}
    // Marks the actions that enclose the item as changed (an editor changed the item).
    virtual void MarkAncestorsChanged(CActionItem* pItem) { (void)pItem; }
};

// What the documents do to an action item of an actions window.
class CActionItemOperations {
public:
    virtual ~CActionItemOperations() = default;
    virtual TQuerySpecification* GetSpecification(CActionItem* pItem) = 0;
    virtual WORD GetStateFlags(CActionItem* pItem) = 0;
    virtual void SetStateFlags(CActionItem* pItem, WORD flags) = 0;
    // Updates the item's text in the tree after its specification changed.
    virtual void RefreshText(CActionItem* pItem) = 0;
    // Brings the item's open page window of the kind (3, 4, 5) to the front; FALSE when none.
    virtual BOOL ShowEditorFrame(CActionItem* pItem, int pageKind) = 0;
    // Tells the item's open editor frames that its content changed.
    virtual void ShowEditorModified(CActionItem* pItem) = 0;
    // The item's open page windows re-apply the text-editor options to their views.
    virtual void ApplyTextOptions(CActionItem* pItem) = 0;
    // The action's name (the item's first text).
    virtual CString GetName(CActionItem* pItem) {
        (void)pItem;
        return CString();
    }
    // The last rectangle of the item's result-HTML frame, MDI-client coordinates; empty until
    // such a frame was closed.
    virtual CRect GetHtmlFrameRect(CActionItem* pItem) {
        (void)pItem;
        return CRect();
    }
    virtual void SetHtmlFrameRect(CActionItem* pItem, const CRect& rect) {
        (void)pItem;
        (void)rect;
    }
    // The item's result-HTML frame; null clears the item's reference to it.
    virtual void SetHtmlFrame(CActionItem* pItem, CFrameWnd* pFrame) {
        (void)pItem;
        (void)pFrame;
    }
    // The view of the item's open editor window; null when none is open.
    virtual CView* GetEditorView(CActionItem* pItem) {
        (void)pItem;
        return nullptr;
    }
    // The document of the actions window that shows the item; null when it is in none.
    virtual CZeltaActionDocument* GetActionDocument(CActionItem* pItem) {
        (void)pItem;
        return nullptr;
    }
    // The file's item list of an actions window or of an action editor; null for any other.
    virtual CPtrList* GetItemListOfWindow(CWnd* pWnd) {
        (void)pWnd;
        return nullptr;
    }
    // An HTML frame's page was edited: the markup pane that shows the item's texts takes the
    // page's text and selection into its tab of the page kind.
    virtual void MirrorText(CActionItem* pItem, int pageKind, LPCSTR lpszText, long nStart,
                            long nEnd) {
        (void)pItem;
        (void)pageKind;
        (void)lpszText;
        (void)nStart;
        (void)nEnd;
    }
};

// The SQL query tool's window.
class CQueryToolWindow {
public:
    virtual ~CQueryToolWindow() = default;
    // Loads the SQL of a data action; any other action is refused with a message.
    virtual BOOL TakeAction(CActionItem* pItem) = 0;
};

}  // namespace corvane::shell
