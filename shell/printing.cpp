// SPDX-License-Identifier: GPL-3.0-or-later
// Printing the report of the page in front.
#include "printing.h"

#include "Mainform.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRect>
#include <QStringList>

namespace {

constexpr int kPrintPointSize = 9;

// The columns of a report line up only in a fixed-pitch face, and every report
// has Cyrillic letters.
bool FitsReports(const QFont &font) {
    const QFontInfo resolved(font);
    return resolved.fixedPitch() &&
           QFontDatabase::writingSystems(resolved.family()).contains(QFontDatabase::Cyrillic);
}

// Every line end of the text as one line break: CR LF, and a lone CR or LF.
QString WithLineBreaks(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

std::string Utf8(const QString &text) {
    return text.toUtf8().toStdString();
}

} // namespace

QFont PrintFont() {
    // fontconfig answers "Courier New" with its metric twin (Liberation Mono), but
    // without that package any face may come back, so check the face it resolves to.
    static const QStringList faces = {QStringLiteral("Courier New"),
                                      QStringLiteral("Liberation Mono"),
                                      QStringLiteral("DejaVu Sans Mono")};
    for (const QString &face : faces) {
        QFont font(face);
        font.setStyleHint(QFont::TypeWriter);
        font.setFixedPitch(true);
        font.setPointSize(kPrintPointSize);
        if (FitsReports(font))
            return font;
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(kPrintPointSize);
    return font;
}

void PrintOn(QPrinter &printer, const QString &text) {
    // Chosen before the page is begun; a point size is resolved against the device,
    // so the 9 points are points of the printed page.
    const QFont font = PrintFont();
    QPainter painter;
    if (!painter.begin(&printer))
        throw PrinterError(Utf8(QStringLiteral("Не удалось начать печать на принтере «%1».")
                                    .arg(printer.printerName().isEmpty() ? printer.outputFileName()
                                                                         : printer.printerName())));
    painter.setFont(font);
    const PrintRect r = PrintRectangle(printer.width(), printer.height());
    const QRect box(r.left, r.top, r.right - r.left, r.bottom - r.top);
    // One page only: what does not fit into the rectangle is cut off, not carried over.
    painter.setClipRect(box);
    painter.drawText(box, Qt::TextWordWrap, WithLineBreaks(text));
    if (!painter.end())
        throw PrinterError(Utf8(QStringLiteral("Не удалось завершить печать на принтере «%1».")
                                    .arg(printer.printerName())));
}

void TApp::PrintText(QString text) {
    // Asked afresh at every print, so a default chosen while the program runs counts.
    const QPrinterInfo device = QPrinterInfo::defaultPrinter();
    if (device.isNull())
        throw PrinterError("Принтер по умолчанию не найден.");
    QPrinter printer(device, QPrinter::HighResolution);
    // Without a usable device QPrinter quietly turns into a PDF writer; never print
    // anywhere but on the printer itself.
    if (!printer.isValid() || printer.outputFormat() != QPrinter::NativeFormat)
        throw PrinterError(Utf8(
            QStringLiteral("Принтер по умолчанию «%1» недоступен.").arg(device.printerName())));
    printer.setDocName(QString());
    PrintOn(printer, text);
}
