// SPDX-License-Identifier: GPL-3.0-or-later
// A design file as a request of the calculation flow: what the command line's
// --design takes from it.
#pragma once

#include "calculation/flow.h"
#include "design/design.h"

// The request of calculation `c` as the window would make it from `design`: the
// texts of that calculation's fields as typed, its scheme (with the load reaction
// for the rectangular supply) or its type.
Request DesignRequest(const Design &design, Calculation c);
