#include "studio/texteditor/core/search_engine.h"

#include <boost/cregex.hpp>
#include <boost/regex.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

// The library's POSIX interface keeps carriage returns and form feeds as line ends too (for ^,
// $ and the dot) and lets a negated bracket expression match a line feed. The engine therefore
// hands the library a wide copy of the subject and the pattern, in which a carriage return, a
// form feed and the bytes 0x80 and up (0x85 ends a line there as well) stand for private-use
// characters that end no line, and every bracket expression is made to match exactly the
// characters its 8-bit form matches, less the line feed when negated.
constexpr wchar_t kHighBytes = 0xF700;
constexpr wchar_t kCarriageReturn = 0xF80D;
constexpr wchar_t kFormFeed = 0xF80C;

wchar_t WideOf(unsigned char b) {
    if (b == '\r')
        return kCarriageReturn;
    if (b == '\f')
        return kFormFeed;
    if (b >= 0x80)
        return static_cast<wchar_t>(kHighBytes + b);
    return static_cast<wchar_t>(b);
}

void AppendWide(std::wstring& out, const char* bytes, size_t n) {
    static const auto table = [] {
        std::array<wchar_t, 256> t{};
        for (unsigned b = 0; b < 256; ++b)
            t[b] = WideOf(static_cast<unsigned char>(b));
        return t;
    }();
    const size_t at = out.size();
    out.resize(at + n);
    wchar_t* to = out.data() + at;
    for (size_t k = 0; k < n; ++k)
        to[k] = table[static_cast<unsigned char>(bytes[k])];
}

void AppendWide(std::wstring& out, const std::string& bytes) {
    AppendWide(out, bytes.data(), bytes.size());
}

// Index just past the bracket element that starts at i (a character, or a [:class:], [.coll.] or
// [=equiv=] element); the list's end when the element is not closed.
size_t SkipBracketElement(const std::string& p, size_t i) {
    if (i + 1 < p.size() && p[i] == '[' &&
        (p[i + 1] == ':' || p[i + 1] == '.' || p[i + 1] == '=')) {
        const char close[3] = {p[i + 1], ']', 0};
        const size_t end = p.find(close, i + 2);
        return end == std::string::npos ? p.size() : end + 2;
    }
    return i + 1;
}

// Index just past the list item at i: an element, or a range of two elements.
size_t SkipBracketItem(const std::string& p, size_t i) {
    const bool isClass = i + 1 < p.size() && p[i] == '[' && (p[i + 1] == ':' || p[i + 1] == '=');
    size_t next = SkipBracketElement(p, i);
    // A '-' before the closing ']' is an ordinary character, not a range.
    if (!isClass && next + 1 < p.size() && p[next] == '-' && p[next + 1] != ']')
        next = SkipBracketElement(p, next + 1);
    return next;
}

struct Bracket {
    size_t end = 0;           // index of the closing ']'
    size_t firstItemEnd = 0;  // where characters can be added without changing an item
    bool negated = false;
};

// The bracket expression whose '[' is at i; false when it is not closed. A backslash in it is an
// ordinary character, as in POSIX.
bool ParseBracket(const std::string& p, size_t i, Bracket& bracket) {
    size_t j = i + 1;
    bracket.negated = j < p.size() && p[j] == '^';
    if (bracket.negated)
        ++j;
    bracket.firstItemEnd = std::string::npos;
    for (size_t at = j; at < p.size();) {
        if (p[at] == ']' && at != j) {
            bracket.end = at;
            return bracket.firstItemEnd != std::string::npos;
        }
        at = SkipBracketItem(p, at);
        if (bracket.firstItemEnd == std::string::npos)
            bracket.firstItemEnd = at;
    }
    return false;
}

class PatternTranslator {
public:
    explicit PatternTranslator(int flags) : flags_(flags) {}

