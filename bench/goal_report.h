#pragma once
// Shared by the benchmark programs: runs each goal's two sides as pairs (A then B, B then A,
// several runs each in every repetition, each run long enough to last tens of milliseconds),
// takes the median of the repetitions' ratios and prints one line per goal:
//
//   goal <name> ratio=<median> spread=<min>-<max> limit=<goal> <met|missed|unsteady>
//
// Times are the benchmark thread's CPU time, not the wall clock: on a shared machine the wall
// clock also counts the moments the thread waited for a core, which is the machine's noise,
// not the work's cost. Pairs alternate their order (A B, B A, A B, ...) so that neither side
// always runs first, after the other has warmed or cooled the caches.
//
// `unsteady`: the spread (max - min of the pair ratios) is wider than a quarter of the limit's
// headroom, the room between the limit and parity (1 for a ratio against a baseline doing the
// same work, 0 for an absolute figure). Such a line says the machine was too busy to tell; it
// never counts as missed. `./nightlatch bench` collects the goal lines, prints them once at
// the end and exits non-zero only when one says `missed`.
//
// Usage, in a program's main():
//   nl::bench::GoalRunner run(argc, argv);          // takes --quick and --goal=<name> out of argv
//   run.info("BM_Something");                        // a figure, run once, no goal
//   run.pair("per_frame_call", "BM_Frame", "BM_Direct", 1.5);
//   run.samples("house_frame", [] { return p95Ms(); }, 0.1);   // an absolute figure
//   return run.finish();
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace nl::bench {

/// The calling thread's CPU time in seconds, for the figures a benchmark times itself.
inline double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

/// Keeps the real time per iteration of each benchmark run, by name, and its counters.
class TimeKeeper : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    std::map<std::string, std::map<std::string, double>> counters;
    bool quiet = false;

    bool ReportContext(const Context& c) override {
        if (contextShown_) return true;
        contextShown_ = true;
        return ConsoleReporter::ReportContext(c);
    }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
                seconds[r.benchmark_name()] = r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
                for (const auto& [k, v] : r.counters) counters[r.benchmark_name()][k] = v.value;
            }
        if (!quiet) ConsoleReporter::ReportRuns(runs);
    }

private:
    bool contextShown_ = false;
};

struct GoalResult {
    double median = 0, lo = 0, hi = 0;
    std::vector<double> ratios;
};

inline GoalResult summarise(std::vector<double> v) {
    GoalResult g;
    g.ratios = v;
    if (v.empty()) return g;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    g.median = n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
    g.lo = v.front();
    g.hi = v.back();
    return g;
}

/// "met", "missed" or "unsteady" for a summarised goal.
inline const char* verdict(const GoalResult& g, double limit, double parity) {
    const double headroom = limit - parity;
    if (g.hi - g.lo > 0.25 * headroom) return "unsteady";
    return g.median <= limit ? "met" : "missed";
}

class GoalRunner {
public:
    /// Repetitions per goal: 9 for the full run, 3 with --quick.
    int repetitions = 9;
    /// Runs of each side within one repetition; the repetition keeps each side's best.
    int subRuns = 3;
    /// Minimum seconds of each run of each side.
    double minTime = 0.05;
    TimeKeeper keeper;

