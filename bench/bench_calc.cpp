// Speed of the calculation evaluator on mixed arithmetic and comparison expressions, beside a
// plain recursive-descent evaluator of doubles over the same texts: the floor for reading an
// expression once. Each iteration evaluates 10^6 expressions; the two run in alternating
// repetitions, and the last line is "calc ratio: X (spread ...)", the median over the repetitions
// of our time over the floor's, against its goal.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "engine/calc_evaluator.h"
#include "foundation/text.h"

namespace {

// Measures how much longer TCalcEvaluator takes than a minimal parser on the same generated texts.
// Expressions() builds one fixed list, which both benchmark loops and the Agree() check walk. main
// registers the two loops, stops if Agree() finds differing answers, and then runs them under a
// RatioReporter. The reporter has to be handed to the run before its medians and ratio can be
// read.
constexpr int kEvaluations = 1000000;
// A multiple of four, so each of the four shapes below gets 256 texts. A pass of 1,000,000 goes
// through the list 976 times and then takes its first 576 texts once more.
constexpr int kDistinct = 1024;
constexpr int kRepetitions = 15;

// Expressions in the subset both evaluators read: numbers, + - * / % ^, parentheses, unary
// minus, comparisons, && and ||.
const std::vector<std::string>& Expressions() {
    // Built on the first call and kept for the whole run, so pointers into these strings stay
    // valid while PlainEvaluator reads them.
    static const std::vector<std::string> expressions = [] {
        std::vector<std::string> list;
        uint32_t seed = 12345;
        auto next = [&seed](uint32_t range) {
            seed = seed * 1664525 + 1013904223;
            // Yields 0 to range - 1. The low 8 bits are dropped because in a generator that wraps
            // at a power of two they repeat with short periods.
            return (seed >> 8) % range;
        };
        // The whole part runs from 1 to 1000, so no operand is zero and a division by one is
        // always defined. The fraction is printed without padding: 12 and 5 give 12.5, not 12.05.
        auto number = [&] {
            char text[32];
            if (next(3) == 0) {
                std::snprintf(text, sizeof text, "%u.%u", next(1000) + 1, next(100));
            } else {
                std::snprintf(text, sizeof text, "%u", next(1000) + 1);
            }
            return std::string(text);
        };
        const char* const arithmetic[] = {" + ", " - ", " * ", " / "};
        const char* const comparisons[] = {" = ", " != ", " < ", " <= ", " > ", " >= "};
        for (int i = 0; i < kDistinct; ++i) {
            std::string e;
            switch (i % 4) {
                case 0:  // arithmetic with brackets
                    e = "(" + number() + arithmetic[next(4)] + number() + ")" +
                        arithmetic[next(3)] + number() + arithmetic[next(4)] + number();
                    break;
                case 1:  // a comparison of two sums
                    // Only the first three operators are drawn here, which leaves out division.
                    e = number() + arithmetic[next(3)] + number() + comparisons[next(6)] +
                        number() + " * " + number();
                    break;
                case 2:  // logic over comparisons
                    e = number() + comparisons[next(6)] + number() + " && " + number() +
                        comparisons[next(6)] + "-" + number() + " || " + number() + " % 7 = 3";
                    break;
                default:  // powers and unary minus
                    // The minus belongs to the operand, so the floor squares the negated number:
                    // "-5 ^ 2 + (8 - 2) / 3 >= 20" is 25 + 2 = 27, hence 1. The divisor is 1 to 9.
                    e = "-" + number() + " ^ 2 + (" + number() + " - " + number() + ") / " +
                        std::to_string(next(9) + 1) + " >= " + number();
                    break;
            }
            list.push_back(e);
        }
        return list;
    }();
    return expressions;
}

// The floor: one recursive-descent pass over the text, straight to a double.
class PlainEvaluator {
public:
    // Keeps the pointer without copying, so the text must outlive the object. Reading moves p_
    // forward for good; another evaluation needs a new object. Input is expected to be well
    // formed, as there is no error result.
    explicit PlainEvaluator(const char* text) : p_(text) {}

