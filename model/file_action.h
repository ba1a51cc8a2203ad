#pragma once
// The File action: reads a file into variables, writes text to a file (overwriting, appending,
// or refusing when the file exists) or deletes a file when the engine runs it. The mode decides
// which members are written, compared and walked; every member keeps its value whatever the
// mode, so switching modes loses nothing.
//
// Used by one thread at a time, like every action.

#include <cstdint>

#include "foundation/dynamic_array.h"
#include "foundation/text.h"
#include "model/query_specification.h"

// Variable names that receive what a read action reads; the array owns its texts and deletes
// them with itself.
class CArgumentArray : public CTextArray {
public:
    CArgumentArray() = default;
    CArgumentArray(const CArgumentArray&) = delete;
    CArgumentArray& operator=(const CArgumentArray&) = delete;
    ~CArgumentArray() override;
};

class TFileQuerySpecification : public TQuerySpecification {
public:
    static constexpr int32_t kPropertyPath = 210;
    static constexpr int32_t kPropertyData = 211;
    static constexpr int32_t kPropertyMacFileType = 212;
    static constexpr int32_t kPropertyMacFileCreator = 213;
    static constexpr int32_t kPropertyVariable = 214;
    static constexpr int32_t kPropertyFilenameVariable = 215;

    // Modes.
    static constexpr char kModeRead = 'r';
    static constexpr char kModeOverwrite = 'w';
    static constexpr char kModeAppend = 'a';
    static constexpr char kModeExclusive = 'e';
    static constexpr char kModeDelete = 'd';

    // The read range that an empty range stands for.
    static constexpr const char* kWholeRange = "%0.$";

    // Every text empty, no arguments, mode 'r'.
    TFileQuerySpecification();
    ~TFileQuerySpecification() override;

    // The argument at the index, or null outside the list.
    const CText* GetArgument(uint32_t index) const;
    uint32_t GetArgumentCount() const { return arguments_.GetCount(); }
    // Appends a copy (also of an empty text); its index, or -1 when no room can be made.
    int32_t AddArgument(const CText& text);

    char GetMode() const { return mode_; }
    void SetMode(char mode) { mode_ = mode; }
    const CText& GetPath() const { return path_; }
    void SetPath(const CText& text) { path_.AssignText(text); }
    // Write modes: the text to write; read mode: the range to read.
    const CText& GetData() const { return data_; }
    void SetData(const CText& text) { data_.AssignText(text); }
    const CText& GetFilenameVariable() const { return filenameVariable_; }
    void SetFilenameVariable(const CText& text) { filenameVariable_.AssignText(text); }
    const CText& GetMacFileType() const { return macFileType_; }
    void SetMacFileType(const CText& text) { macFileType_.AssignText(text); }
    const CText& GetMacFileCreator() const { return macFileCreator_; }
    void SetMacFileCreator(const CText& text) { macFileCreator_.AssignText(text); }

    void GetSummary(CText& out) override;
    TQuerySpecification* Clone(TQuerySpecification* target) override;
    bool IsEqual(TQuerySpecification* other) override;
    uint16_t ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    uint16_t WriteChunks(IChunkFile* file, uint32_t& offset, TSectionMap* map) override;
    // The action runs without a data source.
    bool MatchesDataSource(IDataSource* dataSource, IActionRequest* request) override;
    TQueryGenerator* CreateQueryGenerator(IActionRequest* request,
                                          IDataSource* dataSource) override;
    void GetTraceLabel(CText& prefix, CText& suffix) override;
    int32_t NextPropertyId(int32_t& id, int32_t& index) override;
    bool IsValidPropertyId(int32_t id, int32_t index) override;
    int32_t GetPropertyText(CText& out, int32_t id, int32_t index) override;
    int32_t SetPropertyText(const CText& text, int32_t id, int32_t index) override;
    dom::Element* WriteXML(dom::Document* document, dom::Element* element, dom::Node* actionParent,
                           dom::Node* outputParent, dom::Node* dataSourceParent,
                           const TNameMangler& mangler) override;
    uint16_t ReadXML(dom::Document* context, dom::Element* element, dom::Node* outputScope,
                     dom::Node* dataSourceScope, const TNameMangler& mangler) override;

private:
    bool IsWriteMode() const;

    CText path_;
    char mode_ = kModeRead;
    CText data_;
    CArgumentArray arguments_;
    CText filenameVariable_;
    CText macFileType_;
    CText macFileCreator_;
};

void RegisterFileActionClasses();
