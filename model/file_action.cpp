/*
 * Stores the settings of an action that reads, writes, appends to or deletes one file. A single
 * mode character decides which other settings count, and comparison, the property walk and the XML
 * form each branch on it. The same settings travel as tagged chunks, as an XML element and as
 * numbered property texts, and each of these routes passes what it does not handle to the base
 * class. Chunks carry every setting whatever the mode, while XML carries just those the current
 * mode uses. Running the action is left to a generator made for it, without a data source to
 * match.
 */
#include "model/file_action.h"

#include <iterator>
#include <new>

#include "model/action_factory.h"
#include "model/action_status.h"
#include "model/action_xml.h"
#include "model/engine_seams.h"
#include "model/internal/action_support.h"
#include "xmltree/dom.h"

namespace {

constexpr uint32_t kTagPath = MakeKind("flnm");
constexpr uint32_t kTagMode = MakeKind("flmd");
// Written once per argument, so the tag may repeat within one action; the order of the chunks is
// the order of the arguments.
constexpr uint32_t kTagVariable = MakeKind("vbls");
constexpr uint32_t kTagData = MakeKind("acsg");
constexpr uint32_t kTagFilenameVariable = MakeKind("fnvr");
constexpr uint32_t kTagMacFileType = MakeKind("mctp");
constexpr uint32_t kTagMacFileCreator = MakeKind("mccr");

// The mode can be a byte outside the known set, because the chunk reader stores it unchecked; the
// default case gives such an action a summary too.
const char* SummaryWord(char mode) {
    switch (mode) {
        case TFileQuerySpecification::kModeRead:
            return "Read: ";
        case TFileQuerySpecification::kModeOverwrite:
            return "Overwrite: ";
        case TFileQuerySpecification::kModeAppend:
            return "Append: ";
        case TFileQuerySpecification::kModeExclusive:
            return "Edit: ";
        case TFileQuerySpecification::kModeDelete:
            return "Delete: ";
        default:
            return ": ";
    }
}

}  // namespace

CArgumentArray::~CArgumentArray() {
    DeleteAll();
}

TFileQuerySpecification::TFileQuerySpecification() {
    SetKind(kKindFile);
}

TFileQuerySpecification::~TFileQuerySpecification() = default;

// Exclusive mode counts as writing. A byte that is none of the known modes is neither write nor
// delete, so the XML writer and the property walk treat it like a read.
bool TFileQuerySpecification::IsWriteMode() const {
    return mode_ == kModeOverwrite || mode_ == kModeAppend || mode_ == kModeExclusive;
}

// Gives null both for an index past the end and for an empty slot, so callers need one test. The
// text stays the array's.
const CText* TFileQuerySpecification::GetArgument(uint32_t index) const {
    return index < arguments_.GetCount() ? arguments_.GetTextAt(index) : nullptr;
}

// Stores a heap copy of the text and returns its index, or a negative number on failure. Once
// AddObject succeeds the copy belongs to the array; until then it is still this method's to
// delete.
int32_t TFileQuerySpecification::AddArgument(const CText& text) {
    auto* argument = new (std::nothrow) CText(text);
    if (argument == nullptr)
        return -1;
    const int32_t index = arguments_.AddObject(argument);
    if (index < 0)
        delete argument;
    return index;
}

// In append mode with the path log.txt the result is "Append: log.txt".
void TFileQuerySpecification::GetSummary(CText& out) {
    out.AssignString(SummaryWord(mode_));
    out.AppendText(path_);
}

TQuerySpecification* TFileQuerySpecification::Clone(TQuerySpecification* target) {
    // A caller may pass an object to fill; with null a new one is made here, before the base
    // copies its own part into it.
    if (target == nullptr)
        target = new TFileQuerySpecification;
    // The test against this matters for the arguments: cloning an action onto itself would append
    // its own list a second time.
    if (auto* copy = dynamic_cast<TFileQuerySpecification*>(target);
        copy != nullptr && copy != this) {
        copy->path_.AssignText(path_);
        copy->mode_ = mode_;
        copy->data_.AssignText(data_);
        copy->filenameVariable_.AssignText(filenameVariable_);
        copy->macFileType_.AssignText(macFileType_);
        copy->macFileCreator_.AssignText(macFileCreator_);
        const uint32_t count = arguments_.GetCount();
        // Arguments go after those the target already has, so an exact copy needs a target without
        // any. For example, one present and two copied leave three.
        for (uint32_t i = 0; i < count; ++i) {
            if (const CText* argument = arguments_.GetTextAt(i))
                copy->AddArgument(*argument);
        }
    }
    return TQuerySpecification::Clone(target);
}

