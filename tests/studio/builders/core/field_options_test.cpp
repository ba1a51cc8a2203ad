/*
 * Checks how three field option classes are archived, and how names, quotes and table attributes
 * are turned into page text. Stored and Load run an object through an archive over memory, so
 * tests can compare raw bytes or read them back into a second object. Fixed byte lists are needed
 * beside the round trips, since a layout changed equally in saving and loading would still give
 * back the same values.
 */
#include "studio/builders/core/field_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "studio/builders/core/page_format.h"

namespace {

using corvane::builders::EncodeQuotesAsTags;
using corvane::builders::MakeIdentifier;
using corvane::builders::WriteTableTag;

std::string Stored(CObject& object) {
    CMemFile mem;
    {
        // The inner block ends the archive before the bytes are read, because the archive buffers
        // its output and flushes it when destroyed.
        CArchive ar(&mem, CArchive::store);
        object.Serialize(ar);
    }
    const std::vector<BYTE>& bytes = mem.Data();
    return std::string(bytes.begin(), bytes.end());
}

// The file reads straight from the caller's bytes, which must last until the call returns; a
// temporary from Stored does.
void Load(CObject& object, const std::string& bytes) {
    CMemFile mem(reinterpret_cast<const BYTE*>(bytes.data()), UINT(bytes.size()));
    CArchive ar(&mem, CArchive::load);
    object.Serialize(ar);
}

// Takes a list of integers so that zero bytes are kept, where a plain string literal would end at
// the first one, and so that values such as 0xFF need no cast.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values)
        bytes += static_cast<char>(v);
    return bytes;
}

