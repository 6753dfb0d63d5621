// SPDX-License-Identifier: GPL-3.0-or-later
// What the process-timing runners share: starting a program with an argv, its
// stdout read to the end through a pipe as a reader would, the monotonic clock
// around it, and the median of the runs.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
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

inline long long MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Spawned {
    std::string out;          // stdout, when it is kept
    std::size_t outBytes = 0; // how much the program wrote on stdout
    int status = 0;           // as wait4() gives it
    rusage usage{};
    long long startNs = 0; // MonotonicNs() just before the start
    long long endNs = 0;   // and just after the end
};

// Runs `args` (args[0] a path) to its end, stderr written to `errPath`. A fault of
// the runner itself ends the runner with `runner`'s name on stderr.
inline Spawned SpawnTimed(const char *runner, const std::vector<std::string> &args,
                          const char *errPath, bool keepOut) {
    const auto fail = [runner](const std::string &what) {
        std::fprintf(stderr, "%s: %s\n", runner, what.c_str());
        std::exit(1);
    };
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        fail("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath, O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    std::vector<char *> argv;
    argv.reserve(args.size() + 1);
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);

    Spawned run;
    run.startNs = MonotonicNs();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        fail("cannot start " + args[0]);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    char buffer[65536];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        run.outBytes += static_cast<std::size_t>(n);
        if (keepOut)
            run.out.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);
    if (wait4(pid, &run.status, 0, &run.usage) != pid)
        fail("wait4");
    run.endNs = MonotonicNs();
    return run;
}
