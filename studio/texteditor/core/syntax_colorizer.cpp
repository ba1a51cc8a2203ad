#include "studio/texteditor/core/syntax_colorizer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <latch>
#include <mutex>
#include <sstream>
#include <thread>

#include <sched.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/tag_handlers.h"

namespace {

enum State : int32_t {
    kText = 0,
    kHtmlName = 1,
    kHtmlAttributes = 2,
    kHtmlUnquotedValue = 3,
    kHtmlQuotedValue = 4,
    kVarName = 5,
    kMetaName = 6,
    kMetaAttributes = 7,
    kMetaUnquotedValue = 8,
    kMetaQuotedValue = 9,
};

struct CommentKind {
    const char* opener;
    const char* closer;
    int32_t openerLength;
    int32_t closerLength;
};

constexpr CommentKind kComments[4] = {
    {"", ">", 0, 1},
    {"<!--", "-->", 4, 3},
    {"<@COMMENT>", "</@COMMENT>", 10, 11},
    {"<@!", ">", 3, 1},
};

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether the upper-cased text at p starts with the (upper-case) word.
bool StartsWithWord(const char* p, int32_t available, const char* word, int32_t wordLength) {
    if (available < wordLength)
        return false;
    for (int32_t k = 0; k < wordLength; ++k) {
        if (Upper(p[k]) != word[k])
            return false;
    }
    return true;
}

// The first '<' in [from, to) that is followed by '!' or '@' (within the range); to when there
// is none. Eight positions at a time: a line of markup holds many brackets and few openers.
int32_t NextOpenerCandidate(const char* text, int32_t from, int32_t to) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    // The top bit of each byte that equals c, exactly (no borrows between bytes).
    auto equal = [](uint64_t word, char c) {
        const uint64_t x = word ^ (kOnes * static_cast<uint8_t>(c));
        return ~(((x & kLow7) + kLow7) | x | kLow7);
    };
    int32_t at = from;
    for (; to - at >= 9; at += 8) {
        uint64_t here = 0;
        uint64_t next = 0;
        std::memcpy(&here, text + at, 8);
        std::memcpy(&next, text + at + 1, 8);
        const uint64_t hits = equal(here, '<') & (equal(next, '!') | equal(next, '@'));
        if (hits != 0)
            return at + std::countr_zero(hits) / 8;
    }
    for (; at + 1 < to; ++at) {
        if (text[at] == '<' && (text[at + 1] == '!' || text[at + 1] == '@'))
            return at;
    }
    return to;
}

// The kind of the comment opener at text[at], within [at, to); 0 when none starts there.
int32_t OpenerKindAt(const char* text, int32_t at, int32_t to) {
    // The second and third characters tell the kinds apart: "<!", "<@!" and "<@C".
    const int32_t available = to - at;
    if (available < 3 || text[at] != '<')
        return 0;
    const char* p = text + at;
    if (p[1] == '!')
        return StartsWithWord(p, available, kComments[1].opener, kComments[1].openerLength) ? 1 : 0;
    if (p[1] != '@')
        return 0;
    if (p[2] == '!')
        return 3;
    return StartsWithWord(p, available, kComments[2].opener, kComments[2].openerLength) ? 2 : 0;
}

// The first comment opener in [from, to) and its kind; -1 when there is none. The openers hold
// no carriage return, so a line can be searched on its own.
int32_t FindOpener(const char* text, int32_t from, int32_t to, int32_t* type) {
    for (int32_t at = from; at < to;) {
        at = NextOpenerCandidate(text, at, to);
        if (at >= to)
            return -1;
        // Every opener goes on with '!' or '@': most brackets are tags and need no more look.
        const char second = at + 1 < to ? text[at + 1] : 0;
        if (second != '!' && second != '@') {
            ++at;
            continue;
        }
        if (const int32_t kind = OpenerKindAt(text, at, to); kind != 0) {
            *type = kind;
            return at;
        }
        ++at;
    }
    return -1;
}

// The position just after the first closer of the kind in [from, to); -1 when there is none.
int32_t FindCloser(const char* text, int32_t from, int32_t to, int32_t type) {
    const CommentKind& kind = kComments[type >= 1 && type <= 2 ? type : 0];
    const char first = kind.closer[0];
    for (int32_t at = from; at < to;) {
        const void* hit = std::memchr(text + at, first, static_cast<size_t>(to - at));
        if (hit == nullptr)
            return -1;
        at = static_cast<int32_t>(static_cast<const char*>(hit) - text);
        if (StartsWithWord(text + at, to - at, kind.closer, kind.closerLength))
            return at + kind.closerLength;
        ++at;
    }
    return -1;
}

// Sets 1 to 16 bytes with at most two stores: a tag name is short, and a call to fill it would
// cost more than the name.
void FillShort(uint8_t* p, uint8_t value, int32_t n) {
    const uint64_t word = 0x0101010101010101ull * value;
    if (n >= 8) {
        std::memcpy(p, &word, 8);
        std::memcpy(p + n - 8, &word, 8);
    } else if (n >= 4) {
        const uint32_t half = static_cast<uint32_t>(word);
        std::memcpy(p, &half, 4);
        std::memcpy(p + n - 4, &half, 4);
    } else {
        p[0] = value;
        p[n / 2] = value;
        p[n - 1] = value;
    }
}

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

bool IsWhite(char c) {
    return c == ' ' || c == '\r';
}

bool IsVariableChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
           c == '$' || c == '[' || c == ']' || c == ',' || c == ':';
}

int32_t EncodeFlags(int32_t flags, int32_t state) {
    switch (state) {
        case kText:
            return flags & ~(0x02 | 0x04 | 0x10 | 0x40);
        case kHtmlName:
        case kHtmlAttributes:
            return (flags & ~0x40) | 0x02;
        case kHtmlQuotedValue:
            return flags | 0x42;
        case kVarName:
            return (flags & ~0x04) | 0x20;
        case kMetaName:
            return (flags & ~0x10) | 0x04;
        case kMetaAttributes:
            return (flags & ~0x40) | 0x0C;
        case kMetaUnquotedValue:
            return (flags & ~0x04) | 0x10;
        case kMetaQuotedValue:
            return flags | 0x14;
        default:
            return flags;
    }
}

// The carriage returns in [from, to), eight bytes at a time.
// Room kept past a whole colouring's classes and line records for the edits that follow: the
// first keystroke or line break would otherwise copy all of them into new memory at once.
size_t Headroom(size_t count) { return count / 8 + 4096; }

int32_t CountLineEnds(const char* from, const char* to) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    int32_t count = 0;
    const char* p = from;
#if defined(__SSE2__)
    // Sixteen at a time: each match subtracts -1 from its byte's tally.
    const __m128i cr = _mm_set1_epi8('\r');
    while (to - p >= 16) {
        __m128i tallies = _mm_setzero_si128();
        for (int round = 0; round < 255 && to - p >= 16; ++round, p += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            tallies = _mm_sub_epi8(tallies, _mm_cmpeq_epi8(bytes, cr));
        }
        const __m128i sums = _mm_sad_epu8(tallies, _mm_setzero_si128());
        count += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
    }
#endif
    while (to - p >= 8) {
        // Per-byte tallies, summed up before any of them can pass 255.
        uint64_t tallies = 0;
        for (int round = 0; round < 255 && to - p >= 8; ++round, p += 8) {
            uint64_t word = 0;
            std::memcpy(&word, p, 8);
            // A byte of x is 0 exactly where the text has a carriage return; its top bit in y
            // is then clear, and set for every other byte.
            const uint64_t x = word ^ (kOnes * '\r');
            const uint64_t y = ((x & kLow7) + kLow7) | x;
            tallies += (~y >> 7) & kOnes;
        }
        // Summed in pairs first: the eight tallies together may pass 255.
        constexpr uint64_t kEvenBytes = 0x00FF00FF00FF00FFull;
        const uint64_t pairs = (tallies & kEvenBytes) + (tallies >> 8 & kEvenBytes);
        count += static_cast<int32_t>((pairs * 0x0001000100010001ull) >> 48);
    }
    for (; p < to; ++p)
        count += *p == '\r';
    return count;
}

// The processors this process may run on (the machine may have more).
int32_t UsableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

bool IsHtmlState(int32_t state) {
    return state >= kHtmlName && state <= kHtmlQuotedValue;
}

}  // namespace

namespace {

int32_t ColorClassOfBits(uint8_t c) {
    if (c & kClassComment)
        return kColorComment;
    if (c & kClassAttributeName)
        return kColorAttributeName;
    if (c & kClassAttributeValue)
        return kColorAttributeValue;
    if (c & kClassHtmlTag)
        return kColorHtmlTag;
    if (c & kClassMetaTag)
        return (c & 0x80) ? kColorUnknownMetaTag : kColorMetaTag;
    if (c & kClassVariable)
        return kColorVariable;
    return kColorText;
}

// Every class byte's colour, looked up once per character when the runs are formatted.
const std::array<uint8_t, 256> kColorOfClass = [] {
    std::array<uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[static_cast<size_t>(c)] =
            static_cast<uint8_t>(ColorClassOfBits(static_cast<uint8_t>(c)));
    return table;
}();

}  // namespace

int32_t ColorClassOf(uint8_t c) {
    return kColorOfClass[c];
}

int32_t FindCommentStart(const char* text, int32_t length, int32_t* type) {
    int32_t kind = 0;
    const int32_t at = FindOpener(text, 0, length, &kind);
    if (at >= 0 && type != nullptr)
        *type = kind;
    return at;
}

int32_t FindCommentEnd(const char* text, int32_t length, int32_t type, bool* open) {
    const int32_t end = FindCloser(text, 0, length, type);
    if (open != nullptr)
        *open = end < 0;
    return end < 0 ? length : end;
}

bool StripCommentDelimiters(std::string& text) {
    int32_t type = 0;
    const int32_t length = static_cast<int32_t>(text.size());
    if (FindCommentStart(text.data(), length, &type) < 0)
        return false;
    const CommentKind& kind = kComments[type];
    bool open = false;
    FindCommentEnd(text.data() + kind.openerLength, length - kind.openerLength, type, &open);
    if (open || length < kind.openerLength + kind.closerLength)
        return false;
    text = text.substr(static_cast<size_t>(kind.openerLength),
                       static_cast<size_t>(length - kind.openerLength - kind.closerLength));
    return true;
}

LineSyntaxInfo::LineSyntaxInfo(const LineSyntaxInfo& other) {
    *this = other;
}

LineSyntaxInfo& LineSyntaxInfo::operator=(const LineSyntaxInfo& other) {
    if (this == &other)
        return *this;
    nFlags = other.nFlags;
    nCommentType = other.nCommentType;
    nHtmlQuoteCount = other.nHtmlQuoteCount;
    nDepth = other.nDepth;
    nTagNameBack = other.nTagNameBack;
    nWordBack = other.nWordBack;
    nMetaNameBack = other.nMetaNameBack;
    nReachBack = other.nReachBack;
    chMetaQuote = other.chMetaQuote;
    chHtmlQuote = other.chHtmlQuote;
    nState = other.nState;
    nReturnState = other.nReturnState;
    nOuterReturnState = other.nOuterReturnState;
    bAtSign = other.bAtSign;
    extra = other.extra ? std::make_unique<LineSyntaxExtra>(*other.extra) : nullptr;
    return *this;
}

namespace {
const LineSyntaxExtra kNoExtra;
}  // namespace

const std::vector<int32_t>& LineSyntaxInfo::QuoteDepths() const {
    return (extra ? *extra : kNoExtra).anQuoteDepth;
}

const std::string& LineSyntaxInfo::HtmlName() const {
    return (extra ? *extra : kNoExtra).htmlName;
}

const std::string& LineSyntaxInfo::MetaName() const {
    return (extra ? *extra : kNoExtra).metaName;
}

LineSyntaxExtra& LineSyntaxInfo::Extra() {
    if (!extra)
        extra = std::make_unique<LineSyntaxExtra>();
    return *extra;
}

bool LineSyntaxInfo::operator==(const LineSyntaxInfo& o) const {
    return nFlags == o.nFlags && nCommentType == o.nCommentType && chMetaQuote == o.chMetaQuote &&
           nHtmlQuoteCount == o.nHtmlQuoteCount && chHtmlQuote == o.chHtmlQuote &&
           nDepth == o.nDepth && nState == o.nState && nReturnState == o.nReturnState &&
           nOuterReturnState == o.nOuterReturnState && nTagNameBack == o.nTagNameBack &&
           nWordBack == o.nWordBack && nMetaNameBack == o.nMetaNameBack && bAtSign == o.bAtSign &&
           QuoteDepths() == o.QuoteDepths() && HtmlName() == o.HtmlName() &&
           MetaName() == o.MetaName();
}

