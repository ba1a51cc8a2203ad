/*
 * Takes a text apart tag by tag, rebuilds the tags its rules cover, and then runs one
 * find-and-replace pass over the result. ConvertTags steps through the tags with an iterator and
 * calls itself on the two words of a tag before ConvertTag picks a rule; BuildTag writes the new
 * form, which then replaces the old one in the text. Warnings travel upwards in lists and are
 * reported only after the whole text has been scanned. The column array decides how @COL is
 * rewritten, so it has to be set before Convert runs.
 */
#include "storage/converters/z3_tags_converter.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "model/engine_seams.h"
#include "model/search_records.h"
#include "storage/converters/conversion_services.h"
#include "storage/converters/z2_tag_iterator.h"

namespace {

// A query-document name: one character that starts no name of its own (not white space, a quote,
// "[", "(" or "<"), ".qry", and one character that cannot continue the extension.
const CText& QueryReferencePattern() {
    static const CText pattern("([^[:space:]\"'[(<])\\.qry([^a-z0-9])");
    return pattern;
}

// The characters on both sides of the extension are part of the match, so they are captured and
// put back here. In start.qry; the match is t.qry; and it becomes t.zaf; while the rest of the
// name is not touched.
constexpr const char* kQueryReferenceReplacement = "\\1.zaf\\2";

// GetString may give null, which memcmp and AppendString callers should not have to handle, so an
// empty string stands in.
const char* Chars(const CText& text) {
    return text.GetString() != nullptr ? text.GetString() : "";
}

// The tags whose new form only renames the tag and names its two words.
struct SimpleRule {
    const char* oldName;
    const char* newName;
    const char* attribute2;  // null: the word stays positional
    const char* attribute3;
    bool htmlIsNone;  // word 3 HTML becomes NONE
};

// ConvertTag searches this table before its special cases, so a name listed here never reaches
// them. For example, @CURRENTDATE with the words "%d" and HTML becomes <@CURRENTDATE FORMAT="%d"
// ENCODING=NONE>.
constexpr SimpleRule kSimpleRules[] = {
    {"@ASCII", "@ASCII", nullptr, "ENCODING", true},
    {"@CALC", "@CALC", nullptr, "PRECISION", false},
    {"@CGIPARAM", "@CGIPARAM", nullptr, "COOKIE", false},
    {"@CHAR", "@CHAR", nullptr, "ENCODING", true},
    {"@CURRENTDATE", "@CURRENTDATE", "FORMAT", "ENCODING", true},
    {"@CURRENTTIME", "@CURRENTTIME", "FORMAT", "ENCODING", true},
    {"@CURRENTTIMESTAMP", "@CURRENTTIMESTAMP", "FORMAT", "ENCODING", true},
    {"@DSTIME", "@DSTIME", nullptr, "INFORMAT", false},
    {"@DSTIMESTAMP", "@DSTIMESTAMP", nullptr, "INFORMAT", false},
    {"@ENDIF", "/@IF", nullptr, nullptr, false},
    {"@ERROR", "@ERROR", nullptr, "ENCODING", true},
    {"@HITS", "@ROWS", nullptr, nullptr, false},
    {"/@HITS", "/@ROWS", nullptr, nullptr, false},
    {"/@IFEMPTY", "/@IF", nullptr, nullptr, false},
    {"/@IFEQUAL", "/@IF", nullptr, nullptr, false},
    {"@INCLUDE", "@INCLUDE", nullptr, "ENCODING", true},
    {"@LENGTH", "@LENGTH", nullptr, "ENCODING", true},
    {"@LOWER", "@LOWER", nullptr, "ENCODING", true},
    {"@LTRIM", "@LTRIM", nullptr, "ENCODING", true},
    {"@PLATFORM", "@PLATFORM", nullptr, "INFORMAT", false},
    {"@POSTARG", "@POSTARG", nullptr, "ENCODING", true},
    {"@QUERYDOC", "@APPFILE", nullptr, nullptr, false},
    {"@QUERYPATH", "@APPFILEPATH", nullptr, nullptr, false},
    {"@RANDOM", "@RANDOM", "LOW", "HIGH", false},
    {"@RTRIM", "@RTRIM", nullptr, "ENCODING", true},
    {"@SEARCHARG", "@SEARCHARG", nullptr, "ENCODING", true},
    {"@TRIM", "@TRIM", nullptr, "ENCODING", true},
    {"@UPPER", "@UPPER", nullptr, "ENCODING", true},
    {"@VAR", "@ACTIONRESULT", nullptr, nullptr, false},
};

struct SpecialVariable {
    const char* oldName;
    const char* newName;
};

// No old name occurs inside another old name or inside a new one, so the entries can be applied
// one after the other in any order.
constexpr SpecialVariable kSpecialVariables[] = {
    {"doc$globalKey", "local$userKey"},          {"doc$altGlobalKey", "local$altUserKey"},
    {"doc$globalLife", "local$variableTimeout"}, {"sys$globalKey", "system$userKey"},
    {"sys$altGlobalKey", "system$altUserKey"},   {"sys$globalLife", "system$variableTimeout"},
};

// The length is tested first so that memcmp stays within the text. The comparison is by byte, so
// Sys$ does not match sys$.
bool StartsExactly(const CText& text, const char* prefix) {
    const size_t n = std::strlen(prefix);
    return text.GetCharCount() >= n && std::memcmp(Chars(text), prefix, n) == 0;
}

// Removes leading blanks and trailing blanks, tabs and line feeds.
void TrimOperand(CText& operand) {
    operand.TrimRight();
    operand.TrimSpaces(false);
}

}  // namespace

