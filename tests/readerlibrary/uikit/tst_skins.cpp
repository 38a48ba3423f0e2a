// The skins' rules: the tab labels' re-colour on new app properties, the
// segmented date bar's states, the customer-look navigation-bar skins, and
// the animated GIF view following its latest source.
#include "platform/ui/ButtonBarButton.h"
#include "platform/ui/TabBar.h"
#include "UikitFixture.h"
#include "PixelContrast.h"
#include "readerlibrary/assets/Assets.h"
#include "readerlibrary/components/AnimatedGif.h"
#include "readerlibrary/components/ImageButton.h"
#include "readerlibrary/skins/FolarioDateButtonBarSkin.h"
#include "readerlibrary/skins/FolarioTabBarSkin.h"
#include "readerlibrary/skins/KolwenNavbarButtonSkins.h"
#include "readerlibrary/skins/FolarioToggleSwitchSkin.h"
#include "readerlibrary/skins/TextColor.h"
#include "platform/ui/ToggleSwitch.h"
#include <QLayout>
#include <QMovie>
#include <QtTest>

using namespace Uikit;

namespace {
// Kept as hex text, its lines joined by the compiler into one string; the write helper in
// animatedGifPlaysTheLatestSource turns it into bytes.
const char* kRedGif =
    "47494638396102000200810000ff000000000000000000000021ff0b4e45545343415045322e30030100000021f904000a0000002c"
    "00000000020002000008060001080410100021f904000a0000002c00000000020002008100ff000000000000000000000806000108"
    "041010003b";
// The frame size of 3 x 3 is what the test recognises this picture by, so it must stay different
// from that of the red one.
const char* kBlueGif =
    "474946383961030003008100000000ff00000000000000000021ff0b4e45545343415045322e30030100000021f904000a0000002c"
    "00000000030003000008070001081c3830200021f904000a0000002c00000000030003008100ff0000000000000000000008070001"
    "081c383020003b";

// Fills the bar with tabs T0, T1 and so on, all with the same icon. The skin goes in before the
// tabs, and the tests rely on it when they cast a button's skin to the Folario types.
void makeTabs(TabBar& bar, int n) {
    bar.setSkin(std::make_unique<FolarioTabBarSkin>());
    QList<std::pair<QString, MultiDpiImageSource*>> tabs;
    for (int i = 0; i < n; ++i) tabs.append({QStringLiteral("T%1").arg(i), Assets::homeMulti()});
    bar.setTabs(tabs);
}
}  // namespace

class TestSkins : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_storage;