// The class bytes of the whole text, with a gap where the last edit was, so that typing moves
// only what lies between two edits.
class CSyntaxColorizer::ClassBuffer {
public:
    size_t Size() const { return bytes_.size() - (gapEnd_ - gapStart_); }
    uint8_t At(size_t i) const {
        return i < gapStart_ ? bytes_[i] : bytes_[i + (gapEnd_ - gapStart_)];
    }
    void Clear() {
        bytes_.clear();
        gapStart_ = gapEnd_ = 0;
    }
    // Clears, handing the buffer to the caller when it is the larger, for the next colouring.
    void ClearInto(std::vector<uint8_t>& spare) {
        if (bytes_.capacity() > spare.capacity())
            bytes_.swap(spare);
        spare.clear();
        Clear();
    }
    // The same, leaving the bytes in the caller's buffer: for a caller that writes every byte
    // it keeps before it reads one.
    void ReleaseInto(std::vector<uint8_t>& spare) {
        if (bytes_.capacity() > spare.capacity())
            bytes_.swap(spare);
        Clear();
    }
    // Takes the bytes over and gives back the old buffer for the caller to reuse.
    // The room the vector has past the bytes becomes the gap.
    void Adopt(std::vector<uint8_t>& bytes) {
        bytes_.swap(bytes);
        gapStart_ = bytes_.size();
        bytes_.resize(bytes_.capacity());
        gapEnd_ = bytes_.size();
    }
    void Replace(size_t at, size_t oldLength, const uint8_t* with, size_t newLength) {
        MoveGap(at);
        gapEnd_ += oldLength;
        if (gapEnd_ - gapStart_ < newLength)
            Grow(newLength);
        std::memcpy(bytes_.data() + gapStart_, with, newLength);
        gapStart_ += newLength;
    }

private:
    void MoveGap(size_t at) {
        uint8_t* b = bytes_.data();
        if (at < gapStart_) {
            const size_t n = gapStart_ - at;
            std::memmove(b + gapEnd_ - n, b + at, n);
            gapStart_ -= n;
            gapEnd_ -= n;
        } else if (at > gapStart_) {
            const size_t n = at - gapStart_;
            std::memmove(b + gapStart_, b + gapEnd_, n);
            gapStart_ += n;
            gapEnd_ += n;
        }
    }
    void Grow(size_t needed) {
        const size_t tail = bytes_.size() - gapEnd_;
        const size_t gap = needed + std::max<size_t>(4096, Size() / 8);
        std::vector<uint8_t> grown(gapStart_ + gap + tail);
        std::memcpy(grown.data(), bytes_.data(), gapStart_);
        std::memcpy(grown.data() + gapStart_ + gap, bytes_.data() + gapEnd_, tail);
        bytes_.swap(grown);
        gapEnd_ = gapStart_ + gap;
    }

    std::vector<uint8_t> bytes_;
    size_t gapStart_ = 0;
    size_t gapEnd_ = 0;
};

// Threads kept for the colourings of one colourer in parts: starting threads anew for each
// colouring would cost more than a part of a short text.
class CSyntaxColorizer::Workers {
public:
    explicit Workers(int32_t count) {
        threads_.reserve(static_cast<size_t>(count));
        for (int32_t k = 1; k <= count; ++k) {
            try {
                threads_.emplace_back([this, k] { Serve(k); });
            } catch (...) {
                break;  // the parts are shared among those that started
            }
        }
    }
    ~Workers() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    int32_t Count() const { return static_cast<int32_t>(threads_.size()); }
    // Calls task(thread) for every thread, 0 on this one and k on worker k (threads is at most
    // Count() + 1); returns when all are done. The task must not throw.
    void Run(int32_t threads, const std::function<void(int32_t)>& task) {
        std::latch done(threads - 1);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            task_ = &task;
            wanted_ = threads;
            done_ = &done;
            ++round_;
        }
        wake_.notify_all();
        task(0);
        done.wait();
    }

    // Runs prepare(part) for every part, then between() once on this thread, then work(part) for
    // every part, on this thread and threads - 1 workers; each takes the next part not yet taken,
    // so that a thread held up elsewhere holds up no more than its part. This thread also calls
    // finish(part) for every part in order, as soon as the part's work is done, and takes parts
    // to work on while the next part to finish is not done. prepare must not throw. The first
    // failure is rethrown once all threads are done; after it nothing more is begun.
    template <typename Prepare, typename Between, typename Work, typename Finish>
    void InParts(int32_t threads, int32_t parts, const Prepare& prepare, const Between& between,
                 const Work& work, const Finish& finish) {
        std::latch prepared(parts);
        std::latch released(1);
        std::atomic<int32_t> nextPrepared{0};
        std::atomic<int32_t> nextWorked{0};
        std::unique_ptr<std::atomic<bool>[]> worked(new std::atomic<bool>[parts]);
        for (int32_t part = 0; part < parts; ++part)
            worked[part].store(false);
        std::atomic<bool> failed{false};
        std::vector<std::exception_ptr> failures(static_cast<size_t>(parts) + 1);
        auto fail = [&](size_t slot) {
            failures[slot] = std::current_exception();
            failed.store(true);
        };
        // Works on the next part not taken; false when none is left.
        auto takePart = [&] {
            const int32_t part = nextWorked.fetch_add(1);
            if (part >= parts)
                return false;
            if (!failed.load()) {
                try {
                    work(part);
                } catch (...) {
                    fail(static_cast<size_t>(part));
                }
            }
            worked[part].store(true);
            worked[part].notify_one();
            return true;
        };
        Run(threads, [&](int32_t thread) {
            for (int32_t part; (part = nextPrepared.fetch_add(1)) < parts;) {
                prepare(part);
                prepared.count_down();
            }
            if (thread != 0) {
                released.wait();
                while (!failed.load() && takePart()) {
                }
                return;
            }
            prepared.wait();
            try {
                between();
            } catch (...) {
                fail(static_cast<size_t>(parts));
            }
            released.count_down();
            for (int32_t next = 0; next < parts && !failed.load();) {
                if (worked[next].load()) {
                    try {
                        finish(next);
                    } catch (...) {
                        fail(static_cast<size_t>(parts));
                    }
                    ++next;
                } else if (!takePart()) {
                    worked[next].wait(false);
                }
            }
        });
        for (const std::exception_ptr& failure : failures) {
            if (failure)
                std::rethrow_exception(failure);
        }
    }

private:
    void Serve(int32_t thread) {
        uint64_t seen = 0;
        for (;;) {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || round_ != seen; });
            if (stopping_)
                return;
            seen = round_;
            if (thread >= wanted_)
                continue;
            const std::function<void(int32_t)>* task = task_;
            std::latch* done = done_;
            lock.unlock();
            (*task)(thread);
            done->count_down();
        }
    }

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    uint64_t round_ = 0;
    int32_t wanted_ = 0;
    const std::function<void(int32_t)>* task_ = nullptr;
    std::latch* done_ = nullptr;
};

// The running state between characters and lines, full size.
struct CSyntaxColorizer::RunState {
    int32_t flags = 0;
    int32_t commentType = 0;
    int32_t quoteDepth[LineSyntaxInfo::kMaxDepth] = {};
    uint8_t metaQuote = 0;
    int32_t htmlQuoteCount = 0;
    uint8_t htmlQuote = 0;
    int32_t depth = 0;
    int32_t state = kText;
    int32_t returnState = 0;
    int32_t outerReturnState = 0;
    // No quote count above this level is other than 0: a line end looks no higher.
    int32_t highestDepth = 0;

    void Load(const LineSyntaxInfo& r) {
        flags = r.nFlags;
        commentType = r.nCommentType;
        std::fill(std::begin(quoteDepth), std::end(quoteDepth), 0);
        const std::vector<int32_t>& depths = r.QuoteDepths();
        std::copy(depths.begin(), depths.begin() + std::min<size_t>(depths.size(), 100),
                  quoteDepth);
        metaQuote = r.chMetaQuote;
        htmlQuoteCount = r.nHtmlQuoteCount;
        htmlQuote = r.chHtmlQuote;
        depth = std::clamp(r.nDepth, 0, LineSyntaxInfo::kMaxDepth - 1);
        highestDepth = std::max<int32_t>(
            depth, static_cast<int32_t>(std::min<size_t>(depths.size(), 100)) - 1);
        state = r.nState;
        returnState = r.nReturnState;
        outerReturnState = r.nOuterReturnState;
    }
    void Store(LineSyntaxInfo& r) {
        r.nFlags = flags;
        r.nCommentType = commentType;
        int32_t used = highestDepth + 1;
        while (used > 0 && quoteDepth[used - 1] == 0)
            --used;
        // The counts above are all 0: the next line end looks no higher than they may grow.
        highestDepth = std::max(depth, used - 1);
        if (used > 0)
            r.Extra().anQuoteDepth.assign(quoteDepth, quoteDepth + used);
        else if (r.extra)
            r.extra->anQuoteDepth.clear();
        r.chMetaQuote = metaQuote;
        r.nHtmlQuoteCount = htmlQuoteCount;
        r.chHtmlQuote = htmlQuote;
        r.nDepth = depth;
        r.nState = static_cast<int8_t>(state);
        r.nReturnState = static_cast<int8_t>(returnState);
        r.nOuterReturnState = static_cast<int8_t>(outerReturnState);
    }
};

// One walk of the state machine over the text from a line start to the end of the text (or to
// the line where the states meet the stored ones).
class CSyntaxColorizer::Run {
public:
    Run(CSyntaxColorizer& owner, const ISyntaxTextSource* source, int32_t base, int32_t length)
        : owner_(owner),
          source_(source),
          base_(base),
          length_(length),
          text_(owner.runText_),
          capacity_(owner.runTextCapacity_),
          classVector_(&owner.runClasses_) {
        classVector_->clear();
    }
    // Over the text the caller holds, writing into the caller's classes of the same positions:
    // the run walks whole lines and writes only within the lines it walks.
    Run(CSyntaxColorizer& owner, const char* text, int32_t length, uint8_t* classes)
        : owner_(owner),
          direct_(text),
          data_(text),
          length_(length),
          fetched_(length),
          text_(owner.runText_),
          capacity_(owner.runTextCapacity_),
          classes_(classes) {}
    // The same with classes of its own.
    Run(CSyntaxColorizer& owner, const char* text, int32_t length)
        : Run(owner, text, length, nullptr) {
        classVector_ = &owner.runClasses_;
        classVector_->assign(static_cast<size_t>(length), kClassUnset);
        classes_ = classVector_->data();
    }

    // Line records: firstLine is the run's first line; records are inserted at the line ends
    // that start the lines (editLine, editLine + newLines]; the run stops at the first line
    // from firstComparable on whose stored state equals the new one.
    void Colorize(int32_t firstLine, bool useRecords, int32_t editLine, int32_t newLines,
                  int32_t firstComparable);

