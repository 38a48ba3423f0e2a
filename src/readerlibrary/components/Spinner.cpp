/*
 * Turns a glyph by an endless animation: each step stores the angle and asks for a repaint, and
 * paintEvent draws the glyph at that angle. Showing the widget starts the animation and hiding it
 * stops it, so a hidden spinner causes no repaints.
 */
#include "readerlibrary/components/Spinner.h"
#include "platform/ui/Density.h"
#include "readerlibrary/components/IconFont.h"
#include "readerlibrary/skins/TextColor.h"
#include <QPainter>
#include <QVariantAnimation>

namespace {
const QChar kSpinnerGlyph(0xF110);
}

Spinner::Spinner(QWidget* parent) : QWidget(parent), m_rotateEff(new QVariantAnimation(this)) {
    setFixedSize(Density::px(22), Density::px(22));
    // Clicks go through to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_rotateEff->setStartValue(0.0);
    m_rotateEff->setEndValue(360.0);
    m_rotateEff->setDuration(1000);
    // -1 repeats until stopped; 360 degrees looks like 0, so the restart does not show.
    m_rotateEff->setLoopCount(-1);
    connect(m_rotateEff, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_angle = v.toDouble();
        update();
    });
}

QSize Spinner::sizeHint() const { return QSize(Density::px(22), Density::px(22)); }
bool Spinner::isTurning() const { return m_rotateEff->state() == QAbstractAnimation::Running; }

void Spinner::showEvent(QShowEvent*) { m_rotateEff->start(); }
void Spinner::hideEvent(QHideEvent*) { m_rotateEff->stop(); }

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The origin moves to the centre before rotating, otherwise the glyph would swing round the
    // corner.
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(m_angle);
    p.setFont(IconFont::font(Density::px(18)));
    p.setPen(QColor::fromRgb(TextColor::of(this)));
    p.drawText(QRectF(-width() / 2.0, -height() / 2.0, width(), height()), Qt::AlignCenter, QString(kSpinnerGlyph));
}
