// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/save_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Why the file cannot be written, in the user's words, from what the file system
// shows; the system's own text (English) only when nothing plainer fits.
QString Reason(const QString &path, QFileDevice::FileError error, const QString &systemText) {
    const QFileInfo target(path);
    const QFileInfo folder(target.absolutePath());
    if (target.fileName().isEmpty())
        return QStringLiteral("не указано имя файла");
    if (!folder.exists())
        return QStringLiteral("нет папки «%1»").arg(QDir::toNativeSeparators(folder.filePath()));
    if (!folder.isDir())
        return QStringLiteral("«%1» — не папка").arg(QDir::toNativeSeparators(folder.filePath()));
    if (target.isDir())
        return QStringLiteral("под этим именем уже есть папка");
    if (!folder.isWritable())
        return QStringLiteral("нет права на запись в папку «%1»")
            .arg(QDir::toNativeSeparators(folder.filePath()));
    if (target.exists() && !target.isWritable())
        return QStringLiteral("файл защищён от записи");
    if (error == QFileDevice::ResourceError)
        return QStringLiteral("не хватает места на диске");
    return QStringLiteral("ошибка записи (%1)").arg(systemText);
}

[[noreturn]] void Fail(const QString &path, QFileDevice::FileError error, const QString &text) {
    throw SaveError(QStringLiteral("Не удалось сохранить файл «%1»: %2.")
                        .arg(QDir::toNativeSeparators(path), Reason(path, error, text))
                        .toStdString());
}

} // namespace

void SaveFile(const QString &path, const std::function<bool(QIODevice &)> &write) {
    // Never written in place: a folder the user may not create files in is refused
    // rather than the old file half overwritten.
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::WriteOnly))
        Fail(path, file.error(), file.errorString());
    if (!write(file) || file.error() != QFileDevice::NoError) {
        const QFileDevice::FileError error = file.error();
        const QString text = file.errorString();
        // The temporary file goes with the object; the name is never touched.
        file.cancelWriting();
        Fail(path, error, text);
    }
    if (!file.commit())
        Fail(path, file.error(), file.errorString());
}
