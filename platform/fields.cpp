// SPDX-License-Identifier: GPL-3.0-or-later
#include "fields.h"

#include "convert.h"

#include <QLocale>

QString UserDecimalSeparator() {
    return QLocale().decimalPoint();
}

double ToReal(const QString &text) {
    return StrToFloat(text.toStdString(), UserDecimalSeparator().toStdString());
}

int ToWhole(const QString &text) {
    return StrToInt(text.toStdString());
}

std::optional<int> TryWhole(const QString &text) {
    return TryStrToInt(text.toStdString());
}
