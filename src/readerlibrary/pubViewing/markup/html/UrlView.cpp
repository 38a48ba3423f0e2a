#include "readerlibrary/pubViewing/markup/html/UrlView.h"
#include "platform/ui/ViewNavigator.h"

UrlView::UrlView(QWidget* parent) : PlaceholderScreen(QStringLiteral("Browser"), parent) { m_shown.start(); }

QVariant UrlView::createReturnObject() {
    if (!navigator() || navigator()->context() != QStringLiteral("pagetext")) return {};
    return QVariantMap{{QStringLiteral("pageTextViewDuration"), double(m_shown.elapsed())}};
}