// The engine is built once with its pattern and replacement, and Convert then reuses it for each
// text it is given.
CZ3TagsConverter::CZ3TagsConverter(MessageQueue* queue) : CConverter(queue) {
    if (IConversionServices* services = GetConversionServices()) {
        engine_ = services->CreateSearchEngine(QueryReferencePattern(), true, true,
                                               CText(kQueryReferenceReplacement));
    }
}

CZ3TagsConverter::~CZ3TagsConverter() = default;

// Only the pointer is kept, so the array has to outlive the conversions that use it.
void CZ3TagsConverter::SetColumns(CSearchColumnArray* columns) {
    columns_ = columns;
}

int32_t CZ3TagsConverter::Convert(CText* text) {
    if (text == nullptr) {
        return 0;
    }
    text_ = text;
    NoteList notes;
    // The outermost text has no word to fit into, so the largest room is passed and the length
    // check never refuses a replacement here.
    ConvertTags(*text, std::numeric_limits<uint32_t>::max(), notes);
    for (const PendingNote& note : notes) {
        Report(note.code, note.message, 0);
    }
    // This pass runs after the tags are rebuilt, so it sees the final text, including names inside
    // new tags. A result of 0 from FindFirst counts as a hit; without one the text is not written
    // back.
    if (engine_ != nullptr && !text->IsEmpty()) {
        CTextMatch match;
        if (engine_->FindFirst(match, *text, 0) == 0) {
            engine_->ReplaceAll(match);
            engine_->GetSubjectText(*text, 1);
        }
    }
    text_ = nullptr;
    return 0;
}

// The words are copies, so converting them changes nothing in the text until the rebuilt tag
// replaces the old one. That is why a refused replacement needs no undoing.
void CZ3TagsConverter::ConvertTags(CText& text, uint32_t room, NoteList& notes) {
    CZ2TagIterator tags(&text);
    CText name;
    CText word2;
    CText word3;
    CText out;
    uint32_t position = 0;
    uint32_t consumed = 0;
    while (tags.Next(name, word2, word3, position, consumed)) {
        // Rebuilt from a cut word the tag would lose text; it stays as written, and the tags
        // inside it are met in the text itself.
        if (tags.WasWordCut()) {
            continue;
        }
        NoteList wordNotes;
        ConvertTags(word2, text.GetCharCount(), wordNotes);
        ConvertTags(word3, CZ2TagIterator::kMaxWord, wordNotes);
        NoteList tagNotes;
        bool replaced = false;
        if (ConvertTag(name, word2, word3, out, tagNotes)) {
            // This is the length the text would have after the replacement: 100 characters with a
            // 20-character tag that becomes 30 give 110. It is computed in 64 bits so that the sum
            // cannot wrap and pass the check by mistake.
            const uint64_t newLength =
                uint64_t{text.GetCharCount()} - consumed + out.GetCharCount();
            if (newLength <= room) {
                text.ReplaceText(position, consumed, out);
                // Scanning resumes behind the new tag, because its new form must not be read as an
                // old one. Otherwise @GLOBAL, just rewritten as @VAR, would be met again and
                // turned into @ACTIONRESULT by the table.
                tags.Reset(position + out.GetCharCount());
                replaced = true;
            }
        }
        // A tag left in place is scanned again from inside, where its nested tags make their
        // notes themselves.
        if (replaced) {
            notes.insert(notes.end(), wordNotes.begin(), wordNotes.end());
        }
        // The tag's own notes are kept even when it stays as written, since the scan goes on
        // inside it and does not come back to the tag itself.
        notes.insert(notes.end(), tagNotes.begin(), tagNotes.end());
    }
}

