// SPDX-License-Identifier: GPL-3.0-or-later
// A printed value of a report, named so that callers other than the report (the
// command line, sweeps, the simulation check) can find it without parsing text.
#pragma once

#include <string_view>

struct Quantity {
    std::string_view key; // short symbol, unique within one report: "Pg", "C", "C2"
    std::string_view label; // the report's label as printed: "Габаритная мощность, Вт"
    std::string_view unit; // the unit at the end of the label ("Вт"), empty for a ratio
    std::string_view name; // a self-contained name for use outside the report
                           // ("Ток критической точки, А"); the label where it is one
    double value = 0; // unrounded, in the report's unit (mH for "мГн")
    int decimals = 0; // decimals the report prints
};

// The unit of a label: what follows its last ", ", or nothing.
constexpr std::string_view UnitOfLabel(std::string_view label) {
    const std::size_t comma = label.rfind(", ");
    if (comma == std::string_view::npos)
        return {};
    return label.substr(comma + 2);
}
