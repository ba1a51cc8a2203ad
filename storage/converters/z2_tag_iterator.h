#pragma once
// CZ2TagIterator finds the meta tags of the version-2 syntax in a text and splits each into at
// most three words: the name with its "@" or "/@" ("@ASCII", "/@IFEMPTY"), the first argument,
// and the whole rest of the tag. A word may be quoted (a doubled quote inside stands for one) and
// may hold nested tags; blanks between the first three words are dropped.
//
// The iterator does not own its text. A caller that changes the text resets the iterator to the
// offset where the search is to go on. One pass over one text, on one thread.

#include <cstdint>

#include "foundation/text.h"

class CZ2TagIterator {
public:
    // Characters a word keeps; longer words are cut (the whole tag is still consumed).
    static constexpr uint32_t kMaxWord = 255;
    // The room ParseTag needs in each word buffer.
    static constexpr uint32_t kWordBufferSize = kMaxWord + 1;

    explicit CZ2TagIterator(CText* text);
    CZ2TagIterator(const CZ2TagIterator&) = delete;
    CZ2TagIterator& operator=(const CZ2TagIterator&) = delete;
    virtual ~CZ2TagIterator() = default;

    // The next search starts at the offset itself.
    void Reset(uint32_t offset);
    // Finds the next tag (one character after the last one found, or at the reset offset) and
    // fills the words (trailing blanks, tabs and line feeds removed), where the tag starts and
    // how many characters it occupies. False when the text is empty, exhausted or holds no
    // further tag.
    bool Next(CText& word1, CText& word2, CText& word3, uint32_t& position, uint32_t& consumed);
    // True when a word of the tag found last was longer than its 255 characters and so was cut:
    // the words then no longer reproduce the tag.
    bool WasWordCut() const { return wordCut_; }

    // Splits the tag whose "<" is at s into the three buffers (each of kWordBufferSize bytes at
    // least); consumed is the count of characters up to and including the closing ">" (or the
    // end of the string when there is none). Returns the number of words, 0 when s is not at a
    // "<". wordCut, when given, tells whether a word was cut at 255 characters.
    static int32_t ParseTag(const char* s, char* word1, char* word2, char* word3,
                            uint32_t* consumed, bool* wordCut = nullptr);

private:
    CText* text_;
    const char* base_ = nullptr;
    const char* current_ = nullptr;
    uint32_t offset_ = 0;
    uint32_t length_ = 0;
    bool fresh_ = false;
    bool wordCut_ = false;
};
