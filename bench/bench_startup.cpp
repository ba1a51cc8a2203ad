// Start-up of the studio program, timed from outside as spawn-to-exit wall time: the whole
// program under the offscreen platform until its main window shows and it ends itself
// (CORVANE_STARTUP_PROBE), each start in a fresh per-user folder, so that every run is a first
// start that makes its registry hives, sample database and layout. The floor is the same
// program answering --version: loading it and its libraries, and no more. Each start is paired
// with a floor run just before it, and the median of the pairs' differences is what start-up
// itself costs, set against the goal below.
//
// The second start opens examples/every_action.zaf from its command line and ends once the
// file's frame shows (CORVANE_STARTUP_PROBE=document), with the same goal. Named files
// open in the batch the main frame's timer starts, so its half second is part of the figure.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_table.h"

#ifndef CORVANE_PROGRAM
#error "CORVANE_PROGRAM names the built program"
#endif

extern char** environ;

namespace {

constexpr bench::Goal kGoal{
    .atMost = 1500.0,
    .note = "time, not a ratio: process starts and first-start files grow with the load"};
constexpr auto kStartLimit = std::chrono::seconds(60);
constexpr const char* kAboveFloor = "above_floor_ms";
// The bounds of the middle half of the pairs' differences.
constexpr const char* kAboveFloorLower = "above_floor_q1_ms";
constexpr const char* kAboveFloorUpper = "above_floor_q3_ms";

using Clock = std::chrono::steady_clock;

struct Spawned {
    std::string failure;  // empty when the program ran and exited 0
    double ms = 0;        // spawn to exit
};

// This process's environment less the variables a start must not inherit, plus `extra`.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
    static const char* const kDropped[] = {
        "DISPLAY=",      "WAYLAND_DISPLAY=",       "QT_QPA_PLATFORM=",
        "CORVANE_HOME=", "CORVANE_STARTUP_PROBE=", "ODBCINI="};
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const bool dropped = std::any_of(
            std::begin(kDropped), std::end(kDropped),
            [&](const char* name) { return std::strncmp(*entry, name, std::strlen(name)) == 0; });
        if (!dropped)
            env.push_back(*entry);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// Runs the program with the arguments and environment, its output thrown away except stderr,
// which explains a failure. Killed after kStartLimit.
Spawned Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    Spawned result;
    int errPipe[2];
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        result.failure = std::string("pipe: ") + std::strerror(errno);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (const std::string& entry : environment)
        env.push_back(const_cast<char*>(entry.c_str()));
    env.push_back(nullptr);

