/*
 * Each built-in SVG is parsed once per name and its renderer is kept in a process-wide cache, so
 * borders of the same name share one renderer. Painting scales the picture freely to the target
 * rectangle, and colour lookup renders it off-screen first.
 */
#include "readerlibrary/assets/BorderPicture.h"
#include "platform/core/Log.h"
#include "readerlibrary/assets/KitPictures.h"
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>

namespace {
std::shared_ptr<QSvgRenderer> rendererFor(const QString& name) {
    static QHash<QString, std::shared_ptr<QSvgRenderer>> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return *it;
    auto r = std::make_shared<QSvgRenderer>(KitPictures::data(name + QStringLiteral(".svg")));
    if (!r->isValid()) Log::warn(QStringLiteral("Assets"), QStringLiteral("missing border picture ") + name);
    r->setAspectRatioMode(Qt::IgnoreAspectRatio);
    // A picture that failed to load is cached too, so its warning is logged once per name.
    cache.insert(name, r);
    return r;
}
}  // namespace

BorderPicture::BorderPicture(const QString& name) : m_name(name), m_renderer(rendererFor(name)) {}

bool BorderPicture::isValid() const { return m_renderer && m_renderer->isValid(); }

void BorderPicture::draw(QPainter& painter, const QRectF& rect) const {
    if (isValid()) m_renderer->render(&painter, rect);
}

QRgb BorderPicture::colourAt(double fx, double fy) const {
    if (!isValid()) return qRgb(0, 0, 0);
    const QSize size = m_renderer->defaultSize().expandedTo(QSize(1, 1));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        m_renderer->render(&painter, QRectF(QPointF(0, 0), size));
    }
    // At width 40, fx 0.5 reads column 20; fx 1.0 gives 40, which is clamped to the last column,
    // 39.
    const int x = std::clamp(int(fx * size.width()), 0, size.width() - 1);
    const int y = std::clamp(int(fy * size.height()), 0, size.height() - 1);
    return image.pixel(x, y);
}
