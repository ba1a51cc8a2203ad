#pragma once
// The Presentation action: returns a page to the client. Its results output is not HTML typed
// into the action but an include of a page file, taken relative to the application file's folder
// or, with useOther set, relative to a server path of the action's own. Outside a running server
// (always in the studio) the results output is empty.
//
// Used by one thread at a time, like every action.

#include <cstdint>

#include "foundation/text.h"
#include "model/query_specification.h"

class TPresentationSpecification : public TQuerySpecification {
public:
    static constexpr int32_t kPropertyPagePath = 600;
    static constexpr int32_t kPropertyServerPath = 601;

    TPresentationSpecification();
    ~TPresentationSpecification() override;

    const CText& GetPagePath() const { return pagePath_; }
    void SetPagePath(const CText& text) { pagePath_.AssignText(text); }
    const CText& GetServerPath() const { return serverPath_; }
    void SetServerPath(const CText& text) { serverPath_.AssignText(text); }
    bool GetUseOther() const { return useOther_ != 0; }
    void SetUseOther(bool set) { useOther_ = set ? 1 : 0; }

    void GetSummary(CText& out) override;
    TQuerySpecification* Clone(TQuerySpecification* target) override;
    bool IsEqual(TQuerySpecification* other) override;
    uint16_t ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    uint16_t WriteChunks(IChunkFile* file, uint32_t& offset, TSectionMap* map) override;
    void GetTraceLabel(CText& prefix, CText& suffix) override;
    // "<@INCLUDE " + (useOther ? serverPath : "<@APPFILEPATH>") + pagePath + ">" in a running
    // server, with bare CR line ends; empty otherwise.
    void GetResultsOutput(CText& out) override;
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
    CText pagePath_;
    CText serverPath_;
    uint8_t useOther_ = 0;
};

void RegisterPresentationActionClasses();
