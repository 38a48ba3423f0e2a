// Every demo edition of the demo publisher, downloaded by the real download
// pipeline, opens in the page strip and is paged through, section by
// section, in portrait and in landscape spreads; screenshots of demo pages.
#include <QTemporaryDir>
#include <QtTest>
#include "DemoPublisher.h"
#include "DownloadFixture.h"
#include "ReaderTestEnvironment.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Runtime.h"
#include "readerlibrary/pubViewing/issue/Publication.h"
#include "readerlibrary/pubViewing/pages/PageComponent.h"
#include "readerlibrary/pubViewing/context/ViewerContext.h"
#include "readerlibrary/pubViewing/pages/PageGroup.h"
#include "readerlibrary/pubViewing/pages/PageSpreadComponent.h"
#include "readerlibrary/download/DownloadManager.h"
#include "readerlibrary/models/DownloadStatus.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/previews/SwfWorkerManager.h"

// One environment serves the whole run: the publisher, the storage folder and the worker singleton
// are set up once and shared by all editions, which are taken one after the other.
class TestDemoEditions : public QObject {
    Q_OBJECT
    DemoPublisher m_publisher;
    QTemporaryDir m_dir;
    QString m_storage;

private slots:
    void initTestCase() {
        QVERIFY2(m_publisher.start(), qPrintable(m_publisher.errorString()));
        // canonicalFilePath() resolves links but gives an empty string for a path that does not
        // exist, so it is applied to the existing temporary folder and "/storage" is appended
        // afterwards.
        m_storage = QFileInfo(m_dir.path()).canonicalFilePath() + "/storage";
        QDir().mkpath(m_storage + "/localstores");
        resetReaderTestEnvironment(m_storage, m_dir.path() + "/app");
        // Needs the publisher already started, as its base URL is handed on here.
        DownloadFixture::pointReaderAt(m_publisher.baseUrl(), m_storage);
        SwfWorkerManager::instance()->setPageSize(QSize(480, 800));
        SwfWorkerManager::instance()->setUseHelperProcess(false);
    }
    void cleanupTestCase() {
        SwfWorkerManager::instance()->stopWorker();
        LocalStore::flushAll();
    }

    void everyEditionOpensAndPagesThrough() {
        const QString screens = qEnvironmentVariable("READER_BUILD_DIR", ".") + "/screens";
        QDir().mkpath(screens);
        DownloadManager queue;
        int editions = 0;
        bool sawRightToLeft = false;
        // The catalogue's length is not asked for: the loop ends at the first index without an
        // entry.
        for (int index = 0;; ++index) {
            const QJsonObject entry = DownloadFixture::catalogueIssue(m_publisher.dataDir(), index);
            if (entry.isEmpty()) break;
            auto model = DownloadFixture::issueModel(m_publisher.baseUrl(), entry);
            queue.downloadPub(model);
            // The macro keeps the event loop running while it waits, up to two minutes for each
            // edition.
            QTRY_VERIFY_WITH_TIMEOUT(model->status() == DownloadStatus::COMPLETED, 120000);
            SwfWorkerManager::instance()->stopWorker();

            auto pub = Publication::create(model);
            pub->setPreviewQueue(SwfWorkerManager::instance());
            bool inited = false, failed = false;
            pub->init.addOnce([&] { inited = true; });
            pub->loadFailed.addOnce([&](const QString&) { failed = true; });
            pub->initialize();
            // Waiting for either signal lets a failed load end the wait at once; the next line
            // then names the edition.
            QTRY_VERIFY(inited || failed);
            QVERIFY2(inited, qPrintable(model->name()));
            sawRightToLeft = sawRightToLeft || pub->isArabic;

            for (const QSize size : {QSize(480, 640), QSize(1100, 700)}) {
                // Viewer and strip are made anew for each size, and the strip, built on the
                // viewer, is destroyed before it.
                ViewerContext viewer(AP::i(), SwfWorkerManager::instance());
                PageGroup strip(viewer);
                strip.resize(size);
                strip.show();
                strip.setArabic(pub->isArabic);
                for (const SectionPtr& section : pub->sections) {
                    strip.changeSection(section, 1);
                    for (int i = 0; i < strip.elementCount(); ++i) {
                        strip.turnTo(i, false);
                        // Checked without waiting: the turn must have taken effect when turnTo()
                        // returns, and the snapshot below must be there just as promptly.
                        QCOMPARE(strip.currentIndex(), i);
                        IPageContainer* c = strip.getCurrentPageContainer();
                        QVERIFY(c);
                        QVERIFY2(!c->getSnapshot().isNull(), qPrintable(model->name() + " " + section->name));
                    }
                }
                // The current page's vector page comes on screen.
                strip.changeSection(pub->sections.first(), 1);
                // The container is either a single page or a spread. The cast gives null for a
                // spread, and then the left side is taken if it holds a page, otherwise the right
                // one, as a first spread may have an empty left side.
                IPageContainer* c = strip.getCurrentPageContainer();
                auto* page = dynamic_cast<PageComponent*>(c);
                if (auto* spread = dynamic_cast<PageSpreadComponent*>(c))
                    page = spread->leftside()->page() ? spread->leftside() : spread->rightside();
                // The message carries the page's loading state, so that a timeout shows how far
                // the page got.
                QTRY_VERIFY2_WITH_TIMEOUT(page->vectorShown(),
                                          qPrintable(QString("%1 %2x%3 loaded %4 current %5 swf %6")
                                                         .arg(model->name())
                                                         .arg(size.width())
                                                         .arg(size.height())
                                                         .arg(page->movieLoaded())
                                                         .arg(page->pageIsCurrent())
                                                         .arg(page->page() ? page->page()->swfFile : "-")),
                                          10000);
                // Only the first edition and the right-to-left ones are kept as pictures, for
                // example "viewer-demo-0-480x640.png".
                if (index == 0 || pub->isArabic)
                    QVERIFY(strip.viewport()->grab().save(screens + QString("/viewer-demo-%1-%2x%3.png")
                                                                        .arg(index)
                                                                        .arg(size.width())
                                                                        .arg(size.height())));
                strip.unloadAll();
            }
            ++editions;
        }
        // A catalogue that ends early would otherwise pass with few or no editions tried.
        QVERIFY(editions >= 10);
        QVERIFY(sawRightToLeft);
    }
};

QTEST_MAIN(TestDemoEditions)
#include "tst_demoeditions.moc"
