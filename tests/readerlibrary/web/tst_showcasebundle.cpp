// The demo publisher's showcase edition: its quiz bundle loads in the
// full-screen HTML view and in the desktop panel's content, in the look of
// the demo account (not the customer look), and each of its six answer
// buttons answers in the page when tapped; the page stays and nothing goes
// to the system. Screenshots of both go to <build>/screens/web/.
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
// A view without content, used as the navigator's root so that the pushed HtmlView has something
// to lie on.
class FirstView : public View {};
QString webScreens() {
    // Without READER_BUILD_DIR the pictures land below the current directory. mkpath() makes
    // missing parents and also succeeds when the folder exists, so each caller may ask for it
    // again.
    const QString dir =
        qEnvironmentVariable("READER_BUILD_DIR", QDir::currentPath()) + QStringLiteral("/screens/web");
    QDir().mkpath(dir);
    return dir;
}
}  // namespace

// Runs one quiz in two hosts. init() reloads the publication and makes a new window and navigator
// before each data row, so no row starts with answers given in an earlier one.
class TestShowcaseBundle : public QObject {
    Q_OBJECT
    DemoPublisher m_publisher;
    Kit kit;
    QString m_guid;
    // The markup found by init(); both hosts get this same object.
    std::shared_ptr<MarkupModel> m_quiz;
    // Owns the navigator and the panel as child widgets, so resetting it deletes them too.
    std::unique_ptr<QWidget> m_window;
    ViewNavigator* m_nav = nullptr;

private slots:
    void initTestCase() {
        QVERIFY2(m_publisher.start(), qPrintable(m_publisher.errorString()));
        QFile f(m_publisher.dataDir() + "/catalogue.json");
        QVERIFY(f.open(QIODevice::ReadOnly));
        // A missing level in the catalogue yields an empty JSON value instead of an error, so a
        // malformed file ends as an empty guid and is caught by the check below.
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
        // The demo account's look.
        Colors::applyAccountLook(QStringLiteral("dark"), QStringLiteral("0x3498DB"), std::nullopt);
        AP::i()->qvStyle = false;
        ViewerFixture fx(kit.storage, m_guid);
        // The issue has to be in the kit's storage before kit.load() opens the publication.
        QVERIFY(m_publisher.installIssue(m_guid, kit.storage));
        kit.pub = kit.load(fx);
        QVERIFY(kit.pub && kit.pub->initialized);
        // Cleared first, so that a markup left from the previous row cannot satisfy the check
        // after the search.
        m_quiz.reset();
        // The search does not stop at a match: the last markup with an HTML asset wins. Markups
        // without an asset are skipped before their kind is asked.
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
        // The window goes first, because its views still hold the publication that the kit cleans
        // up afterwards.
        m_window.reset();
        m_nav = nullptr;
        kit.cleanup();
    }

    // Two buttons for each of three questions. The question number picks the element that shows
    // the answer: button "q2a" fills "answer2".
    void quizInTheHtmlView_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("answer");
        QTest::newRow("1, two years") << "q1a" << "1" << "Not quite. It took three years.";
        QTest::newRow("1, three years") << "q1b" << "1" << "Right!";
        QTest::newRow("2, station hall") << "q2a" << "2" << "Right!";
        QTest::newRow("2, town hall") << "q2b" << "2" << "Not quite. The choir sings in the old station hall.";
        QTest::newRow("3, ferry") << "q3a" << "3" << "Not quite. The new tram line reaches the university.";
        QTest::newRow("3, tram") << "q3b" << "3" << "Right!";
    }
    void quizInTheHtmlView() {
        QFETCH(QString, button);
        QFETCH(QString, question);
        QFETCH(QString, answer);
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
        // wait() counts only signals emitted after the spy exists, so nothing that runs the event
        // loop belongs between the push and this line.
        QSignalSpy loaded(view->webView(), &WebView::loadCompleted);
        QVERIFY(loaded.wait(20000));
        const QUrl start = view->webView()->url();
        QVERIFY(tapElement(view->webView(), button));
        // Polls the page, since the answer appears some time after the tap. For "q2a" the
        // condition reads document.getElementById('answer2').textContent == 'Right!'.
        QVERIFY(waitInPage(view->webView(),
                           QStringLiteral("document.getElementById('answer%1').textContent == '%2'")
                               .arg(question, answer)));
        // Each row answers one question, so the total is 1: "q1b" gives "1 of 1 right so far." and
        // "q1a" gives "0 of 1 right so far."
        QCOMPARE(evalInPage(view->webView(), QStringLiteral("document.getElementById('score').textContent")),
                 QStringLiteral("%1 of 1 right so far.").arg(answer == QLatin1String("Right!") ? 1 : 0));
        // One row is enough for the picture; the pause gives the changed page time to be painted.
        if (button == QLatin1String("q1b")) {
            QTest::qWait(300);
            QVERIFY(m_window->grab().save(webScreens() + QStringLiteral("/showcase-html-view.png")));
        }
        // The answer must come from the page's own script: the same view on top, the same address,
        // no URL given to the system.
        QCOMPARE(m_nav->activeView(), view);
        QCOMPARE(view->webView()->url(), start);
        QVERIFY(system.urls.isEmpty());
    }

    void quizInThePanel() {
        SystemUrlRecorder system;
        // A child of the window, so cleanup() deletes it; it is placed without the navigator.
        auto* panel = new WebViewContainer(m_window.get());
        panel->setGeometry(30, 40, 540, 700);
        panel->show();
        QSignalSpy finished(panel, &HtmlPanelContent::loadFinished);
        QSignalSpy closed(panel, &HtmlPanelContent::closeMe);
        QVERIFY(
            panel->load(m_quiz, kit.pub->pubFolder, kit.pub->assetMap.value(m_quiz->slideShowClickAssetRef)));
        QVERIFY(finished.wait(20000));
        // loadFinished is also checked for its argument, because the signal alone does not say
        // that the load succeeded.
        QVERIFY(finished.at(0).at(0).toBool());
        const QUrl start = panel->swv->url();
        for (const QString& button : {QStringLiteral("q1b"), QStringLiteral("q2b"), QStringLiteral("q3b")}) {
            QVERIFY(tapElement(panel->swv, button));
            // A class name on the button shows that its answer was handled, so the next tap cannot
            // overtake it.
            QVERIFY(waitInPage(panel->swv, QStringLiteral("document.getElementById('%1').className != ''").arg(button)));
        }
        // q1b and q3b are right and q2b is wrong, hence 2 of 3. After the last question the page
        // words the score as a final result, without "so far".
        QCOMPARE(evalInPage(panel->swv, QStringLiteral("document.getElementById('score').textContent")),
                 QStringLiteral("You got 2 of 3 right."));
        QTest::qWait(300);
        QVERIFY(m_window->grab().save(webScreens() + QStringLiteral("/showcase-html-panel.png")));
        QCOMPARE(panel->swv->url(), start);
        QCOMPARE(closed.count(), 0);
        QVERIFY(system.urls.isEmpty());
    }
};

QTEST_MAIN(TestShowcaseBundle)
#include "tst_showcasebundle.moc"
