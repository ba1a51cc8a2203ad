#pragma once
// The goal of a benchmark's case, and the row each case adds to the one table that `./dev bench`
// prints after running the programs: with CORVANE_BENCH_TABLE naming a file, every case appends a
// tab-separated line to it (program, case, median, middle half, goal, result, note). Each goal is
// written once, where its program reports the case.

#include <errno.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace bench {

struct Goal {
    // The figure the case should stay at or under; 0 when the case has none.
    double atMost = 0;
    // The upper quartile must stay under it too, for a case whose spread matters as much as its
    // middle.
    bool onMiddleHalf = false;
    // Why the case's figure cannot be steadied on a busy machine, when it cannot.
    const char* note = "";
};

// The value a fraction q of the way through the sorted values, between neighbours.
inline double Quantile(const std::vector<double>& sorted, double q) {
    const double at = q * double(sorted.size() - 1);
    const size_t below = size_t(at);
    if (below + 1 >= sorted.size()) {
        return sorted.back();
    }
    return sorted[below] + (at - double(below)) * (sorted[below + 1] - sorted[below]);
}

// The median and the bounds of the middle half of a case's figures.
struct Quartiles {
    double lower = 0;
    double median = 0;
    double upper = 0;
};

// Of figures in ascending order, at least one.
inline Quartiles QuartilesOf(const std::vector<double>& sorted) {
    return {Quantile(sorted, 0.25), Quantile(sorted, 0.5), Quantile(sorted, 0.75)};
}

inline bool GoalMet(const Quartiles& figures, const Goal& goal) {
    return (goal.onMiddleHalf ? figures.upper : figures.median) <= goal.atMost;
}

// "at most 3" or "middle half at most 1.2", with the unit after the number; empty without a goal.
inline std::string GoalText(const Goal& goal, const char* unit) {
    if (goal.atMost <= 0) {
        return "";
    }
    char text[80];
    std::snprintf(text, sizeof text, "%sat most %g%s", goal.onMiddleHalf ? "middle half " : "",
                  goal.atMost, unit);
    return text;
}

// Appends the case's row to the table file, when the run was asked for one; a case without
// figures did not run. The figures are ratios, or quantities in `unit`.
inline void WriteTableRow(const std::string& label, const std::optional<Quartiles>& figures,
                          const Goal& goal, const char* unit = "") {
    const char* path = std::getenv("CORVANE_BENCH_TABLE");
    if (path == nullptr || *path == '\0') {
        return;
    }
    std::string median = "-";
    std::string middle = "-";
    const char* result = "did not run";
    if (figures) {
        char text[80];
        // A ratio to two places; a quantity in whole units.
        const int places = *unit == '\0' ? 2 : 0;
        std::snprintf(text, sizeof text, "%.*f%s", places, figures->median, unit);
        median = text;
        std::snprintf(text, sizeof text, "%.*f-%.*f%s", places, figures->lower, places,
                      figures->upper, unit);
        middle = text;
        result = goal.atMost <= 0 ? "no goal" : GoalMet(*figures, goal) ? "met" : "missed";
    }
    FILE* file = std::fopen(path, "a");
    if (file == nullptr) {
        std::perror(path);
        return;
    }
    std::fprintf(file, "%s\t%s\t%s\t%s\t%s\t%s\t%s\n", program_invocation_short_name, label.c_str(),
                 median.c_str(), middle.c_str(), GoalText(goal, unit).c_str(), result, goal.note);
    std::fclose(file);
}

}  // namespace bench
