/*
 * Fills a scrolling column with one block per section and turns a go-to from any block into the
 * picker's choice. Each rebuild() replaces the blocks and scrolls back to the top, while the go-to
 * listener is registered once and then kept. Events bubble up from the blocks' lists to this view,
 * which stops them and passes a copy to choose().
 */
#include "readerlibrary/pubViewing/toc/TocView.h"
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include "platform/core/EventDispatcher.h"
#include "readerlibrary/events/GotoPageEvent.h"
#include "readerlibrary/pubViewing/toc/TocSectionGroup.h"
#include "readerlibrary/utils/C.h"

namespace {
constexpr quint32 BODY_FILL = 0x2A2A2A;
}  // namespace

TocView::TocView(QWidget* parent) : PagePickerScreen(BODY_FILL, parent) {
    m_scroller = new QScrollArea(this);
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setWidgetResizable(true);
    m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    m_scroller->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical{width:8px;background:transparent;}"
                       "QScrollBar::handle:vertical{background:#6a6a6a;border-radius:4px;min-height:40px;}"
                       "QScrollBar::add-line,QScrollBar::sub-line{height:0;}"
                       "QScrollBar::add-page,QScrollBar::sub-page{background:transparent;}"));
    m_scroller->viewport()->setAutoFillBackground(false);
    m_container = new QWidget;
    m_container->setAutoFillBackground(false);
    m_layout = new QVBoxLayout(m_container);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The stretch stays last and takes up spare height, so a few sections stand at the top instead
    // of spreading out.
    m_layout->addStretch(1);
    m_scroller->setWidget(m_container);
    // QScrollArea::setWidget() switches the widget's background fill on, so it has to be turned
    // off again after that call.
    m_container->setAutoFillBackground(false);  // the view's own fill shows through
    m_scroller->viewport()->installEventFilter(this);
    // Interaction: the pointer on desktop (wheel, scroll bar); touch elsewhere drags the content.
    m_scroller->setVerticalScrollBarPolicy(C::isDesktop() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

TocView::~TocView() = default;

QList<TocSectionGroup*> TocView::groups() const {
    QList<TocSectionGroup*> out;
    // The stretch is a layout item too, but has no widget, so the cast leaves it out.
    for (int i = 0; i < m_layout->count(); ++i)
        if (auto* g = qobject_cast<TocSectionGroup*>(m_layout->itemAt(i)->widget())) out << g;
    return out;
}

void TocView::build() {
    for (TocSectionGroup* g : groups()) {
        m_layout->removeWidget(g);
        // Deletion waits for the event loop; until then the old block would still be visible among
        // the new ones.
        g->hide();
        g->deleteLater();
    }
    if (m_pub) {
        // Counting up from 0 inserts the blocks in section order and ahead of the stretch.
        int at = 0;
        for (const SectionPtr& s : m_pub->sections) {
            auto* g = new TocSectionGroup(m_container);
            // The block gets its width before its section, so that setSection() measures the row
            // against the real width. The height is still that of a block without entries; the
            // layout sets the final one.
            g->resize(qMax(1, m_scroller->viewport()->width()), g->sizeHint().height());
            g->setSection(s);
            m_layout->insertWidget(at++, g);
            g->show();
        }
    }
    m_container->adjustSize();
    m_scroller->verticalScrollBar()->setValue(0);
    if (!m_gotoListener)
        m_gotoListener = listen(
            this, GotoPageEvent::GOTOSECTIONPAGE_EVENT,
            [this](Event& e) {
                // Keeps the event from bubbling on to the view's ancestors; the request is passed
                // on through choose() instead.
                e.stopPropagation();
                const auto* go = dynamic_cast<GotoPageEvent*>(&e);
                // Once the view is closing, a further tap no longer changes the choice.
                if (!go || popping()) return;
                // The event is only lent for the dispatch, and the list that sent it lets go of it
                // afterwards, so the choice needs its own copy.
                choose(std::static_pointer_cast<GotoPageEvent>(go->clone()));
            },
            this);
}

void TocView::resizeEvent(QResizeEvent* e) {
    PagePickerScreen::resizeEvent(e);
    m_scroller->setGeometry(0, TOP_BAR, width(), qMax(0, height() - TOP_BAR));
}

bool TocView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scroller->viewport() && event->type() == QEvent::Wheel) {
        QScrollBar* bar = m_scroller->verticalScrollBar();
        // Content 2000 high in a viewport of 700 can scroll to 1300; shorter content gives 0.
        const int maxPos = qMax(0, m_container->height() - m_scroller->viewport()->height());
        bar->setValue(wheelStep(bar->value(), maxPos, static_cast<QWheelEvent*>(event)));
        // Consumed, or the scroll area would scroll a second time for the same wheel turn.
        return true;
    }
    return PagePickerScreen::eventFilter(watched, event);
}
