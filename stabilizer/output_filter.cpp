// SPDX-License-Identifier: GPL-3.0-or-later
#include "stabilizer/output_filter.h"

#include "report/numeric.h"
#include "report/report_line.h"
#include "stabilizer/wide.h"

#include <cmath>

OutputFilter ComputeOutputFilter(const StabilizerInput &in, double L) {
    const Wide E1 = in.E1;
    const Wide E2 = in.E2;
    const Wide UP = in.UP;
    // 40·F², kHz²: a whole number held in long double, exact for every frequency
    // below 1.9·10^9 kHz; an int product would overflow from F = 7328 on.
    const Wide fortyF2 = 40 * (static_cast<Wide>(in.F) * in.F);

    OutputFilter f;
    // Smoothing coefficient of the filter, a ratio: the ripple at the choke over
    // the ripple allowed at the output.
    f.Q = (2.2 * E1 - (2.5 * E1) * (E1 / E2 - 0.1)) / UP;
    // Its roots would be undefined; a non-finite Q is left to RequireFinite.
    if (std::isfinite(f.Q) && f.Q <= 0)
        throw StabilizerRefused(std::string(kFilterNotPositive));

    for (int n = 1; n <= 3; ++n) {
        const std::size_t i = static_cast<std::size_t>(n - 1);
        // Smoothing per section, a ratio: the n-th root of Q.
        const double r = std::pow(static_cast<Wide>(f.Q), 1.0 / n);
        // C·L·n², uF·mH, cut to a whole number toward zero.
        const Wide k = std::trunc(((Wide{r} + 2) * ((1000 * n) * n)) / fortyF2);
        // Filter capacitance, uF: a whole multiple of 1/(L·n²).
        f.C[i] = k / ((Wide{L} * n) * n);
        // Ripple voltage, V: Q·UP evaluated in another order, over the smoothing.
        f.U[i] = ((2.2 - (E1 / E2 - 0.1) * 2.5) * E1) / r;
    }

    RequireFinite({f.Q, f.C[0], f.C[1], f.C[2], f.U[0], f.U[1], f.U[2]});
    return f;
}

std::string FilterTable(const OutputFilter &f) {
    std::string text = "  ___________________________________________________ \r\n"
                       " | Кол-во звеньев | Емкость фильтра, |  Напряжение   |\r\n"
                       " |    фильтра     |       мкФ        |  пульсаций, В |\r\n"
                       " |----------------+------------------+---------------|\r\n";
    for (std::size_t i = 0; i < f.C.size(); ++i) {
        text += " |       ";
        text += std::to_string(i + 1);
        text += "        |     ";
        text += FormatFixed(f.C[i], 0, 6);
        text += "       |      ";
        text += FormatFixed(f.U[i], 2, 4);
        text += "     |\r\n";
    }
    text += " |________________|__________________|_______________|\r\n\r\n";
    return text;
}

std::vector<ReportItem> OutputFilterReport(const OutputFilter &f) {
    // The table's cells by rows, then the smoothing line that follows the table.
    return {
        TableItem("C1", "Емкость фильтра из 1 звена, мкФ", f.C[0], 0),
        TableItem("U1", "Напряжение пульсаций фильтра из 1 звена, В", f.U[0], 2),
        TableItem("C2", "Емкость фильтра из 2 звеньев, мкФ", f.C[1], 0),
        TableItem("U2", "Напряжение пульсаций фильтра из 2 звеньев, В", f.U[1], 2),
        TableItem("C3", "Емкость фильтра из 3 звеньев, мкФ", f.C[2], 0),
        TableItem("U3", "Напряжение пульсаций фильтра из 3 звеньев, В", f.U[2], 2),
        Item({}, "Q", "Коэффициент сглаживания фильтра", f.Q, 2, ""),
    };
}

std::string FormatOutputFilter(const OutputFilter &f) {
    return FilterTable(f) + ComposeReport(OutputFilterReport(f));
}
