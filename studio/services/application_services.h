#pragma once
// What the windows below the shell ask of the studio's application object: its broadcasts,
// object handlers and object store, and the opening of files through its templates. The shell's
// application implements it; the windows find it through ApplicationServices(), as they cannot
// know the application's own class above them.
//
// GUI thread only.

#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"
#include "studio/services/broadcast.h"
#include "studio/workspace/core/handler_list.h"

class CActionItem;
class CDocTemplate;
class CDocument;
class CObjectContainer;
class CView;
class CZeltaActionDocument;

class CSnippetNew;

// The snippet-view record a new text file is made from: its text and name are read, and the
// view that now edits it is recorded in it.
class CSnippetSource {
public:
    virtual ~CSnippetSource() = default;
    virtual CString GetText() const = 0;
    virtual CString GetName() const = 0;
    virtual void SetView(CView* pView) = 0;
    // The snippet the text document writes back to when its frame closes; may be null.
    virtual CSnippetNew* GetSnippet() = 0;
};

namespace corvane::shell {

class CObjectStore;

class CApplicationServices {
public:
    virtual ~CApplicationServices() = default;

    virtual CBroadcastNotify& GetBroadcast() = 0;
    virtual CHandlerList& GetHandlerList() = 0;
    // Null when no object store is registered.
    virtual CObjectStore* GetObjectStore() const = 0;

    // Routes a path by its file kind to the template or editor that opens it; null on failure.
    virtual CDocument* OpenDocumentFile(LPCSTR lpszFileName) = 0;
    // The open document of the path (its frame brought forward), else the first template that
    // knows the path's type, else the text editor; null on failure.
    virtual CDocument* OpenWithFirstTemplate(LPCSTR lpszPath) = 0;
    // Forgets the queued file and the batch's notices once a single file has been opened.
    virtual void ResetOpenState() = 0;
    // The paths the project is about to take in, replacing the last run's.
    virtual void SetFilesBeingAdded(const CStringList& paths) = 0;
    // Every open studio document of the registered templates (editor windows' documents only
    // when bIncludeActionWindows); the count.
    virtual int GetOpenDocuments(CPtrList* pList, BOOL bUnused, BOOL bIncludeActionWindows) = 0;
    // Loads and saves an application file of an older project quietly; TRUE when it FAILED.
    virtual BOOL ConvertProjectApplicationFile(LPCSTR lpszPath) = 0;
    // The application or class file whose actions window was active last; null when none.
    virtual CZeltaActionDocument* GetActiveActionDocument() const = 0;
    // Opens the page of the kind (HtmlPageKind) of the item's action in its HTML page window.
    virtual void OpenActionHtmlWindow(int pageKind, CZeltaActionDocument* pDocument,
                                      CActionItem* pItem, LPARAM extra) = 0;
    // The application or class file whose actions window is active; null when none is.
    virtual void SetActiveActionDocument(CZeltaActionDocument* pDocument) { (void)pDocument; }
    // Opens a new editor frame from the editor template of the resource id, bound to the item
    // and the file's item list; its editor view, or null when there is no such editor.
    virtual CView* OpenActionEditor(UINT nIDResource, CActionItem* pItem, void* pItemList) {
        (void)nIDResource;
        (void)pItem;
        (void)pItemList;
        return nullptr;
    }
    // The SQL query tool: whether its window is open, opening it, and handing it an action.
    virtual BOOL HasQueryToolDocument() const { return FALSE; }
    virtual void OpenQueryTool() {}
    virtual void PassToQueryTool(CActionItem* pItem) { (void)pItem; }
    // The template of the editor the markup pane shows for an action type (-1 to 30; 29 the
    // result-HTML view); null when the program has none.
    virtual CDocTemplate* GetPaneEditorTemplate(int actionType) {
        (void)actionType;
        return nullptr;
    }
    // Opens a new untitled text editor on the snippet's text, bound to the snippet.
    virtual void NewTextFileFromSnippet(CSnippetSource* pSnippet) { (void)pSnippet; }
    // The menus a document frame adjusts when it is activated (the Object > Add popup among them).
    virtual void AdjustChildFrameMenus() {}
};

// The application object as its services; null when there is none or it offers none.
CApplicationServices* ApplicationServices();

}  // namespace corvane::shell

// The application's broadcast service; null without an application object.
CBroadcastNotify* AfxGetBroadcast();
// The application's object container; null without an application or its object store.
CObjectContainer* GetApplicationObjectContainer();
