// The demo publisher's showcase edition in the page strip: every markup of
// the issue is read and placed (a hot-spot or a live component), and a tap
// on each answers with its request: a jump, the table of contents, a link,
// an e-mail, the gallery, the HTML view, a picture that lets the tap pass,
// the media bar request.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include "DemoPublisher.h"
#include "MarkupTestKit.h"
#include "readerlibrary/pubViewing/issue/Section.h"
#include "readerlibrary/pubViewing/markup/MarkupComponentBase.h"
#include "readerlibrary/pubViewing/markup/slideshow/SS.h"

using namespace markuptest;

// Installs the showcase issue from a demo publisher, opens it and checks its markups in a real
// page strip. initTestCase starts the publisher once and keeps the guid of the first catalogued
// issue. Each test then calls openShowcase, which installs and loads that issue into kit.pub, and
// turnTo, which moves the strip to a page; this order matters, as turnTo reads kit.pub. The tests
// wait for markupsShown before they look at the layer or tap. Requests and a spy on
// PageGroup::tapped then show where a tap ended.
class TestShowcase : public QObject {
    Q_OBJECT
    DemoPublisher m_publisher;
    Kit kit;
    QString m_guid;

    // The fixture only names the storage and the guid here. Its write() is not called, so the load
    // works on the issue the publisher installed.
    bool openShowcase() {
        ViewerFixture fx(kit.storage, m_guid);
        if (!m_publisher.installIssue(m_guid, kit.storage)) return false;
        kit.pub = kit.load(fx);
        return kit.pub && kit.pub->initialized;
    }
    // A section name that is not in the issue leaves the strip as it is, or uncreated, and the
    // caller's wait for the layer then fails.
    void turnTo(const QString& section, int page) {
        for (const auto& s : kit.pub->sections)
            if (s->name == section) {
                // The strip is made once per test and reused for later pages. The layer maker goes
                // in before the first changeSection, so that the first page gets its markup layer
                // too.
                if (!kit.strip) {
                    kit.viewer->readFlags();
                    kit.strip = std::make_unique<PageGroup>(*kit.viewer);
                    kit.strip->pagePool()->addLayerMaker(std::make_unique<MarkupLayerMaker>());
                    kit.strip->resize(600, 780);
                    kit.strip->show();
                }
                kit.strip->changeSection(s, page);
            }
    }
    // Searches the current page only, so turnTo must have run. Returns null when no markup there
    // has this asset.
    std::shared_ptr<MarkupModel> markupOf(const QString& asset) const {
        for (const auto& m : kit.current()->page()->markups)
            if (m->asset && m->asset->id == asset) return m;
        return nullptr;
    }

private slots:
    void initTestCase() {
        QVERIFY2(m_publisher.start(), qPrintable(m_publisher.errorString()));
        QFile f(m_publisher.dataDir() + "/catalogue.json");
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QJsonValue doc = QJsonDocument::fromJson(f.readAll()).object().value("issues");
        m_guid = doc.toArray().first().toObject().value("guid").toString();
        // Broken JSON, a missing key or an empty list all end as an empty string in the chain
        // above, so this one check covers them.
        QVERIFY(!m_guid.isEmpty());
    }
    void init() { kit.init(); }
    void cleanup() { kit.cleanup(); }

    void everyMarkupIsPlaced() {
        QVERIFY(openShowcase());
        int markups = 0;
        QSet<QString> kinds;
        for (const auto& s : kit.pub->sections)
            for (const auto& page : s->pages) {
                // Pages without markups are not turned to, as there would be nothing to count or
                // place.
                if (page->markups.isEmpty()) continue;
                turnTo(s->name, page->pageInSection);
                QTRY_VERIFY(kit.layer() && kit.layer()->markupsShown());
                for (const auto& m : page->markups) {
                    QVERIFY2(m->asset, qPrintable(m->assetRef));
                    QVERIFY(!m->rect().isEmpty());
                    ++markups;
                    kinds << m->asset->kind();
                    bool placed = false;
                    // One match in either list is enough: |= keeps it through the later entries
                    // that do not match.
                    for (const auto& spot : kit.layer()->hotSpots()) placed |= spot.markup == m;
                    for (MarkupComponentBase* c : kit.layer()->components()) placed |= c->markupModel() == m;
                    QVERIFY2(placed, qPrintable(m->asset->id));
                }
            }
        // Twelve markups give only eight kinds because the set keeps each kind once. A change to
        // the demo issue has to be followed in both checks.
        QCOMPARE(markups, 12);
        QCOMPARE(kinds, (QSet<QString>{"GOTO", "READER-FUNCTION", "URL", "E-MAIL", "MEDIA", "SLIDE-SHOW", "AUDIO",
                                       "HTML-BUNDLE"}));
    }

