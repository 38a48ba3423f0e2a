// The parts of the store tab on their own: the issue renderers' status
// table, badge, progress rule and cover copies, the container tiles' stack,
// the picker entries, the showcase advertisement rules, the slideshow's
// timing and the date navigation.
#include "StoreFixture.h"
#include "TestHttpServer.h"
#include "platform/ui/ImageDisplay.h"
#include "platform/ui/MultiDpiImageSource.h"
#include "readerlibrary/assets/Assets.h"
#include "readerlibrary/events/ContainerEvent.h"
#include "readerlibrary/events/PubEvent.h"
#include "readerlibrary/models/CategoryModel.h"
#include "readerlibrary/pubstore/renderers/ContainerItemRenderers.h"
#include "readerlibrary/pubstore/renderers/ItemRenderers.h"
#include "readerlibrary/pubstore/renderers/PhonePubItemRenderer.h"
#include "readerlibrary/pubstore/renderers/PickerListRenderer.h"
#include "readerlibrary/pubstore/renderers/PubDataGroupBase.h"
#include "readerlibrary/pubstore/views/DateGroup.h"
#include "readerlibrary/pubstore/views/DateMenu.h"
#include "readerlibrary/pubstore/views/Showcase.h"
#include "readerlibrary/pubstore/views/ShowcaseSlideshow.h"

#include <QBuffer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QVariantAnimation>

namespace {
// One flat colour in a lossless format, so reading any single pixel back tells which picture a
// file or a view holds.
QByteArray pngBytes(QColor c, int w = 30, int h = 40) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

// The base must end with a slash, since the guid is appended directly. The day is id % 28 + 1 and
// so stays within 1 to 28: id 77 gives 21 + 1, the date 2026-01-22.
PublicationModelPtr issue(int id, const QString& guid, const QString& base) {
    auto p = std::make_shared<PublicationModel>();
    p->setId(id);
    p->setName(QStringLiteral("Issue %1").arg(id));
    p->setGuid(guid);
    p->setUrl(base + guid + QStringLiteral("/") + guid + QStringLiteral(".zip"));
    p->setDate(QStringLiteral("2026-01-%1 08:00:00").arg(id % 28 + 1, 2, 10, QLatin1Char('0')));
    p->setDateObject(PublicationModel::dateFromString(p->date()));
    return p;
}

// Pads the number to the twelve digits of the last group, so 77 ends in 000000000077. Different
// small numbers give different guids and with them different issue folders.
QString guidOf(int n) {
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}
}  // namespace

// Each case runs on a fresh StoreFixture, while the test server lives for the whole run and keeps
// its routes. Cases therefore use paths of their own, such as /c/, /k/ or /pick/, and register
// them before a renderer can ask for them.
class TstStoreParts : public QObject {
    Q_OBJECT
    StoreFixture fx;
    TestHttpServer server;
    QHash<QByteArray, TestHttpResponse> answers;  // by path; missing: 404

private slots:
    // The cases build addresses from the server, so it has to listen first. If this check fails,
    // Qt Test runs none of them.
    void initTestCase() { QVERIFY(server.listen()); }
    // A tablet in the dark theme without the qvStyle look. Cases that need that look switch it on
    // themselves, and the next setUp() switches it off again.
    void init() { fx.setUp(Device::Tablet); }
    void cleanup() { fx.tearDown(); }

    // --- issue renderers

    void statusTable_data() {
        // The rows fix the order of precedence: a new edition beats ready, ready beats the
        // download states, and a set-aside download beats ready. The colour column holds a role
        // that the test turns into a real colour.
        QTest::addColumn<bool>("newEdition");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("colour");
        QTest::newRow("new edition wins") << true << true << QString() << "general.newEditionAvailable"
                                          << "brand";
        // The status still says downloading, yet the issue can be opened, so viewing is offered
        // rather than a request to wait.
        QTest::newRow("ready") << false << true << DownloadStatus::DOWNLOADING << "store.button.view"
                               << "green";
        QTest::newRow("queued") << false << false << DownloadStatus::QUEUED
                                << "storefront.item.downloadingStatus"
                                << "sub";
        QTest::newRow("downloading") << false << false << DownloadStatus::DOWNLOADING
                                     << "downloading.PleaseWait"
                                     << "sub";
        QTest::newRow("starting") << false << false << DownloadStatus::STARTING << "downloading.PleaseWait"
                                  << "sub";
        QTest::newRow("paused") << false << false << DownloadStatus::PAUSED << "downloading.Paused"
                                << "sub";
        QTest::newRow("none") << false << false << QString() << "store.button.download"
                              << "brand";
        // Completed alone is not enough to offer viewing. Without the ready flag the issue is
        // offered for download, just like one that has no status.
        QTest::newRow("completed") << false << false << DownloadStatus::COMPLETED << "store.button.download"
                                   << "brand";
        QTest::newRow("error") << false << false << DownloadStatus::DOWNLOAD_ERROR << "store.button.download"
                               << "brand";
        // Pausing has no text of its own and gets the same offer as an issue without a status.
        // Only paused is announced.
        QTest::newRow("pausing") << false << false << DownloadStatus::PAUSING << "store.button.download"
                                 << "brand";
        // A download set aside says so, also once its first pages can be read.
        QTest::newRow("set aside") << false << false << DownloadStatus::SET_ASIDE << "downloading.SetAside"
                                   << "sub";
        QTest::newRow("set aside, readable") << false << true << DownloadStatus::SET_ASIDE
                                             << "downloading.SetAside" << "sub";
    }
    void statusTable() {
        QFETCH(bool, newEdition);
        QFETCH(bool, ready);
        QFETCH(QString, status);
        QFETCH(QString, key);
        QFETCH(QString, colour);
        PublicationModel p;
        p.setNewEditionAvailable(newEdition);
        p.setIsReadyToView(ready);
        p.setStatus(status);
        const auto [text, c] = PhonePubItemRenderer::statusFor(p);
        QCOMPARE(text, RM::s(key));
        // Only the ready state has a fixed colour. The other two come from the current look, so
        // they are read here, after the fixture has applied it.
        const quint32 want = colour == "brand"   ? Colors::BRAND_COLOR.get()
                             : colour == "green" ? PhonePubItemRenderer::VIEW_COLOR
                                                 : Colors::MAIN_TEXT_COLOR_SUB_COLOR.get();
        // The fixture's rows are drawn in the theme's background colour.
        QCOMPARE(c, Colors::readableOn(want, Colors::BACKGROUND_COLOR));
        // The expected colour above comes from readableOn() itself, so this checks independently
        // that the result reaches the minimum contrast.
        QVERIFY(Colors::contrastRatio(c, Colors::BACKGROUND_COLOR) >= Colors::MIN_TEXT_CONTRAST);
    }

