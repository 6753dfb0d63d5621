// SPDX-License-Identifier: GPL-3.0-or-later
// `timbral`: the front end, plain C++ that links no Qt at all, so that it costs
// the window's start-up next to nothing. With a calculation name (or --help,
// --version) it becomes the command line `timbral-cli`, which links Qt Core alone
// and no GUI library; with no arguments, or arguments for the window (Qt's
// -platform, -style ...), it becomes the window program `timbral-window`. Both are
// its siblings, found through /proc/self/exe, never through PATH or a shell, and
// get the same arguments.
#include "cli/selects.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr int kExitNotStarted = 1;

[[noreturn]] void Become(std::string_view program, char *argv[]) {
    std::string self(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", self.data(), self.size());
    std::string path(program);
    int error = ENOENT;
    if (n > 0 && static_cast<std::size_t>(n) < self.size()) {
        self.resize(static_cast<std::size_t>(n));
        path = self.substr(0, self.rfind('/') + 1) + path;
        execv(path.c_str(), argv);
        error = errno;
    }
    const std::string message =
        "timbral: не запускается " + path + ": " + std::strerror(error) + '\n';
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, message.data(), message.size());
    _exit(kExitNotStarted);
}

} // namespace

int main(int argc, char *argv[]) {
    Become(argc >= 2 && SelectsCommandLine(argv[1]) ? "timbral-cli" : "timbral-window", argv);
}
