#include "studio/editors/core/editor_places.h"

namespace corvane::editors {

PropertyPlace PlaceOfProperty(int id) {
    if (id == 1)
        return PropertyPlace::kTreeEntry;
    if (id == 2 || (id >= 20 && id <= 24))
        return PropertyPlace::kPropertiesWindow;
    if ((id >= 3 && id <= 5) || (id >= 5000 && id <= 5002) || id == 5010 || id == 5011 ||
        (id >= 5020 && id <= 5023) || (id >= 5101 && id <= 5103))
        return PropertyPlace::kHtmlText;
    return PropertyPlace::kEditor;
}

ResultTabs ChooseResultTabs(bool results, bool noResults, bool error) {
    ResultTabs tabs{{results, noResults, error}, 0};
    // Error, No Result, Result in turn: the last enabled one stays active.
    for (int tab = 2; tab >= 0; --tab) {
        if (tabs.enabled[tab])
            tabs.active = tab;
    }
    return tabs;
}

}  // namespace corvane::editors
