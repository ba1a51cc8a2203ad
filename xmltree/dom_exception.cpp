/*
 * Turns the numeric code of a DOMException into a fixed English message, for handlers that know
 * only std::exception.
 */
#include "xmltree/dom_exception.h"

namespace dom {

DOMException::~DOMException() = default;

// Each result is a string literal, so the pointer stays valid after the exception is gone, and
// nothing is allocated, which matters when code 99 reports exhausted memory.
const char* DOMException::what() const noexcept {
    switch (code_) {
        case INDEX_SIZE_ERR:
            return "DOM exception 1: index or size out of range";
        case DOMSTRING_SIZE_ERR:
            return "DOM exception 2: text too long";
        case HIERARCHY_REQUEST_ERR:
            return "DOM exception 3: node not allowed here";
        case WRONG_DOCUMENT_ERR:
            return "DOM exception 4: node belongs to another document";
        case INVALID_CHARACTER_ERR:
            return "DOM exception 5: invalid character";
        case NO_DATA_ALLOWED_ERR:
            return "DOM exception 6: no data allowed";
        case NO_MODIFICATION_ALLOWED_ERR:
            return "DOM exception 7: node is read-only";
        case NOT_FOUND_ERR:
            return "DOM exception 8: node not found";
        case NOT_SUPPORTED_ERR:
            return "DOM exception 9: operation not supported";
        case INUSE_ATTRIBUTE_ERR:
            return "DOM exception 10: attribute belongs to another element";
        case LIST_ALLOCATION_ERR:
            return "DOM exception 99: out of memory for a node list";
        // The constructor accepts every uint16_t, so a code outside the table, such as 11, ends
        // here.
        default:
            return "DOM exception";
    }
}

}  // namespace dom
