// SPDX-License-Identifier: GPL-3.0-or-later
// Which program a first argument is for: the command line or the window. Shared by
// the front end, which links nothing else, and the command line's own checks.
#pragma once

#include <array>
#include <string_view>

// The command line's options; those ending in "=" take a value.
inline constexpr std::array<std::string_view, 9> kCommandLineOptions = {
    "--help",       "--version", "--yes",    "--full", "--customer=",
    "--developer=", "--json",    "--sweep=", "--log"};

// Whether a first argument selects the command line rather than the window: a
// calculation name, one of the command line's options, or any word that is no
// option (an unknown calculation, which the command line refuses). Everything else
// that starts with "-" is the window's (Qt's -platform, -style ...).
constexpr bool SelectsCommandLine(std::string_view first) {
    for (std::string_view option : kCommandLineOptions)
        if (first == option || (option.back() == '=' && first.substr(0, option.size()) == option))
            return true;
    return !first.empty() && first.front() != '-';
}