    std::wstring Translate(const std::string& p) {
        out_.clear();
        size_t i = 0;
        while (i < p.size()) {
            const char c = p[i];
            if (c == '[') {
                Bracket bracket;
                if (!ParseBracket(p, i, bracket)) {
                    // Left for the library to refuse.
                    AppendWide(out_, p.substr(i));
                    break;
                }
                EmitBracket(p.substr(i, bracket.end + 1 - i));
                i = bracket.end + 1;
                continue;
            }
            if (c != '\\' || i + 1 >= p.size()) {
                out_ += WideOf(static_cast<unsigned char>(c));
                ++i;
                continue;
            }
            i = TranslateEscape(p, i);
        }
        return out_;
    }

private:
    size_t TranslateEscape(const std::string& p, size_t i) {
        const char e = p[i + 1];
        if (e == 'Q') {
            const size_t end = p.find("\\E", i + 2);
            const size_t stop = end == std::string::npos ? p.size() : end + 2;
            AppendWide(out_, p.substr(i, stop - i));
            return stop;
        }
        if (const char* bracket = ClassEscape(e)) {
            EmitBracket(bracket);
            return i + 2;
        }
        switch (e) {
            case 'r':
                EmitLiteral('\r');
                return i + 2;
            case 'f':
                EmitLiteral('\f');
                return i + 2;
            case 'n':
                EmitLiteral('\n');
                return i + 2;
            case 't':
                EmitLiteral('\t');
                return i + 2;
            case 'a':
                EmitLiteral('\a');
                return i + 2;
            case 'e':
                EmitLiteral('\x1b');
                return i + 2;
            case 'c':
                // A NUL would end the library's copy of the pattern: left as written.
                if (i + 2 < p.size() && static_cast<unsigned char>(p[i + 2]) % 32 != 0) {
                    EmitLiteral(static_cast<unsigned char>(p[i + 2]) % 32);
                    return i + 3;
                }
                break;
            case 'x': {
                unsigned value = 0;
                size_t next = 0;
                if (ParseHexEscape(p, i + 2, value, next) && value != 0 && value <= 0xFF) {
                    EmitLiteral(static_cast<unsigned char>(value));
                    return next;
                }
                break;
            }
            default:
                break;
        }
        AppendWide(out_, p.substr(i, 2));
        return i + 2;
    }

    static const char* ClassEscape(char e) {
        switch (e) {
            case 'w':
                return "[[:word:]]";
            case 'W':
                return "[^[:word:]]";
            case 's':
                return "[[:space:]]";
            case 'S':
                return "[^[:space:]]";
            case 'd':
                return "[[:digit:]]";
            case 'D':
                return "[^[:digit:]]";
            case 'l':
                return "[[:lower:]]";
            case 'L':
                return "[^[:lower:]]";
            case 'u':
                return "[[:upper:]]";
            case 'U':
                return "[^[:upper:]]";
            case 'h':
                return "[[:blank:]]";
            case 'H':
                return "[^[:blank:]]";
            default:
                return nullptr;
        }
    }

public:
    // \xHH (up to two digits) or \x{H...}.
    static bool ParseHexEscape(const std::string& p, size_t i, unsigned& value, size_t& next) {
        const bool braced = i < p.size() && p[i] == '{';
        size_t at = braced ? i + 1 : i;
        size_t digits = 0;
        value = 0;
        while (at < p.size() && std::isxdigit(static_cast<unsigned char>(p[at])) &&
               (braced || digits < 2) && value <= 0xFFFF) {
            const char d = p[at];
            value = value * 16 + static_cast<unsigned>(d <= '9' ? d - '0' : (d | 0x20) - 'a' + 10);
            ++at;
            ++digits;
        }
        if (digits == 0)
            return false;
        if (braced) {
            if (at >= p.size() || p[at] != '}')
                return false;
            ++at;
        }
        next = at;
        return true;
    }

private:
    void EmitLiteral(unsigned char b) {
        const wchar_t w = WideOf(b);
        if (b == '^') {
            out_ += L"\\^";
        } else if (b < 0x80 && std::ispunct(b)) {
            out_ += L'[';
            out_ += w;
            out_ += L']';
        } else {
            out_ += w;
        }
    }

    // One bracket expression, given in its 8-bit form: negated ones lose the line feed; then
    // every character whose match differs between the two forms is added to the wide list (which
    // puts it in a plain list and takes it out of a negated one).
    void EmitBracket(std::string narrow) {
        Bracket bracket;
        if (!ParseBracket(narrow, 0, bracket)) {
            AppendWide(out_, narrow);
            return;
        }
        if (bracket.negated)
            narrow.insert(bracket.firstItemEnd, 1, '\n');
        std::wstring wide;
        AppendWide(wide, narrow);
        wide.insert(bracket.firstItemEnd, Differences(narrow, wide, bracket.negated));
        out_ += wide;
    }

