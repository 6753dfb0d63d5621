// SPDX-License-Identifier: GPL-3.0-or-later
// Reading printouts back: the poppler tools (pdfinfo, pdftotext, pdffonts) run on a
// PDF file, their answers parsed.
#pragma once

#include <QList>
#include <QPointF>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <optional>

// What a program wrote to its standard output, or nothing when it could not be run
// or failed; `error` then says why.
struct ToolOutput {
    std::optional<QString> text;
    QString error;
};

inline ToolOutput RunTool(const QString &program, const QStringList &arguments,
                          int timeoutMs = 30000) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted())
        return {std::nullopt, program + QStringLiteral(": cannot be started")};
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {std::nullopt, program + QStringLiteral(": no answer in time")};
    }
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {std::nullopt, QStringLiteral("%1 exited with %2: %3%4")
                                  .arg(program)
                                  .arg(process.exitCode())
                                  .arg(out, err)};
    return {out, QString()};
}

// The number of pages pdfinfo reports, or -1.
inline int PdfPages(const QString &pdf) {
    const ToolOutput info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    if (!info.text)
        return -1;
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)\\s*$"),
                           QRegularExpression::MultilineOption)
            .match(*info.text);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The text as pdftotext lays it out in columns.
inline ToolOutput PdfText(const QString &pdf) {
    return RunTool(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                    QStringLiteral("-")});
}

// The non-blank lines of a text, with the blanks at their right ends cut off; the
// blank lines between them depend on how pdftotext measures vertical gaps.
inline QStringList FilledLines(const QString &text) {
    QStringList lines;
    for (QString line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n|\f")))) {
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

// The lines with every run of blanks made one space: pdftotext -layout guesses
// the width of a gap, so it may be a column off.
inline QStringList Simplified(const QStringList &lines) {
    QStringList result;
    for (const QString &line : lines)
        result << line.simplified();
    return result;
}

// The fonts of the file, one "name|type|embedded" entry each (the subset prefix
// "ABCDEF+" taken off the name).
inline std::optional<QStringList> PdfFonts(const QString &pdf) {
    const ToolOutput fonts = RunTool(QStringLiteral("pdffonts"), {pdf});
    if (!fonts.text)
        return std::nullopt;
    QStringList result;
    const QStringList lines = fonts.text->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Two heading lines; then name, type words, encoding, emb, sub, uni, object id.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        QStringList cells = lines.at(i).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (cells.size() < 8)
            continue;
        QString name = cells.first();
        name = name.mid(name.indexOf(QLatin1Char('+')) + 1);
        const QString embedded = cells.at(cells.size() - 5);
        const QString type = cells.mid(1, cells.size() - 7).join(QLatin1Char(' '));
        result << name + QLatin1Char('|') + type + QLatin1Char('|') + embedded;
    }
    return result;
}

// One word of a page with its box in points from the page's top left corner.
struct PdfWord {
    QString text;
    double xMin = 0;
    double yMin = 0;
    double xMax = 0;
    double yMax = 0;
};

// The words of the first page in reading order.
inline std::optional<QList<PdfWord>> PdfWords(const QString &pdf) {
    const ToolOutput bbox =
        RunTool(QStringLiteral("pdftotext"),
                {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                 QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                 QStringLiteral("1"), pdf, QStringLiteral("-")});
    if (!bbox.text)
        return std::nullopt;
    QList<PdfWord> words;
    QXmlStreamReader xml(*bbox.text);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"word")
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        PdfWord word;
        word.xMin = a.value(QLatin1String("xMin")).toDouble();
        word.yMin = a.value(QLatin1String("yMin")).toDouble();
        word.xMax = a.value(QLatin1String("xMax")).toDouble();
        word.yMax = a.value(QLatin1String("yMax")).toDouble();
        word.text = xml.readElementText();
        words << word;
    }
    if (xml.hasError())
        return std::nullopt;
    return words;
}

// The words grouped into lines by their top edge, top line first.
inline QList<QList<PdfWord>> PdfLines(const QList<PdfWord> &words) {
    QList<QList<PdfWord>> lines;
    for (const PdfWord &word : words) {
        auto line = std::find_if(lines.begin(), lines.end(), [&](const QList<PdfWord> &l) {
            return std::abs(l.first().yMin - word.yMin) < 0.5;
        });
        if (line == lines.end())
            lines.append({word});
        else
            line->append(word);
    }
    std::sort(lines.begin(), lines.end(), [](const QList<PdfWord> &a, const QList<PdfWord> &b) {
        return a.first().yMin < b.first().yMin;
    });
    for (QList<PdfWord> &line : lines)
        std::sort(line.begin(), line.end(),
                  [](const PdfWord &a, const PdfWord &b) { return a.xMin < b.xMin; });
    return lines;
}

// The text of a page rebuilt from where its words are. On a page in a fixed-pitch
// face every word starts at a whole column and every line a whole number of line
// steps below the first, counted from `origin` (the top left corner of the text).
inline QStringList PlacedLines(const QList<PdfWord> &words, QPointF origin, double column,
                               double line) {
    QStringList lines;
    for (const PdfWord &word : words) {
        const int row = std::max(0, qRound((word.yMin - origin.y()) / line));
        const int col = std::max(0, qRound((word.xMin - origin.x()) / column));
        while (lines.size() <= row)
            lines << QString();
        QString &text = lines[row];
        if (text.size() < col)
            text += QString(col - text.size(), QLatin1Char(' '));
        text = text.left(col) + word.text + text.mid(col + word.text.size());
    }
    return lines;
}

// The lines of a text with the blanks at their right ends cut off, and no blank
// lines after the last one with text.
inline QStringList TrimmedLines(const QString &text) {
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (QString &line : lines)
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
    while (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// The words of Cyrillic letters in a text, in order.
inline QStringList CyrillicWords(const QString &text) {
    static const QRegularExpression word(QStringLiteral("\\p{Cyrillic}+"));
    QStringList words;
    for (QRegularExpressionMatchIterator i = word.globalMatch(text); i.hasNext();)
        words << i.next().captured();
    return words;
}
