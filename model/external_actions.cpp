/*
 * Implements actions that call something outside the program: an Apple event, a command line or a
 * library function. One base specification holds a target, a class and code word and an ordered
 * list of text pairs, and moves them between memory, fixed-layout binary chunks, XML and a
 * numbered property walk. The library variant also keeps its pairs in a linked list, so each
 * change to the array must be followed by ParametersChanged, and the array is refilled from that
 * list before a chunk is written. It also opens and matches data sources by the expanded library
 * path. The registration function at the end ties the kinds to their factories and has to run
 * before objects can be made by kind.
 */
#include "model/external_actions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/byte_order.h"
#include "model/action_factory.h"
#include "model/action_record.h"
#include "model/action_status.h"
#include "model/action_xml.h"
#include "model/internal/action_support.h"
#include "model/java_action.h"
#include "xmltree/dom.h"

namespace {

// Used both to create a library data source and to recognise one in MatchesDataSource, so the two
// must stay the same value.
constexpr uint32_t kDataSourceLibrary = MakeKind("devt");
// The chunk that carries externalKind_ on its own, because the parameter chunks do not say which
// kind is in force.
constexpr uint32_t kTagPlatform = MakeKind("plat");

// The head of a parameter chunk: class, code, a 64-byte target, the record count.
constexpr uint32_t kHeadSize = 76;
// The size counts the terminating NUL, so a target longer than 63 characters is cut when it is
// written.
constexpr uint32_t kTargetField = 64;

// The shape of one record in a parameter chunk. The second text fills whatever follows firstField,
// so its size is always recordSize minus firstField.
struct ParameterLayout {
    uint32_t recordSize;
    // The first text's field: a 4-byte keyword, or a 32-byte NUL-terminated name.
    uint32_t firstField;
    // Tells the writer whether the first text may fill its field completely, without a NUL. The
    // reader does not need it, since GetField stops at a NUL or at the field's end.
    bool keyword;
};

// Picks the record shape from the chunk's tag, and for Apple events also from the record version.
// The second field comes to 1024 bytes in the library shape (1056 - 32) and in the long keyword
// shape (1028 - 4), but to 256 in the short one (260 - 4).
ParameterLayout LayoutOf(uint32_t tag, uint32_t recordVersion) {
    if (tag == kExternalLibraryCall)
        return {1056, 32, false};
    // Apple-event chunks of this record version were written in the long layout.
    if (tag == kExternalCommandLine ||
        (tag == kExternalAppleEvent && recordVersion == kRecordVersionLongAssignments)) {
        return {1028, 4, true};
    }
    return {260, 4, true};
}

// Copies the text into a zero-filled field: a keyword keeps at most the field's characters, a
// NUL-terminated text at most one less.
void PutField(uint8_t* field, uint32_t size, const CText& text, bool keyword) {
    // Zeroing first supplies both the terminator and the padding, so no stale bytes reach the
    // file.
    std::memset(field, 0, size);
    // The size must be at least 1 for a NUL-terminated field, or the subtraction would wrap. A
    // 32-byte name field keeps 31 characters, while a 4-byte keyword field keeps all 4.
    const uint32_t room = keyword ? size : size - 1;
    const uint32_t count = std::min(text.GetCharCount(), room);
    // An empty text may have no buffer, so the copy is skipped rather than handed a null pointer.
    if (count > 0)
        std::memcpy(field, text.GetString(), count);
}

// The text of a field up to its NUL (or the whole field).
CText GetField(const uint8_t* field, uint32_t size) {
    CText text;
    const auto* bytes = reinterpret_cast<const char*>(field);
    // The bounded length search matters for keywords: one that fills its 4 bytes has no NUL, and a
    // plain strlen would run on into the second text.
    text.AssignBytes(bytes, uint32_t(strnlen(bytes, size)));
    return text;
}

// A class or code word holds its four characters, the first in the lowest byte.
CText WordText(uint32_t word) {
    // The bytes are laid out explicitly so that the result does not depend on the host's byte
    // order. The word 0x44434241 gives "ABCD"; a zero byte inside the word ends the text early.
    uint8_t bytes[4];
    PutLittleEndian32(bytes, word);
    return GetField(bytes, 4);
}

// The first four bytes of the text followed by four blanks.
uint32_t WordFromText(const CText& text) {
    // Short texts are padded with blanks and long ones are cut to four characters. "ab" becomes
    // the bytes 61 62 20 20, which read as 0x20206261.
    uint8_t bytes[4] = {' ', ' ', ' ', ' '};
    // The empty literal gives memcpy a valid source when the text has no buffer; the count is then
    // 0.
    std::memcpy(bytes, text.GetString() != nullptr ? text.GetString() : "",
                std::min<uint32_t>(text.GetCharCount(), 4));
    return GetLittleEndian32(bytes);
}

// Gives 0 for an empty text or one that does not start with a number, so callers cannot tell these
// from a stored 0. Digits followed by other characters still count: "12ab" gives 12.
uint32_t ParseUnsigned(const CText& text) {
    unsigned value = 0;
    if (text.IsEmpty() || std::sscanf(text.GetString(), "%u", &value) != 1)
        return 0;
    return value;
}

// The XML tag for a kind, or null for a kind that has none, which makes WriteXML stop before it
// creates anything. Both Apple-event kinds share one tag, so the difference between them does not
// survive a trip through XML.
const char* ElementNameOf(uint32_t externalKind) {
    switch (externalKind) {
        case kExternalAppleEvent:
        case kExternalAppleEventDefault:
            return "AppleEventAction";
        case kExternalCommandLine:
            return "CommandLineAction";
        case kExternalLibraryCall:
            return "ExternalDLLAction";
        default:
            return nullptr;
    }
}

bool IsAppleEvent(uint32_t externalKind) {
    return externalKind == kExternalAppleEvent || externalKind == kExternalAppleEventDefault;
}

// The walk over target, class, code and parameters for an external kind.
int32_t StepExternalWalk(int32_t& id, int32_t& index, uint32_t externalKind, uint32_t count) {
    using T = TExternalQuerySpecification;
    // Moves id and index on by one place and reports whether a property was found. Parameter
    // indexes run from 1 to count. An Apple event with two parameters goes target, class, code,
    // first 1, second 1, first 2, second 2, end; a library call with two goes target, second 1,
    // second 2, end.
    switch (id) {
        case T::kPropertyTarget:
        case T::kPropertyEventClass:
            if (externalKind == kExternalAppleEvent) {
                // Relies on the target, class and code ids being consecutive numbers in that
                // order.
                ++id;
                index = 0;
            } else {
                id = externalKind == kExternalCommandLine ? T::kPropertyParameterFirst
                                                          : T::kPropertyParameterSecond;
                index = 1;
            }
            return TQuerySpecification::kPropertyFound;
        case T::kPropertyEventCode:
            id = T::kPropertyParameterFirst;
            // The count is not looked at here, so with no parameters the walk still yields index 1
            // once. IsValidPropertyId rejects that position, and the next step ends the walk
            // because 1 is greater than 0.
            index = 1;
            return TQuerySpecification::kPropertyFound;
        case T::kPropertyParameterFirst:
        case T::kPropertyParameterSecond: {
            // The sign is tested before the cast, since a negative index would otherwise turn into
            // a huge unsigned one.
            if (index < 0 || uint32_t(index) > count)
                return TQuerySpecification::kPropertyEnd;
            // The last record needs its own case: its first text still leads to its second, but
            // its second text ends the walk instead of moving to another record.
            if (uint32_t(index) == count) {
                if (id == T::kPropertyParameterSecond)
                    return TQuerySpecification::kPropertyEnd;
                id = T::kPropertyParameterSecond;
                return TQuerySpecification::kPropertyFound;
            }
            if (id == T::kPropertyParameterFirst) {
                id = T::kPropertyParameterSecond;
            } else {
                // A library call stays on the second text and only the index moves, because its
                // parameters have no names to show.
                if (externalKind != kExternalLibraryCall)
                    id = T::kPropertyParameterFirst;
                ++index;
            }
            return TQuerySpecification::kPropertyFound;
        }
        default:
            // Leaves id and index untouched for ids outside this walk.
            return TQuerySpecification::kPropertyNotMine;
    }
}

}  // namespace

