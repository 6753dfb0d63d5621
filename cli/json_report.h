// SPDX-License-Identifier: GPL-3.0-or-later
// The outcome of a calculation as one JSON object, for scripts.
#pragma once

#include "calculation/flow.h"
#include "simulation/simulate.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

// The calculation and its scheme or type, the inputs as read, every printed value
// (key, label, unit, full-precision value) in report order, the warnings that were
// confirmed and the report text as printed; with a simulation check, its object
// "simulation"; then the members of `more` (the refined design, the parts), each
// composed by its own layer. UTF-8, ending with a line feed.
std::string JsonReport(const Request &request, const Outcome &outcome, std::string_view report,
                       const SimulationResult *simulation = nullptr,
                       const nlohmann::json &more = nlohmann::json::object());
