/*
 * Holds one mail message and moves its texts between memory, chunk files, XML and a numbered
 * property walk. Two tables of member pointers drive much of the work: kMailTexts pairs each text
 * with its chunk tag for reading, copying and comparing, while kChunkOrder fixes the order of
 * writing. Attachments are a separate list of heap-allocated names, filled through
 * AppendAttachment and freed by the destructor. The overrides for stored data and properties
 * handle their own part and leave the rest to TQuerySpecification. Nothing is sent here:
 * CreateQueryGenerator hands the action to an email generator.
 */
#include "model/mail_action.h"

#include <new>

#include "model/action_factory.h"
#include "model/action_status.h"
#include "model/action_xml.h"
#include "model/engine_seams.h"
#include "model/internal/action_support.h"
#include "xmltree/dom.h"

namespace {

// CreateDataSource asks for this kind and MatchesDataSource tests for it, so both must share the
// constant or a source made here would not be recognised.
constexpr uint32_t kKindEmailSource = MakeKind("EMAL");

// The twelve texts from server to wrap in member order, with their chunk tags.
struct MailText {
    // A pointer to member names a field without an object, so one constant table serves all
    // actions: this->*member picks the text of the action at hand.
    CText TEmailSpecification::*member;
    uint32_t tag;
};

// Clone, IsEqual, ReadChunk and TagOf walk this table, so a text left out of it would be neither
// copied, compared nor loaded. Short tags are padded with blanks to four characters, as in "to  ".
constexpr MailText kMailTexts[] = {
    {&TEmailSpecification::server, MakeKind("srvr")},
    {&TEmailSpecification::port, MakeKind("port")},
    {&TEmailSpecification::from, MakeKind("from")},
    {&TEmailSpecification::to, MakeKind("to  ")},
    {&TEmailSpecification::cc, MakeKind("cc  ")},
    {&TEmailSpecification::bcc, MakeKind("bcc ")},
    {&TEmailSpecification::subject, MakeKind("subj")},
    {&TEmailSpecification::body, MakeKind("body")},
    {&TEmailSpecification::contentType, MakeKind("ctyp")},
    {&TEmailSpecification::characterSet, MakeKind("cset")},
    {&TEmailSpecification::customHeader, MakeKind("chdr")},
    {&TEmailSpecification::wrap, MakeKind("wrap")},
};

// The chunks are written with the wrap width before the custom header.
constexpr CText TEmailSpecification::*kChunkOrder[] = {
    &TEmailSpecification::server,      &TEmailSpecification::port,
    &TEmailSpecification::from,        &TEmailSpecification::to,
    &TEmailSpecification::cc,          &TEmailSpecification::bcc,
    &TEmailSpecification::subject,     &TEmailSpecification::body,
    &TEmailSpecification::contentType, &TEmailSpecification::characterSet,
    &TEmailSpecification::wrap,        &TEmailSpecification::customHeader,
};

// GetPropertyText blanks any value found in these tables, so a new entry also changes what the
// property walk shows.
const char* const kStandardContentTypes[] = {"text/plain", "text/html"};
const char* const kStandardCharacterSets[] = {
    "us-ascii",   "iso-8859-1", "iso-8859-2", "iso-8859-3", "iso-8859-4",  "iso-8859-5",
    "iso-8859-6", "iso-8859-7", "iso-8859-8", "iso-8859-9", "iso-8859-10",
};

// N is deduced from the array argument, so a table can grow without a separate count to keep in
// step.
template <size_t N>
bool IsInTable(const CText& text, const char* const (&table)[N]) {
    for (const char* entry : table) {
        // An empty text is compared as "", which equals no entry, so it counts as not standard.
        if (AsciiCompareNoCase(text.IsEmpty() ? "" : text.GetString(), entry) == 0)
            return true;
    }
    return false;
}

// Finds the tag by comparing member pointers, so kChunkOrder need not repeat the tags. A member
// listed there must also be in kMailTexts, otherwise it would be written under tag 0.
uint32_t TagOf(CText TEmailSpecification::*member) {
    for (const MailText& text : kMailTexts) {
        if (text.member == member)
            return text.tag;
    }
    return 0;
}

// Shared by the setters below: an empty value goes through Clear instead of AssignText.
void SetOrClear(CText& member, const CText& value) {
    if (value.IsEmpty())
        member.Clear();
    else
        member.AssignText(value);
}

}  // namespace

TEmailSpecification::TEmailSpecification() {
    SetKind(kKindMail);
    // Both defaults are in the standard tables, so GetPropertyText yields an empty text for them
    // on a new action.
    contentType.AssignString("text/plain");
    characterSet.AssignString("iso-8859-1");
}

