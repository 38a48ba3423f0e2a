// Draws small movies made for one feature each and compares the pictures
// with expectations computed from the geometry and colours of the case.

#include "ImageCompare.h"
#include "SwfBuilder.h"

#include "pagemovie/SwfCoverage.h"
#include "pagemovie/SwfLimits.h"
#include "pagemovie/SwfLoader.h"
#include "pagemovie/SwfPlayer.h"
#include "pagemovie/SwfRenderer.h"

#include "ThreadCpuTimer.h"
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <thread>

// Allocations through operator new of at least this many bytes fail while it
// is not 0, as they would when memory runs out.
std::atomic<std::size_t> g_failAllocationsFrom{0};

void* operator new(std::size_t size) {
    const std::size_t from = g_failAllocationsFrom.load(std::memory_order_relaxed);
    if (from && size >= from) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

SwfMoviePtr parse(const QByteArray& bytes) {
    const SwfLoadResult r = SwfLoader::loadBytes(bytes);
    if (!r.ok()) qWarning() << "load failed:" << r.error;
    return r.movie;
}

QImage draw(const SwfMoviePtr& movie, double scale = 1, const QColor& fill = Qt::white, int time = 0) {
    SwfRenderOptions o;
    o.time = time;
    return SwfRenderer::renderScaled(*movie, scale, fill, o);
}

// An expected picture from a colour function of movie pixel coordinates,
// averaged over n x n samples per pixel like an antialiased drawing.
// Gradients are sampled once per pixel, as renderers do.
QImage picture(int w, int h, const std::function<QColor(double, double)>& colorAt, int n = 4) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int r = 0, g = 0, b = 0;
            for (int sy = 0; sy < n; ++sy)
                for (int sx = 0; sx < n; ++sx) {
                    const QColor c = colorAt(x + (sx + 0.5) / n, y + (sy + 0.5) / n);
                    r += c.red();
                    g += c.green();
                    b += c.blue();
                }
            const int k = n * n;
            img.setPixel(x, y, qRgb((r + k / 2) / k, (g + k / 2) / k, (b + k / 2) / k));
        }
    return img;
}

QImage painted(int w, int h, const std::function<void(QPainter&)>& paint) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    paint(p);
    return img;
}

bool near(QRgb a, const QColor& b, int tolerance) {
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance &&
           std::abs(qBlue(a) - b.blue()) <= tolerance;
}

QString describe(QRgb c) { return QStringLiteral("(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)); }

#define CHECK_PIXEL(img, x, y, color, tol)                               \
    QVERIFY2(near((img).pixel(x, y), color, tol),                        \
             qPrintable(QStringLiteral("pixel %1,%2 is %3, expected %4") \
                            .arg(x)                                      \
                            .arg(y)                                      \
                            .arg(describe((img).pixel(x, y)))            \
                            .arg(describe(QColor(color).rgb()))))

#define CHECK_PICTURE(name, actual, expected, budget)                                              \
    do {                                                                                           \
        const ImageDifference d_ = compareImages(actual, expected);                                \
        if (!withinBudget(d_, budget))                                                             \
            QFAIL(qPrintable(QStringLiteral("%1 differs: %2, pictures in %3")                      \
                                 .arg(name, d_.describe(), saveFailure(name, actual, expected)))); \
    } while (0)

QColor lerp(const QColor& a, const QColor& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return QColor(int(std::lround(a.red() + (b.red() - a.red()) * t)),
                  int(std::lround(a.green() + (b.green() - a.green()) * t)),
                  int(std::lround(a.blue() + (b.blue() - a.blue()) * t)));
}

double toLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double toSrgb(double c) { return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055; }

QColor lerpLinear(const QColor& a, const QColor& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    auto m = [t](int x, int y) {
        return int(std::lround(255 * toSrgb(toLinear(x / 255.0) * (1 - t) + toLinear(y / 255.0) * t)));
    };
    return QColor(m(a.red(), b.red()), m(a.green(), b.green()), m(a.blue(), b.blue()));
}

// Adds a polygon to a winding-filled path, always in the same direction, so
// that overlapping pieces of one expected figure never cancel.
void addOriented(QPainterPath& path, QPolygonF polygon) {
    double area = 0;
    for (int i = 0; i < polygon.size(); ++i) {
        const QPointF& a = polygon[i];
        const QPointF& b = polygon[(i + 1) % polygon.size()];
        area += a.x() * b.y() - b.x() * a.y();
    }
    if (area < 0) std::reverse(polygon.begin(), polygon.end());
    path.addPolygon(polygon);
    path.closeSubpath();
}

// The corners of a straight stroke of half width h from a to b, without caps.
QPolygonF strokeBody(const QPointF& a, const QPointF& b, double h) {
    const QLineF l(a, b);
    const QPointF n = QPointF(-l.dy(), l.dx()) / l.length() * h;
    return QPolygonF({a + n, b + n, b - n, a - n});
}

// One red rectangle over the whole of a w x h movie.
SwfBuilder redRectangle(int w = 40, int h = 30) {
    SwfBuilder b(w, h);
    b.background(QColor(10, 20, 30));
    SwfShapeWriter s(1);
    const int fill = s.solid(Qt::red);
    s.style(-1, fill, -1);
    s.rect(0, 0, w * 20, h * 20);
    b.shape(1, s);
    b.place(1, 1);
    b.showFrame();
    return b;
}

}  // namespace

class TestPageMovie : public QObject {
    Q_OBJECT

private slots:
    void readsAllCompressions_data();
    void readsAllCompressions();
    void drawsBackgroundOnlyWhenAsked();
    void gradients_data();
    void gradients();
    void gradientStops_data();
    void gradientStops();
    void bitmapFills_data();
    void bitmapFills();
    void curvedEdge();
    void shapeOfManyEdges_data();
    void shapeOfManyEdges();
    void coverageFillMatchesQt_data();
    void coverageFillMatchesQt();
    void coverageFillSurvivesHugeCoordinates();
    void coverageBlendsOnlyWherePainterWouldAgree_data();
    void coverageBlendsOnlyWherePainterWouldAgree();
    void directBlendingDrawsAsThePainter();
    void shapeOutlinesFillAsTheirCurves_data();
    void shapeOutlinesFillAsTheirCurves();
    void outlineEndingOnTheClipsEdge_data();
    void outlineEndingOnTheClipsEdge();
    void fillStylesOnBothSidesOfEdges();
    void lineStyles_data();
    void lineStyles();
    void miterLimits_data();
    void miterLimits();
    void lineCaps_data();
    void lineCaps();
    void lineScaling_data();
    void lineScaling();
    void glyphRun_data();
    void glyphRun();
    void editText();
    void clipMask();
    void colorTransforms_data();
    void colorTransforms();
    void blendModes_data();
    void blendModes();
    void bitmaps_data();
    void bitmaps();
    void spritesAndTimeline();
    void errors_data();
    void errors();
    void missingFile();
    void smallPageLoadsUnderMemoryLimit();
    void allocationFailureIsALoadError();
    void damagedTagGivesPartialPicture();
    void hostileNestingStaysBounded();
    void hostileShapeSizesStayBounded_data();
    void hostileShapeSizesStayBounded();
    void bigShapePlacedOftenStaysBounded();
    void concurrentRenderingGivesSamePicture();
    void zoomedClipMatchesFullPicture();
    void asyncLoaderReportsLater();
    void playerSteppsAtFrameRate();
};

void TestPageMovie::readsAllCompressions_data() {
    QTest::addColumn<int>("compression");
    QTest::newRow("FWS") << int(SwfBuilder::Compression::None);
    QTest::newRow("CWS zlib") << int(SwfBuilder::Compression::Zlib);
    QTest::newRow("ZWS lzma") << int(SwfBuilder::Compression::Lzma);
    QTest::newRow("ZWS lzma without end marker") << int(SwfBuilder::Compression::Lzma) + 100;
}

void TestPageMovie::readsAllCompressions() {
    QFETCH(int, compression);
    SwfBuilder b = redRectangle(40, 30);
    if (compression >= 100) {
        compression -= 100;
        b.lzmaEndMarker = false;
    }
    b.frameRate = 12.5;
    b.version = compression == int(SwfBuilder::Compression::Lzma) ? 13 : 10;
    const QByteArray bytes = b.build(SwfBuilder::Compression(compression));
    const SwfMoviePtr movie = parse(bytes);
    QVERIFY(movie);
    QCOMPARE(int(movie->compression()), compression);
    QCOMPARE(movie->version(), b.version);
    QCOMPARE(movie->frameSize(), QSizeF(40, 30));
    QCOMPARE(movie->frameRate(), 12.5);
    QCOMPARE(movie->backgroundColor(), QColor(10, 20, 30));
    QVERIFY(movie->warnings().isEmpty());

    const QImage img = draw(movie, 2);
    QCOMPARE(img.size(), QSize(80, 60));
    CHECK_PICTURE(QStringLiteral("compression-%1").arg(compression), img,
                  picture(80, 60, [](double, double) { return QColor(Qt::red); }), ImageBudget());
}

void TestPageMovie::drawsBackgroundOnlyWhenAsked() {
    SwfBuilder b(40, 40);
    b.background(QColor(0, 128, 0));
    SwfShapeWriter s(1);
    s.style(-1, s.solid(Qt::blue), -1);
    s.rect(0, 0, 400, 400);
    b.shape(1, s);
    b.place(1, 1);
    b.showFrame();
    const SwfMoviePtr movie = parse(b.build());
    QVERIFY(movie);
    QImage plain = draw(movie, 1, Qt::black);
    CHECK_PIXEL(plain, 5, 5, Qt::blue, 2);
    CHECK_PIXEL(plain, 30, 30, Qt::black, 0);

    SwfRenderOptions o;
    o.drawBackground = true;
    const QImage withBackground = SwfRenderer::renderScaled(*movie, 1, Qt::black, o);
    CHECK_PIXEL(withBackground, 30, 30, QColor(0, 128, 0), 0);
    // The worker's preview size rule: floor of the scaled frame.
    QCOMPARE(SwfRenderer::renderScaled(*movie, 0.99).size(), QSize(39, 39));
}

void TestPageMovie::gradients_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("spread");
    QTest::addColumn<int>("interpolation");
    QTest::addColumn<double>("focal");
    QTest::newRow("linear pad") << 0x10 << 0 << 0 << 0.0;
    QTest::newRow("linear reflect") << 0x10 << 1 << 0 << 0.0;
    QTest::newRow("linear repeat") << 0x10 << 2 << 0 << 0.0;
    QTest::newRow("linear in linear RGB") << 0x10 << 0 << 1 << 0.0;
    QTest::newRow("radial pad") << 0x12 << 0 << 0 << 0.0;
    QTest::newRow("radial repeat") << 0x12 << 2 << 0 << 0.0;
    QTest::newRow("focal") << 0x13 << 0 << 0 << 0.6;
    QTest::newRow("focal negative") << 0x13 << 0 << 0 << -0.5;
}

