#pragma once
// Shared by the benchmark programs: runs each goal's two sides as pairs (A then B, B then A,
// several runs each in every repetition, each run long enough to last tens of milliseconds),
// runs the goals' repetitions in rounds (the first of every goal, then the second, ...), takes
// the median of each goal's repetitions and prints one line per goal:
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
//   run.info("BM_Something");                        // a figure, run once, at once, no goal
//   run.pair("per_frame_call", "BM_Frame", "BM_Direct", 1.5);
//   run.samples("house_frame", [] { return p95Ms(); }, 0.1, 0.0);   // an absolute figure
//   run.measure();                                   // every goal, in rounds of repetitions
//   ... info lines from run.pairTimes ...
//   return run.finish();
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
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
                // by the function's name: "BM_X/iterations:240" is kept as "BM_X"
                const std::string& name = r.run_name.function_name;
                seconds[name] = r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
                for (const auto& [k, v] : r.counters) counters[name][k] = v.value;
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
    /// Pairs of runs within one repetition (see pairOf); a figure with no baseline keeps the
    /// best of as many runs (see samples).
    int subRuns = 11;
    /// Minimum seconds of each run of each side.
    double minTime = 0.01;
    TimeKeeper keeper;

    GoalRunner(int& argc, char** argv) {
        int out = 1;
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "--quick") == 0) quick = true;
            else if (std::strcmp(argv[i], "--each") == 0) each = true;
            else if (std::strncmp(argv[i], "--goal=", 7) == 0) only_.push_back(argv[i] + 7);
            else argv[out++] = argv[i];
        }
        argc = out;
        if (quick) repetitions = 3, subRuns = 5;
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
    /// `--each`: print every run's time, to see why a goal reads unsteady.
    bool each = false;

    /// Seconds per iteration of one run of `benchmark` now (0 when it did not run).
    double once(const std::string& benchmark, bool print = false) {
        keeper.quiet = !print;
        keeper.seconds.erase(benchmark);
        benchmark::RunSpecifiedBenchmarks(&keeper, "^" + benchmark + "(/.*)?$");
        auto it = keeper.seconds.find(benchmark);
        return it == keeper.seconds.end() ? 0.0 : it->second;
    }

    /// A figure without a goal: run once, at once, printed as Google Benchmark prints it.
    double info(const std::string& benchmark) { return only_.empty() ? once(benchmark, true) : 0.0; }

    /// Whether the goal runs: every goal, unless `--goal=<name>` (repeatable) picked some; a
    /// goal that a picked one is read off (see derived) runs too.
    bool wanted(const char* name) const {
        if (only_.empty() || std::find(only_.begin(), only_.end(), name) != only_.end()) return true;
        for (const Derived& d : derived_)
            if (d.from == name && wanted(d.name.c_str())) return true;
        return false;
    }

    // ---- Goals. Each call below only names a goal; measure() runs them all, in rounds: the
    // first repetition of every goal, then the second of every goal, and so on. A goal's
    // repetitions are thus spread over the whole program's run rather than packed into a few
    // seconds of it, and a spell in which the machine runs slow (this one has spells of tens
    // of seconds) reaches a few repetitions of each goal, which the median leaves out.

    /// A goal on `measured` against `base`, two Google Benchmark benchmarks.
    void pair(const char* name, const std::string& measured, const std::string& base, double limit,
              double parity = 1.0, int runs = 0) {
        auto first = std::make_shared<bool>(true);
        pairOf(
            name, [this, measured, first] { return once(measured, *first); },
            [this, base, first] {
                const double b = once(base, *first);
                *first = false;
                return b;
            },
            limit, parity, runs);
    }

    /// A goal on the ratio of two timed sides (each call returns a time, > 0): each repetition
    /// runs the sides in turns, A B, B A, A B, ..., `runs` (by default `subRuns`) pairs of runs,
    /// and takes the median of the pairs' ratios: the two runs of a pair follow each other, so
    /// they meet the same moment of a shared machine, and the median leaves out the pair that
    /// straddled a change. The goal's ratio is the median of the repetitions' ratios, and its
    /// spread their range.
    void pairOf(const char* name, std::function<double()> measured, std::function<double()> base, double limit,
                double parity = 1.0, int runs = 0) {
        if (!wanted(name)) return;
        const int n = runs > 0 ? runs : subRuns;
        auto turn = std::make_shared<int>(0);
        const std::string key = name;
        add(name, limit, parity, [=, this](int) -> double {
            double a = 0, b = 0;
            std::vector<double> pairs;
            for (int k = 0; k < n; ++k, ++*turn) {
                double ta = 0, tb = 0;
                if (*turn % 2 == 0) {
                    ta = measured();
                    tb = base();
                } else {
                    tb = base();
                    ta = measured();
                }
                if (ta <= 0 || tb <= 0) return 0;
                if (each) std::printf("[%s: pair %d: %.4g s against %.4g s]\n", key.c_str(), k, ta, tb);
                a = k ? std::min(a, ta) : ta;
                b = k ? std::min(b, tb) : tb;
                pairs.push_back(ta / tb);
            }
            measuredSeconds[key].push_back(a);  // the sides' best runs, for figures drawn from their times
            baseSeconds_[key].push_back(b);
            return summarise(pairs).median;
        });
    }

    /// A goal on a figure that is not a ratio (milliseconds, say): each repetition keeps the
    /// best of `runs` (by default `subRuns`) calls of `sample`. Each call must do the same work
    /// (a world made afresh, say): a shared machine only ever slows a run down, so the best of
    /// a few is the figure least touched by what else the machine does.
    void samples(const char* name, std::function<double()> sample, double limit, double parity, int runs = 0) {
        if (!wanted(name)) return;
        const int n = runs > 0 ? runs : subRuns;
        const std::string key = name;
        add(name, limit, parity, [=, this](int) -> double {
            std::vector<double> figures;
            for (int k = 0; k < n; ++k) figures.push_back(sample());
            if (each)
                for (int k = 0; k < n; ++k) std::printf("[%s: run %d: %.4g]\n", key.c_str(), k, figures[k]);
            return *std::min_element(figures.begin(), figures.end());
        });
    }

    /// A goal whose every repetition `repetition` measures itself and returns its figure.
    void repeated(const char* name, std::function<double()> repetition, double limit, double parity) {
        if (!wanted(name)) return;
        add(name, limit, parity, [repetition](int) { return repetition(); });
    }

    /// A goal read off another goal's measured side, repetition by repetition: `figure` turns
    /// the side's best seconds per iteration into the goal's figure. Name it before the goal it
    /// is read off, so that picking it alone (`--goal=`) runs that one too.
    void derived(const char* name, const char* from, std::function<double(double)> figure, double limit,
                 double parity) {
        derived_.push_back({name, from, std::move(figure), limit, parity});
    }

    /// Runs every goal named so far, repetition by repetition in rounds (see above).
    void measure() {
        for (int r = 0; r < repetitions; ++r) {
            for (Goal& g : goals_) {
                if (g.failed) continue;
                const double v = g.repetition(r);
                if (v <= 0) g.failed = true;
                else g.values.push_back(v);
            }
            std::printf("[round %d of %d done]\n", r + 1, repetitions);
            std::fflush(stdout);
        }
        for (const auto& [key, base] : baseSeconds_) {
            const std::vector<double>& ours = measuredSeconds[key];
            const auto mean = [](const std::vector<double>& v) {
                return v.empty() ? 0.0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
            };
            pairTimes[key] = {mean(ours), mean(base)};
        }
        for (const Goal& g : goals_) {
            finishGoal(g.name.c_str(), g.failed ? std::vector<double>{} : g.values, g.limit, g.parity);
            for (const Derived& d : derived_)
                if (d.from == g.name && wanted(d.name.c_str())) {
                    std::vector<double> v;
                    if (!g.failed)
                        for (double s : measuredSeconds[g.name]) v.push_back(d.figure(s));
                    finishGoal(d.name.c_str(), v, d.limit, d.parity);
                }
        }
        goals_.clear();
        derived_.clear();
    }

    /// Best seconds per iteration of the measured side of a pair goal, one per repetition.
    std::map<std::string, std::vector<double>> measuredSeconds;

    /// Mean seconds per iteration of both sides of a pair goal, for the info lines.
    std::map<std::string, std::pair<double, double>> pairTimes;

    /// Prints the goal lines (again, together, after the figures) and returns the exit status:
    /// the program always exits 0; `./nightlatch bench` judges the lines.
    int finish() {
        if (!goals_.empty()) measure();
        std::printf("\n");
        for (const std::string& l : lines_) std::printf("%s", l.c_str());
        std::fflush(stdout);
        return 0;
    }

