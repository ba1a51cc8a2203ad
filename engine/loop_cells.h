#pragma once
// @COL's read-out of the innermost array loop for the expansion's own use (row_tags.cpp). A loop
// body's plain "<@COL n>" runs once per cell; through the handler each cell would be copied into
// a text only for the expansion to copy it again.

#include <cstdint>

class CTagIterator;
class TQueryThread;

// The column the current @COL tag reads when its handler would do no more than read a cell: no
// FORMAT, and a NUM (or first value) without tags. False when the tag needs the handler.
bool ReadPlainColumnTag(const CTagIterator& tags, uint32_t* column);

// The cell @COL reads at `column` in the innermost loop that walks an array, left where it lies:
// the bytes stay valid until that array changes. False when no loop walks an array; a place
// outside the array reads as no bytes.
bool FindLoopArrayCell(const TQueryThread* request, uint32_t column, const char** bytes,
                       uint32_t* length);
