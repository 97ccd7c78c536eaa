#pragma once
// Shared by the benchmark programs: keeps each benchmark's time per iteration, then prints the
// `goal <name> ratio=<measured> limit=<goal> <met|missed>` lines that `./nightlatch bench`
// collects at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace nl::bench {

class GoalReport : public benchmark::ConsoleReporter {
public:
    /// Seconds per iteration, by benchmark name.
    std::map<std::string, double> seconds;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                seconds[r.benchmark_name()] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
    bool has(const char* a, const char* b) const { return seconds.count(a) && seconds.count(b); }
    double at(const char* name) { return seconds[name]; }
    /// The goal line for `measured` against `base` (both ran), or nothing when either did not.
    void goal(const char* name, const char* measured, const char* base, double limit) {
        if (!has(measured, base)) return;
        const double ratio = seconds[measured] / seconds[base];
        std::printf("goal %s ratio=%.2f limit=%.1f %s\n", name, ratio, limit, ratio <= limit ? "met" : "missed");
    }
};

}  // namespace nl::bench
