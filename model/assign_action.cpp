/*
 * Holds a list of assignments and cookies and turns it into engine tags, into chunk bytes and into
 * XML. Items come in through ReadChunk or ReadXML, or are placed by the editor, and live in
 * items_, which owns them. After an XML read the tags are composed from the items and put into the
 * results output, so the items must be complete by then. The chunk writer and reader share one
 * field order and must change together. The property methods address the same items by an index
 * counted from 1, while the array itself counts from 0.
 */
#include "model/assign_action.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/byte_order.h"
#include "model/action_factory.h"
#include "model/action_status.h"
#include "model/action_xml.h"
#include "model/block_actions.h"
#include "model/engine_seams.h"
#include "xmltree/dom.h"

namespace {

// ReadChunk compares against this tag and WriteChunks stores under it. A chunk with another tag is
// left to the base class.
constexpr uint32_t kTagItems = MakeKind("agit");
// Item counts are 16-bit signed numbers in the chunk format.
constexpr uint32_t kMaxChunkItems = 32767;
// Comes to 256 + 128 + 128 + 256 + 256 = 1024 bytes. Together with the four-byte secure flag, 1028
// bytes must follow the value of an item in the chunk.
constexpr uint32_t kFixedItemBytes = TAssignItem::kNameSize + TAssignItem::kScopeSize +
                                     TAssignItem::kExpirySize + TAssignItem::kPathSize +
                                     TAssignItem::kDomainSize;

bool IsCookieScope(const char* scope) {
    return AsciiCompareNoCase(scope, "cookie") == 0;
}

// The fixed fields of an item in their chunk order, with their sizes.
struct FixedField {
    // Points into the item itself, so the reader can fill a field through it. It is valid only as
    // long as the item lives.
    char* bytes;
    uint32_t size;
};

// WriteItemsChunk and ReadItemsChunk both walk this list, so its order is the stored order.
// Reordering the entries would make existing chunks load with their fields swapped.
void FixedFields(TAssignItem& item, FixedField (&out)[5]) {
    out[0] = {item.name, TAssignItem::kNameSize};
    out[1] = {item.scope, TAssignItem::kScopeSize};
    out[2] = {item.expiry, TAssignItem::kExpirySize};
    out[3] = {item.path, TAssignItem::kPathSize};
    out[4] = {item.domain, TAssignItem::kDomainSize};
}

// Appends one attribute: blank, name, '="', value, '" '.
void AppendQuotedAttribute(CText& out, const char* name, const CText& value) {
    out.AppendChar(' ');
    out.AppendString(name);
    out.AppendString("=\"");
    out.AppendText(value);
    out.AppendString("\" ");
}

// The cookie's lifetime in seconds; the minutes are read like atol and kept to 32 bits.
long long ExpirySeconds(const char* expiry) {
    // Leading blanks are skipped and reading stops at the first character that is no digit, so "30
    // min" gives 30. Text without a number gives 0.
    long minutes = std::strtol(expiry, nullptr, 10);
    // The clamp comes before the multiplication, which is done in 64 bits: even 2147483647 minutes
    // times 60 does not overflow. An ordinary "30" gives 1800.
    minutes = std::clamp<long>(minutes, INT32_MIN, INT32_MAX);
    return static_cast<long long>(minutes) * 60;
}

}  // namespace

// The fields are cleared over their full size and not just at the first byte, because
// WriteItemsChunk stores whole fields, including what lies behind the NUL.
TAssignItem::TAssignItem() {
    std::memset(name, 0, sizeof name);
    std::memset(scope, 0, sizeof scope);
    std::memset(expiry, 0, sizeof expiry);
    std::memset(path, 0, sizeof path);
    std::memset(domain, 0, sizeof domain);
}

// --- Item array ---

TAssignItemArray::~TAssignItemArray() {
    // Has to happen in this destructor. Once the base destructor runs, a virtual call no longer
    // reaches the DeleteObject override below.
    DeleteAll();
}

