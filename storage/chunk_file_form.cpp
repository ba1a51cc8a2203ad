// The older binary chunk form of application files: a 48-byte file header, a notice page for
// whoever opens the file in a browser, one record per action, the header fields as chunks and
// the file's section map. The actions write and read their own records (model/action_record.h).

#include <cstring>
#include <new>

#include "foundation/text.h"
#include "model/action_kind.h"
#include "model/action_record.h"
#include "model/engine_seams.h"
#include "model/query_specification.h"
#include "storage/disk_file.h"
#include "storage/specification_server.h"
#include "storage/storage_status.h"
#include "storage/zelta_file.h"

namespace {

// These values are stored in the files. If a field's tag changes, the reader no longer recognises
// that chunk in existing files and passes over it through the default case of ReadHeaderChunk.
constexpr uint32_t kTagHead = MakeKind("head");
constexpr uint32_t kTagNotice = MakeKind("blur");
constexpr uint32_t kTagDataSourceKind = MakeKind("htyp");
constexpr uint32_t kTagDataSourceName = MakeKind("dsrc");
constexpr uint32_t kTagHost = MakeKind("host");
constexpr uint32_t kTagDatabase = MakeKind("data");
constexpr uint32_t kTagUser = MakeKind("user");
constexpr uint32_t kTagPassword = MakeKind("pass");
constexpr uint32_t kTagDBMS = MakeKind("dbms");
constexpr uint32_t kTagForm = MakeKind("form");
constexpr uint32_t kTagDebug = MakeKind("dbug");
constexpr uint32_t kTagASTSignature = MakeKind("asts");
constexpr uint32_t kTagComments = MakeKind("cmnt");
constexpr uint32_t kTagAuthor = MakeKind("athr");
constexpr uint32_t kTagTitle = MakeKind("titl");
constexpr uint32_t kTagRevision = MakeKind("vers");

constexpr uint32_t kKindPlainFile = MakeKind("docu");
constexpr uint32_t kKindRunOnlyFile = MakeKind("rdoc");

constexpr uint32_t kVersionFirst = 0x01000001;
constexpr uint32_t kVersionWritten = 0x01000002;
// Accepted when reading, both for the file and for single records, while the file header is
// written with kVersionWritten.
constexpr uint32_t kVersionLongAssignments = 0x01000003;

// The notice page's entry in the engine's text table.
constexpr int32_t kNoticeTextType = int32_t(MakeKind("html"));
constexpr short kNoticeTextId = 1;

// The root a file gets when its first record is not a container.
constexpr const char* kRootContainerName = "ContainerSpecif2__1";

// Accepts 0x01000001, 0x01000002 and 0x01000003; 0x01000000 and 0x01000004 are refused.
bool IsKnownVersion(uint32_t version) {
    return (version >= kVersionFirst && version <= kVersionWritten) ||
           version == kVersionLongAssignments;
}

// The sum is formed in 64 bits, so two 32-bit values taken from a file cannot wrap round to a
// small one. A 48-byte chunk at offset 100 needs a file of at least 148 bytes.
bool FitsInFile(uint64_t offset, uint64_t length, uint64_t fileSize) {
    return offset + length <= fileSize;
}

uint16_t ReadHeadChunk(TDiskFile* file, uint32_t offset, TActionRecordHeader& header) {
    uint8_t bytes[TActionRecordHeader::kSize];
    const uint16_t status = file->ReadAt(kTagHead, offset, TActionRecordHeader::kSize, bytes);
    if (status != kStorageOk)
        return status;
    header.Decode(bytes);
    return kStorageOk;
}

uint16_t WriteHeadChunk(TDiskFile* file, uint32_t offset, const TActionRecordHeader& header) {
    uint8_t bytes[TActionRecordHeader::kSize];
    header.Encode(bytes);
    return file->WriteAt(kTagHead, offset, TActionRecordHeader::kSize, bytes);
}

// Keeps the first failure of a sequence of writes.
struct FirstFailure {
    uint16_t status = kStorageOk;
    // A later success or a second failure does not replace the first one, so the caller gets the
    // status of the step where things went wrong.
    void Note(uint16_t result) {
        if (status == kStorageOk && result != kStorageOk)
            status = result;
    }
};

}  // namespace

// --- Writer ---

