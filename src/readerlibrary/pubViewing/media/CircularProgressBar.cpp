/*
 * Shows progress as a pie between a white ring and a central disc with a play or pause glyph, and
 * emits clicked() for a press released inside it. The ring and the track are painted by the widget
 * itself, while the wedge and the glyph are child widgets stacked above. Changes of size, radius,
 * factor or style all go through layoutParts(), whereas a new percentage only turns the wedge.
 */
#include "readerlibrary/pubViewing/media/CircularProgressBar.h"

#include "readerlibrary/components/IconFont.h"
#include "readerlibrary/pubViewing/media/WedgeComp.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {
const QColor RING(0xFF, 0xFF, 0xFF);
const QColor TRACK(0x1F, 0x5F, 0x99);
const QColor FILL(0x5C, 0xC8, 0xFF);
const QColor FRONT(0x0B, 0x3D, 0x6B);
}  // namespace

CircularProgressBar::CircularProgressBar(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    m_wedge = new WedgeComp(this);
    m_wedge->setObjectName(QStringLiteral("wedge"));
    m_wedge->setColor(FILL);
    m_wedge->setStart(90);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("playLabel"));
    m_label->setAlignment(Qt::AlignCenter);
    // Lets clicks on the glyph reach this widget, which handles the mouse.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setText(glyph());
}

QString CircularProgressBar::glyph() const { return QString(QChar(m_paused ? 0xF04B : 0xF04C)); }

void CircularProgressBar::setPercent(double p) {
    // NaN would pass through the clamp and never equal the stored value, so it is turned into 0
    // first.
    if (!std::isfinite(p)) p = 0;
    p = std::clamp(p, 0.0, 100.0);
    // Rounded up, so 0.2 reads "1" and 99.1 reads "100".
    m_percentString = QString::number(qint64(std::ceil(p)));
    if (p == m_percent) return;
    m_percent = p;
    // For example, 25 gives an arc of -90 degrees, a quarter turn.
    m_wedge->setArc(-p * 3.6);  // clockwise from the top; the whole circle is 100
    emit percentChanged(p);
}

void CircularProgressBar::setRadius(double r) {
    if (r == m_radius) return;
    m_radius = r;
    layoutParts();
}

// The factor divides the glyph's size: with an inner radius of 20, factor 1 gives a font size of
// 48 and factor 2 gives 24.
void CircularProgressBar::setFactor(double f) {
    if (f == m_factor) return;
    m_factor = f;
    layoutParts();
}

void CircularProgressBar::setBigLabel(bool v) {
    m_bigLabel = v;
    if (v) setFactor(1.5);
}

void CircularProgressBar::setSimple(bool v) {
    // Simple style is one-way: passing false is ignored.
    if (!v || m_simple) return;
    m_simple = true;
    m_wedge->hide();
    layoutParts();
}

void CircularProgressBar::setPaused(bool v) {
    if (v == m_paused) return;
    m_paused = v;
    m_label->setText(glyph());
    m_label->setObjectName(v ? QStringLiteral("playLabel") : QStringLiteral("pauseLabel"));
}

void CircularProgressBar::layoutParts() {
    // A radius that is not positive means fit the widget: 60 by 40 gives r = 20 and a wedge radius
    // of 18. paintEvent() uses the same formula, and the two must stay alike for the parts to line
    // up.
    const double r = m_radius > 0 ? m_radius : std::min(width(), height()) / 2.0;
    const QPointF c(width() / 2.0, height() / 2.0);
    m_wedge->setRadius(std::max(0.0, r - 2));
    // The wedge is centred by its own size, so its radius is set before it is moved.
    m_wedge->move(int(c.x() - m_wedge->width() / 2.0), int(c.y() - m_wedge->height() / 2.0));
    // The front disc (fg) with the glyph, above the wedge.
    const int inner = int(std::max(0.0, m_simple ? r - 2 : r - THICKNESS));
    m_label->setFont(IconFont::font(std::max(8, int(inner * 2 / m_factor * 1.2))));
    m_label->setGeometry(int(c.x()) - inner, int(c.y()) - inner, 2 * inner, 2 * inner);
    // A corner radius of half the label's side turns the square label into a disc.
    m_label->setStyleSheet(
        QStringLiteral("color:white;background:%1;border-radius:%2px;").arg(FRONT.name()).arg(inner));
    update();
}

void CircularProgressBar::resizeEvent(QResizeEvent*) { layoutParts(); }

void CircularProgressBar::paintEvent(QPaintEvent*) {
    const double r = m_radius > 0 ? m_radius : std::min(width(), height()) / 2.0;
    const QPointF c(width() / 2.0, height() / 2.0);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(RING);
    p.drawEllipse(c, r, r);  // whiteBg
    if (!m_simple) {
        p.setBrush(TRACK);
        p.drawEllipse(c, r - 2, r - 2);  // blueBg; the wedge and the front disc are children above it
    }
}

// Accepting the press makes this widget the one that receives the matching release.
void CircularProgressBar::mousePressEvent(QMouseEvent* e) { e->accept(); }

void CircularProgressBar::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    // Sliding off the button before letting go cancels the click.
    if (rect().contains(e->position().toPoint())) emit clicked();
}
