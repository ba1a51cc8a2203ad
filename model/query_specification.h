#pragma once
// TQuerySpecification: the base of every action of an application or class file.
//
// An action is created empty by the factory (action_factory.h) or an editor, filled once by its
// XML reader (ReadXML) or its chunk reader (ReadSections), attached to its file and tree node,
// edited through the accessors and its kind's own operations, written (WriteXML / WriteRecord) and
// deleted by the file through the virtual destructor. The model holds no threads and no locks:
// an action is used by one thread at a time.
//
// How a new action kind plugs in:
//  1. Derive from TQuerySpecification (or from TSourceSpecification for a database action, or the
//     intermediate class its kind's row in action_kind.cpp names). The constructor calls
//     SetKind with the kind's code, which also takes the record size from the row.
//  2. Override what the kind has of its own, each calling the direct base:
//     - Clone(target): `if (!target) target = new TMine;` copy own members into
//       static_cast<TMine*>(target), then `return Base::Clone(target);`
//     - IsEqual(other): `Base::IsEqual(other)` first (it checks the kind), then own members.
//     - WriteXML: create the kind's element when none is given (CreateActionElement), add its
//       own attributes and children (WriteTextElement, SetFlagAttribute, ...), then return
//       `Base::WriteXML(...)` with the element and the same arguments.
//     - ReadXML: read own attributes and children, then `return Base::ReadXML(...)`.
//     - WriteChunks: the kind's chunks through a TChunkWriter on the same offset and map, then
//       `Base::WriteChunks(...)`; return the first failure.
//     - ReadChunk: own tags (ReadTextChunk, ReadInt32Chunk, ...), any other tag to
//       `Base::ReadChunk(...)`.
//     - GetSummary, GetTraceLabel, and the property walk of its own id range
//       (NextPropertyId, IsValidPropertyId, GetPropertyText, SetPropertyText; see below), and
//       IsSecretProperty for any credential it walks.
//  3. Register the class's creator in its family's registration function, which
//     RegisterModelActionClasses (action_factory.cpp) calls, so the readers make it for its code.
//  4. Test it with the harness of tests/model/action_harness.h: RoundTripXml, RoundTripRecord.

#include <cstdint>

#include "foundation/dynamic_array.h"
#include "foundation/text.h"
#include "model/action_kind.h"
#include "model/action_node.h"
#include "model/action_record.h"
#include "model/chunk_file.h"
#include "model/dependency.h"
#include "model/engine_seams.h"
#include "model/name_mangler.h"
#include "model/property_search.h"

namespace dom {
class Document;
class Element;
class Node;
}  // namespace dom

class IActionFile;
class TSourceDescriptor;

// An object an action may own; deleted with it. Nothing in the model sets one.
class TOwnedObject {
public:
    virtual ~TOwnedObject() = default;
};

// A global assignment of the older chunk format: a variable name and a value expression.
struct TGlobalAssignmentRec {
    CText name;
    CText value;
};

// The global assignments of an action, in order. The array holds one record pointer per element;
// the records belong to the array.
class CGlobalAssignmentArray : public CDynamicArray {
public:
    CGlobalAssignmentArray();
    CGlobalAssignmentArray(const CGlobalAssignmentArray&) = delete;
    CGlobalAssignmentArray& operator=(const CGlobalAssignmentArray&) = delete;
    ~CGlobalAssignmentArray() override;

    // Frees every record and empties the array.
    virtual void FreeElements();

    // Appends a record with copies of both texts; false when no room can be made.
    bool Append(const CText& name, const CText& value);
    // Appends copies of every record of the other array (records already here stay in front).
    void AppendAll(const CGlobalAssignmentArray& other);
    // Requires: index < GetCount().
    const TGlobalAssignmentRec& GetRecord(uint32_t index) const;
};

// Line ends: the output blocks are kept with bare CR line ends, every other text with CR LF.
// Both convert in place, left to right, continuing after the inserted text.
// Every CR becomes CR LF (a text of CR LF pairs becomes CR LF LF triples).
void ConvertCRToCRLF(CText& text);
// Every CR LF becomes CR.
void ConvertCRLFToCR(CText& text);

class TQuerySpecification {
public:
    // Results of the property walk.
    static constexpr int32_t kPropertyFound = 0;
    static constexpr int32_t kPropertyEnd = -1;
    static constexpr int32_t kPropertyNotMine = -2;
    // Base property ids.
    static constexpr int32_t kPropertyName = 1;
    static constexpr int32_t kPropertyComments = 2;
    static constexpr int32_t kPropertyResults = 3;
    static constexpr int32_t kPropertyNoResults = 4;
    static constexpr int32_t kPropertyError = 5;

    // Empty texts and assignments, recordVersion 0, kind 'null' and its record size, flags
    // clear, no pointers, reservedWord 0.
    TQuerySpecification();
    TQuerySpecification(const TQuerySpecification&) = delete;
    TQuerySpecification& operator=(const TQuerySpecification&) = delete;

    // --- Virtual operations, in their fixed order ---

