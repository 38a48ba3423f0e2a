// The real application on the offscreen platform: the splash, the four tabs,
// the theme in the tab bar's pixels, and the uncaught-error trap.
#include "ShellTestSupport.h"
#include "readerlibrary/components/AppBar.h"
#include "platform/core/EventDispatcher.h"
#include "platform/ui/FirstFrame.h"
#include "platform/ui/GuardedApplication.h"
#include "app/KelbrinSoravelAndroid.h"
#include "readerlibrary/pubstore/views/BookshelfView.h"
#include "readerlibrary/pubstore/web/HomeView.h"
#include "readerlibrary/pubstore/web/PortalView.h"
#include "readerlibrary/pubstore/views/StoreView.h"
#include "readerlibrary/utils/Colors.h"
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace ShellTest;

class TstShellApp : public QObject {
    Q_OBJECT
private slots:
    void startsWithSplashThenFourTabsInTheTheme_data() {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<quint32>("barColor");
        QTest::addColumn<quint32>("otherIcons");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("homeLabel");
        QTest::addColumn<QString>("storeLabel");
        QTest::newRow("dark") << "dark" << quint32(0x424242) << quint32(0xFFFFFF) << "en-US" << "Home" << "Store";
        QTest::newRow("light") << "light" << quint32(0xFBFBFB) << quint32(0x000000) << "en-US" << "Home" << "Store";
        QTest::newRow("dark, German") << "dark" << quint32(0x424242) << quint32(0xFFFFFF) << "de-DE" << "Start"
                                      << "Kiosk";
    }
    void startsWithSplashThenFourTabsInTheTheme() {
        QFETCH(QString, theme);
        QFETCH(quint32, barColor);
        QFETCH(quint32, otherIcons);
        QFETCH(QString, language);
        QFETCH(QString, homeLabel);
        QFETCH(QString, storeLabel);
        Fixture fx(theme, "0x3498DB");
        Runtime::setLanguages({language});
        auto app = std::make_unique<KelbrinSoravelAndroid>();
        app->resize(480, 800);
        QElapsedTimer clock;
        clock.start();
        qint64 splashGoneAt = -1;
        app->splashRemoved.add([&] { splashGoneAt = clock.elapsed(); });
        app->start();
        QVERIFY(app->isSplashShowing());
        QTRY_VERIFY_WITH_TIMEOUT(!app->isSplashShowing(), 6000);
        QVERIFY2(splashGoneAt >= KelbrinSoravelAndroid::SPLASH_MINIMUM_MS, qPrintable(QString::number(splashGoneAt)));

        QCOMPARE(app->navigators().size(), 4);
        QVERIFY(qobject_cast<HomeView*>(app->navHome->activeView()));
        QCOMPARE(app->navHome->activeView()->data().toString(), QString("home"));
        QVERIFY(qobject_cast<StoreView*>(app->navStoreView->activeView()));
        QVERIFY(qobject_cast<BookshelfView*>(app->navLibraryView->activeView()));
        QVERIFY(qobject_cast<PortalView*>(app->navPortalView->activeView()));
        QCOMPARE(app->tabBar()->count(), 4);
        QCOMPARE(app->tabBar()->button(0)->text(), homeLabel);
        QVERIFY(app->isTabBarVisible());
        QTRY_VERIFY(AP::i()->appXmlParsed);
        QCOMPARE(AP::i()->usingDarkTheme, theme == "dark");
        // The screens are made before the language is chosen; their bars' titles follow it.
        QCOMPARE(qobject_cast<HomeView*>(app->navHome->activeView())->navbar->title.get(), homeLabel);
        QCOMPARE(qobject_cast<StoreView*>(app->navStoreView->activeView())->toolbar->title.get(), storeLabel);

        QApplication::processEvents();
        const QImage shot = app->grab().toImage();
        const QString file = buildDir() + QStringLiteral("/shell-main-window-%1-%2.png").arg(theme, language);
        QVERIFY(shot.save(file));
        QVERIFY(!QImage(file).isNull());

        // The unselected tabs show the theme's surface colour, the bar's top
        // edge its grey line.
        const QRect bar(app->tabBar()->mapTo(app.get(), QPoint(0, 0)), app->tabBar()->size());
        const QRect second(app->tabBar()->button(1)->mapTo(app.get(), QPoint(0, 0)), app->tabBar()->button(1)->size());
        QCOMPARE(shot.pixel(second.left() + 10, second.bottom() - 2) & 0xFFFFFF, barColor);
        QCOMPARE(shot.pixel(bar.right() - 2, bar.bottom() - 2) & 0xFFFFFF, barColor);
        QCOMPARE(shot.pixel(bar.right() - 2, bar.top()) & 0xFFFFFF, 0x989898u);
        // The selected first tab looks different from the unselected ones.
        QVERIFY((shot.pixel(bar.left() + 2, bar.bottom() - 2) & 0xFFFFFF) != barColor);
        // Above the bar lies the screen, in the theme's background colour.
        QCOMPARE(shot.pixel(2, bar.top() - 4) & 0xFFFFFF, theme == "dark" ? 0x303030u : 0xE9E9E9u);

        // The tint rule: the selected tab's icon in the brand colour, the others
        // white (dark) or black (light), each keeping its transparency.
        auto opaqueColour = [](MultiDpiImageSource* src) -> qint64 {
            const QImage* img = src->imageFor();
            for (int y = 0; y < img->height(); ++y)
                for (int x = 0; x < img->width(); ++x)
                    if (qAlpha(img->pixel(x, y)) == 255) return img->pixel(x, y) & 0xFFFFFF;
            return -1;
        };
        // The brand colour as it reads on the tabs.
        const qint64 brand = Colors::readableOn(0x3498DB, Colors::MATERIAL_COLOR);
        QCOMPARE(opaqueColour(app->navHome->icon()), brand);
        QCOMPARE(opaqueColour(app->navStoreView->icon()), qint64(otherIcons));
        // Selecting another tab moves the brand colour with it.
        app->setSelectedIndex(1);
        QCOMPARE(opaqueColour(app->navStoreView->icon()), brand);
        QCOMPARE(opaqueColour(app->navHome->icon()), qint64(otherIcons));
    }

