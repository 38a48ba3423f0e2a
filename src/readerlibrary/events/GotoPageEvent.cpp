/*
 * Parses a page address once, at construction, and keeps the section and page number beside the
 * original text, from which clone() builds its copy.
 */
#include "readerlibrary/events/GotoPageEvent.h"

#include "platform/core/Log.h"

#include <stdexcept>

GotoPageEvent::GotoPageEvent(const QString& pageAddress, const QString& type, bool bubbles, bool cancelable)
    : Event(type, bubbles, cancelable), m_pageAddress(pageAddress) {
    const auto address = PageAddress::parse(pageAddress);
    // Throwing here means no event exists without a parsed address.
    if (!address)
        throw std::invalid_argument(QStringLiteral("No page address: \"%1\"").arg(pageAddress).toStdString());
    m_sectionName = address->sectionName;
    m_pageNumber = address->pageNumber;
}

std::shared_ptr<Event> GotoPageEvent::clone() const { return std::make_shared<GotoPageEvent>(m_pageAddress); }

std::shared_ptr<GotoPageEvent> GotoPageEvent::create(const QString& pageAddress) {
    // Tested before construction, so a bad address ends in a log line and a null result, which the
    // sender must check before dispatching.
    if (!PageAddress::isPageAddress(pageAddress)) {
        Log::warn(QStringLiteral("GotoPageEvent"), QStringLiteral("No page address: \"%1\"").arg(pageAddress));
        return nullptr;
    }
    return std::make_shared<GotoPageEvent>(pageAddress);
}
