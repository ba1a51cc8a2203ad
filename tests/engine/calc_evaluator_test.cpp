/*
 * Checks the expression evaluator from the marking of literals to the formatted result, mostly
 * through tables of expressions with the expected text and error number. A case usually goes
 * through MarkLiterals, which encloses quoted texts, tags and variables in control characters, and
 * then through Evaluate, which replaces the expression with its result and returns 0 or an error
 * number. Arrays come from a test request that hands out copies, and a count of live arrays shows
 * whether they are released. Later tests call number detection, comparison and row sorting
 * directly.
 */
#include "engine/calc_evaluator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "md5_hex.h"

namespace calc_evaluator_test {
namespace {

using corvane::test::Md5Hex;

// An array variable as the request hands it out; cells without a value have no data.
class TestArray : public CalcVariable {
public:
    using Cell = std::optional<std::string>;

    // Each row must have as many cells as columns says, because access is bounded by that number
    // and not by the row's own size. Copies count as live too; otherwise the destructor would take
    // away more than was added.
    TestArray(int32_t kind, uint32_t columns, std::vector<std::vector<Cell>> rows)
        : kind_(kind), columns_(columns), rows_(std::move(rows)) {
        ++live;
    }
    TestArray(const TestArray& other)
        : CalcVariable(), kind_(other.kind_), columns_(other.columns_), rows_(other.rows_) {
        ++live;
    }
    ~TestArray() override { --live; }

    int32_t GetKind() const override { return kind_; }
    uint32_t GetRowCount() const override { return uint32_t(rows_.size()); }
    uint32_t GetColumnCount() const override { return columns_; }
    // Null stands both for a cell outside the array and for one without a value. The pointer is
    // good only while this array lives.
    const char* GetElementData(uint32_t row, uint32_t column) const override {
        const Cell* cell = At(row, column);
        return cell != nullptr && cell->has_value() ? (*cell)->data() : nullptr;
    }
    uint32_t GetElementLength(uint32_t row, uint32_t column) const override {
        const Cell* cell = At(row, column);
        return cell != nullptr && cell->has_value() ? uint32_t((*cell)->size()) : 0;
    }

    static int32_t live;

private:
    // Rows and columns count from 1. The test for 0 comes first because 0 - 1 would wrap to a huge
    // unsigned index.
    const Cell* At(uint32_t row, uint32_t column) const {
        if (row < 1 || row > rows_.size() || column < 1 || column > columns_) {
            return nullptr;
        }
        return &rows_[row - 1][column - 1];
    }

    int32_t kind_;
    uint32_t columns_;
    std::vector<std::vector<Cell>> rows_;
};
int32_t TestArray::live = 0;

// The request side: named arrays handed out as fresh copies, reported errors kept.
class TestRequest : public CalcRequest {
public:
    TestRequest() {
        // The entry scalar has kind 1 and is there to be refused with error 13. The entry mixed
        // has a text cell, a cell without a value and a number with spaces around it.
        arrays_.emplace("<@_REF nums>", TestArray(2, 2, {{"1", "2"}, {"3", "4"}}));
        arrays_.emplace("<@_REF mixed>", TestArray(2, 2, {{"5", "x"}, {std::nullopt, " 7.5 "}}));
        arrays_.emplace("<@_REF words>", TestArray(2, 3, {{"apple", "banana", "cherry"}}));
        arrays_.emplace("<@_REF empty>", TestArray(2, 2, {}));
        arrays_.emplace("<@_REF scalar>", TestArray(1, 1, {{"5"}}));
    }

    // Finds the array by the whole reference text, brackets included. The caller owns the copy,
    // and an unknown name gives null, which the evaluator turns into error 13.
    std::unique_ptr<CalcVariable> GetObjectByReference(const CText& reference) override {
        ++lookups;
        const auto it = arrays_.find(reference.GetString());
        if (it == arrays_.end()) {
            return nullptr;
        }
        return std::make_unique<TestArray>(it->second);
    }
    void ReportError(int16_t number, const char* text) override {
        errors.emplace_back(number, text != nullptr ? text : "");
    }