// After this call the caller must not delete the item, whether the result is true or false. A null
// item is refused and leaves the array as it was.
bool TAssignItemArray::AppendItem(TAssignItem* item) {
    if (item == nullptr)
        return false;
    if (AddObject(item) < 0) {
        delete item;
        return false;
    }
    return true;
}

// The cast back to the real type is needed so that the destructor of the item's value runs. Only
// TAssignItem pointers may therefore be put into this array.
void TAssignItemArray::DeleteObject(void* object) {
    delete static_cast<TAssignItem*>(object);
}

// --- Assign ---

TAssignSpecification::TAssignSpecification() {
    SetKind(kKindAssign);
}

TAssignSpecification::~TAssignSpecification() = default;

// Builds one line such as "Request$x=1; Default$y=2" from two items, the second of which has an
// empty scope. Names and values go in as they stand, without quoting.
void TAssignSpecification::GetSummary(CText& out) {
    out.Clear();
    for (uint32_t i = 0; i < items_.GetCount(); ++i) {
        const TAssignItem* item = items_.GetItem(i);
        if (i > 0)
            out.AppendString("; ");
        out.AppendString(item->scope[0] != 0 ? item->scope : "Default");
        out.AppendChar('$');
        out.AppendString(item->name);
        out.AppendChar('=');
        out.AppendText(item->value);
    }
}

// With no target, a new Assign action is made so that the copy has this type. The items are
// appended, so any that the target already holds stay in front of the copies. The base part is
// copied last, also when the target is of another type.
TQuerySpecification* TAssignSpecification::Clone(TQuerySpecification* target) {
    if (target == nullptr)
        target = new TAssignSpecification;
    // Cloning onto itself must not enter the loop, since that would append a second copy of each
    // item to the same list.
    if (auto* copy = dynamic_cast<TAssignSpecification*>(target); copy != nullptr && copy != this) {
        const uint32_t count = items_.GetCount();
        for (uint32_t i = 0; i < count; ++i) {
            const TAssignItem* item = items_.GetItem(i);
            auto* twin = new (std::nothrow) TAssignItem;
            // Running out of memory ends the item copy without an error: the twins made so far
            // stay in the target and the base copy still runs.
            if (twin == nullptr)
                break;
            std::memcpy(twin->name, item->name, sizeof twin->name);
            twin->value.AssignText(item->value);
            std::memcpy(twin->scope, item->scope, sizeof twin->scope);
            std::memcpy(twin->expiry, item->expiry, sizeof twin->expiry);
            std::memcpy(twin->path, item->path, sizeof twin->path);
            std::memcpy(twin->domain, item->domain, sizeof twin->domain);
            twin->secure = item->secure;
            copy->items_.AppendItem(twin);
        }
    }
    return TQuerySpecification::Clone(target);
}

// Items are compared pairwise by position, so the same assignments in another order count as
// different. The base comparison comes first, and the cast then makes sure that the other action
// has items at all.
bool TAssignSpecification::IsEqual(TQuerySpecification* other) {
    if (!TQuerySpecification::IsEqual(other))
        return false;
    auto* that = dynamic_cast<TAssignSpecification*>(other);
    if (that == nullptr || items_.GetCount() != that->items_.GetCount())
        return false;
    for (uint32_t i = 0; i < items_.GetCount(); ++i) {
        const TAssignItem* a = items_.GetItem(i);
        const TAssignItem* b = that->items_.GetItem(i);
        // The comparison is bounded by the field size and ends at the first NUL, so leftover bytes
        // behind the NUL do not make two items differ.
        if (std::strncmp(a->name, b->name, TAssignItem::kNameSize) != 0 ||
            !a->value.EqualsCase(b->value, true) ||
            std::strncmp(a->scope, b->scope, TAssignItem::kScopeSize) != 0) {
            return false;
        }
        // Expiry, path, domain and the secure flag count only for cookies; whatever another scope
        // holds there is ignored. Testing one item is enough, because the scopes were found equal
        // just above.
        if (IsCookieScope(a->scope) &&
            (std::strncmp(a->expiry, b->expiry, TAssignItem::kExpirySize) != 0 ||
             std::strncmp(a->path, b->path, TAssignItem::kPathSize) != 0 ||
             std::strncmp(a->domain, b->domain, TAssignItem::kDomainSize) != 0 ||
             a->secure != b->secure)) {
            return false;
        }
    }
    return true;
}

