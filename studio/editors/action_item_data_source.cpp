// The data source of a database action: choosing it, writing it into the action with the tree
// and the editor following, and fitting the action's table and column names to the catalogue of
// the data source chosen.

#include <memory>
#include <vector>

#include "model/search_action.h"
#include "model/source_specification.h"
#include "platform/afx/afx_message_box.h"
#include "studio/controls/control_messages.h"
#include "studio/editors/action_item.h"
#include "studio/editors/action_tree_ctrl.h"
#include "studio/editors/action_window.h"
#include "studio/editors/core/search_qualification.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/services/dialog_layout.h"
#include "studio/services/shell_dialogs.h"
#include "studio/services/workspace_accessors.h"
#include "studio/shell/core/broadcast_codes.h"
#include "studio/shell/core/text_conversion.h"
#include "studio/workspace/core/ds_pref.h"
#include "studio/workspace/core/table_column_info.h"

namespace sh = corvane::shell;

namespace {

// The Object / Data Source column of the actions window's tree.
constexpr int kDataSourceColumn = 3;

// Gives null both for a null specification and for one without a data source part, so callers test
// the result instead of checking the action's kind first.
TSourceSpecification* SourcePart(TQuerySpecification* pSpecification) {
    return dynamic_cast<TSourceSpecification*>(pSpecification);
}

// An item can outlive the trees that show it. The pointer, its handle and the window itself are
// tested in turn, and a null result tells the caller to leave that tree alone.
CWnd* LiveWindow(CActionTreeCtrl* pTree) {
    return pTree != nullptr && pTree->GetSafeHwnd() != nullptr && ::IsWindow(pTree->m_hWnd)
               ? pTree
               : nullptr;
}

// Listeners get the item's address as the LPARAM. Without a broadcaster the call does nothing.
void Broadcast(UINT code, CActionItem* pItem) {
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
        pBroadcast->Broadcast(code, reinterpret_cast<LPARAM>(pItem), FALSE);
}

// The catalogue of the current data source as the workspace's data-source view holds it.
std::vector<CatalogueTable> CurrentCatalogue() {
    std::vector<CatalogueTable> catalogue;
    sh::CDataSourceViewOps* pView = sh::GetDataSourceView();
    // Without a view or a table list the position below starts as null, so the result is an empty
    // catalogue and not an error.
    const CObList* pTables = pView != nullptr ? pView->GetCatalogTables() : nullptr;
    for (POSITION pos = pTables != nullptr ? pTables->GetHeadPosition() : nullptr;
         pos != nullptr;) {
        // GetNext moves the position on before the cast is tested, so skipping an entry of another
        // class cannot stall the loop.
        const auto* pTable = dynamic_cast<const CTableInfo*>(pTables->GetNext(pos));
        if (pTable == nullptr)
            continue;
        CatalogueTable table;
        table.owner = pTable->GetOwner();
        table.name = pTable->GetName();
        for (POSITION column = pTable->m_lstColumns.GetHeadPosition(); column != nullptr;) {
            const auto* pColumn =
                dynamic_cast<const CColumnInfo*>(pTable->m_lstColumns.GetNext(column));
            if (pColumn != nullptr)
                table.columns.push_back({pColumn->GetColumnName(), pColumn->GetType()});
        }
        catalogue.push_back(std::move(table));
    }
    return catalogue;
}

// The workspace's data-source view takes the definition as its current data source when it
// lists it; FALSE without the view or when it does not list it.
BOOL SelectInDataSourceView(CDSPref& definition) {
    sh::CDataSourceViewOps* pView = sh::GetDataSourceView();
    if (pView == nullptr)
        return FALSE;
    // This changes the caller's object, so SetDataSource passes a copy. It is set before the
    // conversion below, and the same copy is later written into the action.
    definition.m_bRequestCatalog = TRUE;
    // The definition is converted into a throwaway specification, so a data source the view does
    // not list is refused before the action is touched.
    TSourceSpecification probe;
    CDSPref::ToSourceSpecification(&definition, &probe);
    const TSourceDescriptor* pDescription = probe.GetSourceDescriptor();
    if (pDescription == nullptr || pView->GetEntryValue(*pDescription) == 0)
        return FALSE;
    pView->SetCurrent(*pDescription);
    return TRUE;
}

}  // namespace

