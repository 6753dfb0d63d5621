// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a file the user has named, whole or not at all: the bytes go to a
// temporary file beside it, which is renamed over the name only once complete.
// Qt Core only.
#pragma once

#include <QString>

#include <functional>
#include <stdexcept>

class QIODevice;

// A file that could not be written; the message (UTF-8, Russian) names the file
// and says why.
class SaveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Opens a temporary file beside `path`, lets `write` fill it (returning false when
// it could not), and renames it to `path`. On any failure nothing is left under
// either name and SaveError is thrown.
void SaveFile(const QString &path, const std::function<bool(QIODevice &)> &write);
