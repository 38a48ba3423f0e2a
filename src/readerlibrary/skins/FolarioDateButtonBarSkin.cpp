/*
 * Supplies the three segment skins of the date bar and paints each segment by itself: a rounded
 * base, its outline, the selection fill, then the label. Colour and opacity are worked out from
 * the current state at every paint. The first and last segments also take their corner radius from
 * the button at that moment; the middle ones keep the default.
 */
#include "readerlibrary/skins/FolarioDateButtonBarSkin.h"
#include "platform/ui/ButtonBarButton.h"
#include "platform/ui/Density.h"
#include <QPainter>
#include <QPainterPath>

FolarioDateButtonBarSkin::FolarioDateButtonBarSkin() {
    firstButton = [] { return std::make_unique<FolarioDateButtonBarFirstButtonSkin>(); };
    middleButton = [] { return std::make_unique<FolarioDateButtonBarMiddleButtonSkin>(); };
    lastButton = [] { return std::make_unique<FolarioDateButtonBarLastButtonSkin>(); };
    backgroundColor = 0;
}

void FolarioDateButtonBarSkin::drawBackground(QPainter&, const QSize&) {
    // The segments draw the whole bar.
}

bool FolarioDateButtonBarSegmentSkin::fillShown() const { return isSelectedState(currentState()); }

// Selection is tested first, so a selected segment keeps its white label on the fill whatever else
// its state says.
quint32 FolarioDateButtonBarSegmentSkin::labelColor() const {
    if (fillShown()) return SELECTED_LABEL_COLOR;
    if (currentState() == QLatin1String("disabled")) return DISABLED_LABEL_COLOR;
    return LABEL_COLOR;
}

double FolarioDateButtonBarSegmentSkin::segmentAlpha() const {
    double a = currentState() == QLatin1String("disabled") ? 0.5 : 1.0;
    // A disabled bar: every segment at half opacity.
    if (host() && host()->parentWidget() && !host()->parentWidget()->isEnabled()) a = 0.5;
    return a;
}

void FolarioDateButtonBarSegmentSkin::paint(QPainter& p, const QRect& rect) {
    auto* button = qobject_cast<ButtonBarButton*>(host());
    if (m_follows && button) {
        // An unset property gives an invalid QVariant, and the last radius is then kept.
        const QVariant v = button->property("cornerRadius");
        if (v.isValid() && v.toDouble() != m_cornerRadius) m_cornerRadius = v.toDouble();
    }
    p.save();
    p.setOpacity(segmentAlpha());
    p.setRenderHint(QPainter::Antialiasing);
    // Moving the edges in by half a pixel centres the one-pixel outline on whole pixels and keeps
    // it inside the rectangle.
    const QRectF r = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = Density::px(m_cornerRadius);
    QPainterPath base;
    base.addRoundedRect(r, radius, radius);
    p.fillPath(base, QColor::fromRgb(CHROME_COLOR));
    p.setPen(QColor(0xB0, 0xB0, 0xB0));
    p.drawPath(base);
    if (fillShown()) p.fillPath(base, QColor::fromRgb(FILL_COLOR));
    if (button) {
        QFont f = p.font();
        f.setPixelSize(Density::px(14));
        p.setFont(f);
        p.setPen(QColor::fromRgb(labelColor()));
        p.drawText(rect, Qt::AlignCenter, button->text());
    }
    p.restore();
}
