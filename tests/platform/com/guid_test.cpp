/*
 * Checks the conversion between GUID structs and their text, and between narrow and UTF-16
 * strings. Python's uuid module serves as an independent reference: a script prints text and
 * little-endian bytes, and the first test takes these through the parser and both writers. The
 * other GUID tests fix the buffer size, the letter case and the error codes of a failed parse. The
 * tests that reach the ProgID fallback load HKEY_CLASSES_ROOT first, since the outcome depends on
 * that hive. The remaining tests cover the Windows-1252 mapping and its replacement character.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/registry/registry.h"
#include "support/corvane_home.h"
#include "support/outside_tools.h"

namespace {

using corvane::com::NarrowFromWide;
using corvane::com::WideFromNarrow;

std::string TextOf(REFGUID guid) {
    OLECHAR text[39];
    // The text needs 39 units: two braces, 32 digits, four dashes and the terminator, which the
    // return value counts as well.
    EXPECT_EQ(StringFromGUID2(guid, text, 39), 39);
    return NarrowFromWide(text);
}

// Bytes come out in memory order, so on a little-endian machine a GUID whose first field is
// 0x00020400 starts with "00040200".
std::string BytesHex(const void* data, size_t size) {
    std::string hex;
    char pair[3];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", static_cast<const uint8_t*>(data)[i]);
        hex += pair;
    }
    return hex;
}

struct PythonUuid {
    std::string text;     // str(u): lower-case, without braces
    std::string bytesLe;  // u.bytes_le in hexadecimal
};

// Fixed identifiers, the extremes and random ones, as python's uuid module writes them.
std::vector<PythonUuid> PythonUuids() {
    const std::string script = corvane::test::MakeTempDir("guid") + "/uuids.py";
    EXPECT_TRUE(corvane::test::WriteFile(
        script,
        "import uuid\n"
        "for u in [uuid.UUID('00020400-0000-0000-c000-000000000046'), uuid.UUID(int=0),\n"
        "          uuid.UUID(int=(1 << 128) - 1),\n"
        "          uuid.UUID('01234567-89ab-cdef-fedc-ba9876543210'),\n"
        "          uuid.uuid4(), uuid.uuid4(), uuid.uuid4()]:\n"
        "    print(str(u), u.bytes_le.hex())\n"));
    FILE* pipe = popen((std::string(corvane::test::kPython) + " " + script).c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string output;
    char chunk[256];
    // The chunks are joined before any parsing, so a line split over two reads would still come
    // out whole.
    while (pipe != nullptr && std::fgets(chunk, sizeof chunk, pipe) != nullptr) {
        output += chunk;
    }
    // A pipe that did not open counts as -1 and so fails here, just like a script that exits with
    // an error.
    EXPECT_EQ(pipe != nullptr ? pclose(pipe) : -1, 0);
    std::vector<PythonUuid> uuids;
    std::istringstream lines(output);
    PythonUuid u;
    // Each printed line holds two fields parted by a blank, and the loop ends at the first pair
    // that cannot be read in full.
    while (lines >> u.text >> u.bytesLe) {
        uuids.push_back(u);
    }
    // Four fixed and three random values make seven. Without this check an empty list would let
    // the caller's loop pass with nothing compared.
    EXPECT_EQ(uuids.size(), 7u) << output;
    return uuids;
}

std::string Upper(std::string text) {
    for (char& c : text) {
        // toupper is only defined for EOF and values of unsigned char, so a negative char must be
        // cast first.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

TEST(GuidText, MatchesPythonTextAndByteLayout) {
    ASSERT_TRUE(corvane::test::HavePython());
    for (const PythonUuid& u : PythonUuids()) {
        SCOPED_TRACE(u.text);
        const std::string braced = "{" + Upper(u.text) + "}";

        // Python's lower-case text parses into the struct whose memory is bytes_le.
        CLSID parsed;
        ASSERT_EQ(CLSIDFromString(WideFromNarrow(("{" + u.text + "}").c_str()).c_str(), &parsed),
                  S_OK);
        EXPECT_EQ(BytesHex(&parsed, sizeof parsed), u.bytesLe);

        // The struct built from bytes_le writes python's text, upper-case and braced.
        GUID fromBytes;
        for (size_t i = 0; i < sizeof fromBytes; ++i) {
            // Two digits make one byte: for i = 1 the digits at offsets 2 and 3 are read in base
            // 16.
            reinterpret_cast<uint8_t*>(&fromBytes)[i] =
                static_cast<uint8_t>(std::stoi(u.bytesLe.substr(2 * i, 2), nullptr, 16));
        }
        EXPECT_EQ(TextOf(fromBytes), braced);

        // StringFromIID allocates the text, so the caller must return it with CoTaskMemFree.
        LPOLESTR allocated = nullptr;
        ASSERT_EQ(StringFromIID(fromBytes, &allocated), S_OK);
        EXPECT_EQ(NarrowFromWide(allocated), braced);
        CoTaskMemFree(allocated);
    }
    EXPECT_EQ(TextOf(IID_IDispatch), "{00020400-0000-0000-C000-000000000046}");
}

TEST(GuidText, BufferMustHoldTheWholeText) {
    OLECHAR text[39] = {};
    // Room for 38 units lacks only the terminator, yet the call reports 0 and leaves no partial
    // text behind.
    EXPECT_EQ(StringFromGUID2(IID_IUnknown, text, 38), 0);
    EXPECT_EQ(text[0], 0);
    EXPECT_EQ(StringFromGUID2(IID_IUnknown, text, 39), 39);
    EXPECT_EQ(text[38], 0);
}

TEST(GuidText, ParsesEitherCaseAndMixed) {
    IID iid;
    for (const char16_t* text :
         {u"{00020400-0000-0000-C000-000000000046}", u"{00020400-0000-0000-c000-000000000046}"}) {
        ASSERT_EQ(IIDFromString(text, &iid), S_OK);
        EXPECT_EQ(iid, IID_IDispatch);
    }
    ASSERT_EQ(IIDFromString(u"{aBcDeF01-2345-6789-AbCd-eF0123456789}", &iid), S_OK);
    EXPECT_EQ(TextOf(iid), "{ABCDEF01-2345-6789-ABCD-EF0123456789}");
}

TEST(GuidText, RefusesMalformedTexts) {
    // Text that is no GUID may be looked up as a ProgID, so the test sets up the hive itself and
    // does not depend on what another test loaded.
    ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CLASSES_ROOT, ""));
    const char16_t* malformed[] = {
        u"",
        u"00020400-0000-0000-C000-000000000046",     // no braces
        u"{00020400-0000-0000-C000-000000000046",    // no closing brace
        u"(00020400-0000-0000-C000-000000000046)",   // other brackets
        u"{00020400-0000-0000-C000-0000000000461}",  // one digit too many
        u"{00020400-0000-0000-C000-00000000004}",    // one digit short
        u"{00020400-0000-0000-C000-000000000046}x",  // trailing text
        u"{000204000-000-0000-C000-000000000046}",   // dash moved
        u"{00020400+0000-0000-C000-000000000046}",   // not a dash
        u"{00020400000000000C000000000000046}",      // no dashes
        u"{0002040G-0000-0000-C000-000000000046}",   // not a hexadecimal digit
        u"{ 0020400-0000-0000-C000-000000000046}",   // a space
        u"Corvane.NoSuchClass",                      // neither a GUID nor a known ProgID
    };
    for (const char16_t* text : malformed) {
        SCOPED_TRACE(NarrowFromWide(text));
        // Starting from a non-null value shows that the failed call itself resets the output to
        // GUID_NULL.
        CLSID clsid = IID_IDispatch;
        EXPECT_EQ(CLSIDFromString(text, &clsid), CO_E_CLASSSTRING);
        EXPECT_EQ(clsid, GUID_NULL);
        IID iid = IID_IDispatch;
        // The same text gives another error code here, because an interface identifier has no
        // ProgID to fall back to.
        EXPECT_EQ(IIDFromString(text, &iid), E_INVALIDARG);
    }
}

// The default value of the ProgID's CLSID subkey supplies the GUID text, which is then parsed like
// a braced one. IIDFromString refuses the same name although the key exists.
TEST(GuidText, ClassTextFallsBackToProgId) {
    ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CLASSES_ROOT,
                                            "[Corvane.GuidTest\\CLSID]\n"
                                            "@=sz:\"{00020400-0000-0000-C000-000000000046}\"\n"));
    CLSID clsid;
    ASSERT_EQ(CLSIDFromString(u"Corvane.GuidTest", &clsid), S_OK);
    EXPECT_EQ(clsid, IID_IDispatch);
    IID iid;
    EXPECT_EQ(IIDFromString(u"Corvane.GuidTest", &iid), E_INVALIDARG);
}

TEST(NarrowText, ConvertsThroughWindows1252) {
    struct Case {
        const char* narrow;
        const char16_t* wide;
    };
    const Case cases[] = {
        {"plain", u"plain"},
        {"\x80 \x9F \xE9 \xFF", u"\u20AC \u0178 \u00E9 \u00FF"},
        {"\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},  // unassigned bytes
        {"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.narrow);
        EXPECT_EQ(WideFromNarrow(c.narrow), c.wide);
        // Both directions are compared, so a pair that maps correctly one way only would still
        // fail.
        EXPECT_EQ(NarrowFromWide(c.wide), c.narrow);
    }
    std::string every;
    // Byte 0 is left out because it would end the C string; the other 255 must survive the round
    // trip unchanged.
    for (int byte = 1; byte < 256; ++byte) {
        every.push_back(static_cast<char>(byte));
    }
    EXPECT_EQ(NarrowFromWide(WideFromNarrow(every.c_str()).c_str()), every);
}

// Three characters without a byte give three question marks. The last one takes two UTF-16 units,
// so replacing unit by unit would yield "d" after two marks instead of one.
TEST(NarrowText, CharactersWithoutAByteBecomeQuestionMarks) {
    // U+0080 has no byte: 0x80 stands for the euro sign. A surrogate pair is one character.
    EXPECT_EQ(NarrowFromWide(u"a\u0080b\u4E2Dc\U0001F600d"), "a?b?c?d");
    // A null pointer converts to an empty string in both directions.
    EXPECT_EQ(NarrowFromWide(nullptr), "");
    EXPECT_EQ(WideFromNarrow(nullptr), u"");
}

}  // namespace