    int32_t Consumed() const { return consumed_; }
    // For a run over one part of a text: it stops after the line end that starts stopLine; it
    // starts from `start` (null: the stored record of its first line); clearLines when the
    // classes hold an earlier colouring, cleared line by line as the run reaches them.
    void Limit(int32_t stopLine, const LineSyntaxInfo* start, bool clearLines) {
        stopLine_ = stopLine;
        startRecord_ = start;
        clearLines_ = clearLines;
    }
    // Whether the run stopped where the states met the stored ones, and at which line.
    bool Met() const { return met_; }
    int32_t Line() const { return line_; }
    // Every look-ahead that read past its line: (line that read, last line read).
    const std::vector<std::pair<int32_t, int32_t>>& Readers() const { return readers_; }
    char At(int32_t i) {
        // One comparison for what was fetched already (never more than the text).
        if (static_cast<uint32_t>(i) < static_cast<uint32_t>(fetched_))
            return data_[i];
        if (i < 0 || i >= length_)
            return 0;
        if (i >= fetched_)
            Fetch(i);
        return Data()[i];
    }
    uint8_t ClassAt(int32_t i) const { return classes_[i]; }
    const uint8_t* Classes() const { return classes_; }
    std::vector<uint8_t>& ClassVector() { return *classVector_; }
    // The text from the run's start up to at least `to` (the end at most).
    const char* TextUpTo(int32_t to) {
        if (to > fetched_)
            Fetch(to - 1);
        return Data();
    }

private:
    const char* Data() const { return data_; }
    void Fetch(int32_t i) {
        const int32_t want = std::min(length_, std::max({i + 1, fetched_ * 2, fetched_ + 4096}));
        if (want > capacity_) {
            std::unique_ptr<char[]> grown(new char[static_cast<size_t>(want)]);
            if (fetched_ > 0)
                std::memcpy(grown.get(), text_.get(), static_cast<size_t>(fetched_));
            text_ = std::move(grown);
            capacity_ = want;
        }
        source_->GetTextRange(base_ + fetched_, base_ + want, text_.get() + fetched_);
        data_ = text_.get();
        classVector_->resize(static_cast<size_t>(want), kClassUnset);
        classes_ = classVector_->data();
        fetched_ = want;
    }
    void SetClass(int32_t i, uint8_t c) {
        if (i >= 0 && i < fetched_)
            classes_[i] = c;
    }
    int32_t LineEndFrom(int32_t from);
    // Further than any step or opener looks ahead of its character.
    static constexpr int32_t kStepReach = 16;
    static constexpr int32_t kLongestOpener = 10;  // "<@COMMENT>"
    void StartLine(int32_t lineStart);
    void MarkComment(int32_t commentStart);
    int32_t CommentTypeAt(int32_t position) const {
        return lastCommentType_ != 0 && lastCommentStart_ <= position && position <= lastCommentEnd_
                   ? lastCommentType_
                   : 0;
    }
    bool IsMetaOpener(int32_t i) {
        const char n = At(i + 2);
        return At(i) == '<' && At(i + 1) == '@' && n != '!' && n != '\r';
    }
    bool IsMetaCloser(int32_t i) {
        return At(i) == '<' && At(i + 1) == '/' && At(i + 2) == '@' && At(i + 3) != '\r';
    }
    bool IsVarOpener(int32_t i) { return At(i) == '@' && At(i + 1) == '@' && At(i + 2) != '\r'; }
    void OpenMeta(int32_t& i, bool closer, bool resetCount);
    // At "@@": the variable's name starts after it.
    void OpenVariable(int32_t& i) {
        st_.state = kVarName;
        atSign_ = true;
        i += 2;
    }
    void SaveReturn(int32_t s) {
        if (st_.returnState != 0)
            st_.outerReturnState = st_.returnState;
        st_.returnState = s;
    }
    void PopReturn() {
        st_.state = st_.returnState;
        st_.returnState = st_.outerReturnState;
        if (st_.outerReturnState != kHtmlQuotedValue)
            st_.outerReturnState = 0;
    }
    void ClearWord() {
        if (st_.returnState != kMetaAttributes)
            wordStart_ = -1;
    }
    void DecrementDepth() { st_.depth = std::max(0, st_.depth - 1); }
    void ConvertWord(int32_t i) {
        if (wordStart_ < 0)
            return;
        for (int32_t k = wordStart_; k <= i && k < fetched_; ++k) {
            if (classes_[k] == kClassAttributeName)
                classes_[k] = kClassAttributeValue;
        }
    }
    void MarkTagBrackets(uint8_t c) {
        const int32_t before = tagNameStart_ - 1;
        if (before < 0)
            return;
        SetClass(before, c);
        if (At(before) == '/')
            SetClass(before - 1, c);
    }
    // The name's characters as they lie in the text when it was collected without a break and
    // the text reaches sixteen characters past its start; null otherwise.
    const char* NameInText(int32_t start, int32_t length, int32_t end) const {
        return start >= 0 && end - start == length && start + 16 <= fetched_ ? Data() + start
                                                                               : nullptr;
    }
    // The names end at `end`.
    bool MarkHtmlName(int32_t end) {
        return owner_.MarkRunToken(htmlName_, tagNameLength_, 2, tagNameStart_, classes_,
                                   NameInText(tagNameStart_, tagNameLength_, end), memos_);
    }
    bool MarkMetaName(int32_t end) {
        return owner_.MarkRunToken(metaName_, metaNameLength_, 4, metaNameStart_, classes_,
                                   NameInText(metaNameStart_, metaNameLength_, end), memos_);
    }
    // A look-ahead from this line read the line ends that follow it.
    void NoteRead(int32_t lines);
    int32_t PassOver(int32_t j, const std::array<bool, 256>& stops) const;
    bool IsHtmlTagClosed(int32_t p);
    bool IsMetaTagClosed(int32_t p);
    void EndHtmlName(int32_t at, bool bracket);
    int32_t OpenHtmlTag(int32_t name);
    // The kind of the comment opener at i (0: none), with the longest opener's length fetched.
    int32_t OpenerKindHere(int32_t i) {
        At(std::min(i + kLongestOpener, length_) - 1);
        return OpenerKindAt(Data(), i, fetched_);
    }
    [[gnu::always_inline]] inline void Step(int32_t& i);
    // One step in each state but plain text, for Step and for the stops a skim takes itself.
    [[gnu::always_inline]] inline void StepHtmlName(int32_t& i, char c);
    [[gnu::always_inline]] inline void StepHtmlAttributes(int32_t& i, char c);
    [[gnu::always_inline]] inline void StepHtmlUnquotedValue(int32_t& i, char c);
    [[gnu::always_inline]] inline void StepHtmlQuotedValue(int32_t& i, char c);
    [[gnu::always_inline]] inline void StepVarName(int32_t& i, char c);
    [[gnu::always_inline]] inline void StepMetaName(int32_t& i, char c);
    [[gnu::always_inline]] inline void StepMetaAttributes(int32_t& i, char c);
    [[gnu::always_inline]] inline void StepMetaUnquotedValue(int32_t& i, char c);
    [[gnu::always_inline]] inline void StepMetaQuotedValue(int32_t& i, char c);
    [[gnu::always_inline]] inline bool Skim(int32_t& i);
    int32_t FillRecord(LineSyntaxInfo& r, int32_t next);
    bool LineEnd(int32_t next);

    CSyntaxColorizer& owner_;
    const ISyntaxTextSource* source_ = nullptr;
    const char* direct_ = nullptr;
    // The text read so far: the caller's own or the fetched copy.
    const char* data_ = nullptr;
    int32_t base_ = 0;
    int32_t length_ = 0;
    int32_t fetched_ = 0;
    std::unique_ptr<char[]>& text_;
    int32_t& capacity_;
    // The run's own class vector when it has one; the classes the run writes.
    std::vector<uint8_t>* classVector_ = nullptr;
    uint8_t* classes_ = nullptr;
    int32_t consumed_ = 0;

    RunState st_;
    NameMemos memos_{};
    char htmlName_[CSyntaxColorizer::kMaxNameLength + 3] = {};
    char metaName_[CSyntaxColorizer::kMaxNameLength + 3] = {};
    int32_t tagNameLength_ = 0;
    int32_t tagNameStart_ = -1;
    int32_t tagNameLine_ = 0;
    int32_t metaNameLength_ = 0;
    int32_t metaNameStart_ = 0;
    int32_t metaNameLine_ = 0;
    int32_t wordStart_ = -1;
    int32_t wordLine_ = 0;
    bool atSign_ = false;

    int32_t line_ = 0;
    bool inComment_ = false;
    int32_t commentType_ = 0;
    int32_t lastCommentStart_ = 0;
    int32_t lastCommentEnd_ = 0;
    int32_t lastCommentType_ = 0;

    bool useRecords_ = false;
    int32_t editLine_ = 0;
    int32_t newLinesLeft_ = 0;
    // Lines before this one hold edited text or are new: their stored states say nothing.
    int32_t firstComparable_ = 0;
    // Look-aheads still reaching forward: (line that read, last line read), in line order.
    std::vector<std::pair<int32_t, int32_t>> readers_;
    size_t firstReader_ = 0;
    int32_t stopLine_ = INT32_MAX;
    const LineSyntaxInfo* startRecord_ = nullptr;
    bool clearLines_ = false;
    bool met_ = false;
};

int32_t CSyntaxColorizer::Run::LineEndFrom(int32_t from) {
    int32_t at = from;
    for (;;) {
        if (at >= length_)
            return length_;
        if (at >= fetched_)
            Fetch(at);
        const void* hit = std::memchr(Data() + at, '\r', static_cast<size_t>(fetched_ - at));
        if (hit != nullptr)
            return static_cast<int32_t>(static_cast<const char*>(hit) - Data());
        at = fetched_;
    }
}

// At the start of a line: goes on with a comment left open by the line before. The comments
// that open on the line are marked as the machine reaches their '<': every one stops the
// machine, and nothing it does before reads or writes the characters ahead of it.
void CSyntaxColorizer::Run::StartLine(int32_t lineStart) {
    if (clearLines_) {
        const int32_t end = LineEndFrom(lineStart);
        std::fill(classes_ + lineStart, classes_ + std::min(end + 1, length_), kClassUnset);
    }
    lastCommentType_ = 0;
    if (inComment_)
        MarkComment(lineStart);
}

// Marks the open comment's characters from commentStart (on the current line) to its closer,
// or to the line end and its carriage return when the closer is not on the line.
void CSyntaxColorizer::Run::MarkComment(int32_t commentStart) {
    const int32_t lineEnd = LineEndFrom(commentStart);
    const int32_t end = FindCloser(Data(), commentStart, lineEnd, commentType_);
    const int32_t stop = end < 0 ? std::min(lineEnd + 1, length_) : end;
    std::fill(classes_ + commentStart, classes_ + stop, kClassComment);
    lastCommentStart_ = commentStart;
    lastCommentEnd_ = end < 0 ? length_ : end;
    lastCommentType_ = commentType_;
    if (end >= 0)
        inComment_ = false;
}

void CSyntaxColorizer::Run::OpenMeta(int32_t& i, bool closer, bool resetCount) {
    st_.depth = st_.depth + 1 >= LineSyntaxInfo::kMaxDepth ? 0 : st_.depth + 1;
    st_.highestDepth = std::max(st_.highestDepth, st_.depth);
    if (resetCount)
        st_.quoteDepth[st_.depth] = 0;
    metaNameStart_ = i + 1;
    metaNameLine_ = line_;
    if (closer) {
        std::memcpy(metaName_, "/@", 2);
        metaNameLength_ = 2;
    } else {
        metaName_[0] = '@';
        metaNameLength_ = 1;
    }
    st_.state = kMetaName;
    i += closer ? 3 : 2;
}

void CSyntaxColorizer::Run::NoteRead(int32_t lines) {
    if (useRecords_ && lines > 0)
        readers_.emplace_back(line_, line_ + lines);
}

namespace {

// The characters each mode of a look-ahead acts on (carriage returns are counted); the others
// are passed over a run at a time.
using LookStops = std::array<std::array<bool, 256>, 3>;

LookStops MakeLookStops(std::initializer_list<const char*> stops) {
    LookStops table{};
    size_t mode = 0;
    for (const char* chars : stops) {
        table[mode]['\r'] = true;
        for (const char* c = chars; *c != 0; ++c)
            table[mode][static_cast<uint8_t>(*c)] = true;
        ++mode;
    }
    return table;
}

const LookStops kHtmlLookStops = MakeLookStops({"=>", " ,>", "\""});
const LookStops kMetaLookStops = MakeLookStops({"<>\"'=", "<> ,", "\"'"});

}  // namespace

// Passes over the characters from j on that the mode's stops do not hold, within what was
// fetched.
int32_t CSyntaxColorizer::Run::PassOver(int32_t j, const std::array<bool, 256>& stops) const {
    const char* text = Data();
    while (j < fetched_ && !stops[static_cast<uint8_t>(text[j])])
        ++j;
    return j;
}

bool CSyntaxColorizer::Run::IsHtmlTagClosed(int32_t p) {
    enum { kBetween, kUnquoted, kQuoted } mode = kBetween;
    int32_t quotes = 0;
    int32_t lines = 0;
    int32_t j = p;
    bool closed = false;
    for (; j < length_; ++j) {
        j = PassOver(j, kHtmlLookStops[mode]);
        if (j >= length_)
            break;
        const char c = At(j);
        lines += c == '\r';
        if (mode == kBetween) {
            if (c == '=') {
                while (At(j + 1) == ' ')
                    ++j;
                if (At(j + 1) == '"') {
                    ++j;
                    ++quotes;
                    mode = kQuoted;
                } else {
                    mode = kUnquoted;
                }
            } else if (c == '>' && quotes % 2 == 0) {
                closed = true;
                break;
            }
        } else if (mode == kUnquoted) {
            if (c == ' ' || c == ',') {
                mode = kBetween;
            } else if (c == '>') {
                closed = true;
                break;
            }
        } else if (c == '"') {
            ++quotes;
            const char n = At(j + 1);
            if (quotes % 2 == 0 && (n == '\r' || n == ' ' || n == '>'))
                mode = kBetween;
        }
    }
    NoteRead(lines);
    return closed;
}

bool CSyntaxColorizer::Run::IsMetaTagClosed(int32_t p) {
    enum { kBetween, kUnquoted, kQuoted } mode = kBetween;
    int32_t depth = 1;
    int32_t quotes = 0;
    char expected = 0;
    int32_t lines = 0;
    int32_t j = p;
    bool closed = false;
    while (j < length_) {
        j = PassOver(j, kMetaLookStops[mode]);
        if (j >= length_)
            break;
        const char c = At(j);
        lines += c == '\r';
        if (mode != kQuoted) {
            if (c == '<' && IsMetaCloser(j)) {
                ++depth;
                j += 3;
                continue;
            }
            if (c == '<' && IsMetaOpener(j)) {
                ++depth;
                j += 2;
                continue;
            }
            if (c == '>' && --depth == 0) {
                closed = true;
                break;
            }
        }
        if (mode == kBetween) {
            if (IsQuote(c)) {
                mode = kQuoted;
                ++quotes;
                expected = c;
            } else if (c == '=') {
                while (At(j + 1) == ' ')
                    ++j;
                if (IsQuote(At(j + 1))) {
                    ++j;
                    mode = kQuoted;
                    ++quotes;
                    expected = At(j);
                } else {
                    mode = kUnquoted;
                }
            }
        } else if (mode == kUnquoted) {
            if (c == ' ' || c == ',' || c == '\r')
                mode = kBetween;
        } else if (c == expected) {
            if (--quotes == 0) {
                mode = kBetween;
                expected = 0;
            } else {
                expected = expected == '"' ? '\'' : '"';
            }
        } else if (IsQuote(c)) {
            ++quotes;
            expected = c;
        }
        ++j;
    }
    NoteRead(lines);
    return closed;
}

