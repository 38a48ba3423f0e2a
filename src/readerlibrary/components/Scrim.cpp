/*
 * Covers the stage from inside whatever parent the scrim is given, by working out the stage's
 * rectangle in that parent's coordinates. It refits on show, on a change of parent and on a stage
 * resize, which it learns of through an event filter; without a parent or stage it keeps its
 * geometry.
 */
#include "readerlibrary/components/Scrim.h"
#include "platform/ui/PopUpManager.h"
#include <QMouseEvent>
#include <QPainter>

Scrim::Scrim(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
    if (QWidget* stage = PopUpManager::stage()) stage->installEventFilter(this);
}

void Scrim::fitToStage() {
    QWidget* parent = parentWidget();
    QWidget* stage = PopUpManager::stage();
    if (!parent || !stage) return;
    // A parent at (40, 60) on the stage gives a scrim at (-40, -60).
    const QPoint origin = stage->isAncestorOf(parent) ? parent->mapTo(stage, QPoint(0, 0)) : QPoint(0, 0);
    setGeometry(QRect(-origin, stage->size()));
    raise();
}

bool Scrim::event(QEvent* e) {
    if (e->type() == QEvent::ParentChange || e->type() == QEvent::Show) fitToStage();
    return QWidget::event(e);
}

bool Scrim::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Resize && watched == PopUpManager::stage() && parentWidget()) fitToStage();
    return false;
}

void Scrim::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 128));
}

// Accepting the event stops Qt from passing it on to the parent view.
void Scrim::mousePressEvent(QMouseEvent* e) { e->accept(); }
void Scrim::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }
