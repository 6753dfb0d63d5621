// SPDX-License-Identifier: GPL-3.0-or-later
// A done calculation of the flow as the simulation check takes it.
#pragma once

#include "calculation/flow.h"
#include "simulation/circuit_design.h"

#include <optional>

// The design of a done outcome; none when the outcome is not done or carries no
// calculation values.
std::optional<CircuitDesign> DesignOf(const Outcome &outcome);