// Layout: a four-byte count, then for each item the value's character count, the value, the five
// fixed fields and the secure flag. One item with a five-character value takes 4 + 5 + 1024 + 4 =
// 1037 bytes, which makes a chunk of 1041. The first status other than 0 stops the writing and is
// returned.
uint16_t TAssignSpecification::WriteItemsChunk(IChunkFile* file, uint32_t tag, uint32_t offset,
                                               uint32_t& length) {
    length = 0;
    // The stored count and the loop use the same capped number, so the count matches the items
    // that follow. Items beyond the cap are not stored.
    const uint32_t count = std::min(items_.GetCount(), kMaxChunkItems);
    uint32_t written = 0;
    uint16_t status = file->WriteInt32(tag, offset, &written, &count);
    length += written;
    for (uint32_t i = 0; i < count && status == 0; ++i) {
        TAssignItem* item = items_.GetItem(i);
        // The chunk keeps bare CR line ends, which its reader turns back into CR LF.
        CText value(item->value);
        ConvertCRLFToCR(value);
        // Counted after the conversion, because that shortens the text: "a", CR, LF, "b" is stored
        // as three characters, not four.
        const uint32_t characters = value.GetCharCount();
        status = file->WriteInt32(tag, offset + length, &written, &characters);
        length += written;
        // An empty value is stored as its zero count alone, with no write of zero bytes.
        if (status == 0 && characters > 0) {
            status = file->WriteAt(tag, offset + length, characters, value.GetString());
            length += characters;
        }
        FixedField fields[5];
        FixedFields(*item, fields);
        for (const FixedField& field : fields) {
            if (status != 0)
                break;
            status = file->WriteAt(tag, offset + length, field.size, field.bytes);
            length += field.size;
        }
        if (status == 0) {
            const auto secure = uint32_t(item->secure);
            status = file->WriteInt32(tag, offset + length, &written, &secure);
            length += written;
        }
    }
    return status;
}

// Fetches the whole chunk at once and parses it in memory. Items are added to those already in the
// list, and those read before a failure stay there.
uint16_t TAssignSpecification::ReadItemsChunk(IChunkFile* file, uint32_t tag, uint32_t offset,
                                              uint32_t length) {
    CData block;
    const uint16_t status = file->ReadBlock(tag, offset, length, &block);
    if (status != 0)
        return status;
    // The checks below use the length of the block that was really delivered, not the length that
    // was asked for.
    const uint32_t end = block.GetLength();
    if (end < 4)
        return kActionFileFailed;
    const char* bytes = block.GetBuffer();
    const auto stored = int32_t(GetBigEndian32(bytes));
    // A zero or negative count gives no items: stored bytes FF FF FF FF read as -1, and so as 0. A
    // larger count than the writer can produce is cut to the same cap.
    const uint32_t count = stored > 0 ? std::min(uint32_t(stored), kMaxChunkItems) : 0;
    // The position never passes the end of the block, because each step forward is checked first.
    // The unsigned subtractions from end therefore cannot wrap.
    uint32_t position = 4;
    for (uint32_t i = 0; i < count; ++i) {
        // Every length comes from the file: an item that does not fit ends the read there.
        if (end - position < 4)
            return kActionFileFailed;
        const uint32_t characters = GetBigEndian32(bytes + position);
        position += 4;
        // The first test has to come first, since it keeps the subtraction in the second from
        // wrapping. With 2000 bytes left, a value of 972 characters just fits, leaving the 1028
        // that are needed; 973 fails.
        if (characters > end - position || end - position - characters < kFixedItemBytes + 4)
            return kActionFileFailed;
        auto* item = new (std::nothrow) TAssignItem;
        if (item == nullptr)
            return kActionFileFailed;
        item->value.AssignBytes(bytes + position, characters);
        ConvertCRToCRLF(item->value);
        // Moves on by the stored count, not by the length of the value, which may have grown when
        // the line ends were expanded.
        position += characters;
        FixedField fields[5];
        FixedFields(*item, fields);
        for (const FixedField& field : fields) {
            std::memcpy(field.bytes, bytes + position, field.size);
            // Stored bytes need not contain a NUL. Ending the field here keeps later string reads
            // inside it, at the price of its last byte: a name keeps at most 255 characters.
            field.bytes[field.size - 1] = 0;
            position += field.size;
        }
        item->secure = int32_t(GetBigEndian32(bytes + position));
        position += 4;
        // A failed append has already deleted the item, so there is nothing to free here.
        if (!items_.AppendItem(item))
            return kActionFileFailed;
    }
    return kActionOk;
}

