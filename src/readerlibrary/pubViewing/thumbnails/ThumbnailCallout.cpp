/*
 * Fills the pop-up with the section's spreads at each opening and keeps the spread on screen
 * selected while it is open. opened() loads the strip, listens for the section's spread changes
 * and puts off the first selection until the event loop runs again; closing() and the destructor
 * drop the listener. A tap on a page becomes a GotoPageEvent that is handed over as the closing
 * data.
 */
#include "readerlibrary/pubViewing/thumbnails/ThumbnailCallout.h"
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include "platform/core/EventDispatcher.h"
#include "platform/ui/DataGroup.h"
#include "readerlibrary/events/GotoPageEvent.h"
#include "readerlibrary/pubViewing/issue/Publication.h"
#include "readerlibrary/pubViewing/thumbnails/ThumbnailStrip.h"

namespace {
// The callout's body: the strip with a margin, as wide as the viewer asked.
class CalloutBody : public QWidget {
public:
    // Hands the new strip back through the pointer reference. The width is kept as a reference to
    // the callout's own member, so sizeHint() sees a later change at once, and the body must not
    // outlive the callout.
    CalloutBody(QWidget* parent, ThumbnailStrip*& strip, const int& width) : QWidget(parent), m_width(width) {
        strip = new ThumbnailStrip(this);
        m_strip = strip;
    }
    QSize sizeHint() const override { return QSize(m_width, ThumbnailCallout::CONTENT_HEIGHT); }
    void resizeEvent(QResizeEvent*) override { m_strip->setGeometry(rect().adjusted(10, 12, -10, -6)); }

private:
    const int& m_width;
    ThumbnailStrip* m_strip = nullptr;
};
}  // namespace

ThumbnailCallout::ThumbnailCallout(QWidget* parent) : Callout(parent) {
    setDeleteOnClose(false);
    setClosesOnPressOutside(true);
    setClosesOnBackKey(true);
    setBackgroundColor(0x2E2E2E);
    // The constructor of the body assigns m_strip, so the strip can be used only from here on.
    m_body = new CalloutBody(this, m_strip, m_width);
    // The list's own scroll bar, under the list, beside the slider.
    m_strip->list()->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_strip->list()->horizontalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:horizontal{height:6px;background:transparent;}"
                       "QScrollBar::handle:horizontal{background:#707070;border-radius:3px;min-width:30px;}"
                       "QScrollBar::add-line,QScrollBar::sub-line{width:0;}"));
    setContent(m_body);
    connect(m_strip, &ThumbnailStrip::pageTapped, this, [this](int pageInSection) {
        const SectionPtr s = section();
        if (!s) return;
        const QString address = PageAddress::make(s->name, pageInSection);
        const auto go = GotoPageEvent::create(address);
        // An address that yields no event leaves the callout open and announces nothing.
        if (!go) return;
        emit pageChosen(address);
        close(true, QVariant::fromValue(go));
    });
}

ThumbnailCallout::~ThumbnailCallout() { stopFollowing(); }

DataGroup* ThumbnailCallout::list() const { return m_strip->list(); }
QSlider* ThumbnailCallout::slider() const { return m_strip->slider(); }

void ThumbnailCallout::setSection(const SectionPtr& section) { m_section = section; }

void ThumbnailCallout::setCalloutWidth(int width) {
    // At least 240 pixels: a request for 190 still gives 240.
    m_width = qMax(240, width);
    m_body->updateGeometry();
    if (isOpen()) updatePosition();
}

void ThumbnailCallout::opened() {
    const SectionPtr s = section();
    m_pageSpreads.clear();
    if (s) m_pageSpreads = s->pageSpreads;
    const auto pub = s ? s->pub.lock() : nullptr;
    // Every cell is sized like the second spread (the first of a section is often one page alone).
    m_strip->setTypicalItem(m_pageSpreads.value(m_pageSpreads.size() > 1 ? 1 : 0));
    m_strip->setSpreads(m_pageSpreads, pub && pub->isArabic);
    // m_followId has room for one listener, so the former one is removed before a new id
    // overwrites it.
    stopFollowing();
    if (s) {
        // Remembered apart from m_section, which setSection() may change while the callout is
        // open; the listener has to be removed from the section it was added to.
        m_followed = s;
        m_followId = listen(
            s.get(), Section::CURRENT_SPREAD_INDEX_CHANGE, [this](Event&) { selectCurrent(); }, this);
    }
    // Selected once the list has its size on the stage.
    QPointer<ThumbnailCallout> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->isOpen()) self->selectCurrent();
    });
}

void ThumbnailCallout::closing() { stopFollowing(); }

void ThumbnailCallout::stopFollowing() {
    // If the section is already gone there is nothing to remove it from, and only the id and the
    // reference are reset. Calling this twice does no harm.
    if (const SectionPtr old = m_followed.lock(); old && m_followId)
        EventDispatcher::of(old.get())->removeEventListener(m_followId);
    m_followId = 0;
    m_followed.reset();
}

void ThumbnailCallout::selectCurrent() { m_strip->selectCurrentSpreadOf(section()); }