// --- CExternalParameterArray ---

void CExternalParameterArray::Append(const CText& first, const CText& second) {
    records_.push_back(TExternalParamRec{first, second});
}

// Gives the storage back as well as the records, so references obtained from GetRecord are invalid
// afterwards.
void CExternalParameterArray::Clear() {
    records_.clear();
    records_.shrink_to_fit();
}

// --- TExternalQuerySpecification ---

TExternalQuerySpecification::TExternalQuerySpecification() {
    // Derived constructors run after this one and may replace the kind, as the library variant
    // does.
    SetKind(kKindExternal);
}

TExternalQuerySpecification::~TExternalQuerySpecification() {
    parameters_.Clear();
}

// Replaces the contents of the caller's array with copies of the pairs. If the caller passes this
// object's own array there is nothing to do, and clearing it would destroy the source.
void TExternalQuerySpecification::GetParameters(CExternalParameterArray& out) const {
    if (&out == &parameters_)
        return;
    out.Clear();
    for (uint32_t i = 0; i < parameters_.GetCount(); ++i)
        out.Append(parameters_.GetRecord(i).first, parameters_.GetRecord(i).second);
}

// Takes the same precaution against being given its own array, but still calls ParametersChanged,
// so a caller that edited the array in place can use this to bring dependent state up to date.
void TExternalQuerySpecification::SetParameters(const CExternalParameterArray& parameters) {
    if (&parameters != &parameters_) {
        parameters_.Clear();
        for (uint32_t i = 0; i < parameters.GetCount(); ++i)
            parameters_.Append(parameters.GetRecord(i).first, parameters.GetRecord(i).second);
    }
    ParametersChanged();
}

