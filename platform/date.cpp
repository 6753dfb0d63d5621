// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/date.h"

#include <QDate>

QString TodayText() {
    return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
}
