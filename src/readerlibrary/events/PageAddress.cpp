/*
 * Splits a page address into section and page number, and joins the two again.
 */
#include "readerlibrary/events/PageAddress.h"

#include <QStringList>
#include <cmath>
#include <limits>

std::optional<PageAddress> PageAddress::parse(const QString& text) {
    if (!isPageAddress(text)) return std::nullopt;
    // isPageAddress() guarantees a colon, so parts 0 and 1 exist; "Local:3:x" gives Local and 3,
    // the rest dropped.
    const QStringList parts = text.split(u':');
    PageAddress address;
    address.sectionName = parts.at(0);
    const QString page = parts.at(1).trimmed();
    if (page.isEmpty()) {
        address.pageNumber = 0;
    } else {
        bool ok = false;
        double n = page.toDouble(&ok);
        address.pageNumber = ok && std::isfinite(n) ? n : std::numeric_limits<double>::quiet_NaN();
    }
    return address;
}

QString PageAddress::make(const QString& sectionName, int pageInSection) {
    return sectionName + u':' + QString::number(pageInSection);
}
