/*
 * Checks the limit on XML nesting depth, for bytes and for strings, including input that is not
 * well formed.
 */
#include <QtTest>
#include "ThreadCpuTimer.h"
#include "platform/core/XmlLimits.h"

class TestXmlLimits : public QObject {
    Q_OBJECT
private slots:
    void depth_data() {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<int>("maxDepth");
        QTest::addColumn<bool>("within");
        QTest::newRow("flat") << QByteArray("<a><b/><b/></a>") << 2 << true;
        // The elements a, b and c make a depth of 3, and the limit itself is still allowed.
        QTest::newRow("at the limit") << QByteArray("<a><b><c/></b></a>") << 3 << true;
        QTest::newRow("one too deep") << QByteArray("<a><b><c/></b></a>") << 2 << false;
        QTest::newRow("never closed") << QByteArray("<a>").repeated(100) << 64 << false;
        // Text without any element counts as within the limit; finding it malformed is left to
        // others.
        QTest::newRow("not xml passes on") << QByteArray("not xml") << 64 << true;
    }
    void depth() {
        QFETCH(QByteArray, xml);
        QFETCH(int, maxDepth);
        QFETCH(bool, within);
        QString error;
        QCOMPARE(XmlLimits::depthWithin(xml, maxDepth, &error), within);
        // The error text is filled exactly when the document is refused.
        QCOMPARE(error.isEmpty(), within);
        QCOMPARE(XmlLimits::depthWithin(QString::fromUtf8(xml), maxDepth), within);
    }
    void deepDocumentIsRefusedQuickly() {
        ThreadCpuTimer t;
        t.start();
        QVERIFY(!XmlLimits::depthWithin(QByteArray("<m>").repeated(200000)));
        QVERIFY(t.elapsed() < 2000);
    }
};

QTEST_GUILESS_MAIN(TestXmlLimits)
#include "tst_xmllimits.moc"