// Compares the settings that matter in the shared mode, so values left over from another mode do
// not make two actions differ.
bool TFileQuerySpecification::IsEqual(TQuerySpecification* other) {
    if (!TQuerySpecification::IsEqual(other))
        return false;
    auto* that = dynamic_cast<TFileQuerySpecification*>(other);
    if (that == nullptr || mode_ != that->mode_ || !path_.EqualsCase(that->path_, true))
        return false;
    // Deleting needs nothing beyond the path, so the data is not compared.
    if (mode_ == kModeDelete)
        return true;
    if (!data_.EqualsCase(that->data_, true))
        return false;
    if (mode_ == kModeRead) {
        if (arguments_.GetCount() != that->arguments_.GetCount())
            return false;
        for (uint32_t i = 0; i < arguments_.GetCount(); ++i) {
            const CText* a = arguments_.GetTextAt(i);
            const CText* b = that->arguments_.GetTextAt(i);
            // The first half settles the case where one side is null, which makes it safe to
            // dereference b once a is known to be non-null. Two null entries count as equal.
            if ((a == nullptr) != (b == nullptr) || (a != nullptr && !a->EqualsCase(*b, true)))
                return false;
        }
        return true;
    }
    return macFileType_.EqualsCase(that->macFileType_, true) &&
           macFileCreator_.EqualsCase(that->macFileCreator_, true) &&
           filenameVariable_.EqualsCase(that->filenameVariable_, true);
}

uint16_t TFileQuerySpecification::ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset,
                                            uint32_t length) {
    if (file == nullptr)
        return kActionNoFile;
    switch (tag) {
        case kTagPath:
            return ReadTextChunk(file, tag, offset, length, path_);
        case kTagData:
            return ReadTextChunk(file, tag, offset, length, data_);
        case kTagFilenameVariable:
            return ReadTextChunk(file, tag, offset, length, filenameVariable_);
        case kTagMacFileType:
            return ReadTextChunk(file, tag, offset, length, macFileType_);
        case kTagMacFileCreator:
            return ReadTextChunk(file, tag, offset, length, macFileCreator_);
        // Each chunk appends one argument, so reading several in file order rebuilds the list. A
        // failed read adds nothing.
        case kTagVariable: {
            CText variable;
            const uint16_t status = ReadTextChunk(file, tag, offset, length, variable);
            if (status == 0)
                AddArgument(variable);
            return status;
        }
        case kTagMode: {
            uint32_t value = 0;
            const uint16_t status = ReadInt32Chunk(file, tag, offset, length, value);
            // Keeps the lowest byte: a stored 0x00000072 gives the character 0x72. On a failed
            // read the earlier mode stays.
            if (status == 0)
                mode_ = char(value & 0xFF);
            return status;
        }
        default:
            return TQuerySpecification::ReadChunk(file, tag, offset, length);
    }
}

uint16_t TFileQuerySpecification::WriteChunks(IChunkFile* file, uint32_t& offset,
                                              TSectionMap* map) {
    if (file == nullptr || map == nullptr)
        return kActionFileFailed;
    TChunkWriter out(file, offset, *map);
    out.Text(kTagPath, path_);
    // The cast to uint8_t comes first to prevent sign extension. Where char is signed, the byte
    // 0xE9 would otherwise be written as 0xFFFFFFE9 instead of 0x000000E9.
    out.Int32(kTagMode, uint32_t(uint8_t(mode_)));
    for (uint32_t i = 0; i < arguments_.GetCount(); ++i) {
        if (const CText* argument = arguments_.GetTextAt(i))
            out.Text(kTagVariable, *argument);
    }
    out.Text(kTagData, data_);
    out.Text(kTagFilenameVariable, filenameVariable_);
    out.Text(kTagMacFileType, macFileType_);
    out.Text(kTagMacFileCreator, macFileCreator_);
    // One check covers all the writes above, and the base's chunks follow when they succeeded.
    if (out.Status() != 0)
        return out.Status();
    return TQuerySpecification::WriteChunks(file, offset, map);
}

// A file action works without a data source, so the match is with null alone.
bool TFileQuerySpecification::MatchesDataSource(IDataSource* dataSource, IActionRequest*) {
    return dataSource == nullptr;
}

TQueryGenerator* TFileQuerySpecification::CreateQueryGenerator(IActionRequest* request,
                                                               IDataSource* dataSource) {
    return MakeQueryGenerator(TGeneratorKind::File, request, this, dataSource);
}

