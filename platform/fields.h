// SPDX-License-Identifier: GPL-3.0-or-later
// Conversions of a field's text with the user's decimal separator.
#pragma once

#include <QString>

#include <optional>

// The decimal separator of the user's regional settings.
QString UserDecimalSeparator();

// A real number typed by the user; throws ConvertError naming the text.
double ToReal(const QString &text);
// A whole number typed by the user; throws ConvertError naming the text.
int ToWhole(const QString &text);
// A whole number, or nothing when the text is not one.
std::optional<int> TryWhole(const QString &text);
