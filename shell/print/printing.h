// SPDX-License-Identifier: GPL-3.0-or-later
// Printing a report: the memo's text on one page of the default printer.
#pragma once

#include <QString>

#include <stdexcept>

class QPrinter;

// The text rectangle of a printout, in device pixels of the printable area. Every
// margin follows from the width alone, in whole pixels: left W / 10, top two thirds
// of that, right and bottom twice that. As on the printer's canvas, right and bottom
// are the first column and row past the text.
struct PrintRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

constexpr PrintRect PrintRectangle(int width, int height) {
    const int m = width / 10;
    return {m, (2 * m) / 3, width - 2 * m, height - 2 * m};
}

// Draws `text` (CR LF line ends) on the one page of `printer`, which is set up and
// not yet begun: one word-wrapping draw into the text rectangle, clipped to it.
// Throws PrinterError when the printer cannot be begun or finished.
void PrintOn(QPrinter &printer, const QString &text);

// Prints `text` (CR LF line ends) on the system's default printer, asked afresh, on
// every page it needs, and returns the short note that tells the user so. Throws
// PrinterError when there is no usable default printer or the job is refused.
QString PrintOnDefaultPrinter(const QString &text);
// The same for any printout, turned to its orientation.
struct PrintSource;
QString PrintOnDefaultPrinter(const PrintSource &printout);

// No printer to print on, or one that refuses the job.
class PrinterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
