#include "pagemovie/SwfCoverage.h"

#include <QPaintEngine>
#include <QPainter>
#include <QtAlgorithms>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
// Cells of one band at most; taller paths are drawn in several bands.
constexpr qint64 kBandCells = qint64(1) << 18;
// How far (device pixels) a point mapped on its own may stray from the mapped
// bounds of its outline by rounding, and more.
constexpr double kRoundingSlack = 1.0 / 1024;
// Curves are flattened to within this many device pixels.
constexpr double kFlatness = 0.1;
// A curve whose second differences are at most this long is drawn as one line.
constexpr double kFlatBend = kFlatness / 0.75;

inline quint32 byteMul(quint32 x, quint32 a) {
    quint32 t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080);
    x &= 0xff00ff00;
    return x | t;
}

// Sums the cells [first, last] of a row into the coverage byte of each
// pixel (0 to 255, with the fill rule applied) and clears the cells up to
// `touchedLast`. Four cells are summed at a time, so the running sum is not
// one long chain of dependent additions.
void sumRow(float* cells, int first, int last, int touchedLast, bool oddEven, quint8* alpha) {
    const int n = last - first + 1;
    const float* c = cells + first;
    int i = 0;
    float sum = 0;
#if defined(__SSE2__)
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 one = _mm_set1_ps(1), two = _mm_set1_ps(2), half = _mm_set1_ps(0.5f),
                 full = _mm_set1_ps(255);
    // Windings beyond this are even integers as floats: their parity is even.
    const __m128 evenLimit = _mm_set1_ps(16777216.0f);
    __m128 carry = _mm_setzero_ps();
    for (; i + 4 <= n; i += 4) {
        __m128 x = _mm_loadu_ps(c + i);
        x = _mm_add_ps(x, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(x), 4)));
        x = _mm_add_ps(x, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(x), 8)));
        x = _mm_add_ps(x, carry);
        carry = _mm_shuffle_ps(x, x, _MM_SHUFFLE(3, 3, 3, 3));
        __m128 v = _mm_and_ps(x, absMask);
        if (oddEven) {
            v = _mm_min_ps(v, evenLimit);
            const __m128 halves = _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_mul_ps(v, half)));
            v = _mm_sub_ps(v, _mm_mul_ps(two, halves));
            v = _mm_min_ps(v, _mm_sub_ps(two, v));
        } else {
            v = _mm_min_ps(v, one);
        }
        const __m128i bytes = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, full), half));
        const __m128i words = _mm_packs_epi32(bytes, bytes);
        const int packed = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
        std::memcpy(alpha + i, &packed, 4);
    }
    sum = _mm_cvtss_f32(carry);
#endif
    for (; i < n; ++i) {
        sum += c[i];
        float v = std::abs(sum);
        if (oddEven) {
            v = std::min(v, 16777216.0f);
            v -= 2 * float(int(v * 0.5f));
            v = std::min(v, 2 - v);
        } else {
            v = std::min(v, 1.0f);
        }
        alpha[i] = quint8(int(v * 255 + 0.5f));
    }
    std::fill(cells + first, cells + std::max(last, touchedLast) + 1, 0.0f);
}

#if defined(__SSE2__)
// Blends the shades of four coverage bytes into four pixels as source over,
// to the bit what byteMul gives one pixel at a time. Empty coverage leaves a
// pixel as it is and full coverage of an opaque shade replaces it, so any
// four pixels may be blended so.
inline void blendFour(quint32* out, const quint8* alpha, const quint32* shades) {
    const __m128i src = _mm_set_epi32(int(shades[alpha[3]]), int(shades[alpha[2]]), int(shades[alpha[1]]),
                                      int(shades[alpha[0]]));
    const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
    // 255 minus each shade's alpha, in the four 16-bit lanes of its pixel.
    __m128i inverse = _mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(src, 24));
    inverse = _mm_or_si128(inverse, _mm_slli_epi32(inverse, 16));
    const __m128i zero = _mm_setzero_si128(), round = _mm_set1_epi16(0x80);
    auto scaled = [&](__m128i channels, __m128i factor) {
        const __m128i t = _mm_mullo_epi16(channels, factor);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), round), 8);
    };
    const __m128i low = scaled(_mm_unpacklo_epi8(dst, zero), _mm_unpacklo_epi32(inverse, inverse));
    const __m128i high = scaled(_mm_unpackhi_epi8(dst, zero), _mm_unpackhi_epi32(inverse, inverse));
    // Added as whole pixels, as the single-pixel blend adds them.
    const __m128i result = _mm_add_epi32(src, _mm_packus_epi16(low, high));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), result);
}
#endif

