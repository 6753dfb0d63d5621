// SPDX-License-Identifier: GPL-3.0-or-later
#include "report_font.h"

#include <QFontDatabase>
#include <QStringList>

QFont ReportFont() {
    static const QStringList faces = {QStringLiteral("Lucida Console"),
                                      QStringLiteral("Liberation Mono"),
                                      QStringLiteral("DejaVu Sans Mono")};
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (const QString &face : faces) {
        // Ask the database, not fontconfig: a substitute for a missing face may be
        // proportional.
        if (QFontDatabase::hasFamily(face) && QFontDatabase::isFixedPitch(face)) {
            font = QFont(face);
            break;
        }
    }
    font.setPixelSize(12);
    font.setFixedPitch(true);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}