DWORD CActionItem::GetDataSourceKind() const {
    TSourceSpecification* pSource = SourcePart(m_pSpecification);
    return pSource != nullptr && IsDatabaseAction() ? pSource->GetDataSourceKind(false) : 0;
}

// The name stays empty for the default data source, as it does for an action without one.
void CActionItem::GetDataSourceName(CString& rName) const {
    rName.Empty();
    TSourceSpecification* pSource = SourcePart(m_pSpecification);
    if (pSource == nullptr || !IsDatabaseAction() || GetDataSourceKind() == MakeKind("dflt"))
        return;
    CText name;
    pSource->GetDataSourceName(name);
    rName = ToCString(name);
}

// An item that cannot hold a data source also counts as unset.
BOOL CActionItem::IsDataSourceUnset() {
    TSourceSpecification* pSource = SourcePart(m_pSpecification);
    if (pSource == nullptr || !IsDatabaseAction())
        return TRUE;
    std::unique_ptr<CDSPref> pDefinition(CDSPref::FromSourceSpecification(pSource));
    return pDefinition == nullptr || pDefinition->IsUndefined();
}

// Every test that can refuse comes before the first write to the action, so FALSE means that its
// data source is unchanged.
BOOL CActionItem::SetDataSource(const CDSPref* pDefinition) {
    if (pDefinition == nullptr || pDefinition->IsUndefined())
        return FALSE;
    if (!RequestEdit())
        return FALSE;
    TSourceSpecification* pSource = SourcePart(m_pSpecification);
    if (pSource == nullptr || !IsDatabaseAction())
        return FALSE;
    CDSPref definition(*pDefinition);
    if (!SelectInDataSourceView(definition))
        return FALSE;

    CDSPref::ToSourceSpecification(&definition, pSource);
    CString name;
    // The name is read back from the action and not taken from the definition, so the editor and
    // the tree show what was really written.
    GetDataSourceName(name);
    if (m_pFrameEditor != nullptr)
        m_pFrameEditor->SetDataSource(name);
    // Type 1 is the one whose column names are fitted here. Columns that had to be refused do not
    // undo the change of data source.
    if (m_nType == 1) {
        CStringArray refused;
        RequalifySearchColumns(refused);
        if (refused.GetSize() > 0) {
            // The user learns which columns kept their old text: their SQL would have been cut.
            CString text(
                "These columns of the action were left as they were: with their table "
                "they would be longer than 127 characters.");
            for (INT_PTR i = 0; i < refused.GetSize(); ++i)
                text += "\r\n" + refused[i];
            AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        }
    }
    // Tree 2 is only told of the change. It has no data source column to update, while tree 1
    // below gets the new text and the selection first.
    if (CWnd* pTree2 = LiveWindow(m_pTree2); pTree2 != nullptr && m_hEntry2 != nullptr)
        ::SendMessageToAncestors(pTree2->m_hWnd, WM_ACTIONMODIFIED, 0, 0);
    if (CWnd* pTree1 = LiveWindow(m_pTree1); pTree1 != nullptr && m_hEntry1 != nullptr) {
        m_pTree1->SetItemText(m_hEntry1, kDataSourceColumn, name);
        m_pTree1->SelectItem(m_hEntry1);
        ::SendMessageToAncestors(pTree1->m_hWnd, WM_ACTIONMODIFIED, 0, 0);
    }
    return TRUE;
}

