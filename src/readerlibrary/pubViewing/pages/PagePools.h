#pragma once
// The page and spread components of the open issue, made once per page (and
// spread index) or per spread and reused across layouts and go-to requests.
// Keys: "<section>::<page id>::<spread index>" and "<section>::<spread index>".
// The pools own their components; they are the components' parents on the
// object tree, so requests the pages send bubble through them to the strip.
#include <QHash>
#include <QObject>
#include <memory>
#include <vector>
#include "readerlibrary/pubViewing/issue/PageModel.h"
#include "readerlibrary/pubViewing/pages/PageLayerMaker.h"

class PageComponent;
class PageSpreadComponent;
class ViewerContext;

class PageComponentPool : public QObject {
    Q_OBJECT
public:
    // Pages made here belong to the viewer of `context`.
    explicit PageComponentPool(ViewerContext* context, QObject* parent = nullptr)
        : QObject(parent), m_context(context) {}
    ~PageComponentPool() override;
    // The kept component for (page, spread index); a new one (kept) otherwise.
    // Without a page: a new component that is not kept (the caller owns it).
    PageComponent* getPageComponent(const PageModelPtr& page, int spreadIndex = 0);
    // Forgets (and deletes) every component.
    void empty();
    int size() const { return int(m_dict.size()); }
    QList<PageComponent*> components() const { return m_dict.values(); }
    // A maker of layers for every page component (kept by the pool).
    void addLayerMaker(std::unique_ptr<PageLayerMaker> maker);

private:
    ViewerContext* m_context;
    QHash<QString, PageComponent*> m_dict;
    std::vector<std::unique_ptr<PageLayerMaker>> m_layerMakers;
};

class PageSpreadPool : public QObject {
    Q_OBJECT
public:
    PageSpreadPool(PageComponentPool* pages, QObject* parent = nullptr) : QObject(parent), m_pages(pages) {}
    ~PageSpreadPool() override;
    PageSpreadComponent* getPageSpreadComponent(const PageSpreadModelPtr& spread, int index = 0,
                                                bool rightToLeft = false);
    void empty();
    int size() const { return int(m_dict.size()); }

private:
    PageComponentPool* m_pages;
    QHash<QString, PageSpreadComponent*> m_dict;
};