    // Remembered per bracket text and flags: finding them takes a few hundred matches.
    std::wstring Differences(const std::string& narrow, const std::wstring& wide, bool negated) {
        static std::mutex cacheLock;
        static std::map<std::pair<std::string, int>, std::wstring> cache;
        const auto key = std::make_pair(narrow, flags_);
        {
            const std::lock_guard<std::mutex> lock(cacheLock);
            const auto found = cache.find(key);
            if (found != cache.end())
                return found->second;
        }
        std::wstring added = FindDifferences(narrow, wide, negated);
        const std::lock_guard<std::mutex> lock(cacheLock);
        // The patterns typed into the find dialogs must not make it grow without end.
        if (cache.size() >= 512)
            cache.clear();
        cache.emplace(key, added);
        return added;
    }

    std::wstring FindDifferences(const std::string& narrow, const std::wstring& wide,
                                 bool negated) const {
        std::wstring added;
        boost::regex_tA narrowExpression{};
        boost::regex_tW wideExpression{};
        const bool narrowOk = boost::regcompA(&narrowExpression, narrow.c_str(), flags_) == 0;
        const bool wideOk = boost::regcompW(&wideExpression, wide.c_str(), flags_) == 0;
        if (narrowOk && wideOk) {
            boost::regmatch_t unused[1];
            for (unsigned b = 1; b < 256; ++b) {
                const char narrowText[2] = {static_cast<char>(b), 0};
                const wchar_t wideText[2] = {WideOf(static_cast<unsigned char>(b)), 0};
                const bool narrowMatch =
                    boost::regexecA(&narrowExpression, narrowText, 1, unused, 0) == 0;
                const bool wideMatch =
                    boost::regexecW(&wideExpression, wideText, 1, unused, 0) == 0;
                if (narrowMatch != wideMatch && narrowMatch != negated)
                    added += wideText[0];
            }
        }
        boost::regfreeA(&narrowExpression);
        boost::regfreeW(&wideExpression);
        return added;
    }

    int flags_;
    std::wstring out_;
};

// A literal byte that the translation spells out: punctuation in brackets, so that it means
// itself whatever the syntax makes of it.
void AppendNarrowLiteral(std::string& out, unsigned char b) {
    if (b == '^') {
        out += "\\^";
    } else if (b < 0x80 && std::ispunct(b)) {
        out += '[';
        out += static_cast<char>(b);
        out += ']';
    } else {
        out += static_cast<char>(b);
    }
}

// A bracket expression in its 8-bit form, which is what the wide form is made to match; a
// negated one loses the line feed there too.
void AppendNarrowBracket(std::string& out, std::string narrow) {
    Bracket bracket;
    if (ParseBracket(narrow, 0, bracket) && bracket.negated)
        narrow.insert(bracket.firstItemEnd, 1, '\n');
    out += narrow;
}

