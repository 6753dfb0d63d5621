#include "date.h"

#include <QDate>

QString TodayText() {
    return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
}
