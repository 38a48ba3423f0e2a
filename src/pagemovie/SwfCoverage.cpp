#include "pagemovie/SwfCoverage.h"

#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

namespace {
// Cells of one band at most; taller paths are drawn in several bands.
constexpr qint64 kBandCells = qint64(1) << 18;
// Curves are flattened to within this many device pixels.
constexpr double kFlatness = 0.1;

inline quint32 byteMul(quint32 x, quint32 a) {
    quint32 t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080);
    x &= 0xff00ff00;
    return x | t;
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

void SwfCoverage::fill(QPainter& painter, const QPainterPath& path, const QTransform& toDevice,
                       const QColor& color, const QRect& clip, QImage* target) {
    if (color.alpha() == 0 || path.elementCount() < 2) return;
    const QRectF device = toDevice.mapRect(path.controlPointRect());
    // Every point lies within the bounds: finite bounds, finite points.
    if (!std::isfinite(device.left()) || !std::isfinite(device.right()) || !std::isfinite(device.top()) ||
        !std::isfinite(device.bottom()))
        return;
    const QRectF limited = device.adjusted(-1, -1, 1, 1).intersected(QRectF(clip));
    if (limited.isEmpty()) return;
    const QRect bounds = limited.toAlignedRect() & clip;
    if (bounds.isEmpty()) return;
    const int rowsPerBand = int(std::max<qint64>(1, kBandCells / (qint64(bounds.width()) + 2)));
    const bool oddEven = path.fillRule() == Qt::OddEvenFill;
    m_left = bounds.left();
    m_width = bounds.width();
    m_stride = m_width + 2;
    if (rowsPerBand >= bounds.height()) {
        startBand(bounds.top(), bounds.height());
        addPath(path, toDevice);
        draw(painter, color, oddEven, target);
        return;
    }
    // Taller than a band: the edges are flattened once and sorted into the
    // bands they cross, each band then summing only its own.
    m_top = bounds.top();
    m_height = bounds.height();
    m_lines.clear();
    m_collect = true;
    addPath(path, toDevice);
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
        for (size_t k = m_bandStart[size_t(b)]; k < m_bandStart[size_t(b) + 1]; ++k) {
            const Line& l = m_lines[m_bandLines[k]];
            addLine(l.x0, l.y0 - offset, l.x1, l.y1 - offset);
        }
        draw(painter, color, oddEven, target);
    }
    // A path of very many edges does not keep its lines' memory.
    if (m_lines.size() > (size_t(1) << 18)) {
        m_lines = {};
        m_bandLines = {};
    }
}

void SwfCoverage::startBand(int top, int height) {
    m_top = top;
    m_height = height;
    const size_t cells = size_t(m_stride) * size_t(m_height);
    if (m_cells.size() < cells) m_cells.resize(cells, 0.0f);  // the cells in use are zero
    m_rowFirst.assign(size_t(m_height), INT_MAX);
    m_rowLast.assign(size_t(m_height), -1);
}

void SwfCoverage::addPath(const QPainterPath& path, const QTransform& m) {
    const double m11 = m.m11(), m12 = m.m12(), m21 = m.m21(), m22 = m.m22();
    const double dx = m.dx() - m_left, dy = m.dy() - m_top;
    auto mapX = [&](const QPainterPath::Element& e) { return m11 * e.x + m21 * e.y + dx; };
    auto mapY = [&](const QPainterPath::Element& e) { return m12 * e.x + m22 * e.y + dy; };
    const int n = path.elementCount();
    double startX = 0, startY = 0, atX = 0, atY = 0;
    bool open = false;
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element& e = path.elementAt(i);
        const double x = mapX(e), y = mapY(e);
        if (e.type == QPainterPath::MoveToElement) {
            if (open) addLine(atX, atY, startX, startY);
            startX = atX = x;
            startY = atY = y;
            open = true;
        } else if (e.type == QPainterPath::CurveToElement && i + 2 < n) {
            const QPainterPath::Element& c2 = path.elementAt(i + 1);
            const QPainterPath::Element& to = path.elementAt(i + 2);
            const double x2 = mapX(c2), y2 = mapY(c2), x3 = mapX(to), y3 = mapY(to);
            addCubic(atX, atY, x, y, x2, y2, x3, y3);
            atX = x3;
            atY = y3;
            i += 2;
        } else {
            addLine(atX, atY, x, y);
            atX = x;
            atY = y;
        }
    }
    // Every sub-path is filled as if closed.
    if (open) addLine(atX, atY, startX, startY);
}

