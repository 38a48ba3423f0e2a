#pragma once
// The device's system properties ("ro.product.model", ...). Android has them;
// this desktop has none and answers empty texts. Tests may set values.
#include <QString>

class SystemProperties {
public:
    static QString get(const QString& key);
    static void setForTests(const QString& key, const QString& value);
    static void clearForTests();

    static inline const QString OS_NAME = QStringLiteral("os.name");
    static inline const QString OS_VERSION = QStringLiteral("ro.build.version.release");
    static inline const QString MODEL = QStringLiteral("ro.product.model");
    static inline const QString MANUFACTURER = QStringLiteral("ro.product.manufacturer");
};
