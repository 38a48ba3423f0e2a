// Screenshots of the store tab against the demo publisher, written as PNGs
// into <build>/screens: the storefront with its picker and without one, a
// category by date and by name, and a search, in the dark and the light theme,
// at desktop and phone sizes. Each checks that covers were drawn.
#include "StoreFixture.h"
#include "TestHttpServer.h"
#include "platform/ui/ImageDisplay.h"
#include "readerlibrary/pubstore/renderers/PhonePubItemRenderer.h"
#include "readerlibrary/pubstore/renderers/PubDataGroupBase.h"
#include "readerlibrary/pubstore/views/Showcase.h"
#include "readerlibrary/pubstore/views/ShowcaseSlideshow.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <cmath>

namespace {
// Blocks on one GET by running the event loop for at most 10 seconds. A request that fails or runs
// out of time gives back whatever was read, perhaps nothing. The reply is deleted before its
// manager goes out of scope.
QByteArray fetch(const QUrl& url) {
    QNetworkAccessManager nam;
    QNetworkReply* r = nam.get(QNetworkRequest(url));
    QTest::qWaitFor([r] { return r->isFinished(); }, 10000);
    const QByteArray body = r->readAll();
    delete r;
    return body;
}

// Mean brightness of a region and how much it varies.
struct Stats {
    double mean = 0;
    double deviation = 0;
};
// Adds up grey values and their squares in one pass and takes the deviation from both. Two pixels
// of 100 and 120 give sum 220 and squares 24400, so mean 110 and deviation sqrt(12200 - 12100) =
// 10.
Stats stats(const QImage& img, const QRect& r) {
    double sum = 0, sq = 0;
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const double g = qGray(img.pixel(x, y));
            sum += g;
            sq += g * g;
            ++n;
        }
    Stats s;
    // An empty rectangle never enters the loops; leaving here avoids a division by zero.
    if (n == 0) return s;
    s.mean = sum / n;
    // Rounding can push the difference slightly below zero on an even area, and the root of that
    // would be NaN.
    s.deviation = std::sqrt(qMax(0.0, sq / n - s.mean * s.mean));
    return s;
}
}  // namespace

// The two servers live for the whole run, while the fixture is set up afresh for each row and torn
// down in cleanup().
class TstStoreScreens : public QObject {
    Q_OBJECT
    StoreFixture fx;
    DemoPublisher demo;
    TestHttpServer server;
    QByteArray noPickerPublist;

    // Waits until every issue renderer in view has its cover, then checks
    // that the screen shows the cover's own pixels where it is drawn.
    void expectCovers(StoreView* v, QWidget* stage, int atLeast) {
        v->pubGroup->validateNow();
        QList<PhonePubItemRenderer*> renderers;
        // Other kinds of renderer and those scrolled out of the viewport are left out, since no
        // cover of theirs can be on the screen.
        for (QWidget* w : v->pubGroup->boundRenderers())
            if (auto* r = qobject_cast<PhonePubItemRenderer*>(w);
                r && r->isVisible() && v->pubGroup->viewport()->rect().intersects(r->geometry()))
                renderers << r;
        QVERIFY2(renderers.size() >= atLeast, qPrintable(QString::number(renderers.size())));
        // A check that fails here leaves only this helper, so callers must ask currentTestFailed()
        // before they go on.
        for (auto* r : renderers)
            QTRY_VERIFY2_WITH_TIMEOUT(r->cover()->isLoaded(),
                                      qPrintable(r->cover()->source() + " " + r->pub()->name()), 15000);
        QTest::qWait(50);
        const QImage shot = stage->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        int checked = 0;
        for (auto* r : renderers) {
            const QRect drawn = r->cover()->drawnRect();
            if (drawn.isEmpty()) continue;
            const QRect onStage(r->cover()->mapTo(stage, drawn.topLeft()), drawn.size());
            // Clipped to the picture and to the grid's viewport, so that neither pixels outside
            // the shot nor bars over the grid are measured.
            const QRect visible = onStage.intersected(QRect(QPoint(), shot.size()))
                                      .intersected(QRect(v->pubGroup->viewport()->mapTo(stage, QPoint()),
                                                         v->pubGroup->viewport()->size()));
            // A sliver is too small to compare and does not count towards atLeast.
            if (visible.width() < 20 || visible.height() < 20) continue;
            // The same part of the cover picture, scaled as drawn.
            const QImage scaled =
                r->cover()->image().scaled(drawn.size()).convertToFormat(QImage::Format_ARGB32);
            // Moves the visible part back into the picture's own coordinates: a cover drawn at y
            // -50 and visible from y 0 is compared from its row 50 on.
            const QRect inPic = visible.translated(-onStage.topLeft());
            const Stats want = stats(scaled, inPic), got = stats(shot, visible);
            QVERIFY2(qAbs(want.mean - got.mean) < 12,
                     qPrintable(QStringLiteral("mean %1 vs %2").arg(got.mean).arg(want.mean)));
            // An evenly filled tile could match the mean by chance, so the grey values must vary
            // as well.
            QVERIFY2(got.deviation > 8, "a blank tile");
            ++checked;
        }
        // Counted again because tiles may have been skipped since the first check.
        QVERIFY(checked >= atLeast);
    }

