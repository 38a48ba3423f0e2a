// The demo publisher's showcase edition: its quiz bundle loads in the
// full-screen HTML view and in the desktop panel's content, in the customer
// look, and its navigation requests are answered (a jump to the front page,
// the gallery, the table of contents, closing); the bundle reads only its
// issue folder. Screenshots of both go to <build>/screens/web/.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include "DemoPublisher.h"
#include "MarkupTestKit.h"
#include "WebTestSupport.h"
#include "platform/ui/ViewNavigator.h"
#include "readerlibrary/events/GotoPageEvent.h"
#include "readerlibrary/events/SlideshowFullscreenEvent.h"
#include "readerlibrary/pubViewing/issue/AssetType.h"
#include "readerlibrary/pubViewing/issue/PageModel.h"
#include "readerlibrary/pubViewing/issue/Section.h"
#include "readerlibrary/pubViewing/markup/html/HtmlView.h"
#include "readerlibrary/pubViewing/markup/html/WebViewContainer.h"
#include "readerlibrary/pubViewing/toc/TocView.h"
#include "readerlibrary/pubstore/web/WebScreen.h"
#include "readerlibrary/utils/Colors.h"

using namespace markuptest;

namespace {
class FirstView : public View {};
QString webScreens() {
    const QString dir =
        qEnvironmentVariable("READER_BUILD_DIR", QDir::currentPath()) + QStringLiteral("/screens/web");
    QDir().mkpath(dir);
    return dir;
}
}  // namespace

class TestShowcaseBundle : public QObject {
    Q_OBJECT
    DemoPublisher m_publisher;
    Kit kit;
    QString m_guid;
    std::shared_ptr<MarkupModel> m_quiz;
    std::unique_ptr<QWidget> m_window;
    ViewNavigator* m_nav = nullptr;

    // Clicks the bundle's link whose text is `text`, as a reader would.
    static void clickLink(WebView* v, const QString& text) {
        const QStringList xy =
            evalInPage(
                v, QStringLiteral(
                       "var a = [...document.querySelectorAll('a')].find(x => x.textContent.trim() == '%1');"
                       "var r = a.getBoundingClientRect(); (r.left + r.width / 2) + ',' + (r.top + r.height "
                       "/ 2)")
                       .arg(text))
                .split(QLatin1Char(','));
        QCOMPARE(xy.size(), 2);
        QTest::mouseClick(v->focusProxy() ? v->focusProxy() : v, Qt::LeftButton, {},
                          QPoint(int(xy[0].toDouble()), int(xy[1].toDouble())));
    }

private slots:
    void initTestCase() {
        QVERIFY2(m_publisher.start(), qPrintable(m_publisher.errorString()));
        QFile f(m_publisher.dataDir() + "/catalogue.json");
        QVERIFY(f.open(QIODevice::ReadOnly));
        m_guid = QJsonDocument::fromJson(f.readAll())
                     .object()
                     .value("issues")
                     .toArray()
                     .first()
                     .toObject()
                     .value("guid")
                     .toString();
        QVERIFY(!m_guid.isEmpty());
    }
    void init() {
        kit.init();
        Colors::applyAccountLook(QStringLiteral("dark"), QStringLiteral("0x3498DB"), std::nullopt);
        AP::i()->qvStyle = true;
        ViewerFixture fx(kit.storage, m_guid);
        QVERIFY(m_publisher.installIssue(m_guid, kit.storage));
        kit.pub = kit.load(fx);
        QVERIFY(kit.pub && kit.pub->initialized);
        m_quiz.reset();
        for (const auto& s : kit.pub->sections)
            for (const auto& p : s->pages)
                for (const auto& m : p->markups)
                    if (m->asset && m->asset->kind() == AssetType::HTML) m_quiz = m;
        QVERIFY(m_quiz);
        kit.pub->setCurrentSection(kit.pub->getSection(QStringLiteral("Culture")));
        m_window = std::make_unique<QWidget>();
        m_window->resize(600, 780);
        m_nav = new ViewNavigator(m_window.get());
        m_nav->setGeometry(0, 0, 600, 780);
        m_nav->setFirstView([] { return new FirstView; });
        m_window->show();
    }
    void cleanup() {
        m_window.reset();
        m_nav = nullptr;
        kit.cleanup();
    }

