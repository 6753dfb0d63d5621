// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/cli/process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char **environ;

namespace {

std::vector<std::string> Environment(const ProcessOptions &options) {
    std::vector<std::string> env;
    for (char **entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        const std::string name = variable.substr(0, variable.find('='));
        bool drop = false;
        for (const std::string &unset : options.unset)
            drop = drop || name == unset;
        for (const std::string &set : options.set)
            drop = drop || name == set.substr(0, set.find('='));
        if (!drop)
            env.push_back(variable);
    }
    env.insert(env.end(), options.set.begin(), options.set.end());
    return env;
}

std::vector<char *> Pointers(std::vector<std::string> &strings) {
    std::vector<char *> pointers;
    pointers.reserve(strings.size() + 1);
    for (std::string &s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

[[noreturn]] void Fail(const std::string &what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

pid_t Spawn(const std::vector<std::string> &argv, const ProcessOptions &options,
            posix_spawn_file_actions_t &actions) {
    std::vector<std::string> args = argv;
    std::vector<std::string> env = Environment(options);
    std::vector<char *> argp = Pointers(args);
    std::vector<char *> envp = Pointers(env);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    if (error != 0) {
        errno = error;
        Fail("cannot start " + argv[0]);
    }
    return pid;
}

} // namespace

ProcessRun RunProcess(const std::vector<std::string> &argv, const ProcessOptions &options) {
    int outPipe[2] = {-1, -1};
    int errPipe[2];
    if ((options.stdoutFile.empty() && pipe2(outPipe, O_CLOEXEC) != 0) ||
        pipe2(errPipe, O_CLOEXEC) != 0)
        Fail("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (options.stdoutFile.empty())
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.stdoutFile.c_str(),
                                         O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    const pid_t pid = Spawn(argv, options, actions);
    posix_spawn_file_actions_destroy(&actions);
    if (outPipe[1] >= 0)
        close(outPipe[1]);
    close(errPipe[1]);

    // Both streams at once, so that a full pipe never blocks the program.
    ProcessRun run;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = outPipe[0] >= 0 ? 2 : 1;
    if (outPipe[0] < 0)
        fds[0].fd = -1;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            Fail("poll");
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            std::string &text = i == 0 ? run.out : run.err;
            std::size_t room = 65536;
            if (i == 0 && options.closeAfter != static_cast<std::size_t>(-1))
                room = std::min(room, options.closeAfter - run.out.size());
            char buffer[65536];
            const ssize_t n = room > 0 ? read(fds[i].fd, buffer, room) : 0;
            if (n > 0)
                text.append(buffer, static_cast<std::size_t>(n));
            const bool enough = i == 0 && run.out.size() >= options.closeAfter;
            if (n <= 0 || enough) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            Fail("waitpid");
    run.exited = WIFEXITED(status);
    run.code = run.exited ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return run;
}

pid_t StartProcess(const std::vector<std::string> &argv, const ProcessOptions &options) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const pid_t pid = Spawn(argv, options, actions);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}
