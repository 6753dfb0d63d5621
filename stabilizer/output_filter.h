// SPDX-License-Identifier: GPL-3.0-or-later
// The table of output LC filters of one, two and three sections that opens the
// result of the step-down stabilizer.
#pragma once

#include "report/report_items.h"
#include "stabilizer/stabilizer_input.h"

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct OutputFilter {
    double Q = 0;                 // smoothing coefficient of the filter, a ratio
    std::array<double, 3> C = {}; // filter capacitance for 1, 2, 3 sections, uF
    std::array<double, 3> U = {}; // ripple voltage for 1, 2, 3 sections, V
};

inline constexpr std::string_view kFilterNotPositive =
    "Выходное напряжение слишком близко к входному: "
    "коэффициент сглаживания фильтра не положителен";

// Raised when the inputs passed their checks but the calculation cannot be made:
// the window shows what() with ShowError and stores nothing.
class StabilizerRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The filter for the inputs (E1, E2, F and UP are used) and the choke inductance
// L in mH. Throws StabilizerRefused with kFilterNotPositive when the smoothing
// coefficient is zero or negative (E1/E2 of 0.98 and more), NumericError when a
// value is not a finite number.
OutputFilter ComputeOutputFilter(const StabilizerInput &in, double L);

// The table of 54-character lines and the empty line after it.
std::string FilterTable(const OutputFilter &f);

// The table's values by rows (capacitance and ripple of 1, 2 and 3 sections), then
// the smoothing coefficient on its report line without a line end of its own.
std::vector<ReportItem> OutputFilterReport(const OutputFilter &f);

// The block: the table of 54-character lines, an empty line, and the
// smoothing-coefficient report line without a line end of its own.
std::string FormatOutputFilter(const OutputFilter &f);
