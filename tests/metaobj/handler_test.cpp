/*
 * Pins down CObjectInfo and its CObjectProperty list, above all the flat byte block that WriteFlat
 * produces and ReadFlat parses. Expected blocks are spelled out byte by byte, so a change of
 * layout fails even when writer and reader still agree with each other. Texts, flags and sized
 * property records follow one another without padding for alignment, and eight zero bytes close a
 * written block. ReadFlat must refuse a damaged block and leave no properties behind.
 */
#include "metaobj/handler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using MetaObj::CObjectInfo;
using MetaObj::CObjectProperty;

// Taking int values lets character literals and numbers such as 0xFF stand in one list without
// narrowing errors; each is cut to a byte here.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> out;
    for (int v : values) {
        out.push_back(static_cast<uint8_t>(v));
    }
    return out;
}

// The flags are left at their defaults, 1 and 0, and the byte-exact layout below relies on that.
// Changing this sample means changing those bytes too.
CObjectInfo SampleInfo() {
    CObjectInfo info;
    info.m_kind = 0;
    info.m_firstText = CWideString(u"ab");
    info.AddProperty(CObjectProperty(CWideString(u"N"), CWideString(u"v"), 1));
    return info;
}

TEST(ObjectInfoTest, DefaultsAndReset) {
    CObjectInfo info;
    EXPECT_EQ(info.m_kind, 2u);
    EXPECT_EQ(info.m_firstFlag, 1);
    EXPECT_EQ(info.m_secondFlag, 0);
    EXPECT_TRUE(info.m_firstText.IsEmpty());
    EXPECT_EQ(info.GetPropertyCount(), 0);

    // The sample has kind 0 and a property, so Reset has to restore the default kind 2 and drop
    // the list rather than find them already in place.
    info = SampleInfo();
    info.m_secondFlag = 1;
    info.Reset();
    EXPECT_EQ(info.m_kind, 2u);
    EXPECT_EQ(info.m_secondFlag, 0);
    EXPECT_TRUE(info.m_firstText.IsEmpty());
    EXPECT_EQ(info.GetPropertyCount(), 0);

    CObjectProperty property;
    EXPECT_EQ(property.m_word1, 1u);
    EXPECT_EQ(property.m_word2, 0u);
    EXPECT_EQ(property.m_flag, 1);
    CObjectProperty given(CWideString(u"a"), CWideString(u"b"), 0);
    EXPECT_EQ(given.m_word1, 1u);
    EXPECT_EQ(given.m_flag, 0);

    MetaObj::CMethodInvokeStatus status;
    EXPECT_EQ(status.m_status, 0u);
    EXPECT_TRUE(status.m_source.IsEmpty());
}

// The original is both extended and reset after the copy, so a shared property list would show up
// as a wrong count or a lost name.
TEST(ObjectInfoTest, CopyIsDeep) {
    CObjectInfo original = SampleInfo();
    CObjectInfo copy(original);
    original.AddProperty(CObjectProperty(CWideString(u"x"), CWideString(u"y"), 0));
    original.Reset();
    ASSERT_EQ(copy.GetPropertyCount(), 1);
    EXPECT_EQ(copy.GetProperty(0)->m_name.Compare(u"N"), 0);
    EXPECT_EQ(copy.m_firstText.Compare(u"ab"), 0);
    // An index outside the list gives null, both past the end and below zero.
    EXPECT_EQ(copy.GetProperty(1), nullptr);
    EXPECT_EQ(copy.GetProperty(-1), nullptr);
}

// The sixteen bytes are 4 for the kind, 3 for an empty text, 2 flags, 3 for the other empty text
// and 4 for the property count. The zero trailer adds eight.
TEST(ObjectInfoFlatTest, EmptyDescriptionIsSixteenBytesInABlockOfTwentyFour) {
    CObjectInfo info;
    std::vector<uint8_t> block = info.WriteFlat();
    EXPECT_EQ(block, Bytes({2, 0, 0, 0,  // kind
                            0, 0, 0,     // no first text
                            1, 0,        // flags
                            0, 0, 0,     // no second text
                            0, 0, 0, 0,  // no properties
                            0, 0, 0, 0, 0, 0, 0, 0}));
}

// A text is a byte telling whether it has content, then UTF-16 units with the low byte first, then
// a zero unit: "ab" takes 1 + 4 + 2 = 7 bytes and an empty text 3. The record size leaves out its
// own four bytes: 5 for the name, 4, 5 for the value, 4 and 3 make 21.
TEST(ObjectInfoFlatTest, LayoutIsByteExact) {
    std::vector<uint8_t> block = SampleInfo().WriteFlat();
    EXPECT_EQ(block, Bytes({0,  0,   0, 0,                   // kind 0
                            1,  'a', 0, 'b', 0, 0, 0,        // first text
                            1,  0,                           // flags
                            0,  0,   0,                      // no second text
                            1,  0,   0, 0,                   // one property
                            21, 0,   0, 0,                   // its record size
                            1,  'N', 0, 0,   0,              // name
                            1,  0,   0, 0,                   // first word
                            1,  'v', 0, 0,   0,              // value
                            0,  0,   0, 0,                   // second word
                            1,  0,   0,                      // flag and two empty bytes
                            0,  0,   0, 0,   0, 0, 0, 0}));  // trailer
}

