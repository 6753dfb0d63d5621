// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// Today's local date as "dd.mm.yyyy".
std::string TodayText();
