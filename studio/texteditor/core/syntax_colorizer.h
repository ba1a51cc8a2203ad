#pragma once
// The syntax colouring of the text editors without their window: the HTML tag names of html.ini,
// the engine's meta-tag names, the three comment kinds, the per-character state machine with its
// look-aheads, the per-line states that let a re-colouring stop early, and the pending edit that
// tells it where to start. The view reads its text through an ISyntaxTextSource and receives the
// ranges to re-format through an ISyntaxFormatSink; tests drive both over a plain buffer.
//
// One colourer per editor; the source and sink are called only on the thread that owns the
// editor. A long text coloured afresh is split among threads of the colourer's own, joined before
// RecolorAll returns. Nothing is shared between colourers.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class TagHandlerMap;

// One byte per character of the text.
constexpr uint8_t kClassUnset = 0x80;
constexpr uint8_t kClassComment = 0x01;
constexpr uint8_t kClassHtmlTag = 0x02;
constexpr uint8_t kClassMetaTag = 0x04;
constexpr uint8_t kClassUnknownMetaTag = 0x84;
constexpr uint8_t kClassAttributeName = 0x08;
constexpr uint8_t kClassAttributeValue = 0x10;
constexpr uint8_t kClassVariable = 0x20;

// The colour classes of the text options, in their index order.
enum SyntaxColorClass : int32_t {
    kColorComment = 0,
    kColorHtmlTag = 1,
    kColorMetaTag = 2,
    kColorUnknownMetaTag = 3,
    kColorAttributeName = 4,
    kColorAttributeValue = 5,
    kColorText = 6,
    kColorVariable = 7,
};

int32_t ColorClassOf(uint8_t charClass);

// Comment kinds: 1 "<!--" .. "-->", 2 "<@COMMENT>" .. "</@COMMENT>", 3 "<@!" .. ">".
// The position of the first opener in the text (any case) and its kind; -1 when there is none.
int32_t FindCommentStart(const char* text, int32_t length, int32_t* type);
// The position just after the closer of the comment whose opener starts the text; the length
// when the closer is missing (then *open is set).
int32_t FindCommentEnd(const char* text, int32_t length, int32_t type, bool* open);
// The text between the delimiters of the comment that the text is; false (text unchanged) when
// it holds no complete comment.
bool StripCommentDelimiters(std::string& text);

// What a line state rarely holds: kept apart so that the usual record stays small.
struct LineSyntaxExtra {
    std::vector<int32_t> anQuoteDepth;  // per nesting level; no zeros at the end
    std::string htmlName;               // only while an HTML tag can still use it
    std::string metaName;  // a meta-tag name interrupted by a comment over the line end
};

// The colouring state at the start of one line. The machine's state, its return pair and the
// names being collected are kept here too, so a re-colouring that starts at this line reads
// exactly what a colouring of the whole text would.
struct LineSyntaxInfo {
    static constexpr int32_t kMaxDepth = 100;

    LineSyntaxInfo() = default;
    LineSyntaxInfo(const LineSyntaxInfo& other);
    LineSyntaxInfo(LineSyntaxInfo&&) noexcept = default;
    LineSyntaxInfo& operator=(const LineSyntaxInfo& other);
    LineSyntaxInfo& operator=(LineSyntaxInfo&&) noexcept = default;

    int32_t nFlags = 0;
    int32_t nCommentType = 0;
    int32_t nHtmlQuoteCount = 0;
    int32_t nDepth = 0;
    int32_t nTagNameBack = -1;   // characters from the tag name's start to the line start
    int32_t nWordBack = -1;      // the same for an open attribute word
    int32_t nMetaNameBack = -1;  // the same for an interrupted meta-tag name
    // Not part of the state: how many lines back the colouring that may read or write this line
    // starts (an open tag, a look-ahead). An edit here re-colours from there.
    int32_t nReachBack = 0;
    uint8_t chMetaQuote = 0;
    uint8_t chHtmlQuote = 0;
    int8_t nState = 0;
    int8_t nReturnState = 0;
    int8_t nOuterReturnState = 0;
    bool bAtSign = false;  // a variable opener whose name has not started yet
    std::unique_ptr<LineSyntaxExtra> extra;

    const std::vector<int32_t>& QuoteDepths() const;
    const std::string& HtmlName() const;
    const std::string& MetaName() const;
    LineSyntaxExtra& Extra();
    bool operator==(const LineSyntaxInfo& other) const;
};

class ISyntaxTextSource {
public:
    virtual ~ISyntaxTextSource() = default;
    virtual int32_t GetTextLength() const = 0;
    // Copies the characters [from, to) to out.
    virtual void GetTextRange(int32_t from, int32_t to, char* out) const = 0;
    // Lines are separated by single carriage returns.
    virtual int32_t LineFromChar(int32_t position) const = 0;
    virtual int32_t LineIndex(int32_t line) const = 0;
};

class ISyntaxFormatSink {
public:
    virtual ~ISyntaxFormatSink() = default;
    // Gives the characters [from, to) the colour and weight of the colour class. Unless force is
    // set, a range that already shows them may be left alone.
    virtual void ApplyCharFormat(int32_t from, int32_t to, int32_t colorClass, bool force) = 0;
};

class CSyntaxColorizer {
public:
    static constexpr int32_t kMaxNameLength = 263;

