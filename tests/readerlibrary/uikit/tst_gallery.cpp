// Draws the UI kit offscreen (app bar variants, tab bars, icon buttons, the
// progress bar and a callout), writes each picture to the build folder's
// "uikit-gallery" and checks the pixels that the tinting rules fix.
#include "platform/ui/ButtonBarButton.h"
#include "platform/ui/Callout.h"
#include "platform/ui/PopUpManager.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabbedViewNavigatorApplication.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewNavigator.h"
#include "UikitFixture.h"
#include "readerlibrary/assets/Assets.h"
#include "readerlibrary/components/AppBar.h"
#include "readerlibrary/components/BXProgressBar.h"
#include "readerlibrary/components/ImageButton.h"
#include "readerlibrary/components/ToolbarButton.h"
#include "readerlibrary/components/AppBarBackButton.h"
#include "readerlibrary/components/Spinner.h"
#include "readerlibrary/skins/ArrowButtonSkins.h"
#include "readerlibrary/skins/FolarioCalloutSkin.h"
#include "readerlibrary/skins/FolarioTabBarSkin.h"
#include "readerlibrary/skins/TextColor.h"
#include "readerlibrary/shell/AppEventHandler.h"
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QtTest>

using namespace Uikit;

// Each test begins in the dark theme; those that need the light one call theme again, which
// replaces the storage folder and sets the fixture up a second time. Widgets are therefore created
// only after the last call.
class TestGallery : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_storage;

    // The new folder is made before the old one is given up, and the fixture is pointed at it
    // straight away, so a second call within a test starts from empty storage.
    void theme(bool dark) {
        m_storage = std::make_unique<QTemporaryDir>();
        setUp(dark, *m_storage);
    }

    // The bar inside a grey stage 8 px taller, so that its shadow shows.
    static QImage renderBar(AppBar* bar) {
        // The stage is a local that deletes its children when it goes out of scope. The bar is
        // only borrowed: it is moved in, drawn and given back to its old parent, so that callers
        // can go on examining it afterwards.
        QWidget stage;
        QPalette pal = stage.palette();
        pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
        stage.setPalette(pal);
        stage.setAutoFillBackground(true);
        stage.resize(480, AppBar::HEIGHT + 8);
        QWidget* oldParent = bar->parentWidget();
        bar->setParent(&stage);
        bar->setGeometry(0, 0, 480, AppBar::HEIGHT);
        stage.show();
        if (!QTest::qWaitForWindowExposed(&stage)) return {};
        // Converted to a fixed format so that the pixel checks do not depend on what the screen
        // backing store uses.
        const QImage img = stage.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // The callers later ask the bar's parts for isHidden, which tells whether a part was
        // hidden itself, so hiding the whole bar here does not upset those checks.
        bar->hide();
        bar->setParent(oldParent);
        return img;
    }

