// SPDX-License-Identifier: GPL-3.0-or-later
// Times the command line from process start to exit: one calculation beside a C
// program that prints a line, and a 10,000-point sweep beside one calculation.
// Each pair runs alternately `runs` times after one warm-up; medians are printed.
//
//   cli_runner <timbral> <cli_floor> [runs]
#include "bench/timed_spawn.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string &what) {
    std::fprintf(stderr, "cli_runner: %s\n", what.c_str());
    std::exit(1);
}

// Milliseconds from the start of the process to its end; its stdout is read to
// the end as a pipe's reader would, its stderr dropped.
double Time(const std::vector<std::string> &args) {
    const Spawned run = SpawnTimed("cli_runner", args, "/dev/null", false);
    if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0 || run.outBytes == 0)
        Fail(args[0] + " " + (args.size() > 1 ? args[1] : "") + " failed");
    return (run.endNs - run.startNs) / 1e6;
}

// The medians of `a` and `b`, started alternately.
std::pair<double, double> Compare(const std::vector<std::string> &a,
                                  const std::vector<std::string> &b, int runs) {
    Time(a);
    Time(b);
    std::vector<double> ta, tb;
    for (int i = 0; i < runs; ++i) {
        ta.push_back(Time(a));
        tb.push_back(Time(b));
    }
    return {Median(ta), Median(tb)};
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc < 3)
        Fail("usage: cli_runner <timbral> <cli_floor> [runs]");
    const int runs = argc > 3 ? std::atoi(argv[3]) : 20;
    if (runs < 1)
        Fail("runs must be at least 1");
    const std::string timbral = argv[1];
    const std::vector<std::string> one = {timbral, "inductive"};
    const std::vector<std::string> sweep = {timbral, "inductive", "--sweep=U:100:300:10000"};

    const auto [oneMs, floorMs] = Compare(one, {argv[2]}, runs);
    const auto [sweepMs, oneAgainMs] = Compare(sweep, one, runs);

    std::printf("\nCommand line, process start to exit; medians of %d runs each, alternating:\n\n",
                runs);
    std::printf("  %-50s %9s %8s %8s\n", "", "ms", "ratio", "target");
    std::printf("  %-50s %9.2f\n", "floor: a C program printing one line", floorMs);
    std::printf("  %-50s %9.2f %8.2f %8s\n", "timbral inductive", oneMs, oneMs / floorMs, "<= 2");
    std::printf("  %-50s %9.2f %8.2f %8s\n", "timbral inductive --sweep=U:100:300:10000", sweepMs,
                sweepMs / oneAgainMs, "<= 3");
    std::printf("  %-50s %9.2f %8.2f\n", "  (beside one calculation of that pair)", oneAgainMs,
                1.0);
    return 0;
}