TEmailSpecification::~TEmailSpecification() {
    // The array holds pointers to texts created by AppendAttachment, so they are deleted here, as
    // the action owns them.
    attachments.DeleteAll();
}

// The setters take their text by value and differ only in the member. Server and port have no
// setter in this class and are assigned directly as public members.
void TEmailSpecification::SetFrom(CText text) {
    SetOrClear(from, text);
}
void TEmailSpecification::SetTo(CText text) {
    SetOrClear(to, text);
}
void TEmailSpecification::SetCC(CText text) {
    SetOrClear(cc, text);
}
void TEmailSpecification::SetBCC(CText text) {
    SetOrClear(bcc, text);
}
void TEmailSpecification::SetSubject(CText text) {
    SetOrClear(subject, text);
}
void TEmailSpecification::SetBody(CText text) {
    SetOrClear(body, text);
}
void TEmailSpecification::SetContentType(CText text) {
    SetOrClear(contentType, text);
}
void TEmailSpecification::SetCharacterSet(CText text) {
    SetOrClear(characterSet, text);
}
void TEmailSpecification::SetWrap(CText text) {
    SetOrClear(wrap, text);
}
void TEmailSpecification::SetCustomHeader(CText text) {
    SetOrClear(customHeader, text);
}

bool TEmailSpecification::IsStandardContentType(const CText& text) {
    return IsInTable(text, kStandardContentTypes);
}

bool TEmailSpecification::IsStandardCharacterSet(const CText& text) {
    // The spelling may differ in case: "ISO-8859-2" is found through "iso-8859-2", while "utf-8"
    // is in no entry.
    return IsInTable(text, kStandardCharacterSets);
}

// Stores a heap copy, so the caller keeps its own text. If the allocation fails the list stays as
// it was, and no status is returned.
void TEmailSpecification::AppendAttachment(const CText& text) {
    auto* entry = new (std::nothrow) CText(text);
    // A negative result means the array did not take the pointer, so it still belongs to this
    // method and must be deleted here.
    if (entry != nullptr && attachments.AddObject(entry) < 0)
        delete entry;
}

void TEmailSpecification::GetSummary(CText& out) {
    out.AssignString("To: ");
    out.AppendText(to);
    out.AppendString("; Subject: ");
    out.AppendText(subject);
    out.AppendString("; Content Type: ");
    out.AppendText(contentType);
    out.AppendString("; Character Set: ");
    out.AppendText(characterSet);
}

TQuerySpecification* TEmailSpecification::Clone(TQuerySpecification* target) {
    // The object is created at this level because the base only sees a TQuerySpecification; a
    // class derived from this one can pass in its own object instead.
    if (target == nullptr)
        target = new TEmailSpecification;
    // The test against this matters for the attachments: they are appended, so cloning an action
    // onto itself would turn 2 names into 4. A target of another class gets only what the base
    // copies.
    if (auto* copy = dynamic_cast<TEmailSpecification*>(target); copy != nullptr && copy != this) {
        for (const MailText& text : kMailTexts)
            (copy->*text.member).AssignText(this->*text.member);
        const uint32_t count = attachments.GetCount();
        for (uint32_t i = 0; i < count; ++i)
            copy->AppendAttachment(*attachments.GetTextAt(i));
    }
    // The base receives the target made above, so it fills in its own fields there and does not
    // have to create an object.
    return TQuerySpecification::Clone(target);
}

bool TEmailSpecification::IsEqual(TQuerySpecification* other) {
    // The base comparison runs first, and the cast then guards the member access below: an object
    // of another class compares as unequal.
    if (!TQuerySpecification::IsEqual(other))
        return false;
    auto* that = dynamic_cast<TEmailSpecification*>(other);
    if (that == nullptr)
        return false;
    for (const MailText& text : kMailTexts) {
        if (!(this->*text.member).EqualsCase(that->*text.member, true))
            return false;
    }
    // Equal counts are required before the loop, since it uses the same index in both lists. Order
    // counts too: the same two names swapped make the actions unequal.
    if (attachments.GetCount() != that->attachments.GetCount())
        return false;
    for (uint32_t i = 0; i < attachments.GetCount(); ++i) {
        if (!attachments.GetTextAt(i)->EqualsCase(*that->attachments.GetTextAt(i), true))
            return false;
    }
    return true;
}

uint16_t TEmailSpecification::ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset,
                                        uint32_t length) {
    if (file == nullptr)
        return kActionNoFile;
    // The tag alone selects the member, so the chunks may arrive in any order. A tag that is not
    // in the table belongs to the base.
    for (const MailText& text : kMailTexts) {
        if (text.tag == tag)
            return ReadTextChunk(file, tag, offset, length, this->*text.member);
    }
    return TQuerySpecification::ReadChunk(file, tag, offset, length);
}

