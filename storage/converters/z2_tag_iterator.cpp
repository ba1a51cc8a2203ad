/*
 * Walks a text from one version-2 tag to the next and cuts each tag into up to three words. Next
 * searches for "<@" or "</@", has the static ParseTag split what it found and hands out the words
 * with trailing blanks trimmed. The offset of the last tag and the fresh_ flag carry the search
 * from call to call; Reset sets both again, as a caller that changed the text must do before the
 * next call.
 */
#include "storage/converters/z2_tag_iterator.h"

#include <algorithm>
#include <cstring>

CZ2TagIterator::CZ2TagIterator(CText* text) : text_(text) {
    Reset(0);
}

void CZ2TagIterator::Reset(uint32_t offset) {
    base_ = text_ != nullptr ? text_->GetString() : nullptr;
    length_ = text_ != nullptr ? text_->GetCharCount() : 0;
    offset_ = offset;
    current_ = base_ != nullptr ? base_ + std::min(offset, length_) : nullptr;
    fresh_ = true;
}

bool CZ2TagIterator::Next(CText& word1, CText& word2, CText& word3, uint32_t& position,
                          uint32_t& consumed) {
    word1.Clear();
    word2.Clear();
    word3.Clear();
    wordCut_ = false;
    if (text_ == nullptr || text_->IsEmpty()) {
        return false;
    }
    base_ = text_->GetString();
    if (!fresh_) {
        // One character on, not past the whole tag, so a tag nested in the last one is found next:
        // in "<@A <@B>>" the finds are at 0 and 4.
        ++offset_;  // past the tag found last time
    }
    length_ = text_->GetCharCount();
    if (offset_ >= length_) {
        return false;
    }

    const char* end = base_ + length_;
    const char* tag = base_ + offset_;
    for (;;) {
        tag = static_cast<const char*>(std::memchr(tag, '<', static_cast<size_t>(end - tag)));
        if (tag == nullptr) {
            return false;
        }
        const size_t left = static_cast<size_t>(end - tag);
        // The length tests keep the look-ahead inside the text when "<" is one of its last
        // characters.
        if ((left >= 2 && tag[1] == '@') || (left >= 3 && tag[1] == '/' && tag[2] == '@')) {
            break;
        }
        ++tag;
    }

    char words[3][kWordBufferSize];
    uint32_t used = 0;
    bool cut = false;
    const int32_t count = ParseTag(tag, words[0], words[1], words[2], &used, &cut);
    CText* outs[3] = {&word1, &word2, &word3};
    for (int32_t i = 0; i < count && i < 3; ++i) {
        outs[i]->AssignString(words[i]);
        outs[i]->TrimRight();
    }

    current_ = tag;
    position = static_cast<uint32_t>(tag - base_);
    offset_ = position;
    fresh_ = false;
    consumed = used;
    wordCut_ = cut;
    return true;
}

// Characters count as consumed even when the word is full, so the length stays right for a cut
// word. For <@IF "a b" c d> the words are @IF, "a b" with its quotes, and c d; 15 characters are
// consumed and 3 is returned.
int32_t CZ2TagIterator::ParseTag(const char* s, char* word1, char* word2, char* word3,
                                 uint32_t* consumed, bool* wordCut) {
    char* words[3] = {word1, word2, word3};
    for (char* word : words) {
        word[0] = 0;
    }
    uint32_t count = 0;
    bool cut = false;
    auto finish = [&](int32_t result) {
        if (consumed != nullptr) {
            *consumed = count;
        }
        if (wordCut != nullptr) {
            *wordCut = cut;
        }
        return result;
    };
    if (s == nullptr || *s != '<') {
        return finish(0);
    }
    count = 1;
    const char* p = s + 1;
    for (int32_t k = 0;; ++k) {
        char* out = words[k];
        uint32_t stored = 0;
        bool inQuote = false;
        char quote = 0;
        int32_t nested = 0;
        bool first = true;
        bool endedAtBlank = false;
        for (; *p != 0; ++p) {
            const char c = *p;
            // The last word runs to the end of the tag, blanks and all.
            if (!inQuote && nested == 0 && k < 2 && (c == ' ' || c == '\t')) {
                endedAtBlank = true;
                break;
            }
            // A quote opens only as the first character of a word; inside it, blanks and ">" are
            // ordinary characters.
            if (first && (c == '\'' || c == '"')) {
                inQuote = true;
                quote = c;
            } else if (inQuote) {
                if (c == quote) {
                    if (p[1] == quote) {
                        ++p;  // a doubled quote stands for one
                        ++count;
                    } else {
                        inQuote = false;
                    }
                }
            } else if (c == '<' && p[1] == '@') {
                ++nested;
            } else if (c == '>') {
                // A ">" closes a nested tag first; only one at depth 0 ends this tag.
                if (nested == 0) {
                    ++count;
                    out[stored] = 0;
                    return finish(k + 1);
                }
                --nested;
            }
            first = false;
            if (stored < kMaxWord) {
                out[stored++] = c;
            } else {
                cut = true;
            }
            ++count;
        }
        out[stored] = 0;
        if (!endedAtBlank) {
            return finish(k + 1);
        }
        while (*p == ' ' || *p == '\t') {
            ++count;
            ++p;
        }
    }
}
