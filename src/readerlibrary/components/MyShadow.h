#pragma once
// The preset drop shadow of list rows: alpha 0.25, straight down, blur 8,
// distance 4.
#include <QGraphicsDropShadowEffect>

class MyShadow : public QGraphicsDropShadowEffect {
    Q_OBJECT
public:
    explicit MyShadow(QObject* parent = nullptr);
};
