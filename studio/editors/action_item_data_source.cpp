#include "model/source_specification.h"
#include "studio/editors/action_item.h"
#include "studio/workspace/core/ds_pref.h"

// The data source of a database action.

DWORD CActionItem::GetDataSourceKind() const {
    auto* pSource = dynamic_cast<TSourceSpecification*>(m_pSpecification);
    return pSource != nullptr && IsDatabaseAction() ? pSource->GetDataSourceKind(false) : 0;
}

void CActionItem::GetDataSourceName(CString& rName) const {
    rName.Empty();
    auto* pSource = dynamic_cast<TSourceSpecification*>(m_pSpecification);
    if (pSource == nullptr || !IsDatabaseAction() || GetDataSourceKind() == MakeKind("dflt"))
        return;
    CText name;
    pSource->GetDataSourceName(name);
    rName = CString(name.GetString());
}

BOOL CActionItem::IsDataSourceUnset() {
    auto* pSource = dynamic_cast<TSourceSpecification*>(m_pSpecification);
    if (pSource == nullptr || !IsDatabaseAction())
        return TRUE;
    CDSPref* pDefinition = CDSPref::FromSourceSpecification(pSource);
    const BOOL unset = pDefinition == nullptr || pDefinition->IsUndefined();
    delete pDefinition;
    return unset;
}

BOOL CActionItem::SetDataSource(const CDSPref* pDefinition) {
    (void)pDefinition;
    return FALSE;
}

void CActionItem::ApplyDataSource(const CDSPref* pDefinition) {
    (void)pDefinition;
}

BOOL CActionItem::PromptForDataSource(BOOL bOnlyIfUnset) {
    (void)bOnlyIfUnset;
    return FALSE;
}

void CActionItem::QualifyTableNames(BOOL bQualify) {
    (void)bQualify;
}

void CActionItem::RequalifySearchColumns() {}
