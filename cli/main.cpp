// SPDX-License-Identifier: GPL-3.0-or-later
// `timbral`: the front end. With a calculation name it calculates here, linking no
// GUI library, so that it starts fast and runs without any window system; with no
// arguments, or arguments for the window (Qt's -platform, -style ...), it becomes
// the window program beside it, with the same arguments.
#include "command_line.h"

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

constexpr std::string_view kWindowProgram = "timbral-window";
constexpr std::size_t kPipeBuffer = 64 << 10;     // Linux's default
constexpr std::size_t kLargePipeBuffer = 1 << 20; // what an ordinary user may ask for

// Writes all of `text`; false with errno set when the stream refuses it.
bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The window program is the sibling of this executable: found through
// /proc/self/exe, never through PATH or a shell.
[[noreturn]] void StartWindow(char *argv[]) {
    std::string self(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", self.data(), self.size());
    std::string path;
    if (n > 0 && static_cast<std::size_t>(n) < self.size()) {
        self.resize(static_cast<std::size_t>(n));
        path = self.substr(0, self.rfind('/') + 1) + std::string(kWindowProgram);
        execv(path.c_str(), argv);
    }
    const int error = n > 0 ? errno : ENOENT;
    const std::string message =
        "timbral: окно не запустилось: " + (path.empty() ? std::string(kWindowProgram) : path) +
        ": " + std::strerror(error) + '\n';
    WriteAll(STDERR_FILENO, message);
    _exit(kExitRefused);
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc < 2 || !SelectsCommandLine(argv[1]))
        StartWindow(argv);

    // A reader that goes away (`| head`) is reported by write(), not by a signal.
    std::signal(SIGPIPE, SIG_IGN);
    // A long sweep builds megabytes of CSV on several threads. Kept on the heap
    // rather than in mappings of their own, growing and freeing those texts costs no
    // unmapping, whose TLB flushes on every thread cost more than the arithmetic.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    const std::vector<std::string_view> args(argv + 1, argv + argc);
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
