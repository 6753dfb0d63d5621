// SPDX-License-Identifier: GPL-3.0-or-later
// A result text as a list of its printed values, so that the text and the named
// values come from one place and cannot disagree.
#pragma once

#include "report/quantity.h"
#include "report/report_line.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

// One printed value of a result text: the text before its line (a section
// heading, an empty line), the value, and what ends its line. A value printed in
// a table rather than on a report line of its own is not written by the list.
struct ReportItem {
    std::string_view lead;
    Quantity quantity;
    std::string_view end = kCrLf;
    bool ownLine = true;
};

// A value on a report line; `name` is the label unless the label needs its
// section to be understood ("Ток, А" of the critical point).
constexpr ReportItem Item(std::string_view lead, std::string_view key, std::string_view label,
                          double value, int decimals, std::string_view end = kCrLf,
                          std::string_view name = {}) {
    return {lead,
            {key, label, UnitOfLabel(label), name.empty() ? label : name, value, decimals},
            end,
            true};
}

// A value printed inside a table: part of the values, not of the lines.
constexpr ReportItem TableItem(std::string_view key, std::string_view name, double value,
                               int decimals) {
    return {{}, {key, name, UnitOfLabel(name), name, value, decimals}, {}, false};
}

// The lines of the items, each lead followed by its report line.
std::string ComposeReport(std::span<const ReportItem> items);

// The values of the items, in report order.
std::vector<Quantity> QuantitiesOf(std::span<const ReportItem> items);
