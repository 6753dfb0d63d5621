// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a sweep's pages back (the PDF export, «Сохранить…», the preview, the
// printout): every point of the table in order, the headings whole, the plot
// over at least half of the first page with labels of at least 8 points.
#pragma once

#include "calculation/flow.h"
#include "calculation/sweep.h"
#include "report/report_line.h"
#include "tests/window/pdf_tools.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <map>

namespace sweep_sheet {

inline QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The swept input as the page shows it: six significant digits.
inline QString Six(double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", x);
    return QString::fromLatin1(text);
}

// A value's name on the page: the report's label, with the section for the
// labels the load characteristic's two points share.
inline QString PageName(const Quantity &column) {
    static const std::map<std::string_view, const char *> sectioned = {
        {"Icr", "Критическая точка: ток, А"},
        {"Ucr", "Критическая точка: напряжение, В"},
        {"Im", "Промежуточная точка: ток, А"},
        {"Um", "Промежуточная точка: напряжение, В"},
    };
    const auto it = sectioned.find(column.key);
    return it == sectioned.end() ? Utf8(column.label) : QString::fromUtf8(it->second);
}

inline bool AnyNote(const SweepTable &table) {
    for (const SweepPoint &p : table.points)
        if (!p.note.empty())
            return true;
    return false;
}

inline QStringList Headers(const SweepTable &table) {
    QStringList headers;
    headers << Utf8(table.field.caption) +
                   (table.field.unit.empty() ? QString() : ", " + Utf8(table.field.unit));
    for (const Quantity &column : table.columns)
        headers << PageName(column);
    if (AnyNote(table))
        headers << QStringLiteral("Примечание");
    return headers;
}

// What a row's line starts with, blanks made one: the input, the values at the
// report's decimals (none for a refused point) and the first word of the note.
inline QString RowStart(const SweepPoint &point, const SweepTable &table) {
    QStringList cells{Six(point.input)};
    if (point.verdict == Verdict::Done)
        for (std::size_t i = 0; i < table.columns.size(); ++i)
            cells << QString::fromStdString(
                FormatFixed(point.values[i], table.columns[i].decimals, 0));
    const QString note =
        QString::fromUtf8(point.note.data(), qsizetype(point.note.size())).simplified();
    if (!note.isEmpty())
        cells << note.section(QLatin1Char(' '), 0, 0);
    return cells.join(QLatin1Char(' '));
}

// Empty when the PDF holds the table as it must; else what is wrong. `pages`
// gets the number of pages.
inline QString CheckSheet(const QString &pdf, const SweepTable &table, int &pages) {
    pages = PdfPages(pdf);
    const ToolOutput text = PdfText(pdf);
    if (!text.text)
        return text.error;
    const QStringList lines = Simplified(FilledLines(*text.text));
    // Every point, in order, each on a line of its own.
    qsizetype at = 0;
    for (const SweepPoint &point : table.points) {
        const QString start = RowStart(point, table);
        const bool noted = !point.note.empty();
        while (at < lines.size() &&
               !(noted ? lines[at].startsWith(start + QLatin1Char(' ')) || lines[at] == start
                       : lines[at] == start))
            ++at;
        if (at == lines.size())
            return QStringLiteral("no row «%1» in order; the text:\n%2")
                .arg(start, lines.join(QLatin1Char('\n')));
        ++at;
    }
    const bool noteColumn = lines.join(QLatin1Char(' ')).contains(QStringLiteral("Примечание"));
    if (noteColumn != AnyNote(table))
        return QStringLiteral("the note column is %1").arg(noteColumn ? "there" : "missing");

    // The first page: the table's heading below its middle, under the plot; the
    // plot's labels of 8 points and more.
    const std::optional<QList<PdfWord>> first = PdfWords(pdf, 1);
    if (!first)
        return QStringLiteral("no words on page 1");
    const QStringList headers = Headers(table);
    QStringList headerWords;
    for (const QString &header : headers)
        headerWords << header.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString firstRow = RowStart(table.points.front(), table);
    double tableTop = -1;
    double headingBottom = -1;
    const QList<QList<PdfWord>> firstLines = PdfLines(*first);
    for (qsizetype l = 0; l < firstLines.size(); ++l) {
        if (l == 1)
            headingBottom = firstLines[l].first().yMax; // the title, then the design
        QStringList words;
        for (const PdfWord &word : firstLines[l])
            words << word.text;
        if (l == 0 || !(words.join(QLatin1Char(' ')) + QLatin1Char(' '))
                           .startsWith(firstRow + QLatin1Char(' ')))
            continue;
        // The heading row: the lines right above the first row that hold nothing
        // but words of the headings.
        for (qsizetype h = l - 1; h >= 0; --h) {
            const bool headingWords =
                std::all_of(firstLines[h].begin(), firstLines[h].end(),
                            [&](const PdfWord &w) { return headerWords.contains(w.text); });
            const double below =
                h + 1 < l ? firstLines[h + 1].first().yMin : firstLines[l].first().yMin;
            if (!headingWords || below - firstLines[h].first().yMin > 14)
                break;
            tableTop = firstLines[h].first().yMin;
        }
        break;
    }
    if (tableTop < 0)
        return QStringLiteral("no table heading on page 1");
    const double pageHeight = 595.0; // A4 landscape, in points
    if (tableTop < pageHeight / 2)
        return QStringLiteral("the table starts at %1 pt: the plot has less than half the page")
            .arg(tableTop);
    for (const PdfWord &word : *first) {
        // A word's box is as high as its face is large; a lone character of the
        // upright axis title lies on its side, its box as wide as the face is.
        const double height = word.yMax - word.yMin;
        const double size =
            word.text.size() == 1 ? std::max(height, word.xMax - word.xMin) : height;
        if (word.yMin > headingBottom + 1 && word.yMax < tableTop - 1 && size < 8)
            return QStringLiteral("plot label «%1» is %2 pt high").arg(word.text).arg(size);
    }

    // The second page starts with the heading row alone: its words are the
    // headings' words, each whole.
    if (pages >= 2) {
        const std::optional<QList<PdfWord>> second = PdfWords(pdf, 2);
        if (!second)
            return QStringLiteral("no words on page 2");
        QStringList seen;
        for (const QList<PdfWord> &line : PdfLines(*second)) {
            if (line.first().text.contains(QRegularExpression(QStringLiteral("^-?[0-9]"))))
                break;
            for (const PdfWord &word : line)
                seen << word.text;
        }
        QStringList wanted = headerWords;
        seen.sort();
        wanted.sort();
        if (seen != wanted)
            return QStringLiteral("the headings of page 2 read\n%1\ninstead of\n%2")
                .arg(seen.join(QLatin1Char('|')), wanted.join(QLatin1Char('|')));
    }
    return QString();
}

} // namespace sweep_sheet