void TestPageMovie::gradients() {
    QFETCH(int, type);
    QFETCH(int, spread);
    QFETCH(int, interpolation);
    QFETCH(double, focal);
    const int w = 200, h = 100;
    const QColor c0(255, 0, 0), c1(0, 255, 0), c2(0, 0, 255);
    // The gradient square spans 100 pixels (linear) or a radius of 40 pixels, centred.
    const double size = type == 0x10 ? 100 : 80;
    const double k = size * 20 / 32768.0;
    const QTransform m(k, 0, 0, k, 100 * 20, 50 * 20);

    SwfBuilder b(w, h);
    SwfShapeWriter s(4);
    const std::vector<SwfShapeWriter::Stop> stops =
        interpolation ? std::vector<SwfShapeWriter::Stop>{{0, c0}, {255, c1}}
                      : std::vector<SwfShapeWriter::Stop>{{0, c0}, {128, c1}, {255, c2}};
    s.style(-1, s.gradient(type, m, stops, spread, interpolation, focal), -1);
    s.rect(0, 0, w * 20, h * 20);
    b.shape(1, s);
    b.place(1, 1);
    b.showFrame();
    const SwfMoviePtr movie = parse(b.build());
    QVERIFY(movie);
    const QImage img = draw(movie);

    const QTransform inv = m.inverted();
    auto colorAt = [&](double x, double y) {
        const QPointF g = inv.map(QPointF(x * 20, y * 20));
        double t;
        if (type == 0x10) {
            t = (g.x() + 16384) / 32768;
        } else if (type == 0x12) {
            t = std::hypot(g.x(), g.y()) / 16384;
        } else {
            // Along the ray from the focal point through the pixel to the circle.
            const QPointF f(focal * 16384, 0);
            const QPointF d = g - f;
            const double a = d.x() * d.x() + d.y() * d.y();
            const double bq = 2 * (f.x() * d.x());
            const double cq = f.x() * f.x() - 16384.0 * 16384.0;
            const double sEdge = (-bq + std::sqrt(bq * bq - 4 * a * cq)) / (2 * a);
            t = a > 0 ? 1 / sEdge : 0;
        }
        if (spread == 1) {
            t = std::fmod(std::abs(t), 2.0);
            if (t > 1) t = 2 - t;
        } else if (spread == 2) {
            t = t - std::floor(t);
        }
        t = std::clamp(t, 0.0, 1.0);
        if (interpolation) return lerpLinear(c0, c1, t);
        const double mid = 128 / 255.0;
        return t < mid ? lerp(c0, c1, t / mid) : lerp(c1, c2, (t - mid) / (1 - mid));
    };
    const QImage expected = picture(w, h, colorAt, 1);
    ImageBudget budget;
    budget.max16 = 0.02;  // repeat seams
    CHECK_PICTURE(QStringLiteral("gradient-%1").arg(QTest::currentDataTag()), img, expected, budget);
    if (interpolation) {
        // Half way between red and green in linear light is much brighter than in sRGB.
        CHECK_PIXEL(img, 100, 50, lerpLinear(c0, c1, 0.5), 6);
        QVERIFY(qRed(img.pixel(100, 50)) > 160);
    }
}

void TestPageMovie::gradientStops_data() {
    QTest::addColumn<QList<int>>("ratios");
    QTest::addColumn<QList<QColor>>("colors");
    QTest::addColumn<int>("interpolation");
    const QColor red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255);
    QTest::newRow("two stops at one ratio make a hard edge")
        << QList<int>{0, 128, 128, 255} << QList<QColor>{red, red, blue, blue} << 0;
    QTest::newRow("two stops at the first ratio")
        << QList<int>{20, 20, 255} << QList<QColor>{red, blue, green} << 0;
    QTest::newRow("two stops at the last ratio")
        << QList<int>{0, 255, 255} << QList<QColor>{red, green, blue} << 0;
    QTest::newRow("hard edge in linear RGB")
        << QList<int>{0, 128, 128, 255} << QList<QColor>{red, green, blue, red} << 1;
    QTest::newRow("opaque to transparent")
        << QList<int>{0, 255} << QList<QColor>{red, QColor(0, 0, 255, 0)} << 0;
    QTest::newRow("transparent to opaque")
        << QList<int>{0, 255} << QList<QColor>{QColor(0, 255, 0, 0), red} << 0;
    QTest::newRow("translucent with a hard edge")
        << QList<int>{0, 100, 100, 255}
        << QList<QColor>{QColor(255, 0, 0, 255), QColor(0, 0, 255, 40), QColor(0, 255, 0, 200),
                         QColor(0, 0, 0, 0)}
        << 0;
    QTest::newRow("opaque to transparent in linear RGB")
        << QList<int>{0, 255} << QList<QColor>{red, QColor(0, 0, 255, 0)} << 1;
}

void TestPageMovie::gradientStops() {
    // A linear gradient whose square spans x = 50..305 of a 355 x 20 shape on
    // white, so that both padded ends show too and every ratio falls on a
    // pixel boundary. Colours and alpha between
    // two stops are interpolated straight (not premultiplied); of two stops
    // at one ratio the first ends the ramp before it, the second starts the
    // one after it.
    QFETCH(QList<int>, ratios);
    QFETCH(QList<QColor>, colors);
    QFETCH(int, interpolation);
    const int w = 355, h = 20;
    const double k = 255 * 20 / 32768.0;
    SwfBuilder b(w, h);
    SwfShapeWriter s(3);
    std::vector<SwfShapeWriter::Stop> stops;
    for (int i = 0; i < ratios.size(); ++i) stops.push_back({ratios[i], colors[i]});
    s.style(-1, s.gradient(0x10, QTransform(k, 0, 0, k, 3550, 200), stops, 0, interpolation), -1);
    s.rect(0, 0, w * 20, h * 20);
    b.shape(1, s);
    b.place(1, 1);
    b.showFrame();
    const SwfMoviePtr movie = parse(b.build());
    QVERIFY(movie);
    const QImage img = draw(movie, 1, Qt::white);

    auto straight = [&](double t) {
        auto rgba = [](const QColor& c) {
            return std::array<double, 4>{double(c.red()), double(c.green()), double(c.blue()),
                                         double(c.alpha())};
        };
        auto at = [&](int i) { return ratios[i] / 255.0; };
        t = std::clamp(t, 0.0, 1.0);
        if (t < at(0)) return rgba(colors.first());
        int i = 0;  // the last stop at or before t
        while (i + 1 < ratios.size() && at(i + 1) <= t) ++i;
        if (i + 1 == ratios.size()) return rgba(colors.last());
        const double u = (t - at(i)) / (at(i + 1) - at(i));
        const auto a = rgba(colors[i]), c = rgba(colors[i + 1]);
        std::array<double, 4> out;
        for (int ch = 0; ch < 4; ++ch) {
            out[ch] = ch < 3 && interpolation
                          ? 255 * toSrgb(toLinear(a[ch] / 255) +
                                         (toLinear(c[ch] / 255) - toLinear(a[ch] / 255)) * u)
                          : a[ch] + (c[ch] - a[ch]) * u;
        }
        return out;
    };
    auto onWhite = [&](double x, double) {
        const auto c = straight((x - 50) / 255);
        const double alpha = c[3] / 255;
        auto over = [&](double v) { return int(std::lround(v * alpha + 255 * (1 - alpha))); };
        return QColor(over(c[0]), over(c[1]), over(c[2]));
    };
    const QImage expected = picture(w, h, onWhite, 1);
    CHECK_PICTURE(QStringLiteral("gradient-stops-%1").arg(QTest::currentDataTag()), img, expected,
                  ImageBudget());
    // Where a collapsed stop or a premultiplied ramp would differ most. A
    // linear-RGB ramp is drawn through stops a few percent apart, which stay
    // within a few levels of the exact curve.
    const int tolerance = interpolation ? 20 : 6;
    for (int x : {25, 90, 120, 140, 160, 180, 210, 330})
        CHECK_PIXEL(img, x, 10, onWhite(x + 0.5, 0), tolerance);
}

void TestPageMovie::bitmapFills_data() {
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<bool>("smooth");
    QTest::newRow("clipped smoothed") << false << true;
    QTest::newRow("clipped unsmoothed") << false << false;
    QTest::newRow("repeating smoothed") << true << true;
    QTest::newRow("repeating unsmoothed") << true << false;
}

void TestPageMovie::bitmapFills() {
    QFETCH(bool, repeat);
    QFETCH(bool, smooth);
    const QColor texel[2][2] = {{Qt::red, Qt::green}, {Qt::blue, Qt::white}};  // [y][x]
    QImage bitmap(2, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) bitmap.setPixel(x, y, texel[y][x].rgb());

    SwfBuilder b(80, 80);
    b.losslessBitmap(7, bitmap, false);
    SwfShapeWriter s(3);
    // Each bitmap pixel covers 20 x 20 movie pixels.
    s.style(-1, s.bitmap(7, QTransform::fromScale(400, 400), repeat, smooth), -1);
    s.rect(0, 0, 1600, 1600);
    b.shape(1, s);
    b.place(1, 1);
    b.showFrame();
    const SwfMoviePtr movie = parse(b.build());
    QVERIFY(movie);
    const QImage img = draw(movie);

    if (!smooth) {
        const QImage expected = picture(80, 80, [&](double x, double y) {
            int tx = int(x / 20), ty = int(y / 20);
            tx = repeat ? tx % 2 : std::min(tx, 1);
            ty = repeat ? ty % 2 : std::min(ty, 1);
            return texel[ty][tx];
        });
        CHECK_PICTURE(QStringLiteral("bitmap-%1").arg(QTest::currentDataTag()), img, expected, ImageBudget());
    }
    // Texel centres keep their colour when smoothed.
    CHECK_PIXEL(img, 10, 10, Qt::red, 16);
    CHECK_PIXEL(img, 30, 10, Qt::green, 16);
    CHECK_PIXEL(img, 10, 30, Qt::blue, 16);
    if (repeat) {
        CHECK_PIXEL(img, 50, 50, Qt::red, 16);
        CHECK_PIXEL(img, 70, 50, Qt::green, 16);
    } else {
        // A clipped fill continues with its edge pixels.
        CHECK_PIXEL(img, 70, 70, Qt::white, 8);
        CHECK_PIXEL(img, 70, 10, Qt::green, 8);
        CHECK_PIXEL(img, 10, 78, Qt::blue, 8);
        // No wrap-around of the opposite edge where smoothing meets the border.
        CHECK_PIXEL(img, 0, 10, Qt::red, 12);
    }
    if (smooth) {
        // Between two texels the colours mix.
        const QRgb mid = img.pixel(20, 10);
        QVERIFY2(qRed(mid) > 60 && qGreen(mid) > 60, qPrintable(describe(mid)));
    }
}

void TestPageMovie::curvedEdge() {
    // The region between a parabola (quadratic curve) and its chord.
    SwfBuilder b(100, 100);
    SwfShapeWriter s(2);
    s.style(-1, s.solid(QColor(0, 0, 160)), -1);
    s.moveTo(200, 1800);
    s.curveTo(1000, -1400, 1800, 1800);
    s.lineTo(200, 1800);
    b.shape(1, s);
    b.place(1, 1);
    b.showFrame();
    const SwfMoviePtr movie = parse(b.build());
    QVERIFY(movie);
    const QImage img = draw(movie);
    const QImage expected = picture(100, 100, [](double x, double y) {
        if (x < 10 || x > 90) return QColor(Qt::white);
        const double t = (x - 10) / 80;
        const double curveY = 90 - 320 * t * (1 - t);
        return y > curveY && y < 90 ? QColor(0, 0, 160) : QColor(Qt::white);
    });
    CHECK_PICTURE(QStringLiteral("curved-edge"), img, expected, ImageBudget());
    CHECK_PIXEL(img, 50, 20, QColor(0, 0, 160), 4);
    CHECK_PIXEL(img, 15, 40, Qt::white, 4);
}

