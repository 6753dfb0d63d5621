// SPDX-License-Identifier: GPL-3.0-or-later
// The refined design as the command line gives it: a text block after the report
// and the object "refined" of --json.
#pragma once

#include "simulation/refine.h"

#include <nlohmann/json.hpp>

#include <string>

// UTF-8, LF line ends, numbers with a point: the heading with the status and the
// runs, a line per adjusted quantity (the method's value, the refined one, the
// change in per cent), the notes, then the refined design's check as
// SimulationText gives it.
std::string RefineText(const RefineResult &r);

// "status" (done, missed, failed, stopped), "runs", "values" (each adjusted
// quantity by its report key with "method" and "refined", in the report's unit),
// "notes", and "simulation": the refined design's check.
nlohmann::json RefineJson(const RefineResult &r);

// The check as a JSON object: "diodes", "diodeName", "status"; each measured row
// by its key, and the same keys under "calculated" and "deviation" (per cent);
// "message" when the run did not come to an end.
nlohmann::json SimulationJson(const SimulationResult &r);
