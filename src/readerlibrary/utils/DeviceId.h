#pragma once
// The installation's stable identifier, kept in "rzstore" under "deviceId".
// On Android it is the Android id from the native bridge; elsewhere a
// generated identifier (36 characters: upper-case hex in 8-4-4-4-12 groups).
#include "platform/core/Signal.h"
#include <QString>
#include <optional>

class Timer;

class DeviceId {
public:
    static inline const QString STORE_KEY = QStringLiteral("deviceId");

    // Creates the identifier when the stored value is missing or invalid.
    static void init();
    // The stored identifier, or nothing while none is stored.
    static std::optional<QString> id();
    // Announced once when an identifier has been stored.
    static Signal<>& idChanged();
    // Replaces the signal (assigning the one in use changes nothing).
    static void setIdChanged(Signal<>* signal);

    static bool isValid(const QString& stored);
    // A fresh identifier in the 8-4-4-4-12 upper-case form.
    static QString generate();

    static void resetForTests();
};
