#pragma once
// Reads the text of a document that another application handed over.
#include "platform/core/Event.h"
#include "platform/device/NativeBridge.h"
#include <QObject>

class ContentProviderResolverResponse : public Event {
public:
    static inline const QString RESPONSE = QStringLiteral("RESPONSE");
    explicit ContentProviderResolverResponse(const QString& type = RESPONSE, QString data = {}, bool bubbles = false,
                                             bool cancelable = false)
        : Event(type, bubbles, cancelable), data(std::move(data)) {}
    READER_EVENT_CLONE(ContentProviderResolverResponse)
    QString data;
    QString code;  // the status code: "complete", or "error" when the document could not be read
};

// Singleton. Each status event of the "Import" context is announced as a
// "RESPONSE" event (on this object's dispatcher) whose data is the level and
// whose code is the status code.
class ContentProviderResolver : public QObject {
    Q_OBJECT
public:
    // The resolver. Throws std::runtime_error with NOT_SUPPORTED where the
    // platform has no "Import" context.
    static ContentProviderResolver* instance();
    static inline const char* const NOT_SUPPORTED =
        "Content Provider Resolver extension is not supported on this platform.";

    void getData(const QString& contentAddress);

    static void resetForTests();

private:
    explicit ContentProviderResolver(std::shared_ptr<NativeBridgeContext> context);
    std::shared_ptr<NativeBridgeContext> m_context;
};
