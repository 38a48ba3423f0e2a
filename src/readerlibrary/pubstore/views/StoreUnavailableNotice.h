#pragma once
// What the store shows in its list's place while it has nothing to list
// because the catalogue could not be loaded (no connection, a server fault):
// a short localized note and a button that asks for the catalogue again.
#include <QWidget>

class MaterialButton;
class QLabel;

class StoreUnavailableNotice : public QWidget {
    Q_OBJECT
public:
    explicit StoreUnavailableNotice(QWidget* parent = nullptr);

    QLabel* message = nullptr;
    MaterialButton* tryAgainButton = nullptr;

    // While a load runs the button waits for its outcome.
    void setLoading(bool loading);
    // Takes the theme's text colour.
    void applyTheme();

signals:
    void tryAgainClicked();
};