// Writes without asking the data-source view whether it lists the definition, unlike
// SetDataSource. A null definition puts the action back on the default data source.
void CActionItem::ApplyDataSource(const CDSPref* pDefinition) {
    TSourceSpecification* pSource = SourcePart(m_pSpecification);
    if (pSource == nullptr || !IsDatabaseAction())
        return;
    if (!RequestEdit())
        return;
    std::unique_ptr<CDSPref> pCurrent(CDSPref::FromSourceSpecification(pSource));
    // Sent before the write below, because listeners receive just the item and can read the old
    // data source from it only until then.
    if (pCurrent != nullptr && !pCurrent->IsUndefined())
        Broadcast(kBroadcastDataSourceDefined, this);  // the old data source goes out of use

    const CDSPref empty;  // kind 0: written as the default data source
    const CDSPref* pWritten = pDefinition != nullptr ? pDefinition : &empty;
    CDSPref::ToSourceSpecification(pWritten, pSource);
    if (!pWritten->IsUndefined())
        Broadcast(kBroadcastDataSourceUndefined, this);  // the new one comes into use

    // Fetched after the write, so both trees' passes make the new data source the current one.
    TSourceDescriptor* pDescription = pSource->GetSourceDescriptor();
    for (int tree = 1; tree <= 2; ++tree) {
        CActionTreeCtrl* pTree = GetTree(tree);
        HTREEITEM hEntry = GetTreeEntry(tree);
        if (LiveWindow(pTree) == nullptr || hEntry == nullptr)
            continue;
        if (tree == 1) {
            CString name;
            GetDataSourceName(name);
            pTree->SetItemText(hEntry, kDataSourceColumn, name);
        }
        pTree->SelectItem(hEntry);
        sh::SetCurrentDataSource(pDescription);
        // Going back to the default with a null definition sends no notice of modification from
        // here.
        if (pDefinition != nullptr)
            ::SendMessageToAncestors(pTree->m_hWnd, WM_ACTIONMODIFIED, 0, 0);
    }
}

// TRUE means that the action has a data source, either the one it had, when bOnlyIfUnset spares
// the dialog, or the one just chosen and accepted by SetDataSource.
BOOL CActionItem::PromptForDataSource(BOOL bOnlyIfUnset) {
    if (!RequestEdit())
        return FALSE;
    TSourceSpecification* pSource = SourcePart(m_pSpecification);
    if (pSource == nullptr || !IsDatabaseAction())
        return FALSE;
    std::unique_ptr<CDSPref> pDefinition(CDSPref::FromSourceSpecification(pSource));
    // The dialog fills in an object it is given, so an action without a definition starts from a
    // blank one.
    if (pDefinition == nullptr)
        pDefinition = std::make_unique<CDSPref>();
    if (!pDefinition->IsUndefined() && bOnlyIfUnset)
        return TRUE;
    const auto& choose = sh::Dialogs().chooseDataSource;
    // The dialog works on the local definition. Cancelling it, or having no dialog installed,
    // leaves the action as it was.
    if (!choose || !choose(nullptr, pDefinition.get(), 1))
        return FALSE;
    return SetDataSource(pDefinition.get());
}

// Applies to types 1 to 4 and uses the catalogue of the workspace's current data source, so that
// must be the action's own before the call. The leading :: below picks the free function; without
// it the method's own name would hide it.
void CActionItem::QualifyTableNames(BOOL bQualify) {
    auto* pSearch = dynamic_cast<TSearchSpecification*>(m_pSpecification);
    if (!bQualify || pSearch == nullptr || m_nType < 1 || m_nType > 4)
        return;
    ::QualifyTableNames(*pSearch, CurrentCatalogue());
}

// For callers that do not report refused columns: the list is collected and dropped.
void CActionItem::RequalifySearchColumns() {
    CStringArray refused;
    RequalifySearchColumns(refused);
}

void CActionItem::RequalifySearchColumns(CStringArray& refused) {
    auto* pSearch = dynamic_cast<TSearchSpecification*>(m_pSpecification);
    if (pSearch == nullptr || m_nType != 1)
        return;
    ::RequalifySearchColumns(*pSearch, &refused);
}
