// The Mail action: its element, chunks, property walk, setters, comparison and data source.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/model/control_flow_support.h"

namespace mail_action_test {
namespace {

using namespace controlflowtest;

// Each text gets its own value, and the content type and character set differ from a new mail's
// text/plain and iso-8859-1, so a field that is dropped, swapped or left at its default shows up
// in IsEqual. The tags, the line break and the ampersand have to come through XML unchanged.
void FillMail(TEmailSpecification& mail) {
    mail.SetName(T("notify"));
    mail.server.AssignString("smtp.example.org");
    mail.port.AssignString("25");
    mail.SetFrom(T("a@example.org"));
    mail.SetTo(T("b@example.org, <@VAR who>"));
    mail.SetCC(T("c@example.org"));
    mail.SetBCC(T("d@example.org"));
    mail.SetSubject(T("Report <@CURRENTDATE>"));
    mail.SetBody(T("Line one\r\nLine two & more"));
    mail.SetContentType(T("text/html"));
    mail.SetCharacterSet(T("utf-8"));
    mail.SetWrap(T("72"));
    mail.SetCustomHeader(T("X-Priority: 1"));
    mail.attachments.AddObject(new CText("report.pdf"));
    mail.attachments.AddObject(new CText("<@VAR extra>"));
}

// The names of the element's child elements, blank-separated.
std::string ChildNames(const dom::Element* element) {
    // Walks the direct children in order. The blank goes in only once there is something before
    // it, so an element without children gives an empty string, which the tests compare against.
    std::string out;
    TChildElementIterator children(element, "*");
    for (dom::Element* child = children.First(); child != nullptr; child = children.Next())
        out += (out.empty() ? "" : " ") + child->getTagName();
    return out;
}

// A new mail writes Subject and Body even though they are empty, while Server, Port, the
// addresses, Wrap and CustomHeader are left out until they hold a text.
TEST(MailAction, NewActionElement) {
    TEmailSpecification mail;
    modeltest::XmlFileWriter writer;
    dom::Element* element = writer.Write(mail);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->getTagName(), "MailAction");
    EXPECT_EQ(ChildNames(element), "Subject Body ContentType CharacterSet ParameterList");
    CText text;
    ReadChildText(element, "ContentType", text);
    EXPECT_EQ(Str(text), "text/plain");
    ReadChildText(element, "CharacterSet", text);
    EXPECT_EQ(Str(text), "iso-8859-1");
    EXPECT_EQ(ChildNames(FindChildElement(element, "ParameterList")), "");