inline quint64 eightBytes(const quint8* p) {
    quint64 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The length of the run of bytes equal to `value` from p[0], up to n.
inline int runOf(const quint8* p, int n, quint8 value) {
    const quint64 all = quint64(value) * 0x0101010101010101ull;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        // The lowest differing bit lies in the first byte that differs.
        if (const quint64 differs = eightBytes(p + i) ^ all)
            return i + int(Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? qCountTrailingZeroBits(differs)
                                                           : qCountLeadingZeroBits(differs)) /
                           8;
    }
    while (i < n && p[i] == value) ++i;
    return i;
}
}  // namespace

bool SwfCoverage::suits(const QPainter& painter, const QTransform& toDevice) {
    const QPaintEngine* engine = painter.paintEngine();
    return engine && engine->type() == QPaintEngine::Raster &&
           painter.testRenderHint(QPainter::Antialiasing) &&
           painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
           toDevice.type() <= QTransform::TxShear;
}

bool SwfCoverage::pays(const QPainterPath& path, double outlineLength, const QTransform& toDevice,
                       const QRect& clip) {
    const int n = path.elementCount();
    if (n < 16) return false;
    const QRectF device = toDevice.mapRect(path.controlPointRect());
    const QRectF visible = device.intersected(QRectF(clip));
    if (visible.isEmpty() || !(device.height() > 0)) return false;
    const double length = outlineLength * std::sqrt(std::abs(toDevice.determinant()));
    // Qt walks a row's list of cells for every cell it adds, and all edges
    // again for every band of the few hundred cells its pool holds; here
    // every pixel of the bounds is summed and blended.
    const double area = visible.width() * visible.height();
    const double qt =
        length * (length / std::max(1.0, device.height())) * 0.5 + length / 300 * n * 2 + area * 0.2;
    const double ours = length * 5 + area * 3 + 2000;
    return ours < qt;
}

QImage* SwfCoverage::blendTarget(QPainter& painter) {
    QPaintDevice* device = painter.device();
    if (!device || device->devType() != QInternal::Image || painter.hasClipping() || painter.opacity() != 1)
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    if (image->devicePixelRatio() != 1) return nullptr;
    const QImage::Format format = image->format();
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied ? image : nullptr;
}

void SwfCoverage::outlineOf(const QPainterPath& path, SwfOutline& out) {
    out.verbs.clear();
    out.points.clear();
    const int n = path.elementCount();
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element& e = path.elementAt(i);
        if (e.type == QPainterPath::MoveToElement) {
            out.verbs.push_back(SwfOutline::Move);
        } else if (e.type == QPainterPath::CurveToElement && i + 2 < n) {
            out.verbs.push_back(SwfOutline::Cubic);
            out.addPoint(e.x, e.y);
            out.addPoint(path.elementAt(i + 1).x, path.elementAt(i + 1).y);
            const QPainterPath::Element& to = path.elementAt(i + 2);
            out.addPoint(to.x, to.y);
            i += 2;
            continue;
        } else {
            out.verbs.push_back(SwfOutline::Line);
        }
        out.addPoint(e.x, e.y);
    }
    out.updateBounds();
    out.oddEven = path.fillRule() == Qt::OddEvenFill;
}

