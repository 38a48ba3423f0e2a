// Shape records to painter paths. Each edge of a shape names the fill on
// its left (fill style 0) and on its right (fill style 1). For every fill
// style the edges are gathered with the style on their right (edges that
// have it on the left are reversed) and chained end to start into closed
// contours, which then fill with the shape's rule.

#include "pagemovie/SwfLimits.h"
#include "pagemovie/SwfParser.h"

#include <algorithm>

namespace {

using ShapeBudget = SwfParser::ShapeBudget;

// Takes `n` styles from the movie's budget; false (and the reader failed)
// once the movie has used up its styles or edges.
bool takeStyles(SwfReader& r, ShapeBudget& budget, int n) {
    if (budget.exhausted || budget.styles + n > SwfLimits::kMaxShapeStyles) {
        budget.exhausted = true;
        r.fail();
        return false;
    }
    budget.styles += n;
    return true;
}

struct Edge {
    qint64 x0, y0, cx, cy, x1, y1;
    bool curve;
    Edge reversed() const { return {x1, y1, cx, cy, x0, y0, curve}; }
};

// Walks the contours: from each unused edge on, `next(x, y)` gives the
// edge to follow at a point (marked used), or -1. With an `outline` the
// contours are written into it too, curves kept quadratic.
template <typename Next>
void walkChains(QPainterPath& path, SwfOutline* outline, const std::vector<Edge>& edges,
                std::vector<char>& used, Next next) {
    size_t curves = 0;
    for (const Edge& e : edges) curves += e.curve;
    // Large paths take their room at once. Small ones (glyphs) grow as they
    // go: the slack lets the runs of text that start as copies of them grow
    // without moving.
    if (edges.size() > 256)
        path.reserve(int(std::min<size_t>(edges.size() + 2 * curves + 1, size_t(1) << 28)));
    if (outline) {
        // Room for the edges and a start point for every few of them.
        const size_t starts = edges.size() / 8 + 1;
        outline->verbs.reserve(edges.size() + starts);
        outline->points.reserve(edges.size() + curves + starts);
    }
    auto add = [&path, outline](const Edge& e) {
        if (e.curve)
            path.quadTo(double(e.cx), double(e.cy), double(e.x1), double(e.y1));
        else
            path.lineTo(double(e.x1), double(e.y1));
        if (!outline) return;
        if (e.curve) {
            outline->verbs.push_back(SwfOutline::Quad);
            outline->addPoint(double(e.cx), double(e.cy));
        } else {
            outline->verbs.push_back(SwfOutline::Line);
        }
        outline->addPoint(double(e.x1), double(e.y1));
    };
    for (size_t first = 0; first < edges.size(); ++first) {
        if (used[first]) continue;
        used[first] = 1;
        const Edge& start = edges[first];
        path.moveTo(double(start.x0), double(start.y0));
        if (outline) {
            outline->verbs.push_back(SwfOutline::Move);
            outline->addPoint(double(start.x0), double(start.y0));
        }
        add(start);
        qint64 atX = start.x1, atY = start.y1;
        size_t last = first;
        while (atX != start.x0 || atY != start.y0) {
            const qint64 n = next(atX, atY, last);
            if (n < 0) break;
            used[size_t(n)] = 1;
            add(edges[size_t(n)]);
            atX = edges[size_t(n)].x1;
            atY = edges[size_t(n)].y1;
            last = size_t(n);
        }
        path.closeSubpath();
    }
    if (outline) {
        outline->updateBounds();
        outline->oddEven = path.fillRule() == Qt::OddEvenFill;
    }
}

// Chains the edges end to start into contours. From each point the edge
// taken next is the last one read that starts there and is not used yet.
// The edges are sorted by start point once; each point's edges form a run
// of that order, of which the first `runLeft` may still be unused. With an
// `outline` the contours are written into it too.
QPainterPath chainEdges(const std::vector<Edge>& edges, Qt::FillRule rule, SwfOutline* outline = nullptr) {
    QPainterPath path;
    path.setFillRule(rule);
    if (edges.empty()) return path;
    const size_t n = edges.size();
    if (n <= 32) {
        // A few edges (a glyph, a box): looked through from the last read.
        std::vector<char> used(n, 0);
        walkChains(path, outline, edges, used, [&](qint64 x, qint64 y, size_t) -> qint64 {
            for (size_t j = n; j-- > 0;)
                if (!used[j] && edges[j].x0 == x && edges[j].y0 == y) return qint64(j);
            return -1;
        });
        return path;
    }
    struct Start {
        qint64 x, y;
        quint32 edge;
        bool operator<(const Start& o) const {
            if (x != o.x) return x < o.x;
            if (y != o.y) return y < o.y;
            return edge < o.edge;
        }
    };
    std::vector<Start> starts(n);
    for (size_t i = 0; i < n; ++i) starts[i] = {edges[i].x0, edges[i].y0, quint32(i)};
    std::sort(starts.begin(), starts.end());
    std::vector<quint32> order(n);
    for (size_t k = 0; k < n; ++k) order[k] = starts[k].edge;
    // For each run of one start point: where it begins and how many of its
    // edges are still unused (those are its first ones, the later read last).
    std::vector<quint32> runOf(n);  // edge -> its run
    std::vector<quint32> runStart, runLeft;
    for (size_t k = 0; k < n; ++k) {
        if (k == 0 || starts[k].x != starts[k - 1].x || starts[k].y != starts[k - 1].y) {
            runStart.push_back(quint32(k));
            runLeft.push_back(0);
        }
        ++runLeft.back();
        runOf[order[k]] = quint32(runStart.size() - 1);
    }
    // The run starting at a point, or -1.
    auto runAt = [&](qint64 x, qint64 y, size_t hint) -> qint64 {
        // Most edges follow the one read before them.
        if (hint < n && edges[hint].x0 == x && edges[hint].y0 == y) return runOf[hint];
        size_t lo = 0, hi = runStart.size();
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            const Start& e = starts[runStart[mid]];
            if (e.x < x || (e.x == x && e.y < y))
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo == runStart.size()) return -1;
        const Start& e = starts[runStart[lo]];
        return e.x == x && e.y == y ? qint64(lo) : -1;
    };
    std::vector<char> used(n, 0);
    auto take = [&](quint32 run) -> qint64 {
        // Unused edges of the run are its first runLeft ones; drop used ones from the end.
        while (runLeft[run] > 0 && used[order[runStart[run] + runLeft[run] - 1]]) --runLeft[run];
        if (runLeft[run] == 0) return -1;
        --runLeft[run];
        return order[runStart[run] + runLeft[run]];
    };

