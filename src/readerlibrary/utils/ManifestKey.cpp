/*
 * Keeps one key and IV pair for the whole process as hex text: built-in values at first, later the
 * pair given to set(), stored as passed and read back as copies.
 */
#include "readerlibrary/utils/ManifestKey.h"

namespace {
struct Setting {
    // The demo content server's manifest key and IV; accounts override them.
    QString keyHex = QStringLiteral("dc83a84a211a19f9a510d7cce16b10ead740aa7213ba28ec10101fa428799670");
    QString ivHex = QStringLiteral("e0cf25c621f36f671d1b933d20477d77");
    bool fromAccount = false;
};
// Built on first use, so a call made during another file's static initialisation already finds the
// defaults.
Setting& setting() {
    static Setting s;
    return s;
}
}  // namespace

QString ManifestKey::keyHex() { return setting().keyHex; }
QString ManifestKey::ivHex() { return setting().ivHex; }

void ManifestKey::set(const QString& keyHex, const QString& ivHex) {
    setting().keyHex = keyHex;
    setting().ivHex = ivHex;
    setting().fromAccount = true;
}

QString ManifestKey::source() {
    return setting().fromAccount ? QStringLiteral("account file") : QStringLiteral("built-in default");
}
