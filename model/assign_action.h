#pragma once
// The Assign action: a list of assignments (a variable, its scope and a value) and of cookies
// (with expiry, path, domain and secure flag). The action runs through its results output: the
// XML reader composes one "<@ASSIGN ...>" tag per named item into it, and the engine evaluates
// those tags when it produces the output. The composed tags are never written back to a file.
//
// Used by one thread at a time, like every action.

#include <cstdint>

#include "foundation/dynamic_array.h"
#include "foundation/text.h"
#include "model/query_specification.h"

// One assignment or cookie. The fixed fields are part of the 'agit' chunk's layout.
struct TAssignItem {
    static constexpr uint32_t kNameSize = 256;
    static constexpr uint32_t kScopeSize = 128;
    static constexpr uint32_t kExpirySize = 128;
    static constexpr uint32_t kPathSize = 256;
    static constexpr uint32_t kDomainSize = 256;

    // Every field empty, secure clear.
    TAssignItem();

    char name[kNameSize];
    CText value;
    // "Cookie" for a cookie; empty or "Default" for the default scope.
    char scope[kScopeSize];
    // Cookie lifetime in minutes, as decimal text; empty for no expiry.
    char expiry[kExpirySize];
    char path[kPathSize];
    char domain[kDomainSize];
    int32_t secure = 0;
};

// The items of an Assign action; the array owns them and deletes them with itself.
class TAssignItemArray : public CObjectArray {
public:
    TAssignItemArray() = default;
    TAssignItemArray(const TAssignItemArray&) = delete;
    TAssignItemArray& operator=(const TAssignItemArray&) = delete;
    ~TAssignItemArray() override;

    TAssignItem* GetItem(uint32_t index) const {
        return static_cast<TAssignItem*>(GetObjectAt(index));
    }
    // Takes the item over; false (and the item deleted) when no room can be made.
    bool AppendItem(TAssignItem* item);

    void DeleteObject(void* object) override;
};

class TAssignSpecification : public TQuerySpecification {
public:
    // Property ids; the index is the item, counted from 1.
    static constexpr int32_t kPropertyScope = 200;
    static constexpr int32_t kPropertyItemName = 201;
    static constexpr int32_t kPropertyValue = 202;

    TAssignSpecification();
    ~TAssignSpecification() override;

    // The editor reads and fills the items directly.
    TAssignItemArray* AssignItems() { return &items_; }

    // The tags the results output gets when the element is read.
    CText ComposeAssignTags() const;

    void GetSummary(CText& out) override;
    TQuerySpecification* Clone(TQuerySpecification* target) override;
    bool IsEqual(TQuerySpecification* other) override;
    uint16_t ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    uint16_t WriteChunks(IChunkFile* file, uint32_t& offset, TSectionMap* map) override;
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
    uint16_t WriteItemsChunk(IChunkFile* file, uint32_t tag, uint32_t offset, uint32_t& length);
    uint16_t ReadItemsChunk(IChunkFile* file, uint32_t tag, uint32_t offset, uint32_t length);
    TAssignItem* ItemAtProperty(int32_t index) const;

    TAssignItemArray items_;
};

void RegisterAssignActionClasses();