    walkChains(path, outline, edges, used, [&](qint64 x, qint64 y, size_t last) -> qint64 {
        const qint64 run = runAt(x, y, last + 1);
        return run < 0 ? -1 : take(quint32(run));
    });
    return path;
}

bool readGradient(SwfReader& r, int shapeVersion, bool focal, SwfFillStyle& fill) {
    const quint8 head = r.u8();
    fill.spread = (head >> 6) & 3;
    fill.linearRgb = ((head >> 4) & 3) == 1;
    const int count = head & 0x0f;
    for (int i = 0; i < count; ++i) {
        const int ratio = r.u8();
        const QColor c = shapeVersion >= 3 ? r.rgba() : r.rgb();
        fill.stops.append({ratio / 255.0, c});
    }
    if (focal) fill.focal = std::clamp(r.fixed8(), -1.0, 1.0);
    return r.ok();
}

bool readFillStyle(SwfReader& r, int shapeVersion, SwfFillStyle& fill) {
    const quint8 type = r.u8();
    switch (type) {
        case 0x00:
            fill.type = SwfFillStyle::Solid;
            fill.color = shapeVersion >= 3 ? r.rgba() : r.rgb();
            break;
        case 0x10:
        case 0x12:
        case 0x13:
            fill.type = type == 0x10   ? SwfFillStyle::Linear
                        : type == 0x12 ? SwfFillStyle::Radial
                                       : SwfFillStyle::Focal;
            fill.matrix = r.matrix();
            readGradient(r, shapeVersion, type == 0x13, fill);
            break;
        case 0x40:
        case 0x41:
        case 0x42:
        case 0x43:
            fill.type = SwfFillStyle::Bitmap;
            fill.bitmapId = r.u16();
            fill.matrix = r.matrix();
            fill.repeat = (type & 1) == 0;
            fill.smooth = (type & 2) == 0;
            break;
        default:
            r.fail();
            return false;
    }
    return r.ok();
}

