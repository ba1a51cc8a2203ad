#include "model/internal/action_support.h"

#include <cstring>

#include "foundation/byte_order.h"
#include "xmltree/dom.h"

TQueryGenerator* MakeQueryGenerator(TGeneratorKind kind, IActionRequest* request,
                                    TQuerySpecification* specification, IDataSource* dataSource) {
    IDataAccess* access = GetDataAccess();
    if (access == nullptr)
        return nullptr;
    return access->CreateQueryGenerator(kind, request, specification, dataSource);
}

dom::Element* AppendChildElement(dom::Document* document, dom::Node* parent, const char* name) {
    if (document == nullptr || parent == nullptr)
        return nullptr;
    dom::Element* element = document->createElement(name);
    if (element != nullptr)
        parent->appendChild(element);
    return element;
}

void SwapBigEndianWordAt(void* item, size_t offset) {
    SwapBigEndian32InPlace(static_cast<uint8_t*>(item) + offset);
}

void SwapLittleEndianWordAt(void* item, size_t offset) {
    uint8_t* bytes = static_cast<uint8_t*>(item) + offset;
    uint32_t host = 0;
    std::memcpy(&host, bytes, sizeof host);
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(host >> (8 * i));
}