void SwfCoverage::fill(QPainter& painter, const QPainterPath& path, const QTransform& toDevice,
                       const QColor& color, const QRect& clip, QImage* target) {
    if (color.alpha() == 0 || path.elementCount() < 2) return;
    outlineOf(path, m_pathOutline);
    fill(painter, m_pathOutline, toDevice, color, clip, target);
    if (m_pathOutline.points.size() > (size_t(1) << 18)) m_pathOutline = {};
}

void SwfCoverage::fill(QPainter& painter, const SwfOutline& outline, const QTransform& toDevice,
                       const QColor& color, const QRect& clip, QImage* target) {
    // An outline starts at the start of its first contour.
    if (color.alpha() == 0 || outline.points.size() < 2 || outline.verbs.empty() ||
        outline.verbs.front() != SwfOutline::Move)
        return;
    const QRectF device = toDevice.mapRect(outline.bounds);
    // Every point lies within the bounds: finite bounds, finite points.
    if (!std::isfinite(device.left()) || !std::isfinite(device.right()) || !std::isfinite(device.top()) ||
        !std::isfinite(device.bottom()))
        return;
    const QRectF limited = device.adjusted(-1, -1, 1, 1).intersected(QRectF(clip));
    if (limited.isEmpty()) return;
    const QRect bounds = limited.toAlignedRect() & clip;
    if (bounds.isEmpty()) return;
    const int rowsPerBand = int(std::max<qint64>(1, kBandCells / (qint64(bounds.width()) + 2)));
    const bool oddEven = outline.oddEven;
    m_left = bounds.left();
    m_width = bounds.width();
    m_stride = m_width + 2;
    if (rowsPerBand >= bounds.height()) {
        startBand(bounds.top(), bounds.height());
        // Wholly inside the band (as most paths are), no edge needs clipping,
        // and the cells its edges touch are known from its bounds. An outline
        // reaching to within a rounding of the band's edge is clipped instead.
        m_inside = QRectF(bounds).contains(
            device.adjusted(-kRoundingSlack, -kRoundingSlack, kRoundingSlack, kRoundingSlack));
        if (m_inside) setInsideCells(device);
        addOutline(outline, toDevice);
        m_inside = false;
        draw(painter, color, oddEven, target);
        return;
    }
    // Taller than a band: the edges are flattened once and sorted into the
    // bands they cross, each band then summing only its own.
    m_top = bounds.top();
    m_height = bounds.height();
    m_lines.clear();
    m_collect = true;
    addOutline(outline, toDevice);
    m_collect = false;
    const int bands = (bounds.height() + rowsPerBand - 1) / rowsPerBand;
    auto bandsOf = [&](const Line& l) {
        const double top = std::min(l.y0, l.y1), bottom = std::max(l.y0, l.y1);
        return std::pair<int, int>(std::clamp(int(top / rowsPerBand), 0, bands - 1),
                                   std::clamp(int(bottom / rowsPerBand), 0, bands - 1));
    };
    m_bandStart.assign(size_t(bands) + 1, 0);
    for (const Line& l : m_lines) {
        const auto [first, last] = bandsOf(l);
        for (int b = first; b <= last; ++b) ++m_bandStart[size_t(b) + 1];
    }
    for (int b = 0; b < bands; ++b) m_bandStart[size_t(b) + 1] += m_bandStart[size_t(b)];
    m_bandLines.resize(m_bandStart[size_t(bands)]);
    std::vector<size_t> next(m_bandStart.begin(), m_bandStart.end() - 1);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const auto [first, last] = bandsOf(m_lines[i]);
        for (int b = first; b <= last; ++b) m_bandLines[next[size_t(b)]++] = quint32(i);
    }
    for (int b = 0; b < bands; ++b) {
        const int offset = b * rowsPerBand;
        startBand(bounds.top() + offset, std::min(rowsPerBand, bounds.height() - offset));
        // The band lies within the path's bounds and is filled across them
        // all: its cells are those in use, and lines wholly inside it need
        // no clipping.
        const double w = m_width, h = m_height;
        m_firstCell = 0;
        m_lastCell = m_width + 1;
        m_firstRow = 0;
        m_lastRow = m_height - 1;
        m_insideLeft = 0;
        m_insideRight = w;
        for (size_t k = m_bandStart[size_t(b)]; k < m_bandStart[size_t(b) + 1]; ++k) {
            const Line& l = m_lines[m_bandLines[k]];
            const double y0 = l.y0 - offset, y1 = l.y1 - offset;
            if (y0 >= 0 && y1 >= 0 && y0 <= h && y1 <= h && l.x0 >= 0 && l.x1 >= 0 && l.x0 <= w && l.x1 <= w)
                addInsideLine(l.x0, y0, l.x1, y1);
            else
                addLine(l.x0, y0, l.x1, y1);
        }
        draw(painter, color, oddEven, target);
    }
    // A path of very many edges does not keep its lines' memory.
    if (m_lines.size() > (size_t(1) << 18)) {
        m_lines = {};
        m_bandLines = {};
    }
}

