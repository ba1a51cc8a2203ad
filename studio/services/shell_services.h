#pragma once
// What the shell needs of the studio's other window libraries. Those libraries sit below the
// shell and cannot be called by it directly in both directions, so each one fills its entries
// here at start-up (and tests fill them with their own windows). An entry left empty means the
// service is not there: the main frame then lacks that bar, a command that needs it does
// nothing, and a document template whose classes are missing is not made.
//
// Classes that the shell only tests for or creates by name (views, frames and documents of the
// templates, the workspace views, the editor views) are found through their run-time classes
// (CRuntimeClass::FromName), so they need no entry here.
//
// GUI thread only.

#include <functional>
#include <memory>

#include "platform/core/afx_collections.h"
#include "platform/core/afx_geometry.h"
#include "platform/core/afx_string.h"
#include "platform/sec/sec_control_bar.h"
#include "platform/sec/sec_dialog_bar.h"
#include "studio/shell/core/source_control_client.h"

class CActionItem;
class CActionMatch;
class CDSPref;
class CDocument;
class CSnippetNew;
class TDependencyList;
class TQuerySpecification;
class TBuildConfig;
class CFixedToolbar;
class CObjectContainer;
class CFrameWnd;
class CView;
class CWnd;
class CZeltaActionDocument;
class TClassDef;
class TMethodDef;
struct MSG;

namespace corvane::controls {
class ICustomColumnTextDialog;
class IMetaTagDialog;
}

// Page kinds of the HTML page windows of an action.
enum HtmlPageKind : int {
    kHtmlPageResults = 3,
    kHtmlPageNoResults = 4,
    kHtmlPageError = 5,
};

namespace corvane::shell {

// The fields of the site properties dialog.
struct SitePropertiesFields {
    CString name;
    CString address;
    CString userName;
    CString password;
    BOOL savePassword = FALSE;
    CString directory;
    BOOL passive = FALSE;
};

// The kinds of the workspace window's tabs.
enum WorkspaceViewKind : int {
    kWorkspaceProjectView = 1,
    kWorkspaceDataSourceView = 2,
    kWorkspaceSnippetView = 3,
    kWorkspaceObjectView = 4,
};

// The docking workspace window with its project, data-source, snippet and object tabs, and the
// project operations the main frame asks of its project view and document.
class CWorkspaceWindowBase : public SECControlBar {
public:
    // The view of a tab, or null (the project view only while its window exists).
    virtual CWnd* GetView(int kind) = 0;
    // FALSE when there is no such view or it has no tab.
    virtual BOOL ActivateViewTab(int kind) = 0;
    virtual BOOL HasViewTab(int kind) = 0;
    // Brings the next tab (the previous one when backwards) to the front, wrapping around.
    virtual void CycleTab(BOOL backwards) = 0;
    // TRUE when the Project tab was added or removed, FALSE when it already was as asked.
    virtual BOOL ShowProjectTab(BOOL show) = 0;
    // TRUE when the project tab was shown and is now taken off.
    virtual BOOL RemoveProjectTab() = 0;

    // TRUE without a project view or document, without a project path, or when none of the
    // project's top-level folders holds an item.
    virtual BOOL IsProjectEmpty() = 0;
    // The path of the open project file; empty when no project with a path is open.
    virtual CString GetProjectPath() = 0;
    // Adds a file to the project's default folder; non-zero on success.
    virtual BOOL AddFileToProject(LPCSTR lpszPath) = 0;
    // Writes the project file; the project document's result code (0 success).
    virtual int SaveProject() = 0;
    // Closes the project as the project view does (the user may refuse); FALSE when refused.
    virtual BOOL CloseProject() = 0;
    // The local paths of the project tree's selected items: files only, or files and folders.
    virtual int CollectSelectedPaths(BOOL bIncludeFolders, CStringList& paths) = 0;
    // Whether the project tree's selected item is its root.
    virtual BOOL IsRootSelected() = 0;

