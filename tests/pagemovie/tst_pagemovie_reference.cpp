// Compares our pictures of page movies with those of an independent
// player (@ruffle-rs/ruffle, canvas renderer, in headless chromium). The
// player and its driver are installed by tests/pagemovie/reference/setup.sh
// (called from scripts/install-deps); without them the test skips.

#include "ImageCompare.h"
#include "SampleMovies.h"

#include "pagemovie/SwfLoader.h"
#include "pagemovie/SwfRenderer.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Draws movies with SwfRenderer and compares the pictures with those of an external player within
// a pixel budget. initTestCase writes the movies into a temporary folder, runs the player once for
// all of them and leaves the cases, a skip reason or a player error for the rows that follow.
// matchesReferencePlayer then loads the same file the player was given and draws it at the same
// size. The npm rows need neither node nor chromium: they look up the installed packages
// themselves and check loading and drawing without a reference picture.
class TestPageMovieReference : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void matchesReferencePlayer_data();
    void matchesReferencePlayer();
    void npmPackageMoviesLoad_data();
    void npmPackageMoviesLoad();

private:
    // One comparison: the movie file both sides read, the PNG the player is asked to write, and
    // the pixel size both pictures must have.
    struct Case {
        QString name;
        QString swf;
        QString png;
        QSize size;
    };
    QString m_modules;
    // Non-empty when a tool is missing. initTestCase then stops before it makes any movie, and
    // matchesReferencePlayer skips with this text.
    QString m_skipReason;
    // A failed player run does not fail initTestCase. The text is quoted when a picture is
    // missing, so pictures written before a timeout or crash are still compared.
    QString m_playerError;
    // Holds the movies, the pictures and job.json, and removes them when the test object goes.
    QTemporaryDir m_dir;
    std::vector<Case> m_cases;
};

static QString findModules() {
    const QString env = qEnvironmentVariable("READER_PAGEMOVIE_REFERENCE");
    QStringList candidates;
    if (!env.isEmpty()) candidates << env;
    candidates << qEnvironmentVariable("READER_BUILD_DIR") + QStringLiteral("/pagemovie-reference")
               << qEnvironmentVariable("READER_SOURCE_DIR") + QStringLiteral("/build/pagemovie-reference");
    // The first folder holding both packages wins, so the folder named by
    // READER_PAGEMOVIE_REFERENCE goes before the build folders. A folder with just one of the two
    // is passed over.
    for (const QString& c : candidates)
        if (QFileInfo::exists(c + QStringLiteral("/node_modules/@ruffle-rs/ruffle/ruffle.js")) &&
            QFileInfo::exists(c + QStringLiteral("/node_modules/playwright-core/package.json")))
            return c + QStringLiteral("/node_modules");
    return {};
}

// Pages of the demo publisher, composed by its layout tool (Python, run by
// Debian's interpreter) into `folder`; none when the tool is not there.
static QStringList demoPages(const QString& folder) {
    const QString tools = qEnvironmentVariable("READER_SOURCE_DIR") + QStringLiteral("/tools/demo-publisher");
    if (!QFileInfo::exists(tools + QStringLiteral("/layout.py")) ||
        !QFileInfo::exists(QStringLiteral("/usr/bin/python3")))
        return {};
    // With -c, Python sets sys.argv to ['-c', tools, folder], so argv[1] is the import path and
    // argv[2] the output folder. The counter starts at 0, hence i + 1 for demo-page-1.swf and
    // demo-page-2.swf.
    const QString script = QStringLiteral(
        "import sys\n"
        "sys.path.insert(0, sys.argv[1])\n"
        "import layout\n"
        "c = layout.Composer('Kelbrin Tagblatt')\n"
        "pages = [{'kind': 'front', 'seed': 11, 'section': 'News', 'number': 1, 'date_line': 'Thursday'},\n"
        "         {'kind': 'inner', 'seed': 12, 'section': 'Region', 'number': 5}]\n"
        "for i, desc in enumerate(pages):\n"
        "    page, rects = c.compose(desc)\n"
        "    open('%s/demo-page-%d.swf' % (sys.argv[2], i + 1), 'wb').write(page.to_swf())\n");
    QProcess python;
    python.setProcessChannelMode(QProcess::MergedChannels);
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, tools, folder});
    // waitForFinished is also false when the interpreter could not start. A failure here costs a
    // warning and the demo pages, not the whole comparison.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning("demo publisher pages not made: %s", python.readAll().constData());
        return {};
    }
    QStringList out;
    for (const QFileInfo& fi : QDir(folder).entryInfoList({QStringLiteral("demo-page-*.swf")}, QDir::Files))
        out << fi.filePath();
    return out;
}