void TestPageMovie::shapeOfManyEdges_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("winding");
    QTest::newRow("even-odd at 1") << 1.0 << false;
    QTest::newRow("even-odd at 2.7") << 2.7 << false;
    QTest::newRow("nonzero at 1.3") << 1.3 << true;
}

void TestPageMovie::shapeOfManyEdges() {
    // Nested wavy rings of 4,800 curved edges in one fill: with the even-odd
    // rule every other ring is a hole, with the nonzero rule (all rings run
    // the same way) the whole is filled. The picture is that of the same
    // curves filled by QPainter.
    QFETCH(double, scale);
    QFETCH(bool, winding);
    const int size = 200;
    SwfBuilder b(size, size);
    SwfShapeWriter s(4);
    s.setWinding(winding);
    s.style(-1, s.solid(QColor(40, 90, 140)), -1);
    QPainterPath expectedPath;
    expectedPath.setFillRule(winding ? Qt::WindingFill : Qt::OddEvenFill);
    const int rings = 12, segments = 400;
    for (int r = 0; r < rings; ++r) {
        auto at = [&](double a) {
            const double radius = (12 + r * 7) * (1 + 0.05 * std::sin(a * 13 + r));
            return QPoint(int(std::lround((100 + radius * std::cos(a)) * 20)),
                          int(std::lround((100 + radius * std::sin(a)) * 20)));
        };
        const QPoint start = at(0);
        s.moveTo(start.x(), start.y());
        expectedPath.moveTo(QPointF(start) / 20);
        for (int i = 0; i < segments; ++i) {
            const double a0 = 2 * M_PI * i / segments, a1 = 2 * M_PI * (i + 1) / segments;
            const QPoint c = at((a0 + a1) / 2) * 2 - (at(a0) + at(a1)) / 2;
            const QPoint end = i + 1 == segments ? start : at(a1);
            s.curveTo(c.x(), c.y(), end.x(), end.y());
            expectedPath.quadTo(QPointF(c) / 20, QPointF(end) / 20);
        }
    }
    b.shape(1, s);
    b.place(1, 1);
    b.showFrame();
    const SwfMoviePtr movie = parse(b.build());
    QVERIFY(movie);
    const QImage img = draw(movie, scale);
    const int side = int(std::floor(size * scale));
    const QImage expected = painted(side, side, [&](QPainter& p) {
        p.scale(scale, scale);
        p.fillPath(expectedPath, QColor(40, 90, 140));
    });
    CHECK_PICTURE(QStringLiteral("many-edges-%1").arg(QTest::currentDataTag()), img, expected, ImageBudget());
    // A ring of colour and, with the even-odd rule, a hole inside it.
    CHECK_PIXEL(img, int(100 * scale), int((100 + 15.5) * scale), QColor(40, 90, 140), 8);
    CHECK_PIXEL(img, int(100 * scale), int((100 + 22.5) * scale),
                winding ? QColor(40, 90, 140) : QColor(Qt::white), 8);
}

// Wavy rings around (cx, cy), every other one running backwards.
QPainterPath wavyRings(double cx, double cy, int rings, double step, int segments, Qt::FillRule rule) {
    QPainterPath path;
    path.setFillRule(rule);
    for (int r = 0; r < rings; ++r) {
        auto at = [&](double a) {
            const double radius = (10 + r * step) * (1 + 0.06 * std::sin(a * 11 + r));
            return QPointF(cx + radius * std::cos(a), cy + radius * std::sin(a) * 1.4);
        };
        const bool backwards = r % 2 == 1 && rule == Qt::OddEvenFill;
        path.moveTo(at(0));
        for (int i = 1; i <= segments; ++i) {
            const double a0 = 2 * M_PI * (i - 1) / segments * (backwards ? -1 : 1);
            const double a1 = 2 * M_PI * i / segments * (backwards ? -1 : 1);
            path.quadTo(at((a0 + a1) / 2) * 2 - (at(a0) + at(a1)) / 2, at(a1));
        }
        path.closeSubpath();
    }
    return path;
}

// The path mapped by `m`, its curves as 64 lines each: far finer than
// either fill flattens them, so that the picture shows where the curves are.
QPainterPath finelyFlattened(const QPainterPath& path, const QTransform& m) {
    QPainterPath out;
    out.setFillRule(path.fillRule());
    QPointF at;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element& e = path.elementAt(i);
        if (e.isMoveTo()) {
            at = m.map(QPointF(e));
            out.moveTo(at);
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            const QPointF c1 = m.map(QPointF(e)), c2 = m.map(QPointF(path.elementAt(i + 1))),
                          to = m.map(QPointF(path.elementAt(i + 2)));
            for (int k = 1; k <= 64; ++k) {
                const double t = k / 64.0, u = 1 - t;
                out.lineTo(u * u * u * at + 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t * to);
            }
            at = to;
            i += 2;
        } else {
            at = m.map(QPointF(e));
            out.lineTo(at);
        }
    }
    return out;
}

void TestPageMovie::coverageFillMatchesQt_data() {
    QTest::addColumn<QPainterPath>("path");
    QTest::addColumn<QTransform>("transform");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("clip");
    QTest::addColumn<QColor>("color");
    const QColor blue(40, 90, 140);
    // Taller than one band of cells: drawn in several.
    QTest::newRow("even-odd rings in bands")
        << wavyRings(350, 650, 40, 6, 300, Qt::OddEvenFill) << QTransform() << QSize(700, 1300)
        << QRect(0, 0, 700, 1300) << blue;
    QTest::newRow("nonzero rings rotated and scaled")
        << wavyRings(60, 60, 8, 5, 120, Qt::WindingFill)
        << QTransform().translate(150, 20).rotate(33).scale(1.7, 1.2) << QSize(300, 260)
        << QRect(0, 0, 300, 260) << blue;
    // Beyond every side of the clip, edges crossing it on all four.
    QPainterPath star;
    star.setFillRule(Qt::WindingFill);
    for (int i = 0; i < 40; ++i) {
        const double a = M_PI * i / 20, r = i % 2 ? 40 : 260;
        const QPointF p(150 + r * std::cos(a), 120 + r * std::sin(a));
        i ? star.lineTo(p) : star.moveTo(p);
    }
    QTest::newRow("clipped on all sides")
        << star << QTransform() << QSize(300, 240) << QRect(37, 21, 201, 170) << QColor(200, 30, 20);
    QTest::newRow("clipped, taller than a band")
        << wavyRings(400, 500, 30, 12, 200, Qt::OddEvenFill) << QTransform::fromScale(1.3, 1.3)
        << QSize(900, 1200) << QRect(-50, 100, 700, 1000) << blue;
    QPainterPath overlapping;
    overlapping.setFillRule(Qt::WindingFill);
    overlapping.addEllipse(QPointF(60, 50), 40, 30);
    overlapping.addEllipse(QPointF(90, 60), 40, 30);
    overlapping.addRect(10.3, 70.6, 120.5, 8.25);
    // Small print: many tiny sub-paths at fractional positions, most of
    // their edges within one row and one or two cells (straight, so that the
    // flattening of curves plays no part).
    QPainterPath smallPrint;
    smallPrint.setFillRule(Qt::WindingFill);
    for (int row = 0; row < 12; ++row)
        for (int col = 0; col < 30; ++col) {
            const double x = 3.3 + col * 4.87, y = 4.1 + row * 6.63, r = 0.8 + 0.17 * ((row * 7 + col) % 11);
            for (int k = 0; k < 9; ++k) {
                const double a = 2 * M_PI * k / 9 + row;
                const QPointF p(x + r * std::cos(a), y + 1.4 * r * std::sin(a));
                k ? smallPrint.lineTo(p) : smallPrint.moveTo(p);
            }
            smallPrint.closeSubpath();
            smallPrint.moveTo(x + 0.2, y + 2.1);
            smallPrint.lineTo(x + 1.9, y + 2.45);
            smallPrint.lineTo(x + 0.35, y + 2.9);
            smallPrint.closeSubpath();
        }
    QTest::newRow("small print, opaque") << smallPrint << QTransform::fromTranslate(0.37, 0.61) << QSize(160, 90)
                                         << QRect(0, 0, 160, 90) << QColor(25, 25, 25);
    QTest::newRow("small print, translucent")
        << smallPrint << QTransform::fromTranslate(0.37, 0.61) << QSize(160, 90) << QRect(0, 0, 160, 90)
        << QColor(200, 30, 20, 120);
    QTest::newRow("overlapping sub-paths, translucent")
        << overlapping << QTransform::fromTranslate(0.4, 0.7) << QSize(150, 100) << QRect(0, 0, 150, 100)
        << QColor(20, 120, 60, 140);
}

void TestPageMovie::coverageFillMatchesQt() {
    // The coverage fill gives each pixel the area of it the path covers,
    // as QPainter's antialiased fill does (of the curves flattened finely).
    QFETCH(QPainterPath, path);
    QFETCH(QTransform, transform);
    QFETCH(QSize, size);
    QFETCH(QRect, clip);
    QFETCH(QColor, color);
    const QImage expected = painted(size.width(), size.height(), [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setClipRect(clip);
        p.fillPath(finelyFlattened(path, transform), color);
    });
    // Drawn through the painter, and blended into the image's pixels directly.
    for (const bool direct : {false, true}) {
        const QImage actual = painted(size.width(), size.height(), [&](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing);
            QVERIFY(SwfCoverage::suits(p, transform));
            QImage* target = SwfCoverage::blendTarget(p);
            QVERIFY(target);
            if (!direct) p.setClipRect(clip);
            SwfCoverage coverage;
            coverage.fill(p, path, transform, color, clip & QRect(QPoint(0, 0), size), direct ? target : nullptr);
        });
        // Closer than Qt's own fill of the same curves comes (0.3% over 16, a few over 48).
        ImageBudget budget;
        budget.max16 = 0.002;
        budget.max48 = 0;
        budget.max96 = 0;
        CHECK_PICTURE(QStringLiteral("coverage-%1%2").arg(QTest::currentDataTag(), direct ? "-direct" : ""), actual,
                      expected, budget);
    }
}

void TestPageMovie::coverageBlendsOnlyWherePainterWouldAgree_data() {
    QTest::addColumn<QString>("painterState");
    QTest::addColumn<bool>("blendsDirectly");
    QTest::newRow("plain 32-bit image") << "rgb32" << true;
    QTest::newRow("premultiplied image") << "premultiplied" << true;
    QTest::newRow("straight alpha image") << "argb32" << false;
    QTest::newRow("16-bit image") << "rgb16" << false;
    QTest::newRow("clipped painter") << "clipped" << false;
    QTest::newRow("translucent painter") << "opacity" << false;
    QTest::newRow("image at twice the pixel density") << "density" << false;
}

