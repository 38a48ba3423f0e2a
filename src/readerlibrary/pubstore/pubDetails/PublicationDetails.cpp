#include "readerlibrary/pubstore/pubDetails/PublicationDetails.h"
#include "platform/ui/Density.h"
#include "readerlibrary/utils/Colors.h"
#include <QPainter>

PublicationDetails::PublicationDetails(QWidget* parent) : GenericPopupContainer(parent) {}

QSize PublicationDetails::sizeHint() const { return QSize(Density::px(320), Density::px(240)); }

void PublicationDetails::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgb(Colors::MATERIAL_COLOR.get()));
}