void TestPageMovieReference::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_modules = findModules();
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    // The first missing tool is the one reported. m_cases stays empty in that case, and the data
    // function falls back to its "none" row.
    if (m_modules.isEmpty())
        m_skipReason =
            QStringLiteral("reference player not installed (run tests/pagemovie/reference/setup.sh)");
    else if (node.isEmpty())
        m_skipReason = QStringLiteral("node is not installed");
    else if (!QFileInfo::exists(QStringLiteral("/usr/bin/chromium")))
        m_skipReason = QStringLiteral("/usr/bin/chromium is not installed");
    if (!m_skipReason.isEmpty()) return;

    // Our movies, and the demo publisher's pages when they exist.
    std::vector<std::pair<QString, QByteArray>> movies;
    for (const SampleMovie& m : featureMovies())
        if (m.comparableWithReference) movies.emplace_back(m.name, m.bytes);
    movies.emplace_back(QStringLiteral("newspaper-page"), newspaperPage(405, 540));
    for (const QString& page : demoPages(m_dir.path())) {
        QFile f(page);
        if (f.open(QIODevice::ReadOnly)) movies.emplace_back(QFileInfo(page).completeBaseName(), f.readAll());
    }

    QJsonArray list;
    for (const auto& [name, bytes] : movies) {
        // Loaded here to learn the frame size, which the player has to be told. A movie that does
        // not load gets no row.
        const SwfLoadResult r = SwfLoader::loadBytes(bytes);
        if (!r.ok()) continue;
        // boundedTo caps width and height separately, so a 1500 by 1000 frame becomes 1200 by
        // 1000. The capped size goes to the player and to our renderer alike, which keeps the
        // pictures comparable.
        const QSize size = r.movie->frameSize().toSize().boundedTo(QSize(1200, 1600));
        Case c{name, m_dir.filePath(name + QStringLiteral(".swf")),
               m_dir.filePath(name + QStringLiteral(".png")), size};
        QFile f(c.swf);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // Closing flushes the bytes to disk before the player, a separate process, opens the file.
        f.close();
        list.append(QJsonObject{{QStringLiteral("swf"), c.swf},
                                {QStringLiteral("png"), c.png},
                                {QStringLiteral("width"), size.width()},
                                {QStringLiteral("height"), size.height()}});
        m_cases.push_back(c);
    }
    const QJsonObject job{{QStringLiteral("modules"), m_modules},
                          {QStringLiteral("chromium"), QStringLiteral("/usr/bin/chromium")},
                          {QStringLiteral("movies"), list}};
    const QString jobFile = m_dir.filePath(QStringLiteral("job.json"));
    QFile jf(jobFile);
    QVERIFY(jf.open(QIODevice::WriteOnly));
    jf.write(QJsonDocument(job).toJson());
    jf.close();

    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(node, {qEnvironmentVariable("READER_SOURCE_DIR") +
                             QStringLiteral("/tests/pagemovie/reference/render.mjs"),
                         jobFile});
    // The four minutes cover all movies together, as one process draws the whole list.
    if (!process.waitForFinished(240000)) {
        process.kill();
        // Waits for the killed process to end, so that the QProcess is not destroyed while it
        // still runs.
        process.waitForFinished();
        m_playerError = QStringLiteral("the reference player did not finish in time");
    } else if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_playerError =
            QStringLiteral("the reference player failed: ") + QString::fromLocal8Bit(process.readAll());
    }
}

