/*
 * Checks which records CHandlerList accepts and what it keeps of them. The tests fill
 * CMetaObjectHandlerEnumInfo records, pass them to AddHandler and read the list back by walking
 * it, from its head or through FindByName. A record is refused when its name or its key is already
 * taken, and a kept record must outlive the one it was made from.
 */
#include "studio/workspace/core/handler_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using MetaObj::CMetaObjectHandlerAttribute;
using MetaObj::CMetaObjectHandlerEnumInfo;

namespace {

CMetaObjectHandlerEnumInfo HandlerInfo(const char* name, const char* key) {
    CMetaObjectHandlerEnumInfo info;
    MetaObj::CopyField(info.m_displayName, name);
    MetaObj::CopyField(info.m_key, key);
    return info;
}

std::vector<std::string> Names(const CHandlerList& list) {
    std::vector<std::string> names;
    // GetNext returns the element at pos and moves pos on, to null after the last one, so the
    // names come out in list order.
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
        names.emplace_back(
            static_cast<const CMetaObjectHandlerEnumInfo*>(list.GetNext(pos))->m_displayName);
    return names;
}

}  // namespace

TEST(HandlerListTest, TheFirstOfANameOrAKeyWinsIgnoringCase) {
    CHandlerList list;
    EXPECT_FALSE(list.AddHandler(nullptr));
    const struct {
        const char* name;
        const char* key;
        bool added;
    } cases[] = {
        {"Class File", "CLASS", true},   // the built-in registration comes first
        {"class file", "Plug1", false},  // same name in another case
        {"Beans", "BEAN", true},         //
        {"Other Beans", "bean", false},  // same key in another case
        {"\xC9t\xE9", "E1", true},       // names outside ASCII fold with the code page
        {"\xE9T\xC9", "E2", false},      //
        {"", "", true},                  // an empty name and key once
        {"", "", false},                 // and not twice
    };
    // One list takes all the rows, so their order matters: a refused row must follow the row it
    // clashes with. "class file" clashes by name alone and "bean" by key alone, which tests the
    // two rules separately.
    for (const auto& c : cases) {
        const CMetaObjectHandlerEnumInfo info = HandlerInfo(c.name, c.key);
        EXPECT_EQ(list.AddHandler(&info), c.added ? TRUE : FALSE) << c.name << "/" << c.key;
    }
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Class File", "Beans", "\xC9t\xE9", ""}));
    ASSERT_NE(list.FindByName("BEANS"), nullptr);
    EXPECT_STREQ(list.FindByName("BEANS")->m_key, "BEAN");
    EXPECT_EQ(list.FindByName("Nobody"), nullptr);
    EXPECT_EQ(list.FindByName(nullptr), nullptr);
}

TEST(HandlerListTest, KeepsItsOwnDeepCopies) {
    CHandlerList list;
    {
        CMetaObjectHandlerEnumInfo info = HandlerInfo("Beans", "BEAN");
        // 1500 characters are more than the field holds; the copy is cut, and 1023 of them are
        // expected back below.
        MetaObj::CopyField(info.m_serverPath, std::string(1500, 'p').c_str());
        info.m_supportsScanning = 1;
        info.AddAttribute(new CMetaObjectHandlerAttribute("BEAN", "Path", "/opt/beans"));
        ASSERT_TRUE(list.AddHandler(&info));
        // The caller's record goes (as the enumerator's do when it moves on).
    }
    const CMetaObjectHandlerEnumInfo* kept = list.FindByName("Beans");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(std::string(kept->m_serverPath), std::string(1023, 'p'));
    EXPECT_EQ(kept->m_supportsScanning, 1);
    ASSERT_EQ(kept->m_attributes.size(), 1u);
    EXPECT_EQ(kept->m_attributes[0]->m_handlerKey, "BEAN");
    EXPECT_EQ(kept->m_attributes[0]->m_key, "Path");
    EXPECT_EQ(kept->m_attributes[0]->m_value, "/opt/beans");
}

TEST(HandlerListTest, FieldsFilledWithoutTerminatorAreReadAndKeptCutToWidth) {
    CHandlerList list;
    CMetaObjectHandlerEnumInfo full = HandlerInfo("", "K1");
    // memset fills the array to its last byte and leaves no terminating zero, which CopyField
    // would not do.
    memset(full.m_displayName, 'A', sizeof full.m_displayName);
    memset(full.m_serverPath, 'p', sizeof full.m_serverPath);
    ASSERT_TRUE(list.AddHandler(&full));
    const auto* kept = static_cast<const CMetaObjectHandlerEnumInfo*>(list.GetHead());
    EXPECT_EQ(std::string(kept->m_displayName), std::string(49, 'A'));
    EXPECT_EQ(std::string(kept->m_serverPath), std::string(1023, 'p'));
    // The same name once cut: refused, not compared with the bytes behind the field.
    const CMetaObjectHandlerEnumInfo same = HandlerInfo(std::string(49, 'a').c_str(), "K2");
    EXPECT_FALSE(list.AddHandler(&same));
    CMetaObjectHandlerEnumInfo fullKey = HandlerInfo("Other", "");
    memset(fullKey.m_key, 'k', sizeof fullKey.m_key);
    EXPECT_TRUE(list.AddHandler(&fullKey));
    // The name is new, so a refusal can come only from the key: nine capitals must match the
    // overfilled key once that is cut to nine characters.
    const CMetaObjectHandlerEnumInfo sameKey = HandlerInfo("Third", std::string(9, 'K').c_str());
    EXPECT_FALSE(list.AddHandler(&sameKey));
}
