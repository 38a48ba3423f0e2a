// The picture catalogue: which picture fills each density slot, shared
// mutable slots, the pictures' sizes and colours, and the two movie classes.
#include "UikitFixture.h"
#include "readerlibrary/assets/AssetMovies.h"
#include "readerlibrary/assets/Assets.h"
#include "readerlibrary/assets/KitPictures.h"
#include "readerlibrary/components/IconFont.h"
#include "readerlibrary/components/ToolbarButton.h"
#include "readerlibrary/skins/TextColor.h"
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QtTest>

using namespace Uikit;

// Checks the picture catalogue as a table-driven Qt test: data functions pair a source name with
// the picture files expected at given densities, and the test functions compare those files with
// the bitmaps the source hands out. The later tests cover pixel colours, redrawing after a slot is
// recoloured, the movie classes and the compiled-in data. The fixture's setUp resets settings,
// density, colours and texts, but has no reset for Assets. A test that alters a shared bitmap
// therefore has to put it back itself.
class TestAssets : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_storage;

private slots:
    // Qt Test calls this before every test function and again before every data row, so a density
    // set by one row is back at 160 dpi for the next.
    void init() {
        // Replacing the pointer deletes the previous temporary folder, so setUp must follow to
        // point the storage directory at the new one.
        m_storage = std::make_unique<QTemporaryDir>();
        setUp(true, *m_storage);
    }

    void slotRule_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QString>("picture");
        // The position in this list ties a density to its picture: index 2 is 240 dpi, so the
        // third name of each list below is the one expected there. Every list needs six names.
        const QList<int> dpis{120, 160, 240, 320, 480, 640};
        auto rows = [&](const char* source, const QStringList& pictures) {
            for (int i = 0; i < dpis.size(); ++i)
                QTest::addRow("%s@%d", source, dpis[i]) << QString(source) << dpis[i] << pictures[i];
        };
        // With four pictures the in-between slots take the next larger one: 240 dpi uses
        // back320.png, and only 640 dpi has a picture above the 480 one.
        rows("backMulti", {"back160.png", "back160.png", "back320.png", "back320.png", "back480.png", "back640.png"});
        rows("SearchMulti", {"Search160.png", "Search160.png", "Search320.png", "Search320.png", "Search480.png",
                             "Search640.png"});
        // There is no 640 picture in this set, so the 480 one is expected in the top slot as well.
        rows("likeBigMulti", {"likeBig160.png", "likeBig160.png", "likeBig320.png", "likeBig320.png",
                              "likeBig480.png", "likeBig480.png"});
        rows("onDemandMulti", {"onDemandIconLow.png", "onDemandIconLow.png", "onDemandIconMed.png",
                               "onDemandIconMed.png", "onDemandIconHigh.png", "onDemandIconHigh.png"});
        rows("qvTrashMulti", {"qvtrash.png", "qvtrash.png", "qvtrash2.png", "qvtrash2.png", "qvtrash3.png",
                              "qvtrash3.png"});
        rows("porfolioDownloadsMulti", {"downloads.png", "downloads.png", "downloads2.png", "downloads2.png",
                                        "downloads3.png", "downloads3.png"});
        rows("index1Multi", {"index1l.png", "index1l.png", "index1m.png", "index1m.png", "index1h.png", "index1h.png"});
        // skipBack: the low picture for four slots, the high one above 320 dpi.
        rows("skipBack", {"skipback.png", "skipback.png", "skipback.png", "skipback.png", "skipbackhigh.png",
                          "skipbackhigh.png"});
    }
    // Checks the rule twice: first as a file name computed from set, stem and density, then as
    // pixels in the slot the source really built.
    void slotRule() {
        QFETCH(QString, source);
        QFETCH(int, dpi);
        QFETCH(QString, picture);
        QCOMPARE(Assets::pictureForSlot(Assets::pictureSet(source), Assets::stem(source), dpi), picture);
        MultiDpiImageSource* s = Assets::source(source);
        QVERIFY(s);
        QVERIFY(s->hasSource(dpi));
        QCOMPARE(*s->imageFor(dpi), Assets::picture(picture));
        // The running density picks the same slot.
        Runtime::setScreenDpi(dpi);
        // This compares pointers, not pixels: the call without an argument must return the very
        // bitmap held for the current screen density.
        QCOMPARE(s->imageFor(), s->imageFor(dpi));
    }

    // Every source of the catalogue by its picture names: the low picture at
    // 160 dpi, the medium one at 240 dpi and the one at 640 dpi (extra-high
    // only for the sources that have four pictures).
    void everySourceTakesItsNamedPictures_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("low");
        QTest::addColumn<QString>("medium");
        QTest::addColumn<QString>("top");
        // Takes bare stems and appends the extension, so "back160" becomes "back160.png".
        auto row = [](const char* source, const QString& low, const QString& medium, const QString& top) {
            QTest::newRow(source) << QString(source) << low + QStringLiteral(".png") << medium + QStringLiteral(".png")
                                  << top + QStringLiteral(".png");
        };
        for (const char* stem : {"back", "close", "courses", "delete", "downloads", "externalLink", "forward", "help",
                                 "info", "like", "likeFilled", "next", "previous", "settings", "Search"}) {
            const QString st(stem);
            // The temporary behind qPrintable lives until this call returns, which is enough
            // because the row copies its name.
            row(qPrintable(st + QStringLiteral("Multi")), st + "160", st + "320", st + "640");
        }
        for (const char* stem : {"likeBig", "likeFilledBig", "deleteBig"}) {
            const QString st(stem);
            row(qPrintable(st + QStringLiteral("Multi")), st + "160", st + "320", st + "480");
        }
        // Source and stem are listed separately because they can differ, as with onDemandMulti and
        // onDemandIcon.
        const QList<QPair<const char*, const char*>> lowMedHigh{
            {"storeMulti", "store"},       {"bookshelfMulti", "bookshelf"},       {"portalMulti", "portal"},
            {"homeMulti", "home"},         {"audioPlayIconMulti", "audioPlayIcon"}, {"videoPlayIconMulti", "videoPlayIcon"},
            {"onDemandMulti", "onDemandIcon"}, {"ausgabenMulti", "ausgaben"},     {"epaperMulti", "epaper"},
            {"aktuellMulti", "aktuell"}};
        for (const auto& [source, stem] : lowMedHigh) {
            const QString st(stem);
            row(source, st + "Low", st + "Med", st + "High");
        }
        // Here the low picture has no suffix: reload.png, reload2.png, reload3.png. Some stems are
        // unlike their source, for example hilfeAlt for hilfeNavMulti.
        const QList<QPair<const char*, const char*>> plain{
            {"reloadMulti", "reload"},       {"zahnradMulti", "zahnrad"},         {"zeitungMulti", "zeitung"},
            {"pinMulti", "pin"},             {"checkMulti", "check"},             {"refreshMulti", "refresh"},
            {"qvTrashMulti", "qvtrash"},     {"hilfeMulti", "hilfe"},             {"hilfeNavMulti", "hilfeAlt"},
            {"double_pageMulti", "double_page"}, {"single_pageMulti", "single_page"},
            {"porfolioDownloadsMulti", "downloads"}, {"porfolioGetStartedMulti", "get_started"},
            {"porfolioWhatsNewMulti", "whats_new"}};
        for (const auto& [source, stem] : plain) {
            const QString st(stem);
            row(source, st, st + "2", st + "3");
        }
        row("index1Multi", "index1l", "index1m", "index1h");
        row("index2Multi", "index2l", "index2m", "index2h");
        row("skipBack", "skipback", "skipback", "skipbackhigh");
    }
    void everySourceTakesItsNamedPictures() {
        QFETCH(QString, source);
        QFETCH(QString, low);
        QFETCH(QString, medium);
        QFETCH(QString, top);
        QVERIFY(Assets::sourceNames().contains(source));
        MultiDpiImageSource* s = Assets::source(source);
        QVERIFY(s);
        const QImage lowPicture = Assets::picture(low), mediumPicture = Assets::picture(medium),
                     topPicture = Assets::picture(top);
        // Two null images compare equal, so a misspelt file name has to be caught here before the
        // comparisons below mean anything.
        QVERIFY2(!lowPicture.isNull() && !mediumPicture.isNull() && !topPicture.isNull(), qPrintable(source));
        QCOMPARE(*s->imageFor(160), lowPicture);
        QCOMPARE(*s->imageFor(240), mediumPicture);
        QCOMPARE(*s->imageFor(640), topPicture);
    }

    // Every source fills all six slots, each with a bitmap of its own, drawn
    // for its density.
    void everySourceIsComplete() {
        // The total matches the rows of the previous test: 15 with four pictures, 3 big ones, 10
        // Low/Med/High, 14 numbered and 3 single rows. A new source needs a row there and a new
        // total here.
        QCOMPARE(Assets::sourceNames().size(), 45);
        for (const QString& name : Assets::sourceNames()) {
            MultiDpiImageSource* s = Assets::source(name);
            QVERIFY2(s, qPrintable(name));
            for (int dpi : MultiDpiImageSource::kDensities) QVERIFY2(s->hasSource(dpi), qPrintable(name));
            // Both slots show the same picture but must be separate objects, or recolouring one
            // would change the other.
            QVERIFY(s->imageFor(120) != s->imageFor(160));
            if (name == QLatin1String("skipBack")) continue;  // one picture up to 320 dpi
            // Widths must scale with density: a low picture 20 pixels wide needs 40 at 320 dpi and
            // 60 at 480.
            const int low = s->imageFor(160)->width();
            QCOMPARE(s->imageFor(320)->width(), 2 * low);
            QCOMPARE(s->imageFor(480)->width(), 3 * low);
            // Other sets repeat their 480 picture at 640 dpi, so a fourfold width holds only for
            // sets of four.
            if (Assets::pictureSet(name) == Assets::PictureSet::Four) QCOMPARE(s->imageFor(640)->width(), 4 * low);
        }
        QVERIFY(!Assets::nextBitmap()->isNull());
        QVERIFY(!Assets::previousBitmap()->isNull());
        QVERIFY(!Assets::coverplaceholderBitmap()->isNull());
        // Repeated calls must return the same bitmap.
        QCOMPARE(Assets::nextBitmap(), Assets::nextBitmap());
    }

    // Pictures that are tinted are white on a transparent ground.
    void tintedPicturesAreWhiteGlyphs_data() {
        QTest::addColumn<QString>("source");
        for (const char* s : {"backMulti", "settingsMulti", "closeMulti", "downloadsMulti", "helpMulti", "infoMulti",
                              "reloadMulti", "externalLinkMulti", "likeBigMulti", "deleteBigMulti", "nextMulti",
                              "likeFilledMulti", "hilfeNavMulti", "single_pageMulti", "double_pageMulti"})
            QTest::newRow(s) << QString(s);
    }
    void tintedPicturesAreWhiteGlyphs() {
        QFETCH(QString, source);
        const QImage img = *Assets::source(source)->imageFor(320);
        QCOMPARE(qAlpha(img.pixel(0, 0)), 0);
        // Only the most opaque pixels are looked at, so softened glyph edges do not count.
        QCOMPARE(coloursAtMaxAlpha(img), QSet<quint32>{0xFFFFFF});
        // Without this a half-transparent white glyph would also pass the colour check.
        QCOMPARE(maxAlpha(img), 255);
    }

    void ownColourPicturesKeepTheirColours() {
        QCOMPARE(coloursAtMaxAlpha(*Assets::zahnradMulti()->imageFor()), QSet<quint32>{0x878787});
        // Only white is ruled out for the pin; its exact colours are left open.
        QVERIFY(!coloursAtMaxAlpha(*Assets::pinMulti()->imageFor()).contains(0xFFFFFF));
    }

    // Recolouring a slot's bitmap in place (as the tab tint does) shows in
    // every user of the source.
    void recolouringASharedSlotShowsInEveryUser() {
        MultiDpiImageSource* home = Assets::homeMulti();
        QImage* slot = home->imageFor();
        // QImage copies share their pixels until one is written to, so this copy keeps the old
        // picture when the slot is changed below.
        const QImage original = *slot;
        QWidget holder;
        TextColor::set(&holder, 0xFFFFFF);
        ToolbarButton a(&holder), b(&holder);
        for (ToolbarButton* t : {&a, &b}) {
            // With tinting off, the buttons are expected to show the bitmap's own colours, so a
            // change of colour can be traced to the slot.
            t->useTint = false;
            t->setIconSource(home);
        }
        QCOMPARE(coloursAtMaxAlpha(renderAlone(&a)), QSet<quint32>{0xFFFFFF});
        // Replaces the colour of each pixel but keeps its alpha, so the glyph's shape stays the
        // same.
        for (int y = 0; y < slot->height(); ++y)
            for (int x = 0; x < slot->width(); ++x)
                slot->setPixel(x, y, qRgba(0x34, 0x98, 0xDB, qAlpha(slot->pixel(x, y))));
        // Writing pixels through the pointer tells nobody, so the source has to announce the
        // change.
        home->notifyChanged();
        // The slot must still be the same object, recoloured and not replaced.
        QCOMPARE(home->imageFor(), slot);
        QCOMPARE(coloursAtMaxAlpha(renderAlone(&a)), QSet<quint32>{0x3498DB});
        QCOMPARE(coloursAtMaxAlpha(renderAlone(&b)), QSet<quint32>{0x3498DB});
        // The other slots hold bitmaps of their own and stay white.
        QCOMPARE(coloursAtMaxAlpha(*home->imageFor(320)), QSet<quint32>{0xFFFFFF});
        *slot = original;
        // Announces the restored pixels too, as the source outlives this test.
        home->notifyChanged();
    }

    void movieClassesShareTheirMovie() {
        KolwenLogo first, second;
        QVERIFY(first.movie());
        // Two instances must hand out the same movie object, not one each.
        QCOMPARE(first.movie(), second.movie());
        QCOMPARE(first.size(), QSize(6480, 962));
        KolwenOfflineScreen offline;
        QVERIFY(offline.movie());
        QCOMPARE(offline.size(), QSize(312, 400));
        // Drawn by the page renderer: the red slash of the offline picture.
        QImage img(offline.size(), QImage::Format_ARGB32);
        // An opaque ground is needed because hasColour skips pixels with an alpha below 250.
        img.fill(Qt::white);
        offline.render(&img);
        // The tolerance is per channel: red 0xC0 is 192, so 189 to 195 passes.
        QVERIFY(hasColour(img, 0xC0392B, 3));
        QVERIFY(hasColour(img, 0x878787, 3));
        // A tenth of the natural size, with the height of 96.2 rounded up to 97.
        QImage logo(648, 97, QImage::Format_ARGB32);
        logo.fill(Qt::white);
        first.resize(648, 97);
        first.render(&logo);
        QVERIFY(hasColour(logo, 0x1D1D1D, 3));
        save(img, QStringLiteral("movie-offline"));
        save(logo, QStringLiteral("movie-logo"));
    }

    // The spinner's glyph comes from the icon font compiled into the reader.
    void iconFontIsBuiltIn() {
        const QByteArray font = KitPictures::data(QStringLiteral("fontawesome-webfont.ttf"));
        // An unknown name gives empty data, so the size check shows that the font was really
        // found.
        QVERIFY(font.size() > 10000);
        // Qt returns -1 when it cannot load the font data.
        QVERIFY(QFontDatabase::addApplicationFontFromData(font) >= 0);
        // The code point lies in Unicode's private use area, so its glyph depends on the icon font
        // being the one in use.
        QVERIFY(QFontMetrics(IconFont::font(18)).inFontUcs4(0xF110));
    }

    void borderPicturesAreBuiltIn() {
        int svgs = 0;
        for (const QString& n : KitPictures::names()) svgs += n.endsWith(QLatin1String(".svg")) ? 1 : 0;
        // An exact count: adding or dropping an SVG among the kit pictures means changing this
        // number.
        QCOMPARE(svgs, 16);
        // Unknown names must give empty data and a null image, which other checks in this class
        // rely on to notice a missing picture.
        QVERIFY(KitPictures::data(QStringLiteral("nothing.png")).isEmpty());
        QVERIFY(Assets::picture(QStringLiteral("nothing.png")).isNull());
    }
};

// Supplies main with the application object that widgets and fonts need. The moc output is
// included below it because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestAssets)
#include "tst_assets.moc"
