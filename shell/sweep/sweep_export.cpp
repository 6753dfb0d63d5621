// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/sweep/sweep_export.h"

#include "platform/save_file.h"
#include "shell/sweep/sweep_model.h"

#include <QBuffer>
#include <QChartView>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QSvgGenerator>
#include <QTextDocument>

#include <algorithm>

namespace {

// Renders a sweep's table and plot into a byte array and hands the finished bytes to WriteWhole,
// so a failure during rendering leaves the target file untouched. Failures the writers detect come
// back as a message, and an empty string means success. The picture formats draw the live chart
// widget and so belong on the GUI thread. The PDF stacks heading, plot and table down one page,
// thinning the table's rows until it fits.
QString CannotWrite(const QString &path, const QString &reason) {
    return QStringLiteral("Не удалось записать файл «%1»: %2").arg(path, reason);
}

// Writes `bytes` whole or not at all, as every saving of the window does: a full
// disk leaves the old file, a device, a FIFO or a folder is refused and left alone.
QString WriteWhole(const QString &path, const QByteArray &bytes) {
    try {
        SaveFile(QFile::encodeName(path).toStdString(),
                 std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const SaveError &error) {
        // Turns the exception into the returned text that callers expect; exceptions of other
        // types pass through.
        return QString::fromUtf8(error.what());
    }
    return {};
}

QString Escaped(const QString &text) {
    return text.toHtmlEscaped();
}

// Rows for a page: every row when they fit, else evenly spaced ones with the
// first and the last.
std::vector<std::size_t> PageRows(std::size_t count, std::size_t room) {
    std::vector<std::size_t> rows;
    if (count <= room) {
        for (std::size_t i = 0; i < count; ++i)
            rows.push_back(i);
        return rows;
    }
    // Integer division spreads the picks: 11 rows in room for 4 give 0, 3, 6 and 10. The room must
    // be at least 2 here because of the divisor, and as there are more rows than room, no index
    // repeats.
    for (std::size_t k = 0; k < room; ++k)
        rows.push_back(k * (count - 1) / (room - 1));
    return rows;
}

QString TableHtml(const SweepTable &table, const std::vector<std::size_t> &rows) {
    QString html = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"1\" "
                                  "width=\"100%\" style=\"border-collapse:collapse\"><tr>");
    // The header cells and the cells of each row must keep the same order: input, one per column,
    // note.
    html += QStringLiteral("<th>%1</th>").arg(Escaped(SweepModel::InputHeader(table.field)));
    for (const Quantity &column : table.columns)
        html += QStringLiteral("<th>%1</th>")
                    .arg(Escaped(QString::fromUtf8(column.label.data(),
                                                   static_cast<qsizetype>(column.label.size()))));
    html += QStringLiteral("<th width=\"18%\">Примечание</th></tr>");
    // The rows are indices into table.points, as PageRows returns them for that table's size.
    for (const std::size_t r : rows) {
        const SweepPoint &point = table.points[r];
        // Nine digits of the input are enough on paper; the CSV keeps them all.
        html += QStringLiteral("<tr><td align=\"right\" style=\"white-space:nowrap\">%1</td>")
                    .arg(QString::number(point.input, 'g', 9));
        for (std::size_t i = 0; i < table.columns.size(); ++i)
            html += QStringLiteral("<td align=\"right\" style=\"white-space:nowrap\">%1</td>")
                        .arg(SweepModel::ValueText(point, table.columns[i], i));
        // Notes and headers are plain text, so they are escaped lest a "<" in them be read as
        // markup.
        html += QStringLiteral("<td>%1</td></tr>").arg(Escaped(SweepModel::NoteText(point)));
    }
    html += QStringLiteral("</table>");
    return html;
}

} // namespace

std::optional<SweepFormat> FormatOfPath(const QString &path) {
    // Lower-cased to match SuffixOf, so "Plot.PNG" is a PNG. A name without a suffix matches
    // nothing and gives nullopt.
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const SweepFormat format :
         {SweepFormat::Csv, SweepFormat::Png, SweepFormat::Svg, SweepFormat::Pdf})
        if (suffix == SuffixOf(format))
            return format;
    return std::nullopt;
}