void TestPageMovie::coverageBlendsOnlyWherePainterWouldAgree() {
    QFETCH(QString, painterState);
    QFETCH(bool, blendsDirectly);
    const QImage::Format format = painterState == "premultiplied" ? QImage::Format_ARGB32_Premultiplied
                                  : painterState == "argb32"      ? QImage::Format_ARGB32
                                  : painterState == "rgb16"       ? QImage::Format_RGB16
                                                                  : QImage::Format_RGB32;
    QImage img(40, 30, format);
    img.fill(Qt::white);
    if (painterState == "density") img.setDevicePixelRatio(2);
    QPainter p(&img);
    if (painterState == "clipped") p.setClipRect(5, 5, 10, 10);
    if (painterState == "opacity") p.setOpacity(0.5);
    QCOMPARE(SwfCoverage::blendTarget(p) == &img, blendsDirectly);
    if (!blendsDirectly) QVERIFY(!SwfCoverage::blendTarget(p));
}

// A tall outline whose bottom ends exactly on the clip's bottom edge: its
// points, mapped one by one, may land a rounding above what its mapped
// bounds say, and must still stay within the rows of the band (the
// sanitizers of the test build see a write past them). The fill agrees with
// the painter's.
void TestPageMovie::outlineEndingOnTheClipsEdge_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("dy");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");
    QTest::newRow("bottom a rounding below") << 1.1 << 495.5 << 6711 << 24700;
    QTest::newRow("bottom a rounding above") << 1.1 << 127.25 << 12435 << 18250;
}
void TestPageMovie::outlineEndingOnTheClipsEdge() {
    QFETCH(double, scale);
    QFETCH(double, dy);
    QFETCH(int, top);
    QFETCH(int, bottom);
    const QTransform toDevice(1, 0, 0, scale / 20, 0, dy);
    const int height = int(std::ceil(toDevice.mapRect(QRectF(0, top, 10, bottom - top)).bottom()));
    QPainterPath path;
    path.moveTo(0, top);
    for (int i = 1; i <= 10; ++i) path.lineTo(i, top + (i % 2));
    path.lineTo(10, bottom);
    path.lineTo(5, bottom - 1);
    path.lineTo(0, bottom);
    path.closeSubpath();
    const QRect clip(0, 0, 40, height);
    QImage filled(40, height + 5, QImage::Format_ARGB32_Premultiplied);
    filled.fill(Qt::white);
    QImage reference = filled;
    {
        QPainter p(&filled);
        p.setRenderHint(QPainter::Antialiasing);
        SwfCoverage coverage;
        coverage.fill(p, path, toDevice, Qt::black, clip, SwfCoverage::blendTarget(p));
    }
    {
        QPainter p(&reference);
        p.setRenderHint(QPainter::Antialiasing);
        p.setClipRect(clip);
        p.setTransform(toDevice);
        p.fillPath(path, Qt::black);
    }
    int worst = 0;
    for (int y = 0; y < filled.height(); ++y)
        for (int x = 0; x < filled.width(); ++x)
            worst = std::max(worst, std::abs(qGray(filled.pixel(x, y)) - qGray(reference.pixel(x, y))));
    QVERIFY2(worst <= 24, qPrintable(QString::number(worst)));
    // Nothing below the clip.
    for (int y = height; y < filled.height(); ++y)
        for (int x = 0; x < filled.width(); ++x) QCOMPARE(filled.pixel(x, y), qRgb(255, 255, 255));
}

// A page drawn into an image blends its solid fills into the pixels
// directly; into a clipped painter they go through the painter. Both come
// out the same.
void TestPageMovie::directBlendingDrawsAsThePainter() {
    // Lines of small curved blobs, one shape each, as outlined glyphs are;
    // opaque and translucent.
    SwfBuilder b(200, 150);
    for (int row = 0; row < 6; ++row) {
        SwfShapeWriter s(1 + row);
        s.setWinding(true);
        s.style(-1, s.solid(row % 2 ? QColor(200, 40, 20, 130) : QColor(30, 70, 170)), -1);
        for (int col = 0; col < 45; ++col) {
            const int x = 100 + col * 85 + row * 7, y = 100 + row * 480;
            s.moveTo(x, y);
            s.curveTo(x + 40, y - 40, x + 70, y + 60);
            s.curveTo(x + 90, y + 130, x + 60, y + 200);
            s.curveTo(x + 40, y + 300, x + 10, y + 200);
            s.curveTo(x - 30, y + 100, x, y);
        }
        b.shape(1 + row, s);
        b.place(1 + row, 1 + row);
    }
    b.showFrame();
    const SwfMoviePtr movie = parse(b.build());
    QVERIFY(movie);
    const QImage direct = SwfRenderer::renderScaled(*movie, 1, Qt::white);
    QImage viaPainter(direct.size(), QImage::Format_RGB32);
    viaPainter.fill(Qt::white);
    {
        QPainter p(&viaPainter);
        p.setClipRect(viaPainter.rect());  // a clipped painter is drawn through
        SwfRenderer::render(p, *movie, QTransform());
    }
    QCOMPARE(direct, viaPainter);
    // Not a blank picture: both colours are there.
    // Not a blank picture: blobs fully covered, and translucent ones blended.
    int opaque = 0, blended = 0;
    const QRgb red = QColor(200, 40, 20).rgb(), blue = QColor(30, 70, 170).rgb();
    for (int y = 0; y < direct.height(); ++y)
        for (int x = 0; x < direct.width(); ++x) {
            const QRgb c = direct.pixel(x, y);
            opaque += c == blue;
            blended += c != blue && c != red && c != qRgb(255, 255, 255);
        }
    QVERIFY(opaque > 100);
    QVERIFY(blended > 100);
}

void TestPageMovie::shapeOutlinesFillAsTheirCurves_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<QColor>("color");
    // Small print: curves mostly drawn as one line each, many edges across rows.
    QTest::newRow("small print at 1.37") << 1.37 << QColor(25, 25, 25);
    QTest::newRow("translucent at 0.71") << 0.71 << QColor(200, 30, 20, 120);
    // Larger: curves flattened into several lines.
    QTest::newRow("enlarged 4.3 times") << 4.3 << QColor(30, 70, 170);
}

void TestPageMovie::shapeOutlinesFillAsTheirCurves() {
    // Shapes of quadratic curves, lines of small blobs as outlined glyphs
    // are, at odd twips positions: their fills are drawn from the outlines
    // read at load, and give the picture of the same curves finely
    // flattened and filled by QPainter.
    QFETCH(double, scale);
    QFETCH(QColor, color);
    const int w = 160, h = 120;
    SwfBuilder b(w, h);
    for (int row = 0; row < 6; ++row) {
        SwfShapeWriter s(3);
        s.setWinding(row % 2 == 0);
        s.style(-1, s.solid(color), -1);
        for (int col = 0; col < 24; ++col) {
            const int size = 40 + ((row * 5 + col * 3) % 7) * 23;
            const int x = 57 + col * 131 + row * 11, y = 93 + row * 383 + col % 3 * 7;
            s.moveTo(x, y);
            s.curveTo(x + size, y - size / 3, x + size, y + size);
            s.curveTo(x + size, y + 2 * size, x + size / 5, y + size * 2);
            s.curveTo(x - size / 2, y + size, x, y);
            // A counter inside, as in an "o".
            s.moveTo(x + size / 3, y + size / 2);
            s.lineTo(x + size / 3, y + size);
            s.curveTo(x + size / 2, y + size * 3 / 2, x + size * 2 / 3, y + size);
            s.lineTo(x + size / 3, y + size / 2);
        }
        b.shape(1 + row, s);
        b.place(1 + row, 1 + row);
    }
    b.showFrame();
    const SwfMoviePtr movie = parse(b.build());
    QVERIFY(movie);
    const QImage actual = draw(movie, scale);
    const QTransform toDevice = QTransform::fromScale(scale / 20, scale / 20);
    const QImage expected = painted(actual.width(), actual.height(), [&](QPainter& p) {
        for (int id = 1; id <= 6; ++id) {
            const auto* shape = static_cast<const SwfShape*>(movie->character(quint16(id)));
            QVERIFY(shape && shape->kind == SwfCharacter::Shape);
            for (const SwfShapeDraw& d : shape->draws) {
                QVERIFY(!d.outline.isEmpty());
                p.fillPath(finelyFlattened(d.path, toDevice), color);
            }
        }
    });
    // As close as QPainter's own fill of these curves comes (1.25% over 16
    // at 1.37, where most pixels of these small outlines are edge pixels).
    ImageBudget budget;
    budget.max48 = 0;
    budget.max96 = 0;
    CHECK_PICTURE(QStringLiteral("outline-%1").arg(QTest::currentDataTag()), actual, expected, budget);
}

void TestPageMovie::coverageFillSurvivesHugeCoordinates() {
    // Edges whose differences overflow, and mapped outlines beyond any
    // number, draw nothing outside the clip and do not crash.
    QPainterPath huge;
    huge.moveTo(-1.7e308, -1.7e308);
    huge.lineTo(1.7e308, 30);
    huge.lineTo(40, 1.7e308);
    huge.lineTo(1.7e308, 1.7e308);
    huge.cubicTo(-1.7e308, 50, 1.7e308, -1.7e308, -1.7e308, 1.7e308);
    QPainterPath box;
    box.addRect(10, 10, 30, 20);
    const QRect clip(10, 10, 60, 40);
    const QImage img = painted(80, 60, [&](QPainter& p) {
        SwfCoverage coverage;
        coverage.fill(p, huge, QTransform(), Qt::red, clip);
        coverage.fill(p, box, QTransform::fromScale(1e300, 1e300), Qt::red, clip);
        coverage.fill(p, huge, QTransform::fromScale(1e-300, 1e-300), Qt::red, clip);
    });
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (!clip.contains(x, y)) QCOMPARE(img.pixel(x, y), qRgb(255, 255, 255));
}

void TestPageMovie::fillStylesOnBothSidesOfEdges() {
    // Two squares sharing an edge: the left one traced with its fill on
    // the right side (fill 1), the right one with its fill on the left side
    // (fill 0), and the shared edge carrying both.
    SwfBuilder b(100, 50);
    SwfShapeWriter s(2);
    const int left = s.solid(Qt::red);
    const int right = s.solid(Qt::blue);
    s.style(0, left, -1);
    s.moveTo(1000, 1000);
    s.lineTo(0, 1000);
    s.lineTo(0, 0);
    s.lineTo(1000, 0);
    s.style(right, left, -1);
    s.lineTo(1000, 1000);
    s.style(right, 0, -1);
    s.lineTo(2000, 1000);
    s.lineTo(2000, 0);
    s.lineTo(1000, 0);
    b.shape(1, s);
    b.place(1, 1);
    b.showFrame();
    const SwfMoviePtr movie = parse(b.build());
    QVERIFY(movie);
    const QImage img = draw(movie);
    const QImage expected = picture(100, 50, [](double x, double y) {
        if (y >= 50) return QColor(Qt::white);
        return x < 50 ? QColor(Qt::red) : QColor(Qt::blue);
    });
    CHECK_PICTURE(QStringLiteral("two-fills"), img, expected, ImageBudget());
}