// Tries the table first, then the tags with rules of their own, and last the generic quote rule.
// On true, out holds the complete new tag. On false the caller must leave the tag alone, although
// notes may have been added and the words may have been changed.
bool CZ3TagsConverter::ConvertTag(const CText& name, CText& word2, CText& word3, CText& out,
                                  NoteList& notes) {
    out.Clear();
    for (const SimpleRule& rule : kSimpleRules) {
        if (name == rule.oldName) {
            if (rule.htmlIsNone) {
                ReplaceHtmlEncoding(word3);
            }
            BuildTag(out, rule.newName, rule.attribute2, word2, rule.attribute3, word3);
            return true;
        }
    }
    if (name == "@ASSIGN") {
        if (word2 == "doc$results") {
            out = "<@PURGERESULTS>";
            return true;
        }
        // This test has to come before MapSpecialVariables, which turns names such as
        // sys$globalKey into system$userKey; afterwards the prefix would no longer match and the
        // message would not show the name as written.
        if (StartsExactly(word2, "sys$")) {
            CText message("Assignment to system variable ");
            message.AppendText(word2);
            message.AppendString(
                " encountered in @ASSIGN tag. Such assignments now require that the user-scope "
                "configPasswd configuration variable be set properly in order to work upon "
                "execution. See Appendix C of the User's Guide for more information.");
            notes.push_back({-500, message});
        }
        if (MapSpecialVariables(word2)) {
            BuildTag(out, "@ASSIGN", nullptr, word2, nullptr, word3);
            return true;
        }
        return ConvertQuotedWords(name, word2, word3, out);
    }
    if (name == "@COL") {
        ReplaceHtmlEncoding(word3);
        // With columns set, words 2 and HTML become <@COLUMN "customer.name" ENCODING=NONE> if the
        // second column has no alias and is name in table customer. A number that does not resolve
        // leaves a note, and the tag keeps its number and its name @COL.
        if (columns_ != nullptr) {
            CText resolved;
            if (ResolveColumn(word2, *columns_, resolved)) {
                BuildTag(out, "@COLUMN", nullptr, resolved, "ENCODING", word3);
                return true;
            }
            CText message("Unresolved @COL ");
            message.AppendText(word2);
            message.AppendString(" tag encountered.");
            notes.push_back({-501, message});
        }
        BuildTag(out, "@COL", nullptr, word2, "ENCODING", word3);
        return true;
    }
    if (name == "@GLOBAL") {
        if (word2 == "doc$results") {
            out = "<@RESULTS>";
            return true;
        }
        // The result is not needed, because the tag is renamed to @VAR whether or not the variable
        // has a new name.
        MapSpecialVariables(word2);
        ReplaceHtmlEncoding(word3);
        BuildTag(out, "@VAR", nullptr, word2, "ENCODING", word3);
        return true;
    }
    if (name == "@IF") {
        return ConvertIf(name, word2, word3, out);
    }
    if (name == "@IFEQUAL") {
        // Both words are handled before the test; joining the calls with || would skip word 3
        // whenever word 2 had changed.
        const bool moved2 = MoveWildcardIntoQuotes(word2);
        const bool moved3 = MoveWildcardIntoQuotes(word3);
        if (moved2 || moved3) {
            BuildTag(out, Chars(name), nullptr, word2, nullptr, word3);
            return true;
        }
    }
    return ConvertQuotedWords(name, word2, word3, out);
}

// Changes only words that are quoted as a whole: "it's" becomes "it<@SQ>s". BuildTag runs the same
// replacement again, which does no harm because no quotes are left between the outer ones.
bool CZ3TagsConverter::ConvertQuotedWords(const CText& name, CText& word2, CText& word3,
                                          CText& out) {
    const bool changed2 = word2.IsQuoted() && QuotesToTags(word2);
    const bool changed3 = word3.IsQuoted() && QuotesToTags(word3);
    if (!changed2 && !changed3) {
        return false;
    }
    BuildTag(out, Chars(name), nullptr, word2, nullptr, word3);
    return true;
}

