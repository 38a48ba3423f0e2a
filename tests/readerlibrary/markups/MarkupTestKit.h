#pragma once
// Opens fixture issues with markups in a page strip whose pages get their
// markup layers as in the viewer, and records the requests the pages send.
#include <QDesktopServices>
#include <QDir>
#include <QGraphicsScene>
#include <QTemporaryDir>
#include <QtTest>
#include "ReaderTestEnvironment.h"
#include "ViewerFixture.h"
#include "platform/core/EventDispatcher.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Runtime.h"
#include "readerlibrary/events/ClosePublicationEvent.h"
#include "readerlibrary/events/GotoPageEvent.h"
#include "readerlibrary/events/GotoUrlEvent.h"
#include "readerlibrary/events/OpenTableOfContentsEvent.h"
#include "readerlibrary/events/ShowHelpEvent.h"
#include "readerlibrary/events/ShowHtmlEvent.h"
#include "readerlibrary/events/ShowUrlEvent.h"
#include "readerlibrary/events/SlideshowFullscreenEvent.h"
#include "readerlibrary/pubViewing/MarkupLayer.h"
#include "readerlibrary/pubViewing/context/ViewerContext.h"
#include "readerlibrary/pubViewing/media/MusicPlayer.h"
#include "readerlibrary/pubViewing/issue/AssetModel.h"
#include "readerlibrary/pubViewing/issue/MarkupModel.h"
#include "readerlibrary/pubViewing/issue/Publication.h"
#include "readerlibrary/pubViewing/pages/PageComponent.h"
#include "readerlibrary/pubViewing/pages/PageGroup.h"
#include "readerlibrary/pubViewing/pages/PagePools.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/previews/SwfWorkerManager.h"

namespace markuptest {

inline QString screensDir() {
    const QString dir = qEnvironmentVariable("READER_BUILD_DIR", ".") + "/markups/screens";
    QDir().mkpath(dir);
    return dir;
}

// One markup element at a rectangle, with extra raw children.
inline QString markupXml(const QString& asset, QRect r, const QString& extra = {}) {
    return QString("<Markup><Assetref>%1</Assetref><x>%2</x><y>%3</y><width>%4</width><height>%5</height>%6"
                   "</Markup>")
        .arg(asset)
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .arg(extra);
}

inline QString assetXml(const QString& id, const QString& type, const QString& value, const QString& extra = {}) {
    return QString("<Asset id=\"%1\"><type>%2</type><name>%1</name><value>%3</value>%4</Asset>")
        .arg(id, type, value.toHtmlEscaped(), extra);
}

// The picture of a slide or an image markup: a plain colour with a band.
inline void writePicture(const QString& path, QColor colour, QSize size = {400, 260}) {
    QDir().mkpath(QFileInfo(path).path());
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    QPainter p(&img);
    p.fillRect(QRect(0, size.height() * 2 / 3, size.width(), size.height() / 6), colour.darker(160));
    p.end();
    img.save(path, "JPG", 90);
}

// Requests seen on a target (the strip), by type, in order.
struct Requests {
    QStringList types;
    QStringList texts;  // a URL, a page address, an asset name...
    std::shared_ptr<Event> last;
    void watch(QObject* target) {
        auto record = [this](const QString& type) {
            return [this, type](Event& e) {
                types << type;
                last = e.clone();
                if (auto* g = dynamic_cast<GotoPageEvent*>(&e)) texts << g->pageAddress();
                else if (auto* u = dynamic_cast<GotoUrlEvent*>(&e)) texts << u->url;
                else if (auto* s = dynamic_cast<ShowUrlEvent*>(&e)) texts << s->url;
                else if (auto* f = dynamic_cast<SlideshowFullscreenEvent*>(&e))
                    texts << QString("%1#%2").arg(f->asset ? f->asset->id : "?").arg(f->slide);
                else if (auto* h = dynamic_cast<ShowHtmlEvent*>(&e))
                    texts << (h->markup && h->markup->asset ? h->markup->asset->id : "?");
                else texts << QString();
                e.stopPropagation();
            };
        };
        for (const QString& t : {GotoPageEvent::GOTOSECTIONPAGE_EVENT, GotoUrlEvent::GOTOURL, ShowUrlEvent::SHOW_URL,
                                 SlideshowFullscreenEvent::SHOW_SLIDESHOW_FULLSCREEN, ShowHtmlEvent::SHOW,
                                 ClosePublicationEvent::CLOSE_PUB, OpenTableOfContentsEvent::OPEN_TABLE_OF_CONTENTS,
                                 ShowHelpEvent::SHOW_HELP, C::HIDE_NAVBAR})
            listen(target, t, record(t), target);
    }
    void clear() {
        types.clear();
        texts.clear();
        last.reset();
    }
};

// Links handed to the system (mail, system browser), caught instead of opened.
class SystemLinks : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
    SystemLinks() {
        for (const char* scheme : {"mailto", "http", "https", "file"})
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~SystemLinks() override {
        for (const char* scheme : {"mailto", "http", "https", "file"}) QDesktopServices::unsetUrlHandler(scheme);
    }
public slots:
    void open(const QUrl& url) { urls << url; }
};

class Kit {
public:
    std::unique_ptr<QTemporaryDir> dir;
    QString storage;
    std::unique_ptr<ViewerContext> viewer;  // what a viewer would lend its strip
    std::unique_ptr<PageGroup> strip;
    PublicationPtr pub;
    int counter = 0;

