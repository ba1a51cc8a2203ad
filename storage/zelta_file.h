#pragma once
// TZeltaFile: the in-memory form of one application file (.zaf) or class file (.zcf): header
// properties, the default data source, the action tree of the program and, for class files, the
// class definitions. Every file form is read into it by Load and written from it by Save:
//
//   - XML (the form every document saves), with its `Program` tree of `ActionRef` elements or,
//     in class files, its `Classes` part;
//   - the run-only form: the same XML, enciphered, behind a "<?zelta run-only ?>" line (and the
//     read-only protected variant);
//   - markup files (.zml, .zhtml, .html, .htm), read as one Results action;
//   - the older binary chunk form of tagged chunks found through section maps.
//
// The object owns every action of its trees and every node. Load fills it in place; after a
// failed load it holds what was read so far and the caller deletes it. Save writes from offset 0
// of a file open for writing; SaveZeltaFileAtomically (atomic_save.h) puts a file on disk so that
// a failure never harms the old one.
//
// Not thread-safe: one thread uses an object at a time (the engine loads a file in the request's
// thread and only reads it afterwards).

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "foundation/text.h"
#include "model/action_file.h"
#include "model/action_node.h"
#include "model/dependency.h"
#include "model/engine_seams.h"
#include "storage/class_definitions.h"

namespace dom {
class Comment;
class Document;
class Element;
class Node;
}  // namespace dom

class TDiskFile;
class TNameMangler;
class TQuerySpecification;
class TQuerySpecificationServer;
class TSectionMap;

// An object a file may carry along; deleted with the file.
class TFileAttachment {
public:
    virtual ~TFileAttachment() = default;
};

class TZeltaFile : public IActionFile {
public:
    // Kinds.
    static constexpr int32_t kKindUnknown = 0;
    static constexpr int32_t kKindApplication = 1;
    static constexpr int32_t kKindClass = 2;
    static constexpr int32_t kKindMarkup = 4;

    // Format versions of the XML form; the first is the one written.
    static constexpr uint32_t kVersionXml = 0x2000002;
    static constexpr uint32_t kVersionXmlBareCR = 0x2000001;
    // The oldest chunk form, which the engine refuses.
    static constexpr uint32_t kVersionOldestChunk = 0x1000001;

    // Results of the text-property walks.
    static constexpr int16_t kPropertyFound = 0;
    static constexpr int16_t kPropertyEnd = -1;
    static constexpr int16_t kPropertyNotMine = -2;
    // Header property ids: title, author, revision, comments.
    static constexpr int32_t kPropertyTitle = 11;
    static constexpr int32_t kPropertyAuthor = 12;
    static constexpr int32_t kPropertyRevision = 13;
    static constexpr int32_t kPropertyComments = 14;
    // Method property ids: comments, return value name, parameter name, parameter comments.
    static constexpr int32_t kPropertyMethodComments = 300;
    static constexpr int32_t kPropertyReturnValueName = 301;
    static constexpr int32_t kPropertyParameterName = 302;
    static constexpr int32_t kPropertyParameterComments = 303;

    explicit TZeltaFile(int32_t kind);
    TZeltaFile(const TZeltaFile&) = delete;
    TZeltaFile& operator=(const TZeltaFile&) = delete;
    // Deletes the program tree (actions in pre-order, then the nodes), the attachment and the
    // classes with their bodies.
    ~TZeltaFile() override;

    // Debug flags, author, comments, title, revision and AST signature equal (case counts), and
    // both program trees alike node by node: same kinds, and each action IsEqual to its
    // counterpart. Data source, form text and classes take no part.
    virtual bool IsEqual(const TZeltaFile& other) const;
    // Reads any file form into this object; 0 or a storage status (storage_status.h). With
    // readBodies the class reader reads the methods' trees and the factory's ValidateTrees checks
    // the result. The documents pass (file, factory, null, false, true); the engine's loader
    // (file, factory, request, true, true).
    virtual uint16_t Load(TDiskFile* file, TQuerySpecificationServer* factory,
                          IActionRequest* request, bool allowRunOnly, bool readBodies);
    // Writes this object from offset 0: as XML (enciphered when runOnly) or, with asXml false,
    // in the chunk form. The file must be open for writing; Save neither opens, truncates nor
    // closes it.
    virtual uint16_t Save(TDiskFile* file, bool runOnly, bool asXml);

