// The data group (virtual and make-all layouts, recycling by factory, taps and
// selection, the content header) and picture loading (complete pictures only,
// failures naming their address).
#include <QBuffer>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include "platform/ui/DataGroup.h"
#include "platform/ui/ImageDisplay.h"
#include "platform/ui/ImageLoader.h"

namespace {
// Number of counting renderers that hold valid data now. It is shared by all tests, so a test that
// reads it sets it to 0 first.
int g_boundNow = 0;

// A label that records what the group does to it: the data it holds, how often it was bound and
// whether it is selected.
class CountingRenderer : public QLabel, public DataRenderer {
public:
    explicit CountingRenderer(QWidget* p) : QLabel(p) {}
    // A renderer deleted while still bound has to leave the count too, or g_boundNow would stay
    // too high.
    ~CountingRenderer() override {
        if (m_data.isValid()) --g_boundNow;
    }
    // Takes the old value out of the count before adding the new one. Rebinding from 3 to 7 leaves
    // g_boundNow unchanged, while an invalid QVariant lowers it by one.
    void setData(const QVariant& d) override {
        if (m_data.isValid()) --g_boundNow;
        if (d.isValid()) ++g_boundNow;
        m_data = d;
        setText(d.toString());
        ++binds;
    }
    QVariant data() const override { return m_data; }
    void setSelected(bool s) override { selected = s; }
    QVariant m_data;
    // Counts every setData call, including those that take the data away.
    int binds = 0;
    bool selected = false;
};

// Adds nothing but a type of its own, by which dynamic_cast can tell which factory made a
// renderer.
class OtherRenderer : public CountingRenderer {
public:
    using CountingRenderer::CountingRenderer;
};

QWidget* makeCounting(QWidget* p) { return new CountingRenderer(p); }
QWidget* makeOther(QWidget* p) { return new OtherRenderer(p); }

QVariantList numbers(int n) {
    QVariantList out;
    for (int i = 0; i < n; ++i) out << i;
    return out;
}

// Encodes a solid red picture in memory. The buffer writes straight into bytes, so the array is
// complete once save returns.
QByteArray png(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
}
}  // namespace

// Most tests set up a DataGroup without showing it and call validateNow, which brings the layout
// up to date at once instead of waiting for the event loop.
class TstDataGroup : public QObject {
    Q_OBJECT
private slots:
    void virtualLayoutMakesOnlyVisibleCells_data() {
        QTest::addColumn<bool>("virtualMode");
        QTest::addColumn<int>("expectedMax");
        QTest::newRow("virtual")
            << true << 4 * 6;  // 3 visible rows and a margin row each side (and one cut row), 4 columns
        QTest::newRow("make-all") << false << 1000;
    }
    void virtualLayoutMakesOnlyVisibleCells() {
        QFETCH(bool, virtualMode);
        QFETCH(int, expectedMax);
        g_boundNow = 0;
        DataGroup g;
        g.setVirtualMargin(-1);
        g.resize(400, 300);
        g.setTileSize(100, 100);
        g.setRequestedColumnCount(4);
        g.setUseVirtualLayout(virtualMode);
        g.setRendererFunction([](const QVariant&) -> DataGroup::Factory { return &makeCounting; });
        g.setDataProvider(numbers(1000));
        g.validateNow();
        QVERIFY(g.rendererCount() <= expectedMax);
        if (!virtualMode) QCOMPARE(g.rendererCount(), 1000);
        // The group's own list and the counter have to agree, so a renderer that is out of use may
        // not keep its data.
        QCOMPARE(g_boundNow, int(g.boundRenderers().size()));
        // 1000 items in 4 columns make 250 rows of 100 pixels, 25000 in all.
        QCOMPARE(g.contentSize(), QSize(400, 250 * 100));
        // Scroll steps rebind the renderers without making new ones.
        g.setVerticalScrollPosition(1000);
        g.validateNow();
        // Taken after a first scroll away from the top, because only there can margin rows lie on
        // both sides of the view. From here on the number of renderers made must not grow.
        const int made = g.rendererMadeCount();
        QVERIFY(made <= expectedMax);
        g.setVerticalScrollPosition(5000);
        g.validateNow();
        QCOMPARE(g.rendererMadeCount(), made);
        auto* r = dynamic_cast<CountingRenderer*>(g.rendererAt(200));  // row 50 at y 5000
        QVERIFY(r);
        QCOMPARE(r->data().toInt(), 200);
        // Cell 200 is row 50, column 0, and its content y of 5000 equals the scroll position, so
        // in the viewport it sits at the origin.
        QCOMPARE(r->geometry().topLeft(), QPoint(0, 0));
    }