uint16_t TAssignSpecification::ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset,
                                         uint32_t length) {
    if (file == nullptr)
        return kActionNoFile;
    if (tag == kTagItems)
        return ReadItemsChunk(file, tag, offset, length);
    return TQuerySpecification::ReadChunk(file, tag, offset, length);
}

// Stores the items first and then the chunks of the base class. If the item chunk fails, its
// status is returned and the base writes nothing.
uint16_t TAssignSpecification::WriteChunks(IChunkFile* file, uint32_t& offset, TSectionMap* map) {
    if (file == nullptr || map == nullptr)
        return kActionFileFailed;
    TChunkWriter out(file, offset, *map);
    out.Chunk(kTagItems, [&](uint32_t at, uint32_t& length) {
        return WriteItemsChunk(file, kTagItems, at, length);
    });
    if (out.Status() != 0)
        return out.Status();
    return TQuerySpecification::WriteChunks(file, offset, map);
}

void TAssignSpecification::GetTraceLabel(CText& prefix, CText& suffix) {
    prefix.AssignString("[Assign Action] ");
    suffix.Clear();
}

// Steps id and index to the next property: first those of the base class, then three for each
// item. With two items the tail is 200, 201, 202 at index 1, the same at index 2, then the end.
int32_t TAssignSpecification::NextPropertyId(int32_t& id, int32_t& index) {
    const auto count = int32_t(items_.GetCount());
    if (id >= kPropertyScope && id <= kPropertyValue) {
        // An index beyond the list ends the walk, as can happen when the list is shorter than it
        // was at the previous step.
        if (index > count)
            return kPropertyEnd;
        if (id == kPropertyValue) {
            // The value is the last property of an item, so the walk either ends here or goes on
            // with the scope of the next item.
            if (index >= count)
                return kPropertyEnd;
            id = kPropertyScope;
            ++index;
            return kPropertyFound;
        }
        ++id;
        return kPropertyFound;
    }
    int32_t step = TQuerySpecification::NextPropertyId(id, index);
    // The results output holds only the tags composed from the items: never offered.
    if (step == kPropertyFound && id == kPropertyResults)
        step = TQuerySpecification::NextPropertyId(id, index);
    // The end of the base properties is where the items begin. With an empty list it is the end of
    // the whole walk.
    if (step == kPropertyEnd) {
        if (count == 0)
            return kPropertyEnd;
        id = kPropertyScope;
        index = 1;
        return kPropertyFound;
    }
    return step;
}

// For the item properties only the id is checked, not the index. GetPropertyText and
// SetPropertyText deal with an index that has no item.
bool TAssignSpecification::IsValidPropertyId(int32_t id, int32_t index) {
    return TQuerySpecification::IsValidPropertyId(id, index) ||
           (id >= kPropertyScope && id <= kPropertyValue);
}

TAssignItem* TAssignSpecification::ItemAtProperty(int32_t index) const {
    // Index 1 is slot 0. The lower bound matters: 0 would pass the count test and then wrap to the
    // largest unsigned number.
    if (index < 1 || uint32_t(index) > items_.GetCount())
        return nullptr;
    return items_.GetItem(uint32_t(index - 1));
}

