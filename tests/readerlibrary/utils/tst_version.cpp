/*
 * Checks how Version ranks two version texts and which texts its constructor refuses. Each pair is
 * compared in both directions, so one row also fixes the opposite result, and the outcome must be
 * exactly -1, 0 or 1. Refused texts are told apart by the message of the std::invalid_argument
 * they raise.
 */
#include <QtTest>
#include <stdexcept>

#include "FoundationTestRegistry.h"
#include "readerlibrary/utils/Version.h"

class TestVersion : public QObject {
    Q_OBJECT
private slots:
    void compareTo_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");
        QTest::newRow("missing part counts 0") << "4.1" << "4.1.0" << 0;
        QTest::newRow("missing part counts 0, reversed") << "4.1.0" << "4.1" << 0;
        // As text "4.10" would sort below "4.9"; as numbers 10 is above 9.
        QTest::newRow("numeric, not textual") << "4.10" << "4.9" << 1;
        QTest::newRow("two digits against one") << "10" << "9" << 1;
        QTest::newRow("more parts, higher minor") << "4.4.2" << "4.1" << 1;
        QTest::newRow("lower minor") << "4.0.3" << "4.1" << -1;
        QTest::newRow("equal") << "7.1" << "7.1" << 0;
        QTest::newRow("extra non-zero part") << "4.1" << "4.1.1" << -1;
        QTest::newRow("suffix counts its leading digits") << "5.0-beta" << "5.0" << 0;
        QTest::newRow("suffix, lower") << "5.0-beta" << "5.1" << -1;
        QTest::newRow("leading zeros") << "4.01" << "4.1" << 0;
        // The position is passed over on both sides: x against 7 decides nothing, then 2 against 1
        // gives 1.
        QTest::newRow("part without number is skipped") << "4.x.2" << "4.7.1" << 1;
        // The 30 digits overflow a 64-bit integer, so the parts cannot be compared by plain
        // conversion.
        QTest::newRow("longer than any integer") << "1.123456789012345678901234567890" << "1.99" << 1;
        QTest::newRow("both huge and equal") << "99999999999999999999999" << "99999999999999999999999" << 0;
    }
    void compareTo() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        Version va(a), vb(b);
        QCOMPARE(va.compareTo(vb), expected);
        QCOMPARE(vb.compareTo(va), -expected);
    }

    void comparedWithNullIsHigher() {
        Version v("0.0.0");
        // Even the lowest version ranks above null.
        QCOMPARE(v.compareTo(nullptr), 1);
    }

    void keepsTheTextWhole() { QCOMPARE(Version("5.0-beta").version(), QString("5.0-beta")); }

    void refusesTextsWithoutNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // QString() is null while QString("") is merely empty, and the two get different messages.
        QTest::newRow("null") << QString() << "Version cannot be null";
        QTest::newRow("empty") << QString("") << "Invalid version format";
        QTest::newRow("no digit") << QString("beta") << "Invalid version format";
        QTest::newRow("dots only") << QString("..") << "Invalid version format";
    }
    void refusesTextsWithoutNumber() {
        QFETCH(QString, text);
        QFETCH(QString, message);
        try {
            Version v(text);
            // Reached only if the constructor did not throw.
            QFAIL("accepted");
        } catch (const std::invalid_argument& e) {
            QCOMPARE(QString::fromUtf8(e.what()), message);
        }
    }
};

FOUNDATION_TEST(TestVersion)
#include "tst_version.moc"
