/*
 * Runs the cover cycle with a single-shot timer and a pair of opacity animations. setPublications
 * stores a list and queues one commit; commitProperties clears the old covers and then shows a
 * still one or starts the first fade. From there doNextTransition starts both fades, the end of
 * the fade-out starts the timer, and the timer leads back to doNextTransition. m_running and
 * m_onStage decide whether that chain goes on: hidden, it stops after a fade, and showEvent picks
 * it up again.
 */
#include "readerlibrary/pubstore/views/ShowcaseSlideshow.h"

#include "platform/ui/ImageDisplay.h"
#include "readerlibrary/catalogue/StorefrontImageCache.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/Colors.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QVariantAnimation>

namespace {
// Swaps the last path segment: "a/b/c.jpg" becomes "a/b/showcase.png", and an address without a
// slash becomes plain "showcase.png".
QString withShowcasePng(const QString& url) {
    const int slash = url.lastIndexOf(QLatin1Char('/'));
    return (slash < 0 ? QString() : url.left(slash + 1)) + QStringLiteral("showcase.png");
}

// The effect is made on first use and belongs to the widget. Clearing it at the end of a fade-in
// deletes it, so the later fade-out of the same cover makes a new one here.
void setAlpha(QWidget* w, double a) {
    auto* e = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
    if (!e) {
        e = new QGraphicsOpacityEffect(w);
        w->setGraphicsEffect(e);
    }
    e->setOpacity(a);
}
}  // namespace

ImageContentCache* ShowcaseSlideshow::imageCache() {
    // The application object owns the cache; the QPointer turns null when that owner deletes it,
    // so no dangling pointer is handed out.
    static QPointer<ImageContentCache> cache;
    if (!cache) cache = new ImageContentCache(10, 2, qApp);
    return cache;
}

ShowcaseSlideshow::ShowcaseSlideshow(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Single-shot, because the end of a fade-out starts each wait; a repeating timer could fire in
    // the middle of a fade.
    _timer.setSingleShot(true);
    _timer.setInterval(VISIBLE_DURATION);
    connect(&_timer, &QTimer::timeout, this, &ShowcaseSlideshow::waitFinished);
    if (AP::i()->isKolwenStyle()) {
        _titleLabel = new QLabel(this);
        _titleLabel->setAlignment(Qt::AlignCenter);
        _titleLabel->setFixedHeight(20);
        _titleLabel->hide();
    }
}

void ShowcaseSlideshow::setPublications(const QList<PublicationModelPtr>& pubs, const void* identity) {
    // With an identity only the pointers are compared, so a changed list needs a new identity to
    // be noticed. Without one, an empty list is committed again each time.
    if (identity ? identity == m_identity
                 : (m_identity == nullptr && pubs == m_publications && !m_publications.isEmpty()))
        return;
    m_publications = pubs;
    m_identity = identity;
    // Several calls before the event loop runs share one commit. The queued call tests m_dirty
    // again because validateNow may have done the work already.
    if (m_dirty) return;
    m_dirty = true;
    QTimer::singleShot(0, this, [this] {
        if (m_dirty) commitProperties();
    });
}

void ShowcaseSlideshow::validateNow() {
    if (m_dirty) commitProperties();
}

QList<ImageDisplay*> ShowcaseSlideshow::imageChildren() const {
    return findChildren<ImageDisplay*>(QString(), Qt::FindDirectChildrenOnly);
}

void ShowcaseSlideshow::removeAllImages() {
    // deleteLater leaves the objects alive for a while, so they are unparented first; otherwise
    // imageChildren would still find them.
    for (ImageDisplay* img : imageChildren()) {
        img->hide();
        img->setParent(nullptr);
        img->deleteLater();
    }
    if (_titleLabel) _titleLabel->hide();
}

void ShowcaseSlideshow::stopCycle() {
    _timer.stop();
    m_running = false;
    for (QVariantAnimation* a : {m_fadeIn.data(), m_fadeOut.data()})
        if (a) {
            // Disconnected before it is stopped, so an old fade can no longer start the wait or
            // announce a cover of a list that has been replaced.
            a->disconnect(this);
            a->stop();
            a->deleteLater();
        }
    m_fadeIn = nullptr;
    m_fadeOut = nullptr;
}

