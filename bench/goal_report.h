#pragma once
// Shared by the benchmark programs: runs each goal's two sides as pairs (A then B, A then B,
// several repetitions, each long enough to last tens of milliseconds), takes the median of the
// pair ratios and prints one line per goal:
//
//   goal <name> ratio=<median> spread=<min>-<max> limit=<goal> <met|missed|unsteady>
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

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace nl::bench {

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
                seconds[r.benchmark_name()] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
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
    /// Repetitions per goal: 9 pairs of at least 0.1 s a side for the full run, 3 of 0.05 s with --quick.
    int repetitions = 9;
    /// Minimum seconds of each repetition of each side.
    double minTime = 0.1;
    TimeKeeper keeper;

    GoalRunner(int& argc, char** argv) {
        int out = 1;
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "--quick") == 0) quick = true;
            else if (std::strncmp(argv[i], "--goal=", 7) == 0) only_.push_back(argv[i] + 7);
            else argv[out++] = argv[i];
        }
        argc = out;
        if (quick) repetitions = 3, minTime = 0.05;
        // Each repetition lasts at least minTime; the user's flags (a filter, say) still apply
        // to the figures run once.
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

    /// A goal on `measured` against `base`: pairs of repetitions, ratio = median of measured/base.
    GoalResult pair(const char* name, const std::string& measured, const std::string& base, double limit,
                    double parity = 1.0) {
        if (!wanted(name)) return {};
        std::vector<double> ratios;
        std::vector<double>& as = measuredSeconds[name];
        as.clear();
        double sa = 0, sb = 0;
        for (int r = 0; r < repetitions; ++r) {
            const double a = once(measured, r == 0);
            const double b = once(base, r == 0);
            if (a <= 0 || b <= 0) return {};
            sa += a, sb += b;
            as.push_back(a);
            ratios.push_back(a / b);
        }
        pairTimes[name] = {sa / repetitions, sb / repetitions};
        return finishGoal(name, ratios, limit, parity);
    }

    /// A goal on a figure that is not a ratio (milliseconds, a ratio of two sizes...): `sample`
    /// is called once per repetition.
    GoalResult samples(const char* name, const std::function<double()>& sample, double limit, double parity) {
        if (!wanted(name)) return {};
        std::vector<double> v;
        for (int r = 0; r < repetitions; ++r) v.push_back(sample());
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