// The pattern for the library's 8-bit matcher, which then reads the subject's bytes where they
// are, with no wide copy. Only where the two forms cannot differ: the 8-bit matcher ends lines at
// carriage returns and form feeds too, and the locale may give the high bytes a case or a word
// class, so a pattern with anchors, dots, word boundaries, back references, high bytes or
// escapes the translation does not spell out keeps the wide form (false).
bool NarrowForm(const std::string& p, std::string& out) {
    out.clear();
    size_t i = 0;
    while (i < p.size()) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (c == 0 || c >= 0x80 || c == '^' || c == '$' || c == '.')
            return false;
        if (c == '[') {
            Bracket bracket;
            if (!ParseBracket(p, i, bracket))
                return false;
            AppendNarrowBracket(out, p.substr(i, bracket.end + 1 - i));
            i = bracket.end + 1;
            continue;
        }
        if (c != '\\') {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        if (i + 1 >= p.size())
            return false;
        const char e = p[i + 1];
        static const struct {
            char escape;
            const char* bracket;
        } kClasses[] = {{'w', "[[:word:]]"},   {'W', "[^[:word:]]"},  {'s', "[[:space:]]"},
                        {'S', "[^[:space:]]"}, {'d', "[[:digit:]]"},  {'D', "[^[:digit:]]"},
                        {'l', "[[:lower:]]"},  {'L', "[^[:lower:]]"}, {'u', "[[:upper:]]"},
                        {'U', "[^[:upper:]]"}, {'h', "[[:blank:]]"},  {'H', "[^[:blank:]]"}};
        bool isClass = false;
        for (const auto& entry : kClasses) {
            if (entry.escape == e) {
                AppendNarrowBracket(out, entry.bracket);
                isClass = true;
            }
        }
        if (isClass) {
            i += 2;
            continue;
        }
        const unsigned char control = e == 'r'   ? '\r'
                                      : e == 'f' ? '\f'
                                      : e == 'n' ? '\n'
                                      : e == 't' ? '\t'
                                      : e == 'a' ? '\a'
                                      : e == 'e' ? '\x1b'
                                                 : 0;
        if (control != 0) {
            AppendNarrowLiteral(out, control);
            i += 2;
            continue;
        }
        if (e == 'c' && i + 2 < p.size() && static_cast<unsigned char>(p[i + 2]) % 32 != 0) {
            AppendNarrowLiteral(out, static_cast<unsigned char>(p[i + 2]) % 32);
            i += 3;
            continue;
        }
        if (e == 'x') {
            unsigned value = 0;
            size_t next = 0;
            if (!PatternTranslator::ParseHexEscape(p, i + 2, value, next) || value == 0 ||
                value > 0xFF)
                return false;
            AppendNarrowLiteral(out, static_cast<unsigned char>(value));
            i = next;
            continue;
        }
        // An escaped punctuation character is itself; the word and buffer anchors are not.
        const unsigned char u = static_cast<unsigned char>(e);
        if (u >= 0x80 || !std::ispunct(u) || e == '<' || e == '>' || e == '`' || e == '\'')
            return false;
        out += '\\';
        out += e;
        i += 2;
    }
    return true;
}

}  // namespace

struct CSearchEngine::Compiled {
    using NarrowExpression = boost::basic_regex<char, boost::c_regex_traits<char>>;

    boost::regex_tW expression{};
    std::vector<boost::regmatch_t> slots;
    // The same expression for the subject's own bytes, where its 8-bit form means the same;
    // searches then use it and the wide subject is never made.
    std::unique_ptr<NarrowExpression> narrow;
    boost::match_results<const char*> narrowMatch;
    // The subject in the library's wide form, kept in step with every replacement.
    std::wstring subject;
    bool subjectCurrent = false;

    ~Compiled() { boost::regfreeW(&expression); }
};

void CReplacement::Parse(const CText& text) {
    pieces_.clear();
    const char* chars = text.PointerAt(0);
    const size_t n = text.GetCharCount();
    size_t literalStart = 0;
    for (size_t i = 0; i + 1 < n; ++i) {
        if (chars[i] != '\\' || chars[i + 1] < '0' || chars[i + 1] > '9')
            continue;
        Piece literal;
        literal.text.AssignBytes(chars + literalStart, static_cast<uint32_t>(i - literalStart));
        pieces_.push_back(std::move(literal));
        Piece reference;
        reference.kind = kGroupReference;
        reference.group = chars[i + 1] - '0';
        pieces_.push_back(std::move(reference));
        literalStart = i + 2;
        ++i;
    }
    if (literalStart < n) {
        Piece literal;
        literal.text.AssignBytes(chars + literalStart, static_cast<uint32_t>(n - literalStart));
        pieces_.push_back(std::move(literal));
    }
}

CSearchEngine::CSearchEngine() = default;

CSearchEngine::CSearchEngine(const CText& pattern, bool ignoreCase, bool regex) {
    SetPattern(pattern, ignoreCase, regex);
}

CSearchEngine::~CSearchEngine() = default;

void CSearchEngine::SetPattern(const CText& pattern, bool ignoreCase, bool regex) {
    pattern_ = pattern;
    ignoreCase_ = ignoreCase;
    regex_ = regex;
    if (regex_) {
        Compile();
        return;
    }
    ReleaseCompiled();
    if (ignoreCase_)
        pattern_.MakeUpper();
}

void CSearchEngine::ReleaseCompiled() {
    compiled_.reset();
}