private slots:
    // Qt Test calls this before every test function and every data row, so each starts in the dark
    // theme with a fresh storage folder. The old folder is deleted when the pointer is replaced.
    void init() {
        m_storage = std::make_unique<QTemporaryDir>();
        setUp(true, *m_storage);
    }

    void outerTabsWearTheFirstTabSkin_data() {
        QTest::addColumn<int>("count");
        // One letter for each tab from left to right: F for the first-tab skin, M for anything
        // else. A single tab is an outer tab too, and with four tabs only the ends are F.
        QTest::addColumn<QString>("kinds");
        QTest::newRow("one") << 1 << "F";
        QTest::newRow("two") << 2 << "FF";
        QTest::newRow("three") << 3 << "FMF";
        QTest::newRow("four") << 4 << "FMMF";
    }
    void outerTabsWearTheFirstTabSkin() {
        QFETCH(int, count);
        QFETCH(QString, kinds);
        TabBar bar;
        makeTabs(bar, count);
        QString got;
        for (int i = 0; i < count; ++i)
            got += dynamic_cast<FolarioTabBarFirstButtonSkin*>(bar.button(i)->skin()) ? 'F' : 'M';
        QCOMPARE(got, kinds);
    }

    void hoveredAndDisabledTabsShowUpOrSelectedPicture() {
        TabBar bar;
        makeTabs(bar, 3);
        auto* skin = static_cast<FolarioTabBarButtonSkinBase*>(bar.button(1)->skin());
        // Hovering and disabling have no picture of their own: "over" draws the up picture and
        // "overAndSelected" the selected one.
        for (const char* s : {"up", "over", "disabled"}) {
            skin->setCurrentState(QString(s));
            QCOMPARE(skin->borderForState().name(), QStringLiteral("FolarioButtonBarMiddleButton_up"));
            skin->setCurrentState(QString(s) + QStringLiteral("AndSelected"));
            QCOMPARE(skin->borderForState().name(), QStringLiteral("FolarioButtonBarMiddleButton_selectedUp"));
        }
    }

    void aSkinMadeBeforeTheThemeKeepsItsPictures() {
        AP::i()->usingDarkTheme = false;
        TabBar bar;
        makeTabs(bar, 2);
        // Changed after the skins were made. The border name must still end in _light, so a skin
        // picks its pictures once, when it is made, and does not read the flag again.
        AP::i()->usingDarkTheme = true;
        auto* skin = static_cast<FolarioTabBarButtonSkinBase*>(bar.button(0)->skin());
        QCOMPARE(skin->upBorder().name(), QStringLiteral("FolarioButtonBarFirstButton_up_light"));
    }

    // New app properties re-colour a selected outer tab once; a selected
    // middle tab waits for its next state change.
    void newBrandColourReachesOuterTabsOnAppPropertiesUpdated() {
        // A selected label shows the brand colour as it reads on the tabs.
        auto shown = [](quint32 brand) { return Colors::readableOn(brand, Colors::MATERIAL_COLOR); };
        TabBar bar;
        makeTabs(bar, 3);
        bar.setSelectedIndex(0);
        Colors::BRAND_COLOR.set(0xE67E22);
        // Setting the brand colour alone changes no label: the tab keeps the colour it was given
        // when selected, until the signal fires.
        QCOMPARE(bar.button(0)->labelColor(), shown(0x3498DB));
        AP::i()->appPropertiesUpdated.dispatch();
        QCOMPARE(bar.button(0)->labelColor(), shown(0xE67E22));
        // Nothing armed any more: a second firing changes nothing.
        Colors::BRAND_COLOR.set(0x27AE60);
        // The re-colour was used up by the first firing, so the label keeps 0xE67E22 although the
        // brand is now 0x27AE60.
        AP::i()->appPropertiesUpdated.dispatch();
        QCOMPARE(bar.button(0)->labelColor(), shown(0xE67E22));

        bar.setSelectedIndex(1);
        // Selecting a tab is a state change, so the middle tab reads the brand colour of this
        // moment.
        QCOMPARE(bar.button(1)->labelColor(), shown(0x27AE60));
        Colors::BRAND_COLOR.set(0x8E44AD);
        AP::i()->appPropertiesUpdated.dispatch();
        QCOMPARE(bar.button(1)->labelColor(), shown(0x27AE60));  // middle: unchanged
        // Tab 0 is no longer selected, so it shows the main text colour and the firing does not
        // give it the brand colour.
        QCOMPARE(bar.button(0)->labelColor(), Colors::MAIN_TEXT_COLOR.get());
    }

    void manyCommitsArmOneRecolour() {
        auto shown = [](quint32 brand) { return Colors::readableOn(brand, Colors::MATERIAL_COLOR); };
        TabBar bar;
        makeTabs(bar, 3);
        // Taken after the tabs are made, so it already includes whatever their skins have armed.
        // The test is that the number does not grow with further commits.
        const int before = AP::i()->appPropertiesUpdated.numListeners();
        // Selects 2, 0, 2, 0, 2, which ends on the last tab. A listener added at each commit
        // without replacing the earlier one would raise the count.
        for (int i = 0; i < 5; ++i) bar.setSelectedIndex(i % 2 == 0 ? 2 : 0);
        // One armed re-colour per first-and-last skin.
        QCOMPARE(AP::i()->appPropertiesUpdated.numListeners(), before);
        Colors::BRAND_COLOR.set(0x123456);
        AP::i()->appPropertiesUpdated.dispatch();
        QCOMPARE(bar.button(2)->labelColor(), shown(0x123456));
        // Tab 0 was selected twice on the way, but its armed re-colour must follow its present
        // state and not a past selection.
        QCOMPARE(bar.button(0)->labelColor(), Colors::MAIN_TEXT_COLOR.get());
    }

    // The selected tab's label, drawn in a dark-red brand colour, reads on
    // the tab pictures of both themes: measured on the drawn pixels. It is
    // made readable on the picture it lies on, whatever the bars' material
    // colour (0: the theme's own).
    void selectedTabLabelReadsInBothThemes_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<quint32>("brand");
        // 0 keeps the material colour that setUp leaves in place. The last two rows set one that
        // differs from the tab picture, so a label fitted to the bar colour instead of the picture
        // would show up.
        QTest::addColumn<quint32>("material");
        QTest::newRow("dark theme, dark red") << true << quint32(0x9E1B32) << quint32(0);
        QTest::newRow("light theme, dark red") << false << quint32(0x9E1B32) << quint32(0);
        QTest::newRow("dark theme, blue") << true << quint32(0x3498DB) << quint32(0);
        QTest::newRow("light theme, blue") << false << quint32(0x3498DB) << quint32(0);
        QTest::newRow("light theme, yellow") << false << quint32(0xF1C40F) << quint32(0);
        QTest::newRow("dark theme, material darker than the tab") << true << quint32(0x9E1B32) << quint32(0x202020);
        QTest::newRow("light theme, material lighter than the tab") << false << quint32(0xE67E22) << quint32(0xFFFFFF);
    }
    void selectedTabLabelReadsInBothThemes() {
        QFETCH(bool, dark);
        QFETCH(quint32, brand);
        QFETCH(quint32, material);
        // init has already set up the dark theme, so this second call switches to the theme of the
        // row. The colours and the tabs come after it, as the skins choose their pictures when
        // they are made.
        setUp(dark, *m_storage);
        Colors::BRAND_COLOR.set(brand);
        if (material) Colors::MATERIAL_COLOR.set(material);
        TabBar bar;
        makeTabs(bar, 3);
        bar.setSelectedIndex(0);
        bar.resize(600, bar.sizeHint().height());
        // The bar is never shown, so the layout is run by hand; otherwise the tab geometry read
        // below could be out of date.
        bar.layout()->activate();
        const QImage image = bar.grab().toImage();
        ButtonBarButton* tab = bar.button(0);
        // The label line under the 28 px icon (6 px from the top, 4 px gap).
        const QRect label(tab->geometry().left(), tab->geometry().top() + 38, tab->width(), 14);
        const PixelContrast::Measure m = PixelContrast::measure(image, label);
        // A failure prints the ink and ground colours as six hex digits, padded with zeros, next
        // to the measured ratio.
        QVERIFY2(m.ratio >= Colors::MIN_TEXT_CONTRAST,
                 qPrintable(QStringLiteral("ink %1 on %2: %3")
                                .arg(m.ink, 6, 16, QLatin1Char('0'))
                                .arg(m.ground, 6, 16, QLatin1Char('0'))
                                .arg(m.ratio)));
    }

    // The grey line lies in the pixel row just above the tabs; the tabs are
    // drawn whole below it.
    void tabBarLineLiesAboveTheTabs() {
        TabBar bar;
        makeTabs(bar, 3);
        bar.setSelectedIndex(1);
        bar.resize(300, bar.sizeHint().height());
        bar.layout()->activate();
        // Without an alpha channel each pixel reads as fully opaque, which is what qRgb produces,
        // so the two can be compared directly.
        const QImage image = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int x = 0; x < image.width(); ++x) QCOMPARE(image.pixel(x, 0), qRgb(0x98, 0x98, 0x98));
        for (int i = 0; i < bar.count(); ++i) {
            ButtonBarButton* tab = bar.button(i);
            QCOMPARE(tab->geometry().top(), 1);
            // QRect::bottom is top + height - 1, so this is the last pixel row of the bar.
            // Together with the top at 1, the tabs fill everything but the line's row.
            QCOMPARE(tab->geometry().bottom(), bar.height() - 1);
            const QImage own = tab->grab().toImage().convertToFormat(QImage::Format_RGB32);
            // The tab drawn within the bar must match the tab drawn alone, pixel for pixel. A line
            // painted over the tabs would break this.
            QCOMPARE(image.copy(tab->geometry()), own);
            // Makes sure the grey row belongs to the bar: had the tab such a row itself, the
            // comparison above would pass all the same.
            QVERIFY(own.pixel(own.width() / 2, 0) != qRgb(0x98, 0x98, 0x98));
        }
    }

    // However narrow the bar, no segment gets smaller than 21 x 31.
    void dateBarSegmentsKeepTheirMinimumSize() {
        TabBar bar;
        bar.setSkin(std::make_unique<FolarioDateButtonBarSkin>());
        bar.setTabs(
            {{"Jan", nullptr}, {"Feb", nullptr}, {"Mar", nullptr}, {"Apr", nullptr}, {"May", nullptr}});
        bar.setSelectedIndex(2);
        // Too small in both directions: five segments need at least 5 x 21 = 105 pixels in width,
        // and 31 in height.
        bar.resize(40, 20);
        bar.layout()->activate();
        const QImage image = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int i = 0; i < bar.count(); ++i) {
            ButtonBarButton* segment = bar.button(i);
            QCOMPARE(segment->minimumSizeHint(), QSize(21, 31));
            QVERIFY2(segment->width() >= 21 && segment->height() >= 31,
                     qPrintable(QStringLiteral("segment %1: %2 x %3")
                                    .arg(i)
                                    .arg(segment->width())
                                    .arg(segment->height())));
            // Each segment shows its own colour above its label.
            const quint32 expected = i == 2 ? FolarioDateButtonBarSegmentSkin::FILL_COLOR
                                            : FolarioDateButtonBarSegmentSkin::CHROME_COLOR;
            // The point lies in the middle of the segment's width and four pixels below its top
            // edge, clear of the text. The mask drops the alpha byte, since the colour constants
            // have none.
            QCOMPARE(image.pixel(segment->geometry().center().x(), segment->geometry().top() + 4) & 0xFFFFFF,
                     expected);
        }
    }

    void dateBarSegments_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("filled");
        QTest::addColumn<quint32>("label");
        QTest::addColumn<double>("alpha");
        const quint32 normal = FolarioDateButtonBarSegmentSkin::LABEL_COLOR;
        QTest::newRow("up") << "up" << false << normal << 1.0;
        QTest::newRow("over") << "over" << false << normal << 1.0;
        QTest::newRow("down") << "down" << false << normal << 1.0;
        // The only state that fades. A disabled segment that is selected keeps full alpha and the
        // white label, like the other selected states below.
        QTest::newRow("disabled") << "disabled" << false << quint32(0x000000) << 0.5;
        for (const char* s : {"upAndSelected", "overAndSelected", "downAndSelected", "disabledAndSelected"})
            QTest::newRow(s) << s << true << quint32(0xFFFFFF) << 1.0;
    }
    void dateBarSegments() {
        QFETCH(QString, state);
        QFETCH(bool, filled);
        QFETCH(quint32, label);
        QFETCH(double, alpha);
        // The skin is tested without a button: setting the state is enough to decide its fill,
        // label colour and alpha.
        FolarioDateButtonBarMiddleButtonSkin skin;
        skin.setCurrentState(state);
        QCOMPARE(skin.fillShown(), filled);
        QCOMPARE(skin.labelColor(), label);
        QCOMPARE(skin.segmentAlpha(), alpha);
    }

    void dateBarCornerRadiusFollowsTheStyleOnOuterSegmentsOnly() {
        TabBar bar;
        bar.setSkin(std::make_unique<FolarioDateButtonBarSkin>());
        bar.setTabs({{"Jan", nullptr}, {"Feb", nullptr}, {"Mar", nullptr}});
        bar.resize(300, 31);
        // The property is set on all three segments, the middle one too, to show that the middle
        // one ignores it.
        for (int i = 0; i < 3; ++i) bar.button(i)->setProperty("cornerRadius", 7);
        // The radius is read only after this pass, so the skins have had the chance to pick up the
        // property.
        bar.grab();  // a layout and drawing pass
        auto radius = [&](int i) { return static_cast<FolarioDateButtonBarSegmentSkin*>(bar.button(i)->skin())->cornerRadius(); };
        QCOMPARE(radius(0), 7.0);
        // The middle segment stays at its own radius of 2, as its corners lie against its
        // neighbours.
        QCOMPARE(radius(1), 2.0);
        QCOMPARE(radius(2), 7.0);
        // Qt disables child widgets along with their parent, so the segments enter their disabled
        // state without being touched one by one.
        bar.setEnabled(false);
        QCOMPARE(static_cast<FolarioDateButtonBarSegmentSkin*>(bar.button(1)->skin())->segmentAlpha(), 0.5);
    }

    void kolwenNavbarSkins_data() {
        // The number picks the skin in the switch of the test below; 5 falls to its default
        // branch. A new row needs its own case there, or it would test the double-page skin again.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("tinted");
        QTest::newRow("back") << 0 << false;
        QTest::newRow("thumbnails") << 1 << true;
        QTest::newRow("help") << 2 << true;
        QTest::newRow("toc") << 3 << true;
        QTest::newRow("single page") << 4 << true;
        QTest::newRow("double page") << 5 << true;
    }
    void kolwenNavbarSkins() {
        QFETCH(int, kind);
        QFETCH(bool, tinted);
        QWidget holder;
        // Must come before the skin is made, and on the parent: the button is given no colour
        // itself, and the tinted skins take the one set here.
        TextColor::set(&holder, 0x878787);
        auto* b = new ImageButton(&holder);
        std::unique_ptr<PictureSkin> skin;
        switch (kind) {
        case 0: skin = std::make_unique<KolwenBackButtonNavbarSkin>(); break;
        case 1: skin = std::make_unique<KolwenThumbnailsNavbarButtonSkin>(); break;
        case 2: skin = std::make_unique<KolwenHelpNavbarButtonSkin>(); break;
        case 3: skin = std::make_unique<KolwenTocNavbarButtonSkin>(); break;
        case 4: skin = std::make_unique<KolwenSinglePageFitWidthNavbarButtonSkin>(); break;
        default: skin = std::make_unique<KolwenDoublePageFitWidthNavbarButtonSkin>(); break;
        }
        b->setSkin(std::move(skin));
        b->resize(b->sizeHint());
        QCOMPARE(b->size(), QSize(22, 22));
        const QImage up = renderAlone(b);
        // The set must hold exactly one colour: the holder's grey for a tinted skin, or plain
        // white for the back button, which ignores it.
        QCOMPARE(coloursAtMaxAlpha(up), QSet<quint32>{tinted ? 0x878787u : 0xFFFFFFu});
        // The tint was fixed when the skin was made.
        TextColor::set(&holder, 0xFF0000);
        QCOMPARE(coloursAtMaxAlpha(renderAlone(b)), coloursAtMaxAlpha(up));
        b->setDown(true);
        // Half of 255 is 127.5, so 127 to 129 are accepted to allow for rounding.
        QVERIFY(qAbs(maxAlpha(renderAlone(b)) - 128) <= 1);
        // Released before disabling, so that the half alpha measured next comes from the disabled
        // state alone and not from the pressed one.
        b->setDown(false);
        b->setEnabled(false);
        QVERIFY(qAbs(maxAlpha(renderAlone(b)) - 128) <= 1);
    }

    void toggleSwitchShowsNoText() {
        // A switch without the skin serves as the reference. Its "OFF" shows that the empty label
        // further down comes from the skin and is not the default.
        ToggleSwitch plain;
        plain.resize(100, 36);
        QCOMPARE(plain.currentLabel(), QStringLiteral("OFF"));
        ToggleSwitch toggle;
        toggle.resize(100, 36);
        toggle.setSkin(std::make_unique<FolarioToggleSwitchSkin>());
        for (bool on : {false, true}) {
            // Both switches take the same state, so a different thumb position cannot be the
            // reason the two pictures differ.
            toggle.setChecked(on);
            plain.setChecked(on);
            QCOMPARE(toggle.currentLabel(), QString());
            // The plain switch writes white text on its track; this one only its thumb.
            const QImage withText = plain.grab().toImage();
            const QImage without = toggle.grab().toImage();
            QVERIFY(withText != without);
        }
        // Disabled, the whole switch fades, its track too.
        toggle.setEnabled(false);
        QImage faded(toggle.size(), QImage::Format_ARGB32);
        faded.fill(Qt::transparent);
        // DrawChildren alone leaves out the window background, which would make every pixel
        // opaque. What lands on the transparent image is the switch itself, so its alpha can be
        // read.
        toggle.render(&faded, QPoint(), QRegion(), QWidget::DrawChildren);
        QVERIFY(qAbs(qAlpha(faded.pixel(toggle.width() / 2, toggle.height() / 2)) - 128) <= 1);
        // A second point, near the left end: fading only one part of the switch would leave one of
        // the two pixels opaque.
        QVERIFY(qAbs(qAlpha(faded.pixel(8, toggle.height() / 2)) - 128) <= 1);
    }

    void animatedGifPlaysTheLatestSource() {
        QTemporaryDir dir;
        // Writes the decoded bytes to a file and returns its URL as text. The QFile closes when
        // the lambda returns, so the file is complete before a view is given the URL.
        auto write = [&](const QString& name, const char* hex) {
            QFile f(dir.filePath(name));
            f.open(QIODevice::WriteOnly);
            f.write(QByteArray::fromHex(hex));
            return QUrl::fromLocalFile(f.fileName()).toString();
        };
        const QString red = write(QStringLiteral("red.gif"), kRedGif);
        const QString blue = write(QStringLiteral("blue.gif"), kBlueGif);
        AnimatedGif gif;
        gif.resize(30, 30);
        gif.setSource(red);
        // Set while the first source may still be loading. Whichever load finishes first, the view
        // has to end up with this one.
        gif.setSource(blue);
        // There is no player until a source has loaded, so wait for one before asking for its
        // frame.
        QTRY_VERIFY(gif.player());
        // Gives a late answer for the red picture time to arrive. Without the wait, a view that
        // let it replace the blue one could still pass.
        QTest::qWait(50);
        QCOMPARE(gif.player()->frameRect().size(), QSize(3, 3));
        // A broken file is only logged; the animation stays.
        gif.setSource(write(QStringLiteral("broken.gif"), "00112233"));
        // Lets the broken file be read and rejected first; checked at once, the old animation
        // would still be there in any case.
        QTest::qWait(50);
        QCOMPARE(gif.player()->frameRect().size(), QSize(3, 3));
    }
};

// The skins are drawn on widgets, which need a full QApplication, unlike the image cache test.
QTEST_MAIN(TestSkins)
#include "tst_skins.moc"
