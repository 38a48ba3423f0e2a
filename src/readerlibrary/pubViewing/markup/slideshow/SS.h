#pragma once
// A slideshow: on the page inside its markup rectangle (playing by itself
// with cross-fades or slide-ins on a timer, or paged by hand with arrows and
// swipes), or full screen in the gallery. A tap runs the current slide's
// action (go to a page, open a link, write an e-mail, go on after a pause)
// or asks for the gallery.
//
// Automatic play: each slide stays `visibleTime` (5000 ms unless the asset
// says otherwise) after its `transitionTime` (1000 ms) transition; it stops
// at the last slide with slideShowPlayOnce and waits at a "pause" slide
// until tapped. Manual paging slides in 350 ms.
#include <QColor>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <memory>
#include "readerlibrary/pubViewing/markup/MarkupComponentBase.h"

class AssetModel;
class SSPageTurners;
class SimpleMarkupImage;
class Slide;
class QVariantAnimation;

class SS : public MarkupComponentBase {
    Q_OBJECT
public:
    static constexpr int MANUAL_MS = 350;
    static constexpr int DEFAULT_VISIBLE_MS = 5000;
    static constexpr int DEFAULT_TRANSITION_MS = 1000;

    explicit SS(PageComponent* page, QGraphicsItem* parent = nullptr);
    ~SS() override;

    // Set before the record or the asset.
    bool manual = false;
    bool showPageTurners = false;
    bool inGallery = false;
    bool isArabic = false;

    // The slideshow asset; a new one is prepared at the next pass of the
    // event loop (or at once by prepareNow()).
    void setAssetModel(std::shared_ptr<AssetModel> asset);
    const std::shared_ptr<AssetModel>& assetModel() const { return m_asset; }
    void prepareNow();

    int idx() const { return m_idx; }
    const QList<std::shared_ptr<Slide>>& slides() const { return m_slides; }
    std::shared_ptr<Slide> currentSlide() const;

    void goTo(int index);
    void goLeft();
    void goRight();
    // +1: finger moving right (previous), anything else: next. True when used.
    bool handleSwipe(int direction);

    void onMarkupSet() override;
    bool handleClick(const QPointF& point) override;
    // On the page: the strip itself drops the tap that ends the swipe.
    bool gestureSwipeHandler(int direction) override;
    void dispose() override;
    void setSize(const QSizeF& size);

    // State, for the gallery and the tests.
    int visibleTime() const { return m_visibleMs; }
    int transitionTime() const { return m_transitionMs; }
    const QTimer* visibleTimer() const { return m_timer; }
    bool slideInRunning() const;
    bool transitionRunning() const;
    int imageCount() const;
    QColor background() const { return m_background; }
    SSPageTurners* pageTurners() const { return m_turners; }
    bool watermarkShown() const;
    // The picture shown now (the incoming one during a transition).
    SimpleMarkupImage* currentImage() const { return m_current; }

    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override;

signals:
    void idxChanged(int idx);
    void slidesChanged();

private:
    enum class Edge { Left, Right };
    void prepare();
    SimpleMarkupImage* makeImage(int index);
    void removeImage(SimpleMarkupImage* image);
    void nextTransition();
    void slideTo(int index, bool forward);
    void setIdx(int index);
    void startTimerFor();
    void updateWatermark();
    void layoutChildren();
    void fadeOutEnded();
    void slideOutEnded();
    void incomingArrived();
    QVariantAnimation* makeEffect();
    void requestGallery();

    std::shared_ptr<AssetModel> m_asset;
    QList<std::shared_ptr<Slide>> m_slides;
    int m_idx = 0;
    bool m_preparePending = false;
    QColor m_background = Qt::white;
    int m_visibleMs = DEFAULT_VISIBLE_MS;
    int m_transitionMs = DEFAULT_TRANSITION_MS;
    QTimer* m_timer = nullptr;
    SSPageTurners* m_turners = nullptr;
    SimpleMarkupImage* m_watermark = nullptr;
    SimpleMarkupImage* m_current = nullptr;
    QPointer<QObject> m_currentAlive;
    SimpleMarkupImage* m_incoming = nullptr;
    SimpleMarkupImage* m_outgoing = nullptr;
    QList<SimpleMarkupImage*> m_images;
    QVariantAnimation* m_slideIn = nullptr;
    QVariantAnimation* m_slideOut = nullptr;
    QVariantAnimation* m_fadeIn = nullptr;
    QVariantAnimation* m_fadeOut = nullptr;
    Edge m_inFrom = Edge::Right;
    Edge m_outTo = Edge::Left;
    bool m_swallowNextTap = false;
};