void CSearchEngine::Compile() {
    ReleaseCompiled();
    compileError_ = CText();
    auto compiled = std::make_unique<Compiled>();
    int flags = boost::REG_EXTENDED | boost::REG_NEWLINE;
    if (ignoreCase_)
        flags |= boost::REG_ICASE;
    const std::wstring source = PatternTranslator(flags).Translate(
        std::string(pattern_.PointerAt(0), pattern_.GetCharCount()));
    const int result = boost::regcompW(&compiled->expression, source.c_str(), flags);
    if (result != 0) {
        // The library has freed what it built; the engine holds no expression now.
        char message[256] = {};
        boost::regerrorA(result, nullptr, message, sizeof message);
        compileError_ = CText(message);
        return;
    }
    compiled->slots.assign(compiled->expression.re_nsub + 1, boost::regmatch_t{0, 0});
    std::string narrow;
    if (NarrowForm(std::string(pattern_.PointerAt(0), pattern_.GetCharCount()), narrow)) {
        // The flags the library's POSIX interface gives the same expression.
        const boost::regex_constants::syntax_option_type syntax =
            ignoreCase_ ? boost::regex_constants::extended | boost::regex_constants::icase
                        : boost::regex_constants::extended;
        try {
            compiled->narrow = std::make_unique<Compiled::NarrowExpression>(
                narrow.data(), narrow.data() + narrow.size(), syntax);
            if (compiled->narrow->mark_count() + 1 != compiled->slots.size())
                compiled->narrow.reset();
        } catch (const std::exception&) {
            compiled->narrow.reset();
        }
    }
    compiled_ = std::move(compiled);
}

int32_t CSearchEngine::SetReplaceText(const CText& text) {
    if (regex_)
        template_.Parse(text);
    else
        replaceText_ = text;
    return 0;
}

int32_t CSearchEngine::GetReplacementText(CText& out) const {
    out = replaceText_;
    return static_cast<int32_t>(replaceText_.GetCharCount());
}

void CSearchEngine::SetSubjectText(const CText& text) {
    subject_ = text;
    if (compiled_ != nullptr)
        compiled_->subjectCurrent = false;
    if (ignoreCase_ && !regex_) {
        upperSubject_ = text;
        upperSubject_.MakeUpper();
    } else {
        upperSubject_ = CText();
    }
}

void CSearchEngine::GetSubjectText(CText& out, int32_t raw) {
    out = subject_;
    if (raw != 0 || richEditMode_ != 1)
        return;
    out.ReplaceAllExact("\r\n", "\r");
}

int32_t CSearchEngine::Search(int32_t& start, int32_t& length) {
    length = static_cast<int32_t>(pattern_.GetCharCount());
    const int64_t count = subject_.GetCharCount();
    if (count == 0 || start < 0 || start > count) {
        start = -1;
        return 1;
    }
    const int32_t result = regex_ ? SearchRegex(start, length) : SearchPlain(start);
    if (result != 0 || start < 0) {
        start = -1;
        return 1;
    }
    ++matchCount_;
    lastFoundStart_ = start;
    lastFoundLength_ = length;
    return 0;
}

int32_t CSearchEngine::SearchRegex(int32_t& start, int32_t& length) {
    if (compiled_ == nullptr)
        return 1;
    auto& slots = compiled_->slots;
    if (compiled_->narrow != nullptr) {
        if (!SearchNarrow(start))
            return 1;
    } else if (!SearchWide(start)) {
        return 1;
    }
    for (auto& slot : slots) {
        // A group that took no part stands for an empty text at the match.
        if (slot.rm_so < 0 || slot.rm_eo < slot.rm_so) {
            slot.rm_so = slots[0].rm_so;
            slot.rm_eo = slots[0].rm_so;
        }
    }
    start = static_cast<int32_t>(slots[0].rm_so);
    length = static_cast<int32_t>(slots[0].rm_eo - slots[0].rm_so);
    return 0;
}

// Matches on the subject's bytes between the start and the subject's end, as the POSIX
// interface would with REG_STARTEND: the start is where the text begins for the expression.
bool CSearchEngine::SearchNarrow(int32_t start) {
    auto& slots = compiled_->slots;
    auto& m = compiled_->narrowMatch;
    const char* chars = subject_.PointerAt(0);
    const char* end = chars + subject_.GetCharCount();
    try {
        if (!boost::regex_search(chars + start, end, m, *compiled_->narrow,
                                 boost::match_default | boost::match_not_dot_newline))
            return false;
    } catch (const std::exception&) {
        // Too complex for the library at this place: nothing is found, as through regexec.
        return false;
    }
    for (size_t i = 0; i < slots.size(); ++i) {
        const bool took = i < m.size() && m[i].matched;
        slots[i].rm_so = took ? m[i].first - chars : -1;
        slots[i].rm_eo = took ? m[i].second - chars : -1;
    }
    return true;
}