uint16_t TZeltaFile::WriteChunkFile(TDiskFile* file, bool runOnly) {
    // Writes front to back while offset tracks the next free position: file header, notice, action
    // records, header fields, section map. The position and count of the map are known only at the
    // end, so the header at offset 0 is written twice. A failure stops the sequence before the
    // second write, leaving the first, unfilled header in place.
    if (file == nullptr)
        return kStorageNoFile;
    file->SetScrambled(false);
    FirstFailure failure;

    TActionRecordHeader fileHeader;
    // Reserves the first 48 bytes; the values that matter are filled in by the last write of this
    // method.
    failure.Note(WriteHeadChunk(file, 0, fileHeader));
    uint32_t offset = TActionRecordHeader::kSize;

    CText notice;
    LoadServerText(kNoticeTextType, kNoticeTextId, notice);
    // The notice is optional and gets no entry in the section map, so the reader, which goes by
    // the map, never comes across it. It is written before scrambling is switched on, which keeps
    // it legible in run-only files too.
    if (!notice.IsEmpty() && failure.status == kStorageOk) {
        uint32_t written = 0;
        failure.Note(file->WriteText(kTagNotice, offset, &written, &notice, true));
        offset += written;
    }

    // From here to the end of the section map everything is scrambled in a run-only file. The
    // reader switches at the same boundary: after the file header and before the map.
    file->SetScrambled(runOnly);
    TSectionMap map;
    for (TActionNode* node = tree_; node != nullptr && failure.status == kStorageOk;
         node = TActionNode::NextPreOrder(node, tree_)) {
        TQuerySpecification* action = node->specification;
        if (action == nullptr)
            continue;
        // The tree is stored flat, with each record naming its parent. A root has no parent and
        // names itself: a root called Main is saved with the parent name Main. Saving therefore
        // updates the parent name held by the action in memory.
        const TActionNode* parent = node->parent != nullptr ? node->parent : node;
        if (parent->specification != nullptr)
            action->SetParentName(parent->specification->GetName());
        TActionRecordHeader header;
        failure.Note(action->WriteRecord(file, offset, header));
        if (failure.status != kStorageOk)
            break;
        // The header is written after WriteRecord, which is handed the same object, and its
        // position is what goes into the file's map. The reader starts from this head chunk and
        // finds the record's own sections through the map offset it holds.
        failure.Note(WriteHeadChunk(file, offset, header));
        if (!map.AddSection(kTagHead, offset, TActionRecordHeader::kSize))
            failure.Note(kStorageFileFailed);
        offset += TActionRecordHeader::kSize;
    }
    if (failure.status == kStorageOk)
        failure.Note(WriteHeaderChunks(file, offset, map));
    // Taken before WriteSectionMap gets offset, because the file header must point to the start of
    // the map.
    const uint32_t mapOffset = offset;
    if (failure.status == kStorageOk)
        failure.Note(WriteSectionMap(file, map, offset));
    file->SetScrambled(false);
    if (failure.status != kStorageOk)
        return failure.status;

    // Written in clear, since the reader needs the kind to learn whether the rest is scrambled.
    fileHeader.version = kVersionWritten;
    fileHeader.kind = runOnly ? kKindRunOnlyFile : kKindPlainFile;
    fileHeader.mapOffset = mapOffset;
    fileHeader.sectionCount = map.GetCount();
    return WriteHeadChunk(file, 0, fileHeader);
}

uint16_t TZeltaFile::WriteHeaderChunks(TDiskFile* file, uint32_t& offset, TSectionMap& map) {
    if (file == nullptr)
        return kStorageNoFile;
    // offset and map belong to the caller, which places the section map at offset once this method
    // has returned.
    TChunkWriter out(file, offset, map);
    // Stored logins are kept with the data subsystem's cipher method 0; without it they are not
    // written at all rather than written in clear.
    auto credential = [&out](uint32_t tag, const CText& text) {
        if (text.IsEmpty())
            return;
        IDataAccess* access = GetDataAccess();
        CText stored(text);
        if (access == nullptr || access->EncodeStoredCredential(stored) != 0) {
            // No bytes are produced here: the callback only returns a failure, which passes the
            // error through the chunk writer like that of a real write. An empty login skips this,
            // so a file without logins can be saved without the data subsystem.
            out.Chunk(tag, [](uint32_t, uint32_t&) { return kStorageFileFailed; });
            return;
        }
        out.Text(tag, stored);
    };
    out.Int32(kTagDataSourceKind, dataSourceKind_);
    out.Text(kTagDataSourceName, dataSourceName_);
    out.Text(kTagHost, host_);
    out.Text(kTagDatabase, database_);
    credential(kTagUser, userName_);
    credential(kTagPassword, password_);
    out.Text(kTagDBMS, dbms_);
    out.Text(kTagForm, formText_);
    // The flag is stored by presence alone: a chunk of length 0 means true and no chunk means
    // false.
    if (debug_) {
        out.Chunk(kTagDebug, [](uint32_t, uint32_t& length) {
            length = 0;
            return kStorageOk;
        });
    }
    out.Text(kTagASTSignature, astSignature_);
    out.Text(kTagComments, comments_);
    out.Text(kTagAuthor, author_);
    out.Text(kTagTitle, title_);
    out.Text(kTagRevision, revision_);
    return out.Status();
}

