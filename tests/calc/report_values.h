// SPDX-License-Identifier: GPL-3.0-or-later
// Reading printed values back out of a report text, for table-driven checks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The values of the report lines of `text`, in order: the last word of every
// line that starts with two blanks.
inline std::vector<std::string> PrintedValues(std::string_view text) {
    std::vector<std::string> values;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        if (line.substr(0, 2) == "  " && line.find_first_not_of(' ') != std::string_view::npos) {
            const std::size_t lastBlank = line.rfind(' ');
            values.emplace_back(line.substr(lastBlank + 1));
        }
        start = end + 2;
    }
    return values;
}
