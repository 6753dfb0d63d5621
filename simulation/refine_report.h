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
// "notes", and "simulation": the refined design's check, as SimulationJson
// gives it for the command line's own "simulation".
nlohmann::json RefineJson(const RefineResult &r);