// Treats word 2 directly followed by word 3 as one condition, which ends up quoted. The words x
// and =1 give "x=1", and ConvertCondition makes "'x' = 1" of it.
bool CZ3TagsConverter::ConvertIf(const CText& name, CText& word2, CText& word3, CText& out) {
    CText condition(word2);
    condition.AppendText(word3);
    word3.Clear();
    if (!condition.IsQuoted()) {
        CText quoted("\"");
        quoted.AppendText(condition);
        quoted.AppendChar('"');
        condition = quoted;
    }
    const bool changed = ConvertCondition(condition);
    // A difference from word 2 means that quotes were added or word 3 was joined on, so the tag is
    // rebuilt even if no operand changed. When they are equal, word 3 was empty and clearing it
    // lost nothing.
    if (changed || !condition.EqualsCase(word2, false)) {
        BuildTag(out, Chars(name), nullptr, condition, nullptr, CText());
        return true;
    }
    return ConvertQuotedWords(name, word2, word3, out);
}

void CZ3TagsConverter::BuildTag(CText& out, const char* name, const char* attribute2,
                                const CText& word2, const char* attribute3, const CText& word3) {
    out = "<";
    out.AppendString(name);
    const struct {
        const char* attribute;
        const CText& word;
    } parts[] = {{attribute2, word2}, {attribute3, word3}};
    for (const auto& part : parts) {
        // An empty word drops its attribute name as well, so @TRIM without a third word does not
        // end in a bare ENCODING=.
        if (part.word.IsEmpty()) {
            continue;
        }
        out.AppendChar(' ');
        if (part.attribute != nullptr) {
            out.AppendString(part.attribute);
            out.AppendChar('=');
        }
        if (part.word.IsQuoted()) {
            CText value(part.word);
            QuotesToTags(value);
            out.AppendText(value);
        } else {
            out.AppendText(part.word);
        }
    }
    out.AppendChar('>');
}

// A value that contains a tag is left alone, because its quotes may belong to that tag. The value
// is assigned only at the end, which keeps s valid during the loop.
bool CZ3TagsConverter::QuotesToTags(CText& value) {
    if (value.IsEmpty() || ContainsMetaTag(value)) {
        return false;
    }
    const uint32_t chars = value.GetCharCount();
    const char* s = value.GetString();
    const bool quoted = value.IsQuoted();
    // The loop covers only what lies between the outer quotes. For "it's", six characters long, it
    // runs from 1 up to but not including 5, and the quotes at 0 and 5 are copied unchanged.
    const uint32_t from = quoted ? 1 : 0;
    const uint32_t to = quoted ? chars - 1 : chars;
    CText result;
    result.AssignBytes(s, from);
    bool changed = false;
    for (uint32_t i = from; i < to; ++i) {
        if (s[i] == '\'') {
            result.AppendString("<@SQ>");
            changed = true;
        } else if (s[i] == '"') {
            result.AppendString("<@DQ>");
            changed = true;
        } else {
            result.AppendChar(s[i]);
        }
    }
    if (!changed) {
        return false;
    }
    if (quoted) {
        result.AppendChar(s[to]);
    }
    value = result;
    return true;
}

bool CZ3TagsConverter::MapSpecialVariables(CText& name) {
    const CText before(name);
    for (const SpecialVariable& variable : kSpecialVariables) {
        name.ReplaceAll(variable.oldName, variable.newName, false);
    }
    return !name.EqualsCase(before, true);
}

void CZ3TagsConverter::ReplaceHtmlEncoding(CText& value) {
    if (value == "HTML") {
        value = "NONE";
    }
}

