#pragma once
// The find and replace engine of the Find and Replace dialogs, the action editors and the document
// converters: a plain text or a POSIX extended regular expression (newline-sensitive) searched
// forward in one subject text at a time, with a plain or templated replacement. It knows nothing
// about windows or documents; wrapping and scopes are its callers' business.
//
// An engine is used by one thread at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/text.h"
#include "model/property_search.h"

// A parsed replacement template: literal pieces and references \0 to \9 to the groups of the last
// match. Every reference comes after its preceding literal, even an empty one. A template of more
// pieces than the traditional 20 is kept whole.
class CReplacement {
public:
    static constexpr int32_t kLiteral = 1;
    static constexpr int32_t kGroupReference = 2;

    struct Piece {
        int32_t kind = kLiteral;
        CText text;         // the literal; empty for a reference
        int32_t group = 0;  // 0 to 9 for a reference; 0 for a literal
    };

    virtual ~CReplacement() = default;

    // Rebuilds the pieces from the text. A backslash before a digit is a reference; any other
    // backslash is kept literally (so "\\1" is one backslash and group 1).
    void Parse(const CText& text);

    int32_t GetCount() const { return static_cast<int32_t>(pieces_.size()); }
    const Piece& GetPiece(int32_t index) const { return pieces_[static_cast<size_t>(index)]; }

private:
    std::vector<Piece> pieces_;
};

class CSearchEngine : public ISearchEngine {
public:
    CSearchEngine();
    CSearchEngine(const CText& pattern, bool ignoreCase, bool regex);
    CSearchEngine(const CSearchEngine&) = delete;
    CSearchEngine& operator=(const CSearchEngine&) = delete;
    ~CSearchEngine() override;

    int32_t FindFirst(CTextMatch& match, const CText& subject, int32_t start) override;
    int32_t FindNext(CTextMatch& match, int32_t flag) override;
    int32_t BuildReplacement(CTextMatch& match) override;
    int32_t ReplaceAll(CTextMatch& match) override;
    void GetSubjectText(CText& out, int32_t raw) override;
    void SetSubjectText(const CText& text) override;

    // A regular expression that does not compile leaves the engine without one: every search then
    // finds nothing until a pattern compiles. Call FindFirst after changing the pattern.
    void SetPattern(const CText& pattern, bool ignoreCase, bool regex);
    // A template in regular-expression mode, the plain replacement otherwise. 0.
    int32_t SetReplaceText(const CText& text);
    // 1 when the subject comes from a rich edit control (its line breaks are CR LF pairs there).
    void SetRichEditMode(int32_t mode) { richEditMode_ = mode; }
    int32_t GetMatchCount() const { return matchCount_; }
    void ResetMatchCount() { matchCount_ = 0; }
    // The replacement text (in regular-expression mode the expansion of the last
    // BuildReplacement); returns its character count.
    int32_t GetReplacementText(CText& out) const;

    bool HasCompiledExpression() const { return compiled_ != nullptr; }
    // Why the last pattern did not compile, in the library's words; empty after a success.
    const CText& GetCompileError() const { return compileError_; }
    const CText& GetPattern() const { return pattern_; }

private:
    struct Compiled;  // the regular-expression library's record, kept out of this header

    // In/out start; 0 found (start, length set), 1 not found (start -1).
    int32_t Search(int32_t& start, int32_t& length);
    int32_t SearchRegex(int32_t& start, int32_t& length);
    // Fill the slots with the first match from start on; false when there is none.
    bool SearchNarrow(int32_t start);
    bool SearchWide(int32_t start);
    int32_t SearchPlain(int32_t& start) const;
    void ReplaceAt(CTextMatch& match, const CText& replacement);
    // The template expanded with the groups of the last successful search.
    void Expand(CText& out) const;
    void ExpandInto(std::string& out) const;
    void Compile();
    void ReleaseCompiled();

    CText pattern_;
    bool ignoreCase_ = false;
    bool regex_ = false;
    CText subject_;
    CText upperSubject_;
    int32_t richEditMode_ = 0;
    int32_t matchCount_ = 0;
    std::unique_ptr<Compiled> compiled_;
    CReplacement template_;
    CText replaceText_;
    CText compileError_;
    // The last match found: after an empty one, the next search starts a character on.
    int32_t lastFoundStart_ = -1;
    int32_t lastFoundLength_ = -1;
    // The text a Replace All builds, kept so that the next one writes into memory already had.
    std::string rebuilt_;
};
