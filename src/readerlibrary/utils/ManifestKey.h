#pragma once
// The key (64 hex digits) and initialisation vector (32 hex digits) that the
// content server encrypts issue manifests with. A setting: the account file
// sets it; until then the built-in default, the demo publisher's, is used.
// Kept with the configuration, so that the account file sets it and the
// download reads it without either reaching the other.
#include <QString>

class ManifestKey {
public:
    ManifestKey() = delete;
    static QString keyHex();
    static QString ivHex();
    static void set(const QString& keyHex, const QString& ivHex);
    // "account file" or "built-in default".
    static QString source();
};