// Numbers are stored low byte first, and flags take four bytes. The 17 bytes of the text options
// are 2 + 4 + 4 + 2, one length byte for the empty text and 4 for the password flag. A choice
// stores its selected flag between label and value.
TEST(BuilderFieldOptions, DefaultsStoreTheirKnownBytes) {
    CTextOptions text;
    EXPECT_EQ(Stored(text), Bytes({1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
    CCheckboxValues checkbox;
    EXPECT_EQ(Stored(checkbox), Bytes({1, '1', 0, 0, 0, 0}));
    CFieldValue choice("Yes", "Y", TRUE);
    EXPECT_EQ(Stored(choice), Bytes({3, 'Y', 'e', 's', 1, 0, 0, 0, 1, 'Y'}));
}

// Lengths up to 254 take one byte. From 255 on, 0xFF announces a two-byte length, and from 0xFFFE
// on a further 0xFFFF announces a four-byte one: 70000 is 0x11170, stored as 70 11 01 00.
TEST(BuilderFieldOptions, DefaultTextTakesEveryLengthPrefixForm) {
    const struct {
        int length;
        std::string prefix;
    } cases[] = {
        {0, Bytes({0})},
        {254, Bytes({0xFE})},
        {255, Bytes({0xFF, 0xFF, 0x00})},
        {300, Bytes({0xFF, 0x2C, 0x01})},
        {0xFFFD, Bytes({0xFF, 0xFD, 0xFF})},
        {0xFFFE, Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
        {70000, Bytes({0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
    };
    for (const auto& c : cases) {
        CTextOptions options;
        options.m_strDefault = CString(std::string(c.length, 'x').c_str());
        const std::string bytes = Stored(options);
        // Rows, maximum length and multi-line flag, width, then the text and the password flag.
        ASSERT_EQ(bytes.size(), 12 + c.prefix.size() + c.length + 4) << c.length;
        // For length 300 the total is 12 + 3 + 300 + 4 = 319 bytes, and the prefix FF 2C 01 holds
        // 0x012C, which is 300.
        EXPECT_EQ(bytes.substr(12, c.prefix.size()), c.prefix) << c.length;
        CTextOptions back;
        Load(back, bytes);
        EXPECT_EQ(back.m_strDefault.GetLength(), c.length);
    }
}

// The values are picked to show lost signs or bytes: a negative width, the largest LONG and a
// character above 0x7F.
TEST(BuilderFieldOptions, LoadingGivesBackWhatWasStored) {
    CTextOptions text;
    text.m_bPassword = TRUE;
    text.m_bMultiLine = TRUE;
    text.SetWidth(-3);
    text.m_nMaxLength = 2147483647;
    text.SetRows(100);
    text.m_strDefault = "caf\xE9";
    CTextOptions textBack;
    Load(textBack, Stored(text));
    EXPECT_EQ(textBack.m_bPassword, 1);
    EXPECT_EQ(textBack.m_bMultiLine, 1);
    EXPECT_EQ(textBack.GetWidth(), -3);
    EXPECT_EQ(textBack.m_nMaxLength, 2147483647);
    EXPECT_EQ(textBack.GetRows(), 100);
    EXPECT_EQ(textBack.m_strDefault, "caf\xE9");

    CCheckboxValues box;
    box.m_strCheckedValue = "on";
    box.m_bChecked = TRUE;
    CCheckboxValues boxBack;
    Load(boxBack, Stored(box));
    EXPECT_EQ(boxBack.m_strCheckedValue, "on");
    EXPECT_EQ(boxBack.m_bChecked, 1);

    CFieldValue choice("Label", "", FALSE);
    // Starts with different values, so loading must overwrite them even with an empty text and a
    // cleared flag.
    CFieldValue choiceBack("x", "y", TRUE);
    Load(choiceBack, Stored(choice));
    EXPECT_EQ(choiceBack.m_strLabel, "Label");
    EXPECT_EQ(choiceBack.m_strValue, "");
    EXPECT_EQ(choiceBack.m_bSelected, 0);
}

// Archives that hold objects create them from their class name, so renaming a class would break
// loading them.
TEST(BuilderFieldOptions, ClassesAreCreatedByName) {
    for (const char* name : {"CTextOptions", "CCheckboxValues", "CFieldValue"}) {
        CRuntimeClass* type = CRuntimeClass::FromName(name);
        ASSERT_NE(type, nullptr) << name;
        CObject* object = type->CreateObject();
        ASSERT_NE(object, nullptr) << name;
        EXPECT_STREQ(object->GetRuntimeClass()->m_lpszClassName, name);
        delete object;
    }
}

// Works in place and keeps underscores too. 0x82 starts a double-byte character, so the byte after
// it is copied unchecked, even a space or a hyphen.
TEST(BuilderFieldNames, MakeIdentifierKeepsLettersDigitsAndDoubleByteCharacters) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Order Date", "OrderDate"},
        {"unit-price($)", "unitprice"},
        {"   ", ""},
        {"a_b9", "a_b9"},
        {"x\x82-y", "x\x82-y"},  // the byte after a lead byte stays, whatever it is
        {"\x82 ", "\x82 "},
        {"end\x82", "end\x82"},  // a lead byte at the end stays alone
        {"", ""},
    };
    for (const auto& c : cases) {
        CString text = c.in;
        MakeIdentifier(text);
        EXPECT_EQ(text, c.out) << c.in;
    }
}

// The tags contain no quotes themselves, so encoding a text twice gives the same result as
// encoding it once.
TEST(BuilderFieldNames, EncodeQuotesAsTags) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"it's", "it<@SQ>s"},
        {"say \"hi\"", "say <@DQ>hi<@DQ>"},
        {"<@SQ>", "<@SQ>"},
        {"'\"'", "<@SQ><@DQ><@SQ>"},
        {"", ""},
    };
    for (const auto& c : cases) {
        CString text = c.in;
        EncodeQuotesAsTags(text);
        EXPECT_EQ(text, c.out) << c.in;
    }
}

// The border is always written, with "none" and an empty text becoming 0. The other attributes are
// left out when empty or "default". Both words are matched by exact case, so "None" and "Default"
// are written as they stand.
TEST(BuilderPageFormat, TableTagWritesOnlyTheAttributesThatAreSet) {
    const struct {
        const char* border;
        const char* borderColor;
        const char* background;
        const char* spacing;
        const char* padding;
        const char* tag;
    } cases[] = {
        {"0", "default", "default", "default", "default", "<table border=0>\r\n"},
        {"none", "default", "#FFFFFF", "default", "4",
         "<table border=0 cellpadding=4 bgcolor=\"#FFFFFF\">\r\n"},
        {"", "", "", "", "", "<table border=0>\r\n"},
        {"Default", "red", "Default", "2", "3",
         "<table border=Default cellspacing=2 cellpadding=3 bgcolor=\"Default\" "
         "bordercolor=\"red\">\r\n"},
        {"None", "default", "default", "default", "default", "<table border=None>\r\n"},
    };
    for (const auto& c : cases) {
        CPageFormat format;
        format.m_strBorderWidth = c.border;
        format.m_strBorderColor = c.borderColor;
        format.m_strBackgroundColor = c.background;
        format.m_strCellSpacing = c.spacing;
        format.m_strCellPadding = c.padding;
        CString out = "x";
        WriteTableTag(format, out);
        EXPECT_EQ(out, CString("x") + c.tag);
    }
    CString fresh;
    WriteTableTag(CPageFormat(), fresh);
    EXPECT_EQ(fresh, "<table border=0>\r\n");
}

}  // namespace