void TestPageMovie::lineStyles_data() {
    QTest::addColumn<int>("cap");
    QTest::addColumn<int>("join");
    QTest::addColumn<QColor>("atCapCorner");  // (84,46): inside a square cap only
    QTest::addColumn<QColor>("beyondEnd");    // (83,50): inside square and round caps
    QTest::addColumn<QColor>("aboveApex");    // (50,13): inside a miter join only
    QTest::newRow("round cap, round join")
        << 0 << 0 << QColor(Qt::white) << QColor(Qt::black) << QColor(Qt::white);
    QTest::newRow("no cap, bevel join")
        << 1 << 1 << QColor(Qt::white) << QColor(Qt::white) << QColor(Qt::white);
    QTest::newRow("square cap, miter join")
        << 2 << 2 << QColor(Qt::black) << QColor(Qt::black) << QColor(Qt::black);
}

void TestPageMovie::lineStyles() {
    QFETCH(int, cap);
    QFETCH(int, join);
    QFETCH(QColor, atCapCorner);
    QFETCH(QColor, beyondEnd);
    QFETCH(QColor, aboveApex);
    SwfBuilder b(100, 100);
    SwfShapeWriter s(4);
    const int line = s.line2(200, Qt::black, cap, join);
    s.style(-1, -1, line);
    s.moveTo(400, 1000);
    s.lineTo(1600, 1000);  // horizontal stroke, 10 px wide, ends at x = 80
    s.moveTo(400, 1600);
    s.lineTo(1000, 400);  // apex at (50, 20)
    s.lineTo(1600, 1600);
    b.shape(1, s);
    b.place(1, 1);
    b.showFrame();
    const SwfMoviePtr movie = parse(b.build());
    QVERIFY(movie);
    const QImage img = draw(movie);
    CHECK_PIXEL(img, 50, 50, Qt::black, 8);
    CHECK_PIXEL(img, 50, 44, Qt::white, 8);
    CHECK_PIXEL(img, 84, 46, atCapCorner, 40);
    CHECK_PIXEL(img, 83, 50, beyondEnd, 40);
    CHECK_PIXEL(img, 50, 13, aboveApex, 40);
}

void TestPageMovie::miterLimits_data() {
    // The corner below turns at (50, 20) between legs 30 px across and 60 px
    // down: its miter reaches 2.236 half line widths beyond the corner. The
    // miter limit factor bounds that reach in half line widths (the miter's
    // length from the inner to the outer edge, as a factor of the width);
    // a corner beyond the limit is bevelled.
    QTest::addColumn<double>("limit");
    QTest::addColumn<bool>("mitered");
    QTest::newRow("limit 1 bevels") << 1.0 << false;
    QTest::newRow("limit 2 bevels") << 2.0 << false;
    QTest::newRow("limit 2.25 keeps the spike") << 2.25 << true;
    QTest::newRow("limit 10 keeps the spike") << 10.0 << true;
    QTest::newRow("limit 255 keeps the spike") << 255.0 << true;
}

void TestPageMovie::miterLimits() {
    QFETCH(double, limit);
    QFETCH(bool, mitered);
    SwfBuilder b(100, 100);
    SwfShapeWriter s(4);
    s.style(-1, -1, s.line2(200, Qt::black, 1, 2, false, false, limit));  // 10 px wide, no caps
    s.moveTo(400, 1600);
    s.lineTo(1000, 400);
    s.lineTo(1600, 1600);
    b.shape(1, s);
    b.place(1, 1);
    b.showFrame();
    const SwfMoviePtr movie = parse(b.build());
    QVERIFY(movie);
    const QImage img = draw(movie);

    const QPointF a(20, 80), apex(50, 20), c(80, 80);
    const double h = 5;
    const QImage expected = painted(100, 100, [&](QPainter& p) {
        QPainterPath figure;
        figure.setFillRule(Qt::WindingFill);
        addOriented(figure, strokeBody(a, apex, h));
        addOriented(figure, strokeBody(apex, c, h));
        // The outer corners of both legs at the apex, and the miter's tip
        // where their outer edges meet.
        const QPointF left = apex + QPointF(-60, -30) / std::hypot(60, 30) * h;
        const QPointF right = apex + QPointF(60, -30) / std::hypot(60, 30) * h;
        const QPointF tip = apex - QPointF(0, h / std::sin(std::atan2(30, 60)));
        if (mitered)
            addOriented(figure, QPolygonF({apex, left, tip, right}));
        else
            addOriented(figure, QPolygonF({apex, left, right}));
        p.fillPath(figure, Qt::black);
    });
    CHECK_PICTURE(QStringLiteral("miter-%1").arg(QTest::currentDataTag()), img, expected, ImageBudget());
    // Above the bevel (17.8) and below the tip (8.8).
    CHECK_PIXEL(img, 50, 12, mitered ? QColor(Qt::black) : QColor(Qt::white), 40);
    CHECK_PIXEL(img, 50, 15, mitered ? QColor(Qt::black) : QColor(Qt::white), 40);
    CHECK_PIXEL(img, 50, 19, Qt::black, 40);
}

void TestPageMovie::lineCaps_data() {
    // LINESTYLE2 caps: 0 round, 1 none, 2 square.
    QTest::addColumn<int>("startCap");
    QTest::addColumn<int>("endCap");
    QTest::newRow("round start, square end") << 0 << 2;
    QTest::newRow("none start, round end") << 1 << 0;
    QTest::newRow("square start, none end") << 2 << 1;
    QTest::newRow("round start, none end") << 0 << 1;
    QTest::newRow("square start, round end") << 2 << 0;
    QTest::newRow("none start, square end") << 1 << 2;
}

void TestPageMovie::lineCaps() {
    // A translucent line 20 px wide from (20, 50) to (80, 50), and a second
    // subpath of the same style back from (80, 85) to (20, 85): each end
    // wears its own cap, and every pixel is covered once.
    QFETCH(int, startCap);
    QFETCH(int, endCap);
    const QColor ink(0, 0, 160, 128);
    SwfBuilder b(100, 100);
    SwfShapeWriter s(4);
    s.style(-1, -1, s.line2(400, ink, startCap, 1, false, false, 3, endCap));
    s.moveTo(400, 1000);
    s.lineTo(1600, 1000);
    s.moveTo(1600, 1700);
    s.lineTo(400, 1700);
    b.shape(1, s);
    b.place(1, 1);
    b.showFrame();
    const SwfMoviePtr movie = parse(b.build());
    QVERIFY(movie);
    const QImage img = draw(movie);

    auto inCap = [](int cap, double x, double y, double ex, double ey, double direction) {
        const double along = (x - ex) * direction;  // beyond the end
        if (along < 0 || cap == 1) return false;
        if (cap == 2) return along < 10 && std::abs(y - ey) < 10;
        return std::hypot(x - ex, y - ey) < 10;
    };
    const QColor onWhite(255 - (255 - ink.red()) / 2, 255 - (255 - ink.green()) / 2,
                         255 - (255 - ink.blue()) / 2);
    auto colorAt = [&](double x, double y) {
        const bool body = x >= 20 && x <= 80 && (std::abs(y - 50) < 10 || std::abs(y - 85) < 10);
        const bool first = inCap(startCap, x, y, 20, 50, -1) || inCap(endCap, x, y, 80, 50, 1);
        const bool second = inCap(startCap, x, y, 80, 85, 1) || inCap(endCap, x, y, 20, 85, -1);
        return body || first || second ? onWhite : QColor(Qt::white);
    };
    const QImage expected = picture(100, 100, colorAt);
    CHECK_PICTURE(QStringLiteral("caps-%1").arg(QTest::currentDataTag()), img, expected, ImageBudget());
    // Beyond each end on the axis (square and round caps) and at the corner
    // (square caps only).
    for (const QPoint& at : {QPoint(13, 50), QPoint(12, 42), QPoint(86, 50), QPoint(87, 42), QPoint(50, 50),
                             QPoint(86, 85), QPoint(13, 85)})
        CHECK_PIXEL(img, at.x(), at.y(), colorAt(at.x() + 0.5, at.y() + 0.5), 24);
}

void TestPageMovie::lineScaling_data() {
    QTest::addColumn<int>("width");  // twips
    QTest::addColumn<bool>("noScale");
    QTest::addColumn<double>("scale");     // of the placed shape
    QTest::addColumn<double>("expected");  // drawn width in pixels
    QTest::newRow("scaled with the shape") << 40 << false << 4.0 << 8.0;
    QTest::newRow("not scaled") << 40 << true << 4.0 << 2.0;
    QTest::newRow("hairline") << 0 << false << 4.0 << 1.0;
    QTest::newRow("thinner than a pixel") << 4 << false << 1.0 << 1.0;
}

void TestPageMovie::lineScaling() {
    QFETCH(int, width);
    QFETCH(bool, noScale);
    QFETCH(double, scale);
    QFETCH(double, expected);
    SwfBuilder b(100, 100);
    SwfShapeWriter s(4);
    s.style(-1, -1, s.line2(width, Qt::black, 1, 0, noScale, noScale));
    // A horizontal line through y = 50.5 px after scaling, from x = 10 to 90.
    s.moveTo(int(200 / scale), int(1010 / scale));
    s.lineTo(int(1800 / scale), int(1010 / scale));
    b.shape(1, s);
    b.place(1, 1, QTransform::fromScale(scale, scale));
    b.showFrame();
    const SwfMoviePtr movie = parse(b.build());
    QVERIFY(movie);
    const QImage img = draw(movie);
    // Ink summed down one column is the drawn width.
    double ink = 0;
    for (int y = 30; y < 70; ++y) ink += (255 - qGray(img.pixel(50, y))) / 255.0;
    QVERIFY2(std::abs(ink - expected) < 0.35, qPrintable(QStringLiteral("drawn %1 px wide").arg(ink)));
}

void TestPageMovie::glyphRun_data() {
    QTest::addColumn<bool>("font3");
    QTest::newRow("DefineFont2") << false;
    QTest::newRow("DefineFont3") << true;
}

void TestPageMovie::glyphRun() {
    QFETCH(bool, font3);
    const int unit = font3 ? 20 : 1;  // DefineFont3 glyphs are 20 times finer
    SwfShapeWriter square, triangle;
    square.rect(100 * unit, -700 * unit, 600 * unit, 700 * unit);
    triangle.moveTo(100 * unit, 0);
    triangle.lineTo(400 * unit, -700 * unit);
    triangle.lineTo(700 * unit, 0);
    triangle.lineTo(100 * unit, 0);

    SwfBuilder b(120, 80);
    b.font(3, {square.glyph(), triangle.glyph()}, {'A', 'B'}, {800 * unit, 800 * unit}, font3);
    const QColor ink(0, 0, 120);
    b.text(4, QRect(0, 0, 2400, 1600), QTransform(),
           {{3, ink, 200, 1200, 800, {{0, 700}, {1, 700}, {0, 700}}}});
    b.place(4, 1);
    b.showFrame();
    const SwfMoviePtr movie = parse(b.build());
    QVERIFY(movie);
    const QImage img = draw(movie);

    // Height 800 twips over an em of 1024 units: 0.78125 twips per unit.
    const double k = 800.0 / 1024 / 20;  // pixels per glyph unit
    const QImage expected = painted(120, 80, [&](QPainter& p) {
        p.setBrush(ink);
        for (int i = 0; i < 3; ++i) {
            const double x0 = 10 + i * 35;
            if (i == 1) {
                const QPointF pts[] = {{x0 + 100 * k, 60}, {x0 + 400 * k, 60 - 700 * k}, {x0 + 700 * k, 60}};
                p.drawPolygon(pts, 3);
            } else {
                p.drawRect(QRectF(x0 + 100 * k, 60 - 700 * k, 600 * k, 700 * k));
            }
        }
    });
    CHECK_PICTURE(QStringLiteral("glyph-run-%1").arg(QTest::currentDataTag()), img, expected, ImageBudget());
}

