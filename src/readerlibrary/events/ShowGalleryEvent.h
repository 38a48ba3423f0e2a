/*
 * Bundles what a full-screen slideshow needs to start: the asset, the first slide, the reading
 * direction and an optional markup. The event bubbles by default, and its shared pointers keep
 * both models alive while it exists.
 */
#pragma once
// Asks the shell to show a slideshow full screen.
#include "platform/core/Event.h"
#include "readerlibrary/events/EventText.h"
#include <memory>

class AssetModel;
class MarkupModel;

class ShowGalleryEvent : public Event {
public:
    static inline const QString SHOW_GALLERY = QStringLiteral("SHOW_GALLERY");

    bool isArabic = false;               // the issue reads right to left
    std::shared_ptr<AssetModel> asset;   // the slideshow
    int slideNumber = 1;                 // the slide to start at, from 1
    // Null unless the sender passes one, so a listener must test it; toString() leaves it out.
    std::shared_ptr<MarkupModel> markupModel;

    // Nothing here checks slideNumber against the asset's slides; the value is stored as given.
    ShowGalleryEvent(const QString& type, bool isArabic, std::shared_ptr<AssetModel> asset, int slideNumber,
                     std::shared_ptr<MarkupModel> markupModel = nullptr, bool bubbles = true,
                     bool cancelable = false)
        : Event(type, bubbles, cancelable),
          isArabic(isArabic),
          asset(std::move(asset)),
          slideNumber(slideNumber),
          markupModel(std::move(markupModel)) {}
    READER_EVENT_CLONE(ShowGalleryEvent)

    QString toString() const {
        return EventText::format("ShowGalleryEvent", *this,
                                 {EventText::field("isArabic", isArabic),
                                  EventText::object("asset", asset.get(), "AssetModel"),
                                  EventText::field("slideNumber", slideNumber)});
    }
};
