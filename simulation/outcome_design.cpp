// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulation/outcome_design.h"

std::optional<CircuitDesign> DesignOf(const Outcome &outcome) {
    if (!outcome.Done())
        return std::nullopt;
    CircuitDesign d;
    const bool known = std::visit(
        [&](const auto &r) {
            if constexpr (std::is_same_v<std::decay_t<decltype(r)>, std::monostate>) {
                return false;
            } else {
                d.result = r;
                return true;
            }
        },
        outcome.internals);
    if (!known)
        return std::nullopt;
    d.scheme = outcome.scheme;
    d.reaction = outcome.reaction;
    d.rectifier = outcome.rectifier;
    d.Q = outcome.dutyRatio;
    d.stabilizer = outcome.stabilizer;
    d.type = outcome.type;
    return d;
}
