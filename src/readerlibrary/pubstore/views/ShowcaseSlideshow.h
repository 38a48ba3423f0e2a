#pragma once
// The cover slideshow of the store's showcase. One issue: its cover, still.
// Two or more: a cross-fade to the next cover in list order every
// VISIBLE_DURATION + TRANSITION_DURATION ms, endlessly, announcing each change
// (showcaseWillChangeTo when a fade starts, showcaseDidChangeTo when the
// cover is fully shown). Covers load through one cache of 10 pictures shared
// by every slideshow; a cover that fails is replaced once by the
// "showcase.png" of its folder. Off the screen the cycle comes to rest after
// the running step; back on the screen it goes on at once.
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include "platform/core/Signal.h"
#include "platform/ui/ImageDisplay.h"
#include "readerlibrary/models/PublicationModel.h"

class ImageContentCache;
class QLabel;

class ShowcaseSlideshow : public QWidget {
    Q_OBJECT
public:
    static constexpr int VISIBLE_DURATION = 5000;
    static constexpr int TRANSITION_DURATION = 1500;
    static ImageContentCache* imageCache();

    explicit ShowcaseSlideshow(QWidget* parent = nullptr);

    QList<PublicationModelPtr> publications() const { return m_publications; }
    // A new list restarts the cycle at the next commit; the same list again
    // (same identity, or equal content without one) changes nothing.
    void setPublications(const QList<PublicationModelPtr>& pubs, const void* identity = nullptr);

    Signal<PublicationModelPtr> showcaseWillChangeTo;
    Signal<PublicationModelPtr> showcaseDidChangeTo;

    int index() const { return _index; }
    QStringList images() const { return _images; }
    ImageDisplay* currentImage() const { return _currentImage; }
    // The cover on show: the still one, or the one the last fade brought in.
    ImageDisplay* shownImage() const { return _staticImage ? _staticImage.data() : _currentImage.data(); }
    QList<ImageDisplay*> imageChildren() const;
    // The one-shot wait between steps and the two fades of the running step.
    QTimer* waitTimer() { return &_timer; }
    QVariantAnimation* fadeIn() const { return m_fadeIn; }
    QVariantAnimation* fadeOut() const { return m_fadeOut; }
    QLabel* titleLabel() const { return _titleLabel; }
    // "Empty", "Still", "Fading", "Waiting" or "Resting".
    QString cycleState() const;
    // Runs the pending commit now.
    void validateNow();

public slots:
    // The end of the wait: the next step starts.
    void waitFinished();

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void commitProperties();
    void stopCycle();
    void doNextTransition();
    ImageDisplay* getImage();
    void removeAllImages();
    void imageFailed(ImageDisplay* image, const QString& source);

    QList<PublicationModelPtr> m_publications;
    const void* m_identity = nullptr;
    bool m_dirty = false;
    QStringList _images;
    int _index = 0;
    int _nextIndex = 0;
    QPointer<ImageDisplay> _currentImage;
    QPointer<ImageDisplay> _staticImage;
    QLabel* _titleLabel = nullptr;
    QTimer _timer;
    QPointer<QVariantAnimation> m_fadeIn;
    QPointer<QVariantAnimation> m_fadeOut;
    bool m_onStage = false;
    bool m_running = false;  // a fade runs
};
