// SPDX-License-Identifier: GPL-3.0-or-later
#include "stabilizer/stabilizer_input.h"

bool StabilizerInputPositive(const StabilizerInput &in) {
    return in.E2 > 0 && in.E1 > 0 && in.F > 0 && in.UP > 0 && in.YM > 0 && in.Y0 > 0 && in.A > 0;
}

std::optional<std::string_view> StabilizerVoltageError(const StabilizerInput &in,
                                                       StabilizerType type) {
    switch (type) {
    case StabilizerType::StepDown:
        if (!(in.E2 > in.E1))
            return kStabilizerOutputNotLower;
        break;
    case StabilizerType::Inverting:
        break;
    case StabilizerType::StepUp:
        if (!(in.E2 < in.E1))
            return kStabilizerOutputNotHigher;
        break;
    }
    return std::nullopt;
}