int readStyleCount(SwfReader& r, int shapeVersion) {
    int count = r.u8();
    if (count == 0xff && shapeVersion >= 2) count = r.u16();
    return count;
}

bool readFillStyles(SwfReader& r, int shapeVersion, std::vector<SwfFillStyle>& out, ShapeBudget& budget) {
    const int count = readStyleCount(r, shapeVersion);
    if (!r.ok() || !takeStyles(r, budget, count)) return false;
    for (int i = 0; i < count && r.ok(); ++i) {
        SwfFillStyle fill;
        if (!readFillStyle(r, shapeVersion, fill)) return false;
        out.push_back(fill);
    }
    return r.ok();
}

Qt::PenCapStyle capStyle(int v) {
    switch (v) {
        case 1:
            return Qt::FlatCap;
        case 2:
            return Qt::SquareCap;
        default:
            return Qt::RoundCap;
    }
}

bool readLineStyles(SwfReader& r, int shapeVersion, std::vector<SwfLineStyle>& out, ShapeBudget& budget) {
    const int count = readStyleCount(r, shapeVersion);
    if (!r.ok() || !takeStyles(r, budget, count)) return false;
    for (int i = 0; i < count && r.ok(); ++i) {
        SwfLineStyle line;
        line.width = r.u16();
        if (shapeVersion < 4) {
            line.color = shapeVersion >= 3 ? r.rgba() : r.rgb();
        } else {
            line.startCap = capStyle(int(r.ub(2)));
            const int join = int(r.ub(2));
            line.hasFill = r.ub(1);
            line.noHScale = r.ub(1);
            line.noVScale = r.ub(1);
            r.ub(1);  // pixel hinting
            r.ub(5);
            line.noClose = r.ub(1);
            line.endCap = capStyle(int(r.ub(2)));
            line.join = join == 1 ? Qt::BevelJoin : join == 2 ? Qt::MiterJoin : Qt::RoundJoin;
            if (join == 2) line.miterLimit = std::max(1.0, r.u16() / 256.0);
            if (line.hasFill) {
                if (!readFillStyle(r, shapeVersion, line.fill)) return false;
                if (line.fill.type == SwfFillStyle::Solid) {
                    line.color = line.fill.color;
                    line.hasFill = false;
                }
            } else {
                line.color = r.rgba();
            }
        }
        out.push_back(line);
    }
    return r.ok();
}

// Collects the edges of one style layer (styles between NewStyles records).
class ShapeBuilder {
public:
    ShapeBuilder(Qt::FillRule rule) : m_rule(rule) {}

    void beginLayer(int fillBase, int fillCount, int lineBase, int lineCount) {
        m_fillBase = fillBase;
        m_lineBase = lineBase;
        m_fillEdges.assign(size_t(fillCount), {});
        m_lines.assign(size_t(lineCount), {});
    }

