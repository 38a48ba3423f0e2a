#include "readerlibrary/pubViewing/issue/MarkupModel.h"
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include "platform/core/LocalStore.h"
#include "readerlibrary/pubViewing/issue/AssetModel.h"
#include "readerlibrary/pubViewing/issue/IssuePaths.h"
#include "readerlibrary/pubViewing/issue/PageModel.h"
#include "readerlibrary/pubViewing/issue/RecordFill.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/C.h"

namespace {
using F = RecordFill::Field<MarkupModel>;

const QHash<QString, F>& fields() {
    static const QHash<QString, F> table{
        {QStringLiteral("Assetref"), &MarkupModel::assetRef},
        {QStringLiteral("x"), &MarkupModel::x},
        {QStringLiteral("y"), &MarkupModel::y},
        {QStringLiteral("width"), &MarkupModel::width},
        {QStringLiteral("height"), &MarkupModel::height},
        {QStringLiteral("AutoPlay"), &MarkupModel::autoPlay},
        {QStringLiteral("AutoPlayOnce"), &MarkupModel::autoPlayOnce},
        {QStringLiteral("Fullscreen"), &MarkupModel::fullscreen},
        {QStringLiteral("ForceWatchDurationInSeconds"), &MarkupModel::forceWatchDurationInSeconds},
        {QStringLiteral("Looping"), &MarkupModel::looping},
        {QStringLiteral("Hidden"), &MarkupModel::hidden},
        {QStringLiteral("displayas"), &MarkupModel::displayas},
        {QStringLiteral("DefaultRelativeHtmlFilePath"), &MarkupModel::defaultRelativeHtmlFilePath},
        {QStringLiteral("PhonePortraitRelativeHtmlFilePath"), &MarkupModel::phonePortraitRelativeHtmlFilePath},
        {QStringLiteral("PhoneLandscapeRelativeHtmlFilePath"), &MarkupModel::phoneLandscapeRelativeHtmlFilePath},
        {QStringLiteral("TabletPortraitRelativeHtmlFilePath"), &MarkupModel::tabletPortraitRelativeHtmlFilePath},
        {QStringLiteral("TabletLandscapeRelativeHtmlFilePath"),
         &MarkupModel::tabletLandscapeRelativeHtmlFilePath},
        {QStringLiteral("DesktopRelativeHtmlFilePath"), &MarkupModel::desktopRelativeHtmlFilePath},
        {QStringLiteral("SlideShowClickAssetRef"), &MarkupModel::slideShowClickAssetRef},
        {QStringLiteral("GeoFencingGroup"), &MarkupModel::geoFencingGroup},
        {QStringLiteral("GeoFencingFunction"), &MarkupModel::geoFencingFunction},
        {QStringLiteral("AutoPageTurningFileName"), &MarkupModel::autoPageTurningFileName},
        {QStringLiteral("folarioId"), &MarkupModel::folarioId},
    };
    return table;
}

// At most this many polygon points are read (a hostile manifest cannot make
// every hit test and drawing walk millions of points).
constexpr int MAX_POLYGON_POINTS = 4096;

// Where a markup may lie: its page, or, for a markup without a page, a box far
// larger than any page picture.
QRectF boundsOf(const std::weak_ptr<PageModel>& page) {
    if (auto p = page.lock()) return QRectF(QPointF(0, 0), p->layoutSize());
    return QRectF(QPointF(-1e7, -1e7), QPointF(1e7, 1e7));
}

// The part of a polygon inside a rectangle (clipped edge by edge), so that a
// point far off the page leaves the polygon's part on the page in place.
QList<QPointF> clipPolygon(const QList<QPointF>& points, const QRectF& box) {
    QList<QPointF> out = points;
    auto clipEdge = [&out](auto inside, auto cross) {
        const QList<QPointF> in = out;
        out.clear();
        for (qsizetype i = 0; i < in.size(); ++i) {
            const QPointF& cur = in[i];
            const QPointF& prev = in[(i + in.size() - 1) % in.size()];
            const bool curIn = inside(cur), prevIn = inside(prev);
            if (curIn != prevIn) out.append(cross(prev, cur));
            if (curIn) out.append(cur);
        }
    };
    // The point where the segment a-b meets the line where coordinate `axis` equals `v`.
    auto meet = [](const QPointF& a, const QPointF& b, bool onX, double v) {
        const double da = onX ? a.x() : a.y(), db = onX ? b.x() : b.y();
        const double t = (v - da) / (db - da);
        return onX ? QPointF(v, a.y() + t * (b.y() - a.y())) : QPointF(a.x() + t * (b.x() - a.x()), v);
    };
    const double l = box.left(), r = box.right(), t = box.top(), b = box.bottom();
    clipEdge([l](const QPointF& p) { return p.x() >= l; },
             [&](const QPointF& a, const QPointF& c) { return meet(a, c, true, l); });
    clipEdge([r](const QPointF& p) { return p.x() <= r; },
             [&](const QPointF& a, const QPointF& c) { return meet(a, c, true, r); });
    clipEdge([t](const QPointF& p) { return p.y() >= t; },
             [&](const QPointF& a, const QPointF& c) { return meet(a, c, false, t); });
    clipEdge([b](const QPointF& p) { return p.y() <= b; },
             [&](const QPointF& a, const QPointF& c) { return meet(a, c, false, b); });
    return out;
}

// In the customer look the reader's chosen text size follows a bundle's
// address as its query (in place of any query the address had).
QString withFontSize(QString url) {
    if (!AP::i()->isKolwenStyle()) return url;
    const int q = url.indexOf(QLatin1Char('?'));
    if (q >= 0) url.truncate(q);
    const QString size =
        LocalStore::named(QStringLiteral("rzstore"))->value(QStringLiteral("qvfontsize")).toString();
    if (size.isEmpty()) return url;
    url += QStringLiteral("?fontsize=");
    if (size.contains(QLatin1String("large")))
        url += QStringLiteral("large");
    else if (size.contains(QLatin1String("medium")))
        url += QStringLiteral("medium");
    else if (size.contains(QLatin1String("small")))
        url += QStringLiteral("small");
    return url;
}

// The file URL of a file, as the web views take it.
QString convertFileToUrl(const QString& path) { return withFontSize(C::getFileUrlFromNativePath(path)); }
}  // namespace

