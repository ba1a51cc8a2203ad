/*
 * Turns the dialog's checks, kinds and rectangles into results, keeping nothing between calls.
 * Enabling the controls and applying OK both count deployment as active only when its check is set
 * and the dialog has its deployment column, so the two tests must change together. Only the OK
 * step writes into a caller's object, the working definition.
 */
#include "studio/dialogs/core/data_source_rules.h"

#include "model/source_specification.h"
#include "studio/dialogs/core/property_rules.h"
#include "studio/workspace/core/ds_pref.h"

namespace corvane::dialogs {

namespace {

struct KindImage {
    DWORD kind;
    int image;
};
// Both lookups scan this table, so kinds and images must stay unique for the round trip to work.
// Image 2 has no entry and maps back to kSourceDefault.
constexpr KindImage kKindImages[] = {{kSourceODBC, 0}, {kSourceOracle, 1}, {kSourceJDBC, 3}};

}  // namespace

int DataSourceKindImage(DWORD kind) {
    for (const KindImage& entry : kKindImages)
        if (entry.kind == kind)
            return entry.image;
    return 0;
}

DWORD DataSourceKindOfImage(int image) {
    for (const KindImage& entry : kKindImages)
        if (entry.image == image)
            return entry.kind;
    return kSourceDefault;
}

SelectionStates SelectionControlStates(const SelectionChecks& checks) {
    SelectionStates states;
    const bool dep = checks.deployment && checks.full;
    states.list = checks.development;
    states.deployment = checks.full;
    states.useDefault = dep && checks.development;
    states.specify = dep;
    states.same = dep && checks.specify;
    states.fields = dep && checks.specify && !checks.same;
    states.database = states.fields && DeploymentNamesDatabase(checks.type);
    return states;
}

void ApplySelectionChoice(CDSPref* working, const CDSPref& starting, const SelectionChecks& checks,
                          const DeploymentEntry& typed) {
    // The full restore comes before the deployment part, or it would wipe out the typed settings.
    // With deployment active but Specify off, neither branch below runs, and the deployment part
    // stays as the list choice or this restore left it.
    if (!checks.development)
        *working = starting;
    const bool deployment = checks.deployment && checks.full;
    if (deployment && checks.specify) {
        working->m_strDeployType = typed.type;
        working->m_strDeployName = typed.name;
        working->m_strDeployDatabase = typed.database;
        working->m_strSrvUID = typed.user;
        working->m_strSrvPWD = typed.password;
        working->m_bSameAsDevelopment = typed.same;
    } else if (!deployment) {
        working->m_strDeployType = starting.m_strDeployType;
        working->m_strDeployName = starting.m_strDeployName;
        working->m_strDeployDatabase = starting.m_strDeployDatabase;
        working->m_strSrvUID = starting.m_strSrvUID;
        working->m_strSrvPWD = starting.m_strSrvPWD;
    }
}

SelectionLayout DevelopmentColumnLayout(const SelectionLayout& full) {
    SelectionLayout cut = full;
    const int dy = full.group.top - full.developmentCheck.top;
    const int dx = full.group.left - full.dialog.left;
    for (CRect* moved : {&cut.group, &cut.label, &cut.list, &cut.ok, &cut.cancel})
        moved->OffsetRect(0, -dy);
    // Cancel moves first because OK is placed from its new left edge. With the dialog's left at 0
    // and the group from 10 to 200, dx is 10: Cancel ends at 190 and the dialog at 210.
    cut.cancel.OffsetRect(full.group.right - dx - cut.cancel.right, 0);
    cut.ok.OffsetRect(cut.cancel.left - dx - cut.ok.right, 0);
    cut.dialog.right = full.group.right + dx;
    cut.dialog.bottom -= dy;
    return cut;
}

int FindDeploymentType(std::span<const CString> entries, const CString& stored) {
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].CompareNoCase(stored) == 0)
            return static_cast<int>(i);
    return -1;
}

}  // namespace corvane::dialogs
