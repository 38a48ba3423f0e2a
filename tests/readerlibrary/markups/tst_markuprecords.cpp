// The markup, asset and slide records read from manifest elements: the one
// filling rule (Booleans in any letter case, an empty asset flag is true,
// numbers and NaN), polygons, zone functions, slides and their pictures, and
// the entry file of an HTML bundle for each device and orientation.
#include <QDomDocument>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include "ReaderTestEnvironment.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Runtime.h"
#include "readerlibrary/pubViewing/issue/AssetModel.h"
#include "readerlibrary/pubViewing/issue/MarkupModel.h"
#include "readerlibrary/pubViewing/issue/PageModel.h"
#include "readerlibrary/pubViewing/markup/PageUtils.h"
#include "readerlibrary/pubViewing/issue/Slide.h"
#include "readerlibrary/pubViewing/markup/html/HtmlBundle.h"
#include "readerlibrary/utils/AP.h"

namespace {
// Parses a fixture and hands out its root. Malformed XML stops the whole run through qFatal, so a
// typo in a row cannot pass for an absent element; QVERIFY would not compile here, because it
// returns without a value.
QDomElement element(const QString& xml) {
    static QList<QDomDocument> keep;  // the elements stay valid for the test's run
    QDomDocument doc;
    if (!doc.setContent(xml)) qFatal("bad fixture xml: %s", qPrintable(xml));
    keep.append(doc);
    return doc.documentElement();
}
// Wraps the row's child elements in a Markup root and reads them with no page. Tests that need
// clipping to a page size call MarkupModel::fromElement themselves, as clippedToPage() does.
std::shared_ptr<MarkupModel> markup(const QString& children) {
    return MarkupModel::fromElement(element("<Markup>" + children + "</Markup>"), {});
}
}  // namespace

// QtTest runs init() and cleanup() around every test function and, for the data-driven ones,
// around every row. Each row therefore starts with an empty storage directory and may change the
// platform or the stores freely.
class TestMarkupRecords : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    // Canonical, because the tests compare file paths as strings and a temporary directory may be
    // reached through a symbolic link. The canonical path of something that does not exist is
    // empty, so init() creates the directory before it fills this.
    QString m_storage;

    // Creates the file together with its missing parent directories. A failing QVERIFY leaves only
    // this helper: the failure is recorded, but the calling test carries on.
    void touch(const QString& path) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<html></html>");
    }

