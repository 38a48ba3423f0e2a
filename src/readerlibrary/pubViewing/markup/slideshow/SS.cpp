/*
 * Plays the slides of an asset as a page component, either by itself or by swipes and page
 * turners. Setting the asset queues prepare(), which filters the slides and shows the first one.
 * An automatic show then runs in a circle: nextTransition() starts the animations, the end of the
 * fade-out starts the timer, and the timer calls nextTransition() again. Manual steps go through
 * slideTo(), which moves the old and new pictures together. The transitions share m_current,
 * m_incoming and m_outgoing, which point into m_images, and pictures are deleted through
 * removeImage() so that none of these is left dangling.
 */
#include "readerlibrary/pubViewing/markup/slideshow/SS.h"
#include "readerlibrary/pubViewing/issue/PageAnalytics.h"
#include <QDesktopServices>
#include <QPainter>
#include <QUrl>
#include <QVariantAnimation>
#include <cmath>
#include "platform/core/EventDispatcher.h"
#include "platform/core/Log.h"
#include "readerlibrary/analytics/AnalyticsEvent.h"
#include "readerlibrary/bxextension/BXExtension.h"
#include "readerlibrary/customTracking/CustomTracking.h"
#include "readerlibrary/events/GotoPageEvent.h"
#include "readerlibrary/events/ShowUrlEvent.h"
#include "readerlibrary/events/SlideshowFullscreenEvent.h"
#include "readerlibrary/pubViewing/issue/AssetModel.h"
#include "readerlibrary/pubViewing/issue/MarkupModel.h"
#include "readerlibrary/pubViewing/issue/Publication.h"
#include "readerlibrary/pubViewing/issue/Section.h"
#include "readerlibrary/pubViewing/issue/Slide.h"
#include "readerlibrary/pubViewing/markup/MailLink.h"
#include "readerlibrary/pubViewing/markup/SimpleMarkupImage.h"
#include "readerlibrary/pubViewing/markup/slideshow/SSPageTurners.h"
#include "readerlibrary/models/PublicationModel.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/C.h"

namespace {
// A time from the asset in seconds: used when a positive number (at most an hour).
int millis(double seconds, int fallback) {
    // NaN and infinity also take the fallback. The cap comes before the cast so the result fits an
    // int: 2.5 gives 2500, and 7200 gives 3600000.
    if (!std::isfinite(seconds) || seconds <= 0) return fallback;
    return int(std::min(seconds, 3600.0) * 1000);
}

}  // namespace

SS::SS(PageComponent* page, QGraphicsItem* parent) : MarkupComponentBase(page, parent) {
    // With this flag on, the scene would skip paint() and the background would not be drawn.
    setFlag(QGraphicsItem::ItemHasNoContents, false);
    m_slideIn = makeEffect();
    m_slideOut = makeEffect();
    m_fadeIn = makeEffect();
    m_fadeOut = makeEffect();
    connect(m_slideIn, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        if (!m_incoming) return;
        // The width is read at each step, so a resize during the slide is followed. At width 400,
        // coming from the right, a value of 0.25 puts the picture at 300.
        const double w = size().width();
        const double from = m_inFrom == Edge::Left ? -w : w;
        m_incoming->setPos(from * (1 - v.toDouble()), 0);
    });
    connect(m_slideOut, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        if (!m_outgoing) return;
        const double w = size().width();
        // Mirrors the slide-in: at width 400, leaving to the left, 0.25 gives -100, so the old
        // picture's right edge meets the new one's left edge at 300.
        m_outgoing->setPos((m_outTo == Edge::Left ? -w : w) * v.toDouble(), 0);
    });
    connect(m_fadeIn, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        if (m_incoming) m_incoming->setOpacity(v.toDouble());
    });
    connect(m_fadeOut, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        if (m_outgoing) m_outgoing->setOpacity(1 - v.toDouble());
    });
    // These run when an animation reaches its end, not when stop() cuts it short, so code that
    // stops a running transition has to tidy up its pictures itself.
    connect(m_slideIn, &QVariantAnimation::finished, this, [this] { incomingArrived(); });
    connect(m_fadeIn, &QVariantAnimation::finished, this, [this] { incomingArrived(); });
    connect(m_fadeOut, &QVariantAnimation::finished, this, [this] { fadeOutEnded(); });
    connect(m_slideOut, &QVariantAnimation::finished, this, [this] { slideOutEnded(); });
}