void TExternalQuerySpecification::ClearParameters() {
    parameters_.Clear();
    ParametersChanged();
}

void TExternalQuerySpecification::GetSummary(CText& out) {
    out.AssignText(target_);
}

// Fills the target if one is given, otherwise creates a plain external specification. A derived
// class must therefore create its own object before calling this, or the copy would have the wrong
// class. Returns null when allocation fails.
TQuerySpecification* TExternalQuerySpecification::Clone(TQuerySpecification* target) {
    if (target == nullptr)
        target = new (std::nothrow) TExternalQuerySpecification;
    if (target == nullptr)
        return nullptr;
    auto* copy = static_cast<TExternalQuerySpecification*>(target);
    copy->eventClass_ = eventClass_;
    copy->eventCode_ = eventCode_;
    copy->target_.AssignText(target_);
    copy->externalKind_ = externalKind_;
    // Pairs are added to what the target already holds, so a target passed in should have no
    // parameters yet.
    for (uint32_t i = 0; i < parameters_.GetCount(); ++i)
        copy->parameters_.Append(parameters_.GetRecord(i).first, parameters_.GetRecord(i).second);
    copy->ParametersChanged();
    // The fields of the base class are copied last, by its own Clone, whose result is passed on.
    return TQuerySpecification::Clone(target);
}

bool TExternalQuerySpecification::IsEqual(TQuerySpecification* other) {
    if (!TQuerySpecification::IsEqual(other))
        return false;
    // The cast is unchecked, so the base comparison above has to turn away null and objects of
    // other classes first.
    auto* that = static_cast<TExternalQuerySpecification*>(other);
    const bool appleEvent = externalKind_ == kExternalAppleEvent;
    if (appleEvent && !IsAppleEvent(that->externalKind_))
        return false;
    if (!target_.EqualsCase(that->target_, true))
        return false;
    // The two words count only for Apple events; other kinds may carry leftover values without
    // becoming different.
    if (appleEvent && (eventClass_ != that->eventClass_ || eventCode_ != that->eventCode_))
        return false;
    if (parameters_.GetCount() != that->parameters_.GetCount())
        return false;
    for (uint32_t i = 0; i < parameters_.GetCount(); ++i) {
        const TExternalParamRec& mine = parameters_.GetRecord(i);
        const TExternalParamRec& theirs = that->parameters_.GetRecord(i);
        // Names are ignored for library calls, where only the order and the values matter. The
        // same two values under different names therefore compare equal.
        if (externalKind_ != kExternalLibraryCall && !mine.first.EqualsCase(theirs.first, true))
            return false;
        if (!mine.second.EqualsCase(theirs.second, true))
            return false;
    }
    return true;
}

uint16_t TExternalQuerySpecification::ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset,
                                                uint32_t length) {
    if (file == nullptr)
        return kActionNoFile;
    // The three parameter tags share one reader, which gets the record shape from the tag. Tags
    // not handled here go to the base class.
    switch (tag) {
        case kExternalLibraryCall:
        case kExternalAppleEvent:
        case kExternalCommandLine:
            return ReadParameterChunk(file, tag, offset, length);
        case kTagPlatform:
            return ReadInt32Chunk(file, tag, offset, length, externalKind_);
        default:
            return TQuerySpecification::ReadChunk(file, tag, offset, length);
    }
}