    void save(QWidget* stage, const QString& name) {
        const QImage shot = stage->grab().toImage();
        QVERIFY2(shot.save(StoreFixture::screensDir() + QLatin1Char('/') + name + QStringLiteral(".png")),
                 qPrintable(name));
    }

private slots:
    void initTestCase() {
        QVERIFY2(demo.start(), qPrintable(demo.errorString()));
        QVERIFY(server.listen());
        QString text =
            QString::fromUtf8(fetch(demo.publistUrl(StoreFixture::account(), StoreFixture::password())));
        // One category and no picker: the classic storefront.
        text.replace(QRegularExpression(QStringLiteral("<picker[^>]*>.*?</picker>")), QString());
        // The quote belongs to the lookahead, so only the id 100 is kept and an id such as 1001 is
        // removed. The dot does not match a line break, so an element has to stand on one line.
        text.replace(QRegularExpression(
                         QStringLiteral("<(category|genre) id=\"(?!100\")[^>]*>.*?</(category|genre)>")),
                     QString());
        noPickerPublist = text.toUtf8();
        // The body is read when a request comes in, not when the route is set.
        server.route("/getPublications.php", [this](const TestHttpRequestRecord&) {
            return TestHttpResponse::text(noPickerPublist, 200, "text/xml");
        });
    }
    void cleanup() { fx.tearDown(); }

    void screens_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("phone");
        for (bool dark : {true, false})
            for (bool phone : {false, true})
                QTest::newRow(qPrintable(
                    QStringLiteral("%1-%2").arg(dark ? "dark" : "light", phone ? "phone" : "desktop")))
                    << dark << phone;
    }
    void screens() {
        QFETCH(bool, dark);
        QFETCH(bool, phone);
        // Same parts as the row's name, so the four rows write separate files, such as
        // store-picker-dark-phone.png.
        const QString suffix =
            QStringLiteral("-%1-%2").arg(dark ? "dark" : "light", phone ? "phone" : "desktop");
        const QSize size = phone ? QSize(400, 760) : QSize(1280, 800);
        const int atLeast = phone ? 1 : 3;

        // The storefront with its picker.
        fx.setUp(phone ? Device::Phone : Device::Desktop, dark);
        fx.store(demo.publistUrl(StoreFixture::account(), StoreFixture::password()));
        QVERIFY(fx.load());
        StoreView* front = fx.open(size);
        QCOMPARE(front->currentState(), StoreView::PICKER);
        // The image pointer is tested first on each poll because there may be none on show yet.
        QTRY_VERIFY_WITH_TIMEOUT(front->showcase->showcaseSlideshow->shownImage() &&
                                     front->showcase->showcaseSlideshow->shownImage()->isLoaded(),
                                 15000);
        QTest::qWait(600);  // the showcase texts fade in
        save(fx.nav.get(), QStringLiteral("store-picker") + suffix);
        // Scrolled down to the preview grid.
        front->pubGroup->setVerticalScrollPosition(front->pubGroup->headerHeight() - (phone ? 200 : 260));
        expectCovers(front, fx.nav.get(), atLeast);
        // Without this the test would carry on after a failed cover check.
        if (QTest::currentTestFailed()) return;
        save(fx.nav.get(), QStringLiteral("store-picker-scrolled") + suffix);
        front->pubGroup->setVerticalScrollPosition(0);

        // A search.
        front->setSearchQuery(QStringLiteral("tagblatt"));
        QCOMPARE(front->currentState(), StoreView::SEARCH);
        expectCovers(front, fx.nav.get(), atLeast);
        if (QTest::currentTestFailed()) return;
        save(fx.nav.get(), QStringLiteral("store-search") + suffix);
        front->setSearchQuery(QString());

        // A category by date and by name.
        StoreView* byDate = fx.push(100);
        expectCovers(byDate, fx.nav.get(), atLeast);
        if (QTest::currentTestFailed()) return;
        save(fx.nav.get(), QStringLiteral("store-category-date") + suffix);
        StoreView* byName = fx.push(101);
        byName->chooseEntry(1);
        expectCovers(byName, fx.nav.get(), 1);
        if (QTest::currentTestFailed()) return;
        save(fx.nav.get(), QStringLiteral("store-category-name") + suffix);

        // The storefront of a catalogue without picker.
        fx.tearDown();
        // A fresh fixture for the second catalogue; front, byDate and byName belong to the first
        // one and are not used from here on.
        fx.setUp(phone ? Device::Phone : Device::Desktop, dark);
        fx.store(server.url("/getPublications.php"));
        QVERIFY(fx.load());
        StoreView* classic = fx.open(size);
        QCOMPARE(classic->currentState(), StoreView::CLASSIC);
        QTRY_VERIFY_WITH_TIMEOUT(classic->showcase->showcaseSlideshow->shownImage() &&
                                     classic->showcase->showcaseSlideshow->shownImage()->isLoaded(),
                                 15000);
        QTest::qWait(600);
        classic->pubGroup->setVerticalScrollPosition(phone ? 160 : 300);
        expectCovers(classic, fx.nav.get(), 1);
        // Last step of the row, so the picture is written even when the cover check has failed.
        save(fx.nav.get(), QStringLiteral("store-classic") + suffix);
    }
};

QTEST_MAIN(TstStoreScreens)
#include "tst_storescreens.moc"
