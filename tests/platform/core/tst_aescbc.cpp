/*
 * Checks AesCbc in four ways: its own round trip, a published test vector, the openssl command
 * line in both directions, and the error texts for bad input. Keys and IVs travel as hex text,
 * data as raw bytes. The openssl helper reports failure as a null array, which callers must keep
 * apart from empty output.
 */
#include <QtTest>
#include "platform/core/AesCbc.h"

namespace {
const QString kKey256 = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
const QString kIv = "0f0e0d0c0b0a09080706050403020100";

// Runs the openssl command line; returns its stdout, or a null array when it failed.
QByteArray openssl(const QStringList& args, const QByteArray& input) {
    QProcess p;
    p.start("openssl", args);
    if (!p.waitForStarted(5000)) return {};
    p.write(input);
    // Closing stdin tells openssl that the input is complete. Without it the program would wait
    // for more until the timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
    QByteArray out = p.readAllStandardOutput();
    // A successful run may print nothing and yield a null array. Turning that into an empty,
    // non-null one leaves null to mean failure.
    return out.isNull() ? QByteArray("") : out;
}
}  // namespace

class TestAesCbc : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("plain");
        QTest::newRow("aes-128, short") << QString("2b7e151628aed2a6abf7158809cf4f3c") << QByteArray("hi");
        // 48 hex digits make a 24-byte key. The plain text fills its block exactly, the case where
        // padding must add a whole further block.
        QTest::newRow("aes-192, one block") << QString(48, 'a') << QByteArray(16, 'x');
        QTest::newRow("aes-256, empty") << kKey256 << QByteArray();
        QTest::newRow("aes-256, long") << kKey256 << QByteArray(1000, '\x7f');
    }
    void roundTrip() {
        QFETCH(QString, key);
        QFETCH(QByteArray, plain);
        const AesResult enc = AesCbc::encrypt(plain, key, kIv);
        QVERIFY2(enc.ok, qPrintable(enc.error));
        QCOMPARE(enc.data.size() % 16, 0);
        // Padding adds 1 to 16 bytes, never 0, so even whole blocks grow: 0 bytes become 16, 2
        // become 16, 16 become 32 and 1000 become 1008.
        QVERIFY(enc.data.size() > plain.size());
        const AesResult dec = AesCbc::decrypt(enc.data, key, kIv);
        QVERIFY2(dec.ok, qPrintable(dec.error));
        QCOMPARE(dec.data, plain);
    }
    // Padding is off because the vector is a single block on both sides. With padding a second
    // block would follow and the comparison would fail.
    void knownAnswer() {
        // FIPS-197 / SP 800-38A F.2.1, CBC-AES128 first block.
        const AesResult r = AesCbc::encrypt(QByteArray::fromHex("6bc1bee22e409f96e93d7e117393172a"),
                                            "2b7e151628aed2a6abf7158809cf4f3c", "000102030405060708090a0b0c0d0e0f",
                                            AesCbc::Padding::None);
        QVERIFY(r.ok);
        QCOMPARE(r.data.toHex(), QByteArray("7649abac8119b246cee98e9b12e9197d"));
    }
    void agreesWithOpensslCommandLine() {
        const QByteArray plain = "<manifest>\n  <group/>\n</manifest>\n";
        // CBC with a fixed key and IV gives the same bytes on every run, so the two outputs can be
        // compared directly.
        const QByteArray theirs = openssl({"enc", "-aes-256-cbc", "-K", kKey256, "-iv", kIv}, plain);
        if (theirs.isNull()) QSKIP("openssl command line not usable");
        const AesResult ours = AesCbc::encrypt(plain, kKey256, kIv);
        QVERIFY(ours.ok);
        QCOMPARE(ours.data, theirs);
        QCOMPARE(openssl({"enc", "-d", "-aes-256-cbc", "-K", kKey256, "-iv", kIv}, ours.data), plain);
        // Unpadded, as the download manifests are: filler below 32 stays.
        QByteArray filled = plain;
        while (filled.size() % 16) filled.append('\x04');
        // With -nopad openssl needs whole blocks, so the 34 bytes of text were filled with 14
        // bytes to 48. The last four bytes, all 4, would pass as valid padding, so getting them
        // back shows that Padding::None strips nothing.
        const QByteArray raw = openssl({"enc", "-aes-256-cbc", "-nopad", "-K", kKey256, "-iv", kIv}, filled);
        const AesResult dec = AesCbc::decrypt(raw, kKey256, kIv, AesCbc::Padding::None);
        QVERIFY(dec.ok);
        QCOMPARE(dec.data, filled);
    }
    void errors_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("iv");
        QTest::addColumn<QString>("error");
        const QByteArray cipher = AesCbc::encrypt("secret text", kKey256, kIv).data;
        QTest::newRow("key not hex") << cipher << QString(64, 'g') << kIv << "not hexadecimal";
        // 63 digits do not form whole bytes, and the expected complaint is about the hex text, not
        // the key length.
        QTest::newRow("key odd digits") << cipher << kKey256.left(63) << kIv << "not hexadecimal";
        QTest::newRow("key 20 bytes") << cipher << QString(40, '1') << kIv << "16, 24 or 32";
        QTest::newRow("iv short") << cipher << kKey256 << kIv.left(30) << "needs 16";
        QTest::newRow("not whole blocks") << cipher.left(15) << kKey256 << kIv << "whole number of 16-byte blocks";
        // Changes the first key byte from 00 to ff. CBC cannot detect a wrong key itself; the
        // error comes from the garbled last bytes not being valid padding. With fixed inputs the
        // outcome is the same on each run.
        QTest::newRow("wrong key") << cipher << QString(kKey256).replace(0, 2, "ff") << kIv << "padding";
    }
    void errors() {
        QFETCH(QByteArray, data);
        QFETCH(QString, key);
        QFETCH(QString, iv);
        QFETCH(QString, error);
        const AesResult r = AesCbc::decrypt(data, key, iv);
        QVERIFY(!r.ok);
        // A failed call must hand out no partly decrypted bytes.
        QVERIFY(r.data.isEmpty());
        QVERIFY2(r.error.contains(error), qPrintable(r.error));
    }
    void keyIsNeverInTheErrorText() {
        // The key is well formed and the data is one whole block, so the failure arises after the
        // key has been accepted.
        const AesResult r = AesCbc::decrypt(QByteArray(16, 'x'), kKey256, kIv);
        QVERIFY(!r.ok);
        QVERIFY(!r.error.contains(kKey256));
    }
};

QTEST_GUILESS_MAIN(TestAesCbc)
#include "tst_aescbc.moc"