namespace {

// The characters each state may take without a step of its own: they only get a class (or join
// a name) and leave the state as it is. Anything else, carriage returns and tabs included,
// stops the skim.
struct SkimTable {
    std::array<std::array<bool, 256>, 10> plain{};

    SkimTable() {
        auto allow = [this](int32_t state, const char* stops) {
            for (int c = 1; c < 256; ++c)
                plain[static_cast<size_t>(state)][static_cast<size_t>(c)] =
                    c != '\r' && c != '\t' && std::strchr(stops, c) == nullptr;
        };
        allow(kHtmlName, "<@> ");
        allow(kHtmlAttributes, " \"'<@=>");
        allow(kHtmlUnquotedValue, " ,\"'<@>");
        allow(kHtmlQuotedValue, "\"'<@");
        allow(kVarName, "");
        for (int c = 0; c < 256; ++c)
            plain[kVarName][static_cast<size_t>(c)] = IsVariableChar(static_cast<char>(c));
        allow(kMetaName, "<@> ");
        allow(kMetaAttributes, " \"'<@=>");
        allow(kMetaUnquotedValue, " ,<@>");
        allow(kMetaQuotedValue, "\"'<@>");
    }
};

const SkimTable kSkim;

const std::array<bool, 256> kTextStops = [] {
    std::array<bool, 256> stops{};
    stops['<'] = stops['@'] = stops['\r'] = true;
    return stops;
}();

// The first character of [from, to) that kTextStops holds; to when there is none. The first is
// looked at alone: most runs of plain text between tags are a few characters long.
int32_t NextTextStop(const char* text, int32_t from, int32_t to) {
    int32_t i = from;
    if (i < to && kTextStops[static_cast<uint8_t>(text[i])])
        return i;
#if defined(__SSE2__)
    const __m128i brackets = _mm_set1_epi8('<');
    const __m128i signs = _mm_set1_epi8('@');
    const __m128i returns = _mm_set1_epi8('\r');
    for (; to - i >= 16; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const int hits = _mm_movemask_epi8(_mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, brackets), _mm_cmpeq_epi8(bytes, signs)),
            _mm_cmpeq_epi8(bytes, returns)));
        if (hits != 0)
            return i + std::countr_zero(static_cast<unsigned>(hits));
    }
#endif
    while (i < to && !kTextStops[static_cast<uint8_t>(text[i])])
        ++i;
    return i;
}

}  // namespace

// Takes the characters from i on that the state handles without changing (as Step would), up
// to the line's end, a comment or a character that needs Step. The commonest of those stops
// (those that neither open anything, end the line nor add to a name) are stepped here too, with
// no look at openers or comments: the skim began outside a comment, and a comment further on
// starts with '<'. True when the stop was stepped.
inline bool CSyntaxColorizer::Run::Skim(int32_t& i) {
    const int32_t state = st_.state;
    if (state < kHtmlName || state > kMetaQuotedValue)
        return false;
    const std::array<bool, 256>& plain = kSkim.plain[static_cast<size_t>(state)];
    const char* text = Data();
    uint8_t* classes = classes_;
    // Every state stops at a carriage return: the line's end needs no look of its own.
    const int32_t end = fetched_;
    int32_t k = i;
    // Inside a comment nothing is skimmed; one further on starts with '<', which stops every
    // skim, so the characters after the first need no look at their class.
    if (k >= end || classes[k] == kClassComment)
        return false;
    // A stop that Step takes in the state alone: not an opener, a line end or a variable.
    auto plainStop = [&](char c) { return c != '<' && c != '@' && c != '\r'; };
    switch (state) {
        case kHtmlName:
            while (k < end && plain[static_cast<uint8_t>(text[k])]) {
                if (tagNameStart_ < 0) {
                    tagNameStart_ = k;
                    tagNameLine_ = line_;
                }
                htmlName_[tagNameLength_++] = text[k++];
                if (tagNameLength_ >= CSyntaxColorizer::kMaxNameLength + 1) {
                    st_.state = kText;
                    tagNameLength_ = 0;
                    i = k;
                    return false;
                }
            }
            i = k;
            if (k < end && (text[k] == '>' || text[k] == ' ')) {
                StepHtmlName(i, text[k]);
                return true;
            }
            return false;
        case kMetaName:
            while (k < end && plain[static_cast<uint8_t>(text[k])]) {
                metaName_[metaNameLength_++] = text[k];
                if (st_.depth > 1)
                    classes[k] = kClassAttributeValue;
                ++k;
                if (metaNameLength_ >= CSyntaxColorizer::kMaxNameLength + 1) {
                    st_.state = kText;
                    metaNameLength_ = 0;
                    i = k;
                    return false;
                }
            }
            i = k;
            if (k < end && (text[k] == '>' || text[k] == ' ')) {
                StepMetaName(i, text[k]);
                return true;
            }
            return false;
        case kVarName:
            while (k < end && plain[static_cast<uint8_t>(text[k])]) {
                classes[k] = kClassAttributeValue;
                if (atSign_) {
                    SetClass(k - 1, kClassVariable);
                    SetClass(k - 2, kClassVariable);
                    atSign_ = false;
                }
                ++k;
            }
            i = k;
            if (k < end && plainStop(text[k])) {
                StepVarName(i, text[k]);
                return true;
            }
            return false;
        case kHtmlAttributes:
        case kMetaAttributes:
            if (k < end && plain[static_cast<uint8_t>(text[k])] && wordStart_ < 0) {
                wordStart_ = k;
                wordLine_ = line_;
            }
            while (k < end && plain[static_cast<uint8_t>(text[k])])
                classes[k++] = kClassAttributeName;
            i = k;
            if (k < end && plainStop(text[k])) {
                if (state == kHtmlAttributes)
                    StepHtmlAttributes(i, text[k]);
                else
                    StepMetaAttributes(i, text[k]);
                return true;
            }
            return false;
        default:
            while (k < end && plain[static_cast<uint8_t>(text[k])])
                classes[k++] = kClassAttributeValue;
            i = k;
            if (k < end && plainStop(text[k])) {
                if (state == kHtmlUnquotedValue)
                    StepHtmlUnquotedValue(i, text[k]);
                else if (state == kHtmlQuotedValue)
                    StepHtmlQuotedValue(i, text[k]);
                else if (state == kMetaUnquotedValue)
                    StepMetaUnquotedValue(i, text[k]);
                else
                    StepMetaQuotedValue(i, text[k]);
                return true;
            }
            return false;
    }
}

// The HTML tag name (not empty) ends at `at`, with the bracket or with a space or carriage
// return before its attributes.
void CSyntaxColorizer::Run::EndHtmlName(int32_t at, bool bracket) {
    if (bracket) {
        st_.state = kText;
        if (MarkHtmlName(at)) {
            SetClass(at, kClassHtmlTag);
            MarkTagBrackets(kClassHtmlTag);
        }
        return;
    }
    st_.state = kHtmlAttributes;
    ClearWord();
    if (!MarkHtmlName(at))
        st_.state = kText;
    else if (IsHtmlTagClosed(at))
        MarkTagBrackets(kClassHtmlTag);
}

// An HTML tag whose name starts at name. A name ended by '>' or a space, the commonest in
// markup, is taken whole as the name's skim and the step after it would take it; any other goes
// on in the name's state. Returns where the walk goes on.
int32_t CSyntaxColorizer::Run::OpenHtmlTag(int32_t name) {
    const std::array<bool, 256>& plain = kSkim.plain[kHtmlName];
    const char* text = Data();
    const int32_t limit = std::min(fetched_, name + CSyntaxColorizer::kMaxNameLength);
    int32_t k = name;
    while (k < limit && plain[static_cast<uint8_t>(text[k])])
        ++k;
    if (k < limit && (text[k] == '>' || text[k] == ' ')) {
        tagNameStart_ = name;
        tagNameLine_ = line_;
        tagNameLength_ = k - name;
        // A short name is copied as the lookup reads it from the text.
        if (tagNameLength_ > kNameMemoLength || name + 16 > fetched_) {
            for (int32_t n = 0; n < tagNameLength_; ++n)
                htmlName_[n] = text[name + n];
        }
        EndHtmlName(k, text[k] == '>');
        return k + 1;
    }
    tagNameLength_ = 0;
    tagNameStart_ = -1;
    st_.state = kHtmlName;
    return name;
}

// The steps of the states but plain text, as Step takes them.
inline void CSyntaxColorizer::Run::StepHtmlName(int32_t& i, char c) {
    if (c == '<' && (IsMetaOpener(i) || IsMetaCloser(i))) {
        SaveReturn(kHtmlName);
        OpenMeta(i, IsMetaCloser(i), false);
        return;
    }
    if (c == '@' && IsVarOpener(i)) {
        SaveReturn(kHtmlName);
        OpenVariable(i);
        return;
    }
    if (c == '<') {
        ++i;
        return;
    }
    if (c == '>') {
        EndHtmlName(i, true);
        ++i;
        return;
    }
    if (c == ' ' || c == '\r') {
        if (tagNameLength_ == 0)
            st_.state = kText;
        else
            EndHtmlName(i, false);
        ++i;
        return;
    }
    if (tagNameStart_ < 0) {
        tagNameStart_ = i;
        tagNameLine_ = line_;
    }
    htmlName_[tagNameLength_++] = c;
    ++i;
}

inline void CSyntaxColorizer::Run::StepHtmlAttributes(int32_t& i, char c) {
    if (c == ' ' || c == '\r') {
        ConvertWord(i);
        ClearWord();
    } else if (IsQuote(c)) {
        st_.htmlQuote = static_cast<uint8_t>(c);
        ++st_.htmlQuoteCount;
        st_.state = kHtmlQuotedValue;
        SetClass(i, kClassAttributeValue);
    } else if (c == '<' && (IsMetaOpener(i) || IsMetaCloser(i))) {
        SaveReturn(kHtmlAttributes);
        OpenMeta(i, IsMetaCloser(i), true);
        return;
    } else if (c == '@' && IsVarOpener(i)) {
        SaveReturn(kHtmlAttributes);
        OpenVariable(i);
        return;
    } else if (c == '=') {
        ClearWord();
        SetClass(i, kClassAttributeName);
        while (At(i + 1) == ' ')
            ++i;
        if (IsQuote(At(i + 1))) {
            ++i;
            st_.state = kHtmlQuotedValue;
            st_.htmlQuote = static_cast<uint8_t>(At(i));
            ++st_.htmlQuoteCount;
            SetClass(i, kClassAttributeValue);
        } else {
            st_.state = kHtmlUnquotedValue;
        }
    } else if (c == '>') {
        if (st_.htmlQuoteCount % 2 == 0) {
            // A bare word just before the bracket is a value too, as before a space.
            ConvertWord(i);
            ClearWord();
            st_.state = kText;
            SetClass(i, kClassHtmlTag);
        } else {
            SetClass(i, kClassAttributeName);
        }
    } else {
        SetClass(i, kClassAttributeName);
    }
    if (wordStart_ < 0 && st_.state == kHtmlAttributes && c != ' ') {
        wordStart_ = i;
        wordLine_ = line_;
    }
    ++i;
}

inline void CSyntaxColorizer::Run::StepHtmlUnquotedValue(int32_t& i, char c) {
    if (IsQuote(c)) {
        st_.htmlQuote = static_cast<uint8_t>(c);
        ++st_.htmlQuoteCount;
        st_.state = kHtmlQuotedValue;
        SetClass(i, kClassAttributeValue);
    } else if (c == ' ' || c == ',' || c == '\r') {
        st_.state = kHtmlAttributes;
        ClearWord();
    } else if (c == '<' && (IsMetaOpener(i) || IsMetaCloser(i))) {
        SaveReturn(kHtmlUnquotedValue);
        OpenMeta(i, IsMetaCloser(i), true);
        return;
    } else if (c == '@' && IsVarOpener(i)) {
        SaveReturn(kHtmlUnquotedValue);
        OpenVariable(i);
        return;
    } else if (c == '>') {
        if (st_.htmlQuoteCount % 2 == 0) {
            st_.state = kText;
            SetClass(i, kClassHtmlTag);
        } else {
            SetClass(i, kClassAttributeValue);
        }
    } else {
        SetClass(i, kClassAttributeValue);
    }
    ++i;
}

inline void CSyntaxColorizer::Run::StepHtmlQuotedValue(int32_t& i, char c) {
    if (c == '<' && (IsMetaOpener(i) || IsMetaCloser(i))) {
        SaveReturn(kHtmlQuotedValue);
        OpenMeta(i, IsMetaCloser(i), true);
        return;
    }
    if (c == '@' && IsVarOpener(i)) {
        SaveReturn(kHtmlQuotedValue);
        OpenVariable(i);
        return;
    }
    if (IsQuote(c) && st_.htmlQuoteCount % 2 == 1 &&
        c == static_cast<char>(st_.htmlQuote)) {
        const char n = At(i + 1);
        st_.state =
            n == ' ' || n == '>' || n == '\r' || n == '\t' ? kHtmlAttributes : kHtmlName;
        st_.htmlQuoteCount = 0;
        ClearWord();
    }
    SetClass(i, kClassAttributeValue);
    ++i;
}

