// The issue model built from fixture issue folders: spreads, cover names,
// tables of contents, the music list, the page-picker highlights, the
// preview queue, "versions.xml", and damaged issues that open what they can
// or report that they cannot be opened.
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>
#include <cmath>
#include <optional>
#include "ReaderTestEnvironment.h"
#include "ViewerFixture.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Runtime.h"
#include "readerlibrary/previews/SwfWorkerManager.h"
#include "readerlibrary/pubViewing/issue/FirstSpreadGlance.h"
#include "readerlibrary/pubViewing/issue/IssuePaths.h"
#include "readerlibrary/pubViewing/issue/PageAnalytics.h"
#include "readerlibrary/pubViewing/issue/Publication.h"
#include "readerlibrary/pubViewing/markup/AssetModel.h"
#include "readerlibrary/utils/AP.h"

namespace {
// Writes spreads by their page numbers, "-" for an empty side: three pages may read "(-,1) (2,3)".
QString spreadText(const QList<PageSpreadModelPtr>& spreads) {
    QStringList out;
    for (const auto& s : spreads)
        out << QStringLiteral("(%1,%2)").arg(s->left ? QString::number(s->left->pageInSection) : "-",
                                             s->right ? QString::number(s->right->pageInSection) : "-");
    return out.join(' ');
}

// The first spread of the first section with pages: page ids and the movie names of their source pages.
QString firstSpreadText(const PublicationPtr& pub) {
    // Gives "none" both when no section has pages and when the section has no spreads, so first()
    // below never meets an empty list.
    const SectionPtr s = pub->firstReadableSection();
    if (!s || s->pageSpreads.isEmpty()) return "none";
    auto side = [](const PageModelPtr& p) { return p ? p->id + " " + p->swfFilename : QString("-"); };
    const PageSpreadModelPtr first = s->pageSpreads.first();
    // The form of arg() with several strings fills all places in one pass, so a "%2" inside a
    // section name would not be replaced.
    return QStringLiteral("%1 (%2, %3)").arg(s->name, side(first->left), side(first->right));
}

// The outcome of one load, filled in by the callbacks that open() attaches. It owns the
// publication, so the model stays alive as long as a test holds the result.
struct Loaded {
    PublicationPtr pub;
    bool inited = false;
    QString failure;
    // Copied at the moment of init, because the worker may take jobs off its queue afterwards.
    QStringList queuedAtInit;
    bool done() const { return inited || !failure.isEmpty(); }
};
}  // namespace

// Each test writes an issue folder with ViewerFixture, often edits the manifest text, loads it
// through open() and checks the model. The reader's singletons are shared by all tests, so init()
// and cleanup() put them into a known state around each data row.
class TestIssueModel : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_storage;
    // Not reset between tests, as the test object lives for the whole run: no two fixtures get the
    // same issue name, not even two within one test.
    int m_guidCounter = 0;

    ViewerFixture fixture() {
        return ViewerFixture(m_storage, QStringLiteral("issue-%1").arg(++m_guidCounter));
    }

    // Loads the fixture's issue and returns once it was announced as ready or failed, or after ten
    // seconds. On a timeout the test is marked as failed but the result still comes back, with
    // neither outcome set.
    std::shared_ptr<Loaded> open(const ViewerFixture& fx, Publication::VersionChooser chooser = {}) {
        auto result = std::make_shared<Loaded>();
        result->pub = Publication::create(fx.pubModel());
        if (chooser) result->pub->setVersionChooser(chooser);
        result->pub->setPreviewQueue(SwfWorkerManager::instance());  // as the viewer hands its own
        // The callbacks take a plain pointer. A shared one would make the publication hold the
        // result that owns it, and neither would ever be freed.
        Loaded* r = result.get();
        result->pub->init.addOnce([r] {
            r->inited = true;
            r->queuedAtInit = SwfWorkerManager::instance()->workerJobs();
        });
        // An empty text is stored as "?", since an empty failure means that nothing failed and
        // done() would stay false.
        result->pub->loadFailed.addOnce(
            [r](const QString& text) { r->failure = text.isEmpty() ? "?" : text; });
        // Started only when the listeners, the chooser and the queue are in place, so nothing
        // announced early is missed.
        result->pub->initialize();
        // On failure the macro returns without a value, which this function cannot do; the lambda
        // gives it a void function to return from.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(r->done(), 10000); }();
        return result;
    }