uint16_t TExternalQuerySpecification::WriteChunks(IChunkFile* file, uint32_t& offset,
                                                  TSectionMap* map) {
    if (file == nullptr || map == nullptr)
        return kActionFileFailed;
    TChunkWriter out(file, offset, *map);
    // The same target, words and parameters are written three times, once per record shape,
    // whatever the current kind is. On reading, the first of these chunks that yields records is
    // the one that counts.
    for (uint32_t tag : {kExternalLibraryCall, kExternalCommandLine, kExternalAppleEvent}) {
        out.Chunk(tag, [&](uint32_t at, uint32_t& length) {
            return WriteParameterChunk(file, tag, at, &length);
        });
    }
    out.Int32(kTagPlatform, externalKind_);
    // The base class adds its own chunks only after these have succeeded, so an earlier failure is
    // returned rather than covered by later writes.
    if (out.Status() != 0)
        return out.Status();
    return TQuerySpecification::WriteChunks(file, offset, map);
}

uint16_t TExternalQuerySpecification::ReadParameterChunk(IChunkFile* file, uint32_t tag,
                                                         uint32_t offset, uint32_t length) {
    if (file == nullptr)
        return kActionNoFile;
    // A specification has several parameter chunks with the same contents, so once one has
    // supplied records the others are skipped. Without this test each parameter would appear once
    // per chunk.
    if (parameters_.GetCount() > 0)
        return kActionOk;
    CData block;
    const uint16_t status = file->ReadBlock(tag, offset, length, &block);
    if (status != 0)
        return status;
    // Must come before the head is read and before kHeadSize is subtracted below, where a shorter
    // block would make the unsigned result wrap.
    if (block.GetLength() < kHeadSize)
        return kActionFileFailed;
    const auto* bytes = reinterpret_cast<const uint8_t*>(block.GetBuffer());
    const ParameterLayout layout = LayoutOf(tag, recordVersion_);
    // The count is big-endian, unlike the two words at the start of the head, which are
    // little-endian. It sits at 72, just after 8 bytes of words and 64 of target.
    const uint32_t count = GetBigEndian32(bytes + 72);
    // Dividing the available space avoids the overflow that count times recordSize could cause. A
    // block of 596 bytes with 260-byte records has room for (596 - 76) / 260 = 2, so a count of 3
    // is refused. Surplus bytes after the last record are accepted.
    if (count > (block.GetLength() - kHeadSize) / layout.recordSize)
        return kActionFileFailed;

    // No member is changed until all checks have passed, so a refused block leaves the
    // specification as it was.
    eventClass_ = GetLittleEndian32(bytes);
    eventCode_ = GetLittleEndian32(bytes + 4);
    target_.AssignText(GetField(bytes + 8, kTargetField));
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* record = bytes + kHeadSize + uint64_t(i) * layout.recordSize;
        parameters_.Append(
            GetField(record, layout.firstField),
            GetField(record + layout.firstField, layout.recordSize - layout.firstField));
    }
    ParametersChanged();
    return kActionOk;
}

uint16_t TExternalQuerySpecification::WriteParameterChunk(IChunkFile* file, uint32_t tag,
                                                          uint32_t offset, uint32_t* length) {
    // The length stays 0 unless the write succeeds, so a failed write never reports bytes.
    if (length != nullptr)
        *length = 0;
    if (file == nullptr)
        return kActionFileFailed;
    // Version 0 is passed whatever recordVersion_ holds, so the layout written does not depend on
    // the version the data was read with.
    const ParameterLayout layout = LayoutOf(tag, 0);
    const uint32_t count = parameters_.GetCount();
    // The buffer starts zeroed and is sized for the head plus all records; with no parameters the
    // chunk is just the 76-byte head.
    std::vector<uint8_t> chunk(kHeadSize + size_t(count) * layout.recordSize, 0);
    PutLittleEndian32(chunk.data(), eventClass_);
    PutLittleEndian32(chunk.data() + 4, eventCode_);
    PutField(chunk.data() + 8, kTargetField, target_, false);
    PutBigEndian32(chunk.data() + 72, count);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* record = chunk.data() + kHeadSize + size_t(i) * layout.recordSize;
        PutField(record, layout.firstField, parameters_.GetRecord(i).first, layout.keyword);
        // A value longer than its field is cut here without an error, so the saved value depends
        // on the chunk: at most 1023 characters where the field has 1024 bytes, and 255 where it
        // has 256.
        PutField(record + layout.firstField, layout.recordSize - layout.firstField,
                 parameters_.GetRecord(i).second, false);
    }
    const uint16_t status = file->WriteAt(tag, offset, uint32_t(chunk.size()), chunk.data());
    if (status == 0 && length != nullptr)
        *length = uint32_t(chunk.size());
    return status;
}