inline void CSyntaxColorizer::Run::StepVarName(int32_t& i, char c) {
    int32_t& quoteCount = st_.quoteDepth[st_.depth];
    if (IsVariableChar(c)) {
        SetClass(i, kClassAttributeValue);
        if (atSign_) {
            SetClass(i - 1, kClassVariable);
            SetClass(i - 2, kClassVariable);
            atSign_ = false;
        }
        ++i;
        return;
    }
    if (st_.depth == 0) {
        PopReturn();
    } else if (quoteCount == 0) {
        st_.state = kMetaAttributes;
        ClearWord();
        st_.returnState = st_.outerReturnState;
        st_.outerReturnState = 0;
    } else {
        st_.state = kMetaQuotedValue;
    }
}

inline void CSyntaxColorizer::Run::StepMetaName(int32_t& i, char c) {
    int32_t& quoteCount = st_.quoteDepth[st_.depth];
    if (c == '>' && quoteCount == 0) {
        if (MarkMetaName(i)) {
            SetClass(i, kClassMetaTag);
            SetClass(metaNameStart_ - 1, kClassMetaTag);
        } else if (st_.depth > 1) {
            SetClass(i, kClassAttributeValue);
        }
        metaNameLength_ = 0;
        DecrementDepth();
        if (st_.depth == 0) {
            if (IsHtmlState(st_.returnState))
                PopReturn();
            else
                st_.state = kText;
        } else if (st_.quoteDepth[st_.depth] == 0) {
            st_.state = kMetaAttributes;
            ClearWord();
        } else {
            st_.state = kMetaQuotedValue;
        }
        ++i;
        return;
    }
    if (c == ' ' || c == '\r' || c == '\t') {
        st_.state = kMetaAttributes;
        ClearWord();
        if (metaNameLength_ > 0) {
            if (!MarkMetaName(i)) {
                DecrementDepth();
                if (st_.depth == 0)
                    st_.state = st_.returnState;
                else
                    st_.state =
                        st_.quoteDepth[st_.depth] == 0 ? kMetaAttributes : kMetaQuotedValue;
                st_.returnState = 0;
                if (st_.outerReturnState != kHtmlQuotedValue)
                    st_.outerReturnState = 0;
            } else if (IsMetaTagClosed(i)) {
                SetClass(metaNameStart_ - 1, kClassMetaTag);
            }
        }
        metaNameLength_ = 0;
        ++i;
        return;
    }
    if (c == '@' && IsVarOpener(i)) {
        SaveReturn(kMetaName);
        OpenVariable(i);
        return;
    }
    metaName_[metaNameLength_++] = c;
    if (st_.depth > 1)
        SetClass(i, kClassAttributeValue);
    ++i;
}

inline void CSyntaxColorizer::Run::StepMetaAttributes(int32_t& i, char c) {
    int32_t& quoteCount = st_.quoteDepth[st_.depth];
    if (c == ' ' || c == '\r') {
        ConvertWord(i);
        ClearWord();
    } else if (c == '<' && (IsMetaOpener(i) || IsMetaCloser(i))) {
        OpenMeta(i, IsMetaCloser(i), true);
        return;
    } else if (c == '@' && IsVarOpener(i)) {
        SaveReturn(kMetaAttributes);
        OpenVariable(i);
        return;
    } else if (IsQuote(c)) {
        st_.state = kMetaQuotedValue;
        SetClass(i, kClassAttributeValue);
        if (quoteCount > 0) {
            SetClass(i - 1, kClassAttributeValue);
        } else {
            ++quoteCount;
            st_.metaQuote = static_cast<uint8_t>(c);
        }
    } else if (c == '=') {
        SetClass(i, kClassAttributeName);
        if (IsQuote(At(i + 1))) {
            st_.state = kMetaQuotedValue;
            ++quoteCount;
            ++i;
            st_.metaQuote = static_cast<uint8_t>(At(i));
            SetClass(i, kClassAttributeValue);
        } else {
            st_.state = kMetaUnquotedValue;
        }
    } else if (c == '>') {
        ConvertWord(i);
        ClearWord();
        if (quoteCount == 0) {
            DecrementDepth();
            SetClass(i, kClassMetaTag);
            if (st_.depth == 0)
                PopReturn();
            else
                st_.state =
                    st_.quoteDepth[st_.depth] == 0 ? kMetaAttributes : kMetaQuotedValue;
        }
    } else {
        SetClass(i, kClassAttributeName);
    }
    if (wordStart_ < 0 && st_.state == kMetaAttributes && c != ' ' && c != '>' &&
        c != '\r' && c != '\t' && ClassAt(i) != kClassComment) {
        wordStart_ = i;
        wordLine_ = line_;
    }
    ++i;
}

inline void CSyntaxColorizer::Run::StepMetaUnquotedValue(int32_t& i, char c) {
    if (c == '<' && (IsMetaOpener(i) || IsMetaCloser(i))) {
        OpenMeta(i, IsMetaCloser(i), true);
        return;
    }
    if (c == '@' && IsVarOpener(i)) {
        SaveReturn(kMetaUnquotedValue);
        OpenVariable(i);
        return;
    }
    if (c == ' ' || c == ',' || c == '\r') {
        st_.state = kMetaAttributes;
        ClearWord();
    } else if (c == '>') {
        DecrementDepth();
        wordStart_ = -1;
        SetClass(i, kClassMetaTag);
        if (st_.depth == 0)
            st_.state = st_.returnState;
        else
            st_.state = st_.quoteDepth[st_.depth] == 0 ? kMetaAttributes : kMetaQuotedValue;
    } else {
        SetClass(i, kClassAttributeValue);
    }
    ++i;
}

inline void CSyntaxColorizer::Run::StepMetaQuotedValue(int32_t& i, char c) {
    int32_t& quoteCount = st_.quoteDepth[st_.depth];
    if (IsQuote(c)) {
        SetClass(i, kClassAttributeValue);
        if (c == static_cast<char>(st_.metaQuote)) {
            --quoteCount;
            bool stillOpen = false;
            for (int32_t level = 1; level <= st_.depth && !stillOpen; ++level)
                stillOpen = st_.quoteDepth[level] > 0;
            st_.metaQuote = stillOpen ? (st_.metaQuote == '"' ? '\'' : '"') : 0;
            if (quoteCount == 0) {
                ClearWord();
                const char n = At(i + 1);
                st_.state =
                    n == ' ' || n == '>' || n == '\r' || n == '\t' || i + 1 >= length_
                        ? kMetaAttributes
                        : kText;
            }
        } else {
            ++quoteCount;
            st_.metaQuote = static_cast<uint8_t>(c);
        }
    } else if (c == '<' && (IsMetaOpener(i) || IsMetaCloser(i))) {
        OpenMeta(i, IsMetaCloser(i), true);
        return;
    } else if (c == '@' && IsVarOpener(i)) {
        OpenVariable(i);
        return;
    } else if (c == '>') {
        if (quoteCount == 0) {
            DecrementDepth();
            SetClass(i, kClassMetaTag);
            if (st_.depth == 0)
                PopReturn();
        } else {
            SetClass(i, kClassAttributeValue);
        }
    } else {
        SetClass(i, kClassAttributeValue);
    }
    ++i;
}

// One step of the machine at i; advances i past what it consumed (not at all when a variable
// name ends: the character is read again in the state it returns to).
inline void CSyntaxColorizer::Run::Step(int32_t& i) {
    const char c = At(i);
    switch (st_.state) {
        case kText:
            if (c == '<' && (IsMetaOpener(i) || IsMetaCloser(i))) {
                const bool closer = IsMetaCloser(i);
                OpenMeta(i, closer, !closer);
                st_.returnState = st_.outerReturnState = 0;
                return;
            }
            if (c == '@' && IsVarOpener(i)) {
                st_.returnState = st_.outerReturnState = 0;
                OpenVariable(i);
                return;
            }
            if (c == '<') {
                tagNameLength_ = 0;
                tagNameStart_ = -1;
                st_.state = kHtmlName;
                i += At(i + 1) == '/' ? 2 : 1;
                return;
            }
            break;
        case kHtmlName:
            StepHtmlName(i, c);
            return;
        case kHtmlAttributes:
            StepHtmlAttributes(i, c);
            return;
        case kHtmlUnquotedValue:
            StepHtmlUnquotedValue(i, c);
            return;
        case kHtmlQuotedValue:
            StepHtmlQuotedValue(i, c);
            return;
        case kVarName:
            StepVarName(i, c);
            return;
        case kMetaName:
            StepMetaName(i, c);
            return;
        case kMetaAttributes:
            StepMetaAttributes(i, c);
            return;
        case kMetaUnquotedValue:
            StepMetaUnquotedValue(i, c);
            return;
        case kMetaQuotedValue:
            StepMetaQuotedValue(i, c);
            return;
        default:
            st_.state = kText;
            break;
    }
    ++i;
}

// The state at the start of the line that begins at next, written over every field of r; returns
// how many lines back the colouring that may read or write the line starts.
int32_t CSyntaxColorizer::Run::FillRecord(LineSyntaxInfo& r, int32_t next) {
    st_.Store(r);
    const bool htmlPending =
        IsHtmlState(st_.state) || IsHtmlState(st_.returnState) || IsHtmlState(st_.outerReturnState);
    const bool htmlName = htmlPending && tagNameLength_ > 0;
    const bool metaName = st_.state == kMetaName && metaNameLength_ > 0;
    if (htmlName)
        r.Extra().htmlName.assign(htmlName_, static_cast<size_t>(tagNameLength_));
    if (metaName)
        r.Extra().metaName.assign(metaName_, static_cast<size_t>(metaNameLength_));
    if (r.extra && !(htmlName && metaName)) {
        // A record written over keeps no names of the line it held before, nor an empty extra.
        if (!htmlName)
            r.extra->htmlName.clear();
        if (!metaName)
            r.extra->metaName.clear();
        if (r.extra->anQuoteDepth.empty() && r.extra->htmlName.empty() && r.extra->metaName.empty())
            r.extra.reset();
    }
    int32_t back = 0;
    r.nTagNameBack = -1;
    if (htmlPending && tagNameStart_ >= 0) {
        r.nTagNameBack = next - tagNameStart_;
        back = line_ - tagNameLine_;
    }
    r.nWordBack = -1;
    if (wordStart_ >= 0) {
        r.nWordBack = next - wordStart_;
        back = std::max(back, line_ - wordLine_);
    }
    r.nMetaNameBack = -1;
    if (st_.state == kMetaName) {
        r.nMetaNameBack = next - metaNameStart_;
        back = std::max(back, line_ - metaNameLine_);
    }
    r.bAtSign = atSign_;
    while (firstReader_ < readers_.size() && readers_[firstReader_].second < line_)
        ++firstReader_;
    if (firstReader_ < readers_.size())
        back = std::max(back, line_ - readers_[firstReader_].first);
    r.nReachBack = back;
    return back;
}

// After the carriage return that ends a line; next is the following line's start. True when the
// run stops here because the new state equals the stored one.
bool CSyntaxColorizer::Run::LineEnd(int32_t next) {
    const int32_t cr = next - 1;
    st_.flags = EncodeFlags(st_.flags, st_.state);
    if (ClassAt(cr) == kClassComment)
        st_.flags |= 0x01;
    else
        st_.flags &= ~0x01;
    st_.commentType = CommentTypeAt(cr);
    ++line_;
    if (!useRecords_)
        return false;

    auto& records = owner_.lineStates_;
    if (line_ < firstComparable_ && newLinesLeft_ == 0 &&
        static_cast<size_t>(line_) < records.size()) {
        // Nothing to compare: the record is written in place, as a colouring afresh does for
        // every line.
        FillRecord(records[line_], next);
        if (line_ < stopLine_)
            return false;
        consumed_ = next;
        return true;
    }
    LineSyntaxInfo now;
    const int32_t back = FillRecord(now, next);
    if (newLinesLeft_ > 0 && line_ > editLine_) {
        records.insert(records.begin() + std::min<size_t>(line_, records.size()), std::move(now));
        --newLinesLeft_;
        return false;
    }
    if (static_cast<size_t>(line_) == records.size()) {
        records.push_back(std::move(now));
        return false;
    }
    if (static_cast<size_t>(line_) > records.size()) {
        records.resize(static_cast<size_t>(line_) + 1);
        records[line_] = std::move(now);
        return false;
    }
    // A name or word still open may be written over later: its characters lie in this run.
    const bool pendingWrites =
        now.nTagNameBack >= 0 || now.nMetaNameBack >= 0 || now.nWordBack >= 0;
    if (line_ >= firstComparable_ && !pendingWrites && records[line_] == now) {
        // The look-aheads still running read the lines ahead: an edit there starts here.
        for (size_t r = firstReader_; r < readers_.size(); ++r) {
            // Not past the run's stop: the lines there may belong to a run on another thread.
            const int32_t last = std::min<int32_t>(
                {readers_[r].second, static_cast<int32_t>(records.size()) - 1, stopLine_});
            for (int32_t l = line_; l <= last; ++l) {
                records[l].nReachBack = std::max(records[l].nReachBack, l - readers_[r].first);
            }
        }
        records[line_].nReachBack = std::max(records[line_].nReachBack, back);
        consumed_ = next;
        met_ = true;
        return true;
    }
    records[line_] = std::move(now);
    if (line_ < stopLine_)
        return false;
    consumed_ = next;
    return true;
}

