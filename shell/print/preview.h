// SPDX-License-Identifier: GPL-3.0-or-later
// «Просмотр»: Qt's print preview of the pages that «Печать» prints.
#pragma once

#include "shell/print/print_job.h"

#include <QString>

#include <memory>
#include <optional>

class QPrinter;
class QWidget;

// The printer «Печать» prints on: the system's default, or, when there is none, a
// PDF page like a saved report's, so that the preview still shows the pages.
std::unique_ptr<QPrinter> PreviewPrinter();

// Runs the modal print preview (named "previewDialog", owned by `owner`) of `text`
// on `printer`. From it the user may choose a printer and print: a CUPS printer
// gets its job as «Печать» sends it (checked, see print_job.h), a file what Qt
// writes. Returns the outcome of such a job; a printing error is thrown after the
// dialog has closed.
std::optional<PrintOutcome> RunPreview(QWidget *owner, QPrinter &printer, const QString &text);
// The same for any printout, with the printer turned to its orientation.
std::optional<PrintOutcome> RunPreview(QWidget *owner, QPrinter &printer,
                                       const PrintSource &printout);
