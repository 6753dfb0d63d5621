// SPDX-License-Identifier: GPL-3.0-or-later
// Times the command line from process start to exit: one calculation beside a
// program that links Qt Core alone and prints a line, and a 10,000-point sweep
// beside one calculation.
// Each pair runs alternately `runs` times after one warm-up; medians are printed.
//
//   cli_runner <timbral> <cli_floor> [runs]
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <spawn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

extern char **environ;

namespace {

[[noreturn]] void Fail(const std::string &what) {
    std::fprintf(stderr, "cli_runner: %s\n", what.c_str());
    std::exit(1);
}

long long MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Milliseconds from the start of the process to its end; its stdout is read to
// the end as a pipe's reader would, its stderr dropped.
double Time(const std::vector<std::string> &args) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        Fail("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    std::vector<char *> argv;
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);

    const long long start = MonotonicNs();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        Fail("cannot start " + args[0]);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    std::size_t bytes = 0;
    char buffer[65536];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        bytes += static_cast<std::size_t>(n);
    close(pipeFds[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        Fail("waitpid");
    const long long end = MonotonicNs();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || bytes == 0)
        Fail(args[0] + " " + (args.size() > 1 ? args[1] : "") + " failed");
    return (end - start) / 1e6;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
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
    std::printf("  %-50s %9.2f\n", "floor: Qt Core alone, one line printed", floorMs);
    std::printf("  %-50s %9.2f %8.2f %8s\n", "timbral inductive", oneMs, oneMs / floorMs, "<= 1.5");
    std::printf("  %-50s %9.2f %8.2f %8s\n", "timbral inductive --sweep=U:100:300:10000", sweepMs,
                sweepMs / oneAgainMs, "<= 3");
    std::printf("  %-50s %9.2f %8.2f\n", "  (beside one calculation of that pair)", oneAgainMs,
                1.0);
    return 0;
}