    // A source of items gives only the items of the cells in view, and the
    // same grid as the list of those items.
    void sourceGivesOnlyTheItemsInView() {
        // Counts the calls of the source, which shows how many items the group really asks for.
        int made = 0;
        const auto source = [&made](int i) {
            ++made;
            return QVariant(i);
        };
        DataGroup g;
        g.resize(400, 300);
        g.setTileSize(100, 100);
        g.setRequestedColumnCount(4);
        g.setRendererFunction([](const QVariant&) -> DataGroup::Factory { return &makeCounting; });
        g.setDataSource(10000, source);
        g.validateNow();
        QCOMPARE(g.length(), 10000);
        QCOMPARE(g.contentSize(), QSize(400, 2500 * 100));
        QVERIFY(made > 0);
        QVERIFY(made <= 2 * 4 * 6);  // the factory choice and the binding of each cell in range
        g.setVerticalScrollPosition(5000);
        g.validateNow();
        auto* r = dynamic_cast<CountingRenderer*>(g.rendererAt(200));
        QVERIFY(r);
        QCOMPARE(r->data().toInt(), 200);
        QCOMPARE(g.itemAt(9999).toInt(), 9999);
        // Valid indexes end at 9999, and the one after that gives an invalid QVariant.
        QVERIFY(!g.itemAt(10000).isValid());
        // Two layouts of at most 48 reads each make 96, and the few direct reads above fit easily
        // below 200 of the 10000 items.
        QVERIFY(made < 200);
        // The whole list is read once, when asked for.
        QCOMPARE(g.dataProvider(), numbers(10000));
        // Removing an item works on the list read from the source.
        g.removeItemAt(0);
        QCOMPARE(g.length(), 9999);
        // Item 0 is gone, so the value 1 has moved up to index 0.
        QCOMPARE(g.itemAt(0).toInt(), 1);
        // A list replaces the source.
        g.setDataProvider(numbers(3));
        QCOMPARE(g.length(), 3);
        QCOMPARE(g.itemAt(2).toInt(), 2);
    }

    void renderersAreReusedOnlyForTheirFactory() {
        DataGroup g;
        g.resize(100, 100);
        g.setTileSize(100, 50);
        // Odd numbers ask for one factory and even ones for the other, so neighbouring rows never
        // share a factory.
        g.setRendererFunction([](const QVariant& v) -> DataGroup::Factory {
            return v.toInt() % 2 ? DataGroup::Factory(&makeOther) : DataGroup::Factory(&makeCounting);
        });
        g.setDataProvider(numbers(100));
        g.validateNow();
        for (int step = 0; step < 40; ++step) {
            // Each step moves by exactly one row of 50 pixels, so the row that comes in has the
            // other parity than the one next to it.
            g.setVerticalScrollPosition(step * 50);
            g.validateNow();
            for (QWidget* w : g.boundRenderers()) {
                auto* d = dynamic_cast<DataRenderer*>(w);
                const bool odd = d->data().toInt() % 2;
                // Checks both directions: an odd item must sit in an OtherRenderer, and an even
                // one must not.
                QCOMPARE(dynamic_cast<OtherRenderer*>(w) != nullptr, odd);
                QCOMPARE(d->owner(), &g);
            }
        }
        // By the last step, at y 1950, the items 0 to 40 have been in view. Fewer than 12
        // renderers for these 41 items means that they were reused.
        QVERIFY(g.rendererMadeCount() < 12);
    }

