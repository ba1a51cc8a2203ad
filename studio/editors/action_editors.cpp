#include "studio/editors/action_editors.h"

#include "studio/editors/action_item.h"
#include "studio/services/shell_services.h"

namespace corvane::editors {

void RegisterActionEditors() {
    corvane::shell::Services().actionTypeOf = [](const CActionItem* pItem) {
        return pItem != nullptr ? pItem->GetType() : 0;
    };
}

}  // namespace corvane::editors
