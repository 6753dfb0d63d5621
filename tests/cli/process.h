// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a program as a user's shell would, with an argv and no shell, and gives
// back what it wrote on stdout and stderr and how it ended.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

struct ProcessRun {
    bool exited = false; // ended by exit(), not by a signal
    int code = -1;       // the exit code when `exited`
    int signal = 0;      // the signal otherwise
    std::string out;
    std::string err;
};

struct ProcessOptions {
    // Variables taken out of the environment, and variables set ("NAME=VALUE").
    std::vector<std::string> unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    std::vector<std::string> set;
    // The reader closes stdout after this many bytes (a `| head`), when set.
    std::size_t closeAfter = static_cast<std::size_t>(-1);
    // stdout goes to this file instead of a pipe, when set (e.g. /dev/full).
    std::string stdoutFile;
};

ProcessRun RunProcess(const std::vector<std::string> &argv, const ProcessOptions &options = {});

// Starts a program without waiting for it; its streams go to /dev/null.
pid_t StartProcess(const std::vector<std::string> &argv, const ProcessOptions &options = {});