void SwfCoverage::setInsideCells(const QRectF& device) {
    // The mapped points may stray from the mapped bounds by rounding: a
    // little slack keeps them on the cells, and the edges are held to them.
    constexpr double kSlack = kRoundingSlack;
    const double left = device.left() - m_left, right = device.right() - m_left;
    const double top = device.top() - m_top, bottom = device.bottom() - m_top;
    m_firstCell = int(std::max(0.0, left - kSlack));
    m_lastCell = std::min(m_width + 1, int(std::max(0.0, right + kSlack)) + 1);
    m_firstRow = int(std::max(0.0, top - kSlack));
    m_lastRow = std::min(m_height - 1, int(std::max(0.0, bottom + kSlack)));
    m_insideLeft = m_firstCell;
    // Below m_lastCell, so that the cell right of a line's end is one in use.
    m_insideRight = std::min(double(m_width), double(m_lastCell) - kSlack);
}

void SwfCoverage::startBand(int top, int height) {
    m_top = top;
    m_height = height;
    const size_t cells = size_t(m_stride) * size_t(m_height);
    if (m_cells.size() < cells) m_cells.resize(cells, 0.0f);  // the cells in use are zero
    if (m_alpha.size() < size_t(m_stride)) m_alpha.resize(size_t(m_stride));
    m_firstRow = INT_MAX;
    m_lastRow = -1;
    m_firstCell = INT_MAX;
    m_lastCell = -1;
}

void SwfCoverage::addOutline(const SwfOutline& outline, const QTransform& m) {
    const double m11 = m.m11(), m12 = m.m12(), m21 = m.m21(), m22 = m.m22();
    const double dx = m.dx() - m_left, dy = m.dy() - m_top;
    const SwfOutline::Point* p = outline.points.data();
    const SwfOutline::Point* const end = p + outline.points.size();
    auto mapX = [&](const SwfOutline::Point& q) { return m11 * double(q.x) + m21 * double(q.y) + dx; };
    auto mapY = [&](const SwfOutline::Point& q) { return m12 * double(q.x) + m22 * double(q.y) + dy; };
    double startX = 0, startY = 0, atX = 0, atY = 0;
    bool open = false;
    for (const SwfOutline::Verb verb : outline.verbs) {
        const int count = verb == SwfOutline::Quad ? 2 : verb == SwfOutline::Cubic ? 3 : 1;
        if (end - p < count) break;
        const double x = mapX(p[0]), y = mapY(p[0]);
        switch (verb) {
            case SwfOutline::Move:
                if (open) addLine(atX, atY, startX, startY);
                startX = atX = x;
                startY = atY = y;
                open = true;
                break;
            case SwfOutline::Line:
                addLine(atX, atY, x, y);
                atX = x;
                atY = y;
                break;
            case SwfOutline::Quad: {
                const double x2 = mapX(p[1]), y2 = mapY(p[1]);
                // Most curves of a page are flat enough for one line (as
                // addQuad() finds): drawn so without a call.
                const double ax = atX - 2 * x + x2, ay = atY - 2 * y + y2;
                if ((ax * ax + ay * ay) * (1.0 / 9) <= kFlatBend * kFlatBend)
                    addLine(atX, atY, x2, y2);
                else
                    addQuad(atX, atY, x, y, x2, y2);
                atX = x2;
                atY = y2;
                break;
            }
            case SwfOutline::Cubic: {
                const double x2 = mapX(p[1]), y2 = mapY(p[1]), x3 = mapX(p[2]), y3 = mapY(p[2]);
                addCubic(atX, atY, x, y, x2, y2, x3, y3);
                atX = x3;
                atY = y3;
                break;
            }
        }
        p += count;
    }
    // Every sub-path is filled as if closed.
    if (open) addLine(atX, atY, startX, startY);
}

bool SwfCoverage::addedOutsideBand(double top, double bottom, double left, double right, double y0,
                                   double y1) {
    if (bottom <= 0 || top >= m_height) return true;
    // Beside the band a curve adds to each row what a line between its ends adds.
    if (left >= m_width) {
        addLine(m_width, y0, m_width, y1);
        return true;
    }
    if (right <= 0) {
        addLine(0, y0, 0, y1);
        return true;
    }
    return false;
}

// A quadratic curve is the cubic of control points two thirds of the way to
// its control point; both of that cubic's second differences are a third of
// the quadratic's, so it is flattened into the same lines as that cubic.
void SwfCoverage::addQuad(double x0, double y0, double x1, double y1, double x2, double y2) {
    if (!m_inside && addedOutsideBand(std::min({y0, y1, y2}), std::max({y0, y1, y2}), std::min({x0, x1, x2}),
                                      std::max({x0, x1, x2}), y0, y2))
        return;
    const double ax = x0 - 2 * x1 + x2, ay = y0 - 2 * y1 + y2;
    const double bend2 = (ax * ax + ay * ay) * (1.0 / 9);
    if (bend2 <= kFlatBend * kFlatBend) {
        addLine(x0, y0, x2, y2);
        return;
    }
    const int steps = std::clamp(int(std::ceil(std::sqrt(0.75 * std::sqrt(bend2) / kFlatness))), 1, 1000);
    double px = x0, py = y0;
    const double step = 1.0 / steps;
    for (int k = 1; k < steps; ++k) {
        const double t = k * step, u = 1 - t;
        const double a = u * u, b = 2 * u * t, c = t * t;
        const double qx = a * x0 + b * x1 + c * x2, qy = a * y0 + b * y1 + c * y2;
        addLine(px, py, qx, qy);
        px = qx;
        py = qy;
    }
    addLine(px, py, x2, y2);
}

void SwfCoverage::addCubic(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                           double y3) {
    if (!m_inside && addedOutsideBand(std::min({y0, y1, y2, y3}), std::max({y0, y1, y2, y3}),
                                      std::min({x0, x1, x2, x3}), std::max({x0, x1, x2, x3}), y0, y3))
        return;
    const double ax = x0 - 2 * x1 + x2, ay = y0 - 2 * y1 + y2;
    const double bx = x1 - 2 * x2 + x3, by = y1 - 2 * y2 + y3;
    const double bend2 = std::max(ax * ax + ay * ay, bx * bx + by * by);
    // Most curves of a page are flat enough for one line.
    if (bend2 <= kFlatBend * kFlatBend) {
        addLine(x0, y0, x3, y3);
        return;
    }
    const int steps = std::clamp(int(std::ceil(std::sqrt(0.75 * std::sqrt(bend2) / kFlatness))), 1, 1000);
    double px = x0, py = y0;
    for (int k = 1; k < steps; ++k) {
        const double t = double(k) / steps, u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        const double qx = a * x0 + b * x1 + c * x2 + d * x3, qy = a * y0 + b * y1 + c * y2 + d * y3;
        addLine(px, py, qx, qy);
        px = qx;
        py = qy;
    }
    addLine(px, py, x3, y3);
}