SS::~SS() { dispose(); }

// The four effects only run a value from 0 to 1; the handlers in the constructor turn it into a
// position or an opacity. The component is their parent and deletes them.
QVariantAnimation* SS::makeEffect() {
    auto* a = new QVariantAnimation(this);
    a->setStartValue(0.0);
    a->setEndValue(1.0);
    // Accelerates over the first half and decelerates over the second (power 3).
    a->setEasingCurve(QEasingCurve::InOutCubic);
    return a;
}

void SS::onMarkupSet() { setAssetModel(markupModel() ? markupModel()->asset : nullptr); }

// Preparation is queued, so settings made right after this call, such as manual, showPageTurners
// or the size, are still taken into account. Several assets set in a row lead to one prepare()
// with the last of them.
void SS::setAssetModel(std::shared_ptr<AssetModel> asset) {
    if (asset == m_asset || disposed()) return;
    m_asset = std::move(asset);
    if (!m_asset) return;
    if (!m_preparePending) {
        m_preparePending = true;
        QMetaObject::invokeMethod(this, [this] { prepareNow(); }, Qt::QueuedConnection);
    }
}

void SS::prepareNow() {
    // A direct call prepares at once and clears the flag; the queued call that arrives later then
    // ends here instead of restarting the show.
    if (!m_preparePending) return;
    m_preparePending = false;
    prepare();
}

void SS::prepare() {
    if (!m_asset || disposed()) return;
    const AssetModel& a = *m_asset;
    m_background = Qt::white;
    if (a.hasSlideShowColor) {
        m_background = QColor(QRgb(C::combineRGB(a.slideShowRed, a.slideShowGreen, a.slideShowBlue)));
        m_background.setAlphaF(float(a.slideShowAlpha / 255.0));
    }
    m_transitionMs = millis(a.slideShowTransitionDuration, DEFAULT_TRANSITION_MS);
    m_visibleMs = millis(a.slideShowVisibleTime, DEFAULT_VISIBLE_MS);
    m_idx = 0;
    m_slides.clear();
    for (const auto& s : a.slideShowItems) {
        // Indexes count this filtered list, not the asset's items: with A, a removed B and C,
        // index 1 is C.
        if (!s || s->isRemoved()) continue;
        // The address is written into the shared slide object, so other holders of the slide see
        // it too.
        if (!s->file.isEmpty()) s->url = C::getFileUrlFromNativePath(s->file);
        m_slides.append(s);
    }
    emit slidesChanged();
    m_slideIn->setDuration(manual ? MANUAL_MS : m_transitionMs);
    m_slideOut->setDuration(MANUAL_MS);
    m_fadeIn->setDuration(m_transitionMs);
    m_fadeOut->setDuration(m_transitionMs);
    if (showPageTurners) {
        if (!m_turners) m_turners = new SSPageTurners(this);
        m_turners->setTotal(int(m_slides.size()));
        m_turners->setCurrent(m_slides.isEmpty() ? 0 : 1);
        m_turners->setZValue(50);
    }
    layoutChildren();
    if (manual) {
        if (!m_slides.isEmpty()) goTo(0);
    } else if (!m_slides.isEmpty()) {
        // Starting at -1 makes nextTransition() choose slide 0, so the first slide also enters
        // with the effect.
        m_idx = -1;
        nextTransition();
    }
    update();
}

std::shared_ptr<Slide> SS::currentSlide() const {
    if (m_idx < 0 || m_idx >= m_slides.size()) return nullptr;
    return m_slides[m_idx];
}

// Creates the picture of a slide, fitted to the component, and records it in m_images; the caller
// decides its position and role. An index outside the list yields a null slide and so the blank
// picture.
SimpleMarkupImage* SS::makeImage(int index) {
    auto* image = new SimpleMarkupImage(this);
    image->setScaleMode(SimpleMarkupImage::ScaleMode::Letterbox);
    image->setSize(size());
    image->setZValue(1);
    const auto& slide = m_slides.value(index);
    if (slide && !slide->file.isEmpty()) {
        image->setSource(slide->file);
    } else {
        // A blank slide: a small clear picture, the background shows through.
        QImage clear(24, 24, QImage::Format_ARGB32_Premultiplied);
        clear.fill(Qt::transparent);
        image->setImage(clear);
    }
    m_images.append(image);
    return image;
}