void TestPageMovie::editText() {
    SwfShapeWriter square;
    square.rect(100, -700, 600, 700);
    SwfBuilder b(200, 100);
    b.font(3, {square.glyph()}, {'A'}, {700});
    // Embedded outlines: 20 px high text "AA".
    b.editText(5, QRect(0, 0, 2000, 800), 3, 400, QColor(0, 0, 0), "AA", true);
    // Device font, HTML reduced to text, clipped to its box.
    b.editText(6, QRect(0, 1000, 2000, 800), 9, 300, QColor(0, 0, 0), "<p>Hi &amp; bye</p>", false, true);
    b.place(5, 1);
    b.place(6, 2);
    b.showFrame();
    const SwfMoviePtr movie = parse(b.build());
    QVERIFY(movie);
    const auto* html = static_cast<const SwfEditText*>(movie->character(6));
    QVERIFY(html && html->kind == SwfCharacter::EditText);
    QCOMPARE(html->text, QStringLiteral("Hi & bye"));

    const QImage img = draw(movie);
    // Glyph box: x from 2 px gutter + 100 units, baseline at 2 px + ascent.
    const double k = 400.0 / 1024 / 20;
    const double baseline = 2 + 800 * k;
    const double y = baseline - 350 * k;
    CHECK_PIXEL(img, int(2 + 400 * k), int(y), Qt::black, 30);
    CHECK_PIXEL(img, int(2 + 1100 * k), int(y), Qt::black, 30);
    CHECK_PIXEL(img, int(2 + 750 * k), int(y), Qt::white, 30);
    CHECK_PIXEL(img, int(2 + 1600 * k), int(y), Qt::white, 10);

    // The device text leaves ink inside its box and nothing below it.
    int inkInside = 0, inkBelow = 0;
    for (int yy = 50; yy < 100; ++yy)
        for (int x = 0; x < 200; ++x)
            if (qGray(img.pixel(x, yy)) < 128) (yy < 90 ? inkInside : inkBelow)++;
    QVERIFY(inkInside > 20);
    QCOMPARE(inkBelow, 0);
}

void TestPageMovie::clipMask() {
    SwfBuilder b(100, 100);
    SwfShapeWriter mask(1);
    mask.style(-1, mask.solid(Qt::black), -1);
    mask.moveTo(200, 1800);
    mask.lineTo(1000, 200);
    mask.lineTo(1800, 1800);
    mask.lineTo(200, 1800);
    b.shape(1, mask);
    SwfShapeWriter red(1);
    red.style(-1, red.solid(Qt::red), -1);
    red.rect(0, 0, 2000, 2000);
    b.shape(2, red);
    SwfShapeWriter blue(1);
    blue.style(-1, blue.solid(Qt::blue), -1);
    blue.rect(0, 0, 400, 400);
    b.shape(3, blue);
    b.place(1, 1, QTransform(), 2);  // masks depth 2 only
    b.place(2, 2);
    b.place(3, 3);
    b.showFrame();
    const SwfMoviePtr movie = parse(b.build());
    QVERIFY(movie);
    const QImage img = draw(movie);
    const QPolygonF triangle({{10, 90}, {50, 10}, {90, 90}});
    const QImage expected = picture(100, 100, [&](double x, double y) {
        if (x < 20 && y < 20) return QColor(Qt::blue);
        return triangle.containsPoint(QPointF(x, y), Qt::OddEvenFill) ? QColor(Qt::red) : QColor(Qt::white);
    });
    CHECK_PICTURE(QStringLiteral("clip-mask"), img, expected, ImageBudget());
}

void TestPageMovie::colorTransforms_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QColor>("expected");
    // (200,100,50) with mult (0.5, 1, 2) and add (10, 20, -30).
    QTest::newRow("solid") << "solid" << QColor(110, 120, 70);
    // Alpha times 0.5 over white.
    QTest::newRow("alpha") << "alpha" << QColor(228, 178, 153);
    QTest::newRow("bitmap") << "bitmap" << QColor(110, 120, 70);
    QTest::newRow("gradient") << "gradient" << QColor(110, 120, 70);
    // A sprite with mult 0.5 holding the shape with add 100: 0.5 * (c + 100).
    QTest::newRow("nested") << "nested" << QColor(150, 100, 75);
}

void TestPageMovie::colorTransforms() {
    QFETCH(QString, target);
    QFETCH(QColor, expected);
    const QColor base(200, 100, 50);
    SwfBuilder b(40, 40);
    SwfShapeWriter s(3);
    if (target == QLatin1String("bitmap")) {
        QImage bitmap(4, 4, QImage::Format_RGB32);
        bitmap.fill(base);
        b.losslessBitmap(9, bitmap, false);
        s.style(-1, s.bitmap(9, QTransform::fromScale(200, 200), false, false), -1);
    } else if (target == QLatin1String("gradient")) {
        s.style(-1, s.gradient(0x10, QTransform::fromScale(0.1, 0.1), {{0, base}, {255, base}}), -1);
    } else {
        s.style(-1, s.solid(base), -1);
    }
    s.rect(0, 0, 800, 800);
    b.shape(1, s);
    if (target == QLatin1String("nested")) {
        SwfBuilder inner;
        inner.placeColored(1, 1, QTransform(), {256, 256, 256, 256}, {100, 100, 100, 0});
        inner.showFrame();
        b.sprite(2, inner, 1);
        b.placeColored(2, 1, QTransform(), {128, 128, 128, 256}, {0, 0, 0, 0});
    } else if (target == QLatin1String("alpha")) {
        b.placeColored(1, 1, QTransform(), {256, 256, 256, 128}, {0, 0, 0, 0});
    } else {
        b.placeColored(1, 1, QTransform(), {128, 256, 512, 256}, {10, 20, -30, 0});
    }
    b.showFrame();
    const SwfMoviePtr movie = parse(b.build());
    QVERIFY(movie);
    const QImage img = draw(movie);
    CHECK_PIXEL(img, 20, 20, expected, 3);
}

void TestPageMovie::blendModes_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QColor>("below");
    QTest::addColumn<QColor>("above");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("multiply") << 3 << QColor(0, 255, 255) << QColor(255, 255, 0) << QColor(0, 255, 0);
    QTest::newRow("screen") << 4 << QColor(255, 0, 0) << QColor(0, 0, 255) << QColor(255, 0, 255);
    QTest::newRow("difference") << 7 << QColor(100, 150, 200) << QColor(255, 255, 255)
                                << QColor(155, 105, 55);
    QTest::newRow("darken") << 6 << QColor(100, 150, 200) << QColor(150, 100, 250) << QColor(100, 100, 200);
    QTest::newRow("add") << 8 << QColor(100, 150, 200) << QColor(100, 50, 100) << QColor(200, 200, 255);
    QTest::newRow("normal") << 1 << QColor(100, 150, 200) << QColor(1, 2, 3) << QColor(1, 2, 3);
}

void TestPageMovie::blendModes() {
    QFETCH(int, mode);
    QFETCH(QColor, below);
    QFETCH(QColor, above);
    QFETCH(QColor, expected);
    SwfBuilder b(40, 40);
    SwfShapeWriter s1(3), s2(3);
    s1.style(-1, s1.solid(below), -1);
    s1.rect(0, 0, 800, 800);
    s2.style(-1, s2.solid(above), -1);
    s2.rect(200, 200, 400, 400);
    b.shape(1, s1);
    b.shape(2, s2);
    b.place(1, 1);
    b.placeBlended(2, 2, mode);
    b.showFrame();
    const SwfMoviePtr movie = parse(b.build());
    QVERIFY(movie);
    const QImage img = draw(movie);
    CHECK_PIXEL(img, 20, 20, expected, 2);
    CHECK_PIXEL(img, 5, 5, below, 2);
}

void TestPageMovie::bitmaps_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QColor>("expected");
    QTest::addColumn<int>("tolerance");
    QTest::newRow("DefineBits with JPEGTables") << "bits" << QColor(40, 160, 220) << 10;
    QTest::newRow("DefineBits with erroneous headers") << "bits-erroneous" << QColor(40, 160, 220) << 10;
    QTest::newRow("DefineBitsJPEG2") << "jpeg2" << QColor(40, 160, 220) << 10;
    QTest::newRow("DefineBitsJPEG2 with erroneous header") << "jpeg2-erroneous" << QColor(40, 160, 220) << 10;
    QTest::newRow("DefineBitsJPEG2 holding PNG") << "jpeg2-png" << QColor(40, 160, 220) << 1;
    // Premultiplied (100,0,0) at alpha 128 over white.
    QTest::newRow("DefineBitsJPEG3 alpha") << "jpeg3" << QColor(227, 127, 127) << 10;
    QTest::newRow("DefineBitsJPEG4 alpha") << "jpeg4" << QColor(227, 127, 127) << 10;
    QTest::newRow("DefineBitsLossless 24 bit") << "lossless" << QColor(10, 200, 30) << 1;
    QTest::newRow("DefineBitsLossless palette") << "lossless-palette" << QColor(90, 80, 70) << 1;
    QTest::newRow("DefineBitsLossless2 premultiplied") << "lossless2" << QColor(227, 127, 127) << 2;
}