// Inlined into the edge walkers: it runs once for every edge.
Q_ALWAYS_INLINE void SwfCoverage::addLine(double x0, double y0, double x1, double y1) {
    if (m_inside) {
        addInsideLine(x0, y0, x1, y1);
        return;
    }
    if (y0 == y1 || (y0 <= 0 && y1 <= 0) || (y0 >= m_height && y1 >= m_height)) return;
    if (m_collect)
        m_lines.push_back({x0, y0, x1, y1});
    else if (x0 >= 0 && x1 >= 0 && x0 <= m_width && x1 <= m_width)
        accumulate(x0, y0, x1, y1);
    else
        addClippedLine(x0, y0, x1, y1);
}

// A line within the band and its cells in use, as accumulate() adds it.
Q_ALWAYS_INLINE void SwfCoverage::addInsideLine(double x0, double y0, double x1, double y1) {
    // Most edges of small outlines lie within one row and two cells:
    // what accumulate() adds for them, without its clipping and loop.
    if (y0 == y1) return;
    const double top = std::min(y0, y1), bottom = std::max(y0, y1);
    const double lo = std::min(x0, x1), hi = std::max(x0, x1);
    // All lie within the band: truncation rounds down.
    const int row = int(top), ai = int(lo);
    if (bottom <= double(row) + 1 && hi <= double(ai) + 1) {
        const double d = y1 - y0, mid = 0.5 * (lo + hi) - double(ai);
        float* cells = m_cells.data() + size_t(row) * size_t(m_stride) + ai;
        cells[0] += float(d - d * mid);
        cells[1] += float(d * mid);
        return;
    }
    accumulateInside(x0, y0, x1, y1);
}

// Splits a line where it crosses the band's left and right sides; the parts
// beside the band add as lines along its sides (the right one only marks
// where a row's sum ends).
void SwfCoverage::addClippedLine(double x0, double y0, double x1, double y1) {
    const double w = m_width;
    for (const double side : {0.0, w}) {
        if ((x0 < side && x1 > side) || (x0 > side && x1 < side)) {
            const double y = y0 + (y1 - y0) * (side - x0) / (x1 - x0);
            addClippedLine(x0, y0, side, y);
            addClippedLine(side, y, x1, y1);
            return;
        }
    }
    accumulate(std::clamp(x0, 0.0, w), y0, std::clamp(x1, 0.0, w), y1);
}

namespace {
// Adds to one row's cells what the part of a line from x to next, `d` high
// (signed), gives them, both ends clamped into [lo, hi] (what is not a
// number counts as lo). Returns the first and the last cell it touched.
Q_ALWAYS_INLINE std::pair<int, int> addSpan(float* cells, double lo, double hi, double x, double next,
                                            double d) {
    const double left = std::min(x, next), right = std::max(x, next);
    const double a = left >= lo ? (left <= hi ? left : hi) : lo,
                 b = right >= lo ? (right <= hi ? right : hi) : lo;
    // Both lie in [0, width]: truncation rounds down.
    const int ai = int(a);
    const double aFloor = ai;
    int bi = int(b);
    if (bi < b) ++bi;
    const double bCeil = bi;
    if (bi <= ai + 1) {
        const double mid = 0.5 * (a + b) - aFloor;
        cells[ai] += float(d - d * mid);
        cells[ai + 1] += float(d * mid);
        return {ai, ai + 1};
    }
    const double s = 1 / (b - a);
    const double aFrac = a - aFloor;
    const double a0 = 0.5 * s * (1 - aFrac) * (1 - aFrac);
    const double bFrac = b - bCeil + 1;
    const double am = 0.5 * s * bFrac * bFrac;
    cells[ai] += float(d * a0);
    if (bi == ai + 2) {
        cells[ai + 1] += float(d * (1 - a0 - am));
    } else {
        const double a1 = s * (1.5 - aFrac);
        cells[ai + 1] += float(d * (a1 - a0));
        const float step = float(d * s);
        for (int xi = ai + 2; xi < bi - 1; ++xi) cells[xi] += step;
        const double a2 = a1 + (bi - ai - 3) * s;
        cells[bi - 1] += float(d * (1 - a2 - am));
    }
    cells[bi] += float(d * am);
    return {ai, bi};
}
}  // namespace