    // Outside the kolwen look only a favourite has a badge. Within it a new edition comes first,
    // then the favourite, then the check for a complete download.
    void badge_data() {
        QTest::addColumn<bool>("kolwen");
        QTest::addColumn<bool>("favorite");
        QTest::addColumn<int>("percent");
        QTest::addColumn<bool>("newEdition");
        QTest::addColumn<QString>("badge");
        QTest::newRow("plain favourite") << false << true << 100 << false << "favorite";
        QTest::newRow("plain downloaded") << false << false << 100 << false << "";
        QTest::newRow("plain new edition") << false << false << 0 << true << "";
        QTest::newRow("kolwen favourite") << true << true << 100 << false << "favorite";
        QTest::newRow("kolwen downloaded") << true << false << 100 << false << "check";
        // This issue meets all three conditions at once, which shows that refresh wins over both
        // favourite and check.
        QTest::newRow("kolwen new edition") << true << true << 100 << true << "refresh";
        // A partly loaded issue gets no check; in these rows it appears at 100 percent.
        QTest::newRow("kolwen nothing") << true << false << 40 << false << "";
    }
    void badge() {
        QFETCH(bool, kolwen);
        QFETCH(bool, favorite);
        QFETCH(int, percent);
        QFETCH(bool, newEdition);
        QFETCH(QString, badge);
        // Set before badgeFor() is asked, because the same issue gets a different badge in each
        // look.
        AP::i()->qvStyle = kolwen;
        PublicationModel p;
        p.setFavorite(favorite);
        p.setPercentDownloaded(percent);
        p.setNewEditionAvailable(newEdition);
        MultiDpiImageSource* want = badge == "favorite"  ? Assets::favoriteMulti()
                                    : badge == "check"   ? Assets::checkMulti()
                                    : badge == "refresh" ? Assets::refreshMulti()
                                                         : nullptr;
        // Compares pointers, not pictures, so the Assets functions must return the same object on
        // each call. The empty name stands for no badge, a null pointer.
        QCOMPARE(PhonePubItemRenderer::badgeFor(p), want);
    }

    // The row shows its bar while downloading or starting; a tile while
    // 0 < percent < 100. Both follow the issue without a new binding.
    void progressBarRule_data() {
        QTest::addColumn<bool>("tile");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("percent");
        QTest::addColumn<bool>("bar");
        // This row and the next give the same issue state to both renderers. Paused at 40 percent
        // has no bar in the row, which goes by status, but has one in the tile, which goes by
        // percentage.
        QTest::newRow("row paused 40") << false << DownloadStatus::PAUSED << 40 << false;
        QTest::newRow("tile paused 40") << true << DownloadStatus::PAUSED << 40 << true;
        QTest::newRow("row queued 0") << false << DownloadStatus::QUEUED << 0 << false;
        QTest::newRow("tile queued 0") << true << DownloadStatus::QUEUED << 0 << false;
        QTest::newRow("row downloading 0") << false << DownloadStatus::DOWNLOADING << 0 << true;
        // The upper limit is excluded: at 100 percent the tile drops its bar even though the
        // status still says downloading.
        QTest::newRow("tile downloading 100") << true << DownloadStatus::DOWNLOADING << 100 << false;
        QTest::newRow("row starting") << false << DownloadStatus::STARTING << 5 << true;
    }
    void progressBarRule() {
        QFETCH(bool, tile);
        QFETCH(QString, status);
        QFETCH(int, percent);
        QFETCH(bool, bar);
        // Declared before the renderer that is given it, and so destroyed after it.
        PubDataGroupBase group;
        std::unique_ptr<PhonePubItemRenderer> r(tile ? new TabletPubItemRenderer(&group)
                                                     : new PhonePubItemRenderer(&group));
        r->resize(tile ? QSize(180, 250) : QSize(400, 126));
        auto pub = issue(1, guidOf(1), QStringLiteral("http://127.0.0.1:1/content/"));
        r->setData(StoreItem::of(pub));
        r->validateNow();
        // A newly bound issue has no bar in either form, so a bar found later comes from the
        // changes below.
        QVERIFY(r->progressRect().isNull());
        // The issue is changed after binding and setData() is not called again, so the renderer
        // has to notice by itself.
        pub->setStatus(status);
        pub->setPercentDownloaded(percent);
        // The renderer may catch up in a later event, so the text is awaited before the bar is
        // looked at.
        QTRY_COMPARE(r->statusDisplay()->text(), PhonePubItemRenderer::statusFor(*pub).first);
        QCOMPARE(!r->progressRect().isNull(), bar);
        if (bar) {
            QCOMPARE(r->progressRect().height(), PhonePubItemRenderer::PROGRESS_HEIGHT);
            // Whole-number arithmetic that rounds down: a bar 170 wide at 5 percent is filled 170
            // * 5 / 100 = 8 wide.
            QCOMPARE(r->progressFillRect().width(), r->progressRect().width() * percent / 100);
            QVERIFY(r->rect().contains(r->progressRect()));
        }
        QCOMPARE(r->statusDisplay()->text(), PhonePubItemRenderer::statusFor(*pub).first);
        // The mask drops the alpha byte, which QColor::rgb() always sets to opaque, so only red,
        // green and blue are compared.
        QCOMPARE(r->statusDisplay()->palette().color(QPalette::WindowText).rgb() & 0xFFFFFF,
                 PhonePubItemRenderer::statusFor(*pub).second & 0xFFFFFF);
        // The line is drawn in its colour.
        const QImage shot = r->statusDisplay()->grab().toImage();
        // A palette entry alone does not prove what is painted, so the label is rendered and
        // searched. Smoothed letter edges blend with the background; one pixel within 30 of the
        // wanted colour in each channel is enough.
        bool coloured = false;
        const QColor want = QColor::fromRgb(PhonePubItemRenderer::statusFor(*pub).second);
        for (int y = 0; y < shot.height() && !coloured; ++y)
            for (int x = 0; x < shot.width() && !coloured; ++x) {
                const QColor c = shot.pixelColor(x, y);
                coloured = qAbs(c.red() - want.red()) < 30 && qAbs(c.green() - want.green()) < 30 &&
                           qAbs(c.blue() - want.blue()) < 30;
            }
        QVERIFY(coloured);
    }

