/*
 * Encrypts and decrypts byte arrays with AES-CBC. Both public calls go through run(), which parses
 * the key, lets its length choose the cipher, checks the IV and the data length, then takes the
 * data through OpenSSL's init, update and final steps. A failed check ends the run with an error
 * text and empty data.
 */
#include "platform/core/AesCbc.h"
#include <openssl/evp.h>
#include <memory>

namespace {
constexpr int kBlock = 16;

struct CtxDeleter {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

AesResult failed(const QString& text) { return AesResult{false, {}, text}; }

// Counts bytes, not hex digits: 48 digits parse to 24 bytes and select AES-192. Null tells run()
// that no AES key has this length.
const EVP_CIPHER* cipherFor(int keyBytes) {
    switch (keyBytes) {
    case 16: return EVP_aes_128_cbc();
    case 24: return EVP_aes_192_cbc();
    case 32: return EVP_aes_256_cbc();
    default: return nullptr;
    }
}

AesResult run(bool encrypting, const QByteArray& input, const QString& keyHex, const QString& ivHex,
              AesCbc::Padding padding) {
    QByteArray key, iv;
    if (!AesCbc::parseHex(keyHex, &key)) return failed(QStringLiteral("The key is not hexadecimal text"));
    const EVP_CIPHER* cipher = cipherFor(key.size());
    if (!cipher)
        return failed(QStringLiteral("The key has %1 bytes; AES needs 16, 24 or 32").arg(key.size()));
    if (!AesCbc::parseHex(ivHex, &iv)) return failed(QStringLiteral("The initialisation vector is not hexadecimal text"));
    if (iv.size() != kBlock)
        return failed(QStringLiteral("The initialisation vector has %1 bytes; AES-CBC needs 16").arg(iv.size()));
    const bool pad = padding == AesCbc::Padding::Pkcs7;
    // Only PKCS#7 encryption can take a partial last block, since the padding fills it.
    if ((!pad || !encrypting) && input.size() % kBlock != 0)
        return failed(QStringLiteral("The %1 data is %2 bytes long, not a whole number of 16-byte blocks")
                          .arg(encrypting ? QStringLiteral("plain") : QStringLiteral("encrypted"))
                          .arg(input.size()));
    // Keeps the int cast of the size and the sum written + last within int.
    if (input.size() > std::numeric_limits<int>::max() - 2 * kBlock) return failed(QStringLiteral("The data is too large"));

    std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return failed(QStringLiteral("Cannot create a cipher context"));
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    const auto* v = reinterpret_cast<const unsigned char*>(iv.constData());
    if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, k, v, encrypting ? 1 : 0) != 1)
        return failed(QStringLiteral("Cannot initialise the cipher"));
    EVP_CIPHER_CTX_set_padding(ctx.get(), pad ? 1 : 0);

    // Leaves room for a whole block of padding: 16 bytes of input become 32 under PKCS#7.
    QByteArray out(input.size() + kBlock, Qt::Uninitialized);
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    int written = 0, last = 0;
    if (EVP_CipherUpdate(ctx.get(), o, &written, reinterpret_cast<const unsigned char*>(input.constData()),
                         int(input.size())) != 1)
        return failed(QStringLiteral("The cipher failed"));
    // With padding on, decryption holds the last block back until this call, which checks and
    // strips the padding.
    if (EVP_CipherFinal_ex(ctx.get(), o + written, &last) != 1)
        return failed(encrypting ? QStringLiteral("The cipher failed")
                                 : QStringLiteral("Bad padding: wrong key or damaged data"));
    out.resize(written + last);
    return AesResult{true, out, {}};
}
}  // namespace

bool AesCbc::parseHex(const QString& hex, QByteArray* out) {
    const QString s = hex.trimmed();
    if (s.size() % 2 != 0) return false;
    // fromHex() skips characters that are not hex digits, so without this test a mistyped key
    // would come out shorter. Empty text passes as zero bytes, which run() then refuses by length.
    for (QChar c : s)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) return false;
    *out = QByteArray::fromHex(s.toLatin1());
    return true;
}

AesResult AesCbc::encrypt(const QByteArray& plain, const QString& keyHex, const QString& ivHex, Padding padding) {
    return run(true, plain, keyHex, ivHex, padding);
}

AesResult AesCbc::decrypt(const QByteArray& cipher, const QString& keyHex, const QString& ivHex, Padding padding) {
    return run(false, cipher, keyHex, ivHex, padding);
}