    GoalRunner(int& argc, char** argv) {
        int out = 1;
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "--quick") == 0) quick = true;
            else if (std::strncmp(argv[i], "--goal=", 7) == 0) only_.push_back(argv[i] + 7);
            else argv[out++] = argv[i];
        }
        argc = out;
        if (quick) repetitions = 3, subRuns = 2, minTime = 0.03;
        // Each run lasts at least minTime; the user's flags (a filter, say) still apply to the
        // figures run once.
        static std::string minFlag;
        minFlag = "--benchmark_min_time=" + std::to_string(minTime);
        args_.assign(argv, argv + argc);
        static std::string colourFlag = "--benchmark_color=false";
        args_.insert(args_.begin() + 1, minFlag.data());
        args_.insert(args_.begin() + 1, colourFlag.data());
        int n = static_cast<int>(args_.size());
        benchmark::Initialize(&n, args_.data());
    }
    ~GoalRunner() { benchmark::Shutdown(); }

    bool quick = false;

    /// Seconds per iteration of one run of `benchmark` now (0 when it did not run).
    double once(const std::string& benchmark, bool print = false) {
        keeper.quiet = !print;
        keeper.seconds.erase(benchmark);
        benchmark::RunSpecifiedBenchmarks(&keeper, "^" + benchmark + "$");
        auto it = keeper.seconds.find(benchmark);
        return it == keeper.seconds.end() ? 0.0 : it->second;
    }

    /// A figure without a goal: run once, printed as Google Benchmark prints it.
    double info(const std::string& benchmark) { return only_.empty() ? once(benchmark, true) : 0.0; }

    /// Whether the goal runs: every goal, unless `--goal=<name>` (repeatable) picked some.
    bool wanted(const char* name) const {
        return only_.empty() || std::find(only_.begin(), only_.end(), name) != only_.end();
    }

    /// A goal on `measured` against `base`, two Google Benchmark benchmarks.
    GoalResult pair(const char* name, const std::string& measured, const std::string& base, double limit,
                    double parity = 1.0) {
        bool first = true;
        return pairOf(
            name, [&] { return once(measured, first); },
            [&] {
                const double b = once(base, first);
                first = false;
                return b;
            },
            limit, parity);
    }

    /// A goal on the ratio of two timed sides (each call returns a time, > 0): each repetition
    /// runs the sides in turns, A B, B A, A B, ..., `subRuns` times each, and keeps each side's
    /// best time (a shared machine only ever slows a run down); its ratio is A's best over B's.
    /// The goal's ratio is the median of the repetitions' ratios.
    GoalResult pairOf(const char* name, const std::function<double()>& measured, const std::function<double()>& base,
                      double limit, double parity = 1.0) {
        if (!wanted(name)) return {};
        std::vector<double> ratios;
        std::vector<double>& as = measuredSeconds[name];
        as.clear();
        double sa = 0, sb = 0;
        int turn = 0;
        for (int r = 0; r < repetitions; ++r) {
            double a = 0, b = 0;
            for (int k = 0; k < subRuns; ++k, ++turn) {
                double ta = 0, tb = 0;
                if (turn % 2 == 0) {
                    ta = measured();
                    tb = base();
                } else {
                    tb = base();
                    ta = measured();
                }
                if (ta <= 0 || tb <= 0) return {};
                a = k ? std::min(a, ta) : ta;
                b = k ? std::min(b, tb) : tb;
            }
            sa += a, sb += b;
            as.push_back(a);
            ratios.push_back(a / b);
        }
        pairTimes[name] = {sa / repetitions, sb / repetitions};
        return finishGoal(name, ratios, limit, parity);
    }

    /// A goal on a figure that is not a ratio (milliseconds, say): each repetition keeps the
    /// best of `subRuns` calls of `sample`.
    GoalResult samples(const char* name, const std::function<double()>& sample, double limit, double parity) {
        if (!wanted(name)) return {};
        std::vector<double> v;
        for (int r = 0; r < repetitions; ++r) {
            double best = sample();
            for (int k = 1; k < subRuns; ++k) best = std::min(best, sample());
            v.push_back(best);
        }
        return finishGoal(name, v, limit, parity);
    }

    /// A goal on figures already measured (one per repetition), e.g. from measuredSeconds.
    GoalResult figures(const char* name, const std::vector<double>& v, double limit, double parity) {
        if (!wanted(name) || v.empty()) return {};
        return finishGoal(name, v, limit, parity);
    }

    /// Seconds per iteration of the measured side of a pair goal, one per repetition.
    std::map<std::string, std::vector<double>> measuredSeconds;

    /// Mean seconds per iteration of both sides of a pair goal, for the info lines.
    std::map<std::string, std::pair<double, double>> pairTimes;

    /// Prints the goal lines (again, together, after the figures) and returns the exit status:
    /// the program always exits 0; `./nightlatch bench` judges the lines.
    int finish() {
        std::printf("\n");
        for (const std::string& l : lines_) std::printf("%s", l.c_str());
        std::fflush(stdout);
        return 0;
    }

private:
    std::vector<char*> args_;
    std::vector<std::string> only_;
    std::vector<std::string> lines_;

    GoalResult finishGoal(const char* name, const std::vector<double>& v, double limit, double parity) {
        GoalResult g = summarise(v);
        char buf[256];
        std::snprintf(buf, sizeof buf, "goal %s ratio=%.2f spread=%.2f-%.2f limit=%g %s\n", name, g.median, g.lo, g.hi,
                      limit, verdict(g, limit, parity));
        lines_.emplace_back(buf);
        std::printf("[%s: %d pairs done]\n", name, static_cast<int>(v.size()));
        std::fflush(stdout);
        return g;
    }
};

}  // namespace nl::bench