private slots:
    void init() { theme(true); }
    // Pop-ups are kept in a shared list and would otherwise be carried into the next test.
    void cleanup() { PopUpManager::removeAll(); }

    void appBarVariants_data() {
        QTest::addColumn<QString>("variant");
        for (const char* v : {"title", "masthead", "back", "close", "library", "search", "settings", "downloads",
                              "help", "info", "reload", "externalLink", "spinner"})
            QTest::newRow(v) << QString::fromLatin1(v);
    }
    void appBarVariants() {
        QFETCH(QString, variant);
        // Declared before the bar, so it is destroyed after it and the picture file exists for the
        // bar's whole life.
        QTemporaryDir assets;
        // The picture and the folder setting must be in place before the bar is constructed. The
        // other variants leave the folder alone and so get a text title.
        if (variant == QLatin1String("masthead")) {
            QImage m(300, 88, QImage::Format_ARGB32);
            m.fill(QColor(0xC0, 0x39, 0x2B));
            QVERIFY(m.save(assets.filePath(QStringLiteral("masthead160.png"))));
            AP::i()->assetsDir = assets.path();
        }
        QWidget owner;
        auto* barPtr = new AppBar(&owner);
        AppBar& bar = *barPtr;
        QCoreApplication::processEvents();  // the masthead replaces the title after the layout pass
        bar.title.set(QStringLiteral("Kelbrin"));
        // Stays null for the title and masthead variants, which turn no extra part on and are
        // checked separately at the end.
        QWidget* expected = nullptr;
        // In each of these lines the comma joins two steps under one condition: switch the part on
        // and remember the widget that must then appear.
        if (variant == QLatin1String("back")) bar.showBackButton.set(true), expected = bar.backBtn;
        if (variant == QLatin1String("close")) bar.showCloseButton.set(true), expected = bar.closeBtn;
        if (variant == QLatin1String("library")) bar.showLibraryButton.set(true), expected = bar.libraryBtn;
        if (variant == QLatin1String("search")) bar.showSearch.set(true), expected = bar.searchGroup;
        if (variant == QLatin1String("settings")) bar.showSettingsButton.set(true), expected = bar.settingsBtn;
        if (variant == QLatin1String("downloads")) bar.showDownloads.set(true), expected = bar.downloadsBtn;
        if (variant == QLatin1String("help")) bar.showHelpButton.set(true), expected = bar.helpBtn;
        if (variant == QLatin1String("info")) bar.showInfo.set(true), expected = bar.infoBtn;
        if (variant == QLatin1String("reload")) bar.showReloadButton.set(true), expected = bar.reloadBtn;
        if (variant == QLatin1String("externalLink")) bar.showExternalLink.set(true), expected = bar.externalLinkBtn;
        if (variant == QLatin1String("spinner")) bar.showSpinner.set(true), expected = bar.spinner;
        const QImage img = renderBar(&bar);
        save(img, QStringLiteral("appbar-") + variant);

        // The bar's ground is the theme's background colour.
        QCOMPARE(img.pixel(1, 1) & 0xFFFFFF, Colors::DARK_BACKGROUND);
        if (expected) {
            QVERIFY(!expected->isHidden());
            // A part can be marked visible and still have been given no room by the layout, so its
            // rectangle is checked as well.
            QVERIFY(!expected->geometry().isEmpty());
            // The library button is named apart because the cast does not cover it. The search
            // group, the spinner and other parts that are not toolbar buttons skip the colour
            // check.
            if (qobject_cast<ToolbarButton*>(expected) || expected == bar.libraryBtn) {
                // A white icon shows the dark theme's text colour, white.
                const QRect r(expected->mapTo(&bar, QPoint(0, 0)), expected->size());
                QVERIFY(hasColour(img.copy(r), 0xFFFFFF));
            }
        }
        if (variant == QLatin1String("masthead")) {
            // The picture and the text title exclude each other: with a masthead there is no title
            // label at all, although a title was set above.
            QVERIFY(bar.masthead());
            QVERIFY(!bar.titleLabel());
            QVERIFY(!bar.masthead()->isHidden());
            QVERIFY(hasColour(img, 0xC0392B));
            // The picture takes the middle group's width up to 300 and is
            // letterboxed 44 high: the 300 x 88 picture shows 150 x 44.
            QCOMPARE(bar.masthead()->width(), qMin(bar.middleGroup->width(), 300));
            QCOMPARE(bar.masthead()->height(), 44);
            // Measures the drawn picture instead of its widget, which can be wider. One column at
            // x = 240, the middle of the 480 px bar, gives the height, and one row at y = 28 gives
            // the width. Halving 300 x 88 should give 150 and 44, with one pixel allowed for
            // rounding at the edges.
            int redRows = 0, redColumns = 0;
            for (int y = 0; y < img.height(); ++y) redRows += (img.pixel(240, y) & 0xFFFFFF) == 0xC0392B ? 1 : 0;
            for (int x = 0; x < img.width(); ++x) redColumns += (img.pixel(x, 28) & 0xFFFFFF) == 0xC0392B ? 1 : 0;
            QVERIFY2(qAbs(redRows - 44) <= 1, qPrintable(QString::number(redRows)));
            QVERIFY2(qAbs(redColumns - 150) <= 1, qPrintable(QString::number(redColumns)));
            // Centred in the bar's middle.
            const QRect m(bar.masthead()->mapTo(&bar, QPoint(0, 0)), bar.masthead()->size());
            QVERIFY(qAbs(m.center().y() - AppBar::HEIGHT / 2) <= 1);
        } else {
            QVERIFY(bar.titleLabel());
            QCOMPARE(bar.titleLabel()->text(), QStringLiteral("Kelbrin"));
        }
    }

    // The light theme's text colour is black: the back arrow turns black
    // (a colour of 0 is a tint, not "no tint").
    void backArrowInLightTheme() {
        // Replaces the dark theme that init set up, before the bar reads its colours.
        theme(false);
        QWidget owner;
        auto* barPtr = new AppBar(&owner);
        AppBar& bar = *barPtr;
        bar.showBackButton.set(true);
        const QImage whole = renderBar(&bar);
        save(whole, QStringLiteral("appbar-back-light"));
        QCOMPARE(bar.backBtn->color(), std::optional<quint32>(0x000000));
        // The same strip that holds the arrow in the other back button tests, without the rest of
        // the button.
        const QImage arrow = renderAlone(bar.backBtn).copy(12, 0, 24, 48);
        QCOMPARE(coloursAtMaxAlpha(arrow), QSet<quint32>{0x000000});
        // Needed beside the colour check, because the pixels of an empty picture have the value 0
        // and could pass for black. Full alpha proves that an arrow was really drawn.
        QCOMPARE(maxAlpha(arrow), 255);
    }

    void tabBar_data() {
        QTest::addColumn<bool>("dark");
        // The index of the tab that is held down. Tab 0 is the selected one, so 0 tests the
        // pressed look of a selected tab and 2 that of an unselected one.
        QTest::addColumn<int>("pressed");
        QTest::newRow("dark, unselected tab pressed") << true << 2;
        QTest::newRow("light, unselected tab pressed") << false << 2;
        QTest::newRow("dark, selected tab pressed") << true << 0;
        QTest::newRow("light, selected tab pressed") << false << 0;
    }
    void tabBar() {
        QFETCH(bool, dark);
        QFETCH(int, pressed);
        theme(dark);
        // The application's own tab bar, with the tab icons tinted as the
        // application tints them (the selected one in the brand colour).
        TabbedViewNavigatorApplication app;
        const QList<QPair<QString, MultiDpiImageSource*>> tabs{{QStringLiteral("Home"), Assets::homeMulti()},
                                                               {QStringLiteral("Library"), Assets::bookshelfMulti()},
                                                               {QStringLiteral("Store"), Assets::storeMulti()}};
        for (const auto& [label, icon] : tabs) {
            auto* nav = new ViewNavigator;
            nav->setLabel(label);
            nav->setIcon(icon);
            nav->setFirstView([] { return new View; });
            app.addNavigator(nav);
        }
        TabBar& bar = *app.tabBar();
        bar.setSkin(std::make_unique<FolarioTabBarSkin>());
        app.setSelectedIndex(0);
        // The handler needs to know the application only while it styles the tabs. It is cleared
        // straight after, since the application is a local object and the handler must not keep a
        // pointer to it.
        AppEventHandler::setApplication(&app);
        AppEventHandler::styleTabs(0, 0);
        AppEventHandler::setApplication(nullptr);
        app.resize(360, 400);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        QCOMPARE(bar.width(), 360);
        // The button is held down while the picture is taken and released only near the end, so
        // the picture shows the pressed face.
        QTest::mousePress(bar.button(pressed), Qt::LeftButton);
        const QImage img = bar.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        save(img, QStringLiteral("tabbar-%1-pressed%2").arg(dark ? "dark" : "light").arg(pressed));

        const QString suffix = dark ? QString() : QStringLiteral("_light");
        // The faces of a tab at rest and of a pressed one for each theme, followed by the strip
        // that marks the selected tab.
        const quint32 up = dark ? 0x424242 : 0xFBFBFB, down = dark ? 0x2E2E2E : 0xDCDCDC;
        const quint32 selectionBar = dark ? 0xBDBDBD : 0x616161;
        // The grey line along the top.
        QCOMPARE(img.pixel(180, 0) & 0xFFFFFF, FolarioTabBarSkin::TOP_LINE_COLOR);
        // Tab faces, sampled beside the icon and label.
        auto face = [&](int tab, int y) { return img.pixel(bar.button(tab)->x() + 6, y) & 0xFFFFFF; };
        // Tab 1 is neither selected nor pressed in any row, so it serves as the reference for the
        // resting face. The strip at y = 54 must be on tab 0 even while that tab is pressed, and
        // must be missing on tab 1.
        QCOMPARE(face(1, 20), up);
        QCOMPARE(face(pressed, 20), down);
        QCOMPARE(face(0, 54), selectionBar);
        QCOMPARE(face(1, 54), up);
        // First and last tabs wear the first-tab skin, the middle one its own.
        auto* first = static_cast<FolarioTabBarButtonSkinBase*>(bar.button(0)->skin());
        auto* middle = static_cast<FolarioTabBarButtonSkinBase*>(bar.button(1)->skin());
        auto* last = static_cast<FolarioTabBarButtonSkinBase*>(bar.button(2)->skin());
        // The casts above are unchecked and rely on the tab bar skin having installed its own
        // button skins; these two confirm the concrete classes.
        QVERIFY(dynamic_cast<FolarioTabBarFirstButtonSkin*>(last));
        QVERIFY(dynamic_cast<FolarioTabBarMiddleButtonSkin*>(middle));
        // The border's name tells which picture was chosen, so a light theme that fell back to the
        // dark border is caught by the missing suffix.
        QCOMPARE(first->selectedDownBorderSkin().name(), QStringLiteral("FolarioButtonBarFirstButton_selectedDown") + suffix);
        QCOMPARE(middle->upBorder().name(), QStringLiteral("FolarioButtonBarMiddleButton_up") + suffix);
        // Icons: the selected one in the brand colour, the others in the
        // theme's text colour (white on dark, black on light), so that they
        // show on either theme's tabs.
        auto iconArea = [&](int tab) {
            // Takes the middle half of the tab's width and half of its height, from row 2 on. For
            // a tab at x = 0 that is 120 wide, this is x 30 to 89. The cut is meant for the icon:
            // the label of the selected tab has the brand colour too and must not make the check
            // pass.
            const QRect r = bar.button(tab)->geometry();
            return img.copy(r.x() + r.width() / 4, 2, r.width() / 2, r.height() / 2);
        };
        // The brand colour is drawn as it reads on the tabs.
        const quint32 brand = Colors::readableOn(0x3498DB, Colors::MATERIAL_COLOR);
        // Guards the expected value itself: the adjusted brand colour has to be legible on the
        // resting tab before the drawn pixels are compared with it.
        QVERIFY(Colors::contrastRatio(brand, up) >= Colors::MIN_TEXT_CONTRAST);
        QVERIFY(hasColour(iconArea(0), brand));
        QVERIFY(hasColour(iconArea(1), Colors::MAIN_TEXT_COLOR.get()));
        QVERIFY(!hasColour(iconArea(1), brand));
        // Labels: brand colour while selected, the main text colour otherwise.
        QCOMPARE(bar.button(0)->labelColor(), brand);
        QCOMPARE(bar.button(1)->labelColor(), Colors::MAIN_TEXT_COLOR.get());
        // Releasing selects the pressed tab.
        QTest::mouseRelease(bar.button(pressed), Qt::LeftButton);
        // With tab 0 pressed the selection stays where it was; with tab 2 pressed it moves there
        // on release.
        QCOMPARE(bar.selectedIndex(), pressed);
        QCOMPARE(bar.button(pressed)->labelColor(), brand);
        // Looks at a tab that is not selected now. After tab 2 was chosen this is tab 0, which
        // must have lost the brand colour; after tab 0 it is tab 1, which never had it.
        QCOMPARE(bar.button(pressed == 0 ? 1 : 0)->labelColor(), Colors::MAIN_TEXT_COLOR.get());
    }

    void iconButtons_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("state");
        for (bool dark : {true, false})
            for (const char* s : {"up", "pressed", "disabled"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(dark ? "dark" : "light", s))) << dark << QString(s);
    }
    void iconButtons() {
        QFETCH(bool, dark);
        QFETCH(QString, state);
        theme(dark);
        QWidget holder;
        // The colour is set on the parent and not on the button, so the test also covers the
        // button taking it from its surroundings.
        TextColor::set(&holder, Colors::MAIN_TEXT_COLOR.get());
        auto* b = new ToolbarButton(&holder);
        b->setIconSource(Assets::settingsMulti());
        holder.resize(48, 48);
        if (state == QLatin1String("pressed")) b->setDown(true);
        if (state == QLatin1String("disabled")) b->setEnabled(false);
        const QImage img = renderAlone(b);
        save(img, QStringLiteral("toolbarbutton-%1-%2").arg(dark ? "dark" : "light", state));
        QCOMPARE(img.size(), QSize(48, 48));
        QCOMPARE(coloursAtMaxAlpha(img), QSet<quint32>{Colors::MAIN_TEXT_COLOR.get()});
        // The pressed and the disabled icon are both drawn at half opacity, 255 / 2 = 127.5, hence
        // 128 with a tolerance of one. The colour must not change with the state, only the alpha.
        const int expectedAlpha = state == QLatin1String("up") ? 255 : 128;
        QVERIFY2(qAbs(maxAlpha(img) - expectedAlpha) <= 1, qPrintable(QString::number(maxAlpha(img))));
    }

    void toolbarButtonWithoutTintKeepsOwnColours() {
        QWidget holder;
        // Green is a colour the icon does not have, so a tint applied by mistake would be plain to
        // see.
        TextColor::set(&holder, 0x00FF00);
        auto* b = new ToolbarButton(&holder);
        // Must come before the icon is set, because the skin reads the switch when it is made; the
        // last check shows that a later change has no effect on it.
        b->useTint = false;
        b->setIconSource(Assets::zahnradMulti());
        QCOMPARE(coloursAtMaxAlpha(renderAlone(b)), QSet<quint32>{0x878787});
        // Turning the tint on after the skin was made changes nothing.
        b->useTint = true;
        QCOMPARE(coloursAtMaxAlpha(renderAlone(b)), QSet<quint32>{0x878787});
    }

    void nextButtonDoesNotFadeWhenPressed() {
        QWidget holder;
        TextColor::set(&holder, 0xFF0000);
        auto* next = new ImageButton(&holder);
        next->setSkin(std::make_unique<NextButtonSkin>());
        auto* previous = new ImageButton(&holder);
        previous->setSkin(std::make_unique<PreviousButtonSkin>());
        for (auto* b : {next, previous}) {
            b->resize(22, 22);
            b->setDown(true);
        }
        // The two arrows differ on purpose: held down, the next button stays fully opaque while
        // the previous one drops to about half.
        QCOMPARE(maxAlpha(renderAlone(next)), 255);
        QVERIFY(qAbs(maxAlpha(renderAlone(previous)) - 128) <= 1);
        QCOMPARE(coloursAtMaxAlpha(renderAlone(next)), QSet<quint32>{0xFF0000});
    }

    void progressBar() {
        // The label is written with the default locale, which holds for the whole process. It is
        // fixed here so that the decimal point does not depend on the machine, and set back at the
        // end for the tests that follow.
        QLocale::setDefault(QLocale::c());
        QWidget holder;  // the bar's shadow needs a parent to draw in
        auto* barPtr = new BXProgressBar(&holder);
        BXProgressBar& bar = *barPtr;
        bar.resize(200, 20);
        QCoreApplication::processEvents();
        QCOMPARE(bar.label()->text(), QString());
        // 0 is already the value of a new bar, so nothing is committed and the label stays empty.
        // Only a real change writes a text.
        bar.setProgress(0);  // no change: no label yet
        QCoreApplication::processEvents();
        QCOMPARE(bar.label()->text(), QString());
        bar.setProgress(0.5);
        QCoreApplication::processEvents();
        QCOMPARE(bar.label()->text(), QStringLiteral("50.0%"));
        holder.resize(210, 30);
        bar.move(5, 5);
        QImage img(holder.size(), QImage::Format_ARGB32);
        img.fill(Qt::white);
        holder.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        img = img.copy(5, 5, 200, 20);
        save(img, QStringLiteral("progressbar-half"));
        // At 0.5 the fill of the 200 px wide bar ends at x = 100, so x = 50 lies in the done part
        // and x = 170 on the track.
        QCOMPARE(img.pixel(50, 10) & 0xFFFFFF, BXProgressBar::DONE_COLOR);
        QCOMPARE(img.pixel(170, 4) & 0xFFFFFF, BXProgressBar::TRACK_COLOR);
        bar.setProgress(1.2);
        // Values outside 0 to 1 are cut to the nearest end as soon as they are set, without
        // waiting for events. Only the label is deferred, so it shows just the last value, 0.0%.
        QCOMPARE(bar.progress(), 1.0);
        bar.setProgress(-0.1);
        QCOMPARE(bar.progress(), 0.0);
        QCoreApplication::processEvents();
        QCOMPARE(bar.label()->text(), QStringLiteral("0.0%"));
        QLocale::setDefault(QLocale(QLocale::German));
        // The locale changed after the label was last written, so a new progress value is needed
        // to have the text made again, now with a decimal comma.
        bar.setProgress(0.5);
        QCoreApplication::processEvents();
        QCOMPARE(bar.label()->text(), QStringLiteral("50,0%"));
        QLocale::setDefault(QLocale::c());
    }

    void calloutWithArrow_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }
    void calloutWithArrow() {
        QFETCH(bool, dark);
        theme(dark);
        QWidget stage;
        stage.resize(400, 300);
        QPalette pal = stage.palette();
        pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
        stage.setPalette(pal);
        stage.setAutoFillBackground(true);
        PopUpManager::setStage(&stage);
        auto* anchor = new QWidget(&stage);
        // The anchor covers x 180 to 220 and y 20 to 60. Its centre at x = 200 and its lower edge
        // at y = 60 are the numbers that the checks of the arrow tip use.
        anchor->setGeometry(180, 20, 40, 40);
        stage.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stage));
        auto* callout = new Callout;
        auto* content = new QWidget;
        content->setFixedSize(200, 120);
        callout->setContent(content);
        // The skin is put on after the content and before opening, so that the callout is placed
        // with the skin's arrow and borders already in force.
        FolarioCalloutSkin* skin = FolarioCalloutSkin::apply(callout);
        callout->openAnchored(anchor);
        QCoreApplication::processEvents();
        stage.grab();  // the first pass places the arrow
        const QImage img = stage.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        save(img, QStringLiteral("callout-%1").arg(dark ? "dark" : "light"));

        const quint32 material = dark ? Colors::DARK_MATERIAL : Colors::LIGHT_MATERIAL;
        QCOMPARE(skin->borderColor(), material);
        QCOMPARE(skin->arrow()->borderColor, material);
        QCOMPARE(skin->arrow()->objectName(), QStringLiteral("arrow"));
        QCOMPARE(skin->arrow()->width(), 30);
        // The arrow lies on top of everything else of the callout.
        QCOMPARE(callout->children().last(), static_cast<QObject*>(skin->arrow()));
        // The skin gives its body in the callout's coordinates; moving it by the callout's
        // position makes it fit the picture of the stage.
        const QRect body = skin->bodyRect().translated(callout->pos());
        // Border and flat background.
        QCOMPARE(img.pixel(body.left() + 2, body.center().y()) & 0xFFFFFF, material);
        // Sampled 60 px right of the middle and just inside the lower edge, so that the bottom
        // border is tested away from the centre.
        QCOMPARE(img.pixel(body.center().x() + 60, body.bottom() - 2) & 0xFFFFFF, material);
        // The arrow points at the anchor, just below it.
        const QPoint tip = callout->mapTo(&stage, callout->arrowTip());
        QVERIFY(qAbs(tip.x() - 200) <= 1);
        // The tip may touch the anchor's lower edge or lie up to 2 px below it, but must not cover
        // the anchor.
        QVERIFY(tip.y() >= 60 && tip.y() <= 62);
        // In the arrow's column, 8 px below the callout's top, the background colour must show and
        // not the material colour of the border.
        QCOMPARE(img.pixel(200, callout->y() + 8) & 0xFFFFFF, Colors::BACKGROUND_COLOR.get());
        callout->close();
    }

    void calloutArrowSizeFollowsApplicationDpi_data() {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QSize>("size");
        QTest::newRow("120") << 120 << QSize(30, 10);
        QTest::newRow("160") << 160 << QSize(30, 10);
        QTest::newRow("240") << 240 << QSize(45, 15);
        // The steps are not a plain scaling. From the base of 30 x 10, 240 gives one and a half
        // times both sides, but 320 doubles the width and triples the height. The two higher
        // values fall back to the base size.
        QTest::newRow("320") << 320 << QSize(60, 30);
        QTest::newRow("480") << 480 << QSize(30, 10);
        QTest::newRow("640") << 640 << QSize(30, 10);
    }
    void calloutArrowSizeFollowsApplicationDpi() {
        QFETCH(int, dpi);
        QFETCH(QSize, size);
        QCOMPARE(FolarioCalloutSkin::arrowSize(dpi), size);
    }
};

// Makes this a test program of its own with a QApplication, which the widgets need even when they
// are only drawn into pictures.
QTEST_MAIN(TestGallery)
#include "tst_gallery.moc"