QString ShowcaseSlideshow::cycleState() const {
    if (m_publications.isEmpty()) return QStringLiteral("Empty");
    if (m_publications.size() == 1) return QStringLiteral("Still");
    if (m_running) return QStringLiteral("Fading");
    if (_timer.isActive()) return QStringLiteral("Waiting");
    return QStringLiteral("Resting");
}

void ShowcaseSlideshow::commitProperties() {
    m_dirty = false;
    stopCycle();
    removeAllImages();
    _currentImage = nullptr;
    _staticImage = nullptr;
    _images.clear();
    // Stays parallel to m_publications: a null publication adds an empty address, so one index
    // fits both lists.
    for (const auto& p : std::as_const(m_publications)) _images << (p ? p->showcaseURL() : QString());
    if (m_publications.size() >= 2) {
        // Minus one makes the first step compute index 0.
        _index = -1;
        // An empty image stands in as the outgoing cover of the first fade.
        _currentImage = getImage();
        doNextTransition();
        return;
    }
    if (m_publications.size() == 1) {
        _index = 0;
        const PublicationModelPtr pub = m_publications.first();
        showcaseWillChangeTo.dispatch(pub);
        _staticImage = getImage();
        _staticImage->setSource(_images.first());
        const bool kolwen = AP::i()->isKolwenStyle();
        // The title strip takes the lowest 20 pixels: at height 300 the cover ends at pixel 279
        // and the label starts at 280.
        _staticImage->setGeometry(0, 0, width(), kolwen ? qMax(0, height() - 20) : height());
        _staticImage->show();
        if (kolwen && _titleLabel) {
            _titleLabel->setGeometry(0, _staticImage->geometry().bottom() + 1, _staticImage->width(), 20);
            _titleLabel->setText(pub ? pub->name() : QString());
            _titleLabel->show();
            _titleLabel->raise();
        }
        showcaseDidChangeTo.dispatch(pub);
    }
}

ImageDisplay* ShowcaseSlideshow::getImage() {
    auto* img = new ImageDisplay(this);
    img->setAttribute(Qt::WA_TransparentForMouseEvents);
    img->setSmooth(true);
    img->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    img->setLoader([](const QString& source, QObject* context,
                      std::function<void(const QImage&, const QByteArray&, const QString&)> done) {
        imageCache()->load(source, context, [done, source](const QImage& picture, const QString& error) {
            done(picture, {}, picture.isNull() ? ImageLoader::failureText(source, error) : QString());
        });
    });
    img->setGeometry(rect());
    QPointer<ImageDisplay> guard = img;
    // Both lambdas share this flag, so either a first failure or a successful load uses up the one
    // replacement.
    auto handled = std::make_shared<bool>(false);
    connect(img, &ImageDisplay::failed, this, [this, guard, handled](const QString& source, const QString&) {
        if (*handled || !guard) return;  // the replacement's failure is not handled again
        *handled = true;
        imageFailed(guard, source);
    });
    connect(img, &ImageDisplay::loaded, this, [handled] { *handled = true; });
    return img;
}

void ShowcaseSlideshow::imageFailed(ImageDisplay* image, const QString& source) {
    const QString replacement = withShowcasePng(source);
    if (_index >= 0 && _index < _images.size()) _images[_index] = replacement;
    image->setSource(replacement);
}