    // --- The file the actions see (IActionFile) ---

    uint32_t GetDataSourceKind() override { return dataSourceKind_; }
    void GetDataSourceName(CText& out) override { out.AssignText(dataSourceName_); }
    void GetHost(CText& out) override { out.AssignText(host_); }
    void GetDatabase(CText& out) override { out.AssignText(database_); }
    void GetUserName(CText& out) override { out.AssignText(userName_); }
    void GetPassword(CText& out) override { out.AssignText(password_); }
    void GetDBMS(CText& out) override { out.AssignText(dbms_); }
    // As FindActionByName.
    TActionNode* FindActionNode(const CText& name, TActionNode* start) override;

    // --- Header ---

    // A null text changes nothing.
    void SetDataSourceName(const CText* text);
    void SetHost(const CText* text);
    void SetDatabase(const CText* text);
    void SetUserName(const CText* text);
    void SetPassword(const CText* text);
    void SetDBMS(const CText* text);
    void SetDataSourceKind(uint32_t kind) { dataSourceKind_ = kind; }

    void GetFormText(CText& out) const { out.AssignText(formText_); }
    void SetFormText(const CText& text) { formText_.AssignText(text); }
    void GetASTSignature(CText& out) const { out.AssignText(astSignature_); }
    // An empty text clears the field.
    void SetASTSignature(const CText& text);
    void GetComments(CText& out) const { out.AssignText(comments_); }
    void SetComments(const CText& text) { comments_.AssignText(text); }
    void GetAuthor(CText& out) const { out.AssignText(author_); }
    void SetAuthor(const CText& text) { author_.AssignText(text); }
    void GetTitle(CText& out) const { out.AssignText(title_); }
    void SetTitle(const CText& text) { title_.AssignText(text); }
    void GetRevision(CText& out) const { out.AssignText(revision_); }
    void SetRevision(const CText& text) { revision_.AssignText(text); }

    // The debug flag, but false whenever the file came in a run-only form.
    bool IsDebugEnabled() const { return debug_ && !runOnly_; }
    bool GetDebugFlag() const { return debug_; }
    void SetDebug(bool debug) { debug_ = debug; }
    bool IsRunOnly() const { return runOnly_; }
    void SetRunOnly(bool runOnly) { runOnly_ = runOnly; }

    // Why the XML text of the last Load did not parse (the reader's words, with the line), when
    // that is why it failed; empty otherwise.
    const std::string& GetParseError() const { return parseError_; }

    uint32_t GetVersion() const { return version_; }
    void SetVersion(uint32_t version) { version_ = version; }
    int32_t GetKind() const { return kind_; }
    void SetKind(int32_t kind) { kind_ = kind; }
    // Running size estimate: the object, plus every loaded action's record size (and, for the
    // chunk form, every header chunk's length).
    uint32_t GetMemorySize() const { return memorySize_; }
    void AddMemorySize(uint32_t bytes) { memorySize_ += bytes; }

    // The engine's document cache keeps these.
    uint32_t GetUseCount() const { return useCount_; }
    void SetUseCount(uint32_t count) { useCount_ = count; }
    bool IsCached() const { return cached_ != 0; }
    void SetCached(bool cached) { cached_ = cached ? 1 : 0; }
    uint8_t GetMarker() const { return marker_; }
    TFileAttachment* GetAttachment() const { return attachment_.get(); }
    void SetAttachment(std::unique_ptr<TFileAttachment> attachment);

    // --- Trees ---