    void favouriteToggleUpdatesTheBadge() {
        TabletPubItemRenderer r;
        r.resize(180, 250);
        auto pub = issue(2, guidOf(2), QStringLiteral("http://127.0.0.1:1/content/"));
        r.setData(StoreItem::of(pub));
        r.validateNow();
        // Starts without a badge, so the one awaited below can only come from the favourite flag.
        QCOMPARE(r.badge(), nullptr);
        pub->setFavorite(true);
        QTRY_COMPARE(r.badge(), Assets::favoriteMulti());
        // Taken away: the renderer no longer follows the issue.
        r.setData(QVariant());
        pub->setFavorite(false);
        // Gives a late update time to arrive. Without the wait, a renderer that still followed the
        // issue could pass unnoticed.
        QTest::qWait(20);
        // An empty item does not clear the badge: the last one stays, although the issue is no
        // longer a favourite.
        QCOMPARE(r.badge(), Assets::favoriteMulti());
    }

    void rowLayoutCentresNameAndEmptyTag() {
        PhonePubItemRenderer r;
        r.resize(400, 126);
        auto pub = issue(3, guidOf(3), QStringLiteral("http://127.0.0.1:1/content/"));
        // With no tag its label must shrink to height 0, leaving the name to be centred alone.
        pub->setIssueTag(QString());
        r.setData(StoreItem::of(pub));
        r.validateNow();
        const int P = PhonePubItemRenderer::PADDING(), G = PhonePubItemRenderer::HGAP();
        // The height left for content between the upper and lower padding of the 126 high row.
        const int inner = 126 - 2 * P;
        const int nameH = r.nameDisplay()->height();
        QVERIFY(nameH > 0);
        QCOMPARE(r.issueTagDisplay()->height(), 0);
        // The gap below the name counts as part of the centred block even though the tag is empty.
        // For example, with padding 10, gap 6 and a name 20 high, the inner height is 106 and the
        // name starts at (106 - 26) / 2 + 10 = 50.
        QCOMPARE(r.nameDisplay()->y(), qRound((inner - (nameH + G)) / 2.0) + P);
        QCOMPARE(r.cover()->geometry(), QRect(P, P, 100, inner));
        // An Arabic name is right-aligned.
        pub->setName(QStringLiteral("صحيفة"));
        // The new name reaches the label through the issue's change notice, possibly in a later
        // event, hence the retrying check.
        QTRY_VERIFY(r.nameDisplay()->alignment() & Qt::AlignRight);
    }

