/*
 * A back button that paints a tinted arrow itself and leaves the text to a child label. The colour
 * and text setters store their value, lay the label out again and schedule a repaint. The arrow
 * and the label read the same stored tint, so they change together. A press followed by a left
 * release inside the box ends in clicked(), while PressFade supplies the alpha for the pressed
 * look.
 */
#include "readerlibrary/components/AppBarBackButton.h"
#include "platform/ui/Density.h"
#include "platform/ui/MultiDpiImageSource.h"
#include "readerlibrary/assets/Assets.h"
#include "readerlibrary/components/PressFade.h"
#include "readerlibrary/skins/TextColor.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/RM.h"
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

AppBarBackButton::AppBarBackButton(QWidget* parent)
    : QWidget(parent), m_fade(PressFade::install(this)), m_label(new QLabel(this)) {
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    QFont f = m_label->font();
    f.setPixelSize(Density::px(16));
    m_label->setFont(f);
    // Lets presses on the text fall through to the button, whose own handlers track press and
    // release.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setText(RM::s(QStringLiteral("general.back")));
    layoutLabel();
}

double AppBarBackButton::pressedAlpha() const { return m_fade->alpha(); }

QSize AppBarBackButton::sizeHint() const { return QSize(Density::px(82), Density::px(48)); }

void AppBarBackButton::setColor(std::optional<quint32> rgb) {
    if (rgb == m_color) return;
    m_color = rgb;
    // Clearing the colour leaves m_tintColor alone: after red and then no colour, color() is empty
    // but arrow and label stay red.
    if (rgb) m_tintColor = rgb;
    layoutLabel();
    update();
}

void AppBarBackButton::setShowText(bool v) {
    if (v == m_showText) return;
    m_showText = v;
    layoutLabel();
    update();
}

void AppBarBackButton::layoutLabel() {
    m_label->setText(m_showText ? RM::s(QStringLiteral("general.back")) : QString());
    QPalette pal = m_label->palette();
    // Until a first tint is set, the label falls back to the themed text colour while the arrow is
    // painted untinted.
    pal.setColor(QPalette::WindowText, QColor::fromRgb(m_tintColor.value_or(TextColor::of(this))));
    m_label->setPalette(pal);
    m_label->adjustSize();
    const int x = Density::px(12) + Density::px(24);
    m_label->move(x, (height() - m_label->height()) / 2);
}

void AppBarBackButton::resizeEvent(QResizeEvent*) { layoutLabel(); }

void AppBarBackButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QImage* arrow = Assets::backMulti()->imageFor();
    if (!arrow || arrow->isNull()) return;
    // The arrow letterboxed into a box 24 wide and as high as the button, at x 12.
    const QRect box(Density::px(12), 0, Density::px(24), height());
    // With a button 48 high, a square 48 x 48 arrow scales to 24 x 24 in the 24 x 48 box and lands
    // 12 below the top.
    QSize s = arrow->size();
    s.scale(box.size(), Qt::KeepAspectRatio);
    const QRect target(box.x() + (box.width() - s.width()) / 2, box.y() + (box.height() - s.height()) / 2, s.width(),
                       s.height());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_tintColor) p.drawImage(target, C::getColorTransfromFromWhite(*m_tintColor).apply(*arrow));
    else p.drawImage(target, *arrow);
}

void AppBarBackButton::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    m_pressed = true;
}

// The flag is cleared before the signal goes out. A release outside the box emits nothing, since
// Qt still delivers it here after a press inside.
void AppBarBackButton::mouseReleaseEvent(QMouseEvent* e) {
    const bool wasPressed = m_pressed;
    m_pressed = false;
    if (wasPressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
}

void AppBarBackButton::leaveEvent(QEvent*) { m_pressed = false; }