void CSyntaxColorizer::Run::Colorize(int32_t firstLine, bool useRecords, int32_t editLine,
                                     int32_t newLines, int32_t firstComparable) {
    useRecords_ = useRecords;
    line_ = firstLine;
    editLine_ = editLine;
    newLinesLeft_ = newLines;
    firstComparable_ = firstComparable;
    if (startRecord_ != nullptr ||
        (useRecords && firstLine < static_cast<int32_t>(owner_.lineStates_.size()))) {
        const LineSyntaxInfo& start =
            startRecord_ != nullptr ? *startRecord_ : owner_.lineStates_[firstLine];
        st_.Load(start);
        if (!start.HtmlName().empty()) {
            tagNameLength_ = static_cast<int32_t>(
                std::min<size_t>(start.HtmlName().size(), CSyntaxColorizer::kMaxNameLength));
            std::memcpy(htmlName_, start.HtmlName().data(), static_cast<size_t>(tagNameLength_));
        }
        if (!start.MetaName().empty()) {
            metaNameLength_ = static_cast<int32_t>(
                std::min<size_t>(start.MetaName().size(), CSyntaxColorizer::kMaxNameLength));
            std::memcpy(metaName_, start.MetaName().data(), static_cast<size_t>(metaNameLength_));
        }
        metaNameStart_ = start.nMetaNameBack >= 0 ? -start.nMetaNameBack : 0;
        if (metaNameStart_ < 0)
            metaNameStart_ = -1;
        atSign_ = start.bAtSign;
        tagNameStart_ = start.nTagNameBack >= 0 ? -start.nTagNameBack : -1;
        wordStart_ = start.nWordBack >= 0 ? -start.nWordBack : -1;
        if (tagNameStart_ < -1 || wordStart_ < -1) {
            // The run starts at the line where they began, so they never point before it.
            tagNameStart_ = std::max(tagNameStart_, -1);
            wordStart_ = std::max(wordStart_, -1);
        }
    }
    inComment_ = (st_.flags & 0x01) != 0;
    commentType_ = st_.commentType;
    consumed_ = 0;
    if (length_ <= 0)
        return;
    if (fetched_ == 0)
        Fetch(0);
    StartLine(0);
    int32_t i = 0;
    while (i < length_) {
        // The few characters a step may look at lie in what was fetched.
        if (fetched_ - i <= kStepReach && fetched_ < length_)
            Fetch(std::min(length_ - 1, i + kStepReach));
        const uint8_t* classes = classes_;
        const char* text = Data();
        if (classes[i] == kClassComment) {
            // A comment's characters change nothing: walked over at once, up to the line end.
            int32_t k = i;
            while (k < fetched_ && classes[k] == kClassComment && text[k] != '\r')
                ++k;
            if (k > i) {
                i = k;
                continue;
            }
        } else if (st_.state == kText) {
            // Plain text up to the next character that can start something or end the line.
            // A comment ahead starts with its '<', so the scan stops there too.
            i = NextTextStop(text, i, fetched_);
            if (i >= fetched_)
                continue;
            // The stops met most, taken here as Step would take them.
            if (text[i] == '\r') {
                ++i;
                if (LineEnd(i))
                    return;
                StartLine(i);
                continue;
            }
            if (text[i] == '<') {
                // A name that starts with a letter opens neither a comment nor a meta tag.
                const char second = At(i + 1);
                const int32_t name = second == '/' ? i + 2 : i + 1;
                if (IsLetter(At(name))) {
                    i = OpenHtmlTag(name);
                    continue;
                }
                // "<@" or "</@" and a letter: a meta tag, unless "<@COMMENT>" opens a comment.
                const bool closer = second == '/' && At(i + 2) == '@' && IsLetter(At(i + 3));
                if (closer || (second == '@' && IsLetter(At(i + 2)) && OpenerKindHere(i) == 0)) {
                    OpenMeta(i, closer, !closer);
                    st_.returnState = st_.outerReturnState = 0;
                    continue;
                }
            } else if (text[i] == '@') {
                if (IsVarOpener(i)) {
                    st_.returnState = st_.outerReturnState = 0;
                    OpenVariable(i);
                } else {
                    ++i;
                }
                continue;
            }
        } else {
            if (Skim(i))
                continue;
            if (i >= length_)
                break;
        }
        const int32_t stepStart = i;
        const char c = At(i);
        // Every opener goes on with '!' or '@'; most brackets start tags.
        if (c == '<' && (At(i + 1) == '!' || At(i + 1) == '@') && ClassAt(i) != kClassComment) {
            if (const int32_t kind = OpenerKindHere(i); kind != 0) {
                inComment_ = true;
                commentType_ = kind;
                MarkComment(i);
            }
        }
        if (ClassAt(i) == kClassComment)
            ++i;
        else
            Step(i);
        if (tagNameLength_ >= CSyntaxColorizer::kMaxNameLength + 1) {
            st_.state = kText;
            tagNameLength_ = 0;
        }
        if (metaNameLength_ >= CSyntaxColorizer::kMaxNameLength + 1) {
            st_.state = kText;
            metaNameLength_ = 0;
        }
        if (c == '\r' && i > stepStart) {
            if (LineEnd(stepStart + 1))
                return;
            StartLine(stepStart + 1);
        }
    }
    st_.flags = EncodeFlags(st_.flags, st_.state);
    consumed_ = length_;
}

CSyntaxColorizer::CSyntaxColorizer(const TagHandlerMap* tags)
    : tags_(tags), classes_(std::make_unique<ClassBuffer>()) {
    lineStates_.emplace_back();
    SetColoringThreads(std::min(8, UsableProcessors()));
}

void CSyntaxColorizer::SetColoringThreads(int32_t threads, int32_t partLength) {
    coloringThreads_ = std::max(1, threads);
    coloringPartLength_ = std::max(1, partLength);
    if (workers_ && workers_->Count() != coloringThreads_ - 1)
        workers_.reset();
}

CSyntaxColorizer::~CSyntaxColorizer() = default;

bool CSyntaxColorizer::LoadKeywords(const std::string& iniPath) {
    std::ifstream in(iniPath, std::ios::binary);
    if (!in)
        return false;
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    std::string stem = iniPath.substr(iniPath.find_last_of("/\\") + 1);
    stem = stem.substr(0, stem.find('.'));

    auto namesOf = [&text](const std::string& section) {
        std::vector<std::string> names;
        std::string upperSection;
        for (const char c : section)
            upperSection += Upper(c);
        bool inside = false;
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            while (!line.empty() &&
                   (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
                line.pop_back();
            const size_t first = line.find_first_not_of(" \t");
            if (first == std::string::npos)
                continue;
            line.erase(0, first);
            if (line[0] == '[') {
                std::string name = line.substr(1, line.find(']') - 1);
                for (char& c : name)
                    c = Upper(c);
                inside = name == upperSection;
                continue;
            }
            if (!inside || line[0] == ';')
                continue;
            std::string key = line.substr(0, line.find('='));
            while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
                key.pop_back();
            if (!key.empty())
                names.push_back(key);
        }
        return names;
    };
    std::vector<std::string> names = namesOf("Keywords");
    if (names.empty())
        names = namesOf(stem);
    for (const std::string& name : names)
        AddKeyword(name);
    return true;
}

void CSyntaxColorizer::AddKeyword(const std::string& name) {
    std::string upper = name;
    for (char& c : upper)
        c = Upper(c);
    keywords_.insert(upper);
}

bool CSyntaxColorizer::IsKeyword(const std::string& name) const {
    std::string upper = name;
    for (char& c : upper)
        c = Upper(c);
    return keywords_.count(upper) != 0;
}

uint8_t CSyntaxColorizer::ClassOfUpperName(std::string_view name, int32_t kind) const {
    if (kind == 2)
        return keywords_.find(name) != keywords_.end() ? kClassHtmlTag : 0;
    if (kind != 4 || name == "@COMMENT" || name == "/@COMMENT")
        return 0;
    const uint32_t length = static_cast<uint32_t>(name.size());
    const TagHandlerRecord* record =
        tags_ != nullptr ? tags_->Lookup(name.data(), length) : nullptr;
    const bool known = record != nullptr && record->name.GetCharCount() == length &&
                       std::memcmp(record->name.PointerAt(0), name.data(), length) == 0;
    return known ? kClassMetaTag : kClassUnknownMetaTag;
}

bool CSyntaxColorizer::MarkToken(char* token, int32_t length, int32_t kind, int32_t start,
                                 uint8_t* classes) const {
    if (length <= 0)
        return false;
    token[length] = 0;
    for (int32_t k = 0; k < length; ++k)
        token[k] = Upper(token[k]);
    const uint8_t cls =
        ClassOfUpperName(std::string_view(token, static_cast<size_t>(length)), kind);
    if (cls == 0)
        return false;
    if (start >= 0 && classes != nullptr)
        std::fill(classes + start, classes + start + length, cls);
    return true;
}

namespace {

// The word with the letters a-z among its bytes made upper case, eight at a time.
uint64_t UpperWord(uint64_t word) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    const uint64_t low7 = word & ~kHigh;
    // The top bit of each byte from 'a' on, and of each byte past 'z'; bytes of 128 and more
    // are no letters.
    const uint64_t fromA = low7 + kOnes * (0x80 - 'a');
    const uint64_t pastZ = low7 + kOnes * (0x80 - 'z' - 1);
    const uint64_t lower = fromA & ~pastZ & ~word & kHigh;
    return word - (lower >> 2);
}

}  // namespace

// Inlined into the runs' two callers: a call costs as much as a short name's lookup.
[[gnu::always_inline]] inline bool CSyntaxColorizer::MarkRunToken(char* token, int32_t length, int32_t kind, int32_t start,
                                    uint8_t* classes, const char* text, NameMemos& memos) const {
    if (length <= 0 || length > kNameMemoLength)
        return MarkToken(token, length, kind, start, classes);
    // The name is read as two words, from the text when it lies there whole: the collected copy
    // was just written byte by byte, and a wider read of it waits for those writes. Both lie in
    // buffers wider than any memo name; the copy is written back upper-cased, with zeros after
    // the name.
    const char* from = text != nullptr ? text : token;
    uint64_t low = 0;
    uint64_t high = 0;
    std::memcpy(&low, from, 8);
    std::memcpy(&high, from + 8, 8);
    if (length <= 8) {
        low &= ~0ull >> (64 - 8 * length);
        high = 0;
    } else if (length < 16) {
        high &= ~0ull >> (128 - 8 * length);
    }
    low = UpperWord(low);
    high = UpperWord(high);
    std::memcpy(token, &low, 8);
    std::memcpy(token + 8, &high, 8);
    token[length] = 0;
    const uint32_t key = static_cast<uint32_t>(length) | static_cast<uint32_t>(kind) << 8;
    NameMemo& memo =
        memos[((low ^ (high * 31) ^ key) * 0x9E3779B97F4A7C15ull) >> 57 & (memos.size() - 1)];
    if (memo.low != low || memo.high != high || memo.key != key) {
        memo.low = low;
        memo.high = high;
        memo.key = key;
        memo.cls = ClassOfUpperName(std::string_view(token, static_cast<size_t>(length)), kind);
    }
    if (memo.cls == 0)
        return false;
    if (start >= 0 && classes != nullptr)
        FillShort(classes + start, memo.cls, length);
    return true;
}

