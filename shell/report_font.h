// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>

// The font of the report memos: 12 pixels, fixed pitch and with Cyrillic letters,
// so that the report's columns line up. The first installed face of "Lucida
// Console", "Liberation Mono" and "DejaVu Sans Mono" that is fixed pitch, else the
// system's fixed font.
QFont ReportFont();