// --- Reader ---

uint16_t TZeltaFile::ReadHeaderChunk(TDiskFile* file, uint32_t tag, uint32_t offset,
                                     uint32_t length) {
    // Reads one chunk into the field its tag stands for. The integer and the flag are dealt with
    // inside the switch; the text tags only select a field there and share the reading code below
    // it. The length of a chunk is added to memorySize_ once it has been dealt with, and not when
    // reading it fails.
    if (file == nullptr)
        return kStorageNoFile;
    CText* field = nullptr;
    switch (tag) {
        case kTagDataSourceKind: {
            uint32_t kind = 0;
            const uint16_t status = file->ReadInt32(tag, offset, length, &kind);
            if (status != kStorageOk)
                return status;
            dataSourceKind_ = kind;
            memorySize_ += length;
            return kStorageOk;
        }
        // Nothing is read, as the presence of the chunk is the whole value.
        case kTagDebug:
            debug_ = true;
            memorySize_ += length;
            return kStorageOk;
        case kTagUser:
            field = &userName_;
            break;
        case kTagPassword:
            field = &password_;
            break;
        case kTagDataSourceName:
            field = &dataSourceName_;
            break;
        case kTagHost:
            field = &host_;
            break;
        case kTagDatabase:
            field = &database_;
            break;
        case kTagDBMS:
            field = &dbms_;
            break;
        case kTagForm:
            field = &formText_;
            break;
        case kTagASTSignature:
            field = &astSignature_;
            break;
        case kTagComments:
            field = &comments_;
            break;
        case kTagAuthor:
            field = &author_;
            break;
        case kTagTitle:
            field = &title_;
            break;
        case kTagRevision:
            field = &revision_;
            break;
        // An unknown tag is no error: the chunk is counted and skipped, so additional header
        // fields do not make a file unreadable.
        default:
            memorySize_ += length;
            return kStorageOk;
    }
    CText text;
    const uint16_t status = file->ReadText(tag, offset, length, &text);
    if (status != kStorageOk)
        return status;
    if (tag == kTagUser || tag == kTagPassword) {
        IDataAccess* access = GetDataAccess();
        // Mirrors the writer: a stored login that cannot be decoded fails the load rather than
        // leaving the encoded text in the field.
        if (access == nullptr || access->DecodeStoredCredential(text) != 0)
            return kStorageFileFailed;
        // The value ends at the first NUL or at the counted length, whichever comes first, so
        // anything after a NUL is dropped.
        const uint32_t characters = uint32_t(strnlen(text.GetString(), text.GetCharCount()));
        field->AssignBytes(text.GetString(), characters);
    } else {
        field->AssignText(text);
    }
    memorySize_ += length;
    return kStorageOk;
}

