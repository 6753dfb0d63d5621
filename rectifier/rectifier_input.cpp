// SPDX-License-Identifier: GPL-3.0-or-later
#include "rectifier/rectifier_input.h"

bool RectifierInputPositive(const RectifierInput &in) {
    return in.U > 0 && in.F > 0 && in.A > 0 && in.E > 0 && in.P > 0;
}

std::vector<std::string_view> RectifierWarnings(const RectifierInput &in) {
    std::vector<std::string_view> warnings;
    if (in.E < 3)
        warnings.push_back(kLowVoltageWarning);
    if (in.E * in.A > 500)
        warnings.push_back(kHighPowerWarning);
    if (in.F > 5000)
        warnings.push_back(kHighFrequencyWarning);
    return warnings;
}