    void init() {
        dir = std::make_unique<QTemporaryDir>();
        storage = QFileInfo(dir->path()).canonicalFilePath() + "/storage";
        QDir().mkpath(storage + "/localstores");
        // The application folder of the sources: its localized texts show in the screenshots.
        resetReaderTestEnvironment(storage, qEnvironmentVariable("READER_SOURCE_DIR") + "/src/app");
        Runtime::setScreenDpi(160);
        SwfWorkerManager::instance()->setPageSize(QSize(480, 800));
        SwfWorkerManager::instance()->setUseHelperProcess(false);
        AP::i()->pageSpreadSet.set(false);
        AP::i()->setInMarkupMode(true);  // hot-spots steady, as a reader exploring them sees them
        viewer = std::make_unique<ViewerContext>(AP::i(), SwfWorkerManager::instance());
    }
    void cleanup() {
        strip.reset();
        pub.reset();
        if (viewer) viewer->musicPlayer()->dispose();
        viewer.reset();
        SwfWorkerManager::instance()->stopWorker();
        LocalStore::flushAll();
        LocalStore::resetAllForTests();
        Runtime::setPlatform(Runtime::Platform::Linux);
    }

    ViewerFixture fixture() { return ViewerFixture(storage, QString("markups-%1").arg(++counter)); }

    PublicationPtr load(const ViewerFixture& fx) {
        auto p = Publication::create(fx.pubModel());
        p->setPreviewQueue(viewer->previews());
        bool done = false;
        p->init.addOnce([&] { done = true; });
        p->loadFailed.addOnce([&](const QString&) { done = true; });
        p->initialize();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(done, 10000); }();
        return p;
    }

    // A strip of `size` showing the fixture's first section at page `page`.
    PageGroup* open(const ViewerFixture& fx, int page = 1, QSize size = {480, 640}) {
        pub = load(fx);
        if (!pub || !pub->initialized) return nullptr;
        return show(page, size);
    }
    PageGroup* show(int page = 1, QSize size = {480, 640}) {
        viewer->readFlags();  // as the viewer does at its opening
        strip = std::make_unique<PageGroup>(*viewer);
        strip->pagePool()->addLayerMaker(std::make_unique<MarkupLayerMaker>());
        strip->resize(size);
        strip->show();
        strip->changeSection(pub->sections.first(), page);
        return strip.get();
    }

    PageComponent* current() const { return dynamic_cast<PageComponent*>(strip->getCurrentPageContainer()); }
    static MarkupLayer* layerOf(PageComponent* page) {
        if (!page) return nullptr;
        for (PageLayer* l : page->layers())
            if (l->kind() == PageLayer::Kind::Markups) return static_cast<MarkupLayer*>(l);
        return nullptr;
    }
    MarkupLayer* layer() const { return layerOf(current()); }

    // The viewport point of a page-image point of the current page.
    QPoint viewportPoint(QPointF pagePoint) const {
        MarkupLayer* l = layer();
        return strip->mapFromScene(l->item()->mapToScene(pagePoint));
    }
    // A tap as the reader makes it: a click on the viewport, handled once the
    // strip's single-tap delay has run out.
    void tapPage(QPointF pagePoint) {
        QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, viewportPoint(pagePoint));
        QVERIFY(strip->tapPending());
        QTRY_VERIFY_WITH_TIMEOUT(!strip->tapPending(), 20000);
    }
};

}  // namespace markuptest