    // A cover that loaded is kept in the issue folder; the next showing reads
    // the copy. An error page is never written; an unsafe name names no file.
    void coverCopies_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("copied");
        QTest::newRow("png") << "bookshelf.png" << pngBytes(Qt::red) << true;
        // The test sends this page with status 200 and the type image/png, so only the content can
        // show that it is no picture.
        QTest::newRow("html error page") << "bookshelf.png" << QByteArray("<html>oops</html>") << false;
        // A PNG signature and header take 33 bytes, so the first 60 look like a proper picture at
        // the start. The missing rest must keep the file from being stored.
        QTest::newRow("truncated png") << "bookshelf.png" << pngBytes(Qt::red).left(60) << false;
        // Here and in the next row the picture itself is good, so only the file name can be the
        // reason that nothing is written.
        QTest::newRow("dot dot") << ".." << pngBytes(Qt::red) << false;
        QTest::newRow("colon") << "c:cover.png" << pngBytes(Qt::red) << false;
    }
    void coverCopies() {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, body);
        QFETCH(bool, copied);
        const QString guid = guidOf(77);
        server.route("/c/" + guid.toUtf8() + "/" + fileName.toUtf8(),
                     TestHttpResponse::text(body, 200, "image/png"));
        TabletPubItemRenderer r;
        r.resize(180, 250);
        // A renderer whose cover address ends in that name.
        struct Named : TabletPubItemRenderer {
            // The address normally follows from the issue. Overriding coverSourceOf() lets a row
            // choose the last part of the path freely while the issue keeps a regular guid and
            // folder.
            QString src;
            QString coverSourceOf(const PublicationModel&) const override { return src; }
        } named;
        named.src = server.url("/c/").toString() + guid + "/" + fileName;
        named.resize(180, 250);
        auto pub = issue(77, guid, server.url("/c/").toString());
        // Both spies exist before the issue is bound, so an early signal is counted too.
        QSignalSpy loaded(named.cover(), &ImageDisplay::loaded);
        QSignalSpy failed(named.cover(), &ImageDisplay::failed);
        named.setData(StoreItem::of(pub));
        // Which of the two signals comes depends on the row, so either one ends the wait.
        QTRY_VERIFY_WITH_TIMEOUT(loaded.size() + failed.size() > 0, 5000);
        // Leaves time for a copy to be written after the signal, and for a wrongly written one to
        // show up.
        QTest::qWait(50);
        const QDir folder(pub->pathToFolder());
        // A folder that was never created counts the same as an empty one: nothing was copied.
        const QStringList files = folder.exists() ? folder.entryList(QDir::Files) : QStringList();
        QCOMPARE(!files.isEmpty(), copied);
        if (copied) {
            // Exactly this one file, so a leftover under a temporary name would fail the case as
            // well.
            QCOMPARE(files, QStringList{fileName});
            QImage back(folder.filePath(fileName));
            QCOMPARE(QColor(back.pixel(5, 5)), QColor(Qt::red));
            // Once the copy is on disk the cover itself switches from the server's address to the
            // file.
            QTRY_VERIFY(named.cover()->source().startsWith("file://"));
        }
        // A failed cover also marks the issue, so that it asks for the low-resolution picture from
        // then on.
        if (failed.size()) QVERIFY(pub->useLowResImage());
    }

    // The name is what follows the last slash. An empty result means that no file may be written:
    // the name is missing, is a dot entry, or contains a backslash, a colon or a control
    // character.
    void localCopyNames_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "http://h/c/g/bookshelf@2x.png"
                               << "bookshelf@2x.png";
        QTest::newRow("empty") << "http://h/c/g/"
                               << "";
        QTest::newRow("dot") << "http://h/c/g/."
                             << "";
        QTest::newRow("dot dot") << "http://h/c/g/.."
                                 << "";
        // Only forward slashes divide an address, so the whole of ..\evil.png is the name here.
        // Windows would read the backslash as a folder separator.
        QTest::newRow("backslash") << "http://h/c/g/..\\evil.png"
                                   << "";
        QTest::newRow("colon") << "http://h/c/g/c:evil.png"
                               << "";
        // The hex escape ends at the dot, since a dot is no hex digit. The name is therefore a,
        // one control character and .png.
        QTest::newRow("control") << QString("http://h/c/g/a\x07.png") << "";
    }
    void localCopyNames() {
        QFETCH(QString, source);
        QFETCH(QString, name);
        QCOMPARE(PhonePubItemRenderer::localCopyName(source), name);
    }

    // A good copy is never replaced.
    void existingCopyIsKept() {
        // The server offers a blue picture and the disk holds a green one, so the colour at the
        // end tells whether the file was overwritten.
        const QString guid = guidOf(78);
        server.route("/k/" + guid.toUtf8() + "/bookshelf.png",
                     TestHttpResponse::text(pngBytes(Qt::blue), 200, "image/png"));
        auto pub = issue(78, guid, server.url("/k/").toString());
        QDir().mkpath(pub->pathToFolder());
        const QString copy = pub->pathToFolder() + "/bookshelf.png";
        QFile f(copy);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(pngBytes(Qt::green));
        // Closing writes the buffered bytes out, so the renderer finds a complete picture.
        f.close();
        // bookshelfURL prefers the local copy.
        QVERIFY(pub->bookshelfURL().startsWith("file://"));
        TabletPubItemRenderer r;
        r.resize(180, 250);
        QSignalSpy loaded(r.cover(), &ImageDisplay::loaded);
        r.setData(StoreItem::of(pub));
        // wait() counts only signals sent after it is called, so even a local picture has to
        // arrive through the event loop and not within setData().
        QVERIFY(loaded.wait(3000));
        QImage back(copy);
        QCOMPARE(QColor(back.pixel(2, 2)), QColor(Qt::green));
    }

    void tapAsksTheGridForDetails() {
        QWidget outer;
        // Created on the heap because outer is its parent and deletes it.
        auto& group = *new PubDataGroupBase(&outer);
        group.resize(400, 300);
        group.setTileSize(180, 250);
        auto pub = issue(4, guidOf(4), QStringLiteral("http://127.0.0.1:1/content/"));
        group.setRendererFunction([](const QVariant&) { return ItemRenderers::tabletPubRenderer(); });
        group.setDataProvider({StoreItem::of(pub)});
        group.show();
        // Lays the group out now rather than in a later event, so that the renderer for item 0
        // exists when it is clicked.
        group.validateNow();
        PublicationModelPtr asked;
        int atParent = 0;
        outer.show();
        // Listens on the parent, not on the group, so the event has to travel up from the tapped
        // renderer.
        listen(&outer, PubEvent::SHOW_PUB_DETAILS, [&](Event& e) {
            asked = static_cast<PubEvent&>(e).pub;
            ++atParent;
        });
        int clicks = 0;
        connect(&group, &DataGroup::itemClicked, this, [&] { ++clicks; });
        // Near the middle of the 180 by 250 tile, so the click lands on the renderer and not on
        // its edge.
        QTest::mouseClick(group.rendererAt(0), Qt::LeftButton, {}, QPoint(90, 120));
        QCOMPARE(atParent, 1);
        QCOMPARE(asked, pub);
        QCOMPARE(clicks, 0);  // the tap goes no further
    }

    // --- container renderers

    void stackOfCovers_data() {
        // A single cover lies in the middle alone. Two use the back and the front and leave the
        // middle free; five members fill all three places and no more.
        QTest::addColumn<int>("members");
        QTest::addColumn<bool>("back");
        QTest::addColumn<bool>("middle");
        QTest::addColumn<bool>("front");
        QTest::newRow("none") << 0 << false << false << false;
        QTest::newRow("one") << 1 << false << true << false;
        QTest::newRow("two") << 2 << true << false << true;
        QTest::newRow("five") << 5 << true << true << true;
    }
    void stackOfCovers() {
        QFETCH(int, members);
        QFETCH(bool, back);
        QFETCH(bool, middle);
        QFETCH(bool, front);
        QMap<int, IEntityPtr> map;
        QList<int> ids;
        for (int i = 0; i < members; ++i) {
            auto p = issue(10 + i, guidOf(10 + i), QStringLiteral("http://127.0.0.1:1/content/"));
            map.insert(p->id(), p);
            ids << p->id();
        }
        // Containers hold only ids and find their members through this process-wide function, so
        // it is set before the container is bound. It captures a copy of the map, which shares
        // ownership of the issues.
        ContainerBase::setEntityLookup([map](int id) { return map.value(id); });
        auto cat = std::make_shared<CategoryModel>();
        cat->setId(500);
        cat->setName(QStringLiteral("Category"));
        cat->setEntityIds(ids);
        TabletContainerItemRenderer r;
        r.resize(180, 250);
        r.setData(StoreItem::of(ContainerBasePtr(cat)));
        QCOMPARE(r.imageBack() != nullptr, back);
        QCOMPARE(r.imageMiddle() != nullptr, middle);
        QCOMPARE(r.imageFront() != nullptr, front);
        QCOMPARE(r.label()->text(), QStringLiteral("Category"));
        // A tap asks for the container's screen.
        int shown = -1;
        QWidget outer;
        // The request is listened for on outer, so the tile has to be its child for the event to
        // arrive there.
        r.setParent(&outer);
        r.show();
        listen(&outer, ContainerEvent::SHOW_CONTAINER,
               [&](Event& e) { shown = static_cast<ContainerEvent&>(e).containerId; });
        QTest::mouseClick(&r, Qt::LeftButton, {}, QPoint(90, 100));
        QCOMPARE(shown, 500);
        // outer is declared after the tile and is destroyed first. It would then delete its child,
        // which lives on the stack, so the tile is taken out beforehand.
        r.setParent(nullptr);
        // Removes the lookup, which would otherwise stay in place for later cases and keep this
        // one's issues alive.
        ContainerBase::setEntityLookup(nullptr);
    }

    // The density mark is cut out of the file name: @2x before the ending in the first row,
    // _240dpi in the second. A name without such a mark comes back unchanged, so there is no other
    // address to try.
    void failedStackCoverFallsBackOnce_data() {
        QTest::addColumn<QString>("failed");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("fallback");
        QTest::newRow("screen-density cover") << "http://h/c/g/bookshelf@2x.png"
                                              << "Error #2036 (HTTP 404). URL: http://h/c/g/bookshelf@2x.png"
                                              << "http://h/c/g/bookshelf.png";
        QTest::newRow("showcase") << "http://h/c/g/showcase_240dpi.png"
                                  << "Error #2036 (HTTP 404). URL: http://h/c/g/showcase_240dpi.png"
                                  << "http://h/c/g/showcase.png";
        QTest::newRow("other name kept") << "http://h/c/g/cover.png"
                                         << "Error #2036. URL: http://h/c/g/cover.png"
                                         << "http://h/c/g/cover.png";
    }
    void failedStackCoverFallsBackOnce() {
        QFETCH(QString, failed);
        QFETCH(QString, error);
        QFETCH(QString, fallback);
        QCOMPARE(TabletContainerItemRenderer::fallbackFor(failed, error), fallback);
    }

    void headerShowsItsLetter() {
        AlphaSectionHeaderRenderer h;
        h.setData(StoreItem::of(std::make_shared<AlphaSectionHeaderModel>(QStringLiteral("a"))));
        // The letter is shown as given, in lower case here, unlike the picker's names, which are
        // turned into capitals.
        QCOMPARE(h.sectionNameLabel->text(), QStringLiteral("a"));
    }

    // Issues and containers follow the renderers currently set in AP, whereas a section header has
    // a fixed one. A phone row and a tablet container are combined to show that the two settings
    // are independent.
    void rendererChoice() {
        AP::i()->currentPubRenderer = ItemRenderers::phonePubRenderer();
        AP::i()->currentContainerRenderer = ItemRenderers::tabletContainerRenderer();
        auto header = StoreItem::of(std::make_shared<AlphaSectionHeaderModel>(QStringLiteral("K")));
        auto pub = StoreItem::of(issue(5, guidOf(5), QStringLiteral("http://x/")));
        auto cat = StoreItem::of(ContainerBasePtr(std::make_shared<CategoryModel>()));
        // getRenderer() returns a factory, which is called here without a parent. The widget then
        // belongs to the unique_ptr alone.
        std::unique_ptr<QWidget> h(ItemRenderers::getRenderer(header)(nullptr));
        std::unique_ptr<QWidget> p(ItemRenderers::getRenderer(pub)(nullptr));
        std::unique_ptr<QWidget> c(ItemRenderers::getRenderer(cat)(nullptr));
        QVERIFY(qobject_cast<AlphaSectionHeaderRenderer*>(h.get()));
        // The tablet renderer is derived from the phone one, so the first cast would accept both.
        // The second rules the tablet form out.
        QVERIFY(qobject_cast<PhonePubItemRenderer*>(p.get()) &&
                !qobject_cast<TabletPubItemRenderer*>(p.get()));
        QVERIFY(qobject_cast<TabletContainerItemRenderer*>(c.get()));
    }

    // --- picker entries

    void pickerEntryShowsPictureOrName() {
        const QByteArray pic = pngBytes(Qt::yellow);
        server.route("/pick/daily.png", TestHttpResponse::text(pic, 200, "image/png"));
        auto with = std::make_shared<CategoryModel>();
        with->setName(QStringLiteral("Kelbrin daily"));
        with->setImage(server.url("/pick/daily.png").toString());
        auto without = std::make_shared<CategoryModel>();
        without->setName(QStringLiteral("Weekend mix"));
        PickerListRenderer r;
        r.resize(200, 110);
        r.setData(StoreItem::of(ContainerBasePtr(without)));
        // The renderer is never shown, so isVisible() would be false for both parts. isVisibleTo()
        // tells whether the part would appear if its parent did.
        QVERIFY(r.lbl()->isVisibleTo(&r));
        QVERIFY(!r.img()->isVisibleTo(&r));
        QCOMPARE(r.lbl()->text(), QStringLiteral("WEEKEND MIX"));
        QSignalSpy loaded(r.img(), &ImageDisplay::loaded);
        r.setData(StoreItem::of(ContainerBasePtr(with)));
        // The name disappears as soon as an entry with a picture is bound, before the picture has
        // loaded.
        QVERIFY(!r.lbl()->isVisibleTo(&r));
        QVERIFY(loaded.wait(3000));
        // The cached file takes its name from the last part of the picture's address.
        const QString cached = AP::i()->pickerCacheFolder + "/daily.png";
        QTRY_VERIFY(QFile::exists(cached));
        // The next binding reads the cached file.
        PickerListRenderer again;
        again.setData(StoreItem::of(ContainerBasePtr(with)));
        // Checked straight after binding, without a wait, so the choice of the cached file is made
        // within setData().
        QVERIFY(again.img()->source().startsWith("file://"));
    }

    // The same kind of names is refused as for cover copies. In the last row the address has no
    // slash at all, so the whole text is the name and its colon rules it out.
    void pickerCacheNames_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("cached");
        QTest::newRow("plain") << "http://h/content/categories/daily.png" << true;
        QTest::newRow("trailing slash") << "http://h/content/categories/" << false;
        QTest::newRow("dot dot") << "http://h/content/.." << false;
        QTest::newRow("backslash") << "http://h/content/a\\..\\b.png" << false;
        QTest::newRow("colon") << "c:evil.png" << false;
    }
    void pickerCacheNames() {
        QFETCH(QString, url);
        QFETCH(bool, cached);
        // An empty path means that the picture is shown without being stored.
        QCOMPARE(!PickerListRenderer::cachePathFor(url).isEmpty(), cached);
    }

    void pickerErrorPageIsNotCached() {
        server.route("/pick/broken.png", TestHttpResponse::text("<html>error</html>", 200, "text/html"));
        auto c = std::make_shared<CategoryModel>();
        c->setName(QStringLiteral("Broken"));
        c->setImage(server.url("/pick/broken.png").toString());
        PickerListRenderer r;
        QSignalSpy failed(r.img(), &ImageDisplay::failed);
        r.setData(StoreItem::of(ContainerBasePtr(c)));
        QVERIFY(failed.wait(3000));
        // Time for a wrong write to appear before the folder is checked.
        QTest::qWait(30);
        QVERIFY(!QFile::exists(AP::i()->pickerCacheFolder + "/broken.png"));
        QVERIFY(!r.lbl()->isVisibleTo(&r));  // no name either
    }

    // --- showcase

    void adRequestAddress_data() {
        // Only the app qv gets the time added, with a question mark or, if the address already has
        // a query, an ampersand. Other apps send the address unchanged. The time is passed in, so
        // the results are fixed.
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("sent");
        QTest::newRow("qv without query") << "http://h/ad.xml"
                                          << "qv"
                                          << "http://h/ad.xml?ts=1700000000";
        QTest::newRow("qv with query") << "http://h/ad.xml?x=1"
                                       << "qv"
                                       << "http://h/ad.xml?x=1&ts=1700000000";
        QTest::newRow("other app") << "http://h/ad.xml"
                                   << "kelbrin"
                                   << "http://h/ad.xml";
    }
    void adRequestAddress() {
        QFETCH(QString, url);
        QFETCH(QString, app);
        QFETCH(QString, sent);
        QCOMPARE(Showcase::adRequestUrl(url, app, 1700000000), sent);
    }

    void adDocument_data() {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("link");
        // The nested Image comes earlier in the text than the one directly under the root and
        // wins, so depth does not matter. The spaces around its address are trimmed.
        QTest::newRow("first in document order")
            << QByteArray(
                   "<ad><a><Image> http://h/1.png "
                   "</Image></a><Image>http://h/2.png</Image><Link>x</Link></ad>")
            << true << "http://h/1.png"
            << "x";
        QTest::newRow("missing link")
            << QByteArray("<r><Image>https://h/a.gif</Image></r>") << true << "https://h/a.gif"
            << "";
        // Element names are compared with case, so image is not found. The document is still well
        // formed, and the result is a success with an empty address.
        QTest::newRow("case matters") << QByteArray("<r><image>http://h/a.png</image></r>") << true << ""
                                      << "";
        QTest::newRow("not xml") << QByteArray("<r><Image>") << false << ""
                                 << "";
    }
    void adDocument() {
        QFETCH(QByteArray, xml);
        QFETCH(bool, ok);
        QFETCH(QString, image);
        QFETCH(QString, link);
        QString i, l;
        QCOMPARE(Showcase::parseAdDocument(xml, &i, &l), ok);
        // After a failure nothing is expected of the two outputs, so they are not compared.
        if (ok) {
            QCOMPARE(i, image);
            QCOMPARE(l, link);
        }
    }

    void adAddressSetByTheNextPropertiesUpdate() {
        // Set before the showcase is created, because its state is already checked straight after
        // construction.
        AP::i()->qvStyle = true;
        server.route("/ad.xml", TestHttpResponse::text("<ad><Image>notaurl</Image></ad>", 200, "text/xml"));
        AP::i()->storefrontAdUrl = QString();
        Showcase s;
        QCOMPARE(s.currentState(), QStringLiteral("QV_STYLE"));
        // Without an address nothing is requested at construction; the request has to wait for the
        // properties.
        QCOMPARE(s.adRequests(), 0);
        AP::i()->storefrontAdUrl = server.url("/ad.xml").toString();
        AP::i()->appPropertiesUpdated.dispatch();
        // The second update brings the same address and must not cause a second request.
        AP::i()->appPropertiesUpdated.dispatch();
        QCOMPARE(s.adRequests(), 1);
        // The document is read correctly but its Image text is no usable address, so the fallback
        // advertisement takes its place.
        QTRY_COMPARE(s.assignedAd(), Showcase::fallbackAdUrl());
        QVERIFY(!s.adPlaceholder->isVisibleTo(&s));
    }

    void showcaseLayoutOnATablet() {
        Showcase s;
        s.resize(1000, 450);
        s.show();
        // The picture spans 120 to 120 + 380 = 500, the middle of the 1000 wide view. The label
        // starts 16 further right at 516 and ends at 866.
        QCOMPARE(s.labelX(), 516);
        QCOMPARE(s.labelWidth(), 350);
        QCOMPARE(s.showcaseWidth(), 380);
        QCOMPARE(s.showcaseX(), 120);
    }

    // --- slideshow

    void slideshowTimings() {
        const QString base = server.url("/s/").toString();
        QList<PublicationModelPtr> pubs;
        for (int i = 0; i < 3; ++i) pubs << issue(20 + i, guidOf(20 + i), base);
        ShowcaseSlideshow show;
        show.resize(300, 300);
        // The cycle only moves on while the slideshow is visible; hidden, it would rest after the
        // first fade.
        show.show();
        QList<int> will, did;
        // Both listeners are added before the issues are set, otherwise the announcement of the
        // first one would be missed.
        show.showcaseWillChangeTo.add([&](const PublicationModelPtr& p) { will << p->id(); });
        show.showcaseDidChangeTo.add([&](const PublicationModelPtr& p) { did << p->id(); });
        show.setPublications(pubs);
        show.validateNow();
        // The coming issue is announced when its fade starts, but reported as shown only when the
        // fades have ended. Hence the second list is still empty.
        QCOMPARE(will, QList<int>{20});
        QVERIFY(did.isEmpty());
        QCOMPARE(show.cycleState(), QStringLiteral("Fading"));
        QCOMPARE(show.fadeIn()->duration(), ShowcaseSlideshow::TRANSITION_DURATION);
        QCOMPARE(show.fadeOut()->duration(), 1500);
        // The waiting time does not run during a fade, so each picture stays for its full time
        // after it has appeared.
        QVERIFY(!show.waitTimer()->isActive());
        // The fades end: did(0), then the wait of 5000 ms.
        show.fadeIn()->setCurrentTime(1500);
        // Moving an animation to its end finishes it at once, which saves the real 1.5 seconds.
        // The step is complete when both fades are done.
        show.fadeOut()->setCurrentTime(1500);
        QCOMPARE(did, QList<int>{20});
        QCOMPARE(show.cycleState(), QStringLiteral("Waiting"));
        QVERIFY(show.waitTimer()->isActive());
        QCOMPARE(show.waitTimer()->interval(), ShowcaseSlideshow::VISIBLE_DURATION);
        QVERIFY(show.waitTimer()->isSingleShot());
        // Calls the end of the wait directly instead of letting 5 seconds pass. The steps lead to
        // 21, 22 and, as 3 % 3 is 0, back to 20.
        for (int step = 1; step <= 3; ++step) {
            show.waitFinished();
            QCOMPARE(will.last(), 20 + step % 3);  // after index 2 comes index 0
            show.fadeIn()->setCurrentTime(1500);
            show.fadeOut()->setCurrentTime(1500);
            QCOMPARE(did.last(), 20 + step % 3);
            // At most the leaving and the arriving picture exist together; older ones must be
            // dropped or they would pile up with each step.
            QVERIFY(show.imageChildren().size() <= 2);
        }
        // The same list again restarts nothing; a new one stops the old wait.
        show.setPublications(pubs);
        QCOMPARE(show.cycleState(), QStringLiteral("Waiting"));
        // With a single issue there is nothing to change to, so the cycle comes to rest in its own
        // state and no timer runs.
        show.setPublications({pubs.first()});
        show.validateNow();
        QVERIFY(!show.waitTimer()->isActive());
        QCOMPARE(show.cycleState(), QStringLiteral("Still"));
        QCOMPARE(will.last(), 20);
        QCOMPARE(did.last(), 20);
    }

    void slideshowOffTheScreenRests() {
        QList<PublicationModelPtr> pubs;
        for (int i = 0; i < 2; ++i) pubs << issue(30 + i, guidOf(30 + i), server.url("/s/").toString());
        QWidget holder;
        // Belongs to holder, which deletes it. The slideshow is hidden by itself below while its
        // parent stays visible.
        auto* show = new ShowcaseSlideshow(&holder);
        holder.show();
        show->setPublications(pubs);
        show->validateNow();
        // Hidden in the middle of the first fade. The fade may still end, but the cycle then rests
        // instead of starting the timer.
        show->hide();
        show->fadeIn()->setCurrentTime(1500);
        show->fadeOut()->setCurrentTime(1500);
        QCOMPARE(show->cycleState(), QStringLiteral("Resting"));
        int wills = 0;
        // Added only after the first step, so the count starts at zero and covers just the step
        // caused by showing it again.
        show->showcaseWillChangeTo.add([&](const PublicationModelPtr&) { ++wills; });
        show->show();
        QCOMPARE(wills, 1);  // the next step starts at once
        QCOMPARE(show->cycleState(), QStringLiteral("Fading"));
    }

    void slideshowReplacesAFailedCover() {
        const QString base = server.url("/miss/").toString();
        // For issue 40 only the plain showcase.png is given a route, so the address that succeeds
        // has to be this one.
        server.route("/miss/" + guidOf(40).toUtf8() + "/showcase.png",
                     TestHttpResponse::text(pngBytes(Qt::cyan), 200, "image/png"));
        ShowcaseSlideshow show;
        show.resize(200, 200);
        show.show();
        auto pub = issue(40, guidOf(40), base);
        show.setPublications({pub, issue(41, guidOf(41), base)});
        show.validateNow();
        // Passes once the failed address of the first picture has been replaced by the plain one.
        QTRY_VERIFY_WITH_TIMEOUT(show.images().first().endsWith(guidOf(40) + "/showcase.png"), 5000);
    }

    // --- date navigation

    void dateGroupEnablesTheMonthsOfTheYear() {
        QMap<int, IEntityPtr> map;
        QList<int> ids;
        // Two months in each of two years, with none in common, so changing the year always leaves
        // the chosen month without an issue.
        const QStringList dates{"2025-03-02 08:00:00", "2025-07-09 08:00:00", "2026-01-05 08:00:00",
                                "2026-02-11 08:00:00"};
        for (int i = 0; i < dates.size(); ++i) {
            auto p = issue(60 + i, guidOf(60 + i), QStringLiteral("http://x/"));
            p->setDate(dates[i]);
            p->setDateObject(PublicationModel::dateFromString(dates[i]));
            map.insert(p->id(), p);
            ids << p->id();
        }
        ContainerBase::setEntityLookup([map](int id) { return map.value(id); });
        auto cat = std::make_shared<CategoryModel>();
        cat->setEntityIds(ids);
        // Works from the ids and the lookup, so both have to be set before. The newest year
        // becomes the current one.
        cat->createAvailableDates();
        QCOMPARE(cat->currentYear(), 2026);
        DateGroup g;
        int months = 0, years = 0;
        listen(&g, DateGroup::CURRENT_MONTH_CHANGED, [&](Event&) { ++months; });
        listen(&g, DateGroup::CURRENT_YEAR_CHANGED, [&](Event&) { ++years; });
        g.setContainer(cat);
        // Binding a container already reports a month once, so the later counts start from 1.
        QCOMPARE(months, 1);
        QCOMPARE(g.yearBtn->text(), QStringLiteral("2026"));
        QCOMPARE(g.monthChooser.size(), 13);
        // Entry 0 stands for the whole year and entries 1 to 12 for the months. In 2026 there are
        // issues in January and February only.
        for (int i = 0; i < 13; ++i) QCOMPARE(g.monthChooser[i]->isEnabled(), i == 0 || i == 1 || i == 2);
        g.selectMonthEntry(2);
        QCOMPARE(cat->currentMonth(), 2);
        QCOMPARE(months, 2);
        // A year without that month: the whole year, with one more month notice.
        g.openYearMenu();
        QVERIFY(g.openMenu());
        QCOMPARE(g.openMenu()->items, (QVariantList{2025, 2026}));
        // Chooses by row, not by year: row 0 is 2025, as the years are listed in ascending order.
        g.openMenu()->choose(0);
        QCOMPARE(years, 1);
        QCOMPARE(cat->currentYear(), 2025);
        QCOMPARE(cat->currentMonth(), 0);
        // One notice came from binding and one from choosing February; the change of year adds two
        // more.
        QCOMPARE(months, 4);
        // The entries now follow 2025: March and July are open, and February, which was chosen
        // before, is closed.
        QVERIFY(g.monthChooser[3]->isEnabled() && g.monthChooser[7]->isEnabled() &&
                !g.monthChooser[2]->isEnabled());
        ContainerBase::setEntityLookup(nullptr);
    }

    void dateMenuClosesOnAnotherRowOnly() {
        QWidget stage;
        stage.resize(400, 400);
        stage.show();
        auto* popup = new DateMenu;
        // The menu deletes itself after closing. The guarded pointer turns null then, which is how
        // the test sees it happen.
        QPointer<DateMenu> guard = popup;
        DateMenu& menu = *popup;
        menu.items = {2024, 2025, 2026};
        menu.initialItem = 2026;
        QList<QVariant> closed;
        bool commit = false;
        // The listener copies the value out, because the menu that sends it is soon gone.
        menu.closed.add([&](bool c, const QVariant& d) {
            commit = c;
            closed << d;
        });
        menu.open(&stage, false);
        // The initial item is given as a value and found in the list: 2026 is in row 2.
        QCOMPARE(menu.list()->currentRow(), 2);
        menu.choose(2);  // the row already selected: stays open
        QVERIFY(menu.isOpen());
        menu.choose(0);
        QVERIFY(commit);
        QTRY_VERIFY(!guard);  // closed and dropped
        // One notice in all, so choosing the selected row reported nothing. It carries the item's
        // value 2024, not its row 0.
        QCOMPARE(closed, QList<QVariant>{2024});
    }
};

// The cases create widgets, which need a full QApplication. The moc output is included below
// because the class is defined in this source file and not in a header.
QTEST_MAIN(TstStoreParts)
#include "tst_storeparts.moc"
