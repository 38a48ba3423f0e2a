/*
 * Lists the current section's spreads in a strip and follows that section's page changes to keep
 * the selection up to date. setSection() moves the listener from the old section to the new one,
 * refills the strip and selects the current spread. A tapped page leaves as a signal and as a
 * dispatched event, while mouse events are held back from the viewer beneath.
 */
#include "readerlibrary/pubViewing/thumbnails/ThumbnailDrawer.h"
#include <QMouseEvent>
#include <QPainter>
#include "platform/core/Bindable.h"
#include "platform/core/EventDispatcher.h"
#include "readerlibrary/events/GotoPageEvent.h"
#include "readerlibrary/pubViewing/issue/Publication.h"
#include "readerlibrary/pubViewing/thumbnails/ThumbnailStrip.h"

namespace {
constexpr int SHADOW = 10;
constexpr quint32 FILL = 0x262626;
}  // namespace

ThumbnailDrawer::ThumbnailDrawer(QWidget* parent) : QWidget(parent), m_strip(new ThumbnailStrip(this)) {
    // Keeps unhandled mouse events from travelling on to the parent widget, where they could act
    // as taps or swipes.
    setAttribute(Qt::WA_NoMousePropagation);
    connect(m_strip, &ThumbnailStrip::pageTapped, this, [this](int pageInSection) {
        const SectionPtr s = section();
        if (!s) return;
        const QString address = PageAddress::make(s->name, pageInSection);
        // The signal goes out first, and it does not depend on whether an event can be made from
        // the address.
        emit pageChosen(address);
        if (auto go = GotoPageEvent::create(address)) EventDispatcher::dispatch(this, *go);
    });
}

ThumbnailDrawer::~ThumbnailDrawer() { detachSection(); }

DataGroup* ThumbnailDrawer::list() const { return m_strip->list(); }
QSlider* ThumbnailDrawer::slider() const { return m_strip->slider(); }

QSize ThumbnailDrawer::sizeHint() const { return QSize(800, DRAWER_HEIGHT); }

void ThumbnailDrawer::setSection(const SectionPtr& section) {
    if (section == m_section.lock()) return;
    // Has to come before the assignment, because detachSection() finds the old section through
    // m_section.
    detachSection();
    m_section = section;
    if (!section) {
        m_strip->setSpreads({}, false);
        return;
    }
    const auto pub = section->pub.lock();
    m_strip->setSpreads(section->pageSpreads, pub && pub->isArabic);
    // The section is followed, not held: the drawer never keeps a closed issue alive.
    m_listenerId = listen(
        section.get(), PropertyChangeEvent::Type,
        [this](Event& e) {
            // This event type reports changes of other properties too; those leave the selection
            // alone.
            if (static_cast<PropertyChangeEvent&>(e).property() == QLatin1String("currentSpreadIndex"))
                selectCurrent();
        },
        this);
    // The listener hears later changes only, so the spread already on screen is selected here,
    // after the list is filled.
    selectCurrent();
}

void ThumbnailDrawer::detachSection() {
    if (const SectionPtr old = m_section.lock(); old && m_listenerId)
        EventDispatcher::of(old.get())->removeEventListener(m_listenerId);
    m_listenerId = 0;
}

void ThumbnailDrawer::selectCurrent() { m_strip->selectCurrentSpreadOf(section()); }

void ThumbnailDrawer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The fill leaves out the top 10 pixels, where the gradient runs from clear to dark over
    // whatever lies behind the drawer.
    p.fillRect(rect().adjusted(0, SHADOW, 0, 0), QColor::fromRgb(FILL));
    QLinearGradient shadow(0, 0, 0, SHADOW);
    shadow.setColorAt(0, QColor(0, 0, 0, 0));
    shadow.setColorAt(1, QColor(0, 0, 0, 140));
    p.fillRect(QRect(0, 0, width(), SHADOW), shadow);
}

void ThumbnailDrawer::resizeEvent(QResizeEvent*) {
    // At the full height of 310 the strip starts at 18 and is 288 high, which leaves 4 pixels free
    // below it.
    m_strip->setGeometry(0, SHADOW + 8, width(), qMax(0, height() - SHADOW - 12));
}

// Presses, drags and releases that no part of the drawer took end here.
void ThumbnailDrawer::mousePressEvent(QMouseEvent* e) { e->accept(); }
void ThumbnailDrawer::mouseMoveEvent(QMouseEvent* e) { e->accept(); }
void ThumbnailDrawer::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }
void ThumbnailDrawer::mouseDoubleClickEvent(QMouseEvent* e) { e->accept(); }