// Never reports a match, so an existing data source is not taken as suitable for this kind of
// action.
bool TExternalQuerySpecification::MatchesDataSource(IDataSource*, IActionRequest*) {
    return false;
}

void TExternalQuerySpecification::GetTraceLabel(CText& prefix, CText& suffix) {
    prefix.AssignString("[External Action] ");
    suffix.Clear();
}

// The base class's properties come first. When its walk ends, that end is turned into the first
// external property, the target. Ids the base does not know are then advanced by StepExternalWalk,
// whose own end finishes the whole walk.
int32_t TExternalQuerySpecification::NextPropertyId(int32_t& id, int32_t& index) {
    const int32_t result = TQuerySpecification::NextPropertyId(id, index);
    if (result == kPropertyEnd) {
        id = kPropertyTarget;
        index = 0;
        return kPropertyFound;
    }
    if (result == kPropertyFound)
        return result;
    return StepExternalWalk(id, index, externalKind_, parameters_.GetCount());
}

// Target, class and code are accepted for every kind and with any index, though the walk visits
// class and code only for Apple events. Parameter indexes start at 1.
bool TExternalQuerySpecification::IsValidPropertyId(int32_t id, int32_t index) {
    if (id >= kPropertyTarget && id <= kPropertyEventCode)
        return true;
    if (id == kPropertyParameterFirst || id == kPropertyParameterSecond)
        return index >= 1 && uint32_t(index) <= parameters_.GetCount();
    return TQuerySpecification::IsValidPropertyId(id, index);
}

int32_t TExternalQuerySpecification::GetPropertyText(CText& out, int32_t id, int32_t index) {
    switch (id) {
        case kPropertyTarget:
            out.AssignText(target_);
            return kPropertyFound;
        case kPropertyEventClass:
            out.AssignText(WordText(eventClass_));
            return kPropertyFound;
        case kPropertyEventCode:
            out.AssignText(WordText(eventCode_));
            return kPropertyFound;
        case kPropertyParameterFirst:
        case kPropertyParameterSecond: {
            if (index < 1 || uint32_t(index) > parameters_.GetCount())
                return kPropertyNotMine;
            // Property indexes start at 1 and records at 0, so index 1 reads record 0.
            const TExternalParamRec& record = parameters_.GetRecord(uint32_t(index) - 1);
            out.AssignText(id == kPropertyParameterFirst ? record.first : record.second);
            return kPropertyFound;
        }
        default:
            return TQuerySpecification::GetPropertyText(out, id, index);
    }
}

// Changes one property in place. A parameter must already exist, as an index beyond the count is
// refused rather than adding a record. Class and code are cut or blank-padded to four characters.
int32_t TExternalQuerySpecification::SetPropertyText(const CText& text, int32_t id, int32_t index) {
    switch (id) {
        case kPropertyTarget:
            target_.AssignText(text);
            return kPropertyFound;
        case kPropertyEventClass:
            eventClass_ = WordFromText(text);
            return kPropertyFound;
        case kPropertyEventCode:
            eventCode_ = WordFromText(text);
            return kPropertyFound;
        case kPropertyParameterFirst:
        case kPropertyParameterSecond: {
            if (index < 1 || uint32_t(index) > parameters_.GetCount())
                return kPropertyNotMine;
            TExternalParamRec& record = parameters_.GetRecord(uint32_t(index) - 1);
            (id == kPropertyParameterFirst ? record.first : record.second).AssignText(text);
            // Needed because the record was edited through a reference, which the array itself
            // cannot notice.
            ParametersChanged();
            return kPropertyFound;
        }
        default:
            return TQuerySpecification::SetPropertyText(text, id, index);
    }
}

