#include "readerlibrary/utils/DeviceId.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "readerlibrary/androidId/AndroidId.h"
#include <QTimer>
#include <QUuid>

namespace {
const QString kTag = QStringLiteral("DeviceId");
const QString kStore = QStringLiteral("rzstore");
Signal<> g_defaultSignal;
Signal<>* g_signal = &g_defaultSignal;
QTimer* g_poll = nullptr;

void store(const QString& id) {
    // Flushed at once: an identifier lost to a crash would make this
    // installation a new device at its next start.
    LocalStore* rz = LocalStore::named(kStore);
    rz->setValue(DeviceId::STORE_KEY, id);
    rz->flush();
    // The identifier itself only on the debug level: the default log is
    // often passed on with error reports.
    Log::info(kTag, QStringLiteral("stored the device id"));
    Log::debug(kTag, QStringLiteral("device id %1").arg(id));
    g_signal->dispatch();
}
}  // namespace

bool DeviceId::isValid(const QString& stored) {
    return !stored.isEmpty() && stored != QLatin1String("undefined") &&
           stored != QLatin1String("02:00:00:00:00:0002:00:00:00:00:0002:00:00:00:00:00");
}

QString DeviceId::generate() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

std::optional<QString> DeviceId::id() {
    const QVariant v = LocalStore::named(kStore)->value(STORE_KEY);
    if (!v.isValid() || v.isNull()) return std::nullopt;
    return v.toString();
}

Signal<>& DeviceId::idChanged() { return *g_signal; }

void DeviceId::setIdChanged(Signal<>* signal) {
    if (signal) g_signal = signal;
}

void DeviceId::init() {
    if (isValid(id().value_or(QString()))) return;
    if (!Runtime::isAndroid()) {
        store(generate());
        return;
    }
    // The bridge answers asynchronously; poll its wrapper until it has an id.
    AndroidId* bridge = AndroidId::instance();
    delete g_poll;
    g_poll = new QTimer;
    g_poll->setInterval(25);
    QObject::connect(g_poll, &QTimer::timeout, [bridge] {
        if (bridge->androidId.isEmpty()) return;
        g_poll->stop();
        store(bridge->androidId);
    });
    g_poll->start();
    bridge->getId();
}

void DeviceId::resetForTests() {
    delete g_poll;
    g_poll = nullptr;
    g_signal = &g_defaultSignal;
    g_defaultSignal.removeAll();
}