    // Reads one array item stored in an older layout (its size differs from the current one)
    // into newItem, a zero-filled record of newSize bytes in host order; the base leaves newItem
    // as it is.
    virtual void UpgradeChunkItem(uint32_t tag, uint32_t oldSize, const void* oldItem,
                                  uint32_t newSize, void* newItem);
    // The one-line summary; the base leaves the text as it is.
    virtual void GetSummary(CText& out);
    // Frees the assignments and deletes the owned object.
    virtual ~TQuerySpecification();
    // Copies this action into target (a new plain action when null) and returns it. Subclasses
    // create their own class when target is null and pass it down.
    virtual TQuerySpecification* Clone(TQuerySpecification* target);
    // Turns this action, made anew for another kind, into the source's successor: the part every
    // action has (name, comments, outputs, flags, assignments) copied by the base Clone, this
    // action's own kind kept.
    void TakeCommonPart(TQuerySpecification& source);
    virtual uint32_t GetRecordSize();
    // Same kind; a container equals any container; outputs and comments equal byte for byte;
    // equal flags. Name, parent name and assignments are not compared.
    virtual bool IsEqual(TQuerySpecification* other);

    // Reads the record whose header (host order) the file reader has read; the name is set
    // before. The status of the first chunk that failed, else 0.
    virtual uint16_t ReadSections(IChunkFile* file, const TActionRecordHeader& header);
    // Reads one chunk. kActionNoFile without a file; tags nobody knows give 0.
    virtual uint16_t ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset, uint32_t length);
    // Writes the chunks and the section map from offset on (the offset ends after the map) and
    // fills the header for the file writer to place. 0, or the first failed write's status.
    virtual uint16_t WriteRecord(IChunkFile* file, uint32_t& offset, TActionRecordHeader& header);
    // Writes the chunks at offset, entering each in the map. kActionFileFailed without a file or
    // map; else 0 or the first failed write's status.
    virtual uint16_t WriteChunks(IChunkFile* file, uint32_t& offset, TSectionMap* map);

    // Engine side (the studio never runs an action).
    virtual IDataSource* CreateDataSource(IActionRequest* request);
    virtual bool MatchesServer(IDataSource* dataSource, IActionRequest* request);
    virtual bool MatchesDataSource(IDataSource* dataSource, IActionRequest* request);
    virtual void PrepareDataSource(IDataSource* dataSource, IActionRequest* request);
    virtual TQueryGenerator* CreateQueryGenerator(IActionRequest* request, IDataSource* dataSource);
    // The node to run next; the base returns its tree node's parent. Only Branch fills the three
    // out values (return flag 0 or 1, document name, action name).
    virtual TActionNode* Execute(TActionNode* previous, IActionRequest* request,
                                 int32_t* returnFlag, CText* documentName, CText* actionName);
    // After loading: true exactly when the tree node has no child.
    virtual bool ValidateStructure(IActionFile* file);
    virtual bool IsContainer();
    virtual bool IsGroup();
    virtual bool IsLoop();
    // Base: prefix "[Results Action] ", empty suffix.
    virtual void GetTraceLabel(CText& prefix, CText& suffix);
    virtual void GetResultsOutput(CText& out);
    // The data-source descriptor of database actions; null for every other action.
    virtual TSourceDescriptor* GetSourceDescriptor();

    // Property walk: (id, index) names an editable text. FirstPropertyId starts the walk;
    // NextPropertyId answers kPropertyFound (the pair names the next property), kPropertyEnd
    // (the walk is over) or kPropertyNotMine (the id is not this class's; nothing changes).
    // Base ids: 1 name, 2 comments, 3 results, 4 no results, 5 error. A subclass calls the base
    // first: on kPropertyEnd it ends; on kPropertyFound it may redirect into its own range; on
    // kPropertyNotMine it advances within its own range.
    virtual int32_t FirstPropertyId(int32_t& id, int32_t& index);
    virtual int32_t NextPropertyId(int32_t& id, int32_t& index);
    virtual bool IsValidPropertyId(int32_t id, int32_t index);
    // kPropertyFound for the class's ids, else kPropertyNotMine.
    virtual int32_t GetPropertyText(CText& out, int32_t id, int32_t index);
    // Stores the text into the property; the result carries no information (kPropertyNotMine).
    virtual int32_t SetPropertyText(const CText& text, int32_t id, int32_t index);

    // Dependencies: 1 when the action has one (added to the set or appended to the list).
    virtual int32_t CollectDependencies(TDependencySet& set);
    virtual int32_t AddDependencies(TDependencyList& list);

    // Completes the action's element (a ResultAction is created and appended to actionParent when
    // element is null) and writes its output blocks under outputParent. Null when the element
    // could not be had.
    virtual dom::Element* WriteXML(dom::Document* document, dom::Element* element,
                                   dom::Node* actionParent, dom::Node* outputParent,
                                   dom::Node* dataSourceParent, const TNameMangler& mangler);
    // Reads what every action element carries; 0, or kActionStructureCorrupt when a referenced
    // output block is missing. context is the document being read, passed down the class chain.
    virtual uint16_t ReadXML(dom::Document* context, dom::Element* element, dom::Node* outputScope,
                             dom::Node* dataSourceScope, const TNameMangler& mangler);

    // True for a property that holds a secret (a password): the find and replace walk never
    // fetches it. The base has none.
    virtual bool IsSecretProperty(int32_t id, int32_t index);

    // --- Accessors ---

    void GetName(CText& out) const { out.AssignText(name_); }
    const CText& GetName() const { return name_; }
    void SetName(const CText& name) { name_.AssignText(name); }
    ActionKind GetKind() const { return kind_; }
    void GetNoResultsOutput(CText& out) const { out.AssignText(noResultsOutput_); }
    const CText& GetNoResultsOutput() const { return noResultsOutput_; }
    void GetErrorOutput(CText& out) const { out.AssignText(errorOutput_); }
    const CText& GetErrorOutput() const { return errorOutput_; }
    // The stored results text: what GetResultsOutput gives unless a class makes its own.
    const CText& GetStoredResultsOutput() const { return resultsOutput_; }
    void GetComments(CText& out) const { out.AssignText(comments_); }
    // A null pointer changes nothing.
    void SetResultsOutput(const CText* text);
    void SetNoResultsOutput(const CText* text);
    void SetErrorOutput(const CText* text);
    void SetComments(const CText& text) { comments_.AssignText(text); }
    void GetParentName(CText& out) const { out.AssignText(parentName_); }
    const CText& GetParentName() const { return parentName_; }
    void SetParentName(const CText& name) { parentName_.AssignText(name); }
    bool GetPushResults() const { return pushResults_ != 0; }
    void SetPushResults(bool set) { pushResults_ = set ? 1 : 0; }
    bool GetExpanded() const { return expanded_ != 0; }
    void SetExpanded(bool set) { expanded_ = set ? 1 : 0; }
    uint32_t GetRecordVersion() const { return recordVersion_; }
    TActionNode* GetTreeNode() const { return treeNode_; }
    void SetTreeNode(TActionNode* node) { treeNode_ = node; }
    IActionFile* GetOwnerFile() const { return ownerFile_; }
    void SetOwnerFile(IActionFile* file) { ownerFile_ = file; }
    // Replaces the assignments by copies of the given ones (null: nothing).
    void SetAssignments(const CGlobalAssignmentArray* assignments);
    // Replaces the caller's list by copies of the assignments.
    void GetAssignments(CGlobalAssignmentArray& out) const;
    const CGlobalAssignmentArray& Assignments() const { return assignments_; }
    CGlobalAssignmentArray& Assignments() { return assignments_; }
    void SetSearchEngine(ISearchEngine* engine) { searchEngine_ = engine; }
    void ClearSearchEngine() { searchEngine_ = nullptr; }
    // Deleted with the action; nothing in the model sets it.
    void SetOwnedObject(TOwnedObject* object);

    // Find and replace over the action's properties with the engine set by SetSearchEngine.
    // 0 found, -1 no more properties, -2 an id the walk does not know, or the engine's result.
    int32_t FindInProperties(CActionMatch& match, int32_t startId, int32_t startIndex,
                             int32_t startPosition);
    int32_t FindNextInProperties(CActionMatch& match, int32_t flag);
    // Replaces every match from the given one on; the first non-zero result.
    int32_t ReplaceInProperties(CActionMatch& match);

    // The older format's assignment chunks ('assn' 288-byte or 'assx' 1056-byte records).
    uint16_t WriteAssignmentsChunk(IChunkFile* file, uint32_t tag, uint32_t offset,
                                   uint32_t* length);
    uint16_t ReadAssignmentsChunk(IChunkFile* file, uint32_t tag, uint32_t offset, uint32_t length);

