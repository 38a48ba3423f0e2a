#pragma once
// The in-app browser: pushed with an address as its data and a navigator context. Popped after a push in the context "pagetext" it returns {pageTextViewDuration: milliseconds since it was made}. The markup players fill in the web view.
#include "readerlibrary/components/PlaceholderScreen.h"
#include <QElapsedTimer>
class UrlView : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit UrlView(QWidget* parent = nullptr);

    QVariant createReturnObject() override;

private:
    QElapsedTimer m_shown;
};