    void quizInTheHtmlView_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("result");
        QTest::newRow("front page") << "Front page"
                                    << "goto News:1";
        QTest::newRow("next page") << "Next page"
                                   << "goto Culture:2";
        QTest::newRow("gallery") << "Gallery"
                                 << "SSView";
        QTest::newRow("contents") << "Contents"
                                  << "TocView";
        QTest::newRow("close") << "Close"
                               << "closed";
    }
    void quizInTheHtmlView() {
        QFETCH(QString, link);
        QFETCH(QString, result);
        SystemUrlRecorder system;
        auto* view = new HtmlView;
        m_nav->pushView(
            view,
            QVariantMap{{QStringLiteral("markup"), QVariant::fromValue(m_quiz)},
                        {QStringLiteral("pub"), QVariant::fromValue(kit.pub)},
                        {QStringLiteral("slideshowAsset"),
                         QVariant::fromValue(kit.pub->assetMap.value(m_quiz->slideShowClickAssetRef))}},
            QString(), ViewTransition::slideUpCover());
        m_nav->finishTransition();
        QSignalSpy loaded(view->webView(), &WebView::loadCompleted);
        QVERIFY(loaded.wait(20000));
        if (link == QLatin1String("Close")) {
            QTest::qWait(300);
            QVERIFY(m_window->grab().save(webScreens() + QStringLiteral("/showcase-html-view.png")));
        }
        clickLink(view->webView(), link);
        QTRY_VERIFY_WITH_TIMEOUT(m_nav->activeView() != view || view->bmi->isShowing(), 5000);
        m_nav->finishTransition();
        const QStringList r = result.split(QLatin1Char(' '));
        if (r[0] == QLatin1String("goto")) {
            QCOMPARE(m_nav->poppedViewReturnedObject()
                         ->object.value<std::shared_ptr<GotoPageEvent>>()
                         ->pageAddress(),
                     r[1]);
        } else if (r[0] == QLatin1String("closed")) {
            QVERIFY(!m_nav->poppedViewReturnedObject()->object.isValid());
        } else {
            QCOMPARE(QString::fromLatin1(m_nav->activeView()->metaObject()->className()), r[0]);
        }
        QVERIFY(system.urls.isEmpty());
    }

    void quizInThePanel() {
        auto* panel = new WebViewContainer(m_window.get());
        panel->setGeometry(30, 40, 540, 700);
        panel->show();
        QSignalSpy finished(panel, &HtmlPanelContent::loadFinished);
        QSignalSpy closed(panel, &HtmlPanelContent::closeMe);
        int slide = 0;
        listen(
            m_window.get(), SlideshowFullscreenEvent::SHOW_SLIDESHOW_FULLSCREEN,
            [&](Event& e) { slide = static_cast<SlideshowFullscreenEvent&>(e).slide; }, m_window.get());
        QVERIFY(
            panel->load(m_quiz, kit.pub->pubFolder, kit.pub->assetMap.value(m_quiz->slideShowClickAssetRef)));
        QVERIFY(finished.wait(20000));
        QVERIFY(finished.at(0).at(0).toBool());
        QTest::qWait(300);
        QVERIFY(m_window->grab().save(webScreens() + QStringLiteral("/showcase-html-panel.png")));
        clickLink(panel->swv, QStringLiteral("Front page"));  // a jump: not for the panel
        QTest::qWait(500);
        QVERIFY(panel->swv);
        clickLink(panel->swv, QStringLiteral("Gallery"));
        QTRY_COMPARE(slide, 1);
        panel->inView();
        clickLink(panel->swv, QStringLiteral("Close"));
        QTRY_COMPARE(closed.count(), 1);
    }
};

QTEST_MAIN(TestShowcaseBundle)
#include "tst_showcasebundle.moc"