// Splits the condition at its operator and puts quotes around an operand that is a single letter.
// It returns true only if that happened; otherwise the condition keeps its inner spacing. Either
// way it comes back enclosed in quotes, double ones if it had none.
bool CZ3TagsConverter::ConvertCondition(CText& condition) {
    char outer = '"';
    if (condition.IsQuoted()) {
        outer = condition.GetString()[0];
        condition.Unquote();
    }
    // Operands get the other kind of quote, so that they cannot end the quoted condition early.
    const char inner = outer == '\'' ? '"' : '\'';

    // Operators inside tags belong to the tags.
    CText masked(condition);
    {
        CZ2TagIterator tags(&masked);
        CText word1;
        CText word2;
        CText word3;
        uint32_t position = 0;
        uint32_t consumed = 0;
        while (tags.Next(word1, word2, word3, position, consumed)) {
            const uint32_t end = std::min(masked.GetCharCount(), position + consumed);
            for (uint32_t i = position; i < end; ++i) {
                // Overwriting in place keeps the length, so an operator position found in the
                // masked copy is also valid in the condition itself.
                masked.ByteAt(i) = '*';
            }
        }
    }

    int32_t at = -1;
    const char* op = nullptr;
    // The two-character operators are tried first. Searching a>=b for = alone would split it into
    // a> and b, and a> is no longer a single letter.
    for (const char* candidate : {">=", "<=", "!=", "<>"}) {
        const int32_t found = masked.Find(candidate, 0, true);
        if (found > at) {
            at = found;
            op = candidate;
        }
    }
    if (op == nullptr) {
        for (const char* candidate : {"=", "<", ">"}) {
            at = masked.Find(candidate, 0, true);
            if (at >= 0) {
                op = candidate;
                break;
            }
        }
    }

    auto requote = [&]() {
        CText quoted(outer);
        quoted.AppendText(condition);
        quoted.AppendChar(outer);
        condition = quoted;
    };
    // Position 0 means that nothing stands before the operator, so there is no left operand to
    // work on. The quotes removed above have to be put back before returning.
    if (op == nullptr || at <= 0) {
        requote();
        return false;
    }

    const uint32_t opLength = static_cast<uint32_t>(std::strlen(op));
    CText left = condition.Left(static_cast<uint32_t>(at));
    // For a>=10 the operator is at 1 and has length 2, so 5 - 1 - 2 leaves the last two
    // characters, 10.
    CText right = condition.Right(condition.GetCharCount() - static_cast<uint32_t>(at) - opLength);
    TrimOperand(left);
    TrimOperand(right);
    bool enclosed = false;
    for (CText* operand : {&left, &right}) {
        if (IsLetter(*operand)) {
            CText quoted(inner);
            quoted.AppendText(*operand);
            quoted.AppendChar(inner);
            *operand = quoted;
            enclosed = true;
        }
    }
    if (!enclosed) {
        requote();
        return false;
    }
    CText result(outer);
    result.AppendText(left);
    result.AppendChar(' ');
    result.AppendString(op);
    result.AppendChar(' ');
    result.AppendText(right);
    result.AppendChar(outer);
    condition = result;
    return true;
}

bool CZ3TagsConverter::MoveWildcardIntoQuotes(CText& value) {
    return ReplaceSuffix(value, "\"*", "*\"") || ReplaceSuffix(value, "'*", "*'");
}

// The suffix has to end the value and have something before it. In "abc"* it is found at 4, and 4
// + 2 equals the length 6, so the value becomes "abc*". Only the first occurrence is examined; if
// that one is not at the end, the value stays unchanged.
bool CZ3TagsConverter::ReplaceSuffix(CText& value, const char* suffix, const char* replacement) {
    const int32_t at = value.Find(suffix, 0, true);
    const uint32_t length = static_cast<uint32_t>(std::strlen(suffix));
    if (at < 1 || static_cast<uint32_t>(at) + length != value.GetCharCount()) {
        return false;
    }
    value.ReplaceText(static_cast<uint32_t>(at), length, CText(replacement));
    return true;
}

// Column numbers count from 1, so 0 is refused before n - 1 could wrap. The alias is preferred;
// without one the name is table.column, or the column alone when the table name is empty.
bool CZ3TagsConverter::ResolveColumn(const CText& number, const CSearchColumnArray& columns,
                                     CText& out) {
    const uint32_t n = number.ToUInt();
    if (n == 0 || n > columns.GetCount()) {
        return false;
    }
    const TSearchColumnRec& record = columns.At(n - 1);
    out = "\"";
    CText part;
    if (strnlen(record.columnAlias, sizeof record.columnAlias) > 0) {
        AssignUnquoted(part, record.columnAlias, sizeof record.columnAlias);
        out.AppendText(part);
    } else {
        AssignUnquoted(part, record.tableName, sizeof record.tableName);
        if (!part.IsEmpty()) {
            out.AppendText(part);
            out.AppendChar('.');
        }
        AssignUnquoted(part, record.columnName, sizeof record.columnName);
        out.AppendText(part);
    }
    out.AppendChar('"');
    return true;
}

// The length is limited by the field size, so a field filled to its last byte needs no NUL. Outer
// quotes are removed and inner ones become tags, because ResolveColumn puts its own quotes around
// the result.
void CZ3TagsConverter::AssignUnquoted(CText& value, const char* field, size_t fieldSize) {
    value.AssignBytes(field, static_cast<uint32_t>(strnlen(field, fieldSize)));
    value.Unquote();
    QuotesToTags(value);
}

// The count is checked before the first character is read, so an empty text is never indexed. Only
// ASCII letters qualify.
bool CZ3TagsConverter::IsLetter(const CText& text) {
    if (text.GetCharCount() != 1) {
        return false;
    }
    const char c = text.GetString()[0];
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
