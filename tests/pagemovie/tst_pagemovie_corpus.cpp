// Runs the fuzz entry over the seed corpus and over damaged variants of it:
// every input must end with an error or a picture, quickly, without a crash
// (the dev build runs this under the address and undefined sanitizers).
// The seeds are written to <build>/pagemovie-corpus for the libFuzzer target.

#include "SampleMovies.h"
#include "SwfBuilder.h"
#include "SwfFuzzEntry.h"

#include "pagemovie/SwfLoader.h"

#include <QDir>
#include "ThreadCpuTimer.h"
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QtTest>

namespace {

// Writes the size as four little-endian bytes at offsets 4 to 7, so 300 bytes (0x012c) becomes 2c
// 01 00 00. The array must hold at least 8 bytes, which the caller checks. The movie comes in by
// value, so the caller's array stays as it was.
QByteArray withLength(QByteArray movie) {
    // Keeps the header's file length in step with a changed FWS body.
    const quint32 n = quint32(movie.size());
    for (int i = 0; i < 4; ++i) movie[4 + i] = char((n >> (8 * i)) & 0xff);
    return movie;
}

// Wraps the tags added by content in a one-frame movie. The default leaves the file uncompressed,
// which is what lets initTestCase pick it for damaging.
QByteArray tagMovie(const std::function<void(SwfBuilder&)>& content,
                    SwfBuilder::Compression c = SwfBuilder::Compression::None) {
    SwfBuilder b(50, 50);
    content(b);
    b.showFrame();
    return b.build(c);
}

// Inputs made to break bounds: huge counts, widths and sizes in small files.
std::vector<std::pair<QString, QByteArray>> hostileSeeds() {
    std::vector<std::pair<QString, QByteArray>> out;
    out.emplace_back(QStringLiteral("fill-count-without-styles"), tagMovie([](SwfBuilder& b) {
                         SwfBitWriter w;
                         w.u16(1);
                         w.rect(0, 100, 0, 100);
                         // The byte 0xff says that a 16-bit count follows, so the shape claims
                         // 65535 fill styles while a single byte is left in the tag.
                         w.u8(0xff);
                         w.u16(0xffff);
                         w.u8(0x10);
                         b.tag(22, w.data);
                         b.place(1, 1);
                     }));
    out.emplace_back(QStringLiteral("text-with-wide-fields"), tagMovie([](SwfBuilder& b) {
                         SwfBitWriter w;
                         w.u16(2);
                         w.rect(0, 100, 0, 100);
                         w.matrix(QTransform());
                         // Glyph indexes of 200 bits and advances of 33 bits, both wider than a
                         // 32-bit integer. The record also selects font 9, which this movie
                         // doesn't define.
                         w.u8(200);
                         w.u8(33);
                         w.u8(0x8f);
                         w.u16(9);
                         w.bytes(QByteArray(20, char(0xff)));
                         b.tag(11, w.data);
                         b.place(2, 1);
                     }));
    out.emplace_back(QStringLiteral("lossless-huge"), tagMovie([](SwfBuilder& b) {
                         SwfBitWriter w;
                         w.u16(3);
                         w.u8(5);
                         // 65535 x 65535 pixels of 4 bytes come to about 16 GiB, more than a
                         // 32-bit size can hold, against 4096 bytes of real data.
                         w.u16(0xffff);
                         w.u16(0xffff);
                         w.bytes(SwfBuilder::zlib(QByteArray(4096, 0)));
                         b.tag(36, w.data);
                     }));
    out.emplace_back(QStringLiteral("jpeg3-alpha-offset-beyond"), tagMovie([](SwfBuilder& b) {
                         SwfBitWriter w;
                         w.u16(4);
                         // The alpha data is said to start 2147483647 bytes in, but only the four
                         // bytes of an empty JPEG follow.
                         w.u32(0x7fffffff);
                         w.bytes(QByteArray("\xff\xd8\xff\xd9", 4));
                         b.tag(35, w.data);
                     }));
    out.emplace_back(QStringLiteral("font-offsets-beyond"), tagMovie([](SwfBuilder& b) {
                         SwfBitWriter w;
                         w.u16(5);
                         w.u8(0x08);
                         w.u8(0);
                         w.u8(1);
                         w.bytes("F");
                         w.u16(0xffff);
                         // The name is followed by a count of 65535 glyphs but only ten offsets.
                         // Each is close to the 32-bit limit, so adding a base can wrap: 0x20 +
                         // 0xfffffff0 gives 0x10, which looks like a valid position.
                         for (int i = 0; i < 10; ++i) w.u32(0xfffffff0u);
                         b.tag(48, w.data);
                     }));
    out.emplace_back(QStringLiteral("sprite-placing-itself"), tagMovie([](SwfBuilder& b) {
                         SwfBuilder inner;
                         // Two placements of itself double the work at each level: 20 levels deep
                         // would already mean about a million sprites. A limit on depth alone may
                         // therefore still be slow.
                         inner.place(6, 1);
                         inner.place(6, 2, QTransform(0.5, 0, 0, 0.5, 10, 10));
                         inner.showFrame();
                         b.sprite(6, inner, 1);
                         b.place(6, 1);
                     }));
    out.emplace_back(QStringLiteral("mask-of-itself"), tagMovie([](SwfBuilder& b) {
                         SwfBuilder inner;
                         inner.place(7, 1, QTransform(), 3);
                         inner.showFrame();
                         b.sprite(7, inner, 1);
                         b.place(7, 1, QTransform(), 5);
                         b.place(7, 2);
                     }));
    // Built directly rather than through tagMovie, as it needs 3000 frames. With 300 objects on
    // show, drawing each frame in full would take 900000 object draws. Being compressed, it is
    // loaded but not damaged.
    out.emplace_back(QStringLiteral("many-frames"), [] {
        SwfBuilder b(20, 20);
        SwfShapeWriter s(1);
        s.style(-1, s.solid(Qt::red), -1);
        s.rect(0, 0, 100, 100);
        b.shape(1, s);
        for (int d = 1; d <= 300; ++d) b.place(1, d);
        for (int f = 0; f < 3000; ++f) b.showFrame();
        return b.build(SwfBuilder::Compression::Zlib);
    }());
    out.emplace_back(QStringLiteral("degenerate-matrices"), tagMovie([](SwfBuilder& b) {
                         SwfShapeWriter s(3);
                         // A matrix of zeros has determinant 0 and so no inverse, which matters to
                         // code that maps pixels back into the gradient. The second placement
                         // below has the same property, and the first scales by 10000 instead.
                         s.style(-1,
                                 s.gradient(0x13, QTransform(0, 0, 0, 0, 0, 0),
                                            {{0, Qt::red}, {255, Qt::blue}}, 2, 1, 1.0),
                                 s.line(65535, Qt::black));
                         s.rect(0, 0, 1000, 1000);
                         b.shape(1, s);
                         b.place(1, 1, QTransform(1e4, 0, 0, 1e4, 0, 0));
                         b.place(1, 2, QTransform(0, 0, 0, 0, 0, 0));
                     }));
    // A zlib stream that would inflate far beyond the declared length.
    {
        QByteArray bomb = tagMovie([](SwfBuilder&) {});
        QByteArray body = bomb.mid(8) + QByteArray(40 * 1024 * 1024, 0);
        // The first 8 bytes stay outside the compressed part, so the length kept here is still
        // that of the small movie, while the body inflates to over 40 MiB.
        QByteArray out2 = bomb.left(8);
        out2[0] = 'C';
        out2.append(SwfBuilder::zlib(body));
        out.emplace_back(QStringLiteral("inflate-beyond-length"), out2);
    }
    // An LZMA header asking for a 4 GiB dictionary.
    {
        QByteArray zws = tagMovie([](SwfBuilder&) {}, SwfBuilder::Compression::Lzma);
        // The LZMA properties start at byte 12, after the signature, version and two lengths. 0x5d
        // is a valid first property byte, so the dictionary size in the next four bytes is the
        // extreme part.
        zws[12] = char(0x5d);
        zws[13] = zws[14] = zws[15] = zws[16] = char(0xff);
        out.emplace_back(QStringLiteral("lzma-huge-dictionary"), zws);
    }
    return out;
}

}  // namespace

