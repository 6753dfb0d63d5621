// SPDX-License-Identifier: GPL-3.0-or-later
// Which program a first argument is for: the command line or the window. Shared by
// the front end, which links nothing else, and the command line's own checks.
#pragma once

#include <array>
#include <string_view>

// The command line's options; those ending in "=" take a value.
inline constexpr std::array<std::string_view, 11> kCommandLineOptions = {
    "--help", "--version", "--yes", "--full",    "--customer=", "--developer=",
    "--json", "--sweep=",  "--log", "--design=", "--pdf="};

// Whether a first argument names a file rather than a calculation: a design
// (`timbral FILE.timbral`, as the desktop opens one) or any path. No calculation's
// name has a "/" or a suffix.
constexpr bool NamesFile(std::string_view first) {
    constexpr std::string_view suffix = ".timbral";
    return first.find('/') != std::string_view::npos ||
           (first.size() > suffix.size() && first.substr(first.size() - suffix.size()) == suffix);
}

// Whether a first argument selects the command line rather than the window: a
// calculation name, one of the command line's options, or any word that is no
// option and no file (an unknown calculation, which the command line refuses).
// Everything else is the window's: a design file to open, or an argument that
// starts with "-" (Qt's -platform, -style ...).
constexpr bool SelectsCommandLine(std::string_view first) {
    for (std::string_view option : kCommandLineOptions)
        if (first == option || (option.back() == '=' && first.substr(0, option.size()) == option))
            return true;
    return !first.empty() && first.front() != '-' && !NamesFile(first);
}
