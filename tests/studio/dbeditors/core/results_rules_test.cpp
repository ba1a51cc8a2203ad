#include "studio/dbeditors/core/results_rules.h"

#include <gtest/gtest.h>

namespace corvane::dbeditors {
namespace {

TEST(ResultsRules, StoredStartRowsAsThePageShowsThem) {
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {
        {"", "1"},      {"0", "1"},   {"00", "1"},
        {"  0 ", "1"},  {"   ", "1"}, {"5", "5"},
        {" 12 ", "12"}, {"05", "05"}, {"<@ARG start>", "<@ARG start>"},
        {"-0", "-0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StartRowForPage(c.stored), c.shown) << '"' << c.stored << '"';
}

}  // namespace
}  // namespace corvane::dbeditors
