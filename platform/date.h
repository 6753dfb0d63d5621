// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Today's local date as "dd.mm.yyyy".
QString TodayText();