    // Opens a project file as the current project through the project view; FALSE without a
    // project view or when the file cannot be opened.
    virtual BOOL OpenProjectFile(LPCSTR lpszPath) {
        (void)lpszPath;
        return FALSE;
    }
    // The project view's "Create a Project File" dialog and the new project; FALSE when it ended
    // without a project (or there is no project view).
    virtual BOOL NewProject() { return FALSE; }
    // The project view asks for a project file and opens it; FALSE when nothing was opened.
    virtual BOOL BrowseOpenProject() { return FALSE; }
    // Closes the project and opens it again from the same path.
    virtual void ReloadProject() {}
    // The project view's document, or null.
    virtual CDocument* GetProjectDocument() { return nullptr; }
    // The driver description the data-source view shows for the data source of that name;
    // empty when the view does not hold it.
    virtual CString GetDataSourceDriverDescription(LPCSTR lpszName) {
        (void)lpszName;
        return CString();
    }
    // Turns an application file's dependencies into project items and shows the project's
    // unresolved-dependencies warning for those the project does not hold.
    virtual void ResolveDependencies(const TDependencyList& dependencies) { (void)dependencies; }

    // The local paths of the project items whose kind matches the mask (bit 0x1: the project
    // itself, first) and whose selection state matches: 1 selected (withAncestors: an item
    // under a selected one counts as selected), 0 unselected, -1 all. The number of paths.
    virtual int CollectItemPaths(DWORD /*kindMask*/, int /*selection*/, BOOL /*withAncestors*/,
                                 BOOL /*wholeProject*/, CStringList& paths) {
        paths.RemoveAll();
        return 0;
    }
    // Asks the items picked as by CollectItemPaths to save their open documents.
    virtual void SaveItemDocuments(DWORD /*kindMask*/, int /*selection*/, BOOL /*withAncestors*/,
                                   BOOL /*wholeProject*/) {}
    // Binds the project to a source-control project; the provider's result code.
    virtual int BindToSourceControl() { return kSccNoServer; }
    // Clears the project's source-control binding, writing the project file with bSave.
    virtual void RemoveSccBinding(BOOL /*bSave*/) {}
    // Shows the source-control state of the path's items anew.
    virtual void RefreshSccState(LPCSTR /*lpszPath*/) {}
};

// The snippet tab's view: its commands (new snippet, new folder, rename, insert, copy, delete,
// edit) and their enabling tests.
class CSnippetCommands {
public:
    virtual ~CSnippetCommands() = default;
    virtual void OnSnippetCommand(UINT nID) = 0;
    virtual BOOL IsSnippetCommandEnabled(UINT nID) = 0;
};

// The data-source tab's view.
class CDataSourceCommands {
public:
    virtual ~CDataSourceCommands() = default;
    virtual void DoCommand(UINT nID) = 0;
    virtual BOOL IsCommandEnabled(UINT nID) = 0;
    virtual BOOL IsPrimaryKeyChecked() = 0;
};

// The objects tab's view.
class CObjectCommands {
public:
    virtual ~CObjectCommands() = default;
    virtual BOOL CanAddObjects() = 0;
};

// A view of the workspace window that may have its selection deleted.
class CDeletableSelection {
public:
    virtual ~CDeletableSelection() = default;
    virtual BOOL CanDeleteSelection() = 0;
};

// A list control that says whether its selected rows may be deleted.
class CGridRowsDeletable {
public:
    virtual ~CGridRowsDeletable() = default;
    virtual BOOL CanDeleteRows() const = 0;
};

// The Actions bar's entries, by palette index 0 to 27; null outside the range.
struct CPaletteEntry;
class CActionsPaletteEntries {
public:
    virtual ~CActionsPaletteEntries() = default;
    virtual CPaletteEntry* GetPaletteEntry(int index) = 0;
};

// A text document that edits a snippet writes its text back before its frame closes; its view
// reaches the snippet through it.
class CSnippetTextDocument {
public:
    virtual ~CSnippetTextDocument() = default;
    virtual void WriteBackSnippet() = 0;
    // The snippet whose text the document edits (not owned); null for an ordinary file.
    virtual CSnippetNew* GetEditedSnippet() const = 0;
    virtual void SetEditedSnippet(CSnippetNew* pSnippet) = 0;
};

// The floating properties window (a dialog bar on template 387).
class CPropertyWindowBase : public SECDialogBar {
public:
    virtual CString GetCaption() const = 0;
    // Stores the text and shows it on the bar, its parent and its parent frame, when it differs
    // from the stored caption and the window exists.
    virtual void SetCaption(LPCSTR lpszText) = 0;
    // Lets the active page update the states of its controls.
    virtual void Refresh() = 0;
    // Shows a find match on a property the window edits (the action's comments, its
    // properties): the page and the control of the match's property id.
    virtual void ShowMatch(const CActionMatch& match) { (void)match; }
    // Replaces a match shown there with the replacement text (a control without a selection
    // takes the new whole text); FALSE when no page took it.
    virtual BOOL ReplaceMatch(const CActionMatch& match, LPCSTR lpszWhole,
                              LPCSTR lpszReplacement) {
        (void)match;
        (void)lpszWhole;
        (void)lpszReplacement;
        return FALSE;
    }
};

// The object cache and the object container the application owns.
class CObjectStore {
public:
    virtual ~CObjectStore() = default;
    virtual void SetCacheSizeLimit(DWORD limit) = 0;
    // Where the cache keeps its index file.
    virtual void SetIndexPath(LPCSTR lpszPath) = 0;
    // Fills the container from the cache; TRUE on success.
    virtual BOOL LoadFromCache() = 0;
    // Frees every item of the container's root folder.
    virtual void ReleaseItems() = 0;
    // The container the Objects tab shows; null for a store that keeps none.
    virtual CObjectContainer* GetObjectContainer() { return nullptr; }
};

// The splash screen shown at start-up.
class CSplashScreen {
public:
    virtual ~CSplashScreen() = default;
    // Shows the splash over the main window (not while it is minimised) for at least the time.
    virtual void Show(UINT nMinimumMilliseconds) = 0;
    virtual BOOL HasWindow() const = 0;
    // Closes the splash once its time has passed; otherwise sets *pMore to TRUE.
    virtual void OnIdleCheck(BOOL* pMore) = 0;
    // Closes the splash on a key press or a mouse button press.
    virtual void FilterMessage(const MSG* pMsg) = 0;
};

// The About box's hidden key filter, which sees every message the box pre-translates.
class CAboutBoxFilter {
public:
    virtual ~CAboutBoxFilter() = default;
    // TRUE when the message is used up and the box does not process it.
    virtual BOOL FilterMessage(const MSG* pMsg) = 0;
};

// What the tip-of-the-day dialog is given and gives back.
struct TipOfDayRequest {
    CString strTipFile;
    int nNextTip = 1;
    BOOL bShowAtStartup = TRUE;
    CWnd* pParent = nullptr;
};
struct TipOfDayResult {
    BOOL bShowAtStartup = TRUE;
    int nLastTipShown = 0;
};

// The modeless find and replace dialogs.
class CSearchDialog {
public:
    virtual ~CSearchDialog() = default;
    virtual CWnd* GetWindow() = 0;
    // Takes the search scope from the main frame's active view.
    virtual void RefreshScope() = 0;
    // Forgets the search target when it is the window.
    virtual void ForgetTarget(CWnd* pWnd) = 0;
    // Forgets the item as the last match shown: its editors are going away.
    virtual void ForgetActionItem(CActionItem* pItem) { (void)pItem; }
};

// The HTML tools palette's definitions.
class CHtmlToolsCacheBase {
public:
    virtual ~CHtmlToolsCacheBase() = default;
    virtual void SetPath(LPCSTR lpszPath) = 0;
    virtual BOOL Load() = 0;
    virtual int GetToolCount() const = 0;
    // The text of the tool at the index; empty outside the range.
    virtual CString GetToolText(int index) const = 0;
};

// Views that take text at the caret (the HTML and text views, the smart edit).
class CTextInsertTarget {
public:
    virtual ~CTextInsertTarget() = default;
    virtual void InsertText(LPCSTR lpszText) = 0;
};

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

// The view of one HTML text of an action (Results, No Results, Error, the builders' header,
// footer and response pages): a page of the result-HTML frame.
class CHtmlPageView {
public:
    virtual ~CHtmlPageView() = default;
    // The page kind the view is bound to; 0 before it is bound.
    virtual int GetPageKind() const = 0;
    // Binds the view to the action's text of the page kind and loads it.
    virtual void AttachActionHtml(int pageKind, CActionItem* pItem,
                                  CZeltaActionDocument* pDocument) = 0;
    // Reloads the text from the action, or stores it into the action.
    virtual void LoadActionHtml() = 0;
    virtual void StoreActionHtml() = 0;
    // Re-reads the text-editor options and re-colours the text.
    virtual void ApplyTextOptions(int flags) = 0;
    // Replaces the selection as one undoable step when the view is editable.
    virtual void ReplaceSelection(LPCSTR lpszText) = 0;
    // Selects the range of a found match.
    virtual void SelectMatch(long nStart, long nLength) = 0;
    // Puts the caret at the start of a line, counting from 1; 0 or less does nothing.
    virtual void GoToLine(int nLine) { (void)nLine; }
    // Forgets the bound action without touching it: the action's item is going away.
    virtual void DetachAction() {}
    // Shows the text another view of the same action's text of the kind holds after an edit
    // there, with its selection, without reporting it back as an edit.
    virtual void MirrorText(int pageKind, LPCSTR lpszText, long nStart, long nEnd) {
        (void)pageKind;
        (void)lpszText;
        (void)nStart;
        (void)nEnd;
    }
};

// The snippet view's folder of the current action's columns.
class CColumnSnippets {
public:
    virtual ~CColumnSnippets() = default;
    // One snippet per column name.
    virtual void AddColumnSnippets(const CStringList& columns) = 0;
    virtual void ClearColumnSnippets() = 0;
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

// The frame of an action's HTML pages, as the windows below the shell reach it.
class CHtmlPageFrame {
public:
    virtual ~CHtmlPageFrame() = default;
    // Gives the frame the pages of the item's action with the page of the kind in front.
    virtual void AttachPage(int pageKind, CZeltaActionDocument* pDocument, CActionItem* pItem,
                            LPARAM extra) = 0;
    // Brings the frame forward (restored when hidden or iconic) with the page of the kind in
    // front.
    virtual void ShowPage(int pageKind) { (void)pageKind; }
    // Every page writes its text into the action, or reads it again from the action.
    virtual void StoreAllPages() {}
    virtual void LoadAllPages() {}
    virtual void UpdateTitle() {}
    // Forgets the action without touching it, and so do the pages: its item is going away.
    virtual void ForgetAction() {}
    // The response pages of a Search Builder's Record Detail set, each there or not; the page
    // of selectKind (0: none) comes in front. Nothing while the frame shows another set.
    virtual void SetResponsePages(BOOL deleteResponse, BOOL updateResponse, int selectKind) {
        (void)deleteResponse;
        (void)updateResponse;
        (void)selectKind;
    }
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

// The dialogs behind the HTML tools that build their markup.
enum class HtmlToolDialog { kMixFrameSet, kFrameSet, kFontColor, kHeading };

struct ShellServices {
    std::function<CWorkspaceWindowBase*()> createWorkspaceWindow;
    std::function<CPropertyWindowBase*()> createPropertyWindow;
    std::function<std::unique_ptr<CSourceControlClient>()> createSourceControl;
    std::function<std::unique_ptr<CObjectStore>()> createObjectStore;
    std::function<std::unique_ptr<CSplashScreen>()> createSplash;
    // Runs the tip dialog modally; FALSE when it could not be shown.
    std::function<BOOL(const TipOfDayRequest&, TipOfDayResult*)> showTipOfDay;
    // The About box's key filter, armed by a double-click inside the rectangle (the box's client
    // coordinates); none when empty.
    std::function<std::unique_ptr<CAboutBoxFilter>(const CRect& armingRect)> createAboutBoxFilter;
    // Opens the studio's local help at a topic (a string id).
    std::function<void(UINT topicId)> showHelpTopic;
    std::function<CSearchDialog*(CFrameWnd* parent)> createFindDialog;
    std::function<CSearchDialog*(CFrameWnd* parent)> createReplaceDialog;
    std::function<std::unique_ptr<CHtmlToolsCacheBase>()> createHtmlToolsCache;
    // The Actions bar; a plain fixed toolbar when empty.
    std::function<CFixedToolbar*()> createActionsPalette;
    // The action type (1 to 28) of an action item.
    std::function<int(const CActionItem*)> actionTypeOf;
    // The last rectangle of the editor frame of the action document's selected item (MDI-client
    // coordinates); FALSE when there is no selected item or its rectangle is empty.
    std::function<BOOL(CZeltaActionDocument*, CRect*)> selectedItemEditorRect;
    // The action items of the actions windows; none means no item can be worked on.
    std::shared_ptr<CActionItemOperations> actionItems;
    // The columns of a table of the current data source's catalogue (a possibly owner-qualified
    // name, case ignored): each column record's table and column name, in catalogue order;
    // FALSE when there is no current data source or it has no such table.
    std::function<BOOL(LPCSTR table, CStringArray* columnTables, CStringArray* columnNames)>
        currentDataSourceTableColumns;
    // The data-source chooser, starting from the current definition when it names a data source,
    // else from the fallback (may be null); TRUE with the current definition replaced by the
    // user's choice when the user confirms. Mode 0 chooses a data source only, any other mode
    // its deployment settings too.
    std::function<BOOL(const CDSPref* fallback, CDSPref* current, int mode)> chooseDataSource;
    // A new "Custom Column Entry" dialog for the grids and lists.
    std::function<std::unique_ptr<corvane::controls::ICustomColumnTextDialog>()>
        createCustomColumnDialog;
    // Stores a text as a snippet's content and refreshes it in the snippet view.
    std::function<void(CSnippetNew*, LPCSTR text)> setSnippetText;

