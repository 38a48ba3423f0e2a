#pragma once
// The full-screen slideshow gallery; pushed with the data record {markupModel, isArabic, asset, slideNumber} (slides counted from 1). The markup players fill it in.
#include "readerlibrary/components/PlaceholderScreen.h"

class SSView : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit SSView(QWidget* parent = nullptr);

};
