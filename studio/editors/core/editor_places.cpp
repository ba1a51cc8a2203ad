#include "studio/editors/core/editor_places.h"

#include "studio/editors/core/property_tables.h"

namespace corvane::editors {

PropertyPlace PlaceOfProperty(int id) {
    // A property id is shown in the same place whichever kind offers it; an id no kind offers
    // (a build-output row naming just the action) opens the editor.
    for (ActionKind kind : KindsWithPropertyTables()) {
        if (const PropertyRow* row = FindPropertyRow(kind, id))
            return row->place;
    }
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
