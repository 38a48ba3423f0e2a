/*
 * Each file in the seed directory becomes a data row of its own, is read whole and handed to
 * zipFuzzOne, which has to return 0.
 */
#include <QtTest>
#include "ZipFuzzEntry.h"

// Runs the zip fuzz entry over its seed corpus, so that every build checks it.
class TestZipCorpus : public QObject {
    Q_OBJECT
private slots:
    void corpus_data() {
        QTest::addColumn<QString>("path");
        const QDir dir(qEnvironmentVariable("READER_SOURCE_DIR") + "/tests/data/platform/core/zip-corpus");
        const QFileInfoList files = dir.entryInfoList(QDir::Files);
        // Fails on an empty listing, so a wrong READER_SOURCE_DIR can't pass as a run with no
        // rows.
        QVERIFY(!files.isEmpty());
        for (const QFileInfo& f : files) QTest::newRow(qPrintable(f.fileName())) << f.absoluteFilePath();
    }
    void corpus() {
        QFETCH(QString, path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QCOMPARE(zipFuzzOne(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())), 0);
    }
};

QTEST_GUILESS_MAIN(TestZipCorpus)
#include "tst_zipcorpus.moc"
