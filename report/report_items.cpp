// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/report_items.h"

std::string ComposeReport(std::span<const ReportItem> items) {
    std::string text;
    for (const ReportItem &item : items) {
        text += item.lead;
        if (item.ownLine)
            text += ReportLine(item.quantity.label, item.quantity.value, item.quantity.decimals,
                               item.end);
    }
    return text;
}

std::vector<Quantity> QuantitiesOf(std::span<const ReportItem> items) {
    std::vector<Quantity> quantities;
    quantities.reserve(items.size());
    for (const ReportItem &item : items)
        quantities.push_back(item.quantity);
    return quantities;
}
