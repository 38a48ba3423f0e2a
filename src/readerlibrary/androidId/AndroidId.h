#pragma once
// Reads the device's Android id through the native bridge.
#include "platform/core/Event.h"
#include "platform/device/NativeBridge.h"
#include <QObject>

class AndroidIdEvent : public Event {
public:
    static inline const QString ANDROID_ID = QStringLiteral("ANDROID_ID");
    explicit AndroidIdEvent(const QString& type = ANDROID_ID, QString androidId = {}, bool bubbles = false)
        : Event(type, bubbles), androidId(std::move(androidId)) {}
    READER_EVENT_CLONE(AndroidIdEvent)
    QString toString() const { return QStringLiteral("[AndroidIdEvent androidId=%1]").arg(androidId); }
    QString androidId;
};

// Singleton. getId() asks the "AndroidId" context; each answer sets
// androidId and announces a bubbling "complete" event on this object.
class AndroidId : public QObject {
    Q_OBJECT
public:
    static AndroidId* instance();
    static constexpr bool isSupported = true;

    void getId();
    QString androidId;
    NativeBridgeContext* context() const { return m_context.get(); }

    static void resetForTests();

private:
    AndroidId();
    std::shared_ptr<NativeBridgeContext> m_context;
};
