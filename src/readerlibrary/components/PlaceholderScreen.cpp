#include "components/PlaceholderScreen.h"
#include "Density.h"
#include "utils/Colors.h"
#include <QPainter>

PlaceholderScreen::PlaceholderScreen(const QString& title, QWidget* parent) : View(parent) { setTitle(title); }

void PlaceholderScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgb(Colors::BACKGROUND_COLOR.get()));
    QFont f = p.font();
    f.setPixelSize(Density::px(20));
    p.setFont(f);
    p.setPen(QColor::fromRgb(Colors::MAIN_TEXT_COLOR.get()));
    p.drawText(rect(), Qt::AlignCenter, title());
}