    // Starts at 1 so that a zero afterwards can only have been stored by the read.
    uint16_t status = 1;
    auto back = modeltest::RoundTripXml(mail, &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(back->IsEqual(&mail));
}

TEST(MailAction, FullElementRoundTrips) {
    TEmailSpecification mail;
    FillMail(mail);
    uint16_t status = 1;
    std::string text;
    // The written text is kept as well, so the same file can be checked by xmllint and then parsed
    // again to look at its elements.
    auto back = modeltest::RoundTripXml(mail, &status, &text);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(back->IsEqual(&mail));
    EXPECT_EQ(modeltest::RunXmllint(text), 0);
    modeltest::XmlFileReader reader;
    ASSERT_TRUE(reader.Parse(text));
    dom::Element* element = reader.ActionElements()[0];
    // The order of the children is part of the check. With all the texts filled in, the ones a new
    // mail leaves out take their places around Subject to CharacterSet, and ParameterList stays
    // last with one ParameterItem per attachment.
    EXPECT_EQ(ChildNames(element),
              "Server Port From To CC BCC Subject Body ContentType CharacterSet Wrap CustomHeader "
              "ParameterList");
    EXPECT_EQ(ChildNames(FindChildElement(element, "ParameterList")),
              "ParameterItem ParameterItem");
}

// Builds an element by hand with nothing but To, to show that the other children are optional for
// the reader.
TEST(MailAction, MissingChildrenReadAsEmpty) {
    modeltest::XmlFileWriter writer;
    dom::Element* element = writer.document()->createElement("MailAction");
    writer.actions()->appendChild(element);
    element->setAttribute("ID", "m");
    WriteTextElement(writer.document(), element, "To", T("x@example.org"));
    modeltest::XmlFileReader reader;
    ASSERT_TRUE(reader.Parse(writer.Text()));
    uint16_t status = 1;
    auto back = reader.Read(0, &status);
    EXPECT_EQ(status, 0);
    auto* mail = static_cast<TEmailSpecification*>(back.get());
    EXPECT_EQ(Str(mail->to), "x@example.org");
    // Not the constructor's defaults.
    EXPECT_TRUE(mail->contentType.IsEmpty());
    // A new mail holds iso-8859-1 here, so an empty text proves that reading overwrites the field
    // even when its element is absent.
    EXPECT_TRUE(mail->characterSet.IsEmpty());
    EXPECT_EQ(mail->attachments.GetCount(), 0u);
}

TEST(MailAction, ChunksKeepTheTextsButNoAttachments) {
    TEmailSpecification mail;
    FillMail(mail);
    modeltest::MemoryChunkFile file;
    ASSERT_EQ(modeltest::WriteRecordFile(mail, file), 0);
    // Tags are four characters long and padded with blanks, so "to" is followed by two blanks of
    // its own and one separator. None of the tags stands for the attachments.
    EXPECT_EQ(RecordTags(file),
              "srvr port from to   cc   bcc  subj body ctyp cset wrap chdr push expd");
    uint16_t status = 1;
    auto back = modeltest::ReadRecordFile(file, &status);
    ASSERT_EQ(status, 0);
    auto* read = static_cast<TEmailSpecification*>(back.get());
    EXPECT_EQ(read->attachments.GetCount(), 0u);
    // Putting the two attachments back by hand makes the mails equal again, so the attachments are
    // the only thing compared that the chunks lose.
    read->attachments.AddObject(new CText("report.pdf"));
    read->attachments.AddObject(new CText("<@VAR extra>"));
    EXPECT_TRUE(read->IsEqual(&mail));
    EXPECT_EQ(mail.ReadChunk(nullptr, 0, 0, 0), kActionNoFile);

    TEmailSpecification empty;
    modeltest::MemoryChunkFile emptyFile;
    // Here an empty text gets no chunk at all, not even subject and body, unlike in XML. The
    // content type and character set remain because the constructor fills them.
    ASSERT_EQ(modeltest::WriteRecordFile(empty, emptyFile), 0);
    EXPECT_EQ(RecordTags(emptyFile), "ctyp cset push expd");
}

TEST(MailAction, PropertyWalkAndTexts) {
    TEmailSpecification mail;
    int32_t ending = 0;
    // Each entry is a property id and its index. Without attachments the walk steps from 188
    // straight to 190.
    EXPECT_EQ(OwnProperties(mail, &ending),
              "180:0 181:0 182:0 183:0 184:0 185:0 186:0 187:0 188:0 190:0");
    EXPECT_EQ(ending, TQuerySpecification::kPropertyEnd);
    FillMail(mail);
    // Two attachments add 189 twice, with indexes 0 and 1, before the body at 190.
    EXPECT_EQ(OwnProperties(mail),
              "180:0 181:0 182:0 183:0 184:0 185:0 186:0 187:0 188:0 189:0 189:1 190:0");

    struct Case {
        const char* contentType;
        const char* characterSet;
        const char* type185;
        const char* set186;
    };
    // Some common types and character sets are reported as an empty text, whatever their letter
    // case; others come back as stored. The match covers the whole text: text/plain gives "" but
    // text/plainx is returned, and ISO-8859-10 gives "" but iso-8859-11 is returned.
    const Case kCases[] = {
        {"TEXT/Html", "ISO-8859-10", "", ""},
        {"text/plain", "us-ascii", "", ""},
        {"application/json", "utf-8", "application/json", "utf-8"},
        {"text/plainx", "iso-8859-11", "text/plainx", "iso-8859-11"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.contentType);
        mail.SetContentType(T(c.contentType));
        mail.SetCharacterSet(T(c.characterSet));
        CText text;
        EXPECT_EQ(mail.GetPropertyText(text, 185, 0), 0);
        EXPECT_EQ(Str(text), c.type185);
        mail.GetPropertyText(text, 186, 0);
        EXPECT_EQ(Str(text), c.set186);
    }
    const struct {
        int32_t id, index;
        const char* text;
    } kTexts[] = {{180, 0, "a@example.org"},
                  {183, 0, "d@example.org"},
                  {187, 0, "72"},
                  {188, 0, "X-Priority: 1"},
                  {189, 1, "<@VAR extra>"},
                  {190, 0, "Line one\r\nLine two & more"}};
    for (const auto& t : kTexts) {
        CText text;
        EXPECT_EQ(mail.GetPropertyText(text, t.id, t.index), 0);
        EXPECT_EQ(Str(text), t.text);
    }
    // Index 2 is one past the two attachments, and the output text must then be left alone rather
    // than cleared.
    CText text("unchanged");
    mail.GetPropertyText(text, 189, 2);
    EXPECT_EQ(Str(text), "unchanged");
    EXPECT_EQ(mail.SetPropertyText(T("other.pdf"), 189, 0), TQuerySpecification::kPropertyNotMine);
    // An index beyond the list neither adds an attachment nor changes one, so the count stays at
    // 2.
    mail.SetPropertyText(T("ignored"), 189, 5);
    EXPECT_EQ(mail.attachments.GetCount(), 2u);
    EXPECT_EQ(Str(*mail.attachments.GetTextAt(0)), "other.pdf");
    // The setter stores the spelling it is given. Only reading property 185 turns a common type
    // into an empty text.
    mail.SetPropertyText(T("TEXT/HTML"), 185, 0);
    EXPECT_EQ(Str(mail.contentType), "TEXT/HTML");
    EXPECT_TRUE(mail.IsValidPropertyId(190, 0));
    EXPECT_FALSE(mail.IsValidPropertyId(191, 0));
}

TEST(MailAction, SettersSummaryCloneAndCompare) {
    TEmailSpecification mail;
    mail.SetSubject(T("x"));
    // An empty text replaces the earlier one; it does not mean "leave as it is".
    mail.SetSubject(T(""));
    EXPECT_EQ(mail.subject.GetLength(), 0u);
    mail.SetContentType(CText());
    EXPECT_TRUE(mail.contentType.IsEmpty());

    FillMail(mail);
    CText summary;
    mail.GetSummary(summary);
    EXPECT_EQ(Str(summary),
              "To: b@example.org, <@VAR who>; Subject: Report <@CURRENTDATE>; "
              "Content Type: text/html; Character Set: utf-8");
    // The suffix starts out filled to show that the call clears it.
    CText prefix, suffix("x");
    mail.GetTraceLabel(prefix, suffix);
    EXPECT_EQ(Str(prefix), "[Mail Action] ");
    EXPECT_TRUE(suffix.IsEmpty());

    // With a null target Clone makes a new action, which the caller has to delete. With a target
    // it fills that object instead.
    std::unique_ptr<TQuerySpecification> copy(mail.Clone(nullptr));
    EXPECT_TRUE(copy->IsEqual(&mail));
    // Clone appends to the target's own attachments.
    TEmailSpecification target;
    target.attachments.AddObject(new CText("first.txt"));
    mail.Clone(&target);
    // One attachment was there and two are added, which gives 3. Code that clones into a used mail
    // has to reckon with the old ones staying in front.
    ASSERT_EQ(target.attachments.GetCount(), 3u);
    EXPECT_EQ(Str(*target.attachments.GetTextAt(0)), "first.txt");
    EXPECT_FALSE(target.IsEqual(&mail));

    TEmailSpecification changed;
    mail.Clone(&changed);
    // Differs only in letter case, so the server is compared exactly.
    changed.server.AssignString("SMTP.example.org");
    EXPECT_FALSE(changed.IsEqual(&mail));
    TEmailSpecification swapped;
    mail.Clone(&swapped);
    // The same two texts in the other order: attachments are compared position by position, not as
    // a set.
    swapped.attachments.GetTextAt(0)->AssignString("<@VAR extra>");
    swapped.attachments.GetTextAt(1)->AssignString("report.pdf");
    EXPECT_FALSE(swapped.IsEqual(&mail));
}

TEST(MailAction, RunsThroughTheMailDataSource) {
    // The access object is not passed to the mail, yet it records what gets created, so it has to
    // be alive before CreateDataSource is called.
    modeltest::TestDataAccess access;
    modeltest::TestRequest request;
    TEmailSpecification mail;
    mail.server.AssignString("smtp.example.org");
    std::unique_ptr<IDataSource> source(mail.CreateDataSource(&request));
    ASSERT_NE(source, nullptr);
    // The SMTP server set above does not appear in the recorded entry; the source is asked for by
    // its kind alone.
    EXPECT_EQ(access.created, std::vector<std::string>{"EMAL::"});
    EXPECT_TRUE(mail.MatchesDataSource(source.get(), &request));
    // A source of another kind does not match, and neither does a null source, so callers may ask
    // before they have one.
    modeltest::TestDataSource odbc;
    odbc.kind = MakeKind("odbc");
    EXPECT_FALSE(mail.MatchesDataSource(&odbc, &request));
    EXPECT_FALSE(mail.MatchesDataSource(nullptr, &request));
}

}  // namespace
}  // namespace mail_action_test