std::shared_ptr<MarkupModel> MarkupModel::fromElement(const QDomElement& element, std::weak_ptr<PageModel> page) {
    auto m = std::make_shared<MarkupModel>();
    m->page = std::move(page);
    RecordFill::fill(*m, element, fields(), RecordFill::BoolRule::NonEmptyIsTrue);
    const QDomElement list = element.firstChildElement(QStringLiteral("PolygonPointList"));
    if (!list.isNull()) {
        m->hasPolygon = true;
        for (QDomElement p = list.firstChildElement(QStringLiteral("point"));
             !p.isNull() && m->polygon.size() < MAX_POLYGON_POINTS; p = p.nextSiblingElement(QStringLiteral("point"))) {
            const double px = RecordFill::number(p.firstChildElement(QStringLiteral("x")).text());
            const double py = RecordFill::number(p.firstChildElement(QStringLiteral("y")).text());
            // Points beyond 1e150 are held there, so that no edge length overflows.
            if (std::isfinite(px) && std::isfinite(py))
                m->polygon.append(QPointF(std::clamp(px, -1e150, 1e150), std::clamp(py, -1e150, 1e150)));
        }
        m->polygon = clipPolygon(m->polygon, boundsOf(m->page));
    }
    if (m->geoFencingFunction != QLatin1String("enableInZone") &&
        m->geoFencingFunction != QLatin1String("disableInZone"))
        m->geoFencingFunction = QStringLiteral("none");
    return m;
}

