// The object pages' value rules: an attribute's value by its kind, and thread safety.

#include "studio/dialogs/core/object_page_rules.h"

#include <gtest/gtest.h>

#include "metaobj/handler.h"

namespace dlg = corvane::dialogs;

TEST(ObjectPageRules, AnAttributeShowsItsValueByKind) {
    struct Case {
        uint32_t kind;
        const char* text;
        uint32_t number;
        const char* shown;
    };
    const Case cases[] = {
        {1, "Cart", 42, "Cart"}, {2, "Cart", 42, "42"}, {2, "", 0xFFFFFFFF, "-1"},
        {0, "Cart", 42, ""},     {3, "Cart", 42, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        MetaObj::CObjectProperty attribute(CWideString("Name"), CWideString(c.text), 1);
        attribute.m_word1 = c.kind;
        attribute.m_word2 = c.number;
        EXPECT_EQ(dlg::ObjectDetailValue(attribute), c.shown);
    }
}

TEST(ObjectPageRules, ThreadSafetyIsYesNoOrUnknown) {
    const std::pair<uint32_t, UINT> cases[] = {{0, dlg::kThreadSafeNoTextId},
                                               {1, dlg::kThreadSafeYesTextId},
                                               {2, dlg::kThreadSafeUnknownTextId},
                                               {7, dlg::kThreadSafeUnknownTextId}};
    for (const auto& [value, id] : cases)
        EXPECT_EQ(dlg::ThreadSafetyTextId(value), id) << value;
}