namespace {

#if defined(__SSE2__)
// One doubling step of Smooth's blend over sixteen characters; false when no space but the top
// one is left open.
template <int kShift>
bool SmoothStep(__m128i& value, __m128i& open) {
    const __m128i top = _mm_slli_si128(_mm_set1_epi8(-1), 16 - kShift);
    value = _mm_or_si128(_mm_andnot_si128(open, value),
                         _mm_and_si128(_mm_srli_si128(value, kShift), open));
    open = _mm_and_si128(open, _mm_or_si128(_mm_srli_si128(open, kShift), top));
    return (_mm_movemask_epi8(open) & 0x7FFF) != 0;
}
#endif

// Whitespace takes the class of the character after it (Text at the end of the text); the first
// character of the text keeps its own. classes[k] is the class of position from + k; next is the
// class of position to.
void Smooth(const char* text, int32_t from, int32_t to, int32_t total, uint8_t* classes,
            uint8_t next) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    uint8_t following = to < total ? next : kClassUnset;
    // Position 0 is the text's first character: it is left to the end.
    const int32_t stop = from == 0 ? 1 : 0;
    int32_t k = to - from;
#if defined(__SSE2__)
    // Sixteen at a time, as the eight below.
    const __m128i spaces = _mm_set1_epi8(' ');
    const __m128i returns = _mm_set1_epi8('\r');
    for (; k - 16 >= stop; k -= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + k - 16));
        __m128i value = _mm_loadu_si128(reinterpret_cast<const __m128i*>(classes + k - 16));
        __m128i open = _mm_or_si128(_mm_cmpeq_epi8(bytes, spaces), _mm_cmpeq_epi8(bytes, returns));
        if (_mm_movemask_epi8(open) != 0) {
            if (SmoothStep<1>(value, open) && SmoothStep<2>(value, open) &&
                SmoothStep<4>(value, open))
                SmoothStep<8>(value, open);
            const __m128i after = _mm_set1_epi8(static_cast<char>(following));
            value = _mm_or_si128(_mm_andnot_si128(open, value), _mm_and_si128(after, open));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(classes + k - 16), value);
        }
        following = static_cast<uint8_t>(_mm_cvtsi128_si32(value));
    }
#endif
    // Eight characters at a time, from the end: each space takes the class of the nearest
    // non-space after it within the word, found in three doubling steps; the spaces at the
    // word's top take what follows the word. Only that last blend waits on the word after.
    for (; k - 8 >= stop; k -= 8) {
        uint64_t word = 0;
        uint64_t own = 0;
        std::memcpy(&word, text + k - 8, 8);
        std::memcpy(&own, classes + k - 8, 8);
        const uint64_t space = word ^ (kOnes * ' ');
        const uint64_t cr = word ^ (kOnes * '\r');
        // 0xFF in each byte that is a space or a carriage return, exactly (no borrows).
        const uint64_t white =
            ((~(((space & kLow7) + kLow7) | space) | ~(((cr & kLow7) + kLow7) | cr)) >> 7 & kOnes) *
            0xFF;
        if (white == 0) {
            following = static_cast<uint8_t>(own);
            continue;
        }
        uint64_t value = own;
        uint64_t open = white;
        for (int shift = 8; shift <= 32; shift *= 2) {
            value = (value & ~open) | ((value >> shift) & open);
            // Past the word's top nothing is known yet: those bytes stay open.
            open &= (open >> shift) | ~(~0ull >> shift);
            // Most spaces stand alone: then at most the top byte waits for the word after.
            if ((open & (~0ull >> 8)) == 0)
                break;
        }
        value = (value & ~open) | (kOnes * following & open);
        std::memcpy(classes + k - 8, &value, 8);
        following = static_cast<uint8_t>(value);
    }
    // The first few, without branches: a space takes what follows it, any other character
    // passes its own on.
    while (k > stop) {
        --k;
        const char c = text[k];
        const uint8_t own = classes[k];
        const uint8_t taken = (c == ' ') | (c == '\r') ? following : own;
        classes[k] = taken;
        following = taken;
    }
}

// Calls change(at, colour) at every position k of (0, length) whose colour differs from that
// of k - 1, in order; color is the colour at 0 and is kept up to date. The places where a class
// differs from the one before it are found eight at a time: the runs are short, and a branch per
// character would mostly guess wrong.
template <typename Change>
void ForEachColorChange(const uint8_t* classes, int32_t length, uint8_t color,
                        const Change& change) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    auto boundary = [&](int32_t at) {
        const uint8_t next = kColorOfClass[classes[at]];
        if (next != color) {
            change(at, next);
            color = next;
        }
    };
    int32_t k = 1;
    for (; length - k >= 8; k += 8) {
        uint64_t here = 0;
        uint64_t before = 0;
        std::memcpy(&here, classes + k, 8);
        std::memcpy(&before, classes + k - 1, 8);
        const uint64_t x = here ^ before;
        if (x == 0)
            continue;
        // The top bit of every byte that differs.
        for (uint64_t differ = (((x & kLow7) + kLow7) | x) & kHigh; differ != 0;
             differ &= differ - 1)
            boundary(k + std::countr_zero(differ) / 8);
    }
    for (; k < length; ++k) {
        if (classes[k] != classes[k - 1])
            boundary(k);
    }
}

// Formats [from, to) run by run of one colour, every run forced; classes[k] is the class of
// position from + k.
void FormatRuns(ISyntaxFormatSink* sink, const uint8_t* classes, int32_t from, int32_t to) {
    int32_t start = from;
    uint8_t color = kColorOfClass[classes[0]];
    ForEachColorChange(classes, to - from, color, [&](int32_t at, uint8_t next) {
        sink->ApplyCharFormat(start, from + at, color, true);
        start = from + at;
        color = next;
    });
    sink->ApplyCharFormat(start, to, color, true);
}

}  // namespace

void CSyntaxColorizer::ClassifyText(const char* text, int32_t length, uint8_t* classes) {
    if (length <= 0)
        return;
    Run run(*this, text, length);
    run.Colorize(0, false, 0, 0, 0);
    std::memcpy(classes, run.Classes(), static_cast<size_t>(length));
    Smooth(text, 0, length, length, classes, kClassUnset);
    coloredLength_ = run.Consumed();
}

void CSyntaxColorizer::SetPendingEdit(int32_t position, int32_t length, bool inserted,
                                      int32_t newLines) {
    editPos_ = position;
    editLength_ = length;
    editInserted_ = inserted;
    newLines_ = newLines;
}

void CSyntaxColorizer::Reset() {
    classes_->ClearInto(runClasses_);
    lineStates_.resize(1);
    lineStates_[0] = LineSyntaxInfo();
    editLength_ = -1;
}

void CSyntaxColorizer::RecolorAll() {
    if (source_ == nullptr)
        return;
    const int32_t n = source_->GetTextLength();
    if (RecolorAllInParts(n))
        return;
    Reset();
    if (n <= 0)
        return;
    SetPendingEdit(0, n, true, INT32_MAX);
    RecolorRange(true);
}

namespace {

const LineSyntaxInfo kEmptyLine;

}  // namespace

// One whole colouring in parts. The text is split at line starts; every part is coloured by some
// thread from the empty state, and the owner's thread finishes the parts in order while later
// ones are still being coloured: a part whose true first state differs is taken again, the
// whitespace between parts smoothed, and all that is final formatted.
class CSyntaxColorizer::Parts {
public:
    Parts(CSyntaxColorizer& owner, const char* text, int32_t length, std::vector<int32_t> starts,
          std::vector<uint8_t>& classes)
        : owner_(owner),
          text_(text),
          length_(length),
          count_(static_cast<int32_t>(starts.size())),
          starts_(std::move(starts)),
          classes_(classes.data()),
          sink_(owner.sink_),
          firstLines_(static_cast<size_t>(count_) + 1, 0),
          readers_(static_cast<size_t>(count_)),
          unsmoothed_(static_cast<size_t>(count_)) {
        starts_.push_back(length);
        owner.colorChanges_.resize(static_cast<size_t>(count_));
    }

    int32_t Count() const { return count_; }

    // Clears the part's classes and counts its line ends; may run on any thread.
    void Prepare(int32_t part) {
        std::fill(classes_ + starts_[part], classes_ + starts_[part + 1], kClassUnset);
        firstLines_[part + 1] = CountLineEnds(text_ + starts_[part], text_ + starts_[part + 1]);
    }

    // Once every part is prepared: the parts' first lines, and a record for every line.
    void NumberLines() {
        for (int32_t part = 0; part < count_; ++part)
            firstLines_[part + 1] += firstLines_[part];
        // The records of an earlier colouring are written over, not freed and made anew.
        const size_t lines = static_cast<size_t>(firstLines_[count_]) + 1;
        owner_.lineStates_.reserve(lines + Headroom(lines));
        owner_.lineStates_.resize(lines);
        owner_.lineStates_[0] = LineSyntaxInfo();
    }

    // Colours the part from the empty state (the first from the text's own), smooths all but
    // the whitespace at its end, which takes the class of what follows in the next part, and
    // finds where the colour changes up to there. Runs on any thread; writes only the part's own
    // classes, records and lists.
    void Color(int32_t part) {
        const int32_t start = starts_[part];
        Run run(owner_, text_ + start, length_ - start, classes_ + start);
        run.Limit(StopLine(part), part == 0 ? nullptr : &kEmptyLine, false);
        run.Colorize(firstLines_[part], true, 0, 0, INT32_MAX);
        readers_[part] = run.Readers();
        const int32_t end = WhiteRunStart(starts_[part + 1], start);
        unsmoothed_[part] = end;
        Smooth(text_ + start, start, end, length_, classes_ + start, kClassUnset);
        std::vector<ColorChange>& changes = owner_.colorChanges_[static_cast<size_t>(part)];
        changes.clear();
        if (sink_ != nullptr && end > start) {
            ForEachColorChange(classes_ + start, end - start, kColorOfClass[classes_[start]],
                               [&](int32_t at, uint8_t color) {
                                   changes.push_back({start + at, color});
                               });
        }
    }

    // On the owner's thread, once the part and all before it are coloured and finished.
    void Finish(int32_t part) {
        if (part > 0 && !(owner_.lineStates_[firstLines_[part]] == kEmptyLine))
            Retake(part);
        // The whitespace at the part's end, and the next part's first character.
        AddDirty(unsmoothed_[part], part + 1 < count_ ? starts_[part + 1] + 1 : length_);
        // Final is what no later part can take again: all before the next part, but for a name
        // or word still open there.
        int32_t limit = length_;
        if (part + 1 < count_) {
            int32_t line = firstLines_[part + 1];
            int32_t lineStart = starts_[part + 1];
            PendingFrom(line, lineStart);
            limit = WhiteRunStart(lineStart);
        }
        Settle(limit);
    }

    // Once all parts are finished.
    void Close() {
        // A look-ahead reaches into the lines it read, past the part it began in.
        const int32_t lines = firstLines_[count_];
        for (const Readers& list : readers_) {
            for (const auto& [reader, last] : list) {
                for (int32_t line = reader + 1; line <= std::min(last, lines); ++line) {
                    int32_t& reach = owner_.lineStates_[static_cast<size_t>(line)].nReachBack;
                    reach = std::max(reach, line - reader);
                }
            }
        }
        if (sink_ != nullptr)
            sink_->ApplyCharFormat(runStart_, length_, runColor_, true);
    }

private:
    using Readers = std::vector<std::pair<int32_t, int32_t>>;

    int32_t StopLine(int32_t part) const {
        return part + 1 < count_ ? firstLines_[part + 1] : INT32_MAX;
    }
    // Where the whitespace that ends at `at` begins, not before floor.
    int32_t WhiteRunStart(int32_t at, int32_t floor = 0) const {
        while (at > floor && IsWhite(text_[at - 1]))
            --at;
        return at;
    }
    // Moves back to the line where what a run from the line's state may write over begins: a
    // name or word still open there, and so on back. The look-aheads that read the line matter
    // not: the text they read is the same.
    void PendingFrom(int32_t& line, int32_t& lineStart) const {
        for (;;) {
            const LineSyntaxInfo& state = owner_.lineStates_[static_cast<size_t>(line)];
            const int32_t back =
                std::max({state.nTagNameBack, state.nWordBack, state.nMetaNameBack});
            if (back <= 0 || line == 0)
                return;
            line = owner_.source_->LineFromChar(std::max(0, lineStart - back));
            lineStart = owner_.source_->LineIndex(line);
        }
    }

    // Takes the part again from its true first state, until the states meet those of the part.
    void Retake(int32_t part) {
        const int32_t first = firstLines_[part];
        int32_t from = first;
        int32_t start = starts_[part];
        PendingFrom(from, start);
        struct Taken {
            bool met;
            int32_t line;
            int32_t end;
            Readers readers;
        };
        auto take = [&](int32_t firstComparable) {
            Run run(owner_, text_ + start, length_ - start, classes_ + start);
            run.Limit(StopLine(part), nullptr, true);
            run.Colorize(from, true, 0, 0, firstComparable);
            return Taken{run.Met(), run.Line(), start + run.Consumed(), run.Readers()};
        };
        Taken taken = take(first + 1);
        if (taken.met) {
            // The part's look-aheads past the meeting line read in a wrong state.
            const int32_t met = taken.line;
            bool exact = true;
            for (const auto& reader : readers_[part])
                exact = exact && !(reader.first < met && reader.second >= met);
            if (exact) {
                for (const auto& reader : readers_[part]) {
                    if (reader.first >= met)
                        taken.readers.push_back(reader);
                }
            } else {
                taken = take(INT32_MAX);
            }
        }
        readers_[part] = std::move(taken.readers);
        // The whitespace before it takes the class of what was taken again.
        AddDirty(WhiteRunStart(start), taken.end);
    }

