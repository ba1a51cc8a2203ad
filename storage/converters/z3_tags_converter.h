#pragma once
// CZ3TagsConverter rewrites meta tags of the version-2 syntax into the current syntax inside any
// text (positional arguments become named attributes, tags and variables take their new names,
// conditions are quoted, quotes inside quoted values become <@SQ> and <@DQ>), and then rewrites
// references to version-2 query documents (name.qry) into application-file references
// (name.zaf). The Convert Text File command runs it over whole files; the document converter over
// every text of an older application file.
//
// Tags that cannot be rebuilt without losing text are left as written: a tag one of whose words
// is longer than the 255 characters the version-2 scanner keeps, and a nested tag whose new form
// does not fit the room of the word it stands in. The .qry rule runs on the text editor's find
// engine, made through the installed conversion services; without them the rule is skipped.
//
// One converter serves one conversion on one thread; SetColumns may change between texts.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/text.h"
#include "model/property_search.h"
#include "storage/converters/converter.h"

class CSearchColumnArray;

class CZ3TagsConverter : public CConverter {
public:
    explicit CZ3TagsConverter(MessageQueue* queue);
    ~CZ3TagsConverter() override;

    // Converts the text in place; always 0.
    virtual int32_t Convert(CText* text);
    // The selected columns of the search action whose texts are converted next (resolves
    // <@COL n>); null for none. Not owned.
    virtual void SetColumns(CSearchColumnArray* columns);

    // Replaces the version-2 special variable names (doc$globalKey, ...) by their current names,
    // ignoring case; true when the name changed.
    static bool MapSpecialVariables(CText& name);
    // "abc"* becomes "abc*" (likewise with single quotes); true when the value changed.
    static bool MoveWildcardIntoQuotes(CText& value);

private:
    // A note made while converting a tag. The notes of tags nested in a tag that stays as it was
    // are dropped, because the scan meets those tags again in the text itself; the others are
    // posted in order when the conversion ends.
    struct PendingNote {
        int32_t code;
        CText message;
    };
    using NoteList = std::vector<PendingNote>;

    // Converts the tags of the text in place, innermost first; a replacement that would make the
    // text longer than room characters is not made.
    void ConvertTags(CText& text, uint32_t room, NoteList& notes);
    bool ConvertTag(const CText& name, CText& word2, CText& word3, CText& out, NoteList& notes);
    // The generic rule: the quoted words get <@SQ> and <@DQ>; false when neither changed.
    static bool ConvertQuotedWords(const CText& name, CText& word2, CText& word3, CText& out);
    bool ConvertIf(const CText& name, CText& word2, CText& word3, CText& out);
    // attribute2 and attribute3 may be null (positional word).
    static void BuildTag(CText& out, const char* name, const char* attribute2, const CText& word2,
                         const char* attribute3, const CText& word3);
    static bool QuotesToTags(CText& value);
    static void ReplaceHtmlEncoding(CText& value);
    static bool ConvertCondition(CText& condition);
    static bool ReplaceSuffix(CText& value, const char* suffix, const char* replacement);
    static bool ResolveColumn(const CText& number, const CSearchColumnArray& columns, CText& out);
    static void AssignUnquoted(CText& value, const char* field, size_t fieldSize);
    static bool IsLetter(const CText& text);

    CText* text_ = nullptr;
    CSearchColumnArray* columns_ = nullptr;
    // The .qry rule's engine; null when no conversion services are installed (the rule is then
    // skipped).
    std::unique_ptr<ISearchEngine> engine_;
};