    TActionNode* GetActionTree() const { return tree_; }
    // Deletes the current tree (actions and nodes), then installs the root (null: none).
    void SetActionTree(TActionNode* root);
    // Pre-order search of the subtree of start (the whole tree when null) for an action whose
    // name equals the name ignoring ASCII case; the end node (TActionNode::EndNode()) when none.
    TActionNode* FindActionByName(const CText& name, TActionNode* start) const;
    // Builds a tree from the order in which the editors show the actions: the first becomes the
    // root; each further one becomes the last child of the nearest of the previous action's node
    // and its ancestors whose name is the action's parent name. Null for no actions, or when a
    // parent name names none of them (the nodes made are freed; the actions stay the caller's).
    static TActionNode* BuildTreeFromList(TQuerySpecification* const* actions, uint32_t count);
    // Sum of every program action's AddDependencies, in pre-order; 0 without a tree.
    int32_t AddDependencies(TDependencyList& list);
    // A new container named "ContainerSpecif__" + (++counter), its parent name the owner's
    // action's name, appended as the owner's last child. Null when memory runs out.
    TActionNode* MakeContainer(TActionNode* owner, uint32_t& counter);

    // --- Classes ---

    std::deque<TClassDef>& GetClassList() { return classes_; }
    const std::deque<TClassDef>& GetClassList() const { return classes_; }
    // The first class of that name ignoring ASCII case, or null.
    TClassDef* FindClass(const CText& name);
    // The first class's name; out is untouched without classes.
    void GetFirstClassName(CText& out) const;
    void GetDefaultClass(CText& out) const { GetFirstClassName(out); }
    TClassDef* AddClass(const CText& name);
    // Null when the class or the method is missing.
    TActionNode* GetMethodBody(const CText& className, const CText& methodName);
    // Deletes the old body and installs the new root; false when the class or method is missing.
    bool SetMethodBody(TActionNode* root, const CText& className, const CText& methodName);

    // --- Text-property walks (find and replace) ---

    // (11, 0): title, author, revision, comments.
    int16_t FirstPropertyId(int32_t& id, int32_t& index) const;
    int16_t NextPropertyId(int32_t& id, int32_t& index) const;
    bool IsValidPropertyId(int32_t id) const;
    int16_t GetPropertyText(CText& out, int32_t id) const;
    int16_t SetPropertyText(const CText& text, int32_t id);
    // One method's texts: 300 comments, 301 return value name, then per parameter 302 its name
    // and 303 its comments. A missing class or method ends the walk (kPropertyEnd) and has no
    // texts (kPropertyNotMine).
    int16_t FirstMethodPropertyId(int32_t& id, int32_t& index, const CText& className,
                                  const CText& methodName);
    int16_t NextMethodPropertyId(int32_t& id, int32_t& index, const CText& className,
                                 const CText& methodName);
    static bool IsMethodPropertyId(int32_t id);
    int16_t GetMethodPropertyText(CText& out, int32_t id, int32_t index, const CText& className,
                                  const CText& methodName);
    int16_t SetMethodPropertyText(const CText& text, int32_t id, int32_t index,
                                  const CText& className, const CText& methodName);

    // --- The older chunk form ---

    // Writes the file header, the notice page, one record per action in pre-order (scrambled
    // from the first record on when runOnly), the header chunks and the file's section map.
    // 0, or the status of the first write that failed.
    uint16_t WriteChunkFile(TDiskFile* file, bool runOnly);
    // Reads a chunk file into this object. Every stored count, offset and length is checked
    // against the file's size before use. 0, or kStorageBadVersion for a file or record version
    // this reader does not know, kStorageRunOnlyRefused, kStorageCorrupt for a damaged map or a
    // parent that cannot be found, or the status of the read that failed.
    uint16_t ReadChunkFile(TDiskFile* file, TQuerySpecificationServer* factory,
                           IActionRequest* request, bool allowRunOnly);
    // Writes the header fields as chunks from offset on, each entered in the map; the offset
    // ends after the last. 0, or the first failed write's status.
    uint16_t WriteHeaderChunks(TDiskFile* file, uint32_t& offset, TSectionMap& map);
    // Reads one header chunk into its field (unknown tags are ignored); 0 or the read's status.
    // The length counts in the memory size once the chunk is read.
    uint16_t ReadHeaderChunk(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length);

