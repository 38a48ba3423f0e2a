#include "readerlibrary/assets/BorderPicture.h"
#include "platform/core/Log.h"
#include "readerlibrary/assets/KitPictures.h"
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace {
std::shared_ptr<QSvgRenderer> rendererFor(const QString& name) {
    static QHash<QString, std::shared_ptr<QSvgRenderer>> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return *it;
    auto r = std::make_shared<QSvgRenderer>(KitPictures::data(name + QStringLiteral(".svg")));
    if (!r->isValid()) Log::warn(QStringLiteral("Assets"), QStringLiteral("missing border picture ") + name);
    r->setAspectRatioMode(Qt::IgnoreAspectRatio);
    cache.insert(name, r);
    return r;
}
}  // namespace

BorderPicture::BorderPicture(const QString& name) : m_name(name), m_renderer(rendererFor(name)) {}

bool BorderPicture::isValid() const { return m_renderer && m_renderer->isValid(); }

void BorderPicture::draw(QPainter& painter, const QRectF& rect) const {
    if (isValid()) m_renderer->render(&painter, rect);
}
