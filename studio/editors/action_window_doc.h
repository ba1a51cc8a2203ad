#pragma once
// CActionWindowDoc: the document of an action editor's frame and of an editor beside the markup
// pane's tree. It holds no data of its own: the owning file's document, the edited item and the
// file's item list. It carries which action commands the edited action allows (Results HTML, No
// Results HTML, Error HTML, Push) and passes those commands and Debug File to the owning file,
// so they work from an editor frame as from the actions window. It never saves and never marks
// itself modified: the owning document carries the file's state.
//
// The builders generate their actions through it (IBuilderActionHost).
//
// GUI thread only.

#include <functional>

#include "studio/builders/core/new_record_build.h"
#include "studio/editors/core/command_flags.h"
#include "studio/services/action_windows.h"
#include "studio/services/zelta_document.h"

class CActionItem;
class CActionWindow;
class CTreeCtrl;

class CActionWindowDoc : public CZeltaDocument,
                         public corvane::shell::CActionEditorDocument,
                         public IBuilderActionHost {
    DECLARE_DYNCREATE(CActionWindowDoc)
public:
    CActionWindowDoc();
    ~CActionWindowDoc() override;

    // --- CActionEditorDocument ---
    void SetItem(CActionItem* pItem, void* pItemList) override { SetActionItem(pItem, pItemList); }
    // Clears the four command flags, then sets those the type allows.
    void SetActionType(int actionType) override;
    CDocument* GetOwnerFile() const override;

    void SetActionItem(CActionItem* pItem, void* pItemList);
    CActionItem* GetActionItem() const { return m_pActionItem; }
    CPtrList* GetItemList() const { return m_pItemList; }
    void SetOwner(CZeltaActionDocument* pOwner) { m_pOwner = pOwner; }
    CZeltaActionDocument* GetOwner() const { return m_pOwner; }
    const ActionCommandFlags& GetCommandFlags() const { return m_flags; }

    // Every editor asks again whether its action may be edited.
    void RefreshAllEditable();
    // The first view as an editor; null when there is none.
    CActionWindow* GetFirstEditor() const;

    // --- IBuilderActionHost ---
    // Blanks become underscores and a name the file already holds (case ignored) gets a number;
    // the names of a group about to be replaced count as free.
    CString MakeUniqueActionName(const CString& name) override;
    void SetNamesBeingReplaced(const CStringList* names) { m_pReplacedNames = names; }
    // Runs a builder's build with the names below `entry` (the group its actions replace)
    // counted as free, so that building again keeps them; the list the build answers.
    CBuiltActionList* BuildReplacingGroup(const CTreeCtrl* tree, HTREEITEM entry,
                                          const std::function<CBuiltActionList*()>& build);
    // FALSE when the owners of the editor refuse a change of the file.
    BOOL MayCreateAction(const TQuerySpecification& action) override;

    // --- The builder group: the actions a builder generated below its own action ---
    // The item of a generated specification (taken over), with the edited item's method;
    // null, the specification untouched, without a tree or when the file may not change.
    CActionItem* InsertBuilderItem(TQuerySpecification* pSpecification);
    // Deletes what the group holds, asking first when it was changed by hand; FALSE when the
    // group stays as it is.
    BOOL ClearBuilderGroup(const CString& groupName);
    // Puts the builder's list below the group, each action under the one it names (emptied:
    // the tree and the file's list take the actions); FALSE when nothing could be placed.
    BOOL FillBuilderGroup(CBuiltActionList& built, const CString& groupName);

    // --- CZeltaDocument ---
    BOOL OnNewDocument() override;
    void OnCloseDocument() override;
    // The file did not change under an editor; its editable state may have.
    BOOL ReloadFromDisk() override;
    BOOL IsActionDocument() override { return FALSE; }
    BOOL IsTextEditDocument() override { return FALSE; }
    BOOL IsActionWindowDocument() override { return TRUE; }
    BOOL IsProjectDocument() override { return FALSE; }

protected:
    void OnResultsHtml();
    void OnNoResultsHtml();
    void OnErrorHtml();
    void OnPush();
    void OnDebugFile();
    void OnUpdateResultsHtml(CCmdUI* pCmdUI);
    void OnUpdateNoResultsHtml(CCmdUI* pCmdUI);
    void OnUpdateErrorHtml(CCmdUI* pCmdUI);
    void OnUpdatePush(CCmdUI* pCmdUI);
    void OnUpdateDebugFile(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

private:
    ActionCommandFlags m_flags;
    CActionItem* m_pActionItem = nullptr;
    CPtrList* m_pItemList = nullptr;
    CZeltaActionDocument* m_pOwner = nullptr;
    const CStringList* m_pReplacedNames = nullptr;  // not owned
};