    // --- The XML form (also used by the run-only form) ---

    // The whole document of this file, or null (kind neither 1 nor 2, or an element could not
    // be made). The caller owns it.
    dom::Document* BuildDocument();
    // Reads the root's attributes and header elements, then the program or the classes.
    uint16_t ReadHeader(dom::Document* document, bool readBodies);
    dom::Document* WriteProgram(dom::Element* root, dom::Node* programActionsComment,
                                dom::Element* actions, dom::Element* outputs,
                                dom::Element* dataSources, dom::Document* document);
    uint16_t ReadProgram(dom::Element* root, dom::Document* document);
    // Writes one tree: each non-container action's element under `actions` and an `ActionRef`
    // for it under refParent, nested as the tree nests. Null when an ActionRef could not be made.
    dom::Document* WriteActionRefs(TActionNode* root, dom::Element* refParent,
                                   dom::Element* actions, dom::Element* outputs,
                                   dom::Element* dataSources, dom::Document* document,
                                   const TNameMangler& mangler);
    // Reads one tree from the `ActionRef` elements under refParent into *rootSlot, rebuilding
    // the containers. The document gets scratch `CID`/`CID2` attributes on the ActionRefs.
    uint16_t ReadActionRefs(TActionNode** rootSlot, dom::Element* refParent, dom::Element* actions,
                            dom::Element* outputs, dom::Element* dataSources,
                            dom::Document* document, const TNameMangler& mangler);
    dom::Document* WriteClasses(dom::Element* root, dom::Node* programActionsComment,
                                dom::Element* actions, dom::Element* outputs,
                                dom::Element* dataSources, dom::Document* document);
    uint16_t ReadClasses(dom::Element* root, dom::Document* document, bool readBodies);
    // The in-memory document of a markup file: one Results action whose results are the bytes
    // (up to their first NUL). Null only when the root element cannot be made.
    static dom::Document* WrapMarkup(const char* bytes);
    // True for the extensions "ZML", "ZHTML", "HTML" and "HTM" (ignoring ASCII case).
    static bool IsMarkupExtension(const CText& extension);

private:
    uint16_t LoadXml(TDiskFile* file, TQuerySpecificationServer* factory, IActionRequest* request,
                     bool allowRunOnly, bool readBodies);
    uint16_t LoadMarkup(TDiskFile* file, bool readBodies);
    uint16_t SaveXml(TDiskFile* file, bool runOnly);
    uint16_t FinishLoad(uint16_t status, TQuerySpecificationServer* factory,
                        IActionRequest* request, bool readBodies);
    bool WriteDefaultDataSource(dom::Document* document, dom::Element* dataSources);
    // The method a method-property call names, or null.
    TMethodDef* FindMethodOf(const CText& className, const CText& methodName);

    uint32_t version_ = 0;
    std::string parseError_;
    uint32_t memorySize_;
    uint32_t dataSourceKind_;
    CText dataSourceName_;
    CText host_;
    CText database_;
    CText userName_;
    CText password_;
    CText dbms_;
    CText formText_;
    CText astSignature_;
    CText comments_;
    CText author_;
    CText title_;
    CText revision_;
    uint8_t marker_ = 1;
    TActionNode* tree_ = nullptr;
    bool debug_ = false;
    bool runOnly_ = false;
    std::deque<TClassDef> classes_;
    int32_t kind_;
    uint32_t useCount_ = 0;
    uint8_t cached_ = 0;
    std::unique_ptr<TFileAttachment> attachment_;
};