    // [from, to) may differ from what the parts' own smoothing and change lists tell.
    void AddDirty(int32_t from, int32_t to) {
        from = std::max(from, settled_);
        if (from >= to)
            return;
        const auto first = dirty_.begin() + static_cast<std::ptrdiff_t>(firstDirty_);
        auto at = std::upper_bound(first, dirty_.end(), from, [](int32_t value, const auto& range) {
            return value < range.first;
        });
        if (at != first && (at - 1)->second >= from) {
            --at;
            at->second = std::max(at->second, to);
        } else {
            at = dirty_.insert(at, {from, to});
        }
        while (at + 1 != dirty_.end() && (at + 1)->first <= at->second) {
            at->second = std::max(at->second, (at + 1)->second);
            dirty_.erase(at + 1);
        }
    }

    // Smooths the dirty ranges before limit (just after a character that is no whitespace, or
    // the text's end) and formats everything before it.
    void Settle(int32_t limit) {
        if (limit <= settled_)
            return;
        for (size_t d = firstDirty_; d < dirty_.size() && dirty_[d].first < limit; ++d) {
            const int32_t a = std::max(dirty_[d].first, settled_);
            const int32_t b = std::min(dirty_[d].second, limit);
            if (a < b) {
                Smooth(text_ + a, a, b, length_, classes_ + a,
                       b < limit ? classes_[b] : kClassUnset);
            }
        }
        if (settled_ == 0)
            runColor_ = kColorOfClass[classes_[0]];
        int32_t position = std::max(settled_, 1);
        while (sink_ != nullptr && position < limit) {
            while (firstDirty_ < dirty_.size() && dirty_[firstDirty_].second <= position)
                ++firstDirty_;
            if (firstDirty_ < dirty_.size() && dirty_[firstDirty_].first <= position) {
                // Looked at from the character before, whose colour is the run's.
                const int32_t from = position - 1;
                const int32_t end = std::min(dirty_[firstDirty_].second, limit);
                ForEachColorChange(classes_ + from, end - from, runColor_,
                                   [&](int32_t at, uint8_t color) { Format(from + at, color); });
                position = end;
                continue;
            }
            const int32_t stop =
                firstDirty_ < dirty_.size() ? std::min(limit, dirty_[firstDirty_].first) : limit;
            const auto& lists = owner_.colorChanges_;
            while (listPart_ < count_ && starts_[listPart_] < stop) {
                const std::vector<ColorChange>& list = lists[static_cast<size_t>(listPart_)];
                // The run formatted so far is held in locals through the list: as far as the
                // compiler knows, every call to the sink may change the members.
                ISyntaxFormatSink* const sink = sink_;
                const ColorChange* change = list.data() + listIndex_;
                const ColorChange* const end = list.data() + list.size();
                int32_t runStart = runStart_;
                uint8_t runColor = runColor_;
                for (; change != end && change->at < stop; ++change) {
                    if (change->at >= position) {
                        sink->ApplyCharFormat(runStart, change->at, runColor, true);
                        runStart = change->at;
                        runColor = change->color;
                    }
                }
                runStart_ = runStart;
                runColor_ = runColor;
                listIndex_ = static_cast<size_t>(change - list.data());
                if (change != end)
                    break;
                ++listPart_;
                listIndex_ = 0;
            }
            position = stop;
        }
        settled_ = limit;
        while (firstDirty_ < dirty_.size() && dirty_[firstDirty_].second <= settled_)
            ++firstDirty_;
    }

    // The run of one colour formatted so far ends at `at`; the next has the colour.
    void Format(int32_t at, uint8_t color) {
        sink_->ApplyCharFormat(runStart_, at, runColor_, true);
        runStart_ = at;
        runColor_ = color;
    }

    CSyntaxColorizer& owner_;
    const char* const text_;
    const int32_t length_;
    const int32_t count_;
    std::vector<int32_t> starts_;  // and the text's length after the last
    uint8_t* const classes_;
    ISyntaxFormatSink* const sink_;
    std::vector<int32_t> firstLines_;
    std::vector<Readers> readers_;
    std::vector<int32_t> unsmoothed_;
    // Before settled_ the classes are final, smoothed and formatted. The dirty ranges
    // [from, to), in order and apart; those before firstDirty_ lie before settled_.
    int32_t settled_ = 0;
    std::vector<std::pair<int32_t, int32_t>> dirty_;
    size_t firstDirty_ = 0;
    int32_t runStart_ = 0;
    uint8_t runColor_ = 0;
    int32_t listPart_ = 0;
    size_t listIndex_ = 0;
};

bool CSyntaxColorizer::RecolorAllInParts(int32_t n) {
    if (coloringThreads_ < 2 || n / coloringPartLength_ < 2)
        return false;
    if (!workers_)
        workers_ = std::make_unique<Workers>(coloringThreads_ - 1);
    const int32_t threads = std::min(coloringThreads_, workers_->Count() + 1);
    if (threads < 2)
        return false;
    // The whole text, read on this thread: the source belongs to it.
    if (runTextCapacity_ < n) {
        runText_.reset(new char[static_cast<size_t>(n)]);
        runTextCapacity_ = n;
    }
    source_->GetTextRange(0, n, runText_.get());
    const char* text = runText_.get();
    // A few parts a thread, taken as the threads come free, each starting at the first line
    // start after an equal share of the text.
    const int32_t wanted = std::min(threads * 4, n / coloringPartLength_);
    std::vector<int32_t> starts{0};
    for (int32_t part = 1; part < wanted; ++part) {
        const int32_t from = std::max(
            starts.back(), static_cast<int32_t>(static_cast<int64_t>(n) * part / wanted));
        const void* cr = std::memchr(text + from, '\r', static_cast<size_t>(n - from));
        if (cr == nullptr)
            break;
        const int32_t start = static_cast<int32_t>(static_cast<const char*>(cr) - text) + 1;
        if (start >= n)
            break;
        starts.push_back(start);
    }
    if (starts.size() < 2)
        return false;

    // The class buffer of the last colouring becomes this one's: no new memory to touch, and
    // what it held is not cleared here, since every part clears its own.
    classes_->ReleaseInto(runClasses_);
    editLength_ = -1;
    runClasses_.reserve(static_cast<size_t>(n) + Headroom(static_cast<size_t>(n)));
    runClasses_.resize(static_cast<size_t>(n));
    Parts parts(*this, text, n, std::move(starts), runClasses_);
    workers_->InParts(
        std::min(threads, parts.Count()), parts.Count(),
        [&](int32_t part) { parts.Prepare(part); }, [&] { parts.NumberLines(); },
        [&](int32_t part) { parts.Color(part); }, [&](int32_t part) { parts.Finish(part); });
    parts.Close();
    classes_->Adopt(runClasses_);
    coloredLength_ = n;
    return true;
}

void CSyntaxColorizer::RecolorFromEdit() {
    if (editLength_ < 0 || source_ == nullptr)
        return;
    const int32_t n = source_->GetTextLength();
    if (n <= 0) {
        Reset();
        return;
    }
    const int64_t delta = editInserted_ ? editLength_ : -static_cast<int64_t>(editLength_);
    if (static_cast<int64_t>(classes_->Size()) + delta != n || editPos_ < 0 ||
        editPos_ + (editInserted_ ? editLength_ : 0) > n) {
        // The classes do not describe the text before this edit: colour it all.
        RecolorAll();
        return;
    }
    RecolorRange(false);
}

void CSyntaxColorizer::RecolorRange(bool whole) {
    const int32_t n = source_->GetTextLength();
    const int32_t editLine = whole ? 0 : source_->LineFromChar(editPos_);
    if (!editInserted_ && newLines_ > 0) {
        const size_t from = static_cast<size_t>(editLine) + 1;
        const size_t to = std::min(lineStates_.size(), from + static_cast<size_t>(newLines_));
        if (from < to)
            lineStates_.erase(lineStates_.begin() + from, lineStates_.begin() + to);
    }
    if (static_cast<size_t>(editLine) >= lineStates_.size())
        lineStates_.resize(static_cast<size_t>(editLine) + 1);
    // Start at the earliest line whose colouring read or wrote the edited line.
    int32_t first = editLine;
    while (first > 0 && lineStates_[first].nReachBack > 0)
        first = std::max(0, first - lineStates_[first].nReachBack);
    const int32_t s = whole ? 0 : source_->LineIndex(first);
    const int32_t inserted = editInserted_ ? newLines_ : 0;
    const int32_t firstComparable = static_cast<int32_t>(
        std::min<int64_t>(INT32_MAX, static_cast<int64_t>(editLine) + 1 + inserted));

    Run run(*this, source_, s, n - s);
    if (whole) {
        run.ClassVector().reserve(static_cast<size_t>(n) + Headroom(static_cast<size_t>(n)));
        if (lineStates_.capacity() <= 1) {
            // One record per line: make room for all of them at once. A colourer that has
            // coloured a text before keeps the room of its records, and a count would cost a
            // pass of its own.
            const char* text = run.TextUpTo(n);
            const size_t lines = static_cast<size_t>(CountLineEnds(text, text + n)) + 1;
            lineStates_.reserve(lines + Headroom(lines));
        }
    }
    run.Colorize(first, true, editLine, inserted, firstComparable);
    const int32_t c = run.Consumed();
    coloredLength_ = c;

    // The window whose classes may change: the run, widened over the whitespace on both sides
    // (it takes the class of the character after it).
    auto charAt = [&](int32_t p) {
        if (p >= s)
            return run.At(p - s);
        char ch = 0;
        source_->GetTextRange(p, p + 1, &ch);
        return ch;
    };
    int32_t a = s;
    while (a > 0 && IsWhite(charAt(a - 1)))
        --a;
    int32_t b = s + c;
    while (b < n && IsWhite(charAt(b)))
        ++b;
    const int64_t delta = editInserted_ ? editLength_ : -static_cast<int64_t>(editLength_);
    const int32_t insertedEnd = editInserted_ ? editPos_ + editLength_ : editPos_;
    auto oldIndex = [&](int32_t p) -> int64_t {
        if (p < editPos_)
            return p;
        if (editInserted_)
            return p < insertedEnd ? -1 : p - editLength_;
        return static_cast<int64_t>(p) + editLength_;
    };
    const char* runText = run.TextUpTo(b - s);
    std::string before;
    const char* windowText = runText;
    std::vector<uint8_t>& window = window_;
    if (a == s) {
        window.swap(run.ClassVector());
        window.resize(static_cast<size_t>(b - a));
    } else {
        before.resize(static_cast<size_t>(b - a));
        source_->GetTextRange(a, s, before.data());
        // A run that starts at the end of the text has fetched nothing to copy.
        if (b > s)
            std::memcpy(before.data() + (s - a), runText, static_cast<size_t>(b - s));
        windowText = before.data();
        window.resize(static_cast<size_t>(b - a));
        for (int32_t p = a; p < s; ++p)
            window[p - a] = classes_->At(static_cast<size_t>(p));
        // A run that consumed nothing may have no classes at all.
        if (c > 0)
            std::memcpy(window.data() + (s - a), run.Classes(), static_cast<size_t>(c));
    }
    for (int32_t p = s + c; p < b; ++p)
        window[p - a] = classes_->At(static_cast<size_t>(oldIndex(p)));
    const uint8_t after = b < n ? classes_->At(static_cast<size_t>(b - delta)) : kClassUnset;
    Smooth(windowText, a, b, n, window.data(), after);

    if (sink_ != nullptr) {
        // Inserted characters are always formatted; others only where their class changed.
        const uint8_t* w = window.data();
        int32_t p = a;
        // Inserted text needs no look at the old classes: every run of one colour is formatted.
        const int32_t freshFrom = editInserted_ ? std::max(a, editPos_) : b;
        const int32_t freshTo = editInserted_ ? std::min(b, insertedEnd) : b;
        while (p < b) {
            if (p >= freshFrom && p < freshTo) {
                FormatRuns(sink_, w + (p - a), p, freshTo);
                p = freshTo;
                continue;
            }
            const int64_t old = oldIndex(p);
            const bool forced = old < 0;
            if (!forced && classes_->At(static_cast<size_t>(old)) == w[p - a]) {
                ++p;
                continue;
            }
            const int32_t color = kColorOfClass[w[p - a]];
            int32_t q = p + 1;
            while (q < b && kColorOfClass[w[q - a]] == color) {
                const int64_t o = oldIndex(q);
                if ((o < 0) != forced ||
                    (!forced && classes_->At(static_cast<size_t>(o)) == w[q - a]))
                    break;
                ++q;
            }
            sink_->ApplyCharFormat(p, q, color, forced || q == b);
            p = q;
        }
    }
    if (a == 0 && b == n && classes_->Size() == 0)
        classes_->Adopt(window);
    else
        classes_->Replace(static_cast<size_t>(a), static_cast<size_t>(b - delta - a), window.data(),
                          window.size());
    editLength_ = -1;
}

std::vector<uint8_t> CSyntaxColorizer::GetClasses() const {
    std::vector<uint8_t> out(classes_->Size());
    for (size_t k = 0; k < out.size(); ++k)
        out[k] = classes_->At(k);
    return out;
}

uint8_t CSyntaxColorizer::GetClassAt(int32_t position) const {
    return position >= 0 && static_cast<size_t>(position) < classes_->Size()
               ? classes_->At(static_cast<size_t>(position))
               : 0;
}
