#pragma once

#include <cstdint>
#include <exception>

#include "xmltree/export.h"

namespace dom {

// The one exception type of the node tree; the code follows the DOM Level 1 table, plus 99 for
// a node list or attribute list that cannot be allocated.
class XMLTREE_API DOMException : public std::exception {
public:
    enum ExceptionCode : uint16_t {
        INDEX_SIZE_ERR = 1,
        DOMSTRING_SIZE_ERR = 2,
        HIERARCHY_REQUEST_ERR = 3,
        WRONG_DOCUMENT_ERR = 4,
        INVALID_CHARACTER_ERR = 5,
        NO_DATA_ALLOWED_ERR = 6,
        NO_MODIFICATION_ALLOWED_ERR = 7,
        NOT_FOUND_ERR = 8,
        NOT_SUPPORTED_ERR = 9,
        INUSE_ATTRIBUTE_ERR = 10,
        LIST_ALLOCATION_ERR = 99,
    };

    explicit DOMException(uint16_t code) noexcept : code_(code) {}
    ~DOMException() override;

    uint16_t getExceptionCode() const noexcept { return code_; }
    operator int() const noexcept { return code_; }
    const char* what() const noexcept override;

private:
    uint16_t code_;
};

}  // namespace dom