    // Started as the reader starts (work held for the first frame), the
    // window paints its splash before the tabs' screens, and with them the
    // web engine, are made; every tab has its screen once it is on screen.
    void tabScreensAreMadeAfterTheFirstFrame() {
        Fixture fx;
        FirstFrame::hold();
        auto app = std::make_unique<KelbrinSoravelAndroid>();
        app->resize(480, 800);
        QVERIFY(!app->navHome->activeView());
        bool exposed = false;
        app->navHome->activeViewChanged.add(
            [&](View*) { exposed = app->windowHandle() && app->windowHandle()->isExposed(); });
        app->start();
        QTRY_VERIFY(qobject_cast<HomeView*>(app->navHome->activeView()));
        QVERIFY2(exposed, "the window was on screen before the home screen was made");
        QVERIFY(qobject_cast<StoreView*>(app->navStoreView->activeView()));
        QVERIFY(qobject_cast<BookshelfView*>(app->navLibraryView->activeView()));
        QVERIFY(qobject_cast<PortalView*>(app->navPortalView->activeView()));
        // The home tab, on screen, has its web view.
        QTRY_VERIFY(qobject_cast<HomeView*>(app->navHome->activeView())->webView());
    }

    void throwingHandlerIsLoggedAndTheApplicationGoesOn() {
        Fixture fx;
        auto app = std::make_unique<KelbrinSoravelAndroid>();
        app->resize(480, 800);
        app->start();
        QTRY_VERIFY(AP::i()->appXmlParsed);
        LogRecorder log;
        listen(app.get(), "explode", [](Event&) { throw std::runtime_error("handler failed on purpose"); });
        QTimer::singleShot(0, app.get(), [&] {
            Event e("explode", true);
            dispatchEvent(app->navHome->activeView(), e);
        });
        QTRY_COMPARE(log.count("Uncaught error: handler failed on purpose"), 1);
        // Still running: requests are routed as before.
        Event lib(AppBar::SHOW_LIBRARY, true);
        dispatchEvent(app->navHome->activeView(), lib);
        QVERIFY(qobject_cast<BookshelfView*>(app->navHome->activeView()));
    }
};

int main(int argc, char** argv) {
    GuardedApplication app(argc, argv);
    TstShellApp t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_shell_app.moc"
