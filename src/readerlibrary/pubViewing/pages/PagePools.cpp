/*
 * Looks components up under a text key and makes one only when the key is new, so a page keeps its
 * component until empty(). A page component gets its viewer context, parent and layers here. A
 * spread component fetches its sides from the page pool and later reads those pointers again in
 * releaseSides(), so spreads must be emptied before the pages they hold.
 */
#include "readerlibrary/pubViewing/pages/PagePools.h"
#include <QGraphicsScene>
#include "readerlibrary/pubViewing/issue/Section.h"
#include "readerlibrary/pubViewing/pages/PageComponent.h"
#include "readerlibrary/pubViewing/pages/PageSpreadComponent.h"

namespace {
QString sectionName(const PageModelPtr& page) {
    auto s = page ? page->section.lock() : nullptr;
    return s ? s->name : QString();
}
void detach(QGraphicsItem* item) {
    if (item->scene()) item->scene()->removeItem(item);
    item->setParentItem(nullptr);
}
}  // namespace

PageComponentPool::~PageComponentPool() { empty(); }

PageComponent* PageComponentPool::getPageComponent(const PageModelPtr& page, int spreadIndex) {
    // This component gets no viewer context, parent or layers.
    if (!page) return new PageComponent(nullptr, spreadIndex);
    // The spread index keeps apart two uses of one page: page p7 gives "news::p7::0" and
    // "news::p7::3", two components.
    const QString key = sectionName(page) + QStringLiteral("::") + page->id + QStringLiteral("::") +
                        QString::number(spreadIndex);
    if (PageComponent* kept = m_dict.value(key)) return kept;
    auto* c = new PageComponent(page, spreadIndex);
    c->setViewerContext(m_context);
    c->setParent(this);
    m_dict.insert(key, c);
    for (auto& maker : m_layerMakers) maker->addLayers(*c);
    return c;
}

void PageComponentPool::addLayerMaker(std::unique_ptr<PageLayerMaker> maker) {
    if (!maker) return;
    // Kept components get the layers now, later ones in getPageComponent(), so none is asked
    // twice.
    for (PageComponent* c : std::as_const(m_dict)) maker->addLayers(*c);
    m_layerMakers.push_back(std::move(maker));
}

void PageComponentPool::empty() {
    const auto all = m_dict.values();
    m_dict.clear();
    for (PageComponent* c : all) {
        detach(c);
        delete c;
    }
}

PageSpreadPool::~PageSpreadPool() { empty(); }

PageSpreadComponent* PageSpreadPool::getPageSpreadComponent(const PageSpreadModelPtr& spread, int index,
                                                            bool rtl) {
    if (!spread) return new PageSpreadComponent(nullptr, index, m_pages, rtl);
    // The direction is not in the key: rtl counts only when the spread is made.
    const QString key = sectionName(spread->firstPage()) + QStringLiteral("::") + QString::number(index);
    if (PageSpreadComponent* kept = m_dict.value(key)) return kept;
    auto* c = new PageSpreadComponent(spread, index, m_pages, rtl);
    c->setParent(this);
    m_dict.insert(key, c);
    return c;
}

void PageSpreadPool::empty() {
    const auto all = m_dict.values();
    m_dict.clear();
    for (PageSpreadComponent* c : all) {
        c->releaseSides();
        detach(c);
        delete c;
    }
}
