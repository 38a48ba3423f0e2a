#pragma once
// The plain look of a screen whose subsystem has not filled it in yet: the
// theme's background with the screen's title in the middle. Store-side
// screens take StorePlaceholderScreen (a BaseView), the others PlaceholderScreen.
#include "platform/ui/View.h"
#include "readerlibrary/components/BaseView.h"

class PlaceholderLook {
public:
    static void paint(QWidget* screen, const QString& title);
};

class PlaceholderScreen : public View {
    Q_OBJECT
public:
    explicit PlaceholderScreen(const QString& title, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

class StorePlaceholderScreen : public BaseView {
    Q_OBJECT
public:
    explicit StorePlaceholderScreen(const QString& title, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};