// Adds the signed area a line within the band's columns gives each cell of
// the rows it crosses (downwards positive).
void SwfCoverage::accumulate(double x0, double y0, double x1, double y1) {
    // Level, or not numbers (where differences of huge coordinates overflow).
    if (!(y0 < y1 || y0 > y1)) return;
    double dir = 1;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        dir = -1;
    }
    if (y1 <= 0 || y0 >= m_height) return;
    const double w = m_width;
    int firstCell = m_firstCell, lastCell = m_lastCell;
    auto span = [&](int row, double x, double next, double d) {
        const auto [first, last] = addSpan(m_cells.data() + size_t(row) * size_t(m_stride), 0, w, x, next, d);
        firstCell = std::min(firstCell, first);
        lastCell = std::max(lastCell, last);
    };
    int firstRow, lastRow;
    // Truncation rounds a row's top down: y0 lies in [0, height).
    if (y0 >= 0 && y1 <= double(int(y0)) + 1) {
        // Within one row, as most edges of small outlines are.
        firstRow = lastRow = int(y0);
        span(firstRow, x0, x1, (y1 - y0) * dir);
    } else {
        const double dxdy = (x1 - x0) / (y1 - y0);
        double x = x0;
        if (y0 < 0) {
            x -= y0 * dxdy;
            y0 = 0;
        }
        const double yEnd = std::min(y1, double(m_height));
        firstRow = int(y0);
        lastRow = std::min(m_height, int(std::ceil(yEnd))) - 1;
        for (int row = firstRow; row <= lastRow; ++row) {
            const double dy = std::min(double(row + 1), yEnd) - std::max(double(row), y0);
            const double next = x + dxdy * dy;
            span(row, x, next, dy * dir);
            x = next;
        }
    }
    m_firstCell = firstCell;
    m_lastCell = lastCell;
    m_firstRow = std::min(m_firstRow, firstRow);
    m_lastRow = std::max(m_lastRow, lastRow);
}

// As accumulate(), for a path wholly inside the band whose cells in use
// were set from its bounds: rows need no clipping, and the line's ends are
// only held to those cells.
void SwfCoverage::accumulateInside(double x0, double y0, double x1, double y1) {
    double dir = 1;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        dir = -1;
    }
    const double lo = m_insideLeft, hi = m_insideRight;
    const int firstRow = int(y0);
    float* cells = m_cells.data() + size_t(firstRow) * size_t(m_stride);
    if (y1 <= double(firstRow) + 1) {
        addSpan(cells, lo, hi, x0, x1, (y1 - y0) * dir);
        return;
    }
    const double dxdy = (x1 - x0) / (y1 - y0);
    const int lastRow = int(std::ceil(y1)) - 1;
    double x = x0;
    for (int row = firstRow; row <= lastRow; ++row, cells += m_stride) {
        const double dy = std::min(double(row + 1), y1) - std::max(double(row), y0);
        const double next = x + dxdy * dy;
        addSpan(cells, lo, hi, x, next, dy * dir);
        x = next;
    }
}

void SwfCoverage::clearCells() {
    if (m_lastRow < 0) return;
    for (int row = m_firstRow; row <= m_lastRow; ++row) {
        float* cells = m_cells.data() + size_t(row) * size_t(m_stride);
        std::fill(cells + m_firstCell, cells + m_lastCell + 1, 0.0f);
    }
}

