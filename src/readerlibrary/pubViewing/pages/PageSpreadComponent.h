#pragma once
// Two pages side by side against the middle of the spread's rectangle. The
// sides are the pooled page components of the two pages (an empty side gets
// a page component without a page, of the other page's size); every
// container operation goes to the left side first, then the right. In a
// right-to-left issue the left slot lies on the right half.
#include <QGraphicsObject>
#include "readerlibrary/pubViewing/issue/PageModel.h"
#include "readerlibrary/pubViewing/pages/IPageContainer.h"

class PageComponent;
class PageComponentPool;

class PageSpreadComponent : public QGraphicsObject, public IPageContainer {
    Q_OBJECT
public:
    PageSpreadComponent(PageSpreadModelPtr spread, int index, PageComponentPool* pool,
                        bool rightToLeft = false);
    ~PageSpreadComponent() override;

    PageSpreadModelPtr pagespread() const { return m_spread; }
    int index() const { return m_index; }
    PageComponent* leftside() const { return m_left; }
    PageComponent* rightside() const { return m_right; }

    QGraphicsObject* item() override { return this; }
    double currentContentWidth() const override;
    double currentContentHeight() const override;
    double currentContentOffsetX() const override;
    double currentContentOffsetY() const override;
    bool doSingleClick(const QPointF& scenePoint) override;
    bool doSwipe(const QPointF& scenePoint, int direction) override;
    QImage getSnapshot() const override;
    void calcPageDimensions() override;
    void setCurrent(bool flag) override;
    void setSize(double width, double height) override;
    double width() const override { return m_width; }
    double height() const override { return m_height; }

    // Sizes and places the two sides (right first, then left).
    void resizePages();
    // Takes the sides back as children (after a single-page layout borrowed them).
    void adoptSides();
    // Lets the sides go (before the pools are emptied).
    void releaseSides();

    QRectF boundingRect() const override { return QRectF(0, 0, m_width, m_height); }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

protected:
    void forEachPart(const std::function<void(IPageContainer&)>& f) const override;

private:
    template <typename F>
    void each(F f) const;
    void placeSide(PageComponent* side, const PageModelPtr& model, bool leftSlot);
    // The side under a point of the scene (the left or right half of the spread).
    PageComponent* sideAt(const QPointF& scenePoint) const;

    PageSpreadModelPtr m_spread;
    int m_index = 0;
    bool m_rtl = false;
    PageComponent* m_left = nullptr;
    PageComponent* m_right = nullptr;
    PageComponent* m_emptySide = nullptr;  // owned
    double m_width = 0, m_height = 0;
};