uint16_t TZeltaFile::ReadChunkFile(TDiskFile* file, TQuerySpecificationServer* factory,
                                   IActionRequest* request, bool allowRunOnly) {
    // Checks the file header, then walks the section map in stored order. Head chunks become
    // actions that are hung into the tree, and other entries go to ReadHeaderChunk. The order of
    // records matters, because a parent is looked up from the node read just before. On a failure
    // the loop stops with its status, and the actions already placed remain in the tree.
    if (file == nullptr)
        return kStorageNoFile;
    kind_ = kKindApplication;
    file->SetScrambled(false);
    const uint64_t fileSize = file->GetSize();
    TActionRecordHeader fileHeader;
    if (!FitsInFile(0, TActionRecordHeader::kSize, fileSize))
        return kStorageFileFailed;
    uint16_t status = ReadHeadChunk(file, 0, fileHeader);
    if (status != kStorageOk)
        return status;
    if (!IsKnownVersion(fileHeader.version))
        return kStorageBadVersion;
    version_ = fileHeader.version;
    runOnly_ = fileHeader.kind == kKindRunOnlyFile;
    // A refused run-only file returns before scrambling is switched on, so there is no mode to
    // restore. Once it is on, the later exits switch it off again.
    if (runOnly_) {
        if (!allowRunOnly)
            return kStorageRunOnlyRefused;
        file->SetScrambled(true);
    }

    // The iterator reads the map only when it lies inside the file, whatever count it claims.
    CQuerySectionIterator entries(file, fileHeader.mapOffset, fileHeader.sectionCount);
    // Both conditions are needed: a map that can be read but holds another count than the header
    // claims is also treated as corrupt.
    if (!entries.IsReadable() || entries.GetStoredCount() != fileHeader.sectionCount) {
        file->SetScrambled(false);
        return kStorageCorrupt;
    }

    TActionNode* previous = nullptr;
    status = kStorageOk;
    while (const TSectionEntry* entry = entries.Next()) {
        if (!FitsInFile(entry->offset, entry->length, fileSize)) {
            status = kStorageCorrupt;
            break;
        }
        if (entry->tag != kTagHead) {
            status = ReadHeaderChunk(file, entry->tag, entry->offset, entry->length);
            if (status != kStorageOk)
                break;
            continue;
        }

        TActionRecordHeader header;
        // The length in the entry may be less than 48, so passing the check above does not prove
        // that a whole record header fits.
        if (!FitsInFile(entry->offset, TActionRecordHeader::kSize, fileSize)) {
            status = kStorageCorrupt;
            break;
        }
        status = ReadHeadChunk(file, entry->offset, header);
        if (status != kStorageOk)
            break;
        // A newer record would be read as something it is not: the file is refused, never
        // passed off as complete with the records before it.
        if (header.version > kVersionWritten && header.version != kVersionLongAssignments) {
            status = kStorageBadVersion;
            break;
        }
        // The name must be a C string within its field; the writer leaves room for the NUL.
        // The record's own map must lie inside the file before any chunk of it is believed.
        if (memchr(header.name, 0, sizeof header.name) == nullptr ||
            !FitsInFile(header.mapOffset, 4 + uint64_t(12) * header.sectionCount, fileSize)) {
            // A record with 3 sections needs 4 + 12 * 3 = 40 bytes at its map offset. Widening to
            // 64 bits before the multiplication keeps a huge count from wrapping to a small size.
            status = kStorageCorrupt;
            break;
        }
        TQuerySpecification* action =
            factory != nullptr ? factory->CreateFromKind(header.kind) : nullptr;
        // A record for which the factory gives no action is skipped without an error. previous
        // keeps its value, so the next record is placed as if this one were absent.
        if (action == nullptr)
            continue;
        action->SetName(header.GetName());
        status = action->ReadSections(file, header);
        auto* node = status == kStorageOk ? new (std::nothrow) TActionNode(action) : nullptr;
        if (status == kStorageOk && node == nullptr)
            status = kStorageFileFailed;
        // The action belongs to no tree yet, so it has to be deleted here; node is null on both
        // ways into this branch.
        if (status != kStorageOk) {
            delete action;
            break;
        }
        action->SetOwnerFile(this);
        memorySize_ += action->GetRecordSize();
        action->SetTreeNode(node);

        if (previous == nullptr) {
            // The first record decides the root. A container becomes the root itself; any other
            // action is put under a container made for it, so that the tree starts with a
            // container either way.
            if (action->IsContainer()) {
                SetActionTree(node);
            } else {
                // factory cannot be null here, since it has just created the action.
                TQuerySpecification* container = factory->CreateFromKind(kKindContainer);
                auto* root =
                    container != nullptr ? new (std::nothrow) TActionNode(container) : nullptr;
                if (root == nullptr) {
                    delete container;
                    delete node;
                    delete action;
                    status = kStorageFileFailed;
                    break;
                }
                container->SetName(CText(kRootContainerName));
                container->SetParentName(CText(kRootContainerName));
                container->SetOwnerFile(this);
                container->SetTreeNode(root);
                SetActionTree(root);
                // Replaces the parent name from the record, so that the action agrees with the
                // root it now hangs under.
                action->SetParentName(CText(kRootContainerName));
                TActionNode::InsertChildAt(node, root, UINT32_MAX);
            }
        } else {
            CText parentName;
            action->GetParentName(parentName);
            // An empty parent name stands for the root made above, and the lookup then succeeds
            // only if a container of that name is found.
            if (parentName.IsEmpty()) {
                parentName.AssignString(kRootContainerName);
                action->SetParentName(parentName);
            }
            // Records are written in pre-order, so the parent is the previous node or one of its
            // ancestors. With A holding B and D, and B holding C, the records run A, B, C, D: D is
            // placed by climbing from C to A. A name not found on that path means the file is
            // damaged.
            TActionNode* parent = TActionNode::FindAncestorByName(previous, parentName);
            if (parent == nullptr) {
                delete node;
                delete action;
                status = kStorageCorrupt;
                break;
            }
            // UINT32_MAX as the index places the child after its siblings, which keeps the stored
            // order.
            TActionNode::InsertChildAt(node, parent, UINT32_MAX);
        }
        previous = node;
        if (request != nullptr)
            request->Poll(0);
    }
    file->SetScrambled(false);
    return status;
}