void SS::removeImage(SimpleMarkupImage* image) {
    // A picture that is no longer listed is ignored, so removing the same one twice does not
    // delete it twice.
    if (!image || !m_images.contains(image)) return;
    m_images.removeAll(image);
    // One picture can hold two roles, as m_outgoing is set from m_current when a transition
    // starts, so each pointer is checked separately.
    if (m_incoming == image) m_incoming = nullptr;
    if (m_outgoing == image) m_outgoing = nullptr;
    if (m_current == image) m_current = nullptr;
    delete image;  // its picture memory goes with it
}

void SS::setIdx(int index) {
    m_idx = index;
    if (m_turners) {
        // The turners count from 1: index 0 is shown as 1.
        m_turners->setCurrent(index + 1);
        m_turners->setZValue(50);
    }
    emit idxChanged(index);
}

bool SS::slideInRunning() const { return m_slideIn->state() == QAbstractAnimation::Running; }
bool SS::transitionRunning() const {
    for (auto* a : {m_slideIn, m_slideOut, m_fadeIn, m_fadeOut})
        if (a->state() == QAbstractAnimation::Running) return true;
    return false;
}
int SS::imageCount() const { return int(m_images.size()); }

// Moves on to the next slide, wrapping to the first after the last: with three slides, index 2
// leads to 0. A single slide is followed by itself.
void SS::nextTransition() {
    const int n = int(m_slides.size());
    if (n == 0 || disposed()) return;
    if (m_timer) m_timer->stop();
    const int next = (m_idx < 0 || m_idx + 1 >= n) ? 0 : m_idx + 1;
    // A transition still running ends where it is.
    for (auto* a : {m_slideIn, m_slideOut, m_fadeIn, m_fadeOut}) a->stop();
    if (m_outgoing) removeImage(m_outgoing);
    // A picture cut off while arriving is put in its final place and becomes the current one, so
    // the new transition starts from it.
    if (m_incoming) {
        m_incoming->setPos(0, 0);
        m_incoming->setOpacity(1);
        m_current = m_incoming;
        m_incoming = nullptr;
    }
    m_outgoing = m_current;
    m_incoming = makeImage(next);
    const QString effect = m_asset ? m_asset->slideShowEffect.toLower() : QString();
    if (effect == QLatin1String("move")) {
        m_inFrom = m_asset->slideShowDirection.toLower() == QLatin1String("left") ? Edge::Left : Edge::Right;
        m_incoming->setPos(m_inFrom == Edge::Left ? -size().width() : size().width(), 0);
        // Set again each time because slideTo() may have left the shorter or longer manual
        // duration on this animation.
        m_slideIn->setDuration(m_transitionMs);
        m_slideIn->start();
    } else {
        m_incoming->setOpacity(0);
        m_fadeIn->start();
    }
    // Runs even for the first slide, when there is nothing to fade out, because its end is what
    // starts the timer.
    m_fadeOut->start();
    setIdx(next);
    // Audience measurement of automatic transitions, where the app asks for it.
    if (AP::i()->appName == QLatin1String("qv") && C::isAndroid() && markupModel()) {
        if (auto page = pageModel(); page && !page->componentPath.isEmpty()) {
            BXExtension tracking(QStringLiteral("Tracking"));
            if (CustomTracking* tracker = tracking.trackerInstance())
                tracker->trackEvent(page->componentPath + QStringLiteral("/bildstrecke/moewa"));
        }
    }
}

// Promotes the arrived picture to current. The exact position and full opacity are set here so
// that it does not depend on the last animation step.
void SS::incomingArrived() {
    if (m_incoming && m_images.contains(m_incoming)) {
        m_incoming->setPos(0, 0);
        m_incoming->setOpacity(1);
        m_current = m_incoming;
    }
    m_incoming = nullptr;
}

void SS::fadeOutEnded() {
    if (m_outgoing) removeImage(m_outgoing);
    m_outgoing = nullptr;
    updateWatermark();
    startTimerFor();
}

void SS::slideOutEnded() {
    if (m_outgoing) removeImage(m_outgoing);
    m_outgoing = nullptr;
    updateWatermark();
}

