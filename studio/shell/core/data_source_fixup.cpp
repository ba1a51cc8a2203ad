/*
 * Walks a file's action tree and switches each data source whose driver description names both
 * Brantwood and ODBC to the ODBC kind, returning how many it set.
 */
#include "studio/shell/core/data_source_fixup.h"

#include "foundation/text.h"
#include "model/action_node.h"
#include "model/source_specification.h"
#include "storage/zelta_file.h"

namespace corvane::shell {

int FixUpBrantwoodDataSources(TZeltaFile* pFile, const DriverDescriptionLookup& driverDescription) {
    if (pFile == nullptr || !driverDescription)
        return 0;
    TActionNode* root = pFile->GetActionTree();
    int changed = 0;
    for (TActionNode* node = root; node != nullptr; node = TActionNode::NextPreOrder(node, root)) {
        // A node without a specification, or with one of another class, yields null here and is
        // passed over.
        auto* source = dynamic_cast<TSourceSpecification*>(node->specification);
        if (source == nullptr)
            continue;
        CText name;
        source->GetDataSourceName(name);
        const char* text = name.GetString();
        const std::string description = driverDescription(text != nullptr ? text : "");
        // Both words must occur, in any order but in exactly this case.
        if (description.find("Brantwood") == std::string::npos ||
            description.find("ODBC") == std::string::npos)
            continue;
        source->SetDataSourceKind(kSourceODBC);
        source->SetDeploymentKindName(CText("ODBC"));
        // Counts each match, including a source that already had these values.
        ++changed;
    }
    return changed;
}

}  // namespace corvane::shell