bool CSearchEngine::SearchWide(int32_t start) {
    auto& slots = compiled_->slots;
    if (!compiled_->subjectCurrent) {
        compiled_->subject.clear();
        AppendWide(compiled_->subject, subject_.PointerAt(0), subject_.GetCharCount());
        compiled_->subjectCurrent = true;
    }
    // The search runs to the subject's end without measuring it again.
    slots[0].rm_so = start;
    slots[0].rm_eo = static_cast<boost::regoff_t>(compiled_->subject.size());
    return boost::regexecW(&compiled_->expression, compiled_->subject.c_str(), slots.size(),
                           slots.data(), boost::REG_STARTEND) == 0;
}

int32_t CSearchEngine::SearchPlain(int32_t& start) const {
    const CText& haystack = ignoreCase_ ? upperSubject_ : subject_;
    const size_t count = haystack.GetCharCount();
    const size_t needleLength = pattern_.GetCharCount();
    const size_t from = static_cast<size_t>(start);
    if (needleLength == 0 || from >= count || needleLength > count - from)
        return 1;
    const char* chars = haystack.PointerAt(0);
    const char* needle = pattern_.PointerAt(0);
    const size_t last = count - needleLength;
    for (size_t at = from; at <= last; ++at) {
        const void* hit = std::memchr(chars + at, needle[0], last - at + 1);
        if (hit == nullptr)
            return 1;
        at = static_cast<size_t>(static_cast<const char*>(hit) - chars);
        if (std::memcmp(chars + at, needle, needleLength) == 0) {
            start = static_cast<int32_t>(at);
            return 0;
        }
    }
    return 1;
}

int32_t CSearchEngine::FindFirst(CTextMatch& match, const CText& subject, int32_t start) {
    SetSubjectText(subject);
    int32_t length = 0;
    if (Search(start, length) != 0) {
        match.SetRange(-1, length);
        return 1;
    }
    match.Reset();
    match.SetRange(start, length);
    return 0;
}

int32_t CSearchEngine::FindNext(CTextMatch& match, int32_t /*flag*/) {
    // No match to continue after (a failed search leaves start -1): nothing more is found.
    int64_t from =
        match.GetStart() < 0 ? -1 : static_cast<int64_t>(match.GetStart()) + match.GetLength();
    // An empty match would be found again at the same place: go one character on. A caret
    // position set by the caller (length 0 too) is searched from where it is.
    if (match.GetLength() == 0 && match.GetStart() >= 0 && match.GetStart() == lastFoundStart_ &&
        lastFoundLength_ == 0)
        ++from;
    int32_t start = from > INT32_MAX ? -1 : static_cast<int32_t>(from);
    int32_t length = 0;
    const int32_t result = Search(start, length);
    match.SetRange(start, length);
    return result;
}

void CSearchEngine::ReplaceAt(CTextMatch& match, const CText& replacement) {
    const uint32_t start = static_cast<uint32_t>(match.GetStart());
    const uint32_t length = static_cast<uint32_t>(match.GetLength());
    subject_.ReplaceText(start, length, replacement);
    if (compiled_ != nullptr && compiled_->subjectCurrent) {
        std::wstring wide;
        AppendWide(wide, replacement.PointerAt(0), replacement.GetCharCount());
        auto& view = compiled_->subject;
        const size_t at = std::min<size_t>(start, view.size());
        view.replace(at, std::min<size_t>(length, view.size() - at), wide);
        compiled_->subjectCurrent = view.size() == subject_.GetCharCount();
    }
    if (ignoreCase_ && !regex_)
        upperSubject_.ReplaceText(start, length, replacement);
    match.SetRange(match.GetStart(), static_cast<int32_t>(replacement.GetCharCount()));
}

void CSearchEngine::Expand(CText& out) const {
    std::string expansion;
    ExpandInto(expansion);
    out.AssignBytes(expansion.data(), static_cast<uint32_t>(expansion.size()));
}