    void taps_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("asset");
        QTest::addColumn<QString>("request");  // "" : the tap goes on to the viewer
        QTest::addColumn<QString>("text");
        QTest::newRow("go to Culture") << "News" << 1 << "goto_culture" << GotoPageEvent::GOTOSECTIONPAGE_EVENT
                                       << "Culture:1";
        QTest::newRow("contents") << "News" << 1 << "toc" << OpenTableOfContentsEvent::OPEN_TABLE_OF_CONTENTS << "";
        QTest::newRow("link") << "News" << 2 << "market_link" << GotoUrlEvent::GOTOURL
                              << "https://www.example.com/kelbrin/winter-market";
        QTest::newRow("picture lets the tap pass") << "News" << 3 << "bridge_photo" << "" << "";
        // The text is the asset id and the slide number counted from 1, so it holds only while the
        // first slide shows.
        QTest::newRow("gallery") << "News" << 3 << "gallery" << SlideshowFullscreenEvent::SHOW_SLIDESHOW_FULLSCREEN
                                 << "gallery#1";
        QTest::newRow("movie") << "News" << 4 << "ferry_video" << C::HIDE_NAVBAR << "";
        QTest::newRow("movie on demand") << "News" << 4 << "mayor_video" << C::HIDE_NAVBAR << "";
        QTest::newRow("front page") << "Region" << 1 << "goto_front" << GotoPageEvent::GOTOSECTIONPAGE_EVENT
                                    << "News:1";
        QTest::newRow("quiz") << "Culture" << 1 << "quiz" << ShowHtmlEvent::SHOW << "quiz";
        QTest::newRow("region page 2") << "Culture" << 3 << "goto_region2" << GotoPageEvent::GOTOSECTIONPAGE_EVENT
                                       << "Region:2";
    }
    // Each row checks both sides: with a request, exactly that one is seen and tapped stays at 0;
    // without one, nothing is seen and tapped counts 1.
    void taps() {
        QFETCH(QString, section);
        QFETCH(int, page);
        QFETCH(QString, asset);
        QFETCH(QString, request);
        QFETCH(QString, text);
        QVERIFY(openShowcase());
        turnTo(section, page);
        QTRY_VERIFY(kit.layer() && kit.layer()->markupsShown());
        auto m = markupOf(asset);
        QVERIFY(m);
        Requests seen;
        seen.watch(kit.strip.get());
        QSignalSpy passed(kit.strip.get(), &PageGroup::tapped);
        if (asset == "gallery") {
            // The slideshow plays by itself; the tap lands while its first slide shows.
            SS* ss = nullptr;
            for (MarkupComponentBase* c : kit.layer()->components())
                if (c->markupModel() == m) ss = dynamic_cast<SS*>(c);
            // Fails both when no component belongs to the markup and when the one found is not an
            // SS.
            QVERIFY(ss);
            QTRY_VERIFY(ss->idx() == 0 && !ss->transitionRunning());
        }
        kit.tapPage(m->rect().center());
        QCOMPARE(seen.types, request.isEmpty() ? QStringList{} : QStringList{request});
        // value(0) gives an empty string when nothing was recorded, which fits the rows without a
        // request.
        QCOMPARE(seen.texts.value(0), text);
        QCOMPARE(passed.count(), request.isEmpty() ? 1 : 0);
    }

    // Mail leaves through the system's link handling, so SystemLinks is set up before the tap and
    // is asked for the address instead of Requests.
    void mailOfTheLettersPage() {
        SystemLinks links;
        QVERIFY(openShowcase());
        turnTo("News", 2);
        QTRY_VERIFY(kit.layer() && kit.layer()->markupsShown());
        kit.tapPage(markupOf("letters")->rect().center());
        QCOMPARE(links.urls.size(), 1);
        // The encoded form shows each space of the subject as %20, and the empty body keeps its
        // key.
        QCOMPARE(links.urls.first().toString(QUrl::FullyEncoded),
                 QString("mailto:letters@kelbrin.example?subject=Letter%20to%20the%20editor&body="));
    }
};

QTEST_MAIN(TestShowcase)
#include "tst_showcase.moc"