// Adds this action's children to the given element, or to a new one under actionParent when none
// is given. The base class then writes its part into the same element. Null means there was no
// document, no tag for the kind, or no element could be made.
dom::Element* TExternalQuerySpecification::WriteXML(dom::Document* document, dom::Element* element,
                                                    dom::Node* actionParent,
                                                    dom::Node* outputParent,
                                                    dom::Node* dataSourceParent,
                                                    const TNameMangler& mangler) {
    if (document == nullptr)
        return nullptr;
    if (element == nullptr) {
        const char* name = ElementNameOf(externalKind_);
        if (name == nullptr)
            return nullptr;
        element = CreateActionElement(document, actionParent, name);
        if (element == nullptr)
            return nullptr;
    }
    WriteTextElement(document, element,
                     externalKind_ == kExternalCommandLine ? "Command" : "Target", target_);
    if (IsAppleEvent(externalKind_)) {
        CText number;
        // The words are stored as decimal numbers, not as four characters, to match ParseUnsigned
        // on reading. The word for "ab" with two blanks, 0x20206261, is written as 538993249.
        number.AssignUnsigned(eventClass_);
        WriteTextElement(document, element, "EventClass", number);
        number.AssignUnsigned(eventCode_);
        WriteTextElement(document, element, "EventCode", number);
    }
    const bool library = externalKind_ == kExternalLibraryCall;
    // The list element is created even with no parameters. If it cannot be created the parameters
    // are left out, and the base class still writes its part.
    if (dom::Element* list = document->createElement(library ? "ParameterList" : "VariableList")) {
        element->appendChild(list);
        for (uint32_t i = 0; i < parameters_.GetCount(); ++i) {
            const TExternalParamRec& record = parameters_.GetRecord(i);
            if (library) {
                // A library call passes its parameters by position: the name is not stored.
                WriteTextElement(document, list, "ParameterItem", record.second);
                continue;
            }
            if (dom::Element* item = document->createElement("VariableItem")) {
                list->appendChild(item);
                WriteTextElement(document, item, "Name", record.first);
                WriteTextElement(document, item, "Value", record.second);
            }
        }
    }
    return TQuerySpecification::WriteXML(document, element, actionParent, outputParent,
                                         dataSourceParent, mangler);
}

uint16_t TExternalQuerySpecification::ReadXML(dom::Document* context, dom::Element* element,
                                              dom::Node* outputScope, dom::Node* dataSourceScope,
                                              const TNameMangler& mangler) {
    if (element == nullptr)
        return kActionStructureCorrupt;
    // The tag decides the kind, which must be set first because the names of the children read
    // below depend on it. An unknown tag is refused before any member changes.
    const std::string& name = element->getTagName();
    if (name == "ExternalDLLAction") {
        externalKind_ = kExternalLibraryCall;
    } else if (name == "AppleEventAction") {
        externalKind_ = kExternalAppleEvent;
    } else if (name == "CommandLineAction") {
        externalKind_ = kExternalCommandLine;
    } else {
        return kActionStructureCorrupt;
    }
    ReadChildText(element, externalKind_ == kExternalCommandLine ? "Command" : "Target", target_);
    if (externalKind_ == kExternalAppleEvent) {
        CText number;
        ReadChildText(element, "EventClass", number);
        eventClass_ = ParseUnsigned(number);
        ReadChildText(element, "EventCode", number);
        eventCode_ = ParseUnsigned(number);
    }
    if (externalKind_ == kExternalLibraryCall) {
        TChildElementIterator items(FindChildElement(element, "ParameterList"), "ParameterItem");
        for (dom::Element* item = items.First(); item != nullptr; item = items.Next()) {
            CText value;
            ReadElementText(item, value);
            // An empty name keeps the records in pairs, so the array has the same form for every
            // kind. Records are added to those present, so the object should start with none.
            parameters_.Append(CText(), value);
        }
    } else {
        TChildElementIterator items(FindChildElement(element, "VariableList"), "VariableItem");
        for (dom::Element* item = items.First(); item != nullptr; item = items.Next()) {
            CText first;
            CText second;
            ReadChildText(item, "Name", first);
            ReadChildText(item, "Value", second);
            parameters_.Append(first, second);
        }
    }
    // Called once after all items rather than for each, so dependent state is rebuilt a single
    // time from the complete array.
    ParametersChanged();
    return TQuerySpecification::ReadXML(context, element, outputScope, dataSourceScope, mangler);
}

