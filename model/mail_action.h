#pragma once
// The Mail action: one message that the engine composes and sends through an SMTP server when
// the action runs. The action holds the envelope and header texts, the body, the MIME content
// type and character set, a line-wrap width, extra header lines and the attachment file names;
// every text may hold meta tags, which the engine expands.
//
// Used by one thread at a time, like every action.

#include <cstdint>

#include "foundation/dynamic_array.h"
#include "foundation/text.h"
#include "model/query_specification.h"

class TEmailSpecification : public TQuerySpecification {
public:
    static constexpr int32_t kPropertyFrom = 180;
    static constexpr int32_t kPropertyTo = 181;
    static constexpr int32_t kPropertyCC = 182;
    static constexpr int32_t kPropertyBCC = 183;
    static constexpr int32_t kPropertySubject = 184;
    static constexpr int32_t kPropertyContentType = 185;
    static constexpr int32_t kPropertyCharacterSet = 186;
    static constexpr int32_t kPropertyWrap = 187;
    static constexpr int32_t kPropertyCustomHeader = 188;
    // The index is the attachment.
    static constexpr int32_t kPropertyAttachment = 189;
    static constexpr int32_t kPropertyBody = 190;

    // Every text empty except the content type "text/plain" and the character set "iso-8859-1".
    TEmailSpecification();
    ~TEmailSpecification() override;

    // An empty value empties the member.
    void SetFrom(CText text);
    void SetTo(CText text);
    void SetCC(CText text);
    void SetBCC(CText text);
    void SetSubject(CText text);
    void SetBody(CText text);
    void SetContentType(CText text);
    void SetCharacterSet(CText text);
    void SetWrap(CText text);
    void SetCustomHeader(CText text);

    // One of "text/plain", "text/html" (ASCII case ignored).
    static bool IsStandardContentType(const CText& text);
    // One of "us-ascii" and "iso-8859-1" to "iso-8859-10" (ASCII case ignored).
    static bool IsStandardCharacterSet(const CText& text);

    // The members are read and written directly by the editor and the engine's mail generator.
    CText server;
    CText port;
    CText from;
    CText to;
    CText cc;
    CText bcc;
    CText subject;
    CText body;
    CText contentType;
    CText characterSet;
    CText customHeader;
    CText wrap;
    // Attachment file names; the action owns the entries.
    CTextArray attachments;

    void GetSummary(CText& out) override;
    TQuerySpecification* Clone(TQuerySpecification* target) override;
    bool IsEqual(TQuerySpecification* other) override;
    uint16_t ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    uint16_t WriteChunks(IChunkFile* file, uint32_t& offset, TSectionMap* map) override;
    IDataSource* CreateDataSource(IActionRequest* request) override;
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
    // The text of a property id from 180 to 190 but 189; null for any other.
    CText* PropertyMember(int32_t id);
    void AppendAttachment(const CText& text);
};

void RegisterMailActionClasses();