    void addEdge(const Edge& e, int fill0, int fill1, int line) {
        if (fill0 != fill1) {
            if (fill1 > 0 && size_t(fill1) <= m_fillEdges.size()) m_fillEdges[size_t(fill1 - 1)].push_back(e);
            if (fill0 > 0 && size_t(fill0) <= m_fillEdges.size())
                m_fillEdges[size_t(fill0 - 1)].push_back(e.reversed());
        }
        if (line > 0 && size_t(line) <= m_lines.size()) {
            LinePath& lp = m_lines[size_t(line - 1)];
            if (!lp.open || lp.lastX != e.x0 || lp.lastY != e.y0) {
                closeIfRing(lp);
                lp.path.moveTo(double(e.x0), double(e.y0));
                lp.startX = e.x0;
                lp.startY = e.y0;
                lp.open = true;
                lp.segments = 0;
            }
            if (e.curve)
                lp.path.quadTo(double(e.cx), double(e.cy), double(e.x1), double(e.y1));
            else
                lp.path.lineTo(double(e.x1), double(e.y1));
            lp.lastX = e.x1;
            lp.lastY = e.y1;
            ++lp.segments;
        }
    }

    void endLayer(SwfShape& shape) {
        for (size_t i = 0; i < m_fillEdges.size(); ++i) {
            if (m_fillEdges[i].empty()) continue;
            SwfShapeDraw d;
            d.path = chainEdges(m_fillEdges[i], m_rule, &d.outline);
            d.bounds = d.path.controlPointRect();
            for (const Edge& e : m_fillEdges[i])
                d.outlineLength += e.curve ? double(std::abs(e.cx - e.x0) + std::abs(e.cy - e.y0) +
                                                    std::abs(e.x1 - e.cx) + std::abs(e.y1 - e.cy))
                                           : double(std::abs(e.x1 - e.x0) + std::abs(e.y1 - e.y0));
            d.style = m_fillBase + int(i);
            shape.draws.push_back(std::move(d));
        }
        for (size_t i = 0; i < m_lines.size(); ++i) {
            LinePath& lp = m_lines[i];
            if (lp.path.isEmpty()) continue;
            const SwfLineStyle& style = shape.lines[size_t(m_lineBase) + i];
            if (!style.noClose) closeIfRing(lp);
            SwfShapeDraw d;
            d.path = lp.path;
            const double pad = style.width / 2 * (style.join == Qt::MiterJoin ? style.miterLimit : 1.5) + 1;
            d.bounds = d.path.controlPointRect().adjusted(-pad, -pad, pad, pad);
            d.isLine = true;
            d.style = m_lineBase + int(i);
            shape.draws.push_back(std::move(d));
        }
        m_fillEdges.clear();
        m_lines.clear();
    }

    // For glyphs: all fills of the layer as one outline.
    QPainterPath outline() const {
        std::vector<Edge> all;
        for (const auto& edges : m_fillEdges) all.insert(all.end(), edges.begin(), edges.end());
        return chainEdges(all, m_rule);
    }

private:
    struct LinePath {
        QPainterPath path;
        qint64 startX = 0, startY = 0, lastX = 0, lastY = 0;
        int segments = 0;
        bool open = false;
    };

    static void closeIfRing(LinePath& lp) {
        if (lp.open && lp.segments > 1 && lp.lastX == lp.startX && lp.lastY == lp.startY)
            lp.path.closeSubpath();
        lp.open = false;
    }

    Qt::FillRule m_rule;
    int m_fillBase = 0;
    int m_lineBase = 0;
    std::vector<std::vector<Edge>> m_fillEdges;
    std::vector<LinePath> m_lines;
};