// --- TUnixQuerySpecification ---

TUnixQuerySpecification::~TUnixQuerySpecification() = default;

// Creates the object here so that the copy has this class; the base version would otherwise make a
// plain external specification. It has no fields of its own to copy.
TQuerySpecification* TUnixQuerySpecification::Clone(TQuerySpecification* target) {
    if (target == nullptr)
        target = new (std::nothrow) TUnixQuerySpecification;
    if (target == nullptr)
        return nullptr;
    return TExternalQuerySpecification::Clone(target);
}

// --- TNTQuerySpecification ---

TNTQuerySpecification::TNTQuerySpecification() {
    // Replaces the kind that the base constructor has already set.
    SetKind(kKindExternalDLL);
}

TNTQuerySpecification::~TNTQuerySpecification() {
    list_.Truncate(0);
}

// Rebuilds the list from scratch in array order, so calling it repeatedly does not add duplicates.
// An entry that cannot be allocated or appended is dropped, which leaves the list shorter than the
// array.
void TNTQuerySpecification::SyncListFromParameters() {
    list_.Truncate(0);
    for (uint32_t i = 0; i < parameters_.GetCount(); ++i) {
        const TExternalParamRec& record = parameters_.GetRecord(i);
        auto* parameter = new (std::nothrow) TNTExternalParameter(record.first, record.second);
        // Covers both failures: deleting null does nothing, and an object the list did not take is
        // still owned here.
        if (parameter == nullptr || list_.Append(parameter) != 0)
            delete parameter;
    }
}

// The opposite direction, used just before a chunk is written. It fills the array without calling
// ParametersChanged, since the list is the source here and needs no rebuild.
void TNTQuerySpecification::SyncParametersFromList() {
    parameters_.Clear();
    for (TDNode<TNTExternalParameter*>* node = list_.Head(); node != nullptr; node = node->next) {
        if (node->data != nullptr)
            parameters_.Append(node->data->name, node->data->value);
    }
}

void TNTQuerySpecification::ParametersChanged() {
    // The parameters are the master the editor and the readers change; the list follows them
    // at once, so a save in either format and the engine see the same parameters.
    SyncListFromParameters();
}

TQuerySpecification* TNTQuerySpecification::Clone(TQuerySpecification* target) {
    if (target == nullptr)
        target = new (std::nothrow) TNTQuerySpecification;
    if (target == nullptr)
        return nullptr;
    SyncListFromParameters();
    TExternalQuerySpecification::Clone(target);
    // The copy gets its own parameter objects, built from its own array, so the two specifications
    // share no list entries.
    static_cast<TNTQuerySpecification*>(target)->SyncListFromParameters();
    return target;
}

// Builds the path that both creation and matching use, so the two compare like with like. Without
// a request the target is returned as it stands.
void TNTQuerySpecification::GetLibraryPath(IActionRequest* request, CText& out) {
    out.AssignText(target_);
    if (request == nullptr)
        return;
    // Tags are expanded first because they can form part of the path that the next call resolves.
    request->ExpandMetaTags(out, {.displayText = 1});
    request->ResolveAppFilePath(out);
}

IDataSource* TNTQuerySpecification::CreateDataSource(IActionRequest* request) {
    IDataAccess* access = GetDataAccess();
    if (access == nullptr)
        return nullptr;
    CText path;
    GetLibraryPath(request, path);
    IDataSource* source = access->CreateDataSource(kDataSourceLibrary, request, path, CText());
    uint32_t serviceValue = 0;
    // The service value is passed on only when there is a source to receive it and the request
    // supplies one.
    if (source != nullptr && request != nullptr && request->GetServerServiceValue(serviceValue))
        source->SetServiceValue(serviceValue);
    return source;
}

// Reports whether an open data source can serve this action: it must be a library source, and its
// name must equal the expanded path byte for byte, so a difference in letter case is a mismatch.
bool TNTQuerySpecification::MatchesDataSource(IDataSource* dataSource, IActionRequest* request) {
    if (dataSource == nullptr || dataSource->GetKindCode() != kDataSourceLibrary)
        return false;
    CText path;
    GetLibraryPath(request, path);
    CText modulePath;
    dataSource->GetDataSourceName(modulePath);
    // Lengths are compared first so that memcmp stays within both buffers, and two empty paths
    // match without touching buffers that may be null.
    return modulePath.GetCharCount() == path.GetCharCount() &&
           (path.IsEmpty() ||
            std::memcmp(modulePath.GetString(), path.GetString(), path.GetCharCount()) == 0);
}

