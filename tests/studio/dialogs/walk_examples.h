#pragma once
// What the find and replace walks share: the example files they copy into their project, and a
// way to plant the texts they look for at known places in them.

#include <gtest/gtest.h>

#include <string>

namespace corvane::test {

inline constexpr const char* kWalkExampleFiles[] = {
    "catalogue.zaf",  "class_editor.zcf", "database_actions.zaf", "every_action.zaf",
    "new_record.zaf", "properties.zaf",   "search_builder.zaf",   "two_classes.zcf"};

// Plants a text after the first occurrence of the anchor; the anchor must be there.
inline void PlantAfter(std::string& text, const std::string& anchor, const std::string& planted) {
    const size_t at = text.find(anchor);
    ASSERT_NE(at, std::string::npos) << anchor;
    text.insert(at + anchor.size(), planted);
}

}  // namespace corvane::test
