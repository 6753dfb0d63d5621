// SPDX-License-Identifier: GPL-3.0-or-later
// A refusal as the command line prints it: on one line where the window's box
// breaks it, naming the field the window puts the cursor in. Plain C++.
#pragma once

#include "calculation/flow.h"

#include <string>

// The positivity check names its field and quotes its text; every other message
// is the window's, its line breaks kept.
std::string RefusalLine(const Request &request, const Outcome &outcome);