QString SuffixOf(SweepFormat format) {
    switch (format) {
    case SweepFormat::Csv:
        return QStringLiteral("csv");
    case SweepFormat::Png:
        return QStringLiteral("png");
    case SweepFormat::Svg:
        return QStringLiteral("svg");
    case SweepFormat::Pdf:
        return QStringLiteral("pdf");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

QString WriteSweepCsv(const QString &path, const SweepTable &table) {
    const std::string csv = SweepCsv(table);
    return WriteWhole(path, QByteArray(csv.data(), static_cast<qsizetype>(csv.size())));
}

QString WritePlotPng(const QString &path, QChartView *view) {
    // A snapshot of the widget at its present size, so the picture is as large as the plot on
    // screen.
    const QPixmap pixmap = view->grab();
    QByteArray bytes;
    {
        // The inner block ends the buffer's life before the bytes it fills are passed on.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!pixmap.save(&buffer, "PNG"))
            return CannotWrite(path, QStringLiteral("рисунок не сохраняется"));
    }
    return WriteWhole(path, bytes);
}

QString WritePlotSvg(const QString &path, QChartView *view, const QString &title) {
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        // Size and view box agree, so one SVG unit is one pixel of the widget.
        svg.setSize(view->size());
        svg.setViewBox(QRect(QPoint(0, 0), view->size()));
        svg.setTitle(title);
        svg.setDescription(QStringLiteral("Тимбрал"));
        QPainter painter;
        if (!painter.begin(&svg))
            return CannotWrite(path, QStringLiteral("рисунок не сохраняется"));
        view->render(&painter);
        // The document is complete in the buffer only once painting has ended, so this must
        // precede the write.
        painter.end();
    }
    return WriteWhole(path, bytes);
}

QString WriteSweepPdf(const QString &path, QChartView *view, const SweepTable &table,
                      const QString &title, const QString &design) {
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setTitle(title);
        pdf.setCreator(QStringLiteral("Тимбрал"));
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                      QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter));
        // Set before painting begins, because the viewport and every measure below are in pixels
        // of this resolution.
        pdf.setResolution(300);
        QPainter painter;
        if (!painter.begin(&pdf))
            return CannotWrite(path, QStringLiteral("PDF не создаётся"));
        const QRect page = painter.viewport();
        // 300 / 72 is about 4.17. Text documents are laid out in units drawn as one point each:
        // widths are divided by this, and the painter is scaled up by it.
        const double dot = pdf.resolution() / 72.0; // device pixels per point

        // The heading: what was swept, for which design.
        QTextDocument heading;
        QFont font(QStringLiteral("Arial"));
        font.setPointSizeF(9);
        heading.setDefaultFont(font);
        heading.setHtml(QStringLiteral("<b>%1</b><br>%2").arg(Escaped(title), Escaped(design)));
        heading.setTextWidth(page.width() / dot);
        painter.save();
        painter.scale(dot, dot);
        heading.drawContents(&painter);
        painter.restore();
        // From here on top is the next free position in device pixels; the gap of 4 points adds
        // 16.
        int top = static_cast<int>(heading.size().height() * dot) + static_cast<int>(4 * dot);

        // The plot in the upper half, in its on-screen proportions.
        const int plotHeight = page.height() * 2 / 5 - top;
        QRect target(0, top, page.width(), plotHeight);
        const QSizeF source = view->size();
        // The smaller ratio keeps the whole plot inside the target: a view of 800 by 600 in a
        // space of 3200 by 750 is scaled by 1.25, not 4, to 1000 by 750.
        const double scale =
            std::min(target.width() / source.width(), target.height() / source.height());
        target.setSize(QSize(static_cast<int>(source.width() * scale),
                             static_cast<int>(source.height() * scale)));
        target.moveLeft((page.width() - target.width()) / 2);
        view->render(&painter, target);
        // Advances by the reserved height, not the drawn one, so the table starts at the same
        // place whatever the plot's proportions.
        top += plotHeight + static_cast<int>(6 * dot);

        // The table below the plot, in a small face.
        const double room = page.height() - top;
        QFont small(QStringLiteral("Arial"));
        small.setPointSizeF(5.5);
        // As many rows as the half page holds, found by trying: no more than 200
        // are tried, which no page holds legibly anyway.
        std::size_t fit = std::min<std::size_t>(table.points.size(), 200);
        std::vector<std::size_t> rows = PageRows(table.points.size(), fit);
        QTextDocument document;
        document.setDefaultFont(small);
        document.setDocumentMargin(0);
        document.setTextWidth(page.width() / dot);
        QString note;
        // The note is part of the document, so its own height counts when the fit is measured.
        if (rows.size() < table.points.size())
            note =
                QStringLiteral("<p>Показаны %1 из %2 точек, через равные промежутки; все точки — "
                               "в экспорте CSV.</p>")
                    .arg(rows.size())
                    .arg(table.points.size());
        document.setHtml(note + TableHtml(table, rows));
        // A table taller than its half page loses rows until it fits.
        while (document.size().height() * dot > room && fit > 3) {
            // Each try drops about a tenth: 200, 180, 162, 145. The floor of 3 keeps the divisor
            // in PageRows valid and ends the loop; a table still too tall at 3 rows is drawn as it
            // is.
            fit = std::max<std::size_t>(3, fit * 9 / 10);
            rows = PageRows(table.points.size(), fit);
            note =
                QStringLiteral("<p>Показаны %1 из %2 точек, через равные промежутки; все точки — "
                               "в экспорте CSV.</p>")
                    .arg(rows.size())
                    .arg(table.points.size());
            document.setHtml(note + TableHtml(table, rows));
        }
        painter.save();
        // Moved before scaling, since top is in device pixels and would otherwise be multiplied by
        // dot.
        painter.translate(0, top);
        painter.scale(dot, dot);
        document.drawContents(&painter);
        painter.restore();
        // Completes the PDF in the buffer, which must happen before the bytes are written out.
        painter.end();
    }
    return WriteWhole(path, bytes);
}
