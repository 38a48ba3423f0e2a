// The protected form of stored secrets and the key that protects them.
#include "platform/device/LocalNotifications.h"
#include "platform/device/NativeDialogs.h"
#include "platform/device/RatingPrompt.h"
#include "platform/core/Runtime.h"
#include "platform/device/SecretStore.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Each test gets a new storage directory and the KeyFile backend, so no key file carries over from
// the test before.
class TestSecretStore : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> storage;

private slots:
    // The resets come before the settings, so that each setting lands on cleared state. Assigning
    // the new directory also deletes the previous test's directory from disk.
    void init() {
        storage = std::make_unique<QTemporaryDir>();
        Runtime::resetForTests();
        Runtime::setStorageDirectory(storage->path());
        SecretStore::resetForTests();
        SecretStore::setBackend(SecretStore::Backend::KeyFile);
    }
    void cleanup() {
        SecretStore::resetForTests();
        Runtime::resetForTests();
    }

    void roundTrip_data() {
        QTest::addColumn<QString>("secret");
        QTest::newRow("ascii") << "morning-paper";
        QTest::newRow("umlauts and emoji") << QString::fromUtf8("Grüße-\xF0\x9F\x93\xB0");
        // Sixteen ASCII characters are 16 bytes, the boundary case for a cipher that works in
        // 16-byte blocks.
        QTest::newRow("one block exactly") << "0123456789abcdef";
        QTest::newRow("empty") << "";
    }
    void roundTrip() {
        QFETCH(QString, secret);
        const auto p = SecretStore::protect(secret);
        QVERIFY(p);
        // Every string contains the empty one, so the clear-text check below could not hold for an
        // empty secret.
        if (!secret.isEmpty()) {
            QVERIFY(SecretStore::isProtectedForm(*p));
            QVERIFY(!p->contains(secret));
        }
        QCOMPARE(SecretStore::reveal(*p).value_or("<none>"), secret);
    }

    void sameSecretTwiceGivesDifferentForms() {
        const auto a = SecretStore::protect("morning-paper");
        const auto b = SecretStore::protect("morning-paper");
        QVERIFY(a && b);
        QVERIFY(*a != *b);  // fresh IV each time
    }

    void keySurvivesRestartAndFileIsPrivate() {
        const auto p = SecretStore::protect("morning-paper");
        QVERIFY(p);
        SecretStore::resetForTests();  // a new process
        SecretStore::setBackend(SecretStore::Backend::KeyFile);
        // The storage directory has not changed since the reset, so the key file in it is what
        // ties the old form to the new state.
        QCOMPARE(SecretStore::reveal(*p).value_or("<none>"), QStringLiteral("morning-paper"));
        QCOMPARE(SecretStore::activeBackend(), SecretStore::Backend::KeyFile);
        const QFile::Permissions perms = QFile::permissions(SecretStore::keyFilePath());
        // Masks out the read and write bits of group and others; none may be set. The execute bits
        // are not looked at.
        QCOMPARE(perms & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
        QVERIFY(perms & QFile::ReadOwner);
    }

    void alteredOrForeignFormsAreRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("flipped cipher byte") << "flip";
        QTest::newRow("truncated") << "truncate";
        QTest::newRow("clear text") << "clear";
        QTest::newRow("garbage base64") << "garbage";
        QTest::newRow("another key") << "otherKey";
    }
    void alteredOrForeignFormsAreRefused() {
        QFETCH(QString, kind);
        QString p = SecretStore::protect("morning-paper").value();
        if (kind == "flip") {
            // The four characters "kp1:" are cut off before decoding and put back afterwards, so
            // the form keeps its look and differs in one bit of byte 20.
            QByteArray raw = QByteArray::fromBase64(p.mid(4).toLatin1());
            raw[20] = char(raw[20] ^ 0x01);
            p = "kp1:" + QString::fromLatin1(raw.toBase64());
        } else if (kind == "truncate") {
            // Keeps the prefix and 16 base64 characters, which decode to just 12 bytes.
            p = p.left(20);
        } else if (kind == "clear") {
            p = "morning-paper";
        } else if (kind == "garbage") {
            p = "kp1:!!!not base64 at all!!!";
        } else if (kind == "otherKey") {
            // The form stays as it was and only the key directory changes, to an empty one. The
            // check runs inside this block because the directory is deleted at its end.
            QTemporaryDir other;
            SecretStore::setKeyFileDirectory(other.path());
            QVERIFY(!SecretStore::reveal(p));
            return;
        }
        QVERIFY(!SecretStore::reveal(p));
    }

    void damagedKeyFileIsNotReplaced() {
        // The first protect call has to succeed so that there is a key file to damage.
        QVERIFY(SecretStore::protect("x"));
        QFile f(SecretStore::keyFilePath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("short");
        f.close();
        // After the reset the key has to come from the file again, which now holds five bytes.
        SecretStore::resetForTests();
        SecretStore::setBackend(SecretStore::Backend::KeyFile);
        QVERIFY(!SecretStore::protect("morning-paper"));  // nothing is stored rather than stored badly
        QFile again(SecretStore::keyFilePath());
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(again.readAll(), QByteArray("short"));
    }

    void withoutAnyKeyNothingIsProtected() {
        // A keychain that cannot be reached (no session bus here) and no
        // fallback asked for: no key, so no protected form at all.
        const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        SecretStore::setBackend(SecretStore::Backend::Keychain);
        QElapsedTimer t;
        t.start();
        const auto p = SecretStore::protect("morning-paper");
        // Restored before the checks, because a failing QVERIFY returns at once and would leave
        // the false bus address to later tests. A variable that was unset or empty before is unset
        // again.
        if (bus.isEmpty()) qunsetenv("DBUS_SESSION_BUS_ADDRESS"); else qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
        QVERIFY(!p);
        QVERIFY(t.elapsed() < 10000);
        // The missing keychain must not lead to a key file being written in its place.
        QVERIFY(!QFile::exists(SecretStore::keyFilePath()));
    }

    void desktopServicesSayUnsupported() {
        DesktopLocalNotifications n;
        QVERIFY(!n.isSupported());
        QCOMPARE(n.authorisationStatus(), LocalNotifications::Authorisation::Denied);
        DesktopRatingPrompt r;
        QVERIFY(!r.isSupported());
        QVERIFY(!r.create({}));
        DesktopNativeDialogs d;
        QVERIFY(!d.isSupported());
    }
};

QTEST_GUILESS_MAIN(TestSecretStore)
#include "tst_secretstore.moc"