void SwfCoverage::addCubic(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                           double y3) {
    const double top = std::min({y0, y1, y2, y3}), bottom = std::max({y0, y1, y2, y3});
    if (bottom <= 0 || top >= m_height) return;
    const double left = std::min({x0, x1, x2, x3}), right = std::max({x0, x1, x2, x3});
    // Beside the band a curve adds to each row what a line between its ends adds.
    if (left >= m_width) {
        addLine(m_width, y0, m_width, y3);
        return;
    }
    if (right <= 0) {
        addLine(0, y0, 0, y3);
        return;
    }
    const double ax = x0 - 2 * x1 + x2, ay = y0 - 2 * y1 + y2;
    const double bx = x1 - 2 * x2 + x3, by = y1 - 2 * y2 + y3;
    const double bend2 = std::max(ax * ax + ay * ay, bx * bx + by * by);
    // Most curves of a page are flat enough for one line.
    constexpr double kFlatBend = kFlatness / 0.75;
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

void SwfCoverage::addLine(double x0, double y0, double x1, double y1) {
    if (y0 == y1 || (y0 <= 0 && y1 <= 0) || (y0 >= m_height && y1 >= m_height)) return;
    if (m_collect)
        m_lines.push_back({x0, y0, x1, y1});
    else if (x0 >= 0 && x1 >= 0 && x0 <= m_width && x1 <= m_width)
        accumulate(x0, y0, x1, y1);
    else
        addClippedLine(x0, y0, x1, y1);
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
    const double dxdy = (x1 - x0) / (y1 - y0);
    double x = x0;
    if (y0 < 0) {
        x -= y0 * dxdy;
        y0 = 0;
    }
    const double yEnd = std::min(y1, double(m_height));
    const double w = m_width;
    const int lastRow = std::min(m_height, int(std::ceil(yEnd)));
    for (int row = int(y0); row < lastRow; ++row) {
        const double dy = std::min(double(row + 1), yEnd) - std::max(double(row), y0);
        const double next = x + dxdy * dy;
        const double d = dy * dir;
        // Clamped into the band's columns; what is not a number counts as its left side.
        const double lo = std::min(x, next), hi = std::max(x, next);
        const double a = lo >= 0 ? (lo <= w ? lo : w) : 0, b = hi >= 0 ? (hi <= w ? hi : w) : 0;
        float* cells = m_cells.data() + size_t(row) * size_t(m_stride);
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
            m_rowFirst[size_t(row)] = std::min(m_rowFirst[size_t(row)], ai);
            m_rowLast[size_t(row)] = std::max(m_rowLast[size_t(row)], ai + 1);
        } else {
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
            m_rowFirst[size_t(row)] = std::min(m_rowFirst[size_t(row)], ai);
            m_rowLast[size_t(row)] = std::max(m_rowLast[size_t(row)], bi);
        }
        x = next;
    }
}

