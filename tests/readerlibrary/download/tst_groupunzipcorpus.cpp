// Runs the group-unzip fuzz entry over its seed corpus, so that every build
// exercises it without clang.
#include "GroupUnzipFuzzEntry.h"
#include <QDir>
#include <QtTest>

class TestGroupUnzipCorpus : public QObject {
    Q_OBJECT
private slots:
    void seeds_data() {
        QTest::addColumn<QString>("path");
        // An unset READER_SOURCE_DIR reads as an empty string, so the path then starts at the file
        // system root.
        const QDir dir(qEnvironmentVariable("READER_SOURCE_DIR") + "/tests/data/download/group-unzip");
        const QStringList files = dir.entryList(QDir::Files);
        // QDir gives an empty list for a missing folder as well as an empty one, so a wrong path
        // fails here.
        QVERIFY(!files.isEmpty());
        for (const QString& f : files) QTest::newRow(qPrintable(f)) << dir.filePath(f);
    }
    void seeds() {
        QFETCH(QString, path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The length goes along, so zero bytes don't cut a seed short.
        QCOMPARE(groupUnzipFuzzOne(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())), 0);
    }
};

QTEST_GUILESS_MAIN(TestGroupUnzipCorpus)
#include "tst_groupunzipcorpus.moc"
