#pragma once
// Asks the viewer to go to a page given by its page address ("Local:3").
#include "platform/core/Event.h"
#include "readerlibrary/events/PageAddress.h"

class GotoPageEvent : public Event {
public:
    static inline const QString GOTOSECTIONPAGE_EVENT = QStringLiteral("GotoPageEvent");

    // Throws std::invalid_argument for a text without a colon: such a request
    // is never made, and the caller's error trap logs the failure.
    explicit GotoPageEvent(const QString& pageAddress, const QString& type = GOTOSECTIONPAGE_EVENT,
                           bool bubbles = true, bool cancelable = false);

    // The request for a page address, or nullptr (with the failure logged)
    // for a text that is no page address. Senders use this instead of
    // catching the constructor's error.
    static std::shared_ptr<GotoPageEvent> create(const QString& pageAddress);

    const QString& sectionName() const { return m_sectionName; }
    double pageNumber() const { return m_pageNumber; }  // NaN when the page part is no number
    const QString& pageAddress() const { return m_pageAddress; }

    // A new request for the same page address, with the default type and flags.
    std::shared_ptr<Event> clone() const override;

private:
    QString m_pageAddress;
    QString m_sectionName;
    double m_pageNumber = 0;
};
