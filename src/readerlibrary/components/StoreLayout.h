#pragma once
// The scroll steps of the store's and the bookshelf's tile grids: one line up
// or down moves the vertical scroll position by 3, whatever the tile size;
// page steps and the horizontal steps stay those of the scroller.
class QAbstractScrollArea;

class StoreLayout {
public:
    StoreLayout() = delete;
    static constexpr int LINE_STEP = 3;
    static void apply(QAbstractScrollArea* scroller);
};
