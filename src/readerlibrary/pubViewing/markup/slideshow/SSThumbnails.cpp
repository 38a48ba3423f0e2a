/*
 * Fills a scroll area with a row of thumbnails and turns a tap on one into a go-to-slide event
 * dispatched from this widget. setSlides() rebuilds the row and applies the kept index again;
 * setSlideIndex() marks the matching thumbnail and scrolls to it. choose() does the same before it
 * dispatches, so the strip already shows the choice when the event goes out.
 */
#include "readerlibrary/pubViewing/markup/slideshow/SSThumbnails.h"
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include "platform/core/EventDispatcher.h"
#include "readerlibrary/events/GotoSlideEvent.h"
#include "readerlibrary/pubViewing/issue/Slide.h"
#include "readerlibrary/pubViewing/markup/slideshow/SSThumbnailRenderer.h"

SSThumbnails::SSThumbnails(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    m_list = new QScrollArea(this);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setWidgetResizable(false);
    m_list->setStyleSheet(QStringLiteral("background: transparent;"));
    m_list->viewport()->installEventFilter(this);
    m_row = new QWidget;
    m_row->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* row = new QHBoxLayout(m_row);
    // The margins are wider on the right and below, where a selected thumbnail's shadow falls.
    row->setContentsMargins(4, 4, 16, 16);
    row->setSpacing(12);
    m_list->setWidget(m_row);
    layout->addWidget(m_list);
}

void SSThumbnails::setSlides(const QList<std::shared_ptr<Slide>>& slides) {
    // Deleting a widget also takes it out of the row's layout, so the new thumbnails start from an
    // empty row.
    qDeleteAll(m_renderers);
    m_renderers.clear();
    auto* row = static_cast<QHBoxLayout*>(m_row->layout());
    for (int i = 0; i < slides.size(); ++i) {
        // A null slide still gets a thumbnail, without a picture, so that positions in m_renderers
        // match the slide indexes.
        auto* r = new SSThumbnailRenderer(i, slides[i] ? slides[i]->file : QString(), m_row);
        connect(r, &SSThumbnailRenderer::chosen, this, &SSThumbnails::choose);
        row->addWidget(r);
        m_renderers.append(r);
    }
    // The scroll area does not resize the row, so it must be fitted here to its new content.
    m_row->adjustSize();
    setSlideIndex(m_index);
}

void SSThumbnails::setSlideIndex(int index) {
    m_index = index;
    for (auto* r : std::as_const(m_renderers)) r->setSelected(r->index() == index);
    ensureVisible();
}

void SSThumbnails::choose(int index) {
    setSlideIndex(index);
    GotoSlideEvent go(GotoSlideEvent::GOTO_SLIDE, index, true);
    EventDispatcher::dispatch(this, go);
}

void SSThumbnails::ensureVisible() {
    // The index may be set before there are slides, or lie past the end of a shorter list.
    if (m_index < 0 || m_index >= m_renderers.size()) return;
    m_list->ensureWidgetVisible(m_renderers[m_index], 24, 0);
}

bool SSThumbnails::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_list->viewport() && e->type() == QEvent::Wheel) {
        auto* w = static_cast<QWheelEvent*>(e);
        QScrollBar* bar = m_list->horizontalScrollBar();
        // A wheel notch counts 120 and moves the strip by 10 pixels: one notch up takes it from
        // 200 to 190. Sideways movement counts only when there is no vertical one.
        const int delta = (w->angleDelta().y() != 0 ? w->angleDelta().y() : w->angleDelta().x()) / 120;
        const int next = bar->value() - delta * 10;
        // Only positions within the strip's content.
        if (next >= 0 && next < m_row->width() - m_list->viewport()->width()) bar->setValue(next);
        // Stops the event here, so the scroll area does not scroll a second time.
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

void SSThumbnails::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 190));
}
