/*
 * Finds a text colour by climbing from the widget through its parents to the first valid "color"
 * property; a null widget gets the theme colour.
 */
#include "readerlibrary/skins/TextColor.h"
#include "readerlibrary/utils/Colors.h"
#include <QVariant>

quint32 TextColor::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property("color");
        if (v.isValid()) return v.toUInt();
    }
    return Colors::MAIN_TEXT_COLOR.get();
}

void TextColor::set(QWidget* widget, quint32 rgb) {
    widget->setProperty("color", QVariant::fromValue(rgb));
    widget->update();
}
