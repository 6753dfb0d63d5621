// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/saving.h"

#include "platform/save_file.h"
#include "shell/pages.h"

#include <QFileInfo>
#include <QIODevice>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <array>

namespace {

// Turns a report into a PDF or text file. One table supplies both the dialog's filters and the
// suffixes by which ReportTargetFor settles path and format; SaveReport then writes that target
// inside a SaveFile callback, which reports success as a bool.
struct Kind {
    ReportFormat format;
    const char *suffix;
    const char *filter;
};

// The order is that of the dialog's filters: ReportTargetFor takes index 1 for text and any other
// index for PDF.
constexpr std::array<Kind, 2> kKinds = {{
    {ReportFormat::Pdf, "pdf", "Документ PDF (*.pdf)"},
    {ReportFormat::Text, "txt", "Текст (*.txt)"},
}};

// The same resolution as a printout on a high-resolution printer.
constexpr int kPdfResolution = 1200;

QString PlatformLineEnds(QString text) {
    text = WithLineBreaks(text);
#ifdef Q_OS_WIN
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
#endif
    return text;
}

} // namespace

QStringList ReportFilters() {
    QStringList filters;
    for (const Kind &kind : kKinds)
        filters << QString::fromUtf8(kind.filter);
    return filters;
}

ReportTarget ReportTargetFor(const QString &chosen, int filter) {
    const QString suffix = QFileInfo(chosen).suffix();
    // A known suffix outranks the filter: "a.TXT" stays as it is and is text even under the PDF
    // filter. "report.v2" under filter 1 becomes "report.v2.txt".
    for (const Kind &kind : kKinds)
        if (suffix.compare(QLatin1String(kind.suffix), Qt::CaseInsensitive) == 0)
            return {chosen, kind.format};
    const Kind &kind = kKinds.at(filter == 1 ? 1 : 0);
    return {chosen + QLatin1Char('.') + QLatin1String(kind.suffix), kind.format};
}

QPageLayout ReportPdfLayout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
}

void SaveReport(const ReportTarget &target, const QString &text, const QString &after) {
    if (target.format == ReportFormat::Text) {
        const QByteArray bytes = PlatformLineEnds(text + after).toUtf8();
        SaveFile(target.path, [&](QIODevice &file) { return file.write(bytes) == bytes.size(); });
        return;
    }
    SaveFile(target.path, [&](QIODevice &file) {
        QPdfWriter pdf(&file);
        pdf.setResolution(kPdfResolution);
        pdf.setPageLayout(ReportPdfLayout());
        pdf.setCreator(QStringLiteral("Тимбрал"));
        QPainter painter;
        if (!painter.begin(&pdf))
            return false;
        DrawReport(painter, pdf, text);
        // The second text starts on a page of its own.
        if (!after.isEmpty()) {
            if (!pdf.newPage())
                return false;
            DrawReport(painter, pdf, after);
        }
        // Ending the painter completes the PDF, so its result decides the callback's.
        return painter.end();
    });
}
