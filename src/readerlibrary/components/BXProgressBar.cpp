/*
 * Draws a progress track whose filled part follows the value at the next repaint, while the
 * percentage text is renewed in a deferred commit. Several changes within one event loop turn
 * therefore cost a single text update. Hiding the text only hides the label; commits go on
 * renewing it, so it is current when shown again.
 */
#include "readerlibrary/components/BXProgressBar.h"
#include "platform/ui/Density.h"
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <cmath>

namespace {
QGraphicsDropShadowEffect* barShadow(QObject* parent) {
    auto* s = new QGraphicsDropShadowEffect(parent);
    // distance 1 at 45 degrees, black, blur 4
    s->setOffset(std::cos(M_PI / 4), std::sin(M_PI / 4));
    s->setColor(Qt::black);
    s->setBlurRadius(4);
    return s;
}
}  // namespace

BXProgressBar::BXProgressBar(QWidget* parent) : QWidget(parent), m_label(new QLabel(this)) {
    QPalette pal = m_label->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    m_label->setPalette(pal);
    m_label->setGraphicsEffect(barShadow(m_label));
    setGraphicsEffect(barShadow(this));
}

QString BXProgressBar::percentText(double progress) {
    return QLocale().toString(progress * 100, 'f', 1) + QStringLiteral("%");
}

void BXProgressBar::setProgress(double value) {
    // NaN must go before the clamp, which would let it through, and it never equals the held
    // value.
    if (std::isnan(value)) return;
    // Clamping comes before the comparison, so 1.7 on a full bar counts as no change.
    const double v = std::clamp(value, 0.0, 1.0);
    if (v == m_progress) return;
    m_progress = v;
    m_progressChanged = true;
    update();
    // One timer serves all changes made before it fires; the commit reads the latest m_progress.
    if (!m_commitPending) {
        m_commitPending = true;
        QTimer::singleShot(0, this, &BXProgressBar::commitProperties);
    }
}

void BXProgressBar::setShowText(bool v) {
    if (v == m_showText) return;
    m_showText = v;
    placeLabel();
    update();
}

void BXProgressBar::commitProperties() {
    m_commitPending = false;
    if (!m_progressChanged) return;
    m_progressChanged = false;
    m_label->setText(percentText(m_progress));
    placeLabel();
}

void BXProgressBar::placeLabel() {
    m_label->setVisible(m_showText);
    if (!m_showText) return;
    m_label->adjustSize();
    // Centred, then pushed down by one unit: at density 1, a label 40 x 14 in a 200 x 20 bar sits
    // at x 80, y 4.
    m_label->move((width() - m_label->width()) / 2, (height() - m_label->height()) / 2 + Density::px(1));
}

void BXProgressBar::resizeEvent(QResizeEvent*) { placeLabel(); }

QSize BXProgressBar::sizeHint() const { return QSize(Density::px(200), Density::px(20)); }

void BXProgressBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double r = Density::px(5);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), r, r);
    p.fillPath(track, QColor::fromRgb(TRACK_COLOR));
    if (m_progress > 0) {
        QPainterPath done;
        // The width is a share of the whole bar, so 0.25 of a 200 wide bar fills 50. At zero
        // nothing is drawn.
        done.addRoundedRect(QRectF(0, 0, width() * m_progress, height()), r, r);
        p.fillPath(done, QColor::fromRgb(DONE_COLOR));
    }
}
