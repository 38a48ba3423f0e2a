/*
 * Holds DepthCheckedDom::parse to the plain DOM parser: accepted text must give the same document
 * and malformed text the same message, while nesting beyond 64 levels has an error text of its
 * own. Long generated texts put the deep or broken part far behind the start, so the outcome may
 * not depend on how much was read before it. Two more tests bound the time a refusal takes and
 * stop a read by a flag that is already set.
 */
#include <QDomDocument>
#include <QtTest>
#include <atomic>

#include "FoundationTestRegistry.h"
#include "ThreadCpuTimer.h"
#include "readerlibrary/utils/DepthCheckedDom.h"

namespace {
// A shallow document of about `bytes`, long enough to be read in many pieces.
QByteArray longShallow(int bytes, const QByteArray& tail = {}) {
    QByteArray body;
    for (int i = 0; body.size() < bytes; ++i)
        body += "<Page id=\"p" + QByteArray::number(i) + "\" a=\"&amp;x\"><name>N&#233;ws " +
                QByteArray::number(i) + "</name><![CDATA[<not an element>]]><!-- c --><pdf/></Page>\n";
    // The wrapper is two levels deep, so a tail starts at level 3: 62 nested elements reach
    // exactly 64.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><Issue><Pages>" + body + tail + "</Pages></Issue>";
}

// Gives the plain parser's complaint in the wording expected of DepthCheckedDom, position
// included, or a null string when the text is well-formed.
QString domError(const QByteArray& xml) {
    QDomDocument doc;
    QString message;
    int line = 0, column = 0;
    if (doc.setContent(xml, &message, &line, &column)) return {};
    return QStringLiteral("not well-formed XML (%1 at %2:%3)").arg(message).arg(line).arg(column);
}
}  // namespace

class TestDepthCheckedDom : public QObject {
    Q_OBJECT
private slots:
    // The outcome and the document are those of a depth check followed by a plain DOM parse.
    void sameAsCheckThenParse_data() {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("error");  // "" when accepted; "dom" for the DOM parser's own complaint
        const QString deep = QStringLiteral("elements nested deeper than 64 levels");
        const QByteArray nest = QByteArray("<d>").repeated(70) + QByteArray("</d>").repeated(70);
        QTest::newRow("small") << QByteArray("<a x=\"1\"><b>t</b><c/></a>") << QString();
        QTest::newRow("long, read in pieces") << longShallow(300 * 1024) << QString();
        QTest::newRow("at the limit, at the end") << longShallow(100 * 1024, QByteArray("<d>").repeated(62) +
                                                                          QByteArray("</d>").repeated(62))
                                                  << QString();
        QTest::newRow("too deep at the start") << nest << deep;
        QTest::newRow("too deep after many pieces") << longShallow(200 * 1024, nest) << deep;
        // Whichever fault comes first in the text decides the error: here the depth, in the next
        // row the stray end tag.
        QTest::newRow("too deep, then not well-formed") << longShallow(50 * 1024, nest + "</x>") << deep;
        QTest::newRow("not well-formed before too deep") << longShallow(50 * 1024, "</x>" + nest) << "dom";
        QTest::newRow("not well-formed late") << longShallow(100 * 1024, "<a></b>") << "dom";
        // "</Issue>" has 8 characters, so cutting 9 also takes the ">" of "</Pages>" and the text
        // ends inside a tag.
        QTest::newRow("cut short") << longShallow(40 * 1024).chopped(9) << "dom";
        QTest::newRow("not xml") << QByteArray("not xml") << "dom";
        QTest::newRow("empty") << QByteArray() << "dom";
    }
    void sameAsCheckThenParse() {
        QFETCH(QByteArray, xml);
        QFETCH(QString, error);
        // "dom" is only a marker; the real message depends on the parser, so it is fetched from it
        // for this very text.
        if (error == QLatin1String("dom")) error = domError(xml);
        QDomDocument doc;
        QString got;
        QCOMPARE(DepthCheckedDom::parse(xml, &doc, &got), error.isEmpty());
        QCOMPARE(got, error);
        if (error.isEmpty()) {
            QDomDocument plain;
            QVERIFY(plain.setContent(xml));
            QCOMPARE(doc.toString(), plain.toString());
        }
    }

    // The DOM parser, slow on deep nesting, is never handed what the check refuses.
    void deepDocumentIsRefusedQuickly_data() {
        QTest::addColumn<QByteArray>("xml");
        // None of these elements is closed, yet the expected error is the depth: parsing must stop
        // there and not run on to the end.
        QTest::newRow("deep from the start") << QByteArray("<m>").repeated(200000);
        QTest::newRow("deep after a long shallow part") << longShallow(200 * 1024, QByteArray("<m>").repeated(200000));
    }
    void deepDocumentIsRefusedQuickly() {
        QFETCH(QByteArray, xml);
        ThreadCpuTimer t;
        t.start();
        QDomDocument doc;
        QString error;
        QVERIFY(!DepthCheckedDom::parse(xml, &doc, &error));
        QCOMPARE(error, QStringLiteral("elements nested deeper than 64 levels"));
        QVERIFY(t.elapsed() < 2000);
    }

    void cancelledReadStops() {
        // The flag is set before the call and the text is shallow and well-formed, so nothing but
        // the flag can cause the refusal.
        const std::atomic_bool cancelled{true};
        QDomDocument doc;
        QString error;
        QVERIFY(!DepthCheckedDom::parse(longShallow(300 * 1024), &doc, &error, &cancelled));
        QCOMPARE(error, QStringLiteral("cancelled"));
        QVERIFY(doc.documentElement().isNull());
    }
};

FOUNDATION_TEST(TestDepthCheckedDom)
#include "tst_depthcheckeddom.moc"
