#pragma once
// A movie markup: the movie file of its asset, loaded by the vector page
// loader and played on its own timeline, scaled to fit the markup rectangle.
// It takes no taps of its own.
#include "readerlibrary/pubViewing/markup/MarkupComponentBase.h"

class SwfLoader;
class SwfPlayer;

class SwfMarkupComponenet : public MarkupComponentBase {
    Q_OBJECT
public:
    explicit SwfMarkupComponenet(PageComponent* page, QGraphicsItem* parent = nullptr);
    ~SwfMarkupComponenet() override;

    void onMarkupSet() override;
    bool handleClick(const QPointF&) override { return false; }
    void setCurrent(bool current) override;
    void dispose() override;

    SwfLoader* swfLoader() const { return m_loader; }
    SwfPlayer* player() const { return m_player; }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    SwfLoader* m_loader = nullptr;
    SwfPlayer* m_player = nullptr;
};