    int32_t lookups = 0;
    std::vector<std::pair<int16_t, std::string>> errors;

private:
    std::map<std::string, TestArray> arrays_;
};

struct Settings {
    const char* precision = "";
    const char* decimal = "";
    const char* currency = "";
    const char* thousands = "";
};

struct Result {
    std::string text;
    int32_t error;
};

// Uses a new evaluator each time, so no register survives into the next case. With mark false the
// text goes in as it is, which lets a test write the segment marks itself.
Result Evaluate(const char* expression, const Settings& settings = {},
                CalcRequest* request = nullptr, bool mark = true) {
    TCalcEvaluator evaluator(request, settings.precision, settings.decimal, settings.currency,
                             settings.thousands);
    CText text(expression);
    if (mark) {
        TCalcEvaluator::MarkLiterals(text);
    }
    const int32_t error = evaluator.Evaluate(text);
    return {text.IsEmpty() ? "" : text.GetString(), error};
}

struct CalcCase {
    const char* expression;
    const char* expected;
    int32_t error;
    Settings settings{};
};

void RunCases(const CalcCase* cases, size_t count, CalcRequest* request = nullptr) {
    for (size_t i = 0; i < count; ++i) {
        const CalcCase& c = cases[i];
        const Result r = Evaluate(c.expression, c.settings, request);
        EXPECT_EQ(r.error, c.error) << '[' << c.expression << ']';
        // After an error the text is 0 whatever the case lists, so the expected column counts only
        // where the error is 0.
        EXPECT_EQ(r.text, c.error == 0 ? c.expected : "0") << '[' << c.expression << ']';
    }
}

const Settings kPrecision0{"0"};
const Settings kPrecision2{"2"};
const Settings kDecimalComma{"", ","};
const Settings kThousandsComma{"", "", "", ","};
const Settings kDollar{"", "", "$"};

TEST(CalcEvaluatorTest, ComputesArithmetic) {
    // Unary minus binds tighter than the power, so -2^2 is (-2)^2 = 4, and powers group from the
    // left, so 2^3^2 is 8^2 = 64. The remainder works on whole numbers: 7.9 % 3.9 becomes 7 % 3 =
    // 1, and 7 % 0.5 has the divisor 0 and gives error 22.
    const CalcCase cases[] = {
        {"1 + 2 * 3", "7", 0},
        {"-2^2", "4", 0},
        {"2^3^2", "64", 0},
        {"2*3^2", "36", 0},
        {"-(2+3)*2", "-10", 0},
        {"10 - 4 - 3", "3", 0},
        {"--5", "5", 0},
        {"+ + 3", "3", 0},
        {"!1", "0", 0},
        {"not 0", "1", 0},
        {"7 % 3", "1", 0},
        {"-7 % 3", "-1", 0},
        {"7.9 % 3.9", "1", 0},
        {"7 % 0.5", "0", 22},
        {"num(0x80000000) % -1", "0", 0},  // would trap in 32-bit division
        {"1e20 % 7", "1", 0},              // saturates to 2147483647 first
        {"5 / 0", "0", 22},
        {"(-2)^2", "4", 0},
        {"(-8) ^ (1/3)", "0", 24},
        {"2 ^ 0.5", "1.4142135623731", 0},
        {"1e3", "1000", 0},
        {"2E-2", "0.02", 0},
        {".5 + .25", "0.75", 0},
        {"1.5e308 * 10", "inf", 0},
        {"", "0", 0},
        {"   ", "0", 0},
        {"", "0.00", 0, kPrecision2},
    };
    RunCases(cases, std::size(cases));
}

TEST(CalcEvaluatorTest, KeepsRegistersPerEvaluation) {
    // A register that was not set reads as 0, and names ignore case. An assignment is itself a
    // value, so a := b := 2 sets both. A semicolon may end the expression, but an empty statement
    // before another one gives error 21.
    const CalcCase cases[] = {
        {"a := 5; b := a * 2; b", "10", 0},
        {"a := b := 2; a + b", "4", 0},
        {"A := 1; a", "1", 0},
        {"a :=  3 ; a", "3", 0},
        {"z", "0", 0},
        {"P", "3.14159265358979", 0},
        {"e", "2.71828182845905", 0},
        {"G + L + Q", "2.23047405552645", 0},
        {"P", "3.14", 0, kPrecision2},
        {"x : 1", "0", 10},
        {"1; 2;", "2", 0},
        {"1;; 2", "0", 21},
        {"1 2", "0", 7},
    };
    RunCases(cases, std::size(cases));
}

TEST(CalcEvaluatorTest, FormatsTheResult) {
    // Without a usable precision the result has up to 15 significant digits. With one, halves
    // round away from zero: 2.5 gives 3 and -2.5 gives -3. The decimal character is used for
    // reading and writing, but thousands and currency marks are only read, so 1,234.5 comes out as
    // 1234.5.
    const CalcCase cases[] = {
        {"2.5", "3", 0, kPrecision0},
        {"-2.5", "-3", 0, kPrecision0},
        {"-0.05", "-.05", 0, kPrecision2},
        {"0.05", "0.05", 0, kPrecision2},
        {"1234.5678", "1234.568", 0, {"3"}},
        {"1 / 3", "0.333333333333333", 0},
        {"1 / 3", "0.333333333333333", 0, {"16"}},  // out of range: no precision
        {"1 / 3", "0", 0, {"abc"}},                 // atoi reads 0
        {"123456789012345678", "1.23456789012346e+17", 0},
        {"1,5 + 1", "2,5", 0, kDecimalComma},
        {"1,234.5", "1234.5", 0, kThousandsComma},
        {"1,", "0", 1, kThousandsComma},  // the comma is left, not taken as thousands
        {"$12 + 3$", "15", 0, kDollar},
        {"$ 12 + 3 $", "15", 0, kDollar},
        {"fac(171)", "inf", 0},
        {"fac(1e10)", "inf", 0},
        {"log(0)", "-inf", 0},
        {"1e300 * 1e10", "inf", 0, kPrecision2},
    };
    RunCases(cases, std::size(cases));
}

TEST(CalcEvaluatorTest, CallsTheFunctionTable) {
    // List functions separate arguments by spaces, so max(1 -2) has the one argument 1 - 2 = -1.
    // var divides by one less than the count: for 1 2 3 4 the squared distances from 2.5 add up to
    // 5, and 5 / 3 is 1.67. num picks the base from the text: 0x is hexadecimal, a leading 0
    // octal, otherwise binary, so 101 is 5 and 12 is an error. Its result is a signed 32-bit
    // number, which makes 0xFFFFFFFF -1.
    const CalcCase cases[] = {
        {"max(1 2 3)", "3", 0},
        {"max(1, 2)", "0", 1},
        {"max(1 -2)", "-1", 0},
        {"mean()", "0", 3},
        {"mean(1 2 3 4)", "2.5", 0},
        {"min(3 1 2)", "1", 0},
        {"sum(1 2 3)", "6", 0},
        {"prod(2 3 4)", "24", 0},
        {"var(1 2 3 4)", "1.66666666666667", 0},
        {"sum(1 2", "0", 8},
        {"sqrt(-1)", "0", 23},
        {"acos(2)", "0", 23},
        {"fac(-1)", "0", 23},
        {"sin(1 2)", "0", 19},
        {"sin", "0", 0},
        {"abs + 1", "1", 0},
        {"abs(-3)", "3", 0},
        {"ABS(-3)", "3", 0},
        {"floor(2.7) + ceil(2.1)", "5", 0},
        {"exp(0) + cos(0) + sin(0) + tan(0)", "2", 0},
        {"log10(1000)", "3", 0},
        {"log(exp(2))", "2", 0},
        {"atan(1) * 4", "3.14159265358979", 0},
        {"asin(1) * 2", "3.14159265358979", 0},
        {"fac(5)", "120", 0},
        {"fac(5.9)", "120", 0},
        {"num(0x1F)", "31", 0},
        {"num(017)", "15", 0},
        {"num(101)", "5", 0},
        {"num(12)", "0", 12},
        {"num(0xFFFFFFFF)", "-1", 0},
        {"num('101')", "5", 0},
        {"num(101", "0", 8},
        {"len(abc)", "3", 0},
        {"len( a b )", "5", 0},
        {"len('a b')", "3", 0},
        {"len(abc", "0", 8},
        {"len", "0", 5},
        {"true + true", "2", 0},
        {"false", "0", 0},
        {"1 and 0 or 1", "1", 0},
        {"2 && 3", "1", 0},
        {"0 || 0", "0", 0},
        {"1 & 2", "0", 10},
        {"1 | 2", "0", 10},
        {"abc(1)", "0", 4},
    };
    RunCases(cases, std::size(cases));
}

TEST(CalcEvaluatorTest, ComparesNumbersAndTexts) {
    // Comparisons chain from the left on their 0 or 1: 3 < 2 < 1 becomes 0 < 1 and is true. Texts
    // compare without case, and two that both read as numbers compare as numbers, so '10' equals
    // '10.0' but not '10x'. A text as the final result or in a sum gives error 5.
    const CalcCase cases[] = {
        {"1 < 2 ? 10 : 20", "10", 0},
        {"0 ? 10 : 20", "20", 0},
        {"1 ? 10 20", "0", 10},
        {"1 = 1", "1", 0},
        {"2 != 2", "0", 0},
        {"3 >= 3", "1", 0},
        {"1 < 2 < 3", "1", 0},
        {"3 < 2 < 1", "1", 0},
        {"2 > 1 && 1", "1", 0},
        {"1 == 1", "0", 21},
        {"'abc' = 'ABC'", "1", 0},
        {"'abc' < 'abd'", "1", 0},
        {"'abd' <= 'abc'", "0", 0},
        {"'ab*' = 'abcdef'", "1", 0},
        {"'abcdef' contains 'CD'", "1", 0},
        {"'abcdef' contains 'XY'", "0", 0},
        {"'abc' beginswith 'AB'", "1", 0},
        {"'abc' beginswith 'abcd'", "0", 0},
        {"'abc' endswith 'BC'", "1", 0},
        {"'abc' endswith ''", "1", 0},
        {"'10' = '10.0'", "1", 0},  // literal numbers compare as numbers
        {"'10' = '10x'", "0", 0},
        {"10 = '10'", "1", 0},
        {"12345 contains 234", "1", 0},
        {"'it\\'s' = \"it's\"", "0", 20},  // an apostrophe inside double quotes nests
        {"'it\\'s' = \"it\\'s\"", "1", 0},
        {"'a \"b\" c' = 'A \"B\" C'", "1", 0},
        {"'a' = 'a' && 'b' = 'b'", "1", 0},
        {"a := 'abc'", "0", 5},
        {"'abc'", "0", 5},
        {"'abc' + 1", "0", 5},
        {"abc = def", "0", 0},
        {"'abc' = +", "0", 6},
        {"'abc' beginswith +", "0", 6},
        {"'abc", "0", 20},
    };
    RunCases(cases, std::size(cases));
}

TEST(CalcEvaluatorTest, ReportsErrorsWithTheFailingStatement) {
    TestRequest request;
    // The message quotes only the statement that failed, without its semicolon but with the space
    // in front of it.
    const Result r = Evaluate("a := 1; b := 1 +; c := 2", {}, &request);
    EXPECT_EQ(r.error, 21);
    EXPECT_EQ(r.text, "0");
    ASSERT_EQ(request.errors.size(), 1u);
    EXPECT_EQ(request.errors[0].first, kCalcEvaluationError);
    EXPECT_EQ(request.errors[0].second, "Right operand missing in statement [ b := 1 +]");

    request.errors.clear();
    Evaluate("5 / 0", {}, &request);
    ASSERT_EQ(request.errors.size(), 1u);
    EXPECT_EQ(request.errors[0].second, "Division by zero");

    // Segment markers show as double quotes.
    request.errors.clear();
    Evaluate("'abc' + 1", {}, &request);
    ASSERT_EQ(request.errors.size(), 1u);
    EXPECT_EQ(request.errors[0].second, "Comparison operator expected in statement [\"abc\" + 1]");

    // Without a request the message is kept on the evaluator only.
    TCalcEvaluator evaluator(nullptr, "", "", "");
    CText text("1 +");
    EXPECT_EQ(evaluator.Evaluate(text), 21);
    EXPECT_EQ(evaluator.GetErrorMessage(), "Right operand missing in statement [1 +]");
    CText good("1 + 1");
    // The same evaluator is used again after its failure: a success rewrites the expression with
    // the result and removes the old message.
    EXPECT_EQ(evaluator.Evaluate(good), 0);
    EXPECT_EQ(good, "2");
    EXPECT_TRUE(evaluator.GetErrorMessage().empty());
}

TEST(CalcEvaluatorTest, ReadsArrayReferences) {
    TestRequest request;
    // Taken after the request is built, because the request's own arrays are in the count as well;
    // the evaluator must bring it back to this number, not to zero.
    const int32_t held = TestArray::live;
    // In a foreach body x is the cell and i and j give its position, so the last m for nums is 2 *
    // 10 + 2 = 22. An x set before the loop has its value again afterwards. For mixed the body
    // runs for three of the four cells and adds up 12.5, hence 12.5 * 100 + 3 = 1253. Nested loops
    // give 4 cells times 3 words = 12.
    const CalcCase cases[] = {
        {"<@_REF nums>", "2", 0},
        {"<@_REF nums> + 1", "3", 0},
        {"sum(<@_REF nums>)", "10", 0},
        {"sum(<@_REF mixed>)", "12.5", 0},
        {"max(<@_REF nums> 10)", "10", 0},
        {"<@_REF words> contains 'ban*'", "1", 0},
        {"<@_REF words> contains 'BANANA'", "1", 0},
        {"<@_REF words> contains 'grape'", "0", 0},
        {"<@_REF nums> contains 3", "1", 0},
        {"<@_REF nums> contains 5", "0", 0},
        {"<@_REF nums> contains +", "0", 16},
        {"'x' beginswith <@_REF words>", "0", 14},
        {"<@_REF nums> foreach { t := t + x }; t", "10", 0},
        {"<@_REF nums> FOREACH { m := i * 10 + j }; m", "22", 0},
        {"<@_REF mixed> foreach { t := t + x; n := n + 1 }; t * 100 + n", "1253", 0},
        {"x := 7; <@_REF nums> foreach { t := t + x }; x", "7", 0},
        {"<@_REF nums> foreach ( 1 )", "0", 17},
        {"<@_REF nums> foreach { 1", "0", 18},
        {"<@_REF missing> + 1", "0", 13},
        {"<@_REF scalar> + 1", "0", 13},
        {"<@_REF nums + 1", "0", 13},
        // A loop whose body reads another array still walks its own.
        {"<@_REF nums> foreach { c := c + (<@_REF words> contains 'apple') }; c", "4", 0},
        {"<@_REF nums> foreach { <@_REF words> foreach { c := c + 1 } }; c", "12", 0},
    };
    RunCases(cases, std::size(cases), &request);
    EXPECT_EQ(TestArray::live, held) << "every array handed out is released";

    // Without a request no array can be read.
    EXPECT_EQ(Evaluate("<@_REF nums> + 1").error, 13);
    // The reference also works unmarked, and a marked one must close its segment.
    EXPECT_EQ(Evaluate("<@_REF nums> + 1", {}, &request, false).text, "3");
    EXPECT_EQ(Evaluate("\x01<@_REF nums> + 1", {}, &request, false).error, 11);
    EXPECT_EQ(TestArray::live, held);
}

// A foreach over an array without rows runs no body and goes on after it.
TEST(CalcEvaluatorTest, ForeachOverAnEmptyArrayRunsNoBody) {
    TestRequest request;
    const int32_t held = TestArray::live;
    // A body that does not run must still be read to its own closing brace: a brace in quotes or
    // an inner pair does not end it, and a missing one gives error 18. In the last row the inner
    // loop never sets c to 100, so the outer one counts 4 cells.
    const CalcCase cases[] = {
        {"<@_REF empty> foreach { t := 1 }; t + 5", "5", 0},
        {"<@_REF empty> foreach { t := 1 }", "0", 0},
        {"<@_REF empty> foreach { '}' { } }; 3", "3", 0},
        {"<@_REF empty> foreach { 1", "0", 18},
        {"<@_REF nums> foreach { <@_REF empty> foreach { c := 100 } c := c + 1 }; c", "4", 0},
    };
    RunCases(cases, std::size(cases), &request);
    EXPECT_EQ(TestArray::live, held);
}

// Character 1 opens and closes a segment. Inside quoted text an escaped apostrophe becomes 2, an
// escaped double quote 3 and an escaped backslash 4, so none of them can be taken for an end. An
// expression that is a single literal or variable gets no marks. An unclosed quote leaves an open
// mark, which evaluation reports as error 20.
TEST(CalcEvaluatorTest, MarksLiteralSegments) {
    struct Case {
        const char* input;
        const char* marked;
    };
    // A hexadecimal escape in C++ takes every hex digit that follows, so the literals are split
    // after it: in one piece, \x01abc would be read as a single escape.
    const Case cases[] = {
        {"1 + 2", "1 + 2"},
        {"'abc' = 'ABC'",
         "\x01"
         "abc\x01 = \x01"
         "ABC\x01"},
        {"'abc'", "abc"},
        {"<@VAR x> + 1", "\x01<@VAR x>\x01 + 1"},
        {"</@X> + 1", "\x01</@X>\x01 + 1"},
        {"@@x + 1", "\x01@@x\x01 + 1"},
        {"@@x", "@@x"},
        {"@@x;y", "\x01@@x\x01;y"},
        {"@@x[1,'a]'] + 1", "\x01@@x[1,'a]']\x01 + 1"},
        {"<@VAR x>@@y + 1", "\x01<@VAR x>@@y\x01 + 1"},
        {"'it\\'s' = \"a\\\"b\\\\\"",
         "\x01it\x02s\x01 = \x01"
         "a\x03"
         "b\x04\x01"},
        {"'a \"b\" c' = 1",
         "\x01"
         "a \"b\" c\x01 = 1"},
        {"<@IF x='1'>y</@IF>", "\x01<@IF x='1'>\x01y\x01</@IF>\x01"},
        {"<@VAR <@X>> + 1", "\x01<@VAR <@X>>\x01 + 1"},
        {"'abc",
         "\x01"
         "abc"},
        {"", ""},
    };
    for (const auto& c : cases) {
        CText text(c.input);
        TCalcEvaluator::MarkLiterals(text);
        EXPECT_EQ(std::string(text.IsEmpty() ? "" : text.GetString()), c.marked)
            << '[' << c.input << ']';
    }
}

// After marking, the owner expands tags and variables; each value stays one operand.
TEST(CalcEvaluatorTest, ExpandedValuesStayOneOperand) {
    struct Case {
        const char* expression;
        const char* reference;
        const char* value;
        const char* expected;
    };
    const Case cases[] = {
        {"@@x + 1", "@@x", "41", "42"},
        {"@@x = 'hello world'", "@@x", "hello world", "1"},
        {"<@VAR x> contains 'lo w'", "<@VAR x>", "hello world", "1"},
        {"@@x = 3", "@@x", "1 + 2", "0"},
        {"len(@@x)", "@@x", "a;b c", "5"},
    };
    for (const auto& c : cases) {
        CText text(c.expression);
        // Marking has to come before the value is put in. In len(@@x) the value a;b c then stays
        // inside one segment and counts 5 characters, where a bare semicolon would end the
        // statement. In @@x = 3 the value 1 + 2 stays a text and is not added up.
        TCalcEvaluator::MarkLiterals(text);
        text.ReplaceAllExact(c.reference, c.value);
        TCalcEvaluator evaluator(nullptr, "", "", "");
        EXPECT_EQ(evaluator.Evaluate(text), 0) << c.expression;
        EXPECT_EQ(text, c.expected) << c.expression;
    }
}

TEST(CalcEvaluatorTest, TellsNumbers) {
    struct Case {
        const char* text;
        bool number;
        Settings settings{};
    };
    // This is stricter than evaluation: --5 has the value 5 but is not a number here, since only
    // one sign is allowed. Whether 1,234 is a number depends on the thousands character given.
    const Case cases[] = {
        {" 12 ", true},
        {"-5", true},
        {"+ 5", true},
        {"true", true},
        {"num(101)", true},
        {"len(abc)", true},
        {"1e3", true},
        {"", false},
        {"x", false},
        {"--5", false},
        {"1 2", false},
        {"abc", false},
        {"'5'", false},
        {"$12", true, kDollar},
        {"12 $", true, kDollar},
        {"1,234", true, kThousandsComma},
        {"1,234", false},
    };
    for (const auto& c : cases) {
        TCalcEvaluator evaluator(nullptr, c.settings.decimal, c.settings.currency,
                                 c.settings.thousands);
        EXPECT_EQ(evaluator.IsNumber(c.text), c.number) << '[' << c.text << ']';
    }
}

TEST(CalcEvaluatorTest, ComparesValues) {
    struct Case {
        const char *a, *b;
        int32_t order;
    };
    // Both sides must read as numbers for a comparison by value: 10 is above 9, but against 9a it
    // is compared as text, and 1 sorts before 9.
    const Case cases[] = {
        {"10", "9", 1},     {"10", "9a", -1},  {"", "", 0},        {"", "a", -1},   {"a", "", 1},
        {"abc", "ABD", -1}, {"ab*", "abc", 0}, {"2.50", "2.5", 0}, {"-1", "1", -1}, {" 7 ", "7", 0},
    };
    TCalcEvaluator evaluator(nullptr, "", "", "");
    for (const auto& c : cases) {
        EXPECT_EQ(evaluator.CompareValues(c.a, c.b), c.order) << c.a << " vs " << c.b;
    }
}

TEST(CalcEvaluatorTest, ComparesWithWildcards) {
    struct Case {
        const char *a, *b;
        int32_t order;
    };
    // Only a star at the end is a wildcard, and it may be on either side. In a*c it is an ordinary
    // character, which sorts before b. Case is ignored for ASCII letters only, so the bytes 0xE9
    // and 0xC9 differ.
    const Case cases[] = {
        {"abc", "ABC", 0},    {"abc", "abd", -1},  {"abd", "abc", 1}, {"ab*", "abcdef", 0},
        {"abcdef", "ab*", 0}, {"ab", "abc", -1},   {"abc", "ab", 1},  {"ab", "ab*", 0},
        {"ab*", "ab", 0},     {"a*c", "abc", -1},  {"", "", 0},       {"", "*", 0},
        {"x", "", 1},         {"\xe9", "\xc9", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TCalcEvaluator::CompareWildcard(c.a, int32_t(std::strlen(c.a)), c.b,
                                                  int32_t(std::strlen(c.b))),
                  c.order)
            << c.a << " vs " << c.b;
    }
}

// A sort key holds the column, the direction (1 for descending) and the comparison: 1 text with
// case, 2 text without case, 3 numbers. Later keys decide between rows the earlier ones find
// equal. With {1, 0, 2} and {2, 1, 3} the a rows come first, 10 before 9, then b with 10 and B
// with 9: rows 4, 2, 1, 3.
TEST(CalcEvaluatorTest, OrdersArrayRows) {
    const TestArray array(2, 2, {{"b", "10"}, {"a", "9"}, {"B", "9"}, {"a", "10"}});
    TCalcEvaluator evaluator(nullptr, "", "", "");
    auto sorted = [&](const std::vector<TCalcSortKey>& keys) {
        std::vector<TCalcRowKey> rows;
        for (uint32_t row = 1; row <= 4; ++row) {
            rows.emplace_back(&array, row, int32_t(keys.size()), keys.data(), &evaluator);
        }
        std::vector<uint32_t> order = {1, 2, 3, 4};
        // The sort must be stable for the expected lists to be exact: compared only by the text
        // 10, row 1 has to stay before row 4.
        std::stable_sort(order.begin(), order.end(),
                         [&](uint32_t x, uint32_t y) { return rows[x - 1].IsLess(rows[y - 1]); });
        return order;
    };
    EXPECT_EQ(sorted({{1, 0, 2}, {2, 1, 3}}), (std::vector<uint32_t>{4, 2, 1, 3}));
    EXPECT_EQ(sorted({{1, 0, 1}, {2, 1, 3}}), (std::vector<uint32_t>{3, 4, 2, 1}));
    EXPECT_EQ(sorted({{2, 0, 3}, {1, 1, 1}}), (std::vector<uint32_t>{2, 3, 1, 4}));
    EXPECT_EQ(sorted({{2, 0, 1}}), (std::vector<uint32_t>{1, 4, 2, 3}));  // "10" < "9" as text

    const TCalcSortKey byName[] = {{1, 0, 2}};
    const TCalcRowKey first(&array, 1, 1, byName, &evaluator);
    const TCalcRowKey third(&array, 3, 1, byName, &evaluator);
    const TCalcRowKey second(&array, 2, 1, byName, &evaluator);
    EXPECT_TRUE(first.IsEqual(third));
    EXPECT_FALSE(first.IsEqual(second));
    EXPECT_TRUE(first.IsEqual(first));
    EXPECT_FALSE(first.IsLess(first));
    // Without case b and B are equal, so neither may be less than the other; std::stable_sort
    // depends on this.
    EXPECT_FALSE(first.IsLess(third));
    EXPECT_FALSE(third.IsLess(first));
}

// The table as written down: name, kind, token code or id or constant, argument bounds.
TEST(CalcEvaluatorTest, FunctionAndErrorTablesAreTranscribedByteForByte) {
    std::string lines;
    for (int32_t i = 0; i < kCalcFunctionCount; ++i) {
        const CalcFunctionRecord& r = CalcFunctionTable[i];
        EXPECT_EQ(r.nameLength, int32_t(std::strlen(r.name)));
        if (i > 0) {
            EXPECT_LT(std::strcmp(CalcFunctionTable[i - 1].name, r.name), 0) << r.name;
        }
        // A function leaves the value empty, and a constant is cut to a whole number. Bounds
        // outside the three known pairs show as ?, so an unexpected pair alters the digest.
        std::string value, bounds = "-";
        switch (r.kind) {
            case kCalcUnaryFunction:
                EXPECT_NE(r.unary, nullptr);
                if (r.lowerBound == -DBL_MAX && r.upperBound == DBL_MAX) {
                    bounds = "any";
                } else if (r.lowerBound == -1 && r.upperBound == 1) {
                    bounds = "-1 to 1";
                } else if (r.lowerBound == 0 && r.upperBound == DBL_MAX) {
                    bounds = "0 to max";
                } else {
                    bounds = "?";
                }
                break;
            case kCalcListFunction:
                EXPECT_NE(r.list, nullptr);
                break;
            case kCalcSpecialForm:
            case kCalcKeyword:
                value = std::to_string(r.code);
                break;
            default:
                value = std::to_string(int(r.constant));
                break;
        }
        lines +=
            std::string(r.name) + "|" + std::to_string(r.kind) + "|" + value + "|" + bounds + "\n";
    }
    // The lines are printed on a mismatch, because a digest cannot tell which entry changed.
    EXPECT_EQ(Md5Hex(lines), "b23cf07e53e6a959bb7629bd721b9501") << lines;

    std::string messages;
    for (const char* message : CalcErrorMessages) {
        messages += std::string(message) + "\n";
    }
    EXPECT_EQ(std::size(CalcErrorMessages), 25u);
    EXPECT_EQ(Md5Hex(messages), "04f070df431b493529823546a24ca0da");
}

}  // namespace
}  // namespace calc_evaluator_test
