// @REGEX: matches a POSIX regular expression (basic or extended) against a text and hands the
// groups and the whole match back as a three-column array (text, 1-based start, length).
//
// The matcher is the regular-expression library's POSIX interface. It bounds the work of one
// match: an expression that would take exponential time ("(a*)*b" over a long text) is abandoned
// and reported as no match with a trace warning, so a page cannot hold a server thread for ever.

#include <boost/cregex.hpp>

#include <memory>
#include <string>
#include <vector>

#include "engine/builtin_tags.h"
#include "engine/query_thread.h"
#include "engine/tag_helpers.h"
#include "engine/tag_iterator.h"
#include "engine/variable.h"

namespace {

// A compiled expression, freed on every way out.
class CompiledExpression {
public:
    CompiledExpression() = default;
    ~CompiledExpression() {
        if (compiled_) {
            boost::regfreeA(&expression_);
        }
    }
    CompiledExpression(const CompiledExpression&) = delete;
    CompiledExpression& operator=(const CompiledExpression&) = delete;

    bool Compile(const char* pattern, int flags) {
        try {
            compiled_ = boost::regcompA(&expression_, pattern, flags) == 0;
        } catch (...) {
            compiled_ = false;
        }
        return compiled_;
    }
    size_t GroupCount() const { return expression_.re_nsub; }
    // 0 on a match, REG_NOMATCH when there is none, another code when the match was abandoned.
    int Match(const char* text, std::vector<boost::regmatch_t>* positions) {
        try {
            return boost::regexecA(&expression_, text, positions->size(), positions->data(), 0);
        } catch (...) {
            return boost::REG_E_UNKNOWN;
        }
    }

private:
    boost::regex_tA expression_{};
    bool compiled_ = false;
};

// The largest repeat count an interval may give, as POSIX's RE_DUP_MAX: a page's "a{99999999}"
// is refused at compile time rather than handed to the matcher.
constexpr uint64_t kMaxRepeatCount = 32767;

// True when an interval ("{m,n}" extended, "\\{m,n\\}" basic) outside bracket expressions asks
// for more repeats than kMaxRepeatCount.
bool HasHugeRepeat(const char* pattern, bool extended) {
    for (const char* p = pattern; *p != '\0'; ++p) {
        if (*p == '[') {
            ++p;
            if (*p == '^') {
                ++p;
            }
            if (*p == ']') {
                ++p;
            }
            while (*p != '\0' && *p != ']') {
                ++p;
            }
            if (*p == '\0') {
                return false;
            }
            continue;
        }
        bool interval = false;
        if (*p == '\\') {
            if (p[1] == '\0') {
                return false;
            }
            ++p;
            interval = !extended && *p == '{';
        } else {
            interval = extended && *p == '{';
        }
        if (!interval) {
            continue;
        }
        uint64_t count = 0;
        for (++p; *p != '\0' && *p != '}' && *p != '\\'; ++p) {
            if (*p >= '0' && *p <= '9') {
                count = count * 10 + static_cast<uint64_t>(*p - '0');
                if (count > kMaxRepeatCount) {
                    return true;
                }
            } else {
                count = 0;
            }
        }
        if (*p == '\0') {
            return false;
        }
        if (*p == '\\') {
            --p;  // "\\}" is read on the next turn
        }
    }
    return false;
}

bool StoreGroup(TQueryThread* request, Array* array, uint32_t row, const CText& text,
                const boost::regmatch_t& position) {
    std::string start = "0";
    std::string length = "0";
    const char* bytes = "";
    uint32_t count = 0;
    if (position.rm_so >= 0 && position.rm_eo >= position.rm_so &&
        static_cast<uint64_t>(position.rm_eo) <= text.GetCharCount()) {
        bytes = text.GetString() + position.rm_so;
        count = static_cast<uint32_t>(position.rm_eo - position.rm_so);
        start = std::to_string(position.rm_so + 1);
        length = std::to_string(count);
    }
    const std::pair<const char*, uint32_t> cells[] = {
        {bytes, count},
        {start.data(), static_cast<uint32_t>(start.size())},
        {length.data(), static_cast<uint32_t>(length.size())},
    };
    for (uint32_t column = 1; column <= 3; ++column) {
        if (array->SetElement(row, column, cells[column - 1].first, cells[column - 1].second) !=
            Array::kStored) {
            CText detail("row = ");
            detail.AppendUnsigned(row);
            detail.AppendString(" col = ");
            detail.AppendUnsigned(column);
            request->ReportError(-603, &detail);
            return false;
        }
    }
    return true;
}

}  // namespace

bool RegexTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                     int32_t* displayText, bool*, TQueryThread* request) {
    if (early) {
        return false;
    }
    output->Clear();
    CText expression;
    CText text;
    CText type;
    const bool hasExpression = ReadExpandedAttribute(tags, request, "EXPR", 2, &expression, false);
    const bool hasText = ReadExpandedAttribute(tags, request, "STR", 1, &text, true);
    const bool hasType = ReadExpandedAttribute(tags, request, "TYPE", 0, &type, false);
    if (!hasExpression || !hasText || !hasType) {
        std::string message = "REGEX: no ";
        const char* separator = "";
        for (const auto& [present, word] :
             {std::pair{hasExpression, "expression"}, std::pair{hasText, "string"},
              std::pair{hasType, "type"}}) {
            if (!present) {
                message.append(separator).append(word);
                separator = ", ";
            }
        }
        message.push_back('.');
        output->AssignString(message.c_str());
        return true;
    }
    const int flags = type.EqualsCase(CText("B"), false) ? boost::REG_BASIC : boost::REG_EXTENDED;

    const char* pattern = expression.IsEmpty() ? "" : expression.GetString();
    CompiledExpression compiled;
    if (HasHugeRepeat(pattern, flags == boost::REG_EXTENDED) || !compiled.Compile(pattern, flags)) {
        // The temporary name is taken whether or not the expression compiles.
        CText unused;
        request->NextGeneratedName(&unused);
        output->AssignString("C");
        return true;
    }
    const size_t groups = compiled.GroupCount();
    std::unique_ptr<Array> array = MakeResultArray(request, uint64_t(groups) + 1, 3);
    if (!array) {
        return false;
    }
    std::vector<boost::regmatch_t> positions(groups + 1, boost::regmatch_t{});
    const int status = compiled.Match(text.IsEmpty() ? "" : text.GetString(), &positions);
    if (status != 0) {
        if (status != boost::REG_NOMATCH && request->GetLoggingLevel() > 0) {
            CText line("[Warning] REGEX: match abandoned: ");
            line.AppendText(expression);
            request->WriteDebugLine(line);
        }
        CText unused;
        request->NextGeneratedName(&unused);
        output->AssignString("M");
        return true;
    }
    for (size_t i = 1; i <= groups; ++i) {
        if (!StoreGroup(request, array.get(), static_cast<uint32_t>(i), text, positions[i])) {
            return false;
        }
    }
    if (!StoreGroup(request, array.get(), static_cast<uint32_t>(groups + 1), text, positions[0])) {
        return false;
    }
    return ReturnArrayResult(request, tags, array.get(), output, htmlEncode, displayText);
}
