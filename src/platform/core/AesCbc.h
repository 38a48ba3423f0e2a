#pragma once
// AES in CBC mode through OpenSSL's EVP interface. Key and initialisation
// vector are given as hexadecimal text: 32, 48 or 64 digits for AES-128/192/
// 256, and 32 digits for the IV. Errors are reported in the result; nothing
// is thrown and no key material is logged.
//
//   AesResult r = AesCbc::decrypt(body, keyHex, ivHex, AesCbc::Padding::None);
//   if (!r.ok) Log::warn("Manifest", r.error);
//
// Padding::Pkcs7 adds and checks PKCS#7 padding (as `openssl enc` does);
// Padding::None needs whole 16-byte blocks and leaves the last block as it
// is, filler included.
#include <QByteArray>
#include <QString>

struct AesResult {
    bool ok = false;
    QByteArray data;
    QString error;   // empty when ok
};

class AesCbc {
public:
    enum class Padding { Pkcs7, None };

    static AesResult encrypt(const QByteArray& plain, const QString& keyHex, const QString& ivHex,
                             Padding padding = Padding::Pkcs7);
    static AesResult decrypt(const QByteArray& cipher, const QString& keyHex, const QString& ivHex,
                             Padding padding = Padding::Pkcs7);

    // The bytes of a hexadecimal text; false when it is not whole hex pairs.
    static bool parseHex(const QString& hex, QByteArray* out);
};