protected:
    // Creates the element of the given name for WriteXML and appends it to the action parent;
    // null when the document cannot create it.
    static dom::Element* CreateActionElement(dom::Document* document, dom::Node* actionParent,
                                             const char* elementName);
    // Sets the kind and the record size of its row in the kind table; a code the table does not
    // know keeps the record size.
    void SetKind(ActionKind kind);

    CText resultsOutput_;
    CText noResultsOutput_;
    CText errorOutput_;
    CText comments_;
    CGlobalAssignmentArray assignments_;
    uint32_t recordVersion_ = 0;
    uint32_t recordSize_ = 0;
    CText name_;
    ActionKind kind_ = kKindResults;
    uint8_t pushResults_ = 0;
    CText parentName_;
    uint8_t expanded_ = 0;
    IActionFile* ownerFile_ = nullptr;
    uint32_t reservedWord_ = 0;
    TActionNode* treeNode_ = nullptr;
    ISearchEngine* searchEngine_ = nullptr;
    TOwnedObject* ownedObject_ = nullptr;
};

// The Results action: the base's behaviour under its own class.
class TNullSpecification : public TQuerySpecification {
public:
    TNullSpecification() = default;
    ~TNullSpecification() override;
    TQuerySpecification* Clone(TQuerySpecification* target) override;
};

// True when the action's assignment list is not empty.
bool HasGlobalAssignments(const TQuerySpecification& specification);
