// SPDX-License-Identifier: GPL-3.0-or-later
// Composition of a page's report: the header (title and input echo) and the
// footer. Plain C++ on UTF-8 text with CR LF line ends.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

// The sub-page of the rectifier page a calculation was made on.
enum class RectifierKind { Inductive, Capacitive, RectForm };

// The rectifier inputs as echoed in the header, converted afresh from the fields.
struct RectifierEcho {
    double U = 0;
    int F = 0;
    // A whole-number text is echoed as such; one with a fraction with two decimals.
    std::variant<int, double> E = 0;
    double A = 0;
    double P = 0;
    std::optional<double> Q; // the duty ratio, on the rectangular-supply page only
};

struct StabilizerEcho {
    double E2 = 0;
    double E1 = 0;
    int F = 0;
    double UP = 0;
    double YM = 0;
    double Y0 = 0;
    double A = 0;
};

// The kind of rectifier named in the title: "ИНДУКТИВНОЙ НАГРУЗКОЙ" or "ЕМКОСТНОЙ
// НАГРУЗКОЙ", and the second title line on the rectangular-supply page.
std::string RectifierTitle(RectifierKind page, bool inductiveReaction);

std::string RectifierHeader(std::string_view title, std::string_view scheme,
                            const RectifierEcho &echo);

// `upperType` is the stabilizer type already in capitals ("ПОНИЖАЮЩИЙ").
std::string StabilizerHeader(std::string_view upperType, const StabilizerEcho &echo);

// The rule and the customer, developer and date lines; no line end after the date.
std::string ReportFooter(std::string_view customer, std::string_view developer,
                         std::string_view date);
