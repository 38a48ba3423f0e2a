#include <QtTest>
#include "ReaderFuzzEntries.h"

// Runs every reader-library fuzz entry over its seeds (tests/data/fuzz/<seeds>/)
// and over deterministic mutations of each seed: every truncation up to a
// bound, then a bounded number of evenly spaced truncations, and a bounded
// number of evenly spaced byte changes.
// An entry aborts on a broken property, so a failure shows as a crash of this
// test, under the sanitizers of the build.
//
// Seeds under <seeds>/known-faults/ make a parser of the reader fail; they are
// left out of the default run until the fault is mended. Set
// READER_FUZZ_KNOWN_FAULTS=1 to run them.
namespace {

struct MutationBudget {
    int everyTruncationUpTo;  // all prefixes of this many bytes or fewer
    int laterTruncations;     // then at most this many prefixes, evenly spaced
    int flips;                // at most this many changed bytes, evenly spaced
};

// The entries that go through files and the event loop get fewer mutations.
MutationBudget budgetFor(const QByteArray& entry) {
    if (entry == "publist_merge" || entry == "issue_index" || entry == "issue_versions" ||
        entry == "annotation_import")
        return {16, 16, 16};
    if (entry == "manifest" || entry == "manifest_cipher") return {48, 32, 32};
    if (entry == "app_properties" || entry == "account_file") return {128, 128, 160};
    return {1024, 512, 512};
}

int strideFor(int span, int count) { return count > 0 ? std::max(1, (span + count - 1) / count) : span + 1; }

const ReaderFuzzEntry* entryNamed(const QByteArray& name) {
    for (const ReaderFuzzEntry& e : kReaderFuzzEntries)
        if (name == e.name) return &e;
    return nullptr;
}

QString seedRoot() { return qEnvironmentVariable("READER_SOURCE_DIR") + QStringLiteral("/tests/data/fuzz/"); }

int run(const ReaderFuzzEntry* entry, const QByteArray& bytes) {
    return entry->run(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
}

// READER_FUZZ_ENTRIES (a comma-separated list of entry names) limits a run
// to those entries, so that CTest can run groups of them side by side.
bool entryChosen(const char* name) {
    const QString chosen = qEnvironmentVariable("READER_FUZZ_ENTRIES");
    return chosen.isEmpty() || chosen.split(QLatin1Char(',')).contains(QLatin1String(name));
}

void addRows(const QString& subfolder) {
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("path");
    int rows = 0;
    for (const ReaderFuzzEntry& e : kReaderFuzzEntries) {
        if (!entryChosen(e.name)) continue;
        const QDir dir(seedRoot() + QString::fromLatin1(e.seeds) + subfolder);
        const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name);
        if (subfolder.isEmpty() && files.isEmpty()) QFAIL(qPrintable(QStringLiteral("no seeds in ") + dir.path()));
        for (const QFileInfo& f : files)
            QTest::newRow(qPrintable(QStringLiteral("%1/%2").arg(QLatin1String(e.name), f.fileName())))
                << QByteArray(e.name) << f.absoluteFilePath(), ++rows;
    }
    if (rows == 0) QTest::newRow("none") << QByteArray() << QString();
}

bool readSeed(const QString& path, QByteArray* bytes) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    *bytes = f.readAll();
    return true;
}

}  // namespace

class TestFuzzCorpus : public QObject {
    Q_OBJECT
private slots:
    void seeds_data() { addRows({}); }
    void seeds() {
        QFETCH(QByteArray, entry);
        QFETCH(QString, path);
        QByteArray seed;
        QVERIFY(readSeed(path, &seed));
        QCOMPARE(run(entryNamed(entry), seed), 0);
    }

    void mutations_data() { addRows({}); }
    void mutations() {
        QFETCH(QByteArray, entry);
        QFETCH(QString, path);
        const ReaderFuzzEntry* e = entryNamed(entry);
        QByteArray seed;
        QVERIFY(readSeed(path, &seed));
        const MutationBudget b = budgetFor(entry);
        const int size = int(seed.size());
        const int later = strideFor(size - b.everyTruncationUpTo, b.laterTruncations);
        for (int n = 0; n < size; n += n < b.everyTruncationUpTo ? 1 : later)
            QCOMPARE(run(e, seed.left(n)), 0);
        // Each changed byte: its bits inverted, a markup character, a zero, a
        // byte that starts a multi-byte UTF-8 sequence, a quote.
        static const char replacements[] = {'<', '\0', '\xC3', '"'};
        const int flipStride = strideFor(size, b.flips);
        int k = 0;
        for (int at = 0; at < size; at += flipStride, ++k) {
            QByteArray m = seed;
            m[at] = (k % 5 == 0) ? char(~m[at]) : replacements[k % 4];
            QCOMPARE(run(e, m), 0);
        }
    }

    void knownFaults_data() { addRows(QStringLiteral("/known-faults")); }
    void knownFaults() {
        QFETCH(QByteArray, entry);
        QFETCH(QString, path);
        if (path.isEmpty()) QSKIP("no known faults");
        if (qEnvironmentVariableIsEmpty("READER_FUZZ_KNOWN_FAULTS"))
            QSKIP("a known fault of the reader; set READER_FUZZ_KNOWN_FAULTS=1 to run it");
        QByteArray seed;
        QVERIFY(readSeed(path, &seed));
        QCOMPARE(run(entryNamed(entry), seed), 0);
    }
};

QTEST_MAIN(TestFuzzCorpus)
#include "tst_fuzzcorpus.moc"
