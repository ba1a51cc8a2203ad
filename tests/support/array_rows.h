#pragma once
// The cells of an engine array as strings: rows from `firstRow` (0 is the heading row) to the
// last, columns from 1.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/variable.h"

namespace corvane::test {

using ArrayRowTexts = std::vector<std::vector<std::string>>;

inline ArrayRowTexts ArrayRows(const Array& array, uint32_t firstRow = 0) {
    ArrayRowTexts rows;
    for (uint32_t r = firstRow; r <= array.GetRows(); ++r) {
        std::vector<std::string> row;
        for (uint32_t c = 1; c <= array.GetColumns(); ++c) {
            const char* bytes = nullptr;
            uint32_t length = 0;
            array.GetElementDataAndLength(r, c, &bytes, &length);
            row.emplace_back(bytes != nullptr ? std::string(bytes, length) : "");
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace corvane::test