private slots:
    // Runs before every data row, not just once per test. Assigning the new temporary folder
    // deletes the one of the row before.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_storage = QFileInfo(m_dir->path()).canonicalFilePath() + "/storage";
        QDir().mkpath(m_storage + "/localstores");
        resetReaderTestEnvironment(m_storage, m_dir->path() + "/app");
        // Set anew each time because a test switches it off on the shared instance.
        AP::i()->musicPlayerEnabled.set(true);
        SwfWorkerManager::instance()->setUseHelperProcess(false);
    }
    // Also runs after a failed row. The worker is stopped here, before the next init() deletes the
    // folder its jobs point into.
    void cleanup() {
        SwfWorkerManager::instance()->stopWorker();
        LocalStore::flushAll();
    }

    // A large manifest is read off the UI thread: the event loop runs while it
    // is read, and a read cancelled meanwhile sends neither init nor loadFailed.
    void largeManifestIsReadOffTheUiThread_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("read to the end") << false;
        QTest::newRow("cancelled while reading") << true;
    }
    void largeManifestIsReadOffTheUiThread() {
        QFETCH(bool, cancel);
        ViewerFixture fx = fixture();
        fx.sections = {{"News", 2}};
        fx.write();
        QString xml = fx.manifest();
        // The filler goes right behind the ">" that ends the opening Issue tag, ahead of the real
        // content. At 10 characters apiece, 1,200,000 elements add 12 million characters, enough
        // to observe the read while it is going on.
        xml.insert(xml.indexOf('>', xml.indexOf("<Issue")) + 1,
                   "<Filler>" + QString("<f a=\"1\"/>").repeated(1200000) + "</Filler>");
        ViewerFixture::writeFile(fx.folder + "/index.xml", xml.toUtf8());
        auto pub = Publication::create(fx.pubModel());
        pub->setPreviewQueue(SwfWorkerManager::instance());
        bool inited = false, failed = false;
        pub->init.addOnce([&] { inited = true; });
        pub->loadFailed.addOnce([&](const QString&) { failed = true; });
        pub->initialize();
        // The first spread comes ahead of the model, as the model has it.
        QString ahead;
        // Attached after initialize(), so the signal has to come later from the event loop; sent
        // from within initialize() it would be missed and "ahead" would stay empty.
        pub->firstSpreadReady.addOnce([&] {
            QVERIFY(!inited && !pub->initialized);
            // These macros leave only the lambda, not the test; a failure here is still recorded.
            const SectionPtr s = pub->firstSpreadAhead();
            QVERIFY(s && s->pageSpreads.size() == 1);
            ahead = QStringLiteral("(%1, %2)")
                        .arg(s->pageSpreads.first()->left ? s->pageSpreads.first()->left->id : "-",
                             s->pageSpreads.first()->right->id);
        });
        // Must be seen as true at least once: a manifest read entirely inside initialize() would
        // fail here.
        QTRY_VERIFY(pub->readingManifest());
        if (cancel) {
            pub->cancelLoading();
            // Blocks until the worker has finished, then the short wait delivers whatever it still
            // queued. Only after both does the absence of init prove that the cancelled result was
            // dropped.
            QThreadPool::globalInstance()->waitForDone();
            QTest::qWait(50);
            QVERIFY(!pub->readingManifest());
            QVERIFY(!inited);
            QVERIFY(!pub->initialized);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(inited, 60000);
            // With neither section attribute set, page 1 stands alone on the right.
            QCOMPARE(ahead, QString("(-, p_News_1)"));
            // The early spread is given up once the model itself is there.
            QVERIFY(!pub->firstSpreadAhead());
            QCOMPARE(pub->sections.first()->pages.size(), 2);
            // Built on the worker, the sections live on the UI thread: their timers and events run there.
            for (const auto& s : pub->sections) QCOMPARE(s->thread(), QThread::currentThread());
            bool fired = false;
            // A timer with a context object fires in that object's thread, so this fires only if
            // the section belongs to a thread with a running event loop.
            QTimer::singleShot(0, pub->sections.first().get(), [&] { fired = true; });
            QTRY_VERIFY(fired);
        }
        // Holds for both rows: a cancelled read is not a failure either.
        QVERIFY(!failed);
    }

    // A glance at the manifest's bytes gives the issue's first spread, as the
    // whole manifest read into the model has it, or nothing where it cannot
    // be sure.
    void firstSpreadAtAGlance_data() {
        QTest::addColumn<QStringList>("edits");   // what is replaced, and by what, in turn
        QTest::addColumn<QString>("attributes");  // of the section
        QTest::addColumn<bool>("answers");
        const QString sources = "</SourcePages>";
        const QString page1 = "PageInSection=\"1\"", page9 = "PageInSection=\"9\"";
        const QString ref1 = "<SourcePageRef>sp_News_1</SourcePageRef>";
        // A source page with the id of page 1 but the files of News_4, so the movie name in the
        // result shows which of two entries was used.
        const QString other = ViewerFixture(QString(), QString()).sourcePageXml("sp_News_1", "News_4");
        const QString last = "showLastPageInFirstSpread=\"true\"";
        QTest::newRow("as written") << QStringList() << "" << true;
        // The fourth page gets the number -1 and sorts before page 1, so it opens the section
        // although it is written later.
        QTest::newRow("pages out of order")
            << QStringList{"PageInSection=\"4\"", "PageInSection=\"-1\""} << "" << true;
        QTest::newRow("first page on the left") << QStringList() << "FirstPageSide=\"LEFT\"" << true;
        QTest::newRow("last page in the first spread") << QStringList() << last << true;
        // Page 1 becomes number 9 and thus the last: the first spread pairs p_News_1 on the left
        // with p_News_2 on the right. Both ends are found by number, not by place in the text.
        QTest::newRow("last page ahead, out of order") << QStringList{page1, page9} << last << true;
        QTest::newRow("a page number that is none")
            << QStringList{"PageInSection=\"3\"", "PageInSection=\"x\""} << "" << true;
        QTest::newRow("single quotes and spaces") << QStringList{page1, "PageInSection = '1' "} << "" << true;
        // The second entry lands in the same block behind the first, and the later one wins.
        QTest::newRow("later source page of the same id")
            << QStringList{sources, other + sources} << "" << true;
        // Here the second entry sits in a block of its own, and the first block keeps the say.
        QTest::newRow("a second block of source pages")
            << QStringList{sources, sources + "<SourcePages>" + other + sources} << "" << true;
        QString after = other;  // page 1 then shows News_4
        // The original block is renamed and no longer counts, so the moved one needs entries for
        // the other four pages too.
        for (int n = 2; n <= 5; ++n)
            after += ViewerFixture(QString(), QString())
                         .sourcePageXml(QString("sp_News_%1").arg(n), QString("News_%1").arg(n));
        // The order of the edits matters: the old tags are renamed before the new block is
        // inserted, otherwise "</SourcePages>" would occur twice and the check for a single match
        // would fail.
        QTest::newRow("source pages after the sections")
            << QStringList{"<SourcePages>", "<Before>",    "</SourcePages>",
                           "</Before>",     "</Sections>", "</Sections><SourcePages>" + after + sources}
            << "" << true;
        // The first spread is that of the first section with pages, here the second section.
        QTest::newRow("a section without pages first")
            << QStringList{"<Sections>",
                           "<Sections><Section><name>Empty</name><id>Empty</id><Pages/></Section>"}
            << "" << true;
        // Read as real tags, the fake page numbered 0 would come before page 1, and the CDATA text
        // would end the section at once.
        QTest::newRow("tags inside comments and CDATA")
            << QStringList{"<Pages>",
                           "<Pages><!-- <Page id=\"fake\" PageInSection=\"0\"><SourcePageRef>sp_News_3"
                           "</SourcePageRef></Page> --><![CDATA[</Pages></Section>]]>"}
            << "" << true;
        // A document type can declare entities that change what the text means, so no answer is
        // given.
        QTest::newRow("a document type")
            << QStringList{"<Issue", "<!DOCTYPE Issue [<!ENTITY r \"sp_News_1\">]><Issue"} << "" << false;
        // "&#95;" is an underscore, so the id still equals "sp_News_2", but only for a reader that
        // resolves references. The answer is withheld even though page 2 is not in the first
        // spread.
        QTest::newRow("a reference in a source page's id")
            << QStringList{"id=\"sp_News_2\"", "id=\"sp_News&#95;2\""} << "" << false;
        QTest::newRow("a comment inside a page's reference")
            << QStringList{ref1, "<SourcePageRef>sp_News<!-- -->_1</SourcePageRef>"} << "" << false;
        QTest::newRow("a page without its source page")
            << QStringList{ref1, "<SourcePageRef>sp_gone</SourcePageRef>"} << "" << false;
        QTest::newRow("another encoding")
            << QStringList{"encoding=\"utf-8\"", "encoding=\"ISO-8859-1\""} << "" << false;
        QTest::newRow("an element left open") << QStringList{"</Sections>", ""} << "" << false;
        // The extra "</Page>" closes an element that is not open; such a text is not well-formed
        // and gets no answer.
        QTest::newRow("a tag closed by another name")
            << QStringList{"</Pages>", "</Page></Pages>"} << "" << false;
        QTest::newRow("no section with pages")
            << QStringList{"<Pages>", "<Other>", "</Pages>", "</Other>"} << "" << false;
        // Has no edits: the test recognises this row by its tag and shortens the text itself.
        QTest::newRow("cut short") << QStringList() << "" << false;
    }
    void firstSpreadAtAGlance() {
        QFETCH(QStringList, edits);
        QFETCH(QString, attributes);
        QFETCH(bool, answers);
        ViewerFixture fx = fixture();
        fx.movies = fx.previews = fx.thumbnails = false;
        fx.sections = {{"News", 5, attributes}};
        QString xml = fx.manifest();
        // The list holds pairs of old and new text. Each old text must occur exactly once at its
        // turn; a replacement that found nothing would quietly test the unedited manifest.
        for (int i = 0; i + 1 < edits.size(); i += 2) {
            QCOMPARE(xml.count(edits[i]), 1);
            xml.replace(edits[i], edits[i + 1]);
        }
        if (QTest::currentDataTag() == QByteArray("cut short")) xml.truncate(xml.indexOf("<Sections>") + 200);
        // An empty result is the refusal. Those rows end here, as there is nothing to compare.
        const QByteArray glance = FirstSpreadGlance::manifestOfFirstSpread(xml.toUtf8());
        QCOMPARE(!glance.isEmpty(), answers);
        if (!answers) return;
        // The answer has to be an extract, not the whole manifest handed back.
        QVERIFY(glance.size() < xml.size());
        ViewerFixture::writeFile(fx.folder + "/index.xml", xml.toUtf8());
        auto whole = open(fx);
        QVERIFY(whole->inited);
        // The extract is opened as the index of a second issue through the same loader. The
        // folders differ, so names and ids are compared, not paths.
        ViewerFixture glanced = fixture();
        ViewerFixture::writeFile(glanced.folder + "/index.xml", glance);
        auto seen = open(glanced);
        QVERIFY2(seen->inited, glance.constData());
        QCOMPARE(firstSpreadText(seen->pub), firstSpreadText(whole->pub));
    }

    void spreadRules_data() {
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QString>("spreads");
        const QString left = "FirstPageSide=\"LEFT\"", last = "showLastPageInFirstSpread=\"true\"";
        // In this and the next two lists, entry n-1 holds the spreads of a section with n pages.
        const QStringList leftRows = {"(1,-)", "(1,2)", "(1,2) (3,-)", "(1,2) (3,4)", "(1,2) (3,4) (5,-)"};
        // The last page appears twice: with four pages it stands left of page 1 and again in its
        // own place, "(4,1) (2,3) (4,-)". A single page fills both sides.
        const QStringList lastRows = {"(1,1)", "(2,1) (2,-)", "(3,1) (2,3)", "(4,1) (2,3) (4,-)",
                                      "(5,1) (2,3) (4,5)"};
        const QStringList neither = {"(-,1)", "(-,1) (2,-)", "(-,1) (2,3)", "(-,1) (2,3) (4,-)",
                                     "(-,1) (2,3) (4,5)"};
        for (int n = 1; n <= 5; ++n) {
            QTest::addRow("LEFT %d", n) << n << left << leftRows[n - 1];
            QTest::addRow("last page first %d", n) << n << last << lastRows[n - 1];
            QTest::addRow("neither %d", n) << n << QString() << neither[n - 1];
        }
        // With both attributes present the side decides and the last page is not pulled forward.
        QTest::newRow("LEFT wins") << 3 << left + " " + last << leftRows[2];
        // Both attribute values are matched by exact case; any other spelling gives the default
        // layout.
        QTest::newRow("left in lower case") << 3 << "FirstPageSide=\"left\"" << neither[2];
        QTest::newRow("TRUE in capitals") << 3 << "showLastPageInFirstSpread=\"TRUE\"" << neither[2];
    }
    void spreadRules() {
        QFETCH(int, pages);
        QFETCH(QString, attributes);
        QFETCH(QString, spreads);
        ViewerFixture fx = fixture();
        fx.previews = fx.thumbnails = false;
        fx.sections = {{"News", pages, attributes}};
        fx.write();
        auto r = open(fx);
        QVERIFY(r->inited);
        const SectionPtr s = r->pub->sections.first();
        QCOMPARE(spreadText(s->pageSpreads), spreads);
        // The last page's spread is the first one holding it.
        const int lastSpread = s->spreadIndexOfPageNumber(pages);
        QVERIFY(lastSpread >= 0);
        // The last page is in spread 0 and, with more than one page, also in a later one; the
        // search must return the earlier.
        if (attributes == "showLastPageInFirstSpread=\"true\"") QCOMPARE(lastSpread, 0);
    }

    void pagesAreHeldInPageOrder() {
        ViewerFixture fx = fixture();
        fx.previews = fx.thumbnails = false;
        fx.sections = {{"News", 3}};
        fx.write();
        QString xml = fx.manifest();
        // Renumber the pages in the order 3, 1, 2.
        xml.replace("PageInSection=\"1\"", "PageInSection=\"X\"")
            .replace("PageInSection=\"2\"", "PageInSection=\"1\"");
        // "X" keeps the replacements apart. Going straight from 1 to 3 would let this step turn
        // that 3 into a 2 as well, leaving two pages with the same number.
        xml.replace("PageInSection=\"3\"", "PageInSection=\"2\"")
            .replace("PageInSection=\"X\"", "PageInSection=\"3\"");
        ViewerFixture::writeFile(fx.folder + "/index.xml", xml.toUtf8());
        auto r = open(fx);
        QVERIFY(r->inited);
        const auto& pages = r->pub->sections.first()->pages;
        QCOMPARE(pages.size(), 3);
        // The page now numbered 1 is the one written second; the manifest's order no longer shows.
        QCOMPARE(pages[0]->id, QString("p_News_2"));
        QCOMPARE(pages[1]->id, QString("p_News_3"));
        QCOMPARE(pages[2]->id, QString("p_News_1"));
        // The source pages stay readable after the manifest is gone.
        QCOMPARE(r->pub->totalPages, 3);
        QCOMPARE(r->pub->sourcePageInfoMap.value("sp_News_2").firstChildElement("SwfFileName").text(),
                 QString("News_2s.swf"));
    }

    // Usage events name a page by its issue, section and numbers.
    void pageAnalyticsNameTheIssue() {
        ViewerFixture fx = fixture();
        fx.previews = fx.thumbnails = false;
        fx.sections = {{"News", 2}, {"Sport", 3}};
        fx.write();
        auto r = open(fx);
        QVERIFY(r->inited);
        // Index 1 is page 2 of Sport. Counted through the whole issue it is page 4, as the two
        // pages of News come first.
        const PageModelPtr page = r->pub->getSection("Sport")->pages.at(1);
        const AnalyticsPage a = analyticsPageOf(page.get());
        QCOMPARE(a.pubguid, r->pub->pubmodel()->guid());
        QVERIFY(!a.pubguid.isEmpty());
        QCOMPARE(a.issueName, r->pub->name());
        QCOMPARE(a.sectionName, QString("Sport"));
        QCOMPARE(a.pageInSection, 2);
        QCOMPARE(a.pageInPub, 4);
        // A null page is allowed and gives an empty record.
        QVERIFY(analyticsPageOf(nullptr).sectionName.isEmpty());
    }

    void coverNames_data() {
        QTest::addColumn<int>("total");
        QTest::addColumn<bool>("covers");
        QTest::addColumn<QStringList>("names");
        // The two pages at each end get cover names and the numbering starts behind them: page 3
        // is "1" and page 10 is "8".
        QTest::newRow("12 with covers")
            << 12 << true
            << QStringList{"Front Cover", "Inside Front Cover", "1",         "2", "3", "4", "5", "6", "7",
                           "8",           "Inside Back Cover",  "Back Cover"};
        QTest::newRow("12 without") << 12 << false << QStringList{"1", "2", "3", "4",  "5",  "6",
                                                                  "7", "8", "9", "10", "11", "12"};
        // Both pages lie within the first two and the last two; the back cover names win.
        QTest::newRow("2 with covers") << 2 << true << QStringList{"Inside Back Cover", "Back Cover"};
    }
    void coverNames() {
        QFETCH(int, total);
        QFETCH(bool, covers);
        QFETCH(QStringList, names);
        ViewerFixture fx = fixture();
        fx.movies = fx.previews = fx.thumbnails = false;
        // Capitals are accepted for this attribute, unlike in showLastPageInFirstSpread.
        fx.rootAttributes = covers ? "hasCovers=\"TRUE\"" : "hasCovers=\"false\"";
        fx.sections = {{"News", total}};
        fx.write();
        auto r = open(fx);
        QVERIFY(r->inited);
        QCOMPARE(r->pub->totalPages, total);
        QStringList got;
        for (const auto& p : r->pub->sections.first()->pages) got << p->displayName;
        QCOMPARE(got, names);
    }

    void displayNameAttributeWins() {
        ViewerFixture fx = fixture();
        fx.movies = fx.previews = fx.thumbnails = false;
        fx.rootAttributes = "hasCovers=\"true\"";
        // Page 1 has a name, page 2 an empty one and page 3 none. An attribute that is present
        // counts even when empty, so only page 3 falls back to its cover name.
        fx.sections = {{"News", 3, {}, {}, {}, {{1, "displayName=\"Titel\""}, {2, "displayName=\"\""}}}};
        fx.write();
        auto r = open(fx);
        const auto& pages = r->pub->sections.first()->pages;
        QCOMPARE(pages[0]->displayName, QString("Titel"));
        QCOMPARE(pages[1]->displayName, QString(""));
        QCOMPARE(pages[2]->displayName, QString("Back Cover"));
    }

    void tableOfContentsTints() {
        ViewerFixture fx = fixture();
        fx.movies = fx.previews = false;
        const QString entry =
            "<Entry><PageInSection>%1</PageInSection><Title>%2</Title><Description>d</Description>"
            "<IsShowingThumbnail>%3</IsShowingThumbnail><IsShowingTitle>true</IsShowingTitle></Entry>";
        // Red 255, green 128 and blue 0 are the bytes FF, 80 and 00 of the expected colour
        // 0xFF8000.
        const QString toc1 =
            "<TableOfContents><IsUsingTintColor>True</IsUsingTintColor><TintColor><red>255</red>"
            "<green>128</green><blue>0</blue></TintColor><Entries>" +
            entry.arg("2", "Tinted", "true") + "</Entries></TableOfContents>";
        // Switches the tint off and names no colour; the entry nevertheless takes the colour of
        // the block before it in the same section.
        const QString toc2 = "<TableOfContents><IsUsingTintColor>false</IsUsingTintColor><Entries>" +
                             entry.arg("03", "Kept", "TRUE") + "</Entries></TableOfContents>";
        fx.sections = {{"News", 3, {}, toc1 + toc2}, {"Plain", 1}};
        fx.write();
        auto r = open(fx);
        QVERIFY(r->inited);
        QVERIFY(r->pub->hasTableOfContents);
        const auto& toc = r->pub->tableOfContents;
        QCOMPARE(toc.size(), 2);
        QCOMPARE(toc[0].color, quint32(0xFF8000));
        QCOMPARE(toc[0].name, QString("Tinted"));
        QVERIFY(toc[0].isShowingThumbnail);
        QCOMPARE(toc[0].sectionName, QString("News"));
        QVERIFY(toc[0].thumbnailUrl.endsWith("/News_2/News_2.jpg"));
        QCOMPARE(toc[1].color, quint32(0xFF8000));  // a block without a tint keeps the section's colour
        // The page number is read as a number, so "03" gives 3 although the text matches no page
        // when the thumbnail is looked up.
        QCOMPARE(toc[1].pageInSection, 3);
        QVERIFY(toc[1].thumbnailUrl.isEmpty());  // "03" names no page for its thumbnail
        // The entry writes the flag as "TRUE" and has no thumbnail; the flag comes out false.
        QVERIFY(!toc[1].isShowingThumbnail);
    }

    void musicListAndHighlights() {
        ViewerFixture fx = fixture();
        fx.movies = fx.previews = fx.thumbnails = false;
        auto asset = [](const QString& id, const QString& type, const QString& name) {
            return QString(
                       "<Asset id=\"%1\"><type>%2</type><name>%3</name><value>media/%1.mp3</value></Asset>")
                .arg(id, type, name);
        };
        // Only the type "audio" in lower case makes a track: "Loud" with "AUDIO" must be absent
        // from the list below.
        fx.assets = "<AssetGroup>" + asset("a1", "audio", "First") + asset("a2", "audio", "Second") +
                    asset("a3", "AUDIO", "Loud") + asset("a4", "audio", "Unused") +
                    asset("v1", "MEDIA", "Video") + asset("l1", "URL", "Link") + "</AssetGroup>";
        auto markup = [](const QString& ref) {
            return QString("<Markup><Assetref>%1</Assetref></Markup>").arg(ref);
        };
        // Asset a1 is used on page 1 and again on the last page, which is page 3 + 2 = 5 of the
        // issue. "nothing" refers to an asset that does not exist.
        fx.sections = {
            {"News",
             3,
             {},
             {},
             {{1, markup("a1")}, {2, markup("v1") + markup("l1")}, {3, markup("l1") + markup("nothing")}},
             {{3, "displayName=\"Three\""}}},
            {"Culture", 2, {}, {}, {{2, markup("a2") + markup("a1")}}, {{2, "displayName=\"Five\""}}}};
        fx.write();
        auto r = open(fx);
        QVERIFY(r->inited);
        QVERIFY(r->pub->musicList.has_value());
        const auto& music = *r->pub->musicList;
        QStringList order;
        // Written as name@page:displayName. First and Second share page 5; First leads although
        // page 5 refers to a2 before a1.
        for (const auto& m : music) order << m.name + "@" + m.page + ":" + m.displayName;
        // Every audio asset once, with the page of its last reference, by page; the unused one last.
        QCOMPARE(order, (QStringList{"First@5:Five", "Second@5:Five", "Unused@:"}));
        QVERIFY(music[0].filePath.endsWith("/media/a1.mp3"));
        // There are three states for a page: true with audio or video, false with markups that
        // have neither, and no entry without markups.
        const auto& hl = r->pub->pagePickerHighlightMap;
        QCOMPARE(hl.value("p_News_1"), true);   // audio
        QCOMPARE(hl.value("p_News_2"), true);   // a video and a link
        QCOMPARE(hl.value("p_News_3"), false);  // a link and a markup without asset
        QVERIFY(!hl.contains("p_Culture_1"));   // no markups, no entry

        AP::i()->musicPlayerEnabled.set(false);
        // The copy still carries the first issue's name and folder, so both are replaced before
        // writing; otherwise the second load would meet the first issue's files.
        ViewerFixture again = fx;
        again.guid = "issue-music-off";
        again.folder = m_storage + "/" + again.guid;
        again.write();
        auto off = open(again);
        QVERIFY(off->inited);
        // With the player off the list is absent, which is not the same as an empty list.
        QVERIFY(!off->pub->musicList.has_value());
    }

    void queuesMissingPreviewsInReadingOrder() {
        ViewerFixture fx = fixture();
        fx.previews = false;
        fx.sections = {{"News", 3}, {"Sport", 2}};
        fx.write();
        // One page already has its preview.
        const QString done = fx.folder + "/News_2/News_2s.swf";
        // The page's thumbnail picture serves as the preview, put under the name derived from its
        // movie. The page must then be missing from the queue.
        QFile::copy(fx.folder + "/News_2/News_2.jpg", IssueFileNames::previewFileName(done));
        auto r = open(fx);
        QVERIFY(r->inited);
        QStringList names;
        for (const QString& job : r->queuedAtInit) names << QFileInfo(job).fileName();
        // Compared in order: section by section and by page within each, with News_2 left out.
        QCOMPARE(names, (QStringList{"News_1s.swf", "News_3s.swf", "Sport_1s.swf", "Sport_2s.swf"}));
        const PageModelPtr page = r->pub->sections.first()->pages[1];
        QCOMPARE(page->previewFile, IssueFileNames::previewFileName(page->swfFile));
    }

    void versions_data() {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("expectedVersion");
        // -2 is this test's own mark for installing no chooser at all, while -1 is really passed
        // as an answer. Both end at the first version.
        QTest::newRow("no picker: first") << -2 << "Morning";
        QTest::newRow("picker closed without choice") << -1 << "Morning";
        QTest::newRow("nested second version") << 1 << "Evening";
        QTest::newRow("deeply nested third") << 2 << "Night";
    }
    void versions() {
        QFETCH(int, choice);
        QFETCH(QString, expectedVersion);
        ViewerFixture fx = fixture();
        fx.previews = fx.thumbnails = false;
        // The one fixture is written three times into the same folder, each time with other
        // sections and under another manifest name.
        fx.sections = {{"Morning", 2}};
        fx.write("morning.xml");
        fx.sections = {{"Evening", 3}};
        fx.write("evening.xml");
        fx.sections = {{"Night", 1}};
        fx.write("night.xml");
        // The entries lie at three depths but are offered as one flat list in the order of the
        // text: 0 Morning, 1 Evening, 2 Night.
        ViewerFixture::writeFile(
            fx.folder + "/versions.xml",
            "<versions><version projectName=\"Morning\" fileName=\"morning.xml\"/>"
            "<group><version projectName=\"Evening\" fileName=\"evening.xml\"/>"
            "<deeper><version projectName=\"Night\" fileName=\"night.xml\"/></deeper></group></versions>");
        QStringList offered;
        Publication::VersionChooser chooser;
        if (choice != -2)
            chooser = [&offered, choice](const QList<IssueVersion>& versions,
                                         std::function<void(int)> answer) {
                for (const auto& v : versions) offered << v.projectName;
                // Answers from the event loop, after the chooser has returned, as a dialog would.
                // The answer function is copied into the timer's lambda because the parameter is
                // gone by then.
                QTimer::singleShot(0, [answer, choice] { answer(choice); });
            };
        auto r = open(fx, chooser);
        QVERIFY(r->inited);
        // The version is known by its project name, not by its file name.
        QCOMPARE(r->pub->currentVersion, expectedVersion);
        QCOMPARE(r->pub->sections.first()->name, expectedVersion);
        if (choice != -2) QCOMPARE(offered, (QStringList{"Morning", "Evening", "Night"}));
    }

    void withoutVersionsOpensIndex() {
        ViewerFixture fx = fixture();
        fx.movies = fx.previews = fx.thumbnails = false;
        fx.rootAttributes = "LeftToRightReading=\"False\"";
        fx.sections = {{"News", 1}};
        fx.write();
        auto r = open(fx);
        QVERIFY(r->inited);
        // Stays empty when the folder has no versions.xml.
        QCOMPARE(r->pub->currentVersion, QString());
        QVERIFY(!r->pub->isArabic);  // only "false" exactly means right to left
    }

    // Damaged issues: each opens what it can (init) or reports that it cannot
    // (loadFailed with a text); none crashes or reads outside the issue folder.
    void damagedIssues_data() {
        // The text selects the damage: each value matches one branch in the test. The page count
        // matters only for rows that open.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<int>("pages");
        QTest::newRow("missing index") << "missing index" << false << 0;
        QTest::newRow("malformed xml") << "malformed" << false << 0;
        QTest::newRow("binary garbage") << "garbage" << false << 0;
        QTest::newRow("nested past the depth limit") << "deep" << false << 0;
        QTest::newRow("empty manifest") << "empty" << false << 0;
        // One unknown reference leaves a blank page in its place; when all are unknown, as in the
        // next row, nothing readable remains and the issue fails.
        QTest::newRow("unknown source page, kept blank") << "unknown ref" << true << 3;
        QTest::newRow("every source page unknown") << "all refs unknown" << false << 0;
        QTest::newRow("missing page files") << "missing files" << true << 3;
        QTest::newRow("zero sizes") << "zero sizes" << true << 3;
        QTest::newRow("absurd sizes") << "absurd sizes" << true << 3;
        QTest::newRow("non-numeric sizes") << "nan sizes" << true << 3;
        QTest::newRow("0-byte page movie") << "empty movie" << true << 3;
        QTest::newRow("parent path in name") << "dotdot" << true << 3;
        QTest::newRow("absolute path in name") << "absolute" << true << 3;
        QTest::newRow("link out of the folder") << "symlink" << true << 3;
        // A listed version that leads outside fails the load, although a good index.xml lies in
        // the folder. A versions.xml that cannot be parsed, as in the next row, is passed over and
        // index.xml opens.
        QTest::newRow("version file outside") << "version outside" << false << 0;
        QTest::newRow("malformed versions.xml") << "bad versions" << true << 3;
        QTest::newRow("no issue folder") << "no folder" << false << 0;
    }
    void damagedIssues() {
        QFETCH(QString, damage);
        QFETCH(bool, opens);
        QFETCH(int, pages);
        ViewerFixture fx = fixture();
        fx.sections = {{"News", 3}};
        // A complete issue is written first and then damaged in one respect, so the rest stays
        // usable.
        fx.write();
        // A file outside the issue folder that hostile names point at.
        const QString outside = m_storage + "/outside";
        QDir().mkpath(outside);
        // The file outside is a real movie and the manifest beside it a whole one. A loader that
        // followed the name would therefore succeed, and only the location can be the ground for
        // refusal.
        ViewerFixture::writeFile(outside + "/secret.swf", ViewerFixture::movie({100, 100}, 1));
        ViewerFixture::writeFile(outside + "/index.xml", fx.manifest().toUtf8());
        QString xml = fx.manifest();
        const QString index = fx.folder + "/index.xml";
        // Replaces index.xml; the other files of the issue stay as written.
        auto rewrite = [&](const QString& text) { ViewerFixture::writeFile(index, text.toUtf8()); };
        if (damage == "missing index") QFile::remove(index);
        if (damage == "malformed") rewrite(xml.left(xml.size() / 2));
        if (damage == "garbage") ViewerFixture::writeFile(index, QByteArray(4096, '\x01'));
        // With Issue itself this is 201 levels, well formed but too deep.
        if (damage == "deep")
            rewrite("<Issue>" + QString("<a>").repeated(200) + QString("</a>").repeated(200) + "</Issue>");
        if (damage == "empty") rewrite("");
        if (damage == "unknown ref")
            rewrite(xml.replace("<SourcePageRef>sp_News_2<", "<SourcePageRef>nowhere<"));
        if (damage == "all refs unknown") rewrite(xml.replace("<SourcePageRef>sp_", "<SourcePageRef>x_"));
        // Two degrees of loss: page 1 loses its whole folder, page 2 only its movie, and page 3
        // stays complete.
        if (damage == "missing files") {
            QDir(fx.folder + "/News_1").removeRecursively();
            QFile::remove(fx.folder + "/News_2/News_2s.swf");
        }
        if (damage == "zero sizes")
            rewrite(xml.replace("width=\"1000\"", "width=\"0\"").replace("height=\"1300\"", "height=\"0\""));
        // 1e308 is still a finite double, but doubling it gives infinity, and the height is
        // negative. The layout size must be finite and positive all the same.
        if (damage == "absurd sizes")
            rewrite(
                xml.replace("width=\"1000\"", "width=\"1e308\"").replace("height=\"1300\"", "height=\"-5\""));
        // The width is not a number and the height is missing altogether.
        if (damage == "nan sizes")
            rewrite(xml.replace("width=\"1000\"", "width=\"wide\"").replace("height=\"1300\"", ""));
        if (damage == "empty movie") ViewerFixture::writeFile(fx.folder + "/News_1/News_1s.swf", {});
        // Both names reach the same outside folder from different depths: a page folder is named
        // relative to the issue folder, one step up, and a movie relative to its page folder, two
        // steps up.
        if (damage == "dotdot")
            rewrite(xml.replace("<name>News_1</name>", "<name>../outside</name>")
                        .replace("<SwfFileName>News_2s.swf<", "<SwfFileName>../../outside/secret.swf<"));
        if (damage == "absolute")
            rewrite(xml.replace("<SwfFileName>News_1s.swf<", "<SwfFileName>" + outside + "/secret.swf<")
                        .replace("<name>News_2</name>", "<name>" + outside + "</name>"));
        // Covers a page folder that is a link and a linked file in a real folder. Neither name
        // contains "..", so only the links' targets give them away. The file link has a name of
        // its own because News_2s.swf already exists.
        if (damage == "symlink") {
            QDir(fx.folder + "/News_1").removeRecursively();
            QFile::link(outside, fx.folder + "/News_1");
            QFile::link(outside + "/secret.swf", fx.folder + "/News_2/News_2s.swf.link");
            rewrite(xml.replace("<SwfFileName>News_2s.swf<", "<SwfFileName>News_2s.swf.link<"));
        }
        if (damage == "version outside")
            ViewerFixture::writeFile(fx.folder + "/versions.xml",
                                     "<v><version projectName=\"X\" fileName=\"../outside/index.xml\"/></v>");
        if (damage == "bad versions")
            ViewerFixture::writeFile(fx.folder + "/versions.xml", "<v><version projectName=");
        if (damage == "no folder") QDir(fx.folder).removeRecursively();

        auto r = open(fx);
        QCOMPARE(r->inited, opens);
        // Together with the line above: exactly one of the two signals came.
        QCOMPARE(r->failure.isEmpty(), opens);
        // A refused issue has no pages to look at, so the test ends before asking for the first
        // section.
        if (!opens) {
            QVERIFY(!r->pub->initialized);
            return;
        }
        const auto& list = r->pub->sections.first()->pages;
        QCOMPARE(list.size(), pages);
        for (const auto& p : list) {
            // An empty path is fine, as it is what a refused or missing name leaves behind; any
            // other has to pass the check against the issue folder.
            for (const QString& path : {p->folder, p->swfFile, p->previewFile, p->thumbnailFile})
                QVERIFY2(path.isEmpty() || !IssuePaths::keepInside(fx.folder, path).isEmpty(),
                         qPrintable(path));
            QVERIFY(!p->swfUrl.contains("outside"));
            const QSizeF size = p->layoutSize();
            QVERIFY(std::isfinite(size.width()) && std::isfinite(size.height()));
            QVERIFY(size.width() > 0 && size.height() > 0);
        }
        // The queue is looked at as well, since a path could reach the worker without staying on a
        // page.
        for (const QString& job : SwfWorkerManager::instance()->workerJobs())
            QVERIFY2(job.startsWith(fx.folder), qPrintable(job));
    }

    void resolvesNamesInsideTheFolder_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("inside");
        QTest::newRow("plain") << "page_1/a.swf" << true;
        QTest::newRow("dot segment") << "./page_1/a.swf" << true;
        QTest::newRow("parent") << "../x.swf" << false;
        // Goes down one folder and up two, so it ends beside the issue folder although it starts
        // inside.
        QTest::newRow("parent inside") << "page_1/../../x.swf" << false;
        QTest::newRow("absolute") << "/etc/passwd" << false;
        QTest::newRow("backslash") << "..\\x.swf" << false;
        QTest::newRow("drive") << "C:/x.swf" << false;
        QTest::newRow("empty") << "" << false;
    }
    void resolvesNamesInsideTheFolder() {
        QFETCH(QString, name);
        QFETCH(bool, inside);
        const QString folder = m_storage + "/f";
        // Only the folder itself is created: a name is resolved even if no such file exists.
        QDir().mkpath(folder);
        QCOMPARE(!IssuePaths::resolveInside(folder, name).isEmpty(), inside);
    }

    // Links that lead out of the issue folder are refused whether or not the
    // folders' real paths are remembered meanwhile, also for a file that
    // became a link after its folder was seen.
    void followsLinksWithTheFolderCache_data() {
        QTest::addColumn<bool>("cached");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("inside");
        // The same four cases run with and without the cache and must give the same answers.
        for (bool cached : {false, true}) {
            const char* how = cached ? "cached" : "uncached";
            QTest::addRow("%s: plain file", how) << cached << "A1/a.swf" << true;
            QTest::addRow("%s: file linked out", how) << cached << "A1/out.swf" << false;
            QTest::addRow("%s: folder linked out", how) << cached << "A2/secret.swf" << false;
            QTest::addRow("%s: folder linked inside", how) << cached << "A3/a.swf" << true;
        }
    }
    void followsLinksWithTheFolderCache() {
        QFETCH(bool, cached);
        QFETCH(QString, name);
        QFETCH(bool, inside);
        const QString folder = m_storage + "/links";
        const QString outside = m_storage + "/links-outside";
        QDir(folder).removeRecursively();
        QDir().mkpath(folder + "/A1");
        QDir().mkpath(outside);
        ViewerFixture::writeFile(folder + "/A1/a.swf", "swf");
        ViewerFixture::writeFile(folder + "/A1/out.swf", "swf");
        ViewerFixture::writeFile(outside + "/secret.swf", "secret");
        // Making the links is verified, because a missing link would let some rows pass for the
        // wrong reason.
        QVERIFY(QFile::link(outside, folder + "/A2"));
        QVERIFY(QFile::link(folder + "/A1", folder + "/A3"));
        // The cache is handed to no call; that it exists until the end of the function is the
        // whole difference between the rows.
        std::optional<IssuePaths::FolderCache> cache;
        if (cached) cache.emplace();
        // Every folder is seen once before the link is made.
        for (const QString& seen : {"A1/a.swf", "A1/out.swf", "A3/a.swf"})
            QVERIFY(!IssuePaths::resolveInside(folder, seen).isEmpty());
        // The plain file becomes a link after its folder was seen. A remembered folder may save
        // looking at A1 again, but the file itself must be looked at each time.
        QFile::remove(folder + "/A1/out.swf");
        QVERIFY(QFile::link(outside + "/secret.swf", folder + "/A1/out.swf"));
        QCOMPARE(!IssuePaths::resolveInside(folder, name).isEmpty(), inside);
        // The full path must get the same answer as the name relative to the folder.
        QCOMPARE(!IssuePaths::keepInside(folder, folder + "/" + name).isEmpty(), inside);
    }

    void resolvesNamesBelowAPageFolder_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("resolved");  // relative to the issue folder; "" for refused
        QTest::newRow("own folder") << "t.jpg" << "A1/t.jpg";
        // From A1, one step up stays in the issue folder, so another page's files can be reached.
        QTest::newRow("another page's folder") << "../A2/A2t.jpg" << "A2/A2t.jpg";
        QTest::newRow("leaves the issue") << "../../x.jpg" << "";
        // Up two folders from A1 and back in through "f": what counts is where the path ends, not
        // what it passes. The name has to match the folder made in the test.
        QTest::newRow("out by name, back inside") << "../../f/A2/t.jpg" << "A2/t.jpg";
        QTest::newRow("absolute") << "/etc/passwd" << "";
        QTest::newRow("backslash") << "..\\A2\\t.jpg" << "";
        QTest::newRow("empty") << "" << "";
    }
    void resolvesNamesBelowAPageFolder() {
        QFETCH(QString, name);
        QFETCH(QString, resolved);
        const QString folder = m_storage + "/f";
        QDir().mkpath(folder + "/A1");
        QDir().mkpath(folder + "/A2");
        // The result is compared as text, so it must come back without any ".." left in it.
        QCOMPARE(IssuePaths::resolveBelow(folder, folder + "/A1", name),
                 resolved.isEmpty() ? QString() : folder + "/" + resolved);
    }

    // A page whose source page is missing stays in its place as a blank page,
    // and a thumbnail of another page folder is found.
    void keepsPagesInPlace() {
        ViewerFixture fx = fixture();
        fx.previews = false;
        fx.sections = {{"News", 4}};
        fx.write();
        QString xml = fx.manifest();
        const QString secondRef = "<SourcePageRef>sp_" + ViewerFixture::pageName("News", 2) + "</SourcePageRef>";
        // A replacement that finds nothing would leave the manifest intact, so the text is
        // confirmed to be there first.
        QVERIFY(xml.contains(secondRef));
        xml.replace(secondRef, "<SourcePageRef>nowhere</SourcePageRef>");
        const QString thirdThumb = "height=\"195\">" + ViewerFixture::pageName("News", 3) + ".jpg</thumbnail>";
        QVERIFY(xml.contains(thirdThumb));
        // Page 3 now points at the thumbnail in page 1's folder, one step up from its own.
        xml.replace(thirdThumb, "height=\"195\">../" + ViewerFixture::pageName("News", 1) + "/" +
                                    ViewerFixture::pageName("News", 1) + ".jpg</thumbnail>");
        ViewerFixture::writeFile(fx.folder + "/index.xml", xml.toUtf8());
        auto r = open(fx);
        QVERIFY(r->inited);
        const auto& pages = r->pub->sections.first()->pages;
        QCOMPARE(pages.size(), 4);
        QCOMPARE(pages[1]->pageInSection, 2);
        // The blank page keeps its number, and the pages behind it do not move up.
        QVERIFY(pages[1]->swfFile.isEmpty() && pages[1]->thumbnailFile.isEmpty());
        QCOMPARE(pages[2]->pageInSection, 3);
        const QString first = ViewerFixture::pageName("News", 1);
        QCOMPARE(pages[2]->thumbnailFile, fx.folder + "/" + first + "/" + first + ".jpg");
    }

    // A page's files are those of the names its manifest gives it, in every
    // way XML may write them, while the files are looked at during the parse.
    void pageFilesFollowTheirOwnNames_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("folder");  // the page folder's name, "" for none
        QTest::addColumn<QString>("movie");   // the movie's name in it, "" for none
        QTest::addColumn<bool>("queued");     // its missing preview is asked for
        const QString name = "<name>News_1</name>", movie = "<SwfFileName>News_1s.swf</SwfFileName>";
        const QString end = "</SourcePages>";
        // Has the id of page 1 but the files of News_2, so the folder found shows which entry was
        // used.
        const QString otherPage = ViewerFixture(QString(), QString()).sourcePageXml("sp_News_1", "News_2");
        QTest::newRow("character reference")
            << name << "<name>News&#95;1</name>" << "News_1" << "News_1s.swf" << true;
        QTest::newRow("CDATA and a comment")
            << name << "<name><![CDATA[News]]>_<!-- x -->1</name>" << "News_1" << "News_1s.swf" << true;
        QTest::newRow("nested element")
            << name << "<name><b>News</b>_1</name>" << "News_1" << "News_1s.swf" << true;
        // "&amp;" stands for a plain "&". No such movie was written, so the path is set but no
        // preview is asked for.
        QTest::newRow("entity in the movie's name")
            << movie << "<SwfFileName>News_1s&amp;.swf</SwfFileName>" << "News_1" << "News_1s&.swf" << false;
        // The first of two equal fields counts, whereas in the next row the later of two equal
        // source pages does.
        QTest::newRow("field given twice")
            << movie << movie + "<SwfFileName>News_2s.swf</SwfFileName>" << "News_1" << "News_1s.swf" << true;
        QTest::newRow("later source page of the same id")
            << end << otherPage + end << "News_2" << "News_2s.swf" << true;
        // A second block does not override the first, unlike a repeated id within one block.
        QTest::newRow("second block of source pages")
            << end << end + "<SourcePages>" + otherPage + end << "News_1" << "News_1s.swf" << true;
        // With its folder refused the page has no movie either, although the movie's name is
        // harmless.
        QTest::newRow("name leaving the folder") << name << "<name>../elsewhere</name>" << "" << "" << false;
    }
    void pageFilesFollowTheirOwnNames() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, folder);
        QFETCH(QString, movie);
        QFETCH(bool, queued);
        ViewerFixture fx = fixture();
        fx.previews = false;
        fx.sections = {{"News", 2}};
        fx.write();
        QString xml = fx.manifest();
        QCOMPARE(xml.count(from), 1);
        xml.replace(from, to);
        ViewerFixture::writeFile(fx.folder + "/index.xml", xml.toUtf8());
        auto r = open(fx);
        QVERIFY(r->inited);
        const PageModelPtr page = r->pub->sections.first()->pages.first();
        const QString pageFolder = folder.isEmpty() ? QString() : fx.folder + "/" + folder;
        QCOMPARE(page->folder, pageFolder);
        const QString swf = movie.isEmpty() ? QString() : pageFolder + "/" + movie;
        QCOMPARE(page->swfFile, swf);
        // The preview path follows from the movie's path, so both must be empty together.
        QCOMPARE(page->previewFile, swf.isEmpty() ? QString() : IssueFileNames::previewFileName(swf));
        QCOMPARE(r->queuedAtInit.contains(swf), queued);
    }

    void currentSpreadIndexAnnouncesOnce() {
        ViewerFixture fx = fixture();
        fx.movies = fx.previews = fx.thumbnails = false;
        fx.sections = {{"News", 4}};
        fx.write();
        auto r = open(fx);
        const SectionPtr s = r->pub->sections.first();
        int named = 0, changes = 0;
        // One change is told in two ways, by an event of its own and by the general property
        // event; each is counted separately.
        listen(s.get(), Section::CURRENT_SPREAD_INDEX_CHANGE, [&](Event&) { ++named; });
        listen(s.get(), PropertyChangeEvent::Type, [&](Event&) { ++changes; });
        s->setCurrentSpreadIndex(1);
        // Setting the same index again must stay silent, or both counts would be 2.
        s->setCurrentSpreadIndex(1);
        QCOMPARE(named, 1);
        QCOMPARE(changes, 1);
        s->setCurrentPage(s->pages[3]);
        // Four pages make (-,1) (2,3) (4,-), so page 4 lies in spread 2.
        QCOMPARE(s->currentSpreadIndex(), 2.0);
        // The neighbours go by page, not by spread: page 3 comes before page 4, and nothing
        // follows the last page.
        QCOMPARE(s->previousPage, s->pages[2]);
        QVERIFY(!s->nextPage);
    }
};

QTEST_MAIN(TestIssueModel)
#include "tst_issuemodel.moc"
