#pragma once

#include <QString>

// Today's local date as "dd.mm.yyyy".
QString TodayText();
