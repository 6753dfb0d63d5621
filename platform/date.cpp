// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/date.h"

#include <chrono>
#include <cstdio>
#include <ctime>

std::string TodayText() {
    // The local calendar day: the system's zone, as the user's clock shows it.
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    const std::chrono::year_month_day day{std::chrono::year{local.tm_year + 1900},
                                          std::chrono::month{unsigned(local.tm_mon + 1)},
                                          std::chrono::day{unsigned(local.tm_mday)}};
    char text[16];
    std::snprintf(text, sizeof text, "%02u.%02u.%04d", unsigned(day.day()), unsigned(day.month()),
                  int(day.year()));
    return text;
}
