/*
 * Turns text into an encrypted, authenticated form and back, under one key that key() finds or
 * makes on first need and then keeps in g_key. protect() encrypts, appends a MAC and encodes;
 * reveal() checks the MAC and undoes those steps. key() tries the keychain where settings and
 * session allow it and otherwise uses the key file, unless the keychain was demanded. The setters
 * drop the cached key, so the next use loads it again. Values stay readable only while their key
 * survives, so a damaged stored key is reported as a failure and not replaced.
 */
#include "platform/device/SecretStore.h"

#include "platform/core/AesCbc.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include <QDir>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSaveFile>

#ifdef READER_HAVE_KEYCHAIN
#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>
#endif

namespace {
constexpr int kKeySize = 64;  // 32 bytes cipher key, 32 bytes MAC key
constexpr int kIvSize = 16;
constexpr int kMacSize = 32;
const QString kPrefix = QStringLiteral("kp1:");
const QString kTag = QStringLiteral("SecretStore");
const QString kEntry = QStringLiteral("lastLogin-key");

SecretStore::Backend g_backend = SecretStore::Backend::Auto;
// Changes when key() loads a key; setBackend() leaves it alone, so until the next load it still
// names the earlier backend.
SecretStore::Backend g_active = SecretStore::Backend::Auto;
QString g_service = QStringLiteral("Kelbrin reader");
QString g_keyDir;
std::optional<QByteArray> g_key;

QByteArray randomBytes(int n) {
    QByteArray out(n, Qt::Uninitialized);
    QRandomGenerator* rng = QRandomGenerator::system();
    // Each byte is the low 8 bits of its own draw from the system generator.
    for (int i = 0; i < n; ++i) out[i] = char(rng->generate() & 0xFF);
    return out;
}

QByteArray mac(const QByteArray& key, const QByteArray& data) {
    // The MAC takes the second 32 bytes of the key and the cipher the first 32, so the two uses
    // share no key bytes.
    return QMessageAuthenticationCode::hash(data, key.mid(32, 32), QCryptographicHash::Sha256);
}

// Constant-time comparison of two MACs.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    // Differences are gathered over the whole length; returning at the first one would let the
    // time taken tell how many leading bytes match.
    for (qsizetype i = 0; i < a.size(); ++i) diff |= (unsigned char)(a[i] ^ b[i]);
    return diff == 0;
}

std::optional<QByteArray> readKeyFile() {
    QFile f(SecretStore::keyFilePath());
    if (!f.exists()) return std::nullopt;
    if (!f.open(QIODevice::ReadOnly)) {
        Log::warn(kTag, QStringLiteral("key file cannot be read: %1").arg(f.errorString()));
        return std::nullopt;
    }
    // 64 key bytes make 88 base64 characters, so reading up to 256 leaves room for surrounding
    // white space, which trimmed() removes.
    const QByteArray k = QByteArray::fromBase64(f.read(4 * kKeySize).trimmed());
    if (k.size() != kKeySize) {
        Log::warn(kTag, QStringLiteral("key file is damaged"));
        return std::nullopt;
    }
    return k;
}

