#pragma once
// The sizes of the store's grids, shared by the store screen, the bookshelf
// and the renderers (pixels).
class StoreGeometry {
public:
    StoreGeometry() = delete;
    static constexpr int SHOWCASE_PHONE_HEIGHT = 222;
    static constexpr int SHOWCASE_TABLET_HEIGHT = 450;
    static constexpr int PHONE_ROW_HEIGHT = 126;
    static constexpr int PHONE_TILE_WIDTH = 130;
    static constexpr int PHONE_TILE_HEIGHT = 200;
    static constexpr int TABLET_TILE_WIDTH = 180;
    static constexpr int TABLET_TILE_HEIGHT = 250;
    static constexpr int DESKTOP_TILE_WIDTH = 330;
    static constexpr int DESKTOP_TILE_HEIGHT = 400;
};
