// SPDX-License-Identifier: GPL-3.0-or-later
// Editing a design file's JSON in tests: one value deep in the object changed, or
// removed when `value` is undefined.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

// `path` names the value from the top: {"rectifier", "fields", "U"}.
inline void SetAtPath(QJsonObject &object, const QStringList &path, const QJsonValue &value) {
    if (path.size() == 1) {
        if (value.isUndefined())
            object.remove(path.first());
        else
            object.insert(path.first(), value);
        return;
    }
    QJsonObject inner = object.value(path.first()).toObject();
    SetAtPath(inner, path.mid(1), value);
    object.insert(path.first(), inner);
}