// Waits the visible time before the next slide. No timer starts after the last slide of a
// play-once show, or on a "pause" slide, which stays until a tap in handleClick() moves it on.
void SS::startTimerFor() {
    if (!m_asset || disposed()) return;
    const auto slide = currentSlide();
    const bool last = m_idx == m_slides.size() - 1;
    if (last && m_asset->slideShowPlayOnce) return;
    if (slide && slide->clickEvent == QLatin1String("pause")) return;
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &QTimer::timeout, this, [this] {
            if (m_asset) nextTransition();
        });
    }
    m_timer->start(m_visibleMs);
}

// Jumps without animation: all pictures go and one is made for the index, which is clamped, so 9
// among five slides shows index 4.
void SS::goTo(int index) {
    if (disposed()) return;
    const int n = int(m_slides.size());
    for (auto* a : {m_slideIn, m_slideOut, m_fadeIn, m_fadeOut}) a->stop();
    if (m_timer) m_timer->stop();
    // The loop runs over a copy because removeImage() changes m_images.
    const auto images = m_images;
    for (auto* i : images) removeImage(i);
    if (n == 0) return;
    index = std::clamp(index, 0, n - 1);
    m_current = makeImage(index);
    m_current->setPos(0, 0);
    setIdx(index);
    updateWatermark();
    if (!manual) startTimerFor();
}

void SS::slideTo(int index, bool forward) {
    // A step asked for while a picture is still sliding in is dropped, not queued.
    if (slideInRunning() || m_slides.size() <= 1 || disposed()) return;
    if (m_timer) m_timer->stop();
    for (auto* a : {m_slideOut, m_fadeIn, m_fadeOut}) a->stop();
    if (m_outgoing) removeImage(m_outgoing);
    m_outgoing = m_current;
    m_incoming = makeImage(index);
    m_inFrom = forward ? Edge::Right : Edge::Left;
    m_incoming->setPos(m_inFrom == Edge::Left ? -size().width() : size().width(), 0);
    m_slideIn->setDuration(manual ? MANUAL_MS : m_transitionMs);
    m_slideIn->start();
    // A manual step pushes the old picture out on the opposite side. Otherwise it fades, and the
    // end of that fade restarts the timer.
    if (manual) {
        m_outTo = forward ? Edge::Left : Edge::Right;
        m_slideOut->start();
    } else {
        m_fadeOut->start();
    }
    setIdx(index);
}

void SS::goRight() {
    const int n = int(m_slides.size());
    if (n <= 1) return;
    // Adding n keeps the remainder from going negative: at index 0 of five, previous is 4.
    const int next = (m_idx + 1) % n, previous = (m_idx - 1 + n) % n;
    // Reading right to left swaps only which slide comes; the picture still enters from the right.
    slideTo(isArabic ? previous : next, true);
}

void SS::goLeft() {
    const int n = int(m_slides.size());
    if (n <= 1) return;
    const int next = (m_idx + 1) % n, previous = (m_idx - 1 + n) % n;
    slideTo(isArabic ? next : previous, false);
}

bool SS::handleSwipe(int direction) {
    // The tap that may follow a swipe is swallowed by handleClick(), so a swipe does not also open
    // the slide's link.
    m_swallowNextTap = true;
    if (!manual || slideInRunning()) return true;
    if (direction == 1)
        goLeft();
    else
        goRight();
    return true;
}

bool SS::gestureSwipeHandler(int direction) {
    const bool used = handleSwipe(direction);
    // Swipes that come this way leave no tap to swallow, so the next tap acts normally.
    m_swallowNextTap = false;
    return used;
}

void SS::requestGallery() {
    if (!m_asset) return;
    // The gallery is given the slide number counted from 1.
    SlideshowFullscreenEvent show(SlideshowFullscreenEvent::SHOW_SLIDESHOW_FULLSCREEN, m_asset, m_idx + 1);
    sendRequest(show);
}

