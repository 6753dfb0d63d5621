// SPDX-License-Identifier: GPL-3.0-or-later
// Answering the window's file dialogs as a user does: pick a filter, type a name
// (a whole path, as one may type it), press the button.
#pragma once

#include <QFileDialog>
#include <QLineEdit>
#include <QString>
#include <QWidget>

#include <functional>

// What the dialog was asked and shown.
struct DialogSeen {
    int times = 0;
    QString title;
    QStringList filters;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    bool native = true;
};

// Answers the file dialog named `name` with `path` under filter `filter`, or
// cancels it when `path` is empty.
inline std::function<bool(QWidget *)> ChooseFile(const char *name, const QString &path, int filter,
                                                 DialogSeen *seen) {
    return [=](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog || dialog->objectName() != QLatin1String(name))
            return false;
        if (seen) {
            ++seen->times;
            seen->title = dialog->windowTitle();
            seen->filters = dialog->nameFilters();
            seen->mode = dialog->acceptMode();
            seen->native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
        }
        if (path.isEmpty()) {
            dialog->reject();
            return true;
        }
        dialog->selectNameFilter(dialog->nameFilters().value(filter));
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!edit)
            return false;
        edit->setText(path);
        // QFileDialog::accept, as its button runs it.
        static_cast<QDialog *>(dialog)->accept();
        return true;
    };
}
