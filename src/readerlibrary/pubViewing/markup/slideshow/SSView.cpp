#include "readerlibrary/pubViewing/markup/slideshow/SSView.h"

SSView::SSView(QWidget* parent) : PlaceholderScreen(QStringLiteral("Gallery"), parent) {}