TQueryGenerator* TNTQuerySpecification::CreateQueryGenerator(IActionRequest* request,
                                                             IDataSource* dataSource) {
    return MakeQueryGenerator(TGeneratorKind::LibraryCall, request, this, dataSource);
}

void TNTQuerySpecification::GetTraceLabel(CText& prefix, CText& suffix) {
    prefix.AssignString("[DLL External Action] ");
    suffix.Clear();
}

// Follows the same scheme as the base version but always walks as a library call, whatever
// externalKind_ holds, so event words and parameter names are never visited.
int32_t TNTQuerySpecification::NextPropertyId(int32_t& id, int32_t& index) {
    const int32_t result = TQuerySpecification::NextPropertyId(id, index);
    if (result == kPropertyEnd) {
        id = kPropertyTarget;
        index = 0;
        return kPropertyFound;
    }
    if (result == kPropertyFound)
        return result;
    return StepExternalWalk(id, index, kExternalLibraryCall, parameters_.GetCount());
}

// Accepts one more id, a second name for a parameter's value. GetPropertyText and SetPropertyText
// map it to kPropertyParameterSecond, so both ids reach the same text.
bool TNTQuerySpecification::IsValidPropertyId(int32_t id, int32_t index) {
    if (id == kPropertyParameterValue)
        return index >= 1 && uint32_t(index) <= parameters_.GetCount();
    return TExternalQuerySpecification::IsValidPropertyId(id, index);
}

int32_t TNTQuerySpecification::GetPropertyText(CText& out, int32_t id, int32_t index) {
    if (id == kPropertyParameterValue)
        return TExternalQuerySpecification::GetPropertyText(out, kPropertyParameterSecond, index);
    return TExternalQuerySpecification::GetPropertyText(out, id, index);
}

int32_t TNTQuerySpecification::SetPropertyText(const CText& text, int32_t id, int32_t index) {
    if (id == kPropertyParameterValue)
        return TExternalQuerySpecification::SetPropertyText(text, kPropertyParameterSecond, index);
    return TExternalQuerySpecification::SetPropertyText(text, id, index);
}

uint16_t TNTQuerySpecification::ReadXML(dom::Document* context, dom::Element* element,
                                        dom::Node* outputScope, dom::Node* dataSourceScope,
                                        const TNameMangler& mangler) {
    const uint16_t status = TExternalQuerySpecification::ReadXML(context, element, outputScope,
                                                                 dataSourceScope, mangler);
    if (status == kActionOk)
        SyncListFromParameters();
    return status;
}

uint16_t TNTQuerySpecification::ReadParameterChunk(IChunkFile* file, uint32_t tag, uint32_t offset,
                                                   uint32_t length) {
    const uint16_t status =
        TExternalQuerySpecification::ReadParameterChunk(file, tag, offset, length);
    // Runs whatever the status was, so the list mirrors the array even when the block was refused
    // or skipped.
    SyncListFromParameters();
    return status;
}

uint16_t TNTQuerySpecification::WriteParameterChunk(IChunkFile* file, uint32_t tag, uint32_t offset,
                                                    uint32_t* length) {
    // The list has the last word on what is saved: the array is replaced by its contents before
    // the chunk is built.
    SyncParametersFromList();
    return TExternalQuerySpecification::WriteParameterChunk(file, tag, offset, length);
}

// --- Registration ---

void RegisterExternalActionClasses() {
    // The general external kind is made as the Unix class, not as its base. Each factory returns
    // null when memory runs out, so callers must check the result.
    RegisterActionClass(kKindExternal, []() -> TQuerySpecification* {
        return new (std::nothrow) TUnixQuerySpecification;
    });
    RegisterActionClass(kKindExternalDLL, []() -> TQuerySpecification* {
        return new (std::nothrow) TNTQuerySpecification;
    });
    RegisterActionClass(kKindJava, []() -> TQuerySpecification* {
        return new (std::nothrow) TJavaQuerySpecification;
    });
}