bool SS::handleClick(const QPointF& point) {
    if (inGallery || disposed()) return false;
    if (m_swallowNextTap) {
        m_swallowNextTap = false;
        return true;
    }
    // The turners are asked before the slide's own action, so a tap on an arrow turns the page and
    // does not follow a link.
    if (m_turners && m_turners->isVisible()) {
        const auto part = m_turners->partAt(m_turners->mapFromParent(point));
        if (part == SSPageTurners::Part::Left) {
            goLeft();
            return true;
        }
        if (part == SSPageTurners::Part::Right) {
            goRight();
            return true;
        }
    }
    if (!m_asset) return true;
    // In a manual show that allows full screen, the gallery takes precedence over the slide's own
    // click event.
    if (manual && m_asset->slideShowFullScreen) {
        requestGallery();
        return true;
    }
    const auto slide = currentSlide();
    // Without a slide the event is empty, so the branches below that read the slide's value are
    // not entered.
    const QString event = slide ? slide->clickEvent : QString();
    const AnalyticsPage page = analyticsPageOf(pageModel().get());
    if (event == QLatin1String("goto")) {
        AnalyticsEvent::gotoClick(page, slide->clickValue);
        if (slide->clickValue.contains(QLatin1Char(':')))
            if (auto go = GotoPageEvent::create(slide->clickValue)) sendRequest(*go);
    } else if (event == QLatin1String("url")) {
        AnalyticsEvent::urlClick(page, slide->clickValue);
        ShowUrlEvent show(ShowUrlEvent::SHOW_URL, slide->clickValue);
        sendRequest(show);
    } else if (event == QLatin1String("e-mail") || event == QLatin1String("email")) {
        AnalyticsEvent::emailClick(page, slide->clickValue);
        QDesktopServices::openUrl(QUrl(MailLink::make(slide->clickValue, QString()), QUrl::StrictMode));
    } else if (event == QLatin1String("pause")) {
        nextTransition();
    } else if (m_asset->slideShowFullScreen) {
        requestGallery();
    }
    return true;
}

bool SS::watermarkShown() const { return m_watermark && m_watermark->isVisible(); }

// Shows the watermark only in the gallery and on premium slides. It is made on first need and then
// hidden rather than deleted.
void SS::updateWatermark() {
    const auto slide = currentSlide();
    if (!inGallery || !slide || !slide->isPremium) {
        if (m_watermark) m_watermark->setVisible(false);
        return;
    }
    if (!m_watermark) {
        m_watermark = new SimpleMarkupImage(this);
        m_watermark->setScaleMode(SimpleMarkupImage::ScaleMode::Letterbox);
        const QUrl source = AP::i()->watermark.get();
        m_watermark->setSource(source.isLocalFile() ? source.toLocalFile() : QString());
    }
    m_watermark->setOpacity(AP::i()->watermarkAlpha);
    // Above the pictures at 1 and below the page turners at 50.
    m_watermark->setZValue(40);
    m_watermark->setVisible(true);
    layoutChildren();
}

void SS::setSize(const QSizeF& s) {
    setGeometry(QRectF(pos(), s));
    layoutChildren();
}

void SS::layoutChildren() {
    const QSizeF s = size();
    for (auto* i : std::as_const(m_images)) {
        i->setSize(s);
        // Pictures in a transition keep their place, since the running animation positions them
        // and a reset would make them jump.
        if (i != m_incoming && i != m_outgoing) i->setPos(0, 0);
    }
    if (m_watermark) {
        // Half the size, offset by a quarter, is centred: in 400 by 300 it is 200 by 150 at (100,
        // 75).
        m_watermark->setSize(s * 0.5);
        m_watermark->setPos(s.width() / 4, s.height() / 4);
    }
    if (m_turners) {
        const QRectF r = m_turners->boundingRect();
        m_turners->setPos((s.width() - r.width()) / 2, s.height() - r.height() - 8);
    }
}

void SS::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) {
    if (inGallery || disposed() || !m_asset) return;
    p->fillRect(boundingRect(), m_background);
}

// Stops all activity and frees the pictures, turners and watermark. Pointers are cleared as they
// are freed, so it can run again from the destructor.
void SS::dispose() {
    if (m_timer) {
        m_timer->stop();
        delete m_timer;
        m_timer = nullptr;
    }
    for (auto* a : {m_slideIn, m_slideOut, m_fadeIn, m_fadeOut})
        if (a) {
            a->stop();
            // The animations live on until the component is destroyed, so their handlers are cut
            // off here.
            a->disconnect(this);
        }
    const auto images = m_images;
    for (auto* i : images) removeImage(i);
    delete m_turners;
    m_turners = nullptr;
    delete m_watermark;
    m_watermark = nullptr;
    // A prepareNow() still in the queue then does nothing.
    m_preparePending = false;
    m_asset = nullptr;
    m_slides.clear();
    update();
}
