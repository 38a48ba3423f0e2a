/*
 * Shows the annotation bar over the viewer while AP reports annotation mode and hides it
 * otherwise. Two inputs drive it: AP's change event makes it read the mode again, refresh the
 * bar's publication and place the bar, and a resize of the viewer moves a bar that is already
 * visible.
 */
#include "readerlibrary/pubViewing/annotation/tools/AnnotationMode.h"
#include <QEvent>
#include <QWidget>
#include "platform/core/EventDispatcher.h"
#include "readerlibrary/pubViewing/context/ViewerContext.h"
#include "readerlibrary/pubViewing/annotation/AnnotationController.h"
#include "readerlibrary/pubViewing/pages/PageGroup.h"
#include "readerlibrary/pubViewing/annotation/tools/AnnotationBar.h"
#include "readerlibrary/utils/AP.h"

AnnotationMode::AnnotationMode(QWidget* viewer, PageGroup* strip, PubSource pub)
    : QObject(viewer), m_viewer(viewer), m_ap(strip->viewerContext().ap()), m_pub(std::move(pub)) {
    m_controller = new AnnotationController(strip, this);
    m_bar = new AnnotationBar(viewer);
    m_bar->hide();
    viewer->installEventFilter(this);
    listen(
        m_ap, AP::IN_ANNOTATION_MODE_CHANGE, [this](Event&) { modeChanged(); }, this);
    // The mode may already be on at this point, and no change event would come for that.
    modeChanged();
}

void AnnotationMode::modeChanged() {
    const bool on = m_ap->inAnnotationMode();
    if (on && m_pub) m_bar->pub = m_pub();
    m_bar->setVisible(on);
    if (on) {
        placeBar();
        m_bar->raise();
    }
}

void AnnotationMode::placeBar() {
    const QSize hint = m_bar->sizeHint();
    const int w = std::max(hint.width(), 220);
    const int h = std::max(hint.height(), 76);
    // Centres the bar with 12 pixels below it: in a viewer of 1000 by 700, a bar of 220 by 76 lies
    // at x 390, y 612.
    m_bar->setGeometry((m_viewer->width() - w) / 2, m_viewer->height() - h - 12, w, h);
}

bool AnnotationMode::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_viewer && event->type() == QEvent::Resize && m_bar->isVisible()) placeBar();
    return QObject::eventFilter(watched, event);
}