class TestPageMovieCorpus : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void seedsLoad_data();
    void seedsLoad();
    void damagedSeedsNeverCrash_data();
    void damagedSeedsNeverCrash();

private:
    // Both lists are filled in initTestCase, which Qt Test runs before the data functions. Rows
    // carry an index into them, so the lists must not change afterwards.
    std::vector<std::pair<QString, QByteArray>> m_seeds;
    std::vector<std::pair<QString, QByteArray>> m_mutable;  // small uncompressed seeds
};

void TestPageMovieCorpus::initTestCase() {
    // Damaged JPEG data makes the image reader warn on every input.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio.jpeg=false"));
    for (const SampleMovie& m : featureMovies()) {
        m_seeds.emplace_back(m.name, m.bytes);
        if (m.bytes.startsWith("FWS")) m_mutable.emplace_back(m.name, m.bytes);
    }
    m_seeds.emplace_back(QStringLiteral("newspaper-page"), newspaperPage(270, 360));
    for (auto& seed : hostileSeeds()) {
        // The copy has to come before the move below, which empties seed. The size limit keeps the
        // thousand-odd runs per seed short.
        if (seed.second.startsWith("FWS") && seed.second.size() < 20000) m_mutable.push_back(seed);
        m_seeds.push_back(std::move(seed));
    }
    // Seeds committed beside the fuzz target, if any, join in.
    const QDir committed(qEnvironmentVariable("READER_SOURCE_DIR") +
                         QStringLiteral("/fuzz/pagemovie/corpus"));
    // A missing directory gives an empty list. Files found here must also load without error in
    // seedsLoad, but they aren't damaged.
    for (const QFileInfo& fi : committed.entryInfoList(QDir::Files)) {
        QFile f(fi.filePath());
        if (f.open(QIODevice::ReadOnly)) m_seeds.emplace_back(fi.fileName(), f.readAll());
    }
    const QString out =
        qEnvironmentVariable("READER_BUILD_DIR", QDir::tempPath()) + QStringLiteral("/pagemovie-corpus");
    QDir().mkpath(out);
    for (const auto& [name, bytes] : m_seeds) {
        // The suffix is added to each name, so a committed a.swf is written as a.swf.swf. Seeds
        // sharing a name overwrite each other.
        QFile f(out + QLatin1Char('/') + name + QStringLiteral(".swf"));
        if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    }
}

