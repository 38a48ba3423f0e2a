/*
 * Holds what markup components share: the model, the geometry, the way requests leave and the
 * one-time disposal. Requests go out through the page while it exists. The stage and viewport
 * lookups use the scene's first view and return null or an empty rectangle without one.
 */
#include "readerlibrary/pubViewing/markup/MarkupComponentBase.h"
#include <QGraphicsScene>
#include <QGraphicsView>
#include <cmath>
#include "platform/core/EventDispatcher.h"
#include "readerlibrary/pubViewing/issue/MarkupModel.h"
#include "readerlibrary/pubViewing/pages/PageComponent.h"

MarkupComponentBase::MarkupComponentBase(PageComponent* page, QGraphicsItem* parent)
    : QGraphicsObject(parent), m_page(page), m_pageAlive(page) {
    setFlag(QGraphicsItem::ItemClipsChildrenToShape);
    setFlag(QGraphicsItem::ItemHasNoContents);
}

MarkupComponentBase::~MarkupComponentBase() = default;

void MarkupComponentBase::setMarkupModel(std::shared_ptr<MarkupModel> markup) {
    // Setting the same model again does not run onMarkupSet() a second time.
    if (markup == m_markup) return;
    m_markup = std::move(markup);
    onMarkupSet();
}

std::shared_ptr<PageModel> MarkupComponentBase::pageModel() const {
    return pageComponent() ? m_page->page() : nullptr;
}

void MarkupComponentBase::setGeometry(const QRectF& rect) {
    auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };
    // Qt requires this call before an item's bounds change, or its scene index goes stale.
    prepareGeometryChange();
    setPos(finite(rect.x()), finite(rect.y()));
    // Unreadable sizes arrive as NaN and become 0, as do negative ones.
    m_size = QSizeF(std::max(0.0, finite(rect.width())), std::max(0.0, finite(rect.height())));
}

bool MarkupComponentBase::sendRequest(Event& event, QObject* fallback) {
    // The sender is the page, else the fallback, else this component.
    QObject* from = pageComponent() ? static_cast<QObject*>(m_page) : (fallback ? fallback : this);
    return EventDispatcher::dispatch(from, event);
}

void MarkupComponentBase::release() {
    if (m_disposed) return;
    // Set before dispose(), so a nested release() returns at once.
    m_disposed = true;
    dispose();
}

QWidget* MarkupComponentBase::stage() const {
    if (!scene() || scene()->views().isEmpty()) return nullptr;
    return scene()->views().first()->viewport();
}

QRect MarkupComponentBase::viewportRect() const {
    if (!scene() || scene()->views().isEmpty()) return {};
    QGraphicsView* v = scene()->views().first();
    const QRectF sceneRect = mapRectToScene(boundingRect());
    const QPointF tl = v->mapFromScene(sceneRect.topLeft());
    const QPointF br = v->mapFromScene(sceneRect.bottomRight());
    // QRect's second corner is inclusive, hence the -1: edges at 10 and 30 give 10 to 29, a width
    // of 20.
    return QRect(QPoint(qRound(qMin(tl.x(), br.x())), qRound(qMin(tl.y(), br.y()))),
                 QPoint(qRound(qMax(tl.x(), br.x())) - 1, qRound(qMax(tl.y(), br.y())) - 1));
}
