/*
 * Holds the one rating prompt; a null or unset slot is filled with the desktop prompt on the next
 * instance() call.
 */
#include "platform/device/RatingPrompt.h"

namespace {
std::unique_ptr<RatingPrompt>& slot() {
    static std::unique_ptr<RatingPrompt> s;
    return s;
}
}  // namespace

RatingPrompt* RatingPrompt::instance() {
    if (!slot()) slot() = std::make_unique<DesktopRatingPrompt>();
    return slot().get();
}

void RatingPrompt::setInstance(std::unique_ptr<RatingPrompt> service) { slot() = std::move(service); }