void CSearchEngine::ExpandInto(std::string& out) const {
    const int64_t count = subject_.GetCharCount();
    const char* chars = subject_.PointerAt(0);
    const int32_t groups = compiled_ == nullptr ? 0 : static_cast<int32_t>(compiled_->slots.size());
    for (int32_t i = 0; i < template_.GetCount(); ++i) {
        const CReplacement::Piece& piece = template_.GetPiece(i);
        if (piece.kind == CReplacement::kLiteral) {
            out.append(piece.text.PointerAt(0), piece.text.GetCharCount());
            continue;
        }
        // A group the pattern does not have expands to nothing.
        if (piece.group >= groups)
            continue;
        const boost::regmatch_t& slot = compiled_->slots[static_cast<size_t>(piece.group)];
        if (slot.rm_so < 0 || slot.rm_eo > count || slot.rm_eo <= slot.rm_so)
            continue;
        out.append(chars + slot.rm_so, static_cast<size_t>(slot.rm_eo - slot.rm_so));
    }
}

int32_t CSearchEngine::BuildReplacement(CTextMatch& match) {
    // Only a range inside the subject can be replaced; anything else changes nothing.
    const int64_t count = subject_.GetCharCount();
    if (match.GetStart() < 0 || match.GetLength() < 0 ||
        match.GetStart() + static_cast<int64_t>(match.GetLength()) > count)
        return 0;
    if (!regex_) {
        ReplaceAt(match, replaceText_);
        return 0;
    }
    CText expansion;
    Expand(expansion);
    ReplaceAt(match, expansion);
    replaceText_ = expansion;
    return 0;
}

// Every match is found in the subject as it was and the new text is built once: the same text
// as replacing each match and searching on after its replacement, since a search never looks
// before its start.
int32_t CSearchEngine::ReplaceAll(CTextMatch& match) {
    const int64_t count = subject_.GetCharCount();
    int32_t start = match.GetStart();
    int32_t length = match.GetLength();
    if (start < 0 || length < 0 || start + static_cast<int64_t>(length) > count) {
        match.SetRange(static_cast<int32_t>(count) + 1, 0);
        return 0;
    }
    const char* chars = subject_.PointerAt(0);
    // Plain searches ignoring case run on the upper-cased copy: it gets the same replacements.
    const bool keepUpper = ignoreCase_ && !regex_;
    const char* upper = keepUpper ? upperSubject_.PointerAt(0) : nullptr;
    std::string& out = rebuilt_;
    std::string outUpper;
    out.clear();
    out.reserve(static_cast<size_t>(count));
    int64_t copied = 0;
    // Where the last expansion starts in the new text: it becomes the replacement text.
    size_t lastExpansion = 0;
    for (;;) {
        out.append(chars + copied, static_cast<size_t>(start - copied));
        if (keepUpper)
            outUpper.append(upper + copied, static_cast<size_t>(start - copied));
        if (regex_) {
            lastExpansion = out.size();
            ExpandInto(out);
        } else {
            out.append(replaceText_.PointerAt(0), replaceText_.GetCharCount());
        }
        if (keepUpper)
            outUpper.append(replaceText_.PointerAt(0), replaceText_.GetCharCount());
        copied = start + static_cast<int64_t>(length);
        int32_t next = static_cast<int32_t>(copied) + (length == 0 ? 1 : 0);
        if (next > count)
            break;
        int32_t nextLength = 0;
        if (Search(next, nextLength) != 0)
            break;
        start = next;
        length = nextLength;
    }
    if (regex_) {
        replaceText_.AssignBytes(out.data() + lastExpansion,
                                 static_cast<uint32_t>(out.size() - lastExpansion));
    }
    out.append(chars + copied, static_cast<size_t>(count - copied));
    if (keepUpper) {
        outUpper.append(upper + copied, static_cast<size_t>(count - copied));
        upperSubject_.AssignBytes(outUpper.data(), static_cast<uint32_t>(outUpper.size()));
    }
    subject_.AssignBytes(out.data(), static_cast<uint32_t>(out.size()));
    if (compiled_ != nullptr)
        compiled_->subjectCurrent = false;
    match.SetRange(static_cast<int32_t>(subject_.GetCharCount()) + 1, 0);
    return 0;
}