void TestPageMovie::bitmaps() {
    QFETCH(QString, kind);
    QFETCH(QColor, expected);
    QFETCH(int, tolerance);
    QImage solid(16, 16, QImage::Format_RGB32);
    solid.fill(QColor(40, 160, 220));
    const QByteArray jpg = SwfBuilder::jpeg(solid);
    const QByteArray erroneous("\xff\xd9\xff\xd8", 4);

    SwfBuilder b(32, 32);
    if (kind.startsWith(QLatin1String("bits"))) {
        QByteArray tables, image;
        SwfBuilder::splitJpeg(jpg, &tables, &image);
        if (kind.endsWith(QLatin1String("erroneous"))) {
            tables.prepend(erroneous);
            image.prepend(erroneous);
        }
        b.jpegTables(tables);
        b.defineBits(7, image);
    } else if (kind == QLatin1String("jpeg2")) {
        b.defineBitsJpeg2(7, jpg);
    } else if (kind == QLatin1String("jpeg2-erroneous")) {
        b.defineBitsJpeg2(7, erroneous + jpg);
    } else if (kind == QLatin1String("jpeg2-png")) {
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        solid.save(&buf, "PNG");
        b.defineBitsJpeg2(7, buf.data());
    } else if (kind == QLatin1String("jpeg3") || kind == QLatin1String("jpeg4")) {
        QImage pre(16, 16, QImage::Format_RGB32);
        pre.fill(QColor(100, 0, 0));
        b.defineBitsJpeg3(7, SwfBuilder::jpeg(pre, 100), QByteArray(16 * 16, char(128)),
                          kind == QLatin1String("jpeg4"));
    } else if (kind == QLatin1String("lossless")) {
        QImage img(16, 16, QImage::Format_RGB32);
        img.fill(QColor(10, 200, 30));
        b.losslessBitmap(7, img, false);
    } else if (kind == QLatin1String("lossless-palette")) {
        b.palettedBitmap(7, 5, 5, {QColor(1, 2, 3), QColor(90, 80, 70)}, std::vector<quint8>(25, 1), false);
    } else if (kind == QLatin1String("lossless2")) {
        QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
        img.fill(qRgba(100, 0, 0, 128));  // already premultiplied
        b.losslessBitmap(7, img, true);
    }
    SwfShapeWriter s(3);
    const double scale = kind == QLatin1String("lossless-palette") ? 128 : 40;  // the bitmap covers 32 px
    s.style(-1, s.bitmap(7, QTransform::fromScale(scale, scale), false, true), -1);
    s.rect(0, 0, 640, 640);
    b.shape(1, s);
    b.place(1, 1);
    b.showFrame();
    const SwfMoviePtr movie = parse(b.build());
    QVERIFY(movie);
    QVERIFY2(movie->character(7), qPrintable(movie->warnings().join(QLatin1Char(';'))));
    const QImage img = draw(movie);
    CHECK_PIXEL(img, 16, 16, expected, tolerance);
    CHECK_PIXEL(img, 3, 28, expected, tolerance);
}

void TestPageMovie::spritesAndTimeline() {
    SwfBuilder b(40, 40);
    SwfShapeWriter red(1), blue(1);
    red.style(-1, red.solid(Qt::red), -1);
    red.rect(0, 0, 400, 400);
    blue.style(-1, blue.solid(Qt::blue), -1);
    blue.rect(0, 0, 400, 400);
    b.shape(1, red);
    b.shape(2, blue);
    // A sprite that shows red, then blue.
    SwfBuilder inner;
    inner.place(1, 1);
    inner.showFrame();
    inner.remove(1);
    inner.place(2, 1);
    inner.showFrame();
    b.sprite(3, inner, 2);
    // Main timeline: the sprite at (20,0), then moved to (20,20), then removed.
    b.place(3, 1, QTransform::fromTranslate(400, 0));
    b.showFrame();
    b.move(1, QTransform::fromTranslate(400, 400));
    b.showFrame();
    b.remove(1);
    b.showFrame();
    const SwfMoviePtr movie = parse(b.build(SwfBuilder::Compression::None, 3));
    QVERIFY(movie);
    QCOMPARE(movie->timeline().frameCount(), 3);
    QVERIFY(movie->isAnimated());

    QImage f0 = draw(movie, 1, Qt::white, 0);
    CHECK_PIXEL(f0, 30, 10, Qt::red, 2);
    CHECK_PIXEL(f0, 30, 30, Qt::white, 2);
    QImage f1 = draw(movie, 1, Qt::white, 1);
    CHECK_PIXEL(f1, 30, 30, Qt::blue, 2);
    CHECK_PIXEL(f1, 30, 10, Qt::white, 2);
    QImage f2 = draw(movie, 1, Qt::white, 2);
    CHECK_PIXEL(f2, 30, 30, Qt::white, 2);
    // The main timeline loops.
    QImage f3 = draw(movie, 1, Qt::white, 3);
    CHECK_PIXEL(f3, 30, 10, Qt::red, 2);
}

void TestPageMovie::errors_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const QByteArray good = redRectangle().build();
    const QByteArray zlib = redRectangle().build(SwfBuilder::Compression::Zlib);
    const QByteArray lzma = redRectangle().build(SwfBuilder::Compression::Lzma);
    QTest::newRow("empty") << QByteArray() << "not a page movie";
    QTest::newRow("another format") << QByteArray("GIF89a\x01\x00\x01\x00\x00\x00\x00", 13)
                                    << "not a page movie";
    QTest::newRow("header cut") << good.left(6) << "truncated";
    QTest::newRow("tags cut") << good.left(good.size() - 12) << "truncated";
    QTest::newRow("frame rectangle cut") << good.left(10) << "truncated";
    QTest::newRow("zlib cut") << zlib.left(zlib.size() / 2) << "truncated";
    QTest::newRow("lzma cut") << lzma.left(lzma.size() / 2) << "truncated";
    QByteArray damaged = zlib;
    for (int i = 8; i < damaged.size(); ++i) damaged[i] = char(0x5a ^ i);
    QTest::newRow("zlib damaged") << damaged << "damaged";
    QByteArray huge = good;
    huge[4] = huge[5] = huge[6] = huge[7] = char(0xff);
    QTest::newRow("declared too large") << huge << "too large";
    QByteArray tiny = good;
    tiny[4] = 9;
    tiny[5] = tiny[6] = tiny[7] = 0;
    QTest::newRow("declared too small") << tiny << "impossible length";
    SwfBuilder zero(0, 0);
    QTest::newRow("empty frame") << zero.build() << "frame size";
}

void TestPageMovie::errors() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const SwfLoadResult r = SwfLoader::loadBytes(bytes);
    QVERIFY(!r.ok());
    QVERIFY2(r.error.contains(message, Qt::CaseInsensitive), qPrintable(r.error));
}