private slots:
    // Assigning a new QTemporaryDir destroys the one of the previous row and removes its files.
    // The platform is set to Linux here, so rows that do not choose a platform get the desktop
    // rules.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_storage = QFileInfo(m_dir->path()).canonicalFilePath() + "/storage";
        QDir().mkpath(m_storage + "/localstores");
        resetReaderTestEnvironment(m_storage, m_dir->path() + "/app");
        Runtime::setPlatform(Runtime::Platform::Linux);
    }
    // Runs after a failed row too, which is why the platform is put back here and not at the end
    // of a test. The stores are flushed before they are reset, while the row's directory still
    // exists: m_dir is replaced only by the next init().
    void cleanup() {
        Runtime::setPlatform(Runtime::Platform::Linux);
        LocalStore::flushAll();
        LocalStore::resetAllForTests();
    }

    // For a markup, only the word "false" in any letter case, an empty element and an absent one
    // give false. Any other text is true, so "yes" and "1" need no rule of their own.
    void markupBooleans_data() {
        QTest::addColumn<QString>("children");
        QTest::addColumn<bool>("autoPlay");
        QTest::newRow("TRUE") << "<AutoPlay>TRUE</AutoPlay>" << true;
        QTest::newRow("True") << "<AutoPlay>True</AutoPlay>" << true;
        QTest::newRow("false") << "<AutoPlay>false</AutoPlay>" << false;
        QTest::newRow("FaLsE") << "<AutoPlay>FaLsE</AutoPlay>" << false;
        QTest::newRow("1") << "<AutoPlay>1</AutoPlay>" << true;
        QTest::newRow("yes") << "<AutoPlay>yes</AutoPlay>" << true;
        QTest::newRow("empty element") << "<AutoPlay/>" << false;
        QTest::newRow("absent") << "" << false;
        // XML names are case-sensitive: the letter case is free in the value but not in the
        // element's name.
        QTest::newRow("wrong case name is ignored") << "<autoplay>true</autoplay>" << false;
    }
    void markupBooleans() {
        QFETCH(QString, children);
        QFETCH(bool, autoPlay);
        QCOMPARE(markup(children)->autoPlay, autoPlay);
    }

    // Differs from the markup rule in one place: an empty element is true here, while an absent
    // one stays false. The mere presence of the tag switches the flag on, and only the word
    // "false" switches it off, so even "no" counts as true.
    void assetBooleans_data() {
        QTest::addColumn<QString>("children");
        QTest::addColumn<bool>("onDemand");
        QTest::newRow("empty element is true") << "<onDemand/>" << true;
        QTest::newRow("FALSE") << "<onDemand>FALSE</onDemand>" << false;
        QTest::newRow("anything else") << "<onDemand>no</onDemand>" << true;
        QTest::newRow("absent") << "" << false;
    }
    void assetBooleans() {
        QFETCH(QString, children);
        QFETCH(bool, onDemand);
        // The empty second argument is the map of assets already read, which matters only for
        // slideshows; the third is the directory that asset paths are relative to.
        auto a = AssetModel::fromElement(element("<Asset id=\"a\">" + children + "</Asset>"), {}, m_storage);
        QCOMPARE(a->onDemand, onDemand);
        QCOMPARE(a->id, QString("a"));
        QVERIFY(a->built);
    }

    // A number has three outcomes that must stay apart: readable text gives its value, an empty
    // element gives 0, and unreadable text or no element gives NaN. Code that treats NaN as 0
    // would turn a missing width into a real one.
    void numbersAndTexts() {
        auto m = markup("<x>12.5</x><y></y><width>wide</width><displayas>true</displayas>"
                        "<Assetref>TRUE</Assetref>");
        QCOMPARE(m->x, 12.5);
        QCOMPARE(m->y, 0.0);            // an empty number is 0
        QVERIFY(std::isnan(m->width));  // not a number
        QVERIFY(std::isnan(m->height)); // absent: the initial NaN
        QCOMPARE(m->displayas, QString("true"));  // a text field given a Boolean word
        // The Boolean words are recognised before the target field's type matters, so "TRUE"
        // arrives in a text field in lower case.
        QCOMPARE(m->assetRef, QString("true"));
        // x and y are usable here (12.5 and 0), but width and height are NaN, and that is enough
        // to make the whole rectangle null.
        QCOMPARE(m->rect(), QRectF());  // no usable rectangle: nothing to draw or hit
        auto a = AssetModel::fromElement(
            element("<Asset id=\"s\"><displaywidth>640.9</displaywidth><slideShowVisibleTime>x</slideShowVisibleTime>"
                    "</Asset>"),
            {}, m_storage);
        // Truncated, not rounded: 640.9 would round to 641.
        QCOMPARE(a->displaywidth, 640);  // integers drop the fraction
        QVERIFY(std::isnan(a->slideShowVisibleTime));
    }

    // Three cases: no point list at all, a list without points, and a list with points. hasPolygon
    // tells only whether the list element is there, so code that needs points must look at the
    // polygon itself.
    void polygons() {
        auto none = markup("<x>1</x>");
        QVERIFY(!none->hasPolygon);
        auto empty = markup("<x>1</x><y>2</y><width>3</width><height>4</height><PolygonPointList/>");
        QVERIFY(empty->hasPolygon);
        QVERIFY(empty->polygon.isEmpty());
        QCOMPARE(empty->hitArea(), QRectF(1, 2, 3, 4));  // no points: the rectangle
        auto tri = markup("<PolygonPointList><point><x>10</x><y>50</y></point><point><x>60</x><y>20</y></point>"
                          "<point><x>30</x><y>90</y></point></PolygonPointList>");
        QCOMPARE(tri->polygon.size(), 3);
        QCOMPARE(tri->polygon[1], QPointF(60, 20));
        // With points, the hit area is their bounding box: x runs from 10 to 60 and y from 20 to
        // 90, whatever the order of the points. This markup has no x, y, width or height, so the
        // box can come from the points alone.
        QCOMPARE(tri->hitArea(), QRectF(QPointF(10, 20), QPointF(60, 90)));
    }

    // Huge but finite coordinates keep the part of the markup on the page.
    void clippedToPage_data() {
        QTest::addColumn<QString>("children");
        QTest::addColumn<QRectF>("hitArea");
        QTest::addColumn<QPointF>("inside");
        const QString box = "<x>%1</x><y>%2</y><width>%3</width><height>%4</height>";
        // 2147483648 is one more than the largest signed 32-bit integer, so a detour through int
        // would break this row. The 'f' format with no decimals writes all the digits instead of
        // an exponent with a rounded mantissa.
        QTest::newRow("2^31 box") << box.arg(0).arg(0).arg(2147483648.0, 0, 'f', 0).arg(2147483648.0, 0, 'f', 0)
                                  << QRectF(0, 0, 1000, 1300) << QPointF(500, 650);
        // The right edge is -1e15 + 2e15 = 1e15, so the box spans the full page width. Clipping
        // must cut the left edge and shorten the width together; moving x to 0 alone would leave
        // the width wrong.
        QTest::newRow("box from far left") << box.arg("-1e15").arg(100).arg("2e15").arg(200)
                                           << QRectF(0, 100, 1000, 200) << QPointF(900, 150);
        // 1e308 + 1e308 is beyond the largest double (about 1.8e308), so the far edge would become
        // infinite. The box begins right of and below the page, which leaves an empty rectangle at
        // the page's bottom right corner. The point (-1, -1) means that there is no inside point
        // to test.
        QTest::newRow("box past the largest double")
            << box.arg("1e308").arg("1e308").arg("1e308").arg("1e308") << QRectF(1000, 1300, 0, 0) << QPointF(-1, -1);
        // The control row: a box wholly on the page must come through unchanged.
        QTest::newRow("ordinary box") << box.arg(10).arg(20).arg(30).arg(40) << QRectF(10, 20, 30, 40)
                                      << QPointF(20, 30);
        // Only one corner lies off the page. The edges running to it are cut at x = 1000, so the
        // box ends there, while the lower corner at y = 1200 stays.
        QTest::newRow("polygon point at 1e15")
            << "<PolygonPointList><point><x>100</x><y>100</y></point><point><x>1e15</x><y>100</y></point>"
               "<point><x>100</x><y>1200</y></point></PolygonPointList>"
            << QRectF(QPointF(100, 100), QPointF(1000, 1200)) << QPointF(400, 300);
        // No given point lies on the page, yet the polygon covers all of it, so the result has to
        // come from the page's own corners. Dropping the outside points would leave nothing.
        // Products of two such coordinates overflow a double as well.
        QTest::newRow("polygon around the page")
            << "<PolygonPointList><point><x>-1e300</x><y>-1e300</y></point><point><x>1e300</x><y>-1e300</y></point>"
               "<point><x>1e300</x><y>1e300</y></point><point><x>-1e300</x><y>1e300</y></point></PolygonPointList>"
            << QRectF(0, 0, 1000, 1300) << QPointF(10, 1290);
    }
    void clippedToPage() {
        QFETCH(QString, children);
        QFETCH(QRectF, hitArea);
        QFETCH(QPointF, inside);
        // The page needs only its pixel size here; the markup is clipped against it while it is
        // being read.
        auto page = std::make_shared<PageModel>();
        page->jpgWidth = 1000;
        page->jpgHeight = 1300;
        auto m = MarkupModel::fromElement(element("<Markup>" + children + "</Markup>"), page);
        QCOMPARE(m->hitArea(), hitArea);
        // QRectF::contains counts points on the edge, so a corner cut to exactly x = 1000 passes.
        for (const QPointF& p : m->polygon) QVERIFY(QRectF(0, 0, 1000, 1300).contains(p));
        // A negative x marks a row whose markup has no point to hit.
        if (inside.x() >= 0) QVERIFY(PageUtils::hits(m->hitArea(), inside));
    }

    // Unlike the Booleans, these words are matched with their exact letter case. Whatever is not
    // one of the two known words, including empty and absent, becomes "none", so the field is
    // never empty in these cases.
    void zoneFunctions_data() {
        QTest::addColumn<QString>("children");
        QTest::addColumn<QString>("function");
        QTest::newRow("enable") << "<GeoFencingFunction>enableInZone</GeoFencingFunction>" << "enableInZone";
        QTest::newRow("disable") << "<GeoFencingFunction>disableInZone</GeoFencingFunction>" << "disableInZone";
        QTest::newRow("other case") << "<GeoFencingFunction>EnableInZone</GeoFencingFunction>" << "none";
        QTest::newRow("empty") << "<GeoFencingFunction/>" << "none";
        QTest::newRow("absent") << "" << "none";
    }
    void zoneFunctions() {
        QFETCH(QString, children);
        QFETCH(QString, function);
        QCOMPARE(markup(children)->geoFencingFunction, function);
    }

    // The file name from ipadFile stands in for an empty value only when the asset is on demand.
    // The second asset differs just in lacking the flag, and its value stays empty.
    void onDemandValue() {
        auto a = AssetModel::fromElement(
            element("<Asset id=\"v\"><onDemand>true</onDemand><value></value><ipadFile>clip.mp4</ipadFile></Asset>"),
            {}, m_storage);
        QCOMPARE(a->value, QString("clip.mp4"));
        auto b = AssetModel::fromElement(
            element("<Asset id=\"v\"><value></value><ipadFile>clip.mp4</ipadFile></Asset>"), {}, m_storage);
        QCOMPARE(b->value, QString());
    }

    void slides() {
        QDir().mkpath(m_storage + "/issue");
        // A slide finds its picture by id in this map, so the picture has to be read and inserted
        // before the slideshow that refers to it.
        AssetModel::AssetMap assets;
        assets.insert("pic", AssetModel::fromElement(
                                 element("<Asset id=\"pic\"><type>MEDIA</type><name>Bridge</name>"
                                         "<value>media/bridge.jpg</value><displaywidth>800</displaywidth></Asset>"),
                                 {}, m_storage));
        auto show = AssetModel::fromElement(
            element("<Asset id=\"show\"><type>SLIDE-SHOW</type><slideShowItems>"
                    "<slideShowItem><assetRef>pic</assetRef><captionCopyright>Archive</captionCopyright></slideShowItem>"
                    "<slideShowItem><assetRef>blank</assetRef></slideShowItem>"
                    "<slideShowItem><assetRef>later</assetRef><captionTitle>T</captionTitle></slideShowItem>"
                    "<slideShowItem><assetRef>show</assetRef></slideShowItem>"
                    "<slideShowItem><assetRef>../../etc/passwd</assetRef></slideShowItem>"
                    "</slideShowItems><slideShowIsPremium>TRUE</slideShowIsPremium></Asset>"),
            assets, m_storage + "/issue");
        QCOMPARE(show->slideShowItems.size(), 5);
        const auto& pic = show->slideShowItems[0];
        QCOMPARE(pic->captionCopyright, QString::fromUtf8("\u00A9 Archive"));
        QVERIFY(pic->hasCaption);
        QVERIFY(pic->isPremium);  // the premium flag is read wherever it stands
        QCOMPARE(pic->name, QString("Bridge"));
        QCOMPARE(pic->displayWidth, 800.0);
        // The picture was read with m_storage as its directory, but the slide's path starts at the
        // directory given for the slideshow. The picture is not on disk in this test, so the path
        // is built without requiring the file.
        QCOMPARE(pic->file, m_storage + "/issue/media/bridge.jpg");
        const auto& blank = show->slideShowItems[1];
        // With no asset of that id, the reference itself serves as the slide's name. The slide is
        // kept, so the slide count still matches the manifest.
        QCOMPARE(blank->name, QString("blank"));
        QVERIFY(!blank->asset);
        QVERIFY(blank->file.isEmpty());
        QVERIFY(!blank->hasCaption);
        // A picture defined later, the slideshow itself or a path-like name: blank slides.
        for (int i = 2; i < 5; ++i) {
            QVERIFY(!show->slideShowItems[i]->asset);
            QVERIFY(show->slideShowItems[i]->file.isEmpty());
        }
        // The caption belongs to the slide, not to the picture, so it survives when the picture is
        // not found.
        QVERIFY(show->slideShowItems[2]->hasCaption);
    }

    // The asset is in the map and is found, unlike the blank slides above; it is its value that
    // fails. From the issue directory, ../outside.jpg leads to m_storage/outside.jpg, one level
    // too high, so the slide gets no file.
    void hostileAssetPaths() {
        AssetModel::AssetMap assets;
        assets.insert("evil", AssetModel::fromElement(
                                  element("<Asset id=\"evil\"><type>MEDIA</type><value>../outside.jpg</value></Asset>"),
                                  {}, m_storage));
        auto show = AssetModel::fromElement(
            element("<Asset id=\"s\"><slideShowItems><slideShowItem><assetRef>evil</assetRef></slideShowItem>"
                    "</slideShowItems></Asset>"),
            assets, m_storage + "/issue");
        QVERIFY(show->slideShowItems.first()->file.isEmpty());  // never a file outside the issue
    }

    // The rows follow the order of choice: first the paths named in the markup for the device and
    // orientation, then the default path, and, when none of them is usable, well-known file names
    // in the bundle, ending with the first HTML file in sorted order.
    void htmlEntry_data() {
        QTest::addColumn<int>("platform");
        QTest::addColumn<bool>("phone");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("markupChildren");
        QTest::addColumn<QString>("expected");  // file name in the bundle, "" for none
        // The platform travels through its column as an int and is cast back in htmlEntry().
        const int desktop = int(Runtime::Platform::Linux), android = int(Runtime::Platform::Android);
        const QStringList some{"index.html", "phone.htm", "tablet.html"};
        // desk.html is not among the files created, so a path named in the markup is taken without
        // a check that the file exists.
        QTest::newRow("desktop path") << desktop << false << false << some
                                      << "<DesktopRelativeHtmlFilePath>desk.html</DesktopRelativeHtmlFilePath>"
                                         "<DefaultRelativeHtmlFilePath>index.html</DefaultRelativeHtmlFilePath>"
                                      << "desk.html";
        QTest::newRow("android ignores desktop path")
            << android << true << false << some
            << "<DesktopRelativeHtmlFilePath>desk.html</DesktopRelativeHtmlFilePath>"
               "<DefaultRelativeHtmlFilePath>dflt.html</DefaultRelativeHtmlFilePath>"
            << "dflt.html";
        QTest::newRow("phone landscape") << android << true << true << some
                                         << "<PhoneLandscapeRelativeHtmlFilePath>pl.html</PhoneLandscapeRelativeHtmlFilePath>"
                                            "<PhonePortraitRelativeHtmlFilePath>pp.html</PhonePortraitRelativeHtmlFilePath>"
                                         << "pl.html";
        // Landscape falls back to the portrait path before the default is tried. The next row
        // shows that the reverse does not hold: portrait never borrows the landscape path.
        QTest::newRow("phone portrait path also in landscape")
            << android << true << true << some
            << "<PhonePortraitRelativeHtmlFilePath>pp.html</PhonePortraitRelativeHtmlFilePath>" << "pp.html";
        QTest::newRow("phone portrait without its path takes the default")
            << android << true << false << some
            << "<PhoneLandscapeRelativeHtmlFilePath>pl.html</PhoneLandscapeRelativeHtmlFilePath>"
               "<DefaultRelativeHtmlFilePath>dflt.html</DefaultRelativeHtmlFilePath>"
            << "dflt.html";
        QTest::newRow("tablet landscape") << android << false << true << some
                                          << "<TabletLandscapeRelativeHtmlFilePath>tl.html</TabletLandscapeRelativeHtmlFilePath>"
                                          << "tl.html";
        // From here on most rows name no path, so the choice falls to the files in the bundle. A
        // device name beats index.html even though its ending is .htm.
        QTest::newRow("phone name before index") << android << true << false << some << "" << "phone.htm";
        // A desktop that is not set to phone is treated like a tablet in this search.
        QTest::newRow("desktop tries the tablet names") << desktop << false << false << some << "" << "tablet.html";
        // The more specific name wins over the better ending: phone-landscape.htm is taken before
        // phone.html.
        QTest::newRow("device and orientation first")
            << desktop << true << true << QStringList{"phone.html", "phone-landscape.htm"} << "" << "phone-landscape.htm";
        QTest::newRow("orientation") << desktop << false << false << QStringList{"portrait.htm", "default.html"} << ""
                                     << "portrait.htm";
        QTest::newRow(".html before .htm") << desktop << false << false << QStringList{"default.htm", "default.html"}
                                           << "" << "default.html";
        // Neither name is a known one, so sorting decides, and the ending no longer ranks: A.htm
        // comes before b.html.
        QTest::newRow("first sorted without case") << desktop << false << false << QStringList{"b.html", "A.htm"} << ""
                                                   << "A.htm";
        QTest::newRow("upper-case ending does not count") << desktop << false << false << QStringList{"Start.HTML"}
                                                          << "" << "";
        // Counted from html/quiz, three steps up end in the directory above the issue. The path is
        // passed over and the search by name takes its place, so the markup still opens a page.
        QTest::newRow("path leaving the bundle's issue") << desktop << false << false << some
                                                         << "<DefaultRelativeHtmlFilePath>../../../x.html</DefaultRelativeHtmlFilePath>"
                                                         << "tablet.html";
    }
    void htmlEntry() {
        QFETCH(int, platform);
        QFETCH(bool, phone);
        QFETCH(bool, landscape);
        QFETCH(QStringList, files);
        QFETCH(QString, markupChildren);
        QFETCH(QString, expected);
        Runtime::setPlatform(Runtime::Platform(platform));
        // Phone or tablet is read from shared state, while the orientation is passed as an
        // argument below; both must be set before the address is asked for.
        AP::i()->isPhone.set(phone);
        const QString issue = m_storage + "/guid-html";
        for (const QString& f : files) touch(issue + "/html/quiz/" + f);
        auto m = markup(markupChildren);
        m->asset = AssetModel::fromElement(
            element("<Asset id=\"q\"><type>HTML-BUNDLE</type><value>html/quiz</value></Asset>"), {}, issue);
        const QString url = m->getHtmlMarkupUrl(issue, landscape);
        // No entry file is reported as an empty string. Otherwise the address is turned back into
        // a local path, so that URL escaping cannot affect the comparison.
        if (expected.isEmpty())
            QCOMPARE(url, QString());
        else
            QCOMPARE(QUrl(url).toLocalFile(), issue + "/html/quiz/" + expected);
    }

    // When the asset's value is itself a file, that file is the entry and the markup's relative
    // path is ignored. A value that matches nothing on disk gives no address.
    void htmlEntryOfMissingOrSingleFile() {
        const QString issue = m_storage + "/guid-one";
        touch(issue + "/page.html");
        auto m = markup("<DefaultRelativeHtmlFilePath>other.html</DefaultRelativeHtmlFilePath>");
        m->asset = AssetModel::fromElement(element("<Asset id=\"q\"><value>page.html</value></Asset>"), {}, issue);
        QCOMPARE(QUrl(m->getHtmlMarkupUrl(issue, false)).toLocalFile(), issue + "/page.html");
        m->asset = AssetModel::fromElement(element("<Asset id=\"q\"><value>missing</value></Asset>"), {}, issue);
        QCOMPARE(m->getHtmlMarkupUrl(issue, false), QString());
        // This leads to the parent of the temporary directory, which does exist. The empty result
        // therefore comes from leaving the issue, not from a missing directory.
        m->asset = AssetModel::fromElement(element("<Asset id=\"q\"><value>../../..</value></Asset>"), {}, issue);
        QCOMPARE(m->getHtmlMarkupUrl(issue, false), QString());
    }

    // A bundle path with a query names the file before the query; the query
    // stays the address's query (the customer look puts the text size there).
    void htmlEntryWithQuery_data() {
        QTest::addColumn<bool>("customerLook");
        QTest::addColumn<QString>("stored");  // the stored text size
        QTest::addColumn<QString>("query");   // of the entry address
        QTest::newRow("normal look") << false << "" << "x=1";
        QTest::newRow("customer look") << true << "" << "";
        QTest::newRow("customer look with a text size") << true << "large" << "fontsize=large";
    }
    void htmlEntryWithQuery() {
        QFETCH(bool, customerLook);
        QFETCH(QString, stored);
        QFETCH(QString, query);
        AP::i()->qvStyle = customerLook;
        // An empty column means that the key is not written at all, which is a different case from
        // a stored but unknown size.
        if (!stored.isEmpty()) LocalStore::named("rzstore")->setValue("qvfontsize", stored);
        const QString issue = m_storage + "/guid-query";
        touch(issue + "/html/quiz/df.html");
        auto m = markup("<DesktopRelativeHtmlFilePath>df.html?x=1</DesktopRelativeHtmlFilePath>");
        m->asset = AssetModel::fromElement(
            element("<Asset id=\"q\"><type>HTML-BUNDLE</type><value>html/quiz</value></Asset>"), {}, issue);
        const QUrl fromModel(m->getHtmlMarkupUrl(issue, false));
        // Sends the finished address through entryUrl() a second time. The result must be the
        // same, so a query is neither doubled nor folded into the file name.
        const QUrl entry(HtmlBundle::entryUrl(fromModel.toString(), customerLook));
        // Switched off before the checks, because a failing QCOMPARE leaves the function at once
        // and the shared flag would stay set for later tests.
        AP::i()->qvStyle = false;
        for (const QUrl& url : {fromModel, entry}) {
            QCOMPARE(url.toLocalFile(), issue + "/html/quiz/df.html");
            // Fails if the question mark was escaped into the path, since no file is called
            // "df.html?x=1".
            QVERIFY(QFileInfo::exists(url.toLocalFile()));
            QCOMPARE(url.query(), query);
        }
    }

    // The stored size is mapped, not copied: "x-large" becomes "large", an unknown word leaves the
    // parameter empty, and without a stored size no query is added. The question mark in the
    // expected ending makes sure that "fontsize=x-large" cannot match.
    void customerLookFontSize_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("ending");
        QTest::newRow("x-large") << "x-large" << "?fontsize=large";
        QTest::newRow("huge") << "huge" << "?fontsize=";
        QTest::newRow("nothing stored") << "" << ".html";
    }
    void customerLookFontSize() {
        QFETCH(QString, stored);
        QFETCH(QString, ending);
        AP::i()->qvStyle = true;
        if (!stored.isEmpty()) LocalStore::named("rzstore")->setValue("qvfontsize", stored);
        const QString issue = m_storage + "/guid-kolwen";
        touch(issue + "/b/index.html");
        auto m = markup("");
        m->asset = AssetModel::fromElement(element("<Asset id=\"q\"><value>b</value></Asset>"), {}, issue);
        const QString url = m->getHtmlMarkupUrl(issue, false);
        // Reset before the check for the same reason as in htmlEntryWithQuery().
        AP::i()->qvStyle = false;
        QVERIFY2(url.endsWith(ending), qPrintable(url));
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included below it;
// without that, the class's meta-object code would be missing at link time.
QTEST_MAIN(TestMarkupRecords)
#include "tst_markuprecords.moc"