    double Evaluate() { return Logical(); }

private:
    void Skip() {
        while (*p_ == ' ') {
            ++p_;
        }
    }
    // && and || share one level and group from the left. The right side is parsed even when the
    // left already decides the result, because p_ has to move past it.
    double Logical() {
        double value = Comparison();
        for (;;) {
            Skip();
            if (p_[0] == '&' && p_[1] == '&') {
                p_ += 2;
                const double right = Comparison();
                value = (value != 0 && right != 0) ? 1 : 0;
            } else if (p_[0] == '|' && p_[1] == '|') {
                p_ += 2;
                const double right = Comparison();
                value = (value != 0 || right != 0) ? 1 : 0;
            } else {
                return value;
            }
        }
    }
    double Comparison() {
        double value = Additive();
        for (;;) {
            Skip();
            const char c = p_[0], d = p_[1];
            // Numbers the operators for the selection below. The two-character forms are tested
            // before < and >, since otherwise "<=" would be taken as "<" and leave the "=" in
            // front of the next operand.
            int op;
            if (c == '=') {
                op = 0, p_ += 1;
            } else if (c == '!' && d == '=') {
                op = 1, p_ += 2;
            } else if (c == '<' && d == '=') {
                op = 3, p_ += 2;
            } else if (c == '<') {
                op = 2, p_ += 1;
            } else if (c == '>' && d == '=') {
                op = 5, p_ += 2;
            } else if (c == '>') {
                op = 4, p_ += 1;
            } else {
                return value;
            }
            const double right = Additive();
            const bool holds = op == 0   ? value == right
                               : op == 1 ? value != right
                               : op == 2 ? value < right
                               : op == 3 ? value <= right
                               : op == 4 ? value > right
                                         : value >= right;
            // The 1 or 0 becomes the left side of a following comparison: "3 < 5 = 1" gives 1 = 1,
            // hence 1.
            value = holds ? 1 : 0;
        }
    }
    double Additive() {
        double value = Term();
        for (;;) {
            Skip();
            if (*p_ == '+') {
                ++p_;
                value += Term();
            } else if (*p_ == '-') {
                ++p_;
                value -= Term();
            } else {
                return value;
            }
        }
    }
    // All four operators, ^ included, have equal rank and apply from the left: "2 * 3 ^ 2" is 36
    // here. The generated texts use ^ only after their first operand, where this grouping makes no
    // difference.
    double Term() {
        double value = Operand();
        for (;;) {
            Skip();
            const char c = *p_;
            if (c != '*' && c != '/' && c != '%' && c != '^') {
                return value;
            }
            ++p_;
            const double right = Operand();
            if (c == '*') {
                value *= right;
            } else if (c == '/') {
                value /= right;
            } else if (c == '%') {
                // Both sides lose their fraction first: 10.9 % 7 is 10 % 7 = 3. The generated
                // texts always divide by 7 here.
                value = double(int(value) % int(right));
            } else {
                value = std::pow(value, right);
            }
        }
    }
    double Operand() {
        Skip();
        if (*p_ == '-') {
            ++p_;
            return -Operand();
        }
        if (*p_ == '(') {
            ++p_;
            // A bracket starts again at the lowest level, so it may hold any expression; the parse
            // stops at the closing bracket, which is then stepped over.
            const double value = Logical();
            Skip();
            ++p_;  // ')'
            return value;
        }
        char* end;
        const double value = std::strtod(p_, &end);
        p_ = end;
        return value;
    }

    const char* p_;
};

void BM_Calc_Evaluator(benchmark::State& state) {
    const auto& expressions = Expressions();
    const CText empty;
    double sink = 0;
    for (auto _ : state) {
        for (int i = 0; i < kEvaluations; ++i) {
            // Evaluate replaces the text with its result, so each round needs a fresh copy. That
            // copy and the evaluator's construction are part of the measured time.
            CText text(expressions[size_t(i) % expressions.size()].c_str());
            TCalcEvaluator evaluator(nullptr, empty, empty, empty);
            if (evaluator.Evaluate(text) != 0) {
                state.SkipWithError("evaluation failed");
                return;
            }
            // Using a character of each result, together with DoNotOptimize below, keeps the work
            // from being discarded as unused.
            sink += text.GetString()[0];
        }
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(int64_t(state.iterations()) * kEvaluations);
}

void BM_Calc_PlainFloor(benchmark::State& state) {
    const auto& expressions = Expressions();
    double sink = 0;
    for (auto _ : state) {
        for (int i = 0; i < kEvaluations; ++i) {
            // Reads the stored string in place, so the floor pays for no text copy.
            PlainEvaluator evaluator(expressions[size_t(i) % expressions.size()].c_str());
            sink += evaluator.Evaluate();
        }
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(int64_t(state.iterations()) * kEvaluations);
}

// Both evaluators must agree before their speeds are worth comparing.
bool Agree() {
    for (const auto& expression : Expressions()) {
        CText text(expression.c_str());
        TCalcEvaluator evaluator(nullptr, "", "", "");
        if (evaluator.Evaluate(text) != 0) {
            std::printf("evaluator failed on [%s]\n", expression.c_str());
            return false;
        }
        const double plain = PlainEvaluator(expression.c_str()).Evaluate();
        // The evaluator answers in text, which is turned back into a number for the comparison.
        const double ours = std::strtod(text.GetString(), nullptr);
        // The tolerance is relative above 1 and absolute below it: 5e-6 for a result of 5000, 1e-9
        // for 0.25.
        if (std::fabs(ours - plain) > 1e-9 * std::fmax(1.0, std::fabs(plain))) {
            std::printf("disagree on [%s]: %s vs %.17g\n", expression.c_str(), text.GetString(),
                        plain);
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bench::RegisterRounds(
        {{"BM_Calc_Evaluator", BM_Calc_Evaluator}, {"BM_Calc_PlainFloor", BM_Calc_PlainFloor}},
        kRepetitions, 0.3);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // Runs outside the timed loops, and its first call to Expressions() also builds the list.
    if (!Agree()) {
        return 1;
    }
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double ours = 0;
    double plain = 0;
    if (reporter.MedianTime("BM_Calc_Evaluator", &ours) &&
        reporter.MedianTime("BM_Calc_PlainFloor", &plain)) {
        // The medians are in milliseconds for a whole pass: 250 ms gives 1,000,000 / 0.25 =
        // 4,000,000 evaluations per second.
        std::printf("%s: %.0f evaluations/s beside %.0f for the plain evaluator\n", "calc",
                    kEvaluations / (ours / 1e3), kEvaluations / (plain / 1e3));
    }
    reporter.PrintRatio("calc", "BM_Calc_Evaluator", "BM_Calc_PlainFloor", 5.0);
    benchmark::Shutdown();
    return 0;
}