    const Clock::time_point start = Clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(errPipe[1]);
    if (spawned != 0) {
        close(errPipe[0]);
        result.failure = "cannot start " + argv[0] + ": " + std::strerror(spawned);
        return result;
    }
    std::string err;
    bool timedOut = false;
    pollfd fd = {errPipe[0], POLLIN, 0};
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            start + kStartLimit - Clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        if (poll(&fd, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
            break;
        char buffer[4096];
        const ssize_t got = read(errPipe[0], buffer, sizeof buffer);
        if (got > 0)
            err.append(buffer, static_cast<size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    close(errPipe[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (timedOut)
        result.failure = "killed after 60 s: " + err;
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        result.failure = "did not exit 0: " + err;
    return result;
}

Spawned Version() {
    return Spawn({CORVANE_PROGRAM, "--version"}, ChildEnvironment({}));
}

// A first start in a new per-user folder holding the empty handler list (without it the program
// waits on its "no plug-ins" box); the user data source list goes there too, so the sample data
// source is made each time and the user's own list is left alone.
// With an application file, a copy of the example in that folder is named on the command line
// and the start ends once its frame shows.
Spawned FirstStart(bool withFile) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "corvane-bench-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr)
        return {"cannot create a temporary CORVANE_HOME", 0};
    const std::string home = tmpl;
    std::ofstream(home + "/handlers.ini").close();
    std::vector<std::string> argv = {CORVANE_PROGRAM};
    if (withFile) {
        const std::string example = std::string(CORVANE_SOURCE_DIR) + "/examples/every_action.zaf";
        std::error_code copied;
        std::filesystem::copy_file(example, home + "/every_action.zaf", copied);
        if (copied)
            return {"cannot copy " + example + ": " + copied.message(), 0};
        argv.push_back(home + "/every_action.zaf");
    }
    const Spawned result = Spawn(
        argv,
        ChildEnvironment({"QT_QPA_PLATFORM=offscreen",
                          withFile ? "CORVANE_STARTUP_PROBE=document" : "CORVANE_STARTUP_PROBE=1",
                          "CORVANE_HOME=" + home, "ODBCINI=" + home + "/odbc.ini"}));
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return result;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void VersionFloor(benchmark::State& state) {
    for (auto _ : state) {
        const Spawned run = Version();
        if (!run.failure.empty()) {
            state.SkipWithError(run.failure.c_str());
            return;
        }
        state.SetIterationTime(run.ms / 1000);
    }
}

void StartPairedWithFloor(benchmark::State& state, bool withFile) {
    std::vector<double> floors;
    std::vector<double> differences;
    for (auto _ : state) {
        const Spawned floor = Version();
        const Spawned start = floor.failure.empty() ? FirstStart(withFile) : floor;
        if (!start.failure.empty()) {
            state.SkipWithError(start.failure.c_str());
            return;
        }
        state.SetIterationTime(start.ms / 1000);
        floors.push_back(floor.ms);
        differences.push_back(start.ms - floor.ms);
    }
    state.counters["floor_ms"] = Median(floors);
    std::sort(differences.begin(), differences.end());
    const bench::Quartiles above = bench::QuartilesOf(differences);
    state.counters[kAboveFloor] = above.median;
    state.counters[kAboveFloorLower] = above.lower;
    state.counters[kAboveFloorUpper] = above.upper;
}

void StartToMainWindow(benchmark::State& state) {
    StartPairedWithFloor(state, false);
}

void StartToApplicationFileFrame(benchmark::State& state) {
    StartPairedWithFloor(state, true);
}

// Keeps each start's distance above the floor to set against the goal after the report.
// Colours only on a terminal: the library's colour flag reaches only the reporters it makes.
class GoalReporter : public benchmark::ConsoleReporter {
public:
    GoalReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto median = run.counters.find(kAboveFloor);
            const auto lower = run.counters.find(kAboveFloorLower);
            const auto upper = run.counters.find(kAboveFloorUpper);
            if (run.run_type == Run::RT_Iteration && !run.error_occurred &&
                median != run.counters.end() && lower != run.counters.end() &&
                upper != run.counters.end())
                aboveFloor_[run.run_name.function_name] = {
                    lower->second.value, median->second.value, upper->second.value};
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The start's distance above the floor; none when it never ran.
    std::optional<bench::Quartiles> AboveFloor(const std::string& name) const {
        const auto found = aboveFloor_.find(name);
        if (found == aboveFloor_.end())
            return std::nullopt;
        return found->second;
    }

private:
    std::map<std::string, bench::Quartiles> aboveFloor_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("VersionFloor", VersionFloor)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2);
    benchmark::RegisterBenchmark("StartToMainWindow", StartToMainWindow)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(5);
    benchmark::RegisterBenchmark("StartToApplicationFileFrame", StartToApplicationFileFrame)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(5);
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* name : {"StartToMainWindow", "StartToApplicationFileFrame"}) {
        const std::optional<bench::Quartiles> above = reporter.AboveFloor(name);
        bench::WriteTableRow(std::string(name) + ", above the --version floor", above, kGoal,
                             " ms");
        if (!above)
            continue;
        std::printf(
            "%s above the --version floor: %.0f ms (middle half %.0f-%.0f ms); goal: at "
            "most %.0f ms\n",
            name, above->median, above->lower, above->upper, kGoal.atMost);
        if (!bench::GoalMet(*above, kGoal))
            std::printf("GOAL MISSED: %s is %.0f ms over the goal\n", name,
                        above->median - kGoal.atMost);
    }
    benchmark::Shutdown();
    return 0;
}
