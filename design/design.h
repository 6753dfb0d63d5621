// SPDX-License-Identifier: GPL-3.0-or-later
// A design file: what the user has set up in the window (every input as typed,
// every list's selection, the check boxes, customer and developer, the page in
// front), kept as JSON with the suffix .timbral. Qt Core only.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

#include <stdexcept>
#include <string>

// The field texts of the rectifier page, by their symbols.
struct DesignRectifierTexts {
    QString U, F, E, A, P;
    QString Q; // the duty ratio of the rectangular supply
    bool operator==(const DesignRectifierTexts &) const = default;
};

struct DesignStabilizerTexts {
    QString E2, E1, F, UP, YM, Y0, A;
    bool operator==(const DesignStabilizerTexts &) const = default;
};

// The page «Зависимости» as it was set up: which calculation, the input swept and
// its range as typed, the spacing, the value axis, and the values plotted (by
// their report keys).
struct DesignSweep {
    QString calculation = QStringLiteral("inductive"); // a CalculationName
    QString input = QStringLiteral("E");               // a field key of that calculation
    QString from, to;
    QString points = QStringLiteral("50");
    bool log = false;
    bool logY = false;
    QStringList plotted;
    bool operator==(const DesignSweep &) const = default;
};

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

    // Absent in files written before the page kept its settings.
    std::optional<DesignSweep> sweep;

    bool operator==(const Design &) const = default;
};

inline constexpr char kDesignFormat[] = "timbral-design";
inline constexpr int kDesignVersion = 1;
inline constexpr qint64 kDesignMaxBytes = 1024 * 1024;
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