void TFileQuerySpecification::GetTraceLabel(CText& prefix, CText& suffix) {
    prefix.AssignString("[File Action] ");
    suffix.Clear();
}

// Steps to the next property. The base's ids come first; when the base reports its end, the walk
// enters this class at the path. In read mode it then goes path, data, variable, end.
int32_t TFileQuerySpecification::NextPropertyId(int32_t& id, int32_t& index) {
    const int32_t step = TQuerySpecification::NextPropertyId(id, index);
    if (step == kPropertyFound)
        return step;
    if (step == kPropertyEnd) {
        id = kPropertyPath;
        index = 0;
        return kPropertyFound;
    }
    // The base did not know the id, and it lies outside this class's range too, so a derived class
    // may still claim it.
    if (id < kPropertyPath || id > kPropertyFilenameVariable)
        return kPropertyNotMine;
    // The ids a mode visits, in order.
    static constexpr int32_t kDeleteIds[] = {kPropertyPath};
    static constexpr int32_t kReadIds[] = {kPropertyPath, kPropertyData, kPropertyVariable};
    static constexpr int32_t kWriteIds[] = {kPropertyPath, kPropertyData, kPropertyMacFileType,
                                            kPropertyMacFileCreator, kPropertyFilenameVariable};
    // Read is the fallback list, used for an unrecognised mode as well.
    const int32_t* ids = kReadIds;
    size_t count = std::size(kReadIds);
    if (mode_ == kModeDelete) {
        ids = kDeleteIds;
        count = std::size(kDeleteIds);
    } else if (IsWriteMode()) {
        ids = kWriteIds;
        count = std::size(kWriteIds);
    }
    // Stopping one short keeps ids[i + 1] inside the list. The last id, and an id the mode does
    // not visit, both fall through to the end result; the one-entry delete list skips the loop
    // altogether.
    for (size_t i = 0; i + 1 < count; ++i) {
        if (ids[i] == id) {
            id = ids[i + 1];
            index = 0;
            return kPropertyFound;
        }
    }
    return kPropertyEnd;
}

// Accepts the whole id range in any mode, including ids the walk would skip, and ignores the index
// for them.
bool TFileQuerySpecification::IsValidPropertyId(int32_t id, int32_t index) {
    return TQuerySpecification::IsValidPropertyId(id, index) ||
           (id >= kPropertyPath && id <= kPropertyFilenameVariable);
}

int32_t TFileQuerySpecification::GetPropertyText(CText& out, int32_t id, int32_t index) {
    switch (id) {
        case kPropertyPath:
            out.AssignText(path_);
            return kPropertyFound;
        case kPropertyData:
            out.AssignText(data_);
            return kPropertyFound;
        case kPropertyMacFileType:
            out.AssignText(macFileType_);
            return kPropertyFound;
        case kPropertyMacFileCreator:
            out.AssignText(macFileCreator_);
            return kPropertyFound;
        case kPropertyVariable:
            // Outside read mode, or without a first argument, the caller's text is left as it was
            // although the result is still kPropertyFound.
            if (mode_ == kModeRead && arguments_.GetCount() > 0 &&
                arguments_.GetTextAt(0) != nullptr) {
                out.AssignText(*arguments_.GetTextAt(0));
            }
            return kPropertyFound;
        case kPropertyFilenameVariable:
            out.AssignText(filenameVariable_);
            return kPropertyFound;
        default:
            return TQuerySpecification::GetPropertyText(out, id, index);
    }
}

int32_t TFileQuerySpecification::SetPropertyText(const CText& text, int32_t id, int32_t index) {
    switch (id) {
        case kPropertyPath:
            path_.AssignText(text);
            break;
        case kPropertyData:
            data_.AssignText(text);
            break;
        case kPropertyMacFileType:
            macFileType_.AssignText(text);
            break;
        case kPropertyMacFileCreator:
            macFileCreator_.AssignText(text);
            break;
        case kPropertyVariable:
            // The variable belongs to reading; in other modes the text is dropped and the
            // arguments stay unchanged.
            if (mode_ != kModeRead)
                break;
            // Overwrites the first argument in place, so setting the property repeatedly does not
            // grow the list, and later arguments are kept.
            if (arguments_.GetCount() == 0 || arguments_.GetTextAt(0) == nullptr)
                AddArgument(text);
            else
                arguments_.GetTextAt(0)->AssignText(text);
            break;
        case kPropertyFilenameVariable:
            filenameVariable_.AssignText(text);
            break;
        default:
            return TQuerySpecification::SetPropertyText(text, id, index);
    }
    return kPropertyNotMine;
}

