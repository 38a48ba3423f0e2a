/*
 * Checks the shared colours: how the account's look and the server's brand colour set them, which
 * changes are announced, how contrast is measured, and how an accent is shifted until it can be
 * read on a given background. The colours belong to the class Colors and not to an object, so they
 * would carry over between tests. init() therefore resets them and then adds a listener that
 * writes the names of changed colours to m_changed, and cleanup() removes that listener. A test
 * applies a look or sets a colour, then compares the values or the logged names.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "platform/core/Bindable.h"
#include "readerlibrary/utils/Colors.h"
#include "FoundationTestRegistry.h"

// Lets backgroundOverride_data() use an optional text as a table column. The test needs it to tell
// an absent element from an empty one.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestColors : public QObject {
    Q_OBJECT
private:
    QStringList m_changed;  // names of the colours announced, in order
    // The number addEventListener() returned, which is needed to remove the same listener again.
    int m_listener = 0;

private slots:
    // The reset comes before the listener is added, so its own colour changes are not logged.
    void init() {
        Colors::resetForTests();
        m_changed.clear();
        m_listener = EventDispatcher::of(Colors::staticEventDispatcher())
                         ->addEventListener(PropertyChangeEvent::Type, [this](Event& e) {
                             m_changed << static_cast<PropertyChangeEvent&>(e).property();
                         });
    }
    // The listener uses this object, and the dispatcher is shared by the tests. One left behind
    // could log the next test's changes a second time.
    void cleanup() { EventDispatcher::of(Colors::staticEventDispatcher())->removeEventListener(m_listener); }

    // Only the exact text "light" gives the light palette. Other case, added blanks or a missing
    // element fall back to dark.
    void themePalette_data() {
        QTest::addColumn<QString>("colorTheme");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<quint32>("background");
        QTest::addColumn<quint32>("material");
        QTest::addColumn<quint32>("mainText");
        QTest::addColumn<quint32>("subText");
        QTest::addColumn<quint32>("oppositeText");
        QTest::newRow("light") << "light" << false << 0xE9E9E9u << 0xFBFBFBu << 0x000000u << 0x343434u << 0xFFFFFFu;
        QTest::newRow("dark") << "dark" << true << 0x303030u << 0x424242u << 0xFFFFFFu << 0xCCCCCCu << 0x000000u;
        QTest::newRow("no element") << QString() << true << 0x303030u << 0x424242u << 0xFFFFFFu << 0xCCCCCCu
                                    << 0x000000u;
        QTest::newRow("capital L is dark") << "Light" << true << 0x303030u << 0x424242u << 0xFFFFFFu << 0xCCCCCCu
                                           << 0x000000u;
        QTest::newRow("blank around light is dark") << " light" << true << 0x303030u << 0x424242u << 0xFFFFFFu
                                                    << 0xCCCCCCu << 0x000000u;
    }
    void themePalette() {
        QFETCH(QString, colorTheme);
        QFETCH(bool, dark);
        QFETCH(quint32, background);
        QFETCH(quint32, material);
        QFETCH(quint32, mainText);
        QFETCH(quint32, subText);
        QFETCH(quint32, oppositeText);
        // The return value says whether the dark palette was chosen.
        QCOMPARE(Colors::applyAccountLook(colorTheme, "0x3498DB", std::nullopt), dark);
        QCOMPARE(Colors::BACKGROUND_COLOR.get(), background);
        QCOMPARE(Colors::MATERIAL_COLOR.get(), material);
        // The action bar has no colour of its own in the table: it takes the material colour of
        // either theme.
        QCOMPARE(Colors::ACTION_BAR_COLOR.get(), material);
        QCOMPARE(Colors::MAIN_TEXT_COLOR.get(), mainText);
        QCOMPARE(Colors::MAIN_TEXT_COLOR_SUB_COLOR.get(), subText);
        QCOMPARE(Colors::OPPOSITE_TEXT_COLOR.get(), oppositeText);
        // The brand colour comes from the second argument and the developer colour is fixed, so
        // neither changes with the theme.
        QCOMPARE(Colors::BRAND_COLOR.get(), 0x3498DBu);
        QCOMPARE(Colors::DEV_COLOR.get(), 0x43A047u);
    }

    // The first four are the same values that themePalette_data() expects for background and
    // material. A palette change has to be made in both tests.
    void fixedColours() {
        QCOMPARE(Colors::DARK_BACKGROUND, 0x303030u);
        QCOMPARE(Colors::DARK_MATERIAL, 0x424242u);
        QCOMPARE(Colors::LIGHT_BACKGROUND, 0xE9E9E9u);
        QCOMPARE(Colors::LIGHT_MATERIAL, 0xFBFBFBu);
        QCOMPARE(Colors::MATERIAL_BUTTON_COLOR, 0x2297F4u);
        QCOMPARE(Colors::MATERIAL_BUTTON_COLOR_DISABLED, 0x9F9F9Fu);
    }

    // After a reset the colours are 0 until applyAccountLook() runs. Code that reads them earlier
    // gets black, not a theme colour.
    void coloursHoldBlackUntilTheThemeIsApplied() {
        QCOMPARE(Colors::BACKGROUND_COLOR.get(), 0u);
        QCOMPARE(Colors::MAIN_TEXT_COLOR.get(), 0u);
        QCOMPARE(Colors::BRAND_COLOR.get(), 0u);
    }

    void brandColourFromAccountFile_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint32>("brand");
        QTest::newRow("hex") << "0x3498DB" << 0x3498DBu;
        QTest::newRow("hex lower case") << "0x3498db" << 0x3498DBu;
        // 16711680 is 255 * 65536, which is the same red as 0xFF0000 in the next row.
        QTest::newRow("decimal") << "16711680" << 0xFF0000u;
        QTest::newRow("hex red") << "0xFF0000" << 0xFF0000u;
        QTest::newRow("hash form is black") << "#3498DB" << 0u;
        QTest::newRow("empty") << "" << 0u;
        QTest::newRow("missing") << QString() << 0u;
        QTest::newRow("word") << "blue" << 0u;
        QTest::newRow("prefix only") << "0x" << 0u;
        // The whole text must be a number once outer blanks are cut off. One wrong character gives
        // black, not the part that could be read.
        QTest::newRow("trailing garbage") << "0x3498DBzz" << 0u;
        QTest::newRow("blanks around") << " 0x3498DB\n" << 0x3498DBu;
    }
    void brandColourFromAccountFile() {
        QFETCH(QString, text);
        QFETCH(quint32, brand);
        // Starts from a colour that no row expects. In the rows for unreadable text the 0 must
        // therefore have been written and cannot be left over from the reset.
        Colors::BRAND_COLOR.set(0x123456);
        Colors::applyAccountLook("dark", text, std::nullopt);
        QCOMPARE(Colors::BRAND_COLOR.get(), brand);
    }

    // An absent override keeps the theme's background, but an empty one counts as given and reads
    // as 0, so it gives black even in the light theme.
    void backgroundOverride_data() {
        QTest::addColumn<QString>("colorTheme");
        QTest::addColumn<std::optional<QString>>("override");
        QTest::addColumn<quint32>("background");
        QTest::newRow("absent, dark") << "dark" << std::optional<QString>() << 0x303030u;
        QTest::newRow("absent, light") << "light" << std::optional<QString>() << 0xE9E9E9u;
        QTest::newRow("empty element is black") << "light" << std::optional<QString>("") << 0u;
        QTest::newRow("hex") << "dark" << std::optional<QString>("0xFFFFFF") << 0xFFFFFFu;
        QTest::newRow("decimal") << "light" << std::optional<QString>("255") << 255u;
        // This is more lenient than the brand colour: digits at the start are enough, so "12px"
        // gives 12, while "0x3498DBzz" as a brand gives 0.
        QTest::newRow("leading integer") << "dark" << std::optional<QString>("12px") << 12u;
        QTest::newRow("unreadable") << "dark" << std::optional<QString>("#FFFFFF") << 0u;
    }
    void backgroundOverride() {
        QFETCH(QString, colorTheme);
        QFETCH(std::optional<QString>, override);
        QFETCH(quint32, background);
        Colors::applyAccountLook(colorTheme, "0", override);
        QCOMPARE(Colors::BACKGROUND_COLOR.get(), background);
    }

    void brandColourFromServer_data() {
        QTest::addColumn<QString>("json");  // the value of main_brandable_color
        QTest::addColumn<bool>("applied");
        QTest::addColumn<quint32>("brand");
        // The components are decimal, one byte each: 52 is 0x34, 152 is 0x98 and 219 is 0xDB.
        QTest::newRow("numbers") << "{\"red\":52,\"green\":152,\"blue\":219}" << true << 0x3498DBu;
        QTest::newRow("numeric texts") << "{\"red\":\"52\",\"green\":\"152\",\"blue\":\"219\"}" << true << 0x3498DBu;
        QTest::newRow("missing component counts 0") << "{\"red\":255,\"blue\":1}" << true << 0xFF0001u;
        // Components are limited to 0 to 255 and do not wrap: 300 becomes 255 and -4 becomes 0.
        // Keeping just the low byte of 300 would give 44.
        QTest::newRow("out of range stays in its byte") << "{\"red\":300,\"green\":-4,\"blue\":0}" << true << 0xFF0000u;
        // Anything but an object is refused: the call returns false and the brand colour set
        // before stays in place.
        QTest::newRow("not an object") << "[52,152,219]" << false << 0x111111u;
        QTest::newRow("text") << "\"0x3498DB\"" << false << 0x111111u;
    }
    void brandColourFromServer() {
        QFETCH(QString, json);
        QFETCH(bool, applied);
        QFETCH(quint32, brand);
        Colors::BRAND_COLOR.set(0x111111);
        // A JSON document has an array or object at its top, and one row is a bare text. Each
        // value is therefore wrapped in an array and taken out again.
        const QJsonValue value = QJsonDocument::fromJson(("[" + json + "]").toUtf8()).array().at(0);
        QCOMPARE(Colors::applyServerBrandColor(value), applied);
        QCOMPARE(Colors::BRAND_COLOR.get(), brand);
    }

    void sameServerColourAgainAnnouncesNothing() {
        const QJsonValue value = QJsonObject{{"red", 52}, {"green", 152}, {"blue", 219}};
        Colors::applyServerBrandColor(value);
        // From black to the new colour is one change, although three components were read. The
        // second call below adds no entry.
        QCOMPARE(m_changed, QStringList{"BRAND_COLOR"});
        Colors::applyServerBrandColor(value);
        QCOMPARE(m_changed, QStringList{"BRAND_COLOR"});
    }

    void changesAnnounceTheColourOnce() {
        Colors::applyAccountLook("dark", "0x3498DB", std::nullopt);
        QVERIFY(m_changed.contains("BACKGROUND_COLOR"));
        QVERIFY(m_changed.contains("BRAND_COLOR"));
        // The action bar takes its value from the material colour but is announced under its own
        // name, so its listeners need not know about that link.
        QVERIFY(m_changed.contains("ACTION_BAR_COLOR"));
        m_changed.clear();
        // The same look again is no change at all.
        Colors::applyAccountLook("dark", "0x3498DB", std::nullopt);
        QCOMPARE(m_changed, QStringList());
    }

    // Published reference pairs of the contrast formula.
    void contrastRatioOfKnownPairs_data() {
        QTest::addColumn<quint32>("a");
        QTest::addColumn<quint32>("b");
        QTest::addColumn<double>("ratio");
        // The ratio is (lighter luminance + 0.05) / (darker luminance + 0.05). White has 1 and
        // black 0, so it is 1.05 / 0.05 = 21, the largest possible.
        QTest::newRow("black on white") << 0x000000u << 0xFFFFFFu << 21.0;
        QTest::newRow("same colour") << 0x3498DBu << 0x3498DBu << 1.0;
        // This grey just misses the 4.5 limit, and 0x767676 below, one step darker, just passes
        // it.
        QTest::newRow("grey 777 on white") << 0x777777u << 0xFFFFFFu << 4.48;
        QTest::newRow("order does not count") << 0xFFFFFFu << 0x767676u << 4.54;
        // Pure red has a luminance of 0.2126, so the ratio is 1.05 / 0.2626, or just under 4.
        QTest::newRow("pure red on white") << 0xFF0000u << 0xFFFFFFu << 4.0;
        QTest::newRow("alpha byte ignored") << 0xFF000000u << 0x00FFFFFFu << 21.0;
    }
    void contrastRatioOfKnownPairs() {
        QFETCH(quint32, a);
        QFETCH(quint32, b);
        QFETCH(double, ratio);
        // The expected ratios are rounded to two decimals, so an exact comparison would fail.
        QVERIFY2(qAbs(Colors::contrastRatio(a, b) - ratio) < 0.01, qPrintable(QString::number(Colors::contrastRatio(a, b))));
    }

    // Accent colours over the bars of both themes: the result always reads,
    // a colour that already reads is kept, and one that does not is moved
    // towards white on a dark bar and towards black on a light one.
    void readableAccent_data() {
        QTest::addColumn<quint32>("colour");
        QTest::addColumn<quint32>("background");
        QTest::addColumn<QString>("change");  // "none", "lighter", "darker"
        const quint32 darkRed = 0x9E1B32, blue = 0x3498DB;
        QTest::newRow("dark red on dark material") << darkRed << Colors::DARK_MATERIAL << "lighter";
        QTest::newRow("dark red on dark background") << darkRed << Colors::DARK_BACKGROUND << "lighter";
        QTest::newRow("dark red on light material") << darkRed << Colors::LIGHT_MATERIAL << "none";
        QTest::newRow("dark red on light background") << darkRed << Colors::LIGHT_BACKGROUND << "none";
        // The same blue needs opposite shifts: it reaches about 4.2 on the dark background and
        // about 2.6 on the light one, both below 4.5.
        QTest::newRow("blue on dark background") << blue << Colors::DARK_BACKGROUND << "lighter";
        QTest::newRow("blue on light background") << blue << Colors::LIGHT_BACKGROUND << "darker";
        // The direction depends on what can reach 4.5 at all. On this blue white gets only about
        // 3.2 and black about 6.7, so the accent must go darker.
        QTest::newRow("dark red on the annotation bar's blue") << darkRed << 0x3498DBu << "darker";
        // Here it is the other way round: white reaches about 4.9 and black about 4.2, so only
        // lighter works.
        QTest::newRow("dark red on the markup bar's violet") << darkRed << 0xA85190u << "lighter";
        QTest::newRow("dark red on the viewer's bar") << darkRed << 0x343434u << "lighter";
        // When both colours are equal the ratio is 1, and the only way out is away from the
        // background: up from black, down from white.
        QTest::newRow("black brand on black") << 0x000000u << 0x000000u << "lighter";
        QTest::newRow("white brand on white") << 0xFFFFFFu << 0xFFFFFFu << "darker";
        QTest::newRow("yellow on white") << 0xFFEB3Bu << 0xFFFFFFu << "darker";
        QTest::newRow("white on dark background") << 0xFFFFFFu << Colors::DARK_BACKGROUND << "none";
        // A close case: white on 0x777777 gives 4.48 and falls short, while black gives about
        // 4.69.
        QTest::newRow("mid grey bar") << 0x808080u << 0x777777u << "darker";
    }
    void readableAccent() {
        QFETCH(quint32, colour);
        QFETCH(quint32, background);
        QFETCH(QString, change);
        const quint32 shown = Colors::readableOn(colour, background);
        // Holds for every row, whatever the change, and prints the colour and its ratio when it
        // fails.
        QVERIFY2(Colors::contrastRatio(shown, background) >= Colors::MIN_TEXT_CONTRAST,
                 qPrintable(QString::number(shown, 16) + " ratio " +
                            QString::number(Colors::contrastRatio(shown, background))));
        const double before = Colors::relativeLuminance(colour), after = Colors::relativeLuminance(shown);
        // A colour that already reads must come back bit for bit, so the value is compared and not
        // just its luminance.
        if (change == "none") QCOMPARE(shown, colour);
        if (change == "lighter") QVERIFY(after > before);
        if (change == "darker") QVERIFY(after < before);
        // The change is no larger than the ratio needs: a colour half-way back
        // to the original no longer reads.
        if (change != "none") {
            // Averages red, green and blue one by one, rounding down: 0x00 and 0xFF give 0x7F. The
            // alpha byte is left out, since contrast ignores it.
            auto halfway = [](quint32 a, quint32 b) {
                quint32 out = 0;
                for (int shift : {16, 8, 0})
                    out |= ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 2) << shift;
                return out;
            };
            // If half the shift is still too little, the full shift is less than about twice what
            // was needed. This catches a version that simply jumps to white or black when a
            // smaller step would do.
            QVERIFY(Colors::contrastRatio(halfway(colour, shown), background) < Colors::MIN_TEXT_CONTRAST);
        }
    }

    void readableAccentKeepsAlpha() {
        // Dark red on this background has to be lightened, so the test shows that the alpha byte
        // survives an actual shift and not just an unchanged colour.
        QCOMPARE(Colors::readableOn(0x80000000u | 0x9E1B32u, Colors::DARK_MATERIAL) & 0xFF000000u, 0x80000000u);
    }

    void brandAccentFollowsTheBrandColour() {
        Colors::applyAccountLook("dark", "0x9E1B32", std::nullopt);
        QVERIFY(Colors::contrastRatio(Colors::brandOn(Colors::MATERIAL_COLOR), Colors::MATERIAL_COLOR) >= 4.5);
        // brandOn() must use the brand colour of the moment, not one worked out when the look was
        // applied. White already reads on the dark material, so it comes back unchanged.
        Colors::BRAND_COLOR.set(0xFFFFFF);
        QCOMPARE(Colors::brandOn(Colors::MATERIAL_COLOR), 0xFFFFFFu);
    }
};

FOUNDATION_TEST(TestColors)
#include "tst_colors.moc"
