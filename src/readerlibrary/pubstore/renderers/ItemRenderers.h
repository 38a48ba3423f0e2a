#pragma once
// The renderer function of the store and bookshelf grids: which factory makes
// the renderer of an item. Letter headers get the header renderer; containers
// the factory in AP::currentContainerRenderer; issues the one in
// AP::currentPubRenderer (the grid setups write those two).
#include "platform/ui/DataGroup.h"

class ItemRenderers {
public:
    ItemRenderers() = delete;
    using Factory = DataGroup::Factory;

    static Factory phonePubRenderer();
    static Factory tabletPubRenderer();
    static Factory desktopPubRenderer();
    static Factory phoneContainerRenderer();
    static Factory tabletContainerRenderer();
    static Factory desktopContainerRenderer();
    static Factory alphaSectionHeaderRenderer();

    // The factory for an item (a StoreItem); an empty factory while the
    // grid setup has not chosen one yet.
    static Factory getRenderer(const QVariant& item);
};