// Each field gets a value other than its default, so one that is skipped on either side is
// noticed.
TEST(ObjectInfoFlatTest, RoundTripKeepsEveryField) {
    CObjectInfo info;
    info.m_kind = 1;
    info.m_firstText = CWideString(u"C:\\x\\\u00e9t\u00e9.zcf");
    info.m_firstFlag = 0;
    info.m_secondFlag = 1;
    info.m_secondText = CWideString(u"second");
    std::u16string longValue(100, u'q');
    // The euro sign needs both bytes of its unit, and as the last character it also checks the end
    // of the long text.
    longValue[99] = u'\u20ac';
    CObjectProperty first(CWideString(u"Long"), CWideString(longValue.c_str()), 0);
    first.m_word1 = 0x12345678;
    first.m_word2 = 0xCAFEBABE;
    info.AddProperty(first);
    // A property with empty name and value must survive as a record of its own, not vanish from
    // the list.
    info.AddProperty(CObjectProperty(CWideString(), CWideString(), 1));

    std::vector<uint8_t> block = info.WriteFlat();
    CObjectInfo back;
    ASSERT_TRUE(back.ReadFlat(block.data(), block.size()));
    EXPECT_EQ(back.m_kind, 1u);
    EXPECT_EQ(back.m_firstText.Compare(info.m_firstText.GetString()), 0);
    EXPECT_EQ(back.m_firstFlag, 0);
    EXPECT_EQ(back.m_secondFlag, 1);
    EXPECT_EQ(back.m_secondText.Compare(u"second"), 0);
    ASSERT_EQ(back.GetPropertyCount(), 2);
    const CObjectProperty* read = back.GetProperty(0);
    EXPECT_EQ(read->m_name.Compare(u"Long"), 0);
    EXPECT_EQ(read->m_value.GetLength(), 100u);
    EXPECT_EQ(read->m_value.Compare(longValue.c_str()), 0);
    EXPECT_EQ(read->m_word1, 0x12345678u);
    EXPECT_EQ(read->m_word2, 0xCAFEBABEu);
    EXPECT_EQ(read->m_flag, 0);
    EXPECT_TRUE(back.GetProperty(1)->m_name.IsEmpty());
    EXPECT_TRUE(back.GetProperty(1)->m_value.IsEmpty());
    // Written again, the block is the same.
    EXPECT_EQ(back.WriteFlat(), block);
}

TEST(ObjectInfoFlatTest, LargerRecordSizeIsSkipped) {
    // A record may be longer than the fields this reader knows; the next one starts after it.
    std::vector<uint8_t> block =
        Bytes({2, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0,
               // record of 23 bytes: the 19 known ones and 4 more
               23, 0, 0, 0, 1, 'a', 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 9, 9, 9, 9,
               // second record
               19, 0, 0, 0, 1, 'b', 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0});
    // A record with a one-letter name and an empty value needs 5 + 4 + 3 + 4 + 3 = 19 bytes. The
    // reader must advance by the stated 23, or it would take the four 9s for the next record's
    // size.
    CObjectInfo info;
    ASSERT_TRUE(info.ReadFlat(block.data(), block.size()));
    ASSERT_EQ(info.GetPropertyCount(), 2);
    EXPECT_EQ(info.GetProperty(1)->m_name.Compare(u"b"), 0);
}

TEST(ObjectInfoFlatTest, DamagedBlocksAreRejected) {
    std::vector<uint8_t> good = SampleInfo().WriteFlat();
    // The trailer is not part of the data, and a block without it can be read, so only cuts inside
    // the data must fail.
    const size_t dataSize = good.size() - 8;
    // Cut at every byte of the data: never read past the end, always refused.
    for (size_t size = 0; size < dataSize; ++size) {
        // The bytes are copied into a vector of exactly this size, so a memory checker can catch a
        // read past the cut.
        std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
        // Starting from a filled object shows that a failed read also clears what was there
        // before.
        CObjectInfo info = SampleInfo();
        EXPECT_FALSE(info.ReadFlat(cut.data(), cut.size())) << "size " << size;
        EXPECT_EQ(info.GetPropertyCount(), 0) << "size " << size;
        EXPECT_TRUE(info.m_firstText.IsEmpty()) << "size " << size;
    }

    struct Case {
        const char* what;
        std::vector<uint8_t> block;
    };
    // Each block breaks one length rule. The record size 0x7FFFFFF0 is positive but close to the
    // 32-bit limit, so adding it to an offset can overflow. The size 6 covers the five-byte name
    // but not the word after it.
    const Case cases[] = {
        {"property count far beyond the data",
         Bytes({2, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"record size past the end", Bytes({2, 0, 0, 0,    0,    0,    0,    1, 0,   0, 0, 0, 1,
                                            0, 0, 0, 0xF0, 0xFF, 0xFF, 0x7F, 1, 'a', 0, 0, 0})},
        {"record size smaller than its fields",
         Bytes({2, 0,   0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 6, 0, 0, 0,
                1, 'a', 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0})},
        {"text without terminator", Bytes({2, 0, 0, 0, 1, 'a', 0, 'b', 0, 'c'})},
        {"null block", {}},
    };
    for (const Case& c : cases) {
        CObjectInfo info;
        // data() of an empty vector need not be null, so the null pointer is passed explicitly.
        EXPECT_FALSE(info.ReadFlat(c.block.empty() ? nullptr : c.block.data(), c.block.size()))
            << c.what;
        EXPECT_EQ(info.GetPropertyCount(), 0) << c.what;
    }
}

}  // namespace