uint16_t TEmailSpecification::WriteChunks(IChunkFile* file, uint32_t& offset, TSectionMap* map) {
    if (file == nullptr || map == nullptr)
        return kActionFileFailed;
    TChunkWriter out(file, offset, *map);
    // The order comes from kChunkOrder and not from kMailTexts, which has the custom header before
    // the wrap width.
    for (CText TEmailSpecification::*member : kChunkOrder)
        out.Text(TagOf(member), this->*member);
    // The status is examined once, after all twelve texts. The base adds its chunks only when it
    // is 0, going on with the same offset variable.
    if (out.Status() != 0)
        return out.Status();
    return TQuerySpecification::WriteChunks(file, offset, map);
}

IDataSource* TEmailSpecification::CreateDataSource(IActionRequest* request) {
    IDataAccess* access = GetDataAccess();
    if (access == nullptr)
        return nullptr;
    return access->CreateDataSource(kKindEmailSource, request, CText(), CText());
}

bool TEmailSpecification::MatchesDataSource(IDataSource* dataSource, IActionRequest*) {
    // The kind code decides alone: server and port are not compared, so one email source can match
    // several mail actions.
    return dataSource != nullptr && dataSource->GetKindCode() == kKindEmailSource;
}

TQueryGenerator* TEmailSpecification::CreateQueryGenerator(IActionRequest* request,
                                                           IDataSource* dataSource) {
    return MakeQueryGenerator(TGeneratorKind::Email, request, this, dataSource);
}

void TEmailSpecification::GetTraceLabel(CText& prefix, CText& suffix) {
    prefix.AssignString("[Mail Action] ");
    suffix.Clear();
}

int32_t TEmailSpecification::NextPropertyId(int32_t& id, int32_t& index) {
    // The base walks first. When it reports its end, this class starts at the sender; any other
    // result but a find means that id may be one of the ids handled below.
    const int32_t step = TQuerySpecification::NextPropertyId(id, index);
    if (step == kPropertyFound)
        return step;
    if (step == kPropertyEnd) {
        id = kPropertyFrom;
        index = 0;
        return kPropertyFound;
    }
    const auto count = int32_t(attachments.GetCount());
    // From 180 to 187 the next property is simply the next number, so these ids must stay
    // consecutive, with the custom header at 188.
    if (id >= kPropertyFrom && id <= kPropertyWrap) {
        ++id;
        index = 0;
        return kPropertyFound;
    }
    if (id == kPropertyCustomHeader) {
        // Attachments come before the body. With 2 of them the walk goes 188, then 189 with index
        // 0, 189 with index 1, 190 and the end; with none it goes from 188 straight to 190.
        id = count > 0 ? kPropertyAttachment : kPropertyBody;
        index = 0;
        return kPropertyFound;
    }
    if (id == kPropertyAttachment) {
        if (index + 1 < count) {
            ++index;
        } else {
            id = kPropertyBody;
            index = 0;
        }
        return kPropertyFound;
    }
    // After the body the walk of this class is over. An id outside its range is reported as not
    // its own, so a derived class can go on from there.
    return id == kPropertyBody ? kPropertyEnd : kPropertyNotMine;
}

bool TEmailSpecification::IsValidPropertyId(int32_t id, int32_t index) {
    // The index is not examined for the ids of this class; the bounds of an attachment index are
    // tested where its text is read or set.
    return TQuerySpecification::IsValidPropertyId(id, index) ||
           (id >= kPropertyFrom && id <= kPropertyBody);
}

// Lets reading and setting share one mapping. Server and port have no property id, so they cannot
// be reached this way.
CText* TEmailSpecification::PropertyMember(int32_t id) {
    switch (id) {
        case kPropertyFrom:
            return &from;
        case kPropertyTo:
            return &to;
        case kPropertyCC:
            return &cc;
        case kPropertyBCC:
            return &bcc;
        case kPropertySubject:
            return &subject;
        case kPropertyContentType:
            return &contentType;
        case kPropertyCharacterSet:
            return &characterSet;
        case kPropertyWrap:
            return &wrap;
        case kPropertyCustomHeader:
            return &customHeader;
        case kPropertyBody:
            return &body;
        default:
            return nullptr;
    }
}

