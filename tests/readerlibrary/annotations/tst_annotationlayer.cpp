// The ink and label layer on real pages of the strip (offscreen), driven by
// synthetic mouse events: highlighter, pen and eraser strokes stored in the
// stored format, labels placed, selected, moved, edited and deleted; marks
// that survive a restart and keep their place under zoom and at double page
// size; the annotation bar, the tools callout and the export callout; and an
// import on a fresh store drawn on the right pages. Screenshots go to the
// build folder.
#include <QButtonGroup>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include "PixelContrast.h"
#include "ReaderTestEnvironment.h"
#include "ViewerFixture.h"
#include "platform/core/EventDispatcher.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Runtime.h"
#include "platform/ui/PopUpManager.h"
#include "platform/ui/ToggleSwitch.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewNavigator.h"
#include "platform/ui/ViewTransition.h"
#include "readerlibrary/annExport/AnnImport.h"
#include "readerlibrary/annExport/AnnotationFile.h"
#include "readerlibrary/components/SimpleConfirm.h"
#include "readerlibrary/events/AnnotationEvent.h"
#include "readerlibrary/pubViewing/Pubview.h"
#include "readerlibrary/pubViewing/annotation/AnnotationController.h"
#include "readerlibrary/pubViewing/annotation/AnnotationLabel.h"
#include "readerlibrary/pubViewing/annotation/AnnotationLayer.h"
#include "readerlibrary/pubViewing/annotation/TextEntryCallout.h"
#include "readerlibrary/pubViewing/annotation/tools/AnnotationBar.h"
#include "readerlibrary/annotationTools/AnnotationColors.h"
#include "readerlibrary/pubViewing/annotation/tools/AnnotationMode.h"
#include "readerlibrary/pubViewing/annotation/tools/AnnotationSettingsCallout.h"
#include "readerlibrary/pubViewing/annotation/tools/AnnotationToolsCallout.h"
#include "readerlibrary/pubViewing/annotation/tools/ToolRenderers.h"
#include "readerlibrary/pubViewing/annotation/tools/ToolsDetailGroup.h"
#include "readerlibrary/pubViewing/issue/Publication.h"
#include "readerlibrary/pubViewing/issue/Section.h"
#include "readerlibrary/pubViewing/navigation/NavBar2.h"
#include "readerlibrary/pubViewing/navigation/NavbarButton.h"
#include "readerlibrary/pubViewing/navigation/ZoomCallout.h"
#include "readerlibrary/pubViewing/pages/PageComponent.h"
#include "readerlibrary/pubViewing/context/ViewerContext.h"
#include "readerlibrary/pubViewing/pages/PageGroup.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/utils/RM.h"
#include "readerlibrary/previews/SwfWorkerManager.h"

namespace {
// Screenshots land under READER_BUILD_DIR, or under the working directory when the variable is
// unset. The folder is created on each call, because saving an image does not create missing
// folders.
QString screensDir() {
    const QString dir = qEnvironmentVariable("READER_BUILD_DIR", ".") + "/screens/annotations";
    QDir().mkpath(dir);
    return dir;
}
// The stored marks are nested maps: issue guid, then section name, then page number as text, then
// the page's entry. Each call reads the store again, so a result taken before a change does not
// follow it.
QVariantMap annotationData() { return LocalStore::named("rzstore")->value("annotationData").toMap(); }
// A missing guid, section or page gives an invalid QVariant instead of an error, since toMap() on
// an invalid value is an empty map. A cleared page and one never marked therefore look alike here,
// and a test that must tell them apart checks the section map for the key.
QVariant pageEntry(const QString& guid, const QString& section, int page) {
    return annotationData().value(guid).toMap().value(section).toMap().value(QString::number(page));
}
// Each stroke is itself a list: first a header of width, colour and tool name, then one two-number
// list per point. A stroke with three points thus has four elements.
QVariantList strokesOf(const QString& guid, const QString& section, int page) {
    return pageEntry(guid, section, page).toMap().value("drawingData").toList();
}
// Label records are maps with uid, text, fontSize, color, isSymbol, x and y. The position is a
// fraction of the layer's size, unlike stroke points, which are in page-image pixels.
QVariantList labelsOf(const QString& guid, const QString& section, int page) {
    return pageEntry(guid, section, page).toMap().value("textData").toList();
}
QPointF pointOf(const QVariant& v) {
    const QVariantList p = v.toList();
    return {p.value(0).toDouble(), p.value(1).toDouble()};
}
// Takes a point in layer pixels, so callers multiply page-image points by the layer's scale first.
// Fractions are cut off, not rounded.
int alphaAt(const QImage& ink, QPointF p) { return qAlpha(ink.pixel(int(p.x()), int(p.y()))); }
}  // namespace