// Walks the shape records. With `shape` null (glyphs) style changes carry
// no new styles and one solid fill is assumed.
bool readShapeRecords(SwfReader& r, int shapeVersion, SwfShape* shape, ShapeBuilder& builder, int fillBits,
                      int lineBits, ShapeBudget& budget) {
    qint64 x = 0, y = 0;
    int fill0 = 0, fill1 = 0, line = 0;
    while (r.ok()) {
        if (r.ub(1) == 0) {
            const int flags = int(r.ub(5));
            if (flags == 0) break;  // end of shape
            if (flags & 0x01) {
                const int bits = int(r.ub(5));
                x = r.sb(bits);
                y = r.sb(bits);
            }
            if (flags & 0x02) fill0 = int(r.ub(fillBits));
            if (flags & 0x04) fill1 = int(r.ub(fillBits));
            if (flags & 0x08) line = int(r.ub(lineBits));
            if ((flags & 0x10) && shape && shapeVersion >= 2) {
                builder.endLayer(*shape);
                const int fillBase = int(shape->fills.size());
                const int lineBase = int(shape->lines.size());
                if (!readFillStyles(r, shapeVersion, shape->fills, budget) ||
                    !readLineStyles(r, shapeVersion, shape->lines, budget))
                    return false;
                builder.beginLayer(fillBase, int(shape->fills.size()) - fillBase, lineBase,
                                   int(shape->lines.size()) - lineBase);
                fillBits = int(r.ub(4));
                lineBits = int(r.ub(4));
                fill0 = fill1 = line = 0;
            }
        } else {
            const bool straight = r.ub(1);
            const int bits = int(r.ub(4)) + 2;
            Edge e{x, y, 0, 0, 0, 0, !straight};
            if (straight) {
                qint64 dx = 0, dy = 0;
                if (r.ub(1)) {
                    dx = r.sb(bits);
                    dy = r.sb(bits);
                } else if (r.ub(1)) {
                    dy = r.sb(bits);
                } else {
                    dx = r.sb(bits);
                }
                x += dx;
                y += dy;
            } else {
                e.cx = x + r.sb(bits);
                e.cy = y + r.sb(bits);
                x = e.cx + r.sb(bits);
                y = e.cy + r.sb(bits);
            }
            e.x1 = x;
            e.y1 = y;
            if (!r.ok()) break;
            if (budget.exhausted || budget.edges >= SwfLimits::kMaxShapeEdges) {
                // The edges read so far are kept; the rest is not drawn.
                budget.exhausted = true;
                r.fail();
                break;
            }
            ++budget.edges;
            builder.addEdge(e, fill0, fill1, line);
        }
    }
    return r.ok();
}
}  // namespace

void SwfParser::defineShape(SwfReader& r, int version) {
    auto shape = std::make_shared<SwfShape>();
    shape->id = r.u16();
    r.rect();  // declared bounds; the drawn bounds are computed from the edges
    Qt::FillRule rule = Qt::OddEvenFill;
    if (version >= 4) {
        r.rect();  // edge bounds
        const quint8 flags = r.u8();
        if (flags & 0x04) rule = Qt::WindingFill;
    }
    if (!r.ok() || !readFillStyles(r, version, shape->fills, m_shapeBudget) ||
        !readLineStyles(r, version, shape->lines, m_shapeBudget))
        return;
    const int fillBits = int(r.ub(4));
    const int lineBits = int(r.ub(4));
    ShapeBuilder builder(rule);
    builder.beginLayer(0, int(shape->fills.size()), 0, int(shape->lines.size()));
    readShapeRecords(r, version, shape.get(), builder, fillBits, lineBits, m_shapeBudget);
    // A shape cut short keeps the edges read so far.
    builder.endLayer(*shape);

    QRectF bounds;
    for (const SwfShapeDraw& d : shape->draws) bounds = bounds.united(d.bounds);
    shape->bounds = bounds;
    addCharacter(shape);
}

QPainterPath SwfParser::parseGlyph(SwfReader& r, ShapeBudget& budget) {
    const int fillBits = int(r.ub(4));
    const int lineBits = int(r.ub(4));
    ShapeBuilder builder(Qt::WindingFill);
    // Glyphs fill with style 1; a few more indices are accepted from sloppy writers.
    const int styles = fillBits > 0 ? (1 << std::min(fillBits, 4)) - 1 : 0;
    builder.beginLayer(0, styles, 0, 0);
    readShapeRecords(r, 1, nullptr, builder, fillBits, lineBits, budget);
    QPainterPath path = builder.outline();
    path.setFillRule(Qt::WindingFill);
    return path;
}
