// SPDX-License-Identifier: GPL-3.0-or-later
// A design file: what the user has set up in the window (every input as typed,
// every list's selection, the check boxes, customer and developer, the page in
// front), kept as JSON with the suffix .timbral. Qt Core only.
#pragma once

#include "calculation/fields.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

// The field texts of a page as typed, in the catalogue's order (PageFields).
using DesignRectifierTexts = std::array<QString, kRectifierPageFields.size()>;
using DesignStabilizerTexts = std::array<QString, kStabilizerPageFields.size()>;

struct Design {
    // PageControl1: 0 the rectifier, 1 the stabilizer; PageControl2: 0 inductive,
    // 1 capacitive, 2 the rectangular supply.
    int page = 0;
    int rectifierKind = 0;

    DesignRectifierTexts rectifier;
    int inductiveScheme = 0;  // comboScheme
    int capacitiveScheme = 0; // comboSchemeC
    int reaction = 0;         // comboReaction
    int rectFormScheme = 0;   // comboSchemeRF, within the reaction's list
    bool rectifierWithInputs = false;

    DesignStabilizerTexts stabilizer;
    int stabilizerType = 0; // comboStabilizer
    bool stabilizerWithInputs = false;

    QString customer;
    QString developer;

    bool operator==(const Design &) const = default;
};

// The text of the field `key` (a key of PageFields(c)) on the page of calculation
// `c`; nullptr when that page has no such field.
QString *DesignText(Design &design, Calculation c, std::string_view key);
const QString *DesignText(const Design &design, Calculation c, std::string_view key);

inline constexpr char kDesignFormat[] = "timbral-design";
inline constexpr int kDesignVersion = 1;
inline constexpr qint64 kDesignMaxBytes = qint64{1024} * 1024;
inline constexpr char kDesignSuffix[] = "timbral";

// The file as UTF-8 JSON, indented for a reader.
QByteArray DesignJson(const Design &design);

// A file that is not a design this program can open; the message (UTF-8, Russian)
// says what is wrong, naming the file when there is one.
class DesignError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a design from JSON bytes. Every field must be there with its type and every
// list index within its list; keys it does not know are ignored. Throws DesignError
// saying what is wrong (without a file name).
Design ParseDesign(const QByteArray &json);

// Reads the design file at `path` (at most kDesignMaxBytes). Throws DesignError
// naming the file.
Design ReadDesignFile(const QString &path);

// Writes `design` to `path` through a temporary file beside it, renamed into place
// once complete. Throws DesignError naming the file.
void WriteDesignFile(const QString &path, const Design &design);