int32_t TAssignSpecification::GetPropertyText(CText& out, int32_t id, int32_t index) {
    if (id < kPropertyScope || id > kPropertyValue)
        return TQuerySpecification::GetPropertyText(out, id, index);
    const TAssignItem* item = ItemAtProperty(index);
    // A missing item reads as empty text and is not reported as an error.
    if (item == nullptr) {
        out.Clear();
        return kPropertyFound;
    }
    if (id == kPropertyScope)
        out.AssignText(FixedFieldText(item->scope, TAssignItem::kScopeSize));
    else if (id == kPropertyItemName)
        out.AssignText(FixedFieldText(item->name, TAssignItem::kNameSize));
    else
        out.AssignText(item->value);
    return kPropertyFound;
}

int32_t TAssignSpecification::SetPropertyText(const CText& text, int32_t id, int32_t index) {
    if (id < kPropertyScope || id > kPropertyValue)
        return TQuerySpecification::SetPropertyText(text, id, index);
    TAssignItem* item = ItemAtProperty(index);
    if (item == nullptr)
        return kPropertyNotMine;
    // A name keeps the whole of its field, as when it is read.
    if (id == kPropertyScope)
        StoreFixedField(item->scope, TAssignItem::kScopeSize, text);
    else if (id == kPropertyItemName)
        StoreFixedField(item->name, TAssignItem::kNameSize, text);
    else
        item->value.AssignText(text);
    return kPropertyNotMine;
}

// Joins the tags in list order with nothing between them. Items without a name give no tag.
CText TAssignSpecification::ComposeAssignTags() const {
    CText tags;
    for (uint32_t i = 0; i < items_.GetCount(); ++i) {
        const TAssignItem* item = items_.GetItem(i);
        if (item->name[0] == 0)
            continue;
        CText name(item->name);
        CText value(item->value);
        // The quoting is applied to the local texts, so the item keeps its raw name and value for
        // the other outputs.
        QuoteTagAttributeValue(name);
        QuoteTagAttributeValue(value);
        CText tag("<@ASSIGN ");
        // The default scope uses the short form with name and value by position, such as <@ASSIGN
        // x 1> before any quoting. The long form names its parts: <@ASSIGN SCOPE=Request NAME=x
        // VALUE=1>.
        if (std::strcmp(item->scope, "Default") == 0) {
            tag.AppendText(name);
            tag.AppendChar(' ');
            tag.AppendText(value);
            tag.AppendChar('>');
            tags.AppendText(tag);
            continue;
        }
        tag.AppendString("SCOPE=");
        tag.AppendString(item->scope);
        tag.AppendString(" NAME=");
        tag.AppendText(name);
        tag.AppendString(" VALUE=");
        tag.AppendText(value);
        if (std::strcmp(item->scope, "Cookie") == 0) {
            tag.AppendChar(' ');
            // Without an expiry the attribute is left out. With "30" the expression adds 1800
            // seconds to the current time, and since it is a nested tag, the time counts from when
            // the engine evaluates it, not from when the action was read.
            if (item->expiry[0] != 0) {
                tag.AppendString(
                    " EXPIRES=\"<@TOGMT <@SECSTOTS <@CALC EXPR=\"<@TSTOSECS "
                    "<@CURRENTTIMESTAMP>>+");
                tag.AppendNumber(long(ExpirySeconds(item->expiry)));
                tag.AppendString("\" >> FORMAT=datetime:http>\"");
            }
            if (item->domain[0] != 0)
                AppendQuotedAttribute(tag, "DOMAIN", CText(item->domain));
            // Path and secure are written for a cookie even when the path is empty or the flag is
            // clear, unlike the domain.
            AppendQuotedAttribute(tag, "PATH", CText(item->path));
            AppendQuotedAttribute(tag, "SECURE", CText(item->secure != 0 ? "yes" : "no"));
        }
        tag.AppendChar('>');
        tags.AppendText(tag);
    }
    return tags;
}

