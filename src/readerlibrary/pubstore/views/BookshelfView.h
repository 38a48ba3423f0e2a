#pragma once
// The bookshelf screen of downloaded issues, pushed without data. The library screens fill it in.
#include "readerlibrary/components/PlaceholderScreen.h"

class BookshelfView : public StorePlaceholderScreen {
    Q_OBJECT
public:
    explicit BookshelfView(QWidget* parent = nullptr);

};
