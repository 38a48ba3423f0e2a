/*
 * Hands out plain function pointers that each build one row, tile or letter header under the
 * parent widget passed in. Choosing one for an item means unpacking it into a StoreItem and
 * testing its kind; for issues and containers the answer is whatever AP holds at that moment, so a
 * new setup there affects later calls but not widgets already made.
 */
#include "readerlibrary/pubstore/renderers/ItemRenderers.h"

#include "readerlibrary/pubstore/renderers/ContainerItemRenderers.h"
#include "readerlibrary/pubstore/renderers/PhonePubItemRenderer.h"
#include "readerlibrary/pubstore/renderers/StoreItem.h"
#include "readerlibrary/utils/AP.h"

namespace {
// Plain functions, so that the grids know each factory by its address.
QWidget* makePhonePub(QWidget* p) { return new PhonePubItemRenderer(p); }
QWidget* makeTabletPub(QWidget* p) { return new TabletPubItemRenderer(p); }
QWidget* makeDesktopPub(QWidget* p) { return new DesktopPubItemRenderer(p); }
QWidget* makePhoneContainer(QWidget* p) { return new PhoneContainerItemRenderer(p); }
QWidget* makeTabletContainer(QWidget* p) { return new TabletContainerItemRenderer(p); }
QWidget* makeDesktopContainer(QWidget* p) { return new DesktopContainerItemRenderer(p); }
QWidget* makeHeader(QWidget* p) { return new AlphaSectionHeaderRenderer(p); }
}  // namespace

ItemRenderers::Factory ItemRenderers::phonePubRenderer() { return &makePhonePub; }
ItemRenderers::Factory ItemRenderers::tabletPubRenderer() { return &makeTabletPub; }
ItemRenderers::Factory ItemRenderers::desktopPubRenderer() { return &makeDesktopPub; }
ItemRenderers::Factory ItemRenderers::phoneContainerRenderer() { return &makePhoneContainer; }
ItemRenderers::Factory ItemRenderers::tabletContainerRenderer() { return &makeTabletContainer; }
ItemRenderers::Factory ItemRenderers::desktopContainerRenderer() { return &makeDesktopContainer; }
ItemRenderers::Factory ItemRenderers::alphaSectionHeaderRenderer() { return &makeHeader; }

// The order of the tests matters: an item flagged as a header gets the header renderer even if it
// also carries a container. An item that is neither falls through to the issue renderer.
ItemRenderers::Factory ItemRenderers::getRenderer(const QVariant& item) {
    const StoreItem s = StoreItem::from(item);
    if (s.header) return alphaSectionHeaderRenderer();
    if (s.container) return AP::i()->currentContainerRenderer;
    return AP::i()->currentPubRenderer;
}
