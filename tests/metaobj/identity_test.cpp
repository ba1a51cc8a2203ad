#include "metaobj/identity.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Copies the attributes into plain pairs, so one comparison checks keys, values, count and order.
Pairs AttributesOf(const CObjectIdentity& id) {
    Pairs pairs;
    for (const auto& attribute : id.GetAttributes()) {
        pairs.emplace_back(attribute.key, attribute.value);
    }
    return pairs;
}

TEST(ObjectIdentity, ParsesTheTextForm) {
    struct Case {
        const char* text;
        int32_t result;
        const char* handler;
        const char* name;
        const char* base;
        Pairs attributes;
        bool valid;
    };
    // The first "://" ends the handler, and each "?" starts an attribute that is split at its
    // first "=": "a=b=c" gives the key a and the value "b=c". Keys and values lose surrounding
    // blanks and tabs, but handler and name keep theirs. A piece without "=" or with an empty key
    // is dropped. The result is 1 when "://" was found, and IsValid further needs both a handler
    // and a name.
    const Case cases[] = {
        {"COM://Excel.Application?Host=srv1?User=bob",
         1,
         "COM",
         "Excel.Application",
         "COM://Excel.Application",
         {{"Host", "srv1"}, {"User", "bob"}},
         true},
        {"COM://X? Host = a ", 1, "COM", "X", "COM://X", {{"Host", "a"}}, true},
        {"COM://X?flag", 1, "COM", "X", "COM://X", {}, true},
        {"COM://X?=v?k=?\tK2\t=\tv 2\t",
         1,
         "COM",
         "X",
         "COM://X",
         {{"k", ""}, {"K2", "v 2"}},
         true},
        {"COM://X?a=b=c", 1, "COM", "X", "COM://X", {{"a", "b=c"}}, true},
        {"nothing here", 0, "", "", "", {}, false},
        {"ZCF://", 1, "ZCF", "", "ZCF://", {}, false},
        {"://name", 1, "", "name", "://name", {}, false},
        {" JAVABEAN :// a.b ", 1, " JAVABEAN ", " a.b ", " JAVABEAN :// a.b ", {}, true},
        {"ZCF://dir\\file.zcf", 1, "ZCF", "dir\\file.zcf", "ZCF://dir\\file.zcf", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CObjectIdentity id;
        EXPECT_EQ(id.AssignText(c.text), c.result);
        EXPECT_EQ(id.GetFullText(), c.text);  // kept as given, not rebuilt
        EXPECT_EQ(id.GetHandlerName(), c.handler);
        EXPECT_EQ(id.GetObjectName(), c.name);
        EXPECT_EQ(id.GetBaseText(), c.base);
        EXPECT_EQ(AttributesOf(id), c.attributes);
        EXPECT_EQ(id.IsValid(), c.valid);

        // The constructor has to parse exactly as AssignText does.
        CObjectIdentity fromText(c.text);
        EXPECT_EQ(fromText.GetHandlerName(), c.handler);
        EXPECT_EQ(AttributesOf(fromText), c.attributes);
    }
}

TEST(ObjectIdentity, AssignTextReplacesAndNullClears) {
    CObjectIdentity id("COM://A?Host=h");
    // The new text has no attributes, so Host from the earlier one must be gone rather than merged
    // in.
    id.AssignText("ZCF://b");
    EXPECT_EQ(id.GetHandlerName(), "ZCF");
    EXPECT_EQ(id.GetAttributeCount(), 0);
    id.AssignText(nullptr);
    EXPECT_EQ(id.GetFullText(), "");
    EXPECT_EQ(id.GetHandlerName(), "");
    id.AssignText("COM://A");
    // An empty text clears the identity just as null does, including the parts parsed before.
    id.AssignText("");
    EXPECT_EQ(id.GetFullText(), "");
    EXPECT_EQ(id.GetObjectName(), "");
}

// The setters return 1 for a refusal and 0 otherwise; a refused call leaves the old value in
// place. RemoveAttribute differs: it returns 1 when something was removed and 0 when nothing
// matched.
TEST(ObjectIdentity, SettersRefuseSeparatorsAndRebuild) {
    CObjectIdentity id("COM://Excel.Application?Host=srv1?User=bob");
    EXPECT_EQ(id.SetAttribute("Host", "a=b"), 1);
    EXPECT_EQ(id.SetAttribute("Ho?st", "x"), 1);
    EXPECT_EQ(id.SetAttribute("k", "a://b"), 1);
    EXPECT_EQ(id.GetAttribute("Host"), "srv1");

    // The key matches in any case, and the stored spelling "Host" and its place in the text stay.
    // Only a new key, such as Port, goes to the end.
    EXPECT_EQ(id.SetAttribute("host", "x"), 0);
    EXPECT_EQ(id.GetAttribute("HOST"), "x");
    EXPECT_EQ(id.GetFullText(), "COM://Excel.Application?Host=x?User=bob");
    EXPECT_EQ(id.SetAttribute("Port", "8080"), 0);
    EXPECT_EQ(id.GetFullText(), "COM://Excel.Application?Host=x?User=bob?Port=8080");
    // The result is 0 although nothing is stored, so a caller cannot tell from it that the
    // attribute exists.
    EXPECT_EQ(id.SetAttribute("", "lost"), 0);  // an empty key adds nothing
    EXPECT_EQ(id.GetAttributeCount(), 3);

    EXPECT_EQ(id.SetObjectName("a://b"), 1);
    EXPECT_EQ(id.SetObjectName("a?b"), 1);
    EXPECT_EQ(id.SetHandlerName("C=M"), 1);
    EXPECT_EQ(id.GetObjectName(), "Excel.Application");
    EXPECT_EQ(id.SetObjectName("Word.Application"), 0);
    EXPECT_EQ(id.SetHandlerName("DCOM"), 0);
    EXPECT_EQ(id.GetFullText(), "DCOM://Word.Application?Host=x?User=bob?Port=8080");
    EXPECT_EQ(id.GetBaseText(), "DCOM://Word.Application");

    EXPECT_EQ(id.RemoveAttribute("USER"), 1);
    EXPECT_EQ(id.RemoveAttribute("User"), 0);
    // No stored key can contain a separator, so such a key, like a null one, simply finds nothing.
    EXPECT_EQ(id.RemoveAttribute("a=b"), 0);
    EXPECT_EQ(id.RemoveAttribute(nullptr), 0);
    EXPECT_EQ(id.GetFullText(), "DCOM://Word.Application?Host=x?Port=8080");
    EXPECT_EQ(id.GetAttribute("missing"), "");
    EXPECT_EQ(id.GetAttribute(nullptr), "");
}

TEST(ObjectIdentity, BuiltFromPartsAndCopied) {
    CObjectIdentity id("ZCF", "classes\\util.zcf");
    EXPECT_EQ(id.GetFullText(), "ZCF://classes\\util.zcf");
    EXPECT_EQ(id.GetBaseText(), "ZCF://classes\\util.zcf");
    EXPECT_TRUE(id.IsValid());
    CObjectIdentity copy(id);
    // Changing the copy must leave the source without attributes; the assignment below then
    // carries the attribute back.
    copy.SetAttribute("Class", "Util");
    EXPECT_EQ(copy.GetFullText(), "ZCF://classes\\util.zcf?Class=Util");
    EXPECT_EQ(id.GetAttributeCount(), 0);
    id = copy;
    EXPECT_EQ(id.GetAttribute("class"), "Util");

    // Parsing a rebuilt text gives the same identity back.
    CObjectIdentity again(id.GetFullText().c_str());
    EXPECT_EQ(again.GetFullText(), id.GetFullText());
    EXPECT_EQ(AttributesOf(again), AttributesOf(id));

    id.Clear();
    EXPECT_FALSE(id.IsValid());
    EXPECT_EQ(id.GetFullText(), "");
    EXPECT_EQ(id.GetAttributeCount(), 0);
    EXPECT_TRUE(CObjectIdentity::HasSeparator("a?"));
    // Only the whole sequence "://" counts as a separator, so a part may contain ":" or ":/".
    EXPECT_FALSE(CObjectIdentity::HasSeparator("a:/b"));
    EXPECT_FALSE(CObjectIdentity::HasSeparator(nullptr));
}

}  // namespace
