#pragma once
// The live component of a video markup on a page: it hosts the video player
// (Vid, a widget) over the page view, covering the markup's rectangle as the
// page shows it, in the way the embedded web views are hosted. While the page
// moves or scales the player is frozen: its picture is drawn in its place by
// this item and the widget is hidden; unfreezing puts it back at the
// rectangle's new place. A player in full screen is left as it is by freezes.
// Disposing the component disposes the player, which leaves full screen.
//
// The player is made on the first play (a tap, the autoplay queue, or a
// finished on-demand download); a markup with Fullscreen goes full screen
// then, with its forced-watch countdown when it has one.
#include <QPixmap>
#include <QPointer>
#include "readerlibrary/pubViewing/markup/MarkupComponentBase.h"
#include "readerlibrary/pubViewing/media/Vid.h"

class VideoMarkupComponent : public MarkupComponentBase {
    Q_OBJECT
public:
    explicit VideoMarkupComponent(PageComponent* page, QGraphicsItem* parent = nullptr);
    ~VideoMarkupComponent() override;

    // Autoplay markups: AutoPlay, and not AutoPlayOnce or not played yet.
    bool autoplays() const override;
    void play() override;
    bool handleClick(const QPointF&) override { return true; }
    void freeze() override;
    void unfreeze() override;
    void dispose() override;

    Vid* player() const { return m_vid; }
    bool isFrozen() const { return m_frozen; }

    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    bool makePlayer();
    void follow();
    // Tells stopped() once per player: at its stream's end, or when the
    // player went by itself; never after the component was disposed.
    void reportEnd();

    QPointer<Vid> m_vid;
    QPixmap m_snapshot;
    bool m_frozen = false;
    bool m_endReported = false;
};
