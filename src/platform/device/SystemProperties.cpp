/*
 * Keeps properties in one in-memory table that starts empty; a key that was not set reads as empty
 * text.
 */
#include "platform/device/SystemProperties.h"
#include <QHash>

namespace {
QHash<QString, QString>& values() {
    static QHash<QString, QString> v;
    return v;
}
}  // namespace

QString SystemProperties::get(const QString& key) { return values().value(key); }
void SystemProperties::setForTests(const QString& key, const QString& value) { values().insert(key, value); }
void SystemProperties::clearForTests() { values().clear(); }
