// SPDX-License-Identifier: GPL-3.0-or-later
// `timbral`: the program users start. Its arguments are read once, by the command
// line's option table: asked to calculate, it calculates itself, plain C++ without
// any Qt library, so that it starts fast and runs without any window system;
// otherwise it becomes the window program `timbral-window` with the same arguments.
#include "cli/command_line.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kPipeBuffer = 64 << 10;     // Linux's default
constexpr std::size_t kLargePipeBuffer = 1 << 20; // what an ordinary user may ask for

// Becomes the window program; returns only when it cannot be started.
int StartWindow(char *argv[]) {
    const std::string path = HelperPath("timbral-window");
    execv(path.c_str(), argv);
    WriteAll(STDERR_FILENO, "timbral: не запускается " + path + ": " + std::strerror(errno) + '\n');
    return kExitRefused;
}

} // namespace

int main(int argc, char *argv[]) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (ProgramFor(args) == Program::Window)
        return StartWindow(argv);
    // A reader that goes away (`| head`) is reported by write(), not by a signal.
    std::signal(SIGPIPE, SIG_IGN);
    // A long sweep builds megabytes of CSV on several threads. Kept on the heap
    // rather than in mappings of their own, growing and freeing those texts costs no
    // unmapping, whose TLB flushes on every thread cost more than the arithmetic.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    const CommandLineResult result = RunCommandLine(args);
    WriteAll(STDERR_FILENO, result.err);
    std::size_t size = 0;
    for (const std::string &text : result.out)
        size += text.size();
    // A long sweep's megabytes go through a pipe in fewer, larger turns; where
    // stdout is no pipe, or the system says no, nothing changes.
    if (size > kPipeBuffer)
        fcntl(STDOUT_FILENO, F_SETPIPE_SZ, static_cast<int>(kLargePipeBuffer));
    bool written = true;
    for (const std::string &text : result.out)
        written = written && WriteAll(STDOUT_FILENO, text);
    if (!written || close(STDOUT_FILENO) != 0) {
        // A closed pipe is the reader's choice: no message. Anything else is said.
        if (errno != EPIPE)
            WriteAll(STDERR_FILENO,
                     std::string("timbral: вывод не записан: ") + std::strerror(errno) + '\n');
        return kExitWriteFailed;
    }
    return result.code;
}
