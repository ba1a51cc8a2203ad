/*
 * Pins down when two cached method entries count as the same method and how a property's accessor
 * name is formed. Fresh entries come from the two builders, one field is altered, and the result
 * is compared with an untouched entry in both directions. Type descriptions are then compared on
 * their own for enumeration and structure members. The accessor names are checked from a table of
 * names, kinds and a boolean flag. The tests share no state.
 */
#include "handlers/common/method_cache.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// All parameters get the same integer type, so two of them differ just in name and direction until
// a case changes something else.
std::unique_ptr<CParamCacheEntry> Param(const char16_t* name, uint32_t direction) {
    auto param = std::make_unique<CParamCacheEntry>();
    param->m_name = CWideString(name);
    param->m_type =
        MetaObj::CTypeDesc(MetaObj::kTypeInt, CWideString(u"Int"), CWideString(u"VT_I4"));
    param->m_direction = direction;
    return param;
}

// Builds a new entry with its own parameter list on each call. Two results share no pointers, so
// they can be equal only if the comparison follows the list and looks at the contents.
std::unique_ptr<CMethodCacheEntry> Entry() {
    auto entry = std::make_unique<CMethodCacheEntry>();
    entry->m_displayName = CWideString(u"getSize");
    entry->m_memberName = CWideString(u"Size");
    entry->m_documentation = CWideString(u"the size");
    entry->m_returnType =
        MetaObj::CTypeDesc(MetaObj::kTypeInt, CWideString(u"Int"), CWideString(u"VT_I4"));
    entry->m_kind = kMethodKindGet;
    entry->m_params = std::make_unique<CParamCacheList>();
    entry->m_params->push_back(Param(u"index", 0));
    entry->m_params->push_back(Param(u"unit", 2));
    return entry;
}

// Each row makes one change, so a failing row names the field that the comparison treats wrongly.
// Documentation is the one changed field that must not matter.
TEST(MethodCacheEntry, EqualityLooksAtNamesTypesKindAndEveryParameter) {
    const struct {
        const char* change;
        std::function<void(CMethodCacheEntry&)> apply;
        bool equal;
    } cases[] = {
        {"nothing", [](CMethodCacheEntry&) {}, true},
        {"documentation", [](CMethodCacheEntry& e) { e.m_documentation = CWideString(u"x"); },
         true},
        {"display name", [](CMethodCacheEntry& e) { e.m_displayName = CWideString(u"size"); },
         false},
        {"member name case", [](CMethodCacheEntry& e) { e.m_memberName = CWideString(u"size"); },
         false},
        {"kind", [](CMethodCacheEntry& e) { e.m_kind = kMethodKindSet; }, false},
        {"return by reference", [](CMethodCacheEntry& e) { e.m_returnType.SetByReference(1); },
         false},
        {"return second name",
         [](CMethodCacheEntry& e) { e.m_returnType.SetSecondName(CWideString(u"VT_I2")); }, false},
        {"return array bounds",
         [](CMethodCacheEntry& e) { e.m_returnType.ResetArrayBounds().AddBound(0, 3); }, false},
        {"parameter name",
         [](CMethodCacheEntry& e) { (*e.m_params)[1]->m_name = CWideString(u"units"); }, false},
        {"parameter direction", [](CMethodCacheEntry& e) { (*e.m_params)[0]->m_direction = 1; },
         false},
        {"parameter optional", [](CMethodCacheEntry& e) { (*e.m_params)[0]->m_optional = 1; },
         false},
        {"parameter variant", [](CMethodCacheEntry& e) { (*e.m_params)[1]->m_variant = 1; }, false},
        {"parameter type",
         [](CMethodCacheEntry& e) { (*e.m_params)[1]->m_type.SetKind(MetaObj::kTypeReal); }, false},
        {"parameter count", [](CMethodCacheEntry& e) { e.m_params->pop_back(); }, false},
        {"no parameter list", [](CMethodCacheEntry& e) { e.m_params.reset(); }, false},
    };
    for (const auto& c : cases) {
        auto changed = Entry();
        c.apply(*changed);
        // Both orders are tried because the two sides can differ in shape. With "no parameter
        // list" the null list is first on the right and then on the left.
        EXPECT_EQ(*Entry() == *changed, c.equal) << c.change;
        EXPECT_EQ(*changed == *Entry(), c.equal) << c.change;
    }
    // Two entries without a list are equal, although one missing list against a filled one is not.
    auto left = Entry();
    auto right = Entry();
    left->m_params.reset();
    right->m_params.reset();
    EXPECT_TRUE(*left == *right);
}

TEST(MethodCacheEntry, EnumerationMembersAndStructureMembersCount) {
    MetaObj::CTypeDesc colours(MetaObj::kTypeEnum, 0, false);
    colours.GetEnumMembers()->Add(CWideString(u"Red"), 1);
    MetaObj::CTypeDesc other = colours;
    EXPECT_TRUE(SameTypeDesc(colours, other));
    // Adding to the copy must leave the original alone. If both shared one member list, they would
    // still compare equal here and the next check would fail.
    other.GetEnumMembers()->Add(CWideString(u"Blue"), 4);
    EXPECT_FALSE(SameTypeDesc(colours, other));

    MetaObj::CTypeDesc point(MetaObj::kTypeStruct, 0, false);
    point.GetStructMembers()->Add(MetaObj::CTypeDesc(MetaObj::kTypeInt, 0, false));
    MetaObj::CTypeDesc renamed = point;
    renamed.GetStructMembers()->SetName(CWideString(u"{guid}"));
    EXPECT_FALSE(SameTypeDesc(point, renamed));
}

// A name that begins with "get" or "set" in any letter case stays as it is, even for the other
// kind: "getaway" is unchanged for a set. For "is" the beginning is not enough, since "Island"
// becomes "isIsland" while "Is" stays.
TEST(AccessorName, PutsTheAccessorWordInFrontUnlessTheNameHasIt) {
    const struct {
        const char16_t* name;
        uint32_t kind;
        bool boolean;
        const char16_t* expected;
    } cases[] = {
        {u"Name", kMethodKindGet, false, u"getName"},
        {u"Name", kMethodKindSet, false, u"setName"},
        {u"Visible", kMethodKindGet, true, u"isVisible"},
        {u"Visible", kMethodKindSet, true, u"setVisible"},
        {u"GetterName", kMethodKindGet, false, u"GetterName"},
        {u"SETTINGS", kMethodKindGet, false, u"SETTINGS"},
        {u"getaway", kMethodKindSet, false, u"getaway"},
        {u"Is", kMethodKindGet, true, u"Is"},
        {u"Island", kMethodKindGet, true, u"isIsland"},
        {u"Ready", kMethodKindInvoke, true, u"Ready"},
        {u"Font", kMethodKindSetRef, false, u"Font"},
        {u"Ge", kMethodKindGet, false, u"getGe"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(AccessorName(CWideString(c.name), c.kind, c.boolean) == CWideString(c.expected))
            << std::u16string(c.name).size() << " " << c.kind;
    }
}

}  // namespace