void ShowcaseSlideshow::doNextTransition() {
    if (_images.isEmpty()) return;
    // Wraps at the end: with three covers, index 2 is followed by 0.
    _nextIndex = _index + 1 < _images.size() ? _index + 1 : 0;
    ImageDisplay* incoming = getImage();
    const QString source = _images.at(_nextIndex);
    // A publication without a cover fades to a clear picture, so the cycle keeps its rhythm and
    // its announcements.
    if (source.isEmpty()) {
        QImage transparent(24, 24, QImage::Format_ARGB32);
        transparent.fill(Qt::transparent);
        incoming->setImage(transparent);
    } else {
        incoming->setSource(source);
    }
    setAlpha(incoming, 0);
    incoming->show();
    incoming->raise();
    QPointer<ImageDisplay> outgoing = _currentImage;
    m_running = true;
    m_fadeIn = new QVariantAnimation(this);
    m_fadeOut = new QVariantAnimation(this);
    // The same length and curve keep the two opacities adding up to 1, for example 0.3 and 0.7.
    for (QVariantAnimation* a : {m_fadeIn.data(), m_fadeOut.data()}) {
        a->setDuration(TRANSITION_DURATION);
        a->setEasingCurve(QEasingCurve::InOutQuad);
    }
    m_fadeIn->setStartValue(0.0);
    m_fadeIn->setEndValue(1.0);
    m_fadeOut->setStartValue(1.0);
    m_fadeOut->setEndValue(0.0);
    QPointer<ImageDisplay> in = incoming;
    connect(m_fadeIn, &QVariantAnimation::valueChanged, this, [in](const QVariant& v) {
        if (in) setAlpha(in, v.toDouble());
    });
    connect(m_fadeOut, &QVariantAnimation::valueChanged, this, [outgoing](const QVariant& v) {
        if (outgoing) setAlpha(outgoing, v.toDouble());
    });
    connect(m_fadeIn, &QVariantAnimation::finished, this, [this, in] {
        if (!m_onStage) return;  // off the screen the ends of the fades are ignored
        if (!in) return;
        in->setGraphicsEffect(nullptr);
        if (!_currentImage || in->source() != _currentImage->source() || in->source().isEmpty())
            _currentImage = in;
        // Displays with the same non-empty source are spared, since _currentImage stays on the
        // earlier one when neighbouring issues share a cover.
        for (ImageDisplay* child : imageChildren())
            if (child != in && !(child->source() == in->source() && !child->source().isEmpty())) {
                child->hide();
                child->setParent(nullptr);
                child->deleteLater();
            }
        if (_index >= 0 && _index < m_publications.size())
            showcaseDidChangeTo.dispatch(m_publications.at(_index));
    });
    connect(m_fadeOut, &QVariantAnimation::finished, this, [this, outgoing] {
        // Cleared even off the screen, because showEvent restarts the cycle only when no fade is
        // marked as running.
        m_running = false;
        if (!m_onStage) return;  // off the screen the cycle rests
        if (outgoing && outgoing != _currentImage && outgoing->parent() == this) {
            outgoing->hide();
            outgoing->setParent(nullptr);
            outgoing->deleteLater();
        }
        _timer.start();
    });
    m_fadeIn->start();
    m_fadeOut->start();
    // The index moves when the fade starts, so listeners of showcaseWillChangeTo already read the
    // incoming one.
    _index = _nextIndex;
    showcaseWillChangeTo.dispatch(m_publications.at(_index));
}

void ShowcaseSlideshow::waitFinished() {
    // The slot is public and may be called early; a timer left active would then start a second
    // step.
    _timer.stop();
    doNextTransition();
}

void ShowcaseSlideshow::resizeEvent(QResizeEvent*) {
    for (ImageDisplay* img : imageChildren()) img->setGeometry(rect());
    if (AP::i()->isKolwenStyle() && m_publications.size() == 1 && _staticImage) {
        _staticImage->setGeometry(0, 0, width(), qMax(0, height() - 20));
        if (_titleLabel) _titleLabel->setGeometry(0, _staticImage->geometry().bottom() + 1, width(), 20);
    }
}

void ShowcaseSlideshow::showEvent(QShowEvent*) {
    m_onStage = true;
    // A running fade or wait carries the cycle on by itself, and a pending commit starts its own
    // first step, so neither is doubled here.
    if (!m_running && !_timer.isActive() && m_publications.size() >= 2 && !m_dirty) doNextTransition();
}

void ShowcaseSlideshow::hideEvent(QHideEvent*) { m_onStage = false; }
