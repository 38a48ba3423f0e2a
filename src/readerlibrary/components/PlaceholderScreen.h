#pragma once
// The plain look of a screen whose subsystem has not filled it in yet: the
// theme's background with the screen's title in the middle.
#include "View.h"

class PlaceholderScreen : public View {
    Q_OBJECT
public:
    explicit PlaceholderScreen(const QString& title, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};
