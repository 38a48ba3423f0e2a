/*
 * Both screens leave their drawing to one static painter, so they look alike although their base
 * classes differ. The constructors hand the title to setTitle; each paint reads it back through
 * title() and fetches the theme colours again, so a repaint shows their current values.
 */
#include "readerlibrary/components/PlaceholderScreen.h"
#include "platform/ui/Density.h"
#include "readerlibrary/utils/Colors.h"
#include <QPainter>

void PlaceholderLook::paint(QWidget* screen, const QString& title) {
    QPainter p(screen);
    p.fillRect(screen->rect(), QColor::fromRgb(Colors::BACKGROUND_COLOR.get()));
    QFont f = p.font();
    f.setPixelSize(Density::px(20));
    p.setFont(f);
    p.setPen(QColor::fromRgb(Colors::MAIN_TEXT_COLOR.get()));
    p.drawText(screen->rect(), Qt::AlignCenter, title);
}

PlaceholderScreen::PlaceholderScreen(const QString& title, QWidget* parent) : View(parent) { setTitle(title); }
void PlaceholderScreen::paintEvent(QPaintEvent*) { PlaceholderLook::paint(this, title()); }

StorePlaceholderScreen::StorePlaceholderScreen(const QString& title, QWidget* parent) : BaseView(parent) {
    setTitle(title);
}
void StorePlaceholderScreen::paintEvent(QPaintEvent*) { PlaceholderLook::paint(this, title()); }
