// The text editors' engines on generated markup (HTML, meta tags, variables, comments; single
// carriage returns), each beside a reference run in alternating rounds:
//  - colouring 10 MB afresh beside a pass that classifies each byte through a 256-entry table
//    (the colourer shares a long text out among the processors the process may run on, the
//    table pass runs on one);
//  - re-colouring after one character typed in the middle of the text, 10 MB beside 1 MB (the
//    work follows the edit, not the size);
//  - finding every match of a regular expression in 10 MB beside a Boost.Regex regex_search
//    loop with the same expression and flags, and Replace All beside the same loop.
// Each goal stands beside its ratio at the end.

#include <boost/regex.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "engine/tag_handlers.h"
#include "engine/vocabulary.h"
#include "studio/texteditor/core/search_engine.h"
#include "studio/texteditor/core/syntax_colorizer.h"

namespace {

constexpr int kRounds = 5;

std::string Markup(size_t bytes) {
    std::string out;
    out.reserve(bytes + 256);
    for (int row = 0; out.size() < bytes; ++row) {
        const std::string n = std::to_string(row);
        out += "<TR CLASS=\"row" + std::to_string(row % 2) + "\">\r";
        out += "  <TD ALIGN=left><@COL 1></TD><TD><@VAR NAME='customer$name' ENCODING=URL></TD>\r";
        out += "  <TD>@@order_" + n + ", plain text of the page " + n + "</TD>\r";
        if (row % 7 == 0)
            out += "<!-- row " + n + " checked\r     by the report -->\r";
        if (row % 5 == 0)
            out += "<@IF EXPR=\"<@VAR total> > 0\"><A HREF=\"page.htm?id=<@VAR id>\">" + n +
                   "</A></@IF>\r";
        out += "</TR>\r";
    }
    return out;
}

// The text with its line starts as an editor control keeps them: a gap at the last edit, and
// the line starts after it shifted by one running amount, so that typing at one place costs the
// same at any size and leaves the caches alone.
class Buffer : public ISyntaxTextSource, public ISyntaxFormatSink {
public:
    explicit Buffer(const std::string& text) : bytes_(text), gapStart_(text.size()) {
        starts_.push_back(0);
        for (size_t k = 0; k < text.size(); ++k) {
            if (text[k] == '\r')
                starts_.push_back(static_cast<int32_t>(k) + 1);
        }
        shiftFrom_ = starts_.size();
    }

    int32_t GetTextLength() const override {
        return static_cast<int32_t>(bytes_.size() - (gapEnd() - gapStart_));
    }
    void GetTextRange(int32_t from, int32_t to, char* out) const override {
        const size_t a = static_cast<size_t>(from);
        const size_t b = static_cast<size_t>(to);
        const size_t before = b <= gapStart_ ? b - a : a < gapStart_ ? gapStart_ - a : 0;
        std::memcpy(out, bytes_.data() + a, before);
        if (before < b - a)
            std::memcpy(out + before, bytes_.data() + a + before + gapSize_, b - a - before);
    }
    int32_t LineFromChar(int32_t position) const override {
        size_t low = 0;
        size_t high = starts_.size();
        while (high - low > 1) {
            const size_t middle = (low + high) / 2;
            if (Start(middle) <= position)
                low = middle;
            else
                high = middle;
        }
        return static_cast<int32_t>(low);
    }
    int32_t LineIndex(int32_t line) const override { return Start(static_cast<size_t>(line)); }
    void ApplyCharFormat(int32_t from, int32_t to, int32_t colorClass, bool) override {
        formatted_ += static_cast<size_t>(to - from) + static_cast<size_t>(colorClass);
    }

    // A character typed at the position (not a line break), and taken out again.
    void Insert(int32_t at, char c) {
        MoveGap(static_cast<size_t>(at));
        bytes_[gapStart_++] = c;
        --gapSize_;
        Shift(at, 1);
    }
    void Erase(int32_t at) {
        MoveGap(static_cast<size_t>(at));
        ++gapSize_;
        Shift(at, -1);
    }
    size_t Formatted() const { return formatted_; }

private:
    size_t gapEnd() const { return gapStart_ + gapSize_; }
    int32_t Start(size_t line) const { return starts_[line] + (line >= shiftFrom_ ? shift_ : 0); }
    void MoveGap(size_t at) {
        if (gapSize_ == 0) {
            bytes_.insert(bytes_.begin() + static_cast<std::ptrdiff_t>(gapStart_), 4096, 0);
            gapSize_ = 4096;
        }
        if (gapStart_ > at) {
            std::memmove(&bytes_[at + gapSize_], &bytes_[at], gapStart_ - at);
        } else if (gapStart_ < at) {
            std::memmove(&bytes_[gapStart_], &bytes_[gapStart_ + gapSize_], at - gapStart_);
        }
        gapStart_ = at;
    }
    void Shift(int32_t at, int32_t by) {
        const size_t from = static_cast<size_t>(LineFromChar(at)) + 1;
        if (from != shiftFrom_) {
            for (size_t k = shiftFrom_; k < starts_.size(); ++k)
                starts_[k] += shift_;
            shiftFrom_ = from;
            shift_ = 0;
        }
        shift_ += by;
    }

