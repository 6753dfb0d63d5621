// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/numeric.h"

#include <cmath>

void RequireFinite(std::initializer_list<double> values) {
    for (const double v : values)
        if (!std::isfinite(v))
            throw NumericError("Расчёт невозможен: при этих входных данных результат\n"
                               "не является конечным числом.");
}