QRectF MarkupModel::rect() const {
    for (double v : {x, y, width, height})
        if (!std::isfinite(v)) return {};
    if (width < 0 || height < 0) return {};
    // Clipped to the page: a huge box keeps the part that lies on the page
    // (an edge past the largest double counts as beyond the page).
    const QRectF b = boundsOf(page);
    const double l = std::clamp(x, b.left(), b.right()), t = std::clamp(y, b.top(), b.bottom());
    const double r = std::clamp(x + width, b.left(), b.right()), bottom = std::clamp(y + height, b.top(), b.bottom());
    return QRectF(QPointF(l, t), QPointF(r, bottom));
}

QRectF MarkupModel::hitArea() const {
    if (polygon.isEmpty()) return rect();
    double l = polygon.first().x(), r = l, t = polygon.first().y(), b = t;
    for (const QPointF& p : polygon) {
        l = std::min(l, p.x());
        r = std::max(r, p.x());
        t = std::min(t, p.y());
        b = std::max(b, p.y());
    }
    return QRectF(QPointF(l, t), QPointF(r, b));
}

QString MarkupModel::getHtmlMarkupUrl(const QString& pubFolder, bool inLandscape) const {
    if (!asset) return {};
    const QString bundle = IssuePaths::resolveInside(pubFolder, asset->value);
    const QFileInfo info(bundle);
    if (bundle.isEmpty() || !info.exists()) return {};
    if (info.isFile()) return convertFileToUrl(bundle);
    // A path the markup names: resolved in the bundle (inside the issue folder), existing or not.
    // A query after the name ("df.html?x=1") stays the address's query: only
    // the name before it names the file.
    auto named = [&](const QString& relative) -> QString {
        const int q = relative.indexOf(QLatin1Char('?'));
        const QString path = IssuePaths::resolveInside(bundle, q >= 0 ? relative.left(q) : relative);
        if (path.isEmpty()) return {};
        return withFontSize(C::getFileUrlFromNativePath(path) + (q >= 0 ? relative.mid(q) : QString()));
    };
    const bool phone = AP::i()->isPhone.get();
    if (C::isDesktop() && !desktopRelativeHtmlFilePath.isEmpty()) {
        const QString url = named(desktopRelativeHtmlFilePath);
        if (!url.isEmpty()) return url;
    }
    if (C::isAndroid()) {
        const QString& land = phone ? phoneLandscapeRelativeHtmlFilePath : tabletLandscapeRelativeHtmlFilePath;
        const QString& port = phone ? phonePortraitRelativeHtmlFilePath : tabletPortraitRelativeHtmlFilePath;
        if (inLandscape && !land.isEmpty()) {
            const QString url = named(land);
            if (!url.isEmpty()) return url;
        }
        if (!port.isEmpty()) {
            const QString url = named(port);
            if (!url.isEmpty()) return url;
        }
    }
    if (!defaultRelativeHtmlFilePath.isEmpty()) {
        const QString url = named(defaultRelativeHtmlFilePath);
        if (!url.isEmpty()) return url;
    }
    const QString device = phone ? QStringLiteral("phone") : QStringLiteral("tablet");
    const QString orientation = inLandscape ? QStringLiteral("landscape") : QStringLiteral("portrait");
    const QStringList names{device + QLatin1Char('-') + orientation, device, orientation, QStringLiteral("default"),
                            QStringLiteral("index")};
    const QDir dir(bundle);
    for (const QString& n : names)
        for (const char* ending : {".html", ".htm"}) {
            const QString candidate = n + QLatin1String(ending);
            if (QFileInfo(dir.filePath(candidate)).isFile()) return convertFileToUrl(dir.filePath(candidate));
        }
    QStringList pages;
    for (const QFileInfo& e : dir.entryInfoList(QDir::Files | QDir::Hidden))
        if (e.suffix() == QLatin1String("htm") || e.suffix() == QLatin1String("html")) pages.append(e.fileName());
    if (pages.isEmpty()) return {};
    std::sort(pages.begin(), pages.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    const QString first = IssuePaths::resolveInside(bundle, pages.first());
    return first.isEmpty() ? QString() : convertFileToUrl(first);
}
