// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a sweep out: the table as CSV, the plot as PNG or SVG, plot and table
// on one PDF page.
#pragma once

#include "calculation/sweep.h"

#include <QString>

class QChartView;

enum class SweepFormat { Csv, Png, Svg, Pdf };

// The format a file name's suffix asks for, if it is one of ours.
std::optional<SweepFormat> FormatOfPath(const QString &path);
QString SuffixOf(SweepFormat format);

// Each returns an empty text on success, else why the file could not be written.
QString WriteSweepCsv(const QString &path, const SweepTable &table);
QString WritePlotPng(const QString &path, QChartView *view);
QString WritePlotSvg(const QString &path, QChartView *view, const QString &title);
// `title` and `design` head the page; a table too long for it shows evenly
// chosen rows, the first and the last among them, and says so.
QString WriteSweepPdf(const QString &path, QChartView *view, const SweepTable &table,
                      const QString &title, const QString &design);