// Each test, and each row of a data-driven test, runs between init() and cleanup() with a storage
// folder of its own. Tests of the whole strip go through open(), while others build a label, a
// layer or a full viewer themselves and use just the helpers that need no host.
class TestAnnotationLayer : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    // Built from the canonical path of the temporary folder; the fixtures and the local stores
    // live below it.
    QString m_storage;
    std::unique_ptr<ViewerContext> m_viewer;  // what a viewer would lend its strip; outlives the host
    // Owns the strip and the bar as child widgets, so the raw pointers below become invalid when
    // it is reset.
    std::unique_ptr<QWidget> m_host;
    // Not owned. Two tests point it at the strip of a full viewer so that layer(), drag() and the
    // other helpers work there, and set it back to null before that viewer goes.
    PageGroup* m_strip = nullptr;
    AnnotationController* m_controller = nullptr;
    AnnotationBar* m_bar = nullptr;
    // Also set by the tests that build a bare layer, so that the page model outlives the layer
    // drawn from it.
    PublicationPtr m_pub;
    int m_counter = 0;
    QString m_guid;

    // Either outcome ends the wait, so a failed load does not use up the whole timeout. The caller
    // has to look at the publication's initialized flag to learn which one happened.
    PublicationPtr load(const ViewerFixture& fx) {
        auto pub = Publication::create(fx.pubModel());
        pub->setPreviewQueue(SwfWorkerManager::instance());
        bool done = false;
        pub->init.addOnce([&] { done = true; });
        pub->loadFailed.addOnce([&](const QString&) { done = true; });
        pub->initialize();
        // The QTest macro contains a plain return on failure, which would not compile in a
        // function that returns a value. The lambda gives it a void function to leave, so after a
        // timeout the failure is recorded and load() still carries on to its own return.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(done, 10000); }();
        return pub;
    }

    // The viewer's parts that annotations use: a stage with the strip, the
    // layer controller and the annotation bar at the bottom.
    bool open(const QString& guid, int pages = 3, bool write = true) {
        m_guid = guid;
        // With write false the files of an earlier open() are used as they are, which is how a
        // test opens the same issue again after restart().
        if (write) {
            ViewerFixture fx(m_storage, guid);
            fx.sections = {{"News", pages}, {"Sport", 2}};
            fx.write();
        }
        // This second fixture object supplies the issue's model from the guid and the storage
        // folder, so loading takes the same path whether the files were written just now or
        // earlier.
        ViewerFixture fx(m_storage, guid);
        m_pub = load(fx);
        if (!m_pub || !m_pub->initialized) return false;
        m_host = std::make_unique<QWidget>();
        // The strip takes the upper 680 pixels and the bar the 80 below it, centred: (520 - 240) /
        // 2 = 140.
        m_host->resize(520, 760);
        QPalette dark = m_host->palette();
        dark.setColor(QPalette::Window, QColor::fromRgb(Colors::BACKGROUND_COLOR.get()));
        m_host->setPalette(dark);
        m_host->setAutoFillBackground(true);
        PopUpManager::setStage(m_host.get());
        m_viewer = std::make_unique<ViewerContext>(AP::i(), SwfWorkerManager::instance());
        // The strip keeps using the context it is given, and as a child of the host it dies with
        // the host. The context must therefore be made before it and released after it.
        m_strip = new PageGroup(*m_viewer, m_host.get());
        m_strip->setGeometry(0, 0, 520, 680);
        m_controller = new AnnotationController(m_strip, m_strip);
        m_bar = new AnnotationBar(m_host.get());
        m_bar->pub = m_pub->pubmodel();
        m_bar->setGeometry(140, 680, 240, 80);
        // The delete request is heard at the host and passed to the controller. This link is what
        // lets a click on the bar's trash act on the marks of the strip.
        listen(m_host.get(), AnnotationEvent::DELETE_CURRENT,
               [this](Event&) { m_controller->deleteCurrentAnnotations(); });
        m_host->show();
        // The section is set after the host is shown, and the short wait lets pending layout
        // events run, since the tests turn page points into viewport positions straight away.
        m_strip->changeSection(m_pub->sections.first(), 1);
        QTest::qWait(50);
        return true;
    }
    // The order matters: pop-ups go while their stage still exists, the host with its strip goes
    // before the context the strip uses, and the raw pointers are cleared once their objects are
    // gone. It also runs after tests that never called open(), where there is nothing to release
    // and it does no harm.
    void close() {
        PopUpManager::removeAll();
        m_host.reset();
        m_viewer.reset();
        m_strip = nullptr;
        m_controller = nullptr;
        m_bar = nullptr;
        m_pub.reset();
    }
    // A restart: the store is read again from its file.
    void restart() {
        // The viewer is closed first, then the store is flushed and then dropped from memory. The
        // flush has to come before the reset, because afterwards the file is all the next open()
        // has. The settings in AP are left alone, so a test that wants another mode after a
        // restart sets it itself.
        close();
        LocalStore::flushAll();
        LocalStore::resetAllForTests();
    }

    // Null when the strip shows no page component, which can happen while a viewer is still
    // opening; tests with a full viewer wait for a non-null result.
    PageComponent* current() const {
        return dynamic_cast<PageComponent*>(m_strip->getCurrentPageContainer());
    }
    // Looked up on each call instead of being kept, because the layer comes and goes with the
    // page, the mode and the stored marks. Null means the page currently has no layer.
    AnnotationLayer* layer() const { return AnnotationController::layerOf(current()); }
    // Page-image pixels -> the strip's viewport.
    QPoint viewPoint(QPointF pagePx) const {
        AnnotationLayer* l = layer();
        // The scale turns page-image pixels into layer pixels, and the two mappings add the
        // layer's place, the scroll position and the zoom. At a scale of 0.5 the page point (300,
        // 200) is (150, 100) on the layer. The result is rounded to whole pixels, so tests allow
        // for that when they compare stored points. A layer must exist.
        return m_strip->mapFromScene(l->mapToScene(pagePx * l->scale()));
    }
    // The last point gets both a move and the release. The stroke test expects three points to be
    // stored as three, so a release where the pointer already is must not add another. The list
    // needs at least one point.
    void drag(QList<QPointF> pagePoints) {
        QWidget* vp = m_strip->viewport();
        QTest::mousePress(vp, Qt::LeftButton, {}, viewPoint(pagePoints.first()));
        for (qsizetype i = 1; i < pagePoints.size(); ++i) QTest::mouseMove(vp, viewPoint(pagePoints[i]));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, viewPoint(pagePoints.last()));
    }
    void tap(QPointF pagePx) {
        QTest::mouseClick(m_strip->viewport(), Qt::LeftButton, {}, viewPoint(pagePx));
    }
    // Exports through the callout's export text into a folder of the test;
    // gives the exported file's path, empty when nothing was exported.
    QString exportThrough(AnnotationSettingsCallout* settings) {
        const QString out = m_dir->path() + "/home";
        QDir().mkpath(out);
        // Sends the file into the test's temporary folder. It has to be set before the click,
        // which exports at once.
        settings->exportFolder = out;
        QSignalSpy exported(settings, &AnnotationSettingsCallout::exported);
        QTest::mouseClick(settings->exportLabel, Qt::LeftButton);
        // Anything but exactly one signal counts as no export, so a doubled export shows up as an
        // empty path.
        return exported.size() == 1 ? exported.first().first().toString() : QString();
    }

    // Works through the shared AP object and not through the layer, as the application's own
    // controls do. It may be called again while the mode is on to change tools in the middle of a
    // test.
    void useTool(const QString& tool) {
        AP::i()->setCurrentTool(tool);
        AP::i()->setInAnnotationMode(true);
    }
    // A failed save marks the test as failed, but the macro returns from this helper alone and the
    // test goes on.
    void shoot(QWidget* w, const QString& name) {
        QVERIFY(w->grab().save(screensDir() + "/" + name + ".png"));
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        // The canonical path resolves symbolic links in the system's temporary folder, so paths
        // built from it compare equal to resolved ones. It is taken from the existing folder
        // before "/storage" is added, because Qt gives an empty string for a path that does not
        // exist.
        m_storage = QFileInfo(m_dir->path()).canonicalFilePath() + "/storage";
        QDir().mkpath(m_storage + "/localstores");
        resetReaderTestEnvironment(m_storage, m_dir->path() + "/app");
        LocalStore::resetAllForTests();
        AP::resetForTests();
        // A fixed density keeps sizes such as the 30 pixel highlighter and the 14 pixel text from
        // depending on the screen of the machine that runs the test.
        Runtime::setScreenDpi(160);
        SwfWorkerManager::instance()->setPageSize(QSize(480, 800));
        // Pages are handled inside the test process, so no helper program has to be started.
        SwfWorkerManager::instance()->setUseHelperProcess(false);
        // AP was reset just above, so the settings the tests rely on are put in place again for
        // each run.
        AP::i()->annotationEnabled.set(true);
        AP::i()->pageSpreadSet.set(true);
        Colors::applyTheme("dark");
    }
    // QtTest calls this after a failed test too, which is why the teardown sits here and not at
    // the end of each test. The viewer closes before the worker it uses is stopped, and the stores
    // are flushed and dropped after both.
    void cleanup() {
        close();
        SwfWorkerManager::instance()->stopWorker();
        LocalStore::flushAll();
        LocalStore::resetAllForTests();
        AP::resetForTests();
    }

    void strokesAreStoredInPageImagePixels() {
        QVERIFY(open("ink"));
        useTool("HIGHLIGHTER");
        QVERIFY(layer());
        QVERIFY(layer()->inputEnabled());
        const double s = layer()->scale();
        // The page image is 1000 pixels wide and the strip 520, so the scale should be near one
        // half. The range guards the sample points below, which assume a page shrunk to fit.
        QVERIFY(s > 0.3 && s < 0.7);
        drag({{100, 200}, {300, 200}, {500, 260}});
        QVariantList strokes = strokesOf("ink", "News", 1);
        QCOMPARE(strokes.size(), 1);
        QVariantList r = strokes[0].toList();
        QCOMPARE(r.size(), 4);
        QVariantList header = r[0].toList();
        // Widths are stored so that they look the same on screen at any scale: at 0.5 a stroke 30
        // pixels wide is stored as 60, and drawing multiplies by the scale again.
        QCOMPARE(header[0].toDouble(), 30 / s);  // screen width over the page scale
        QCOMPARE(header[1].toLongLong(), 0xFFFF00);
        QCOMPARE(header[2].toString(), QString("HIGHLIGHTER"));
        // Points within one screen pixel of where they were pressed.
        const QList<QPointF> expected{{100, 200}, {300, 200}, {500, 260}};
        // Element 0 is the header, so point i is element i + 1. The tolerance follows from whole
        // mouse pixels: at a scale of 0.5 one screen pixel spans two page pixels.
        for (int i = 0; i < 3; ++i) {
            const QPointF d = pointOf(r[i + 1]) - expected[i];
            QVERIFY2(std::abs(d.x()) <= 1 / s && std::abs(d.y()) <= 1 / s, qPrintable(QString::number(i)));
        }
        const QImage ink = layer()->ink();
        // (200, 200) is the middle of the first segment, clear of the bend at (300, 200). The
        // expected alpha is 0.35 x 255 = 89 after cutting the fraction, with 2 allowed either way
        // for rounding.
        const int highlighted = alphaAt(ink, QPointF(200, 200) * s);
        QVERIFY2(std::abs(highlighted - int(0.35 * 255)) <= 2, qPrintable(QString::number(highlighted)));

        // Taps: the highlighter and the eraser store nothing, the pen a dot
        // with its point twice.
        tap({700, 700});
        useTool("ERASER");
        tap({700, 700});
        // Still one stroke, the highlighter's, after both taps.
        QCOMPARE(strokesOf("ink", "News", 1).size(), 1);
        useTool("PEN");
        tap({700, 900});
        strokes = strokesOf("ink", "News", 1);
        QCOMPARE(strokes.size(), 2);
        r = strokes[1].toList();
        QCOMPARE(r.size(), 3);
        QCOMPARE(r[1], r[2]);
        QCOMPARE(r[0].toList(), QVariantList({10 / s, qint64(0), "PEN"}));
        QCOMPARE(alphaAt(layer()->ink(), pointOf(r[1]) * s), 255);
        // The dot's radius is 5 layer pixels, so a point 6 pixels from its centre must be empty.
        QCOMPARE(alphaAt(layer()->ink(), pointOf(r[1]) * s + QPointF(6, 0)), 0);  // diameter 10

        // The eraser clears the highlighter beneath it.
        useTool("ERASER");
        // The stroke runs straight down x = 200 and crosses the highlighter at (200, 200). Erasing
        // is stored as one more stroke after the others, so strokes must be replayed in their
        // stored order to give the same picture.
        drag({{200, 120}, {200, 200}, {200, 280}});
        r = strokesOf("ink", "News", 1).last().toList();
        QCOMPARE(r[0].toList().mid(1), QVariantList({qint64(0), "ERASER"}));
        QCOMPARE(alphaAt(layer()->ink(), QPointF(200, 200) * s), 0);
        // Ink well to the right of the eraser's path remains, so the eraser clears along its own
        // line and not the whole stroke it touches.
        QVERIFY(alphaAt(layer()->ink(), QPointF(400, 200) * s) > 0);
        QVERIFY(!LocalStore::named("rzstore")->isDirty());  // every stroke is flushed
    }

    // A label's text reads on any newsprint: its colours as painted reach a
    // contrast of 4.5:1, selected or not; the stored colour stays as chosen.
    void placedLabelsReadOnNewsprint_data() {
        QTest::addColumn<quint32>("colour");
        QTest::addColumn<bool>("selected");
        QTest::newRow("red") << quint32(0xFF0000) << false;
        QTest::newRow("red, selected") << quint32(0xFF0000) << true;
        QTest::newRow("blue, selected") << quint32(0x0000FF) << true;
        QTest::newRow("black") << quint32(0x000000) << false;
    }
    void placedLabelsReadOnNewsprint() {
        QFETCH(quint32, colour);
        QFETCH(bool, selected);
        // No layer, page or store takes part: the label is made alone and painted by hand into an
        // image.
        AnnotationLabel label(nullptr, "contrast");
        label.setColor(colour);
        label.setFontSize(40);
        label.setText(QString(QChar(0x2588)).repeated(3));  // full blocks: solid text pixels
        label.setSelectedLook(selected);
        // Asked for after the setters, because text and font size decide how large the box is.
        const QRectF box = label.boundingRect();
        // Newsprint: greyish paper with dark print lines.
        QImage page(box.size().toSize() + QSize(20, 20), QImage::Format_ARGB32);
        page.fill(QColor(0xe9, 0xe4, 0xda));
        QPainter p(&page);
        // Two dark rows in every six. The image is 20 pixels larger than the label each way and
        // the painter moves by 10, so the print shows on all four sides.
        for (int y = 0; y < page.height(); y += 6) p.fillRect(0, y, page.width(), 2, QColor(60, 60, 60));
        p.translate(10, 10);
        // The label is painted without a style option or a widget, so paint() has to manage
        // without them.
        label.paint(&p, nullptr, nullptr);
        p.end();
        page.save(screensDir() + "/label-contrast-" + QTest::currentDataTag() + ".png");
        // Relative luminance as WCAG defines it. The contrast below is (lighter + 0.05) / (darker
        // + 0.05), so white on black gives 1.05 / 0.05 = 21.
        auto lum = [](QRgb c) {
            auto ch = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * ch(qRed(c) / 255.0) + 0.7152 * ch(qGreen(c) / 255.0) + 0.0722 * ch(qBlue(c) / 255.0);
        };
        // The middle of the text, and every pixel just around the text (where the print shows through).
        const QRectF text = box.adjusted(AnnotationLabel::PADDING, AnnotationLabel::PADDING, -AnnotationLabel::PADDING,
                                         -AnnotationLabel::PADDING)
                                .translated(10, 10);
        // The colour as painted, which may differ from the chosen one. The solid block characters
        // ensure that the centre hits text and not a gap between letters.
        const QRgb ink = page.pixel(text.center().toPoint());
        // Starts above 21, the highest contrast there can be, so the first measured pixel replaces
        // it.
        double worst = 100;
        // Three pixel columns just left of the text, over its full height, so that both light
        // paper rows and dark print rows count. The worst pixel decides, since a good average
        // could hide unreadable spots.
        for (int x = int(text.left()) - 4; x < int(text.left()) - 1; ++x)
            for (int y = int(text.top()); y < int(text.bottom()); ++y) {
                const double a = lum(ink), b = lum(page.pixel(x, y));
                worst = std::min(worst, (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05));
            }
        QVERIFY2(worst >= 4.5, qPrintable(QString("contrast %1").arg(worst)));
        // The adjustment for reading must stay in the painting: color() still gives what was set.
        QCOMPARE(label.color(), colour);
    }

    // A label typed near the page's right edge stays wholly on the page.
    void labelNearTheEdgeStaysOnThePage() {
        QVERIFY(open("edge"));
        useTool("FREETEXT");
        const double s = layer()->scale();
        const double pageWidth = layer()->layerSize().width() / s;
        // A point 15 page pixels from the right edge leaves far too little room for the text typed
        // next, so the label has to move left as it grows.
        tap({pageWidth - 15, 300});
        TextEntryCallout* callout = layer()->textEntryCallout();
        QVERIFY(callout && callout->isOpen());
        QTest::keyClicks(callout->textarea, "A note that runs long");
        AnnotationLabel* label = layer()->labels().first();
        // The label is a child of the layer, so its parent's coordinates are layer pixels and can
        // be compared with the layer's size directly. Half a pixel is allowed for rounding.
        const QRectF onLayer = label->mapRectToParent(label->boundingRect());
        QVERIFY2(onLayer.right() <= layer()->layerSize().width() + 0.5,
                 qPrintable(QString("%1 > %2").arg(onLayer.right()).arg(layer()->layerSize().width())));
        QVERIFY(onLayer.left() >= 0);
        // The entry box lies inside the window.
        QVERIFY(m_host->rect().contains(callout->geometry()));
        QTest::mouseClick(callout->okBtn, Qt::LeftButton);
        // The stored position must fit as well, or the label would hang over the edge when loaded
        // again. On a layer 500 wide, a label 150 wide may have an x of at most 0.7, give or take
        // one pixel.
        const QVariantMap rec = labelsOf("edge", "News", 1)[0].toMap();
        QVERIFY(rec["x"].toDouble() * layer()->layerSize().width() + label->size().width() <=
                layer()->layerSize().width() + 1);
        shoot(m_host.get(), "label-at-the-edge");
    }

    void labelsArePlacedSelectedMovedEditedAndDeleted() {
        QVERIFY(open("labels"));
        useTool("FREETEXT");
        const double s = layer()->scale();
        tap({300, 300});
        TextEntryCallout* callout = layer()->textEntryCallout();
        QVERIFY(callout && callout->isOpen());
        QTest::keyClicks(callout->textarea, "Read this");
        // The label already exists while the entry box is open, so typing is seen on the page
        // before OK is pressed.
        QCOMPARE(layer()->labels().size(), 1);
        AnnotationLabel* label = layer()->labels().first();
        QCOMPARE(label->text(), QString("Read this"));  // shown while typed
        QTest::mouseClick(callout->okBtn, Qt::LeftButton);
        QVariantList records = labelsOf("labels", "News", 1);
        QCOMPARE(records.size(), 1);
        QVariantMap rec = records[0].toMap();
        // The uid ties the stored record to the label on the page.
        QCOMPARE(rec["uid"].toString(), label->uid());
        QCOMPARE(rec["text"].toString(), QString("Read this"));
        // The font size is stored like a stroke width, divided by the scale: 14 on screen at a
        // scale of 0.5 is stored as 28.
        QCOMPARE(rec["fontSize"].toDouble(), 14 / s);
        QCOMPARE(rec["color"].toLongLong(), 0xFF0000);
        QCOMPARE(rec["isSymbol"].toBool(), false);
        // The label's corner lies 20 layer pixels left of the tap. At a scale of 0.5 the tap is at
        // 150 and the corner at 130, stored as 0.26 on a layer 500 wide. The tolerance covers the
        // rounding of the tap to whole pixels.
        QVERIFY(std::abs(rec["x"].toDouble() * layer()->layerSize().width() - (300 * s - 20)) <= 1.5);
        // A label stays selected after OK, and the move below starts from that state.
        QCOMPARE(AP::i()->selectedLabel, label);
        QCOMPARE(label->backgroundAlpha(), 0.5);
        shoot(m_host.get(), "page-with-label");

        // Moved: the record follows and is written at once.
        const QPoint from = m_strip->mapFromScene(label->mapToScene(QPointF(25, 25)));
        QWidget* vp = m_strip->viewport();
        QTest::mousePress(vp, Qt::LeftButton, {}, from);
        QTest::mouseMove(vp, from + QPoint(40, 60));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, from + QPoint(40, 60));
        // The record is fetched again because the earlier map is a copy. The page is not zoomed,
        // so the 40 and 60 pixels of mouse movement are added to the layer position unchanged.
        rec = labelsOf("labels", "News", 1)[0].toMap();
        QVERIFY(std::abs(rec["x"].toDouble() * layer()->layerSize().width() - (300 * s - 20 + 40)) <= 1.5);
        QVERIFY(std::abs(rec["y"].toDouble() * layer()->layerSize().height() - (300 * s - 20 + 60)) <= 1.5);
        QVERIFY(!LocalStore::named("rzstore")->isDirty());

        // Edited by a double tap: the record takes the new text and is written.
        const QPoint at = m_strip->mapFromScene(label->mapToScene(QPointF(25, 25)));
        QTest::mouseDClick(vp, Qt::LeftButton, {}, at);
        // A double tap on a label must reach the label and not zoom the strip.
        QVERIFY(!m_strip->zoomed());
        // The callout is asked for again, because the one opened for the first entry need not be
        // the same object.
        callout = layer()->textEntryCallout();
        QVERIFY(callout && callout->isOpen());
        QCOMPARE(callout->text(), QString("Read this"));
        // The old text is selected first, so the typed word replaces it instead of being added to
        // it.
        callout->textarea->selectAll();
        QTest::keyClicks(callout->textarea, "Edited");
        QTest::mouseClick(callout->okBtn, Qt::LeftButton);
        QCOMPARE(labelsOf("labels", "News", 1)[0].toMap()["text"].toString(), QString("Edited"));
        QVERIFY(!LocalStore::named("rzstore")->isDirty());

        // With a label selected a tap on empty space only deselects.
        tap({700, 1000});
        QCOMPARE(AP::i()->selectedLabel, nullptr);
        QCOMPARE(layer()->labels().size(), 1);
        QVERIFY(!layer()->textEntryCallout() || !layer()->textEntryCallout()->isOpen());
        // A new label that is cancelled leaves nothing.
        tap({700, 1000});
        QVERIFY(layer()->textEntryCallout() && layer()->textEntryCallout()->isOpen());
        QTest::keyClicks(layer()->textEntryCallout()->textarea, "gone");
        QTest::mouseClick(layer()->textEntryCallout()->cancelBtn, Qt::LeftButton);
        // Cancelling has to remove both the label shown while typing and any trace of it in the
        // store, so both counts stay at 1.
        QCOMPARE(layer()->labels().size(), 1);
        QCOMPARE(labelsOf("labels", "News", 1).size(), 1);

        // Selected and deleted by uid through the bar's trash.
        const QString uid = label->uid();
        // pos() is in layer pixels while tap() takes page pixels, hence the division by the scale.
        // With a scale of 0.5 and the label at (170, 190), the tap goes to page point (390, 430),
        // which maps back to (195, 215), 25 pixels inside the corner.
        tap(QPointF(label->pos() / s) + QPointF(25, 25) / s);
        QCOMPARE(AP::i()->selectedLabel, label);
        // With a label selected, the trash removes that label at once. The label pointer must not
        // be used after this click.
        QTest::mouseClick(m_bar->trash, Qt::LeftButton);
        QCOMPARE(layer()->labels().size(), 0);
        QCOMPARE(AP::i()->selectedLabel, nullptr);
        QVERIFY(labelsOf("labels", "News", 1).isEmpty());
        QVERIFY(PopUpManager::popUps().isEmpty());  // asked nothing
        Q_UNUSED(uid);
    }

    void selectedLabelGoesWithItsLayer() {
        QVERIFY(open("gone"));
        useTool("FREETEXT");
        tap({300, 300});
        QTest::mouseClick(layer()->textEntryCallout()->okBtn, Qt::LeftButton);  // an empty label is kept
        QCOMPARE(labelsOf("gone", "News", 1).size(), 1);
        QVERIFY(AP::i()->selectedLabel);
        QVERIFY(AP::i()->currentAnnotationLayer);
        // Leaving annotation mode with annotations hidden removes the layer.
        AP::i()->showAnnotation.set(false);
        AP::i()->setInAnnotationMode(false);
        QVERIFY(!layer());
        // AP holds plain pointers to the label and the layer, so both must be cleared when the
        // layer is removed, or the click on the trash below would follow them.
        QCOMPARE(AP::i()->selectedLabel, nullptr);
        QCOMPARE(AP::i()->currentAnnotationLayer, nullptr);
        QTest::mouseClick(m_bar->trash, Qt::LeftButton);  // asks, nothing dangles
        QVERIFY(!PopUpManager::popUps().isEmpty());
    }

    void marksSurviveARestartAndKeepTheirPlaceUnderZoom() {
        QVERIFY(open("restart"));
        useTool("HIGHLIGHTER");
        drag({{200, 400}, {800, 400}});
        useTool("FREETEXT");
        tap({250, 700});
        QTest::keyClicks(layer()->textEntryCallout()->textarea, "Kept");
        QTest::mouseClick(layer()->textEntryCallout()->okBtn, Qt::LeftButton);
        restart();

        // restart() leaves AP as it was, with annotation mode still on. Turning it off ensures
        // that the layer below appears because of the stored marks and not because of the mode.
        AP::i()->setInAnnotationMode(false);
        AP::i()->annotationEnabled.set(true);
        QVERIFY(open("restart", 3, false));
        QVERIFY(layer());  // shown: the page has stored annotations
        QVERIFY(!layer()->inputEnabled());
        const double s = layer()->scale();
        // Halfway along the stroke from x = 200 to x = 800.
        QVERIFY(alphaAt(layer()->ink(), QPointF(500, 400) * s) > 0);
        QCOMPARE(layer()->labels().size(), 1);
        QCOMPARE(layer()->labels().first()->text(), QString("Kept"));
        // The screenshot waits for the page's final drawing, which arrives some time after the
        // page itself.
        QTRY_VERIFY(current()->vectorShown());
        shoot(m_host.get(), "page-with-marks-and-label");

        // Zoomed: the yellow of the stroke is where the page point went.
        m_strip->zoomTo(2);
        // Positions are measured after the zoom has ended, since the mapping changes while it
        // runs.
        QTRY_VERIFY(!m_strip->zooming());
        QTest::qWait(300);
        const QPoint p = viewPoint({500, 400});
        // The page point has to be in view, as pixelColor() below is valid just inside the grabbed
        // image.
        QVERIFY(m_strip->viewport()->rect().contains(p));
        const QImage shot = m_strip->viewport()->grab().toImage();
        const QColor c = shot.pixelColor(p);
        // Translucent yellow leaves red and green high and lowers blue: over white, 35 percent
        // yellow gives a blue of about 166, below the limit of 190. Ranges are used because paper
        // and smoothing shift the exact values.
        QVERIFY2(c.red() > 180 && c.green() > 180 && c.blue() < 190, qPrintable(c.name()));
        // The same page point worked out a second way, from the page's image box and ratio without
        // the layer. Both agreeing within a pixel shows that the layer lies exactly over the page
        // image.
        const QPoint q = m_strip->mapFromScene(
            current()->mapToScene(current()->imageBox().topLeft() + QPointF(500, 400) * current()->ratio()));
        QVERIFY((p - q).manhattanLength() <= 1);
    }

    void layerAtDoublePageSizeKeepsPlaces() {
        ViewerFixture fx(m_storage, "double");
        fx.sections = {{"News", 1}};
        fx.write();
        m_pub = load(fx);
        const PageModelPtr page = m_pub->sections.first()->pages.first();
        // The inner lists are wrapped in QVariant to keep the nesting, since braces around a
        // single QVariantList can be taken as a copy of that list and lose a level. The label has
        // no uid on purpose; see the last check.
        QVariantMap entry{
            {"drawingData", QVariantList{QVariant(QVariantList{QVariant(QVariantList{20, 0x0000FF, "PEN"}),
                                                               QVariant(QVariantList{100, 100}),
                                                               QVariant(QVariantList{900, 100})})}},
            {"textData", QVariantList{QVariantMap{{"text", "x"},
                                                  {"x", 0.5},
                                                  {"y", 0.25},
                                                  {"fontSize", 20},
                                                  {"isSymbol", false},
                                                  {"color", 0xFF0000}}}}};
        // Stored before the layer is made, because the layer draws what the store holds for its
        // page.
        LocalStore::named("rzstore")->setValue(
            "annotationData", QVariantMap{{"double", QVariantMap{{"News", QVariantMap{{"1", entry}}}}}});
        ViewerContext viewer(AP::i(), nullptr);
        QGraphicsScene scene;
        AnnotationLayer layer(viewer, page);
        layer.setLayerSize({500, 650});
        scene.addItem(&layer);
        QCOMPARE(layer.scale(), 0.5);
        QCOMPARE(layer.labels().size(), 1);
        // 0.5 x 500 = 250 and 0.25 x 650 = 162.5. Font size and strokes are in page pixels
        // instead, so they are multiplied by the scale: 20 becomes 10, and the stroke at y = 100
        // is drawn at y = 50.
        QCOMPARE(layer.labels().first()->pos(), QPointF(250, 162.5));
        QCOMPARE(layer.labels().first()->fontSize(), 10.0);
        QCOMPARE(alphaAt(layer.ink(), {250, 50}), 255);
        // A new size rebuilds strokes and labels from the stored values, not from the ones on
        // show, so repeated resizing adds no rounding errors. The old label must be replaced, not
        // joined by a second one.
        layer.setLayerSize({1000, 1300});
        QCOMPARE(layer.labels().size(), 1);
        QCOMPARE(layer.labels().first()->pos(), QPointF(500, 325));
        QCOMPARE(layer.labels().first()->fontSize(), 20.0);
        QCOMPARE(alphaAt(layer.ink(), {500, 100}), 255);
        // The stroke reaches 10 pixels either side of y = 100, so 120 is clear of it.
        QCOMPARE(alphaAt(layer.ink(), {500, 120}), 0);  // width 20 x scale 1
        // The rebuilt record took the new label's identifier.
        QCOMPARE(labelsOf("double", "News", 1)[0].toMap()["uid"].toString(), layer.labels().first()->uid());
        // A scene deletes the items it holds, and this layer is a local variable, so it is taken
        // out before both go out of scope.
        scene.removeItem(&layer);
    }

    void oneMovementStrokeIsADotOnlyForEqualPoints_data() {
        QTest::addColumn<QPointF>("second");
        QTest::addColumn<bool>("lineDrawn");
        QTest::newRow("equal points: a dot") << QPointF(100, 100) << false;
        QTest::newRow("one movement: a line") << QPointF(400, 100) << true;
        QTest::newRow("imported texts: a line") << QPointF(400, 100.0) << true;
    }
    void oneMovementStrokeIsADotOnlyForEqualPoints() {
        QFETCH(QPointF, second);
        QFETCH(bool, lineDrawn);
        ViewerFixture fx(m_storage, "dots");
        fx.sections = {{"News", 1}};
        fx.write();
        m_pub = load(fx);
        // The row's name decides whether coordinates are stored as text, so renaming the
        // "imported" row would silently turn that case into a copy of the one before it.
        const bool texts = QString(QTest::currentDataTag()).startsWith("imported");
        auto coord = [&](double v) { return texts ? QVariant(QString::number(v)) : QVariant(v); };
        const QVariantList record{QVariant(QVariantList{10, 0, "PEN"}),
                                  QVariant(QVariantList{coord(100), coord(100)}),
                                  QVariant(QVariantList{coord(second.x()), coord(second.y())})};
        LocalStore::named("rzstore")->setValue(
            "annotationData",
            QVariantMap{
                {"dots",
                 QVariantMap{{"News", QVariantMap{{"1", QVariantMap{{"drawingData",
                                                                     QVariantList{QVariant(record)}}}}}}}}});
        ViewerContext viewer(AP::i(), nullptr);
        QGraphicsScene scene;
        AnnotationLayer layer(viewer, m_pub->sections.first()->pages.first());
        scene.addItem(&layer);
        // At 1000 by 1300 the scale is 1, so the stored coordinates can be used on the ink as they
        // are.
        layer.setLayerSize({1000, 1300});
        QCOMPARE(alphaAt(layer.ink(), {100, 100}), 255);
        // (250, 100) is halfway between the two points. A dot of diameter 10 at (100, 100) ends at
        // 105, so the midpoint is opaque just when a line was drawn. The start point above is
        // covered in either case.
        QCOMPARE(alphaAt(layer.ink(), {250, 100}) == 255, lineDrawn);
        scene.removeItem(&layer);
    }

    void clearLeavesTheEntryNullAndTrashAsksFirst() {
        QVERIFY(open("clear"));
        useTool("PEN");
        drag({{100, 100}, {200, 200}});
        QVERIFY(current()->page()->hasAnnotations());
        // No label is selected, so the trash concerns the whole page and opens a question instead
        // of deleting.
        QTest::mouseClick(m_bar->trash, Qt::LeftButton);
        auto* confirm = qobject_cast<SimpleConfirm*>(PopUpManager::topmost());
        QVERIFY(confirm);
        QVERIFY(!strokesOf("clear", "News", 1).isEmpty());  // nothing yet
        // Answers yes. The marks are removed during this call, so the checks follow without a
        // wait.
        confirm->close(true);
        const QVariant entry = pageEntry("clear", "News", 1);
        // The page's key has to stay with a null value. The key is checked apart from the value,
        // because pageEntry() gives the same result for a key that is missing.
        QVERIFY(annotationData()["clear"].toMap()["News"].toMap().contains("1"));
        QVERIFY(!entry.isValid() || entry.isNull());
        QVERIFY(!current()->page()->hasAnnotations());
        QCOMPARE(alphaAt(layer()->ink(), QPointF(150, 150) * layer()->scale()), 0);
        QVERIFY(!LocalStore::named("rzstore")->isDirty());
        // Nothing stored: exporting says so and writes nothing.
        const QString out = m_dir->path() + "/home";
        QDir().mkpath(out);
        QTest::mouseClick(m_bar->settings, Qt::LeftButton);
        AnnotationSettingsCallout* settings = m_bar->settingsCallout();
        settings->exportFolder = out;
        // Called directly for its return value: an empty path means that no file was written.
        QCOMPARE(settings->exportAnnotations(), QString());
        // The test environment installs a presenter that records alerts instead of showing them,
        // so messages can be read back without a window to dismiss.
        auto* alerts = dynamic_cast<RecordingAlertPresenter*>(C::alertPresenter());
        QVERIFY(alerts && !alerts->alerts.isEmpty());
        QCOMPARE(alerts->alerts.last().message, QString("There are no annotations to export."));
        QVERIFY(QDir(out).isEmpty());
    }

    void toolsCalloutSetsTheTools() {
        // The three sizes grow by the golden ratio: 14, then about 22.65, then about 36.65.
        QCOMPARE(AnnotationTextSizes::SMALL, 14.0);
        QCOMPARE(AnnotationTextSizes::MEDIUM, 14 * 1.61803398875);
        QCOMPARE(AnnotationTextSizes::LARGE, 36.65247584250329);
        QVERIFY(open("tools"));
        useTool("HIGHLIGHTER");
        // The button shows a different symbol for each tool, given as private-use characters of an
        // icon font. The second check, after the pen is chosen, confirms that it follows AP.
        QCOMPARE(m_bar->toolsCalloutBtn->text(), QString(QChar(0xF1FC)));
        shoot(m_host.get(), "annotation-bar");
        QTest::mouseClick(m_bar->toolsCalloutBtn, Qt::LeftButton);
        AnnotationToolsCallout* tools = m_bar->toolsCallout();
        QVERIFY(tools && tools->isOpen());
        QCOMPARE(tools->selectedTool(), QString("HIGHLIGHTER"));
        ToolsDetailGroup* g = tools->toolsDetailGroup;
        QCOMPARE(g->sampleGraphic->diameter(), 30.0);
        QCOMPARE(g->sampleGraphic->sampleColor(), 0xFFFF00u);
        // The sample in the callout is shown at half opacity, while ink on the page is drawn at
        // 0.35; the two values are separate.
        QCOMPARE(g->sampleGraphic->sampleAlpha(), 0.5);
        // The choice of colours depends on the tool: six for the highlighter, three for the pen
        // and for text, and none for the fourth tool row.
        QCOMPARE(g->colorRows().size(), 6);
        QCOMPARE(g->selectedColor(), qint64(0xFFFF00));
        QTest::qWait(50);
        QImage shot = m_host->grab().toImage();
        shot.save(screensDir() + "/tools-callout-highlighter.png");

        // The pen: a colour pick and the slider write AP.
        QTest::mouseClick(tools->toolRows()[2], Qt::LeftButton);
        QCOMPARE(AP::i()->currentTool(), QString("PEN"));
        QCOMPARE(m_bar->toolsCalloutBtn->text(), QString(QChar(0xF040)));
        QCOMPARE(g->colorRows().size(), 3);
        QTest::mouseClick(g->colorRows()[2], Qt::LeftButton);
        QCOMPARE(AP::i()->currentPenColor.get(), 0xFF0000u);
        // Setting the slider has to reach both the pen size in AP and the sample's diameter.
        g->horizontalBar->setValue(16);
        QCOMPARE(AP::i()->currentPenSize.get(), 16.0);
        QCOMPARE(g->sampleGraphic->diameter(), 16.0);

        QTest::mouseClick(tools->toolRows()[3], Qt::LeftButton);
        QCOMPARE(g->sampleGraphic->sampleColor(), 0xF9F9F9u);
        QCOMPARE(g->sampleGraphic->diameter(), 30.0);
        QVERIFY(g->colorRows().isEmpty());

        QTest::mouseClick(tools->toolRows()[0], Qt::LeftButton);
        QCOMPARE(AP::i()->currentTool(), QString("FREETEXT"));
        QVERIFY(AP::i()->textMode.get());
        QCOMPARE(g->sampleText->font().pixelSize(), 14);
        QCOMPARE(g->colorRows().size(), 3);
        QCOMPARE(g->selectedColor(), qint64(0xFF0000));
        QCOMPARE(g->selectedTextSizeIndex(), 0);
        QTest::mouseClick(g->textSizeButtons()[2], Qt::LeftButton);
        QCOMPARE(AP::i()->textSize.get(), AnnotationTextSizes::LARGE);
        // A plain checkable button would switch itself off on a second click, leaving no text size
        // chosen.
        QTest::mouseClick(g->textSizeButtons()[2], Qt::LeftButton);  // tapped again: kept
        QCOMPARE(g->selectedTextSizeIndex(), 2);
        QCOMPARE(AP::i()->textSize.get(), AnnotationTextSizes::LARGE);
        QTest::qWait(50);
        // The callout's content changes height when the tool changes, so the picture waits until
        // the height has settled at what the content asks for.
        QTRY_COMPARE(tools->content()->height(), tools->content()->sizeHint().height());
        shoot(m_host.get(), "tools-callout-freetext");
        tools->close();

        // The settings callout: the switch hides the layer; the export writes
        // the file into the user's folder and says where.
        useTool("PEN");
        // The export needs at least one stored mark, otherwise it ends in a message and writes no
        // file.
        drag({{100, 100}, {300, 300}});
        QTest::mouseClick(m_bar->settings, Qt::LeftButton);
        AnnotationSettingsCallout* settings = m_bar->settingsCallout();
        QVERIFY(settings && settings->isOpen());
        QTest::qWait(50);
        shoot(m_host.get(), "export-callout");
        const QString path = exportThrough(settings);
        QVERIFY(!path.isEmpty());
        QVERIFY(!settings->isOpen());  // not left open beneath the message
        // The name carries the guid given to open(), here "tools", after the plus sign.
        QCOMPARE(QFileInfo(path).fileName(), QString("Fixture issue+tools."));
        QVERIFY(QFile::exists(path));
        auto* alerts = dynamic_cast<RecordingAlertPresenter*>(C::alertPresenter());
        QVERIFY(alerts->alerts.last().message.contains(QDir::toNativeSeparators(path)));
        // Imitates the application coming to the front again, and the wait gives anything that
        // reacts to it time to run before the file is looked for.
        Runtime::fireActivate();  // the file the reader wrote is kept
        QTest::qWait(50);
        QVERIFY(QFile::exists(path));
        settings->showAnnotationToggleSwitch->click();
        QVERIFY(!AP::i()->showAnnotation.get());
        // The show setting is already off, so leaving the mode removes the layer.
        AP::i()->setInAnnotationMode(false);
        QVERIFY(!layer());
    }

    // The settings callout and the export's message speak the reader's language.
    void settingsCalloutSpeaksTheReadersLanguage_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("show");
        QTest::addColumn<QString>("exportText");
        QTest::addColumn<QString>("exportedTitle");
        // The expected texts are written out here instead of being looked up, so a missing
        // translation fails the test.
        QTest::newRow("en_US") << "en_US" << "Show annotations" << "Export annotations" << "Annotations exported";
        QTest::newRow("de_DE") << "de_DE" << "Anmerkungen anzeigen" << "Anmerkungen exportieren"
                               << "Anmerkungen exportiert";
    }
    void settingsCalloutSpeaksTheReadersLanguage() {
        QFETCH(QString, locale);
        QFETCH(QString, show);
        QFETCH(QString, exportText);
        QFETCH(QString, exportedTitle);
        // The application's own strings are loaded and the language chosen before open(), so the
        // bar and its callouts are built with them.
        QVERIFY(loadShippedStrings());
        RM::setLocaleChain({locale});
        // The guard restores English however the test ends, including an early return from a
        // failed check. Without it a German run could leak into the tests that follow.
        auto restore = qScopeGuard([] { RM::setLocaleChain({QStringLiteral("en_US")}); });
        QVERIFY(open("language"));
        useTool("PEN");
        drag({{100, 100}, {300, 300}});
        QTest::mouseClick(m_bar->settings, Qt::LeftButton);
        AnnotationSettingsCallout* settings = m_bar->settingsCallout();
        QVERIFY(settings && settings->isOpen());
        QCOMPARE(settings->showAnnotationLabel->text(), show);
        QCOMPARE(settings->exportLabel->text(), exportText);
        // The switch carries no text of its own in either language, on or off.
        const bool shown = settings->showAnnotationToggleSwitch->isChecked();
        // Tries the opposite state first and ends on the original one, so the setting is unchanged
        // for the export below.
        for (bool on : {!shown, shown}) {
            settings->showAnnotationToggleSwitch->setChecked(on);
            QCOMPARE(settings->showAnnotationToggleSwitch->currentLabel(), QString());
        }
        const QString path = exportThrough(settings);
        QVERIFY(!path.isEmpty());
        auto* alerts = dynamic_cast<RecordingAlertPresenter*>(C::alertPresenter());
        QCOMPARE(alerts->alerts.last().title, exportedTitle);
        QVERIFY(alerts->alerts.last().message.contains(QDir::toNativeSeparators(path)));
        // The placeholder of the translated message must have been replaced by the path.
        QVERIFY(!alerts->alerts.last().message.contains(QStringLiteral("%@")));
    }

    void importOnAFreshStoreDrawsTheMarksOnTheirPages() {
        // An exported file names its issue by guid.
        const QString trip = QStringLiteral("5d0b7a64-2c1e-4f3a-9b8d-6e7f8091a2b3");
        QVERIFY(open(trip));
        useTool("HIGHLIGHTER");
        drag({{200, 300}, {700, 300}});
        // turnTo() counts from 0 and currentPage() from 1, so index 2 is page 3. The wait makes
        // sure that the pen stroke lands on that page.
        m_strip->turnTo(2, false);
        QTRY_COMPARE(m_strip->currentPage(), 3);
        useTool("PEN");
        drag({{100, 900}, {600, 900}});
        const QString out = m_dir->path() + "/home";
        QDir().mkpath(out);
        const auto r = AnnotationFile::exportIssue(LocalStore::named("rzstore"), "Trip", trip, "kann", out);
        QCOMPARE(r.status, AnnotationFile::ExportResult::Status::Written);
        const QVariant before = annotationData()[trip];
        restart();
        // Another device: nothing stored.
        QFile::remove(LocalStore::filePathFor("rzstore"));
        LocalStore::resetAllForTests();
        AP::i()->setInAnnotationMode(false);
        AP::i()->annotationEnabled.set(true);
        QVERIFY(open(trip, 3, false));
        // No stored marks and no annotation mode, so there is no layer. One that appears later
        // must come from the import.
        QVERIFY(!layer());
        AnnImport importer;
        importer.so = LocalStore::named("rzstore");
        // The controller is the connection's context, so the link ends with it and the handler
        // cannot run after close().
        connect(&importer, &AnnImport::imported, m_controller,
                [this] { m_controller->annotationImported(); });
        // Hands over the path the way the system opens a document with the application. The result
        // is awaited, since the import need not finish within this call.
        Runtime::fireInvoke({r.path});
        QTRY_VERIFY(layer());
        const double s = layer()->scale();
        // (450, 300) is the middle of the highlighter stroke on page 1. The next check looks at
        // the middle of page 3's pen stroke, which must not show here.
        QVERIFY(alphaAt(layer()->ink(), QPointF(450, 300) * s) > 0);
        QCOMPARE(alphaAt(layer()->ink(), QPointF(350, 900) * s), 0);
        QCOMPARE(strokesOf(trip, "News", 1).size(), 1);
        QCOMPARE(strokesOf(trip, "News", 3).size(), 1);
        QCOMPARE(strokesOf(trip, "News", 3)[0].toList()[0].toList()[2].toString(), QString("PEN"));
        m_strip->turnTo(2, false);
        QTRY_COMPARE(m_strip->currentPage(), 3);
        QTRY_VERIFY(layer());
        QVERIFY(alphaAt(layer()->ink(), QPointF(350, 900) * s) > 0);
        Q_UNUSED(before);
    }

    // The open viewer hears the application's importer, made before the
    // issue was opened or announced while it is open: the strokes of an
    // imported document show on the page at once.
    void openViewerRedrawsWhatTheImporterWrote_data() {
        QTest::addColumn<bool>("madeWhileOpen");
        QTest::newRow("importer made before") << false;
        QTest::newRow("importer made while open") << true;
    }
    void openViewerRedrawsWhatTheImporterWrote() {
        QFETCH(bool, madeWhileOpen);
        const QString guid = QStringLiteral("7c1e2d3f-4a5b-4c6d-8e9f-0a1b2c3d4e5f");
        ViewerFixture fx(m_storage, guid);
        fx.sections = {{"News", 2}};
        fx.write();
        // Without the transition the pushed viewer does not spend time sliding in while the test
        // waits.
        ViewTransition::setDefaultDuration(0);
        AnnImport importer;
        importer.so = LocalStore::named("rzstore");
        // In this row the viewer finds the importer in AP when it opens; in the other it learns of
        // it through the signal sent further down.
        if (!madeWhileOpen) AP::i()->annImport = &importer;
        {
            // The inner block destroys the window and its viewer while the importer still exists,
            // so the viewer never holds on to an importer that is gone.
            QWidget window;
            window.resize(520, 760);
            auto* nav = new ViewNavigator(&window);
            nav->resize(window.size());
            nav->setFirstView([] { return new View; });
            PopUpManager::setStage(&window);
            window.show();
            auto* v = new Pubview;
            nav->pushView(v, QVariant::fromValue(fx.pubModel(7200)));
            QTRY_VERIFY_WITH_TIMEOUT(v->pagegroup()->elementCount() > 0 && !v->pagegroup()->showingAhead(), 10000);
            m_strip = v->pagegroup();
            QTRY_VERIFY(current() && current()->pageIsCurrent());
            QVERIFY(!layer());  // nothing stored for the page yet
            if (madeWhileOpen) {  // as the shell announces the importer it makes
                AP::i()->annImport = &importer;
                AP::i()->annotationImporterMade.dispatch(&importer);
            }
            // One drawing in the exchange format: numbers are text, colour parts run from 0 to 1,
            // so this is red, and the path is keyed by step, a moveto followed by a lineto. The
            // file format thus differs from the stored one, and the importer converts between
            // them.
            const QJsonObject stroke{
                {"section_name", "News"}, {"page_number", "1"}, {"pub_id", guid}, {"line_width", "20"},
                {"color", QJsonArray{"1", "0", "0"}}, {"type", "pen"},
                {"path", QJsonObject{{"0", QJsonObject{{"points", QJsonArray{"{100, 100}"}}, {"type", "moveto"}}},
                                     {"1", QJsonObject{{"points", QJsonArray{"{800, 900}"}}, {"type", "lineto"}}}}}};
            const QString document = QString::fromUtf8(
                QJsonDocument(QJsonObject{{"pub_id", guid}, {"drawings", QJsonObject{{"0_1", stroke}}}})
                    .toJson());
            QCOMPARE(importer.importText(document).status, AnnotationFile::ImportResult::Status::Imported);
            // Checked without waiting: the viewer must have redrawn by the time importText()
            // returns.
            QVERIFY(layer());
            // The middle of the line from (100, 100) to (800, 900).
            QVERIFY(alphaAt(layer()->ink(), QPointF(450, 500) * layer()->scale()) > 0);
            m_strip = nullptr;
            // Pop-ups and the stage are released here because the window they refer to is a local
            // variable about to be destroyed.
            PopUpManager::removeAll();
            PopUpManager::setStage(nullptr);
        }
        // AP outlives this test function, so it must not keep the address of a local importer.
        AP::i()->annImport = nullptr;
    }

    void viewerEntersAnnotationModeFromItsNavigationBar() {
        ViewerFixture fx(m_storage, "viewer");
        fx.sections = {{"News", 2}};
        fx.write();
        ViewTransition::setDefaultDuration(0);
        QWidget window;
        window.resize(520, 760);
        auto* nav = new ViewNavigator(&window);
        nav->resize(window.size());
        nav->setFirstView([] { return new View; });
        PopUpManager::setStage(&window);
        window.show();
        auto* v = new Pubview;
        nav->pushView(v, QVariant::fromValue(fx.pubModel(7100)));
        // The strip gets its pages after the push returns, so nothing on it is touched until they
        // are there.
        QTRY_VERIFY_WITH_TIMEOUT(v->pagegroup()->elementCount() > 0 && !v->pagegroup()->showingAhead(), 10000);
        QTRY_VERIFY(v->isActive());
        auto* bar = v->findChild<AnnotationBar*>();
        QVERIFY(bar);
        QVERIFY(!bar->isVisible());
        QVERIFY(v->navbar()->annotationToggle->isVisible());
        // The demo publisher's dark red: the lit pen reads on the mode's blue bar.
        Colors::BRAND_COLOR.set(0x9E1B32);
        QTest::mouseClick(v->navbar()->annotationToggle, Qt::LeftButton);
        QVERIFY(AP::i()->inAnnotationMode());
        QTRY_VERIFY(bar->isVisible());
        {
            NavbarButton* pen = v->navbar()->annotationToggle;
            const QImage navbar = v->navbar()->grab().toImage();
            // The button's rectangle is mapped into the bar's coordinates, because the picture is
            // of the whole bar. Measuring painted pixels covers both the icon colour and the
            // ground it really stands on.
            const PixelContrast::Measure m = PixelContrast::measure(navbar, QRect(pen->mapTo(v->navbar(), QPoint(0, 0)), pen->size()));
            QCOMPARE(m.ground, AP::i()->toolbarColor.get());
            QVERIFY2(m.ratio >= Colors::MIN_TEXT_CONTRAST,
                     qPrintable(QStringLiteral("pen %1 on %2: %3")
                                    .arg(m.ink, 6, 16, QLatin1Char('0'))
                                    .arg(m.ground, 6, 16, QLatin1Char('0'))
                                    .arg(m.ratio)));
        }
        QCOMPARE(bar->pub, v->pub());
        m_strip = v->pagegroup();
        QVERIFY(layer() && layer()->inputEnabled());
        // The default tool, the highlighter, draws on the page and turns none.
        drag({{150, 500}, {500, 520}, {850, 540}});
        QCOMPARE(strokesOf("viewer", "News", 1).size(), 1);
        QCOMPARE(v->pagegroup()->currentPage(), 1);
        QTRY_VERIFY(current()->vectorShown());
        QTest::qWait(100);
        shoot(&window, "viewer-in-annotation-mode");
        QTest::mouseClick(v->navbar()->annotationToggle, Qt::LeftButton);
        QVERIFY(!bar->isVisible());
        QVERIFY(layer() && !layer()->inputEnabled());  // still shown: annotations are shown
        // The strip belongs to the local window, so the borrowed pointer is cleared before that
        // window goes.
        m_strip = nullptr;
        PopUpManager::removeAll();
    }
};

// Supplies main() with a QApplication. The moc output is included after it because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(TestAnnotationLayer)
#include "tst_annotationlayer.moc"