    // The meta-tag names come from the map (null: every meta tag is unrecognised).
    explicit CSyntaxColorizer(const TagHandlerMap* tags);
    ~CSyntaxColorizer();
    CSyntaxColorizer(const CSyntaxColorizer&) = delete;
    CSyntaxColorizer& operator=(const CSyntaxColorizer&) = delete;

    // Reads the tag names of the ini file: the key names of section "Keywords", else of the
    // section named like the file. Names of any length and count; false when the file cannot be
    // read. Keeps the names already loaded.
    bool LoadKeywords(const std::string& iniPath);
    void AddKeyword(const std::string& name);
    bool IsKeyword(const std::string& name) const;
    size_t GetKeywordCount() const { return keywords_.size(); }

    // Classifies a collected tag name (kind 2 HTML, kind 4 meta tag) and, when it applies a class
    // and start is 0 or more, writes it over classes[start, start + length). The token is
    // upper-cased in place.
    bool MarkToken(char* token, int32_t length, int32_t kind, int32_t start,
                   uint8_t* classes) const;

    // Colours a whole text from the first line's empty state into classes (length bytes), with
    // the whitespace smoothing; the line records are left alone.
    void ClassifyText(const char* text, int32_t length, uint8_t* classes);

    void SetSource(ISyntaxTextSource* source) { source_ = source; }
    void SetSink(ISyntaxFormatSink* sink) { sink_ = sink; }

    // The pending edit, written by every recorded edit: position, characters inserted (or
    // removed) and the carriage returns among them.
    void SetPendingEdit(int32_t position, int32_t length, bool inserted, int32_t newLines);
    bool HasPendingEdit() const { return editLength_ >= 0; }

    // Colours the whole text afresh and formats every character (force); one record per line.
    void RecolorAll();
    // Re-colours after the pending edit: from the earliest line whose colouring read the edited
    // text until the states meet the stored ones again; formats what changed.
    void RecolorFromEdit();
    // Drops the classes and records, as for a new text.
    void Reset();
    // How many threads may colour one whole text at once, each a part of at least partLength
    // characters; the classes, records and formats are the same with any number.
    void SetColoringThreads(int32_t threads, int32_t partLength = kColoringPartLength);
    static constexpr int32_t kColoringPartLength = 256 << 10;

    // The class bytes of the whole text as last coloured.
    std::vector<uint8_t> GetClasses() const;
    uint8_t GetClassAt(int32_t position) const;
    int32_t GetLineStateCount() const { return static_cast<int32_t>(lineStates_.size()); }
    const LineSyntaxInfo& GetLineState(int32_t line) const { return lineStates_[line]; }
    // Characters consumed by the last run of the state machine.
    int32_t GetColoredLength() const { return coloredLength_; }

private:
    class ClassBuffer;
    struct RunState;
    class Run;
    class Workers;
    class Parts;

    void RecolorRange(bool whole);
    // RecolorAll with the text split among threads at line starts; each part but the first is
    // coloured from the empty state and taken again from its true state when that differs.
    // False when the text is too short to split.
    bool RecolorAllInParts(int32_t length);

    const TagHandlerMap* tags_;
    // Looked up by the collected name as it lies in the buffer, without a string of its own.
    struct KeywordHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const {
            return std::hash<std::string_view>()(name);
        }
    };
    std::unordered_set<std::string, KeywordHash, std::equal_to<>> keywords_;
    // The class a tag name takes (0: none), for an upper-case name of the kind.
    uint8_t ClassOfUpperName(std::string_view name, int32_t kind) const;
    static constexpr int32_t kNameMemoLength = 16;
    // An upper-case name of up to 16 characters as two words, zeros after its end.
    struct NameMemo {
        uint64_t low = 0;
        uint64_t high = 0;
        uint32_t key = 0;  // length and kind; 0 for an empty slot
        uint8_t cls = 0;
    };
    using NameMemos = std::array<NameMemo, 128>;
    // MarkToken for the runs: short names are answered from the run's own memo, since the tag
    // map may change between runs. text: the token's characters as they lie in the text, sixteen
    // of them readable, or null. Reads nothing the runs of other threads write.
    bool MarkRunToken(char* token, int32_t length, int32_t kind, int32_t start, uint8_t* classes,
                      const char* text, NameMemos& memos) const;
    ISyntaxTextSource* source_ = nullptr;
    ISyntaxFormatSink* sink_ = nullptr;
    std::vector<LineSyntaxInfo> lineStates_;
    std::unique_ptr<ClassBuffer> classes_;
    int32_t editPos_ = 0;
    int32_t editLength_ = -1;
    bool editInserted_ = false;
    int32_t newLines_ = 0;
    int32_t coloredLength_ = 0;
    // Working memory of the runs, kept from one to the next.
    std::unique_ptr<char[]> runText_;
    int32_t runTextCapacity_ = 0;
    std::vector<uint8_t> runClasses_;
    std::vector<uint8_t> window_;
    // Where the colour changes, found per part of a text coloured in parts.
    struct ColorChange {
        int32_t at;
        uint8_t color;
    };
    std::vector<std::vector<ColorChange>> colorChanges_;
    std::unique_ptr<Workers> workers_;
    int32_t coloringThreads_ = 1;
    int32_t coloringPartLength_ = kColoringPartLength;
};
