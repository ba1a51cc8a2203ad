#pragma once
// Where the place a find or a build-output row names (an action and one of its property ids)
// is shown, and which tab of the result-HTML view an action opens on.
//
// Thread-safe (no state).

namespace corvane::editors {

enum class PropertyPlace {
    kTreeEntry,         // the action's name: its entry in the tree
    kPropertiesWindow,  // a property the properties window edits
    kHtmlText,          // one of the action's HTML texts
    kEditor,            // a control of the action's editor
};

PropertyPlace PlaceOfProperty(int propertyId);

// The result-HTML tab of an HTML-text property: Result 0, No Result 1, Error 2.
constexpr int ResultTabOfProperty(int propertyId) {
    return propertyId - 3;
}

// The result-HTML view's tabs for an action: each enabled when the action has that text, the
// Result tab active when it has Results HTML, else No Result, else Error, else the (disabled)
// Result tab.
struct ResultTabs {
    bool enabled[3];
    int active;
};
ResultTabs ChooseResultTabs(bool results, bool noResults, bool error);

}  // namespace corvane::editors