int32_t TEmailSpecification::GetPropertyText(CText& out, int32_t id, int32_t index) {
    if (id == kPropertyAttachment) {
        // Attachment indexes start at 0. The sign is tested before the cast, because -1 as
        // unsigned would be a huge number. Outside the list, out keeps its earlier content.
        if (index >= 0 && uint32_t(index) < attachments.GetCount())
            out.AssignText(*attachments.GetTextAt(uint32_t(index)));
        return kPropertyFound;
    }
    const CText* member = PropertyMember(id);
    if (member == nullptr)
        return TQuerySpecification::GetPropertyText(out, id, index);
    // A standard type or character set is chosen from a list, not typed: nothing to search.
    if ((id == kPropertyContentType && IsStandardContentType(*member)) ||
        (id == kPropertyCharacterSet && IsStandardCharacterSet(*member))) {
        out.Clear();
    } else {
        out.AssignText(*member);
    }
    return kPropertyFound;
}

int32_t TEmailSpecification::SetPropertyText(const CText& text, int32_t id, int32_t index) {
    if (id == kPropertyAttachment) {
        // The stored text is changed in place. An index outside the list changes nothing and adds
        // no attachment.
        if (index >= 0 && uint32_t(index) < attachments.GetCount())
            attachments.GetTextAt(uint32_t(index))->AssignText(text);
        return kPropertyNotMine;
    }
    CText* member = PropertyMember(id);
    if (member == nullptr)
        return TQuerySpecification::SetPropertyText(text, id, index);
    member->AssignText(text);
    return kPropertyNotMine;
}

dom::Element* TEmailSpecification::WriteXML(dom::Document* document, dom::Element* element,
                                            dom::Node* actionParent, dom::Node* outputParent,
                                            dom::Node* dataSourceParent,
                                            const TNameMangler& mangler) {
    // An element passed in comes from a caller that has already created it; only without one is a
    // MailAction element made under actionParent.
    if (element == nullptr) {
        element = CreateActionElement(document, actionParent, "MailAction");
        if (element == nullptr)
            return nullptr;
    }
    const auto optional = [&](const char* name, const CText& text) {
        if (!text.IsEmpty())
            WriteTextElement(document, element, name, text);
    };
    optional("Server", server);
    optional("Port", port);
    optional("From", from);
    optional("To", to);
    optional("CC", cc);
    optional("BCC", bcc);
    // Subject and body are written even when empty, unlike the texts that go through optional.
    WriteTextElement(document, element, "Subject", subject);
    WriteTextElement(document, element, "Body", body);
    optional("ContentType", contentType);
    optional("CharacterSet", characterSet);
    optional("Wrap", wrap);
    optional("CustomHeader", customHeader);
    // The attachments are stored as the items of a ParameterList, in array order, and ReadXML
    // looks for the same two names. The list element is added even when there are no attachments.
    if (dom::Element* list = document->createElement("ParameterList")) {
        element->appendChild(list);
        for (uint32_t i = 0; i < attachments.GetCount(); ++i)
            WriteTextElement(document, list, "ParameterItem", *attachments.GetTextAt(i));
    }
    return TQuerySpecification::WriteXML(document, element, actionParent, outputParent,
                                         dataSourceParent, mangler);
}

uint16_t TEmailSpecification::ReadXML(dom::Document* context, dom::Element* element,
                                      dom::Node* outputScope, dom::Node* dataSourceScope,
                                      const TNameMangler& mangler) {
    ReadChildText(element, "To", to);
    ReadChildText(element, "From", from);
    ReadChildText(element, "CC", cc);
    ReadChildText(element, "BCC", bcc);
    ReadChildText(element, "Subject", subject);
    ReadChildText(element, "Body", body);
    ReadChildText(element, "Server", server);
    ReadChildText(element, "Port", port);
    ReadChildText(element, "ContentType", contentType);
    ReadChildText(element, "CharacterSet", characterSet);
    ReadChildText(element, "Wrap", wrap);
    ReadChildText(element, "CustomHeader", customHeader);
    // A missing list is no error and adds no attachments. Items are appended in document order,
    // which keeps the order IsEqual depends on.
    if (dom::Element* list = FindChildElement(element, "ParameterList")) {
        TChildElementIterator items(list, "ParameterItem");
        for (dom::Element* item = items.First(); item != nullptr; item = items.Next()) {
            // A fresh text for each item keeps one attachment name from carrying over into the
            // next.
            CText text;
            ReadElementText(item, text);
            AppendAttachment(text);
        }
    }
    return TQuerySpecification::ReadXML(context, element, outputScope, dataSourceScope, mangler);
}

// Ties kKindMail, the kind set by the constructor, to a function that makes an empty action. The
// function returns null when memory runs out, because it uses the nothrow form of new.
void RegisterMailActionClasses() {
    RegisterActionClass(
        kKindMail, []() -> TQuerySpecification* { return new (std::nothrow) TEmailSpecification; });
}
