#pragma once
// A small popup with the application's version line and the account the
// catalogue is loaded for; a press outside it closes it.
//
//   auto* about = new AboutPopup;
//   about->open();                 // modal over the application, centred
#include "readerlibrary/components/GenericPopupContainer.h"

class QLabel;

class AboutPopup : public GenericPopupContainer {
    Q_OBJECT
public:
    static constexpr int MIN_WIDTH = 280;
    explicit AboutPopup(QWidget* parent = nullptr);

    // Display name, version and, in brackets, the reader-library build and
    // the revision: "Daily News 1.2.3 (77.)".
    static QString versionLine();

    QLabel* title = nullptr;
    QLabel* buildInfo = nullptr;
    QLabel* account = nullptr;

protected:
    void paintEvent(QPaintEvent*) override;
};