dom::Element* TAssignSpecification::WriteXML(dom::Document* document, dom::Element* element,
                                             dom::Node* actionParent, dom::Node* outputParent,
                                             dom::Node* dataSourceParent,
                                             const TNameMangler& mangler) {
    if (element == nullptr) {
        element = CreateActionElement(document, actionParent, "AssignAction");
        if (element == nullptr)
            return nullptr;
    }
    for (uint32_t i = 0; i < items_.GetCount(); ++i) {
        const TAssignItem* item = items_.GetItem(i);
        const char* tagName = IsCookieScope(item->scope) ? "Cookie" : "AssignItem";
        dom::Element* child = document->createElement(tagName);
        if (child == nullptr)
            continue;
        element->appendChild(child);
        WriteTextElement(document, child, "Name", CText(item->name));
        WriteTextElement(document, child, "Value", item->value);
        if (IsCookieScope(item->scope)) {
            WriteTextElement(document, child, "Expiry", CText(item->expiry));
            WriteTextElement(document, child, "Path", CText(item->path));
            WriteTextElement(document, child, "Domain", CText(item->domain));
            SetFlagAttribute(child, "Secure", item->secure != 0);
        } else {
            // The default scope is passed on as empty text, whatever its letter case; GetSummary
            // likewise shows an empty scope as "Default".
            const bool isDefault = AsciiCompareNoCase(item->scope, "Default") == 0;
            WriteTextElement(document, child, "Scope", CText(isDefault ? "" : item->scope));
        }
    }
    // The composed tags are the engine's business, never the file's.
    CText composed(resultsOutput_);
    resultsOutput_.Clear();
    dom::Element* written = TQuerySpecification::WriteXML(document, element, actionParent,
                                                          outputParent, dataSourceParent, mangler);
    // Puts the tags back after the base has written the element, so that the action in memory
    // still runs after a save. A return added between the clearing and this line would lose them.
    resultsOutput_.AssignText(composed);
    return written;
}

uint16_t TAssignSpecification::ReadXML(dom::Document* context, dom::Element* element,
                                       dom::Node* outputScope, dom::Node* dataSourceScope,
                                       const TNameMangler& mangler) {
    // Walks all child elements and not one name at a time, so assignments and cookies keep their
    // common order in the document. The tags are composed in that order.
    TChildElementIterator children(element, "*");
    for (dom::Element* child = children.First(); child != nullptr; child = children.Next()) {
        const std::string& tagName = child->getTagName();
        const bool cookie = tagName == "Cookie";
        if (!cookie && tagName != "AssignItem")
            continue;
        auto* item = new (std::nothrow) TAssignItem;
        if (item == nullptr)
            return kActionItemNotMade;
        CText text;
        ReadChildText(child, "Name", text);
        StoreFixedField(item->name, TAssignItem::kNameSize, text);
        ReadChildText(child, "Value", item->value);
        if (cookie) {
            std::strcpy(item->scope, "Cookie");
            ReadChildText(child, "Expiry", text);
            StoreFixedField(item->expiry, TAssignItem::kExpirySize, text);
            ReadChildText(child, "Path", text);
            StoreFixedField(item->path, TAssignItem::kPathSize, text);
            ReadChildText(child, "Domain", text);
            StoreFixedField(item->domain, TAssignItem::kDomainSize, text);
            item->secure = ReadFlagAttribute(child, "Secure") ? 1 : 0;
        } else {
            ReadChildText(child, "Scope", text);
            // The scope "Local" is replaced before it is stored, so the composed tags and a later
            // save both carry "Request".
            if (text == "Local")
                text.AssignString("Request");
            StoreFixedField(item->scope, TAssignItem::kScopeSize, text);
        }
        items_.AppendItem(item);
    }
    // Must come after the loop, since the tags are built from the finished list.
    const CText composed = ComposeAssignTags();
    SetResultsOutput(&composed);
    return TQuerySpecification::ReadXML(context, element, outputScope, dataSourceScope, mangler);
}

// Ties the kind that the constructor sets to a function that makes an empty action, or gives null
// when memory runs out.
void RegisterAssignActionClasses() {
    RegisterActionClass(kKindAssign, []() -> TQuerySpecification* {
        return new (std::nothrow) TAssignSpecification;
    });
}