dom::Element* TFileQuerySpecification::WriteXML(dom::Document* document, dom::Element* element,
                                                dom::Node* actionParent, dom::Node* outputParent,
                                                dom::Node* dataSourceParent,
                                                const TNameMangler& mangler) {
    // A caller may supply the element; otherwise one is created under the action parent.
    if (element == nullptr) {
        element = CreateActionElement(document, actionParent, "FileAction");
        if (element == nullptr)
            return nullptr;
    }
    const char* operation = mode_ == kModeDelete ? "DeleteFile"
                            : IsWriteMode()      ? "WriteFile"
                                                 : "ReadFile";
    if (dom::Element* op = document->createElement(operation)) {
        element->appendChild(op);
        if (mode_ == kModeDelete) {
            WriteTextElement(document, op, "Name", path_);
        } else if (IsWriteMode()) {
            // Exclusive mode is written as "Error", which ReadXML turns back into exclusive.
            op->setAttribute("FileExistsRule", mode_ == kModeOverwrite ? "Overwrite"
                                               : mode_ == kModeAppend  ? "Append"
                                                                       : "Error");
            WriteTextElement(document, op, "Name", path_);
            WriteTextElement(document, op, "Data", data_);
            if (!macFileType_.IsEmpty())
                WriteTextElement(document, op, "MacFileType", macFileType_);
            if (!macFileCreator_.IsEmpty())
                WriteTextElement(document, op, "MacFileCreator", macFileCreator_);
            if (!filenameVariable_.IsEmpty())
                WriteTextElement(document, op, "FilenameVariable", filenameVariable_);
        } else {
            WriteTextElement(document, op, "Name", path_);
            // The whole range is implied by leaving the element out, and ReadXML fills it in
            // again. An empty range is left out too, so it comes back as the whole range.
            if (!data_.IsEmpty() && !(data_ == kWholeRange))
                WriteTextElement(document, op, "Range", data_);
            // XML holds the first argument alone, whereas the chunk form holds them all.
            const CText* first = GetArgument(0);
            if (first != nullptr && !first->IsEmpty())
                WriteTextElement(document, op, "Variable", *first);
        }
    }
    return TQuerySpecification::WriteXML(document, element, actionParent, outputParent,
                                         dataSourceParent, mangler);
}

uint16_t TFileQuerySpecification::ReadXML(dom::Document* context, dom::Element* element,
                                          dom::Node* outputScope, dom::Node* dataSourceScope,
                                          const TNameMangler& mangler) {
    // The operation's element name selects the mode. If several are present, ReadFile wins over
    // WriteFile, and WriteFile over DeleteFile.
    if (dom::Element* op = FindChildElement(element, "ReadFile")) {
        mode_ = kModeRead;
        ReadChildText(op, "Name", path_);
        ReadChildText(op, "Range", data_);
        if (data_.IsEmpty())
            data_.AssignString(kWholeRange);
        // Read into a local text first, so that an empty variable does not become an argument.
        CText variable;
        ReadChildText(op, "Variable", variable);
        if (!variable.IsEmpty())
            AddArgument(variable);
    } else if (dom::Element* op = FindChildElement(element, "WriteFile")) {
        mode_ = kModeOverwrite;
        // The rule must be one of three exact words. Any other stops the read before the name and
        // data are taken, with the mode already set to overwrite.
        const std::string rule = op->getAttribute("FileExistsRule");
        if (rule == "Overwrite")
            mode_ = kModeOverwrite;
        else if (rule == "Append")
            mode_ = kModeAppend;
        else if (rule == "Error")
            mode_ = kModeExclusive;
        else
            return kActionStructureCorrupt;
        ReadChildText(op, "Name", path_);
        ReadChildText(op, "Data", data_);
        ReadChildText(op, "MacFileType", macFileType_);
        ReadChildText(op, "MacFileCreator", macFileCreator_);
        ReadChildText(op, "FilenameVariable", filenameVariable_);
    } else if (dom::Element* op = FindChildElement(element, "DeleteFile")) {
        mode_ = kModeDelete;
        ReadChildText(op, "Name", path_);
    } else {
        // Without a known operation this class's settings stay unchanged and the base part is not
        // read.
        return kActionStructureCorrupt;
    }
    return TQuerySpecification::ReadXML(context, element, outputScope, dataSourceScope, mangler);
}

void RegisterFileActionClasses() {
    RegisterActionClass(kKindFile, []() -> TQuerySpecification* {
        // Allocation failure yields null here instead of an exception. The constructor sets the
        // same kind the class is registered under, and the two must agree.
        return new (std::nothrow) TFileQuerySpecification;
    });
}