private:
    struct Goal {
        std::string name;
        double limit, parity;
        std::function<double(int)> repetition;  // one repetition's figure (0: did not run)
        std::vector<double> values;
        bool failed = false;
    };
    struct Derived {
        std::string name, from;
        std::function<double(double)> figure;
        double limit, parity;
    };
    std::vector<char*> args_;
    std::vector<std::string> only_;
    std::vector<std::string> lines_;
    std::vector<Goal> goals_;
    std::vector<Derived> derived_;
    std::map<std::string, std::vector<double>> baseSeconds_;  // the baseline's best run, by pair goal

    void add(const char* name, double limit, double parity, std::function<double(int)> repetition) {
        goals_.push_back({name, limit, parity, std::move(repetition), {}, false});
    }

    void finishGoal(const char* name, const std::vector<double>& v, double limit, double parity) {
        char buf[256];
        if (v.empty()) {
            // a benchmark that did not run is no figure, and no goal met
            std::snprintf(buf, sizeof buf, "goal %s not measured (a benchmark did not run) limit=%g missed\n", name, limit);
        } else {
            const GoalResult g = summarise(v);
            std::snprintf(buf, sizeof buf, "goal %s ratio=%.2f spread=%.2f-%.2f limit=%g %s\n", name, g.median, g.lo,
                          g.hi, limit, verdict(g, limit, parity));
        }
        lines_.emplace_back(buf);
    }
};

}  // namespace nl::bench