    std::string bytes_;
    size_t gapStart_;
    size_t gapSize_ = 0;
    std::vector<int32_t> starts_;
    size_t shiftFrom_ = 0;
    int32_t shift_ = 0;
    size_t formatted_ = 0;
};

const std::string& TenMegabytes() {
    static const std::string text = Markup(size_t(10) << 20);
    return text;
}

const std::string& OneMegabyte() {
    static const std::string text = Markup(size_t(1) << 20);
    return text;
}

void ColourAfresh(benchmark::State& state) {
    Buffer buffer(TenMegabytes());
    CSyntaxColorizer colorizer(&GetTagHandlerMap());
    colorizer.AddKeyword("TR");
    colorizer.AddKeyword("TD");
    colorizer.AddKeyword("A");
    colorizer.SetSource(&buffer);
    colorizer.SetSink(&buffer);
    // One pass before the timing: a run lasts a single pass, and an editor colours its text
    // again with the memory of the last colouring at hand.
    colorizer.RecolorAll();
    for (auto _ : state) {
        colorizer.RecolorAll();
        benchmark::DoNotOptimize(colorizer.GetClassAt(12345));
    }
}

void ClassifyThroughTable(benchmark::State& state) {
    const std::string& text = TenMegabytes();
    uint8_t table[256];
    for (int c = 0; c < 256; ++c)
        table[c] = static_cast<uint8_t>(c == '<' ? 2 : c == '@' ? 4 : c == '\r' ? 1 : 0x80);
    std::vector<uint8_t> classes(text.size());
    for (auto _ : state) {
        for (size_t k = 0; k < text.size(); ++k)
            classes[k] = table[static_cast<uint8_t>(text[k])];
        benchmark::DoNotOptimize(classes.data());
        benchmark::ClobberMemory();
    }
}

// One character typed in the middle of a table cell's text and taken out again, each followed
// by its re-colouring.
void RecolourTyped(benchmark::State& state, const std::string& text) {
    Buffer buffer(text);
    CSyntaxColorizer colorizer(&GetTagHandlerMap());
    colorizer.AddKeyword("TR");
    colorizer.AddKeyword("TD");
    colorizer.SetSource(&buffer);
    colorizer.SetSink(&buffer);
    colorizer.RecolorAll();
    const int32_t at = static_cast<int32_t>(text.find("plain text", text.size() / 2)) + 3;
    auto typeAndTakeOut = [&] {
        buffer.Insert(at, 'x');
        colorizer.SetPendingEdit(at, 1, true, 0);
        colorizer.RecolorFromEdit();
        buffer.Erase(at);
        colorizer.SetPendingEdit(at, 1, false, 0);
        colorizer.RecolorFromEdit();
    };
    // The gaps of the control's text and of the colourer's classes come to the place once,
    // before the timing: opening a gap copies the whole text, once per place, and a run
    // as short as one edit would time little else.
    typeAndTakeOut();
    for (auto _ : state)
        typeAndTakeOut();
    benchmark::DoNotOptimize(buffer.Formatted());
}

void RecolourTyped10MB(benchmark::State& state) {
    RecolourTyped(state, TenMegabytes());
}

void RecolourTyped1MB(benchmark::State& state) {
    RecolourTyped(state, OneMegabyte());
}

const char kExpression[] = "<@VAR[[:space:]]+NAME='([a-z$]+)'";

CText Subject() {
    CText subject;
    subject.AssignBytes(TenMegabytes().data(), static_cast<uint32_t>(TenMegabytes().size()));
    return subject;
}

void EngineFindAll(benchmark::State& state) {
    const CText subject = Subject();
    CSearchEngine engine(CText(kExpression), true, true);
    for (auto _ : state) {
        CTextMatch match;
        int64_t found = 0;
        for (int32_t r = engine.FindFirst(match, subject, 0); r == 0; r = engine.FindNext(match, 0))
            ++found;
        benchmark::DoNotOptimize(found);
    }
}

void EngineReplaceAll(benchmark::State& state) {
    const CText subject = Subject();
    CSearchEngine engine(CText(kExpression), true, true);
    engine.SetReplaceText(CText("<@VAR NAME=\\1>"));
    for (auto _ : state) {
        CTextMatch match;
        if (engine.FindFirst(match, subject, 0) == 0)
            engine.ReplaceAll(match);
        CText out;
        engine.GetSubjectText(out, 1);
        benchmark::DoNotOptimize(out.GetCharCount());
    }
}

void BoostSearchLoop(benchmark::State& state) {
    const std::string& text = TenMegabytes();
    const boost::regex expression(kExpression, boost::regex::extended | boost::regex::icase);
    for (auto _ : state) {
        int64_t found = 0;
        boost::smatch m;
        auto from = text.begin();
        while (boost::regex_search(from, text.end(), m, expression)) {
            ++found;
            from = m[0].second;
        }
        benchmark::DoNotOptimize(found);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    ServerVocabulary();
    TenMegabytes();
    OneMegabyte();
    bench::RegisterRounds({{"ColourAfresh", ColourAfresh},
                           {"ClassifyThroughTable", ClassifyThroughTable},
                           {"RecolourTyped10MB", RecolourTyped10MB},
                           {"RecolourTyped1MB", RecolourTyped1MB},
                           {"EngineFindAll", EngineFindAll},
                           {"EngineReplaceAll", EngineReplaceAll},
                           {"BoostSearchLoop", BoostSearchLoop}},
                          kRounds, 0.2);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("colour afresh / table pass", "ColourAfresh", "ClassifyThroughTable",
                        {.atMost = 4,
                         .note = "the colourer runs on every processor it may, the table pass "
                                 "on one: the ratio follows how many are free"});
    reporter.PrintRatio("re-colour 10 MB / 1 MB", "RecolourTyped10MB", "RecolourTyped1MB", 1.5);
    reporter.PrintRatio("find all / boost loop", "EngineFindAll", "BoostSearchLoop", 1.2);
    reporter.PrintRatio("replace all / boost loop", "EngineReplaceAll", "BoostSearchLoop", 2);
    benchmark::Shutdown();
    FreeServerVocabulary();
    return 0;
}
