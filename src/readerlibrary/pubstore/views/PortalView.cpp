/*
 * Resolves the view data to an address on each call of address(), so a portal URL changed in the
 * app properties counts from the next call.
 */
#include "readerlibrary/pubstore/views/PortalView.h"
#include "readerlibrary/utils/AP.h"

PortalView::PortalView(QWidget* parent) : StorePlaceholderScreen(QStringLiteral("Portal"), parent) {}

QString PortalView::address() const {
    const QString d = data().toString();
    if (d.isEmpty()) return AP::i()->portalUrl.get();
    if (d == QStringLiteral("secondPortalUrl")) return AP::i()->secondPortalUrl;
    return d;
}

void PortalView::dataChanged() {}
