#pragma once
// A slideshow asks to be shown full screen, starting at a slide.
// Always bubbling and cancelable, whatever the sender.
#include "platform/core/Event.h"
#include <memory>

class AssetModel;

class SlideshowFullscreenEvent : public Event {
public:
    static inline const QString SHOW_SLIDESHOW_FULLSCREEN = QStringLiteral("show_slideshow_fullscreen");

    std::shared_ptr<AssetModel> asset;
    int slide = 1;  // from 1

    SlideshowFullscreenEvent(const QString& type, std::shared_ptr<AssetModel> asset, int slide = 1)
        : Event(type, true, true), asset(std::move(asset)), slide(slide) {}
    READER_EVENT_CLONE(SlideshowFullscreenEvent)
};
