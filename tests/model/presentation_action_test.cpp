// The Presentation action: its element, chunks, results output, property walk and trace label.

#include <gtest/gtest.h>

#include <string>

#include "tests/model/control_flow_support.h"

namespace presentation_action_test {
namespace {

using namespace controlflowtest;

// GetResultsOutput fills a CText handed in by the caller, so this wrapper gives it a fresh one on
// each call. Nothing left by an earlier call can then slip into a comparison.
std::string Results(TQuerySpecification& spec) {
    CText out;
    spec.GetResultsOutput(out);
    return Str(out);
}

TEST(PresentationAction, ElementRoundTrips) {
    TPresentationSpecification page;
    std::string text;
    // Starting at 1 means the 0 expected below has to be written by the round trip.
    uint16_t status = 1;
    auto back = modeltest::RoundTripXml(page, &status, &text);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(back->IsEqual(&page));
    // A new page still writes its empty PagePath element, while UseOther and ServerPath are left
    // out as long as they hold their defaults.
    EXPECT_NE(text.find("<PagePath />"), std::string::npos) << text;
    EXPECT_EQ(text.find("UseOther"), std::string::npos);
    EXPECT_EQ(text.find("ServerPath"), std::string::npos);

    page.SetPagePath(T("<@APPFILEPATH>/pages/done.htm"));
    page.SetServerPath(T("/srv/www/"));
    page.SetUseOther(true);
    back = modeltest::RoundTripXml(page, &status, &text);
    EXPECT_TRUE(back->IsEqual(&page));
    EXPECT_NE(text.find("UseOther=\"True\""), std::string::npos) << text;
    EXPECT_EQ(modeltest::RunXmllint(text), 0);
    // The XML form keeps the slash after the application path tag.
    EXPECT_EQ(Str(static_cast<TPresentationSpecification*>(back.get())->GetPagePath()),
              "<@APPFILEPATH>/pages/done.htm");

    // The attribute is overwritten after writing to show that reading is case-sensitive: "True"
    // reads as set, "TRUE" does not.
    modeltest::XmlFileWriter writer;
    writer.Write(page)->setAttribute("UseOther", "TRUE");
    modeltest::XmlFileReader reader;
    ASSERT_TRUE(reader.Parse(writer.Text()));
    EXPECT_FALSE(static_cast<TPresentationSpecification*>(reader.Read(0).get())->GetUseOther());
}

TEST(PresentationAction, ChunksDropTheSlashAfterTheApplicationPath) {
    TPresentationSpecification page;
    page.SetPagePath(T("<@APPFILEPATH>/a/<@APPFILEPATH>/b.htm"));
    page.SetUseOther(true);
    modeltest::MemoryChunkFile file;
    ASSERT_EQ(modeltest::WriteRecordFile(page, file), 0);
    // The server path was never set, so no psvr chunk appears between puse and push.
    EXPECT_EQ(RecordTags(file), "ppgt puse push expd");
    EXPECT_EQ(GetBigEndian32(RecordChunk(file, "puse").data()), 1u);
    uint16_t status = 1;
    auto back = modeltest::ReadRecordFile(file, &status);
    ASSERT_EQ(status, 0);
    auto* read = static_cast<TPresentationSpecification*>(back.get());
    // Both tags in the path lose the slash behind them, not just the leading one. The result
    // therefore differs from the text that was set, unlike in the XML round trip.
    EXPECT_EQ(Str(read->GetPagePath()), "<@APPFILEPATH>a/<@APPFILEPATH>b.htm");
    EXPECT_TRUE(read->GetUseOther());
    EXPECT_EQ(page.ReadChunk(nullptr, 0, 0, 0), kActionNoFile);

    modeltest::MemoryChunkFile other;
    // This record is built by hand with values the writer above did not produce. A flag of 2
    // instead of 1 must still read as true, and the five bytes of the server path include a
    // terminating zero that must not end up in the text.
    MakeRecordFile(other, kKindPresentation, "p",
                   {{KindFromString("puse"), CountedBytes(2, {})},
                    {KindFromString("psvr"), Bytes(std::string("/srv", 5))}});
    back = modeltest::ReadRecordFile(other, &status);
    // The pointer is taken again because assigning to back replaced the object it pointed into.
    read = static_cast<TPresentationSpecification*>(back.get());
    EXPECT_TRUE(read->GetUseOther());
    EXPECT_EQ(Str(read->GetServerPath()), "/srv");
}

TEST(PresentationAction, ResultsOutputIncludesThePageOnlyInAServer) {
    struct Case {
        const char* page;
        const char* server;
        bool useOther;
        const char* output;
    };
    // The server path counts only when UseOther is set, as the first two rows show. With UseOther
    // set and no server path, the page stands alone without the application path tag. The last row
    // shows a CR LF in the page path coming out as a single CR.
    const Case kCases[] = {
        {"page.htm", "/srv/", false, "<@INCLUDE <@APPFILEPATH>page.htm>"},
        {"page.htm", "/srv/", true, "<@INCLUDE /srv/page.htm>"},
        {"page.htm", "", true, "<@INCLUDE page.htm>"},
        {"a\r\nb.htm", "", false, "<@INCLUDE <@APPFILEPATH>a\rb.htm>"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.output);
        TPresentationSpecification page;
        page.SetPagePath(T(c.page));
        page.SetServerPath(T(c.server));
        page.SetUseOther(c.useOther);
        // Typed results text is set on purpose: it must appear neither outside a server nor in
        // place of the include tag.
        const CText typed("typed");
        page.SetResultsOutput(&typed);
        EXPECT_EQ(Results(page), "");
        // Server mode lasts as long as this object. It ends with the loop body, so the next case
        // starts outside a server again and can expect an empty output.
        modeltest::ServerMode server;
        EXPECT_EQ(Results(page), c.output);
    }
}

TEST(PresentationAction, PropertiesSummaryAndTraceLabel) {
    TPresentationSpecification page;
    int32_t ending = 0;
    // The walk lists id and index pairs: this class adds 600 for the page path and 601 for the
    // server path, each with index 0.
    EXPECT_EQ(OwnProperties(page, &ending), "600:0 601:0");
    EXPECT_EQ(ending, TQuerySpecification::kPropertyNotMine);
    page.SetPropertyText(T("p.htm"), 600, 0);
    page.SetPropertyText(T("/srv"), 601, 0);
    CText text;
    EXPECT_EQ(page.GetPropertyText(text, 601, 0), 0);
    EXPECT_EQ(Str(text), "/srv");
    page.GetSummary(text);
    EXPECT_EQ(Str(text), "p.htm");
    EXPECT_TRUE(page.IsValidPropertyId(601, 0));
    EXPECT_FALSE(page.IsValidPropertyId(602, 0));

    struct Case {
        const char* page;
        const char* server;
        const char* suffix;
    };
    // An empty page path decides first, so a server path on its own adds nothing to the label. The
    // doubled spaces are part of the exact text compared.
    const Case kCases[] = {
        {"", "/srv", "to "},
        {"p.htm", "", "to  the beginning of "},
        {"p.htm", "/srv", "to  at "},
    };
    for (const Case& c : kCases) {
        TPresentationSpecification labelled;
        labelled.SetPagePath(T(c.page));
        labelled.SetServerPath(T(c.server));
        CText prefix, suffix;
        labelled.GetTraceLabel(prefix, suffix);
        EXPECT_EQ(Str(prefix), "[Presentation Action] ");
        EXPECT_EQ(Str(suffix), c.suffix);
    }

    std::unique_ptr<TQuerySpecification> copy(page.Clone(nullptr));
    EXPECT_TRUE(copy->IsEqual(&page));
    // Changing one field of the copy must break equality, which shows that IsEqual covers this
    // class's own flag and that the copy is independent of the source.
    static_cast<TPresentationSpecification*>(copy.get())->SetUseOther(true);
    EXPECT_FALSE(copy->IsEqual(&page));
}

}  // namespace
}  // namespace presentation_action_test