void SwfCoverage::draw(QPainter& painter, const QColor& color, bool oddEven, QImage* target) {
    // The rows and cells the edges touched: the pixels to draw, and the cells
    // to clear. The cell right of the band only marks where a row's sum ends.
    const int left = m_firstCell, right = std::min(m_lastCell, m_width - 1), top = m_firstRow,
              bottom = m_lastRow;
    if (bottom < 0 || left > right) {
        clearCells();
        return;
    }
    // Most fills of a page share a few colours: their shades are kept.
    const quint32 premultiplied = qPremultiply(color.rgba());
    if (!m_hasShades || m_shadedColor != premultiplied) {
        for (quint32 c = 0; c < 256; ++c) m_shades[c] = byteMul(premultiplied, c);
        m_shadedColor = premultiplied;
        m_hasShades = true;
    }
    const quint32* const shades = m_shades;
    const QRect drawn(m_left + left, m_top + top, right - left + 1, bottom - top + 1);
    if (target && drawn.intersected(target->rect()) == drawn) {
        blend(*target, shades, oddEven);
        return;
    }
    const int w = right - left + 1, h = bottom - top + 1;
    if (m_image.width() < w || m_image.height() < h)
        m_image = QImage(std::max(w, m_image.width()), std::max(h, m_image.height()),
                         QImage::Format_ARGB32_Premultiplied);
    if (m_image.isNull()) {
        clearCells();
        return;
    }
    const qsizetype bytesPerLine = m_image.bytesPerLine();
    uchar* bits = m_image.bits();
    for (int row = top; row <= bottom; ++row) {
        float* cells = m_cells.data() + size_t(row) * size_t(m_stride);
        quint32* out = reinterpret_cast<quint32*>(bits + (row - top) * bytesPerLine);
        sumRow(cells, left, right, m_lastCell, oddEven, m_alpha.data());
        for (int x = 0; x < w; ++x) out[x] = shades[m_alpha[size_t(x)]];
    }
    const QImage view(m_image.constBits(), w, h, bytesPerLine, QImage::Format_ARGB32_Premultiplied);
    const QTransform world = painter.worldTransform();
    painter.setWorldTransform(QTransform());
    painter.drawImage(QPoint(m_left + left, m_top + top), view);
    painter.setWorldTransform(world);
}

// Sums each row's cells into coverage and blends the shade of each covered
// pixel into the image as source over (what the raster painter computes
// for a premultiplied pixel), clearing the cells on the way.
void SwfCoverage::blend(QImage& target, const quint32* shades, bool oddEven) {
    // The painter draws into the image's own pixels: written in place, so
    // that a shared copy is not detached from what the painter holds.
    uchar* const bits = const_cast<uchar*>(target.constBits());
    const qsizetype bytesPerLine = target.bytesPerLine();
    const quint32 solid = shades[255];
    const bool opaque = solid >> 24 == 255;
    quint8* const alpha = m_alpha.data();
    const int first = m_firstCell, last = std::min(m_lastCell, m_width - 1);
    const int n = last - first + 1;
    for (int row = m_firstRow; row <= m_lastRow; ++row) {
        float* cells = m_cells.data() + size_t(row) * size_t(m_stride);
        sumRow(cells, first, last, m_lastCell, oddEven, alpha);
        quint32* out =
            reinterpret_cast<quint32*>(bits + qsizetype(m_top + row) * bytesPerLine) + m_left + first;
        // The next row's pixels are asked for while this one is blended.
        if (row < m_lastRow) {
            const uchar* next = reinterpret_cast<const uchar*>(out) + bytesPerLine;
            for (int k = 0; k < n * 4; k += 64) __builtin_prefetch(next + k, 1);
        }
        // Uncovered and wholly covered pixels come in runs between edges.
        for (int x = 0; x < n;) {
            const quint8 a = alpha[x];
            if (a == 0) {
                x += runOf(alpha + x, n - x, 0);
            } else if (a == 255 && opaque) {
                const int end = x + runOf(alpha + x, n - x, 255);
                std::fill(out + x, out + end, solid);
                x = end;
            }
#if defined(__SSE2__)
            else if (x + 4 <= n) {
                blendFour(out + x, alpha + x, shades);
                x += 4;
            }
#endif
            else {
                const quint32 pixel = shades[a];
                out[x] = pixel + byteMul(out[x], 255 - (pixel >> 24));
                ++x;
            }
        }
    }
}