void SwfCoverage::draw(QPainter& painter, const QColor& color, bool oddEven, QImage* target) {
    // The pixels touched, and the cells to clear.
    int left = INT_MAX, right = -1, top = -1, bottom = -1;
    for (int row = 0; row < m_height; ++row) {
        if (m_rowLast[size_t(row)] < 0) continue;
        const int first = m_rowFirst[size_t(row)], last = std::min(m_rowLast[size_t(row)], m_width - 1);
        if (first > last) continue;
        left = std::min(left, first);
        right = std::max(right, last);
        if (top < 0) top = row;
        bottom = row;
    }
    if (top < 0) {
        for (int row = 0; row < m_height; ++row)
            if (m_rowLast[size_t(row)] >= 0)
                std::fill_n(m_cells.data() + size_t(row) * size_t(m_stride), m_stride, 0.0f);
        return;
    }
    quint32 shades[256];
    const quint32 premultiplied = qPremultiply(color.rgba());
    for (quint32 c = 0; c < 256; ++c) shades[c] = byteMul(premultiplied, c);
    if (target && QRect(m_left + left, m_top + top, right - left + 1, bottom - top + 1)
                      .intersected(target->rect()) == QRect(m_left + left, m_top + top, right - left + 1,
                                                            bottom - top + 1)) {
        blend(*target, shades, oddEven);
        return;
    }
    const int w = right - left + 1, h = bottom - top + 1;
    if (m_image.width() < w || m_image.height() < h)
        m_image = QImage(std::max(w, m_image.width()), std::max(h, m_image.height()),
                         QImage::Format_ARGB32_Premultiplied);
    if (m_image.isNull()) {
        for (int row = 0; row < m_height; ++row)
            if (m_rowLast[size_t(row)] >= 0)
                std::fill_n(m_cells.data() + size_t(row) * size_t(m_stride), m_stride, 0.0f);
        return;
    }
    const qsizetype bytesPerLine = m_image.bytesPerLine();
    uchar* bits = m_image.bits();
    for (int row = 0; row < m_height; ++row) {
        float* cells = m_cells.data() + size_t(row) * size_t(m_stride);
        const bool inImage = row >= top && row <= bottom;
        quint32* out = inImage ? reinterpret_cast<quint32*>(bits + (row - top) * bytesPerLine) : nullptr;
        const int touchedLast = m_rowLast[size_t(row)];
        if (touchedLast < 0) {
            if (out) std::fill_n(out, w, 0u);
            continue;
        }
        const int first = m_rowFirst[size_t(row)], last = std::min(touchedLast, m_width - 1);
        int x = left;
        if (out)
            for (; x < first && x <= right; ++x) out[x - left] = 0;
        float sum = 0;
        quint32 pixel = 0;
        for (x = first; x <= last; ++x) {
            // Between edges the cells are empty and the pixel repeats.
            const float cell = cells[x];
            if (cell != 0) {
                sum += cell;
                cells[x] = 0;
                float v = std::abs(sum);
                if (oddEven && v > 1) {
                    v -= 2 * std::floor(v * 0.5f);
                    if (v > 1) v = 2 - v;
                }
                pixel = shades[v >= 1 ? 255 : int(v * 255 + 0.5f)];
            }
            out[x - left] = pixel;
        }
        for (int c = std::max(first, last + 1); c <= touchedLast; ++c) cells[c] = 0;
        if (out)
            for (x = std::max(first, last + 1); x <= right; ++x) out[x - left] = 0;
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
    for (int row = 0; row < m_height; ++row) {
        const int touchedLast = m_rowLast[size_t(row)];
        if (touchedLast < 0) continue;
        float* cells = m_cells.data() + size_t(row) * size_t(m_stride);
        quint32* out = reinterpret_cast<quint32*>(bits + qsizetype(m_top + row) * bytesPerLine) + m_left;
        const int first = m_rowFirst[size_t(row)], last = std::min(touchedLast, m_width - 1);
        float sum = 0;
        quint32 pixel = 0;
        for (int x = first; x <= last;) {
            const float cell = cells[x];
            if (cell != 0) {
                sum += cell;
                cells[x] = 0;
                float v = std::abs(sum);
                if (oddEven && v > 1) {
                    v -= 2 * std::floor(v * 0.5f);
                    if (v > 1) v = 2 - v;
                }
                pixel = shades[v >= 1 ? 255 : int(v * 255 + 0.5f)];
            }
            // Up to the next edge the cells are empty and the pixel repeats:
            // the run is found a few cells at a time and drawn at once.
            int end = x + 1;
            if (end <= last && cells[end] == 0) {
                ++end;
                while (end + 3 <= last) {
                    quint64 quad[2];
                    std::memcpy(quad, cells + end, sizeof quad);
                    if (quad[0] | quad[1]) break;
                    end += 4;
                }
                while (end <= last && cells[end] == 0) ++end;
            }
            const quint32 alpha = pixel >> 24;
            if (alpha == 255) {
                std::fill(out + x, out + end, pixel);
            } else if (pixel != 0) {
                for (int i = x; i < end; ++i) out[i] = pixel + byteMul(out[i], 255 - alpha);
            }
            x = end;
        }
        for (int c = std::max(first, last + 1); c <= touchedLast; ++c) cells[c] = 0;
    }
}