void TestPageMovieCorpus::seedsLoad_data() {
    QTest::addColumn<int>("index");
    for (size_t i = 0; i < m_seeds.size(); ++i) QTest::newRow(qPrintable(m_seeds[i].first)) << int(i);
}

void TestPageMovieCorpus::seedsLoad() {
    QFETCH(int, index);
    const auto& [name, bytes] = m_seeds[size_t(index)];
    ThreadCpuTimer timer;
    timer.start();
    swfFuzzEntry(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
    // Loaded a second time, outside the timed part, to get at the result and its error text.
    const SwfLoadResult r = SwfLoader::loadBytes(bytes);
    if (name == QLatin1String("lzma-huge-dictionary")) {
        QVERIFY(!r.ok());
        QVERIFY2(r.error.contains(QLatin1String("damaged")), qPrintable(r.error));
    } else {
        // Everything else loads, the hostile ones with their bad parts left out.
        QVERIFY2(r.ok(), qPrintable(r.error));
    }
}

// One row per seed, so that each row's run stays well inside the test
// watchdog's limit on a loaded machine.
void TestPageMovieCorpus::damagedSeedsNeverCrash_data() {
    QTest::addColumn<int>("index");
    for (size_t i = 0; i < m_mutable.size(); ++i) QTest::newRow(qPrintable(m_mutable[i].first)) << int(i);
}

void TestPageMovieCorpus::damagedSeedsNeverCrash() {
    QFETCH(int, index);
    // A fixed start value per row repeats the same damage on each run, even when a row is run
    // alone, so a failure can be reproduced.
    QRandomGenerator random(20261226 + quint32(index));
    ThreadCpuTimer timer;
    timer.start();
    int runs = 0;
    qint64 slowest = 0;
    auto run = [&](const QByteArray& input) {
        ThreadCpuTimer one;
        one.start();
        swfFuzzEntry(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()));
        slowest = std::max(slowest, one.elapsed());
        ++runs;
    };
    {
        const QByteArray& seed = m_mutable[size_t(index)].second;
        // Cut at many places, with and without the header's length following.
        for (int k = 1; k <= 48; ++k) {
            // Dividing by 49 keeps even the last cut short of the whole: a 490-byte seed is cut at
            // 10, 20 and so on up to 480.
            const QByteArray cut = seed.left(qsizetype(seed.size() * k / 49));
            run(cut);
            // The first run has a header length that disagrees with the size; this one agrees, so
            // the damage shows as tags that end early.
            if (cut.size() >= 8) run(withLength(cut));
        }
        // Bytes changed at random, to random or boundary values.
        static const char boundary[] = {0, 1, 0x3f, 0x40, 0x7f, char(0x80), char(0xfe), char(0xff)};
        for (int k = 0; k < 1000; ++k) {
            QByteArray m = seed;
            const int changes = 1 + int(random.bounded(4));
            for (int c = 0; c < changes; ++c) {
                // Skips the 8 header bytes, so signature and length stay intact: for 100 bytes the
                // position is 8 to 99. With 8 bytes or fewer the range is 1, and the check below
                // drops the change.
                const qsizetype at =
                    8 + qsizetype(random.bounded(quint32(std::max<qsizetype>(1, m.size() - 8))));
                if (at < m.size())
                    m[at] = random.bounded(2) ? char(random.bounded(256)) : boundary[random.bounded(8)];
            }
            run(m);
        }
    }
    qInfo("%d damaged inputs in %lld ms, slowest %lld ms", runs, timer.elapsed(), slowest);
    // The limit is on the slowest single input, not on the sum of up to 1096 runs.
    QVERIFY2(slowest < 5000, qPrintable(QString::number(slowest)));
}

QTEST_MAIN(TestPageMovieCorpus)
#include "tst_pagemovie_corpus.moc"
