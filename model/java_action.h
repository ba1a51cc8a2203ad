#pragma once
// The Java action ('jvvt', element `JavaAction`): runs a Java class or a JavaBean on a Java server
// at a host and port with a list of argument texts; the engine turns the answer into the action's
// results. The texts may hold meta tags, which the engine expands.
//
// Not thread-safe: an action is used by one thread at a time.

#include <cstdint>

#include "foundation/dynamic_array.h"
#include "model/query_specification.h"

// What the class name names.
constexpr uint32_t kJavaTypeBean = MakeKind("bean");
constexpr uint32_t kJavaTypeClass = MakeKind("jcls");

class TJavaQuerySpecification : public TQuerySpecification {
public:
    static constexpr int32_t kPropertyHost = 120;
    static constexpr int32_t kPropertyPort = 121;
    static constexpr int32_t kPropertyClassName = 122;
    // Index: the argument, counted from 1.
    static constexpr int32_t kPropertyArgument = 123;

    // Kind 'jvvt', empty texts, no arguments; a plain class until the type is set.
    TJavaQuerySpecification();
    ~TJavaQuerySpecification() override;

    // Always "Java".
    void GetSummary(CText& out) override;
    TQuerySpecification* Clone(TQuerySpecification* target) override;
    bool IsEqual(TQuerySpecification* other) override;
    // 'name', 'host', 'port', 'type' and 'argu'.
    uint16_t ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    uint16_t WriteChunks(IChunkFile* file, uint32_t& offset, TSectionMap* map) override;
    // A Java-server data source.
    IDataSource* CreateDataSource(IActionRequest* request) override;
    // A data source of kind 'java'.
    bool MatchesDataSource(IDataSource* dataSource, IActionRequest* request) override;
    TQueryGenerator* CreateQueryGenerator(IActionRequest* request,
                                          IDataSource* dataSource) override;
    void GetTraceLabel(CText& prefix, CText& suffix) override;
    // After the base ids: 120, 121, 122, then (123, 1) to (123, count).
    int32_t NextPropertyId(int32_t& id, int32_t& index) override;
    bool IsValidPropertyId(int32_t id, int32_t index) override;
    int32_t GetPropertyText(CText& out, int32_t id, int32_t index) override;
    // 0 for its own ids (-2 for an argument that does not exist).
    int32_t SetPropertyText(const CText& text, int32_t id, int32_t index) override;
    dom::Element* WriteXML(dom::Document* document, dom::Element* element, dom::Node* actionParent,
                           dom::Node* outputParent, dom::Node* dataSourceParent,
                           const TNameMangler& mangler) override;
    // kActionStructureCorrupt, with nothing read, unless `Type` is "Bean" or "Class".
    uint16_t ReadXML(dom::Document* context, dom::Element* element, dom::Node* outputScope,
                     dom::Node* dataSourceScope, const TNameMangler& mangler) override;

    // Appends a copy of the text as the last argument.
    void AppendArgument(const CText& argument);
    uint32_t GetArgumentCount() const { return arguments.GetCount(); }
    // Requires: index < GetArgumentCount().
    const CText& GetArgument(uint32_t index) const { return *arguments.GetTextAt(index); }

    // Members read and written directly by the editor and the engine.
    CText className;
    uint32_t type = kJavaTypeClass;
    CText host;
    CText port;
    CTextArray arguments;  // owned texts
};