void TestPageMovie::missingFile() {
    QTemporaryDir dir;
    const SwfLoadResult r = SwfLoader::loadFile(dir.filePath(QStringLiteral("page3.swf")));
    QVERIFY(!r.ok());
    QVERIFY2(r.error.contains(QLatin1String("not found")), qPrintable(r.error));

    QFile f(dir.filePath(QStringLiteral("page1.swf")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(redRectangle().build(SwfBuilder::Compression::Zlib));
    f.close();
    QVERIFY(SwfLoader::loadFile(f.fileName()).ok());
    QVERIFY(SwfLoader::loadFile(QUrl::fromLocalFile(f.fileName()).toString()).ok());
}

void TestPageMovie::smallPageLoadsUnderMemoryLimit() {
    // A page of a few hundred bytes asks for memory by its size: the loader
    // (the probe program, built without sanitizers) loads it with 512 MB of
    // address space.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("small.swf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray bytes = redRectangle(40, 30).build(SwfBuilder::Compression::Zlib);
    QVERIFY(bytes.size() < 400);
    file.write(bytes);
    file.close();

    QProcess probe;
    probe.setChildProcessModifier([] {
        const rlimit limit{512ull * 1024 * 1024, 512ull * 1024 * 1024};
        setrlimit(RLIMIT_AS, &limit);
    });
    probe.start(QStringLiteral(PAGEMOVIE_LOAD_PROBE), {path});
    QVERIFY2(probe.waitForFinished(60000), qPrintable(probe.errorString()));
    const QString out = QString::fromLocal8Bit(probe.readAllStandardOutput()).trimmed();
    const QString err = QString::fromLocal8Bit(probe.readAllStandardError()).trimmed();
    QVERIFY2(probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0,
             qPrintable(QStringLiteral("exit %1: %2 %3").arg(probe.exitCode()).arg(out, err)));
    QCOMPARE(out, QStringLiteral("loaded 40x30"));
}

void TestPageMovie::allocationFailureIsALoadError() {
    // A shape of 40,000 edges keeps them in blocks far larger than 256 KB
    // while it is parsed; with such blocks failing, the load fails with a
    // text, from bytes and from a file alike, and succeeds once memory is back.
    SwfBuilder b(100, 100);
    SwfShapeWriter s(3);
    s.style(-1, s.solid(Qt::red), -1);
    for (int i = 0; i < 10000; ++i) s.rect((i % 100) * 20, (i / 100) * 20, 10, 10);
    b.shape(1, s);
    b.place(1, 1);
    b.showFrame();
    const QByteArray bytes = b.build(SwfBuilder::Compression::Zlib);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("big-shape.swf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    g_failAllocationsFrom = 256 * 1024;
    const SwfLoadResult fromBytes = SwfLoader::loadBytes(bytes);
    const SwfLoadResult fromFile = SwfLoader::loadFile(path);
    g_failAllocationsFrom = 0;
    QVERIFY(!fromBytes.ok());
    QVERIFY(!fromFile.ok());
    QCOMPARE(fromBytes.error, SwfParser::outOfMemoryText());
    QCOMPARE(fromFile.error, SwfParser::outOfMemoryText());
    QVERIFY(SwfLoader::loadBytes(bytes).ok());
}

void TestPageMovie::damagedTagGivesPartialPicture() {
    SwfBuilder b = redRectangle(40, 30);
    // A shape whose records stop in the middle, a bitmap whose data is not
    // zlib, and an unknown tag: the rest of the page still draws.
    SwfShapeWriter s(3);
    s.style(-1, s.solid(Qt::blue), -1);
    s.rect(0, 0, 400, 400);
    QByteArray shape = s.body(2);
    shape.chop(shape.size() / 2);
    b.tag(32, shape);
    SwfBitWriter bits;
    bits.u16(3);
    bits.u8(5);
    bits.u16(10);
    bits.u16(10);
    bits.bytes("not zlib data");
    b.tag(36, bits.data);
    b.tag(1000 & 0x3ff, QByteArray(10, 'x'));
    b.place(2, 2);
    b.showFrame();
    const SwfMoviePtr movie = parse(b.build());
    QVERIFY(movie);
    QVERIFY(!movie->warnings().isEmpty());
    QVERIFY(!movie->character(3));
    const QImage img = draw(movie);
    CHECK_PIXEL(img, 30, 25, Qt::red, 2);
}

void TestPageMovie::hostileNestingStaysBounded() {
    // Sprite 2 holds sprite 3 ten times, 3 holds 4 ten times ... 40 levels,
    // and the last one holds itself: a naive walk never ends.
    SwfBuilder b(50, 50);
    SwfShapeWriter s(1);
    s.style(-1, s.solid(Qt::red), -1);
    s.rect(0, 0, 100, 100);
    b.shape(1, s);
    const int levels = 40;
    for (int level = levels; level >= 0; --level) {
        SwfBuilder inner;
        for (int i = 0; i < 10; ++i)
            inner.place(level == levels ? 2 + level : 3 + level, 1 + i, QTransform::fromTranslate(i * 10, 0));
        inner.place(1, 20);
        inner.showFrame();
        b.sprite(2 + level, inner, 1);
    }
    b.place(2, 1);
    b.showFrame();
    const SwfMoviePtr movie = parse(b.build());
    QVERIFY(movie);
    ThreadCpuTimer timer;
    timer.start();
    const QImage img = draw(movie);
    QVERIFY(!img.isNull());
    QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
    CHECK_PIXEL(img, 2, 2, Qt::red, 2);
}

void TestPageMovie::hostileShapeSizesStayBounded_data() {
    QTest::addColumn<bool>("manyStyles");
    QTest::newRow("edges") << false;
    QTest::newRow("styles") << true;
}

// A few kilobytes of compressed movie can declare millions of edges or styles,
// each costing a hundred bytes and more once parsed. Past the movie's limit
// shapes are no longer read: the page still loads, with what came before.
void TestPageMovie::hostileShapeSizesStayBounded() {
    QFETCH(bool, manyStyles);
    SwfBuilder b(40, 20);
    SwfShapeWriter red(1), green(1);
    red.style(-1, red.solid(Qt::red), -1);
    red.rect(0, 0, 400, 400);
    green.style(-1, green.solid(Qt::green), -1);
    green.rect(400, 0, 400, 400);
    b.shape(1, red);

    SwfBitWriter w;
    if (manyStyles) {
        // DefineShape2 tags with 65535 solid fills each (a small overshoot of the limit).
        for (int id = 10; id < 14; ++id) {
            SwfBitWriter t;
            t.u16(id);
            t.rect(0, 20, 0, 20);
            t.u8(0xff);
            t.u16(0xffff);
            for (int i = 0; i < 0xffff; ++i) {
                t.u8(0);
                t.rgb(Qt::blue);
            }
            t.u8(0);  // no line styles
            t.ub(4, 0);
            t.ub(4, 0);
            t.ub(6, 0);  // end of shape
            t.align();
            b.tag(22, t.data);
        }
    } else {
        // One DefineShape with more edges than a movie may hold, none of them filled.
        SwfBitWriter t;
        t.u16(10);
        t.rect(0, 20, 0, 20);
        t.u8(0);
        t.u8(0);
        t.ub(4, 0);
        t.ub(4, 0);
        for (qint64 i = 0; i < SwfLimits::kMaxShapeEdges + 10; ++i) {
            // Straight edge, 2-bit deltas, horizontal, dx = 1.
            t.ub(1, 1);
            t.ub(1, 1);
            t.ub(4, 0);
            t.ub(1, 0);
            t.ub(1, 0);
            t.sb(2, 1);
        }
        t.ub(6, 0);
        t.align();
        b.tag(2, t.data);
    }
    b.shape(2, green);
    b.place(1, 1);
    b.place(2, 2);
    b.showFrame();

    const QByteArray bytes = b.build(SwfBuilder::Compression::Zlib);
    QVERIFY(bytes.size() < 200 * 1024);
    const SwfMoviePtr movie = parse(bytes);
    QVERIFY(movie);
    QVERIFY2(movie->warnings().join(QLatin1Char('\n')).contains(QLatin1String("too many shape")),
             qPrintable(movie->warnings().join(QLatin1Char('\n'))));
    const QImage img = draw(movie);
    CHECK_PIXEL(img, 10, 10, Qt::red, 2);
    // The shape defined after the limit was reached is not drawn.
    CHECK_PIXEL(img, 30, 10, Qt::white, 2);
}

// One shape of 300 000 edges (the same triangle over and over), placed a
// thousand times: the movie is small once compressed, but filling every
// copy would take minutes.
void TestPageMovie::bigShapePlacedOftenStaysBounded() {
    SwfBuilder b(40, 40);
    SwfBitWriter t;
    t.u16(1);
    t.rect(0, 800, 0, 800);
    t.u8(1);  // one solid fill
    t.u8(0);
    t.rgb(Qt::red);
    t.u8(0);  // no line styles
    t.ub(4, 1);
    t.ub(4, 0);
    // Style change: move to (0, 0), fill style 1.
    t.ub(1, 0);
    t.ub(5, 0x05);
    t.ub(5, 0);
    t.ub(1, 1);
    const int teeth = 100'001;
    for (int i = 0; i < teeth; ++i) {
        // A zigzag to the right along the top: up 1 twip and down again.
        for (auto [dx, dy] : {std::pair{800, 800}, std::pair{-800, 0}, std::pair{0, -800}}) {
            t.ub(1, 1);
            t.ub(1, 1);
            t.ub(4, 10);
            t.ub(1, 1);  // general line
            t.sb(12, dx);
            t.sb(12, dy);
        }
    }
    t.ub(6, 0);  // end of shape
    t.align();
    b.tag(2, t.data);
    for (int i = 0; i < 1000; ++i) b.place(1, 1 + i);
    b.showFrame();
    const QByteArray bytes = b.build(SwfBuilder::Compression::Zlib);
    QVERIFY(bytes.size() < 64 * 1024);
    const SwfMoviePtr movie = parse(bytes);
    QVERIFY(movie);
    ThreadCpuTimer timer;
    timer.start();
    const QImage img = draw(movie);
    QVERIFY(!img.isNull());
    QVERIFY2(timer.elapsed() < 60000, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
    // The first copies are drawn: the triangle is red, the rest of the page white.
    CHECK_PIXEL(img, 10, 30, Qt::red, 2);
    CHECK_PIXEL(img, 30, 10, Qt::white, 2);
}

void TestPageMovie::concurrentRenderingGivesSamePicture() {
    SwfBuilder b(200, 150);
    QImage bitmap(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) bitmap.setPixel(x, y, qRgb(x * 30, y * 30, 100));
    b.losslessBitmap(9, bitmap, false);
    SwfShapeWriter s(3);
    s.style(-1,
            s.gradient(0x12, QTransform::fromScale(0.1, 0.1) * QTransform::fromTranslate(1000, 1000),
                       {{0, Qt::yellow}, {255, Qt::darkBlue}}),
            -1);
    s.rect(0, 0, 2000, 2000);
    s.newStyles();
    s.style(-1,
            s.bitmap(9, QTransform::fromScale(100, 100) * QTransform::fromTranslate(2000, 500), false, true),
            -1);
    s.rect(2000, 500, 1000, 800);
    b.shape(1, s);
    // Text from glyph pictures, shared by all threads through the movie.
    SwfShapeWriter square, triangle;
    square.rect(100, -700, 600, 700);
    triangle.moveTo(100, 0);
    triangle.lineTo(400, -700);
    triangle.lineTo(700, 0);
    triangle.lineTo(100, 0);
    b.font(3, {square.glyph(), triangle.glyph()}, {'A', 'B'}, {800, 800});
    std::vector<SwfBuilder::GlyphEntry> glyphs;
    for (int i = 0; i < 40; ++i) glyphs.push_back({i % 2, 173 + i % 3});
    b.text(4, QRect(0, 0, 4000, 3000), QTransform(),
           {{3, Qt::black, 100, 2400, 240, glyphs}, {3, Qt::darkRed, 130, 2700, 300, glyphs}});
    b.editText(5, QRect(2000, 100, 1800, 600), 0, 240, Qt::black, "Device text", false);
    b.place(1, 1);
    b.placeColored(1, 2, QTransform::fromTranslate(1000, 1000), {200, 256, 256, 200}, {0, 40, 0, 0});
    b.place(4, 3);
    b.place(5, 4);
    b.showFrame();
    const SwfMoviePtr movie = parse(b.build());
    QVERIFY(movie);
    const QImage reference = draw(movie, 1.5);
    movie->clearCaches();  // the threads race to make the glyph pictures
    std::vector<QImage> results(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] {
            for (int k = 0; k < 3; ++k) results[i] = draw(movie, 1.5);
        });
    for (auto& t : threads) t.join();
    for (const QImage& img : results) QCOMPARE(img, reference);
}

void TestPageMovie::zoomedClipMatchesFullPicture() {
    SwfBuilder b(60, 80);
    SwfShapeWriter s(3);
    s.style(-1,
            s.gradient(0x10, QTransform::fromScale(0.04, 0.04) * QTransform::fromTranslate(600, 800),
                       {{0, Qt::red}, {255, Qt::blue}}),
            -1);
    s.moveTo(100, 100);
    s.curveTo(1100, 0, 1100, 1500);
    s.lineTo(100, 1500);
    s.lineTo(100, 100);
    b.shape(1, s);
    b.place(1, 1);
    b.showFrame();
    const SwfMoviePtr movie = parse(b.build());
    QVERIFY(movie);
    const double zoom = 16;
    const QImage full = draw(movie, zoom);
    QCOMPARE(full.size(), QSize(960, 1280));
    // One window of the zoomed page, drawn alone through the clip.
    const QRect window(300, 500, 320, 240);
    QImage part(window.size(), QImage::Format_RGB32);
    part.fill(Qt::white);
    {
        QPainter p(&part);
        p.translate(-window.topLeft());
        SwfRenderer::render(p, *movie, QTransform::fromScale(zoom, zoom), QRectF(window));
    }
    const ImageBudget strict{0.002, 0.001, 0.0005};
    CHECK_PICTURE(QStringLiteral("zoom-window"), part, full.copy(window), strict);
}

void TestPageMovie::asyncLoaderReportsLater() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.swf"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(redRectangle(30, 20).build(SwfBuilder::Compression::Lzma));
    f.close();

    SwfLoader loader;
    QSignalSpy complete(&loader, &SwfLoader::complete);
    QSignalSpy failed(&loader, &SwfLoader::failed);
    loader.load(QUrl::fromLocalFile(path).toString());
    QVERIFY(loader.isLoading());
    QCOMPARE(complete.count(), 0);  // never from inside the call
    QVERIFY(complete.wait(5000));
    QCOMPARE(failed.count(), 0);
    QVERIFY(loader.isLoaded());
    QCOMPARE(loader.frameSize(), QSizeF(30, 20));

    loader.load(dir.filePath(QStringLiteral("missing.swf")));
    QVERIFY(failed.wait(5000));
    QVERIFY(failed.first().first().toString().contains(QLatin1String("not found")));
    QVERIFY(!loader.isLoaded());

    // A load abandoned by unload reports nothing.
    loader.load(path);
    loader.unload();
    QTest::qWait(300);
    QCOMPARE(complete.count(), 1);
    QCOMPARE(failed.count(), 1);

    // A loader deleted while its file is read is not called back.
    auto* gone = new SwfLoader;
    gone->load(path);
    delete gone;
    QTest::qWait(200);
}

void TestPageMovie::playerSteppsAtFrameRate() {
    SwfBuilder b(20, 20);
    b.frameRate = 50;
    SwfShapeWriter s(1);
    s.style(-1, s.solid(Qt::red), -1);
    s.rect(0, 0, 100, 100);
    b.shape(1, s);
    b.place(1, 1);
    b.showFrame();
    b.move(1, QTransform::fromTranslate(100, 0));
    b.showFrame();
    const SwfMoviePtr movie = parse(b.build(SwfBuilder::Compression::None, 2));
    QVERIFY(movie);
    SwfPlayer player;
    player.setMovie(movie);
    QCOMPARE(player.frameInterval(), 20);
    QSignalSpy frames(&player, &SwfPlayer::frameChanged);
    player.play();
    QTest::qWait(400);
    player.stop();
    QVERIFY2(frames.count() >= 5, qPrintable(QString::number(frames.count())));
    const int count = frames.count();
    QTest::qWait(100);
    QCOMPARE(frames.count(), count);
    QCOMPARE(player.currentFrame(), player.time() % 2);
    player.rewind();
    QCOMPARE(player.currentFrame(), 0);
    const QImage img = SwfRenderer::renderScaled(*movie, 1, Qt::white, player.renderOptions());
    CHECK_PIXEL(img, 2, 2, Qt::red, 2);

    // A still movie needs no timer.
    SwfPlayer still;
    still.setMovie(parse(redRectangle().build()));
    still.play();
    QVERIFY(!still.isPlaying());
}

QTEST_MAIN(TestPageMovie)
#include "tst_pagemovie.moc"
