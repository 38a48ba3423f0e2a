#pragma once
// Protects secrets that the reader must keep (the last login's password):
// AES-256-CBC with a fresh random IV per value and an HMAC-SHA256 over IV and
// cipher text, under a 512-bit application key that never lies next to the
// protected values in clear text form of the secret:
//  - in the platform's secure credential storage (QtKeychain) where a
//    keyring answers on the session bus;
//  - otherwise in a key file readable by the user alone (mode 0600) in the
//    folder "keystore" of the storage directory.
// The protected form is text ("kp1:" + base64), so it can go into a local store.
//
//   QString stored = SecretStore::protect(password);
//   std::optional<QString> plain = SecretStore::reveal(stored);  // only to build a request
//
// UI thread only. The key is loaded once per process and kept in memory.
#include <QByteArray>
#include <QString>
#include <optional>

class SecretStore {
public:
    enum class Backend { Auto, Keychain, KeyFile };

    // The protected form of a secret; empty text stays empty.
    // Returns an empty optional when no key could be had (nothing is stored then).
    static std::optional<QString> protect(const QString& plain);
    // The secret of a protected form; empty optional when the text is not a
    // protected form of this installation's key or was altered.
    static std::optional<QString> reveal(const QString& protectedText);
    // Whether a text is in the protected form (not whether it is valid).
    static bool isProtectedForm(const QString& text);

    // Auto (default): the keychain when one is reachable, else the key file.
    static void setBackend(Backend b);
    // The backend that holds the loaded key (Auto before the first use).
    static Backend activeBackend();
    // Keychain service and entry name; default service "Kelbrin reader".
    static void setKeychainService(const QString& service);
    // Folder of the key file; default: "keystore" in the storage directory.
    static void setKeyFileDirectory(const QString& dir);
    static QString keyFilePath();

    // Forgets the loaded key and the settings (tests).
    static void resetForTests();

private:
    static std::optional<QByteArray> key();
};
