/*
 * Builds one styled, borderless push button for a caller to place and connect; the Qt parent
 * passed in owns it.
 */
#include "readerlibrary/pubViewing/media/PlayerButton.h"

#include "readerlibrary/components/IconFont.h"

#include <QPushButton>

QPushButton* PlayerButton::make(QWidget* parent, const QString& name, const QString& glyphs, int pixelSize,
                                int padding) {
    auto* b = new QPushButton(glyphs, parent);
    b->setObjectName(name);
    b->setFont(IconFont::font(pixelSize));
    b->setFlat(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    // With padding 4 the style rule gains "padding:4px;", while zero or a negative value adds
    // nothing to it.
    const QString pad = padding > 0 ? QStringLiteral("padding:%1px;").arg(padding) : QString();
    b->setStyleSheet(QStringLiteral("QPushButton{color:white;background:transparent;border:none;%1}"
                                    "QPushButton:pressed{color:#9ad0ff;}")
                         .arg(pad));
    return b;
}