void TestPageMovieReference::matchesReferencePlayer_data() {
    QTest::addColumn<int>("index");
    // Rows carry an index into m_cases. It stays valid because initTestCase runs before the rows
    // are made and nothing changes the vector afterwards.
    for (size_t i = 0; i < m_cases.size(); ++i) QTest::newRow(qPrintable(m_cases[i].name)) << int(i);
    // Gives the test function a row to run, so that the skip reason is reported. Without a skip
    // reason, the -1 fails the index check instead.
    if (m_cases.empty()) QTest::newRow("none") << -1;
}

void TestPageMovieReference::matchesReferencePlayer() {
    if (!m_skipReason.isEmpty()) QSKIP(qPrintable(m_skipReason));
    QFETCH(int, index);
    QVERIFY(index >= 0);
    const Case& c = m_cases[size_t(index)];
    // A null image means the file is absent or unreadable, which points to the player and not to
    // our drawing, hence the separate message with m_playerError.
    QImage reference(c.png);
    if (reference.isNull())
        QFAIL(qPrintable(QStringLiteral("no picture from the reference player. ") + m_playerError));
    QCOMPARE(reference.size(), c.size);

    QFile f(c.swf);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const SwfLoadResult r = SwfLoader::loadBytes(f.readAll());
    QVERIFY(r.ok());
    SwfRenderOptions options;
    options.drawBackground = true;
    // The rectangle passed spans the whole frame from its origin, so a frame above the size cap is
    // asked for at the capped size, as it was from the player.
    const QImage ours = SwfRenderer::renderToImage(
        *r.movie, c.size, QRectF(QPointF(0, 0), r.movie->frameSize()), Qt::black, options);
    const ImageDifference d = compareImages(ours, reference);
    // Antialiased edges and text differ by small amounts on many pixels; a
    // shifted, missing or wrongly coloured feature fails.
    ImageBudget budget;
    budget.max16 = 0.04;
    budget.max48 = 0.01;
    budget.max96 = 0.003;
    if (!withinBudget(d, budget))
        QFAIL(qPrintable(QStringLiteral("%1 differs from the reference player: %2, pictures in %3")
                             .arg(c.name, d.describe(),
                                  saveFailure(QStringLiteral("reference-") + c.name, ours, reference))));
    // Passing rows print their difference too, which shows how near they come to the budget.
    qInfo("%s: %s", qPrintable(c.name), qPrintable(d.describe()));
}

void TestPageMovieReference::npmPackageMoviesLoad_data() {
    QTest::addColumn<QString>("path");
    const QString modules = findModules();
    if (!modules.isEmpty()) {
        QDirIterator it(modules, {QStringLiteral("*.swf")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            // Naming rows by the path below node_modules keeps them independent of the install
            // folder and tells apart files of the same name in different packages.
            QTest::newRow(qPrintable(QDir(modules).relativeFilePath(p))) << p;
        }
    }
    if (QTest::currentTestFunction() && modules.isEmpty()) QTest::newRow("none") << QString();
}

// An empty path marks the "none" row. Warnings count as failures here, even if the movie loads.
// The last check accepts a null picture just for frames that shrink below one pixel: a width of 3
// at scale 0.25 gives 0.75.
void TestPageMovieReference::npmPackageMoviesLoad() {
    QFETCH(QString, path);
    if (path.isEmpty())
        QSKIP("npm packages with movies not installed (run tests/pagemovie/reference/setup.sh)");
    // These movies hold code, not pictures: header, compression and tag walk must hold.
    const SwfLoadResult r = SwfLoader::loadFile(path);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QVERIFY(r.movie->version() > 0);
    QVERIFY(r.movie->tagCount() > 2);
    QVERIFY(r.movie->frameSize().width() > 0);
    QVERIFY2(r.movie->warnings().isEmpty(), qPrintable(r.movie->warnings().join(QLatin1String("; "))));
    // Drawing what there is must not fail either.
    QVERIFY(!SwfRenderer::renderScaled(*r.movie, 0.25).isNull() || r.movie->frameSize().width() * 0.25 < 1);
}

QTEST_MAIN(TestPageMovieReference)
#include "tst_pagemovie_reference.moc"