bool writeKeyFile(const QByteArray& k) {
    const QString path = SecretStore::keyFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::setPermissions(QFileInfo(path).absolutePath(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // QSaveFile writes to a temporary file and moves it into place in commit(), which also fails
    // after a failed write, so a half-written key does not end up at path.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(k.toBase64());
    if (!f.commit()) return false;
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

std::optional<QByteArray> keyFromFile() {
    if (auto k = readKeyFile()) return k;
    if (QFile::exists(SecretStore::keyFilePath())) return std::nullopt;  // damaged: do not overwrite
    QByteArray k = randomBytes(kKeySize);
    if (!writeKeyFile(k)) {
        Log::warn(kTag, QStringLiteral("key file cannot be written"));
        return std::nullopt;
    }
    return k;
}

#ifdef READER_HAVE_KEYCHAIN
// Runs a keychain job to its end, for at most a few seconds.
bool runJob(QKeychain::Job* job) {
    QEventLoop loop;
    bool done = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    job->start();
    // The job may already finish inside start(). Quitting a loop that is not running has no
    // effect, so exec() would then wait for the 3-second timer.
    if (!done) loop.exec(QEventLoop::ExcludeUserInputEvents);
    return done;
}

enum class KeychainAnswer { Found, NotFound, Unavailable };

KeychainAnswer keychainRead(QByteArray* out) {
    QKeychain::ReadPasswordJob job(g_service);
    // The job is a local variable, so it must not delete itself when it finishes.
    job.setAutoDelete(false);
    // Without a secure store the job has to fail instead of falling back to plain-text storage.
    job.setInsecureFallback(false);
    job.setKey(kEntry);
    if (!runJob(&job)) return KeychainAnswer::Unavailable;
    if (job.error() == QKeychain::EntryNotFound) return KeychainAnswer::NotFound;
    if (job.error() != QKeychain::NoError) return KeychainAnswer::Unavailable;
    *out = QByteArray::fromBase64(job.binaryData());
    // An entry of the wrong size counts as Unavailable, because NotFound would make
    // keyFromKeychain() write a new key over it.
    return out->size() == kKeySize ? KeychainAnswer::Found : KeychainAnswer::Unavailable;
}

bool keychainWrite(const QByteArray& k) {
    QKeychain::WritePasswordJob job(g_service);
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(kEntry);
    job.setBinaryData(k.toBase64());
    return runJob(&job) && job.error() == QKeychain::NoError;
}

std::optional<QByteArray> keyFromKeychain() {
    QByteArray k;
    switch (keychainRead(&k)) {
    case KeychainAnswer::Found: return k;
    case KeychainAnswer::Unavailable: return std::nullopt;
    case KeychainAnswer::NotFound: break;
    }
    // First use with a keyring: take over a key file of earlier starts, so
    // that what it protected stays readable, else make a new key.
    const auto fromFile = readKeyFile();
    k = fromFile ? *fromFile : randomBytes(kKeySize);
    if (!keychainWrite(k)) return std::nullopt;
    // The file is removed only once the keychain holds its key; after a failed write it is still
    // there for keyFromFile().
    if (fromFile) QFile::remove(SecretStore::keyFilePath());
    return k;
}
#endif
}  // namespace

void SecretStore::setBackend(Backend b) {
    g_backend = b;
    g_key.reset();
}

SecretStore::Backend SecretStore::activeBackend() { return g_active; }

void SecretStore::setKeychainService(const QString& service) {
    g_service = service;
    g_key.reset();
}

void SecretStore::setKeyFileDirectory(const QString& dir) {
    g_keyDir = dir;
    g_key.reset();
}

QString SecretStore::keyFilePath() {
    const QString dir = g_keyDir.isEmpty() ? Runtime::storagePath(QStringLiteral("keystore")) : g_keyDir;
    return QDir(dir).filePath(QStringLiteral("secret.key"));
}

void SecretStore::resetForTests() {
    g_backend = Backend::Auto;
    g_active = Backend::Auto;
    g_service = QStringLiteral("Kelbrin reader");
    g_keyDir.clear();
    g_key.reset();
}

std::optional<QByteArray> SecretStore::key() {
    if (g_key) return g_key;
#ifdef READER_HAVE_KEYCHAIN
    // A keyring is only reachable over a session bus; without one do not wait for it.
    const bool tryKeychain = g_backend == Backend::Keychain ||
                             (g_backend == Backend::Auto && !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"));
    if (tryKeychain) {
        if (auto k = keyFromKeychain()) {
            g_active = Backend::Keychain;
            return g_key = k;
        }
        // Under Auto a keychain failure falls through to the key file; a demanded keychain ends
        // here without a key.
        if (g_backend == Backend::Keychain) {
            Log::warn(kTag, QStringLiteral("the keychain is not available"));
            return std::nullopt;
        }
    }
#else
    if (g_backend == Backend::Keychain) {
        Log::warn(kTag, QStringLiteral("this build has no keychain support"));
        return std::nullopt;
    }
#endif
    if (auto k = keyFromFile()) {
        g_active = Backend::KeyFile;
        return g_key = k;
    }
    return std::nullopt;
}

bool SecretStore::isProtectedForm(const QString& text) { return text.startsWith(kPrefix); }

std::optional<QString> SecretStore::protect(const QString& plain) {
    // Returns before key() is called, so an empty secret neither needs nor creates a key.
    if (plain.isEmpty()) return QString();
    const auto k = key();
    if (!k) return std::nullopt;
    const QByteArray iv = randomBytes(kIvSize);
    const AesResult enc = AesCbc::encrypt(plain.toUtf8(), QString::fromLatin1(k->left(32).toHex()),
                                          QString::fromLatin1(iv.toHex()), AesCbc::Padding::Pkcs7);
    if (!enc.ok) {
        Log::warn(kTag, QStringLiteral("cannot protect a secret: %1").arg(enc.error));
        return std::nullopt;
    }
    const QByteArray body = iv + enc.data;
    // The layout is IV, cipher text, MAC. A 5-byte secret is padded to 16, so 16 + 16 + 32 = 64
    // bytes become 88 base64 characters, 92 with the prefix.
    return kPrefix + QString::fromLatin1((body + mac(*k, body)).toBase64());
}

std::optional<QString> SecretStore::reveal(const QString& protectedText) {
    if (protectedText.isEmpty()) return QString();
    if (!isProtectedForm(protectedText)) return std::nullopt;
    const QByteArray raw = QByteArray::fromBase64(protectedText.mid(kPrefix.size()).toLatin1());
    // The least possible size is IV, one cipher block and MAC: 16 + 16 + 32 = 64 bytes. This also
    // keeps the slices below within range.
    if (raw.size() < kIvSize + 16 + kMacSize || raw.size() > 64 * 1024) return std::nullopt;
    const auto k = key();
    if (!k) return std::nullopt;
    const QByteArray body = raw.left(raw.size() - kMacSize);
    // The MAC is checked before decrypting, so altered text or text made under another key never
    // reaches the cipher.
    if (!sameBytes(mac(*k, body), raw.right(kMacSize))) return std::nullopt;
    const AesResult dec = AesCbc::decrypt(body.mid(kIvSize), QString::fromLatin1(k->left(32).toHex()),
                                          QString::fromLatin1(body.left(kIvSize).toHex()), AesCbc::Padding::Pkcs7);
    if (!dec.ok) return std::nullopt;
    return QString::fromUtf8(dec.data);
}