    // The modal dialogs of the options-and-dialogs library; the parent may be null.
    // "File Open Failed": the paths that could not be opened or converted.
    std::function<void(const CStringList& paths, CWnd* parent)> showConversionFailed;
    // The notice that files of an older format (its code) will be converted when saved.
    std::function<void(DWORD formatCode, CWnd* parent)> showConversionNotice;
    std::function<void(CWnd* parent)> runDefineSites;
    // "Site Properties": a new site (update FALSE) or the fields of a defined one; IDOK once the
    // dialog stored the site on the machine, with the fields as entered.
    std::function<INT_PTR(CWnd* parent, BOOL update, SitePropertiesFields& fields)>
        runSiteProperties;
    // The preferences sheet; TRUE when the user applied new options.
    std::function<BOOL(CWnd* parent)> runOptions;
    // "Help Information" for a help page; the dialog's result, and its don't-show-again box.
    std::function<int(LPCSTR pagePath, CWnd* parent, BOOL* dontShowAgain)> runHelpInfo;
    // "Goto" of the text views; TRUE with the line number the user entered.
    std::function<BOOL(CWnd* parent, int* line)> runGotoLine;
    // A new Insert Meta Tag dialog without a parent; null when none is linked in.
    std::function<std::unique_ptr<corvane::controls::IMetaTagDialog>()> createMetaTagDialog;
    // The HTML tools' dialogs; TRUE with the HTML built when the user chose OK.
    std::function<BOOL(HtmlToolDialog kind, int layout, CString* html)> runHtmlToolDialog;
    // The tables of a query that take part in no join.
    std::function<void(const CStringArray& tables)> showNotJoinedTables;
    // The join prompt for a table added to a query that no join names yet: IDOK to define the
    // join now, or later with *later set; IDCANCEL to leave the table out.
    std::function<int(LPCSTR table, CWnd* parent, BOOL* later)> runJoinPrompt;
    // The syntax-check or compile options; TRUE with the record filled after OK.
    std::function<BOOL(BOOL compile, TBuildConfig* config, CWnd* parent)> runBuildOptions;
    // The Field Properties dialog of a builder field (kind 0 a text field's CTextOptions, 1 a
    // list's CObList of CFieldValue, 2 a check box's CCheckboxValues), edited in place and kept
    // only on OK; TRUE when the dialog was shown, whichever button closed it.
    std::function<BOOL(int kind, LPCSTR columnName, CObject* values, CWnd* parent)>
        runFieldProperties;
};

// The one set of services of the process.
ShellServices& Services();

// Whether the object's class is, or derives from, the registered class of that name; FALSE when
// no class of that name is linked into the program.
BOOL IsKindOfClass(const CObject* pObject, LPCSTR lpszClassName);
// Whether a document belongs to an editor window rather than to a file.
BOOL IsActionWindowDocument(const CObject* pDocument);

}  // namespace corvane::shell