    void tapSelectsTheCellUnderIt() {
        DataGroup g;
        g.resize(300, 100);
        g.setOrientation(DataGroup::Orientation::Horizontal);
        g.setTileSize(100, 100);
        g.setGap(10);
        g.setSelectable(true);
        g.setRendererFunction([](const QVariant&) -> DataGroup::Factory { return &makeCounting; });
        g.setDataProvider(numbers(10));
        g.show();
        g.validateNow();
        // The spies start after the first layout, so they count only what the clicks and the later
        // setter cause.
        QSignalSpy clicked(&g, &DataGroup::itemClicked);
        QSignalSpy changed(&g, &DataGroup::selectionChanged);
        // The click goes to the renderer widget, in its own coordinates, and the group has to take
        // it as a tap on cell 1.
        QTest::mouseClick(g.rendererAt(1), Qt::LeftButton, {}, QPoint(50, 50));
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.first().first().toInt(), 1);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(g.selectedIndex(), 1);
        // The group passes the selection on to the bound renderer as well as keeping the index.
        QVERIFY(dynamic_cast<CountingRenderer*>(g.rendererAt(1))->selected);
        // The same cell again is no change of the selection.
        QTest::mouseClick(g.rendererAt(1), Qt::LeftButton, {}, QPoint(50, 50));
        QCOMPARE(changed.size(), 1);
        // The selection set from code is no user change.
        g.setSelectedIndex(2);
        QCOMPARE(changed.size(), 1);
        // Without a signal the old cell must still lose its selected look.
        QVERIFY(!dynamic_cast<CountingRenderer*>(g.rendererAt(1))->selected);
    }

    void headerScrollsWithTheCells() {
        DataGroup g;
        g.resize(200, 200);
        g.setTileSize(200, 100);
        auto* header = new QLabel(QStringLiteral("header"));
        g.setHeader(header);
        g.setHeaderHeight(150);
        g.setRendererFunction([](const QVariant&) -> DataGroup::Factory { return &makeCounting; });
        g.setDataProvider(numbers(5));
        g.validateNow();
        QCOMPARE(g.cellRect(0).top(), 150);
        // The header's 150 pixels and five cells of 100 make 650.
        QCOMPARE(g.contentSize().height(), 650);
        g.setVerticalScrollPosition(100);
        g.validateNow();
        // The header belongs to the content: scrolled by 100, its top moves from 0 to -100.
        QCOMPARE(header->geometry().top(), -100);
        QCOMPARE(g.indexAt(QPoint(10, 60)), 0);  // content y 160: cell 0 spans 150..250
        // Viewport y 160 plus the scroll of 100 is content y 260, and cell 1 spans 250 to 350.
        QCOMPARE(g.indexAt(QPoint(10, 160)), 1);
        QCOMPARE(g.indexAt(QPoint(10, 20)), -1);  // the header
    }

    // One column with rows of their own height (short letter headers).
    void rowsOfTheirOwnHeight() {
        DataGroup g;
        g.resize(200, 300);
        g.setTileSize(200, 100);
        // Every fifth item, from 0 on, is 20 high and the others 100, so each run of five takes
        // 420 pixels.
        g.setItemHeightFunction([](const QVariant& v) { return v.toInt() % 5 == 0 ? 20 : 100; });
        g.setRendererFunction([](const QVariant&) -> DataGroup::Factory { return &makeCounting; });
        g.setDataProvider(numbers(1000));
        g.validateNow();
        QCOMPARE(g.cellRect(0), QRect(0, 0, 200, 20));
        QCOMPARE(g.cellRect(1), QRect(0, 20, 200, 100));
        // Cell 5 opens the second run of five and so starts at 420.
        QCOMPARE(g.cellRect(5), QRect(0, 420, 200, 20));
        // 1000 items are 200 such runs, 84000 pixels in all.
        QCOMPARE(g.contentSize().height(), 200 * (20 + 4 * 100));
        QCOMPARE(g.indexAt(QPoint(5, 430)), 5);
        // Cell 5 ends at 440, so y 445 already lies in cell 6.
        QCOMPARE(g.indexAt(QPoint(5, 445)), 6);
        // The furthest scroll position: the content height less the 300 pixels of the view.
        g.setVerticalScrollPosition(84000 - 300);
        g.validateNow();
        QVERIFY(g.rendererAt(999));
        // QRect::bottom is top plus height less 1, so a cell that ends exactly at the edge of a
        // 300 pixel view gives 299.
        QCOMPARE(g.rendererAt(999)->geometry().bottom(), 299);
        QVERIFY(g.rendererCount() <= 8);
        // Several columns: every cell is one tile again.
        g.setRequestedColumnCount(2);
        g.setTileSize(100, 100);
        // Cell 5 of two columns is row 2, column 1, hence x 100 and y 200. The item height
        // function no longer counts, and the new grid is read without a validateNow in between.
        QCOMPARE(g.cellRect(5), QRect(100, 200, 100, 100));
    }

    // A new, shorter list (a month picked in a category) shows only its own
    // cells; the renderers of the longer one are hidden, by plain list and
    // by source alike.
    void shorterListHidesTheCellsOfTheLonger() {
        for (bool bySource : {false, true}) {
            DataGroup g;
            g.resize(300, 300);
            g.setTileSize(100, 100);
            g.setRendererFunction([](const QVariant&) -> DataGroup::Factory { return &makeCounting; });
            // Child widgets report isVisible only when their parents are shown, so without this
            // the count below would be 0 in any case.
            g.show();
            g.setDataProvider(numbers(6));
            g.validateNow();
            if (bySource)
                g.setDataSource(3, [](int i) { return QVariant(i); });
            else
                g.setDataProvider(numbers(3));
            g.validateNow();
            int visible = 0;
            // Looks at the widgets in the viewport rather than at the group's own list, so a
            // leftover renderer that the group has lost track of is counted too.
            for (QWidget* w : g.viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (w->isVisible()) ++visible;
            QCOMPARE(visible, 3);
        }
    }

    void removingEveryItemTakesTheDataAway() {
        g_boundNow = 0;
        DataGroup g;
        g.resize(100, 300);
        g.setTileSize(100, 100);
        g.setRendererFunction([](const QVariant&) -> DataGroup::Factory { return &makeCounting; });
        g.setDataProvider(numbers(3));
        g.validateNow();
        QCOMPARE(g_boundNow, 3);
        g.removeAll();
        g.validateNow();
        QCOMPARE(g.length(), 0);
        // The count falls when a renderer is given an invalid QVariant or is deleted, so the group
        // may do either, but no renderer may live on with its old item.
        QCOMPARE(g_boundNow, 0);
    }

    void completePicturesOnly_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("ok");
        const QByteArray good = png(20, 30);
        QTest::newRow("png") << good << true;
        // The closing IEND chunk of a PNG is 12 bytes long, so cutting 20 takes it away along with
        // the last 8 bytes of the chunk before it.
        QTest::newRow("truncated png") << good.left(good.size() - 20) << false;
        QTest::newRow("html error page") << QByteArray("<html><body>404 Not Found</body></html>") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(Qt::blue);
        QByteArray jpg;
        QBuffer b(&jpg);
        b.open(QIODevice::WriteOnly);
        // Needs Qt's JPEG support: without it jpg stays empty and the "jpeg" row fails.
        img.save(&b, "JPG");
        QTest::newRow("jpeg") << jpg << true;
        QTest::newRow("truncated jpeg") << jpg.left(jpg.size() / 2) << false;
    }
    void completePicturesOnly() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ok);
        QString error;
        const QImage img = ImageLoader::decode(bytes, &error);
        // A null image and an error text go together: a good picture leaves the error empty, and a
        // bad one must fill it.
        QCOMPARE(!img.isNull(), ok);
        QCOMPARE(error.isEmpty(), ok);
    }

    void failureNamesTheAddress() {
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("nothing/bookshelf@2x.png"));
        ImageDisplay display;
        QSignalSpy failed(&display, &ImageDisplay::failed);
        display.setSource(missing);
        // QSignalSpy::wait sees only signals that come while it waits, so the failure has to
        // arrive through the event loop and not inside setSource.
        QVERIFY(failed.wait(2000));
        QCOMPARE(failed.first().at(0).toString(), missing);
        const QString error = failed.first().at(1).toString();
        QVERIFY(error.contains(QLatin1String("#2036")));
        // Skips the four characters of "URL:" and compares all that follows, so the address has to
        // be complete and the last thing in the message.
        QCOMPARE(error.mid(error.indexOf(QLatin1String("URL:")) + 4).trimmed(), missing);
        QVERIFY(!display.isLoaded());
    }

    void loadedPictureIsDrawnLetterboxed() {
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("c.png")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(png(50, 100));
        f.close();
        ImageDisplay display;
        display.resize(100, 100);
        display.setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        QSignalSpy loaded(&display, &ImageDisplay::loaded);
        // Given as a file URL here, while the failure test above uses a plain path.
        display.setSource(QUrl::fromLocalFile(f.fileName()).toString());
        QVERIFY(loaded.wait(2000));
        // A 50 by 100 picture fills the height of the 100 by 100 display at its own size. The 50
        // pixels left over are split by the horizontal centring, which puts it at x 25.
        QCOMPARE(display.drawnRect(), QRect(25, 0, 50, 100));
        const QImage shot = display.grab().toImage();
        QCOMPARE(QColor(shot.pixel(50, 50)), QColor(Qt::red));
    }
};

// The tests create widgets and pictures, so they need the full application object that QTEST_MAIN
// sets up.
QTEST_MAIN(TstDataGroup)
#include "tst_datagroup.moc"
